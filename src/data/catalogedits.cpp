/*
 * Writes a symptom's rating to the practice database with one parameterised UPDATE on a query that
 * lives only for the call.
 */
#include "data/catalogedits.h"

#include "data/adodatenmodule.h"
#include "platform/dataset.h"

namespace Yeno {

// The row must already exist: an unknown number changes nothing and is not reported here.
// ContentRefresh keeps this column for symptoms that still ship, so the rating outlasts new
// catalog content.
void SetSymptomBedeutung(TADODatenModule* module, int symptomgliederungsID, int bedeutung)
{
    TDataSet update;
    update.setObjectName(QStringLiteral("updSymptomgliederung"));
    // Without a module the query gets no database, and the failure shows only at ExecSQL.
    if (module)
        update.SetDatabase(module->ADOCYenoDaten().Database());
    update.SetSQL(QStringLiteral("UPDATE Symptomgliederung SET Bedeutung=:Bedeutung "
                                 "WHERE Symptomgliederung.SymptomgliederungsID=:SymptomgliederungsID"));
    update.SetParam(QStringLiteral("Bedeutung"), bedeutung);
    update.SetParam(QStringLiteral("SymptomgliederungsID"), symptomgliederungsID);
    update.ExecSQL();
}

} // namespace Yeno
