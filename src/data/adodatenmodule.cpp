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
#include <QUrl>
#include <atomic>

namespace {

const QString kLanguageFileName = QStringLiteral("YenoLng.mdb");
const QString kUser = QStringLiteral("Zuv");
const QString kVersion = QStringLiteral("3.1");
constexpr int kPrimaryLanguageMask = 0x3FF;
constexpr int kGerman = 0x07;

TADODatenModule* gInstance = nullptr;

QString fileNameOnly(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString uniqueConnectionName(const char* base)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("%1#%2").arg(QLatin1String(base)).arg(++counter);
}

} // namespace

// ---------------------------------------------------------------------------
// TADOConnection

TADOConnection::TADOConnection(const QString& connectionName) : FName(connectionName) {}

TADOConnection::~TADOConnection()
{
    Close();
    if (QSqlDatabase::contains(FName))
        QSqlDatabase::removeDatabase(FName);
}

bool TADOConnection::Connected() const
{
    return QSqlDatabase::contains(FName) && QSqlDatabase::database(FName, false).isOpen();
}

QSqlDatabase TADOConnection::Database() const
{
    return QSqlDatabase::database(FName, false);
}

void TADOConnection::SetFiles(const QString& databaseFile, const QString& systemFile)
{
    FDatabaseFile = databaseFile;
    FSystemFile = systemFile;
}

bool TADOConnection::Open()
{
    if (FDatabaseFile.isEmpty())
        return false;
    QSqlDatabase db = QSqlDatabase::contains(FName)
                          ? QSqlDatabase::database(FName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
    if (db.isOpen())
        db.close();
    // mode=rw: never create a file that is not there; other processes may open it too.
    db.setDatabaseName(
        QUrl::fromLocalFile(QFileInfo(FDatabaseFile).absoluteFilePath()).toString(QUrl::FullyEncoded) +
        QStringLiteral("?mode=rw"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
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
    Yeno::MarkAsOwner(this);
    FProgramFolder =
        FConfig.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FConfig.ProgramFolder;
    FYenoLngIdx.OnDeletion = [](void* data) { delete static_cast<TYenoDBData*>(data); };
    FComponentIdx.OnDeletion = [](void* data) { delete static_cast<TComponentData*>(data); };

    ConnectDBs();

    auto settings = OpenSettings();
    const bool hasParameters = settings->OpenKey(Yeno::Section::Parameter, false);
    const int stored =
        hasParameters ? Yeno::Settings::SpracheID.Read(*settings, LanguageIdOf(QLocale::system())) : 0;
    settings.reset();
    if (hasParameters) {
        SetLanguage(stored);
    } else {
        // First start: the language of the user's locale when installed, else German,
        // so that help pages and templates are found from the start.
        SetLanguage(LanguageIdOf(QLocale::system()));
        if (FLanguage == 0)
            SetLanguage(kGerman);
    }
    LoadResources();
    // Only a module that was built completely serves LoadText.
    if (!gInstance)
        gInstance = this;
}

TADODatenModule::~TADODatenModule()
{
    FComponentIdx.Clear();
    FYenoLngIdx.Clear();
    if (gInstance == this)
        gInstance = nullptr;
}

TADODatenModule* TADODatenModule::Instance()
{
    return gInstance;
}

std::unique_ptr<TStdRegistry> TADODatenModule::OpenSettings() const
{
    if (FConfig.SettingsFile.isEmpty())
        return std::make_unique<TStdRegistry>();
    return std::make_unique<TStdRegistry>(FConfig.SettingsFile);
}

void TADODatenModule::report(const QString& message) const
{
    if (FConfig.ShowError)
        FConfig.ShowError(message);
}

QString TADODatenModule::DataFolder() const
{
    return QDir(FProgramFolder).filePath(QStringLiteral("Daten")) + QLatin1Char('/');
}

void TADODatenModule::freeLanguages()
{
    FYenoLngIdx.Clear();
}

bool TADODatenModule::ConnectDBs()
{
    FConnected = false;
    freeLanguages();

    const QString dataFolder = DataFolder();
    QString systemPath;
    QString picturePath;
    QString practicePath;
    {
        auto settings = OpenSettings();
        auto pathOf = [&](const TSetting<QString>& setting) -> QString {
            const QString stored = setting.Read(*settings);
            // A stored path to a file that is gone falls back to the shipped one.
            if (!stored.isEmpty() && QFileInfo(stored).isFile())
                return stored;
            return dataFolder + setting.Name();
        };
        systemPath = pathOf(Yeno::Settings::SystemMdw);
        picturePath = pathOf(Yeno::Settings::YenoPictureMdb);
        practicePath = pathOf(Yeno::Settings::YenoDataMdb);
    }
    FSysFileName = systemPath;

    FConnected = ConnectDatabase(FBilder, picturePath, nullptr, FSysFileName);
    FConnected = ConnectDatabase(FDaten, practicePath, nullptr, FSysFileName) && FConnected;

    // Language databases: the data folder itself first, then its subfolders,
    // depth-first in name order (the order a file manager lists them).
    std::function<void(const QString&)> discover = [&](const QString& folder) {
        const QDir dir(folder);
        const QFileInfoList files =
            dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& file : files)
            if (file.fileName().compare(kLanguageFileName, Qt::CaseInsensitive) == 0)
                ConnectDatabase(FLng, file.absoluteFilePath(), &FYenoLngIdx, FSysFileName);
        const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                        QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& sub : folders)
            discover(sub.absoluteFilePath());
    };
    if (QFileInfo(dataFolder).isDir())
        discover(dataFolder);

    FConnected = FConnected && FYenoLngIdx.Count() > 0;
    // Discovery leaves the language connection on the file verified last; a reconnection
    // goes on with the language chosen before.
    if (FLanguage != 0) {
        const TYenoDBData* entry = FYenoLngIdx.GetYenoDB(FLanguage);
        if (!entry)
            entry = FYenoLngIdx.GetYenoDB(FLanguage & kPrimaryLanguageMask);
        if (entry)
            ConnectDatabase(FLng, entry->DataFilePathName, nullptr, FSysFileName);
    }
    return FConnected;
}

bool TADODatenModule::workgroupAccepts(const QString& sysFileName)
{
    QString password;
    {
        auto settings = OpenSettings();
        password = Yeno::Settings::Kennwort.Read(*settings);
    }
    // Deriving the password hash is deliberately slow; check each file once per run
    // (again when the file or the password changes).
    const QFileInfo info(sysFileName);
    const QString key = info.absoluteFilePath() + QLatin1Char('\n') +
                        info.lastModified().toString(Qt::ISODateWithMs) + QLatin1Char('\n') +
                        QString::number(info.size());
    const QString passwordHash =
        QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
    if (FVerifiedWorkgroups.value(key) == passwordHash)
        return true;
    if (Yeno::Workgroup::Verify(sysFileName, kUser, password) != Yeno::Workgroup::TCheck::Ok)
        return false;
    FVerifiedWorkgroups.insert(key, passwordHash);
    return true;
}

bool TADODatenModule::ConnectDatabase(TADOConnection& connection, const QString& fileName,
                                      TYenoDBIndex* languageIndex, const QString& sysFileName)
{
    const QString shortName = fileNameOnly(fileName);
    if (!QFileInfo(fileName).isFile()) {
        report(shortName + QStringLiteral(" nicht gefunden."));
        return false;
    }
    if (!QFileInfo(sysFileName).isFile()) {
        report(fileNameOnly(sysFileName) + QStringLiteral(" nicht gefunden."));
        return false;
    }

    const QString previousDatabase = connection.DatabaseFile();
    const QString previousSystem = connection.SystemFile();
    const bool wasOpen = connection.Connected();
    connection.Close();
    connection.SetFiles(fileName, sysFileName);

    const QString noConnection = QStringLiteral("Fehlende Verbindung.");
    const QString invalidFile = QStringLiteral("Ungültige Datei.");
    const QString wrongDatabase = QStringLiteral("Falsche Datenbank oder falsche Version.");

    // Verifies the identity row; returns the reason of a failure, empty on success.
    auto verify = [&]() -> QString {
        // A file we may not write to cannot be shared for reading and writing.
        if (!QFileInfo(fileName).isWritable() || !workgroupAccepts(sysFileName) || !connection.Open())
            return noConnection;
        QSqlQuery query(connection.Database());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT ZuvSysDB.* FROM ZuvSysDB")))
            return noConnection;
        const QSqlRecord record = query.record();
        const bool language = languageIndex != nullptr;
        if (!query.next() || record.indexOf(QStringLiteral("Version")) < 0 ||
            record.indexOf(QStringLiteral("Bezeichnung")) < 0 ||
            (language &&
             (record.indexOf(QStringLiteral("LangID")) < 0 || record.indexOf(QStringLiteral("Sprache")) < 0 ||
              record.indexOf(QStringLiteral("Uebersetzer")) < 0)))
            return invalidFile;
        if (query.value(QStringLiteral("Version")).toString() != kVersion ||
            query.value(QStringLiteral("Bezeichnung")).toString() != shortName.toUpper())
            return wrongDatabase;
        if (!language && query.value(QStringLiteral("Bezeichnung")).toString() ==
                             Yeno::Schema::Identity(Yeno::Schema::TDatabaseKind::Practice)) {
            query.finish();
            return upgradePractice(connection.Database(), fileName);
        }
        if (language) {
            bool ok = false;
            const int langId = query.value(QStringLiteral("LangID")).toInt(&ok);
            if (!ok)
                return invalidFile;
            if (!languageIndex->GetYenoDB(langId))
                languageIndex->Add(
                    langId, new TYenoDBData(query.value(QStringLiteral("Sprache")).toString(), fileName,
                                            query.value(QStringLiteral("Uebersetzer")).toString()));
        }
        return {};
    };

    const QString reason = verify();
    if (!reason.isEmpty()) {
        connection.Close();
        connection.SetFiles(previousDatabase, previousSystem);
        report(shortName + QStringLiteral(" kann nicht verbunden werden.") + QChar(13) + reason);
        if (wasOpen)
            connection.Open();
        return false;
    }

    // Only a verified file is written to: WAL keeps every posted row across a crash.
    QSqlQuery pragma(connection.Database());
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    return connection.Connected();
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
        Yeno::ContentRefresh::Refresh(db, DataFolder() + QStringLiteral("YenoData.mdb"));
    } catch (const EDatabaseError& error) {
        report(fileNameOnly(fileName) + QChar(13) + error.Message());
    }
    return {};
}

void TADODatenModule::SetLanguage(int value)
{
    if (value == FLanguage)
        return;
    const TYenoDBData* entry = FYenoLngIdx.GetYenoDB(value);
    if (!entry)
        entry = FYenoLngIdx.GetYenoDB(value & kPrimaryLanguageMask);
    if (!entry)
        return;
    const QString file = entry->DataFilePathName;
    const QString translators = entry->Translators;
    FLng.Close();
    if (!ConnectDatabase(FLng, file, nullptr, FSysFileName))
        return;
    FLanguage = value;
    auto settings = OpenSettings();
    Yeno::Settings::SpracheID.Write(*settings, value);
    Yeno::Settings::Uebersetzer.Write(*settings, translators);
}

QString TADODatenModule::LanguagePath() const
{
    const TYenoDBData* entry = FYenoLngIdx.GetYenoDB(FLanguage);
    if (!entry && FLanguage != 0)
        entry = FYenoLngIdx.GetYenoDB(FLanguage & kPrimaryLanguageMask);
    if (!entry)
        return {};
    return QFileInfo(entry->DataFilePathName).absolutePath() + QLatin1Char('/');
}

void TADODatenModule::LoadResources()
{
    FComponentIdx.Clear();
    FTextsOpen = false;
    FTextByIdent.clear();
    FIdentByText.clear();
    if (!FLng.Connected())
        return;

    QSqlQuery query(FLng.Database());
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral(
            "SELECT Komponenten.Component, Komponenten.Caption, Komponenten.Hint FROM Komponenten"))) {
        while (query.next()) {
            const QString key = query.value(0).toString();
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
    FTextsOpen = true;
}

QString TADODatenModule::ResourceText(const QString& ident) const
{
    if (!FTextsOpen)
        return ident;
    const auto it = FTextByIdent.constFind(ident);
    return it == FTextByIdent.cend() ? ident : *it;
}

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
    static const QRegularExpression instanceSuffix(QStringLiteral("_\\d+$"));
    QString name = component->objectName();
    name.remove(instanceSuffix);
    if (Yeno::IsOwner(component))
        return name;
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
    return FComponentIdx.GetComponent(QStringLiteral("*\\") + instance->objectName());
}

QString TADODatenModule::DataSetHint(const QObject* dataSet, int /*state*/) const
{
    if (const TComponentData* entry = FindComponent(dataSet))
        return entry->Caption;
    return dataSet ? dataSet->objectName() : QString();
}

QString TADODatenModule::MakeComponentName(const QString& caption)
{
    QString name = caption;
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
    return out;
}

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
    int sub = 1;
    for (const Sub& s : subs)
        if (s.language == locale.language() && s.territory == locale.territory())
            sub = s.sub;
    return (sub << 10) | primary;
}

QString LoadText(int n)
{
    const QString ident = QString::number(n);
    if (const TADODatenModule* module = TADODatenModule::Instance()) {
        const QString text = module->ResourceText(ident);
        if (text != ident)
            return text;
    }
    return BuiltinText(n);
}
