// Opening the patient file on a patient with N appointments, N consultations and N treatments,
// up to both page trees built (the window, its docked windows, the patient tree and the two
// pages), with the pictures asking the practice file about invoices as in the program.
// Goal: below 100 ms at N = 200, growing linearly.
#include "benchmain.h"
#include "patients/patienten.h"
#include "sharedqueriesfixture.h"
#include "shell/bildermodule.h"
#include "shell/patientimagesource.h"

#include <QSqlQuery>
#include <QTreeWidget>
#include <QVariant>
#include <memory>

namespace {

std::unique_ptr<ConnectedModule> gDb;
std::unique_ptr<TBilderModule> gImages;
std::unique_ptr<TDatabasePatientImageSource> gSource;
int gRecords = -1;

void fill(int records)
{
    if (!gDb) {
        gDb = std::make_unique<ConnectedModule>();
        gImages = std::make_unique<TBilderModule>(nullptr, gDb->Folder.SettingsFile());
        gSource = std::make_unique<TDatabasePatientImageSource>(*gDb->Module);
        gImages->SetPatientImageSource(gSource.get());
    }
    if (records == gRecords)
        return;
    QSqlDatabase db = gDb->Module->ADOCYenoDaten().Database();
    QSqlQuery q(db);
    db.transaction();
    for (const char* table :
         {"Rechnungspositionen", "Befragungen", "Behandlungen", "Einzeltermine", "Patienten"})
        q.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    // The patient first in the tree, among a practice's worth of others.
    q.exec(QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname, Vorname, Geschlecht) VALUES "
                          "(1, 'Aalders', 'Anna', 1)"));
    q.prepare(QStringLiteral("INSERT INTO Patienten (Nachname, Vorname) VALUES (?, ?)"));
    for (int i = 0; i < 2000; ++i) {
        q.addBindValue(QStringLiteral("Patient%1").arg(i));
        q.addBindValue(QStringLiteral("Vorname"));
        q.exec();
    }
    // Half consultation and half treatment appointments, with a consultation or treatment each
    // and a second one on every other, so that N of each hang on N appointments.
    QSqlQuery appointment(db);
    appointment.prepare(
        QStringLiteral("INSERT INTO Einzeltermine (PatientenID, BeginnDatum, BeginnUhrzeit, "
                       "EndDatum, EndUhrzeit, Flag, Referenziert) VALUES (1, ?, 0.375, ?, 0.4, ?, ?)"));
    QSqlQuery consultation(db);
    consultation.prepare(
        QStringLiteral("INSERT INTO Befragungen (EinzelterminID, Beschreibung) VALUES (?, ?)"));
    QSqlQuery treatment(db);
    treatment.prepare(
        QStringLiteral("INSERT INTO Behandlungen (EinzelterminID, Beschreibung) VALUES (?, ?)"));
    for (int i = 0; i < records; ++i) {
        const bool consultations = i % 2 == 0;
        appointment.addBindValue(46000 + records - i);
        appointment.addBindValue(46000 + records - i);
        appointment.addBindValue(consultations ? 1 : 2);
        appointment.addBindValue(consultations ? 1 : 2);
        appointment.exec();
        const int id = appointment.lastInsertId().toInt();
        QSqlQuery& record = consultations ? consultation : treatment;
        for (int k = 0; k < 2; ++k) {
            record.addBindValue(id);
            record.addBindValue(k == 0 ? QStringLiteral("Befund %1").arg(i) : QString());
            record.exec();
        }
    }
    db.commit();
    gRecords = records;
}

void BM_OpenPatientFile(benchmark::State& state)
{
    fill(static_cast<int>(state.range(0)));
    int nodes = 0;
    for (auto _ : state) {
        auto* window = CreateForm<TfmPatienten>();
        nodes = 0;
        for (int page : {TfmPatienten::pgDiagnosen, TfmPatienten::pgTherapien}) {
            QTreeWidgetItemIterator it(window->PageTree(page));
            for (; *it; ++it)
                ++nodes;
        }
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}

} // namespace

BENCHMARK(BM_OpenPatientFile)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv, [] {
        gSource.reset();
        gImages.reset();
        gDb.reset();
    });
}
