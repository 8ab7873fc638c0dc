/*
 * Starts a copy of the built program in a temporary folder with one fault planted, then checks the
 * JSON report it leaves, its exit code and the settings file. For each row of the table a fresh
 * folder is built, the row's fault is applied, the program runs to its end, and what it reported
 * is compared with the row's expectations. Damage to file contents is done before the files change
 * owner, while permissions and locks are set after that, just before the start. The temporary
 * folder is shared by all steps of a row and goes away after it.
 */
#include "copyfolder.h"
#include "foundation/stdregistry.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// The real program against faults of its data folder and settings file: what it says, which
// practice file it opens (the configured one or none, never the shipped one in its place), and
// that the settings file still holds everything it held.
class TstFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    // QtTest pairs these two by name: faults_data() fills the table once, then faults() runs for
    // each row, with init() before it and cleanup() after it.
    void faults_data();
    void faults();

private:
    QString path(const QString& relative) const { return FDir->filePath(relative); }
    QString settingsFile() const { return path(QStringLiteral("yenoprofessional.ini")); }
    QString configuredPractice() const { return path(QStringLiteral("Praxis/YenoData.mdb")); }
    // Gives back an empty object when the program did not finish or left no readable report. The
    // exit code is written only when the program finished, and is -1 when it crashed, so the
    // caller must set a start value.
    QJsonObject run(int* exitCode);
    void sql(const QString& file, const QStringList& statements);

    // Held by pointer because one test object serves all rows: init() puts a new folder here and
    // cleanup() destroys it, which deletes the folder from disk.
    std::unique_ptr<QTemporaryDir> FDir;
};

namespace {

// Serves as user id and as group id alike.
constexpr uid_t Nobody = 65534;

// A negative offset replaces the whole file, so its new length is that of the bytes. From offset 0
// on the bytes are written over the existing ones in place and the rest of the file stays.
void overwrite(const QString& file, const QByteArray& bytes, qint64 offset = -1)
{
    QFile f(file);
    QVERIFY(f.open(offset < 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite));
    if (offset >= 0)
        QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty result as an empty one; run() relies on this
// when the report is missing.
QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Permissions stop only an ordinary user: the superuser runs the program as nobody.
void handOver(const QString& folder)
{
    // An ordinary user already owns the files just copied and starts the program under the same
    // account.
    if (geteuid() != 0)
        return;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    // The iterator delivers what lies inside the folder but not the folder itself, so that one is
    // handed over separately. For the entries lchown changes a symbolic link itself and not the
    // file it points to.
    QVERIFY(chown(QFile::encodeName(folder).constData(), Nobody, Nobody) == 0);
    while (it.hasNext())
        QVERIFY(lchown(QFile::encodeName(it.next()).constData(), Nobody, Nobody) == 0);
}

} // namespace

void TstFaults::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // The program is copied next to its data and settings, so that a row can take rights away from
    // the program's own folder without touching the build.
    QVERIFY(QFile::copy(QStringLiteral(YENO_PROGRAM), path(QStringLiteral("yenoprofessional"))));
    CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), path(QStringLiteral("Daten")));
    // The practice lives apart from the shipped files, as on a server share.
    QVERIFY(QDir().mkpath(path(QStringLiteral("Praxis"))));
    QVERIFY(QFile::copy(path(QStringLiteral("Daten/YenoData.mdb")), configuredPractice()));
    TStdRegistry settings(settingsFile());
    settings.OpenKey(QStringLiteral("Voreinstellungen\\Datenbanken"), true);
    settings.WriteString(QStringLiteral("YenoData.mdb"), configuredPractice());
    settings.WriteString(QStringLiteral("Kennwort"), QStringLiteral("MOZK"));
    settings.OpenKey(QStringLiteral("Parameter"), true);
    settings.WriteInteger(QStringLiteral("SpracheID"), 7);
    // No row changes this value. faults() reads it back at the end, so a settings file rewritten
    // with only the database entries would be noticed.
    settings.WriteInteger(QStringLiteral("Haut"), 42);
    // Where the program, whatever it may write, leaves its report.
    QVERIFY(QDir().mkpath(path(QStringLiteral("report"))));
    // A folder's mode covers only its direct entries, so the report can still be written here when
    // the program folder above is set to 0555.
    QVERIFY(chmod(QFile::encodeName(path(QStringLiteral("report"))).constData(), 0777) == 0);
}

void TstFaults::cleanup()
{
    // Give everything back so that the folder can go.
    QDirIterator it(FDir->path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Deleting a file needs write permission on the folder that holds it, not on the file. Folders
    // left at 0555 by a row must therefore get 0700 before the temporary folder is removed.
    chmod(QFile::encodeName(FDir->path()).constData(), 0700);
    while (it.hasNext()) {
        const QString entry = it.next();
        chmod(QFile::encodeName(entry).constData(), QFileInfo(entry).isDir() ? 0700 : 0600);
    }
    FDir.reset();
}

void TstFaults::sql(const QString& file, const QStringList& statements)
{
    // The connection has a name of its own and is gone again on return, so no open handle of the
    // test is left on the file when the program starts.
    const QString name = QStringLiteral("faults-fixture");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString& statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
        query.finish();
        db.close();
    }
    // Must stand outside the block above: the handle and the query have to be destroyed first, or
    // Qt warns that the connection is still in use.
    QSqlDatabase::removeDatabase(name);
}

QJsonObject TstFaults::run(int* exitCode)
{
    const QString reportFolder = path(QStringLiteral("report"));
    const QString reportFile = reportFolder + QStringLiteral("/report.json");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program create its windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("YENO_AUTOMATION"), reportFile);
    // The caller's home and runtime folder may be closed to the account the program runs under, so
    // it gets the writable report folder as home and no runtime folder at all.
    env.insert(QStringLiteral("HOME"), reportFolder);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (geteuid() == 0)
        process.setChildProcessModifier([] {
            // The group goes first, because after setuid the process no longer has the right to
            // change it. This runs in the forked child before the program is loaded, hence _exit,
            // which skips the exit handlers inherited from the test.
            if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(99);
        });
    process.start(path(QStringLiteral("yenoprofessional")), {});
    if (!process.waitForFinished(90000)) {
        // The second wait collects the killed process before the QProcess object is destroyed. The
        // exit code stays as the caller set it.
        process.kill();
        process.waitForFinished();
        qWarning("the program did not close");
        return {};
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // A missing file or broken JSON ends up as an empty object, which faults() tests for first.
    return QJsonDocument::fromJson(bytesOf(reportFile)).object();
}

void TstFaults::faults_data()
{
    // The key faults() compares to choose what to break. The row names are only for display, so a
    // changed key must be changed in both places.
    QTest::addColumn<QString>("fault");
    // Texts each of which some message must contain; no message at all when empty.
    QTest::addColumn<QStringList>("said");
    // "configured": the practice file set in the options; empty: none is open.
    QTest::addColumn<QString>("opened");
    // Kept apart from the opened file, since a practice file can be open while the program does
    // not count as connected. It also decides whether the catalogs are expected to be loaded.
    QTest::addColumn<bool>("connected");

    const QString configured = QStringLiteral("configured");
    // The empty key matches no branch, so this row shows that the fixture alone causes no message
    // and that messages in other rows come from their fault.
    QTest::newRow("intact") << "" << QStringList() << configured << true;
    QTest::newRow("configured practice file missing")
        << "practice missing" << QStringList{"YenoData.mdb nicht gefunden.", "Praxis"} << "" << false;
    QTest::newRow("settings file read-only")
        << "settings read-only" << QStringList{"kann nicht gespeichert werden", "schreibgeschützt"}
        << configured << true;
    QTest::newRow("program folder read-only")
        << "program folder read-only" << QStringList{"kann nicht gespeichert werden", "keine neue Datei"}
        << configured << true;
    // A fault the program has to cope with silently: same expectations as for the intact row.
    QTest::newRow("settings in UTF-16 without mark")
        << "settings without mark" << QStringList() << configured << true;
    QTest::newRow("wrong password") << "password"
                                    << QStringList{"System.mdw kann nicht verbunden werden.", "Kennwort"}
                                    << "" << false;
    QTest::newRow("workgroup file damaged")
        << "workgroup damaged" << QStringList{"System.mdw kann nicht verbunden werden.", "beschädigt"} << ""
        << false;
    QTest::newRow("workgroup asks for endless rounds")
        << "workgroup rounds" << QStringList{"System.mdw kann nicht verbunden werden.", "Kontodaten"} << ""
        << false;
    QTest::newRow("practice file read-only")
        << "practice read-only"
        << QStringList{"YenoData.mdb kann nicht verbunden werden.", "schreibgeschützt"} << "" << false;
    QTest::newRow("practice folder read-only")
        << "practice folder read-only" << QStringList{"YenoData.mdb kann nicht verbunden werden.", "Ordner"}
        << "" << false;
    QTest::newRow("practice file truncated")
        << "practice truncated" << QStringList{"YenoData.mdb kann nicht verbunden werden.", "abgeschnitten"}
        << "" << false;
    QTest::newRow("practice file not a database")
        << "practice garbage" << QStringList{"YenoData.mdb kann nicht verbunden werden.", "keine Datenbank"}
        << "" << false;
    QTest::newRow("practice file locked")
        << "practice locked" << QStringList{"YenoData.mdb kann nicht verbunden werden.", "gesperrt"} << ""
        << false;
    QTest::newRow("practice damaged behind its identity")
        << "practice damaged" << QStringList{"YenoData.mdb kann nicht verbunden werden.", "beschädigt"} << ""
        << false;
    // The practice file is open, but without texts the program does not run on it.
    QTest::newRow("no language database")
        << "no language" << QStringList{"Keine Sprachdatenbank", "Daten"} << configured << false;
    // Its texts are gone from the language files: the catalog stops early and says so.
    QTest::newRow("point catalog cannot be read")
        << "catalog" << QStringList{"Akupunktur-Katalog konnte nicht vollständig geladen werden."}
        << configured << true;
    QTest::newRow("no data folder") << "no data folder" << QStringList{"System.mdw nicht gefunden.", "Daten"}
                                    << "" << false;
}

void TstFaults::faults()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, said);
    QFETCH(QString, opened);
    QFETCH(bool, connected);

    // Held open by "another program" while the program starts.
    QSqlDatabase locker;
    // Also the expected value later on, both for the file the program reports and for the entry
    // left in the settings.
    const QString practice = configuredPractice();
    if (fault == QLatin1String("practice missing")) {
        QVERIFY(QFile::remove(practice));
    } else if (fault == QLatin1String("settings without mark")) {
        // Cuts off the two bytes of the UTF-16 byte order mark. The content is read completely
        // before overwrite() empties the file.
        overwrite(settingsFile(), bytesOf(settingsFile()).sliced(2));
    } else if (fault == QLatin1String("password")) {
        TStdRegistry settings(settingsFile());
        settings.OpenKey(QStringLiteral("Voreinstellungen\\Datenbanken"), false);
        // The final check expects this wrong password to be still stored, not the one from init().
        settings.WriteString(QStringLiteral("Kennwort"), QStringLiteral("falsch"));
    } else if (fault == QLatin1String("workgroup damaged")) {
        overwrite(path(QStringLiteral("Daten/System.mdw")), QByteArray(8192, 'x'));
    } else if (fault == QLatin1String("workgroup rounds")) {
        // The largest signed 32-bit number. A program still working through the rounds after 90
        // seconds is killed by run() and fails for want of a report.
        sql(path(QStringLiteral("Daten/System.mdw")),
            {QStringLiteral("UPDATE Benutzer SET Iterationen = 2147483647")});
    } else if (fault == QLatin1String("practice truncated")) {
        // The first half keeps the database header, so the file still looks like a database but is
        // shorter than its header says; this sets the row apart from the one filled with junk.
        overwrite(practice, bytesOf(practice).left(bytesOf(practice).size() / 2));
    } else if (fault == QLatin1String("practice garbage")) {
        overwrite(practice, QByteArray(16384, 'x'));
    } else if (fault == QLatin1String("practice damaged")) {
        // The options' table gets pages of junk; the identity row stays readable.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pages"));
        db.setDatabaseName(practice);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The page size is a property of the file, so it is asked for and not assumed.
        QVERIFY(query.exec(QStringLiteral("PRAGMA page_size")) && query.next());
        const qint64 pageSize = query.value(0).toLongLong();
        QVERIFY(query.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Optionen'")) &&
                query.next());
        const qint64 root = query.value(0).toLongLong();
        query.finish();
        db.close();
        // Gives up the last handle to the connection, which removeDatabase() needs.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("pages"));
        // SQLite counts pages from 1, so the table's root page 5 in a file with pages of 4096
        // bytes starts at 4 * 4096 = 16384. Exactly that one page is replaced and the file keeps
        // its length.
        overwrite(practice, QByteArray(pageSize, '\x7f'), (root - 1) * pageSize);
    } else if (fault == QLatin1String("no language")) {
        QDirIterator it(path(QStringLiteral("Daten")), {QStringLiteral("YenoLng.mdb")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY(QFile::remove(it.next()));
    } else if (fault == QLatin1String("catalog")) {
        QDirIterator it(path(QStringLiteral("Daten")), {QStringLiteral("YenoLng.mdb")}, QDir::Files,
                        QDirIterator::Subdirectories);
        // Renaming keeps each language file a valid database that can be found and opened; only
        // queries for the table under its old name fail.
        while (it.hasNext())
            sql(it.next(), {QStringLiteral("ALTER TABLE Akupunkturpunktangaben RENAME TO Verloren")});
    } else if (fault == QLatin1String("no data folder")) {
        QVERIFY(QDir(path(QStringLiteral("Daten"))).removeRecursively());
    }
    // Taken after the fault is planted and before the program runs, so a later difference can come
    // only from the program.
    const QByteArray settingsBefore = bytesOf(settingsFile());

    // Comes after all changes of content, so that files created by them change owner too. The
    // permissions follow, because for an ordinary user they would block those changes.
    handOver(FDir->path());
    if (fault == QLatin1String("settings read-only")) {
        QVERIFY(chmod(QFile::encodeName(settingsFile()).constData(), 0444) == 0);
    } else if (fault == QLatin1String("program folder read-only")) {
        // Existing files can still be opened for writing, but none can be created, renamed or
        // deleted in this folder.
        QVERIFY(chmod(QFile::encodeName(FDir->path()).constData(), 0555) == 0);
    } else if (fault == QLatin1String("practice read-only")) {
        QVERIFY(chmod(QFile::encodeName(practice).constData(), 0444) == 0);
    } else if (fault == QLatin1String("practice folder read-only")) {
        // The file itself stays writable, but SQLite has to create its journal beside it and
        // cannot.
        QVERIFY(chmod(QFile::encodeName(path(QStringLiteral("Praxis"))).constData(), 0555) == 0);
    } else if (fault == QLatin1String("practice locked")) {
        locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        locker.setDatabaseName(practice);
        QVERIFY(locker.open());
        QSqlQuery query(locker);
        QVERIFY(query.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        // Takes the lock at once, where a plain BEGIN would wait for the first access. It must be
        // held until run() returns.
        QVERIFY(query.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }

    // Not 0, so that a run that was killed cannot pass for a normal end.
    int exitCode = -1;
    const QJsonObject report = run(&exitCode);
    // Only the row with the locked file opens this connection. It is released before the checks,
    // so a failing check cannot leave it behind.
    if (locker.isOpen()) {
        QSqlQuery(locker).exec(QStringLiteral("ROLLBACK"));
        locker.close();
        locker = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    }
    // An empty report would read as no messages, no open file and no connection, and the checks
    // below would then point to the wrong cause.
    QVERIFY2(!report.isEmpty(), "the program wrote no report");
    // Holds for every row: even with a fault the program has to close normally.
    QCOMPARE(exitCode, 0);

    QStringList messages;
    for (const QJsonValue& m : report.value(QStringLiteral("messages")).toArray())
        messages << m.toString();
    // The expected texts are searched in all messages together, so two texts of a row may come
    // from different messages.
    const QString all = messages.join(QStringLiteral("\n---\n"));
    if (said.isEmpty())
        QVERIFY2(messages.isEmpty(), qPrintable(all));
    for (const QString& text : said)
        QVERIFY2(all.contains(text),
                 qPrintable(QStringLiteral("no message says \"%1\":\n%2").arg(text, all)));
    // A fault of the workgroup file is told once, not once for every file it guards.
    if (fault.startsWith(QLatin1String("workgroup")) || fault == QLatin1String("password"))
        QCOMPARE(messages.size(), 1);

    const QString practiceFile = report.value(QStringLiteral("practiceFile")).toString();
    // With the configured file missing, the shipped one in the data folder is still there; a
    // program that fell back to it would report that path and fail here.
    QCOMPARE(practiceFile, opened.isEmpty() ? QString() : practice);
    QCOMPARE(report.value(QStringLiteral("connected")).toBool(), connected);
    // An incomplete catalog never counts as loaded.
    QCOMPARE(report.value(QStringLiteral("catalogsLoaded")).toBool(),
             connected && fault != QLatin1String("catalog"));
    // Not connected: the frame still offers closing and the options.
    QStringList enabled;
    for (const QJsonValue& v : report.value(QStringLiteral("enabled")).toArray())
        enabled << v.toString();
    QVERIFY(enabled.contains(QStringLiteral("itmBeenden")));

    // Nothing of the settings is lost: the configured file and password are still there, and a
    // file that could not be written still holds its bytes.
    QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner);
    TStdRegistry settings(settingsFile());
    QVERIFY(settings.OpenKey(QStringLiteral("Voreinstellungen\\Datenbanken"), false));
    QCOMPARE(settings.ReadStringDef(QStringLiteral("YenoData.mdb"), {}), practice);
    QCOMPARE(settings.ReadStringDef(QStringLiteral("Kennwort"), {}),
             fault == QLatin1String("password") ? QStringLiteral("falsch") : QStringLiteral("MOZK"));
    QVERIFY(settings.OpenKey(QStringLiteral("Parameter"), false));
    QCOMPARE(settings.ReadIntegerDef(QStringLiteral("Haut"), 0), 42);
    if (fault.contains(QLatin1String("read-only")) && fault.startsWith(QLatin1String("settings")))
        QCOMPARE(bytesOf(settingsFile()), settingsBefore);
    // In this row the settings file itself is writable and only its folder refuses new files, yet
    // its bytes must be unchanged as well.
    if (fault == QLatin1String("program folder read-only"))
        QCOMPARE(bytesOf(settingsFile()), settingsBefore);
}

// Supplies main(). The include after it brings in the meta-object code, needed here because the
// class is defined in a source file and not in a header.
QTEST_MAIN(TstFaults)
#include "tst_faults.moc"
