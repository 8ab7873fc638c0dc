/*
 * Runs fixed SQL statements for the reports and returns the results as maps from column name to
 * value. The public functions hand statement and bound values to Select, which copies the whole
 * result set; functions that yield one row take the first and return an empty row when there is
 * none. Practice records and language texts come through two separate connections, so no statement
 * joins them: SessionDetails and PointInformation read both and merge the rows in memory. Nothing
 * is kept between calls.
 */
#include "reports/reportdata.h"

#include "platform/sqlstatement.h"
#include "tcm/tcmqueries.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Yeno::Reports {

namespace {

// Rows are keyed by column name, so a later column whose name already occurred replaces the
// earlier value, and the column order of the statement is lost. An SQL NULL stays in the row as a
// key with a null value. No match gives an empty list, on which value(0) yields an empty TRow
// instead of failing.
TRows Select(const QSqlDatabase& db, const QString& sql, const QList<QPair<QString, QVariant>>& values = {})
{
    QSqlQuery query = Yeno::RunNamedStatement(db, sql, values);
    TRows rows;
    while (query.next()) {
        TRow row;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i));
        rows << row;
    }
    return rows;
}

// The headings' captions joined to the detail rows by RubrikID.
void AddHeadings(TRows& details, const TRows& headings)
{
    // Each detail is compared with each heading, so 10 details and 40 headings make 400
    // comparisons. With two headings of the same RubrikID the later caption stays. A detail
    // without a matching heading gets no "Rubrik" key at all.
    for (TRow& d : details)
        for (const TRow& r : headings)
            if (r.value(QStringLiteral("RubrikID")) == d.value(QStringLiteral("RubrikID")))
                d.insert(QStringLiteral("Rubrik"), r.value(QStringLiteral("Rubrik")));
}

} // namespace

TRows ReportTexts(const QSqlDatabase& language)
{
    return Select(language, QStringLiteral("SELECT Texte.* FROM Texte WHERE Texte.ResourceType = 1"));
}

// The inner join also drops an invoice whose PatientenID matches no patient, so an empty row can
// mean either case.
TRow InvoiceWithPatient(const QSqlDatabase& practice, int rechnungsID)
{
    return Select(
               practice,
               QStringLiteral(
                   "SELECT Rechnungen.RechnungsID, Rechnungen.Rechnungsnummer, Rechnungen.Rechnungsdatum, "
                   "Rechnungen.DatumErsteMahnung, Rechnungen.DatumZweiteMahnung, "
                   "Rechnungen.DatumDritteMahnung, Rechnungen.Betrag, Rechnungen.MwSt, Rechnungen.Anzahlung, "
                   "Patienten.PatientenID, Patienten.Anrede, Patienten.Vorname, Patienten.Zweitname, "
                   "Patienten.Nachname, Patienten.Geburtsdatum, Patienten.Strasse, Patienten.Postleitzahl, "
                   "Patienten.Wohnort, Patienten.Adresszusatz, Patienten.Bundesland, Patienten.Land, "
                   "Patienten.KrankenkasseNotizen, Patienten.emailAdresse FROM Patienten INNER JOIN "
                   "Rechnungen ON Patienten.PatientenID=Rechnungen.PatientenID WHERE "
                   "Rechnungen.RechnungsID=:RechnungsID"),
               {{QStringLiteral("RechnungsID"), rechnungsID}})
        .value(0);
}

// Uses the first row alone. Without a row, or without the column, the chain passes on an empty map
// and an invalid QVariant and ends in an empty string.
QString AddressFormat(const QSqlDatabase& language)
{
    return Select(language, QStringLiteral("SELECT ZuvSysDB.* FROM ZuvSysDB"))
        .value(0)
        .value(QStringLiteral("Adressformat"))
        .toString();
}

// The tax sum skips positions whose MwSt is NULL, while the gross sum counts them at rate 0.
// Example: 2 x 50 at 19 and 1 x 30 without a rate give net 130, tax 19 and gross 149. In a group
// without any rate the tax sum itself is NULL. An invoice without positions yields no rows.
TRows InvoiceGroups(const QSqlDatabase& practice, int rechnungsID)
{
    return Select(
        practice,
        QStringLiteral("SELECT IFNULL(Rechnungspositionen.KostenartengliederungsID, 1) AS "
                       "KostenartengliederungsID, Sum(Faktor*Betrag) AS Nettosumme, "
                       "Sum(Faktor*Betrag*Rechnungspositionen.MwSt/100) AS MwStSumme, "
                       "Sum(Faktor*Betrag*(100+IFNULL(Rechnungspositionen.MwSt,0))/100) AS Bruttosumme "
                       "FROM Rechnungspositionen WHERE Rechnungspositionen.RechnungsID=:RechnungsID "
                       "GROUP BY IFNULL(Rechnungspositionen.KostenartengliederungsID, 1)"),
        {{QStringLiteral("RechnungsID"), rechnungsID}});
}

// Takes the ID as a QVariant, so the value of an InvoiceGroups row can be passed on unconverted.
// The inner join leaves the row empty when the group exists but its category does not.
TRow CostCategory(const QSqlDatabase& language, const QVariant& kostenartengliederungsID)
{
    return Select(
               language,
               QStringLiteral(
                   "SELECT Kostenartengliederung.KostenartengliederungsID, Kostenartengliederung.Text AS "
                   "Kategorie, Kostenartenkategorien.Datum, Kostenartenkategorien.Verweisbezeichner, "
                   "Kostenartenkategorien.Beschreibungsbezeichner, Kostenartenkategorien.Faktorbezeichner, "
                   "Kostenartenkategorien.Einheiten, Kostenartenkategorien.MwSt FROM Kostenartengliederung "
                   "INNER JOIN Kostenartenkategorien ON Kostenartengliederung.KategorieID = "
                   "Kostenartenkategorien.KategorieID WHERE "
                   "Kostenartengliederung.KostenartengliederungsID=:KostenartengliederungsID ORDER BY "
                   "Kostenartengliederung.KostenartengliederungsID"),
               {{QStringLiteral("KostenartengliederungsID"), kostenartengliederungsID}})
        .value(0);
}

// The IFNULL must match the one in InvoiceGroups and InvoiceVatRows; otherwise a position without
// a group would be summed in group 1 but not listed there. PositionsID settles the order of
// positions with the same date.
TRows InvoicePositions(const QSqlDatabase& practice, int rechnungsID,
                       const QVariant& kostenartengliederungsID)
{
    return Select(practice,
                  QStringLiteral("SELECT Rechnungspositionen.* FROM Rechnungspositionen WHERE "
                                 "Rechnungspositionen.RechnungsID=:RechnungsID AND "
                                 "IFNULL(Rechnungspositionen.KostenartengliederungsID, 1)="
                                 ":KostenartengliederungsID ORDER BY "
                                 "Rechnungspositionen.Datum, Rechnungspositionen.PositionsID"),
                  {{QStringLiteral("RechnungsID"), rechnungsID},
                   {QStringLiteral("KostenartengliederungsID"), kostenartengliederungsID}});
}

// The condition MwSt <> 0 also drops positions whose rate is NULL, because a comparison with NULL
// is not true. Example: 100 at 19 and 50 at 7 give two rows with the tax amounts 19 and 3.5.
TRows InvoiceVatRows(const QSqlDatabase& practice, int rechnungsID, const QVariant& kostenartengliederungsID)
{
    return Select(
        practice,
        QStringLiteral("SELECT Rechnungspositionen.MwSt, Sum(Rechnungspositionen.Faktor*"
                       "Rechnungspositionen.Betrag) AS Nettobetrag, Sum(Rechnungspositionen.Faktor*"
                       "Rechnungspositionen.Betrag*Rechnungspositionen.MwSt/100) AS MwStBetrag FROM "
                       "Rechnungspositionen WHERE Rechnungspositionen.MwSt <> 0 AND "
                       "Rechnungspositionen.RechnungsID=:RechnungsID AND "
                       "IFNULL(Rechnungspositionen.KostenartengliederungsID, 1)="
                       ":KostenartengliederungsID GROUP BY Rechnungspositionen.MwSt"),
        {{QStringLiteral("RechnungsID"), rechnungsID},
         {QStringLiteral("KostenartengliederungsID"), kostenartengliederungsID}});
}

TRow SessionWithPatient(const QSqlDatabase& practice, TSession session, int id)
{
    const bool consultation = session == TSession::Consultation;
    // Table and column names cannot be bound as values, so they are put into the text, and they
    // come from these fixed literals alone. For a consultation the condition becomes
    // "Befragungen.BefragungsID=:BefragungsID"; the placeholder and the name bound below are both
    // taken from key, so they agree.
    const QString table = consultation ? QStringLiteral("Befragungen") : QStringLiteral("Behandlungen");
    const QString key = consultation ? QStringLiteral("BefragungsID") : QStringLiteral("BehandlungsID");
    return Select(practice,
                  QStringLiteral(
                      "SELECT Patienten.Anrede, Patienten.Vorname, Patienten.Nachname, Patienten.Strasse, "
                      "Patienten.Postleitzahl, Patienten.Wohnort, Patienten.Land, Einzeltermine.BeginnDatum, "
                      "Einzeltermine.BeginnUhrzeit, Einzeltermine.EndDatum, Einzeltermine.EndUhrzeit, %1.* "
                      "FROM (Patienten INNER JOIN Einzeltermine ON Patienten.PatientenID = "
                      "Einzeltermine.PatientenID) INNER JOIN %1 ON Einzeltermine.EinzelterminID = "
                      "%1.EinzelterminID WHERE %1.%2=:%2")
                      .arg(table, key),
                  {{key, id}})
        .value(0);
}

// The text of a row is under "Befund" for a consultation and under "Information" for a treatment,
// so the reader of the rows must know the session type. The practice database comes first here,
// while PointInformation takes the language database first.
TRows SessionDetails(const QSqlDatabase& practice, const QSqlDatabase& language, TSession session, int id)
{
    TRows details;
    if (session == TSession::Consultation) {
        details =
            Select(practice,
                   QStringLiteral("SELECT Befragungsbefunde.RubrikID, Befragungsbefunde.Befund FROM "
                                  "Befragungsbefunde WHERE Befragungsbefunde.BefragungsID=:BefragungsID"),
                   {{QStringLiteral("BefragungsID"), id}});
        AddHeadings(details,
                    Select(language, QStringLiteral("SELECT Befunde.RubrikID, Befunde.Rubrik FROM Befunde")));
    } else {
        details = Select(practice,
                         QStringLiteral("SELECT Behandlungsinformationen.RubrikID, "
                                        "Behandlungsinformationen.Information FROM Behandlungsinformationen "
                                        "WHERE Behandlungsinformationen.BehandlungsID=:BehandlungsID"),
                         {{QStringLiteral("BehandlungsID"), id}});
        AddHeadings(details, Select(language, QStringLiteral("SELECT Informationen.RubrikID, "
                                                             "Informationen.Rubrik FROM Informationen")));
    }
    return details;
}

TRows TreatmentPoints(const QSqlDatabase& practice, int behandlungsID)
{
    return Select(practice,
                  QStringLiteral("SELECT * FROM Behandlungspunkte WHERE "
                                 "Behandlungspunkte.BehandlungsID=:BehandlungsID"),
                  {{QStringLiteral("BehandlungsID"), behandlungsID}});
}

TRow PointInformation(const QSqlDatabase& language, const QSqlDatabase& practice, int punktID)
{
    TRow values =
        Select(language,
               QStringLiteral("SELECT Akupunkturpunktangaben.PunktID, Akupunkturpunktangaben.Name, "
                              "Akupunkturpunktangaben.Lage, Akupunkturpunktangaben.Indikation, "
                              "Akupunkturpunktangaben.Funktion, Akupunkturpunktangaben.Qualifikation, "
                              "Akupunkturpunktangaben.Erlaeuterung, Akupunkturpunktangaben.Nadelung FROM "
                              "Akupunkturpunktangaben WHERE Akupunkturpunktangaben.PunktID=:PunktID"),
               {{QStringLiteral("PunktID"), punktID}})
            .value(0);
    // Merging replaces values whose key exists in both rows, so a column of the note query wins
    // over one of the same name from the language database. Without a note nothing changes;
    // without a catalog entry the result holds the note's columns alone.
    values.insert(
        Select(practice, Yeno::TCMQueries::PointNote(), {{QStringLiteral("PunktID"), punktID}}).value(0));
    return values;
}

} // namespace Yeno::Reports
