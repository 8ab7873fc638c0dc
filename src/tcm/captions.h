#pragma once

#include <QCollatorSortKey>
#include <QList>
#include <QString>
#include <functional>

class QTreeWidgetItem;

namespace Yeno {

// The order of catalog captions: German alphabetical order without regard to case, so
// that "Übelkeit" comes before "Völlegefühl". Negative, zero or positive.
int CompareCaptions(const QString& a, const QString& b);

// The collation key of a caption in the order above; usable on any thread.
QCollatorSortKey CaptionKey(const QString& caption);

// Sorts sibling nodes stably by Rank (when given) and then by caption in the order
// above. Each caption's collation key is computed once, so that a catalog of many
// thousand entries sorts without a noticeable pause.
// False when the nodes were in order already (and are left as they were).
using TNodeRank = std::function<qint64(const QTreeWidgetItem* node)>;
bool SortNodes(QList<QTreeWidgetItem*>& nodes, const TNodeRank& rank = {});
// Puts the children of Parent in that order; only a changed order touches the tree.
void SortChildNodes(QTreeWidgetItem* parent, const TNodeRank& rank = {});

} // namespace Yeno
