#include "tcm/tcmwindows.h"

#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/akupunkturtafeln.h"
#include "tcm/avltreeview.h"
#include "tcm/gliederung.h"
#include "tcm/punktinformationen.h"
#include "tcm/punktrecherche.h"
#include "tcm/tcmdiagnostik.h"
#include "tcm/tcminformationen.h"

#include <memory>

namespace Yeno {

void RegisterTCMWindows()
{
    FormRegistry::DockingWindows().Register(
        mkDiagnostics, [](QWidget* owner) -> QWidget* { return CreateForm<TfmTCMDiagnostik>(owner); });
    FormRegistry::DockingWindows().Register(
        mkOutline, [](QWidget* owner) -> QWidget* { return CreateForm<TfmGliederung>(owner); });
    FormRegistry::DockingWindows().Register(
        mkCharts, [](QWidget* owner) -> QWidget* { return CreateForm<TfmAkupunkturtafeln>(owner); });
    FormRegistry::DockingWindows().Register(FormRegistry::dkPointInformation, [](QWidget* owner) -> QWidget* {
        return CreateForm<TfmPunktinformationen>(owner);
    });
    FormRegistry::DockingWindows().Register(
        mkPointResearch, [](QWidget* owner) -> QWidget* { return CreateForm<TfmPunktrecherche>(owner); });
    FormRegistry::DockingWindows().Register(
        mkInformation, [](QWidget* owner) -> QWidget* { return CreateForm<TfmTCMInformationen>(owner); });

    // From the main window's menu and the navigator: an empty evaluation to collect symptoms in.
    FormRegistry::WindowClasses().Register(wcDiagnostik, [](QWidget*) -> QWidget* {
        auto* window = CreateForm<TfmTCMDiagnostik>(nullptr);
        window->show();
        window->raise();
        return window;
    });
    // From the main window's menu and the navigator: every chart with its points, until the
    // context menus of the catalogs ask for the charts of something.
    FormRegistry::WindowClasses().Register(wcAkupunkturtafeln, [](QWidget*) -> QWidget* {
        auto* window = CreateForm<TfmAkupunkturtafeln>(nullptr);
        window->ShowAllCharts();
        window->show();
        window->raise();
        return window;
    });
    // From the main window's menu and the navigator: an empty research to drop terms into.
    FormRegistry::WindowClasses().Register(wcPunktrecherche, [](QWidget*) -> QWidget* {
        auto* window = CreateForm<TfmPunktrecherche>(nullptr);
        window->show();
        window->raise();
        return window;
    });
    // The symptom catalog: what the user chooses there is evaluated in a new diagnostics
    // window; nothing chosen, nothing opens.
    FormRegistry::WindowClasses().Register(wcKataloge, [](QWidget*) -> QWidget* {
        std::unique_ptr<TfmTCMDiagnostik> window(CreateForm<TfmTCMDiagnostik>(nullptr));
        window->EditSymptoms();
        if (window->trvSymptome()->topLevelItemCount() == 0)
            return nullptr;
        TfmTCMDiagnostik* shown = window.release();
        shown->show();
        shown->raise();
        return shown;
    });
}

} // namespace Yeno
