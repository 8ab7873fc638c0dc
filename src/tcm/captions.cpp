#include "tcm/captions.h"

#include <QCollator>
#include <QLocale>
#include <QTreeWidgetItem>
#include <algorithm>
#include <vector>

namespace Yeno {

namespace {

const QCollator& captionCollator()
{
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

int CompareCaptions(const QString& a, const QString& b)
{
    return captionCollator().compare(a, b);
}

void SortNodes(QList<QTreeWidgetItem*>& nodes, const TNodeRank& rank)
{
    if (nodes.size() < 2)
        return;
    struct TKeyed {
        qint64 Rank;
        QCollatorSortKey Key;
        QTreeWidgetItem* Node;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(size_t(nodes.size()));
    for (QTreeWidgetItem* node : nodes)
        keyed.push_back({rank ? rank(node) : 0, captionCollator().sortKey(node->text(0)), node});
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        if (a.Rank != b.Rank)
            return a.Rank < b.Rank;
        return a.Key.compare(b.Key) < 0;
    });
    for (qsizetype i = 0; i < nodes.size(); ++i)
        nodes[i] = keyed[size_t(i)].Node;
}

} // namespace Yeno
