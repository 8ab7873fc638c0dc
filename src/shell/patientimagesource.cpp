/*
 * Forwards both patient lookups to the shared queries of the data module, turning a null gender
 * value into an empty optional.
 */
#include "shell/patientimagesource.h"

#include "data/sharedqueries.h"

int TDatabasePatientImageSource::References(int id, int idTyp)
{
    return TSharedQueries::Of(FModule).References(id, idTyp);
}

std::optional<int> TDatabasePatientImageSource::Geschlecht(int patientId)
{
    const QVariant value = TSharedQueries::Of(FModule).PatientGeschlecht(patientId);
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}
