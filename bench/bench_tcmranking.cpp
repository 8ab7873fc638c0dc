// The diagnosis ranking over a synthetic catalog of 20,000 symptoms and 3,000 diagnoses
// (each symptom naming 1 to 10 diagnoses, two relations per diagnosis): from adding the
// chosen symptoms to the sorted list with its relation markers.

#include "benchmain.h"
#include "catalogfixture.h"
#include "shell/bildermodule.h"
#include "tcm/tcmdiagnostiklist.h"
#include "tcm/tcmranking.h"

#include <QSqlQuery>
#include <memory>

namespace {

using K = Yeno::Schema::TDatabaseKind;

// Two databases, structure in one and captions in the other, are filled by arithmetic alone, so
// each run ranks the same data. The first benchmark to call synthetic builds them and loads the
// catalogs from them, and the later benchmarks reuse that object. Each benchmark takes its symptom
// nodes from Chosen and wires its own ranking or list to the shared catalogs before its timed loop
// starts. The databases must be complete before the catalogs are created, because those are built
// from the same folder.
constexpr int kSymptoms = 20000;
constexpr int kDiagnoses = 3000;
constexpr int kFirstSymptom = 21;    // 1 .. 20 are headings
constexpr int kFirstDiagnosis = 100; // below: the ten function-circle headings
// All ten IDs lie below kFirstDiagnosis, so no heading collides with a diagnosis. The diagnoses
// are dealt out with n % 10, so the array must keep ten entries.
constexpr int kHeadings[] = {30, 63, 47, 70, 39, 23, 55, 18, 14, 27};

// Wraps a running number into the ID range 100 to 3099, so the formulas below cannot name a
// diagnosis that was not inserted: diagnosis(3001) is 101. It expects n >= 0, since a negative
// remainder would fall among the heading IDs.
int diagnosis(int n)
{
    return kFirstDiagnosis + n % kDiagnoses;
}

// The constructor body runs after Folder and Images exist. Cats is declared last and therefore
// destroyed first, while the folder is still there.
struct SyntheticCatalogs {
    SyntheticCatalogs()
    {
        const QString practice = Folder.Daten() + QStringLiteral("YenoData.mdb");
        const QString language = Folder.Daten() + QStringLiteral("Deutsch/YenoLng.mdb");
        DataFolderFixture::MakeDatabase(practice, K::Practice);
        DataFolderFixture::MakeDatabase(language, K::Language);
        fill(practice, language);
        Cats = std::make_unique<DiagnosisCatalogs>(Folder.Daten());
    }

    static void fill(const QString& practice, const QString& language)
    {
        DataFolderFixture::Exec(practice, [](QSqlDatabase& db) {
            // One transaction spans all inserts of this database; otherwise each of the many
            // thousand rows would be committed on its own.
            db.transaction();
            QSqlQuery t(db);
            t.prepare(QStringLiteral("INSERT INTO TCMBegriffsgliederung (TCMBegriffsgliederungsID, ParentID, "
                                     "TCMBegriff, Bedeutung) VALUES (?, ?, ?, ?)"));
            // The values are bound by position in column order, and each exec makes the next
            // addBindValue start again at the first placeholder. Headings carry 0 in TCMBegriff,
            // the diagnoses below carry 1.
            for (int heading : kHeadings) {
                t.addBindValue(heading);
                t.addBindValue(0);
                t.addBindValue(0);
                t.addBindValue(0);
                t.exec();
            }
            QSqlQuery r(db);
            r.prepare(QStringLiteral(
                "INSERT INTO TCMBegriffsrelationen (TCMBegriffsgliederungsID, ParentID) VALUES (?, ?)"));
            // Diagnoses go to the headings in turn: n = 4 becomes ID 104 under heading 39. Every
            // seventh one, starting with n = 0, gets Bedeutung 1.
            for (int n = 0; n < kDiagnoses; ++n) {
                const int id = kFirstDiagnosis + n;
                t.addBindValue(id);
                t.addBindValue(kHeadings[n % 10]);
                t.addBindValue(1);
                t.addBindValue(n % 7 == 0 ? 1 : 0);
                t.exec();
                // For n = 1 the roots are 114 and 136. With 3,000 diagnoses these factors never
                // give the same root twice for one diagnosis, nor the diagnosis itself; check that
                // again when changing kDiagnoses or the factors.
                for (int root : {diagnosis(n * 13 + 1), diagnosis(n * 29 + 7)}) {
                    r.addBindValue(id);
                    r.addBindValue(root);
                    r.exec();
                }
            }
            QSqlQuery s(db);
            s.prepare(
                QStringLiteral("INSERT INTO Symptomgliederung (SymptomgliederungsID, ParentID, Symptom, "
                               "Bedeutung, TCMIDList, Westlich) VALUES (?, ?, ?, ?, ?, 0)"));
            for (int id = 1; id < kFirstSymptom + kSymptoms; ++id) {
                const bool item = id >= kFirstSymptom;
                // ID 21 gets 1 + 147 % 10 = 8 diagnoses, beginning with 877, 1788, 2699 and, after
                // wrapping, 610. Every ID is followed by a carriage return, the last one too. For
                // a heading the loop does not run and NULL is stored further down.
                QString list;
                // 1 to 10 distinct diagnoses: 911 and 3,000 share no factor.
                for (int m = 0, count = 1 + id * 7 % 10; item && m < count; ++m)
                    list += QString::number(diagnosis(id * 37 + m * 911)) + QLatin1Char('\r');
                s.addBindValue(id);
                // Symptoms are spread over the headings 1 to 20: ID 21 goes under 2, ID 40 under
                // 1.
                s.addBindValue(item ? 1 + id % 20 : 0);
                s.addBindValue(item ? 1 : 0);
                s.addBindValue(id % 5 == 0 ? 1 : 0);
                s.addBindValue(item ? QVariant(list) : QVariant());
                s.exec();
            }
            db.commit();
        });
        DataFolderFixture::Exec(language, [](QSqlDatabase& db) {
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "INSERT INTO TCMBegriffsgliederungsangaben (TCMBegriffsgliederungsID, Text) VALUES (?, ?)"));
            for (int heading : kHeadings) {
                q.addBindValue(heading);
                q.addBindValue(QStringLiteral("Funktionskreis %1").arg(heading));
                q.exec();
            }
            // The number in the caption repeats after 500 diagnoses, and as 500 is even the first
            // word repeats with it. So six diagnoses share each caption: n = 3 and n = 503 are
            // both "Leere Diagnose 21".
            for (int n = 0; n < kDiagnoses; ++n) {
                q.addBindValue(kFirstDiagnosis + n);
                // Captions that repeat in blocks, so that ties reach the caption comparison.
                q.addBindValue(
                    QStringLiteral("%1 Diagnose %2").arg(n % 2 ? u"Leere" : u"fülle").arg(n * 7 % 500));
                q.exec();
            }
            q.prepare(QStringLiteral(
                "INSERT INTO Symptomgliederungsangaben (SymptomgliederungsID, Text) VALUES (?, ?)"));
            for (int id = 1; id < kFirstSymptom + kSymptoms; ++id) {
                q.addBindValue(id);
                q.addBindValue(QStringLiteral("Symptom %1").arg(id));
                q.exec();
            }
            db.commit();
        });
    }

    // Count symptoms spread over the catalog.
    QList<QTreeWidgetItem*> Chosen(int count) const
    {
        // 7919 shares no factor with 20,000, so up to kSymptoms nodes are distinct. The IDs begin
        // 21, 7940, 15859, 3778, and a smaller count yields the beginning of a larger one's list.
        QList<QTreeWidgetItem*> nodes;
        for (int k = 0; k < count; ++k)
            nodes.append(Cats->Symptoms.Node(kFirstSymptom + (k * 7919) % kSymptoms));
        return nodes;
    }

    DataFolderFixture Folder;
    // The list pictures, as the program has them.
    TBilderModule Images{nullptr, Folder.SettingsFile()};
    std::unique_ptr<DiagnosisCatalogs> Cats;
};

// Built on first use; freed in main while the application object still exists.
std::unique_ptr<SyntheticCatalogs> catalogs;

// Callers fetch the object before their timed loop, which keeps the building out of the
// measurement.
SyntheticCatalogs& synthetic()
{
    if (!catalogs)
        catalogs = std::make_unique<SyntheticCatalogs>();
    return *catalogs;
}

// Counts the records that carry a marker relative to the first record, which stands in for the
// user's selection. An empty ranking gives 0, and the null pointer is then never passed on.
int markers(const TTCMRanking& ranking)
{
    int marked = 0;
    const TTCMRankingRecord* selected = ranking.Items().isEmpty() ? nullptr : ranking.Items().front();
    for (const TTCMRankingRecord* r : ranking.Items())
        marked += TTCMRanking::RelationMarker(*r, selected) != 0;
    return marked;
}

// The whole ranking: symptoms added, relations read, counted, sorted, markers set.
void BM_Ranking(benchmark::State& state)
{
    SyntheticCatalogs& s = synthetic();
    const QList<QTreeWidgetItem*> chosen = s.Chosen(int(state.range(0)));
    TTCMRanking ranking;
    s.Cats->Wire(ranking);
    int marked = 0;
    for (auto _ : state) {
        // Clearing at the start of an iteration, not at its end, leaves the last ranking in place
        // for the count reported after the loop.
        ranking.Clear();
        for (const QTreeWidgetItem* node : chosen)
            ranking.AddItems(TCatalog::Entry(node));
        ranking.UpdateItems();
        marked = markers(ranking);
        benchmark::DoNotOptimize(marked);
    }
    state.counters["diagnoses"] = ranking.Count();
    state.counters["marked"] = marked;
}
BENCHMARK(BM_Ranking)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// Only the part that relates every listed diagnosis to every other, and the sort.
void BM_UpdateItems(benchmark::State& state)
{
    SyntheticCatalogs& s = synthetic();
    TTCMRanking ranking;
    s.Cats->Wire(ranking);
    // The symptoms are added once, outside the timed loop, so the number of diagnoses stays fixed
    // while UpdateItems is repeated.
    for (const QTreeWidgetItem* node : s.Chosen(int(state.range(0))))
        ranking.AddItems(TCatalog::Entry(node));
    const double n = ranking.Count();
    for (auto _ : state) {
        // Each order once, so that every comparison is measured.
        ranking.SetSortOrder(TSortOrder(state.iterations() % 4));
        ranking.UpdateItems();
    }
    state.counters["diagnoses"] = n;
    // The rate is inverted, so the counter shows seconds per pair of diagnoses: 1,000 diagnoses at
    // 20 ms per iteration give 20 ns. It stays level across the sizes as long as the cost grows
    // with the square of the list.
    state.counters["time_per_diagnosis_squared"] = benchmark::Counter(
        n * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateItems)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// What the user waits for: the list filled, ordered, and a diagnosis selected (which
// ranks again and sets the relation markers).
void BM_DiagnostikList(benchmark::State& state)
{
    SyntheticCatalogs& s = synthetic();
    const QList<QTreeWidgetItem*> chosen = s.Chosen(int(state.range(0)));
    TTCMDiagnostikList list(nullptr, s.Folder.SettingsFile());
    s.Cats->Wire(list.Ranking());
    list.resize(420, 600);
    list.show();
    int marked = 0;
    for (auto _ : state) {
        list.Clear();
        // Painting is held back while the rows are added, so the list is not redrawn for partial
        // contents.
        list.setUpdatesEnabled(false);
        for (const QTreeWidgetItem* node : chosen)
            list.AddItems(node);
        list.setUpdatesEnabled(true);
        list.UpdateItems();
        // The first row is selected only after UpdateItems has put the list in order. The markers
        // counted next depend on this selection.
        list.setCurrentItem(list.topLevelItem(0));
        marked = 0;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            marked += TTCMDiagnostikList::StateIndex(list.topLevelItem(i)) > 0;
    }
    state.counters["diagnoses"] = list.topLevelItemCount();
    state.counters["marked"] = marked;
}
BENCHMARK(BM_DiagnostikList)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv, [] { catalogs.reset(); });
}
