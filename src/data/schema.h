#pragma once

// The tables of the program's database files, defined once: the data builder creates the
// shipped files from these definitions, the program checks and upgrades its files with them,
// and the tests build their databases with them.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Yeno::Schema {

enum class TDatabaseKind { Practice, Picture, Language };

// Our own revision of the tables, kept in PRAGMA user_version. ZuvSysDB.Version stays "3.1".
// A file of an older revision is brought to this one by the steps of the upgrade ladder
// (schemaupgrade.h); raise it only together with a new step there.
constexpr int Revision = 5;
inline const QString Version = QStringLiteral("3.1");
inline const QString IdentityTable = QStringLiteral("ZuvSysDB");

// How a column is stored: auto keys and keys are INTEGER PRIMARY KEY, date/time REAL (days
// since 30 December 1899, the time of day as fraction), yes/no INTEGER 0 or 1, money REAL.
enum class TColumnType { AutoKey, Key, Int32, Int16, Float, DateTime, YesNo, Text, Memo, Blob };

struct TColumn {
    QString Name;
    TColumnType Type = TColumnType::Text;
    int Size = 0; // the character limit of a text(n) column; 0 for none
};

// A column that names a row of another table (or of its own: a tree's ParentID). Enforced
// relations are FOREIGN KEY constraints. Guarded ones, the patient records', are kept by
// triggers (CreateGuards), because a key cannot be added to a table of an older file without
// rebuilding it, and such a file may hold rows an older program left pointing at nothing:
// those stay readable, while no new row may point at nothing and no row may be deleted while
// others point at it. A Null names no row, and neither does 0, the program's reading of Null
// (keys start at 1). The others hold by the program's statements only,
// because the other table lies in another file or is a catalog that may drop an entry.
struct TRelation {
    TDatabaseKind Kind;
    QString Table;
    QString Column;
    TDatabaseKind TargetKind;
    QString TargetTable;
    QString TargetColumn;
    bool Enforced = false;
    bool Guarded = false;
};

// The rows of a guarded relation that point at nothing: what an older program left behind.
struct TOrphans {
    TRelation Relation;
    int Count = 0;
};

// A tree entry is a structure row and a text row with the same ID in the language file.
struct TOutline {
    QString StructureTable; // practice file
    QString TextTable;      // language file
    QString IdColumn;       // the same name on both sides
};

// "YenoData.mdb", "YenoPicture.mdb", "YenoLng.mdb".
QString FileName(TDatabaseKind kind);
// What ZuvSysDB.Bezeichnung holds: the upper-cased file name ("YENODATA.MDB", ...).
QString Identity(TDatabaseKind kind);

// The tables of a file, ZuvSysDB included, in the order they are created.
QStringList Tables(TDatabaseKind kind);
// The columns of a table in their defined order; empty for a table the file does not hold.
QStringList Columns(TDatabaseKind kind, const QString& table);
QList<TColumn> ColumnDefinitions(TDatabaseKind kind, const QString& table);
// Nullptr when the table or column is unknown; names compare exactly.
const TColumn* FindColumn(TDatabaseKind kind, const QString& table, const QString& column);
// The key column of a table, or empty for a table without key.
QString KeyColumn(TDatabaseKind kind, const QString& table);
// Whether the column has a unique index (keys included).
bool IsUnique(TDatabaseKind kind, const QString& table, const QString& column);
// Whether the column may hold only 0 or 1: yes/no columns and significance (Bedeutung).
bool HoldsZeroOrOne(TDatabaseKind kind, const QString& table, const QString& column);

const QList<TRelation>& Relations();
const QList<TOutline>& Outlines();

// The identity of a language file: the columns of ZuvSysDB that other files leave Null.
struct TLanguageInfo {
    int LangID = 0;
    QString Sprache;
    QString Uebersetzer;
    QString Adressformat;
};

// Creates every table of the file with its keys, relations and indexes and sets
// PRAGMA user_version, all in one transaction, on an open, empty database. Throws
// EDatabaseError with SQLite's message when a statement fails; nothing is left behind then.
void Create(QSqlDatabase& db, TDatabaseKind kind);

// Creates one table of the file with its columns and relations (no indexes): what an upgrade
// step needs to add a table. Throws EDatabaseError.
void CreateTable(QSqlDatabase& db, TDatabaseKind kind, const QString& table);

// The rules the file itself keeps, whichever statement runs: for each guarded relation, a row
// cannot be written pointing at a row that is not there, and a row cannot be deleted (or given
// another key) while rows point at it. Each refusal is a German text. Part of Create; an upgrade
// step adds them to older files. Throws EDatabaseError.
void CreateGuards(QSqlDatabase& db, TDatabaseKind kind);

// The guarded relations of the practice file under which rows point at nothing, with their
// counts; empty for a sound file. Throws EDatabaseError.
QList<TOrphans> FindOrphans(const QSqlDatabase& db);
// "Rechnungspositionen: 2 Einträge ohne zugehörige Behandlung", one line for each.
QString DescribeOrphans(const TOrphans& orphans);

// Creates the identity table alone; the workgroup file carries it too.
void CreateIdentityTable(QSqlDatabase& db);

// Replaces the one ZuvSysDB row: Version "3.1", Bezeichnung the file's identity, and for a
// language file the language's own columns. Throws EDatabaseError.
void WriteIdentity(QSqlDatabase& db, TDatabaseKind kind, const TLanguageInfo& language = {});
// The same for a file whose identity is not one of the three kinds (the workgroup file).
void WriteIdentity(QSqlDatabase& db, const QString& bezeichnung);

} // namespace Yeno::Schema
