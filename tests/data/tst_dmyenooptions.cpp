/*
 * Runs the options module against a practice and a language database opened by one shared fixture.
 * The fixture and the module are built once for all tests, while init() refills the option tables
 * before each test row, so a test may change them freely. Reads and writes go through Option,
 * SetOption and ReadOption, or through Yeno::ReadOption for controls. Written values are then read
 * back with SQL that bypasses the module. Files placed beside the program are not covered by
 * init(), so the tests that create them also remove them.
 */
#include "data/dmyenooptions.h"
#include "sharedqueriesfixture.h"
#include "shell/optioncontrols.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

class TstOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void option_data();
    void option();
    void setOption_data();
    void setOption();
    void languageOverrideIsReadAndWritten();
    void readOptionIntoControls();
    void pictureFromTheImagesFolder();
    void movedTemplatesAreFoundAgain();

private:
    QVariant stored(const QString& name, const char* column = "Value") const;

    std::unique_ptr<ConnectedModule> F;
    // Built on F's module and therefore declared after F: members are destroyed in reverse order,
    // so O goes first.
    std::unique_ptr<TdmYenoOptions> O;
};

void TstOptions::initTestCase()
{
    // The float rows expect German notation, where "1234,5" comes back as "1.234,50". Fixing the
    // locale before the module exists keeps the result independent of the machine.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    F = std::make_unique<ConnectedModule>();
    // A failure in initTestCase() makes QTest skip the test functions, so the connection errors
    // are shown once instead of as many follow-up failures.
    QVERIFY2(F->Errors.isEmpty(), qPrintable(F->Errors.join(QLatin1Char('\n'))));
    O = std::make_unique<TdmYenoOptions>(*F->Module);
    QCOMPARE(TdmYenoOptions::Instance(), O.get());
}

void TstOptions::init()
{
    // Options are deleted before the page tree and inserted after it, because each option refers
    // to its page by OptionsgliederungsID. The limits come in three kinds: Rhythmus has both, 1 to
    // 12, Obergrenze has Max alone, and Frei has none. Zahlungsart holds a Value that differs from
    // its Memo, which shows which column a pick list reads.
    F->Practice(
        {QStringLiteral("DELETE FROM Optionen"), QStringLiteral("DELETE FROM Optionsgliederung"),
         QStringLiteral("INSERT INTO Optionsgliederung (OptionsgliederungsID, ParentID, Option) VALUES "
                        "(1, NULL, 0), (2, 1, 1)"),
         QStringLiteral(
             "INSERT INTO Optionen (OptionsID, OptionsgliederungsID, Name, Type, Format, Min, Max, "
             "Value, Memo) VALUES "
             "(1, 2, 'Rhythmus', 'TEdit', 'Integer', 1, 12, '4', NULL), "
             "(2, 2, 'Frei', 'TEdit', 'Integer', NULL, NULL, '3', NULL), "
             "(3, 2, 'Preis', 'TEdit', 'Float', NULL, NULL, '0,00', NULL), "
             "(4, 2, 'Assistenz', 'TCheckBox', NULL, NULL, NULL, '2', NULL), "
             "(5, 2, 'Zahlungsart', 'TPickList', NULL, NULL, NULL, 'falsch', 'Bar\nÜberweisung'), "
             "(6, 2, 'Eroeffnungssatz', 'TMemo', NULL, NULL, NULL, NULL, 'Praxis'), "
             "(7, 2, 'Briefkopf', 'TImage', NULL, NULL, NULL, '/nirgends/kopf.png', NULL), "
             "(8, 2, 'Obergrenze', 'TEdit', 'Integer', NULL, 10, '1', NULL), "
             "(9, 2, 'Kurzabsender', 'TEdit', 'Text', NULL, NULL, 'Praxis', NULL), "
             "(10, 2, 'Name', 'TCheckBox', NULL, NULL, NULL, NULL, NULL), "
             "(11, 2, 'Mahnung1', 'TRadioButton', NULL, NULL, NULL, '1', NULL)")});
    // Option 6 alone gets an override. Its text differs from the practice Memo "Praxis", so a test
    // can tell which database answered.
    F->Language({QStringLiteral("DELETE FROM Optionsangaben"),
                 QStringLiteral("INSERT INTO Optionsangaben (OptionsID, Value, Memo) VALUES "
                                "(6, NULL, 'Sehr geehrte <Anrede>')")});
}

void TstOptions::cleanupTestCase()
{
    // The options module must go before the connection it was built on.
    O.reset();
    F.reset();
}

QVariant TstOptions::stored(const QString& name, const char* column) const
{
    QSqlQuery q(F->Module->ADOCYenoDaten().Database());
    // A column name cannot be bound as a parameter, so it is inserted into the text, while the
    // option name is bound. A missing row and a stored Null both come back as a null variant.
    q.prepare(QStringLiteral("SELECT %1 FROM Optionen WHERE Name=?").arg(QLatin1String(column)));
    q.addBindValue(name);
    return q.exec() && q.next() ? q.value(0) : QVariant();
}

void TstOptions::option_data()
{
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("by name") << QVariant("Rhythmus") << QVariant(8) << QVariant("4");
    // The same row as above, reached through its OptionsID. The value stays the text "4" although
    // the format is Integer.
    QTest::newRow("by id") << QVariant(1) << QVariant() << QVariant("4");
    QTest::newRow("missing name gives the default")
        << QVariant("Waehrung") << QVariant("EUR") << QVariant("EUR");
    QTest::newRow("id 0 names none") << QVariant(0) << QVariant(0) << QVariant(0);
    QTest::newRow("empty name names none") << QVariant("") << QVariant(0) << QVariant(0);
    QTest::newRow("negative id") << QVariant(-1) << QVariant(0) << QVariant(0);
    // An option with ID 1 exists, so getting the default here shows that a floating-point key is
    // not converted to an ID.
    QTest::newRow("a number is no key") << QVariant(1.0) << QVariant(0) << QVariant(0);
    // State 2 is Qt::PartiallyChecked. The next row shows that a check box whose Value is Null
    // reads as 0, not as the default.
    QTest::newRow("grayed check box") << QVariant("Assistenz") << QVariant() << QVariant(2u);
    QTest::newRow("check box without value") << QVariant("Name") << QVariant() << QVariant(0u);
    QTest::newRow("pick list reads its memo")
        << QVariant("Zahlungsart") << QVariant() << QVariant("Bar\nÜberweisung");
    QTest::newRow("language override")
        << QVariant("Eroeffnungssatz") << QVariant() << QVariant("Sehr geehrte <Anrede>");
    // Spliced into the SQL text, this key would match all rows and return some option's value.
    // Getting the default back shows that it is compared as a plain name.
    QTest::newRow("name with SQL") << QVariant("x' OR '1'='1") << QVariant("d") << QVariant("d");
}

void TstOptions::option()
{
    QFETCH(QVariant, key);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, value);
    const QVariant result = O->Option(key, defaultValue);
    QCOMPARE(result, value);
    // The query and field used for the lookup must be released when the call returns, also when
    // the default was given.
    QVERIFY(!O->OptionQuery());
    QVERIFY(!O->ValueField());
}

void TstOptions::setOption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QVariant>("storedValue");
    // Integer input is clamped to the limits: 15 becomes Max 12, and 0 in the next row becomes Min
    // 1.
    QTest::newRow("above Max") << "Rhythmus"
                               << "15"
                               << "12" << QVariant("12");
    QTest::newRow("below Min") << "Rhythmus"
                               << "0"
                               << "1" << QVariant("1");
    QTest::newRow("within") << "Rhythmus"
                            << "6"
                            << "6" << QVariant("6");
    // Text that is no integer falls back to Min, then to Max if there is no Min, then to Null. The
    // three rows "sechs", "" and "x" walk through these cases.
    QTest::newRow("no integer takes Min") << "Rhythmus"
                                          << "sechs"
                                          << "1" << QVariant("1");
    QTest::newRow("no integer, only Max") << "Obergrenze"
                                          << ""
                                          << "10" << QVariant("10");
    QTest::newRow("no integer, no limits stores Null") << "Frei"
                                                       << "x"
                                                       << "" << QVariant();
    QTest::newRow("no limits") << "Frei"
                               << "-3"
                               << "-3" << QVariant("-3");
    QTest::newRow("float in the user's notation") << "Preis"
                                                  << "1234,5"
                                                  << "1.234,50" << QVariant("1.234,50");
    QTest::newRow("float that is no number") << "Preis"
                                             << "viel"
                                             << "0,00" << QVariant("0,00");
    QTest::newRow("text verbatim") << "Kurzabsender"
                                   << "'; DROP TABLE Optionen; --"
                                   << "'; DROP TABLE Optionen; --" << QVariant("'; DROP TABLE Optionen; --");
    // SetOption hands the input back but adds no row: stored() finds nothing, and setOption()
    // still counts 11 options.
    QTest::newRow("missing option stores nothing") << "Nichts"
                                                   << "v"
                                                   << "v" << QVariant();
}

void TstOptions::setOption()
{
    QFETCH(QString, name);
    QFETCH(QString, input);
    QFETCH(QString, result);
    QFETCH(QVariant, storedValue);
    QCOMPARE(O->SetOption(name, input), result);
    const QVariant value = stored(name);
    // Null is compared first, because toString() turns Null into an empty text and would hide the
    // difference.
    QCOMPARE(value.isNull(), storedValue.isNull());
    if (!storedValue.isNull())
        QCOMPARE(value.toString(), storedValue.toString());
    QVERIFY(!O->OptionQuery());
    // init() inserts 11 options, so the count shows that no input added or removed a row, nor
    // dropped the table.
    QCOMPARE(F->PracticeScalar(QStringLiteral("SELECT Count(*) FROM Optionen")).toInt(), 11);
}

void TstOptions::languageOverrideIsReadAndWritten()
{
    // The list is joined with line feeds into one Memo. As option 6 has a language override, the
    // write goes there and the practice row keeps "Praxis".
    O->SetOption(QStringLiteral("Eroeffnungssatz"),
                 QStringList{QStringLiteral("Guten Tag"), QStringLiteral("<Name>")});
    QCOMPARE(
        F->LanguageScalar(QStringLiteral("SELECT Memo FROM Optionsangaben WHERE OptionsID=6")).toString(),
        QStringLiteral("Guten Tag\n<Name>"));
    QCOMPARE(stored(QStringLiteral("Eroeffnungssatz"), "Memo").toString(), QStringLiteral("Praxis"));
    QCOMPARE(O->Option(6).toString(), QStringLiteral("Guten Tag\n<Name>"));
    QStringList lines;
    // Reading into a string list splits the Memo at the line feeds again, which completes the
    // round trip.
    O->ReadOption(lines, QStringLiteral("Eroeffnungssatz"));
    QCOMPARE(lines, (QStringList{QStringLiteral("Guten Tag"), QStringLiteral("<Name>")}));

    // A pick list without override keeps its lines in Memo.
    O->SetOption(QStringLiteral("Zahlungsart"), QStringList{QStringLiteral("Karte")});
    QCOMPARE(stored(QStringLiteral("Zahlungsart"), "Memo").toString(), QStringLiteral("Karte"));
    QCOMPARE(stored(QStringLiteral("Zahlungsart")).toString(), QStringLiteral("falsch"));
}

void TstOptions::readOptionIntoControls()
{
    QLineEdit edit;
    Yeno::ReadOption(*O, &edit, QStringLiteral("Kurzabsender"));
    QCOMPARE(edit.text(), QStringLiteral("Praxis"));
    QPlainTextEdit memo;
    Yeno::ReadOption(*O, &memo, QStringLiteral("Zahlungsart"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("Bar\nÜberweisung"));
    QCheckBox check;
    Yeno::ReadOption(*O, &check, QStringLiteral("Assistenz"));
    // The stored "2" must arrive as the third state, not merely as checked.
    QCOMPARE(check.checkState(), Qt::PartiallyChecked);
    QRadioButton radio;
    Yeno::ReadOption(*O, &radio, QStringLiteral("Mahnung1"));
    QVERIFY(radio.isChecked());
    // A missing option leaves the control as it was.
    edit.setText(QStringLiteral("bleibt"));
    Yeno::ReadOption(*O, &edit, QStringLiteral("Nichts"));
    QCOMPARE(edit.text(), QStringLiteral("bleibt"));
}

void TstOptions::pictureFromTheImagesFolder()
{
    QLabel image;
    QByteArray bytes;
    // The stored path does not exist, so the reader falls back to the bare file name, kopf.png, in
    // the program's Images folder, which is still empty here.
    Yeno::ReadOption(*O, &image, QStringLiteral("Briefkopf"));
    QVERIFY(image.pixmap().isNull()); // neither at its path nor in Images

    const QString folder = F->Folder.ProgramFolder() + QStringLiteral("/Images");
    QDir().mkpath(folder);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(folder + QStringLiteral("/kopf.png")));
    Yeno::ReadOption(*O, &image, QStringLiteral("Briefkopf"));
    QCOMPARE(image.pixmap().size(), QSize(4, 3));
    O->ReadOption(bytes, QStringLiteral("Briefkopf"));
    // The byte array receives the file's own bytes, here starting with the PNG signature. The P is
    // no hex digit, so the \x89 escape ends before it.
    QVERIFY(bytes.startsWith("\x89PNG"));
    QFile::remove(folder + QStringLiteral("/kopf.png"));
}

void TstOptions::movedTemplatesAreFoundAgain()
{
    const QString program = F->Folder.ProgramFolder();
    const QString templates = program + QStringLiteral("/Templates");
    const QString kept = program + QStringLiteral("/Brief.doc");
    QDir().mkpath(templates);
    // Opening for writing is enough to create the files; they stay empty, since the search goes by
    // name. Brief.doc exists twice, so a wrong replacement would show.
    for (const QString& file :
         {templates + QStringLiteral("/Rechnung.doc"), templates + QStringLiteral("/Brief.doc"), kept})
        QFile(file).open(QIODevice::WriteOnly);
    F->Practice(
        {QStringLiteral("INSERT INTO Optionen (OptionsID, OptionsgliederungsID, Name, Type, Value) VALUES "
                        "(12, 2, 'RechnungMSWord', 'TFileName', 'Rechnung.doc'), "
                        "(13, 2, 'Mahnung1MSWord', 'TFileName', 'Mahnung1.doc'), "
                        "(14, 2, 'BriefMSWord', 'TFileName', '%1')")
             .arg(kept)});
    // RechnungMSWord holds a bare name that is found in Templates and becomes a full path. The
    // other two options must keep what they have.
    O->FindTemplates(program);
    QCOMPARE(O->Option(QStringLiteral("RechnungMSWord"), QString()).toString(),
             templates + QStringLiteral("/Rechnung.doc"));
    // No such file beside the program either: left as it was.
    QCOMPARE(O->Option(QStringLiteral("Mahnung1MSWord"), QString()).toString(),
             QStringLiteral("Mahnung1.doc"));
    // A file that exists is not replaced by a template of the same name.
    QCOMPARE(O->Option(QStringLiteral("BriefMSWord"), QString()).toString(), kept);
    QDir(templates).removeRecursively();
    QFile::remove(kept);
}

// The tests create widgets and pixmaps, which need a full GUI application object.
QTEST_MAIN(TstOptions)
#include "tst_dmyenooptions.moc"
