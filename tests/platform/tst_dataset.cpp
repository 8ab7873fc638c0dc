/*
 * Exercises a data set layer over SQLite from the outside: number and date conversion first, then
 * cursor moves, edits, events, filters and derived fields, and last what happens when several
 * connections write to one file. Each database test creates its own TestDatabase, drives a
 * TDataSet or a TTransaction on it, and reads the tables back through db.Scalar, so that what the
 * object reports and what was stored are checked separately. The expected values rest on the
 * fixture's rows: 1 is Anna with factor 1.5, 2 is Bert with 2.3, 3 has no name. The default
 * locale, the clock and the error box are shared by the whole process; the locale is set once at
 * the start, the other two are put back by the tests that change them.
 */
#include "platform/clock.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/datetimecodec.h"
#include "platform/formats.h"
#include "platform/transaction.h"
#include "testdatabase.h"

#include <QSqlError>
#include <QTest>
#include <QThread>
#include <future>
#include <thread>

using Yeno::DateTimeCodec::FromDateTime;
using Yeno::DateTimeCodec::ToDateTime;

// Qt Test calls the private slots in the order they are declared. A slot ending in _data fills a
// table for the slot of the same name, which then runs once per row; its QFETCH names and types
// have to match the addColumn calls. A failing check returns from the slot at once, so nothing
// after it in that slot runs.
class TstDataSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dayNumbers_data();
    void dayNumbers();
    void programLocale_data();
    void programLocale();
    void formatFloat_data();
    void formatFloat();
    void typedNumbersAndDates();
    void clockCanBeFixed();
    void browsingAndPositioning();
    void locateAndLookup();
    void postWritesInsertEditDelete();
    void eventsInOrder();
    void parametersAreBoundNeverSpliced();
    void abortInBeforePostKeepsTheEdit();
    void databaseErrorEndsTheActionAndStoresNothing();
    void rowDeletedElsewhereCannotBeUpdated();
    void saveMadeElsewhereIsNotOverwritten_data();
    void saveMadeElsewhereIsNotOverwritten();
    void typedTextThatDoesNotConvert_data();
    void typedTextThatDoesNotConvert();
    void filters_data();
    void filters();
    void calculatedAndLookupFields();
    void persistentFieldsAndControlsDisabled();
    void transactionEndsOnEveryPath();
    void writerTransactionHoldsTheFile();
    void secondWriterWaitsForTheFirst_data();
    void secondWriterWaitsForTheFirst();
    void fileHeldPastTheTimeoutIsToldInGerman();
};

void TstDataSet::initTestCase()
{
    // Runs before the first test. The conversions below are mostly called without a locale, and
    // their expected texts, such as 1.234,50 and 15.03.23, hold only while German is the default.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

// A moment is a count of days from 30 Dec 1899 with the time as the fraction of a day: 18:00 is
// 18/24, so the leap day evening is 45351 + 0.75.
void TstDataSet::dayNumbers_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<double>("day");
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("1 Jan 1900") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
    QTest::newRow("leap day evening") << QDateTime(QDate(2024, 2, 29), QTime(18, 0)) << 45351.75;
    // Before the epoch the time still counts as a positive share of the day, but it is written
    // away from zero: day -1 at 06:00 is -(1 + 0.25) = -1.25, not -0.75.
    QTest::newRow("before the epoch keeps the time") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("one millisecond to midnight")
        << QDateTime(QDate(2000, 1, 1), QTime(23, 59, 59, 999)) << 36526.0 + 86399999.0 / 86400000.0;
}

void TstDataSet::dayNumbers()
{
    QFETCH(QDateTime, moment);
    QFETCH(double, day);
    QCOMPARE(FromDateTime(moment), day);
    // QDateTime compares exactly, so decoding has to land on the same millisecond even where the
    // fraction, such as 86399999/86400000, has no exact double.
    QCOMPARE(ToDateTime(day), moment);
    // The day is the whole part cut towards zero. Rounding -1.25 down would give -2 and with it 28
    // Dec instead of 29 Dec 1899.
    QCOMPARE(Yeno::DateTimeCodec::ToDate(day), moment.date());
}

void TstDataSet::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("amount") << "#,##0.00" << 1234.5 << "1.234,50";
    QTest::newRow("tie away from zero") << "#,##0.00" << 0.125 << "0,13";
    QTest::newRow("negative tie") << "#,##0.00" << -0.125 << "-0,13";
    // The double nearest to 2.675 lies slightly below it, so rounding the stored value would give
    // 2,67. The expected result rounds the decimal number a user would read.
    QTest::newRow("tie as typed, not as stored") << "#,##0.00" << 2.675 << "2,68";
    // Rounding has to come before grouping: 999.995 becomes 1000.00 and only then needs a
    // thousands separator.
    QTest::newRow("carry into thousands") << "#,##0.00" << 999.995 << "1.000,00";
    // The sign is dropped when no digit other than zero is left after rounding.
    QTest::newRow("negative rounding to zero") << "#,##0.00" << -0.001 << "0,00";
    QTest::newRow("rate") << "#,##0.0" << 19.05 << "19,1";
    // In a picture the point marks the decimals and a comma turns on grouping wherever it stands,
    // here even after the point. Both come out in the locale's own characters, hence dots for
    // thousands and a comma for decimals.
    QTest::newRow("invoice picture") << "0.,00" << 1234567.891 << "1.234.567,89";
    // A # gives a digit only where there is one, so neither the zero before the comma nor the
    // second decimal appears.
    QTest::newRow("optional digits") << "#.##" << 0.5 << ",5";
    QTest::newRow("literal text") << "0.00 'EUR'" << 3.0 << "3,00 EUR";
    // The part after the semicolon formats negative values from their magnitude. The brackets
    // stand in for the minus sign, which is not written as well.
    QTest::newRow("negative section") << "0.00;(0.00)" << -2.5 << "(2,50)";
}

void TstDataSet::programLocale_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("date");
    // The C locale names no language or country, so the program falls back to German. The locales
    // in the rows below are kept as they are.
    QTest::newRow("none named") << "C"
                                << "de_DE"
                                << "05.03.26";
    QTest::newRow("Austria") << "de_AT"
                             << "de_AT"
                             << "05.03.26";
    QTest::newRow("Switzerland") << "de_CH"
                                 << "de_CH"
                                 << "05.03.26";
    // The short date follows the locale, including the length of the year: two digits in the
    // German rows, four here.
    QTest::newRow("English") << "en_GB"
                             << "en_GB"
                             << "05/03/2026";
}

void TstDataSet::programLocale()
{
    QFETCH(QString, system);
    QFETCH(QString, program);
    QFETCH(QString, date);
    const QLocale locale = Yeno::ProgramLocale(QLocale(system));
    QCOMPARE(locale.name(), program);
    QCOMPARE(Yeno::ShortDate(QDate(2026, 3, 5), locale), date);
}

void TstDataSet::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Yeno::FormatFloat(format, value), text);
}

void TstDataSet::typedNumbersAndDates()
{
    bool ok = false;
    QCOMPARE(Yeno::ParseFloat(QStringLiteral("1.234,5"), &ok), 1234.5);
    QVERIFY(ok);
    // The whole text has to be a number. A valid start such as 12 is not enough, and neither is an
    // empty text, as the next case shows.
    Yeno::ParseFloat(QStringLiteral("12abc"), &ok);
    QVERIFY(!ok);
    Yeno::ParseFloat(QString(), &ok);
    QVERIFY(!ok);
    // 1.005 is stored slightly below its decimal value, 2.25 exactly. Both round up, by the same
    // rule as in the formatFloat rows.
    QCOMPARE(Yeno::FormatFixed(1.005, 2), QStringLiteral("1,01"));
    QCOMPARE(Yeno::FormatFixed(2.25, 1), QStringLiteral("2,3"));
    // A locale passed in wins over the default one set in initTestCase.
    QCOMPARE(Yeno::FormatFixed(-2.25, 1, QLocale(QLocale::English)), QStringLiteral("-2.3"));
    // A day that does not exist gives an invalid date; it is not carried over into March.
    QVERIFY(!Yeno::ParseDate(QStringLiteral("31.02.2020")).isValid());
    QCOMPARE(Yeno::ParseDate(QStringLiteral("29.02.2024")), QDate(2024, 2, 29));
    QCOMPARE(Yeno::ParseTime(QStringLiteral("09:30")), QTime(9, 30));
    // The slash stands for the locale's date separator and comes out as a dot. Minutes are nn,
    // because mm is the month.
    QCOMPARE(
        Yeno::FormatDateTime(QStringLiteral("dd/mm/yy hh:nn"), QDateTime(QDate(2024, 3, 7), QTime(9, 5))),
        QStringLiteral("07.03.24 09:05"));
}

void TstDataSet::clockCanBeFixed()
{
    const QDateTime moment(QDate(2030, 6, 1), QTime(8, 15));
    Yeno::Clock::Set(moment);
    QCOMPARE(Yeno::Clock::Now(), moment);
    QCOMPARE(Yeno::Clock::Today(), QDate(2030, 6, 1));
    Yeno::Clock::Reset();
    // After Reset the clock follows the system again. The margin of five seconds allows for the
    // time between the two readings.
    QVERIFY(qAbs(Yeno::Clock::Now().secsTo(QDateTime::currentDateTime())) < 5);
}

void TstDataSet::browsingAndPositioning()
{
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    QVERIFY(!ds.Active());
    ds.Open();
    QCOMPARE(ds.State(), TDataSetState::dsBrowse);
    QCOMPARE(ds.RecordCount(), 3);
    QCOMPARE(ds.RecNo(), 1);
    // Opening a data set that has rows puts it on the first one with Bof already set. Eof stays
    // false until a move tries to pass the last row.
    QVERIFY(ds.Bof() && !ds.Eof());
    QCOMPARE(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Anna"));
    QCOMPARE(ds.FieldByName(QStringLiteral("Geburt"))->DataType(), TFieldType::ftDate);
    QCOMPARE(ds.FieldByName(QStringLiteral("Geburt"))->DisplayText(), QStringLiteral("15.03.23"));

    ds.Next();
    QVERIFY(!ds.Bof() && !ds.Eof());
    ds.Next();
    QCOMPARE(ds.RecNo(), 3);
    // Standing on the last row is not yet Eof. A loop that runs until Eof relies on this to see
    // the last row too.
    QVERIFY(!ds.Eof());
    ds.Next(); // past the last row: Eof, no move
    QVERIFY(ds.Eof());
    QCOMPARE(ds.RecNo(), 3);
    // The cursor is still on row 3 at Eof, and the fields go on reading that row; its name is Null
    // in the fixture.
    QVERIFY(ds.FieldByName(QStringLiteral("Name"))->IsNull());
    ds.First();
    QVERIFY(ds.Bof());
    ds.Prior();
    QCOMPARE(ds.RecNo(), 1);
    ds.Last();
    // Unlike reaching the last row with Next, Last sets Eof straight away, as First sets Bof.
    QVERIFY(ds.Eof());
    // MoveBy returns the steps really made: from row 3 only two are possible before the first row
    // stops it, which also sets Bof.
    QCOMPARE(ds.MoveBy(-5), -2);
    QVERIFY(ds.Bof());
    ds.SetRecNo(2);
    QCOMPARE(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Bert"));
    // FieldByName throws for an unknown name. FindField, used further down, returns null instead.
    QVERIFY_THROWS_EXCEPTION(EDataSetError, ds.FieldByName(QStringLiteral("Nichts")));

    // An empty result: both ends at once, no current row.
    ds.Close();
    ds.SetSQL(QStringLiteral("SELECT * FROM Personen WHERE ID = :ID"));
    ds.SetParam(QStringLiteral("ID"), 99);
    ds.Open();
    QVERIFY(ds.IsEmpty() && ds.Bof() && ds.Eof());
    // RecNo counts from 1, which leaves 0 to mean that there is no current row.
    QCOMPARE(ds.RecNo(), 0);
    QVERIFY(ds.FieldByName(QStringLiteral("Name"))->Value().isNull());
}

void TstDataSet::locateAndLookup()
{
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    ds.Open();
    // The first option ignores case, the second accepts the beginning of a value. Both are off by
    // default, so the same search without them fails below.
    QVERIFY(ds.Locate(QStringLiteral("Name"), QStringLiteral("bert"), {true, false}));
    QCOMPARE(ds.RecNo(), 2);
    QVERIFY(!ds.Locate(QStringLiteral("Name"), QStringLiteral("bert")));
    // A search that finds nothing leaves the cursor where it was.
    QCOMPARE(ds.RecNo(), 2);
    QVERIFY(ds.Locate(QStringLiteral("Name"), QStringLiteral("An"), {false, true}));
    QCOMPARE(ds.RecNo(), 1);
    // The key is given as text and still matches the integer column.
    QVERIFY(ds.Locate(QStringLiteral("ID"), QStringLiteral("3")));
    // A null variant looks for a Null column value, which row 3 has in Name.
    QVERIFY(ds.Locate(QStringLiteral("Name"), QVariant()));
    // Several fields are separated by semicolons, and the list gives their values in the same
    // order. Every pair has to match.
    QVERIFY(ds.Locate(QStringLiteral("Name;Aktiv"), QVariantList{QStringLiteral("Anna"), 1}));
    QCOMPARE(ds.RecNo(), 1);
    // Lookup reads a value from another row without moving the cursor, which is still on Anna
    // afterwards. With no matching row it returns a null variant.
    QCOMPARE(ds.Lookup(QStringLiteral("ID"), 2, QStringLiteral("Faktor")).toDouble(), 2.3);
    QCOMPARE(ds.RecNo(), 1);
    QVERIFY(ds.Lookup(QStringLiteral("ID"), 7, QStringLiteral("Faktor")).isNull());
}

void TstDataSet::postWritesInsertEditDelete()
{
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    ds.Open();

    ds.Append();
    QCOMPARE(ds.State(), TDataSetState::dsInsert);
    // The new row counts towards RowCount before it is posted.
    QCOMPARE(ds.RowCount(), 4);
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Cora"));
    ds.FieldByName(QStringLiteral("Faktor"))->SetAsFloat(3.25);
    ds.Post();
    QCOMPARE(ds.State(), TDataSetState::dsBrowse);
    QCOMPARE(ds.RecordCount(), 4);
    QCOMPARE(ds.RecNo(), 4);
    // The key was never assigned here: the database gave it, and Post read it back into the row
    // along with the column default checked below.
    const int id = ds.FieldByName(QStringLiteral("ID"))->AsInteger();
    QCOMPARE(id, 4);
    QCOMPARE(ds.LastInsertId().toInt(), 4);
    // The column default comes back as stored.
    QCOMPARE(ds.FieldByName(QStringLiteral("Aktiv"))->AsInteger(), 0);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Faktor FROM Personen WHERE Name='Cora'")).toDouble(), 3.25);

    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Notiz"))->SetAsString(QStringLiteral("neu"));
    QVERIFY(ds.Modified());
    ds.Post();
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Notiz FROM Personen WHERE ID=1")).toString(),
             QStringLiteral("neu"));

    // Navigating posts a pending change; an unchanged edit is dropped.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Faktor"))->Clear();
    ds.Next();
    // Clear stores a real Null rather than 0. No Post was called; Next wrote the change before it
    // moved on.
    QVERIFY(db.Scalar(QStringLiteral("SELECT Faktor FROM Personen WHERE ID=1")).isNull());
    ds.Edit();
    ds.Next();
    QCOMPARE(ds.State(), TDataSetState::dsBrowse);

    // Insert before the current row; Cancel removes it again.
    ds.SetRecNo(2);
    ds.Insert();
    // CurrentRow counts from 0 and RecNo from 1. The new row takes index 1, the place of Bert, who
    // moves down until Cancel removes it.
    QCOMPARE(ds.CurrentRow(), 1);
    ds.Cancel();
    QCOMPARE(ds.RecordCount(), 4);
    QCOMPARE(ds.RecNo(), 2);

    ds.Delete();
    QCOMPARE(ds.RecordCount(), 3);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Count(*) FROM Personen WHERE ID=2")).toInt(), 0);
    // After a deletion the cursor stands on the row that followed the deleted one, here the one
    // with key 3.
    QCOMPARE(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);

    ds.Refresh();
    QCOMPARE(ds.RecordCount(), 3);
    // Refresh runs the query again and returns to the same row, not to the first.
    QCOMPARE(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);

    // Outside edit mode a field cannot be written.
    QVERIFY_THROWS_EXCEPTION(EDataSetError,
                             ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x")));
}

void TstDataSet::eventsInOrder()
{
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    QStringList log;
    // Makes a handler that appends the given name. It refers to the local log, so the data set
    // must not fire events after the log is gone; Close below comes well before that.
    auto record = [&log](const char* name) {
        return [&log, name](TDataSet&) { log.append(QLatin1String(name)); };
    };
    ds.BeforeOpen = record("BeforeOpen");
    ds.AfterOpen = record("AfterOpen");
    ds.BeforeScroll = record("BeforeScroll");
    ds.AfterScroll = record("AfterScroll");
    ds.BeforeInsert = record("BeforeInsert");
    // Runs when the new row already exists and can be written, which makes it the place for
    // default values.
    ds.OnNewRecord = [&log](TDataSet& d) {
        log.append(QStringLiteral("OnNewRecord"));
        d.FieldByName(QStringLiteral("Faktor"))->SetAsFloat(1.0);
    };
    ds.AfterInsert = record("AfterInsert");
    ds.BeforePost = [&log](TDataSet& d) {
        log.append(QStringLiteral("BeforePost:") + d.FieldByName(QStringLiteral("Name"))->AsString());
    };
    // The key is known by now: the expected entry is AfterPost:4, the number the database
    // assigned.
    ds.AfterPost = [&log](TDataSet& d) {
        log.append(QStringLiteral("AfterPost:") + d.FieldByName(QStringLiteral("ID"))->AsString());
    };
    ds.BeforeDelete = record("BeforeDelete");
    ds.AfterDelete = record("AfterDelete");
    ds.BeforeClose = record("BeforeClose");
    ds.AfterClose = record("AfterClose");

    ds.Open();
    ds.Next();
    ds.Append();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Dora"));
    ds.Post();
    // Post left the cursor on the new row, so this deletes Dora again.
    ds.Delete();
    ds.Close();
    // By call: Open gives three entries, with an AfterScroll but no BeforeScroll because there was
    // no row to leave. Next gives two, Append five, Post two, Delete four and Close two. Append
    // fires OnNewRecord and AfterInsert between its two scroll events, and Delete fires
    // AfterDelete between its own.
    const QStringList expected{
        "BeforeOpen",   "AfterOpen",    "AfterScroll", "BeforeScroll", "AfterScroll",     "BeforeInsert",
        "BeforeScroll", "OnNewRecord",  "AfterInsert", "AfterScroll",  "BeforePost:Dora", "AfterPost:4",
        "BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll",  "BeforeClose",     "AfterClose"};
    QCOMPARE(log, expected);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Count(*) FROM Personen WHERE Name='Dora'")).toInt(), 0);
}

void TstDataSet::parametersAreBoundNeverSpliced()
{
    TestDatabase db;
    // Holds a single and a double quote, a semicolon, a comment sign, a parameter name and markup:
    // each would change a statement or its parsing if the text were pasted in instead of bound.
    const QString hostile = QStringLiteral("O'Brien\"; DROP TABLE Personen; -- :ID <b>");
    TDataSet ds;
    db.Setup(ds);
    ds.Open();
    ds.Append();
    // The name column takes 30 characters, the note takes the whole text.
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(hostile.left(30));
    ds.FieldByName(QStringLiteral("Notiz"))->SetAsString(hostile);
    ds.Post();
    ds.Close();

    // One name used twice is one parameter; ":Text" inside a literal is no parameter.
    ds.SetSQL(QStringLiteral("SELECT Personen.*, ':Text' AS Literal FROM Personen WHERE Notiz = :Notiz "
                             "OR (Name = :Notiz AND ID > :Min)"));
    // Names are listed once each, in the order they first appear.
    QCOMPARE(ds.ParamNames(), (QStringList{QStringLiteral("Notiz"), QStringLiteral("Min")}));
    ds.SetParam(QStringLiteral("Notiz"), hostile);
    ds.SetParam(QStringLiteral("Unbekannt"), 1); // ignored
    ds.Open();
    // The row is found through its note alone. Its Name holds just the first 30 characters, so it
    // differs from the parameter, and Min is given no value.
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(ds.FieldByName(QStringLiteral("Notiz"))->AsString(), hostile);
    QCOMPARE(ds.FieldByName(QStringLiteral("Literal"))->AsString(), QStringLiteral(":Text"));
    QCOMPARE(ds.FieldByName(QStringLiteral("Name"))->AsString(), hostile.left(30));
    // The three fixture rows and the new one: the table was neither dropped nor changed by the
    // text.
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Count(*) FROM Personen")).toInt(), 4);
}

void TstDataSet::abortInBeforePostKeepsTheEdit()
{
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    ds.BeforePost = [](TDataSet& d) {
        if (d.FieldByName(QStringLiteral("Name"))->AsString().isEmpty())
            Yeno::Abort();
    };
    QStringList shown;
    Yeno::SetErrorBox([&shown](const QString& message) { shown.append(message); });
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QString());
    // RunUserAction ends an abort itself and returns false. The data set stays in edit mode, so
    // the user can correct the input or cancel.
    QVERIFY(!Yeno::RunUserAction([&] { ds.Post(); }));
    QVERIFY(shown.isEmpty()); // an abort is silent
    QCOMPARE(ds.State(), TDataSetState::dsEdit);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Name FROM Personen WHERE ID=1")).toString(),
             QStringLiteral("Anna"));
    ds.Cancel();
    QCOMPARE(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Anna"));
    // The handler refers to the local list, so it is removed before the list goes out of scope.
    Yeno::SetErrorBox({});
}

void TstDataSet::databaseErrorEndsTheActionAndStoresNothing()
{
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    QStringList shown;
    Yeno::SetErrorBox([&shown](const QString& message) { shown.append(message); });
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Anna")); // unique
    QVERIFY(!Yeno::RunUserAction([&] { ds.Post(); }));
    QCOMPARE(shown.size(), 1);
    // The box shows the database's own message, which names the constraint that failed.
    QVERIFY2(shown.first().contains(QStringLiteral("UNIQUE")), qPrintable(shown.first()));
    // The failed insert stays open with its input, and Cancel is needed to get rid of the row.
    QCOMPARE(ds.State(), TDataSetState::dsInsert);
    ds.Cancel();
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Count(*) FROM Personen")).toInt(), 3);

    // A failing update rolls back; the row keeps its stored value.
    ds.First();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Aktiv"))->SetValue(5); // stored as yes
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Bert"));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, ds.Post());
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Name FROM Personen WHERE ID=1")).toString(),
             QStringLiteral("Anna"));
    ds.Cancel();

    // A statement the database rejects raises on Open and leaves the data set closed.
    TDataSet broken;
    db.Setup(broken, QStringLiteral("SELECT * FROM Unbekannt"));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, broken.Open());
    QVERIFY(!broken.Active());
    Yeno::SetErrorBox({});
}

void TstDataSet::rowDeletedElsewhereCannotBeUpdated()
{
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    ds.Open();
    db.Exec({QStringLiteral("DELETE FROM Personen WHERE ID=1")});
    // Edit works on the row as it was fetched and does not notice the deletion. It comes to light
    // in Post, which finds no row to update.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Notiz"))->SetAsString(QStringLiteral("weg"));
    QVERIFY_THROWS_EXCEPTION(EDataSetError, ds.Post());
    QCOMPARE(ds.State(), TDataSetState::dsEdit);
}

// A save is refused only if a column changed in this window no longer holds the value it was
// loaded with. That is why another column may change, and why writing the same 1.5 again does no
// harm: values are compared, not the fact that someone wrote.
void TstDataSet::saveMadeElsewhereIsNotOverwritten_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<bool>("refused");
    // Row 1 is Anna, factor 1.5; this window changes the factor.
    QTest::newRow("same column changed") << QStringLiteral("UPDATE Personen SET Faktor=9 WHERE ID=1") << true;
    QTest::newRow("same column set to Null")
        << QStringLiteral("UPDATE Personen SET Faktor=NULL WHERE ID=1") << true;
    QTest::newRow("row deleted") << QStringLiteral("DELETE FROM Personen WHERE ID=1") << true;
    QTest::newRow("other column changed")
        << QStringLiteral("UPDATE Personen SET Notiz='neu' WHERE ID=1") << false;
    QTest::newRow("same value written")
        << QStringLiteral("UPDATE Personen SET Faktor=1.5 WHERE ID=1") << false;
}

void TstDataSet::saveMadeElsewhereIsNotOverwritten()
{
    QFETCH(QString, elsewhere);
    QFETCH(bool, refused);
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Faktor"))->SetAsFloat(2.5);
    // Comes after the edit has begun, so the data set still remembers 1.5 as the value it started
    // from.
    db.Exec({elsewhere});
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(ERecordChangedError, ds.Post());
        QCOMPARE(ds.State(), TDataSetState::dsEdit);
        QCOMPARE(ds.FieldByName(QStringLiteral("Faktor"))->AsFloat(), 2.5); // the input is kept
        // Searches the whole table rather than row 1, since one case has deleted that row.
        QVERIFY(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Personen WHERE Faktor=2.5")).toInt() == 0);
    } else {
        ds.Post();
        QCOMPARE(db.Scalar(QStringLiteral("SELECT Faktor FROM Personen WHERE ID=1")).toDouble(), 2.5);
    }
}

void TstDataSet::typedTextThatDoesNotConvert_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // What the column holds after Post. For refused text this is the value from the fixture: 1.5,
    // day 45000 or 1.
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("number in the user's notation") << "Faktor"
                                                   << "2,5" << true << QVariant(2.5);
    QTest::newRow("no number") << "Faktor"
                               << "zwei" << false << QVariant(1.5);
    QTest::newRow("number with a dot") << "Faktor"
                                       << "1.000,25" << true << QVariant(1000.25);
    // Empty text is accepted and stored as Null, not as 0.
    QTest::newRow("empty clears a number") << "Faktor"
                                           << "" << true << QVariant();
    QTest::newRow("impossible date") << "Geburt"
                                     << "31.02.2020" << false << QVariant(45000.0);
    QTest::newRow("date") << "Geburt"
                          << "29.02.2024" << true << QVariant(45351.0);
    // The year 05 is taken as 2005: day 38353 is 1 Jan 2005.
    QTest::newRow("two-digit year") << "Geburt"
                                    << "01.01.05" << true << QVariant(38353.0);
    // Text that is too long is cut to the 30 characters of the column and still accepted.
    QTest::newRow("text longer than the column")
        << "Name" << QString(40, QLatin1Char('x')) << true << QVariant(QString(30, QLatin1Char('x')));
    QTest::newRow("text with quotes") << "Name"
                                      << "'; DELETE --" << true << QVariant(QStringLiteral("'; DELETE --"));
    QTest::newRow("yes/no") << "Aktiv"
                            << "vielleicht" << false << QVariant(1);
}

void TstDataSet::typedTextThatDoesNotConvert()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    ds.Open();
    ds.Edit();
    // Refused text is reported by the return value, not by an exception, and leaves the field as
    // it was. Post then has nothing wrong to write.
    QCOMPARE(ds.FieldByName(field)->SetText(typed), accepted);
    ds.Post();
    // A column name cannot be bound as a parameter, so it is put into the text; the names come
    // from the table above.
    const QVariant value = db.Scalar(QStringLiteral("SELECT %1 FROM Personen WHERE ID=1").arg(field));
    QCOMPARE(value.isNull(), stored.isNull());
    // Compared as text because the database may return an integer where the table has a double:
    // 45351 and 45351.0 both read as 45351.
    if (!stored.isNull())
        QCOMPARE(value.toString(), stored.toString());
}

void TstDataSet::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("text") << "Name = 'Anna'" << QList<int>{1};
    QTest::newRow("key given as text") << "ID='2'" << QList<int>{2};
    // NOT applies to the comparison that follows it, so this reads as a factor of at least 1.5 and
    // a name other than Bert.
    QTest::newRow("numbers and NOT") << "Faktor >= 1.5 AND NOT Name = 'Bert'" << QList<int>{1};
    QTest::newRow("Null") << "Name IS NULL" << QList<int>{3};
    QTest::newRow("not Null") << "Name IS NOT NULL" << QList<int>{1, 2};
    QTest::newRow("brackets and OR") << "(ID = 1 OR ID = 3) AND Aktiv = 0" << QList<int>{3};
    // A doubled quote stands for one quote inside the literal. The rest up to the last quote is
    // therefore part of the name searched for, and no row has it.
    QTest::newRow("SQL in a literal is text") << "Name = 'x'' OR 1=1 --'" << QList<int>{};
    // As in SQL, a comparison with Null is not true, so row 3 is left out although its name is not
    // Anna.
    QTest::newRow("inequality skips Null") << "Name <> 'Anna'" << QList<int>{2};
}

void TstDataSet::filters()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, ids);
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    ds.Open();
    ds.SetFilter(filter);
    ds.SetFiltered(true);
    QList<int> seen;
    // Where nothing matches, Eof already holds after First, the body does not run and the list
    // stays empty.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        seen.append(ds.FieldByName(QStringLiteral("ID"))->AsInteger());
        if (ds.RecNo() == ds.RecordCount())
            break;
    }
    QCOMPARE(seen, ids);
    ds.SetFiltered(false);
    QCOMPARE(ds.RecordCount(), 3);
}

void TstDataSet::calculatedAndLookupFields()
{
    TestDatabase db;
    // Declared before the data set that looks values up in it through a pointer, so it is
    // destroyed after it. It is also opened first.
    TDataSet orte;
    orte.SetDatabase(db.Database());
    orte.SetSQL(QStringLiteral("SELECT * FROM Orte"));
    orte.Open();
    TDataSet ds;
    db.Setup(ds, QStringLiteral("SELECT Personen.*, Personen.Aktiv + 1 AS OrtID FROM Personen ORDER BY ID"));
    // The statement adds a computed column, OrtID, to those of the table. Post writes to the table
    // named here.
    ds.SetUpdateTable(QStringLiteral("Personen"));
    // Calculated and lookup fields are added to the columns of the statement and do not replace
    // them: Faktor below is still found without being declared.
    TField* doppelt = ds.AddCalculatedField(QStringLiteral("Doppelt"), TFieldType::ftFloat);
    ds.AddLookupField(QStringLiteral("Ort"), TFieldType::ftString, QStringLiteral("OrtID"), &orte,
                      QStringLiteral("OrtID"), QStringLiteral("Ort"));
    // Calculated fields may be written inside this handler. Anywhere else it raises an error, even
    // in edit mode, as checked below.
    ds.OnCalcFields = [](TDataSet& d) {
        d.FieldByName(QStringLiteral("Doppelt"))
            ->SetValue(d.FieldByName(QStringLiteral("Faktor"))->AsFloat() * 2);
    };
    ds.Open();
    QCOMPARE(doppelt->AsFloat(), 3.0);
    // Anna has Aktiv 1, so her OrtID is 1 + 1 = 2, which the second data set resolves to Wien.
    QCOMPARE(ds.FieldByName(QStringLiteral("Ort"))->AsString(), QStringLiteral("Wien"));
    // Rows count from 0 here, so this is Bert: 2.3 * 2 = 4.6. Derived values can be read for a row
    // without moving to it, and the edit that follows is still on Anna.
    QCOMPARE(ds.RowValue(1, doppelt->Index()).toDouble(), 4.6);
    QCOMPARE(ds.RowValue(1, ds.FieldByName(QStringLiteral("Ort"))->Index()).toString(),
             QStringLiteral("Basel"));
    ds.Edit();
    ds.FieldByName(QStringLiteral("Faktor"))->SetAsFloat(5);
    QCOMPARE(doppelt->AsFloat(), 10.0); // recomputed while editing
    QVERIFY_THROWS_EXCEPTION(EDataSetError, doppelt->SetAsFloat(1));
    ds.Post();
    QCOMPARE(doppelt->AsFloat(), 10.0);
    // Columns of the statement that the table does not have are not written.
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Faktor FROM Personen WHERE ID=1")).toDouble(), 5.0);
}

void TstDataSet::persistentFieldsAndControlsDisabled()
{
    TestDatabase db;
    TDataSet ds;
    db.Setup(ds);
    // Once a field is declared with AddField, the data set has only the declared ones, in the
    // order they were added; Faktor is therefore not found. A field declared without a type takes
    // it from the result.
    TField* name = ds.AddField(QStringLiteral("Name"), TFieldType::ftString, 5);
    ds.AddField(QStringLiteral("ID"));
    ds.Open();
    QCOMPARE(ds.FieldCount(), 2);
    QCOMPARE(ds.Fields(0), name);
    QCOMPARE(ds.Fields(1)->DataType(), TFieldType::ftInteger);
    QVERIFY(!ds.FindField(QStringLiteral("Faktor")));
    int changes = 0;
    connect(&ds, &TDataSet::DataSetChanged, this, [&changes] { ++changes; });
    connect(&ds, &TDataSet::RecordChanged, this, [&changes] { ++changes; });
    ds.DisableControls();
    ds.Next();
    ds.Next();
    QCOMPARE(changes, 0);
    ds.EnableControls();
    // However many moves were made while the controls were disabled, one signal tells them to
    // catch up.
    QCOMPARE(changes, 1);
    ds.Edit();
    name->SetAsString(QStringLiteral("Bertram"));
    // The declared size of 5 cuts the text as soon as it is assigned, before any Post.
    QCOMPARE(name->AsString(), QStringLiteral("Bertr"));
    ds.Cancel();
    name->ApplyLocalizedTexts(QStringLiteral("Familienname"), QString());
    QCOMPARE(name->DisplayLabel(), QStringLiteral("Familienname"));
    // Localizing a data set keeps what the user typed.
    ds.Edit();
    name->SetAsString(QStringLiteral("Xaver"));
    ds.ApplyLocalizedTexts(QString(), QString());
    // Applying the texts posts the open edit first. The two Next calls above left the cursor on
    // row 3, so that is where the name is stored.
    QCOMPARE(ds.State(), TDataSetState::dsBrowse);
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Name FROM Personen WHERE ID=3")).toString(),
             QStringLiteral("Xaver"));
}

void TstDataSet::transactionEndsOnEveryPath()
{
    TestDatabase db;
    const auto count = [&db] { return db.Scalar(QStringLiteral("SELECT Count(*) FROM Orte")).toInt(); };
    const auto insert = [&db](int id) {
        db.Exec({QStringLiteral("INSERT INTO Orte VALUES (%1, 'Ort')").arg(id)});
    };

    // Left without a commit, as an exception leaves it: nothing stays.
    try {
        TTransaction transaction(db.Database());
        QVERIFY(transaction.Owns());
        insert(3);
        throw std::runtime_error("unterwegs");
    } catch (const std::runtime_error&) {
    }
    // The transaction object went out of scope without Commit and rolled back. The two rows of the
    // fixture remain.
    QCOMPARE(count(), 2);

    {
        TTransaction transaction(db.Database());
        insert(3);
        QVERIFY(transaction.Commit());
        // After Commit there is nothing left to end, so leaving the block does not undo the row.
        QVERIFY(!transaction.Owns());
    }
    QCOMPARE(count(), 3);

    // A transaction the caller holds is joined, and only the holder ends it.
    {
        TTransaction outer(db.Database(), TTransaction::TRequire);
        QVERIFY(outer.IsActive() && outer.Owns());
        {
            TTransaction inner(db.Database());
            QVERIFY(!inner.Owns());
            insert(4);
            // The inner Commit succeeds but stores nothing for good. The outer transaction is left
            // without a commit, so row 4 disappears and the count stays at 3.
            QVERIFY(inner.Commit());
        }
        QVERIFY(outer.Owns()); // the inner commit left it open
    }
    QCOMPARE(count(), 3);

    {
        TTransaction outer(db.Database());
        TTransaction inner(db.Database(), TTransaction::TRequire);
        // TRequire insists on a transaction of its own and does not join an open one. The refusal
        // shows in IsActive and ErrorText, not as an exception.
        QVERIFY(!inner.IsActive());
        QVERIFY(!inner.ErrorText().isEmpty());
    }
}

// A writer transaction takes the file for writing when it begins, not at its first write: another
// connection cannot start writing meanwhile, and can again once it ended.
void TstDataSet::writerTransactionHoldsTheFile()
{
    TestDatabase db;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(db.Path());
        // Refused at once rather than after the default wait.
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(other.open());
        QSqlQuery write(other);
        {
            TTransaction transaction(db.Database(), TTransaction::TWrite);
            QVERIFY(transaction.IsActive() && transaction.Owns());
            QVERIFY(!write.exec(QStringLiteral("BEGIN IMMEDIATE")));
            // Held already: a second writer on the same connection is refused, as TRequire is.
            TTransaction inner(db.Database(), TTransaction::TWrite);
            QVERIFY(!inner.IsActive());
            QVERIFY(!inner.ErrorText().isEmpty());
            db.Exec({QStringLiteral("INSERT INTO Orte VALUES (3, 'Graz')")});
            QVERIFY(transaction.Commit());
        }
        // The same statement that failed above now works, which shows that the commit released the
        // file. The rollback then gives it free again.
        QVERIFY(write.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(write.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(db.Scalar(QStringLiteral("SELECT count(*) FROM Orte")).toInt(), 3);
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

namespace {

// A second connection on the test file, as another workstation's program opens it.
class OtherWorkstation {
public:
    OtherWorkstation(const QString& path, int busyTimeout)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout));
        db.open();
    }
    ~OtherWorkstation()
    {
        // False asks for the existing connection without opening it again.
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }
    QSqlDatabase Database() const { return QSqlDatabase::database(Name, false); }
    const QString Name = QStringLiteral("other workstation");
};

} // namespace

void TstDataSet::secondWriterWaitsForTheFirst_data()
{
    QTest::addColumn<QString>("journal");
    QTest::newRow("write-ahead log") << "WAL";
    // SQLite's write-ahead log needs memory shared between its users, which a network file system
    // does not offer, so there the older journal is the one in use.
    QTest::newRow("network file system") << "DELETE";
}

// The first workstation writes and commits a moment later; the second, which checks a row before
// it writes (as a deletion or a paste does), waits for it and then writes on what it committed.
void TstDataSet::secondWriterWaitsForTheFirst()
{
    QFETCH(QString, journal);
    TestDatabase db;
    db.Exec({QStringLiteral("PRAGMA journal_mode=%1").arg(journal)});
    OtherWorkstation second(db.Path(), 5000);

    // Signals that the first writer has its lock. Without it the second could start earlier, and
    // there would be nothing to wait for.
    std::promise<void> holding;
    // The thread opens a connection of its own, because Qt allows one to be used only in the
    // thread that created it.
    std::thread first([path = db.Path(), journal, &holding] {
        const QString name = QStringLiteral("first workstation");
        {
            QSqlDatabase own = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            own.setDatabaseName(path);
            own.open();
            QSqlQuery query(own);
            query.exec(QStringLiteral("BEGIN IMMEDIATE"));
            query.exec(QStringLiteral("UPDATE Personen SET Faktor = Faktor + 1 WHERE ID = 1"));
            holding.set_value();
            // Long enough that the second writer meets the lock, and far below the 5000 ms it is
            // prepared to wait.
            QThread::msleep(400);
            query.exec(QStringLiteral("COMMIT"));
            query.finish();
            own.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    holding.get_future().wait();

    // Failures are collected here and checked after the join. A check that returned earlier would
    // destroy a thread that can still be joined, and that ends the program.
    QString error;
    try {
        // The wait has to happen before the SELECT. Reading 1.5 while the first writer is still
        // busy would mean calculating with a value that is about to be replaced, and SQLite would
        // not let that old read turn into a write in the write-ahead log.
        TTransaction transaction(second.Database());
        QSqlQuery query(second.Database());
        query.exec(QStringLiteral("SELECT Faktor FROM Personen WHERE ID = 1"));
        const double read = query.next() ? query.value(0).toDouble() : 0.0;
        query.finish();
        if (!query.exec(QStringLiteral("UPDATE Personen SET Faktor = %1 WHERE ID = 1").arg(read * 2)))
            error = query.lastError().text();
        else if (!transaction.Commit())
            error = transaction.ErrorText();
    } catch (const EDataSetError& e) {
        error = e.Message();
    }
    first.join();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Doubled after the first one's increment: nothing of either write is lost.
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Faktor FROM Personen WHERE ID = 1")).toDouble(), 5.0);
}

// The first workstation holds the file longer than the second waits: the second's save is refused
// with a German message the error box shows, nothing is written, and the input stays for a retry.
void TstDataSet::fileHeldPastTheTimeoutIsToldInGerman()
{
    TestDatabase db;
    db.Exec({QStringLiteral("PRAGMA journal_mode=WAL")});
    OtherWorkstation second(db.Path(), 200);
    TDataSet ds;
    db.Setup(ds);
    // Setup ties the data set to the first connection; this moves it to the second before it is
    // opened, so that its Post meets the lock.
    ds.SetDatabase(second.Database());
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Notiz"))->SetAsString(QStringLiteral("am Empfang"));

    QSqlQuery first(db.Database());
    // Takes the write lock without changing anything. It is held in the same thread that calls
    // Post, so it cannot be released while Post waits, and the full 200 ms pass.
    QVERIFY(first.exec(QStringLiteral("BEGIN IMMEDIATE")));
    QStringList shown;
    Yeno::SetErrorBox([&shown](const QString& message) { shown.append(message); });
    QVERIFY(!Yeno::RunUserAction([&] { ds.Post(); }));
    Yeno::SetErrorBox({});
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("Die Praxisdatei ist an einem anderen Arbeitsplatz")),
             qPrintable(shown.first()));
    QCOMPARE(ds.State(), TDataSetState::dsEdit);
    QCOMPARE(ds.FieldByName(QStringLiteral("Notiz"))->AsString(), QStringLiteral("am Empfang"));

    TTransaction required(second.Database(), TTransaction::TRequire);
    QVERIFY(!required.IsActive());
    // A transaction that cannot start reports the same message through ErrorText that Post raised
    // as an exception. Since it never became active, it does not stand in the way of the Post
    // below on the same connection.
    QCOMPARE(required.ErrorText(), EPracticeFileBusy().Message());

    // Once the first is done, the kept input is saved.
    QVERIFY(first.exec(QStringLiteral("COMMIT")));
    // The data set never left edit mode, so the same Post can be repeated without typing the note
    // again.
    ds.Post();
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Notiz FROM Personen WHERE ID = 1")).toString(),
             QStringLiteral("am Empfang"));
}

// Supplies main with an application object and runs the slots. The moc file is included because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstDataSet)
#include "tst_dataset.moc"
