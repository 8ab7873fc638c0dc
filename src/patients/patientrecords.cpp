#include "patients/patientrecords.h"

#include "data/appointments.h"
#include "data/databaseerror.h"
#include "platform/clock.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/formats.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace Yeno::Patients {

namespace {

// Pasted as text into larger statements, so the placeholder name must stay the one that run()
// binds.
const QString AppointmentsOf =
    QStringLiteral("SELECT EinzelterminID FROM Einzeltermine WHERE PatientenID=:PatientenID");

QString consultationsOf()
{
    return QStringLiteral("SELECT BefragungsID FROM Befragungen WHERE EinzelterminID IN (%1)")
        .arg(AppointmentsOf);
}

QString treatmentsOf()
{
    return QStringLiteral("SELECT BehandlungsID FROM Behandlungen WHERE EinzelterminID IN (%1)")
        .arg(AppointmentsOf);
}

// The statement must contain :PatientenID. Binding by name fills each place where it occurs, which
// the nested subselects depend on.
QSqlQuery run(const QSqlDatabase& db, const QString& sql, int patientenId)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw EDatabaseError(query.lastError().text());
    query.bindValue(QStringLiteral(":PatientenID"), patientenId);
    if (!query.exec())
        throw EDatabaseError(query.lastError().text());
    return query;
}

int count(const QSqlDatabase& db, const QString& sql, int patientenId)
{
    QSqlQuery query = run(db, sql, patientenId);
    return query.next() ? query.value(0).toInt() : 0;
}

// "1 Termin", "3 Termine".
QString counted(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

} // namespace

TPatientDependents PatientDependents(const QSqlDatabase& db, int patientenId)
{
    TPatientDependents d;
    const auto of = [&db, patientenId](const QString& what, const QString& rows) {
        return count(db, QStringLiteral("SELECT %1 FROM (%2)").arg(what, rows), patientenId);
    };
    const QString countOf = QStringLiteral("COUNT(*)");
    d.Einzeltermine = of(countOf, AppointmentsOf);
    d.LetzterTermin = of(QStringLiteral("IFNULL(MAX(EinzelterminID), 0)"), AppointmentsOf);
    d.Befragungen = of(countOf, consultationsOf());
    d.LetzteBefragung = of(QStringLiteral("IFNULL(MAX(BefragungsID), 0)"), consultationsOf());
    d.Behandlungen = of(countOf, treatmentsOf());
    d.LetzteBehandlung = of(QStringLiteral("IFNULL(MAX(BehandlungsID), 0)"), treatmentsOf());
    d.Befunde = of(
        countOf,
        QStringLiteral("SELECT 1 FROM Befragungsbefunde WHERE BefragungsID IN (%1)").arg(consultationsOf()));
    d.Informationen =
        of(countOf, QStringLiteral("SELECT 1 FROM BehandlungsInformationen WHERE BehandlungsID IN (%1)")
                        .arg(treatmentsOf()));
    d.Punkte =
        of(countOf,
           QStringLiteral("SELECT 1 FROM Behandlungspunkte WHERE BehandlungsID IN (%1)").arg(treatmentsOf()));
    d.Auswahlen =
        of(countOf, QStringLiteral("SELECT 1 FROM Patientenauswahlen WHERE PatientenID=:PatientenID"));
    d.Rechnungen = count(db, QStringLiteral("SELECT COUNT(*) FROM Rechnungen WHERE PatientenID=:PatientenID"),
                         patientenId);
    d.Rechnungspositionen = count(db,
                                  QStringLiteral("SELECT COUNT(*) FROM Rechnungspositionen WHERE "
                                                 "PatientenID=:PatientenID OR EinzelterminID IN (%1) OR "
                                                 "BefragungsID IN (%2) OR BehandlungsID IN (%3)")
                                      .arg(AppointmentsOf, consultationsOf(), treatmentsOf()),
                                  patientenId);
    return d;
}

bool DependentsGrew(const TPatientDependents& named, const TPatientDependents& now)
{
    // Invoices are left out: they refuse the deletion rather than go with it.
    return now.Einzeltermine > named.Einzeltermine || now.Befragungen > named.Befragungen ||
           now.Behandlungen > named.Behandlungen || now.Befunde > named.Befunde ||
           now.Informationen > named.Informationen || now.Punkte > named.Punkte ||
           now.Auswahlen > named.Auswahlen || now.LetzterTermin > named.LetzterTermin ||
           now.LetzteBefragung > named.LetzteBefragung || now.LetzteBehandlung > named.LetzteBehandlung;
}

QString DeletionRefusal(const TPatientDependents& d)
{
    // Invoices are tested before positions: with 1 invoice and 3 positions the user reads only
    // "ist 1 Rechnung gespeichert".
    if (d.Rechnungen > 0)
        return QStringLiteral(
                   "Der Patient kann nicht gelöscht werden: Für ihn %1 gespeichert. Rechnungen werden "
                   "nicht gelöscht.")
            .arg(d.Rechnungen == 1 ? QStringLiteral("ist 1 Rechnung")
                                   : QStringLiteral("sind %1 Rechnungen").arg(d.Rechnungen));
    if (d.Rechnungspositionen > 0)
        return QStringLiteral(
                   "Der Patient kann nicht gelöscht werden: %1 auf ihn. Bitte löschen Sie %2 zuerst "
                   "im Rechnungswesen.")
            .arg(d.Rechnungspositionen == 1
                     ? QStringLiteral("1 Rechnungsposition verweist")
                     : QStringLiteral("%1 Rechnungspositionen verweisen").arg(d.Rechnungspositionen),
                 d.Rechnungspositionen == 1 ? QStringLiteral("sie") : QStringLiteral("diese"));
    return {};
}

QString DeletionQuestion(const TPatientDependents& d)
{
    // Names only appointments, consultations and treatments; invoices and positions have no place
    // here because DeletionRefusal() stops the deletion when there are any.
    QStringList parts;
    if (d.Einzeltermine > 0)
        parts.append(counted(d.Einzeltermine, "Termin", "Termine"));
    if (d.Befragungen > 0)
        parts.append(counted(d.Befragungen, "Befragung", "Befragungen"));
    if (d.Behandlungen > 0)
        parts.append(counted(d.Behandlungen, "Behandlung", "Behandlungen"));
    if (parts.isEmpty())
        return QStringLiteral("Patient löschen?");
    // The last part is taken off so that it can follow "und" instead of a comma. Counts of 3, 2
    // and 1 give "3 Termine, 2 Befragungen und 1 Behandlung"; a single part stays as it is.
    QString list = parts.takeLast();
    if (!parts.isEmpty())
        list = parts.join(QStringLiteral(", ")) + QStringLiteral(" und ") + list;
    return QStringLiteral("Patient löschen?\n\nMit dem Patienten werden auch seine %1 gelöscht.").arg(list);
}

TPatientDeletion DeletePatient(const QSqlDatabase& db, int patientenId, const TPatientDependents& named,
                               const std::function<void()>& deleteRow)
{
    TPatientDeletion result;
    const auto refuse = [&result](const QString& text) {
        result.Outcome = TPatientDeletion::Refused;
        result.Message = text;
        return result;
    };
    try {
        // A writer from the start: what is counted here is what is deleted, no other
        // workstation can save in between.
        TTransaction transaction(db, TTransaction::TWrite);
        if (!transaction.IsActive())
            return refuse(transaction.ErrorText());
        if (count(db, QStringLiteral("SELECT COUNT(*) FROM Patienten WHERE PatientenID=:PatientenID"),
                  patientenId) == 0) {
            result.Outcome = TPatientDeletion::Gone;
            result.Message = QStringLiteral("Der Patient ist nicht mehr gespeichert; er wurde inzwischen an "
                                            "einem anderen Arbeitsplatz gelöscht.");
            return result;
        }
        // Counted again inside the transaction: another workstation may have billed the patient
        // or saved a record for it since the question was asked.
        result.Found = PatientDependents(db, patientenId);
        if (const QString refusal = DeletionRefusal(result.Found); !refusal.isEmpty())
            return refuse(refusal);
        if (DependentsGrew(named, result.Found)) {
            result.Outcome = TPatientDeletion::Grown;
            result.Message =
                QStringLiteral("Inzwischen wurde an einem anderen Arbeitsplatz für diesen Patienten "
                               "gespeichert; es wurde nichts gelöscht.\n\n") +
                DeletionQuestion(result.Found);
            return result;
        }
        // Children first, so that no row ever refers to one already gone.
        const QStringList statements = {
            QStringLiteral("DELETE FROM Befragungsbefunde WHERE BefragungsID IN (%1)").arg(consultationsOf()),
            QStringLiteral("DELETE FROM Befragungen WHERE BefragungsID IN (%1)").arg(consultationsOf()),
            QStringLiteral("DELETE FROM BehandlungsInformationen WHERE BehandlungsID IN (%1)")
                .arg(treatmentsOf()),
            QStringLiteral("DELETE FROM Behandlungspunkte WHERE BehandlungsID IN (%1)").arg(treatmentsOf()),
            QStringLiteral("DELETE FROM Behandlungen WHERE BehandlungsID IN (%1)").arg(treatmentsOf()),
            QStringLiteral("DELETE FROM Einzeltermine WHERE PatientenID=:PatientenID"),
            QStringLiteral("DELETE FROM Patientenauswahlen WHERE PatientenID=:PatientenID"),
        };
        for (const QString& sql : statements)
            run(db, sql, patientenId);
        if (deleteRow) {
            try {
                deleteRow();
            } catch (const ERecordChangedError&) {
                // The row is there (checked above), so it holds other values than were read.
                return refuse(QStringLiteral(
                    "Der Patient wurde inzwischen an einem anderen Arbeitsplatz geändert; es wurde nichts "
                    "gelöscht.\n\nSie sehen jetzt die gespeicherten Daten und können erneut entscheiden."));
            }
        } else {
            run(db, QStringLiteral("DELETE FROM Patienten WHERE PatientenID=:PatientenID"), patientenId);
        }
        if (!transaction.Commit())
            return refuse(transaction.ErrorText());
        result.Outcome = TPatientDeletion::Deleted;
        return result;
    } catch (const EYenoError& e) {
        return refuse(e.Message());
    }
}

TBirthDateCheck CheckBirthDate(const QString& text, QDate* date)
{
    // Blank input is sorted out before parsing, so a field of spaces counts as Empty and not as
    // NotADate.
    if (text.trimmed().isEmpty())
        return TBirthDateCheck::Empty;
    const QDate parsed = Yeno::ParseDate(text.trimmed());
    if (!parsed.isValid())
        return TBirthDateCheck::NotADate;
    // Both limits are inclusive: 01.01.1900 and today's date pass, 31.12.1899 and tomorrow do not.
    if (parsed < QDate(1900, 1, 1) || parsed > Yeno::Clock::Today())
        return TBirthDateCheck::OutOfRange;
    // Written only for Valid; for the other results the caller's date keeps its former value.
    if (date)
        *date = parsed;
    return TBirthDateCheck::Valid;
}

QString BirthDateMessage(TBirthDateCheck check)
{
    switch (check) {
    case TBirthDateCheck::NotADate:
        return QStringLiteral("Das Geburtsdatum ist kein gültiges Datum. Bitte geben Sie es im Format "
                              "TT.MM.JJJJ ein.");
    case TBirthDateCheck::OutOfRange:
        return QStringLiteral("Das Geburtsdatum muss zwischen dem 01.01.1900 und heute liegen.");
    default:
        return {};
    }
}

namespace {

const QString PatientOrder =
    QStringLiteral("ORDER BY Patienten.Nachname, Patienten.Vorname, Patienten.Postleitzahl");

} // namespace

// The columns of a read in the order each FromQuery takes them; read by position, since the
// patient tree reads every patient at every start.

TPatientListEntry TPatientListEntry::FromQuery(const QSqlQuery& query)
{
    return {Yeno::SQL::IntOf(query.value(0)), query.value(1).toString(),
            query.value(2).toString(),        query.value(3),
            query.value(4).toString(),        query.value(5).toString()};
}

QList<TPatientListEntry> PatientList(const QSqlDatabase& db)
{
    QSqlQuery query = Yeno::RunStatement(
        db,
        QStringLiteral("SELECT Patienten.PatientenID, Patienten.Vorname, Patienten.Nachname, "
                       "Patienten.Geschlecht, Patienten.Postleitzahl, Patienten.Wohnort\nFROM Patienten\n") +
            PatientOrder);
    QList<TPatientListEntry> patients;
    while (query.next())
        patients.append(TPatientListEntry::FromQuery(query));
    return patients;
}

void SetAllPatientsOf(TDataSet& patients)
{
    patients.SetSQL(QStringLiteral("SELECT Patienten.*\nFROM Patienten\n") + PatientOrder);
}

QList<TPageAppointment> PageAppointments(const QSqlDatabase& db, int patientenId, int bit,
                                         const QString& recordTable)
{
    QSqlQuery query = Yeno::RunNamedStatement(
        db,
        QStringLiteral(
            "SELECT Einzeltermine.EinzelterminID, Einzeltermine.PatientenID, Einzeltermine.BeginnDatum, "
            "Einzeltermine.BeginnUhrzeit, Einzeltermine.EndDatum, Einzeltermine.EndUhrzeit, "
            "(Einzeltermine.Referenziert/%1) % 2 AS Idx\n"
            "FROM Einzeltermine\n"
            "WHERE ((Einzeltermine.Flag/%1) % 2<>0 OR EXISTS (SELECT 1 FROM %2 WHERE "
            "%2.EinzelterminID=Einzeltermine.EinzelterminID)) AND Einzeltermine.PatientenID=:PatientenID\n"
            "ORDER BY Einzeltermine.BeginnDatum, Einzeltermine.BeginnUhrzeit")
            .arg(bit)
            .arg(recordTable),
        {{QStringLiteral("PatientenID"), patientenId}});
    const Yeno::Appointments::TRowReader reader(query.record());
    const int referenced = query.record().indexOf(QStringLiteral("Idx"));
    QList<TPageAppointment> appointments;
    while (query.next())
        appointments.append({reader.Read(query), Yeno::SQL::IntOf(query.value(referenced)) != 0});
    return appointments;
}

TPageRecord TPageRecord::FromQuery(const QSqlQuery& query)
{
    return {Yeno::SQL::IntOf(query.value(0)), Yeno::SQL::IntOf(query.value(1)), query.value(2).toString()};
}

QList<TPageRecord> PageRecords(const QSqlDatabase& db, int patientenId, const QString& recordTable,
                               const QString& keyField)
{
    QSqlQuery query = Yeno::RunNamedStatement(
        db,
        QStringLiteral("SELECT %1.%2 AS ID, %1.EinzelterminID, %1.Beschreibung\n"
                       "FROM %1 INNER JOIN Einzeltermine ON %1.EinzelterminID=Einzeltermine.EinzelterminID\n"
                       "WHERE Einzeltermine.PatientenID=:PatientenID")
            .arg(recordTable, keyField),
        {{QStringLiteral("PatientenID"), patientenId}});
    QList<TPageRecord> records;
    while (query.next())
        records.append(TPageRecord::FromQuery(query));
    return records;
}

QHash<int, QSet<int>> BilledRecords(const QSqlDatabase& db, int patientenId)
{
    const struct {
        int IdTyp;
        const char* SQL;
    } reads[] = {
        {3, "SELECT Rechnungspositionen.EinzelterminID FROM Rechnungspositionen INNER JOIN Einzeltermine ON "
            "Rechnungspositionen.EinzelterminID=Einzeltermine.EinzelterminID WHERE "
            "Einzeltermine.PatientenID=?"},
        {1, "SELECT Rechnungspositionen.BefragungsID FROM (Rechnungspositionen INNER JOIN Befragungen ON "
            "Rechnungspositionen.BefragungsID=Befragungen.BefragungsID) INNER JOIN Einzeltermine ON "
            "Befragungen.EinzelterminID=Einzeltermine.EinzelterminID WHERE Einzeltermine.PatientenID=?"},
        {2, "SELECT Rechnungspositionen.BehandlungsID FROM (Rechnungspositionen INNER JOIN Behandlungen ON "
            "Rechnungspositionen.BehandlungsID=Behandlungen.BehandlungsID) INNER JOIN Einzeltermine ON "
            "Behandlungen.EinzelterminID=Einzeltermine.EinzelterminID WHERE Einzeltermine.PatientenID=?"}};
    QHash<int, QSet<int>> billed;
    for (const auto& read : reads) {
        QSqlQuery query = Yeno::RunStatement(db, QString::fromLatin1(read.SQL), {patientenId});
        QSet<int>& ids = billed[read.IdTyp];
        while (query.next())
            ids.insert(query.value(0).toInt());
    }
    return billed;
}

int PatientOfAppointment(const QSqlDatabase& db, int einzelterminId)
{
    const std::optional<TEinzelterminData> appointment = Yeno::Appointments::Read(db, einzelterminId);
    return appointment ? appointment->PatientenID : 0;
}

TSymptomEntry TSymptomEntry::FromQuery(const QSqlQuery& query)
{
    return {Yeno::SQL::IntOf(query.value(0)), Yeno::SQL::DoubleOf(query.value(1)),
            Yeno::SQL::IntOf(query.value(2)), query.value(3).toByteArray()};
}

QList<TSymptomEntry> SymptomHistory(const QSqlDatabase& db, int patientenId)
{
    QSqlQuery query = Yeno::RunNamedStatement(
        db,
        QStringLiteral("SELECT Einzeltermine.EinzelterminID, Einzeltermine.BeginnDatum AS Datum, "
                       "Befragungen.BefragungsID, "
                       "Befragungen.SymptomIDList\n"
                       "FROM Einzeltermine, Befragungen\n"
                       "WHERE Befragungen.EinzelterminID=Einzeltermine.EinzelterminID AND "
                       "Einzeltermine.PatientenID=:PatientenID\n"
                       "ORDER BY 2, 3"),
        {{QStringLiteral("PatientenID"), patientenId}});
    QList<TSymptomEntry> entries;
    while (query.next())
        entries.append(TSymptomEntry::FromQuery(query));
    return entries;
}

} // namespace Yeno::Patients
