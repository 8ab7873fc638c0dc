#pragma once

#include <QSqlDatabase>
#include <QString>

// One unit of work on a connection, ended on every path. It begins a transaction of its own,
// or, where the caller already holds one (TJoin), joins it and leaves ending it to the caller.
// An owned transaction that was not committed is rolled back when the object goes out of
// scope, so an exception on the way leaves nothing half written.
class TTransaction {
public:
    enum TMode {
        TJoin,    // join a transaction the caller holds, else begin one
        TRequire, // begin one; IsActive() is false when that fails
        // As TRequire, but as a writer from the start (SQLite's BEGIN IMMEDIATE): a unit that
        // reads before it writes then waits out the busy timeout for another workstation's
        // write, instead of failing at its own first write.
        TWrite
    };

    explicit TTransaction(const QSqlDatabase& db, TMode mode = TJoin);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    // True while this object holds a transaction it began and has not ended.
    bool Owns() const { return FOwn; }
    // False only when TRequire could not begin one; ErrorText() says why.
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
