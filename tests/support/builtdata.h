#pragma once

#include <QSqlDatabase>
#include <QSqlError>

// A database file of the built data folder, opened read-only under its own connection.
inline QSqlDatabase OpenBuiltData(const QString& connection, const QString& file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(QStringLiteral(YENO_BUILT_DATA_DIR "/") + file);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        qFatal("cannot open %s: %s", qPrintable(file), qPrintable(db.lastError().text()));
    return db;
}
