#include "tcm/tcmwindows.h"

#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/gliederung.h"
#include "tcm/tcmdiagnostik.h"

namespace Yeno {

void RegisterTCMWindows()
{
    FormRegistry::DockingWindows().Register(
        mkDiagnostics, [](QWidget* owner) -> QWidget* { return CreateForm<TfmTCMDiagnostik>(owner); });
    FormRegistry::DockingWindows().Register(
        mkOutline, [](QWidget* owner) -> QWidget* { return CreateForm<TfmGliederung>(owner); });
}

} // namespace Yeno
