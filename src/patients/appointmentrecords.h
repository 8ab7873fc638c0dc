#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;

// Rules for the records that hang on an appointment (consultations with their findings,
// treatments with their information) that need no window: the texts stored under the fixed
// headings, and the symptom list of a patient's latest consultation (the appointment itself is
// written by data/appointments). Every statement joins a transaction the caller holds, so that
// one record is written as one unit; each throws EDataSetError when the file refuses it.
namespace Yeno::AppointmentRecords {

// Where the texts under the headings of one kind of record are stored.
struct THeadingStore {
    QString Table;       // "Befragungsbefunde"
    QString KeyColumn;   // "BefragungsID"
    QString TextColumn;  // "Befund"
    QString RecordTable; // the records the texts belong to: "Befragungen"
    // Further rows of a record (by KeyColumn) that go when the record goes: "Behandlungspunkte".
    QStringList DependentTables = {};
};
const THeadingStore& Befragungsbefunde();
const THeadingStore& BehandlungsInformationen();

// A typed text as it is stored: trailing blanks and line ends removed; empty means no row.
QString StoredText(const QString& typed);
// The stored texts of a record by RubrikID.
QHash<int, QString> ReadHeadingTexts(const QSqlDatabase& db, const THeadingStore& store, int id);
// Replaces the text of one heading: the old row goes, a new one comes only for a non-empty
// text. Read is the text the window showed as stored (empty for none): when the file holds
// another, saved meanwhile at another workstation or in another window, nothing is written and
// ERecordChangedError thrown. Returns whether a row is stored now.
bool StoreHeadingText(const QSqlDatabase& db, const THeadingStore& store, int id, int rubrikId,
                      const QString& text, const QString& read);
// Removes every text of the record (before the record itself goes).
void DeleteHeadingTexts(const QSqlDatabase& db, const THeadingStore& store, int id);
// Removes the text of one heading of a saved record, as one unit of its own, once the record is
// found still stored with the text read. ERecordChangedError otherwise; nothing is deleted.
void RemoveHeadingText(const QSqlDatabase& db, const THeadingStore& store, int id, int rubrikId,
                       const QString& read);

// Whether the record is still stored.
bool RecordStored(const QSqlDatabase& db, const THeadingStore& store, int id);
// What the user is told when a unit of the record was refused as changed or deleted meanwhile.
QString ChangedMessage(const THeadingStore& store);
QString DeletedMessage(const THeadingStore& store);
// A new record refused because its appointment was deleted meanwhile.
QString AppointmentGoneMessage(const THeadingStore& store);

// Points the data set at the records of the appointment given by its parameter
// ":EinzelterminID"; it is not opened.
void SetRecordsOf(TDataSet& records, const THeadingStore& store);

struct THeadingChange {
    int RubrikID = 0;
    QString Text; // as typed; stored as StoredText
    QString Read; // the text the window read as stored; empty for none
};
// Saves a record as one unit in one writer's transaction: checks that a saved record is still
// stored and still holds the heading texts read (ERecordChangedError before anything is posted
// otherwise, so the data set keeps the input), posts the pending row of Records (whose key
// column is KeyField; a row in browse state is left as it is), replaces the changed heading
// texts and runs AlsoInTransaction with the record's key (the appointment's reference bits).
// Returns the key. Throws when anything fails; the file then holds nothing of it. Posted tells
// whether the data set took the row as saved before the failure (its cursor must then be
// refreshed).
int SaveUnit(TDataSet& records, const QString& keyField, const THeadingStore& store,
             const QList<THeadingChange>& changes, const std::function<void(int id)>& alsoInTransaction,
             bool* posted = nullptr);
// Writes further rows of a saved record (Write gets its key) in one transaction, once the
// record is found still stored: rows under a record deleted meanwhile in another window or at
// another workstation would point at nothing. ERecordChangedError then; nothing is written.
void WriteUnderRecord(const QSqlDatabase& db, const THeadingStore& store, int id,
                      const std::function<void(int id)>& write);
// Deletes the record with its heading texts and its dependent rows in one transaction: BeforeDelete runs
// first (the invoice positions are unlinked there), DeleteRow removes the row itself (the window's data set
// does it so its cursor follows), AfterDelete runs last. Throws; nothing is deleted then.
void DeleteUnit(const QSqlDatabase& db, const THeadingStore& store, int id,
                const std::function<void()>& beforeDelete, const std::function<void()>& deleteRow,
                const std::function<void()>& afterDelete);

// Why the record may not be deleted: invoice positions not yet on an invoice bill it (they are
// never deleted with it, and would point at nothing). Empty when nothing stands in the way.
QString DeletionRefusal(const QSqlDatabase& db, const THeadingStore& store, int id);

// The symptom list of the latest consultation of the appointment's patient that has one (by the
// appointments' begin); empty when there is none.
QByteArray LatestSymptomList(const QSqlDatabase& db, int einzelterminId);

} // namespace Yeno::AppointmentRecords
