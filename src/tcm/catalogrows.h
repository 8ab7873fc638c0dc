#pragma once

// The rows of a catalog as its reader thread reads them: the structure rows (practice
// database) and their texts (language database), paired by position, each file on a read-only
// connection of the reading thread's own.

#include <QString>
#include <QVariantHash>
#include <functional>

namespace Yeno::CatalogRows {

// A statement with its named parameters and the file it runs on.
struct TSource {
    QString File;
    QString SQL;
    QVariantHash Params;
};

struct TRow {
    qint32 ID = 0;
    qint32 ParentID = 0;
    quint8 Selectable = 0;
    qint32 Bedeutung = 0;
    // Null when the column is missing or empty.
    QString IDList;
    int ImageKind = 0;
    // 0 when the structure statement has no eighth column.
    qint32 Reihenfolge = 0;
    // Empty when the texts end before the structure rows.
    QString Caption;
};

// Calls Each for every structure row in order while it returns true. std::runtime_error with
// the cause when a file cannot be opened or a statement fails, also in the middle of the rows.
void Read(const TSource& structure, const TSource& texts, const std::function<bool(const TRow&)>& each);

} // namespace Yeno::CatalogRows
