/*
 * Opens one SQLite file under a connection name of its own and takes that name out of Qt's
 * registry again on destruction.
 */
#include "data/scopedconnection.h"

#include <QSqlError>
#include <atomic>

namespace {
QString uniqueName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("scoped-%1").arg(++counter);
}
} // namespace

TScopedConnection::TScopedConnection(const QString& path, bool readOnly) : FName(uniqueName())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
    db.setDatabaseName(path);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    FOpen = db.open();
    FError = db.lastError().text();
}

TScopedConnection::~TScopedConnection()
{
    {
        // The handle lives in an inner block, because removeDatabase expects no QSqlDatabase copy
        // to remain.
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FName);
}
