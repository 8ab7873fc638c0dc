#include "tcm/captions.h"

#include "platformwidgets/nodedata.h"
#include "tcm/treereader.h"

#include <QCollator>
#include <QLocale>
#include <QTreeWidgetItem>
#include <algorithm>
#include <vector>

namespace Yeno {

namespace {

QCollator makeCaptionCollator()
{
    QCollator c{QLocale(QLocale::German, QLocale::Germany)};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

const QCollator& captionCollator()
{
    static const QCollator collator = makeCaptionCollator();
    return collator;
}

} // namespace

QCollatorSortKey CaptionKey(const QString& caption)
{
    // A collator serves one thread at a time, and a copy shares the original's: each reader
    // thread builds its own.
    thread_local const QCollator collator = makeCaptionCollator();
    return collator.sortKey(caption);
}

int CompareCaptions(const QString& a, const QString& b)
{
    return captionCollator().compare(a, b);
}

bool SortNodes(QList<QTreeWidgetItem*>& nodes, const TNodeRank& rank)
{
    if (nodes.size() < 2)
        return false;
    struct TKeyed {
        qint64 Rank;
        QCollatorSortKey Key;
        QTreeWidgetItem* Node;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(size_t(nodes.size()));
    for (QTreeWidgetItem* node : nodes) {
        // Catalog nodes bring the key their reader computed.
        const auto* entry = Yeno::NodeDataAs<CatalogEntry>(node);
        const QString caption = node->text(0);
        keyed.push_back({rank ? rank(node) : 0,
                         entry && entry->CaptionKey && entry->KeyCaption == caption
                             ? *entry->CaptionKey
                             : captionCollator().sortKey(caption),
                         node});
    }
    const auto less = [](const TKeyed& a, const TKeyed& b) {
        if (a.Rank != b.Rank)
            return a.Rank < b.Rank;
        return a.Key.compare(b.Key) < 0;
    };
    if (std::is_sorted(keyed.begin(), keyed.end(), less))
        return false;
    std::stable_sort(keyed.begin(), keyed.end(), less);
    for (qsizetype i = 0; i < nodes.size(); ++i)
        nodes[i] = keyed[size_t(i)].Node;
    return true;
}

void SortChildNodes(QTreeWidgetItem* parent, const TNodeRank& rank)
{
    QList<QTreeWidgetItem*> children;
    children.reserve(parent->childCount());
    for (int i = 0; i < parent->childCount(); ++i)
        children.append(parent->child(i));
    if (!SortNodes(children, rank))
        return;
    // Taking all and adding them back is far cheaper than moving nodes one by one.
    parent->takeChildren();
    parent->addChildren(children);
}

} // namespace Yeno
