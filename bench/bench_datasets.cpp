// The data-set layer and the shared queries: fetching and positioning 50,000 rows against a
// bare QSqlQuery loop over the same rows; 10,000 edits posted one by one, each in its own
// transaction; AutoRechnungsnummer with 100,000 invoices; MergeFields on 200 placeholders.
#include "data/adodatenmodule.h"
#include "data/sharedqueries.h"
#include "datafolderfixture.h"
#include "platform/dataset.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Compares TDataSet with plain QtSql and times the shared queries built on it. The patient
// benchmarks work on one file that main has built before the library starts; they run the same
// sorted statement, except the posting benchmark, which edits a subset of the same rows and leaves
// its new street names behind. The invoice and placeholder benchmarks instead create a complete
// data folder with a connected module for themselves. Work outside the state loops, such as
// opening and filling, is not timed.
constexpr int kRows = 50000;

// A practice file with 50,000 patients.
struct PatientFile {
    QTemporaryDir Dir;
    QString Name = QStringLiteral("bench-patients");

    PatientFile()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(Dir.filePath(QStringLiteral("YenoData.mdb")));
        db.open();
        Yeno::Schema::Create(db, Yeno::Schema::TDatabaseKind::Practice);
        QSqlQuery q(db);
        // Comes before the transaction because SQLite cannot switch to WAL inside one.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.transaction();
        q.prepare(
            QStringLiteral("INSERT INTO Patienten (Vorname, Nachname, Strasse, Postleitzahl, Wohnort, "
                           "Geburtsdatum, Geschlecht, Abrechnungsfaktor) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // Surnames repeat: 50,000 rows share 997 of them, about 50 each, so sorting has to fall
        // back on the first name. Row i = 1000 gets "Nachname 3", postal code 11000, birth date
        // 31000 and factor 1.0.
        for (int i = 0; i < kRows; ++i) {
            q.addBindValue(QStringLiteral("Vorname %1").arg(i));
            q.addBindValue(QStringLiteral("Nachname %1").arg(i % 997));
            q.addBindValue(QStringLiteral("Hauptstrasse %1").arg(i));
            q.addBindValue(QString::number(10000 + i % 80000));
            q.addBindValue(QStringLiteral("Basel"));
            q.addBindValue(30000.0 + i % 20000);
            q.addBindValue(i % 2);
            q.addBindValue(1.0 + (i % 10) / 10.0);
            q.exec();
        }
        db.commit();
    }
    ~PatientFile()
    {
        // The false argument fetches the connection without opening it. The temporary handle is
        // gone at the end of this statement, so it is not in the way of removeDatabase.
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }
    QSqlDatabase Database() const { return QSqlDatabase::database(Name, false); }
};

PatientFile& patients()
{
    // Built at the first call and kept until the program ends, so the benchmarks see one and the
    // same file.
    static PatientFile file;
    return file;
}

// Shared by the bare loop and the data sets, so that both pay for the same sort and the same
// columns.
const QString kPatientenSQL = QStringLiteral("SELECT Patienten.* FROM Patienten ORDER BY Patienten.Nachname, "
                                             "Patienten.Vorname, Patienten.Postleitzahl");

void BM_BareQueryLoop(benchmark::State& state)
{
    QSqlDatabase db = patients().Database();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(kPatientenSQL);
        const int columns = q.record().count();
        // The values are stored row by row, not just read, so the loop does work comparable to a
        // data set that keeps its records.
        QList<QVector<QVariant>> rows;
        while (q.next()) {
            QVector<QVariant> row(columns);
            for (int c = 0; c < columns; ++c)
                row[c] = q.value(c);
            rows.append(std::move(row));
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_BareQueryLoop)->Unit(benchmark::kMillisecond);

void BM_DataSetFetchAndPosition(benchmark::State& state)
{
    QSqlDatabase db = patients().Database();
    // Column info is set through a static function and not on one data set, so it has to be in
    // place before the data sets below open.
    TDataSet::SetDefaultColumnInfo({});
    Yeno::InstallSchemaColumnInfo();
    for (auto _ : state) {
        // A new data set in each pass, so no rows fetched earlier can shorten the next one.
        TDataSet ds;
        ds.SetDatabase(db);
        ds.SetSQL(kPatientenSQL);
        ds.Open();
        ds.Last();
        // Jumps to record 25,000 from the end, then reads a field there, so the positioning has to
        // yield a usable record.
        ds.SetRecNo(kRows / 2);
        benchmark::DoNotOptimize(ds.FieldByName(QStringLiteral("Nachname"))->AsString());
        ds.First();
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_DataSetFetchAndPosition)->Unit(benchmark::kMillisecond);

void BM_DataSetScanAllRows(benchmark::State& state)
{
    TDataSet ds;
    ds.SetDatabase(patients().Database());
    ds.SetSQL(kPatientenSQL);
    ds.Open();
    // Looked up once. The loop relies on the field following the cursor, giving the value of the
    // current record after each Next.
    TField* name = ds.FieldByName(QStringLiteral("Nachname"));
    for (auto _ : state) {
        qsizetype total = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            total += name->AsString().size();
        benchmark::DoNotOptimize(total);
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_DataSetScanAllRows)->Unit(benchmark::kMillisecond);

void BM_LocateLastRow(benchmark::State& state)
{
    TDataSet ds;
    ds.SetDatabase(patients().Database());
    ds.SetSQL(kPatientenSQL);
    ds.Open();
    // Takes the key from the last row in name order, which puts the target as far as possible from
    // the first row.
    ds.Last();
    const QVariant key = ds.FieldValue(QStringLiteral("PatientenID"));
    for (auto _ : state) {
        // Moves back to the top so that a search does not start on the row found by the previous
        // one.
        ds.First();
        benchmark::DoNotOptimize(ds.Locate(QStringLiteral("PatientenID"), key));
    }
}
BENCHMARK(BM_LocateLastRow)->Unit(benchmark::kMicrosecond);

// 10,000 edits, each posted on its own as a user's edit is; with SQLite's synchronous
// setting FULL (argument 2, the default: every commit waits for the disk) and NORMAL (1).
void BM_Post10000Edits(benchmark::State& state)
{
    QSqlDatabase db = patients().Database();
    // SQLite keeps this setting per connection, and the patient benchmarks share one, so it lasts
    // until it is set again.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=%1").arg(state.range(0)));
    for (auto _ : state) {
        // Opening the data set is excluded from the timing; the clock resumes once the street
        // field is at hand.
        state.PauseTiming();
        TDataSet ds;
        ds.SetDatabase(db);
        ds.SetSQL(QStringLiteral("SELECT Patienten.* FROM Patienten WHERE Patienten.PatientenID <= 10000"));
        ds.Open();
        TField* street = ds.FieldByName(QStringLiteral("Strasse"));
        state.ResumeTiming();
        for (int i = 0; !ds.Eof(); ++i) {
            ds.Edit();
            // The argument is part of the text: the first run writes "Nebenstrasse 2-0", the
            // second "Nebenstrasse 1-0", so the second also changes every row it posts.
            street->SetAsString(QStringLiteral("Nebenstrasse %1-%2").arg(state.range(0)).arg(i));
            ds.Post();
            ds.Next();
        }
    }
    state.counters["edits"] = 10000;
}
// Fixed to one iteration, because another pass would post the very text already stored.
BENCHMARK(BM_Post10000Edits)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A connected module with n invoices.
struct InvoiceModule {
    // Declared before the module and therefore destroyed after it, so the files outlast the
    // connections to them.
    DataFolderFixture Folder;
    std::unique_ptr<TADODatenModule> Module;
    explicit InvoiceModule(int invoices)
    {
        Folder.MakeComplete();
        DataFolderFixture::Exec(Folder.Daten() + QStringLiteral("YenoData.mdb"), [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO Rechnungen (Rechnungsnummer) VALUES (?)"));
            // With 0 invoices the loop does not run and the table gets no rows, which is what the
            // placeholder benchmark asks for.
            for (int i = 1; i <= invoices; ++i) {
                // Pads to six digits: 42 becomes R-000042, and 100000 still fits, so text order
                // and number order agree.
                q.addBindValue(QStringLiteral("R-%1").arg(i, 6, 10, QLatin1Char('0')));
                q.exec();
            }
            db.commit();
        });
        TDataModuleConfig config;
        config.ProgramFolder = Folder.ProgramFolder();
        config.SettingsFile = Folder.SettingsFile();
        // Created last, when the files exist and the invoices are committed.
        Module = std::make_unique<TADODatenModule>(nullptr, config);
    }
};

void BM_AutoRechnungsnummer(benchmark::State& state)
{
    InvoiceModule fixture(static_cast<int>(state.range(0)));
    TSharedQueries& queries = TSharedQueries::Of(*fixture.Module);
    for (auto _ : state)
        benchmark::DoNotOptimize(queries.AutoRechnungsnummer());
    state.counters["invoices"] = static_cast<double>(state.range(0));
}
// The two sizes show how far the time for the next number depends on the size of the table.
BENCHMARK(BM_AutoRechnungsnummer)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_MergeFields200(benchmark::State& state)
{
    InvoiceModule fixture(0);
    // Written through a connection of its own while the module is already open; the row has to be
    // there before the patient parameter is set below.
    DataFolderFixture::Exec(fixture.Folder.Daten() + QStringLiteral("YenoData.mdb"), [](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral(
            "INSERT INTO Patienten (PatientenID, Anrede, Vorname, Nachname, Strasse, Wohnort, "
            "Abrechnungsfaktor) VALUES (1, 'Frau', 'Eva', 'Muster', 'Seeweg 1', 'Basel', 2.3)"));
    });
    TSharedQueries& queries = TSharedQueries::Of(*fixture.Module);
    queries.Patient->SetParam(QStringLiteral("PatientenID"), 1);
    const QStringList names{QStringLiteral("Anrede"),   QStringLiteral("Vorname"),
                            QStringLiteral("Nachname"), QStringLiteral("Strasse"),
                            QStringLiteral("Wohnort"),  QStringLiteral("Abrechnungsfaktor"),
                            QStringLiteral("Termine"),  QStringLiteral("Land")};
    QString text;
    // Cycles through eight names, so each occurs 25 times. The text starts "Text 0 <Anrede>, Text
    // 1 <Vorname>, ".
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("Text %1 <%2>, ").arg(i).arg(names[i % names.size()]);
    // Answers Termine with a fixed text and any other name it is asked for with an empty string.
    auto onGetField = [](const QString& ident) {
        return ident == QLatin1String("Termine") ? QStringLiteral("Mo 9:00") : QString();
    };
    QString result;
    for (auto _ : state) {
        queries.MergeFields({queries.Patient}, {1}, text, onGetField, result);
        benchmark::DoNotOptimize(result);
    }
    state.counters["placeholders"] = 200;
}
BENCHMARK(BM_MergeFields200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to follow the application object, which Qt needs for loading its SQL driver plugin.
    patients(); // built before timing starts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
