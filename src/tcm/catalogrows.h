#pragma once

// The rows of a catalog as its reader thread reads them: the structure rows (practice
// database) and their texts (language database), paired by position, each file on a read-only
// connection of the reading thread's own.

#include <QCollatorSortKey>
#include <QString>
#include <QVariantHash>
#include <functional>
#include <memory>
#include <optional>

// One node of a catalog: allocated by the reader, attached to the master node and
// shared by every copy of that node in other trees. The master index owns it.
struct CatalogEntry {
    qint32 ID = 0;
    // An ID not (yet) in the catalog makes the entry a top-level node.
    qint32 ParentID = 0;
    // 1: an item the user can choose (a term, a symptom, a point); 0: a heading.
    quint8 Selectable = 0;
    qint32 Bedeutung = 0;
    // IDs of the other catalog that the entry refers to; null when the column was empty.
    QString IDList;
    // Display order; 0 when the structure query has no eighth column.
    qint32 Reihenfolge = 0;
    // The caption's collation key, computed by the reader thread so that sorting the
    // finished tree is cheap on the GUI thread; valid while the node shows KeyCaption.
    std::optional<QCollatorSortKey> CaptionKey;
    QString KeyCaption;
};

namespace Yeno::CatalogRows {

// A statement with its named parameters and the file it runs on.
struct TSource {
    QString File;
    QString SQL;
    QVariantHash Params;
};

// Calls Each for every structure row in order while it returns true, with the row's entry (its
// caption key not yet set; Each takes it), its caption (empty when the texts end before the
// structure rows) and its image kind. std::runtime_error with the cause when a file cannot be
// opened or a statement fails, also in the middle of the rows.
void Read(const TSource& structure, const TSource& texts,
          const std::function<bool(std::unique_ptr<CatalogEntry>& entry, const QString& caption,
                                   int imageKind)>& each);

} // namespace Yeno::CatalogRows
