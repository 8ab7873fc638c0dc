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
            throw std::runtime_error((file + QStringLiteral(": ") + db.lastError().text()).toStdString());
    }
    ~TReaderConnection()
    {
        {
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
    query.setForwardOnly(true);
    if (!query.prepare(source.SQL))
        throw std::runtime_error(query.lastError().text().toStdString());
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

void Read(const TSource& structure, const TSource& texts, const std::function<bool(const TRow&)>& each)
{
    TReaderConnection dataConnection(structure.File);
    TReaderConnection detailsConnection(texts.File);
    QSqlQuery dataSet(dataConnection.Database());
    QSqlQuery details(detailsConnection.Database());
    execute(dataSet, structure);
    execute(details, texts);
    const int columns = dataSet.record().count();
    bool haveDetails = details.next();
    checkStep(details);
    TRow row;
    while (dataSet.next()) {
        row.ID = dataSet.value(0).toInt();
        row.ParentID = dataSet.value(1).toInt();
        row.Selectable = dataSet.value(3).toInt() != 0 ? 1 : 0;
        row.Bedeutung = dataSet.value(4).toInt();
        row.IDList.clear();
        if (columns > 5) {
            const QVariant list = dataSet.value(5);
            if (!list.isNull() && !list.toString().isEmpty())
                row.IDList = list.toString();
        }
        row.ImageKind = columns > 6 ? dataSet.value(6).toInt() : 0;
        row.Reihenfolge = columns >= 8 ? dataSet.value(7).toInt() : 0;
        // Paired by position: a missing text row leaves the caption empty.
        row.Caption = haveDetails ? details.value(1).toString() : QString();
        if (!each(row))
            return;
        if (haveDetails) {
            haveDetails = details.next();
            checkStep(details);
        }
    }
    checkStep(dataSet);
}

} // namespace Yeno::CatalogRows
