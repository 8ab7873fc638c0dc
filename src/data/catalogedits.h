#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

class TADODatenModule;

// The practitioner's own edits of the reference catalogs in the practice database. Each write
// is one transaction that begins as a writer and first compares what the file holds with what
// the window read: an edit another workstation saved meanwhile is never overwritten unseen,
// the write is refused with ERecordChangedError (a German text) and nothing is stored.
namespace Yeno {

// Stores a symptom's significance (0 "wichtig", 1 "sehr wichtig") in Symptomgliederung where
// it still is `read` (or already is the new one). Throws EDataSetError when Module is none or the statement
// fails.
void SetSymptomBedeutung(TADODatenModule* module, int symptomgliederungsID, int read, int bedeutung);
// A symptom's significance as stored now; none when there is no such symptom.
std::optional<int> StoredSymptomBedeutung(const QSqlDatabase& practice, int symptomgliederungsID);

// Stores the point combination of a TCM term (TCMBegriffsbehandlungspunkte) as one unit, where
// it still holds the points `read` or already the new ones (in any order): all the points, or, when one
// cannot be stored, the combination as it was. Throws EDataSetError.
void SetPunktkombination(const QSqlDatabase& practice, int tcmBegriffsID, const QList<int>& read,
                         const QList<int>& punktIDs);
// The point combination of a TCM term as stored now, in ascending order.
QList<int> StoredPunktkombination(const QSqlDatabase& practice, int tcmBegriffsID);

// A note as it is stored now: column of the row of table whose keyField is key; none when
// there is no such row. The note windows compare it with what they read before they store.
std::optional<QVariant> StoredNote(const QSqlDatabase& db, const QString& table, const QString& keyField,
                                   const QVariant& key, const QString& column);

} // namespace Yeno
