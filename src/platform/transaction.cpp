#include "platform/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

TTransaction::TTransaction(const QSqlDatabase& db, TMode mode) : FDatabase(db)
{
    // SQLite refuses a nested BEGIN: that refusal is how a held transaction shows itself.
    if (mode == TWrite) {
        QSqlQuery begin(FDatabase);
        FOwn = FDatabase.isOpen() && begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!FOwn) {
            FActive = false;
            FErrorText = FDatabase.isOpen() ? begin.lastError().text() : FDatabase.lastError().text();
        }
        return;
    }
    FOwn = FDatabase.isOpen() && FDatabase.transaction();
    if (!FOwn && mode == TRequire) {
        FActive = false;
        FErrorText = FDatabase.lastError().text();
    }
}

TTransaction::~TTransaction()
{
    if (FOwn)
        FDatabase.rollback();
}

bool TTransaction::Commit()
{
    if (!FOwn)
        return FActive;
    FOwn = false;
    if (FDatabase.commit())
        return true;
    FErrorText = FDatabase.lastError().text();
    FDatabase.rollback();
    return false;
}

void TTransaction::Rollback()
{
    if (!FOwn)
        return;
    FOwn = false;
    FDatabase.rollback();
}
