#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Rules for a patient's records that need no window: what belongs to a patient and goes with
// it when it is deleted, and which typed birth dates are accepted.
namespace Yeno::Patients {

// The rows that refer to one patient.
struct TPatientDependents {
    int Einzeltermine = 0;
    int Befragungen = 0;
    int Behandlungen = 0;
    int Rechnungen = 0;
    // Invoice positions that bill the patient or one of its appointments, consultations or
    // treatments, on an invoice or still open.
    int Rechnungspositionen = 0;
};

// Throws EDatabaseError when the practice file cannot be read.
TPatientDependents PatientDependents(const QSqlDatabase& db, int patientenId);

// Why the patient may not be deleted (invoices are never deleted with a patient); empty when
// nothing stands in the way.
QString DeletionRefusal(const TPatientDependents& dependents);
// The confirmation that names what is deleted with the patient.
QString DeletionQuestion(const TPatientDependents& dependents);

// Deletes the patient with its appointments, their consultations and treatments (with
// findings, information and points) and its entries in the patient selections, in one
// transaction. deleteRow removes the patient row itself (the window's data set does this so
// that its cursor follows); without it a plain statement does. Refuses (false, reason in
// errorText) when an invoice or invoice position refers to the patient, also when it was added
// after the question; the check and the deletion share the transaction. Nothing is left
// half deleted: any error rolls everything back.
bool DeletePatient(const QSqlDatabase& db, int patientenId, QString* errorText,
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

} // namespace Yeno::Patients
