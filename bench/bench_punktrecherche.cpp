// The point research's result page for 20 terms in 10 link columns: the columns evaluated
// into scored points, the result tree grouped by score and meridian, the first point shown.

#include "benchmain.h"
#include "copyfolder.h"
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "tcm/avltreeview.h"
#include "tcm/katalog.h"
#include "tcm/punktinformationen.h"
#include "tcm/punktrecherche.h"
#include "tcm/tcmwindows.h"

#include <QSqlQuery>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace {

// The program's data modules and catalogs on a copy of the built data folder.
struct TProgramData {
    // The order matters. The data folder is copied before the config and the modules take their
    // paths from it, and the three catalogs that StartLoading sets going are waited for here, so
    // no catalog load is left to run into the timed loop.
    TProgramData()
    {
        CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), Folder.Daten());
        TDataModuleConfig config;
        config.ProgramFolder = Folder.ProgramFolder();
        config.SettingsFile = Folder.SettingsFile();
        Module = std::make_unique<TADODatenModule>(nullptr, config);
        Images = std::make_unique<TBilderModule>(nullptr, Folder.SettingsFile());
        Katalog.reset(CreateForm<TfmKatalog>(Module.get()));
        Katalog->StartLoading();
        for (auto s :
             {TCatalogState::csTCMDiagnosen, TCatalogState::csSymptome, TCatalogState::csAkupunkturpunkte})
            Katalog->GetKatalog(s)->WaitFor();
        Yeno::RegisterTCMWindows();
    }
    // Members are destroyed in reverse order: the catalog window goes before the module it was
    // created with, and the copied folder outlasts them all.
    DataFolderFixture Folder;
    std::unique_ptr<TADODatenModule> Module;
    std::unique_ptr<TBilderModule> Images;
    std::unique_ptr<TfmKatalog> Katalog;
};
std::unique_ptr<TProgramData> gData;

void BM_ResultOf20TermsIn10Columns(benchmark::State& state)
{
    if (!gData)
        gData = std::make_unique<TProgramData>();
    std::unique_ptr<TfmPunktrecherche> window(CreateForm<TfmPunktrecherche>(nullptr));
    QSqlQuery terms(gData->Module->ADOCYenoDaten().Database());
    terms.exec(QStringLiteral("SELECT TCMBegriffsID FROM AkupunkturpunktTCMBegriffe GROUP BY TCMBegriffsID "
                              "ORDER BY COUNT(*) DESC"));
    // The limit tests the grid's row count, not the terms read, so only terms that really gave a
    // row count towards the 20.
    while (terms.next() && window->Grid().RowCount() < 20)
        window->AddToHeaderCol(terms.value(0).toInt());
    // Two terms a column, every fourth negated.
    for (int r = 1; r <= window->Grid().RowCount(); ++r) {
        // Integer division pairs the rows: 1 and 2 fall in column 1, 19 and 20 in column 10. Rows
        // 4, 8, 12, 16 and 20 get a second click on the same cell, which is what negates them.
        window->ClickCell((r + 1) / 2, r);
        if (r % 4 == 0)
            window->ClickCell((r + 1) / 2, r);
    }
    window->resize(600, 400);
    window->show();
    int points = 0;
    for (auto _ : state) {
        window->ShowPage(TfmPunktrecherche::pgErgebnis);
        // Restarted in each pass so that the label reports one tree. The iterator visits headings
        // as well as points, and this walk is part of the measured time.
        points = 0;
        for (QTreeWidgetItemIterator it(window->trvAkupunkturpunkte()); *it; ++it)
            ++points;
    }
    state.SetLabel(QStringLiteral("%1 terms, %2 columns, %3 nodes")
                       .arg(window->Grid().RowCount())
                       .arg(window->Grid().ColumnCount() - 1)
                       .arg(points)
                       .toStdString());
    window->CloseForGood();
    // Ownership passes from the unique_ptr to the event loop, so the window is deleted once, by
    // the deferred delete that main delivers.
    window.release()->deleteLater();
}
BENCHMARK(BM_ResultOf20TermsIn10Columns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv, [] {
        // Windows still queued for deletion go first, while the data modules they were opened on
        // exist.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gData.reset();
    });
}
