/*
 * Creates a SQLite file with a few known rows in a temporary folder and hands a TDataSet the
 * connection, the SQL and the column types to read them. The connection is registered with Qt
 * under a name, and the methods look it up by that name on each call. It lives as long as the
 * object, so data sets must not use it afterwards.
 */
#pragma once

// A small SQLite file for data-set tests: persons with a name (at most 30 characters),
// a birth date as day number, a factor, a yes/no flag and a note.

#include "platform/dataset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <stdexcept>

class TestDatabase {
public:
    // Two objects alive at once need different connection names, as Qt replaces a connection added
    // under a name already in use.
    explicit TestDatabase(const QString& connection = QStringLiteral("datasets")) : FName(connection)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(FDir.filePath(QStringLiteral("test.db")));
        if (!db.open())
            throw std::runtime_error("cannot open test database");
        // The persons get the IDs 1 to 3 in this order. The third has NULL in its name, date and
        // factor for tests of empty fields; UNIQUE lets further NULL names in.
        Exec({QStringLiteral(
                  "CREATE TABLE Personen (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT UNIQUE, "
                  "Geburt REAL, Faktor REAL, Aktiv INTEGER DEFAULT 0 CHECK (Aktiv IN (0, 1)), Notiz TEXT)"),
              QStringLiteral("CREATE TABLE Orte (OrtID INTEGER PRIMARY KEY, Ort TEXT)"),
              QStringLiteral("INSERT INTO Orte VALUES (1, 'Basel'), (2, 'Wien')"),
              QStringLiteral(
                  "INSERT INTO Personen (Name, Geburt, Faktor, Aktiv) VALUES ('Anna', 45000, 1.5, 1)"),
              QStringLiteral(
                  "INSERT INTO Personen (Name, Geburt, Faktor, Aktiv) VALUES ('Bert', 40000, 2.3, 0)"),
              QStringLiteral(
                  "INSERT INTO Personen (Name, Geburt, Faktor, Aktiv) VALUES (NULL, NULL, NULL, 0)")});
    }
    ~TestDatabase()
    {
        {
            // The inner block ends this handle before removeDatabase, which warns while a handle
            // to the connection is still around.
            QSqlDatabase db = QSqlDatabase::database(FName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }

    QSqlDatabase Database() const { return QSqlDatabase::database(FName, false); }
    QString Path() const { return FDir.filePath(QStringLiteral("test.db")); }

    void Exec(const QStringList& statements) const
    {
        QSqlQuery q(Database());
        for (const QString& s : statements)
            if (!q.exec(s))
                throw std::runtime_error(
                    QString(s + QStringLiteral(": ") + q.lastError().text()).toStdString());
    }
    QVariant Scalar(const QString& sql) const
    {
        QSqlQuery q(Database());
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }

    // The persons, with the column types the program's schema would give.
    void Setup(TDataSet& dataSet,
               const QString& sql = QStringLiteral("SELECT * FROM Personen ORDER BY ID")) const
    {
        dataSet.setObjectName(QStringLiteral("Personen"));
        dataSet.SetDatabase(Database());
        dataSet.SetSQL(sql);
        dataSet.SetColumnInfo([](const QStringList&, const QString& column) {
            if (column == QLatin1String("Name"))
                return TColumnInfo{TFieldType::ftString, 30};
            if (column == QLatin1String("Geburt"))
                return TColumnInfo{TFieldType::ftDate, 0};
            if (column == QLatin1String("Aktiv"))
                return TColumnInfo{TFieldType::ftBoolean, 0};
            if (column == QLatin1String("Notiz"))
                return TColumnInfo{TFieldType::ftMemo, 0};
            // ID and Faktor end here, with the default column info.
            return TColumnInfo{};
        });
    }

private:
    // Removed with its content when the object goes, after the destructor body has closed the
    // file.
    QTemporaryDir FDir;
    QString FName;
};
