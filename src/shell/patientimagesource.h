#pragma once

#include <optional>

class TADODatenModule;

// The two lookups the patient pictures need, answered by the practice database:
// the number of invoice positions that refer to a record (IDTyp 1 consultation,
// 2 treatment, 3 appointment, 4 patient) and a patient's "Geschlecht" (0 male,
// 1 female, Null not recorded).
class TPatientImageSource {
public:
    virtual ~TPatientImageSource() = default;
    virtual int References(int id, int idTyp) = 0;
    virtual std::optional<int> Geschlecht(int patientId) = 0;
};

// Answers the image module's questions about patients from the practice database.
class TDatabasePatientImageSource : public TPatientImageSource {
public:
    explicit TDatabasePatientImageSource(TADODatenModule& module) : FModule(module) {}
    int References(int id, int idTyp) override;
    std::optional<int> Geschlecht(int patientId) override;

private:
    TADODatenModule& FModule;
};
