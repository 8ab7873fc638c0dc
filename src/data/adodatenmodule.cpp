/*
 * Connects the picture, practice and language databases, and serves translated texts and component
 * captions from memory. The constructor runs ConnectDBs, which checks the workgroup file, connects
 * the two data files and indexes the language files it finds; SetLanguage then puts FLng on one of
 * these and LoadResources copies its contents. ConnectDatabase verifies a file before the
 * connection counts as made and puts the former file names back on failure. SetLanguage does not
 * reload the texts, so LoadResources has to follow a change of language. LoadText asks the shared
 * module first and the built-in texts second.
 */
#include "data/adodatenmodule.h"

#include "data/builtintexts.h"
#include "data/contentrefresh.h"
#include "data/databaseerror.h"
#include "data/datasettings.h"
#include "data/schemaupgrade.h"
#include "data/workgroup.h"
#include "foundation/stdregistry.h"
#include "platform/components.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QUrl>
#include <atomic>
#include <sys/vfs.h>

namespace {

const QString kLanguageFileName = QStringLiteral("YenoLng.mdb");
const QString kUser = QStringLiteral("Zuv");
// Compared as text with the Version column of ZuvSysDB; a file with another value is refused.
const QString kVersion = QStringLiteral("3.1");
// The low ten bits of a language id name the language, the bits above them the regional variant:
// 0x0807 & 0x3FF is 0x07, so Swiss German can fall back to plain German.
constexpr int kPrimaryLanguageMask = 0x3FF;
constexpr int kGerman = 0x07;

// Points to the first module whose constructor ran to its end; it does not own it.
TADODatenModule* gInstance = nullptr;

QString fileNameOnly(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// File systems on which SQLite's write-ahead log cannot work: its shared memory needs all
// users of the file on one machine.
bool OnNetworkFileSystem(const QString& path)
{
    struct statfs info {};
    // A failed query counts as a local disk, so PreparePracticeConnection then chooses the
    // write-ahead log.
    if (statfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &info) != 0)
        return false;
    // The cast keeps numbers with the top bit set, such as 0xFF534D42, comparable where f_type is
    // a signed 32-bit type.
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x564C5346UL: // VirtualBox shared folder ("VBSF")
    case 0x65735546UL: // FUSE (sshfs and the like)
        return true;
    default:
        return false;
    }
}

// Whether the file's folder takes a new file: SQLite keeps its journal or log beside it.
QString FolderRefusesNewFiles(const QString& fileName)
{
    // Really creates a file, with the X's replaced by a unique ending, because permission bits
    // alone do not show a read-only mount. QTemporaryFile deletes it again when the probe goes out
    // of scope.
    QTemporaryFile probe(QFileInfo(fileName).absolutePath() + QStringLiteral("/.yeno-probe-XXXXXX"));
    if (probe.open())
        return {};
    return probe.errorString();
}

// A file shorter than its header says it is was cut off (a copy that did not finish).
bool IsTruncatedDatabase(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    // Only a file with the SQLite signature is judged here; for others the answer is no, and
    // CauseOf goes on to the error code.
    if (header.size() < 100 || !header.startsWith("SQLite format 3"))
        return false;
    // Goes through unsigned char so that bytes from 0x80 up are not sign-extended when they are
    // shifted together.
    const auto byte = [&](int i) { return static_cast<quint64>(static_cast<unsigned char>(header[i])); };
    // The page size is stored high byte first: 0x10 0x00 gives 4096. The value 65536 does not fit
    // into two bytes and is stored as 1.
    quint64 pageSize = (byte(16) << 8) | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    const quint64 pages = (byte(28) << 24) | (byte(29) << 16) | (byte(30) << 8) | byte(31);
    // With 10 pages of 4096 bytes the file needs 40960 bytes, so one of 30000 counts as cut off. A
    // page count of 0 says nothing about the length and gives no verdict.
    return pages > 0 && static_cast<quint64>(file.size()) < pages * pageSize;
}

// The cause of a failure to open or read a database file, in words the user can act on; empty
// when nothing more is known than the failure itself.
QString CauseOf(const QString& fileName, const QSqlError& error)
{
    // The file itself is examined before the error code, since an empty or shortened file explains
    // more than the general code SQLite returns for it. A missing file would also have size 0, but
    // ConnectDatabase has ruled that out before.
    const QFileInfo info(fileName);
    if (info.size() == 0)
        return QStringLiteral("Die Datei ist leer.");
    if (IsTruncatedDatabase(fileName))
        return QStringLiteral("Die Datei ist unvollständig (abgeschnitten).");
    // The low byte is the primary result code; extended codes carry details above it. For example,
    // 266 & 0xFF is 10, an I/O error. A code that is not a number becomes 0 and ends in the empty
    // default.
    switch (error.nativeErrorCode().toInt() & 0xFF) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("Die Datei ist von einem anderen Programm gesperrt.");
    case 8: // SQLITE_READONLY
        return QStringLiteral("Die Datei oder ihr Ordner ist schreibgeschützt.");
    case 10: // SQLITE_IOERR
        return QStringLiteral("Die Datei kann nicht gelesen oder geschrieben werden (Ein-/Ausgabefehler).");
    case 11: // SQLITE_CORRUPT
        return QStringLiteral("Die Datei ist beschädigt.");
    case 13: // SQLITE_FULL
        return QStringLiteral("Der Datenträger ist voll.");
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("Die Datei kann nicht geöffnet werden.");
    case 26: // SQLITE_NOTADB
        return QStringLiteral("Die Datei ist keine Datenbank.");
    default:
        return {};
    }
}

QString WorkgroupCause(Yeno::Workgroup::TCheck check)
{
    using Yeno::Workgroup::TCheck;
    switch (check) {
    case TCheck::WrongPassword:
        return QStringLiteral("Das Kennwort der Arbeitsgruppe ist falsch.");
    case TCheck::UnknownUser:
        return QStringLiteral("Der Benutzer \"%1\" ist in der Arbeitsgruppendatei nicht eingetragen.")
            .arg(kUser);
    case TCheck::Locked:
        return QStringLiteral("Die Datei ist von einem anderen Programm gesperrt.");
    case TCheck::InvalidAccount:
        return QStringLiteral("Die Kontodaten der Arbeitsgruppendatei sind ungültig.");
    case TCheck::NotAWorkgroupFile:
        return QStringLiteral("Die Datei ist keine Arbeitsgruppendatei oder beschädigt.");
    case TCheck::Ok:
        break;
    }
    return {};
}

QString uniqueConnectionName(const char* base)
{
    // Qt keeps connection names for the whole process, so a second module using the same names
    // would take over the first one's connections. The counter runs on across all base names, and
    // the increment comes first, so numbering starts at 1.
    static std::atomic<int> counter{0};
    return QStringLiteral("%1#%2").arg(QLatin1String(base)).arg(++counter);
}

} // namespace

// ---------------------------------------------------------------------------
// TADOConnection

TADOConnection::TADOConnection(const QString& connectionName) : FName(connectionName) {}

TADOConnection::~TADOConnection()
{
    // The database handle used inside Close is gone when it returns. Qt warns about removing a
    // connection while handles to it still exist.
    Close();
    if (QSqlDatabase::contains(FName))
        QSqlDatabase::removeDatabase(FName);
}

bool TADOConnection::Connected() const
{
    // The name is looked up first because asking Qt for an unknown connection produces a warning;
    // the false keeps this test from opening a closed one.
    return QSqlDatabase::contains(FName) && QSqlDatabase::database(FName, false).isOpen();
}

QSqlDatabase TADOConnection::Database() const
{
    // Does not open the connection. The handle refers to the same connection as this object, so
    // callers must drop it before the object is destroyed.
    return QSqlDatabase::database(FName, false);
}

// Only notes the names; a connection that is open stays on its former file until Open runs.
void TADOConnection::SetFiles(const QString& databaseFile, const QString& systemFile)
{
    FDatabaseFile = databaseFile;
    FSystemFile = systemFile;
}

bool TADOConnection::Open()
{
    if (FDatabaseFile.isEmpty())
        return false;
    // An existing connection is reused, because adding the same name again would replace it and
    // invalidate queries that still use it.
    QSqlDatabase db = QSqlDatabase::contains(FName)
                          ? QSqlDatabase::database(FName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
    // A new file name and new options take effect only when a connection is opened, so an open one
    // is closed first.
    if (db.isOpen())
        db.close();
    // mode=rw: never create a file that is not there; other processes may open it too.
    db.setDatabaseName(
        QUrl::fromLocalFile(QFileInfo(FDatabaseFile).absoluteFilePath()).toString(QUrl::FullyEncoded) +
        QStringLiteral("?mode=rw"));
    // Without the URI option SQLite would take "?mode=rw" as part of the file name. The full
    // encoding above keeps a '?' or '#' in the path from being read as URI syntax.
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(Yeno::PracticeBusyTimeout));
    // Success does not yet prove that the file is a database: SQLite reads its contents only with
    // the first statement, which is why ConnectDatabase runs a query straight after.
    return db.open();
}

void TADOConnection::Close()
{
    if (QSqlDatabase::contains(FName)) {
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        if (db.isOpen())
            db.close();
    }
}

// ---------------------------------------------------------------------------
// TADODatenModule

TADODatenModule::TADODatenModule(QObject* owner, TDataModuleConfig config)
    : QObject(owner), FConfig(std::move(config)), FBilder(uniqueConnectionName("ADOCYenoBilder")),
      FDaten(uniqueConnectionName("ADOCYenoDaten")), FLng(uniqueConnectionName("ADOCYenoLng"))
{
    setObjectName(QStringLiteral("ADODatenModule"));
    // ComponentPath ends at an object marked as owner and returns its plain name.
    Yeno::MarkAsOwner(this);
    // Must be set before ConnectDBs, which derives the data folder from it.
    FProgramFolder =
        FConfig.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FConfig.ProgramFolder;
    // The indexes hold untyped pointers, so each needs a handler that casts back to the type
    // stored in it; deleting through void* would run no destructor.
    FYenoLngIdx.OnDeletion = [](void* data) { delete static_cast<TYenoDBData*>(data); };
    FComponentIdx.OnDeletion = [](void* data) { delete static_cast<TComponentData*>(data); };

    // The result is not needed here: failures have been reported, FConnected keeps the outcome,
    // and the module exists even when nothing could be connected.
    ConnectDBs();

    bool hasParameters = false;
    int stored = 0;
    try {
        auto settings = OpenSettings();
        hasParameters = settings->OpenKey(Yeno::Section::Parameter, false);
        stored =
            hasParameters ? Yeno::Settings::SpracheID.Read(*settings, LanguageIdOf(QLocale::system())) : 0;
    } catch (const EFileError&) {
        // Reported at start; the language of the locale serves.
    }
    if (hasParameters) {
        SetLanguage(stored);
    } else {
        // First start: the language of the user's locale when installed, else German,
        // so that help pages and templates are found from the start.
        SetLanguage(LanguageIdOf(QLocale::system()));
        // SetLanguage returns silently when the language has no database and leaves FLanguage as
        // it was, so 0 here means that the locale's language could not be used.
        if (FLanguage == 0)
            SetLanguage(kGerman);
    }
    // Comes after the choice of language, because it reads whichever file FLng is on at that
    // moment.
    LoadResources();
    // Only a module that was built completely serves LoadText.
    if (!gInstance)
        gInstance = this;
}

TADODatenModule::~TADODatenModule()
{
    FComponentIdx.Clear();
    FYenoLngIdx.Clear();
    // A module built while another one was already shared never became the instance and must leave
    // the pointer alone.
    if (gInstance == this)
        gInstance = nullptr;
}

TADODatenModule* TADODatenModule::Instance()
{
    return gInstance;
}

TADODatenModule* TADODatenModule::ConnectedInstance()
{
    return gInstance && gInstance->Connected() ? gInstance : nullptr;
}

std::unique_ptr<TStdRegistry> TADODatenModule::OpenSettings() const
{
    // Each call opens a new store, which the caller owns. Opening or reading it can throw
    // EFileError, so the callers in this file wrap their work in a try block.
    if (FConfig.SettingsFile.isEmpty())
        return std::make_unique<TStdRegistry>();
    return std::make_unique<TStdRegistry>(FConfig.SettingsFile);
}

void TADODatenModule::report(const QString& message) const
{
    // Without a ShowError handler, failures show only in return values and in FConnected.
    if (FConfig.ShowError)
        FConfig.ShowError(message);
}

QString TADODatenModule::DataFolder() const
{
    // The trailing slash belongs to the result, since callers append file names directly.
    return QDir(FProgramFolder).filePath(QStringLiteral("Daten")) + QLatin1Char('/');
}

void TADODatenModule::freeLanguages()
{
    FYenoLngIdx.Clear();
}

bool TADODatenModule::ConnectDBs()
{
    // Cleared first so that each early return below leaves the module marked as not connected.
    FConnected = false;
    // Entries obtained from the language index earlier are deleted here; a pointer to one must not
    // be kept across a reconnection.
    freeLanguages();

    const QString dataFolder = DataFolder();
    QString systemPath;
    QString picturePath;
    QString practicePath;
    FConfiguredPaths.clear();
    try {
        auto settings = OpenSettings();
        auto pathOf = [&](const TSetting<QString>& setting) -> QString {
            const QString stored = setting.Read(*settings).trimmed();
            // Only a path that is not set means the shipped file. A configured file that is
            // missing (its server offline this morning) is reported, never replaced by the
            // empty shipped one: the day's patients would end up there.
            if (stored.isEmpty())
                return dataFolder + setting.Name();
            // Lets notFound tell a path set in the options from a shipped default. Both sides use
            // absolute paths, or the comparison would miss.
            FConfiguredPaths.insert(QFileInfo(stored).absoluteFilePath());
            return stored;
        };
        systemPath = pathOf(Yeno::Settings::SystemMdw);
        picturePath = pathOf(Yeno::Settings::YenoPictureMdb);
        practicePath = pathOf(Yeno::Settings::YenoDataMdb);
    } catch (const EFileError& error) {
        // With unreadable settings the configured paths are unknown, so nothing is connected;
        // falling back to the shipped files could put new records into the wrong database.
        report(error.Message());
        return false;
    }
    FSysFileName = systemPath;

    // The workgroup file grants access to every database: a fault of it is told once, by its
    // own name, rather than as a failure of each file it guards.
    if (!QFileInfo(FSysFileName).isFile()) {
        report(notFound(FSysFileName));
        return false;
    }
    if (const Yeno::Workgroup::TCheck check = workgroupCheck(FSysFileName);
        check != Yeno::Workgroup::TCheck::Ok) {
        report(fileNameOnly(FSysFileName) + QStringLiteral(" kann nicht verbunden werden.") + QChar(13) +
               QStringLiteral("Fehlende Verbindung.") + QChar(13) + WorkgroupCause(check));
        return false;
    }

    FConnected = ConnectDatabase(FBilder, picturePath, nullptr, FSysFileName);
    // The call stands before FConnected so that the practice file is tried, and its fault
    // reported, even when the picture file has already failed.
    FConnected = ConnectDatabase(FDaten, practicePath, nullptr, FSysFileName) && FConnected;

    // Language databases: the data folder itself first, then its subfolders,
    // depth-first in name order (the order a file manager lists them).
    std::function<void(const QString&)> discover = [&](const QString& folder) {
        // Calls itself for subfolders, which is why it is a std::function captured by reference
        // and not a plain auto lambda.
        const QDir dir(folder);
        const QFileInfoList files =
            dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        // A file that fails is reported by ConnectDatabase and the search goes on. The search
        // order matters: where two files carry the same LangID, the one found first stays in the
        // index.
        for (const QFileInfo& file : files)
            if (file.fileName().compare(kLanguageFileName, Qt::CaseInsensitive) == 0)
                ConnectDatabase(FLng, file.absoluteFilePath(), &FYenoLngIdx, FSysFileName);
        // Symbolic links are left out, so a link back to a parent folder cannot make the recursion
        // endless.
        const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                        QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& sub : folders)
            discover(sub.absoluteFilePath());
    };
    if (QFileInfo(dataFolder).isDir())
        discover(dataFolder);
    if (FYenoLngIdx.Count() == 0)
        report(
            QStringLiteral("Keine Sprachdatenbank (%1) gefunden.").arg(kLanguageFileName) + QChar(13) +
            QStringLiteral("Gesucht im Datenordner %1 und seinen Unterordnern.").arg(nativePath(dataFolder)));

    // The program counts as connected only with both data files and at least one language
    // database.
    FConnected = FConnected && FYenoLngIdx.Count() > 0;
    // Discovery leaves the language connection on the file verified last; a reconnection
    // goes on with the language chosen before.
    if (FLanguage != 0) {
        // Looks for the exact id first and then for the language without its region: 2055 (0x0807)
        // falls back to 7.
        const TYenoDBData* entry = FYenoLngIdx.GetYenoDB(FLanguage);
        if (!entry)
            entry = FYenoLngIdx.GetYenoDB(FLanguage & kPrimaryLanguageMask);
        if (entry)
            ConnectDatabase(FLng, entry->DataFilePathName, nullptr, FSysFileName);
    }
    return FConnected;
}

Yeno::Workgroup::TCheck TADODatenModule::workgroupCheck(const QString& sysFileName)
{
    QString password;
    try {
        auto settings = OpenSettings();
        password = Yeno::Settings::Kennwort.Read(*settings);
    } catch (const EFileError&) {
        password = Yeno::Settings::Kennwort.Default();
    }
    // Deriving the password hash is deliberately slow; check each file once per run
    // (again when the file or the password changes). A failure is kept too, so that a file
    // that fails does not cost the derivation once per database.
    const QFileInfo info(sysFileName);
    // Path, time stamp, size and password together identify a check, so a change in one of them
    // misses the old entry and verifies again. The password enters as a hash, which keeps its
    // plain text out of the map.
    const QString key =
        info.absoluteFilePath() + QLatin1Char('\n') + info.lastModified().toString(Qt::ISODateWithMs) +
        QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n') +
        QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
    const auto known = FWorkgroupChecks.constFind(key);
    if (known != FWorkgroupChecks.cend())
        return *known;
    // A cached answer has returned above, so the slow derivation runs only for a new combination
    // or after a lock, whose result is not kept.
    const Yeno::Workgroup::TCheck check = Yeno::Workgroup::Verify(sysFileName, kUser, password);
    // A lock passes; the next attempt may find the file free.
    if (check != Yeno::Workgroup::TCheck::Locked)
        FWorkgroupChecks.insert(key, check);
    return check;
}

QString TADODatenModule::notFound(const QString& fileName) const
{
    QString message = fileNameOnly(fileName) + QStringLiteral(" nicht gefunden.") + QChar(13);
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    // Three cases are told apart, from the most specific: a path from the options, a missing
    // folder, and a folder that exists without the file. The first wins even if the folder is
    // missing too, because the remedy then lies in the options.
    if (FConfiguredPaths.contains(absolute))
        return message +
               QStringLiteral("Der in den Optionen eingestellte Pfad %1 ist nicht erreichbar. Bitte prüfen "
                              "Sie das Laufwerk oder ändern Sie den Pfad in den Optionen.")
                   .arg(nativePath(absolute));
    const QString folder = QFileInfo(absolute).absolutePath();
    if (!QFileInfo(folder).isDir())
        return message + QStringLiteral("Der Ordner %1 fehlt.").arg(nativePath(folder));
    return message + QStringLiteral("Gesucht: %1").arg(nativePath(absolute));
}

bool TADODatenModule::ConnectDatabase(TADOConnection& connection, const QString& fileName,
                                      TYenoDBIndex* languageIndex, const QString& sysFileName)
{
    const QString shortName = fileNameOnly(fileName);
    // Both files are checked before the connection is touched, so a missing one leaves an open
    // connection working as before.
    if (!QFileInfo(fileName).isFile()) {
        report(notFound(fileName));
        return false;
    }
    if (!QFileInfo(sysFileName).isFile()) {
        report(notFound(sysFileName));
        return false;
    }

    // Kept for the way back: if the new file fails verification, these names are restored and the
    // connection is reopened if it was open.
    const QString previousDatabase = connection.DatabaseFile();
    const QString previousSystem = connection.SystemFile();
    const bool wasOpen = connection.Connected();
    connection.Close();
    connection.SetFiles(fileName, sysFileName);

    const QString noConnection = QStringLiteral("Fehlende Verbindung.");
    const QString invalidFile = QStringLiteral("Ungültige Datei.");
    const QString wrongDatabase = QStringLiteral("Falsche Datenbank oder falsche Version.");

    const auto withCause = [](const QString& reason, const QString& cause) {
        return cause.isEmpty() ? reason : reason + QChar(13) + cause;
    };
    // Verifies the identity row; returns the reason of a failure, empty on success.
    auto verify = [&]() -> QString {
        // A file we may not write to cannot be shared for reading and writing; nor can one in
        // a folder that takes no journal beside it.
        if (!QFileInfo(fileName).isWritable())
            return withCause(noConnection, QStringLiteral("Die Datei ist schreibgeschützt."));
        // Tested before opening, because a missing place for the journal would otherwise show only
        // later, at the first write.
        if (const QString error = FolderRefusesNewFiles(fileName); !error.isEmpty())
            return withCause(noConnection,
                             QStringLiteral("Im Ordner %1 kann keine Datei angelegt werden (%2); die "
                                            "Datenbank braucht dort Platz für ihr Protokoll.")
                                 .arg(nativePath(QFileInfo(fileName).absolutePath()), error));
        // Usually answered from the cache, since ConnectDBs has already checked the same workgroup
        // file.
        if (const Yeno::Workgroup::TCheck check = workgroupCheck(sysFileName);
            check != Yeno::Workgroup::TCheck::Ok)
            return withCause(noConnection,
                             fileNameOnly(sysFileName) + QStringLiteral(": ") + WorkgroupCause(check));
        if (!connection.Open())
            return withCause(noConnection, CauseOf(fileName, connection.Database().lastError()));
        // The first statement that really reads the file, so damage or a foreign format that Open
        // did not notice comes to light here.
        QSqlQuery query(connection.Database());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT ZuvSysDB.* FROM ZuvSysDB")))
            return withCause(noConnection, CauseOf(fileName, query.lastError()));
        const QSqlRecord record = query.record();
        const bool language = languageIndex != nullptr;
        // A missing row or column means the file is of another kind altogether; only when the
        // structure fits are the values compared, which gives the separate message about database
        // or version.
        if (!query.next() || record.indexOf(QStringLiteral("Version")) < 0 ||
            record.indexOf(QStringLiteral("Bezeichnung")) < 0 ||
            (language &&
             (record.indexOf(QStringLiteral("LangID")) < 0 || record.indexOf(QStringLiteral("Sprache")) < 0 ||
              record.indexOf(QStringLiteral("Uebersetzer")) < 0)))
            return invalidFile;
        // The stored name must equal the upper-cased file name: YenoLng.mdb needs the entry
        // YENOLNG.MDB. A renamed file is therefore refused.
        if (query.value(QStringLiteral("Version")).toString() != kVersion ||
            query.value(QStringLiteral("Bezeichnung")).toString() != shortName.toUpper())
            return wrongDatabase;
        if (!language && query.value(QStringLiteral("Bezeichnung")).toString() ==
                             Yeno::Schema::Identity(Yeno::Schema::TDatabaseKind::Practice)) {
            // Ends the open read statement, which could otherwise hold a lock in the way of the
            // schema changes. The values needed from it have been read by now.
            query.finish();
            return upgradePractice(connection.Database(), fileName);
        }
        if (language) {
            bool ok = false;
            const int langId = query.value(QStringLiteral("LangID")).toInt(&ok);
            if (!ok)
                return invalidFile;
            // An id already in the index is not replaced, so the first file found for a language
            // wins. The index owns the new entry and deletes it through OnDeletion.
            if (!languageIndex->GetYenoDB(langId))
                languageIndex->Add(
                    langId, new TYenoDBData(query.value(QStringLiteral("Sprache")).toString(), fileName,
                                            query.value(QStringLiteral("Uebersetzer")).toString()));
        }
        return {};
    };

    // The query lives inside the lambda and is gone when it returns, so no statement is active
    // when the connection is closed below.
    const QString reason = verify();
    if (!reason.isEmpty()) {
        connection.Close();
        connection.SetFiles(previousDatabase, previousSystem);
        report(shortName + QStringLiteral(" kann nicht verbunden werden.") + QChar(13) + reason);
        // Reopened only after the report, and only if it was open before. The result is false in
        // either case, as the requested file is not in use.
        if (wasOpen)
            connection.Open();
        return false;
    }

    // Only a verified file is written to: WAL keeps every posted row across a crash. On a
    // network share its shared memory cannot reach the other workstations: there the
    // rollback journal keeps the file consistent instead.
    Yeno::PreparePracticeConnection(connection.Database(), fileName);
    return connection.Connected();
}

void Yeno::PreparePracticeConnection(const QSqlDatabase& db, const QString& fileName)
{
    // The journal mode WAL is remembered in the database file itself, while synchronous,
    // foreign_keys and busy_timeout apply only to the connection they are set on.
    QSqlQuery pragma(db);
    pragma.exec(OnNetworkFileSystem(fileName) ? QStringLiteral("PRAGMA journal_mode=DELETE")
                                              : QStringLiteral("PRAGMA journal_mode=WAL"));
    // A committed row is on the disk before the commit returns, also across a power cut.
    pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // SQLite normally leaves foreign keys unchecked unless a connection asks for them.
    pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    // This function takes any QSqlDatabase, including one opened without the options of
    // TADOConnection::Open, so the timeout is set here as well.
    pragma.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(Yeno::PracticeBusyTimeout));
}

QString TADODatenModule::upgradePractice(QSqlDatabase db, const QString& fileName) const
{
    try {
        Yeno::SchemaUpgrade::Upgrade(db, fileName);
    } catch (const EDatabaseError& error) {
        return error.Message();
    }
    // Older catalogs still serve; the practitioner learns why they were not brought up to date.
    try {
        // The contents come from the YenoData.mdb in the program's data folder, wherever the
        // practice file itself lies. A failure is reported but does not refuse the file.
        Yeno::ContentRefresh::Refresh(db, DataFolder() + QStringLiteral("YenoData.mdb"));
    } catch (const EDatabaseError& error) {
        report(fileNameOnly(fileName) + QChar(13) + error.Message());
    }
    return {};
}

void TADODatenModule::SetLanguage(int value)
{
    // Choosing the current language again neither reconnects nor writes the settings.
    if (value == FLanguage)
        return;
    const TYenoDBData* entry = FYenoLngIdx.GetYenoDB(value);
    if (!entry)
        entry = FYenoLngIdx.GetYenoDB(value & kPrimaryLanguageMask);
    // A language without a database is ignored without a message; callers can recognise it by
    // FLanguage not having changed.
    if (!entry)
        return;
    // Copies, so nothing below depends on the entry, which belongs to the index.
    const QString file = entry->DataFilePathName;
    const QString translators = entry->Translators;
    FLng.Close();
    if (!ConnectDatabase(FLng, file, nullptr, FSysFileName))
        return;
    // Stores the requested id, not the one of the file that serves it. With 2055 served by the
    // file for 7, FLanguage is 2055, and LanguagePath and ConnectDBs repeat the same fallback.
    FLanguage = value;
    // The language is switched whether or not the settings take it: a failed write was told
    // to the user by the settings store and must not take the connections down.
    try {
        auto settings = OpenSettings();
        Yeno::Settings::SpracheID.Write(*settings, value);
        Yeno::Settings::Uebersetzer.Write(*settings, translators);
    } catch (const EFileError&) {
    }
}

void TADODatenModule::MarkUnreadable(const QString& fileName, const QString& detail)
{
    report(fileNameOnly(fileName) + QStringLiteral(" kann nicht verbunden werden.") + QChar(13) +
           QStringLiteral("Ungültige Datei.") + QChar(13) +
           QStringLiteral("Die Datenbank ist beschädigt und kann nicht gelesen werden.") +
           (detail.isEmpty() ? QString() : QChar(13) + detail));
    // The language connection stays open, so the program's texts remain available after the data
    // files are given up.
    FBilder.Close();
    FDaten.Close();
    FConnected = false;
}

QString TADODatenModule::LanguagePath() const
{
    // Uses the same two-step lookup as SetLanguage, so the folder belongs to the file that was
    // actually chosen. Without a matching entry the result is empty.
    const TYenoDBData* entry = FYenoLngIdx.GetYenoDB(FLanguage);
    if (!entry && FLanguage != 0)
        entry = FYenoLngIdx.GetYenoDB(FLanguage & kPrimaryLanguageMask);
    if (!entry)
        return {};
    return QFileInfo(entry->DataFilePathName).absolutePath() + QLatin1Char('/');
}

void TADODatenModule::LoadResources()
{
    // Deletes the component entries, so pointers returned by FindComponent are valid only until
    // the next load.
    FComponentIdx.Clear();
    // While this is false, ResourceText and ResourceIdent hand back their argument; each early
    // return below leaves it that way.
    FTextsOpen = false;
    FTextByIdent.clear();
    FIdentByText.clear();
    if (!FLng.Connected())
        return;

    QSqlQuery query(FLng.Database());
    query.setForwardOnly(true);
    // A failure here costs only the component captions; the texts below are still loaded.
    if (query.exec(QStringLiteral(
            "SELECT Komponenten.Component, Komponenten.Caption, Komponenten.Hint FROM Komponenten"))) {
        while (query.next()) {
            const QString key = query.value(0).toString();
            // The first row of a component counts, as with the texts below.
            if (!FComponentIdx.GetAVLNode(key))
                FComponentIdx.Add(key,
                                  new TComponentData{query.value(1).toString(), query.value(2).toString()});
        }
    }

    if (!query.exec(QStringLiteral("SELECT Texte.* FROM Texte")))
        return;
    const QSqlRecord record = query.record();
    const int identColumn = record.indexOf(QStringLiteral("ResourceIdent"));
    const int stringColumn = record.indexOf(QStringLiteral("ResourceString"));
    const int textColumn = record.indexOf(QStringLiteral("Text"));
    // These two columns are indispensable. Without ResourceString the texts still load, and only
    // the reverse lookup stays empty.
    if (identColumn < 0 || textColumn < 0)
        return;
    while (query.next()) {
        const QString ident = query.value(identColumn).toString();
        const QString text = query.value(textColumn).toString();
        if (!FTextByIdent.contains(ident)) // the first row of an identifier counts
            FTextByIdent.insert(ident, text);
        if (stringColumn >= 0) {
            const QVariant resourceString = query.value(stringColumn);
            // Only identifier rows ('' not Null) take part in the reverse lookup.
            if (!resourceString.isNull() && resourceString.toString().isEmpty() &&
                !FIdentByText.contains(text))
                FIdentByText.insert(text, ident);
        }
    }
    // Set last, when both maps are complete.
    FTextsOpen = true;
}

QString TADODatenModule::ResourceText(const QString& ident) const
{
    // Returning the identifier itself marks a text that was not found; LoadText relies on this.
    if (!FTextsOpen)
        return ident;
    const auto it = FTextByIdent.constFind(ident);
    return it == FTextByIdent.cend() ? ident : *it;
}

// The reverse of ResourceText. Where several identifiers share a text, the one loaded first is
// returned; an unknown text comes back unchanged.
QString TADODatenModule::ResourceIdent(const QString& text) const
{
    if (!FTextsOpen)
        return text;
    const auto it = FIdentByText.constFind(text);
    return it == FIdentByText.cend() ? text : *it;
}

QString TADODatenModule::ComponentPath(const QObject* component)
{
    if (!component)
        return {};
    // Removes a numeric ending, so that numbered instances of a form share one entry: btnOk_2 in
    // an owner fmMain_1 gives fmMain\btnOk.
    static const QRegularExpression instanceSuffix(QStringLiteral("_\\d+$"));
    QString name = component->objectName();
    name.remove(instanceSuffix);
    if (Yeno::IsOwner(component))
        return name;
    // The path is built from the outside inwards by recursion, which ends at a marked owner or at
    // an object without one; the latter contributes its bare name.
    const QObject* owner = Yeno::Owner(component);
    const QString ownerPath = owner ? ComponentPath(owner) : QString();
    return ownerPath.isEmpty() ? name : ownerPath + QLatin1Char('\\') + name;
}

TComponentData* TADODatenModule::FindComponent(const QObject* instance) const
{
    if (!instance)
        return nullptr;
    if (TComponentData* data = FComponentIdx.GetComponent(ComponentPath(instance)))
        return data;
    // Falls back to an entry with '*' in place of the owner, which serves components of that name
    // wherever they sit. The exact path comes first, so a special caption overrides the general
    // one.
    return FComponentIdx.GetComponent(QStringLiteral("*\\") + instance->objectName());
}

QString TADODatenModule::DataSetHint(const QObject* dataSet, int /*state*/) const
{
    // An entry wins even if its caption is empty; the object name serves only when no entry
    // exists.
    if (const TComponentData* entry = FindComponent(dataSet))
        return entry->Caption;
    return dataSet ? dataSet->objectName() : QString();
}

QString TADODatenModule::MakeComponentName(const QString& caption)
{
    QString name = caption;
    // The umlauts must be spelled out before the filter below, which keeps only ASCII letters,
    // digits and underscores and would otherwise drop them. For example, "Prüf. Größe" becomes
    // "Pruef_Groesse": the dot turns into the underscore and the space disappears.
    name.replace(QStringLiteral("Ä"), QStringLiteral("Ae"));
    name.replace(QStringLiteral("ä"), QStringLiteral("ae"));
    name.replace(QStringLiteral("Ö"), QStringLiteral("Oe"));
    name.replace(QStringLiteral("ö"), QStringLiteral("oe"));
    name.replace(QStringLiteral("Ü"), QStringLiteral("Ue"));
    name.replace(QStringLiteral("ü"), QStringLiteral("ue"));
    name.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_')
            out.append(c);
    }
    // May be empty, if the caption holds no usable character, and different captions can give the
    // same name.
    return out;
}

// Composes a Windows language id: the language in the low ten bits, the regional variant above.
// Swiss German gives (2 << 10) | 7 = 2055, or 0x0807.
int TADODatenModule::LanguageIdOf(const QLocale& locale)
{
    struct Primary {
        QLocale::Language language;
        int id;
    };
    static const Primary primaries[] = {
        {QLocale::German, 0x07},     {QLocale::English, 0x09},   {QLocale::French, 0x0C},
        {QLocale::Italian, 0x10},    {QLocale::Spanish, 0x0A},   {QLocale::Dutch, 0x13},
        {QLocale::Portuguese, 0x16}, {QLocale::Polish, 0x15},    {QLocale::Czech, 0x05},
        {QLocale::Danish, 0x06},     {QLocale::Swedish, 0x1D},   {QLocale::NorwegianBokmal, 0x14},
        {QLocale::Finnish, 0x0B},    {QLocale::Hungarian, 0x0E}, {QLocale::Russian, 0x19},
        {QLocale::Turkish, 0x1F},    {QLocale::Greek, 0x08},     {QLocale::Chinese, 0x04},
        {QLocale::Japanese, 0x11},   {QLocale::Slovenian, 0x24}, {QLocale::Croatian, 0x1A},
    };
    struct Sub {
        QLocale::Language language;
        QLocale::Territory territory;
        int sub;
    };
    // The variant numbers count separately within each language, so both columns must match:
    // Switzerland is 2 for German and Italian but 4 for French.
    static const Sub subs[] = {
        {QLocale::German, QLocale::Switzerland, 2},    {QLocale::German, QLocale::Austria, 3},
        {QLocale::German, QLocale::Luxembourg, 4},     {QLocale::German, QLocale::Liechtenstein, 5},
        {QLocale::English, QLocale::UnitedKingdom, 2}, {QLocale::English, QLocale::Australia, 3},
        {QLocale::English, QLocale::Canada, 4},        {QLocale::English, QLocale::NewZealand, 5},
        {QLocale::English, QLocale::Ireland, 6},       {QLocale::French, QLocale::Belgium, 2},
        {QLocale::French, QLocale::Canada, 3},         {QLocale::French, QLocale::Switzerland, 4},
        {QLocale::Italian, QLocale::Switzerland, 2},   {QLocale::Dutch, QLocale::Belgium, 2},
        {QLocale::Portuguese, QLocale::Portugal, 2},
    };
    int primary = 0;
    for (const Primary& p : primaries)
        if (p.language == locale.language())
            primary = p.id;
    if (primary == 0)
        return (1 << 10) | kGerman; // an unknown language: the program's own German
    // Variant 1 stands for a territory not in the table, so German in Germany gives (1 << 10) | 7
    // = 1031.
    int sub = 1;
    for (const Sub& s : subs)
        if (s.language == locale.language() && s.territory == locale.territory())
            sub = s.sub;
    return (sub << 10) | primary;
}

QString LoadText(int n)
{
    // The identifiers in the database are texts, so the number is looked up in decimal form.
    const QString ident = QString::number(n);
    if (const TADODatenModule* module = TADODatenModule::Instance()) {
        const QString text = module->ResourceText(ident);
        // Getting the identifier back means that the module has no such text. The built-in one
        // then serves, as it also does while no module is available, for instance during the
        // construction of the first.
        if (text != ident)
            return text;
    }
    return BuiltinText(n);
}
