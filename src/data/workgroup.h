#pragma once

// The workgroup file "System.mdw": the accounts that may open the program's databases.
// It is an SQLite file with the identity row Bezeichnung "SYSTEM.MDW", Version "3.1", and one
// row per account holding a random salt and a PBKDF2-HMAC-SHA256 hash of the password; the
// password itself is never stored.

#include <QByteArray>
#include <QString>

namespace Yeno::Workgroup {

inline const QString Identity = QStringLiteral("SYSTEM.MDW");
// The account of the shipped file; its password is the installation's setting "Kennwort".
inline const QString DefaultUser = QStringLiteral("Zuv");

// Iterations for new accounts; each account stores its own count, so a later change leaves
// existing files valid. The account gates access to the files (whose contents are not
// encrypted), and the check runs at every start: enough to keep the password out of reach
// of a quick guess from the file, without making the start wait.
constexpr int Iterations = 10000;

// Creates a new workgroup file at Path holding one account. Throws EDatabaseError when the
// file exists already or cannot be written.
void CreateFile(const QString& path, const QString& user, const QString& password);

enum class TCheck { Ok, NotAWorkgroupFile, UnknownUser, WrongPassword };

// Checks an account against the file, which is opened read-only and never changed. User
// names compare without regard to case, passwords exactly. A missing or unreadable file, or
// one without the workgroup identity, is NotAWorkgroupFile.
TCheck Verify(const QString& path, const QString& user, const QString& password);

// PBKDF2 with HMAC-SHA256 (RFC 8018); the derived key has Length bytes.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

} // namespace Yeno::Workgroup
