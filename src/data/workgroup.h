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

// Iterations for new accounts, as current guidance asks for PBKDF2-HMAC-SHA256. Each account
// stores its own count, so a later change leaves existing files valid. The account gates
// access to the program (the files' contents are not encrypted).
constexpr int Iterations = 600000;

// The shipped file's account: its password is the documented default of every installation,
// so stretching it guards nothing, while the program verifies it at every start.
constexpr int ShippedIterations = 10000;

// What a file may ask for: a crafted count must not hold the start for minutes, and a hash or
// salt of another size is no account this program wrote.
constexpr int MaxIterations = 1000000;
constexpr int HashLength = 32;
constexpr int MinSaltLength = 8;
constexpr int MaxSaltLength = 64;

// Creates a new workgroup file at Path holding one account. Throws EDatabaseError when the
// file exists already or cannot be written.
void CreateFile(const QString& path, const QString& user, const QString& password,
                int iterations = Iterations);

enum class TCheck { Ok, NotAWorkgroupFile, UnknownUser, WrongPassword, Locked, InvalidAccount };

// Checks an account against the file, which is opened read-only and never changed. User
// names compare without regard to case, passwords exactly. A missing or unreadable file, or
// one without the workgroup identity, is NotAWorkgroupFile.
TCheck Verify(const QString& path, const QString& user, const QString& password);

// PBKDF2 with HMAC-SHA256 (RFC 8018); the derived key has Length bytes. Empty when the
// derivation fails.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

} // namespace Yeno::Workgroup
