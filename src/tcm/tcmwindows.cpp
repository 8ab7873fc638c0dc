#include "tcm/tcmwindows.h"

#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/gliederung.h"
#include "tcm/tcmdiagnostik.h"

namespace Yeno {

void RegisterTCMWindows()
{
    FormRegistry::RegisterDocking(
        mkDiagnostics, [](QWidget* owner) -> QWidget* { return CreateForm<TfmTCMDiagnostik>(owner); });
    FormRegistry::RegisterDocking(
        mkOutline, [](QWidget* owner) -> QWidget* { return CreateForm<TfmGliederung>(owner); });
}

} // namespace Yeno
