#pragma once

class TADODatenModule;

// The practitioner's own edits of the reference catalogs in the practice database.
namespace Yeno {

// Stores a symptom's significance (0 "wichtig", 1 "sehr wichtig") in Symptomgliederung.
// Throws EDataSetError when Module is none or the statement fails.
void SetSymptomBedeutung(TADODatenModule* module, int symptomgliederungsID, int bedeutung);

} // namespace Yeno
