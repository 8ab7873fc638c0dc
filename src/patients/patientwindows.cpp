/*
 * Registers under wcPatienten a factory that creates a TfmPatienten with the given parent widget.
 */
#include "patients/patientwindows.h"

#include "patients/patienten.h"
#include "shell/formregistry.h"

namespace Yeno {

void RegisterPatientWindows()
{
    FormRegistry::WindowClasses().Register(
        wcPatienten, [](QWidget* parent) -> QWidget* { return CreateForm<TfmPatienten>(parent); });
}

} // namespace Yeno
