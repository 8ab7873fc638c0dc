// A point request that opens the charts window on a chart with 40 and more labels, from the
// request to the labels created: the layers read and decoded, mixed, marked and labelled.

#include "benchmain.h"
#include "copyfolder.h"
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/akupunkturtafeln.h"
#include "tcm/tafellabels.h"
#include "tcm/tcmwindows.h"

#include <QSqlQuery>
#include <memory>

namespace {

// The program's data modules on a copy of the built data folder.
struct TProgramData {
    TProgramData()
    {
        CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), Folder.Daten());
        TDataModuleConfig config;
        config.ProgramFolder = Folder.ProgramFolder();
        config.SettingsFile = Folder.SettingsFile();
        Module = std::make_unique<TADODatenModule>(nullptr, config);
        Images = std::make_unique<TBilderModule>(nullptr, Folder.SettingsFile());
        Yeno::RegisterTCMWindows();
    }
    DataFolderFixture Folder;
    std::unique_ptr<TADODatenModule> Module;
    std::unique_ptr<TBilderModule> Images;
};
std::unique_ptr<TProgramData> gData;

void BM_PointRequestWith40Labels(benchmark::State& state)
{
    if (!gData)
        gData = std::make_unique<TProgramData>();
    // A point of the smallest chart with at least range(0) points; the request shows every
    // point of it.
    QSqlQuery busiest(gData->Module->ADOCYenoDaten().Database());
    busiest.prepare(QStringLiteral("SELECT MIN(PunktID), COUNT(*) FROM Akupunkturtafelpunkte GROUP BY "
                                   "AkupunkturtafelID HAVING COUNT(*) >= ? ORDER BY COUNT(*) LIMIT 1"));
    busiest.addBindValue(int(state.range(0)));
    busiest.exec();
    busiest.next();
    TAkupunkturtafelData data;
    data.ID = busiest.value(0).toInt();
    data.Tafel = atAkupunkturpunktPunkte;
    std::unique_ptr<TfmAkupunkturtafeln> window(CreateForm<TfmAkupunkturtafeln>(nullptr));
    window->resize(700, 600);
    window->show();
    qsizetype labels = 0;
    for (auto _ : state) {
        Yeno::SendMessage(window.get(), WM_FORMCOMMAND, FormCommand(mkCharts, fcShowRecord),
                          reinterpret_cast<qintptr>(&data));
        labels = window->Labels()->Labels().size();
    }
    state.SetLabel(QStringLiteral("%1 labels").arg(labels).toStdString());
    window->CloseForGood();
    window.release()->deleteLater();
}
// 40 labels, and the busiest shipped chart.
BENCHMARK(BM_PointRequestWith40Labels)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv, [] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gData.reset();
    });
}
