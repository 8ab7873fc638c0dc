/*
 * Registers a factory for the wcTerminplanung class that builds a TfmTerminplanung under the
 * parent widget it is handed.
 */
#include "calendar/calendarwindows.h"

#include "calendar/termine.h"
#include "calendar/terminplanung.h"
#include "shell/formregistry.h"
#include "shell/hostpagecontrol.h"

namespace Yeno {

void RegisterCalendarWindows()
{
    FormRegistry::WindowClasses().Register(
        wcTerminplanung, [](QWidget* parent) -> QWidget* { return CreateForm<TfmTerminplanung>(parent); });
}

} // namespace Yeno
