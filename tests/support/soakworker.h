#pragma once

// What the crash-soak workers share: the practice connection they write through, and the log of
// intents and acknowledgements that their checkers replay after a kill.

#include "data/adodatenmodule.h"
#include "data/schema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// The practice file as the program opens it (WAL, full synchronous writes); exits on failure.
inline QSqlDatabase OpenSoakPractice(const QString& file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("soak"));
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        std::exit(2);
    }
    Yeno::PreparePracticeConnection(db, file);
    return db;
}

// A new, empty practice file for a soak; returns the worker's exit code.
inline int CreateSoakPractice(const QString& file)
{
    QFile::remove(file);
    QSqlDatabase db = OpenSoakPractice(file);
    Yeno::Schema::Create(db, Yeno::Schema::TDatabaseKind::Practice);
    Yeno::Schema::WriteIdentity(db, Yeno::Schema::TDatabaseKind::Practice);
    return 0;
}

// Tab-separated lines, each on the disk before the worker goes on.
class TSoakLog {
public:
    explicit TSoakLog(const QString& path) : FFile(path)
    {
        if (!FFile.open(QIODevice::Append | QIODevice::Text)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(2);
        }
    }
    // A line a kill cut in half is ended, so that the next one starts on its own line.
    void EndTornLine()
    {
        QFile read(FFile.fileName());
        if (read.open(QIODevice::ReadOnly) && read.size() > 0 && read.seek(read.size() - 1) &&
            read.read(1) != "\n")
            Write({});
    }
    void Write(const QStringList& parts)
    {
        FFile.write((parts.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        FFile.flush();
        ::fsync(FFile.handle());
    }

private:
    QFile FFile;
};

// --- what the soaks with two writers add

// Whether a write that threw was refused as the program means to refuse it (the row changed
// or went meanwhile, the file stayed busy: a German message that keeps the input) rather than
// failed: an English text of the database or the data set ("database is locked", an SQL
// error) is a failure the user should never see.
inline bool IsRefusal(const QString& message, bool rowChanged)
{
    if (rowChanged)
        return true;
    static const char* const english[] = {"locked", "busy",   "constraint", "sql",     "unable",
                                          "error",  "failed", "cannot",     "no such", "driver"};
    for (const char* word : english)
        if (message.contains(QLatin1String(word), Qt::CaseInsensitive))
            return false;
    static const char* const german[] = {"nicht", "wurde", "inzwischen", "Arbeitsplatz", "gespeichert"};
    for (const char* word : german)
        if (message.contains(QString::fromUtf8(word)))
            return true;
    return false;
}

// Why the practice file is not sound: its integrity check, or rows of the patient records that
// point at a row that is gone. Empty when it is sound.
inline QString SoakFileFault(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() ||
        q.value(0).toString() != QLatin1String("ok"))
        return QStringLiteral("integrity check failed: %1").arg(q.value(0).toString());
    static const char* const orphans[] = {
        "SELECT count(*) FROM Einzeltermine WHERE PatientenID IS NOT NULL AND PatientenID <> 0 AND "
        "PatientenID NOT IN (SELECT PatientenID FROM Patienten)",
        "SELECT count(*) FROM Befragungen WHERE EinzelterminID NOT IN (SELECT EinzelterminID FROM "
        "Einzeltermine)",
        "SELECT count(*) FROM Behandlungen WHERE EinzelterminID NOT IN (SELECT EinzelterminID FROM "
        "Einzeltermine)",
        "SELECT count(*) FROM Befragungsbefunde WHERE BefragungsID NOT IN (SELECT BefragungsID FROM "
        "Befragungen)",
        "SELECT count(*) FROM BehandlungsInformationen WHERE BehandlungsID NOT IN (SELECT BehandlungsID "
        "FROM Behandlungen)",
        "SELECT count(*) FROM Behandlungspunkte WHERE BehandlungsID NOT IN (SELECT BehandlungsID FROM "
        "Behandlungen)",
        "SELECT count(*) FROM Patientenauswahlen WHERE PatientenID NOT IN (SELECT PatientenID FROM "
        "Patienten)"};
    for (const char* sql : orphans) {
        if (!q.exec(QString::fromLatin1(sql)) || !q.next())
            return QStringLiteral("cannot read: %1 (%2)").arg(QString::fromLatin1(sql), q.lastError().text());
        if (q.value(0).toInt() != 0)
            return QStringLiteral("%1 rows point at nothing: %2")
                .arg(q.value(0).toInt())
                .arg(QString::fromLatin1(sql));
    }
    return {};
}
