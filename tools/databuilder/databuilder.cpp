/*
 * Builds the program's database files from a folder of TSV tables, blob files and side files.
 * ReadContent loads everything into one TContent, converting each field to its schema type.
 * CheckAll then tests rules within and across tables, and only content that passes is written.
 * Build writes the files into a staging folder and moves them to the data folder once all are
 * complete, but leaves alone a practice file that holds patients. Faults in the content end the
 * run at the first one as EContentError with file and line, faults of the databases as
 * EDatabaseError.
 */
#include "databuilder.h"

#include "contenterror.h"
#include "data/adodatenmodule.h"
#include "data/builtintexts.h"
#include "data/databaseerror.h"
#include "data/schema.h"
#include "data/scopedconnection.h"
#include "data/workgroup.h"
#include "platform/transaction.h"
#include "tsvreader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>

namespace Yeno::DataBuilder {

namespace {

using K = Schema::TDatabaseKind;
using T = Schema::TColumnType;

// Point research holds no point ID above this.
constexpr int MaxPointId = 448;
// Reports print point codes in a column of this width.
constexpr int MaxPointCodeLength = 6;
// Invoice positions keep a billing code in a column of this width.
constexpr int MaxBillingCodeLength = 10;
// The option window and the theory window use IDs from $8000 on for themselves.
constexpr int FirstReservedOutlineId = 0x8000;
// Option pages are laid out on this design size.
constexpr int PageWidth = 370;
constexpr int PageHeight = 312;
// The languages whose numbered texts the program carries built in.
constexpr int GermanPrimaryLanguage = 7;

// Values run parallel to TTable::Columns, so whoever adds a column must extend every row too. Line
// stays 0 for rows the program adds itself; messages then leave the line number out, and
// CheckGlossary passes over the row.
struct TRow {
    int Line = 0;
    QList<QVariant> Values; // one per column of the table's header
};

// One TSV file after conversion. Columns holds the names as the schema spells them, in the order
// of the file's header, and InsertRows puts them into its statement as they are.
struct TTable {
    K Kind = K::Practice;
    QString Name;
    QString File; // as shown in messages
    QStringList Columns;
    QList<TRow> Rows;

    int Index(const QString& column) const { return int(Columns.indexOf(column)); }
    // A column the file leaves out reads as Null, just like a field that is Null. After toInt()
    // both become 0 and after toString() the empty text, so a check that must tell Null from 0 has
    // to ask isNull() first.
    QVariant Value(const TRow& row, const QString& column) const
    {
        const int index = Index(column);
        return index < 0 ? QVariant() : row.Values[index];
    }
    // Empty for a table without a key column. CheckUniqueness takes that as the sign of a link
    // table, and ReadTable then demands no key in the header.
    QString Key() const { return Schema::KeyColumn(Kind, Name); }
};

// The content of one database file.
struct TFileContent {
    K Kind = K::Practice;
    QString Folder; // content folder relative to the content root, e.g. "language/Deutsch"
    QString Name;   // language folder name, the language file's folder in the data folder
    Schema::TLanguageInfo Language;
    // Keyed by table name and holding just the tables that have a TSV file. Checks that walk the
    // map go by name; WriteDatabase follows the order of Schema::Tables instead.
    QMap<QString, TTable> Tables;

    // The pointer leads into Tables and holds only as long as this object lives and the map is not
    // changed. Null means that the folder has no file for the table, which callers must expect.
    const TTable* Find(const QString& table) const
    {
        const auto it = Tables.constFind(table);
        return it == Tables.constEnd() ? nullptr : &it.value();
    }
};

// A word the glossary of README.md bans, with the term to write instead.
struct TGlossaryVariant {
    // Held without the closing * of a prefix variant, since ReadGlossary cuts it off; whether it
    // was a prefix shows only in Pattern.
    QString Variant;
    QString Term;
    QRegularExpression Pattern;
};

// The points that must not be used in pregnancy and the word a warning holds in each language.
struct TPregnancyPoint {
    // Code is the German point code. It plays no part in finding the point, but lets
    // CheckPregnancyWarnings notice an ID that was mistyped.
    qint64 Id = 0;
    QString Code;
    int Line = 0;
};

struct TPregnancyRules {
    QString PointsFile; // empty: the content lists no such points
    QList<TPregnancyPoint> Points;
    QString WordsFile;
    QMap<QString, QString> Words; // language folder -> word
};

// The whole content in memory, filled by ReadContent and only read after that. Checks and writers
// get it as const, so what was checked is what is written.
struct TContent {
    TFileContent Practice;
    TFileContent Picture;
    QList<TFileContent> Languages;
    QString GlossaryFile;
    QList<TGlossaryVariant> Glossary;
    TPregnancyRules Pregnancy;

    // Gives all files of a kind, so that checks can treat the single practice and picture file
    // like the several language files. The pointers lead into this object: adding to Languages
    // while a list is in use could leave them dangling.
    QList<const TFileContent*> Files(K kind) const
    {
        switch (kind) {
        case K::Practice:
            return {&Practice};
        case K::Picture:
            return {&Picture};
        case K::Language: {
            QList<const TFileContent*> list;
            for (const TFileContent& language : Languages)
                list.append(&language);
            return list;
        }
        }
        return {};
    }
};

// Throws, and is marked noreturn, so callers go on after it without an else or a return: behind a
// failed test the value can be taken as good.
[[noreturn]] void Fail(const TTable& table, const TRow& row, const QString& message)
{
    throw EContentError(table.File, row.Line, message);
}

// Null is shown as \N, as the content files write it. CheckUniqueRows also builds its keys from
// this, which keeps a Null apart from an empty text.
QString Show(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("\\N") : value.toString();
}

// The low ten bits of a Windows language identifier name the language, the bits above it the
// country variant. 1031 (0x407) and 2055 (0x807) both give 7 and count as German; 1033 (0x409)
// gives 9 and does not.
bool IsGerman(int langId)
{
    return (langId & 0x3FF) == GermanPrimaryLanguage;
}

// Accepts the ASCII digits 0 to 9 only; a sign, a blank or the empty text makes it false.
// CheckTexts uses this to tell numbered texts ("12") from identifier rows.
bool IsDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// ---- reading ----------------------------------------------------------------------------

QVariant ConvertInteger(const QString& text, qint64 low, qint64 high, bool* ok)
{
    // Parsing in 64 bits first lets a number that is too large be seen as out of range instead of
    // wrapping. For Int16, "40000" parses but exceeds 32767, so ok becomes false. The returned
    // value means something only when ok is true; the callers' ranges all fit an int.
    bool parsed = false;
    const qint64 value = text.toLongLong(&parsed, 10);
    *ok = parsed && value >= low && value <= high;
    return QVariant(int(value));
}

// Where blob files are looked up: beside the table's file first, then in the folder of
// rendered pictures (the chart layers the build makes from their drawings).
struct TBlobFolders {
    // Folder of the table's own file, which is tried first. Rendered is empty when no picture
    // folder was given, and also for practice and language tables, since ReadContent passes it on
    // for the picture folder alone.
    QString Table;
    QString Rendered;
};

// Turns one raw field into the value the database will hold. Null is settled first, texts and
// blobs return from their cases, and the numeric types leave the switch with ok set, so that one
// place below reports them. The row is needed only for the line number in messages.
QVariant Convert(const TTable& table, const TRow& row, const Schema::TColumn& column, const QVariant& raw,
                 const TBlobFolders& folders)
{
    const bool zeroOrOne = Schema::HoldsZeroOrOne(table.Kind, table.Name, column.Name);
    // Keys and columns restricted to 0 or 1 refuse Null here, with a message of their own. Any
    // other column lets it through as an invalid QVariant, which is later bound as NULL.
    if (raw.isNull()) {
        if (column.Type == T::AutoKey || column.Type == T::Key)
            Fail(table, row, QStringLiteral("the key %1 must not be \\N").arg(column.Name));
        if (zeroOrOne)
            Fail(table, row, QStringLiteral("%1 must be 0 or 1, not \\N").arg(column.Name));
        return QVariant();
    }
    const QString text = raw.toString();
    bool ok = true;
    QVariant value;
    switch (column.Type) {
    // YesNo passes the full 32-bit range at this point. The limit to 0 or 1 follows at the end and
    // depends on Schema::HoldsZeroOrOne for the column, not on its type.
    case T::AutoKey:
    case T::Key:
    case T::Int32:
    case T::YesNo:
        value =
            ConvertInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), &ok);
        break;
    case T::Int16:
        value =
            ConvertInteger(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), &ok);
        break;
    case T::Float:
    case T::DateTime: {
        const double number = text.toDouble(&ok);
        ok = ok && std::isfinite(number);
        value = number;
        break;
    }
    case T::Text:
    case T::Memo:
        // A Size of 0 means no limit. The length is counted in QString's UTF-16 units, so a
        // character outside the basic plane counts as two.
        if (column.Size > 0 && text.size() > column.Size) {
            Fail(table, row,
                 QStringLiteral("%1 holds %2 characters, at most %3 fit")
                     .arg(column.Name)
                     .arg(text.size())
                     .arg(column.Size));
        }
        // Text is taken as it stands, with its blanks. An empty field stays an empty text and does
        // not become Null, a difference CheckTexts relies on for ResourceString.
        return text;
    case T::Blob: {
        // A blob is written as the name of a file beside the table's file.
        QFile file(QDir(folders.Table).filePath(text));
        // The rendered folder is tried only when no file of that name lies beside the table, so a
        // picture put there by hand wins over a rendered one. If neither exists, the open below
        // fails and the message names both places.
        if (!file.exists() && !folders.Rendered.isEmpty())
            file.setFileName(QDir(folders.Rendered).filePath(text));
        if (!file.open(QIODevice::ReadOnly)) {
            Fail(table, row,
                 QStringLiteral("%1: cannot read the file %2 (looked beside the table%3)")
                     .arg(column.Name, text,
                          folders.Rendered.isEmpty()
                              ? QStringLiteral("; rendered charts need --pictures <folder>")
                              : QStringLiteral(" and in ") + folders.Rendered));
        }
        // Blobs stay QByteArray values, which is how CheckGlossary can tell them from text and
        // skip them.
        return file.readAll();
    }
    }
    // Reached by the numeric types only. An empty field is the likely slip here, because it does
    // not parse as a number, so the message then adds how Null is written.
    if (!ok) {
        const QString kind = (column.Type == T::Float || column.Type == T::DateTime)
                                 ? QStringLiteral("a number with a decimal point")
                                 : QStringLiteral("a whole number in range");
        Fail(table, row,
             QStringLiteral("%1 must be %2, not \"%3\"%4")
                 .arg(column.Name, kind, text,
                      text.isEmpty() ? QStringLiteral(" (write \\N for Null)") : QString()));
    }
    // Stops a value that parsed well but has no meaning for the column, such as 2. Text and blob
    // columns have returned before this and are never tested.
    if (zeroOrOne && value.toInt() != 0 && value.toInt() != 1)
        Fail(table, row, QStringLiteral("%1 must be 0 or 1, not %2").arg(column.Name, text));
    return value;
}

// Resolves the header against the schema first, then converts the rows field by field in header
// order. path is where the file is opened, display the name relative to the content root that
// messages show.
TTable ReadTable(K kind, const QString& table, const QString& path, const QString& display,
                 const QString& rendered = {})
{
    const TTsvFile tsv = ReadTsv(path, display);
    TTable result;
    result.Kind = kind;
    result.Name = table;
    result.File = display;

    QList<const Schema::TColumn*> columns;
    for (const QString& name : tsv.Header) {
        const Schema::TColumn* column = Schema::FindColumn(kind, table, name);
        if (!column)
            throw EContentError(display, tsv.HeaderLine,
                                QStringLiteral("unknown column \"%1\" in %2").arg(name, table));
        if (result.Columns.contains(name))
            throw EContentError(display, tsv.HeaderLine,
                                QStringLiteral("the column %1 appears twice").arg(name));
        // Names for statements come from the schema, never from the file.
        result.Columns.append(column->Name);
        // Grows in step with result.Columns, so that index i names the same column in both lists
        // and in the fields of each line.
        columns.append(column);
    }
    // Without its key column no row could be referred to or checked for duplicates by ID. Tables
    // the schema gives no key pass with whatever columns they have.
    const QString key = result.Key();
    if (!key.isEmpty() && !result.Columns.contains(key))
        throw EContentError(display, tsv.HeaderLine, QStringLiteral("the key column %1 is missing").arg(key));

    const TBlobFolders folders{QFileInfo(path).absolutePath(), rendered};
    for (const TTsvRow& line : tsv.Rows) {
        TRow row;
        // Set before the fields are converted, because Convert fails with this line number.
        row.Line = line.Line;
        for (qsizetype i = 0; i < columns.size(); ++i)
            row.Values.append(Convert(result, row, *columns[i], line.Fields[i], folders));
        result.Rows.append(row);
    }
    return result;
}

// Sorted by name, so the same content is read in the same order on each run and reports the same
// first fault. A folder that does not exist gives an empty list, not an error.
QStringList TableFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
}

// The file name without .tsv is the table name: Bilder.tsv fills Bilder. The folder is not
// searched any deeper, and other file types in it are ignored, which leaves room for the blob
// files beside the tables.
TFileContent ReadFolder(K kind, const QString& root, const QString& relative, const QString& rendered = {})
{
    TFileContent content;
    content.Kind = kind;
    content.Folder = relative;
    const QString folder = QDir(root).filePath(relative);
    const QStringList known = Schema::Tables(kind);
    for (const QString& fileName : TableFiles(folder)) {
        const QString table = QFileInfo(fileName).completeBaseName();
        const QString display = relative + QLatin1Char('/') + fileName;
        // Tested before the list of known tables, since the identity follows its own rule: a
        // language folder supplies part of it through ReadLanguageInfo, while the practice and
        // picture folders may not hold the file at all.
        if (table == Schema::IdentityTable) {
            if (kind != K::Language)
                throw EContentError(display, 0,
                                    QStringLiteral("the builder writes this file's identity itself"));
            continue; // read by ReadLanguageInfo
        }
        // A misspelt file name has to fail here; if it were skipped, its table would silently stay
        // empty in the finished database.
        if (!known.contains(table)) {
            throw EContentError(display, 0,
                                QStringLiteral("%1 is no table of %2").arg(table, Schema::FileName(kind)));
        }
        content.Tables.insert(table,
                              ReadTable(kind, table, QDir(folder).filePath(fileName), display, rendered));
    }
    return content;
}

// A language folder's ZuvSysDB.tsv: one row of LangID, Sprache, Uebersetzer, Adressformat.
Schema::TLanguageInfo ReadLanguageInfo(const QString& root, const QString& relative)
{
    // Relative to the content root, and used both to build the path and to name the file in
    // messages.
    const QString display = relative + QStringLiteral("/ZuvSysDB.tsv");
    const QString path = QDir(root).filePath(display);
    if (!QFileInfo::exists(path)) {
        throw EContentError(display, 0,
                            QStringLiteral("missing: a language folder names its language here (LangID, "
                                           "Sprache, Uebersetzer, Adressformat)"));
    }
    // Read like any other table, so unknown columns, wrong types and texts that are too long have
    // already been reported when the values are taken out below.
    const TTable table = ReadTable(K::Language, Schema::IdentityTable, path, display);
    for (const QString& column : table.Columns) {
        if (column == QLatin1String("Version") || column == QLatin1String("Bezeichnung"))
            throw EContentError(display, 0, QStringLiteral("%1 is written by the builder").arg(column));
    }
    if (table.Rows.size() != 1)
        throw EContentError(display, 0, QStringLiteral("the file must hold exactly one row"));
    const TRow& row = table.Rows.first();
    // Also catches a file without the LangID column, because Value gives Null for both. Without
    // this test toInt() would make it 0 and the message below would speak of a wrong number.
    if (table.Value(row, QStringLiteral("LangID")).isNull())
        Fail(table, row, QStringLiteral("LangID is missing"));
    Schema::TLanguageInfo info;
    info.LangID = table.Value(row, QStringLiteral("LangID")).toInt();
    info.Sprache = table.Value(row, QStringLiteral("Sprache")).toString();
    info.Uebersetzer = table.Value(row, QStringLiteral("Uebersetzer")).toString();
    info.Adressformat = table.Value(row, QStringLiteral("Adressformat")).toString();
    // A language identifier has 16 bits: 1 to 65535 pass, 0, negative numbers and 65536 do not.
    if (info.LangID <= 0 || info.LangID > 0xFFFF)
        Fail(table, row, QStringLiteral("LangID %1 is no language identifier").arg(info.LangID));
    if (info.Sprache.trimmed().isEmpty())
        Fail(table, row, QStringLiteral("Sprache is empty"));
    return info;
}

// The numbered texts of German come from the program's own table unless the content
// overrides a number.
void AddBuiltinTexts(TFileContent& language)
{
    // Needs LangID, so ReadContent calls this only after ReadLanguageInfo has filled it in. For
    // other languages nothing is added; CheckTexts demands that their content holds all the
    // numbers.
    if (!IsGerman(language.Language.LangID))
        return;
    // The index operator creates the entry when the folder has no Texte.tsv. Such a new table
    // shows by its empty Name and gets the names ReadTable would have given it.
    TTable& texts = language.Tables[QStringLiteral("Texte")];
    if (texts.Name.isEmpty()) {
        texts.Kind = K::Language;
        texts.Name = QStringLiteral("Texte");
        texts.File = language.Folder + QStringLiteral("/Texte.tsv");
    }
    // The rows added below need ResourceIdent, Text and ResourceType, even if the file has fewer
    // columns. Each added column also gives every existing row a Null, which keeps Values as long
    // as Columns.
    for (const QString& column : Schema::Columns(K::Language, texts.Name)) {
        if (!texts.Columns.contains(column)) {
            texts.Columns.append(column);
            for (TRow& row : texts.Rows)
                row.Values.append(QVariant());
        }
    }
    QSet<QString> present;
    for (const TRow& row : texts.Rows)
        present.insert(texts.Value(row, QStringLiteral("ResourceIdent")).toString());
    // Fills the gaps in 1 to BuiltinTextCount. If the file holds a row with ResourceIdent 5, that
    // row stays and only the other numbers are added.
    for (int n = 1; n <= BuiltinTextCount; ++n) {
        const QString ident = QString::number(n);
        if (present.contains(ident))
            continue;
        TRow row;
        // resize leaves every value Null, and just three are set afterwards. ResourceString
        // therefore stays Null, as CheckTexts demands of a numbered text, and Line stays 0, which
        // exempts the row from the glossary.
        row.Values.resize(texts.Columns.size());
        row.Values[texts.Index(QStringLiteral("ResourceIdent"))] = ident;
        row.Values[texts.Index(QStringLiteral("Text"))] = BuiltinText(n);
        row.Values[texts.Index(QStringLiteral("ResourceType"))] = 0;
        texts.Rows.append(row);
    }
}

const QString GlossaryHeading = QStringLiteral("## Glossary");

// The glossary is the table under "## Glossary" in the content's README.md: the first column
// names the term, the last the banned variants, each in backquotes. A variant matches as a
// whole word, case counting; one that ends in * matches every word that begins so.
QList<TGlossaryVariant> ReadGlossary(const QString& root, const QString& display)
{
    QFile file(QDir(root).filePath(display));
    // No README.md means no glossary, and CheckGlossary then does nothing. A README.md without the
    // section is a fault, though, so that a renamed heading does not switch the check off
    // unnoticed.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw EContentError(display, 0, QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The exact search misses a heading followed by blanks, or by the carriage return that is left
    // when a file with CRLF line ends is split at \n. The loop then compares trimmed lines and
    // stops at the first match.
    qsizetype at = lines.indexOf(GlossaryHeading);
    if (at < 0) {
        for (qsizetype i = 0; i < lines.size() && at < 0; ++i) {
            if (lines[i].trimmed() == GlossaryHeading)
                at = i;
        }
    }
    if (at < 0)
        throw EContentError(
            display, 0,
            QStringLiteral("the section \"%1\" with the table of terms is missing").arg(GlossaryHeading));

    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    QList<TGlossaryVariant> variants;
    // The section ends at the next heading of the same level. A "### " line does not end it,
    // because its third character is not a blank.
    for (qsizetype i = at + 1; i < lines.size() && !lines[i].startsWith(QLatin1String("## ")); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(QLatin1Char('|')) || line.startsWith(QLatin1String("|-")))
            continue;
        // "| Term | `a`, `b*` |" splits into an empty piece, the two cells and another empty
        // piece. The outer ones are dropped, so that first() is the term and last() the variants,
        // however many columns lie between them.
        QStringList cells = line.split(QLatin1Char('|'));
        cells.removeFirst();
        if (!cells.isEmpty() && cells.last().trimmed().isEmpty())
            cells.removeLast();
        if (cells.size() < 2)
            continue;
        const QString term = cells.first().trimmed();
        auto matches = quoted.globalMatch(cells.last());
        while (matches.hasNext()) {
            QString variant = matches.next().captured(1);
            // `Punkt*` is cut to "Punkt" and may go on with letters, so it matches "Punkte" as
            // well. `Punkt` without the star also demands that no letter follows: it matches
            // "Punkt." but not "Punkte". Neither matches inside "Treffpunkt" or "XPunkt".
            const bool prefix = variant.endsWith(QLatin1Char('*'));
            if (prefix)
                variant.chop(1);
            // A lone * leaves nothing once it is cut off, and an empty pattern would match in
            // nearly every text. i counts from 0, hence the + 1 for the line number.
            if (variant.trimmed().isEmpty())
                throw EContentError(display, int(i + 1), QStringLiteral("an empty variant"));
            // Letters on either side would make it part of another word.
            QRegularExpression pattern(QStringLiteral("(?<!\\p{L})") + QRegularExpression::escape(variant) +
                                       (prefix ? QString() : QStringLiteral("(?!\\p{L})")));
            pattern.optimize();
            variants.append({variant, term, pattern});
        }
    }
    return variants;
}

// Relative to the content root, like all paths in messages, and joined to the root only for
// opening the file.
const QString PregnancyPointsFile = QStringLiteral("safety/pregnancy-points.tsv");
const QString PregnancyWordsFile = QStringLiteral("safety/pregnancy-words.tsv");

// The column's text of a row of a side file, failing when the file lacks the column.
QString Field(const TTsvFile& file, const TTsvRow& row, const QString& column)
{
    // Side files are not part of the schema, so nothing has tested their header yet; it is looked
    // up per field. A missing column is thus reported at the first row that is read. Blanks around
    // the value are cut off, and a value of blanks alone counts as empty.
    const qsizetype index = file.Header.indexOf(column);
    if (index < 0)
        throw EContentError(file.File, file.HeaderLine,
                            QStringLiteral("the column %1 is missing").arg(column));
    const QVariant value = row.Fields[index];
    if (value.isNull() || value.toString().trimmed().isEmpty())
        throw EContentError(file.File, row.Line, QStringLiteral("%1 is empty").arg(column));
    return value.toString().trimmed();
}

// The points file is optional, and without it PointsFile stays empty, which switches
// CheckPregnancyWarnings off. Once it exists the words file is required too, because a warning
// cannot be checked without its word.
TPregnancyRules ReadPregnancyRules(const QString& root)
{
    TPregnancyRules rules;
    const QString pointsPath = QDir(root).filePath(PregnancyPointsFile);
    if (!QFileInfo::exists(pointsPath))
        return rules;
    rules.PointsFile = PregnancyPointsFile;
    const TTsvFile points = ReadTsv(pointsPath, PregnancyPointsFile);
    for (const TTsvRow& row : points.Rows) {
        bool ok = false;
        const qint64 id = Field(points, row, QStringLiteral("PunktID")).toLongLong(&ok);
        if (!ok)
            throw EContentError(points.File, row.Line, QStringLiteral("PunktID is no number"));
        // The row's line is kept, as the point can be compared with the catalog only after all
        // tables are read, and the message should still lead to this row.
        rules.Points.append({id, Field(points, row, QStringLiteral("Kodierung")), row.Line});
    }
    rules.WordsFile = PregnancyWordsFile;
    const QString wordsPath = QDir(root).filePath(PregnancyWordsFile);
    if (!QFileInfo::exists(wordsPath)) {
        throw EContentError(PregnancyWordsFile, 0,
                            QStringLiteral("missing: the word a pregnancy warning holds in each language "
                                           "(Sprache, Stichwort)"));
    }
    const TTsvFile words = ReadTsv(wordsPath, PregnancyWordsFile);
    // Sprache must hold the name of the language folder, such as Deutsch: CheckPregnancyWarnings
    // looks the word up by TFileContent::Name, not by the Sprache of ZuvSysDB.tsv. A later row for
    // the same folder replaces an earlier one.
    for (const TTsvRow& row : words.Rows)
        rules.Words.insert(Field(words, row, QStringLiteral("Sprache")),
                           Field(words, row, QStringLiteral("Stichwort")));
    return rules;
}

// Reads all the files before any check across tables runs, since those need both sides of a
// relation. The root is tested first, because the missing folders below it would read as folders
// without tables.
TContent ReadContent(const QString& root, const QString& rendered)
{
    if (!QFileInfo(root).isDir())
        throw EContentError(root, 0, QStringLiteral("the content folder does not exist"));
    TContent content;
    content.Practice = ReadFolder(K::Practice, root, QStringLiteral("practice"));
    content.Picture = ReadFolder(K::Picture, root, QStringLiteral("picture"), rendered);
    const QStringList languages = QDir(QDir(root).filePath(QStringLiteral("language")))
                                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (languages.isEmpty())
        throw EContentError(QStringLiteral("language"), 0, QStringLiteral("there is no language folder"));
    for (const QString& name : languages) {
        const QString relative = QStringLiteral("language/") + name;
        TFileContent language = ReadFolder(K::Language, root, relative);
        language.Name = name;
        // Comes before AddBuiltinTexts, which decides by LangID whether to add anything. The
        // language is appended to the list last, when it is complete.
        language.Language = ReadLanguageInfo(root, relative);
        AddBuiltinTexts(language);
        content.Languages.append(language);
    }
    content.GlossaryFile = QStringLiteral("README.md");
    content.Glossary = ReadGlossary(root, content.GlossaryFile);
    content.Pregnancy = ReadPregnancyRules(root);
    return content;
}

// ---- checks -----------------------------------------------------------------------------

void CheckUnique(const TTable& table, const QString& column, const QString& what = {})
{
    // Passes a table that lacks the column, and lets Null occur as often as it likes. what
    // replaces the column name in the message where that name alone would tell the reader little.
    const int index = table.Index(column);
    if (index < 0)
        return;
    QHash<QString, int> seen;
    for (const TRow& row : table.Rows) {
        const QVariant value = row.Values[index];
        if (value.isNull())
            continue;
        // Texts compare without regard to case, as in the database.
        const QString key = value.toString().toLower();
        const auto it = seen.constFind(key);
        if (it != seen.constEnd()) {
            Fail(table, row,
                 QStringLiteral("duplicate %1 \"%2\" (first in line %3)")
                     .arg(what.isEmpty() ? column : what, value.toString())
                     .arg(it.value()));
        }
        seen.insert(key, row.Line);
    }
}

// Compares whole rows over all columns the file has. Unlike CheckUnique it respects case, and two
// Nulls in the same column count as equal.
void CheckUniqueRows(const TTable& table)
{
    QHash<QString, int> seen;
    for (const TRow& row : table.Rows) {
        QStringList parts;
        for (const QVariant& value : row.Values)
            parts.append(Show(value));
        const QString key = parts.join(QLatin1Char('\t'));
        const auto it = seen.constFind(key);
        if (it != seen.constEnd())
            Fail(table, row, QStringLiteral("the same row appears in line %1").arg(it.value()));
        seen.insert(key, row.Line);
    }
}

// Takes the rules from the schema first, then adds lookups the schema does not cover. Texte and
// Komponenten are left out of the comparison of whole rows because their lookup column is checked
// by itself below, which is stricter.
void CheckUniqueness(const TContent& content)
{
    for (const K kind : {K::Practice, K::Picture, K::Language}) {
        for (const TFileContent* file : content.Files(kind)) {
            for (const TTable& table : file->Tables) {
                for (const QString& column : table.Columns) {
                    if (Schema::IsUnique(kind, table.Name, column))
                        CheckUnique(table, column);
                }
                // Link tables: a repeated pair would count twice in rankings and research.
                if (table.Key().isEmpty() && table.Name != QLatin1String("Texte") &&
                    table.Name != QLatin1String("Komponenten"))
                    CheckUniqueRows(table);
            }
        }
    }
    // Lookups that take the first matching row would hide a repeated one.
    for (const TFileContent* language : content.Files(K::Language)) {
        if (const TTable* texts = language->Find(QStringLiteral("Texte")))
            CheckUnique(*texts, QStringLiteral("ResourceIdent"));
        if (const TTable* components = language->Find(QStringLiteral("Komponenten")))
            CheckUnique(*components, QStringLiteral("Component"));
        if (const TTable* points = language->Find(QStringLiteral("Akupunkturpunktangaben")))
            CheckUnique(*points, QStringLiteral("Kodierung"), QStringLiteral("point code"));
        if (const TTable* codes = language->Find(QStringLiteral("Kostenarten")))
            CheckUnique(*codes, QStringLiteral("Verweis"), QStringLiteral("billing code"));
    }
}

// A missing table or column gives an empty set instead of an error, so callers need no special
// case: whatever refers to it is then reported as not existing. Null IDs are left out.
QSet<qint64> Ids(const TTable* table, const QString& column)
{
    QSet<qint64> ids;
    if (!table)
        return ids;
    const int index = table->Index(column);
    if (index < 0)
        return ids;
    for (const TRow& row : table->Rows) {
        if (!row.Values[index].isNull())
            ids.insert(row.Values[index].toLongLong());
    }
    return ids;
}

// Finds references without a target while file and line are still known; the commit in
// WriteDatabase could name no line. It also covers relations from one database file to another,
// since it works on the content in memory.
void CheckRelations(const TContent& content)
{
    for (const Schema::TRelation& relation : Schema::Relations()) {
        // A table that refers to itself holds a tree, its column naming the parent entry.
        const bool tree = relation.Kind == relation.TargetKind && relation.Table == relation.TargetTable;
        for (const TFileContent* source : content.Files(relation.Kind)) {
            const TTable* table = source->Find(relation.Table);
            if (!table || table->Index(relation.Column) < 0)
                continue;
            QList<const TFileContent*> targets;
            // Within a language, references are looked up in that language's own tables. In all
            // other cases each file of the target kind is tried, so a practice row that points to
            // a language table needs its target in every language.
            if (relation.TargetKind == K::Language && relation.Kind == K::Language)
                targets = {source};
            else
                targets = content.Files(relation.TargetKind);
            for (const TFileContent* target : targets) {
                const QSet<qint64> ids = Ids(target->Find(relation.TargetTable), relation.TargetColumn);
                const QString where = target == source ? relation.TargetTable
                                                       : target->Folder + QLatin1Char('/') +
                                                             relation.TargetTable + QStringLiteral(".tsv");
                for (const TRow& row : table->Rows) {
                    const QVariant value = table->Value(row, relation.Column);
                    if (value.isNull())
                        continue;
                    if (!ids.contains(value.toLongLong())) {
                        Fail(*table, row,
                             QStringLiteral("%1 %2 does not exist in %3%4")
                                 .arg(relation.Column, value.toString(), where,
                                      tree ? QStringLiteral(" (write \\N for an entry at the top)")
                                           : QString()));
                    }
                    // A parent needs a smaller ID than its entry: 12 may hang under 5, but not
                    // under 12 or 20. IDs thus shrink on each step up, so a tree cannot run in a
                    // circle, and in ID order parents come before their children.
                    if (tree) {
                        const QVariant id = table->Value(row, relation.TargetColumn);
                        if (value.toLongLong() >= id.toLongLong()) {
                            Fail(*table, row,
                                 QStringLiteral("%1 %2 is not smaller than the entry's ID %3")
                                     .arg(relation.Column, value.toString(), id.toString()));
                        }
                    }
                }
            }
        }
    }
}

// Trees are read as two queries joined by position, so both sides need the same IDs.
void CheckOutlines(const TContent& content)
{
    // Compares both directions for every language. If one side has no file its set of IDs is
    // empty, and the first row of the other side is reported.
    for (const Schema::TOutline& outline : Schema::Outlines()) {
        const TTable* structure = content.Practice.Find(outline.StructureTable);
        const QSet<qint64> structureIds = Ids(structure, outline.IdColumn);
        for (const TFileContent* language : content.Files(K::Language)) {
            const TTable* texts = language->Find(outline.TextTable);
            const QSet<qint64> textIds = Ids(texts, outline.IdColumn);
            if (structure) {
                for (const TRow& row : structure->Rows) {
                    const QVariant id = structure->Value(row, outline.IdColumn);
                    if (!textIds.contains(id.toLongLong())) {
                        Fail(*structure, row,
                             QStringLiteral("ID %1 has no text row in %2/%3.tsv")
                                 .arg(id.toString(), language->Folder, outline.TextTable));
                    }
                }
            }
            if (texts) {
                for (const TRow& row : texts->Rows) {
                    const QVariant id = texts->Value(row, outline.IdColumn);
                    // Read as a number a Null would become 0, and the message below would then
                    // complain about an ID that the file does not contain.
                    if (id.isNull())
                        Fail(*texts, row, QStringLiteral("%1 must not be \\N").arg(outline.IdColumn));
                    if (!structureIds.contains(id.toLongLong())) {
                        Fail(*texts, row,
                             QStringLiteral("ID %1 has no structure row in practice/%2.tsv")
                                 .arg(id.toString(), outline.StructureTable));
                    }
                }
            }
        }
    }
}

// The ranking reads a symptom's diagnoses from TCMIDList, the outlines and information pages
// from SymptomTCMBegriffe: both must name the same diagnoses.
void CheckSymptomDiagnoses(const TContent& content)
{
    // Compares the two as sets for each symptom, so order does not matter. With 3001 and 3902 in
    // TCMIDList but only 3001 in SymptomTCMBegriffe, 3902 is reported at the symptom's row; the
    // second loop finds the opposite case.
    const TTable* symptoms = content.Practice.Find(QStringLiteral("Symptomgliederung"));
    if (!symptoms)
        return;
    const TTable* links = content.Practice.Find(QStringLiteral("SymptomTCMBegriffe"));
    QHash<qint64, QMap<qint64, int>> linked; // symptom -> diagnosis -> line
    if (links) {
        for (const TRow& row : links->Rows) {
            linked[links->Value(row, QStringLiteral("SymptomID")).toLongLong()].insert(
                links->Value(row, QStringLiteral("TCMBegriffsID")).toLongLong(), row.Line);
        }
    }
    // Every ID needs its carriage return, the last one too: "3001\r3902\r" passes, "3001\r3902"
    // does not. An empty or Null list passes as well and stands for a symptom without diagnoses.
    static const QRegularExpression format(QStringLiteral("^([0-9]+\r)*$"));
    for (const TRow& row : symptoms->Rows) {
        const qint64 symptom = symptoms->Value(row, QStringLiteral("SymptomgliederungsID")).toLongLong();
        const QString list = symptoms->Value(row, QStringLiteral("TCMIDList")).toString();
        if (!format.match(list).hasMatch()) {
            Fail(*symptoms, row,
                 QStringLiteral("TCMIDList must hold decimal IDs, each followed by \\r, "
                                "without blanks (e.g. 3001\\r3902\\r)"));
        }
        QSet<qint64> listed;
        // The closing \r leaves an empty piece after the last ID, which is skipped. The format
        // test above ensures that each remaining piece consists of digits.
        for (const QString& piece : list.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
            const qint64 id = piece.toLongLong();
            if (listed.contains(id))
                Fail(*symptoms, row, QStringLiteral("TCMIDList names %1 twice").arg(id));
            listed.insert(id);
        }
        const QMap<qint64, int> expected = linked.value(symptom);
        for (const qint64 id : listed) {
            if (!expected.contains(id)) {
                Fail(*symptoms, row,
                     QStringLiteral("TCMIDList names %1, but SymptomTCMBegriffe has no row "
                                    "%2\t%1")
                         .arg(id)
                         .arg(symptom));
            }
        }
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            if (!listed.contains(it.key())) {
                Fail(*symptoms, row,
                     QStringLiteral("SymptomTCMBegriffe links %1 to %2 (line %3), but "
                                    "TCMIDList lacks %2")
                         .arg(symptom)
                         .arg(it.key())
                         .arg(it.value()));
            }
        }
    }
}

// Rows with Punkt 1 are points, the others headings in the same tree. Every entry needs a caption
// in each language, but only the codes of points are held to the column width of the reports;
// headings may be longer.
void CheckPoints(const TContent& content)
{
    const TTable* points = content.Practice.Find(QStringLiteral("Akupunkturpunkte"));
    QHash<qint64, bool> isPoint;
    if (points) {
        for (const TRow& row : points->Rows) {
            isPoint.insert(points->Value(row, QStringLiteral("PunktID")).toLongLong(),
                           points->Value(row, QStringLiteral("Punkt")).toInt() == 1);
        }
    }
    for (const TFileContent* language : content.Files(K::Language)) {
        const TTable* texts = language->Find(QStringLiteral("Akupunkturpunktangaben"));
        if (!texts)
            continue;
        for (const TRow& row : texts->Rows) {
            const QString code = texts->Value(row, QStringLiteral("Kodierung")).toString();
            if (code.trimmed().isEmpty())
                Fail(*texts, row,
                     QStringLiteral("Kodierung is empty; it is the entry's caption in the tree"));
            const qint64 id = texts->Value(row, QStringLiteral("PunktID")).toLongLong();
            // An ID that is not in the practice table gives false here and is not measured. "Bl
            // 60" has five characters and fits, a code of seven does not.
            if (isPoint.value(id) && code.size() > MaxPointCodeLength) {
                Fail(*texts, row,
                     QStringLiteral("the point code \"%1\" is longer than %2 characters")
                         .arg(code)
                         .arg(MaxPointCodeLength));
            }
        }
    }
}

// Values that the program can only show or use within a range.
void CheckValues(const TContent& content)
{
    // Tests one column of one table. A missing table, a missing column and Null all pass, so this
    // sets only the range of values that are present; whether a value is required has to be
    // checked elsewhere.
    const auto check = [](const TTable* table, const QString& column, auto accept, const QString& rule) {
        if (!table)
            return;
        for (const TRow& row : table->Rows) {
            const QVariant value = table->Value(row, column);
            if (!value.isNull() && !accept(value))
                Fail(*table, row, QStringLiteral("%1 %2: %3").arg(column, value.toString(), rule));
        }
    };
    // Both ends belong to the range. low and high are captured by value because the returned
    // function is used after this call has ended.
    const auto between = [](int low, int high) {
        return [low, high](const QVariant& value) { return value.toInt() >= low && value.toInt() <= high; };
    };
    const TFileContent& practice = content.Practice;
    const TTable* points = practice.Find(QStringLiteral("Akupunkturpunkte"));
    // The message spells out 448, so a change of MaxPointId has to be made there too. The same
    // holds for the 32767 and the 10 characters in messages further down.
    check(points, QStringLiteral("PunktID"), between(1, MaxPointId),
          QStringLiteral("lies outside 1 to 448, the IDs point research can hold"));
    check(points, QStringLiteral("ImageIndex"), between(0, 3), QStringLiteral("the point images are 0 to 3"));
    check(points, QStringLiteral("OverlayIndex"), between(-1, 0),
          QStringLiteral("must be -1 (significance 0) or 0 (significance 1)"));
    for (const QString& outline :
         {QStringLiteral("Optionsgliederung"), QStringLiteral("TCMTheoriegliederung"),
          QStringLiteral("Hilfegliederung")}) {
        // The key column has a different name in each outline, so it comes from the schema. The
        // highest ID allowed is 0x8000 - 1 = 32767.
        const TTable* table = practice.Find(outline);
        if (table)
            check(table, table->Key(), between(1, FirstReservedOutlineId - 1),
                  QStringLiteral("IDs lie between 1 and 32767; the program uses the IDs above"));
    }
    // Static, so that the function below can use the list without capturing it. The names must
    // match exactly, case included; CheckOptions compares some of them to work out a control's
    // extent.
    static const QStringList types = {"TCheckBox", "TEdit",     "TFileName",   "TImage",
                                      "TMemo",     "TPickList", "TRadioButton"};
    check(
        practice.Find(QStringLiteral("Optionen")), QStringLiteral("Type"),
        [](const QVariant& value) { return types.contains(value.toString()); },
        QStringLiteral("must be one of ") + types.join(QStringLiteral(", ")));
    for (const TFileContent* language : content.Files(K::Language)) {
        const TTable* codes = language->Find(QStringLiteral("Kostenarten"));
        static const QRegularExpression typeFormat(QStringLiteral("^[01]{4}$"));
        // Each character is one yes or no, in the order the message gives: "0110" passes, "011"
        // and "0120" do not.
        check(
            codes, QStringLiteral("KostenartTyp"),
            [](const QVariant& value) { return typeFormat.match(value.toString()).hasMatch(); },
            QStringLiteral("must be four characters 0 or 1 (consultation, treatment, appointment, patient)"));
        check(
            codes, QStringLiteral("Verweis"),
            [](const QVariant& value) { return value.toString().size() <= MaxBillingCodeLength; },
            QStringLiteral("invoice positions keep at most 10 characters of a billing code"));
    }
}

// Numbered texts have ResourceString Null, identifier rows the empty text, so that the
// reverse lookup of a placeholder never lands on a numbered text.
void CheckTexts(const TContent& content)
{
    // Two folders with the same LangID could not be told apart by that number, so the second one
    // is refused and the message names the first.
    QHash<int, QString> languages;
    for (const TFileContent* language : content.Files(K::Language)) {
        const int langId = language->Language.LangID;
        if (languages.contains(langId)) {
            throw EContentError(
                language->Folder + QStringLiteral("/ZuvSysDB.tsv"), 0,
                QStringLiteral("LangID %1 is taken by %2 already").arg(langId).arg(languages[langId]));
        }
        languages.insert(langId, language->Folder);

        const TTable* texts = language->Find(QStringLiteral("Texte"));
        QSet<int> numbers;
        if (texts) {
            for (const TRow& row : texts->Rows) {
                const QVariant ident = texts->Value(row, QStringLiteral("ResourceIdent"));
                const QVariant string = texts->Value(row, QStringLiteral("ResourceString"));
                if (ident.toString().isEmpty())
                    Fail(*texts, row, QStringLiteral("ResourceIdent is empty"));
                // A row with ident "12" needs \N in ResourceString, one with a name as its ident
                // needs the empty text. Null and empty are both "nothing" to toString(), so
                // isNull() has to be asked in either case.
                if (IsDigits(ident.toString())) {
                    numbers.insert(ident.toInt());
                    if (!string.isNull())
                        Fail(*texts, row, QStringLiteral("a numbered text needs ResourceString \\N"));
                } else if (string.isNull() || !string.toString().isEmpty()) {
                    Fail(*texts, row,
                         QStringLiteral("an identifier row needs an empty ResourceString, not \\N"));
                }
            }
        }
        // German needs no test, since AddBuiltinTexts has filled its gaps. In another language
        // each number from 1 to BuiltinTextCount must be there; without a Texte.tsv, 1 is
        // reported.
        if (!IsGerman(langId)) {
            for (int n = 1; n <= BuiltinTextCount; ++n) {
                if (!numbers.contains(n)) {
                    throw EContentError(language->Folder + QStringLiteral("/Texte.tsv"), 0,
                                        QStringLiteral("numbered text %1 is missing; without it the language "
                                                       "shows the German text")
                                            .arg(n));
                }
            }
        }
    }
}

// Option rows become controls on a page of 370 x 312 pixels.
void CheckOptions(const TContent& content)
{
    // Tests each option row for its page, its control names and its place. The names must be
    // unique per page only, so the same Name may be used again on another page.
    const TTable* options = content.Practice.Find(QStringLiteral("Optionen"));
    if (!options)
        return;
    QHash<qint64, bool> pages;
    if (const TTable* outline = content.Practice.Find(QStringLiteral("Optionsgliederung"))) {
        for (const TRow& row : outline->Rows) {
            pages.insert(outline->Value(row, QStringLiteral("OptionsgliederungsID")).toLongLong(),
                         outline->Value(row, QStringLiteral("Option")).toInt() == 1);
        }
    }
    static const QStringList reserved = {
        "pnlForm",         "pnlInformationen", "pnltabsYenoOptionen", "pnlYenoOptionsfelder",
        "pnlYenoOptionen", "Optionen",         "odlgGraphic",         "odlgWord",
        "odlgAccess"};
    QHash<qint64, QSet<QString>> namesOnPage;
    for (const TRow& row : options->Rows) {
        const QVariant page = options->Value(row, QStringLiteral("OptionsgliederungsID"));
        // value() gives false both for a grouping node and for an ID that the outline does not
        // have. A Null page passes, and its names are then collected under 0.
        if (!page.isNull() && !pages.value(page.toLongLong())) {
            Fail(*options, row,
                 QStringLiteral("OptionsgliederungsID %1 is a grouping node (Option 0), "
                                "not a page")
                     .arg(page.toString()));
        }
        const QString name = options->Value(row, QStringLiteral("Name")).toString();
        // All name tests below work on the derived control name, not on Name itself, so two
        // different Names that lead to the same control name are found as well. The test for empty
        // must come first, because control[0] needs a character.
        const QString control = TADODatenModule::MakeComponentName(name);
        if (control.isEmpty() || !control[0].isLetter())
            Fail(*options, row, QStringLiteral("the Name \"%1\" gives no valid control name").arg(name));
        // Each row claims three names whatever its type: for the control Pfad also laPfad and
        // btnPfad. A second control called laPfad on that page would therefore fail. Rows are
        // compared in lower case, so names that differ only in case count as the same.
        QSet<QString>& names = namesOnPage[page.toLongLong()];
        for (const QString& derived :
             {control, QStringLiteral("la") + control, QStringLiteral("btn") + control}) {
            if (reserved.contains(derived) || names.contains(derived.toLower()))
                Fail(*options, row, QStringLiteral("the control name %1 is taken on this page").arg(derived));
            names.insert(derived.toLower());
        }

        const QString type = options->Value(row, QStringLiteral("Type")).toString();
        // Filled in the order left, top, width, height; the sums below rely on these positions.
        // Null is refused because it would turn into 0 and pass for a real position.
        int bounds[4];
        const QStringList boundNames = {"Left", "Top", "Width", "Height"};
        for (int i = 0; i < 4; ++i) {
            const QVariant value = options->Value(row, boundNames[i]);
            if (value.isNull())
                Fail(*options, row, QStringLiteral("%1 is missing").arg(boundNames[i]));
            bounds[i] = value.toInt();
        }
        // Check boxes and radio buttons carry their caption themselves, so the other types need
        // room for a label above. File name and image fields also need room for a button below.
        const bool labelled = type != QLatin1String("TCheckBox") && type != QLatin1String("TRadioButton");
        const bool button = type == QLatin1String("TFileName") || type == QLatin1String("TImage");
        const bool radio = type == QLatin1String("TRadioButton");
        // A caption label sits 15 pixels above the control, a radio frame 20 above and 10 left.
        const int top = bounds[1] - (labelled ? 15 : radio ? 20 : 0);
        const int left = bounds[0] - (radio ? 10 : 0);
        const int right = bounds[0] + bounds[2] + (radio ? 10 : 0);
        // The open button sits 9 pixels below the control and is 21 high.
        const int bottom = bounds[1] + bounds[3] + (button ? 30 : radio ? 10 : 0);
        // A TEdit at top 15 needs its label from 0 and just fits; at 14 it would start at -1. A
        // TFileName at top 261 with height 21 ends at 261 + 21 + 30 = 312 and fits, one pixel
        // lower it does not. A radio button with left 10 and width 350 reaches 370, the full
        // width.
        if (bounds[2] <= 0 || bounds[3] <= 0 || top < 0 || left < 0 || right > PageWidth ||
            bottom > PageHeight) {
            Fail(*options, row,
                 QStringLiteral("the control %1 with its label and buttons does not fit on "
                                "the page of %2 x %3 pixels")
                     .arg(name)
                     .arg(PageWidth)
                     .arg(PageHeight));
        }
    }
}

// The charts window mixes a chart's layers pixel by pixel and marks points in picture
// pixels: every layer must be a JPEG of its base's size, every point inside the picture,
// and every point of the catalog must be on some chart.
void CheckCharts(const TContent& content)
{
    // Works in three steps, each using the maps of the one before: pictures give sizes and
    // parents, charts take over the size of their base picture, and placed points are measured
    // against the chart's size.
    const TTable* pictures = content.Picture.Find(QStringLiteral("Bilder"));
    QHash<qint64, QSize> sizes;    // BildID -> picture size
    QHash<qint64, qint64> parents; // BildID -> base, 0 for a base
    QHash<qint64, int> layerCount;
    if (pictures) {
        for (const TRow& row : pictures->Rows) {
            const qint64 id = pictures->Value(row, QStringLiteral("BildID")).toLongLong();
            const QVariant parent = pictures->Value(row, QStringLiteral("ParentID"));
            parents.insert(id, parent.isNull() ? 0 : parent.toLongLong());
            QByteArray bytes = pictures->Value(row, QStringLiteral("Bild")).toByteArray();
            // These are the bytes with which a JPEG file begins, so a file of another format is
            // refused whatever its name says. A Null picture gives an empty array and fails here
            // as well.
            if (!bytes.startsWith("\xFF\xD8\xFF"))
                Fail(*pictures, row, QStringLiteral("Bild is no JPEG picture"));
            QBuffer buffer(&bytes);
            // Asking only for the size reads the picture's header and does not decode the pixels.
            // The reader works on buffer and the buffer on bytes, so both have to live as long as
            // it does.
            QImageReader reader(&buffer, "jpeg");
            const QSize size = reader.size();
            if (!size.isValid() || size.isEmpty())
                Fail(*pictures, row, QStringLiteral("Bild is no JPEG picture: its size cannot be read"));
            if (size.width() > std::numeric_limits<qint16>::max() ||
                size.height() > std::numeric_limits<qint16>::max())
                Fail(*pictures, row, QStringLiteral("the picture is larger than chart coordinates reach"));
            sizes.insert(id, size);
        }
        // A second pass, because a layer is compared with its base and the maps must hold all
        // pictures by then, wherever the base stands in the file.
        for (const TRow& row : pictures->Rows) {
            const qint64 id = pictures->Value(row, QStringLiteral("BildID")).toLongLong();
            const qint64 base = parents.value(id);
            if (base == 0)
                continue;
            // Only one level is allowed: the parent of a layer must have 0 as its own parent. If 3
            // hangs under 2 and 2 under 1, row 3 is refused.
            if (parents.value(base) != 0)
                Fail(*pictures, row,
                     QStringLiteral("ParentID %1 is a layer itself; layers hang under the base picture")
                         .arg(base));
            // The counter starts at 0 for a new base, so the fourth layer is the one reported.
            // With the base itself a chart has at most four pictures to mix.
            if (++layerCount[base] > 3)
                Fail(*pictures, row,
                     QStringLiteral("picture %1 has more than three layers (muscles, bones, organs)")
                         .arg(base));
            if (sizes.value(id) != sizes.value(base)) {
                const QSize a = sizes.value(id);
                const QSize b = sizes.value(base);
                Fail(*pictures, row,
                     QStringLiteral("the layer is %1 x %2 pixels, its base picture %3 %4 x %5")
                         .arg(a.width())
                         .arg(a.height())
                         .arg(base)
                         .arg(b.width())
                         .arg(b.height()));
            }
        }
    }
    const TTable* charts = content.Practice.Find(QStringLiteral("Akupunkturtafeln"));
    QHash<qint64, QSize> chartSize;
    if (charts) {
        for (const TRow& row : charts->Rows) {
            const QVariant picture = charts->Value(row, QStringLiteral("BildID"));
            if (picture.isNull() || picture.toLongLong() < 1)
                Fail(*charts, row, QStringLiteral("BildID must name the chart's base picture (1 or more)"));
            // The default -1 separates a picture that does not exist from a base, which has 0. A
            // layer holds the ID of its base here and is refused as well.
            if (parents.value(picture.toLongLong(), -1) != 0)
                Fail(*charts, row,
                     QStringLiteral("BildID %1 is no base picture in picture/Bilder.tsv (ParentID \\N)")
                         .arg(picture.toLongLong()));
            chartSize.insert(charts->Value(row, QStringLiteral("AkupunkturtafelID")).toLongLong(),
                             sizes.value(picture.toLongLong()));
        }
    }
    const TTable* placed = content.Practice.Find(QStringLiteral("Akupunkturtafelpunkte"));
    // Content without placed points ends here, before the search for points that are on no chart;
    // that demand applies once any point is placed.
    if (!placed || placed->Rows.isEmpty())
        return;
    QHash<qint64, bool> isPoint;
    if (const TTable* points = content.Practice.Find(QStringLiteral("Akupunkturpunkte"))) {
        for (const TRow& row : points->Rows)
            isPoint.insert(points->Value(row, QStringLiteral("PunktID")).toLongLong(),
                           points->Value(row, QStringLiteral("Punkt")).toInt() == 1);
    }
    QHash<QPair<qint64, qint64>, int> seen;
    QSet<qint64> onSomeChart;
    for (const TRow& row : placed->Rows) {
        const qint64 chart = placed->Value(row, QStringLiteral("AkupunkturtafelID")).toLongLong();
        const qint64 point = placed->Value(row, QStringLiteral("PunktID")).toLongLong();
        if (!isPoint.value(point))
            Fail(*placed, row, QStringLiteral("PunktID %1 is a meridian heading, not a point").arg(point));
        const auto key = qMakePair(chart, point);
        if (seen.contains(key))
            Fail(*placed, row,
                 QStringLiteral("point %1 is on chart %2 already (line %3)")
                     .arg(point)
                     .arg(chart)
                     .arg(seen[key]));
        seen.insert(key, row.Line);
        onSomeChart.insert(point);
        // An unknown chart gives an invalid size of -1 x -1, which no coordinate can lie inside,
        // so its points are refused below.
        const QSize size = chartSize.value(chart);
        // Tests the dot and its caption spot alike. Coordinates count from 0, so on a picture 600
        // pixels wide 599 is the last x that passes and 600 lies outside.
        for (const auto& [x, y] : {std::pair{QStringLiteral("PunktX"), QStringLiteral("PunktY")},
                                   std::pair{QStringLiteral("TextX"), QStringLiteral("TextY")}}) {
            const QVariant vx = placed->Value(row, x);
            const QVariant vy = placed->Value(row, y);
            if (vx.isNull() || vy.isNull())
                Fail(*placed, row, QStringLiteral("%1 and %2 are needed").arg(x, y));
            if (vx.toInt() < 0 || vy.toInt() < 0 || vx.toInt() >= size.width() ||
                vy.toInt() >= size.height()) {
                Fail(*placed, row,
                     QStringLiteral("%1, %2 = %3, %4 lies outside the chart's picture of %5 x %6 pixels")
                         .arg(x, y, vx.toString(), vy.toString())
                         .arg(size.width())
                         .arg(size.height()));
            }
        }
        if (placed->Value(row, QStringLiteral("PunktCol")).isNull())
            Fail(*placed, row, QStringLiteral("PunktCol is needed: the dot's fill colour"));
    }
    // The opposite direction of the loop above: it starts from the catalog and reports points that
    // no chart shows. Headings are passed over, as they cannot be placed.
    if (const TTable* points = content.Practice.Find(QStringLiteral("Akupunkturpunkte"))) {
        for (const TRow& row : points->Rows) {
            const qint64 id = points->Value(row, QStringLiteral("PunktID")).toLongLong();
            if (isPoint.value(id) && !onSomeChart.contains(id))
                Fail(*points, row,
                     QStringLiteral("point %1 is on no chart (practice/Akupunkturtafelpunkte.tsv)").arg(id));
        }
    }
}

// No text of any table names a variant the glossary bans. The numbered texts the program
// carries itself (line 0) are not the content's.
void CheckGlossary(const TContent& content)
{
    if (content.Glossary.isEmpty())
        return;
    QStringList alternatives;
    // The patterns can be joined with | as they stand: it binds weakest, so the conditions on
    // neighbouring letters stay with their own variant.
    for (const TGlossaryVariant& variant : content.Glossary)
        alternatives.append(variant.Pattern.pattern());
    // One pass finds a text that holds any variant; only then is the variant named.
    const QRegularExpression any(alternatives.join(QLatin1Char('|')));
    QList<const TFileContent*> files{&content.Practice, &content.Picture};
    for (const TFileContent& language : content.Languages)
        files.append(&language);
    for (const TFileContent* file : files) {
        for (const TTable& table : file->Tables) {
            for (const TRow& row : table.Rows) {
                if (row.Line <= 0)
                    continue;
                for (qsizetype i = 0; i < row.Values.size(); ++i) {
                    const QVariant& value = row.Values[i];
                    // Converted values keep their type, so this picks the Text and Memo columns
                    // and passes over numbers, blobs and Nulls.
                    if (value.typeId() != QMetaType::QString)
                        continue;
                    const QString text = value.toString();
                    if (!any.match(text).hasMatch())
                        continue;
                    // Goes through the glossary in its own order, so with several banned words in
                    // one text the variant listed first is reported, not the one that stands first
                    // in the text.
                    for (const TGlossaryVariant& variant : content.Glossary) {
                        if (variant.Pattern.match(text).hasMatch()) {
                            Fail(
                                table, row,
                                QStringLiteral("%1 holds \"%2\", a variant the glossary (%3) bans; write: %4")
                                    .arg(table.Columns[i], variant.Variant, content.GlossaryFile,
                                         variant.Term));
                        }
                    }
                }
            }
        }
    }
}

// Whether a text names a point code on its own ("Bl 6" is not in "Bl 60").
bool NamesCode(const QString& text, const QString& code)
{
    // Before the code neither a letter nor a digit may stand, after it only a digit is ruled out.
    // "Bl 6" is thus found in "Bl 6, Di 4" and in "(Bl 6)". The code is escaped, so characters
    // with a meaning in patterns count as themselves.
    const QRegularExpression pattern(QStringLiteral("(?<![\\p{L}\\d])") + QRegularExpression::escape(code) +
                                     QStringLiteral("(?!\\d)"));
    return pattern.match(text).hasMatch();
}

// A diagnosis whose point combination holds a point that must not be used in pregnancy says
// so in its therapy hints: the language's warning word and the code of every such point.
void CheckPregnancyWarnings(const TContent& content)
{
    // First gathers the diagnoses that hold a listed point, which is the same for all languages,
    // then reads the hints of each language against its own codes and its own warning word.
    const TPregnancyRules& rules = content.Pregnancy;
    if (rules.PointsFile.isEmpty())
        return;
    const TTable* points = content.Practice.Find(QStringLiteral("Akupunkturpunkte"));
    QSet<qint64> selectable;
    if (points) {
        for (const TRow& row : points->Rows) {
            if (points->Value(row, QStringLiteral("Punkt")).toInt() == 1)
                selectable.insert(points->Value(row, QStringLiteral("PunktID")).toLongLong());
        }
    }
    QSet<qint64> forbidden;
    for (const TPregnancyPoint& point : rules.Points) {
        // A listed ID that is no point would never occur in a combination, and its warning would
        // be lost without a word. That is why the list itself is checked first.
        if (!selectable.contains(point.Id))
            throw EContentError(rules.PointsFile, point.Line,
                                QStringLiteral("%1 is no point of the catalog").arg(point.Id));
        forbidden.insert(point.Id);
    }

    const TTable* combinations = content.Practice.Find(QStringLiteral("TCMBegriffsbehandlungspunkte"));
    QMap<qint64, QList<qint64>> held; // diagnosis -> its forbidden points, in file order
    if (combinations) {
        for (const TRow& row : combinations->Rows) {
            const qint64 point = combinations->Value(row, QStringLiteral("PunktID")).toLongLong();
            if (forbidden.contains(point))
                held[combinations->Value(row, QStringLiteral("TCMBegriffsID")).toLongLong()].append(point);
        }
    }

    for (const TFileContent& language : content.Languages) {
        QHash<qint64, QString> codes;
        if (const TTable* texts = language.Find(QStringLiteral("Akupunkturpunktangaben"))) {
            for (const TRow& row : texts->Rows) {
                codes.insert(texts->Value(row, QStringLiteral("PunktID")).toLongLong(),
                             texts->Value(row, QStringLiteral("Kodierung")).toString());
            }
        }
        // The list names each point by its German code as well, so a wrong ID shows.
        if (IsGerman(language.Language.LangID)) {
            // An ID the language has no code for is not compared here. If the list says 60 and "Bl
            // 60" but the German table has "Bl 61" for that ID, the line of the list is reported.
            for (const TPregnancyPoint& point : rules.Points) {
                if (codes.contains(point.Id) && codes.value(point.Id) != point.Code) {
                    throw EContentError(rules.PointsFile, point.Line,
                                        QStringLiteral("point %1 is %2 in %3, not %4")
                                            .arg(point.Id)
                                            .arg(codes.value(point.Id), language.Folder, point.Code));
                }
            }
        }
        const TTable* diagnoses = language.Find(QStringLiteral("TCMBegriffsgliederungsangaben"));
        // With no diagnosis affected, no warning word is needed, so a language may then be absent
        // from the words file.
        if (!diagnoses || held.isEmpty())
            continue;
        const auto word = rules.Words.constFind(language.Name);
        if (word == rules.Words.constEnd()) {
            throw EContentError(rules.WordsFile, 0,
                                QStringLiteral("no word for the language folder %1").arg(language.Name));
        }
        for (const TRow& row : diagnoses->Rows) {
            const auto it = held.constFind(
                diagnoses->Value(row, QStringLiteral("TCMBegriffsgliederungsID")).toLongLong());
            if (it == held.constEnd())
                continue;
            const QString hints = diagnoses->Value(row, QStringLiteral("Therapiehinweise")).toString();
            QStringList named;
            QStringList missing;
            for (const qint64 point : it.value()) {
                // If the language has no code for the point its number stands in, and the hints
                // are then searched for that number. Codes already sorted into one of the two
                // lists are skipped, so a point repeated in the combination is named once.
                const QString code = codes.value(point, QString::number(point));
                if (named.contains(code) || missing.contains(code))
                    continue;
                (NamesCode(hints, code) ? named : missing).append(code);
            }
            // Both parts are required: the warning word and every code. With points Bl 60 and Di 4
            // and hints that name only Bl 60, the message asks for Di 4. If just the word is
            // lacking, missing is empty and the message lists all codes instead.
            if (!hints.contains(word.value()) || !missing.isEmpty()) {
                QStringList all = named + missing;
                Fail(*diagnoses, row,
                     QStringLiteral("the point combination holds %1, contraindicated in pregnancy (%2); the "
                                    "Therapiehinweise must warn with \"%3\" and name %4")
                         .arg(all.join(QStringLiteral(", ")), rules.PointsFile, word.value(),
                              (missing.isEmpty() ? all : missing).join(QStringLiteral(", "))));
            }
        }
    }
}

// The first check that fails throws and ends the run, so this order decides which of several
// faults is reported. No check changes the content.
void CheckAll(const TContent& content)
{
    CheckUniqueness(content);
    CheckValues(content);
    CheckRelations(content);
    CheckOutlines(content);
    CheckSymptomDiagnoses(content);
    CheckPoints(content);
    CheckTexts(content);
    CheckOptions(content);
    CheckCharts(content);
    CheckGlossary(content);
    CheckPregnancyWarnings(content);
}

// ---- writing ----------------------------------------------------------------------------

// Integer-keyed tables go in ID order, so that statements without ORDER BY see them so.
QList<TRow> SortedRows(const TTable& table)
{
    // Only the first column of the file's header decides. If it is not of an integer type the rows
    // stay in file order, since comparing texts as numbers would make no sense.
    QList<TRow> rows = table.Rows;
    if (table.Columns.isEmpty())
        return rows;
    const Schema::TColumn* first = Schema::FindColumn(table.Kind, table.Name, table.Columns.first());
    const bool integer = first && (first->Type == T::AutoKey || first->Type == T::Key ||
                                   first->Type == T::Int32 || first->Type == T::Int16);
    if (integer) {
        // Stable, so rows with the same first value, as in link tables, keep the order of the file
        // among themselves.
        std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
            return a.Values.first().toLongLong() < b.Values.first().toLongLong();
        });
    }
    return rows;
}

// Fills one table through a single prepared statement, such as INSERT INTO "Texte"
// ("ResourceIdent", "Text") VALUES (?, ?). Names go into the text of the statement, values are
// only ever bound. Columns the file leaves out are not named, so the database gives them their
// default.
void InsertRows(QSqlDatabase& db, const TTable& table)
{
    if (table.Rows.isEmpty())
        return;
    QStringList columns;
    QStringList marks;
    for (const QString& column : table.Columns) {
        columns.append(QLatin1Char('"') + column + QLatin1Char('"'));
        marks.append(QStringLiteral("?"));
    }
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                .arg(table.Name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throw EDatabaseError(query.lastError().text());
    for (const TRow& row : SortedRows(table)) {
        for (qsizetype i = 0; i < row.Values.size(); ++i)
            query.bindValue(int(i), row.Values[i]);
        // A refusal by the database is reported as a fault of the content, because file and line
        // help more here than the statement would.
        if (!query.exec())
            Fail(table, row,
                 QStringLiteral("the database refused the row: %1").arg(query.lastError().text()));
    }
}

// Creates one database file from scratch: tables first, then identity and rows in one transaction.
// The caller gives a path in the staging folder, so a file left half-written by an exception never
// stands in the data folder.
void WriteDatabase(const QString& path, const TFileContent& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    TScopedConnection connection(path, false);
    if (!connection.IsOpen())
        throw EDatabaseError(QStringLiteral("%1: %2").arg(path, connection.Error()));
    QSqlDatabase db = connection.Database();
    // SQLite leaves foreign keys unchecked unless each connection asks for it, and ignores this
    // setting inside a transaction. It must therefore come before the transaction below.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    Schema::Create(db, content.Kind);
    TTransaction transaction(db, TTransaction::TRequire);
    if (!transaction.IsActive())
        throw EDatabaseError(transaction.ErrorText());
    Schema::WriteIdentity(db, content.Kind, content.Language);
    // Tables without a TSV file are skipped and stay empty, as Schema::Create left them.
    for (const QString& name : Schema::Tables(content.Kind)) {
        if (const TTable* table = content.Find(name))
            InsertRows(db, *table);
    }
    // Relations are checked here, at commit.
    if (!transaction.Commit())
        throw EDatabaseError(QStringLiteral("%1: %2").arg(path, transaction.ErrorText()));
}

// None and Replaceable both let Build write a new practice file; HoldsPatients is the one answer
// that keeps the old file.
enum class TExisting { None, Replaceable, HoldsPatients };

// Decides whether the practice file in the data folder may be replaced. Only a clear answer
// counts: any error that does not prove the absence of patients throws, so a file that is merely
// locked, for instance, is not overwritten.
TExisting InspectPractice(const QString& path)
{
    if (!QFileInfo::exists(path))
        return TExisting::None;
    TScopedConnection connection(path, true);
    QSqlDatabase db = connection.Database();
    QSqlQuery query(db);
    // EXISTS gives one row with 0 or 1 and can stop at the first patient, so the size of the table
    // does not matter.
    if (connection.IsOpen() && query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Patienten)")) &&
        query.next())
        return query.value(0).toBool() ? TExisting::HoldsPatients : TExisting::Replaceable;
    // The error comes from the step that failed: the connection if it did not open, otherwise the
    // query. The texts looked for below are SQLite's own messages.
    const QString error = connection.IsOpen() ? query.lastError().text() : connection.Error();
    // A file without patients, or no database at all, holds nothing to keep.
    if (error.contains(QLatin1String("no such table")) || error.contains(QLatin1String("not a database")))
        return TExisting::Replaceable;
    throw EDatabaseError(QStringLiteral("%1: cannot tell whether it holds patients: %2").arg(path, error));
}

void MoveIntoPlace(const QString& from, const QString& to)
{
    // A new language's folder may not exist in the data folder yet, and renaming does not create
    // it.
    QDir().mkpath(QFileInfo(to).absolutePath());
    // A journal of the old file would be applied to the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    // std::filesystem::rename replaces an existing target, which QFile::rename refuses to do. The
    // overload with an error code does not throw for a failed rename, so the failure can be
    // reported as EDatabaseError with both paths.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                            error);
    if (error)
        throw EDatabaseError(QStringLiteral("cannot move %1 to %2: %3")
                                 .arg(from, to, QString::fromStdString(error.message())));
}

} // namespace

// Runs the same reading and checks as Build but writes nothing. It returns quietly when the
// content is good and throws at the first fault otherwise.
void CheckContent(const QString& contentDir, const QString& picturesDir)
{
    CheckAll(ReadContent(contentDir, picturesDir));
}

// Content is read and checked before the data folder is touched, so a fault in it changes nothing
// there. What was written or kept is told in the result's Notes, failures by exceptions.
TBuildResult Build(const QString& contentDir, const QString& dataDir, const QString& password,
                   const QString& picturesDir)
{
    const TContent content = ReadContent(contentDir, picturesDir);
    CheckAll(content);

    TBuildResult result;
    QDir data(dataDir);
    if (!data.mkpath(QStringLiteral(".")))
        throw EDatabaseError(QStringLiteral("cannot create the folder %1").arg(dataDir));
    const QString practicePath = data.filePath(Schema::FileName(K::Practice));
    // Asked before anything is built: if the old file cannot be judged, InspectPractice throws and
    // the run ends with all existing files as they were.
    result.PracticeKept = InspectPractice(practicePath) == TExisting::HoldsPatients;

    // Leftovers of a run that was killed half-way.
    for (const QString& stale : data.entryList({QStringLiteral(".databuilder-*")}, QDir::Dirs | QDir::Hidden))
        QDir(data.filePath(stale)).removeRecursively();
    // Built beside the target so that the final moves stay on one file system.
    QDir staging(data.filePath(QStringLiteral(".databuilder-%1").arg(QCoreApplication::applicationPid())));
    if (!data.mkpath(staging.path()))
        throw EDatabaseError(QStringLiteral("cannot create the folder %1").arg(staging.path()));

    // The relative path is valid below both the staging and the data folder, so one entry gives
    // source and target of the move. A file is entered only after it has been written completely.
    QList<QPair<QString, QString>> built; // relative path, what it is
    try {
        // A practice file that is kept is not built at all, so it has no entry in the list and no
        // move can reach it.
        if (!result.PracticeKept) {
            WriteDatabase(staging.filePath(Schema::FileName(K::Practice)), content.Practice);
            built.append({Schema::FileName(K::Practice), QStringLiteral("practice file")});
        }
        WriteDatabase(staging.filePath(Schema::FileName(K::Picture)), content.Picture);
        built.append({Schema::FileName(K::Picture), QStringLiteral("picture file")});
        // Written anew on every run, even when the practice file is kept. It is the only file the
        // password goes into.
        Workgroup::CreateFile(staging.filePath(QStringLiteral("System.mdw")), Workgroup::DefaultUser,
                              password, Workgroup::ShippedIterations);
        built.append({QStringLiteral("System.mdw"), QStringLiteral("workgroup file")});
        for (const TFileContent& language : content.Languages) {
            const QString relative = language.Name + QLatin1Char('/') + Schema::FileName(K::Language);
            WriteDatabase(staging.filePath(relative), language);
            built.append({relative, QStringLiteral("language file %1").arg(language.Language.Sprache)});
        }
        // Moving starts only when every file is finished, so an error while building leaves the
        // files in the data folder untouched.
        for (const auto& [relative, what] : built) {
            MoveIntoPlace(staging.filePath(relative), data.filePath(relative));
            result.Notes.append(QStringLiteral("wrote %1 (%2)").arg(data.filePath(relative), what));
        }
    } catch (...) {
        // Clears the staging folder for any kind of exception, then passes on the same one, so the
        // caller still sees whether content or database was at fault.
        staging.removeRecursively();
        throw;
    }
    // The finished files have been moved out by now; what remains are the folders made for them,
    // such as one per language.
    staging.removeRecursively();
    if (result.PracticeKept) {
        result.Notes.append(
            QStringLiteral("kept %1: it holds patients, so its reference rows were not renewed")
                .arg(practicePath));
    }
    return result;
}

} // namespace Yeno::DataBuilder
