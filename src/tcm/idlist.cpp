/*
 * Converts a list of 32-bit IDs to the stored bytes and back. Reading runs from the bytes through
 * Text to Pieces, which cuts the text at its separators, and on to ToID, which checks each piece;
 * Decode chains the three. The pieces are views, so the text they were cut from must outlive them.
 */
#include "tcm/idlist.h"

#include <QtEndian>
#include <limits>

namespace Yeno::IDList {
namespace {

// Callers go on without a return after calling this, so it must throw.
[[noreturn]] void fail(QStringView piece)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(piece.toString()));
}

} // namespace

qint32 ToID(QStringView piece)
{
    // Strict: an optional minus and decimal digits within 32 bits, nothing else.
    qsizetype i = 0;
    const bool negative = !piece.isEmpty() && piece[0] == u'-';
    if (negative)
        ++i;
    if (i == piece.size())
        fail(piece);
    // Summed in 64 bits and checked after each digit, so it cannot overflow. The check lets
    // 2147483648 through because -2147483648 is valid; the test after the sign rejects it when
    // positive.
    qint64 value = 0;
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            fail(piece);
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            fail(piece);
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<qint32>::max())
        fail(piece);
    return qint32(value);
}

QByteArray Encode(const QList<qint32>& ids)
{
    if (ids.isEmpty())
        return {};
    QString text;
    text.reserve(ids.size() * 5);
    for (qint32 id : ids) {
        text += QString::number(id);
        text += QChar(u'\r');
    }
    // Turns the last separator into the terminator: 12 and 7 give "12", CR, "7", NUL, which is 5
    // units or 10 bytes.
    text.back() = QChar(u'\0');
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

QString Text(const QByteArray& bytes)
{
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.constData(), units, text.data());
    return text;
}

QList<QStringView> Pieces(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text = text.first(nul);
    QList<QStringView> pieces;
    qsizetype start = 0;
    // Two CRs in a row yield an empty piece, which ToID rejects.
    while (start < text.size()) {
        qsizetype cr = text.indexOf(QChar(u'\r'), start);
        if (cr < 0)
            cr = text.size();
        pieces.append(text.sliced(start, cr - start));
        start = cr + 1;
    }
    return pieces;
}

QList<qint32> Decode(const QByteArray& bytes)
{
    // Kept in a variable because the pieces point into it.
    const QString text = Text(bytes);
    QList<qint32> ids;
    for (QStringView piece : Pieces(text))
        ids.append(ToID(piece));
    return ids;
}

} // namespace Yeno::IDList
