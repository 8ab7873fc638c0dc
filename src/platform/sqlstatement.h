#pragma once

#include <QChar>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

// A statement as the program writes it, with named ":Name" parameters, and the values
// those parameters take. The database is handed the text with one '?' per use of a name,
// so a name used twice is one parameter bound twice; ":Name" inside a literal or a quoted
// name is text, never a parameter. Values only ever reach the database bound.
class TSQLStatement {
public:
    // Values of parameters that the new text still uses are kept.
    void SetText(const QString& sql);
    const QString& Text() const { return FText; }
    // The text with one '?' per parameter use.
    const QString& PreparedText() const { return FPreparedText; }
    // Parameter names in order of first use; names are compared without case.
    const QStringList& ParamNames() const { return FParamNames; }
    // The tables named after FROM and JOIN, in order, each once.
    const QStringList& Tables() const { return FTables; }

    bool HasParam(const QString& name) const;
    // Null for a parameter that was never set.
    QVariant Param(const QString& name) const;
    // Unknown names are ignored, so that shared helpers can set what a statement has.
    void SetParam(const QString& name, const QVariant& value);
    void ClearParams();

    // Prepares the text on the query and binds every use of a parameter. False when the
    // database refuses the text; the query's lastError() says why.
    bool Prepare(QSqlQuery& query) const;
    // The values in the order of the '?' of PreparedText(), a name used twice twice.
    QVariantList BoundValues() const;

private:
    QString FText;
    QString FPreparedText;
    QStringList FParamNames;
    QStringList FParamUses;           // one name per '?', in order
    QHash<QString, QVariant> FParams; // by lower-case name
    QStringList FTables;
};

// Statements on one row of a table, addressed by its key column, with a '?' for every
// value: the single place where the data layer writes INSERT, UPDATE and DELETE texts.
namespace Yeno::SQL {

QString QuotedName(const QString& identifier);
// No columns inserts a row of defaults.
QString InsertStatement(const QString& table, const QStringList& columns);
// The values of the columns, then the key.
QString UpdateStatement(const QString& table, const QStringList& columns, const QString& keyField);
QString DeleteStatement(const QString& table, const QString& keyField);
QString SelectRowStatement(const QString& table, const QString& keyField);

// Names in statements and filters: a letter or '_', then letters, digits and '_'.
inline bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
inline bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace Yeno::SQL

namespace Yeno {

// Runs one statement with its values bound, never spliced into the text: in order ("?"), or by
// name (":Name"). EDataSetError with the database's text when the file refuses it. The one way
// the program's own code runs a statement outside the data-set layer.
QSqlQuery RunStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
QSqlQuery RunNamedStatement(const QSqlDatabase& db, const QString& sql,
                            const QList<QPair<QString, QVariant>>& values);

} // namespace Yeno

// Column values as the program reads them: NULL (an empty cell of an old file) is 0, an empty
// text or false, never an error.
namespace Yeno::SQL {

double DoubleOf(const QVariant& value);
int IntOf(const QVariant& value);
QString TextOf(const QVariant& value);
bool BoolOf(const QVariant& value);
double DoubleOf(const QSqlQuery& query, const QString& column);
int IntOf(const QSqlQuery& query, const QString& column);
QString TextOf(const QSqlQuery& query, const QString& column);
bool BoolOf(const QSqlQuery& query, const QString& column);

} // namespace Yeno::SQL
