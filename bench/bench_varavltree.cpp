// TVarAVLTree against std::map for the operations every index of the program
// performs: insert, lookup, delete, with integer IDs and with text keys.
#include "foundation/varavltree.h"

#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <random>
#include <vector>

namespace {

// Both containers go through the same work: keys are generated and shuffled, then inserted, looked
// up or deleted by a pair of templates, one for the tree and one for the map. The thin BM_
// functions at the end choose key type and size. Fixed seeds make every run repeat the same order,
// and since a shuffle depends only on seed and length, tree and map receive their keys in the same
// sequence. Filling and teardown are kept off the clock where they are not the subject.
std::vector<qint32> shuffledInts(int n)
{
    std::vector<qint32> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        keys[static_cast<size_t>(i)] = i * 7 + 1;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

// 1000003 is prime, so the keys are distinct for any n up to it, but the int product i * 7919
// limits n to 271,182. Number 1 gives "Symptom 7919 Zunge" and number 127 wraps to "Symptom 5710
// Zunge". The shared beginning makes each comparison read past the first eight characters.
std::vector<QString> shuffledTexts(int n)
{
    std::vector<QString> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        keys.push_back(QStringLiteral("Symptom %1 Zunge").arg(i * 7919 % 1000003));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

// Only the keys matter here, so every entry carries a null pointer. The conversion to TVarKey
// happens in this loop and counts towards the insert time.
template <typename Keys> void fillTree(TVarAVLTree& tree, const Keys& keys)
{
    for (const auto& k : keys)
        tree.Add(TVarKey(k), nullptr);
}

// emplace would drop a repeated key silently; the generators yield distinct keys, so the map ends
// up with keys.size() entries.
template <typename Map, typename Keys> void fillMap(Map& map, const Keys& keys)
{
    for (const auto& k : keys)
        map.emplace(k, nullptr);
}

template <typename Keys> void avlInsert(benchmark::State& state, const Keys& keys)
{
    for (auto _ : state) {
        TVarAVLTree tree;
        fillTree(tree, keys);
        benchmark::DoNotOptimize(tree.Root());
        // Freeing the nodes is not part of an insert, so the tree is emptied while the clock
        // stands still. The destructor at the end of the iteration runs with the clock on again.
        state.PauseTiming();
        tree.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

template <typename Map, typename Keys> void mapInsert(benchmark::State& state, const Keys& keys)
{
    for (auto _ : state) {
        // The map lives on the heap so that reset can destroy it during the pause; a local map
        // would be torn down at the end of the scope, on the clock.
        auto map = std::make_unique<Map>();
        fillMap(*map, keys);
        benchmark::DoNotOptimize(map->size());
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

template <typename Keys> void avlLookup(benchmark::State& state, const Keys& keys)
{
    TVarAVLTree tree;
    fillTree(tree, keys);
    // The probes are converted to TVarKey beforehand, so the loop times the search alone. Another
    // seed than the generators' 42 keeps the lookups from following the order of insertion.
    std::vector<TVarKey> probes(keys.begin(), keys.end());
    std::shuffle(probes.begin(), probes.end(), std::mt19937(7));
    for (auto _ : state)
        for (const auto& k : probes)
            benchmark::DoNotOptimize(tree.GetAVLNode(k));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

template <typename Map, typename Keys> void mapLookup(benchmark::State& state, const Keys& keys)
{
    Map map;
    fillMap(map, keys);
    // The map is searched with its own key type, so its probes are a plain reshuffled copy. Every
    // probe is a key that was inserted; misses are not measured.
    Keys probes = keys;
    std::shuffle(probes.begin(), probes.end(), std::mt19937(7));
    for (auto _ : state)
        for (const auto& k : probes)
            benchmark::DoNotOptimize(map.find(k));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

template <typename Keys> void avlDelete(benchmark::State& state, const Keys& keys)
{
    std::vector<TVarKey> order(keys.begin(), keys.end());
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    for (auto _ : state) {
        // Deleting uses up the tree, so each iteration needs a full one, built during the pause.
        state.PauseTiming();
        TVarAVLTree tree;
        fillTree(tree, keys);
        state.ResumeTiming();
        for (const auto& k : order)
            tree.Delete(k);
        benchmark::DoNotOptimize(tree.Root());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

template <typename Map, typename Keys> void mapDelete(benchmark::State& state, const Keys& keys)
{
    Keys order = keys;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    for (auto _ : state) {
        state.PauseTiming();
        Map map;
        fillMap(map, keys);
        state.ResumeTiming();
        // Every key is erased, so the map is empty when its destructor runs on the clock at the
        // end of the iteration.
        for (const auto& k : order)
            map.erase(k);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

using IntMap = std::map<qint32, void*>;
using TextMap = std::map<QString, void*>;

// The keys are generated as an argument, before the timed loop is entered, and the temporary lives
// until the call returns. The other BM_ functions rely on the same.
void BM_AVL_Insert_Int(benchmark::State& s)
{
    avlInsert(s, shuffledInts(static_cast<int>(s.range(0))));
}
void BM_Map_Insert_Int(benchmark::State& s)
{
    // The map type must be named because no parameter reveals it; the key type is deduced.
    mapInsert<IntMap>(s, shuffledInts(static_cast<int>(s.range(0))));
}
void BM_AVL_Lookup_Int(benchmark::State& s)
{
    avlLookup(s, shuffledInts(static_cast<int>(s.range(0))));
}
void BM_Map_Lookup_Int(benchmark::State& s)
{
    mapLookup<IntMap>(s, shuffledInts(static_cast<int>(s.range(0))));
}
void BM_AVL_Delete_Int(benchmark::State& s)
{
    avlDelete(s, shuffledInts(static_cast<int>(s.range(0))));
}
void BM_Map_Delete_Int(benchmark::State& s)
{
    mapDelete<IntMap>(s, shuffledInts(static_cast<int>(s.range(0))));
}

void BM_AVL_Insert_Text(benchmark::State& s)
{
    avlInsert(s, shuffledTexts(static_cast<int>(s.range(0))));
}
void BM_Map_Insert_Text(benchmark::State& s)
{
    mapInsert<TextMap>(s, shuffledTexts(static_cast<int>(s.range(0))));
}
void BM_AVL_Lookup_Text(benchmark::State& s)
{
    avlLookup(s, shuffledTexts(static_cast<int>(s.range(0))));
}
void BM_Map_Lookup_Text(benchmark::State& s)
{
    mapLookup<TextMap>(s, shuffledTexts(static_cast<int>(s.range(0))));
}
void BM_AVL_Delete_Text(benchmark::State& s)
{
    avlDelete(s, shuffledTexts(static_cast<int>(s.range(0))));
}
void BM_Map_Delete_Text(benchmark::State& s)
{
    mapDelete<TextMap>(s, shuffledTexts(static_cast<int>(s.range(0))));
}

} // namespace

// The macro continues the expression that BENCHMARK begins, hence the leading arrow and the
// semicolon left to the place of use.
#define YENO_INT_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_AVL_Insert_Int) YENO_INT_SIZES;
BENCHMARK(BM_Map_Insert_Int) YENO_INT_SIZES;
BENCHMARK(BM_AVL_Lookup_Int) YENO_INT_SIZES;
BENCHMARK(BM_Map_Lookup_Int) YENO_INT_SIZES;
BENCHMARK(BM_AVL_Delete_Int) YENO_INT_SIZES;
BENCHMARK(BM_Map_Delete_Int) YENO_INT_SIZES;
BENCHMARK(BM_AVL_Insert_Text)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Map_Insert_Text)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AVL_Lookup_Text)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Map_Lookup_Text)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AVL_Delete_Text)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Map_Delete_Text)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
