/*
 * Turns statements with named parameters into text and value lists that QSqlQuery binds by
 * position, and builds and runs simple one-row statements. SetText() parses once and fills text,
 * uses, names and value hash together; Prepare() and BoundValues() then only read them. The uses
 * list ties the n-th '?' to a key of the hash, so both have to come from the same parse. The
 * statement builders fix an order of '?' marks that the caller's value list for RunStatement()
 * must follow.
 */
#include "platform/sqlstatement.h"

#include "platform/dataerror.h"
#include "platform/transaction.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

using Yeno::SQL::IsIdentChar;
using Yeno::SQL::IsIdentStart;

// Replaces each ":Name" outside literals by '?' and lists the names in order of use.
QString positionalStatement(const QString& sql, QStringList& uses, QStringList& names)
{
    QString out;
    out.reserve(sql.size());
    uses.clear();
    names.clear();
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A literal is copied whole, so a colon in it stays text. A doubled quote needs no case of
        // its own: 'it''s' is read as 'it' followed directly by 's', which gives back the same
        // characters.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const int end = sql.indexOf(close, i + 1);
            const int stop = end < 0 ? sql.size() - 1 : end;
            out += sql.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        // A colon before a digit or at the end of the text is no parameter and is copied as it
        // stands.
        if (c == QLatin1Char(':') && i + 1 < sql.size() && IsIdentStart(sql[i + 1])) {
            int j = i + 1;
            while (j < sql.size() && IsIdentChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            // With A=:Id OR B=:id the uses are Id, id, the names just Id, and the text becomes A=?
            // OR B=?.
            uses.append(name);
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// Group 1 is the name right after FROM or JOIN, group 2 the comma list behind it: FROM A, B gives
// A and ", B", which splits into B.
QStringList tablesOf(const QString& sql)
{
    static const QRegularExpression fromOrJoin(
        QStringLiteral("\\b(?:FROM|JOIN)\\s+\\(*\\s*\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?((?:\\s*,\\s*[A-Za-z_][A-"
                       "Za-z0-9_]*)*)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    auto it = fromOrJoin.globalMatch(sql);
    while (it.hasNext()) {
        const auto match = it.next();
        tables.append(match.captured(1));
        for (const QString& more : match.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!more.trimmed().isEmpty())
                tables.append(more.trimmed());
    }
    tables.removeDuplicates();
    return tables;
}

} // namespace

void TSQLStatement::SetText(const QString& sql)
{
    FText = sql;
    FPreparedText = positionalStatement(sql, FParamUses, FParamNames);
    FTables = tablesOf(sql);
    // Rebuilding the hash drops values of parameters that are gone and gives new ones a null
    // entry, so its keys match the text. HasParam() and SetParam() rely on that.
    QHash<QString, QVariant> kept;
    for (const QString& name : FParamNames)
        kept.insert(name.toLower(), FParams.value(name.toLower()));
    FParams = kept;
}

bool TSQLStatement::HasParam(const QString& name) const
{
    return FParams.contains(name.toLower());
}

QVariant TSQLStatement::Param(const QString& name) const
{
    return FParams.value(name.toLower());
}

void TSQLStatement::SetParam(const QString& name, const QVariant& value)
{
    // Uses find() because operator[] would add a key the text does not have.
    const auto it = FParams.find(name.toLower());
    if (it != FParams.end())
        it.value() = value;
}

void TSQLStatement::ClearParams()
{
    for (auto it = FParams.begin(); it != FParams.end(); ++it)
        it.value() = QVariant();
}

bool TSQLStatement::Prepare(QSqlQuery& query) const
{
    if (!query.prepare(FPreparedText))
        return false;
    // QSqlQuery::prepare() discards earlier bindings, so the values have to follow it. Running the
    // query is left to the caller.
    for (const QVariant& value : BoundValues())
        query.addBindValue(value);
    return true;
}

QVariantList TSQLStatement::BoundValues() const
{
    QVariantList values;
    values.reserve(FParamUses.size());
    for (const QString& use : FParamUses)
        values.append(FParams.value(use.toLower()));
    return values;
}

namespace Yeno::SQL {

QString QuotedName(const QString& identifier)
{
    // Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
    QString id = identifier;
    id.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + id + QLatin1Char('"');
}

namespace {

// "a","b" or "a"=?,"b"=? (with suffix "=?").
QString columnList(const QStringList& columns, QLatin1String suffix = {})
{
    QStringList items;
    items.reserve(columns.size());
    for (const QString& column : columns)
        items.append(QuotedName(column) + suffix);
    return items.join(QLatin1Char(','));
}

} // namespace

QString InsertStatement(const QString& table, const QStringList& columns)
{
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuotedName(table));
    QStringList marks(columns.size(), QStringLiteral("?"));
    // Columns A and B give ("A","B") VALUES (?,?). The three-argument arg() fills all places in
    // one pass, so a %1 inside a name is not replaced again.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QuotedName(table), columnList(columns), marks.join(QLatin1Char(',')));
}

// Needs at least one column, since SET cannot be empty. Columns A, B and key K give SET
// "A"=?,"B"=? WHERE "K"=?, hence the key is bound last.
QString UpdateStatement(const QString& table, const QStringList& columns, const QString& keyField)
{
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
        .arg(QuotedName(table), columnList(columns, QLatin1String("=?")), QuotedName(keyField));
}

// A null key value deletes nothing, because in SQL a comparison with NULL is not true for any row.
QString DeleteStatement(const QString& table, const QString& keyField)
{
    return QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(QuotedName(table), QuotedName(keyField));
}

QString SelectRowStatement(const QString& table, const QString& keyField)
{
    return QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(QuotedName(table), QuotedName(keyField));
}

} // namespace Yeno::SQL

namespace Yeno {

namespace {

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw EDataSetError(Yeno::DatabaseErrorText(query.lastError()));
    return query;
}

QSqlQuery executed(QSqlQuery query)
{
    if (!query.exec())
        throw EDataSetError(Yeno::DatabaseErrorText(query.lastError()));
    return query;
}

} // namespace

// The values must be as many as the '?' marks. The returned query stands before the first row, so
// a caller that reads has to call next() first.
QSqlQuery RunStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query = prepared(db, sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    return executed(std::move(query));
}

QSqlQuery RunNamedStatement(const QSqlDatabase& db, const QString& sql,
                            const QList<QPair<QString, QVariant>>& values)
{
    QSqlQuery query = prepared(db, sql);
    // Names come without the colon: Id binds :Id.
    for (const auto& [name, value] : values)
        query.bindValue(QLatin1Char(':') + name, value);
    return executed(std::move(query));
}

} // namespace Yeno

namespace Yeno::SQL {

double DoubleOf(const QVariant& value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

int IntOf(const QVariant& value)
{
    return value.isNull() ? 0 : value.toInt();
}

QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

bool BoolOf(const QVariant& value)
{
    return !value.isNull() && value.toBool();
}

// The query must stand on a row. A column name the result lacks gives an invalid variant and so
// reads like NULL, here as 0.
double DoubleOf(const QSqlQuery& query, const QString& column)
{
    return DoubleOf(query.value(column));
}

int IntOf(const QSqlQuery& query, const QString& column)
{
    return IntOf(query.value(column));
}

QString TextOf(const QSqlQuery& query, const QString& column)
{
    return TextOf(query.value(column));
}

bool BoolOf(const QSqlQuery& query, const QString& column)
{
    return BoolOf(query.value(column));
}

} // namespace Yeno::SQL
