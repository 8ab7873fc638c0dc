#pragma once

// Brings a practice file of an older revision of our tables to the program's revision, step by
// step, so that a practice keeps its data across program versions.

#include "data/schema.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace Yeno::SchemaUpgrade {

// One step lifts a file by one revision; it throws EDatabaseError when a statement fails. What
// the practitioner must learn of the file (never a question) it appends to Notices, in German.
using TStep = std::function<void(QSqlDatabase&, QStringList& notices)>;

// Steps[i] lifts revision Base + i to Base + i + 1.
struct TLadder {
    int Base = 1; // the first revision the program ever wrote
    QList<TStep> Steps;

    int Target() const { return Base + static_cast<int>(Steps.size()); }
};

// The program's ladder; it ends at Schema::Revision.
const TLadder& Ladder();

// PRAGMA user_version of the open file. Throws EDatabaseError.
int ReadRevision(const QSqlDatabase& db);

// Where the copy of a file of the revision is kept before its first upgrade step: beside the file,
// "YenoData.mdb" -> "YenoData-r3-2026-12-15.mdb"; a name already taken gets "-2", "-3", ...
QString BackupFileName(const QString& fileName, int revision, const QDate& date);

struct TResult {
    int From = 0;
    int To = 0;
    QString BackupFile;  // empty when the file was current
    QStringList Notices; // what the steps found in the file, to be shown once; also logged
};

// Reads the revision of the open file and, when it is older than the ladder's target, keeps a
// copy (VACUUM INTO) and applies the steps with the new revision in one transaction. A file newer
// than the target, one below the ladder's base, a copy that cannot be made or a failing step throw
// EDatabaseError with a German message; the file is then as it was.
TResult Upgrade(QSqlDatabase& db, const QString& fileName, const TLadder& ladder = Ladder());

} // namespace Yeno::SchemaUpgrade
