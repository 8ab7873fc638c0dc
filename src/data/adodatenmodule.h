#pragma once

#include "data/workgroup.h"
#include "foundation/componentindex.h"
#include "foundation/yenodbindex.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

class TStdRegistry;

// One database connection: a named QtSql connection on one SQLite file, opened
// together with the workgroup file that grants access to it.
class TADOConnection {
public:
    explicit TADOConnection(const QString& connectionName);
    ~TADOConnection();
    TADOConnection(const TADOConnection&) = delete;
    TADOConnection& operator=(const TADOConnection&) = delete;

    const QString& ConnectionName() const { return FName; }
    // The database file and workgroup file the connection is set to.
    const QString& DatabaseFile() const { return FDatabaseFile; }
    const QString& SystemFile() const { return FSystemFile; }
    bool Connected() const;
    QSqlDatabase Database() const;

    void SetFiles(const QString& databaseFile, const QString& systemFile);
    bool Open();
    void Close();

private:
    QString FName;
    QString FDatabaseFile;
    QString FSystemFile;
};

// Where the module finds its folder and settings, and how it shows errors. The
// program uses the defaults; tests point it at their own folders.
struct TDataModuleConfig {
    QString ProgramFolder; // empty: the program file's folder
    QString SettingsFile;  // empty: the program's settings file
    // Error box for connection failures, one call per failing database.
    std::function<void(const QString& message)> ShowError;
};

// Owns the picture, practice and language connections, finds and verifies the
// database files, registers the installed languages and holds the texts that
// localize the program (the shell applies them to its windows).
class TADODatenModule : public QObject {
    Q_OBJECT
public:
    explicit TADODatenModule(QObject* owner = nullptr, TDataModuleConfig config = {});
    ~TADODatenModule() override;

    // The program-wide instance (the first one created), or none.
    static TADODatenModule* Instance();
    // The program's module while its databases are connected, else none.
    static TADODatenModule* ConnectedInstance();

    bool ConnectDBs();
    bool ConnectDatabase(TADOConnection& connection, const QString& fileName, TYenoDBIndex* languageIndex,
                         const QString& sysFileName);
    bool ConnectDatabase(TADOConnection& connection, const QString& fileName,
                         TYenoDBIndex* languageIndex = nullptr)
    {
        return ConnectDatabase(connection, fileName, languageIndex, FSysFileName);
    }

    bool Connected() const { return FConnected; }
    // A connected database that fails when it is first read (damaged pages behind an intact
    // identity row): told like a failed connection, and the module counts as not connected.
    void MarkUnreadable(const QString& fileName, const QString& detail = {});
    int Language() const { return FLanguage; }
    void SetLanguage(int value);
    const TYenoDBIndex& YenoLngIdx() const { return FYenoLngIdx; }
    const QString& SysFileName() const { return FSysFileName; }
    QString LanguagePath() const;
    QString DataFolder() const;
    QString ProgramFolder() const { return FProgramFolder; }

    void LoadResources();
    TComponentData* FindComponent(const QObject* instance) const;
    QString DataSetHint(const QObject* dataSet, int state = 0) const;
    QString ResourceText(const QString& ident) const;
    QString ResourceIdent(const QString& text) const;
    bool TextsOpen() const { return FTextsOpen; }

    static QString ComponentPath(const QObject* component);
    static QString MakeComponentName(const QString& caption);
    // The Windows language identifier of a locale: (sublanguage << 10) | primary.
    static int LanguageIdOf(const QLocale& locale);

    TADOConnection& ADOCYenoBilder() { return FBilder; }
    TADOConnection& ADOCYenoDaten() { return FDaten; }
    TADOConnection& ADOCYenoLng() { return FLng; }

    // A settings store on the file this module uses; lives for one operation.
    std::unique_ptr<TStdRegistry> OpenSettings() const;

private:
    void report(const QString& message) const;
    Yeno::Workgroup::TCheck workgroupCheck(const QString& sysFileName);
    // "... nicht gefunden." with the path searched, and whether it was the configured one.
    QString notFound(const QString& fileName) const;
    // Brings a verified practice file to the program's revision and the shipped catalogs; the
    // reason of a failure that keeps it from being connected, else empty.
    QString upgradePractice(QSqlDatabase db, const QString& fileName) const;
    void freeLanguages();

    TDataModuleConfig FConfig;
    QString FProgramFolder;
    TADOConnection FBilder;
    TADOConnection FDaten;
    TADOConnection FLng;
    TYenoDBIndex FYenoLngIdx;
    TComponentIndex FComponentIdx;
    bool FConnected = false;
    int FLanguage = 0;
    QString FSysFileName;
    // The open text table: text by identifier (first row wins), and identifier by
    // text for the rows whose ResourceString is the empty string.
    bool FTextsOpen = false;
    QHash<QString, QString> FTextByIdent;
    QHash<QString, QString> FIdentByText;
    // Workgroup files already checked in this run, by file, its state and the password.
    QHash<QString, Yeno::Workgroup::TCheck> FWorkgroupChecks;
    // Database paths taken from the settings in the last ConnectDBs.
    QSet<QString> FConfiguredPaths;
};

// The localized numbered text N, else the built-in German text N, else empty.
QString LoadText(int n);

namespace Yeno {
// How long a write waits for another workstation's write before it gives up, in milliseconds.
inline constexpr int PracticeBusyTimeout = 5000;
// The journal and safety settings of a connection to a practice file that is written to:
// WAL (the rollback journal on a network share), synchronous writes, foreign keys, and the
// busy timeout, whoever opened the connection.
void PreparePracticeConnection(const QSqlDatabase& db, const QString& fileName);
} // namespace Yeno
