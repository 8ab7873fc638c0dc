#include "benchmain.h"
#include "tcm/srchtrvedit.h"

#include <QTreeWidget>

// Incremental search in a catalog-sized tree: 20 chapters of 10 groups of 99 entries
// (20,000 nodes), the tree shown as under a search field, all collapsed.

namespace {

struct LargeTree {
    LargeTree()
    {
        Tree.setHeaderHidden(true);
        for (int c = 0; c < 20; ++c) {
            auto* chapter = new QTreeWidgetItem(&Tree, {QStringLiteral("Kapitel %1").arg(c)});
            for (int g = 0; g < 10; ++g) {
                auto* group = new QTreeWidgetItem(chapter, {QStringLiteral("Gruppe %1.%2").arg(c).arg(g)});
                for (int e = 0; e < 98; ++e)
                    new QTreeWidgetItem(group, {QStringLiteral("Eintrag %1.%2.%3").arg(c).arg(g).arg(e)});
            }
        }
        // Two targets near the end of the pre-order.
        Tree.topLevelItem(19)->child(9)->child(90)->setText(0, QStringLiteral("Zielpunkt A"));
        Tree.topLevelItem(19)->child(9)->child(95)->setText(0, QStringLiteral("Zielpunkt B"));
        Field.SetSearchTreeView(&Tree);
        Tree.show();
    }
    QTreeWidget Tree;
    TSrchAVLTrvEdit Field;
};

// Each iteration changes the text, which runs one whole incremental search.
void searchAlternating(benchmark::State& state, const QString& first, const QString& second)
{
    LargeTree large;
    bool odd = false;
    for (auto _ : state) {
        large.Field.setText((odd = !odd) ? first : second);
        benchmark::DoNotOptimize(large.Tree.currentItem());
    }
    state.counters["nodes"] = 20000;
}

void BM_IncrementalFoundNearEnd(benchmark::State& state)
{
    searchAlternating(state, QStringLiteral("zielpunkt a"), QStringLiteral("zielpunkt b"));
}
BENCHMARK(BM_IncrementalFoundNearEnd)->Unit(benchmark::kMillisecond);

void BM_IncrementalNotFound(benchmark::State& state)
{
    searchAlternating(state, QStringLiteral("nirgends"), QStringLiteral("nirgendwo"));
}
BENCHMARK(BM_IncrementalNotFound)->Unit(benchmark::kMillisecond);

// The same walk without letting events through between nodes: the share of the
// matching itself.
void BM_WalkOnlyNotFound(benchmark::State& state)
{
    LargeTree large;
    using namespace Yeno::TreeSearch;
    const QString pattern = SearchPattern(QStringLiteral("nirgends"), TMatchKind::mkPart);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            FindNode(large.Tree, FirstNode(large.Tree), TSearchDirection::sdForward, pattern, -1));
}
BENCHMARK(BM_WalkOnlyNotFound)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
