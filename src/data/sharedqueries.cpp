/*
 * Builds the data sets that share one set of SQL statements over the practice and language
 * databases, and answers small questions about patients, appointments and invoices from them. One
 * TSharedQueries hangs below each TADODatenModule and is fetched through Of(); its constructor
 * wires the long-lived data sets, whose calculated fields and formats are filled by event
 * handlers. The lookup methods instead go through readRow() or a TTransientQuery, so they leave
 * the shared data sets untouched. References to a record travel as an id with a type number that
 * ReferenceName() turns into a column name. MergeFields() fills text templates from whichever data
 * sets the caller hands over.
 */
#include "data/sharedqueries.h"

#include "data/adodatenmodule.h"
#include "data/appointments.h"
#include "data/dmyenooptions.h"
#include "data/schema.h"
#include "platform/dataerror.h"
#include "platform/formats.h"
#include "platform/sqlstatement.h"

#include <vector>

namespace {

using K = Yeno::Schema::TDatabaseKind;
using C = Yeno::Schema::TColumnType;

// Text leaves the switch through break and shares the final return; without a default label a
// compiler can warn when a new column type is added and not mapped here.
TFieldType fieldTypeOf(C type)
{
    switch (type) {
    case C::AutoKey:
        return TFieldType::ftAutoInc;
    case C::Key:
    case C::Int32:
        return TFieldType::ftInteger;
    case C::Int16:
        return TFieldType::ftSmallint;
    case C::Float:
        return TFieldType::ftFloat;
    case C::DateTime:
        return TFieldType::ftDateTime;
    case C::YesNo:
        return TFieldType::ftBoolean;
    case C::Memo:
        return TFieldType::ftMemo;
    case C::Blob:
        return TFieldType::ftBlob;
    case C::Text:
        break;
    }
    return TFieldType::ftString;
}

// A data set that lives for one operation.
struct TTransientQuery {
    // Lives on the stack of the calling method, so the statement and its rows go when that method
    // returns or throws. Copy out what is needed before then.
    TDataSet DataSet;
    TTransientQuery(const QSqlDatabase& db, const QString& sql)
    {
        DataSet.SetDatabase(db);
        DataSet.SetSQL(sql);
        DataSet.SetReadOnly(true);
    }
};

} // namespace

namespace Yeno {

// The lookup is set on the TDataSet class, not on one object, so it serves data sets outside this
// class too. It finds a column's type and size from the names of the tables in a statement.
void InstallSchemaColumnInfo()
{
    TDataSet::SetDefaultColumnInfo([](const QStringList& tables, const QString& column) {
        // The tables are tried in the order given and, for each, the three database kinds in turn;
        // the first match wins. A column name that occurs in two joined tables therefore gets the
        // type of the table listed first. A column found nowhere, such as an alias, gets a default
        // TColumnInfo.
        for (const QString& table : tables)
            for (K kind : {K::Practice, K::Language, K::Picture})
                if (const Schema::TColumn* c = Schema::FindColumn(kind, table, column))
                    return TColumnInfo{fieldTypeOf(c->Type), c->Size};
        return TColumnInfo{};
    });
}

} // namespace Yeno

QString PatientDisplayName(const QString& nachname, const QString& vorname)
{
    // With one part missing the other stands alone without a comma: "Muster" and "" give "Muster",
    // while "Muster" and "Anna" give "Muster, Anna". Two empty parts give an empty text.
    if (nachname.isEmpty() || vorname.isEmpty())
        return nachname + vorname;
    return nachname + QStringLiteral(", ") + vorname;
}

// Picks the shortest wording that still tells the period apart. Dates and times arrive as separate
// values and are compared separately, so each case below tests the pair of days first and the pair
// of times second.
QString AppointmentPeriodText(TDateTime beginnDatum, TDateTime beginnUhrzeit, TDateTime endDatum,
                              TDateTime endUhrzeit)
{
    using namespace Yeno::DateTimeCodec;
    const QDate d1 = ToDate(beginnDatum);
    const QDate d2 = ToDate(endDatum);
    const QTime t1 = ToTime(beginnUhrzeit);
    const QTime t2 = ToTime(endUhrzeit);
    const QString D1 = Yeno::ShortDate(d1), D2 = Yeno::ShortDate(d2);
    const QString T1 = Yeno::ShortTime(t1), T2 = Yeno::ShortTime(t2);
    // Equal begin and end mean that no span is known, so the day alone is shown and the time is
    // dropped.
    if (d1 == d2 && t1 == t2)
        return D1;
    // Within one day the date is written once: 9:00 to 10:30 on day D gives "D, 9:00 - 10:30" in
    // the short formats.
    if (d1 == d2 && t1 < t2)
        return QStringLiteral("%1, %2 - %3").arg(D1, T1, T2);
    if (d1 < d2 && t1 != t2)
        return QStringLiteral("%1, %2 - %3, %4").arg(D1, T1, D2, T2);
    // Over several days with equal times only the days are named, so 8:00 on one day to 8:00 on
    // the next shows no time at all.
    if (d1 < d2 && t1 == t2)
        return QStringLiteral("%1 - %2").arg(D1, D2);
    // Reached when the end lies before the begin, by day or by time on the same day; callers then
    // get an empty text.
    return {};
}

// ---------------------------------------------------------------------------

TSharedQueries::TSharedQueries(TADODatenModule& module) : QObject(&module), FModule(module)
{
    // Of() finds the object by exactly this name, so the two literals must stay the same. With a
    // different name each call of Of() would build another set of queries.
    setObjectName(QStringLiteral("SharedQueries"));
    // Runs before the first data set is created, so that the column types are known to all those
    // built below.
    Yeno::InstallSchemaColumnInfo();

    // The string given to practice() or language() becomes the object name of the data set. The
    // ones without a SetReadOnly() call here stay open to editing by their users.
    Patient = practice(
        "Patient",
        QStringLiteral("SELECT Patienten.* FROM Patienten WHERE Patienten.PatientenID=:PatientenID"));
    Patienten =
        practice("Patienten", QStringLiteral("SELECT Patienten.* FROM Patienten ORDER BY Patienten.Nachname, "
                                             "Patienten.Vorname, Patienten.Postleitzahl"));
    // The four conditions are joined by OR, so a caller sets the one parameter it means and leaves
    // the others without a value. SetKeyParams() does this by clearing the parameters first.
    selRechnungsposition = practice(
        "selRechnungsposition", QStringLiteral("SELECT Rechnungspositionen.* FROM Rechnungspositionen WHERE "
                                               "Rechnungspositionen.BehandlungsID=:BehandlungsID OR "
                                               "Rechnungspositionen.BefragungsID=:BefragungsID "
                                               "OR Rechnungspositionen.EinzelterminID=:EinzelterminID OR "
                                               "Rechnungspositionen.PatientenID=:PatientenID"));
    // Name is field 0 and Value is field 1, the layout MergeFields() expects of a data set with
    // mode 0.
    Praxis = practice("Praxis",
                      QStringLiteral("SELECT Optionen.Name, Optionen.Value FROM Optionsgliederung INNER JOIN "
                                     "Optionen ON Optionsgliederung.OptionsgliederungsID="
                                     "Optionen.OptionsgliederungsID WHERE Optionsgliederung.ParentID=20"));
    Praxis->SetReadOnly(true);
    // OptionsID comes first here, so field 0 is a key and not a name; this data set does not have
    // the name/value layout that mode 0 of MergeFields() reads.
    Serienbriefe = practice(
        "Serienbriefe", QStringLiteral("SELECT Optionen.OptionsID, Optionen.Name, Optionen.Value FROM "
                                       "Optionsgliederung INNER JOIN Optionen ON "
                                       "Optionsgliederung.OptionsgliederungsID=Optionen.OptionsgliederungsID "
                                       "WHERE Optionsgliederung.ParentID=25"));
    Serienbriefe->SetReadOnly(true);
    Dateien = practice("Dateien", QStringLiteral("SELECT Optionen.Name, Optionen.Value FROM Optionen WHERE "
                                                 "Optionen.Type='TFileName'"));

    // Must be created before Sonstiges, which takes the pointer for its lookup field and opens and
    // closes this data set along with itself.
    Optionsangaben = language("Optionsangaben", QStringLiteral("SELECT * FROM Optionsangaben"));
    Kostenartengliederung = language(
        "Kostenartengliederung",
        QStringLiteral(
            "SELECT Kostenartengliederung.KostenartengliederungsID, Kostenartengliederung.ParentID, "
            "Kostenartengliederung.KategorieID, Kostenartengliederung.Text FROM Kostenartengliederung "
            "ORDER BY 1"));
    selKostenartenkategorien = language(
        "selKostenartenkategorien",
        QStringLiteral(
            "SELECT Kostenartenkategorien.KategorieID, Kostenartenkategorien.Datum, "
            "Kostenartenkategorien.Verweisbezeichner, Kostenartenkategorien.Beschreibungsbezeichner, "
            "Kostenartenkategorien.Faktorbezeichner, Kostenartenkategorien.Einheiten, "
            "Kostenartenkategorien.MWSt FROM Kostenartenkategorien WHERE "
            "Kostenartenkategorien.KategorieID=:KategorieID"));
    ZuvSysDBYenoLng = language("ZuvSysDBYenoLng", QStringLiteral("SELECT ZuvSysDB.* FROM ZuvSysDB"));

    // Name first and the per-language display value second, so that a name/value merge
    // (field 0 names, field 1 values) gives the value the user sees.
    Sonstiges =
        practice("Sonstiges", QStringLiteral("SELECT Optionen.OptionsID, Optionen.Name FROM Optionen WHERE "
                                             "Optionen.OptionsgliederungsID=14"));
    // The fields are added by hand to fix their order, since the statement delivers OptionsID
    // first. Moving these calls would change which columns a name/value merge reads.
    Sonstiges->AddField(QStringLiteral("Name"), TFieldType::ftString, 50);
    // Value is not in the statement: it is looked up in Optionsangaben by matching OptionsID in
    // both data sets, which lie in different databases and so cannot be joined in this SQL.
    Sonstiges->AddLookupField(QStringLiteral("Value"), TFieldType::ftString, QStringLiteral("OptionsID"),
                              Optionsangaben, QStringLiteral("OptionsID"), QStringLiteral("Value"));
    // The key is needed by the lookup above but is not for display, so it stays in the data set as
    // a hidden last field.
    Sonstiges->AddField(QStringLiteral("OptionsID"), TFieldType::ftAutoInc)->SetVisible(false);
    // The lookup reads rows of Optionsangaben, so that data set has to be open before the rows of
    // Sonstiges are fetched.
    Sonstiges->BeforeOpen = [this](TDataSet&) { Optionsangaben->Open(); };
    // Closes Optionsangaben for everyone, so code that uses it directly must not rely on it
    // staying open across a close of Sonstiges.
    Sonstiges->AfterClose = [this](TDataSet&) { Optionsangaben->Close(); };

    Rechnung = practice(
        "Rechnung",
        QStringLiteral("SELECT Rechnungen.* FROM Rechnungen WHERE Rechnungen.RechnungsID=:RechnungsID"));
    Rechnung->AddCalculatedField(QStringLiteral("Gesamtbetrag"), TFieldType::ftFloat);
    Rechnung->AddCalculatedField(QStringLiteral("Restbetrag"), TFieldType::ftFloat);
    // MwSt of an invoice is an amount of money and is added as it is, unlike MwSt of a position,
    // which is a percentage. Betrag 100, MwSt 19 and Anzahlung 50 give Gesamtbetrag 119 and
    // Restbetrag 69.
    Rechnung->OnCalcFields = [](TDataSet& ds) {
        const double gesamt = Yeno::SQL::DoubleOf(ds.FieldValue(QStringLiteral("Betrag"))) +
                              Yeno::SQL::DoubleOf(ds.FieldValue(QStringLiteral("MwSt")));
        ds.FieldByName(QStringLiteral("Gesamtbetrag"))->SetValue(gesamt);
        ds.FieldByName(QStringLiteral("Restbetrag"))
            ->SetValue(gesamt - Yeno::SQL::DoubleOf(ds.FieldValue(QStringLiteral("Anzahlung"))));
    };
    // Formats are applied anew after each open. FindField() with a test is used so that a field
    // that is absent is passed over.
    Rechnung->AfterOpen = [](TDataSet& ds) {
        for (const char* name : {"Betrag", "MwSt", "Anzahlung", "Gesamtbetrag", "Restbetrag"})
            if (TField* field = ds.FindField(QLatin1String(name)))
                field->SetDisplayFormat(QStringLiteral("0.,00"));
    };

    // ISNULL(:KostenartengliederungsID) becomes "IS NULL": a Null group lists every group.
    Rechnungspositionen = practice(
        "Rechnungspositionen",
        QStringLiteral(
            "SELECT Rechnungspositionen.* FROM Rechnungspositionen WHERE "
            "Rechnungspositionen.RechnungsID=:RechnungsID AND "
            "(Rechnungspositionen.KostenartengliederungsID=:KostenartengliederungsID OR "
            ":KostenartengliederungsID IS NULL) ORDER BY Rechnungspositionen.KostenartengliederungsID, "
            "Rechnungspositionen.Datum, Rechnungspositionen.PositionsID"));
    // These three columns are not stored in the table; they are worked out per row in OnCalcFields
    // and must be registered before the data set is opened.
    Rechnungspositionen->AddCalculatedField(QStringLiteral("Nettobetrag"), TFieldType::ftFloat);
    Rechnungspositionen->AddCalculatedField(QStringLiteral("MWStBetrag"), TFieldType::ftFloat);
    Rechnungspositionen->AddCalculatedField(QStringLiteral("Bruttobetrag"), TFieldType::ftFloat);
    // MwSt is a percentage here. Betrag 50, Faktor 2 and MwSt 19 give a net amount of 100, a tax
    // of 19 and a gross amount of 119. RechnungsZwischensummen does the same sum in SQL, so a
    // change to the formula has to be made in both places.
    Rechnungspositionen->OnCalcFields = [](TDataSet& ds) {
        const double netto = Yeno::SQL::DoubleOf(ds.FieldValue(QStringLiteral("Betrag"))) *
                             Yeno::SQL::DoubleOf(ds.FieldValue(QStringLiteral("Faktor")));
        const double mwst = Yeno::SQL::DoubleOf(ds.FieldValue(QStringLiteral("MwSt"))) * netto / 100;
        ds.FieldByName(QStringLiteral("Nettobetrag"))->SetValue(netto);
        ds.FieldByName(QStringLiteral("MWStBetrag"))->SetValue(mwst);
        ds.FieldByName(QStringLiteral("Bruttobetrag"))->SetValue(netto + mwst);
    };
    // The labels change only the headings shown: Betrag is the price of one unit ("Einzel") and
    // Nettobetrag is that price times Faktor ("Gesamt"). Code must go on using the field names.
    Rechnungspositionen->AfterOpen = [](TDataSet& ds) {
        for (const char* name : {"Betrag", "Nettobetrag", "MWStBetrag", "Bruttobetrag"})
            ds.FieldByName(QLatin1String(name))->SetDisplayFormat(QStringLiteral("#,##0.00"));
        ds.FieldByName(QStringLiteral("MwSt"))->SetDisplayFormat(QStringLiteral("#,##0.0"));
        ds.FieldByName(QStringLiteral("Datum"))->SetDisplayFormat(QStringLiteral("dd/mm/yy"));
        ds.FieldByName(QStringLiteral("Nettobetrag"))->SetDisplayLabel(QStringLiteral("Gesamt"));
        ds.FieldByName(QStringLiteral("Betrag"))->SetDisplayLabel(QStringLiteral("Einzel"));
        ds.FieldByName(QStringLiteral("MwSt"))->SetDisplayLabel(QStringLiteral("MwSt."));
    };

    // Sum() skips Null, and a product with a Null rate is Null. A position of 100 without a rate
    // thus adds nothing to MwStBetrag, but the IIf counts its rate as 0 so that it still adds 100
    // to Bruttobetrag. Unlike in Rechnungspositionen, a Null group matches no row here.
    RechnungsZwischensummen = practice(
        "RechnungsZwischensummen",
        QStringLiteral(
            "SELECT Sum(Rechnungspositionen.Faktor*Rechnungspositionen.Betrag) AS Nettobetrag, "
            "Sum(Rechnungspositionen.Faktor*Rechnungspositionen.Betrag*Rechnungspositionen.MwSt/100) AS "
            "MwStBetrag, Sum(Rechnungspositionen.Faktor*Rechnungspositionen.Betrag*(100+IIf("
            "Rechnungspositionen.MwSt Is Null,0,Rechnungspositionen.MwSt))/100) AS Bruttobetrag FROM "
            "Rechnungspositionen WHERE Rechnungspositionen.RechnungsID=:RechnungsID AND "
            "Rechnungspositionen.KostenartengliederungsID=:KostenartengliederungsID"));
    RechnungsZwischensummen->SetReadOnly(true);
    // Gives one row per tax rate within a group of an invoice. The comparison with 0 drops
    // positions with a zero rate and also those with a Null rate, so the net amounts here can add
    // up to less than the net subtotal of the group.
    RechnungsMWStZwischensummen = practice(
        "RechnungsMWStZwischensummen",
        QStringLiteral(
            "SELECT Rechnungspositionen.MwSt, Sum(Rechnungspositionen.Faktor*Rechnungspositionen.Betrag) "
            "AS Nettobetrag, Sum(Rechnungspositionen.Faktor*Rechnungspositionen.Betrag*"
            "Rechnungspositionen.MwSt/100) AS MwStBetrag FROM Rechnungspositionen WHERE "
            "Rechnungspositionen.MwSt <> 0 AND Rechnungspositionen.RechnungsID=:RechnungsID AND "
            "Rechnungspositionen.KostenartengliederungsID=:KostenartengliederungsID GROUP BY "
            "Rechnungspositionen.MwSt"));
    RechnungsMWStZwischensummen->SetReadOnly(true);

    // Each branch of the UNION follows one kind of reference and yields a row only when that
    // reference is set and its record exists, because the joins are inner joins. Typ tells which
    // branch matched: 256 Befragungen, 257 Behandlungen, 258 Einzeltermine, 259 Patienten. The
    // branches must keep the same columns in the same order, hence the Null placeholders.
    selRechnungspositionsReferenz = practice(
        "selRechnungspositionsReferenz",
        QStringLiteral(
            "SELECT Befragungen.Beschreibung, Einzeltermine.BeginnDatum, Einzeltermine.BeginnUhrzeit, "
            "Einzeltermine.EndDatum, Einzeltermine.EndUhrzeit, 256 AS Typ FROM Rechnungspositionen INNER "
            "JOIN "
            "Befragungen ON Rechnungspositionen.BefragungsID=Befragungen.BefragungsID INNER JOIN "
            "Einzeltermine ON "
            "Befragungen.EinzelterminID=Einzeltermine.EinzelterminID WHERE "
            "Rechnungspositionen.PositionsID=:PositionsID "
            "UNION SELECT Behandlungen.Beschreibung, Einzeltermine.BeginnDatum, Einzeltermine.BeginnUhrzeit, "
            "Einzeltermine.EndDatum, Einzeltermine.EndUhrzeit, 257 AS Typ FROM Rechnungspositionen INNER "
            "JOIN "
            "Behandlungen ON Rechnungspositionen.BehandlungsID=Behandlungen.BehandlungsID INNER JOIN "
            "Einzeltermine ON "
            "Behandlungen.EinzelterminID=Einzeltermine.EinzelterminID WHERE "
            "Rechnungspositionen.PositionsID=:PositionsID "
            "UNION SELECT Null AS Beschreibung, Einzeltermine.BeginnDatum, Einzeltermine.BeginnUhrzeit, "
            "Einzeltermine.EndDatum, Einzeltermine.EndUhrzeit, 258 AS Typ FROM Rechnungspositionen INNER "
            "JOIN "
            "Einzeltermine ON Rechnungspositionen.EinzelterminID=Einzeltermine.EinzelterminID WHERE "
            "Rechnungspositionen.PositionsID=:PositionsID "
            "UNION SELECT Null AS Beschreibung, Null AS BeginnDatum, Null AS BeginnUhrzeit, Null AS "
            "EndDatum, "
            "Null AS EndUhrzeit, 259 AS Typ FROM Rechnungspositionen INNER JOIN Patienten ON "
            "Rechnungspositionen.PatientenID=Patienten.PatientenID WHERE "
            "Rechnungspositionen.PositionsID=:PositionsID"));
    selRechnungspositionsReferenz->SetReadOnly(true);

    // Positions on an invoice lose their reference to a record that is deleted; a
    // reference is compared only when it is set.
    UnlinkAbgerechnetePosition = practice(
        "UnlinkAbgerechnetePosition",
        QStringLiteral(
            "UPDATE Rechnungspositionen SET BehandlungsID=Null, BefragungsID=Null, EinzelterminID=Null, "
            "PatientenID=Null WHERE Rechnungspositionen.PositionsID=:PositionsID OR "
            "(Rechnungspositionen.RechnungsID IS NOT NULL AND ("
            "(Rechnungspositionen.BefragungsID IS NOT NULL AND "
            "Rechnungspositionen.BefragungsID=:BefragungsID) OR "
            "(Rechnungspositionen.BefragungsID IS NOT NULL AND Rechnungspositionen.BefragungsID IN "
            "(SELECT Befragungen.BefragungsID FROM Befragungen WHERE "
            "Befragungen.EinzelterminID=:EinzelterminID)) OR "
            "(Rechnungspositionen.BehandlungsID IS NOT NULL AND Rechnungspositionen.BehandlungsID IN "
            "(SELECT Behandlungen.BehandlungsID FROM Behandlungen WHERE "
            "Behandlungen.EinzelterminID=:EinzelterminID)) OR "
            "(Rechnungspositionen.BehandlungsID IS NOT NULL AND "
            "Rechnungspositionen.BehandlungsID=:BehandlungsID) OR "
            "(Rechnungspositionen.EinzelterminID IS NOT NULL AND "
            "Rechnungspositionen.EinzelterminID=:EinzelterminID)))"));
}

// Keeps a bare pointer and takes no ownership. The options object must outlive its use in
// mergeText() or be replaced here by another or by null, which selects the default currency
// format.
void TSharedQueries::SetCurrencyOwner(const TdmYenoOptions* options)
{
    FCurrencyOwner = options;
}

// The new object is not lost: its constructor passes the module on as QObject parent, which
// deletes it together with the module. Only direct children are searched, so an object of the same
// name deeper in the tree is not picked up.
TSharedQueries& TSharedQueries::Of(TADODatenModule& module)
{
    if (auto* existing =
            module.findChild<TSharedQueries*>(QStringLiteral("SharedQueries"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new TSharedQueries(module);
}

// The data set belongs to this object and takes the connection the module has at this moment, so
// the practice connection must be set up before Of() is first called.
TDataSet* TSharedQueries::practice(const char* name, const QString& sql)
{
    auto* dataSet = new TDataSet(this);
    dataSet->setObjectName(QLatin1String(name));
    dataSet->SetDatabase(FModule.ADOCYenoDaten().Database());
    dataSet->SetSQL(sql);
    return dataSet;
}

// Data of the language database is only read by the program's shared queries, so each data set
// made here is read-only.
TDataSet* TSharedQueries::language(const char* name, const QString& sql)
{
    auto* dataSet = new TDataSet(this);
    dataSet->setObjectName(QLatin1String(name));
    dataSet->SetDatabase(FModule.ADOCYenoLng().Database());
    dataSet->SetSQL(sql);
    dataSet->SetReadOnly(true);
    return dataSet;
}

// Reads the chosen columns of the first row, in the order of the columns list, which callers then
// index by position. No row gives an empty list; callers use value(0), which yields an invalid
// QVariant in that case instead of running past the end.
QVariantList TSharedQueries::readRow(const QString& sql, const QString& param, const QVariant& value,
                                     const QStringList& columns)
{
    TTransientQuery query(FModule.ADOCYenoDaten().Database(), sql);
    query.DataSet.SetParam(param, value);
    query.DataSet.Open();
    QVariantList row;
    if (query.DataSet.IsEmpty())
        return row;
    for (const QString& column : columns)
        row.append(query.DataSet.FieldValue(column));
    return row;
}

// --- invoice number

QString TSharedQueries::AutoRechnungsnummer()
{
    // The number of the last stored row, not the greatest number.
    const QVariantList row =
        readRow(QStringLiteral("SELECT Rechnungen.Rechnungsnummer AS LastRechnungsnummer FROM Rechnungen "
                               "ORDER BY Rechnungen.RechnungsID DESC LIMIT 1"),
                {}, {}, {QStringLiteral("LastRechnungsnummer")});
    // With no invoice stored yet the text is empty, the search below ends at -1 and the first
    // number is "1".
    const QString last = row.value(0).toString();
    // Finds the last run of digits and leaves the text around it alone. For "RE-2024-009a" the
    // first loop stops at the 9 and the second moves start back to the first 0, so the run is
    // "009" and the year is not touched.
    int end = last.size() - 1;
    while (end >= 0 && !last[end].isDigit())
        --end;
    // A last number without a digit, such as "ABC", is not continued either: the text is dropped
    // and counting starts at "1".
    if (end < 0)
        return QStringLiteral("1");
    int start = end;
    while (start > 0 && last[start - 1].isDigit())
        --start;
    const QString run = last.mid(start, end - start + 1);
    bool ok = false;
    const qlonglong value = run.toLongLong(&ok);
    // Accepts runs of at most ten digits with a value up to 2147483647. The length is tested apart
    // from the value because leading zeros would hide it: "00000000001" is small but has eleven
    // digits and is refused.
    if (!ok || value > 2147483647LL || run.size() > 10)
        throw EDataSetError(QStringLiteral("'%1' is not a valid integer value").arg(run));
    // Padding to the old width keeps leading zeros, so "009" becomes "010". The width is a minimum
    // only: "999" becomes "1000" and the number grows by a digit.
    const QString next =
        QStringLiteral("%1").arg(value + 1, static_cast<int>(run.size()), 10, QLatin1Char('0'));
    // Puts the text before and after the run back, so "RE-2024-009a" is followed by
    // "RE-2024-010a".
    return last.left(start) + next + last.mid(end + 1);
}

// --- dates, descriptions, labels

TDateTime TSharedQueries::BefragungsDatum(int id)
{
    const QVariantList row = readRow(
        QStringLiteral("SELECT Einzeltermine.BeginnDatum FROM Einzeltermine INNER JOIN Befragungen ON "
                       "Einzeltermine.EinzelterminID = Befragungen.EinzelterminID WHERE "
                       "Befragungen.BefragungsID=:BefragungsID"),
        QStringLiteral("BefragungsID"), id, {QStringLiteral("BeginnDatum")});
    return Yeno::SQL::DoubleOf(row.value(0));
}

// Works like BefragungsDatum(), with the join going through Behandlungen.
TDateTime TSharedQueries::BehandlungsDatum(int id)
{
    const QVariantList row = readRow(
        QStringLiteral("SELECT Einzeltermine.BeginnDatum FROM Einzeltermine INNER JOIN Behandlungen ON "
                       "Einzeltermine.EinzelterminID = Behandlungen.EinzelterminID WHERE "
                       "Behandlungen.BehandlungsID=:BehandlungsID"),
        QStringLiteral("BehandlungsID"), id, {QStringLiteral("BeginnDatum")});
    return Yeno::SQL::DoubleOf(row.value(0));
}

TDateTime TSharedQueries::EinzelterminDatum(int id)
{
    const QVariantList row =
        readRow(QStringLiteral("SELECT Einzeltermine.BeginnDatum FROM Einzeltermine WHERE "
                               "Einzeltermine.EinzelterminID=:EinzelterminID"),
                QStringLiteral("EinzelterminID"), id, {QStringLiteral("BeginnDatum")});
    return Yeno::SQL::DoubleOf(row.value(0));
}

// Knows only type 1 (Befragungen) and type 2 (Behandlungen). Other types give an empty text
// without a query, as those records have no Beschreibung that is read here.
QString TSharedQueries::Beschreibung(int id, int idTyp)
{
    if (idTyp == 1)
        return readRow(QStringLiteral("SELECT Befragungen.Beschreibung FROM Befragungen WHERE "
                                      "Befragungen.BefragungsID=:BefragungsID"),
                       QStringLiteral("BefragungsID"), id, {QStringLiteral("Beschreibung")})
            .value(0)
            .toString();
    if (idTyp == 2)
        return readRow(QStringLiteral("SELECT Behandlungen.Beschreibung FROM Behandlungen WHERE "
                                      "Behandlungen.BehandlungsID=:BehandlungsID"),
                       QStringLiteral("BehandlungsID"), id, {QStringLiteral("Beschreibung")})
            .value(0)
            .toString();
    return {};
}

// Replaces only an empty text by the text resource; a text of blanks counts as given and is
// returned as it is.
QString TSharedQueries::CheckText(const QString& angabe)
{
    return angabe.isEmpty() ? LoadText(40) : angabe;
}

QString TSharedQueries::Einzelterminkennzeichnung(int id)
{
    // The columns come back as first name, surname, date, hence the swapped indexes below. The
    // patient is joined in, so an appointment whose patient does not exist gives an empty text
    // just like an unknown id.
    const QVariantList row =
        readRow(QStringLiteral(
                    "SELECT Patienten.Vorname, Patienten.Nachname, Einzeltermine.BeginnDatum AS Datum FROM "
                    "Patienten, Einzeltermine WHERE Patienten.PatientenID=Einzeltermine.PatientenID AND "
                    "Einzeltermine.EinzelterminID=:EinzelterminID"),
                QStringLiteral("EinzelterminID"), id,
                {QStringLiteral("Vorname"), QStringLiteral("Nachname"), QStringLiteral("Datum")});
    if (row.isEmpty())
        return {};
    return Yeno::ShortDate(Yeno::DateTimeCodec::ToDate(Yeno::SQL::DoubleOf(row[2]))) + QStringLiteral(", ") +
           PatientDisplayName(row[1].toString(), row[0].toString());
}

int TSharedQueries::EinzelterminPatientenID(int id)
{
    return Yeno::SQL::IntOf(
        readRow(QStringLiteral("SELECT Einzeltermine.PatientenID FROM Einzeltermine WHERE "
                               "Einzeltermine.EinzelterminID=:EinzelterminID"),
                QStringLiteral("EinzelterminID"), id, {QStringLiteral("PatientenID")})
            .value(0));
}

// Returns a bit mask: 1 when a Befragung points to the appointment, 2 when a Behandlung does, 3
// for both and 0 for neither. The bits equal the type numbers of ReferenceName().
int TSharedQueries::EinzelterminReferenziert(int id)
{
    TTransientQuery query(
        FModule.ADOCYenoDaten().Database(),
        QStringLiteral(
            "SELECT Abs(Count(Befragungen.EinzelterminID) > 0) * 1 AS Referenziert FROM Befragungen WHERE "
            "Befragungen.EinzelterminID=:EinzelterminID UNION SELECT Abs(Count(Behandlungen.EinzelterminID) "
            "> 0) * 2 AS Referenziert FROM Behandlungen WHERE Behandlungen.EinzelterminID=:EinzelterminID"));
    query.DataSet.SetParam(QStringLiteral("EinzelterminID"), id);
    query.DataSet.Open();
    int referenced = 0;
    const TField* field = query.DataSet.FieldByName(QStringLiteral("Referenziert"));
    // UNION merges equal rows, so an unused appointment gives a single row 0, while one used by
    // both gives the rows 1 and 2. Combining whatever rows there are with OR works for either
    // count.
    for (int r = 0; r < query.DataSet.RowCount(); ++r)
        referenced |= Yeno::SQL::IntOf(query.DataSet.RowValue(r, field->Index()));
    return referenced;
}

// The column Referenziert is a stored copy of the mask, so this has to run after a Befragung or
// Behandlung has been added to or removed from the appointment; otherwise the copy goes stale.
void TSharedQueries::UpdateEinzeltermin(int id)
{
    const int referenced = EinzelterminReferenziert(id);
    TTransientQuery update(FModule.ADOCYenoDaten().Database(),
                           QStringLiteral("UPDATE Einzeltermine SET Referenziert=:Referenziert WHERE "
                                          "Einzeltermine.EinzelterminID=:EinzelterminID"));
    update.DataSet.SetParam(QStringLiteral("Referenziert"), referenced);
    update.DataSet.SetParam(QStringLiteral("EinzelterminID"), id);
    update.DataSet.ExecSQL();
}

// Lists the patient's appointments from aDate on, one per line in order of begin. The comparison
// includes aDate itself, and an appointment whose end lies before its begin leaves an empty line.
QString TSharedQueries::Folgetermine(int id, TDateTime aDate)
{
    TTransientQuery query(
        FModule.ADOCYenoDaten().Database(),
        QStringLiteral("SELECT Einzeltermine.* FROM Einzeltermine WHERE "
                       "Einzeltermine.PatientenID=:PatientenID AND Einzeltermine.Beginndatum "
                       ">=:Beginndatum ORDER BY Einzeltermine.BeginnDatum, Einzeltermine.BeginnUhrzeit"));
    query.DataSet.SetParam(QStringLiteral("PatientenID"), id);
    query.DataSet.SetParam(QStringLiteral("Beginndatum"), aDate);
    query.DataSet.Open();
    QStringList lines;
    // The column positions are looked up once, since RowValue() addresses rows and columns by
    // number and the loop would otherwise search by name for each row.
    const int bd = query.DataSet.FieldByName(QStringLiteral("BeginnDatum"))->Index();
    const int bu = query.DataSet.FieldByName(QStringLiteral("BeginnUhrzeit"))->Index();
    const int ed = query.DataSet.FieldByName(QStringLiteral("EndDatum"))->Index();
    const int eu = query.DataSet.FieldByName(QStringLiteral("EndUhrzeit"))->Index();
    for (int r = 0; r < query.DataSet.RowCount(); ++r)
        lines.append(AppointmentPeriodText(Yeno::SQL::DoubleOf(query.DataSet.RowValue(r, bd)),
                                           Yeno::SQL::DoubleOf(query.DataSet.RowValue(r, bu)),
                                           Yeno::SQL::DoubleOf(query.DataSet.RowValue(r, ed)),
                                           Yeno::SQL::DoubleOf(query.DataSet.RowValue(r, eu))));
    return lines.join(QLatin1Char('\n'));
}

// --- patients

double TSharedQueries::PatientAbrechnungsfaktor(int id)
{
    return Yeno::SQL::DoubleOf(
        readRow(QStringLiteral("SELECT Patienten.Abrechnungsfaktor FROM Patienten WHERE "
                               "Patienten.PatientenID=:PatientenID"),
                QStringLiteral("PatientenID"), id, {QStringLiteral("Abrechnungsfaktor")})
            .value(0));
}

QString TSharedQueries::PatientAnschrift(int id)
{
    // The order of this list is the order of the address: the first two entries form the name, the
    // rest are appended as they stand, with the town before the postal code.
    const QStringList columns{QStringLiteral("Nachname"),     QStringLiteral("Vorname"),
                              QStringLiteral("Strasse"),      QStringLiteral("Wohnort"),
                              QStringLiteral("Postleitzahl"), QStringLiteral("Land")};
    const QVariantList row =
        readRow(QStringLiteral("SELECT Patienten.* FROM Patienten WHERE Patienten.PatientenID=:PatientenID"),
                QStringLiteral("PatientenID"), id, columns);
    if (row.isEmpty())
        return {};
    QStringList parts{PatientDisplayName(row[0].toString(), row[1].toString())};
    for (int i = 2; i < row.size(); ++i)
        parts.append(row[i].toString());
    // Empty parts go before joining, so a missing street leaves no double comma. Surname "Muster"
    // and town "Bonn" alone give "Muster, Bonn".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString TSharedQueries::PatienteMailAdresse(int id)
{
    return readRow(QStringLiteral("SELECT Patienten.emailAdresse FROM Patienten WHERE "
                                  "Patienten.PatientenID=:PatientenID"),
                   QStringLiteral("PatientenID"), id, {QStringLiteral("emailAdresse")})
        .value(0)
        .toString();
}

QString TSharedQueries::PatientName(int id)
{
    const QVariantList row =
        readRow(QStringLiteral("SELECT Patienten.Vorname, Patienten.Nachname FROM Patienten "
                               "WHERE Patienten.PatientenID=:PatientenID"),
                QStringLiteral("PatientenID"), id, {QStringLiteral("Vorname"), QStringLiteral("Nachname")});
    return row.isEmpty() ? QString() : PatientDisplayName(row[1].toString(), row[0].toString());
}

// Returns the raw QVariant and not a number, so that the caller can tell a Null or a missing
// patient from a stored value.
QVariant TSharedQueries::PatientGeschlecht(int id)
{
    return readRow(QStringLiteral("SELECT Patienten.Geschlecht FROM Patienten WHERE "
                                  "Patienten.PatientenID=:PatientenID"),
                   QStringLiteral("PatientenID"), id, {QStringLiteral("Geschlecht")})
        .value(0);
}

// --- references

QString TSharedQueries::ReferenceName(int fremdIdTyp)
{
    switch (fremdIdTyp) {
    case 0:
        return QStringLiteral("PositionsID");
    case 1:
        return QStringLiteral("BefragungsID");
    case 2:
        return QStringLiteral("BehandlungsID");
    case 4:
        return QStringLiteral("EinzelterminID");
    case 8:
        return QStringLiteral("PatientenID");
    default:
        return {};
    }
}

// Counts positions whether or not they are on an invoice. The type here is a running number from 1
// to 4, not the bit value used by SetKeyParams() and SetKeyFields().
int TSharedQueries::References(int id, int idTyp)
{
    TTransientQuery query(
        FModule.ADOCYenoDaten().Database(),
        QStringLiteral("SELECT Count(Rechnungspositionen.PositionsID) AS AnzahlAbrechnungen FROM "
                       "Rechnungspositionen WHERE Rechnungspositionen.BefragungsID=:BefragungsID OR "
                       "Rechnungspositionen.BehandlungsID=:BehandlungsID OR "
                       "Rechnungspositionen.EinzelterminID=:EinzelterminID OR "
                       "Rechnungspositionen.PatientenID=:PatientenID"));
    // Turns the running number into the bit: 1, 2, 3 and 4 become 1, 2, 4 and 8, so 3 selects
    // EinzelterminID and 4 selects PatientenID.
    if (idTyp >= 1 && idTyp <= 4)
        SetKeyParams(query.DataSet, id, 1 << (idTyp - 1));
    query.DataSet.Open();
    return Yeno::SQL::IntOf(query.DataSet.FieldValue(QStringLiteral("AnzahlAbrechnungen")));
}

void TSharedQueries::SetEinzelterminData(int id, TEinzelterminData& data)
{
    // Overwrites the whole record, so nothing of an earlier appointment remains in data. If none
    // is found it holds the defaults, and an EinzelterminID of 0 tells the caller so.
    data = Yeno::Appointments::Read(FModule.ADOCYenoDaten().Database(), id).value_or(TEinzelterminData{});
    if (data.EinzelterminID != 0)
        data.Teilnehmer = PatientName(data.PatientenID);
}

// Leaves exactly one key set. The parameters are cleared first because the shared data sets are
// reused and a key from an earlier call would still match rows through the OR conditions. With an
// unknown type the parameters stay as they were.
void TSharedQueries::SetKeyParams(TDataSet& query, int fremdId, int fremdIdTyp)
{
    const QString name = ReferenceName(fremdIdTyp);
    if (name.isEmpty())
        return;
    query.ClearParams();
    SetParamValues(query, name, fremdId);
}

// Writes the reference into the current row of the data set without posting it. Type 0 is turned
// away although it has a name, because PositionsID is the row's own key and not a reference.
void TSharedQueries::SetKeyFields(TDataSet& query, int fremdId, int fremdIdTyp)
{
    if (fremdIdTyp != 1 && fremdIdTyp != 2 && fremdIdTyp != 4 && fremdIdTyp != 8)
        return;
    // All four are emptied before one is set, so that a position refers to one record at most.
    for (const char* name : {"BefragungsID", "BehandlungsID", "EinzelterminID", "PatientenID"})
        query.FieldByName(QLatin1String(name))->Clear();
    query.FieldByName(ReferenceName(fremdIdTyp))->SetValue(fremdId);
}

void TSharedQueries::SetParamValues(TDataSet& query, const QString& name, const QVariant& value)
{
    // A name used several times in the statement is one parameter of the data set.
    query.SetParam(name, value);
}

// Call this before the record is deleted: for an appointment the statement finds the linked
// Befragungen and Behandlungen by subqueries, which come up empty once those rows are gone. Type 0
// releases a single position, even one that is on no invoice.
void TSharedQueries::UnlinkAbgerechnetePositionen(int fremdId, int fremdIdTyp)
{
    SetKeyParams(*UnlinkAbgerechnetePosition, fremdId, fremdIdTyp);
    UnlinkAbgerechnetePosition->ExecSQL();
}

// --- placeholder merge

QString TSharedQueries::mergeText(const TField& field, const QVariant& value) const
{
    if (value.isNull())
        return {};
    // Every float field is treated as money, so a float that is a factor or a rate would also
    // appear in the currency format when merged.
    if (field.DataType() == TFieldType::ftFloat)
        return Yeno::FormatFloat(FCurrencyOwner ? FCurrencyOwner->Waehrungsformat()
                                                : TdmYenoOptions::DefaultWaehrungsformat(),
                                 value.toDouble());
    return field.TextOf(value, false);
}

// Replaces each <name> in the template by a value from the data sets, searched in the order given.
// Mode 0, also assumed when modes is too short, reads a data set as a list of names and values;
// other modes take the field of that name from the current row. The data sets are left open, and
// on false the result has not been written.
bool TSharedQueries::MergeFields(const QList<TDataSet*>& dataSets, const QList<int>& modes,
                                 const QString& templateText,
                                 const std::function<QString(const QString& ident)>& onGetField,
                                 QString& result)
{
    for (TDataSet* dataSet : dataSets) {
        try {
            dataSet->Open();
        } catch (const std::exception&) {
            Yeno::ShowErrorBox(QStringLiteral("Cannot open Dataset"));
            return false;
        }
    }

    // Inserted text is marked, so that it is never taken for a placeholder or replaced again.
    result = templateText;
    // Holds one flag per character of result, so the two must have the same length after each
    // replacement; otherwise the flags would describe the wrong characters.
    std::vector<bool> inserted(static_cast<size_t>(result.size()), false);
    auto isOriginal = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (inserted[static_cast<size_t>(i)])
                return false;
        return true;
    };

    int pos = 0;
    for (;;) {
        // Only a "<" of the template opens a placeholder. A value such as "a <b> c" is therefore
        // put in literally and not looked up.
        int open = -1;
        for (int i = pos; i < result.size() && open < 0; ++i)
            if (result[i] == QLatin1Char('<') && !inserted[static_cast<size_t>(i)])
                open = i;
        if (open < 0)
            break;
        const int close = result.indexOf(QLatin1Char('>'), open + 1);
        // A "<" without a closing ">" or an empty "<>" ends the whole merge: the text from there
        // on stays as it is, including later placeholders.
        if (close < 0 || close == open + 1)
            break;
        const QString name = result.mid(open + 1, close - open - 1);
        // The lookup uses the identifier the module gives for the name, while the replacement
        // below searches for the name as written in the template.
        const QString ident = FModule.ResourceIdent(name);

        bool found = false;
        QString value;
        for (int d = 0; d < dataSets.size() && !found; ++d) {
            TDataSet* dataSet = dataSets[d];
            if (modes.value(d) == 0) {
                const TField* names = dataSet->Fields(0);
                const TField* values = dataSet->Fields(1);
                if (!names || !values)
                    continue;
                for (int r = 0; r < dataSet->RowCount() && !found; ++r) {
                    // The comparison is exact and the first matching row wins.
                    if (dataSet->RowValue(r, 0).toString() == ident) {
                        found = true;
                        value = mergeText(*values, dataSet->RowValue(r, 1));
                    }
                }
            } else if (const TField* field = dataSet->FindField(ident)) {
                // A field that exists counts as found even when it is Null, so later data sets and
                // onGetField are not asked and the placeholder counts as empty.
                found = true;
                value = mergeText(*field, field->Value());
            }
        }
        // The last resort for names no data set knows. Without a callback the value stays empty
        // and the placeholder is removed from the text.
        if (!found && onGetField)
            value = onGetField(ident);

        // Every occurrence of the placeholder outside inserted text, from left to right.
        const QString placeholder = QLatin1Char('<') + name + QLatin1Char('>');
        // Remembers the end of the first replacement, where the outer search goes on. Later
        // replacements work from there to the right, and -1 means that nothing was replaced.
        int next = -1;
        int from = 0;
        for (;;) {
            int at = result.indexOf(placeholder, from);
            while (at >= 0 && !isOriginal(at, at + placeholder.size()))
                at = result.indexOf(placeholder, at + 1);
            if (at < 0)
                break;
            int start = at;
            // In "Frau <Titel> Muster" an empty value at position 5 makes start 4, so 8 characters
            // go and "Frau Muster" remains with a single blank. At the very start of the text
            // there is nothing before the placeholder to take.
            if (value.isEmpty() && at > 0)
                start = at - 1; // an empty field takes its separator with it
            const int removed = at + placeholder.size() - start;
            result.replace(start, removed, value);
            // Mirrors the replace() above: the flags of the removed characters go and as many true
            // flags as the value is long come in at the same place.
            inserted.erase(inserted.begin() + start, inserted.begin() + start + removed);
            inserted.insert(inserted.begin() + start, static_cast<size_t>(value.size()), true);
            if (next < 0)
                next = start + value.size();
            from = start + value.size();
        }
        // Nothing is replaced when the ">" that was found lies in inserted text. Going on behind
        // it then keeps the loop from finding the same "<" for ever.
        pos = next < 0 ? close + 1 : next;
    }
    return true;
}
