#include "platform/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

EPracticeFileBusy::EPracticeFileBusy()
    : EDataSetError(QStringLiteral(
          "Die Praxisdatei ist an einem anderen Arbeitsplatz gerade in Gebrauch und war auch nach "
          "einigen Sekunden Warten nicht frei. Es wurde nichts gespeichert; die Eingabe bleibt erhalten, "
          "bitte noch einmal speichern."))
{
}

bool Yeno::IsFileBusy(const QSqlError& error)
{
    // The driver reports SQLite's extended codes; the low byte is the primary one.
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

QString Yeno::DatabaseErrorText(const QSqlError& error)
{
    if (IsFileBusy(error))
        return EPracticeFileBusy().Message();
    // A refusal of the file's own guards carries its German text; the driver's English words
    // after it ("Unable to fetch row") would only confuse the reader.
    if ((error.nativeErrorCode().toInt() & 0xFF) == 19 &&
        !error.databaseText().isEmpty()) // SQLITE_CONSTRAINT
        return error.databaseText();
    return error.text();
}

TTransaction::TTransaction(const QSqlDatabase& db, TMode mode) : FDatabase(db)
{
    if (!FDatabase.isOpen()) {
        if (mode == TRequire || mode == TWrite) {
            FActive = false;
            FErrorText = FDatabase.lastError().text();
        }
        return;
    }
    // SQLite refuses a nested BEGIN: that refusal is how a held transaction shows itself. A
    // busy file refuses too, but only a writer's BEGIN, and with a code of its own.
    QSqlQuery begin(FDatabase);
    FOwn = begin.exec(mode == TRead ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    if (FOwn)
        return;
    const QSqlError error = begin.lastError();
    if (mode == TRequire || mode == TWrite) {
        FActive = false;
        FErrorText = Yeno::DatabaseErrorText(error);
    } else if (Yeno::IsFileBusy(error)) {
        throw EPracticeFileBusy();
    }
}

TTransaction::~TTransaction()
{
    Rollback();
}

bool TTransaction::Commit()
{
    if (!FOwn)
        return FActive;
    // A commit refused as busy (a reader on a file without write-ahead log) leaves the
    // transaction open: it is rolled back, so that nothing of it stays half done.
    QSqlQuery commit(FDatabase);
    if (commit.exec(QStringLiteral("COMMIT"))) {
        FOwn = false;
        return true;
    }
    FErrorText = Yeno::DatabaseErrorText(commit.lastError());
    Rollback();
    return false;
}

void TTransaction::Rollback()
{
    if (!FOwn)
        return;
    FOwn = false;
    QSqlQuery rollback(FDatabase);
    rollback.exec(QStringLiteral("ROLLBACK"));
}
