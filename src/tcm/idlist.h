#pragma once

#include "foundation/yenoerror.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A piece of a stored ID list that is not a decimal integer.
class EConvertError : public EYenoError {
public:
    using EYenoError::EYenoError;
};

// The catalog ID list as memo columns store it (Befragungen.SymptomIDList and
// others): the decimal IDs as UTF-16LE text, separated by CR (U+000D), the last one
// followed by U+0000 instead. Older rows and other writers may lack the final NUL.
namespace Yeno::IDList {

// The stored bytes; an empty list gives an empty array, which callers store as null.
QByteArray Encode(const QList<qint32>& ids);

// The text of the stored bytes; a dangling odd byte is ignored.
QString Text(const QByteArray& bytes);
// The pieces of a list text: split at CR up to the first NUL or the end. An empty
// text has none, and a CR at the very end closes the last piece.
QList<QStringView> Pieces(QStringView text);
// One piece as an ID; throws EConvertError unless it is a decimal integer.
qint32 ToID(QStringView piece);

// All IDs at once; throws EConvertError as ToID does.
QList<qint32> Decode(const QByteArray& bytes);

} // namespace Yeno::IDList
