#pragma once

// An INI file read and written line by line, so that a rewrite keeps comments,
// unknown lines and the order of sections and values exactly as the user left them.
//
// Nothing is cached: every call reads the file again and every change is written
// back at once (whole file, replaced atomically). Several objects on the same file,
// or a user editing it between two calls, therefore always agree on its content.
//
// Sections and value names match without regard to case but keep the spelling they
// were first written with. Names and values are trimmed of surrounding blanks.
// Files are read in UTF-16 (either byte order, by its byte-order mark), UTF-8, or
// Windows-1252 for files edited by hand; files we write are UTF-16LE with a
// byte-order mark and CR LF line ends.

#include "foundation/yenoerror.h"

#include <QString>
#include <QStringList>
#include <functional>

// The settings file could not be created, read for a change, or written. Carries the
// file system's own error text, since that is what the user can act on.
class EFileError : public EYenoError {
public:
    EFileError(const QString& fileName, const QString& message);

    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
};

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);
    virtual ~TIniFile() = default;

    TIniFile(const TIniFile&) = default;
    TIniFile& operator=(const TIniFile&) = default;

    const QString& FileName() const { return FFileName; }

    // Reads return Default when the file, section or value is missing or unreadable,
    // or when the text is not a (32-bit, decimal) number.
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    // Any integer counts: zero is false, everything else true.
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;

    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;

    // Names of the section's values in file order; repeated sections count as one.
    void ReadSection(const QString& Section, QStringList& Strings) const;

    // Writes throw EFileError when the file cannot be read or replaced: a setting lost
    // without notice is worse than an operation that stops. Names that cannot be
    // stored in a line (empty, containing "=" or a line break, starting with ";" or
    // "[") are ignored; line breaks inside values become blanks.
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);

    // Removes every occurrence of the value; true when it no longer exists afterwards.
    bool DeleteKey(const QString& Section, const QString& Ident);

    // A file this run may read but not replace (read-only, or in a folder that takes no new
    // file): from now on its text as it is now is read, and changes are kept until the
    // program ends, so that every store on it still sees the values written before. A file
    // that cannot be read at all starts empty.
    static void KeepChangesInMemory(const QString& fileName);
    static bool ChangesKeptInMemory(const QString& fileName);
    // Tests only: every file is read from disk again.
    static void ForgetMemoryFiles();
    // Called at the first write of the run that fails, before the error is thrown; later
    // failures only throw. The program tells the user there, once.
    static void SetWriteFailureHandler(std::function<void(const EFileError&)> handler);

    // Whether a section of this name could be written at all.
    static bool IsStorableSection(const QString& Section);

private:
    QString FFileName;
};
