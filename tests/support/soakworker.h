#pragma once

// What the crash-soak workers share: the practice connection they write through, and the log of
// intents and acknowledgements that their checkers replay after a kill.

#include "data/adodatenmodule.h"

#include <QFile>
#include <QSqlDatabase>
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
