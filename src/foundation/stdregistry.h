#pragma once

// The program's settings: a registry-like front (open a key, read with default, write) on
// the INI file beside the program. Users create one object per operation, open one key,
// read or write a few values and let it go; since the file is read on every call, values
// written through one object are seen at once by every other.

#include "inifile.h"

class TStdRegistry : public TIniFile {
public:
    // The program's settings file. Both constructors create a missing file holding only a
    // UTF-16LE byte-order mark, and throw EFileError when that is impossible.
    TStdRegistry();
    explicit TStdRegistry(const QString& fileName);

    // The program path with the extension of its file name replaced by ".ini" (or ".ini"
    // appended to a file name without one).
    static QString SettingsFileName(const QString& programPath);

    // Selects Key when it can name a section (not blank, no line break) and either exists or
    // CanCreate is set; such a key comes into being with its first value. Any earlier key is
    // closed first, so keys do not nest.
    // Start-up check of the program's settings file: can it be created, read, and replaced (which
    // takes a new file beside it)? When not, this run reads on what the file holds and keeps
    // its changes in memory (TIniFile::KeepChangesInMemory); the cause is returned for the
    // user. Empty when the file is fully usable.
    static QString PrepareSettingsFile(const QString& fileName);

    bool OpenKey(const QString& Key, bool CanCreate);
    const QString& CurrentKey() const { return FSection; }

    // Reads give Default when no key is open; writes then do nothing.
    bool ReadBoolDef(const QString& Name, bool Default) const;
    int ReadIntegerDef(const QString& Name, int Default) const;
    QString ReadStringDef(const QString& Name, const QString& Default) const;

    void WriteBool(const QString& Name, bool Value);
    void WriteInteger(const QString& Name, int Value);
    void WriteString(const QString& Name, const QString& Value);

    // True when the value no longer exists afterwards; false when no key is open.
    bool DeleteKey(const QString& Name);
    using TIniFile::DeleteKey;

    void GetValueNames(QStringList& Strings) const;

protected:
    QString FSection;
};
