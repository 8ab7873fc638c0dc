// The database files: the built data folder against the table list of the program's
// documentation, the identity rows, the workgroup file, the constraints of the schema, and the
// data builder's checks and its care for a practice file that holds patients.

#include "data/databaseerror.h"
#include "data/schema.h"
#include "data/workgroup.h"
#include "databuilder/contenterror.h"
#include "databuilder/databuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>

using K = Yeno::Schema::TDatabaseKind;
using Yeno::Workgroup::TCheck;

// QtTest carries column values as QVariant, so the enum must be known to the meta-type system
// before workgroup_data() declares a column of it. The macro has to stand outside every namespace,
// which is why it comes before the unnamed one.
Q_DECLARE_METATYPE(TCheck)

namespace {

// The folder is fixed when the test is compiled. Tests open its files read-only or work on a copy,
// so that one run leaves the built data as the next run expects it.
const QString Built = QStringLiteral(YENO_BUILT_DATA_DIR);

// Every table and column of the three files as the documentation lists them, with the kind of
// value each holds: i integer (keys, int32, int16, yes/no), r real (float, date/time),
// t text (text, memo), b blob.
struct TExpectedTable {
    // The path is relative to the built folder, including the language folder, and also serves as
    // the key by which builtFilesHoldNoOtherTables() groups the entries.
    const char* File;
    const char* Table;
    // Pairs of name and type letter in the order of the columns, separated by a comma and one
    // space. builtTables() splits at exactly that separator, so literals continued on a second
    // line must keep it at the join.
    const char* Columns;
};

// The three database files carry the same identity table, so its columns are written once and used
// by three entries below.
const char* const IdentityColumns =
    "Version t, Bezeichnung t, LangID i, Sprache t, Uebersetzer t, Adressformat t";

// Two tests read this list. builtTables() finds a listed table that is missing or has other
// columns; builtFilesHoldNoOtherTables() finds a table that is not listed. A change of the schema
// therefore needs its counterpart here, with a new column at its true position.
const TExpectedTable ExpectedTables[] = {
    {"YenoData.mdb", "ZuvSysDB", IdentityColumns},
    {"YenoData.mdb", "Patienten",
     "PatientenID i, Anrede t, Briefanrede t, Vorname t, Zweitname t, Nachname t, Geburtsdatum r, "
     "Geschlecht i, Strasse t, Adresszusatz t, Postleitzahl t, Wohnort t, Bundesland t, Land t, "
     "TelefonPrivat t, TelefonGeschaeftlich t, TelefonMobil t, TelefaxPrivat t, TelefaxGeschaeftlich t, "
     "emailAdresse t, Krankenkasse t, KrankenkasseVersNr t, KrankenkasseVersGruppe t, "
     "KrankenkasseTextfeld1 t, KrankenkasseTextfeld2 t, KrankenkasseNotizen t, SonstigesTextfeld1 t, "
     "SonstigesTextfeld2 t, SonstigesTextfeld3 t, SonstigesTextfeld4 t, SonstigesNotizen t, "
     "Abrechnungsfaktor r"},
    {"YenoData.mdb", "Einzeltermine",
     "EinzelterminID i, PatientenID i, BeginnDatum r, BeginnUhrzeit r, EndDatum r, EndUhrzeit r, Farbe i, "
     "Flag i, Notiz t, Referenziert i"},
    {"YenoData.mdb", "Befragungen", "BefragungsID i, EinzelterminID i, Beschreibung t, SymptomIDList b"},
    {"YenoData.mdb", "Befragungsbefunde", "BefragungsID i, RubrikID i, Befund t"},
    {"YenoData.mdb", "Behandlungen", "BehandlungsID i, EinzelterminID i, Beschreibung t"},
    {"YenoData.mdb", "BehandlungsInformationen", "BehandlungsID i, RubrikID i, Information t"},
    {"YenoData.mdb", "Behandlungspunkte", "BehandlungsID i, PunktID i, Status i"},
    {"YenoData.mdb", "Patientenauswahlen", "Auswahl i, PatientenID i"},
    {"YenoData.mdb", "Rechnungen",
     "RechnungsID i, PatientenID i, Rechnungsnummer t, Rechnungsdatum r, Druckdatum r, Zahlungsdatum r, "
     "Zahlungsart t, Betrag r, MwSt r, Anzahlung r, DatumErsteMahnung r, DatumZweiteMahnung r, "
     "DatumDritteMahnung r, Notiz t"},
    {"YenoData.mdb", "Rechnungspositionen",
     "PositionsID i, RechnungsID i, PatientenID i, BefragungsID i, BehandlungsID i, EinzelterminID i, "
     "KostenartengliederungsID i, Datum r, Verweis t, Beschreibung t, Faktor r, Einheit t, Betrag r, MwSt r"},
    {"YenoData.mdb", "Optionen",
     "OptionsID i, OptionsgliederungsID i, Name t, Type t, Format t, Min i, Max i, Value t, Memo t, "
     "Bezeichnung t, Hinweis t, Left i, Top i, Width i, Height i"},
    {"YenoData.mdb", "Optionsgliederung", "OptionsgliederungsID i, ParentID i, Option i"},
    {"YenoData.mdb", "Symptomgliederung",
     "SymptomgliederungsID i, ParentID i, Symptom i, Bedeutung i, TCMIDList t, Westlich i"},
    {"YenoData.mdb", "TCMBegriffsgliederung",
     "TCMBegriffsgliederungsID i, ParentID i, TCMBegriff i, Bedeutung i, SymptomIDList t, Notiz t"},
    {"YenoData.mdb", "TCMBegriffsrelationen", "TCMBegriffsgliederungsID i, ParentID i"},
    {"YenoData.mdb", "SymptomTCMBegriffe", "SymptomID i, TCMBegriffsID i"},
    {"YenoData.mdb", "Akupunkturpunkte",
     "PunktID i, ParentID i, Punkt i, ImageIndex i, OverlayIndex i, Reihenfolge i, Notiz t"},
    {"YenoData.mdb", "AkupunkturpunktTCMBegriffe", "PunktID i, TCMBegriffsID i"},
    {"YenoData.mdb", "TCMBegriffsbehandlungspunkte", "TCMBegriffsID i, PunktID i"},
    {"YenoData.mdb", "Akupunkturtafeln", "AkupunkturtafelID i, BildID i"},
    {"YenoData.mdb", "Akupunkturtafelpunkte",
     "AkupunkturtafelID i, PunktID i, PunktX i, PunktY i, TextX i, TextY i, PunktCol i"},
    {"YenoData.mdb", "Akupunkturpunktauswahl", "PunktID i"},
    {"YenoData.mdb", "Hilfegliederung", "HilfegliederungsID i, ParentID i, URL t"},
    {"YenoData.mdb", "TCMTheoriegliederung", "TCMTheoriegliederungsID i, ParentID i, URL t"},
    {"YenoData.mdb", "Inhaltsstand", "Revision i"},
    {"Deutsch/YenoLng.mdb", "ZuvSysDB", IdentityColumns},
    {"Deutsch/YenoLng.mdb", "Komponenten", "Component t, Caption t, Hint t, Programmhinweis t"},
    {"Deutsch/YenoLng.mdb", "Texte", "ResourceIdent t, ResourceString t, Text t, ResourceType i"},
    {"Deutsch/YenoLng.mdb", "Symptomgliederungsangaben", "SymptomgliederungsID i, Text t"},
    {"Deutsch/YenoLng.mdb", "TCMBegriffsgliederungsangaben",
     "TCMBegriffsgliederungsID i, Text t, Ursachen t, Therapiehinweise t"},
    {"Deutsch/YenoLng.mdb", "Akupunkturpunktangaben",
     "PunktID i, Kodierung t, Name t, Lage t, Funktion t, Indikation t, Nadelung t, Qualifikation t, "
     "Erlaeuterung t"},
    {"Deutsch/YenoLng.mdb", "Hilfegliederungsangaben", "HilfegliederungsID i, Text t"},
    {"Deutsch/YenoLng.mdb", "TCMTheoriegliederungsangaben", "TCMTheoriegliederungsID i, Text t"},
    {"Deutsch/YenoLng.mdb", "Optionsgliederungsangaben", "OptionsgliederungsID i, Text t"},
    {"Deutsch/YenoLng.mdb", "Optionsangaben", "OptionsID i, Value t, Memo t"},
    {"Deutsch/YenoLng.mdb", "Befunde", "RubrikID i, Rubrik t, Befund t"},
    {"Deutsch/YenoLng.mdb", "Informationen", "RubrikID i, Rubrik t, Information t"},
    {"Deutsch/YenoLng.mdb", "Kostenarten",
     "KostenartID i, KostenartengliederungsID i, KostenartTyp t, Verweis t, Beschreibung t, Faktor r, "
     "Einheit t, Betrag r, Geschuetzt i"},
    {"Deutsch/YenoLng.mdb", "Kostenartengliederung",
     "KostenartengliederungsID i, ParentID i, KategorieID i, Text t"},
    {"Deutsch/YenoLng.mdb", "Kostenartenkategorien",
     "KategorieID i, Datum i, Verweisbezeichner t, Beschreibungsbezeichner t, Faktorbezeichner t, Einheiten "
     "t, "
     "MwSt r"},
    {"Deutsch/YenoLng.mdb", "Hinweise", "HinweisID i, Titel t, Hinweis t"},
    {"Deutsch/YenoLng.mdb", "Hinweisthemen", "ThemaID i, HinweisID i, Thema t"},
    {"YenoPicture.mdb", "ZuvSysDB", IdentityColumns},
    {"YenoPicture.mdb", "Bilder", "BildID i, ParentID i, Bild b"},
};

// Only the beginning of the declared type is compared, in upper case. A type outside the four
// comes back with a question mark, for example VARCHAR(20) as "?VARCHAR(20)", so the comparison
// fails and shows what was declared. INT is not taken for INTEGER.
QString TypeLetter(const QString& declared)
{
    const QString type = declared.toUpper();
    if (type.startsWith(QLatin1String("INTEGER")))
        return QStringLiteral("i");
    if (type.startsWith(QLatin1String("REAL")))
        return QStringLiteral("r");
    if (type.startsWith(QLatin1String("TEXT")))
        return QStringLiteral("t");
    if (type.startsWith(QLatin1String("BLOB")))
        return QStringLiteral("b");
    return QStringLiteral("?") + declared;
}

// A connection for one test step, removed again when it goes.
class TDb {
public:
    // The counter gives every object a connection name of its own, so several can be open side by
    // side, as in workgroupKeepsNoPassword(). Opening does not fail the test here; the result is
    // kept for IsOpen().
    explicit TDb(const QString& path, bool readOnly = false)
        : FName(QStringLiteral("tst_schema_%1").arg(++Counter()))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(path);
        // Connect options take effect at opening and so have to be set before it. Opened
        // read-only, a missing file is an error; without the option SQLite would create an empty
        // database at that path.
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        FOpen = db.open();
    }
    // Queries and handles taken from Db() must be gone before this runs, or Qt warns that the
    // connection is still in use. In the tests they are declared after their TDb, and C++ destroys
    // them first.
    ~TDb()
    {
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    // A copy would share the connection name, and the first of the two to go would remove the
    // connection under the other.
    TDb(const TDb&) = delete;
    TDb& operator=(const TDb&) = delete;

    bool IsOpen() const { return FOpen; }
    // Each call looks the connection up by name; false keeps it from being opened here if the
    // constructor could not open it.
    QSqlDatabase Db() const { return QSqlDatabase::database(FName, false); }

    // Runs a statement; false when the database refuses it.
    bool Exec(const QString& sql, QString* error = nullptr) const
    {
        // The error text is overwritten on success too, so a string used for several statements
        // does not keep the message of an earlier one.
        QSqlQuery query(Db());
        const bool ok = query.exec(sql);
        if (error)
            *error = query.lastError().text();
        return ok;
    }
    // The first column of the first row, or an invalid variant.
    QVariant Value(const QString& sql) const
    {
        // A failed statement and a result without rows look alike to the caller: both give the
        // invalid variant. The query is local, so no statement stays active on the file when the
        // value is returned.
        QSqlQuery query(Db());
        if (!query.exec(sql) || !query.next())
            return {};
        return query.value(0);
    }

private:
    // The number lives in a function-level static, shared by all objects and never reset, so a
    // name is not used twice within one run of the program.
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }
    // The name is kept instead of a QSqlDatabase member, because a member would still hold the
    // connection while the destructor body removes it.
    QString FName;
    bool FOpen = false;
};

// A small content folder that builds; each builder case breaks one file of it.
const std::map<QString, QString> FixtureFiles = {
    {"practice/Optionsgliederung.tsv", "OptionsgliederungsID\tParentID\tOption\n1\t\\N\t1\n"},
    {"language/Deutsch/Optionsgliederungsangaben.tsv", "OptionsgliederungsID\tText\n1\tSeite\n"},
    {"practice/TCMBegriffsgliederung.tsv",
     "TCMBegriffsgliederungsID\tParentID\tTCMBegriff\tBedeutung\n30\t\\N\t0\t0\n3001\t30\t1\t1\n"},
    {"language/Deutsch/TCMBegriffsgliederungsangaben.tsv",
     "TCMBegriffsgliederungsID\tText\n30\tHerz\n3001\tHerz-Qi-Mangel\n"},
    {"practice/Symptomgliederung.tsv", "SymptomgliederungsID\tParentID\tSymptom\tBedeutung\tTCMIDList\n1\t\\N"
                                       "\t0\t0\t\\N\n1001\t1\t1\t0\t3001\\r\n"},
    {"language/Deutsch/Symptomgliederungsangaben.tsv",
     "SymptomgliederungsID\tText\n1\tAllgemein\n1001\tMüdigkeit\n"},
    {"practice/SymptomTCMBegriffe.tsv", "SymptomID\tTCMBegriffsID\n1001\t3001\n"},
    {"practice/Akupunkturpunkte.tsv", "PunktID\tParentID\tPunkt\n1\t\\N\t0\n27\t1\t1\n29\t1\t1\n"},
    {"language/Deutsch/Akupunkturpunktangaben.tsv",
     "PunktID\tKodierung\tName\n1\tLunge (Lu)\tLungen-Leitbahn\n27\tLu 7\tLieque\n29\tLu 9\tTaiyuan\n"},
    {"practice/AkupunkturpunktTCMBegriffe.tsv", "PunktID\tTCMBegriffsID\n27\t3001\n"},
    {"language/Deutsch/ZuvSysDB.tsv", "LangID\tSprache\n7\tDeutsch\n"},
};

// Missing folders on the way to the file are created, and old content is replaced. The check
// inside leaves only this function when it fails; the test is marked as failed but goes on. The
// file is closed on return, so the next reader sees the whole text.
void WriteFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

void WriteFixture(const QString& root)
{
    for (const auto& [relative, text] : FixtureFiles)
        WriteFile(QDir(root).filePath(relative), text);
}

// Replaces Old by New in a content file; an empty Old appends New (or creates the file).
void Patch(const QString& root, const QString& relative, const QString& oldText, const QString& newText)
{
    // A file that cannot be opened counts as empty text. With an empty old text this creates the
    // file, as the cases for Texte.tsv need, since the fixture has none.
    const QString path = QDir(root).filePath(relative);
    QFile file(path);
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    // Closed before WriteFile() opens the same path again for writing.
    file.close();
    if (oldText.isEmpty()) {
        text += newText;
    } else {
        // Without this check a case whose old text no longer occurs in the fixture would run on
        // unbroken content and fail later with a misleading message.
        QVERIFY2(text.contains(oldText), qPrintable(relative + QStringLiteral(" lacks ") + oldText));
        // Every occurrence is replaced, so the old text must be long enough to fit one place. The
        // cases take neighbouring fields along for this, such as "29\t1\t1" instead of a single 1.
        text.replace(oldText, newText);
    }
    WriteFile(path, text);
}

// A chart on the fixture: base picture 10 and one layer 11, both 40 x 30 pixels, with
// both fixture points placed; beside them a smaller picture and a file that is no JPEG.
void WriteChartFixture(const QString& root)
{
    // The chart needs the points, so the plain fixture comes first. Both points 27 and 29 must be
    // placed, since a chart catalog that leaves a point on no chart is refused.
    WriteFixture(root);
    const QDir pictures(QDir(root).filePath(QStringLiteral("picture")));
    QDir().mkpath(pictures.path());
    for (const auto& [name, size] : {std::pair{"a.jpg", QSize(40, 30)}, std::pair{"b.jpg", QSize(40, 30)},
                                     std::pair{"small.jpg", QSize(20, 30)}}) {
        // Real JPEG files are written because the builder reads the pixel size of the pictures.
        // The two of 40 x 30 fit on each other; the one of 20 x 30 serves the case of a layer with
        // another size.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(pictures.filePath(QLatin1String(name)), "JPEG"));
    }
    // Neither this file nor small.jpg is named in Bilder.tsv, so they do not disturb the sound
    // fixture until a case patches their name in.
    WriteFile(pictures.filePath(QStringLiteral("text.jpg")), QStringLiteral("no picture"));
    WriteFile(pictures.filePath(QStringLiteral("Bilder.tsv")),
              QStringLiteral("BildID\tParentID\tBild\n10\t\\N\ta.jpg\n11\t10\tb.jpg\n"));
    WriteFile(QDir(root).filePath(QStringLiteral("practice/Akupunkturtafeln.tsv")),
              QStringLiteral("AkupunkturtafelID\tBildID\n1\t10\n"));
    WriteFile(QDir(root).filePath(QStringLiteral("practice/Akupunkturtafelpunkte.tsv")),
              QStringLiteral("AkupunkturtafelID\tPunktID\tPunktX\tPunktY\tTextX\tTextY\tPunktCol\n"
                             "1\t27\t5\t5\t20\t5\t255\n1\t29\t10\t20\t30\t20\t255\n"));
}

} // namespace

// The tests fall into three groups. The first reads the built data folder and compares it with the
// expectations listed in this file; the second creates files in a temporary folder and tries the
// schema and the workgroup accounts; the third writes a small content folder, breaks or changes
// it, and watches the data builder. A slot ending in _data fills the table from which QtTest runs
// the slot of the same name once per row.
class TstSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void builtTables_data();
    void builtTables();
    void builtFilesHoldNoOtherTables();
    void identity_data();
    void identity();
    void shippedContent_data();
    void shippedContent();
    void workgroup_data();
    void workgroup();
    void workgroupKeepsNoPassword();
    void pbkdf2_data();
    void pbkdf2();
    void constraints_data();
    void constraints();
    void guardedReferences_data();
    void guardedReferences();
    void createFailsWhole();
    void builderRejects_data();
    void builderRejects();
    void chartLayersFromRenderedFolder();
    void secondRunKeepsPatients_data();
    void secondRunKeepsPatients();
    void failedBuildChangesNothing();
    void glossary_data();
    void glossary();
    void pregnancyWarnings_data();
    void pregnancyWarnings();
};

namespace {

// What a content check says: empty when it accepts, else "file:line: message".
QString CheckResult(const QString& content)
{
    // Only the content error is caught. Any other exception passes through and fails the test
    // instead of being taken for a finding about the content.
    try {
        Yeno::DataBuilder::CheckContent(content);
    } catch (const Yeno::DataBuilder::EContentError& error) {
        return error.Text();
    }
    return {};
}

// Passes when the check accepts and none is expected, or refuses with the expected text.
void VerifyResult(const QString& result, const QString& expected)
{
    // The expected text need only be the beginning of the result. It starts with file and line, so
    // a case still pins the place of the error while it may leave out the rest of the message.
    if (expected.isEmpty())
        QVERIFY2(result.isEmpty(), qPrintable(result));
    else
        QVERIFY2(result.startsWith(expected), qPrintable(result));
}

// The right column holds the banned variants in backticks, separated by commas; a star at the end
// lets the variant also begin a longer word. The table under the other heading has the same form
// and names Lieque, which the fixture contains: a reader that did not stop at the end of the
// glossary section would refuse sound content.
const QString Glossary =
    QStringLiteral("# Content\n\n## Glossary\n\n| We write | not |\n|---|---|\n"
                   "| Leitbahn | `Meridian*` |\n| Yangwei Mai | `Yang-Wei`, `Yang Wei` |\n"
                   "| Feuchte Hitze | `feuchte Hitze` |\n\n## Other\n\n| a | `Lieque` |\n");

} // namespace

// File and table go into the row's name because ZuvSysDB occurs in all three files; the table
// alone would not tell which one failed.
void TstSchema::builtTables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    for (const TExpectedTable& expected : ExpectedTables) {
        QTest::addRow("%s %s", expected.File, expected.Table)
            << QString::fromLatin1(expected.File) << QString::fromLatin1(expected.Table)
            << QString::fromLatin1(expected.Columns);
    }
}

// Each entry of the list is compared with what SQLite itself reports about the table, including
// the order of the columns.
void TstSchema::builtTables()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, columns);
    TDb db(QDir(Built).filePath(file), true);
    QVERIFY(db.IsOpen());
    QSqlQuery query(db.Db());
    // In the result column 1 is the name and column 2 the declared type. For a table that does not
    // exist SQLite returns no rows instead of an error, so it shows up as an empty list in the
    // comparison.
    QVERIFY(query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)));
    QStringList actual;
    while (query.next())
        actual.append(query.value(1).toString() + QLatin1Char(' ') + TypeLetter(query.value(2).toString()));
    QCOMPARE(actual, columns.split(QStringLiteral(", ")));
}

void TstSchema::builtFilesHoldNoOtherTables()
{
    // The flat list is regrouped by file, so each database is opened once and its tables are
    // compared as a whole.
    std::map<QString, QStringList> expected;
    for (const TExpectedTable& table : ExpectedTables)
        expected[QString::fromLatin1(table.File)].append(QString::fromLatin1(table.Table));
    // The reference is not const because the expected names are sorted in place further down.
    for (auto& [file, tables] : expected) {
        TDb db(QDir(Built).filePath(file), true);
        QSqlQuery query(db.Db());
        // Names beginning with sqlite_ belong to SQLite, such as sqlite_sequence, which it adds by
        // itself when a table uses AUTOINCREMENT.
        QVERIFY(query.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")));
        QStringList actual;
        while (query.next())
            actual.append(query.value(0).toString());
        // The catalog returns tables in no promised order, and the list above follows the
        // documentation, so both sides are sorted before they are compared.
        actual.sort();
        tables.sort();
        QCOMPARE(actual, tables);
    }
}

// An invalid variant stands for a column that must be NULL. Only the German file names a language;
// the practice, picture and workgroup files leave both columns empty.
void TstSchema::identity_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("bezeichnung");
    QTest::addColumn<QVariant>("langId");
    QTest::addColumn<QVariant>("sprache");
    QTest::newRow("practice") << "YenoData.mdb"
                              << "YENODATA.MDB" << QVariant() << QVariant();
    QTest::newRow("picture") << "YenoPicture.mdb"
                             << "YENOPICTURE.MDB" << QVariant() << QVariant();
    QTest::newRow("German") << "Deutsch/YenoLng.mdb"
                            << "YENOLNG.MDB" << QVariant(7) << QVariant("Deutsch");
    QTest::newRow("workgroup") << "System.mdw"
                               << "SYSTEM.MDW" << QVariant() << QVariant();
}

void TstSchema::identity()
{
    QFETCH(QString, file);
    QFETCH(QString, bezeichnung);
    QFETCH(QVariant, langId);
    QFETCH(QVariant, sprache);
    TDb db(QDir(Built).filePath(file), true);
    // The query below looks at the first row alone, so a second identity row would go unnoticed
    // without this count.
    QCOMPARE(db.Value(QStringLiteral("SELECT count(*) FROM ZuvSysDB")).toInt(), 1);
    QSqlQuery query(db.Db());
    QVERIFY(query.exec(QStringLiteral("SELECT Version, Bezeichnung, LangID, Sprache FROM ZuvSysDB")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("3.1"));
    QCOMPARE(query.value(1).toString(), bezeichnung);
    // NULL is compared separately because the integer of a NULL is 0: the comparison that follows
    // could not tell an empty LangID from a stored 0.
    QCOMPARE(query.value(2).isNull(), langId.isNull());
    QCOMPARE(query.value(2).toInt(), langId.toInt());
    QCOMPARE(query.value(3).toString(), sprache.toString());
    // The workgroup file ends in .mdw and is left out here; the schema revision is expected of the
    // three database files.
    if (file.endsWith(QLatin1String(".mdb"))) {
        QCOMPARE(db.Value(QStringLiteral("PRAGMA user_version")).toInt(), Yeno::Schema::Revision);
        // The shipped files carry no journal of their own: the program chooses its journal mode.
        QCOMPARE(db.Value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    }
}

// What other parts of the program rely on in the shipped rows. Runs on the German file with the
// practice file attached as p.
void TstSchema::shippedContent_data()
{
    // Each row is a query that yields one value and the value it must give. Tables without a
    // prefix belong to the German language file, those with p. to the practice file. A count is
    // mostly paired with the number of IDs or names asked for, so one missing row is enough to
    // fail.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("expected");
    // The names are what is looked up, so an option renamed in the content fails here. The
    // expected count is taken from the length of this list; adding a name needs no second change.
    const QStringList namedOptions = {"Rhythmus",
                                      "Tagesanfang",
                                      "Waehrung",
                                      "Waehrungsformat",
                                      "Assistenz",
                                      "AngezeigteTage",
                                      "Zahlungsart",
                                      "Diagnose",
                                      "Therapie",
                                      "PatientendatenAnrede",
                                      "Krankenkasse",
                                      "Versicherungsgruppe",
                                      "PatientendatenKrankenkasseTextfeld1",
                                      "PatientendatenKrankenkasseTextfeld2",
                                      "PatientendatenSonstigesTextfeld1",
                                      "PatientendatenSonstigesTextfeld2",
                                      "PatientendatenSonstigesTextfeld3",
                                      "PatientendatenSonstigesTextfeld4",
                                      "PatientendatenMSWord",
                                      "PatientendatenEMail",
                                      "PatientendatenEMailBetreff",
                                      "TermineMSWord",
                                      "TermineEMail",
                                      "TermineEMailBetreff",
                                      "RechnungMSWord",
                                      "RechnungspositionenMSWord",
                                      "Mahnung1MSWord",
                                      "Mahnung2MSWord",
                                      "Mahnung3MSWord",
                                      "Briefkopf",
                                      "Kurzabsender",
                                      "Absender",
                                      "Links",
                                      "Mitte",
                                      "Rechts",
                                      "Eroeffnungssatz",
                                      "Abschlusssatz",
                                      "Mahnung1",
                                      "Mahnung2",
                                      "Mahnung3",
                                      "Name",
                                      "Lage",
                                      "Indikation",
                                      "Funktion",
                                      "Qualifikation",
                                      "Erlaeuterung",
                                      "Nadelung",
                                      "Notiz"};
    // Option names are unique in the schema regardless of case, so the count reaches the length of
    // the list only when every name is present.
    QTest::newRow("named options") << QStringLiteral("SELECT count(*) FROM p.Optionen WHERE Name IN ('%1')")
                                          .arg(namedOptions.join(QStringLiteral("', '")))
                                   << QVariant(int(namedOptions.size()));
    QTest::newRow("calendar options are integer edits")
        << "SELECT count(*) FROM p.Optionen WHERE Name IN ('Rhythmus', 'Tagesanfang') AND Type = 'TEdit' "
           "AND Format = 'Integer'"
        << QVariant(2);
    // Seven of the names above end in MSWord: one for patient data, one for appointments, two for
    // invoices and three for reminders. A further option ending this way changes the number.
    QTest::newRow("document options are file names")
        << "SELECT count(*) FROM p.Optionen WHERE Name LIKE '%MSWord' AND Type = 'TFileName'" << QVariant(7);
    // ID and Option are joined into one text, so a single comparison covers the three rows. 1
    // marks a page and 0 a group; the inner query sorts by ID to keep the text in a fixed order.
    QTest::newRow("page 14 and groups 20, 25") << "SELECT group_concat(OptionsgliederungsID || ':' || "
                                                  "Option) FROM (SELECT * FROM p.Optionsgliederung "
                                                  "WHERE OptionsgliederungsID IN (14, 20, 25) ORDER BY 1)"
                                               << QVariant("14:1,20:0,25:0");
    // Counting distinct parents gives 2 only if both groups have at least one page, however many
    // pages they hold.
    QTest::newRow("pages under 20 and 25") << "SELECT count(DISTINCT ParentID) FROM p.Optionsgliederung "
                                              "WHERE ParentID IN (20, 25) AND Option = 1"
                                           << QVariant(2);
    // The query looks for exceptions: any option on a page under group 20 that is not a TEdit
    // raises the count above 0.
    QTest::newRow("practice data single-line edits")
        << "SELECT count(*) FROM p.Optionen o JOIN p.Optionsgliederung g ON g.OptionsgliederungsID = "
           "o.OptionsgliederungsID WHERE g.ParentID = 20 AND o.Type <> 'TEdit'"
        << QVariant(0);
    // Options of page 14 without a row in the language file are counted, so a new option there
    // must also get its entry in Optionsangaben.
    QTest::newRow("page 14 values per language")
        << "SELECT count(*) FROM p.Optionen o WHERE o.OptionsgliederungsID = 14 AND NOT EXISTS "
           "(SELECT 1 FROM Optionsangaben a WHERE a.OptionsID = o.OptionsID)"
        << QVariant(0);
    // The IDs are fixed and TCMBegriff must be 0, so an ID that has become a diagnosis is not
    // counted.
    QTest::newRow("ten function circles")
        << "SELECT count(*) FROM p.TCMBegriffsgliederung WHERE TCMBegriffsgliederungsID IN "
           "(30, 63, 47, 70, 39, 23, 55, 18, 14, 27) AND TCMBegriff = 0"
        << QVariant(10);
    // The same ten IDs are now looked up as parents. Ten distinct parents mean that each circle
    // has one diagnosis or more below it.
    QTest::newRow("every circle has diagnoses")
        << "SELECT count(DISTINCT ParentID) FROM p.TCMBegriffsgliederung WHERE TCMBegriff = 1 AND ParentID "
           "IN "
           "(30, 63, 47, 70, 39, 23, 55, 18, 14, 27)"
        << QVariant(10);
    // The 24 IDs are asked for one by one, so renumbering a help page fails here even if the
    // number of pages stays the same.
    QTest::newRow("help contexts")
        << "SELECT count(*) FROM p.Hilfegliederung WHERE HilfegliederungsID IN (119, 126, 127, 231, 232, "
           "233, "
           "234, 236, 237, 239, 240, 241, 248, 265, 266, 267, 268, 269, 306, 307, 318, 319, 320, 321)"
        << QVariant(24);
    QTest::newRow("theory chapters")
        << "SELECT count(*) FROM p.TCMTheoriegliederung WHERE TCMTheoriegliederungsID IN (2, 240, 301, 411)"
        << QVariant(4);
    // Practice files in use receive the catalogs by this stamp.
    QTest::newRow("content revision stamped")
        << "SELECT count(*) FROM p.Inhaltsstand WHERE Revision >= 1" << QVariant(1);
    QTest::newRow("billing group 1")
        << "SELECT count(*) FROM Kostenartengliederung WHERE KostenartengliederungsID = 1" << QVariant(1);
    // The topic's own ID must equal that of its hint. The join yields 8 rows for the eight hints
    // only when each has such a topic.
    QTest::newRow("hints with their topics")
        << "SELECT count(*) FROM Hinweise h JOIN Hinweisthemen t ON t.ThemaID = h.HinweisID AND "
           "t.HinweisID = h.HinweisID WHERE h.HinweisID IN (2, 3, 5, 6, 7, 8, 9, 10)"
        << QVariant(8);
    // Identifier rows carry an empty ResourceString, numbered rows carry NULL. The builder cases
    // for Texte.tsv at the end of builderRejects_data()'s catalog rows refuse a mix-up of the two.
    QTest::newRow("reminder identifiers")
        << "SELECT count(*) FROM Texte WHERE ResourceIdent IN ('Mahnung', '1. Mahnung', '2. Mahnung', "
           "'3. Mahnung') AND ResourceString = ''"
        << QVariant(4);
    QTest::newRow("Erlaeuterung spelled")
        << "SELECT Text FROM Texte WHERE ResourceIdent = 'Erlaeuterung'" << QVariant("Erläuterung");
    // The pattern matches an identifier with at least one character that is no digit; negated, it
    // keeps purely numeric ones. "19" is counted and "1. Mahnung" is not. Adding or removing a
    // numbered text changes the 117.
    QTest::newRow("numbered texts")
        << "SELECT count(*) FROM Texte WHERE ResourceString IS NULL AND ResourceIdent NOT GLOB '*[^0-9]*'"
        << QVariant(117);
    QTest::newRow("text 19 built in")
        << "SELECT Text FROM Texte WHERE ResourceIdent = '19'" << QVariant("Patient löschen?");
    // A placeholder such as <Nachname> must not map onto a numbered text's number.
    QTest::newRow("numbered texts out of reverse lookup")
        << "SELECT count(*) FROM Texte WHERE ResourceString = '' AND ResourceIdent NOT GLOB '*[^0-9]*'"
        << QVariant(0);
    // The comparison inside the query gives 1 or 0, so the number of rows may change with the
    // content as long as one remains.
    QTest::newRow("report parameters")
        << "SELECT count(*) > 0 FROM Texte WHERE ResourceType = 1" << QVariant(1);
    QTest::newRow("finding categories") << "SELECT count(*) > 0 FROM Befunde" << QVariant(1);
    QTest::newRow("information categories") << "SELECT count(*) > 0 FROM Informationen" << QVariant(1);
    QTest::newRow("address format") << "SELECT Adressformat LIKE '%<Nachname>%' FROM ZuvSysDB" << QVariant(1);
}

void TstSchema::shippedContent()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, expected);
    // The language file is the main database of the connection, because the queries name its
    // tables without a prefix.
    TDb db(QDir(Built).filePath(QStringLiteral("Deutsch/YenoLng.mdb")), true);
    QString error;
    // The practice file joins under the name p. The error text is captured because a wrong path
    // would otherwise surface only as unknown tables in the query.
    QVERIFY2(db.Exec(QStringLiteral("ATTACH DATABASE '%1' AS p")
                         .arg(QDir(Built).filePath(QStringLiteral("YenoData.mdb"))),
                     &error),
             qPrintable(error));
    QSqlQuery query(db.Db());
    QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
    QVERIFY(query.next());
    // SQLite delivers its integers in another type than the int of the table above, so both sides
    // are compared as text.
    QCOMPARE(query.value(0).toString(), expected.toString());
}

void TstSchema::workgroup_data()
{
    // The file column has three forms: a plain name is a file of the built folder, "<text>" stands
    // for a text file written by the test, and any other text in angle brackets is a statement run
    // on a copy of the shipped workgroup file.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<TCheck>("expected");
    QTest::newRow("shipped account") << "System.mdw"
                                     << "Zuv"
                                     << "MOZK" << TCheck::Ok;
    // The user name is found in any case, while the next row shows that the password must match
    // exactly.
    QTest::newRow("user name in other case") << "System.mdw"
                                             << "ZUV"
                                             << "MOZK" << TCheck::Ok;
    QTest::newRow("password in other case") << "System.mdw"
                                            << "Zuv"
                                            << "mozk" << TCheck::WrongPassword;
    QTest::newRow("empty password") << "System.mdw"
                                    << "Zuv"
                                    << "" << TCheck::WrongPassword;
    QTest::newRow("unknown user") << "System.mdw"
                                  << "Admin"
                                  << "MOZK" << TCheck::UnknownUser;
    // The practice file opens as a database like any other and must still be told apart from a
    // workgroup file. It gets the same answer as a text file or a missing one, not that of an
    // unknown user.
    QTest::newRow("a database file") << "YenoData.mdb"
                                     << "Zuv"
                                     << "MOZK" << TCheck::NotAWorkgroupFile;
    QTest::newRow("a text file") << "<text>"
                                 << "Zuv"
                                 << "MOZK" << TCheck::NotAWorkgroupFile;
    QTest::newRow("missing file") << "Fehlt.mdw"
                                  << "Zuv"
                                  << "MOZK" << TCheck::NotAWorkgroupFile;
    // Crafted accounts are refused before any hashing: a count of two billion would hold the start
    // for minutes.
    QTest::newRow("rounds above a million") << "<UPDATE Benutzer SET Iterationen = 2000000000>"
                                            << "Zuv"
                                            << "MOZK" << TCheck::InvalidAccount;
    // The lower end of the count is tried as well: zero rounds are refused as an invalid account
    // and not treated as a hash that fails to match.
    QTest::newRow("no rounds") << "<UPDATE Benutzer SET Iterationen = 0>"
                               << "Zuv"
                               << "MOZK" << TCheck::InvalidAccount;
    // SQLite can store text in a column declared for numbers, so the count has to be checked for
    // its type and not only for its range.
    QTest::newRow("rounds not a number") << "<UPDATE Benutzer SET Iterationen = 'viele'>"
                                         << "Zuv"
                                         << "MOZK" << TCheck::InvalidAccount;
    // The length of the stored hash is part of the check; one of 64 bytes makes the account
    // invalid before the password plays a role.
    QTest::newRow("hash of 64 bytes") << "<UPDATE Benutzer SET Hash = zeroblob(64)>"
                                      << "Zuv"
                                      << "MOZK" << TCheck::InvalidAccount;
    // The three rows on the salt mark the range: 4 bytes are too few, 65 too many, and 64 are
    // still accepted.
    QTest::newRow("salt of 4 bytes") << "<UPDATE Benutzer SET Salz = zeroblob(4)>"
                                     << "Zuv"
                                     << "MOZK" << TCheck::InvalidAccount;
    QTest::newRow("salt of 65 bytes") << "<UPDATE Benutzer SET Salz = zeroblob(65)>"
                                      << "Zuv"
                                      << "MOZK" << TCheck::InvalidAccount;
    // The expected answer shows that the account passed the check: with 64 bytes the salt is
    // valid, the password is hashed with it, and the result no longer fits the stored hash.
    QTest::newRow("salt of 64 bytes") << "<UPDATE Benutzer SET Salz = zeroblob(64)>"
                                      << "Zuv"
                                      << "MOZK" << TCheck::WrongPassword;
}

void TstSchema::workgroup()
{
    QFETCH(QString, file);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(TCheck, expected);
    // The built file is the default; the two branches below replace the path with one in the
    // temporary folder.
    QString path = QDir(Built).filePath(file);
    QTemporaryDir dir;
    if (file == QLatin1String("<text>")) {
        path = dir.filePath(QStringLiteral("System.mdw"));
        // The right user and password stand in this text, so a reader that accepted plain settings
        // files would be noticed.
        WriteFile(path, QStringLiteral("[Zuv]\nKennwort=MOZK\n"));
    } else if (file.startsWith(QLatin1Char('<'))) {
        // A copy of the shipped file with the account changed by the statement given.
        path = dir.filePath(QStringLiteral("System.mdw"));
        QVERIFY(QFile::copy(QDir(Built).filePath(QStringLiteral("System.mdw")), path));
        // QFile::copy takes over the permissions of the source. If the built file is
        // write-protected, its copy would be too, and the statement could not change it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        TDb db(path);
        // The text between the brackets is the statement: the first character is skipped and two
        // are taken off the length. The connection closes at the end of this block, before
        // Verify() opens the file.
        QVERIFY(db.Exec(file.mid(1, file.size() - 2)));
    }
    QCOMPARE(Yeno::Workgroup::Verify(path, user, password), expected);
}

void TstSchema::workgroupKeepsNoPassword()
{
    // Follows an account from its creation: the password must not be found in the file, it must be
    // accepted again, and the same account in a second file must get another hash.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("System.mdw"));
    Yeno::Workgroup::CreateFile(path, QStringLiteral("Praxis"), QStringLiteral("Geheimwort-42"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched rather than the table, so a copy of the password outside the
    // current rows would be found as well.
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains("Geheimwort-42"));
    // The user is given in lower case although the account was created with a capital, so this
    // also covers the search without case for a newly created file.
    QCOMPARE(Yeno::Workgroup::Verify(path, QStringLiteral("praxis"), QStringLiteral("Geheimwort-42")),
             TCheck::Ok);
    // A second file for the same account gets its own salt.
    const QString other = dir.filePath(QStringLiteral("Other.mdw"));
    Yeno::Workgroup::CreateFile(other, QStringLiteral("Praxis"), QStringLiteral("Geheimwort-42"));
    TDb a(path, true);
    TDb b(other, true);
    // User and password are the same in both files, so equal hashes would mean that the salt had
    // no part in them.
    QVERIFY(a.Value(QStringLiteral("SELECT Hash FROM Benutzer")).toByteArray() !=
            b.Value(QStringLiteral("SELECT Hash FROM Benutzer")).toByteArray());
    // Creating an account file where one exists is refused instead of replacing it.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             Yeno::Workgroup::CreateFile(path, QStringLiteral("Zuv"), QStringLiteral("x")));
}

// SHA-256 yields 32 bytes per block, so the lengths choose the path through the derivation. The 64
// bytes of the first row need two full blocks. The 40 bytes of the second need one full block and
// 8 bytes of the next, and its three rounds also run the repeated step that a single round skips.
void TstSchema::pbkdf2_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("two blocks") << QByteArray("passwd") << QByteArray("salt") << 1
                                << QByteArray::fromHex(
                                       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    QTest::newRow("iterated, cut block")
        << QByteArray("MOZK") << QByteArray("0123456789abcdef") << 3
        << QByteArray::fromHex(
               "daa8a2f60401820c6863556a674ffed3f74ba103fe2ca4e5f65092a33e4a340a06e337b3ad601a0c");
}

void TstSchema::pbkdf2()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(QByteArray, expected);
    // The wanted length comes from the expected value, so a new row needs no extra column. Both
    // sides are turned into hex to make a failure readable.
    QCOMPARE(Yeno::Workgroup::Pbkdf2Sha256(password, salt, iterations, int(expected.size())).toHex(),
             expected.toHex());
}

// The database deletes only what it is asked to, and refuses to delete an appointment that
// records are held at. Reference data is protected by keys and checks.
void TstSchema::constraints_data()
{
    // Each row runs one statement on the records seeded in constraints(). Where a check is given,
    // its query must then yield the expected text; this shows that a refused statement changed
    // nothing, or that an accepted one did what it should.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    // A patient record with records under it is refused; they stay.
    QTest::newRow("delete patient") << "DELETE FROM Patienten WHERE PatientenID = 1" << false
                                    << "SELECT count(*) FROM Einzeltermine WHERE PatientenID = 1"
                                    << "1";
    QTest::newRow("appointment with a consultation")
        << "DELETE FROM Einzeltermine WHERE EinzelterminID = 1" << false << ""
        << "";
    // Consultation 1 has a finding and an invoice position under it, and its deletion must leave
    // the finding in place.
    QTest::newRow("delete consultation") << "DELETE FROM Befragungen WHERE BefragungsID = 1" << false
                                         << "SELECT count(*) FROM Befragungsbefunde WHERE BefragungsID = 1"
                                         << "1";
    QTest::newRow("delete treatment") << "DELETE FROM Behandlungen WHERE BehandlungsID = 1" << false
                                      << "SELECT count(*) FROM Behandlungspunkte WHERE BehandlungsID = 1"
                                      << "1";
    QTest::newRow("delete invoice") << "DELETE FROM Rechnungen WHERE RechnungsID = 1" << false
                                    << "SELECT count(*) FROM Rechnungspositionen WHERE RechnungsID = 1"
                                    << "1";
    // The order from the bottom up is allowed: the findings go, and the consultation above them
    // stays.
    QTest::newRow("delete finding first") << "DELETE FROM Befragungsbefunde WHERE BefragungsID = 1" << true
                                          << "SELECT count(*) FROM Befragungen WHERE BefragungsID = 1"
                                          << "1";
    // An UPDATE that finds no row is accepted as well, so the check reads the value: 6 proves that
    // RHYTHMUS found the option Rhythmus, which was seeded with 4.
    QTest::newRow("option found in any case") << "UPDATE Optionen SET Value = '6' WHERE Name = 'RHYTHMUS'"
                                              << true << "SELECT Value FROM Optionen WHERE OptionsID = 1"
                                              << "6";
    // In plain byte order the capital A comes before the small a, which would put Abel first. The
    // expected order shows that the column sorts without regard to case.
    QTest::newRow("patients sorted without case")
        << "INSERT INTO Patienten (Nachname) VALUES ('aaron')" << true
        << "SELECT group_concat(Nachname) FROM (SELECT Nachname FROM Patienten ORDER BY Nachname)"
        << "aaron,Abel";
    // Diagnosis 30 is seeded and symptom 999 is not, so the missing symptom is what the refusal
    // rests on.
    QTest::newRow("link to unknown symptom")
        << "INSERT INTO SymptomTCMBegriffe VALUES (999, 30)" << false << ""
        << "";
    QTest::newRow("unknown tree parent")
        << "INSERT INTO Symptomgliederung (SymptomgliederungsID, ParentID) VALUES (5, 4)" << false << ""
        << "";
    QTest::newRow("option on unknown page")
        << "INSERT INTO Optionen (OptionsgliederungsID, Name) VALUES (9, 'Neu')" << false << ""
        << "";
    // The name differs from the seeded one in case alone, so uniqueness has to be judged without
    // case.
    QTest::newRow("option name repeated")
        << "INSERT INTO Optionen (OptionsgliederungsID, Name) VALUES (1, 'rhythmus')" << false << ""
        << "";
    QTest::newRow("significance 2") << "UPDATE Symptomgliederung SET Bedeutung = 2" << false << ""
                                    << "";
    QTest::newRow("significance 1") << "UPDATE Symptomgliederung SET Bedeutung = 1" << true
                                    << "SELECT Bedeutung FROM Symptomgliederung"
                                    << "1";
    // Yes is stored as 1; another value that counts as true elsewhere is refused, so queries can
    // compare with 1.
    QTest::newRow("yes as -1") << "UPDATE Optionsgliederung SET Option = -1" << false << ""
                               << "";
    // A yes/no column that is not named in the INSERT becomes 0 and not NULL.
    QTest::newRow("yes/no left out") << "INSERT INTO Optionsgliederung (OptionsgliederungsID) VALUES (2)"
                                     << true
                                     << "SELECT Option FROM Optionsgliederung WHERE OptionsgliederungsID = 2"
                                     << "0";
}

void TstSchema::constraints()
{
    QFETCH(QString, statement);
    QFETCH(bool, accepted);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The connection is declared after the folder and so closes first, before the folder and the
    // file in it are deleted.
    TDb db(dir.filePath(QStringLiteral("YenoData.mdb")));
    QVERIFY(db.IsOpen());
    // SQLite enforces foreign keys per connection, and off is its usual default. The switch has no
    // effect inside a transaction, so it is set before anything else happens on the file.
    QVERIFY(db.Exec(QStringLiteral("PRAGMA foreign_keys = ON")));
    QSqlDatabase handle = db.Db();
    Yeno::Schema::Create(handle, K::Practice);
    // Parents come before the rows that name them, since each statement is checked by itself. The
    // treatment names point 27 although no such point is seeded: the seed must run, so treatment
    // rows do not depend on the catalog of points. Tables filled without a column list also rely
    // on the order of their columns.
    const QStringList seed = {
        "INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Abel')",
        "INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (1, 1)",
        "INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (1, 1)",
        "INSERT INTO Befragungsbefunde VALUES (1, 1, 'Befund')",
        "INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (1, 1)",
        "INSERT INTO Behandlungspunkte VALUES (1, 27, 2)",
        "INSERT INTO Rechnungen (RechnungsID, PatientenID) VALUES (1, 1)",
        "INSERT INTO Rechnungspositionen (RechnungsID, BefragungsID) VALUES (1, 1)",
        "INSERT INTO Symptomgliederung (SymptomgliederungsID, Symptom, Bedeutung) VALUES (1, 0, 0)",
        "INSERT INTO TCMBegriffsgliederung (TCMBegriffsgliederungsID, TCMBegriff) VALUES (30, 0)",
        "INSERT INTO Optionsgliederung VALUES (1, NULL, 1)",
        "INSERT INTO Optionen (OptionsID, OptionsgliederungsID, Name, Value) VALUES (1, 1, 'Rhythmus', '4')",
    };
    for (const QString& sql : seed) {
        // A seed row that fails ends the test at once with its statement, since the result of the
        // actual case would mean nothing without it.
        QString error;
        QVERIFY2(db.Exec(sql, &error), qPrintable(sql + QStringLiteral(": ") + error));
    }
    QString error;
    QCOMPARE(db.Exec(statement, &error), accepted);
    // Rows without a check query are done once the statement has been accepted or refused.
    if (!check.isEmpty())
        QCOMPARE(db.Value(check).toString(), expected);
}

void TstSchema::guardedReferences_data()
{
    // A row names the referring table with its column and the table with the key it refers to.
    // guardedReferences() builds its statements from these four names, so a new reference between
    // patient records needs just one more line here.
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("key");
    // The row is named after table and column because several tables appear more than once.
    const auto row = [](const char* child, const char* column, const char* parent, const char* key) {
        QTest::addRow("%s.%s", child, column) << QString::fromLatin1(child) << QString::fromLatin1(column)
                                              << QString::fromLatin1(parent) << QString::fromLatin1(key);
    };
    row("Einzeltermine", "PatientenID", "Patienten", "PatientenID");
    row("Befragungen", "EinzelterminID", "Einzeltermine", "EinzelterminID");
    row("Behandlungen", "EinzelterminID", "Einzeltermine", "EinzelterminID");
    row("Befragungsbefunde", "BefragungsID", "Befragungen", "BefragungsID");
    row("BehandlungsInformationen", "BehandlungsID", "Behandlungen", "BehandlungsID");
    row("Behandlungspunkte", "BehandlungsID", "Behandlungen", "BehandlungsID");
    row("Patientenauswahlen", "PatientenID", "Patienten", "PatientenID");
    row("Rechnungen", "PatientenID", "Patienten", "PatientenID");
    // A position can name five different records, and each of the five references is tried by
    // itself with the other columns left empty.
    row("Rechnungspositionen", "RechnungsID", "Rechnungen", "RechnungsID");
    row("Rechnungspositionen", "PatientenID", "Patienten", "PatientenID");
    row("Rechnungspositionen", "BefragungsID", "Befragungen", "BefragungsID");
    row("Rechnungspositionen", "BehandlungsID", "Behandlungen", "BehandlungsID");
    row("Rechnungspositionen", "EinzelterminID", "Einzeltermine", "EinzelterminID");
}

// Whichever statement runs, the file keeps a patient record from pointing at nothing: a row naming
// a missing one is refused, Null and 0 name none, and a row others name is deleted (or renumbered)
// only after them. Each refusal says so in German.
void TstSchema::guardedReferences()
{
    // Unlike constraints(), this test does not switch foreign_keys on, so the rules must hold
    // without a caller who remembers to. One pair of tables goes through the whole sequence on a
    // fresh file, and the steps build on each other: the parent 2 inserted first is used to the
    // end.
    QFETCH(QString, child);
    QFETCH(QString, column);
    QFETCH(QString, parent);
    QFETCH(QString, key);
    QTemporaryDir dir;
    TDb db(dir.filePath(QStringLiteral("YenoData.mdb")));
    QSqlDatabase handle = db.Db();
    Yeno::Schema::Create(handle, K::Practice);
    // Returns an empty text when the statement is refused with the expected words. Otherwise it
    // returns the reason for the failure: that the statement was accepted, or the message that
    // came instead. The words are read as UTF-8 because of the umlaut in one of them.
    const auto refused = [&db](const QString& sql, const char* words) {
        QString error;
        if (db.Exec(sql, &error))
            return QStringLiteral("accepted: ") + sql;
        return error.contains(QString::fromUtf8(words)) ? QString() : error;
    };
    // The counterpart: empty when the statement runs, else the statement with its error. Each step
    // can then be checked in the same way.
    const auto accepted = [&db](const QString& sql) {
        QString error;
        return db.Exec(sql, &error) ? QString() : sql + QStringLiteral(": ") + error;
    };
    // Counts the referring rows that name parent 2, not all rows of the table.
    const auto count = [&] {
        return db.Value(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 2").arg(child, column)).toInt();
    };

    // Only the key is given, so the parent itself names no other record and nothing else has to be
    // created for it.
    QString result = accepted(QStringLiteral("INSERT INTO %1 (%2) VALUES (2)").arg(parent, key));
    QVERIFY2(result.isEmpty(), qPrintable(result));
    result = refused(QStringLiteral("INSERT INTO %1 (%2) VALUES (99)").arg(child, column),
                     "kann nicht gespeichert werden");
    QVERIFY2(result.isEmpty(), qPrintable(result));
    // Three rows result, and just the last one names the parent. The other two show that NULL and
    // 0 are accepted as no reference.
    for (const char* none : {"NULL", "0", "2"}) {
        result = accepted(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(child, column, QLatin1String(none)));
        QVERIFY2(result.isEmpty(), qPrintable(result));
    }
    // A reference is checked when it is changed, too, and not only when the row is inserted.
    result = refused(QStringLiteral("UPDATE %1 SET %2 = 99 WHERE %2 = 2").arg(child, column),
                     "kann nicht gespeichert werden");
    QVERIFY2(result.isEmpty(), qPrintable(result));
    result =
        refused(QStringLiteral("DELETE FROM %1 WHERE %2 = 2").arg(parent, key), "kann nicht gelöscht werden");
    QVERIFY2(result.isEmpty(), qPrintable(result));
    // Renumbering the parent would leave the referring row at the old number just as a deletion
    // would, so it is refused with words of its own.
    result = refused(QStringLiteral("UPDATE %1 SET %2 = 3 WHERE %2 = 2").arg(parent, key),
                     "kann nicht umnummeriert werden");
    QVERIFY2(result.isEmpty(), qPrintable(result));
    // After three refusals exactly one row still names 2; none of the refused statements has taken
    // partial effect.
    QCOMPARE(count(), 1);
    // Its dependants first, then the row itself.
    result = accepted(QStringLiteral("DELETE FROM %1 WHERE %2 = 2").arg(child, column));
    QVERIFY2(result.isEmpty(), qPrintable(result));
    // The rows holding NULL and 0 are still in the table at this point and do not keep the parent
    // from being deleted.
    result = accepted(QStringLiteral("DELETE FROM %1 WHERE %2 = 2").arg(parent, key));
    QVERIFY2(result.isEmpty(), qPrintable(result));
}

void TstSchema::createFailsWhole()
{
    QTemporaryDir dir;
    TDb db(dir.filePath(QStringLiteral("YenoLng.mdb")));
    // A table of this name is in the way when the language schema is created, so Create fails at
    // some point of its work.
    QVERIFY(db.Exec(QStringLiteral("CREATE TABLE Befunde (x)")));
    QSqlDatabase handle = db.Db();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Yeno::Schema::Create(handle, K::Language));
    // Another table of the same schema must not be left behind, whether or not it was created
    // before the failure.
    QCOMPARE(
        db.Value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Komponenten'")).toInt(), 0);
    // The revision stays at 0, so a file whose creation failed does not pass for one with a
    // finished schema.
    QCOMPARE(db.Value(QStringLiteral("PRAGMA user_version")).toInt(), 0);
}

void TstSchema::builderRejects_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("errorFile");
    QTest::addColumn<int>("errorLine");
    QTest::addColumn<QString>("message");
    const QString points = QStringLiteral("practice/Akupunkturpunkte.tsv");
    const QString pointTexts = QStringLiteral("language/Deutsch/Akupunkturpunktangaben.tsv");
    const QString symptoms = QStringLiteral("practice/Symptomgliederung.tsv");
    const QString symptomTexts = QStringLiteral("language/Deutsch/Symptomgliederungsangaben.tsv");
    const QString links = QStringLiteral("practice/AkupunkturpunktTCMBegriffe.tsv");
    QTest::newRow("unknown column") << symptoms << "TCMIDList\n"
                                    << "TCMIDListe\n"
                                    << symptoms << 1 << "unknown column \"TCMIDListe\"";
    // An empty old text makes Patch() append. The new row lacks its third field, which must not be
    // taken for an empty one.
    QTest::newRow("field missing") << points << ""
                                   << "31\t1\n"
                                   << points << 5 << "the row has 2 fields, the header has 3";
    QTest::newRow("unknown escape") << symptomTexts << "Müdigkeit"
                                    << "Mü\\digkeit" << symptomTexts << 3 << "unknown escape \\d";
    QTest::newRow("not a number") << points << "29\t1\t1"
                                  << "29\teins\t1" << points << 4 << "ParentID must be a whole number";
    // The name of the file chooses the table, so an unknown name is refused without looking at a
    // particular row.
    QTest::newRow("unknown table") << "practice/Patient.tsv"
                                   << ""
                                   << "PatientenID\n"
                                   << "practice/Patient.tsv" << 0 << "Patient is no table of YenoData.mdb";
    QTest::newRow("missing parent") << symptoms << "1001\t1\t"
                                    << "1001\t5\t" << symptoms << 3
                                    << "ParentID 5 does not exist in Symptomgliederung";
    // Point 29 does exist, but a parent must have the smaller ID. With this rule parents sorted by
    // ID come before their children, and no circle can arise.
    QTest::newRow("parent after child")
        << points << "27\t1\t1"
        << "27\t29\t1" << points << 3 << "ParentID 29 is not smaller than the entry's ID 27";
    // Structure and text must match in both directions: here the text is missing, in the next row
    // the structure.
    QTest::newRow("structure row without text")
        << points << ""
        << "31\t1\t1\n"
        << points << 5 << "ID 31 has no text row in language/Deutsch/Akupunkturpunktangaben.tsv";
    QTest::newRow("text row without structure")
        << symptomTexts << ""
        << "1002\tKopfschmerz\n"
        << symptomTexts << 4 << "ID 1002 has no structure row in practice/Symptomgliederung.tsv";
    // The link table is what changes, but the symptom is reported, because its list still names
    // 3001 while the link now leads to 30.
    QTest::newRow("TCMIDList names more")
        << "practice/SymptomTCMBegriffe.tsv"
        << "1001\t3001"
        << "1001\t30" << symptoms << 3 << "TCMIDList names 3001, but SymptomTCMBegriffe has no row";
    QTest::newRow("TCMIDList names less")
        << symptoms << "3001\\r"
        << "" << symptoms << 3 << "SymptomTCMBegriffe links 1001 to 3001 (line 2), but TCMIDList lacks 3001";
    // The ending belongs to each ID, including the last one, so a single ID without it is refused
    // as well.
    QTest::newRow("TCMIDList without CR")
        << symptoms << "3001\\r"
        << "3001" << symptoms << 3 << "TCMIDList must hold decimal IDs, each followed by \\r";
    QTest::newRow("unknown diagnosis")
        << links << "27\t3001"
        << "27\t3002" << links << 2 << "TCMBegriffsID 3002 does not exist in TCMBegriffsgliederung";
    QTest::newRow("unknown point") << links << "27\t3001"
                                   << "28\t3001" << links << 2
                                   << "PunktID 28 does not exist in Akupunkturpunkte";
    QTest::newRow("duplicate code") << pointTexts << "Lu 9"
                                    << "lu 7" << pointTexts << 4
                                    << "duplicate point code \"lu 7\" (first in line 3)";
    // "Lu 9999" has 7 characters, one more than allowed. The limit concerns points: the heading
    // "Lunge (Lu)" of the fixture is longer and is accepted.
    QTest::newRow("code too long") << pointTexts << "Lu 9"
                                   << "Lu 9999" << pointTexts << 4
                                   << "the point code \"Lu 9999\" is longer than 6 characters";
    // The first number above the range. The new row has no text either, yet the range is what must
    // be reported.
    QTest::newRow("point ID 449") << points << ""
                                  << "449\t1\t1\n"
                                  << points << 5 << "PunktID 449: lies outside 1 to 448";
    QTest::newRow("significance 2") << "practice/TCMBegriffsgliederung.tsv"
                                    << "3001\t30\t1\t1"
                                    << "3001\t30\t1\t2"
                                    << "practice/TCMBegriffsgliederung.tsv" << 3
                                    << "Bedeutung must be 0 or 1, not 2";
    // The fixture has no Texte.tsv, so the patch creates it, header included. Two tabs in a row
    // give an empty field, which is not the same as \N: empty is refused for the number 19, and in
    // the next case \N is refused for an identifier.
    QTest::newRow("numbered text with ResourceString")
        << "language/Deutsch/Texte.tsv"
        << ""
        << "ResourceIdent\tResourceString\tText\n19\t\tPatient entfernen?\n"
        << "language/Deutsch/Texte.tsv" << 2 << "a numbered text needs ResourceString \\N";
    QTest::newRow("identifier row with Null")
        << "language/Deutsch/Texte.tsv"
        << ""
        << "ResourceIdent\tResourceString\tText\nMahnung\t\\N\tMahnung\n"
        << "language/Deutsch/Texte.tsv" << 2 << "an identifier row needs an empty ResourceString";
    const QString pictures = QStringLiteral("picture/Bilder.tsv");
    const QString charts = QStringLiteral("practice/Akupunkturtafeln.tsv");
    const QString placed = QStringLiteral("practice/Akupunkturtafelpunkte.tsv");
    // A layer must have the size of its base picture, here 40 x 30; the replacement is only 20
    // wide.
    QTest::newRow("layer of another size") << pictures << "b.jpg"
                                           << "small.jpg" << pictures << 3 << "the layer is 20 x 30 pixels";
    QTest::newRow("no JPEG") << pictures << "b.jpg"
                             << "text.jpg" << pictures << 3 << "Bild is no JPEG picture";
    QTest::newRow("fourth layer") << pictures << ""
                                  << "12\t10\ta.jpg\n13\t10\ta.jpg\n14\t10\ta.jpg\n"
                                  << pictures << 6 << "more than three layers";
    // Picture 11 lies on 10, so it cannot carry a layer in turn; layers go one level deep.
    QTest::newRow("layer under a layer") << pictures << ""
                                         << "12\t11\ta.jpg\n"
                                         << pictures << 4 << "is a layer itself";
    QTest::newRow("chart on a layer") << charts << "1\t10"
                                      << "1\t11" << charts << 2 << "BildID 11 is no base picture";
    // The picture is 40 pixels wide and its columns run from 0 to 39, so 40 is the first position
    // outside. The 20 is within the height and kept unchanged.
    QTest::newRow("point beyond the right edge")
        << placed << "1\t29\t10\t20"
        << "1\t29\t40\t20" << placed << 3
        << "PunktX, PunktY = 40, 20 lies outside the chart's picture of 40 x 30";
    QTest::newRow("label above the top")
        << placed << "\t30\t20\t255"
        << "\t30\t-1\t255" << placed << 3 << "TextX, TextY = 30, -1 lies outside";
    // ID 1 is an entry of the point table, but a heading with Punkt 0, and headings have no place
    // on a chart.
    QTest::newRow("heading placed") << placed << ""
                                    << "1\t1\t5\t5\t5\t5\t0\n"
                                    << placed << 4 << "is a meridian heading";
    QTest::newRow("point twice on a chart") << placed << ""
                                            << "1\t27\t6\t6\t20\t5\t255\n"
                                            << placed << 4 << "point 27 is on chart 1 already (line 2)";
    QTest::newRow("point on no chart") << placed << "1\t29\t10\t20\t30\t20\t255\n"
                                       << ""
                                       << "practice/Akupunkturpunkte.tsv" << 4 << "point 29 is on no chart";
    QTest::newRow("unknown chart") << placed << "1\t29\t10"
                                   << "2\t29\t10" << placed << 3 << "AkupunkturtafelID 2 does not exist";
}

void TstSchema::builderRejects()
{
    QFETCH(QString, file);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, errorFile);
    QFETCH(int, errorLine);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString content = dir.filePath(QStringLiteral("content"));
    // The chart fixture is used for all rows, since the cases on pictures and charts need it and
    // the others are not affected by it.
    WriteChartFixture(content);
    Yeno::DataBuilder::CheckContent(content); // the fixture itself is sound
    Patch(content, file, oldText, newText);
    try {
        Yeno::DataBuilder::Build(content, dir.filePath(QStringLiteral("Daten")));
        // Reached only when Build() returns normally, which means the broken content was accepted.
        QFAIL("the builder accepted the content");
    } catch (const Yeno::DataBuilder::EContentError& error) {
        // File and line are compared exactly, the message only for the part given in the table.
        QCOMPARE(error.File(), errorFile);
        QCOMPARE(error.Line(), errorLine);
        QVERIFY2(error.Message().contains(message), qPrintable(error.Text()));
    }
    // The check has to come before the practice file is put in its place, so a refused content
    // leaves none behind.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Daten/YenoData.mdb"))));
}

// Rendered layers live in the build, not beside Bilder.tsv; the builder finds them there.
void TstSchema::chartLayersFromRenderedFolder()
{
    QTemporaryDir dir;
    const QString content = dir.filePath(QStringLiteral("content"));
    const QString rendered = dir.filePath(QStringLiteral("rendered"));
    WriteChartFixture(content);
    QVERIFY(QDir().mkpath(rendered));
    // The layer moves and the base picture a.jpg stays, so the build has to look in both folders.
    QVERIFY(QFile::rename(QDir(content).filePath(QStringLiteral("picture/b.jpg")),
                          QDir(rendered).filePath(QStringLiteral("b.jpg"))));
    // Without the second folder the same content must be refused. This shows that the successful
    // build below really takes the layer from there.
    try {
        Yeno::DataBuilder::CheckContent(content);
        QFAIL("the builder found a picture that is not there");
    } catch (const Yeno::DataBuilder::EContentError& error) {
        QVERIFY2(error.Message().contains(QLatin1String("cannot read the file b.jpg")),
                 qPrintable(error.Text()));
    }
    const QString data = dir.filePath(QStringLiteral("Daten"));
    Yeno::DataBuilder::Build(content, data, Yeno::DataBuilder::DefaultPassword, rendered);
    TDb picture(QDir(data).filePath(QStringLiteral("YenoPicture.mdb")), true);
    // One row with parent 10 means that the layer was stored under its base picture.
    QCOMPARE(picture.Value(QStringLiteral("SELECT count(*) FROM Bilder WHERE ParentID = 10")).toInt(), 1);
    QFile layer(QDir(rendered).filePath(QStringLiteral("b.jpg")));
    QVERIFY(layer.open(QIODevice::ReadOnly));
    // The picture is compared byte for byte with the file, so it must be stored as it is and not
    // encoded again.
    QCOMPARE(picture.Value(QStringLiteral("SELECT Bild FROM Bilder WHERE BildID = 11")).toByteArray(),
             layer.readAll());
}

void TstSchema::secondRunKeepsPatients_data()
{
    // One patient is the whole difference between the two rows. It decides whether the second
    // build keeps the practice file or replaces it.
    QTest::addColumn<bool>("withPatient");
    QTest::newRow("practice file with a patient") << true;
    QTest::newRow("practice file without patients") << false;
}

void TstSchema::secondRunKeepsPatients()
{
    QFETCH(bool, withPatient);
    QTemporaryDir dir;
    const QString content = dir.filePath(QStringLiteral("content"));
    const QString data = dir.filePath(QStringLiteral("Daten"));
    WriteFixture(content);
    // In the first run there is no practice file yet that could be kept.
    QVERIFY(!Yeno::DataBuilder::Build(content, data).PracticeKept);
    const QString practice = QDir(data).filePath(QStringLiteral("YenoData.mdb"));
    if (withPatient) {
        // The connection lives in this block alone, so the file is closed before the second build
        // works on it.
        TDb db(practice);
        QVERIFY(db.Exec(QStringLiteral("INSERT INTO Patienten (Nachname) VALUES ('Abel')")));
    }

    // The content changes in two ways: the text of page 1 in the language file, and a new page 2.
    // The page needs a row in both structure and texts, or the check would refuse the content
    // before the build could show anything.
    Patch(content, QStringLiteral("language/Deutsch/Optionsgliederungsangaben.tsv"),
          QStringLiteral("\tSeite"), QStringLiteral("\tNeue Seite"));
    Patch(content, QStringLiteral("practice/Optionsgliederung.tsv"), QString(), QStringLiteral("2\t1\t1\n"));
    Patch(content, QStringLiteral("language/Deutsch/Optionsgliederungsangaben.tsv"), QString(),
          QStringLiteral("2\tUnterseite\n"));
    const auto result = Yeno::DataBuilder::Build(content, data);
    QCOMPARE(result.PracticeKept, withPatient);

    TDb practiceDb(practice, true);
    QCOMPARE(practiceDb.Value(QStringLiteral("SELECT count(*) FROM Patienten")).toInt(), withPatient ? 1 : 0);
    // With a patient the file is the old one with its single page; without one it is newly built
    // and has both pages.
    QCOMPARE(practiceDb.Value(QStringLiteral("SELECT count(*) FROM Optionsgliederung")).toInt(),
             withPatient ? 1 : 2);
    // The language file holds no patient records and is rebuilt in both cases, so the new text
    // must appear even where the practice file was kept.
    TDb language(QDir(data).filePath(QStringLiteral("Deutsch/YenoLng.mdb")), true);
    QCOMPARE(language
                 .Value(QStringLiteral(
                     "SELECT Text FROM Optionsgliederungsangaben WHERE OptionsgliederungsID = 1"))
                 .toString(),
             QStringLiteral("Neue Seite"));
    // Only the data files remain: no staging folder, no journals.
    QStringList left =
        QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    // The list is sorted by name and includes hidden entries, so a leftover whose name begins with
    // a dot would also be seen.
    QCOMPARE(left, QStringList({"Deutsch", "System.mdw", "YenoData.mdb", "YenoPicture.mdb"}));
}

void TstSchema::failedBuildChangesNothing()
{
    QTemporaryDir dir;
    const QString content = dir.filePath(QStringLiteral("content"));
    const QString data = dir.filePath(QStringLiteral("Daten"));
    WriteFixture(content);
    // The first build succeeds and provides the state that must survive the second.
    Yeno::DataBuilder::Build(content, data);
    Patch(content, QStringLiteral("language/Deutsch/Optionsgliederungsangaben.tsv"),
          QStringLiteral("\tSeite"), QStringLiteral("\tNeue Seite"));
    // Point 500 lies outside 1 to 448, so the content is refused. The changed text before it is
    // sound by itself and would reach the language file if the build replaced its files one after
    // the other while checking.
    Patch(content, QStringLiteral("practice/Akupunkturpunkte.tsv"), QString(), QStringLiteral("500\t1\t1\n"));
    QVERIFY_THROWS_EXCEPTION(Yeno::DataBuilder::EContentError, Yeno::DataBuilder::Build(content, data));
    TDb language(QDir(data).filePath(QStringLiteral("Deutsch/YenoLng.mdb")), true);
    // The old text proves that the sound part of the change was held back together with the faulty
    // one.
    QCOMPARE(language.Value(QStringLiteral("SELECT Text FROM Optionsgliederungsangaben")).toString(),
             QStringLiteral("Seite"));
    // Only folders are listed, hidden ones included: a working folder left by the failed build
    // would stand beside Deutsch.
    QCOMPARE(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"Deutsch"});
}

// A text that names a variant the glossary bans is refused; the variant matches as a word.
void TstSchema::glossary_data()
{
    QTest::addColumn<QString>("readme");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("expected");
    const QString pointTexts = QStringLiteral("language/Deutsch/Akupunkturpunktangaben.tsv:");
    QTest::newRow("variant") << Glossary << "Lungen-Leitbahn"
                             << "Meridian der Lunge"
                             << pointTexts + "2: Name holds \"Meridian\", a variant the glossary (README.md) "
                                             "bans; write: Leitbahn";
    // The hyphen separates words, so Meridiane counts as a word of its own, and the star allows
    // its additional ending. The message names the variant without the star.
    QTest::newRow("word beginning with a starred variant")
        << Glossary << "Lungen-Leitbahn"
        << "Lungen-Meridiane" << pointTexts + "2: Name holds \"Meridian\"";
    QTest::newRow("whole-word variant")
        << Glossary << "Lieque"
        << "Kreuzt den Yang Wei Mai" << pointTexts + "3: Name holds \"Yang Wei\"";
    // The letter ß continues the word, so "Yang-Wei" is not found in it. A search that took only
    // plain ASCII letters for parts of a word would see a boundary there.
    QTest::newRow("whole-word variant inside another word") << Glossary << "Lieque"
                                                            << "Yang-Weiß"
                                                            << "";
    // The text holds the spelling the glossary asks for. It differs from the banned one in a
    // single capital, so ignoring case would refuse the correct term.
    QTest::newRow("case counts") << Glossary << "Lieque"
                                 << "Beseitigt Feuchte Hitze"
                                 << "";
    QTest::newRow("lower-case variant")
        << Glossary << "Lieque"
        << "Beseitigt feuchte Hitze" << pointTexts + "3: Name holds \"feuchte Hitze\"";
    // Nothing is replaced here: the fixture names Lieque itself, which stands in backticks in the
    // table of the other section.
    QTest::newRow("another section is no glossary") << Glossary << ""
                                                    << ""
                                                    << "";
    // A README.md that is present must have the section. Content without any README.md is
    // accepted, as the other tests on the fixture show.
    QTest::newRow("README without glossary")
        << "# Content\n\nText.\n"
        << ""
        << ""
        << "README.md: the section \"## Glossary\" with the table of terms is missing";
}

void TstSchema::glossary()
{
    QFETCH(QString, readme);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString content = dir.filePath(QStringLiteral("content"));
    WriteFixture(content);
    WriteFile(QDir(content).filePath(QStringLiteral("README.md")), readme);
    // Patch() would append for an empty old text, so the rows that leave the texts alone must not
    // reach it.
    if (!oldText.isEmpty())
        Patch(content, QStringLiteral("language/Deutsch/Akupunkturpunktangaben.tsv"), oldText, newText);
    VerifyResult(CheckResult(content), expected);
}

// A diagnosis whose point combination holds a point that must not be used in pregnancy warns in
// its therapy hints, naming the point; the list of such points names each by its code.
void TstSchema::pregnancyWarnings_data()
{
    // The rows combine a list of points, the word that marks a warning in a language, and the
    // hints of diagnosis 3001. Its combination always holds point 27, which has the code Lu 7.
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("hints");
    QTest::addColumn<QString>("expected");
    const QString lu7 = QStringLiteral("PunktID\tKodierung\n27\tLu 7\n");
    const QString german = QStringLiteral("Sprache\tStichwort\nDeutsch\tSchwangerschaft\n");
    const QString refused = QStringLiteral(
        "language/Deutsch/TCMBegriffsgliederungsangaben.tsv:3: the point combination holds Lu 7, ");
    // Word and code both occur in the hints, which satisfies the check. The rows that follow leave
    // out one or the other.
    QTest::newRow("warning") << lu7 << german << "Tonisierend nadeln. In der Schwangerschaft Lu 7 meiden."
                             << "";
    QTest::newRow("no hints") << lu7 << german << "\\N" << refused;
    QTest::newRow("hints without a warning") << lu7 << german << "Tonisierend nadeln." << refused;
    QTest::newRow("warning without the point")
        << lu7 << german << "In der Schwangerschaft vorsichtig nadeln." << refused;
    // Lu 77 contains the characters of Lu 7, so the code has to be matched as a whole and not as a
    // piece of text.
    QTest::newRow("another point's code")
        << lu7 << german << "In der Schwangerschaft Lu 77 meiden." << refused;
    QTest::newRow("point without the warning") << lu7 << german << "Lu 7 nur sanft nadeln." << refused;
    // The list names point 29, and the combination holds 27 alone, so the hints need no warning.
    QTest::newRow("point allowed in pregnancy") << "PunktID\tKodierung\n29\tLu 9\n"
                                                << german << "Tonisierend nadeln."
                                                << "";
    // ID and code in the list are checked against the catalog, where 27 is Lu 7. A list that named
    // the wrong point is reported itself, before its effect on the diagnoses matters.
    QTest::newRow("wrong code in the list") << "PunktID\tKodierung\n27\tLu 9\n"
                                            << german << "Lu 9"
                                            << "safety/pregnancy-points.tsv:2: point 27 is Lu 7 in "
                                               "language/Deutsch, not Lu 9";
    QTest::newRow("heading in the list") << "PunktID\tKodierung\n1\tLunge (Lu)\n"
                                         << german << "Lu 7"
                                         << "safety/pregnancy-points.tsv:2: 1 is no point of the catalog";
    // The hints would pass with the German word, but the list of words has none for the folder
    // Deutsch. That is an error and does not switch the check off.
    QTest::newRow("no word for the language")
        << lu7 << "Sprache\tStichwort\nEnglish\tpregnancy\n"
        << "In der Schwangerschaft Lu 7 meiden."
        << "safety/pregnancy-words.tsv: no word for the language folder Deutsch";
}

void TstSchema::pregnancyWarnings()
{
    QFETCH(QString, points);
    QFETCH(QString, words);
    QFETCH(QString, hints);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString content = dir.filePath(QStringLiteral("content"));
    // The plain fixture has no such lists and passes without them; the files written below bring
    // the check into play.
    WriteFixture(content);
    const QDir root(content);
    WriteFile(root.filePath(QStringLiteral("safety/pregnancy-points.tsv")), points);
    WriteFile(root.filePath(QStringLiteral("safety/pregnancy-words.tsv")), words);
    // Puts point 27 into the combination of diagnosis 3001, without which no hint would have to
    // warn.
    WriteFile(root.filePath(QStringLiteral("practice/TCMBegriffsbehandlungspunkte.tsv")),
              QStringLiteral("TCMBegriffsID\tPunktID\n3001\t27\n"));
    WriteFile(root.filePath(QStringLiteral("language/Deutsch/TCMBegriffsgliederungsangaben.tsv")),
              QStringLiteral("TCMBegriffsgliederungsID\tText\tTherapiehinweise\n30\tHerz\t\\N\n"
                             "3001\tHerz-Qi-Mangel\t%1\n")
                  .arg(hints));
    VerifyResult(CheckResult(content), expected);
}

// The tests need no window system: a QCoreApplication is enough, and QImage can be filled and
// saved without a GUI application.
QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
