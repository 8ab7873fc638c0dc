/*
 * Every database here is written through one short-lived SQLite connection: Exec opens it, hands
 * it to a callback, then closes and unregisters it. MakeDatabase and Sql are built on Exec and
 * turn a failed insert or statement into std::runtime_error. The files live in a temporary folder
 * owned by the fixture object, so paths taken from it are good only while that object exists.
 */
#pragma once

// Builds small data folders (practice, picture, workgroup and language files) in a
// temporary folder, with the same schema code the data builder uses.

#include "copyfolder.h"
#include "data/schema.h"
#include "data/workgroup.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <stdexcept>

class DataFolderFixture {
public:
    DataFolderFixture() { QDir(FDir.path()).mkpath(QStringLiteral("Daten")); }

    QString ProgramFolder() const { return FDir.path(); }
    // Ends with a slash, unlike ProgramFolder(), so file names are appended directly.
    QString Daten() const { return FDir.path() + QStringLiteral("/Daten/"); }
    QString SettingsFile() const { return FDir.path() + QStringLiteral("/yenoprofessional.ini"); }

    // A database of the kind with its identity row; Bezeichnung defaults to the
    // upper-cased file name.
    static void MakeDatabase(const QString& path, Yeno::Schema::TDatabaseKind kind,
                             const QString& version = "3.1", QString bezeichnung = {}, int langId = 7,
                             const QString& sprache = "Deutsch", const QString& translators = {})
    {
        // SQLite creates a missing file but not a missing folder, so Daten/Deutsch has to exist
        // before the open.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (bezeichnung.isEmpty())
            bezeichnung = QFileInfo(path).fileName().toUpper();
        Exec(path, [&](QSqlDatabase& db) {
            Yeno::Schema::Create(db, kind);
            QSqlQuery q(db);
            // Clears rows left by the schema code, so that the insert below supplies the single
            // identity row.
            q.exec(QStringLiteral("DELETE FROM ZuvSysDB"));
            q.prepare(
                QStringLiteral("INSERT INTO ZuvSysDB (Version, Bezeichnung, LangID, Sprache, Uebersetzer) "
                               "VALUES (:Version, :Bezeichnung, :LangID, :Sprache, :Uebersetzer)"));
            q.bindValue(QStringLiteral(":Version"), version);
            q.bindValue(QStringLiteral(":Bezeichnung"), bezeichnung);
            // Other kinds store NULL, whatever langId was passed.
            q.bindValue(QStringLiteral(":LangID"),
                        kind == Yeno::Schema::TDatabaseKind::Language ? QVariant(langId) : QVariant());
            q.bindValue(QStringLiteral(":Sprache"), sprache);
            q.bindValue(QStringLiteral(":Uebersetzer"), translators);
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        });
    }

    // Runs statements on a file (fixtures only).
    template <typename F> static void Exec(const QString& path, F&& body)
    {
        // The name is fixed, so a body must not call Exec, MakeDatabase or Sql itself: adding the
        // same name again replaces the connection in use.
        const QString name = QStringLiteral("fixture");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (!db.open())
                throw std::runtime_error("cannot open fixture database");
            body(db);
            // The block ends the handle's life before removeDatabase, since Qt warns about a
            // connection that is still referenced.
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Stops at the first failing statement and puts its text in the exception. No transaction is
    // opened here, so the effects of earlier statements stay.
    static void Sql(const QString& path, const QStringList& statements)
    {
        Exec(path, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            for (const QString& s : statements)
                if (!q.exec(s))
                    throw std::runtime_error((s + QStringLiteral(": ") + q.lastError().text()).toStdString());
        });
    }

    // The three files of a complete folder plus one language.
    void MakeComplete()
    {
        using K = Yeno::Schema::TDatabaseKind;
        MakeDatabase(Daten() + QStringLiteral("YenoData.mdb"), K::Practice);
        MakeDatabase(Daten() + QStringLiteral("YenoPicture.mdb"), K::Picture);
        MakeDatabase(Daten() + QStringLiteral("Deutsch/YenoLng.mdb"), K::Language, "3.1", {}, 7, "Deutsch",
                     "Team");
        // Few rounds: every module of a test derives the hash once.
        Yeno::Workgroup::CreateFile(Daten() + QStringLiteral("System.mdw"), QStringLiteral("Zuv"),
                                    QStringLiteral("MOZK"), 1000);
    }

    // A file that cannot be opened gives the same empty result as an empty file.
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir FDir;
};
