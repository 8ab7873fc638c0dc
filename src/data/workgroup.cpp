#include "data/workgroup.h"

#include "data/databaseerror.h"
#include "data/schema.h"
#include "data/scopedconnection.h"
#include "platform/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace Yeno::Workgroup {

namespace {

constexpr int SaltLength = 16;
constexpr int HashLength = 32;

// Compares in time that does not depend on where the first difference lies.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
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
    if (!identity.exec(QStringLiteral("SELECT Version, Bezeichnung FROM ZuvSysDB")) || !identity.next() ||
        identity.value(0).toString() != Schema::Version || identity.value(1).toString() != Identity)
        return TCheck::NotAWorkgroupFile;

    QSqlQuery accounts(db);
    if (!accounts.exec(QStringLiteral("SELECT Name, Salz, Hash, Iterationen FROM Benutzer")))
        return TCheck::NotAWorkgroupFile;
    while (accounts.next()) {
        if (accounts.value(0).toString().compare(user, Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray salt = accounts.value(1).toByteArray();
        const QByteArray hash = accounts.value(2).toByteArray();
        const int iterations = accounts.value(3).toInt();
        if (iterations < 1 || hash.isEmpty())
            return TCheck::WrongPassword;
        const QByteArray candidate = Pbkdf2Sha256(password.toUtf8(), salt, iterations, int(hash.size()));
        return SameBytes(candidate, hash) ? TCheck::Ok : TCheck::WrongPassword;
    }
    return TCheck::UnknownUser;
}

} // namespace

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray derived;
    for (quint32 block = 1; derived.size() < length; ++block) {
        const char counter[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(counter, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        derived.append(t);
    }
    return derived.left(length);
}

void CreateFile(const QString& path, const QString& user, const QString& password)
{
    if (QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("%1 existiert bereits.").arg(path));

    QByteArray salt(SaltLength, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray hash = Pbkdf2Sha256(password.toUtf8(), salt, Iterations, HashLength);

    try {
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
        query.bindValue(QStringLiteral(":Iterationen"), Iterations);
        if (!query.exec())
            throw EDatabaseError(query.lastError().text());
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
    if (!QFileInfo(path).isFile())
        return TCheck::NotAWorkgroupFile;
    TScopedConnection connection(path, true);
    if (!connection.IsOpen())
        return TCheck::NotAWorkgroupFile;
    return CheckAccount(connection.Database(), user, password);
}

} // namespace Yeno::Workgroup
