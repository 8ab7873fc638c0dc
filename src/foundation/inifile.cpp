#include "inifile.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Settings files this run may not replace: their text as read at start, with this run's
// changes. Keyed by the file name the stores are created with.
struct TMemoryFiles {
    QMutex Lock;
    QHash<QString, QString> Texts;
    std::function<void(const EFileError&)> OnWriteFailure;
    bool WriteFailureReported = false;
};

TMemoryFiles& MemoryFiles()
{
    static TMemoryFiles files;
    return files;
}

std::optional<QString> MemoryText(const QString& fileName)
{
    TMemoryFiles& files = MemoryFiles();
    const QMutexLocker locker(&files.Lock);
    const auto it = files.Texts.constFind(fileName);
    if (it == files.Texts.cend())
        return std::nullopt;
    return *it;
}

bool StoreMemoryText(const QString& fileName, const QString& text)
{
    TMemoryFiles& files = MemoryFiles();
    const QMutexLocker locker(&files.Lock);
    const auto it = files.Texts.find(fileName);
    if (it == files.Texts.end())
        return false;
    *it = text;
    return true;
}

// The first failed write of a run is told to the user, whoever catches the error: a write at
// the end of the program has nobody left to show it.
[[noreturn]] void ThrowWriteError(const QString& fileName, const QString& message)
{
    const EFileError error(fileName, message);
    std::function<void(const EFileError&)> report;
    {
        TMemoryFiles& files = MemoryFiles();
        const QMutexLocker locker(&files.Lock);
        if (!files.WriteFailureReported && files.OnWriteFailure) {
            files.WriteFailureReported = true;
            report = files.OnWriteFailure;
        }
    }
    if (report)
        report(error);
    throw error;
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. A table of our own keeps hand-edited
// files readable whatever converters the Qt build brings; the five unassigned bytes stay C1 codes.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString FromCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(Cp1252High[b - 0x80]) : QChar(QLatin1Char(c));
    }
    return text;
}

// A trailing odd byte (a file cut short) is dropped rather than guessed at.
QString FromUtf16(QByteArrayView bytes, bool bigEndian)
{
    const qsizetype count = bytes.size() / 2;
    QString text(count, Qt::Uninitialized);
    if (bigEndian)
        qFromBigEndian<char16_t>(bytes.data(), count, text.data());
    else
        qFromLittleEndian<char16_t>(bytes.data(), count, text.data());
    return text;
}

// UTF-16 without a byte-order mark (written by tools that drop it): settings are mostly
// ASCII, so one byte of nearly every pair is zero. Plain UTF-8 or Windows-1252 text has a
// zero byte only where a NUL character stands. Looks at the start of the file only.
std::optional<bool> Utf16WithoutMark(QByteArrayView bytes)
{
    const qsizetype pairs = std::min<qsizetype>(bytes.size(), 1024) / 2;
    if (pairs < 2)
        return std::nullopt;
    qsizetype zeroLow = 0;
    qsizetype zeroHigh = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        zeroLow += bytes[2 * i] == '\0';
        zeroHigh += bytes[2 * i + 1] == '\0';
    }
    if (zeroHigh * 4 >= pairs * 3 && zeroLow * 8 < pairs)
        return false; // little-endian
    if (zeroLow * 4 >= pairs * 3 && zeroHigh * 8 < pairs)
        return true;
    return std::nullopt;
}

QString Decode(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE"))
        return FromUtf16(view.sliced(2), false);
    if (view.startsWith("\xFE\xFF"))
        return FromUtf16(view.sliced(2), true);
    if (view.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(view.sliced(3));
    // Such text is valid UTF-8 too, which would read every value with NULs between its letters.
    if (const std::optional<bool> bigEndian = Utf16WithoutMark(view))
        return FromUtf16(view, *bigEndian);
    // Without a mark: UTF-8 if it is valid, else a file saved by a Windows editor. The decoder
    // keeps state so that a character cut off at the end of a truncated file is no error.
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(view);
    if (!utf8.hasError())
        return text;
    return FromCp1252(view);
}

QByteArray EncodeUtf16LE(const QString& text)
{
    QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

enum class LineKind { Other, Section, Value };

// One line of the file; the views point into Document::Text.
struct Line {
    LineKind Kind = LineKind::Other;
    QStringView Raw;
    QStringView Name;
    QStringView Value;
};

struct Document {
    QString Text;
    std::vector<Line> Lines;
};

Line ParseLine(QStringView raw)
{
    Line line;
    line.Raw = raw;
    const QStringView text = raw.trimmed();
    if (text.startsWith(u';'))
        return line;
    // "[Name" without its bracket is junk: taking it as a section would hide the values
    // that follow it from the section they belong to.
    if (text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']')) {
        line.Kind = LineKind::Section;
        line.Name = text.sliced(1, text.size() - 2).trimmed();
        return line;
    }
    const qsizetype equals = text.indexOf(u'=');
    if (equals > 0) {
        line.Name = text.first(equals).trimmed();
        if (!line.Name.isEmpty()) {
            line.Kind = LineKind::Value;
            line.Value = text.sliced(equals + 1).trimmed();
        }
    }
    return line;
}

// CR LF, LF and a lone CR all end a line, so that files from any editor split the same way.
void SplitLines(Document& doc)
{
    const QStringView text(doc.Text);
    doc.Lines.reserve(static_cast<std::size_t>(text.size() / 24 + 1));
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        doc.Lines.push_back(ParseLine(text.sliced(start, i - start)));
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        doc.Lines.push_back(ParseLine(text.sliced(start)));
}

enum class LoadResult { Loaded, Missing, Unreadable };

LoadResult Load(const QString& fileName, Document& doc, QString* error = nullptr)
{
    if (std::optional<QString> text = MemoryText(fileName)) {
        doc.Text = std::move(*text);
        SplitLines(doc);
        return LoadResult::Loaded;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            return LoadResult::Missing;
        if (error)
            *error = file.errorString();
        return LoadResult::Unreadable;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return LoadResult::Unreadable;
    }
    doc.Text = Decode(bytes);
    SplitLines(doc);
    return LoadResult::Loaded;
}

// A change rewrites the whole file from what was read, so a file that exists but cannot be
// read must not be replaced: that would throw away every value in it.
Document LoadForChange(const QString& fileName)
{
    Document doc;
    QString error;
    if (Load(fileName, doc, &error) == LoadResult::Unreadable)
        throw EFileError(fileName, error);
    return doc;
}

// QSaveFile writes beside the file and renames over it, so a crash or a full disk leaves
// either the old or the new file, never half of one.
void Save(const QString& fileName, const QStringList& lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += u"\r\n";
    }
    if (StoreMemoryText(fileName, text))
        return;
    const QByteArray bytes = EncodeUtf16LE(text);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        ThrowWriteError(fileName, file.errorString());
    // A small write stays in the device's buffer, and commit() does not see a failure to flush
    // it (a full disk): it would put an empty file in place of the settings.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString error = file.errorString();
        file.cancelWriting();
        ThrowWriteError(fileName, error);
    }
    if (!file.commit())
        ThrowWriteError(fileName, file.errorString());
}

QStringList ToLines(const Document& doc)
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(doc.Lines.size()));
    for (const Line& line : doc.Lines)
        lines.append(line.Raw.toString());
    return lines;
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Whether "Ident=..." reads back as this value name and nothing else.
bool IsStorableIdent(QStringView ident)
{
    return !ident.isEmpty() && !ident.contains(u'=') && !HasLineBreak(ident) && !ident.startsWith(u';') &&
           !ident.startsWith(u'[');
}

QString StorableValue(const QString& value)
{
    QString text = value;
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text.trimmed();
}

// Index of the first line holding the value; repeated sections are searched in file order.
std::optional<std::size_t> FindValue(const Document& doc, QStringView section, QStringView ident)
{
    bool inSection = false;
    for (std::size_t i = 0; i < doc.Lines.size(); ++i) {
        const Line& line = doc.Lines[i];
        if (line.Kind == LineKind::Section)
            inSection = SameName(line.Name, section);
        else if (inSection && line.Kind == LineKind::Value && SameName(line.Name, ident))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> ReadValue(const QString& fileName, const QString& section, const QString& ident)
{
    Document doc;
    if (Load(fileName, doc) != LoadResult::Loaded)
        return std::nullopt;
    const std::optional<std::size_t> found = FindValue(doc, section.trimmed(), ident.trimmed());
    if (!found)
        return std::nullopt;
    return doc.Lines[*found].Value.toString();
}

std::optional<int> ToInteger(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

EFileError::EFileError(const QString& fileName, const QString& message)
    : EYenoError(message, fileName + QStringLiteral(": ") + message), FFileName(fileName)
{
}

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    return ReadValue(FFileName, Section, Ident).value_or(Default);
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const
{
    return ToInteger(ReadValue(FFileName, Section, Ident)).value_or(Default);
}

bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const
{
    const std::optional<int> value = ToInteger(ReadValue(FFileName, Section, Ident));
    return value ? *value != 0 : Default;
}

bool TIniFile::SectionExists(const QString& Section) const
{
    Document doc;
    if (Load(FFileName, doc) != LoadResult::Loaded)
        return false;
    const QString section = Section.trimmed();
    for (const Line& line : doc.Lines) {
        if (line.Kind == LineKind::Section && SameName(line.Name, section))
            return true;
    }
    return false;
}

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const
{
    return ReadValue(FFileName, Section, Ident).has_value();
}

void TIniFile::ReadSection(const QString& Section, QStringList& Strings) const
{
    Strings.clear();
    Document doc;
    if (Load(FFileName, doc) != LoadResult::Loaded)
        return;
    const QString section = Section.trimmed();
    bool inSection = false;
    for (const Line& line : doc.Lines) {
        if (line.Kind == LineKind::Section)
            inSection = SameName(line.Name, section);
        else if (inSection && line.Kind == LineKind::Value) {
            const QString name = line.Name.toString();
            if (!Strings.contains(name, Qt::CaseInsensitive))
                Strings.append(name);
        }
    }
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    const QString section = Section.trimmed();
    const QString ident = Ident.trimmed();
    if (!IsStorableSection(section) || !IsStorableIdent(ident))
        return;
    const QString value = StorableValue(Value);
    const Document doc = LoadForChange(FFileName);

    if (const std::optional<std::size_t> found = FindValue(doc, section, ident)) {
        const Line& line = doc.Lines[*found];
        // Unchanged values cost no rewrite: windows store their placement on every close.
        if (line.Value == value)
            return;
        QStringList lines = ToLines(doc);
        lines[static_cast<qsizetype>(*found)] = line.Name.toString() + u'=' + value;
        Save(FFileName, lines);
        return;
    }

    QStringList lines = ToLines(doc);
    const QString newLine = ident + u'=' + value;
    // A new value goes after the last value of the section's first occurrence, before any
    // blank lines or comments that lead into the next section.
    std::optional<std::size_t> insertAfter;
    for (std::size_t i = 0; i < doc.Lines.size(); ++i) {
        const Line& line = doc.Lines[i];
        if (line.Kind == LineKind::Section) {
            if (insertAfter)
                break;
            if (SameName(line.Name, section))
                insertAfter = i;
        } else if (insertAfter && line.Kind == LineKind::Value) {
            insertAfter = i;
        }
    }
    if (insertAfter) {
        lines.insert(static_cast<qsizetype>(*insertAfter) + 1, newLine);
    } else {
        if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty())
            lines.append(QString());
        lines.append(u'[' + section + u']');
        lines.append(newLine);
    }
    Save(FFileName, lines);
}

void TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::DeleteKey(const QString& Section, const QString& Ident)
{
    const QString section = Section.trimmed();
    const QString ident = Ident.trimmed();
    const Document doc = LoadForChange(FFileName);
    // Every occurrence goes: a duplicate left behind would become the value read next.
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(doc.Lines.size()));
    bool inSection = false;
    bool removed = false;
    for (const Line& line : doc.Lines) {
        if (line.Kind == LineKind::Section)
            inSection = SameName(line.Name, section);
        else if (inSection && line.Kind == LineKind::Value && SameName(line.Name, ident)) {
            removed = true;
            continue;
        }
        lines.append(line.Raw.toString());
    }
    if (removed)
        Save(FFileName, lines);
    return true;
}

void TIniFile::KeepChangesInMemory(const QString& fileName)
{
    QString text;
    Document doc;
    if (Load(fileName, doc, nullptr) == LoadResult::Loaded)
        text = doc.Text;
    TMemoryFiles& files = MemoryFiles();
    const QMutexLocker locker(&files.Lock);
    files.Texts.insert(fileName, text);
}

bool TIniFile::ChangesKeptInMemory(const QString& fileName)
{
    return MemoryText(fileName).has_value();
}

void TIniFile::ForgetMemoryFiles()
{
    TMemoryFiles& files = MemoryFiles();
    const QMutexLocker locker(&files.Lock);
    files.Texts.clear();
    files.WriteFailureReported = false;
}

void TIniFile::SetWriteFailureHandler(std::function<void(const EFileError&)> handler)
{
    TMemoryFiles& files = MemoryFiles();
    const QMutexLocker locker(&files.Lock);
    files.OnWriteFailure = std::move(handler);
    files.WriteFailureReported = false;
}

bool TIniFile::IsStorableSection(const QString& Section)
{
    const QString section = Section.trimmed();
    return !section.isEmpty() && !HasLineBreak(section);
}
