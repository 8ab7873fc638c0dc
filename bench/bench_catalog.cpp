// Catalog loading and stored ID lists: the built catalogs from LoadTree to OnTerminate,
// synthetic catalogs against a bare read of the same two statements, and ID lists of
// 5,000 IDs.

#include "benchmain.h"
#include "catalogfixture.h"
#include "data/adodatenmodule.h"
#include "data/schema.h"
#include "platformwidgets/treeindex.h"
#include "tcm/catalog.h"
#include "tcm/idlist.h"
#include "tcm/nodeimages.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

// A symptom catalog of Count entries: headings of 50 items each, as deep catalogs
// group them.
struct SyntheticCatalog {
    explicit SyntheticCatalog(int count)
    {
        const QString practice = Dir.filePath(QStringLiteral("YenoData.mdb"));
        const QString language = Dir.filePath(QStringLiteral("Deutsch/YenoLng.mdb"));
        make(practice, Yeno::Schema::TDatabaseKind::Practice,
             QStringLiteral(
                 "INSERT INTO Symptomgliederung (SymptomgliederungsID, ParentID, Symptom, Bedeutung, "
                 "TCMIDList, Westlich) SELECT i, CASE WHEN i % 51 = 1 THEN 0 ELSE i - (i - 1) % 51 END, "
                 "i % 51 <> 1, i % 3 = 0, CASE WHEN i % 51 = 1 THEN NULL ELSE '12' || char(13) || '7' "
                 "END, i % 2 FROM n"),
             count);
        make(language, Yeno::Schema::TDatabaseKind::Language,
             QStringLiteral("INSERT INTO Symptomgliederungsangaben (SymptomgliederungsID, Text) "
                            "SELECT i, 'Symptom ' || ((i * 7919) % 100003) FROM n"),
             count);
        Src = std::make_unique<CatalogDatabase>(TCatalogState::csSymptome, Dir.path());
    }

    static void make(const QString& path, Yeno::Schema::TDatabaseKind kind, const QString& insert, int count)
    {
        DataFolderFixture::MakeDatabase(path, kind);
        DataFolderFixture::Sql(
            path,
            {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                 .arg(count) +
             insert});
    }

    QTemporaryDir Dir;
    std::unique_ptr<CatalogDatabase> Src;
};

// Built once per size; freed in main while the application object still exists.
std::map<int, std::unique_ptr<SyntheticCatalog>> syntheticCatalogs;

SyntheticCatalog& synthetic(int count)
{
    auto& c = syntheticCatalogs[count];
    if (!c)
        c = std::make_unique<SyntheticCatalog>(count);
    return *c;
}

void loadOnce(CatalogDatabase& source, int indexBase, benchmark::State& state)
{
    Catalog catalog(source, indexBase);
    int loaded = 0;
    catalog.Cat->OnTerminate = [&](TCatalog& sender) { loaded = sender.TreeIndex()->Count(); };
    for (auto _ : state) {
        catalog.Cat->LoadTree();
        catalog.Cat->WaitFor();
    }
    state.counters["entries"] = loaded;
    state.SetItemsProcessed(state.iterations() * loaded);
}

void BM_LoadBuiltCatalog(benchmark::State& state)
{
    static const int bases[] = {3, 14, 9};
    const auto kind = static_cast<TCatalogState>(state.range(0));
    const QString folder = QStringLiteral(YENO_BUILT_DATA_DIR);
    CatalogDatabase source(kind, folder);
    loadOnce(source, bases[state.range(0)], state);
}
BENCHMARK(BM_LoadBuiltCatalog)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_LoadSyntheticCatalog(benchmark::State& state)
{
    loadOnce(*synthetic(int(state.range(0))).Src, 14, state);
}
BENCHMARK(BM_LoadSyntheticCatalog)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A load while the GUI thread runs its event loop, as in the program: the longest gap
// between two turns of the loop is the longest the window would not respond.
void BM_LoadStall(benchmark::State& state)
{
    CatalogDatabase& source = *synthetic(int(state.range(0))).Src;
    Catalog catalog(source);
    double worst = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool done = false;
        catalog.Cat->OnTerminate = [&](TCatalog&) {
            done = true;
            loop.quit();
        };
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(5); // fine enough for stalls of tens of milliseconds
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, (now - last) / 1e6);
            last = now;
        });
        clock.start();
        tick.start();
        catalog.Cat->LoadTree();
        if (!done)
            loop.exec();
        tick.stop();
        // The finish handler itself (sorting the tree) counts as one turn.
        worst = std::max(worst, (clock.nsecsElapsed() - last) / 1e6);
    }
    state.counters["worst_stall_ms"] = worst;
}
BENCHMARK(BM_LoadStall)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same two statements read in step on the GUI thread, nothing built.
void BM_BareRead(benchmark::State& state)
{
    CatalogDatabase& source = *synthetic(int(state.range(0))).Src;
    for (auto _ : state) {
        QSqlQuery rows(source.Practice());
        QSqlQuery texts(source.Language());
        rows.setForwardOnly(true);
        texts.setForwardOnly(true);
        rows.exec(source.DataSet.SQL());
        texts.exec(source.Details.SQL());
        qint64 sum = 0;
        while (rows.next() && texts.next()) {
            sum += rows.value(0).toInt() + rows.value(1).toInt() + rows.value(3).toInt() +
                   rows.value(4).toInt() + rows.value(6).toInt() + rows.value(5).toString().size() +
                   texts.value(1).toString().size();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareRead)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

QList<qint32> fiveThousandIds()
{
    QList<qint32> ids;
    for (int i = 0; i < 5000; ++i)
        ids.append(1 + (i * 7919) % 20000);
    return ids;
}

void BM_IDListRoundTrip(benchmark::State& state)
{
    const QList<qint32> ids = fiveThousandIds();
    for (auto _ : state) {
        const QByteArray bytes = Yeno::IDList::Encode(ids);
        benchmark::DoNotOptimize(Yeno::IDList::Decode(bytes));
    }
    state.SetItemsProcessed(state.iterations() * ids.size());
}
BENCHMARK(BM_IDListRoundTrip)->Unit(benchmark::kMicrosecond);

// A stored selection of 5,000 items of a 20,000-entry catalog: rebuilt with its
// headings, then written back.
void BM_SelectionRoundTrip(benchmark::State& state)
{
    CatalogDatabase& source = *synthetic(20000).Src;
    Catalog catalog(source);
    catalog.Cat->LoadTree();
    catalog.Cat->WaitFor();
    QList<qint32> ids;
    for (qint32 id : fiveThousandIds())
        if (id % 51 != 1)
            ids.append(id);
    const QByteArray stored = Yeno::IDList::Encode(ids);
    QTreeWidget selection;
    Yeno::SetIndexBase(&selection, 14);
    TTreeIndex idx(&selection);
    QByteArray written;
    for (auto _ : state) {
        catalog.Cat->LoadTreeFromBytes(stored, &idx);
        written = TCatalog::SaveTreeToBytes(&idx);
    }
    if (Yeno::IDList::Decode(written).size() != ids.size())
        state.SkipWithError("the selection did not survive the round trip");
    state.counters["ids"] = double(ids.size());
}
BENCHMARK(BM_SelectionRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv, [] { syntheticCatalogs.clear(); });
}
