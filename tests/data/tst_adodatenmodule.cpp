/*
 * Tests how TADODatenModule connects its database files, picks a language, and supplies texts and
 * captions. The tests that need files let DataFolderFixture lay out a data folder, alter a
 * database or the settings file, and then build a Module, whose constructor already connects and
 * collects the reported errors. Preparation therefore has to come before the Module; changes made
 * afterwards show only through calls such as SetLanguage. Failures are compared by their full
 * message, and the bytes of a refused file are compared with those from before the attempt. The
 * last two tests call static functions and need neither folder nor module.
 */
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "foundation/stdregistry.h"
#include "platform/components.h"
#include "platformwidgets/radiogroup.h"
#include "shell/localization.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

using K = Yeno::Schema::TDatabaseKind;

namespace {

// Holds the data module together with the errors it reports. Errors is declared first, so it
// exists before Instance is built and outlives it, as the callback writes to it. The callback
// captures this, so a Module must stay where it was constructed.
struct Module {
    QStringList Errors;
    std::unique_ptr<TADODatenModule> Instance;

    explicit Module(const DataFolderFixture& folder)
    {
        TDataModuleConfig config;
        config.ProgramFolder = folder.ProgramFolder();
        config.SettingsFile = folder.SettingsFile();
        // Has to be set before the data module is created, since connection errors are reported
        // from within its constructor.
        config.ShowError = [this](const QString& message) { Errors.append(message); };
        Instance = std::make_unique<TADODatenModule>(nullptr, config);
    }
    // The arrow reaches the data module, the dot the wrapper's own members: module->Connected(),
    // but module.Errors.
    TADODatenModule* operator->() const { return Instance.get(); }
};

// Builds the expected connection message. The carriage return parts the headline from the reason;
// a reason with a further cause line brings its own.
QString failure(const QString& file, const QString& reason)
{
    return file + QStringLiteral(" kann nicht verbunden werden.\r") + reason;
}

void writeSetting(const QString& file, const QString& section, const QString& name, const QString& value)
{
    // The settings object ends with this function, so it is gone before a Module opens the same
    // file.
    TStdRegistry settings(file);
    settings.OpenKey(section, true);
    settings.WriteString(name, value);
}

} // namespace

// The class has no data members; each test makes its own folder and module, so the tests do not
// depend on their order.
class TstADODatenModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectsTheBuiltDataFolder();
    void connectionFailures_data();
    void connectionFailures();
    void olderPracticeFileIsUpgraded_data();
    void olderPracticeFileIsUpgraded();
    void sameLanguageTwiceKeepsTheFirst();
    void reconnectKeepsTheChosenLanguage();
    void setLanguageFallsBackToPrimaryLanguage();
    void firstStartAndStoredLanguage();
    void textsAndTheirFallback();
    void componentPathsAndLocalization();
    void makeComponentName_data();
    void makeComponentName();
    void languageIdOfLocale_data();
    void languageIdOfLocale();
};

// Runs against the data folder the build produced, where the other connection tests use databases
// made by the fixture.
void TstADODatenModule::connectsTheBuiltDataFolder()
{
    // A copy, so that the build's own files stay untouched.
    DataFolderFixture folder;
    const QDir built(QStringLiteral(YENO_BUILT_DATA_DIR));
    QVERIFY2(built.exists(QStringLiteral("YenoData.mdb")), "the build did not create the data folder");
    CopyFolder(built.absolutePath(), folder.Daten());

    Module module(folder);
    QVERIFY2(module.Errors.isEmpty(), qPrintable(module.Errors.join(QLatin1Char('\n'))));
    QVERIFY(module->Connected());
    // Checked for null before the next line dereferences it. 7 is the bare primary language id of
    // German.
    QVERIFY(module->YenoLngIdx().GetYenoDB(7));
    QCOMPARE(module->YenoLngIdx().GetYenoDB(7)->LanguageName, QStringLiteral("Deutsch"));
    // The exact id depends on the locale of the machine, so only the folder of the language is
    // fixed.
    QVERIFY(module->Language() != 0);
    QVERIFY(module->LanguagePath().endsWith(QStringLiteral("/Deutsch/")));
    QVERIFY(module->ADOCYenoDaten().Connected());
    QVERIFY(module->ADOCYenoBilder().Connected());
    QVERIFY(module->TextsOpen());
    QCOMPARE(LoadText(19), QStringLiteral("Patient löschen?"));
    // A write waits this long for another workstation's before it is refused.
    QSqlQuery timeout(module->ADOCYenoDaten().Database());
    QVERIFY(timeout.exec(QStringLiteral("PRAGMA busy_timeout")) && timeout.next());
    QCOMPARE(timeout.value(0).toInt(), Yeno::PracticeBusyTimeout);
}

// The word in damage selects a branch in connectionFailures. The expected list must match
// completely and in order, and an empty untouched means that no file is compared.
void TstADODatenModule::connectionFailures_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("untouched"); // a file that must keep its bytes

    const QString data = QStringLiteral("YenoData.mdb");
    const QString missingLink = QStringLiteral("Fehlende Verbindung.");
    // The control row: the same folder without damage must connect and report nothing.
    QTest::newRow("intact") << "" << QStringList() << true << "";
    QTest::newRow("version 3.0") << "version30"
                                 << QStringList{failure(data, "Falsche Datenbank oder falsche Version.")}
                                 << false << "YenoData.mdb";
    // The content is unchanged and the settings lead to the file, yet it is refused under the
    // other name.
    QTest::newRow("copied under another name")
        << "renamed" << QStringList{failure("Praxis.mdb", "Falsche Datenbank oder falsche Version.")} << false
        << "Praxis.mdb";
    QTest::newRow("missing file")
        << "missing" << QStringList{"YenoData.mdb nicht gefunden.\rGesucht: <Daten>/YenoData.mdb"} << false
        << "";
    // The cause follows the connection message where it is known.
    QTest::newRow("random bytes") << "random"
                                  << QStringList{failure(data,
                                                         missingLink + "\rDie Datei ist keine Datenbank.")}
                                  << false << "YenoData.mdb";
    QTest::newRow("zero length") << "empty"
                                 << QStringList{failure(data, missingLink + "\rDie Datei ist leer.")} << false
                                 << "YenoData.mdb";
    QTest::newRow("truncated") << "truncated"
                               << QStringList{failure(
                                      data, missingLink + "\rDie Datei ist unvollständig (abgeschnitten).")}
                               << false << "YenoData.mdb";
    // Without the table only the general connection message appears, with no cause line; the next
    // row keeps the table but empties it and gets a different reason.
    QTest::newRow("without identity table")
        << "noidentity" << QStringList{failure(data, missingLink)} << false << "YenoData.mdb";
    QTest::newRow("identity table without row")
        << "norow" << QStringList{failure(data, QStringLiteral("Ungültige Datei."))} << false
        << "YenoData.mdb";
    // The file could still be read, but a practice file that cannot be written is refused
    // altogether.
    QTest::newRow("read-only file") << "readonly"
                                    << QStringList{failure(data,
                                                           missingLink + "\rDie Datei ist schreibgeschützt.")}
                                    << false << "YenoData.mdb";
    // The workgroup file guards all three: its fault is told once, by its own name.
    QTest::newRow("missing workgroup file")
        << "noworkgroup" << QStringList{"System.mdw nicht gefunden.\rGesucht: <Daten>/System.mdw"} << false
        << "";
    // The message names System.mdw, while the comparison is made on YenoData.mdb: a failed
    // workgroup check must leave the practice file as it was.
    QTest::newRow("wrong password")
        << "password"
        << QStringList{failure("System.mdw", missingLink + "\rDas Kennwort der Arbeitsgruppe ist falsch.")}
        << false << "YenoData.mdb";
    QTest::newRow("workgroup file with endless rounds")
        << "rounds"
        << QStringList{failure("System.mdw",
                               missingLink + "\rDie Kontodaten der Arbeitsgruppendatei sind ungültig.")}
        << false << "YenoData.mdb";
    QTest::newRow("unknown user")
        << "user"
        << QStringList{failure("System.mdw", missingLink + "\rDer Benutzer \"Zuv\" ist in der "
                                                           "Arbeitsgruppendatei nicht eingetragen.")}
        << false << "YenoData.mdb";
    // One above the known revision is the smallest step that must be refused. Both numbers come
    // from the schema constant, so the row stays valid when the revision is raised.
    QTest::newRow("newer revision of the tables")
        << "newer"
        << QStringList{failure(
               data, QStringLiteral("Die Datei stammt von einer neueren Programmversion (Datenstand "
                                    "%1, dieses Programm kennt höchstens %2). Bitte verwenden Sie "
                                    "die neuere Programmversion.")
                         .arg(Yeno::Schema::Revision + 1)
                         .arg(Yeno::Schema::Revision))}
        << false << "YenoData.mdb";
    // Never the shipped file in place of a configured one that is missing (a server offline).
    QTest::newRow("setting names a missing file")
        << "settingmissing"
        << QStringList{"YenoData.mdb nicht gefunden.\rDer in den Optionen eingestellte Pfad "
                       "<Daten>/Anderswo/YenoData.mdb ist nicht erreichbar. Bitte prüfen Sie das Laufwerk "
                       "oder "
                       "ändern Sie den Pfad in den Optionen."}
        << false << "";
    // The search for languages goes through subfolders and must pass over a folder that merely
    // bears the file's name.
    QTest::newRow("folder named like the language file") << "lngfolder" << QStringList() << true << "";
    QTest::newRow("no language") << "nolanguage"
                                 << QStringList{"Keine Sprachdatenbank (YenoLng.mdb) gefunden.\rGesucht im "
                                                "Datenordner <Daten>/ und seinen Unterordnern."}
                                 << false << "";
}

// Applies one kind of damage to a complete folder, notes the bytes, connects once and compares.
// The bytes are read after the damage and before the connection, so a difference can only come
// from the attempt to connect.
void TstADODatenModule::connectionFailures()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, expected);
    QFETCH(bool, connected);
    QFETCH(QString, untouched);

    DataFolderFixture folder;
    folder.MakeComplete();
    const QString practice = folder.Daten() + QStringLiteral("YenoData.mdb");
    // Replaces the whole content of the practice file; an empty array leaves a file of zero
    // length.
    auto overwrite = [&](const QByteArray& bytes) {
        QFile f(practice);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // A word without a branch, as in the intact row, leaves the folder complete.
    if (damage == "version30") {
        DataFolderFixture::Sql(practice, {"UPDATE ZuvSysDB SET Version='3.0'"});
    } else if (damage == "newer") {
        DataFolderFixture::Sql(practice,
                               {QStringLiteral("PRAGMA user_version = %1").arg(Yeno::Schema::Revision + 1)});
    } else if (damage == "renamed") {
        // The setting has to follow the rename, otherwise the row would only test a missing file.
        QFile::rename(practice, folder.Daten() + "Praxis.mdb");
        writeSetting(folder.SettingsFile(), "Voreinstellungen\\Datenbanken", "YenoData.mdb",
                     folder.Daten() + "Praxis.mdb");
    } else if (damage == "missing") {
        QFile::remove(practice);
    } else if (damage == "random") {
        // The bytes follow a fixed formula, so the file is the same on each run: it begins with 13
        // and 151, which is not the start of an SQLite file.
        QByteArray junk(4096, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = static_cast<char>((i * 7919 + 13) % 251);
        overwrite(junk);
    } else if (damage == "empty") {
        overwrite({});
    } else if (damage == "truncated") {
        // The first 1024 bytes still contain the SQLite header of 100 bytes, so the file can be
        // recognised as a database that was cut off.
        overwrite(DataFolderFixture::Bytes(practice).left(1024));
    } else if (damage == "noidentity") {
        DataFolderFixture::Sql(practice, {"DROP TABLE ZuvSysDB"});
    } else if (damage == "norow") {
        DataFolderFixture::Sql(practice, {"DELETE FROM ZuvSysDB"});
    } else if (damage == "readonly") {
        QFile::setPermissions(practice, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        // An administrator account may write in spite of the permissions; the row would then fail
        // for no fault of the module, so it is skipped.
        if (QFileInfo(practice).isWritable())
            QSKIP("running with rights that ignore file permissions");
    } else if (damage == "noworkgroup") {
        QFile::remove(folder.Daten() + "System.mdw");
    } else if (damage == "password") {
        writeSetting(folder.SettingsFile(), "Voreinstellungen\\Datenbanken", "Kennwort", "falsch");
    } else if (damage == "rounds") {
        // The count still fits a signed 32-bit integer, so it arrives as a number and is not
        // refused merely for overflowing.
        DataFolderFixture::Sql(folder.Daten() + "System.mdw",
                               {"UPDATE Benutzer SET Iterationen = 2000000000"});
    } else if (damage == "user") {
        // Renames the account, so the user Zuv, whom the message names, is no longer found.
        DataFolderFixture::Sql(folder.Daten() + "System.mdw", {"UPDATE Benutzer SET Name = 'Admin'"});
    } else if (damage == "settingmissing") {
        // The file in the data folder stays in place, so a silent fallback to it would be noticed.
        writeSetting(folder.SettingsFile(), "Voreinstellungen\\Datenbanken", "YenoData.mdb",
                     folder.Daten() + "Anderswo/YenoData.mdb");
    } else if (damage == "lngfolder") {
        QDir().mkpath(folder.Daten() + "Extra/YenoLng.mdb");
    } else if (damage == "nolanguage") {
        QFile::remove(folder.Daten() + "Deutsch/YenoLng.mdb");
    }
    const QString untouchedPath = untouched.isEmpty() ? QString() : folder.Daten() + untouched;
    const QByteArray before = untouched.isEmpty() ? QByteArray() : DataFolderFixture::Bytes(untouchedPath);

    // The folder is known only at run time, so the table uses a placeholder that is replaced here.
    for (QString& text : expected)
        text.replace(QStringLiteral("<Daten>/"), folder.Daten());
    QElapsedTimer timer;
    timer.start();
    Module module(folder);
    QCOMPARE(module.Errors, expected);
    QCOMPARE(module->Connected(), connected);
    // A crafted round count is refused before any hashing.
    if (damage == "rounds")
        QVERIFY(timer.elapsed() < 5000);
    if (!untouched.isEmpty()) {
        QCOMPARE(DataFolderFixture::Bytes(untouchedPath), before);
        // A log file beside the database would show that the refused file had been opened for
        // writing in SQLite's write-ahead mode.
        QVERIFY(!QFile::exists(untouchedPath + "-wal"));
    }
    if (damage == "settingmissing")
        QVERIFY(!module->ADOCYenoDaten().Connected());
    // Takes back the read-only state, since Windows does not delete read-only files. Where the
    // file was renamed or removed the call fails, and its result is not used.
    QFile::setPermissions(practice, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TstADODatenModule::olderPracticeFileIsUpgraded_data()
{
    QTest::addColumn<QStringList>("shippedChange");
    // The content stamp the practice file must carry afterwards; 0 stands for no stamp, because
    // nothing was taken over.
    QTest::addColumn<int>("contentRevision");
    QTest::addColumn<QString>("error");
    // -1: the revision of the shipped content.
    QTest::newRow("shipped catalogs taken") << QStringList() << -1 << QString();
    // Left with an unchecked relation; the practice file keeps its catalogs and still connects.
    QTest::newRow("faulty shipped catalogs reported")
        << QStringList{"INSERT INTO TCMBegriffsbehandlungspunkte (TCMBegriffsID, PunktID) "
                       "VALUES (4444, 4444)"}
        << 0 << QStringLiteral("FOREIGN KEY constraint failed");
}

// Sets up two practice databases, the shipped one in the data folder and an older one in Praxis
// that the settings point to. Connecting has to raise the older one to the current tables and,
// where possible, take the shipped catalogs into it without losing patients.
void TstADODatenModule::olderPracticeFileIsUpgraded()
{
    QFETCH(QStringList, shippedChange);
    QFETCH(int, contentRevision);
    QFETCH(QString, error);
    DataFolderFixture folder;
    CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), folder.Daten());
    // Done before the copy below is taken, so both files start with the same change; an empty list
    // changes nothing.
    DataFolderFixture::Sql(folder.Daten() + "YenoData.mdb", shippedChange);
    if (contentRevision < 0) {
        // Asks the built file for its stamp, so the test need not be adapted when the shipped
        // content gets a new revision.
        DataFolderFixture::Exec(folder.Daten() + "YenoData.mdb", [&](QSqlDatabase& db) {
            QSqlQuery query(db);
            QVERIFY(query.exec("SELECT Revision FROM Inhaltsstand") && query.next());
            contentRevision = query.value(0).toInt();
        });
        // A failed check inside the lambda leaves only the lambda. The value would then still be
        // -1 and is caught here.
        QVERIFY(contentRevision > 0);
    }
    // The practice's own file, kept apart from the shipped one, as the program wrote it before the
    // content stamp came.
    const QString practice = folder.ProgramFolder() + "/Praxis/YenoData.mdb";
    // QFile::copy does not create missing folders, so this has to come first.
    QDir().mkpath(folder.ProgramFolder() + "/Praxis");
    QVERIFY(QFile::copy(folder.Daten() + "YenoData.mdb", practice));
    // Turns the copy into an old file: no content stamp, no help outline, revision 1. The patient
    // Abel is there to show that the practice's own data survives.
    DataFolderFixture::Sql(practice,
                           {"DROP TABLE Inhaltsstand", "DELETE FROM Hilfegliederung",
                            "INSERT INTO Patienten (Nachname) VALUES ('Abel')", "PRAGMA user_version = 1"});
    writeSetting(folder.SettingsFile(), "Voreinstellungen\\Datenbanken", "YenoData.mdb", practice);

    Module module(folder);
    // Holds for both rows: a failed refresh of the catalogs is reported but does not prevent the
    // connection.
    QVERIFY(module->Connected());
    if (error.isEmpty()) {
        QCOMPARE(module.Errors, QStringList());
    } else {
        QCOMPARE(module.Errors.size(), 1);
        QVERIFY2(module.Errors.first().startsWith(QStringLiteral("YenoData.mdb\r")),
                 qPrintable(module.Errors.first()));
        QVERIFY2(module.Errors.first().contains(error), qPrintable(module.Errors.first()));
    }
    // Ends the module before the folder is listed and the file is opened a second time.
    module.Instance.reset();

    // Starting from revision 1, exactly one file with that number in its name must lie in the
    // practice folder.
    QCOMPARE(
        QDir(folder.ProgramFolder() + "/Praxis").entryList(QDir::Files).filter(QStringLiteral("-r1-")).size(),
        1);
    DataFolderFixture::Exec(practice, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        // The coalesce turns an empty Inhaltsstand into 0, the value expected when the refresh
        // failed. The table itself must exist again, although it was dropped above, or the query
        // would fail.
        QVERIFY(query.exec("SELECT (SELECT Nachname FROM Patienten), (SELECT coalesce(max(Revision), 0) FROM "
                           "Inhaltsstand), (SELECT count(*) FROM Hilfegliederung)"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("Abel"));
        QCOMPARE(query.value(1).toInt(), contentRevision);
        // The shipped help outline arrives only with the refresh.
        QCOMPARE(query.value(2).toInt() > 0, contentRevision > 0);
        // The revision of the tables rises in both rows, independent of whether the catalogs could
        // be taken.
        QVERIFY(query.exec("PRAGMA user_version"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), Yeno::Schema::Revision);
    });
}

// Both files declare language 7. The second is left out without an error, and the entry keeps the
// path of the first.
void TstADODatenModule::sameLanguageTwiceKeepsTheFirst()
{
    DataFolderFixture folder;
    folder.MakeComplete();
    DataFolderFixture::MakeDatabase(folder.Daten() + "Zweit/YenoLng.mdb", K::Language, "3.1", {}, 7,
                                    "Zweites Deutsch");
    Module module(folder);
    QVERIFY(module.Errors.isEmpty());
    QCOMPARE(module->YenoLngIdx().Count(), 1);
    QCOMPARE(module->YenoLngIdx().GetYenoDB(7)->DataFilePathName, folder.Daten() + "Deutsch/YenoLng.mdb");
}

void TstADODatenModule::reconnectKeepsTheChosenLanguage()
{
    // A second connection discovers the languages anew; the chosen one stays connected, not
    // the one discovered last.
    DataFolderFixture folder;
    folder.MakeComplete();
    DataFolderFixture::MakeDatabase(folder.Daten() + "English/YenoLng.mdb", K::Language, "3.1", {}, 9,
                                    "English");
    Module module(folder);
    QVERIFY(module.Errors.isEmpty());
    // Both languages take a turn, so whichever is discovered last, the other one shows whether the
    // choice survives.
    for (int language : {7, 9}) {
        module->SetLanguage(language);
        const QString file = module->ADOCYenoLng().DatabaseFile();
        // Connects again on the same module instead of building a new one, as a fresh module would
        // read its language from the settings.
        QVERIFY(module->ConnectDBs());
        QCOMPARE(module->Language(), language);
        QCOMPARE(module->ADOCYenoLng().DatabaseFile(), file);
    }
}

// Walks one module through an exact match, a fallback, a refusal and a lost file. The order
// matters, since each step checks what the one before it left behind.
void TstADODatenModule::setLanguageFallsBackToPrimaryLanguage()
{
    DataFolderFixture folder;
    folder.MakeComplete();
    DataFolderFixture::MakeDatabase(folder.Daten() + "Oesterreich/YenoLng.mdb", K::Language, "3.1", {},
                                    0x0407, "Deutsch (Deutschland)");
    DataFolderFixture::MakeDatabase(folder.Daten() + "Francais/YenoLng.mdb", K::Language, "3.1", {}, 0x0C,
                                    "Français", "Équipe");
    Module module(folder);
    QVERIFY(module.Errors.isEmpty());

    module->SetLanguage(0x0C);
    QCOMPARE(module->Language(), 0x0C);
    QCOMPARE(module->LanguagePath(), folder.Daten() + "Francais/");

    // The lower ten bits are the primary language: 0x0807 & 0x3FF is 7. So the file registered as
    // plain 7 serves the request, not the one for 0x0407, while Language keeps the full id that
    // was asked for.
    module->SetLanguage(0x0807);
    QCOMPARE(module->Language(), 0x0807);
    QCOMPARE(module->ADOCYenoLng().DatabaseFile(), folder.Daten() + "Deutsch/YenoLng.mdb");
    QCOMPARE(module->LanguagePath(), folder.Daten() + "Deutsch/");
    {
        // The block ends the settings object before SetLanguage is called again. What is stored is
        // the requested 0x0807, not the 7 of the file used.
        TStdRegistry settings(folder.SettingsFile());
        QVERIFY(settings.OpenKey("Parameter", false));
        QCOMPARE(settings.ReadIntegerDef("SpracheID", 0), 0x0807);
        QCOMPARE(settings.ReadStringDef("Uebersetzer", {}), QStringLiteral("Team"));
    }

    // 0x0416 & 0x3FF is 0x16, for which no file exists, so the call leaves language and connection
    // as they were.
    module->SetLanguage(0x0416); // neither it nor its primary language is installed
    QCOMPARE(module->Language(), 0x0807);
    QVERIFY(module->ADOCYenoLng().Connected());

    // A registered language whose file went bad: the language stays, texts fall back.
    QFile::remove(folder.Daten() + "Francais/YenoLng.mdb");
    // The list of languages was made on connecting and still has the French entry, so the loss is
    // noticed only when its file is to be opened.
    module->SetLanguage(0x0C);
    QCOMPARE(module->Language(), 0x0807);
    QVERIFY(!module->ADOCYenoLng().Connected());
    // The list has this one message, so the refused request for 0x0416 above was not reported as
    // an error.
    QCOMPARE(module.Errors,
             QStringList{"YenoLng.mdb nicht gefunden.\rGesucht: " + folder.Daten() + "Francais/YenoLng.mdb"});
}

void TstADODatenModule::firstStartAndStoredLanguage()
{
    DataFolderFixture folder;
    folder.MakeComplete();
    DataFolderFixture::MakeDatabase(folder.Daten() + "English/YenoLng.mdb", K::Language, "3.1", {}, 9,
                                    "English");
    {
        // No language is stored yet, so the module has to decide by the system locale. The block
        // ends it before the settings are rewritten.
        Module module(folder);
        const int locale = TADODatenModule::LanguageIdOf(QLocale::system());
        // The locale's language when installed, else German.
        const int expected = (locale & 0x3FF) == 9 ? locale : (locale & 0x3FF) == 7 ? locale : 7;
        QCOMPARE(module->Language(), expected);
        QVERIFY(!module->LanguagePath().isEmpty());
    }
    // Written as decimal text: 2057 is 0x0809, whose primary language 9 leads to the English
    // folder.
    writeSetting(folder.SettingsFile(), "Parameter", "SpracheID", "2057"); // $0809
    Module module(folder);
    QCOMPARE(module->Language(), 0x0809);
    QCOMPARE(module->LanguagePath(), folder.Daten() + "English/");
}

void TstADODatenModule::textsAndTheirFallback()
{
    DataFolderFixture folder;
    folder.MakeComplete();
    // Numbered texts have NULL in ResourceString, named ones an empty string. Number 19 is entered
    // twice on purpose.
    DataFolderFixture::Sql(
        folder.Daten() + "Deutsch/YenoLng.mdb",
        {"INSERT INTO Texte (ResourceIdent, ResourceString, Text) VALUES ('19', NULL, 'Patientin löschen?')",
         "INSERT INTO Texte (ResourceIdent, ResourceString, Text) VALUES ('19', NULL, 'zweite Zeile')",
         "INSERT INTO Texte (ResourceIdent, ResourceString, Text) VALUES ('64', NULL, 'Nachname')",
         "INSERT INTO Texte (ResourceIdent, ResourceString, Text) VALUES ('Mahnung', '', "
         "'Zahlungserinnerung')"});
    Module module(folder);
    // The first of the two rows wins over the second and over the built-in text; 18 has no row and
    // keeps its built-in text.
    QCOMPARE(LoadText(19), QStringLiteral("Patientin löschen?"));
    QCOMPARE(LoadText(18), QStringLiteral("Behandlung löschen?"));
    // Numbers without any text give an empty string and not an error.
    QCOMPARE(LoadText(0), QString());
    QCOMPARE(LoadText(118), QString());
    QCOMPARE(module->ResourceText("Mahnung"), QStringLiteral("Zahlungserinnerung"));
    // A name that is not found comes back unchanged, and so does a text without a name in the
    // reverse lookup.
    QCOMPARE(module->ResourceText("fehlt"), QStringLiteral("fehlt"));
    QCOMPARE(module->ResourceIdent("Zahlungserinnerung"), QStringLiteral("Mahnung"));
    // Numbered texts (Null) never take part in the reverse lookup.
    QCOMPARE(module->ResourceIdent("Nachname"), QStringLiteral("Nachname"));

    // Without a language database every text is the built-in one.
    QFile::remove(folder.Daten() + "Deutsch/YenoLng.mdb");
    // LoadText is called without a module, so the old one goes first and the texts below can only
    // belong to the new one.
    module.Instance.reset();
    Module without(folder);
    QVERIFY(!without->TextsOpen());
    QCOMPARE(LoadText(19), QStringLiteral("Patient löschen?"));
    QCOMPARE(without->ResourceIdent("Zahlungserinnerung"), QStringLiteral("Zahlungserinnerung"));
}

void TstADODatenModule::componentPathsAndLocalization()
{
    DataFolderFixture folder;
    folder.MakeComplete();
    // The three-argument form of arg replaces in a single pass, so a percent sign in a caption is
    // left alone. Quotes are not doubled, so the texts must not contain an apostrophe.
    auto row = [](const char* component, const char* caption, const char* hint) {
        return QStringLiteral("INSERT INTO Komponenten (Component, Caption, Hint) VALUES ('%1', '%2', '%3')")
            .arg(QString::fromUtf8(component), QString::fromUtf8(caption), QString::fromUtf8(hint));
    };
    // The entries cover one rule each: a doubled entry, a hint in two parts, a wildcard form,
    // captions of several lines, an empty caption, and a caption for an edit field.
    DataFolderFixture::Sql(
        folder.Daten() + "Deutsch/YenoLng.mdb",
        {row("fmTest", "Testfenster", ""), row("fmTest\\btnOk", "&Übernehmen", "Kurz|Lang erklärt"),
         row("fmTest\\btnOk", "zweiter Eintrag", ""), row("*\\btnHilfe", "&Hilfe", "Hilfe öffnen"),
         row("fmTest\\itmBeenden", "&Beenden", "Programm beenden"),
         row("fmTest\\tabsSeiten", "Eins\r\nZwei\r\nDrei", ""), row("fmTest\\cbArt", "A\nB", ""),
         row("fmTest\\cbLeer", "", "nur Hinweis"), row("fmTest\\rgWahl", "Auswahl\nja\nnein", ""),
         row("fmTest\\rgNurTitel", "Titel", ""), row("fmTest\\lvListe", "Name\nDatum", ""),
         row("fmTest\\edName", "nicht übernehmen", "Eingabe"), row("fmTest\\pnlOhneEintrag", "", ""),
         row("fmTest\\laTitel", "<img src=\"/dev/zero\">Titel", "")});
    Module module(folder);

    QWidget form;
    // The number after the underscore must not become part of the path, or a second window of the
    // same form would find no captions.
    form.setObjectName("fmTest_2"); // a second instance
    // Makes the form the owner at which component paths begin.
    Yeno::MarkAsOwner(&form);
    // The panel lies between form and button, yet the path expected below is fmTest\btnOk: it
    // names the owner and the component, not the parents in between.
    auto* panel = new QWidget(&form);
    panel->setObjectName("pnlUnten");
    auto* ok = new QPushButton("OK", panel);
    ok->setObjectName("btnOk");
    auto* help = new QPushButton("Help", panel);
    help->setObjectName("btnHilfe");
    auto* menu = new QMenu(&form);
    menu->setObjectName("mnuDatei");
    auto* quit = menu->addAction("Quit");
    quit->setObjectName("itmBeenden");
    auto* tabs = new QTabBar(&form);
    tabs->setObjectName("tabsSeiten");
    tabs->addTab("a");
    tabs->addTab("b");
    tabs->addTab("c");
    tabs->addTab("d");
    // Selects the fourth tab, which disappears because the caption has three lines only.
    tabs->setCurrentIndex(3);
    auto* combo = new QComboBox(&form);
    combo->setObjectName("cbArt");
    combo->addItem("x");
    auto* emptyCombo = new QComboBox(&form);
    emptyCombo->setObjectName("cbLeer");
    emptyCombo->addItem("bleibt");
    auto* group = new TRadioGroup(&form);
    group->setObjectName("rgWahl");
    // The caption consists of a title alone, so the two items set here have to remain.
    auto* titleOnly = new TRadioGroup(&form);
    titleOnly->setObjectName("rgNurTitel");
    titleOnly->SetItems({"eins", "zwei"});
    auto* list = new QTreeWidget(&form);
    list->setObjectName("lvListe");
    list->setColumnCount(3);
    // The text of an edit field is the user's data, so the caption entry must not replace it; the
    // hint still applies.
    auto* edit = new QLineEdit("Müller", &form);
    edit->setObjectName("edName");
    auto* label = new QLabel(&form);
    label->setObjectName("laTitel");

    QCOMPARE(TADODatenModule::ComponentPath(&form), QStringLiteral("fmTest"));
    QCOMPARE(TADODatenModule::ComponentPath(ok), QStringLiteral("fmTest\\btnOk"));
    QCOMPARE(TADODatenModule::ComponentPath(quit), QStringLiteral("fmTest\\itmBeenden"));

    // Comes after the widgets are built and named, since the entries are found by object name.
    Yeno::SetComponents(*module.Instance, &form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Testfenster"));
    QCOMPARE(ok->text(), QStringLiteral("&Übernehmen"));
    // The hint is split at the bar: the first part becomes the tooltip, the second the status tip.
    // Without a bar, as for itmBeenden, the whole hint serves as status tip.
    QCOMPARE(ok->toolTip(), QStringLiteral("Kurz"));
    QCOMPARE(ok->statusTip(), QStringLiteral("Lang erklärt"));
    QCOMPARE(help->text(), QStringLiteral("&Hilfe")); // the "*\" entry
    QCOMPARE(quit->text(), QStringLiteral("&Beenden"));
    QCOMPARE(quit->statusTip(), QStringLiteral("Programm beenden"));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(2), QStringLiteral("Drei"));
    // The selected tab is gone, so the selection returns to the first one.
    QCOMPARE(tabs->currentIndex(), 0);
    // Two caption lines replace the single old item; they are not added to it.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(1), QStringLiteral("B"));
    QCOMPARE(emptyCombo->itemText(0), QStringLiteral("bleibt"));
    QCOMPARE(emptyCombo->toolTip(), QStringLiteral("nur Hinweis"));
    // In a radio group the first line is the title and the following lines are the items.
    QCOMPARE(group->title(), QStringLiteral("Auswahl"));
    QCOMPARE(group->Items(), (QStringList{"ja", "nein"}));
    QCOMPARE(titleOnly->Items(), (QStringList{"eins", "zwei"}));
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Name"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Datum"));
    QCOMPARE(edit->text(), QStringLiteral("Müller"));
    // Markup from a language file is shown as text: it must not read files.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("<img src=\"/dev/zero\">Titel"));
    QCOMPARE(edit->toolTip(), QStringLiteral("Eingabe"));

    QCOMPARE(module->DataSetHint(ok), QStringLiteral("&Übernehmen"));
    // The panel has no entry of its own, so its object name is returned.
    QCOMPARE(module->DataSetHint(panel), QStringLiteral("pnlUnten"));
}

void TstADODatenModule::makeComponentName_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    // Umlauts become two letters and the sharp s a double s, so the name has only plain letters.
    QTest::newRow("umlaut") << "Größe"
                            << "Groesse";
    QTest::newRow("blank") << "Automatisch skalieren"
                           << "Automatischskalieren";
    // Of a capital umlaut only the first letter stays large: Ü becomes Ue, not UE.
    QTest::newRow("all umlauts") << "ÄäÖöÜüß"
                                 << "AeaeOeoeUeuess";
    // The dot turns into an underscore, while the blank after it is dropped: "1. Mahnung" gives
    // 1_Mahnung. A leading digit is kept.
    QTest::newRow("dot and digits") << "1. Mahnung"
                                    << "1_Mahnung";
    // Unlike the dot, these characters vanish without a replacement.
    QTest::newRow("other characters") << "&Datei/Öffnen…"
                                      << "DateiOeffnen";
}

void TstADODatenModule::makeComponentName()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(TADODatenModule::MakeComponentName(caption), name);
}

// The ids put the region above the lower ten bits: Austria is 3 * 1024 + 7 = 3079, or 0x0C07.
void TstADODatenModule::languageIdOfLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("id");
    QTest::newRow("de_DE") << "de_DE" << 0x0407;
    QTest::newRow("de_CH") << "de_CH" << 0x0807;
    QTest::newRow("de_AT") << "de_AT" << 0x0C07;
    QTest::newRow("en_US") << "en_US" << 0x0409;
    QTest::newRow("en_GB") << "en_GB" << 0x0809;
    QTest::newRow("fr_FR") << "fr_FR" << 0x040C;
    // The C locale has no country of its own and is expected to count as German.
    QTest::newRow("C") << "C" << 0x0407;
}

void TstADODatenModule::languageIdOfLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, id);
    QCOMPARE(TADODatenModule::LanguageIdOf(QLocale(locale)), id);
}

// Supplies the application object that the widgets in componentPathsAndLocalization need.
QTEST_MAIN(TstADODatenModule)
#include "tst_adodatenmodule.moc"
