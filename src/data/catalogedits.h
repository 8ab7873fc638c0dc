#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

class TADODatenModule;

// The practitioner's own edits of the reference catalogs in the practice database.
namespace Yeno {

// Stores a symptom's significance (0 "wichtig", 1 "sehr wichtig") in Symptomgliederung.
// Throws EDataSetError when Module is none or the statement fails.
void SetSymptomBedeutung(TADODatenModule* module, int symptomgliederungsID, int bedeutung);

// Stores the point combination of a TCM term (TCMBegriffsbehandlungspunkte) as one unit: all
// the points, or, when one cannot be stored, the combination as it was. Throws EDataSetError.
void SetPunktkombination(const QSqlDatabase& practice, int tcmBegriffsID, const QList<int>& punktIDs);

// A note as it is stored now: column of the row of table whose keyField is key; none when
// there is no such row. The note windows compare it with what they read before they store.
std::optional<QVariant> StoredNote(const QSqlDatabase& db, const QString& table, const QString& keyField,
                                   const QVariant& key, const QString& column);

} // namespace Yeno
