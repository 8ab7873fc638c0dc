/*
 * Keeps the texts typed under fixed headings in a private SQLite table in memory. The constructor
 * opens the connection and creates the table, SetHeadings() fills it with one row a heading, and
 * the text methods then only update rows that exist. Table and column names are put into the SQL
 * as text, since they cannot be bound, while captions, texts and IDs are bound as values.
 */
#include "patients/headingbuffer.h"

#include "platform/dataset.h"
#include "platform/sqlstatement.h"

#include <QSqlQuery>

THeadingList ReadHeadings(const QSqlDatabase& languageDb, const QString& headingTable)
{
    THeadingList headings;
    if (!languageDb.isOpen())
        return headings;
    QSqlQuery query(languageDb);
    // A failed query ends in the same empty list as a closed file.
    if (query.exec(QStringLiteral("SELECT RubrikID, Rubrik FROM %1 ORDER BY RubrikID").arg(headingTable)))
        while (query.next())
            headings.append({Yeno::SQL::IntOf(query.value(0)), Yeno::SQL::TextOf(query.value(1))});
    return headings;
}

// The owner's address in hexadecimal ends the connection name. A second buffer with the same owner
// would take over that name and replace the first connection.
THeadingBuffer::THeadingBuffer(const void* owner, QString headingTable, QString textColumn)
    : FConnection(QStringLiteral("Rubrikpuffer-%1").arg(reinterpret_cast<quintptr>(owner), 0, 16)),
      FTable(std::move(headingTable)), FTextColumn(std::move(textColumn))
{
    QSqlDatabase buffer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    buffer.setDatabaseName(QStringLiteral(":memory:"));
    buffer.open();
    Yeno::RunStatement(buffer,
                       QStringLiteral("CREATE TABLE %1 (RubrikID INTEGER PRIMARY KEY, Rubrik TEXT, %2 TEXT)")
                           .arg(FTable, FTextColumn));
}

THeadingBuffer::~THeadingBuffer()
{
    // The false keeps Qt from opening the connection anew. The handle is a temporary and gone
    // before removeDatabase(), which expects no handle or query still in use.
    QSqlDatabase::database(FConnection, false).close();
    QSqlDatabase::removeDatabase(FConnection);
}

QSqlDatabase THeadingBuffer::Database() const
{
    return QSqlDatabase::database(FConnection, false);
}

void THeadingBuffer::SetRowsOf(TDataSet& headings) const
{
    // The buffer's columns are no columns of the practice file.
    headings.SetColumnInfo([](const QStringList&, const QString&) { return TColumnInfo{}; });
    headings.SetSQL(
        QStringLiteral("SELECT RubrikID, Rubrik, %1 FROM %2 ORDER BY RubrikID").arg(FTextColumn, FTable));
    headings.SetDatabase(Database());
}

void THeadingBuffer::SetHeadings(const THeadingList& headings)
{
    const QSqlDatabase buffer = Database();
    Yeno::RunStatement(buffer, QStringLiteral("DELETE FROM %1").arg(FTable));
    for (const auto& [id, caption] : headings)
        Yeno::RunStatement(buffer,
                           QStringLiteral("INSERT INTO %1 (RubrikID, Rubrik) VALUES (?, ?)").arg(FTable),
                           {id, caption});
}

void THeadingBuffer::SetCaption(int rubrikId, const QString& caption)
{
    Yeno::RunStatement(Database(), QStringLiteral("UPDATE %1 SET Rubrik=? WHERE RubrikID=?").arg(FTable),
                       {caption, rubrikId});
}

void THeadingBuffer::SetTexts(const QHash<int, QString>& texts)
{
    const QSqlDatabase buffer = Database();
    // All texts go first, so none of the former record stays. A RubrikID without a row then
    // updates nothing, and its text is left out.
    Yeno::RunStatement(buffer, QStringLiteral("UPDATE %1 SET %2=Null").arg(FTable, FTextColumn));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        Yeno::RunStatement(buffer,
                           QStringLiteral("UPDATE %1 SET %2=? WHERE RubrikID=?").arg(FTable, FTextColumn),
                           {it.value(), it.key()});
}

void THeadingBuffer::ClearText(int rubrikId)
{
    Yeno::RunStatement(Database(),
                       QStringLiteral("UPDATE %1 SET %2=Null WHERE RubrikID=?").arg(FTable, FTextColumn),
                       {rubrikId});
}
