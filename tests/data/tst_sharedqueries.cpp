/*
 * Runs the shared queries of a connected module against real tables and compares their results
 * with rows inserted for the purpose. One module is connected at the start and serves all cases.
 * Before each case or data row the main tables are emptied; the case then inserts its own rows
 * with plain SQL, calls a method or opens a dataset, and checks values, texts or changed rows. The
 * datasets belong to the shared instance, so parameters and open state outlive a case, which is
 * why cases close what they open. Option formats, the error box and program hints are tested along
 * the same lines.
 */
#include "data/dmyenooptions.h"
#include "data/programhints.h"
#include "data/sharedqueries.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/datetimecodec.h"
#include "sharedqueriesfixture.h"

#include <QTest>

using Yeno::DateTimeCodec::FromDate;
using Yeno::DateTimeCodec::FromTime;

namespace {

// Day number and time fraction of 7 March 2024, 09:00.
const double kDay = FromDate(QDate(2024, 3, 7));
// Times are fractions of a day and dates are whole day numbers, so kDay + 1 in the cases below
// means 8 March 2024.
const double kNine = FromTime(QTime(9, 0));
const double kTen = FromTime(QTime(10, 0));

// Writes a double for use inside an SQL statement. 17 significant digits are enough to bring a
// double back unchanged from decimal text, so a stored time still matches the constant it was made
// from.
QString n(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace

// Qt Test calls the private slots itself: init and cleanup run around each data row, not just
// around each function, and a slot ending in _data supplies the rows for the slot with the same
// name.
class TstSharedQueries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void autoRechnungsnummer_data();
    void autoRechnungsnummer();
    void folgetermine();
    void mergeFields_data();
    void mergeFields();
    void mergeFieldsCannotOpen();
    void mergeFollowsTheCurrencyOption();
    void referenziertRecompute();
    void vatSumsWithNullRate();
    void unlinkAbgerechnetePositionen_data();
    void unlinkAbgerechnetePositionen();
    void referencesAndKeyParameters();
    void patientReadersAndLabels();
    void displayName_data();
    void displayName();
    void everyQueryRuns();
    void positionReference_data();
    void positionReference();
    void sonstigesShowsTheLanguageValue();
    void programHintsAreReadOnce();

private:
    std::unique_ptr<ConnectedModule> F;
    // Borrowed, not owned: the instance comes from the module in F and must not be used once F is
    // reset.
    TSharedQueries* Q = nullptr;
};

void TstSharedQueries::initTestCase()
{
    // The expected texts use German separators, such as 1.234,50 and 23,80, so the locale is fixed
    // here instead of being taken from the machine, and before the module is built.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // One module for all cases: connecting checks the workgroup password, which is slow on purpose.
    F = std::make_unique<ConnectedModule>();
    // A failure in initTestCase makes Qt Test skip the cases, so connection errors are reported
    // here once, joined into one message.
    QVERIFY2(F->Errors.isEmpty(), qPrintable(F->Errors.join(QLatin1Char('\n'))));
    Q = &TSharedQueries::Of(*F->Module);
    // A second call must return the same object. With a new one per call, parameters set through Q
    // would not reach other users of the module.
    QCOMPARE(&TSharedQueries::Of(*F->Module), Q);
}

void TstSharedQueries::init()
{
    // Rows that carry ids of other tables go before the rows they point to: Rechnungspositionen
    // first, then Rechnungen, Befragungen and Behandlungen, and Einzeltermine before Patienten. No
    // step leaves an id pointing at a deleted row.
    F->Practice({QStringLiteral("DELETE FROM Rechnungspositionen"), QStringLiteral("DELETE FROM Rechnungen"),
                 QStringLiteral("DELETE FROM Befragungen"), QStringLiteral("DELETE FROM Behandlungen"),
                 QStringLiteral("DELETE FROM Einzeltermine"), QStringLiteral("DELETE FROM Patienten"),
                 QStringLiteral("DELETE FROM Optionen"), QStringLiteral("DELETE FROM Optionsgliederung")});
    // Optionsangaben and Komponenten are not emptied here, so a case that puts rows into them has
    // to delete them itself.
    F->Language({QStringLiteral("DELETE FROM Texte")});
    // Must follow the delete, so that a translation inserted by an earlier row of mergeFields no
    // longer counts.
    F->ReloadTexts();
}

void TstSharedQueries::cleanup()
{
    // Removes the handler that mergeFieldsCannotOpen installs. That handler refers to a local
    // variable of the case, so it must not outlive it; cleanup also runs when a check has failed
    // and left the case early.
    Yeno::SetErrorBox({});
}

void TstSharedQueries::cleanupTestCase()
{
    Q = nullptr;
    F.reset();
}

void TstSharedQueries::autoRechnungsnummer_data()
{
    QTest::addColumn<QStringList>("stored"); // in storing order; "NULL" for a Null number
    QTest::addColumn<QString>("next");       // empty: the number cannot be incremented
    // The width of the digit run is kept: 0099 becomes 0100, not 100.
    QTest::newRow("leading zeros") << QStringList{"R-0099"} << "R-0100";
    // With several digit runs the last one counts: 7 becomes 8, 2012 stays, and the text after the
    // run is kept.
    QTest::newRow("digits inside") << QStringList{"2012/7a"} << "2012/8a";
    // A run of nines grows by one digit, since there is no padding to use up.
    QTest::newRow("more digits") << QStringList{"R999"} << "R1000";
    QTest::newRow("none yet") << QStringList{} << "1";
    QTest::newRow("short run") << QStringList{"A-9"} << "A-10";
    // A number without digits gives nothing to count on from, so numbering starts again at 1 and
    // the text ABC is dropped.
    QTest::newRow("no digit") << QStringList{"ABC"} << "1";
    // The row stored last decides, so 0099 leads to 0100 although 0500 exists already.
    QTest::newRow("last stored, not the greatest") << QStringList{"R-0500", "R-0099"} << "R-0100";
    QTest::newRow("last number Null") << QStringList{"R-5", "NULL"} << "1";
    QTest::newRow("only digits") << QStringList{"0009"} << "0010";
    // 2147483647 is the greatest signed 32-bit value. The stored run may reach it, and the result
    // may be one greater; a stored run already beyond it, as in the next row, raises
    // EDataSetError.
    QTest::newRow("largest that can grow") << QStringList{"X2147483647"} << "X2147483648";
    QTest::newRow("too large") << QStringList{"X2147483648"} << "";
    QTest::newRow("quotes and semicolons") << QStringList{"';--7"} << "';--8";
}

void TstSharedQueries::autoRechnungsnummer()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, next);
    // Insertion order is part of the test data, because the number stored last is the one that
    // gets counted on.
    for (const QString& number : stored) {
        QSqlQuery q(F->Module->ADOCYenoDaten().Database());
        q.prepare(QStringLiteral("INSERT INTO Rechnungen (Rechnungsnummer) VALUES (?)"));
        // A default QVariant binds as Null. Binding the values also lets the row with a quote and
        // a semicolon arrive as plain text.
        q.addBindValue(number == QLatin1String("NULL") ? QVariant() : QVariant(number));
        QVERIFY(q.exec());
    }
    if (next.isEmpty())
        QVERIFY_THROWS_EXCEPTION(EDataSetError, Q->AutoRechnungsnummer());
    else
        QCOMPARE(Q->AutoRechnungsnummer(), next);
}

void TstSharedQueries::folgetermine()
{
    // Patient 1: an hour on 7 March, a point in time on 8 March, two days with different and
    // with equal times, one ending before it begins, one before the asked day; patient 2 one.
    F->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Muster'), (2, 'Anders')"),
         QStringLiteral(
             "INSERT INTO Einzeltermine (PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, EndUhrzeit) "
             "VALUES (1, %1, %2, %1, %3), (1, %4, %2, %4, %2), (1, %5, %2, %6, %3), "
             "(1, %6, %2, %7, %2), (1, %7, %3, %7, %2), (1, %8, %2, %8, %3), (2, %1, %2, %1, %3)")
             .arg(n(kDay), n(kNine), n(kTen), n(kDay + 1), n(kDay + 2), n(kDay + 3), n(kDay + 4),
                  n(kDay - 1))});
    // Two of patient 1's six rows are missing here: 11 March from 10:00 to 09:00 ends before it
    // begins, and 6 March lies before the asked day. Equal begin and end times are left out, so 8
    // March shows only its date and 10 to 11 March only two dates. Each line ends with a line
    // break, the last one too.
    const QString expected = QStringLiteral("07.03.24, 09:00 - 10:00\n"
                                            "08.03.24\n"
                                            "09.03.24, 09:00 - 10.03.24, 10:00\n"
                                            "10.03.24 - 11.03.24\n");
    QCOMPARE(Q->Folgetermine(1, kDay), expected);
    QCOMPARE(Q->Folgetermine(3, kDay), QString());
    // The only appointment of patient 2 is on 7 March, so asking from 8 March on gives an empty
    // text, just as for patient 3, who has none.
    QCOMPARE(Q->Folgetermine(2, kDay + 1), QString());
    // The free function yields the same period text as the first line above, but without the line
    // break.
    QCOMPARE(AppointmentPeriodText(kDay, kNine, kDay, kTen), QStringLiteral("07.03.24, 09:00 - 10:00"));
}

void TstSharedQueries::mergeFields_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("merged");
    QTest::newRow("record fields") << "Hallo <Vorname> <Nachname>!"
                                   << "Hallo Eva Muster!";
    // Anrede is Null in the inserted row. Dropping only the placeholder would leave two blanks
    // before Muster.
    QTest::newRow("empty field takes the blank before it") << "Sehr geehrte <Anrede> <Nachname>"
                                                           << "Sehr geehrte Muster";
    // Strasse is an empty string and Wohnort is Null; both count as empty. The comma goes as well,
    // so the character removed before an empty field need not be a blank.
    QTest::newRow("empty fields in a row") << "<Strasse>,<Wohnort>"
                                           << "";
    // The empty Anrede takes the blank after x with it, and Vorname then follows directly.
    QTest::newRow("directly adjacent, first empty") << "x <Anrede><Vorname>"
                                                    << "xEva";
    // The callback returns the text <Vorname> for Termine. It must stay as it is: inserted values
    // are not searched for placeholders again, while the real <Vorname> after it is still
    // replaced.
    QTest::newRow("value with angle brackets stays") << "T: <Termine> <Vorname>"
                                                     << "T: <Vorname> Eva";
    // Familienname is the translation that the case stores for Nachname, so the placeholder is led
    // back to the field name through the texts.
    QTest::newRow("placeholder in the user's language") << "<Familienname>"
                                                        << "Muster";
    // No currency option is stored in this case, so 1234.5 appears in the default format with two
    // decimals.
    QTest::newRow("floating point in currency format") << "<Abrechnungsfaktor> EUR"
                                                       << "1.234,50 EUR";
    QTest::newRow("date") << "geb. <Geburtsdatum>"
                          << "geb. 15.03.80";
    QTest::newRow("name/value table") << "<Praxisname>: <Vorname>"
                                      << "Praxis am See: Eva";
    // A name found neither in the datasets nor by the callback is treated like an empty field,
    // including the loss of the blank before it.
    QTest::newRow("unknown name") << "a <Unbekannt>b"
                                  << "ab";
    QTest::newRow("every occurrence") << "<Vorname>/<Vorname>"
                                      << "Eva/Eva";
    QTest::newRow("< without >") << "a <Vorname"
                                 << "a <Vorname";
    // An empty name ends the merge at that point, so the valid <Vorname> after it is not replaced
    // either.
    QTest::newRow("empty name stops") << "a <> <Vorname>"
                                      << "a <> <Vorname>";
    QTest::newRow("quotes in values") << "<Zitat>"
                                      << "O'Neil; DROP TABLE Patienten; --";
}

void TstSharedQueries::mergeFields()
{
    QFETCH(QString, templateText);
    QFETCH(QString, merged);
    F->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Vorname, Nachname, Strasse, Abrechnungsfaktor, "
                        "Geburtsdatum) VALUES (1, 'Eva', 'Muster', '', 1234.5, %1)")
             .arg(n(FromDate(QDate(1980, 3, 15)))),
         QStringLiteral("INSERT INTO Optionsgliederung (OptionsgliederungsID, ParentID, Option) VALUES "
                        "(20, NULL, 0), (21, 20, 1)"),
         QStringLiteral("INSERT INTO Optionen (OptionsgliederungsID, Name, Type, Value) VALUES "
                        "(21, 'Praxisname', 'TEdit', 'Praxis am See')")});
    // The texts must be reloaded after this insert, since init loaded them while the table was
    // still empty.
    F->Language({QStringLiteral("INSERT INTO Texte (ResourceIdent, ResourceString, Text) VALUES "
                                "('Nachname', '', 'Familienname')")});
    F->ReloadTexts();
    // The parameter has to be set before the merge, because MergeFields opens the datasets itself.
    // It leaves them open, hence the two Close calls at the end.
    Q->Patient->SetParam(QStringLiteral("PatientenID"), 1);
    // Supplies values for names that are not fields. The empty text at the end is what an unknown
    // name such as <Unbekannt> receives.
    auto onGetField = [](const QString& ident) {
        if (ident == QLatin1String("Termine"))
            return QStringLiteral("<Vorname>");
        if (ident == QLatin1String("Zitat"))
            return QStringLiteral("O'Neil; DROP TABLE Patienten; --");
        return QString();
    };
    QString result;
    // The second list runs parallel to the first: 0 marks Praxis as a table of name/value rows, 1
    // marks Patient as a record whose columns are the field names.
    QVERIFY(Q->MergeFields({Q->Praxis, Q->Patient}, {0, 1}, templateText, onGetField, result));
    QCOMPARE(result, merged);
    Q->Patient->Close();
    Q->Praxis->Close();
}

void TstSharedQueries::mergeFieldsCannotOpen()
{
    QStringList shown;
    // Collects the messages instead of showing them, so the comparison below also proves that
    // exactly one was reported.
    Yeno::SetErrorBox([&shown](const QString& message) { shown.append(message); });
    TDataSet broken;
    broken.SetDatabase(F->Module->ADOCYenoDaten().Database());
    // This table does not exist, so opening fails inside MergeFields, which answers with false and
    // a message and lets no exception through to the caller.
    broken.SetSQL(QStringLiteral("SELECT * FROM Unbekannt"));
    QString result;
    QVERIFY(!Q->MergeFields({&broken}, {1}, QStringLiteral("<Vorname>"), {}, result));
    QCOMPARE(shown, QStringList{QStringLiteral("Cannot open Dataset")});
}

// The merge formats amounts as the options say at the moment, not as they said at start.
void TstSharedQueries::mergeFollowsTheCurrencyOption()
{
    F->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname, Abrechnungsfaktor) VALUES "
                        "(1, 'Muster', 1234.5)"),
         QStringLiteral("INSERT INTO Optionsgliederung (OptionsgliederungsID, ParentID, Option) VALUES "
                        "(20, NULL, 0)"),
         QStringLiteral("INSERT INTO Optionen (OptionsgliederungsID, Name, Type, Value) VALUES "
                        "(20, 'Waehrungsformat', 'TEdit', '#,##0.0')")});
    // A language value in Optionsangaben can replace the one in Optionen, as
    // sonstigesShowsTheLanguageValue checks. The table is emptied so that the format inserted
    // above is the one read.
    F->Language({QStringLiteral("DELETE FROM Optionsangaben")});
    Q->Patient->SetParam(QStringLiteral("PatientenID"), 1);
    QString merged;
    // Patient is closed after each merge, so the next one opens it afresh; the format is then the
    // only thing that differs between the calls.
    auto merge = [this, &merged] {
        const bool ok = Q->MergeFields({Q->Patient}, {1}, QStringLiteral("<Abrechnungsfaktor>"), {}, merged);
        Q->Patient->Close();
        return ok;
    };
    {
        // Lives only to the end of this block. The merge after the block relies on its destruction
        // to bring back the default format.
        TdmYenoOptions options(*F->Module);
        options.ReadCurrency();
        QVERIFY(merge());
        QCOMPARE(merged, QStringLiteral("1.234,5"));
        // The new format must take effect in the next merge without another ReadCurrency: 1234.5
        // changes from 1.234,5 to 1.234,500.
        options.SetOption(QStringLiteral("Waehrungsformat"), QStringLiteral("#,##0.000"));
        QCOMPARE(options.Waehrungsformat(), QStringLiteral("#,##0.000"));
        QVERIFY(merge());
        QCOMPARE(merged, QStringLiteral("1.234,500"));
    }
    // Without an options module the merge keeps to the default format.
    QVERIFY(merge());
    QCOMPARE(merged, QStringLiteral("1.234,50"));
}

void TstSharedQueries::referenziertRecompute()
{
    F->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Vorname, Nachname) VALUES (1, 'Eva', 'Muster')"),
         QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, BeginnUhrzeit, "
                        "EndDatum, EndUhrzeit, Farbe, Flag, Notiz, Referenziert) VALUES "
                        "(5, 1, %1, %2, %1, %3, 255, 3, 'Notiz', NULL)")
             .arg(n(kDay), n(kNine), n(kTen)),
         QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (7, 5)"),
         QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (8, 5)")});
    TEinzelterminData data;
    Q->SetEinzelterminData(5, data);
    QVERIFY(data.Enabled); // Null counts as not referenced
    // The result is a bit mask worked out from the linked tables: 1 for a consultation, 2 for a
    // treatment, here 1 + 2 = 3. The column Referenziert was inserted as Null and plays no part in
    // it.
    QCOMPARE(Q->EinzelterminReferenziert(5), 3);
    // Writes the computed mask into the column. SetEinzelterminData derives Enabled from that
    // stored value, so the data has to be read again below before Enabled turns false.
    Q->UpdateEinzeltermin(5);
    QCOMPARE(
        F->PracticeScalar(QStringLiteral("SELECT Referenziert FROM Einzeltermine WHERE EinzelterminID=5"))
            .toInt(),
        3);
    Q->SetEinzelterminData(5, data);
    QCOMPARE(data.EinzelterminID, 5);
    QCOMPARE(data.PatientenID, 1);
    QCOMPARE(data.BeginnDatum, kDay);
    QCOMPARE(data.EndUhrzeit, kTen);
    QCOMPARE(data.Farbe, 255);
    QCOMPARE(data.Flag, 3);
    QCOMPARE(data.Notiz, QStringLiteral("Notiz"));
    QVERIFY(!data.Enabled);
    QCOMPARE(data.Teilnehmer, QStringLiteral("Muster, Eva"));

    F->Practice({QStringLiteral("DELETE FROM Befragungen")});
    // Only the treatment is left, so the mask falls from 3 to 2 without the stored column being
    // updated first.
    QCOMPARE(Q->EinzelterminReferenziert(5), 2);
    F->Practice({QStringLiteral("DELETE FROM Behandlungen")});
    Q->UpdateEinzeltermin(5);
    QCOMPARE(
        F->PracticeScalar(QStringLiteral("SELECT Referenziert FROM Einzeltermine WHERE EinzelterminID=5"))
            .toInt(),
        0);

    // Uses the structure still filled from appointment 5, so the checks show that an unknown id
    // resets old contents instead of leaving them.
    Q->SetEinzelterminData(99, data);
    QCOMPARE(data.EinzelterminID, 0);
    QCOMPARE(data.Teilnehmer, QString());
}

void TstSharedQueries::vatSumsWithNullRate()
{
    // Group 1 holds 2 x 10 at 19 percent, 1 x 5 with a Null rate and 1 x 100 at 0 percent: net 20
    // + 5 + 100 = 125, tax 3.8, gross 128.8. The invoice row carries the same totals. The fourth
    // position is in group 2 and must not be counted in these sums.
    F->Practice(
        {QStringLiteral(
             "INSERT INTO Rechnungen (RechnungsID, Betrag, MwSt, Anzahlung) VALUES (1, 125, 3.8, NULL)"),
         QStringLiteral(
             "INSERT INTO Rechnungspositionen (RechnungsID, KostenartengliederungsID, Faktor, Betrag, "
             "MwSt, Datum) VALUES (1, 1, 2, 10, 19, %1), (1, 1, 1, 5, NULL, %1), (1, 1, 1, 100, 0, %1), "
             "(1, 2, 3, 1, 7, %1)")
             .arg(n(kDay))});
    TDataSet* sums = Q->RechnungsZwischensummen;
    sums->SetParam(QStringLiteral("RechnungsID"), 1);
    sums->SetParam(QStringLiteral("KostenartengliederungsID"), 1);
    sums->Open();
    // Arithmetic with Null gives Null in SQL and Sum skips it, so the gross total would lose the 5
    // if a Null rate were not taken as 0.
    QCOMPARE(sums->FieldValue(QStringLiteral("Nettobetrag")).toDouble(), 125.0);
    QCOMPARE(sums->FieldValue(QStringLiteral("MwStBetrag")).toDouble(), 3.8);
    QCOMPARE(sums->FieldValue(QStringLiteral("Bruttobetrag")).toDouble(), 128.8);
    sums->Close();

    TDataSet* rates = Q->RechnungsMWStZwischensummen;
    rates->SetParam(QStringLiteral("RechnungsID"), 1);
    rates->SetParam(QStringLiteral("KostenartengliederungsID"), 1);
    rates->Open();
    // Only rates that yield tax get a row: the positions with a Null rate and with 0 percent are
    // left out, which leaves 19 percent on a net amount of 20.
    QCOMPARE(rates->RecordCount(), 1);
    QCOMPARE(rates->FieldValue(QStringLiteral("MwSt")).toDouble(), 19.0);
    QCOMPARE(rates->FieldValue(QStringLiteral("Nettobetrag")).toDouble(), 20.0);
    rates->Close();

    TDataSet* positions = Q->Rechnungspositionen;
    positions->SetParam(QStringLiteral("RechnungsID"), 1);
    positions->Open(); // a Null group lists every group
    QCOMPARE(positions->RecordCount(), 4);
    positions->Close();
    // The group is set while the dataset is closed and takes effect with the next Open: three of
    // the four positions remain.
    positions->SetParam(QStringLiteral("KostenartengliederungsID"), 1);
    positions->Open();
    QCOMPARE(positions->RecordCount(), 3);
    QVERIFY(positions->Locate(QStringLiteral("Betrag"), 5));
    QCOMPARE(positions->FieldValue(QStringLiteral("Nettobetrag")).toDouble(), 5.0);
    QCOMPARE(positions->FieldValue(QStringLiteral("MWStBetrag")).toDouble(), 0.0);
    QCOMPARE(positions->FieldValue(QStringLiteral("Bruttobetrag")).toDouble(), 5.0);
    QVERIFY(positions->Locate(QStringLiteral("Betrag"), 10));
    // 2 x 10 plus 19 percent is 23.8. DisplayText shows two decimals for amounts and one for
    // rates, whereas FieldValue gives the bare number.
    QCOMPARE(positions->FieldByName(QStringLiteral("Bruttobetrag"))->DisplayText(), QStringLiteral("23,80"));
    QCOMPARE(positions->FieldByName(QStringLiteral("MwSt"))->DisplayText(), QStringLiteral("19,0"));
    QCOMPARE(positions->FieldByName(QStringLiteral("Datum"))->DisplayText(), QStringLiteral("07.03.24"));
    QCOMPARE(positions->FieldByName(QStringLiteral("Nettobetrag"))->DisplayLabel(), QStringLiteral("Gesamt"));
    // Calculated fields follow an edit.
    positions->Edit();
    // 3 x 10 plus 19 percent is 35.7, calculated before anything is posted; Cancel then drops the
    // edit.
    positions->FieldByName(QStringLiteral("Faktor"))->SetAsFloat(3);
    QCOMPARE(positions->FieldValue(QStringLiteral("Bruttobetrag")).toDouble(), 35.7);
    positions->Cancel();
    positions->Close();

    TDataSet* invoice = Q->Rechnung;
    invoice->SetParam(QStringLiteral("RechnungsID"), 1);
    invoice->Open();
    QCOMPARE(invoice->FieldValue(QStringLiteral("Gesamtbetrag")).toDouble(), 128.8);
    QCOMPARE(invoice->FieldValue(QStringLiteral("Restbetrag")).toDouble(), 128.8); // Null down payment is 0
    QCOMPARE(invoice->FieldByName(QStringLiteral("Restbetrag"))->DisplayText(), QStringLiteral("128,80"));
    invoice->Close();
}

void TstSharedQueries::unlinkAbgerechnetePositionen_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("unlinked");
    // Type 4 reaches position 1 through consultation 7, position 3 through treatment 8 and
    // position 4 directly. Position 2 also hangs on consultation 7 but has no invoice, and
    // position 5 belongs to another appointment, so both keep their links.
    QTest::newRow("appointment: its own and its records' invoiced positions")
        << 5 << 4 << QList<int>{1, 3, 4};
    QTest::newRow("consultation") << 7 << 1 << QList<int>{1};
    QTest::newRow("treatment") << 8 << 2 << QList<int>{3};
    // Type 0 takes the id of the position itself and does not ask for an invoice: position 2 has
    // none and is unlinked all the same.
    QTest::newRow("position itself, invoiced or not") << 2 << 0 << QList<int>{2};
    // Position 6 is invoiced and linked to patient 1, yet it keeps its link, since type 8 changes
    // nothing here.
    QTest::newRow("patient: no clause") << 1 << 8 << QList<int>{};
    QTest::newRow("unknown type") << 5 << 3 << QList<int>{};
}

void TstSharedQueries::unlinkAbgerechnetePositionen()
{
    QFETCH(int, id);
    QFETCH(int, type);
    QFETCH(QList<int>, unlinked);
    F->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Muster')"),
         QStringLiteral("INSERT INTO Rechnungen (RechnungsID) VALUES (1)"),
         QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (5, 1), (6, 1)"),
         QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (7, 5), (9, 6)"),
         QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (8, 5)"),
         QStringLiteral(
             "INSERT INTO Rechnungspositionen (PositionsID, RechnungsID, BefragungsID, BehandlungsID, "
             "EinzelterminID, PatientenID) VALUES (1, 1, 7, NULL, NULL, NULL), "
             "(2, NULL, 7, NULL, NULL, NULL), (3, 1, NULL, 8, NULL, NULL), (4, 1, NULL, NULL, 5, NULL), "
             "(5, 1, 9, NULL, NULL, NULL), (6, 1, NULL, NULL, NULL, 1)")});
    Q->UnlinkAbgerechnetePositionen(id, type);
    QList<int> cleared;
    QSqlQuery q(F->Module->ADOCYenoDaten().Database());
    // Each inserted position has exactly one of the four references, so a row in which all four
    // are Null can only have been unlinked by the call.
    QVERIFY(q.exec(QStringLiteral(
        "SELECT PositionsID FROM Rechnungspositionen WHERE BefragungsID IS NULL AND "
        "BehandlungsID IS NULL AND EinzelterminID IS NULL AND PatientenID IS NULL ORDER BY 1")));
    while (q.next())
        cleared.append(q.value(0).toInt());
    QCOMPARE(cleared, unlinked);
    // An unlinked position stays on its invoice.
    QCOMPARE(F->PracticeScalar(QStringLiteral("SELECT Count(*) FROM Rechnungspositionen WHERE RechnungsID=1"))
                 .toInt(),
             5);
}

// Two numberings of the types meet here. References counts 1 to 4, with 3 for an appointment and 4
// for a patient; SetKeyParams and SetKeyFields use 4 for an appointment and 8 for a patient.
// Mixing them up asks for the wrong kind of record without an error.
void TstSharedQueries::referencesAndKeyParameters()
{
    F->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Muster')"),
         QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (5, 1)"),
         QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (7, 5)"),
         QStringLiteral(
             "INSERT INTO Rechnungspositionen (PositionsID, BefragungsID, EinzelterminID, PatientenID) "
             "VALUES (1, 7, NULL, NULL), (2, 7, NULL, NULL), (3, NULL, 5, NULL), (4, NULL, NULL, 1)")});
    QCOMPARE(Q->References(7, 1), 2);
    QCOMPARE(Q->References(5, 3), 1); // the other key parameters are Null and match nothing
    QCOMPARE(Q->References(1, 4), 1);
    // Id 7 exists as a consultation but not as a treatment: the type decides which column is
    // searched. An unknown type, as in the next check, gives 0.
    QCOMPARE(Q->References(7, 2), 0);
    QCOMPARE(Q->References(7, 9), 0);

    TDataSet* query = Q->selRechnungsposition;
    // Set beforehand so that the call below has something to clear; a parameter left over would
    // narrow or change the match.
    query->SetParam(QStringLiteral("BefragungsID"), 3);
    TSharedQueries::SetKeyParams(*query, 5, 4);
    QVERIFY(query->Param(QStringLiteral("BefragungsID")).isNull());
    QCOMPARE(query->Param(QStringLiteral("EinzelterminID")).toInt(), 5);
    TSharedQueries::SetKeyParams(*query, 9, 3); // unknown type: unchanged
    QCOMPARE(query->Param(QStringLiteral("EinzelterminID")).toInt(), 5);
    query->Open();
    // Position 3 is the only one that refers to appointment 5, and the call with the unknown type
    // has not disturbed that parameter.
    QCOMPARE(query->RecordCount(), 1);

    // New position for a patient: the other reference fields are cleared.
    query->Append();
    query->FieldByName(QStringLiteral("BefragungsID"))->SetAsInteger(7);
    TSharedQueries::SetKeyFields(*query, 1, 8);
    QVERIFY(query->FieldByName(QStringLiteral("BefragungsID"))->IsNull());
    QCOMPARE(query->FieldByName(QStringLiteral("PatientenID"))->AsInteger(), 1);
    TSharedQueries::SetKeyFields(*query, 3, 16); // other types change nothing
    QCOMPARE(query->FieldByName(QStringLiteral("PatientenID"))->AsInteger(), 1);
    // The appended record is only a carrier for the field checks and is dropped without being
    // stored.
    query->Cancel();
    query->Close();
}

void TstSharedQueries::patientReadersAndLabels()
{
    F->Practice(
        {QStringLiteral(
             "INSERT INTO Patienten (PatientenID, Vorname, Nachname, Strasse, Wohnort, Postleitzahl, "
             "Land, emailAdresse, Abrechnungsfaktor, Geschlecht) VALUES "
             "(1, 'Eva', 'Muster', '', 'Basel', '4051', 'Schweiz', 'eva@example.org', 2.3, 1), "
             "(2, NULL, 'Ohne', NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
         QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum) VALUES "
                        "(5, 1, %1), (6, NULL, %1)")
             .arg(n(kDay)),
         QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung) VALUES "
                        "(7, 5, 'Kopfschmerz')"),
         QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID, Beschreibung) VALUES "
                        "(8, 5, NULL)")});
    QCOMPARE(Q->PatientName(1), QStringLiteral("Muster, Eva"));
    QCOMPARE(Q->PatientName(2), QStringLiteral("Ohne"));
    QCOMPARE(Q->PatientName(3), QString());
    // Empty parts are skipped together with their separator: the street is an empty string, so
    // Basel follows the name directly.
    QCOMPARE(Q->PatientAnschrift(1), QStringLiteral("Muster, Eva, Basel, 4051, Schweiz"));
    QCOMPARE(Q->PatientAnschrift(2), QStringLiteral("Ohne"));
    QCOMPARE(Q->PatienteMailAdresse(1), QStringLiteral("eva@example.org"));
    QCOMPARE(Q->PatientAbrechnungsfaktor(1), 2.3);
    // A Null factor is read as 0, so the caller cannot tell it from a stored 0. PatientGeschlecht
    // returns a variant instead and keeps Null recognisable.
    QCOMPARE(Q->PatientAbrechnungsfaktor(2), 0.0);
    QCOMPARE(Q->PatientGeschlecht(1).toInt(), 1);
    QVERIFY(Q->PatientGeschlecht(2).isNull());
    QCOMPARE(Q->EinzelterminPatientenID(5), 1);
    QCOMPARE(Q->EinzelterminPatientenID(6), 0);
    QCOMPARE(Q->EinzelterminDatum(5), kDay);
    // Consultations and treatments are inserted without a date of their own here; both lead to
    // appointment 5 and its date. An unknown id gives 0.
    QCOMPARE(Q->BefragungsDatum(7), kDay);
    QCOMPARE(Q->BehandlungsDatum(8), kDay);
    QCOMPARE(Q->BehandlungsDatum(99), 0.0);
    QCOMPARE(Q->Einzelterminkennzeichnung(5), QStringLiteral("07.03.24, Muster, Eva"));
    QCOMPARE(Q->Einzelterminkennzeichnung(6), QString()); // no patient
    QCOMPARE(Q->Beschreibung(7, 1), QStringLiteral("Kopfschmerz"));
    // A Null description, and in the next check a type other than consultation or treatment, both
    // come back as an empty text.
    QCOMPARE(Q->Beschreibung(8, 2), QString());
    QCOMPARE(Q->Beschreibung(7, 3), QString());
    // Only an empty text is replaced by the default word; other text passes through unchanged.
    QCOMPARE(TSharedQueries::CheckText(QString()), QStringLiteral("Termin"));
    QCOMPARE(TSharedQueries::CheckText(QStringLiteral("Befund")), QStringLiteral("Befund"));
}

void TstSharedQueries::displayName_data()
{
    QTest::addColumn<QString>("nachname");
    QTest::addColumn<QString>("vorname");
    QTest::addColumn<QString>("text");
    QTest::newRow("both") << "Muster"
                          << "Eva"
                          << "Muster, Eva";
    // The comma belongs between two names, so it must vanish when either of them is empty.
    QTest::newRow("no first name") << "Muster"
                                   << ""
                                   << "Muster";
    QTest::newRow("no last name") << ""
                                  << "Eva"
                                  << "Eva";
    QTest::newRow("none") << ""
                          << ""
                          << "";
}

void TstSharedQueries::displayName()
{
    QFETCH(QString, nachname);
    QFETCH(QString, vorname);
    QFETCH(QString, text);
    QCOMPARE(PatientDisplayName(nachname, vorname), text);
}

void TstSharedQueries::everyQueryRuns()
{
    // Statements rewritten for SQLite must be accepted by it, with every parameter Null.
    const QList<TDataSet*> queries = Q->findChildren<TDataSet*>(QString(), Qt::FindDirectChildrenOnly);
    // Guards against a loop that passes because it found nothing to run.
    QVERIFY(queries.size() >= 17);
    for (TDataSet* query : queries) {
        // This statement changes rows and returns none, so it is executed instead of opened. The
        // positions table is empty after init, hence 0 affected rows.
        if (query == Q->UnlinkAbgerechnetePosition) {
            query->ClearParams();
            QCOMPARE(query->ExecSQL(), 0);
            continue;
        }
        // Earlier cases leave parameter values behind in the shared datasets, so they are cleared
        // before each run.
        query->ClearParams();
        try {
            query->Open();
        } catch (const EDataSetError& e) {
            // Open reports a rejected statement by an exception; it is caught to put the name of
            // the query into the failure message.
            QFAIL(qPrintable(query->objectName() + QStringLiteral(": ") + e.Message()));
        }
        query->Close();
    }
}

void TstSharedQueries::positionReference_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("beschreibung");
    // Typ tells which of the four references is filled: 256 consultation, 257 treatment, 258
    // appointment, 259 patient. The 0 in the last row is only this table's mark for a position
    // without a reference.
    QTest::newRow("consultation") << 1 << 256 << "Befragung";
    QTest::newRow("treatment") << 2 << 257 << "Behandlung";
    QTest::newRow("appointment") << 3 << 258 << "";
    QTest::newRow("patient") << 4 << 259 << "";
    QTest::newRow("nothing") << 5 << 0 << "";
}

void TstSharedQueries::positionReference()
{
    QFETCH(int, position);
    QFETCH(int, typ);
    QFETCH(QString, beschreibung);
    F->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Muster')"),
         QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, BeginnUhrzeit, "
                        "EndDatum, EndUhrzeit) VALUES (5, 1, %1, %2, %1, %3)")
             .arg(n(kDay), n(kNine), n(kTen)),
         QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung) VALUES "
                        "(7, 5, 'Befragung')"),
         QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID, Beschreibung) VALUES "
                        "(8, 5, 'Behandlung')"),
         QStringLiteral(
             "INSERT INTO Rechnungspositionen (PositionsID, BefragungsID, BehandlungsID, "
             "EinzelterminID, PatientenID) VALUES (1, 7, NULL, NULL, NULL), (2, NULL, 8, NULL, NULL), "
             "(3, NULL, NULL, 5, NULL), (4, NULL, NULL, NULL, 1), (5, NULL, NULL, NULL, NULL)")});
    TDataSet* query = Q->selRechnungspositionsReferenz;
    query->SetParam(QStringLiteral("PositionsID"), position);
    query->Open();
    // A position without any reference yields no record at all, so there are no fields to compare
    // in that case.
    QCOMPARE(query->RecordCount(), typ == 0 ? 0 : 1);
    if (typ != 0) {
        QCOMPARE(query->FieldValue(QStringLiteral("Typ")).toInt(), typ);
        QCOMPARE(query->FieldValue(QStringLiteral("Beschreibung")).toString(), beschreibung);
        // Consultation and treatment take the begin date from their appointment, and an
        // appointment has its own; only the reference to a patient has none.
        QCOMPARE(query->FieldValue(QStringLiteral("BeginnDatum")).isNull(), typ == 259);
    }
    query->Close();
}

void TstSharedQueries::sonstigesShowsTheLanguageValue()
{
    // Option 40 has a value in both tables, and the one inserted here must not appear. Option 41
    // has none in either, so <IBAN> is empty and takes the blank before it along.
    F->Practice(
        {QStringLiteral("INSERT INTO Optionsgliederung (OptionsgliederungsID, ParentID, Option) VALUES "
                        "(14, NULL, 1)"),
         QStringLiteral("INSERT INTO Optionen (OptionsID, OptionsgliederungsID, Name, Type, Value) VALUES "
                        "(40, 14, 'Bank', 'TEdit', 'nicht diese'), (41, 14, 'IBAN', 'TEdit', NULL)")});
    F->Language({QStringLiteral("DELETE FROM Optionsangaben"),
                 QStringLiteral("INSERT INTO Optionsangaben (OptionsID, Value) VALUES (40, 'Sparkasse')")});
    QString result;
    QVERIFY(Q->MergeFields({Q->Sonstiges}, {0}, QStringLiteral("Bank: <Bank> <IBAN>"), {}, result));
    QCOMPARE(result, QStringLiteral("Bank: Sparkasse"));
    // Optionsangaben follows Sonstiges: the merge opens it as well, and closing Sonstiges below
    // closes it again.
    QVERIFY(Q->Optionsangaben->Active());
    QVERIFY(!Q->Sonstiges->FieldByName(QStringLiteral("OptionsID"))->Visible());
    Q->Sonstiges->Close();
    QVERIFY(!Q->Optionsangaben->Active());
    // init does not empty this table, so the language value would otherwise stay for the cases
    // that follow.
    F->Language({QStringLiteral("DELETE FROM Optionsangaben")});
}

void TstSharedQueries::programHintsAreReadOnce()
{
    // The doubled backslash puts a backslash and the letter t into the key, not a tab. The lookups
    // below must spell the key the same way.
    F->Language({QStringLiteral("DELETE FROM Komponenten"),
                 QStringLiteral("INSERT INTO Komponenten (Component, Programmhinweis) VALUES "
                                "('fmAnwendung\\tbtnBeenden', 'Beendet das Programm'), "
                                "('fmAnwendung\\tbtnKopieren', NULL)")});
    TProgramHints hints;
    hints.Load(F->Module->ADOCYenoLng().Database());
    QCOMPARE(hints.Hint(QStringLiteral("fmAnwendung\\tbtnBeenden")), QStringLiteral("Beendet das Programm"));
    // A component with a Null hint and a component that is not in the table both give an empty
    // text.
    QCOMPARE(hints.Hint(QStringLiteral("fmAnwendung\\tbtnKopieren")), QString());
    QCOMPARE(hints.Hint(QStringLiteral("fmAnwendung\\tbtnUnbekannt")), QString());
    // Read once: a changed table counts from the next load on.
    F->Language({QStringLiteral(
        "UPDATE Komponenten SET Programmhinweis = 'Ende' WHERE Programmhinweis IS NOT NULL")});
    QCOMPARE(hints.Hint(QStringLiteral("fmAnwendung\\tbtnBeenden")), QStringLiteral("Beendet das Programm"));
    // A further Load replaces the hints already held, so the same object now returns the changed
    // text.
    hints.Load(F->Module->ADOCYenoLng().Database());
    QCOMPARE(hints.Hint(QStringLiteral("fmAnwendung\\tbtnBeenden")), QStringLiteral("Ende"));
    F->Language({QStringLiteral("DELETE FROM Komponenten")});
    F->ReloadTexts();
}

// Supplies main and runs the slots. The moc file included after it is needed because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstSharedQueries)
#include "tst_sharedqueries.moc"
