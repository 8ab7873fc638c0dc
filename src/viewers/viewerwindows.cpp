#include "viewers/viewerwindows.h"

#include "shell/formregistry.h"
#include "viewers/navigator.h"

namespace Yeno {

void RegisterViewerWindows()
{
    // The one navigator; it places itself (floating above the main window or docked).
    FormRegistry::WindowClasses().Register(wcNavigator, [](QWidget*) -> QWidget* {
        if (TfmNavigator* open = TfmNavigator::Instance())
            return open;
        return CreateForm<TfmNavigator>();
    });
}

} // namespace Yeno
