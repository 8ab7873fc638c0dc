#include "patients/patientwindows.h"

#include "patients/patientenvorlage.h"
#include "shell/formregistry.h"

namespace Yeno {

void RegisterPatientWindows()
{
    // Until the patient file with its consultation and treatment pages exists, its patient
    // commands open the patient tree with the master data, which is complete on its own.
    FormRegistry::WindowClasses().Register(
        wcPatienten, [](QWidget* parent) -> QWidget* { return CreateForm<TfmPatientenvorlage>(parent); });
}

} // namespace Yeno
