/*
 * Creates and checks a small SQLite file of user accounts, keeping a salted PBKDF2 hash in place
 * of each password. CreateFile derives the hash first, then writes identity, table and account row
 * in one transaction, and throws on failure. Verify opens the file and lets CheckAccount test
 * identity, then name, then password, reporting the outcome as a TCheck. Both sides share
 * Pbkdf2Sha256 and the limits in the header, so an account written here passes the range checks
 * when read back.
 */
#include "data/workgroup.h"

#include "data/databaseerror.h"
#include "data/schema.h"
#include "data/scopedconnection.h"
#include "platform/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <openssl/evp.h>

namespace Yeno::Workgroup {

namespace {

constexpr int SaltLength = 16;

// SQLite's primary codes for a file another program holds.
bool IsLockError(const QSqlError& error)
{
    // Extended SQLite codes keep the primary code in the low byte: 261 & 0xFF is 5, so it still
    // counts as busy. Text that is no number becomes 0, which is no lock.
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

// Compares in time that does not depend on where the first difference lies.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // OR-ing every XOR keeps any differing bit without leaving the loop early; the result is zero
    // only if all bytes match.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

void Exec(QSqlQuery& query, const QString& sql)
{
    if (!query.exec(sql))
        throw EDatabaseError(query.lastError().text());
}

TCheck CheckAccount(QSqlDatabase db, const QString& user, const QString& password)
{
    QSqlQuery identity(db);
    // SQLite reads the file's content only when a statement needs it, so a lock or a file that is
    // no database may first show here rather than on opening.
    if (!identity.exec(QStringLiteral("SELECT Version, Bezeichnung FROM ZuvSysDB")))
        return IsLockError(identity.lastError()) ? TCheck::Locked : TCheck::NotAWorkgroupFile;
    if (!identity.next() || identity.value(0).toString() != Schema::Version ||
        identity.value(1).toString() != Identity)
        return TCheck::NotAWorkgroupFile;

    QSqlQuery accounts(db);
    if (!accounts.exec(QStringLiteral("SELECT Name, Salz, Hash, Iterationen FROM Benutzer")))
        return IsLockError(accounts.lastError()) ? TCheck::Locked : TCheck::NotAWorkgroupFile;
    // Names are compared in Qt, which also folds letters such as "Ä" and "ä"; SQLite's NOCASE
    // folds ASCII only. The first matching row decides the result.
    while (accounts.next()) {
        if (accounts.value(0).toString().compare(user, Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray salt = accounts.value(1).toByteArray();
        const QByteArray hash = accounts.value(2).toByteArray();
        bool numeric = false;
        // Read as 64 bits so the range check comes before narrowing: 4294967297 cast straight to
        // int would typically pass as 1.
        const qlonglong iterations = accounts.value(3).toLongLong(&numeric);
        // These limits must hold before the derivation below, whose running time grows with the
        // stored count.
        if (!numeric || iterations < 1 || iterations > MaxIterations || hash.size() != HashLength ||
            salt.size() < MinSaltLength || salt.size() > MaxSaltLength)
            return TCheck::InvalidAccount;
        // A failed derivation yields an empty array, which differs in size from the stored hash
        // and so ends as WrongPassword.
        const QByteArray candidate = Pbkdf2Sha256(password.toUtf8(), salt, int(iterations), HashLength);
        return SameBytes(candidate, hash) ? TCheck::Ok : TCheck::WrongPassword;
    }
    return TCheck::UnknownUser;
}

} // namespace

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    if (iterations < 1 || length < 1)
        return {};
    QByteArray derived(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), length,
                          reinterpret_cast<unsigned char*>(derived.data())) != 1)
        return {};
    return derived;
}

void CreateFile(const QString& path, const QString& user, const QString& password, int iterations)
{
    if (iterations < 1 || iterations > MaxIterations)
        throw EDatabaseError(QStringLiteral("Ungültige Zahl der Iterationen: %1").arg(iterations));
    // Stands outside the try block, so the cleanup there cannot delete a file that was already
    // present.
    if (QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("%1 existiert bereits.").arg(path));

    QByteArray salt(SaltLength, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray hash = Pbkdf2Sha256(password.toUtf8(), salt, iterations, HashLength);
    // Checked before anything touches the disk, so a failed derivation leaves no file behind.
    if (hash.size() != HashLength)
        throw EDatabaseError(QStringLiteral("Der Kennwort-Hash konnte nicht berechnet werden."));

    try {
        // Declared first in the block, so the transaction, query and database handle are destroyed
        // before it, and all of them before the catch block removes the file.
        TScopedConnection connection(path, false);
        QSqlDatabase db = connection.Database();
        if (!connection.IsOpen())
            throw EDatabaseError(db.lastError().text());
        TTransaction transaction(db, TTransaction::TRequire);
        if (!transaction.IsActive())
            throw EDatabaseError(transaction.ErrorText());
        Schema::CreateIdentityTable(db);
        Schema::WriteIdentity(db, Identity);
        QSqlQuery query(db);
        Exec(query, QStringLiteral("CREATE TABLE Benutzer (Name TEXT NOT NULL UNIQUE COLLATE NOCASE, "
                                   "Salz BLOB NOT NULL, Hash BLOB NOT NULL, Iterationen INTEGER NOT NULL)"));
        query.prepare(QStringLiteral("INSERT INTO Benutzer (Name, Salz, Hash, Iterationen) "
                                     "VALUES (:Name, :Salz, :Hash, :Iterationen)"));
        query.bindValue(QStringLiteral(":Name"), user);
        query.bindValue(QStringLiteral(":Salz"), salt);
        query.bindValue(QStringLiteral(":Hash"), hash);
        query.bindValue(QStringLiteral(":Iterationen"), iterations);
        if (!query.exec())
            throw EDatabaseError(query.lastError().text());
        // Resets the INSERT so that it is no longer active when the transaction commits.
        query.finish();
        if (!transaction.Commit())
            throw EDatabaseError(transaction.ErrorText());
    } catch (...) {
        // A half-written file must not pass for a workgroup file later.
        QFile::remove(path);
        throw;
    }
}

TCheck Verify(const QString& path, const QString& user, const QString& password)
{
    // False for a directory as well as for a missing path.
    if (!QFileInfo(path).isFile())
        return TCheck::NotAWorkgroupFile;
    TScopedConnection connection(path, true);
    if (!connection.IsOpen())
        return TCheck::NotAWorkgroupFile;
    return CheckAccount(connection.Database(), user, password);
}

} // namespace Yeno::Workgroup
