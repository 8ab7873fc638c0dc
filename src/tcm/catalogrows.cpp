/*
 * Steps through two SQLite queries side by side, each on its own connection opened for the call,
 * and hands every structure row to a callback as a CatalogEntry with its caption. Rows are paired
 * by position and no IDs are compared, so both queries must return the same order. A failed open,
 * prepare, exec or step leaves as std::runtime_error, while a callback that returns false ends the
 * reading without an error.
 */
#include "tcm/catalogrows.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <stdexcept>

namespace Yeno::CatalogRows {

namespace {

QString uniqueConnectionName()
{
    // Qt keeps connection names for the whole process and replaces a connection whose name is
    // added again. The atomic counter keeps readers on different threads apart.
    static std::atomic<int> counter{0};
    return QStringLiteral("catalogreader-%1").arg(++counter);
}

// A read-only connection owned by the reading thread, removed when reading ends.
class TReaderConnection {
public:
    explicit TReaderConnection(const QString& file) : FName(uniqueConnectionName())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            throw std::runtime_error(
                QString(file + QStringLiteral(": ") + db.lastError().text()).toStdString());
    }
    ~TReaderConnection()
    {
        {
            // The inner block destroys this handle before removeDatabase, which expects that no
            // QSqlDatabase object still uses the connection.
            QSqlDatabase db = QSqlDatabase::database(FName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }
    TReaderConnection(const TReaderConnection&) = delete;
    TReaderConnection& operator=(const TReaderConnection&) = delete;
    QSqlDatabase Database() const { return QSqlDatabase::database(FName, false); }

private:
    QString FName;
};

void execute(QSqlQuery& query, const TSource& source)
{
    // Takes effect only when set before exec; rows can then be read only in forward direction.
    query.setForwardOnly(true);
    if (!query.prepare(source.SQL))
        throw std::runtime_error(query.lastError().text().toStdString());
    // The keys in Params carry no colon; it is added here.
    for (auto it = source.Params.cbegin(); it != source.Params.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

// A step that ends the rows for an error rather than for their end.
void checkStep(const QSqlQuery& query)
{
    if (query.lastError().isValid())
        throw std::runtime_error(query.lastError().text().toStdString());
}

} // namespace

void Read(const TSource& structure, const TSource& texts,
          const std::function<bool(std::unique_ptr<CatalogEntry>& entry, const QString& caption,
                                   int imageKind)>& each)
{
    // Declared before the queries, so that the queries are destroyed first and the connections are
    // closed after them.
    TReaderConnection dataConnection(structure.File);
    TReaderConnection detailsConnection(texts.File);
    QSqlQuery dataSet(dataConnection.Database());
    QSqlQuery details(detailsConnection.Database());
    execute(dataSet, structure);
    execute(details, texts);
    const int columns = dataSet.record().count();
    bool haveDetails = details.next();
    checkStep(details);
    while (dataSet.next()) {
        auto entry = std::make_unique<CatalogEntry>();
        entry->ID = dataSet.value(0).toInt();
        entry->ParentID = dataSet.value(1).toInt();
        entry->Selectable = dataSet.value(3).toInt() != 0 ? 1 : 0;
        entry->Bedeutung = dataSet.value(4).toInt();
        // The columns from 5 on are optional. With six columns IDList is read, imageKind stays 0
        // and Reihenfolge is not touched.
        if (columns > 5) {
            const QVariant list = dataSet.value(5);
            if (!list.isNull() && !list.toString().isEmpty())
                entry->IDList = list.toString();
        }
        const int imageKind = columns > 6 ? dataSet.value(6).toInt() : 0;
        if (columns >= 8)
            entry->Reihenfolge = dataSet.value(7).toInt();
        // Paired by position: a missing text row leaves the caption empty.
        const QString caption = haveDetails ? details.value(1).toString() : QString();
        // The callback gets the unique_ptr by reference and may move the entry out; an entry it
        // leaves is freed at the end of this pass.
        if (!each(entry, caption, imageKind))
            return;
        if (haveDetails) {
            haveDetails = details.next();
            checkStep(details);
        }
    }
    // next() returns false both at the end of the rows and on an error, so only this check tells a
    // complete read from a broken one.
    checkStep(dataSet);
}

} // namespace Yeno::CatalogRows
