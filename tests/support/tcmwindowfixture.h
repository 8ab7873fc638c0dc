#pragma once

// What the TCM window tests start from: a copy of the built data folder connected, the image
// module, on request the three catalogs loaded, the TCM windows registered and error boxes
// collected in FErrors. Test classes take it as a base and call StartTcmWindows in initTestCase.

#include "copyfolder.h"
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "platform/dataerror.h"
#include "shell/bildermodule.h"
#include "tcm/katalog.h"
#include "tcm/tcmwindows.h"

#include <QStringList>
#include <memory>

class TcmWindowFixture {
protected:
    // False when the practice does not connect.
    bool StartTcmWindows(bool withCatalogs)
    {
        FFolder = std::make_unique<DataFolderFixture>();
        CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), FFolder->Daten());
        TDataModuleConfig config;
        config.ProgramFolder = FFolder->ProgramFolder();
        config.SettingsFile = FFolder->SettingsFile();
        config.ShowError = [](const QString& message) { qWarning("%s", qPrintable(message)); };
        FModule = std::make_unique<TADODatenModule>(nullptr, config);
        if (!FModule->Connected())
            return false;
        FImages = std::make_unique<TBilderModule>(nullptr, FFolder->SettingsFile());
        if (withCatalogs) {
            FKatalog.reset(CreateForm<TfmKatalog>(FModule.get()));
            FKatalog->StartLoading();
            for (auto state : {TCatalogState::csTCMDiagnosen, TCatalogState::csSymptome,
                               TCatalogState::csAkupunkturpunkte})
                FKatalog->GetKatalog(state)->WaitFor();
        }
        Yeno::RegisterTCMWindows();
        Yeno::SetErrorBox([this](const QString& message) { FErrors.append(message); });
        return true;
    }

    std::unique_ptr<DataFolderFixture> FFolder;
    std::unique_ptr<TADODatenModule> FModule;
    std::unique_ptr<TBilderModule> FImages;
    std::unique_ptr<TfmKatalog> FKatalog;
    QStringList FErrors;
};
