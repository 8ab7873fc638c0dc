#pragma once

#include "platform/dataerror.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;

// The file stayed held by another workstation's write for the whole busy timeout: nothing was
// written, and the user's input is still there to be saved again.
class EPracticeFileBusy : public EDataSetError {
public:
    EPracticeFileBusy();
};

namespace Yeno {

// True for SQLite's "another connection holds the file" (SQLITE_BUSY, SQLITE_LOCKED).
bool IsFileBusy(const QSqlError& error);
// The German message for that case; the driver's own text for any other error.
QString DatabaseErrorText(const QSqlError& error);

} // namespace Yeno

// One unit of work on a connection, ended on every path. It begins a transaction of its own,
// or, where the caller already holds one (TJoin, TRead), joins it and leaves ending it to the
// caller. An owned transaction that was not committed is rolled back when the object goes out
// of scope, so an exception on the way leaves nothing half written.
//
// Every mode but TRead begins as a writer (SQLite's BEGIN IMMEDIATE): a unit that reads before
// it writes then waits out the busy timeout for another workstation's write when it begins,
// instead of failing at its first write once the other has committed (a deferred transaction
// cannot wait there: its snapshot is already out of date).
class TTransaction {
public:
    enum TMode {
        TJoin,    // join a transaction the caller holds, else begin one as a writer
        TRequire, // begin one as a writer; IsActive() is false when that fails
        TWrite,   // the same as TRequire, for a unit that checks rows before it writes them
        TRead     // join a transaction the caller holds, else begin one that only reads
    };

    // TJoin and TRead throw EPracticeFileBusy when the file stayed held past the busy timeout,
    // since their callers go on writing without checking IsActive().
    explicit TTransaction(const QSqlDatabase& db, TMode mode = TJoin);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    // True while this object holds a transaction it began and has not ended.
    bool Owns() const { return FOwn; }
    // False only when TRequire or TWrite could not begin one; ErrorText() says why.
    bool IsActive() const { return FActive; }

    // Commits an owned transaction (a joined one is left to its holder). On failure the
    // transaction is rolled back, false returned and the reason kept in ErrorText().
    [[nodiscard]] bool Commit();
    void Rollback();
    const QString& ErrorText() const { return FErrorText; }

private:
    QSqlDatabase FDatabase;
    bool FOwn = false;
    bool FActive = true;
    QString FErrorText;
};
