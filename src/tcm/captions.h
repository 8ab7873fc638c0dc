#pragma once

#include <QList>
#include <QString>
#include <functional>

class QTreeWidgetItem;

namespace Yeno {

// The order of catalog captions: German alphabetical order without regard to case, so
// that "Übelkeit" comes before "Völlegefühl". Negative, zero or positive.
int CompareCaptions(const QString& a, const QString& b);

// Sorts sibling nodes stably by Rank (when given) and then by caption in the order
// above. Each caption's collation key is computed once, so that a catalog of many
// thousand entries sorts without a noticeable pause.
using TNodeRank = std::function<qint64(const QTreeWidgetItem* node)>;
void SortNodes(QList<QTreeWidgetItem*>& nodes, const TNodeRank& rank = {});

} // namespace Yeno
