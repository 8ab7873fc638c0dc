// Opening a treatment with 40 points in three modes and five information texts in the treatment
// window on the shipped point catalog, up to the point tree shown: the texts copied into the
// buffer, the tree built with the points' catalog paths and their state images set.
// Goal: below 30 ms.

#include "benchmain.h"
#include "copyfolder.h"
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "patients/therapieinformationen.h"
#include "platform/messages.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"
#include "tcm/avltreeview.h"
#include "tcm/katalog.h"
#include "tcm/tcmwindows.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace {

// Sets up a program environment on a copied data folder and times switching between two prepared
// treatments. The constructor opens the data module, waits for the catalogs, inserts the
// treatments and brings the window to their patient and appointment. The benchmark then only sends
// the treatment message and paints the point tree. All of this lives in gData, which the first run
// creates and later runs reuse.
struct TProgramData {
    TProgramData()
    {
        // The inserts below go into this copy, so the shipped data stays unchanged. It must be in
        // place before the data module opens the folder.
        CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), Folder.Daten());
        TDataModuleConfig config;
        config.ProgramFolder = Folder.ProgramFolder();
        config.SettingsFile = Folder.SettingsFile();
        Module = std::make_unique<TADODatenModule>(nullptr, config);
        Images = std::make_unique<TBilderModule>(nullptr, Folder.SettingsFile());
        Katalog.reset(CreateForm<TfmKatalog>(Module.get()));
        Katalog->StartLoading();
        // Loading goes on after StartLoading returns; without this wait the first timed openings
        // could meet unfinished catalogs.
        for (auto s :
             {TCatalogState::csTCMDiagnosen, TCatalogState::csSymptome, TCatalogState::csAkupunkturpunkte})
            Katalog->GetKatalog(s)->WaitFor();
        Yeno::RegisterTCMWindows();

        // Two treatments of one appointment, each with 40 points (neutral, sedated, tonified in
        // turn) and a text under every heading.
        QSqlQuery q(Module->ADOCYenoDaten().Database());
        q.exec(QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Müller')"));
        q.exec(
            QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID, Flag) VALUES (1, 1, 2)"));
        QList<int> points;
        // The 80 points are split between the two treatments, so the trees have no point in
        // common. Should the catalog hold fewer, points.value returns 0 for the missing ones.
        q.exec(
            QStringLiteral("SELECT PunktID FROM Akupunkturpunkte WHERE Punkt<>0 ORDER BY PunktID LIMIT 80"));
        while (q.next())
            points.append(q.value(0).toInt());
        for (int t = 1; t <= 2; ++t) {
            q.exec(QStringLiteral(
                       "INSERT INTO Behandlungen (BehandlungsID, EinzelterminID, Beschreibung) VALUES "
                       "(%1, 1, 'Akupunktur')")
                       .arg(t));
            // The second treatment starts at index 40. The mode column runs NULL, 1, 2 and
            // repeats, which gives 14 points with NULL and 13 with each of the others.
            for (int i = 0; i < 40; ++i)
                q.exec(QStringLiteral("INSERT INTO Behandlungspunkte VALUES (%1, %2, %3)")
                           .arg(t)
                           .arg(points.value((t - 1) * 40 + i))
                           .arg(i % 3 == 0 ? QStringLiteral("NULL") : QString::number(i % 3)));
            for (int r = 1; r <= 5; ++r)
                q.exec(
                    QStringLiteral("INSERT INTO BehandlungsInformationen VALUES (%1, %2, 'Information %2 der "
                                   "Behandlung %1')")
                        .arg(t)
                        .arg(r));
        }
        Window = CreateForm<TfmTherapieinformationen>();
        Window->resize(860, 640);
        Window->show();
        // Patient and appointment are selected here, outside the timing, so that the loop only has
        // to change the treatment.
        Yeno::SendMessage(Window, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), 1);
        Yeno::SendMessage(Window, WM_FORMCOMMAND, FormCommand(mkTreatmentAppointment, fcShowRecord), 1);
        // The point tree has to be on the visible page, because Qt ignores repaint on a hidden
        // widget.
        Window->SetActiveTab(TfmTherapieinformationen::tabAkupunktur);
    }
    // The destructor body runs before the members are destroyed, so the window goes while catalog,
    // pictures, data module and folder still exist.
    ~TProgramData() { delete Window; }
    DataFolderFixture Folder;
    std::unique_ptr<TADODatenModule> Module;
    std::unique_ptr<TBilderModule> Images;
    std::unique_ptr<TfmKatalog> Katalog;
    TfmTherapieinformationen* Window = nullptr;
};
std::unique_ptr<TProgramData> gData;

void BM_OpenTreatment(benchmark::State& state)
{
    if (!gData)
        gData = std::make_unique<TProgramData>();
    // The value alternates 2, 1, 2, 1 through 3 - next, so consecutive iterations ask for
    // different treatments and none merely shows the one before it again.
    int next = 2;
    for (auto _ : state) {
        Yeno::SendMessage(gData->Window, WM_FORMCOMMAND, FormCommand(mkTreatmentID, fcShowRecord), next);
        // Shown: the tree painted once.
        gData->Window->PointTree()->viewport()->repaint();
        next = 3 - next;
    }
    // The counters are read once after the timing. They show which treatment was open last and how
    // many item nodes its tree held, so an empty tree cannot pass for a fast one.
    state.counters["treatment"] = gData->Window->RecordID();
    int points = 0;
    for (QTreeWidgetItemIterator it(gData->Window->PointTree()); *it; ++it)
        points += gData->Window->PointTree()->IsItemNode(*it) ? 1 : 0;
    state.counters["points"] = points;
}
BENCHMARK(BM_OpenTreatment)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv, [] { gData.reset(); });
}
