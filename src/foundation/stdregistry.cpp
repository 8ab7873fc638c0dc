/*
 * Puts one selected section in front of an INI file and routes named reads and writes to it. The
 * constructors see to it that the file exists, then OpenKey selects the section the later calls
 * use; while none is selected, reads return the caller's default and writes are dropped. A
 * separate start-up check tries creating, reading and replacing the file and, when a step fails,
 * has its changes kept in memory.
 */
#include "stdregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// Stores are short-lived and many, so the file is created only when it is missing, and
// without truncating one that another process created a moment ago.
void CreateIfMissing(const QString& fileName)
{
    // With changes kept in memory the file need not exist on disk, so constructing a store must
    // not fail over it.
    if (TIniFile::ChangesKeptInMemory(fileName))
        return;
    const QFileInfo info(fileName);
    // exists() follows a link, so a link whose target is missing needs the second test; it counts
    // as present.
    if (info.exists() || info.isSymLink())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(fileName))
            return;
        throw EFileError(fileName, file.errorString());
    }
    // The byte-order mark makes every later writer, ours or a text editor, keep UTF-16.
    if (file.write("\xFF\xFE", 2) != 2 || !file.flush()) {
        // The error text is fetched before remove, which can reset it. Removing the file keeps an
        // incomplete mark from passing as an existing file next time.
        const QString error = file.errorString();
        file.remove();
        throw EFileError(fileName, error);
    }
}

} // namespace

TStdRegistry::TStdRegistry() : TStdRegistry(SettingsFileName(QCoreApplication::applicationFilePath())) {}

TStdRegistry::TStdRegistry(const QString& fileName) : TIniFile(fileName)
{
    CreateIfMissing(fileName);
}

QString TStdRegistry::SettingsFileName(const QString& programPath)
{
    // Only a dot in the file name starts an extension; one in a folder name does not.
    const qsizetype nameStart = programPath.lastIndexOf(u'/') + 1;
    // For "/opt/my.app/yeno" the name starts at 12 and the last dot is at 7, so the whole path is
    // kept and ".ini" appended. Without any dot, -1 is below nameStart and the result is the same.
    const qsizetype dot = programPath.lastIndexOf(u'.');
    const qsizetype stem = dot >= nameStart ? dot : programPath.size();
    return programPath.first(stem) + QStringLiteral(".ini");
}

QString TStdRegistry::PrepareSettingsFile(const QString& fileName)
{
    const auto keepInMemory = [&](const QString& cause) {
        KeepChangesInMemory(fileName);
        return cause;
    };
    if (ChangesKeptInMemory(fileName))
        return {};
    try {
        CreateIfMissing(fileName);
    } catch (const EFileError& error) {
        return keepInMemory(error.Message());
    }
    // A folder passes CreateIfMissing, because something of that name exists, so it is caught
    // here.
    const QFileInfo info(fileName);
    if (info.isDir())
        return keepInMemory(QStringLiteral("Unter diesem Namen liegt ein Ordner."));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return keepInMemory(file.errorString());
    file.close();
    // ExistingOnly with ReadWrite tries write access without creating or emptying the file.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return keepInMemory(QStringLiteral("Die Datei ist schreibgeschützt (%1).").arg(file.errorString()));
    file.close();
    // Every change writes a new file beside the old one and renames it over it.
    QTemporaryFile probe(fileName + QStringLiteral(".XXXXXX"));
    // The probe takes a unique name in the same folder and is deleted when it goes out of scope.
    if (!probe.open())
        return keepInMemory(QStringLiteral("Der Ordner %1 nimmt keine neue Datei an (%2).")
                                .arg(QDir::toNativeSeparators(info.absolutePath()), probe.errorString()));
    return {};
}

bool TStdRegistry::OpenKey(const QString& Key, bool CanCreate)
{
    // Cleared before the tests, so that after a failed open the previous section cannot receive
    // the next writes.
    FSection.clear();
    if (!IsStorableSection(Key))
        return false;
    if (!CanCreate && !SectionExists(Key))
        return false;
    FSection = Key;
    return true;
}

bool TStdRegistry::ReadBoolDef(const QString& Name, bool Default) const
{
    return FSection.isEmpty() ? Default : ReadBool(FSection, Name, Default);
}

int TStdRegistry::ReadIntegerDef(const QString& Name, int Default) const
{
    return FSection.isEmpty() ? Default : ReadInteger(FSection, Name, Default);
}

QString TStdRegistry::ReadStringDef(const QString& Name, const QString& Default) const
{
    return FSection.isEmpty() ? Default : ReadString(FSection, Name, Default);
}

void TStdRegistry::WriteBool(const QString& Name, bool Value)
{
    // The base call needs its qualifier: the two-argument method hides the three-argument one of
    // the same name.
    if (!FSection.isEmpty())
        TIniFile::WriteBool(FSection, Name, Value);
}

void TStdRegistry::WriteInteger(const QString& Name, int Value)
{
    if (!FSection.isEmpty())
        TIniFile::WriteInteger(FSection, Name, Value);
}

void TStdRegistry::WriteString(const QString& Name, const QString& Value)
{
    if (!FSection.isEmpty())
        TIniFile::WriteString(FSection, Name, Value);
}

bool TStdRegistry::DeleteKey(const QString& Name)
{
    return !FSection.isEmpty() && TIniFile::DeleteKey(FSection, Name);
}

void TStdRegistry::GetValueNames(QStringList& Strings) const
{
    Strings.clear();
    if (!FSection.isEmpty())
        ReadSection(FSection, Strings);
}
