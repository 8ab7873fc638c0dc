#pragma once

#include "data/records.h"
#include "platform/datetimecodec.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

class QSqlQuery;
class TDataSet;

// Rules for a patient's records that need no window: what belongs to a patient and goes with
// it when it is deleted, which typed birth dates are accepted, and the reads the patient
// windows show. Every read throws EDataSetError when the file refuses it.
namespace Yeno::Patients {

// The rows that refer to one patient.
struct TPatientDependents {
    int Einzeltermine = 0;
    int Befragungen = 0;
    int Behandlungen = 0;
    // What is stored under the consultations and treatments, and the patient's entries in the
    // patient selections: they go with the patient as well.
    int Befunde = 0;
    int Informationen = 0;
    int Punkte = 0;
    int Auswahlen = 0;
    // The newest key of each: keys are never given twice, so a record added meanwhile shows
    // even when another of its kind went.
    int LetzterTermin = 0;
    int LetzteBefragung = 0;
    int LetzteBehandlung = 0;
    int Rechnungen = 0;
    // Invoice positions that bill the patient or one of its appointments, consultations or
    // treatments, on an invoice or still open.
    int Rechnungspositionen = 0;
};

// Throws EDatabaseError when the practice file cannot be read.
TPatientDependents PatientDependents(const QSqlDatabase& db, int patientenId);
// True when now holds something named did not: more of a kind, or a record added since.
bool DependentsGrew(const TPatientDependents& named, const TPatientDependents& now);

// Why the patient may not be deleted (invoices are never deleted with a patient); empty when
// nothing stands in the way.
QString DeletionRefusal(const TPatientDependents& dependents);
// The confirmation that names what is deleted with the patient.
QString DeletionQuestion(const TPatientDependents& dependents);

// How a deletion ended.
struct TPatientDeletion {
    enum TOutcome {
        Deleted,
        Refused, // Message says why; nothing was deleted
        Gone,    // deleted meanwhile at another workstation; Message says so
        // More belongs to the patient than the question named (another workstation saved
        // meanwhile): nothing was deleted, Message is the question again with Found's counts.
        Grown
    };
    TOutcome Outcome = Refused;
    QString Message;
    TPatientDependents Found; // what the deletion found inside its transaction
};

// Deletes the patient with its appointments, their consultations and treatments (with
// findings, information and points) and its entries in the patient selections, in one
// writer's transaction, provided that is no more than named (what the question named, read
// with PatientDependents). deleteRow removes the patient row itself (the window's data set
// does this so that its cursor follows, and refuses with ERecordChangedError when the row
// changed since it was read); without it a plain statement does. Refuses when the patient is
// gone or changed meanwhile, or when an invoice or invoice position refers to it, also one
// added after the question. Nothing is left half deleted: any error rolls everything back.
TPatientDeletion DeletePatient(const QSqlDatabase& db, int patientenId, const TPatientDependents& named,
                               const std::function<void()>& deleteRow = {});

// A typed birth date.
enum class TBirthDateCheck {
    Valid,     // a date from 1 January 1900 up to today
    Empty,     // nothing typed
    NotADate,  // no date in the user's notation ("31.02.1980")
    OutOfRange // a date before 1900 or in the future
};
TBirthDateCheck CheckBirthDate(const QString& text, QDate* date = nullptr);
// The message for a refused birth date; empty for Valid and Empty.
QString BirthDateMessage(TBirthDateCheck check);

// --- what the patient windows show

// A patient as the patient tree lists it.
struct TPatientListEntry {
    int PatientenID = 0;
    QString Vorname;
    QString Nachname;
    QVariant Geschlecht; // NULL when not given
    QString Postleitzahl;
    QString Wohnort;
    static TPatientListEntry FromQuery(const QSqlQuery& query);
};
// Every patient, by surname, first name and postcode in the file's order.
QList<TPatientListEntry> PatientList(const QSqlDatabase& db);
// Points the data set at every patient with all columns, in the order of PatientList; it is
// not opened.
void SetAllPatientsOf(TDataSet& patients);

// An appointment of a page of the patient file (consultations, treatments): its key, patient
// and period, and the page's bit of its reference bits.
struct TPageAppointment {
    TEinzelterminData Appointment;
    bool Referenced = false;
};
// The appointments of the patient that belong on the page of Bit: those with the bit in their
// flags, and those a record of RecordTable refers to although the bit is missing (an old file
// may hold such), so that no record is out of reach. By begin.
QList<TPageAppointment> PageAppointments(const QSqlDatabase& db, int patientenId, int bit,
                                         const QString& recordTable);

// A consultation or treatment on a page of the patient file.
struct TPageRecord {
    int ID = 0;
    int EinzelterminID = 0;
    QString Beschreibung;
    static TPageRecord FromQuery(const QSqlQuery& query);
};
// The records of all of the patient's appointments at once (one statement, not one per
// appointment).
QList<TPageRecord> PageRecords(const QSqlDatabase& db, int patientenId, const QString& recordTable,
                               const QString& keyField);

// The keys of the patient's appointments (IdTyp 3), consultations (1) and treatments (2) that
// invoice positions bill, by IdTyp.
QHash<int, QSet<int>> BilledRecords(const QSqlDatabase& db, int patientenId);

// The patient of the appointment; 0 when the appointment is not stored.
int PatientOfAppointment(const QSqlDatabase& db, int einzelterminId);

// A consultation of the patient with its symptom list (the stored ID list).
struct TSymptomEntry {
    int EinzelterminID = 0;
    TDateTime Datum = 0;
    int BefragungsID = 0;
    QByteArray SymptomIDList;
    static TSymptomEntry FromQuery(const QSqlQuery& query);
};
// The patient's consultations by the appointments' day, then by consultation.
QList<TSymptomEntry> SymptomHistory(const QSqlDatabase& db, int patientenId);

} // namespace Yeno::Patients
