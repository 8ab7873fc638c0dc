// Opening a consultation with 60 symptoms and 12 findings in the consultation window on the
// shipped catalogs, up to the ranked diagnosis list shown: the findings copied into the buffer,
// the symptom tree built from the stored list and the diagnoses ranked. Goal: below 50 ms.

#include "benchmain.h"
#include "copyfolder.h"
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "patients/befundinformationen.h"
#include "platform/messages.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"
#include "tcm/avltreeview.h"
#include "tcm/idlist.h"
#include "tcm/katalog.h"
#include "tcm/tcmdiagnostiklist.h"
#include "tcm/tcmwindows.h"

#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace {

// Times switching the consultation window between two prepared consultations. The constructor
// copies the data folder, opens the modules on the copy, waits for three catalogs, inserts a
// patient with one appointment and both consultations, and brings the window to the diagnosis tab.
// This state hangs on a global pointer, is built on the first benchmark call and is reused by
// later ones. The timed loop only sends record requests; the counters read afterwards from the
// window show what it really displayed.
struct TProgramData {
    TProgramData()
    {
        // The copy has to be in place before the module is constructed, since the module works on
        // these files.
        CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), Folder.Daten());
        TDataModuleConfig config;
        config.ProgramFolder = Folder.ProgramFolder();
        config.SettingsFile = Folder.SettingsFile();
        Module = std::make_unique<TADODatenModule>(nullptr, config);
        Images = std::make_unique<TBilderModule>(nullptr, Folder.SettingsFile());
        Katalog.reset(CreateForm<TfmKatalog>(Module.get()));
        Katalog->StartLoading();
        // Waiting here keeps catalog loading out of the measured time.
        for (auto s :
             {TCatalogState::csTCMDiagnosen, TCatalogState::csSymptome, TCatalogState::csAkupunkturpunkte})
            Katalog->GetKatalog(s)->WaitFor();
        Yeno::RegisterTCMWindows();

        // Twelve headings, and two consultations of one appointment with 60 symptoms and a
        // finding under every heading each.
        QSqlQuery lng(Module->ADOCYenoLng().Database());
        // Adds only headings 7 to 12. The findings below also use 1 to 6, so those must come with
        // the copied language file.
        for (int r = 7; r <= 12; ++r)
            lng.exec(
                QStringLiteral("INSERT INTO Befunde (RubrikID, Rubrik) VALUES (%1, 'Rubrik %1')").arg(r));
        QSqlDatabase db = Module->ADOCYenoDaten().Database();
        QSqlQuery q(db);
        q.exec(QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Müller')"));
        q.exec(
            QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID, Flag) VALUES (1, 1, 1)"));
        QList<qint32> symptoms;
        // DISTINCT keeps a symptom from being listed twice, and the ordering makes the choice the
        // same on every run over the same data.
        q.exec(
            QStringLiteral("SELECT DISTINCT SymptomID FROM SymptomTCMBegriffe ORDER BY SymptomID LIMIT 120"));
        while (q.next())
            symptoms.append(q.value(0).toInt());
        for (int c = 0; c < 2; ++c) {
            q.prepare(QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung, "
                                     "SymptomIDList) VALUES (?, 1, 'Befragung', ?)"));
            q.addBindValue(c + 1);
            // Consultation 1 gets positions 0 to 59 and consultation 2 gets 60 to 119, so the two
            // lists share no symptom and a switch has to replace the whole list.
            q.addBindValue(Yeno::IDList::Encode(symptoms.mid(c * 60, 60)));
            q.exec();
            for (int r = 1; r <= 12; ++r) {
                q.prepare(QStringLiteral("INSERT INTO Befragungsbefunde VALUES (?, ?, ?)"));
                q.addBindValue(c + 1);
                q.addBindValue(r);
                q.addBindValue(QStringLiteral("Befund %1 der Befragung %2: ").arg(r).arg(c + 1) +
                               QString(200, QLatin1Char('x')));
                q.exec();
            }
        }
        Window = CreateForm<TfmBefundinformationen>();
        Window->resize(760, 640);
        Window->show();
        // Requests go from the outside in: patient 1, then appointment 1. The consultation itself
        // is left to the timed loop.
        Yeno::SendMessage(Window, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), 1);
        Yeno::SendMessage(Window, WM_FORMCOMMAND, FormCommand(mkConsultationAppointment, fcShowRecord), 1);
        Window->SetActiveTab(TfmBefundinformationen::tabDiagnostik);
    }
    // The destructor body runs before the members are destroyed, so the window goes while the
    // catalogs and modules still exist.
    ~TProgramData() { delete Window; }
    DataFolderFixture Folder;
    std::unique_ptr<TADODatenModule> Module;
    std::unique_ptr<TBilderModule> Images;
    std::unique_ptr<TfmKatalog> Katalog;
    TfmBefundinformationen* Window = nullptr;
};
std::unique_ptr<TProgramData> gData;

void BM_OpenConsultation(benchmark::State& state)
{
    if (!gData)
        gData = std::make_unique<TProgramData>();
    int next = 2;
    for (auto _ : state) {
        // 3 - next turns 2 into 1 and 1 into 2, so consecutive requests in the loop ask for
        // different consultations: 2, 1, 2, 1.
        Yeno::SendMessage(gData->Window, WM_FORMCOMMAND, FormCommand(mkConsultationID, fcShowRecord), next);
        next = 3 - next;
    }
    state.counters["diagnoses"] = gData->Window->DiagnosisList()->topLevelItemCount();
    state.counters["consultation"] = gData->Window->RecordID();
    // Counts item nodes only; other nodes of the tree, such as headings, would inflate the number.
    int symptoms = 0;
    for (QTreeWidgetItemIterator it(gData->Window->SymptomTree()); *it; ++it)
        symptoms += gData->Window->SymptomTree()->IsItemNode(*it) ? 1 : 0;
    state.counters["symptoms"] = symptoms;
    // Counts the headings whose memo holds text; the prepared data has 12 per consultation.
    int findings = 0;
    for (int id : gData->Window->HeadingIDs())
        findings += gData->Window->HeadingMemo(id)->toPlainText().isEmpty() ? 0 : 1;
    state.counters["findings"] = findings;
}
BENCHMARK(BM_OpenConsultation)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Releases the window and modules through the callback instead of leaving them to static
    // destruction, when no application object would be left for the widgets.
    return RunGuiBenchmarks(argc, argv, [] { gData.reset(); });
}
