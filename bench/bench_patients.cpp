// LoadPatients, the patient tree window's rebuild, with 100 to 50,000 patients, against a bare
// QSqlQuery read of the same statement in the same run. Goal: at most 3x the bare read,
// growing linearly; 10,000 patients below 150 ms.
#include "benchmain.h"
#include "patients/patientenvorlage.h"
#include "sharedqueriesfixture.h"

#include <QSqlQuery>
#include <QTreeWidget>
#include <QVariant>
#include <memory>

namespace {

std::unique_ptr<ConnectedModule> gDb;
TfmPatientenvorlage* gWindow = nullptr;
int gRows = -1;

void fill(int rows)
{
    if (!gDb)
        gDb = std::make_unique<ConnectedModule>();
    if (rows == gRows)
        return;
    QSqlDatabase db = gDb->Module->ADOCYenoDaten().Database();
    QSqlQuery q(db);
    db.transaction();
    q.exec(QStringLiteral("DELETE FROM Patienten"));
    q.prepare(QStringLiteral("INSERT INTO Patienten (Vorname, Nachname, Geschlecht, Postleitzahl, Wohnort) "
                             "VALUES (?, ?, ?, ?, ?)"));
    static const char* const stems[] = {"Adler",  "Bauer", "Çelik",  "Diehl", "Engel",  "Fischer", "Graf",
                                        "Huber",  "Jäger", "Keller", "Lang",  "Müller", "Nguyễn",  "Öztürk",
                                        "Peters", "Roth",  "Schulz", "Thiel", "Vogel",  "Weber",   "Zimmer"};
    for (int i = 0; i < rows; ++i) {
        q.addBindValue(QStringLiteral("Vorname %1").arg(i));
        q.addBindValue(QString::fromUtf8(stems[i % 21]) + QString::number(i / 21));
        q.addBindValue(i % 3 == 2 ? QVariant() : QVariant(i % 3));
        q.addBindValue(QString::number(10000 + i % 80000));
        q.addBindValue(QStringLiteral("Basel"));
        q.exec();
    }
    db.commit();
    gRows = rows;
    if (!gWindow)
        gWindow = CreateForm<TfmPatientenvorlage>();
    // Once untimed: the master data page reads the new rows when it first meets a patient it
    // does not hold; the benchmark times the tree's rebuild.
    gWindow->LoadPatients();
}

const QString Statement = QStringLiteral(
    "SELECT Patienten.PatientenID, Patienten.Vorname, Patienten.Nachname, Patienten.Geschlecht, "
    "Patienten.Postleitzahl, Patienten.Wohnort FROM Patienten "
    "ORDER BY Patienten.Nachname, Patienten.Vorname, Patienten.Postleitzahl");

void BM_LoadPatients(benchmark::State& state)
{
    fill(static_cast<int>(state.range(0)));
    for (auto _ : state)
        gWindow->LoadPatients();
    state.counters["patients"] =
        static_cast<double>(gWindow->PatientTree()->topLevelItemCount() > 0 ? gRows : 0);
}

void BM_BareRead(benchmark::State& state)
{
    fill(static_cast<int>(state.range(0)));
    QSqlDatabase db = gDb->Module->ADOCYenoDaten().Database();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(Statement);
        qint64 sum = 0;
        while (q.next()) {
            sum += q.value(0).toInt();
            benchmark::DoNotOptimize(q.value(1).toString());
            benchmark::DoNotOptimize(q.value(2).toString());
            benchmark::DoNotOptimize(q.value(3));
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_BareRead)->Arg(100)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPatients)->Arg(100)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv, [] {
        delete gWindow;
        gDb.reset();
    });
}
