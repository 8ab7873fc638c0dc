#pragma once

#include "shell/bildermodule.h"

class TADODatenModule;

// Answers the image module's questions about patients from the practice database.
class TDatabasePatientImageSource : public TPatientImageSource {
public:
    explicit TDatabasePatientImageSource(TADODatenModule& module) : FModule(module) {}
    int References(int id, int idTyp) override;
    std::optional<int> Geschlecht(int patientId) override;

private:
    TADODatenModule& FModule;
};
