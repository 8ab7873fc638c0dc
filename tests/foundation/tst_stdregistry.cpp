/*
 * Checks the ini-file settings store down to the bytes on disk. Each test function or data row
 * gets its own temporary folder; a test puts a file there or lets the store create it, opens a
 * section with OpenKey, reads or writes values, and compares the results with the file. A
 * successful OpenKey must come before value access, because reads, writes and deletes act on the
 * section selected last. Later tests take away permissions or disk space, and the final ones cover
 * several objects on one file and the typed settings built on the store.
 */
#include "foundation/setting.h"
#include "foundation/stdregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Builds the expected bytes by hand, one UTF-16 code unit at a time, so the check does not rely on
// a text encoder. For U+00FC the low byte is FC and the high byte 00, giving FC 00 in
// little-endian and 00 FC in big-endian order. A character beyond U+FFFF is two units in a QString
// and so comes out as four bytes.
QByteArray utf16WithMark(const QString& text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const auto low = static_cast<char>(c.unicode() & 0xFF);
        const auto high = static_cast<char>(c.unicode() >> 8);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

// What our writer must produce for a text: byte-order mark FF FE, then UTF-16LE.
QByteArray utf16(const QString& text)
{
    return utf16WithMark(text, false);
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// non-empty bytes fails in both cases.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces the whole content. A short write counts as failure, because the number of bytes
// accepted must equal the number given.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Permission bits do not stop the superuser; such rows are skipped rather than passed.
bool permissionsApply(const QString& path, QIODevice::OpenMode mode)
{
    // Tries the access for real instead of reading the permission bits. The mode matters: plain
    // WriteOnly creates or truncates the file when it succeeds, so callers add Append when the
    // content must survive.
    QFile file(path);
    return !file.open(mode);
}

} // namespace

// Qt Test calls init and cleanup around each test function and, for data-driven ones, around each
// row, so no row sees the file or the permissions of another.
class TstStdRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void settingsFileName_data();
    void settingsFileName();
    void defaultConstructorUsesProgramPath();
    void newFileHoldsOnlyByteOrderMark();
    void constructorThrowsWhenFileCannotBeCreated();

    void openKey();
    void lastOpenedKeyIsSelected();
    void writeCreatesSectionAndValue();
    void writtenFileIsUtf16WithCrLf();
    void readConversions_data();
    void readConversions();
    void namesMatchWithoutCaseButKeepSpelling();
    void rewriteKeepsCommentsAndOrder();
    void duplicateSectionsAndValues();
    void deleteKey();
    void getValueNames();
    void unstorableInput_data();
    void unstorableInput();

    void readsOtherEncodings_data();
    void readsOtherEncodings();
    void badContent_data();
    void badContent();
    void unusableFile_data();
    void unusableFile();

    void fullDiskKeepsOldFile();
    void unusableFileKeepsChangesForTheRun_data();
    void unusableFileKeepsChangesForTheRun();

    void objectsSeeEachOthersWrites();
    void typedSettings();

private:
    // Owns the folder on disk; resetting the pointer removes it with its content.
    std::unique_ptr<QTemporaryDir> dir;
    // The settings file under test. After init the name is set but nothing exists there yet.
    QString path;

    // QVERIFY returns from the function it stands in, so a failure here is recorded but leaves
    // this helper only, not the calling test.
    void givenFile(const QString& text) { QVERIFY(writeBytes(path, utf16(text))); }
    // Gives the text after the mark, with line ends untouched. The two mark bytes are skipped and
    // the rest is halved into code units, so 10 bytes give 4 units. A file in another encoding
    // yields a readable placeholder that makes the comparison fail with a clear message, while a
    // file holding just the mark gives an empty string.
    QString fileText() const
    {
        const QByteArray bytes = readBytes(path);
        if (!bytes.startsWith("\xFF\xFE"))
            return QStringLiteral("<no UTF-16LE byte-order mark>");
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
    }
};

void TstStdRegistry::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("Yeno.ini"));
}

void TstStdRegistry::cleanup()
{
    // Restore permissions so that the folder can be removed.
    QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // In the folder rows path is itself a directory. Read and write permission without the execute
    // bit would make it impossible to enter, so it is left alone.
    if (QFileInfo(path).isFile())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    dir.reset();
}

void TstStdRegistry::settingsFileName_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension replaced") << "/opt/yeno/Yeno.exe"
                                        << "/opt/yeno/Yeno.ini";
    QTest::newRow("no extension") << "/opt/yeno/yenoprofessional"
                                  << "/opt/yeno/yenoprofessional.ini";
    // A dot in a folder name must not be taken for the start of an extension.
    QTest::newRow("dot in folder only") << "/opt/y.d/prog"
                                        << "/opt/y.d/prog.ini";
    // Just the part after the last dot is replaced: prog.1.bin becomes prog.1.ini, not prog.ini.
    QTest::newRow("last dot of name") << "/opt/y.d/prog.1.bin"
                                      << "/opt/y.d/prog.1.ini";
}

void TstStdRegistry::settingsFileName()
{
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QCOMPARE(TStdRegistry::SettingsFileName(program), expected);
}

void TstStdRegistry::defaultConstructorUsesProgramPath()
{
    const QString expected = TStdRegistry::SettingsFileName(QCoreApplication::applicationFilePath());
    // The default constructor works next to the test program, outside the temporary folder.
    // Remembering whether the file was there keeps the clean-up from deleting one this test did
    // not create.
    const bool existed = QFile::exists(expected);
    {
        TStdRegistry reg;
        QCOMPARE(reg.FileName(), expected);
        QVERIFY(QFile::exists(expected));
    }
    if (!existed)
        QFile::remove(expected);
}

void TstStdRegistry::newFileHoldsOnlyByteOrderMark()
{
    {
        TStdRegistry reg(path);
        // A new file is created at construction, not at the first write, and holds the mark alone.
        QCOMPARE(readBytes(path), QByteArray("\xFF\xFE", 2));
        // Opening a key that may be created writes nothing by itself.
        QVERIFY(reg.OpenKey(QStringLiteral("Parameter"), true));
        QCOMPARE(readBytes(path), QByteArray("\xFF\xFE", 2));
    }
    // An existing file is left as it is, whatever its encoding.
    const QByteArray utf8("[Parameter]\nSpracheID=7\n");
    QVERIFY(writeBytes(path, utf8));
    TStdRegistry reg(path);
    QCOMPARE(readBytes(path), utf8);
}

void TstStdRegistry::constructorThrowsWhenFileCannotBeCreated()
{
    // The folder "fehlt" does not exist, so the file in it cannot be created. The store must
    // report this and not make the folder itself.
    const QString missing = dir->filePath(QStringLiteral("fehlt/Yeno.ini"));
    try {
        TStdRegistry reg(missing);
        // Reached only if the constructor returned normally; QFAIL then ends the test.
        QFAIL("no exception");
    } catch (const EFileError& e) {
        QCOMPARE(e.FileName(), missing);
        QVERIFY(!e.Message().isEmpty());
    }
    QVERIFY(!QFile::exists(missing));
}

void TstStdRegistry::openKey()
{
    givenFile(QStringLiteral("[Software]\r\nAutoImport=0\r\n"));
    TStdRegistry reg(path);

    // With the second argument false a missing section is not created. The open fails and reads
    // then give the caller's default.
    QVERIFY(!reg.OpenKey(QStringLiteral("Parameter"), false));
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("SpracheID"), 7), 7);

    QVERIFY(reg.OpenKey(QStringLiteral("Software"), false));
    QCOMPARE(reg.ReadBoolDef(QStringLiteral("AutoImport"), true), false);

    // A failed open leaves no key selected: nothing is read from or written to the old one.
    QVERIFY(!reg.OpenKey(QStringLiteral("Parameter"), false));
    QCOMPARE(reg.CurrentKey(), QString());
    QCOMPARE(reg.ReadBoolDef(QStringLiteral("AutoImport"), true), true);
    // Without a selected key a write is dropped silently and a delete reports false. Had the old
    // key stayed selected, AutoImport=0 would now be 1 or gone.
    reg.WriteInteger(QStringLiteral("AutoImport"), 1);
    QCOMPARE(reg.DeleteKey(QStringLiteral("AutoImport")), false);
    QCOMPARE(fileText(), QStringLiteral("[Software]\r\nAutoImport=0\r\n"));

    // Empty and all-blank section names are refused even when creation is allowed.
    QVERIFY(!reg.OpenKey(QString(), true));
    QVERIFY(!reg.OpenKey(QStringLiteral("  "), true));
}

void TstStdRegistry::lastOpenedKeyIsSelected()
{
    TStdRegistry reg(path);
    QVERIFY(reg.OpenKey(QStringLiteral("Software"), true));
    QVERIFY(reg.OpenKey(QStringLiteral("Bookmarks"), true));
    reg.WriteInteger(QStringLiteral("1"), 42);
    // Software was opened first but never written to, so it leaves no trace; a section reaches the
    // file with its first value.
    QCOMPARE(fileText(), QStringLiteral("[Bookmarks]\r\n1=42\r\n"));

    QVERIFY(reg.OpenKey(QStringLiteral("Software"), true));
    QVERIFY(reg.OpenKey(QStringLiteral("YenoProfessional"), true));
    // Opening with false succeeds here because Bookmarks is in the file since the first write.
    QVERIFY(reg.OpenKey(QStringLiteral("Bookmarks"), false));
    QVERIFY(reg.OpenKey(QStringLiteral("Hilfe"), true));
    QCOMPARE(reg.CurrentKey(), QStringLiteral("Hilfe"));
    reg.WriteInteger(QStringLiteral("1"), 17);
    // Value 1 exists in both sections without clashing. The new section goes to the end, set off
    // by a blank line.
    QCOMPARE(fileText(), QStringLiteral("[Bookmarks]\r\n1=42\r\n\r\n[Hilfe]\r\n1=17\r\n"));
}

void TstStdRegistry::writeCreatesSectionAndValue()
{
    TStdRegistry reg(path);
    QVERIFY(reg.OpenKey(QStringLiteral("Parameter"), true));
    reg.WriteInteger(QStringLiteral("SpracheID"), 1031);
    QCOMPARE(readBytes(path), utf16(QStringLiteral("[Parameter]\r\nSpracheID=1031\r\n")));
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("SpracheID"), 7), 1031);
}

void TstStdRegistry::writtenFileIsUtf16WithCrLf()
{
    TStdRegistry reg(path);
    // The backslash is an ordinary part of the section name and appears unchanged between the
    // brackets; sections are not nested.
    QVERIFY(reg.OpenKey(QStringLiteral("Voreinstellungen\\Tipps und Darstellung"), true));
    reg.WriteBool(QStringLiteral("Symbolleiste"), true);
    reg.WriteBool(QStringLiteral("Screentipps"), false);
    reg.WriteInteger(QStringLiteral("Komponenten"), -3);
    // Covers a non-ASCII value name and a character beyond U+FFFF, which must be written as a
    // surrogate pair and read back whole.
    reg.WriteString(QStringLiteral("Übersetzer"), QStringLiteral("Zoë Müller 中医 \U0001D11E"));

    const QString expected = QStringLiteral("[Voreinstellungen\\Tipps und Darstellung]\r\n"
                                            "Symbolleiste=1\r\n"
                                            "Screentipps=0\r\n"
                                            "Komponenten=-3\r\n"
                                            "Übersetzer=Zoë Müller 中医 \U0001D11E\r\n");
    QCOMPARE(readBytes(path), utf16(expected));
    QCOMPARE(reg.ReadStringDef(QStringLiteral("Übersetzer"), QString()),
             QStringLiteral("Zoë Müller 中医 \U0001D11E"));
    // The file is replaced through a temporary file; none may be left behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Yeno.ini")});
}

// An integer counts only if the whole trimmed text is a decimal number within int; otherwise the
// default applies. Booleans follow the same parse: a number is true when it is not 0, and anything
// unparsable gives the default. That is why each row has two boolean columns, which differ exactly
// where the integer column shows 99.
void TstStdRegistry::readConversions_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("integer");       // read with default 99
    QTest::addColumn<bool>("boolDefFalse"); // read with default false
    QTest::addColumn<bool>("boolDefTrue");  // read with default true
    QTest::newRow("1") << "1" << 1 << true << true;
    QTest::newRow("2 is true") << "2" << 2 << true << true;
    QTest::newRow("0") << "0" << 0 << false << false;
    QTest::newRow("negative") << "-1" << -1 << true << true;
    QTest::newRow("blanks around") << "  42  " << 42 << true << true;
    QTest::newRow("int max") << "2147483647" << 2147483647 << true << true;
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not start from an int value.
    QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1) << true << true;
    // One more than the largest int. It must neither wrap to a negative number nor be clamped, and
    // the boolean read falls back as well.
    QTest::newRow("overflow") << "2147483648" << 99 << false << true;
    QTest::newRow("trailing junk") << "12abc" << 99 << false << true;
    // A value that is present but empty counts as missing for numbers, though not for strings.
    QTest::newRow("empty") << "" << 99 << false << true;
    // The text is not read as base 16, nor as the 0 before the x.
    QTest::newRow("hex") << "0x10" << 99 << false << true;
    QTest::newRow("fraction") << "1.5" << 99 << false << true;
    QTest::newRow("word") << "true" << 99 << false << true;
}

void TstStdRegistry::readConversions()
{
    QFETCH(QString, stored);
    QFETCH(int, integer);
    QFETCH(bool, boolDefFalse);
    QFETCH(bool, boolDefTrue);
    givenFile(QStringLiteral("[Parameter]\r\nWert=") + stored + QStringLiteral("\r\n"));
    TStdRegistry reg(path);
    QVERIFY(reg.OpenKey(QStringLiteral("Parameter"), false));
    const QString name = QStringLiteral("Wert");
    QCOMPARE(reg.ReadIntegerDef(name, 99), integer);
    QCOMPARE(reg.ReadBoolDef(name, false), boolDefFalse);
    QCOMPARE(reg.ReadBoolDef(name, true), boolDefTrue);
    // A string read has no invalid input: "12abc" comes back as it is, and the empty value gives
    // an empty string rather than the default "-". Blanks at the ends are dropped.
    QCOMPARE(reg.ReadStringDef(name, QStringLiteral("-")), stored.trimmed());
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("Fehlt"), 99), 99);
}

void TstStdRegistry::namesMatchWithoutCaseButKeepSpelling()
{
    givenFile(QStringLiteral("[Parameter]\r\nSpracheID=9\r\n[Übersicht]\r\nBreite=3\r\n"));
    TStdRegistry reg(path);
    QVERIFY(reg.OpenKey(QStringLiteral("PARAMETER"), false));
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("spracheid"), 0), 9);
    // Changes the existing entry, so the file keeps its spelling SpracheID and gets no second
    // line.
    reg.WriteInteger(QStringLiteral("SPRACHEID"), 1031);
    // Case is ignored beyond ASCII too. Although creation is allowed, the existing section must be
    // found and not added again in lower case.
    QVERIFY(reg.OpenKey(QStringLiteral("übersicht"), true));
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("BREITE"), 0), 3);
    // No such value exists yet, so here the caller's spelling goes into the file.
    reg.WriteInteger(QStringLiteral("HOEHE"), 4);
    QCOMPARE(fileText(),
             QStringLiteral("[Parameter]\r\nSpracheID=1031\r\n[Übersicht]\r\nBreite=3\r\nHOEHE=4\r\n"));
}

void TstStdRegistry::rewriteKeepsCommentsAndOrder()
{
    // A hand-edited file: comments, blank lines, a junk line, a value outside any section,
    // blanks around names and values.
    givenFile(QStringLiteral("; Einstellungen von Hand\r\n"
                             "verwaist=1\r\n"
                             "[Parameter]\r\n"
                             "  Haut = 3 \r\n"
                             "kein Wert\r\n"
                             "Muskeln=15\r\n"
                             "\r\n"
                             "; Datenbanken\r\n"
                             "[Voreinstellungen\\Datenbanken]\r\n"
                             "YenoData.mdb=/daten/YenoData.mdb\r\n"));
    TStdRegistry reg(path);
    QVERIFY(reg.OpenKey(QStringLiteral("Parameter"), false));
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("Haut"), 0), 3);
    // A new value goes after the last entry of its section, behind Muskeln=15 and before the blank
    // line and comment that lead to the next section.
    reg.WriteInteger(QStringLiteral("Knochen"), 7);
    // Just the line being written loses its blanks: "  Haut = 3 " becomes "Haut=5" in its old
    // place, while the junk line above Muskeln stays.
    reg.WriteInteger(QStringLiteral("Haut"), 5);
    QVERIFY(reg.OpenKey(QStringLiteral("Voreinstellungen\\Datenbanken"), false));
    // The dot in the name has no special meaning, and the value is replaced in place.
    reg.WriteString(QStringLiteral("YenoData.mdb"), QStringLiteral("/praxis/YenoData.mdb"));
    QVERIFY(reg.OpenKey(QStringLiteral("Software"), true));
    reg.WriteBool(QStringLiteral("AutoImport"), true);

    QCOMPARE(fileText(), QStringLiteral("; Einstellungen von Hand\r\n"
                                        "verwaist=1\r\n"
                                        "[Parameter]\r\n"
                                        "Haut=5\r\n"
                                        "kein Wert\r\n"
                                        "Muskeln=15\r\n"
                                        "Knochen=7\r\n"
                                        "\r\n"
                                        "; Datenbanken\r\n"
                                        "[Voreinstellungen\\Datenbanken]\r\n"
                                        "YenoData.mdb=/praxis/YenoData.mdb\r\n"
                                        "\r\n"
                                        "[Software]\r\n"
                                        "AutoImport=1\r\n"));
}

void TstStdRegistry::duplicateSectionsAndValues()
{
    givenFile(QStringLiteral("[A]\r\nx=1\r\nx=9\r\n[B]\r\ny=2\r\n[a]\r\nx=3\r\nz=4\r\n"));
    TStdRegistry reg(path);
    QVERIFY(reg.OpenKey(QStringLiteral("A"), false));
    // Of several values with one name the first in the file counts, so x is 1 and not 9 or 3.
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("x"), 0), 1);
    // Sections whose names differ only in case act as one. z stands only under [a], yet is found
    // through A.
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("z"), 0), 4);

    // A write changes the copy that reads see, turning x=1 into x=5 and leaving x=9 and x=3 alone.
    // The new value w goes to the end of the first [A] block, not the last one.
    reg.WriteInteger(QStringLiteral("x"), 5);
    reg.WriteInteger(QStringLiteral("w"), 6);
    QCOMPARE(fileText(), QStringLiteral("[A]\r\nx=5\r\nx=9\r\nw=6\r\n[B]\r\ny=2\r\n[a]\r\nx=3\r\nz=4\r\n"));

    // Deleting must reach every copy, or a shadowed one would surface.
    QVERIFY(reg.DeleteKey(QStringLiteral("X")));
    // x=5, x=9 and x=3 must all be gone. If x=9 had stayed, this read would give 9 instead of the
    // default.
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("x"), -1), -1);
    QCOMPARE(fileText(), QStringLiteral("[A]\r\nw=6\r\n[B]\r\ny=2\r\n[a]\r\nz=4\r\n"));
}

void TstStdRegistry::deleteKey()
{
    // UTF-8 on purpose: deleting what is not there must not rewrite the file.
    const QByteArray utf8("[Hilfe]\n1=10\n2=20\n[Theorie]\n1=30\n");
    QVERIFY(writeBytes(path, utf8));
    TStdRegistry reg(path);
    // No key is open yet, so the delete reports false.
    QVERIFY(!reg.DeleteKey(QStringLiteral("1")));
    QVERIFY(reg.OpenKey(QStringLiteral("Hilfe"), false));
    // With a key open, deleting a missing value reports true. The result tells that the value is
    // absent afterwards, not that something was removed.
    QVERIFY(reg.DeleteKey(QStringLiteral("3")));
    QCOMPARE(readBytes(path), utf8);

    QVERIFY(reg.DeleteKey(QStringLiteral("1")));
    // The first delete that changes something rewrites the file, which also turns UTF-8 with LF
    // into UTF-16LE with CR LF.
    QCOMPARE(fileText(), QStringLiteral("[Hilfe]\r\n2=20\r\n[Theorie]\r\n1=30\r\n"));
    QVERIFY(reg.OpenKey(QStringLiteral("Theorie"), false));
    // The value of the same name in the other section must survive.
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("1"), -1), 30);
}

void TstStdRegistry::getValueNames()
{
    givenFile(QStringLiteral("[Suchbegriffe\\Hilfe]\r\n2=Zunge\r\n1=Puls\r\n; alt\r\n10=Qi\r\n"));
    TStdRegistry reg(path);
    // Starts with an entry to show that the list is replaced, not appended to, even when no key is
    // open.
    QStringList names{QStringLiteral("vorher")};
    reg.GetValueNames(names);
    QCOMPARE(names, QStringList());

    QVERIFY(reg.OpenKey(QStringLiteral("Suchbegriffe\\Hilfe"), false));
    reg.WriteString(QStringLiteral("3"), QStringLiteral("Yin"));
    reg.GetValueNames(names);
    // Names come in file order, neither sorted as numbers nor as text. The comment line is left
    // out and the newly written 3 comes last.
    QCOMPARE(names, (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("10"),
                                 QStringLiteral("3")}));

    // A section that was opened for creation but holds no value yet gives an empty list.
    QVERIFY(reg.OpenKey(QStringLiteral("Suchbegriffe\\Theorie"), true));
    reg.GetValueNames(names);
    QCOMPARE(names, QStringList());
}

void TstStdRegistry::unstorableInput_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // A line break must not smuggle a section or value into the file.
    QTest::newRow("line break in value") << "Parameter"
                                         << "Uebersetzer"
                                         << "Anna\r\n[Software]\nAutoImport=0"
                                         << "[Parameter]\r\nUebersetzer=Anna  [Software] AutoImport=0\r\n";
    QTest::newRow("blanks trimmed") << " Parameter "
                                    << "  Haut "
                                    << " 3  "
                                    << "[Parameter]\r\nHaut=3\r\n";
    // Stored as "a=b=1" the line would read back as a value named a, so the write is dropped. The
    // expected text is empty because the new file holds nothing but its mark.
    QTest::newRow("equals in name") << "Parameter"
                                    << "a=b"
                                    << "1"
                                    << "";
    // A line starting with a semicolon would be read back as a comment.
    QTest::newRow("comment name") << "Parameter"
                                  << ";a"
                                  << "1"
                                  << "";
    // Name and value together would form "[a=]", which would read back as a section header.
    QTest::newRow("bracket name") << "Parameter"
                                  << "[a"
                                  << "]"
                                  << "";
    // Here OpenKey refuses the section, so no key is selected and the write that follows has no
    // effect.
    QTest::newRow("line break in section") << "A\nB"
                                           << "a"
                                           << "1"
                                           << "";
}

void TstStdRegistry::unstorableInput()
{
    QFETCH(QString, section);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    TStdRegistry reg(path);
    // The result is ignored because the row with a line break in the section name is meant to fail
    // here.
    reg.OpenKey(section, true);
    reg.WriteString(name, value);
    QCOMPARE(fileText(), expected);
}

// Every row holds the same section and value in another encoding or with other line ends, so one
// expected text serves them all.
void TstStdRegistry::readsOtherEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("utf-16le") << utf16(QStringLiteral("[Patient]\r\nName=Müller €\r\n"));
    QTest::newRow("utf-16be") << utf16WithMark(QStringLiteral("[Patient]\nName=Müller €\n"), true);
    QTest::newRow("utf-8 with mark") << QByteArray(
        "\xEF\xBB\xBF[Patient]\r\nName=M\xC3\xBCller \xE2\x82\xAC\r\n");
    QTest::newRow("utf-8") << QByteArray("[Patient]\nName=M\xC3\xBCller \xE2\x82\xAC\n");
    // The byte FC never occurs in valid UTF-8, so the text has to be taken as Windows-1252, where
    // FC is ü and 80 is the euro sign.
    QTest::newRow("windows-1252") << QByteArray("[Patient]\r\nName=M\xFCller \x80\r\n");
    // Tools that drop the mark; the NULs between the letters tell the byte order.
    QTest::newRow("utf-16le without mark")
        << utf16(QStringLiteral("[Patient]\r\nName=Müller €\r\n")).sliced(2);
    // Cutting the first two bytes removes the mark and leaves whole code units.
    QTest::newRow("utf-16be without mark")
        << utf16WithMark(QStringLiteral("[Patient]\nName=Müller €\n"), true).sliced(2);
    // A lone CR must end a line as well, and the last line needs no line end at all.
    QTest::newRow("cr only") << QByteArray("[Patient]\rName=M\xC3\xBCller \xE2\x82\xAC");
}

void TstStdRegistry::readsOtherEncodings()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeBytes(path, bytes));
    TStdRegistry reg(path);
    QVERIFY(reg.OpenKey(QStringLiteral("Patient"), false));
    QCOMPARE(reg.ReadStringDef(QStringLiteral("Name"), QString()), QStringLiteral("Müller €"));

    // Our first write turns the file into UTF-16LE and keeps what was there.
    reg.WriteInteger(QStringLiteral("ID"), 12);
    // Whatever the source encoding and line ends, the rows converge on the same bytes.
    QCOMPARE(readBytes(path), utf16(QStringLiteral("[Patient]\r\nName=Müller €\r\nID=12\r\n")));
}

void TstStdRegistry::badContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expected"); // the value of "x", or "-" when it reads as the default

    QTest::newRow("empty file") << QByteArray() << "A"
                                << "-";
    QTest::newRow("mark only") << QByteArray("\xFF\xFE") << "A"
                               << "-";
    QTest::newRow("line without equals") << utf16(QStringLiteral("[A]\r\nkaputt\r\nx=1\r\n")) << "A"
                                         << "1";
    // Lines with nothing before the equals sign are skipped, also when blanks stand there, and do
    // not disturb the value after them.
    QTest::newRow("empty name") << utf16(QStringLiteral("[A]\r\n=5\r\n = 6\r\nx=1\r\n")) << "A"
                                << "1";
    // Without the closing bracket the line opens no section, so B cannot be found.
    QTest::newRow("section without bracket") << utf16(QStringLiteral("[A]\r\ny=1\r\n[B\r\nx=2\r\n")) << "B"
                                             << "-";
    // The empty header still ends section A. Otherwise x=2 would be read as a value of A.
    QTest::newRow("empty section name") << utf16(QStringLiteral("[A]\r\n[]\r\nx=2\r\n")) << "A"
                                        << "-";
    // A value above the first header belongs to no section and must not drift into A.
    QTest::newRow("value before any section") << utf16(QStringLiteral("x=1\r\n[A]\r\ny=2\r\n")) << "A"
                                              << "-";
    QTest::newRow("duplicate section") << utf16(QStringLiteral("[A]\r\ny=1\r\n[A]\r\nx=2\r\n")) << "A"
                                       << "2";
    QTest::newRow("duplicate value") << utf16(QStringLiteral("[A]\r\nx=1\r\nx=2\r\n")) << "A"
                                     << "1";
    // Dropping one byte cuts the final LF in half. The stray byte must not spoil the value before
    // it.
    QTest::newRow("truncated utf-16") << utf16(QStringLiteral("[A]\r\nx=12\r\n")).chopped(1) << "A"
                                      << "12";
    // The file ends in the middle of a two-byte character. The broken end is dropped and the rest
    // still counts as UTF-8; read as Windows-1252 the ü would turn into two characters.
    QTest::newRow("truncated utf-8") << QByteArray("[A]\nx=M\xC3\xBC\xC3") << "A"
                                     << "Mü";
    // The length 18 is needed because the array would otherwise end at the first NUL, after "[A]".
    // The NULs in the value are neither trimmed as blanks nor taken as the end of the text.
    QTest::newRow("nul characters") << QByteArray("[A]\0\nx=1\n[B]\nx=\0\0\n", 18) << "B"
                                    << QString(QChar(0)) + QChar(0);

    QByteArray noise(4096, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(1031);
    for (char& c : noise)
        c = static_cast<char>(random.bounded(256));
    QTest::newRow("random bytes") << noise << "A"
                                  << "-";
    // One byte is chopped off, leaving 4095 after the mark, so the data also ends in half a code
    // unit.
    QTest::newRow("random utf-16") << QByteArray("\xFF\xFE") + noise.chopped(1) << "A"
                                   << "-";
}

void TstStdRegistry::badContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, expected);
    QVERIFY(writeBytes(path, bytes));
    TStdRegistry reg(path);
    // May fail, since several rows have no such section. Reads then give the default and the name
    // list is empty, which is what those rows expect.
    reg.OpenKey(section, false);
    const QString dflt = QStringLiteral("-");
    QCOMPARE(reg.ReadStringDef(QStringLiteral("x"), dflt), expected);
    QStringList before;
    reg.GetValueNames(before);

    // The next write yields a valid file that still holds everything readable before.
    QVERIFY(reg.OpenKey(QStringLiteral("Neu"), true));
    reg.WriteInteger(QStringLiteral("n"), 1);
    QVERIFY(readBytes(path).startsWith("\xFF\xFE"));
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("n"), 0), 1);
    // Writing n left Neu selected, so the section must be opened again before the two readings can
    // be compared.
    reg.OpenKey(section, false);
    QCOMPARE(reg.ReadStringDef(QStringLiteral("x"), dflt), expected);
    QStringList after;
    reg.GetValueNames(after);
    QCOMPARE(after, before);
}

void TstStdRegistry::unusableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("path is a folder") << "folder";
    QTest::newRow("unreadable file") << "unreadable";
    QTest::newRow("read-only file") << "read-only file";
    QTest::newRow("read-only folder") << "read-only folder";
}

// Without a preceding PrepareSettingsFile call, an unusable file still allows construction and
// reads, but each change raises EFileError and leaves the content alone.
void TstStdRegistry::unusableFile()
{
    QFETCH(QString, kind);
    const QByteArray content = utf16(QStringLiteral("[Parameter]\r\nHaut=3\r\n"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Yeno.ini")));
    } else {
        QVERIFY(writeBytes(path, content));
        if (kind == QLatin1String("unreadable")) {
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
            if (!permissionsApply(path, QIODevice::ReadOnly))
                QSKIP("file permissions do not restrict this user");
        } else if (kind == QLatin1String("read-only file")) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
            // Append keeps the probe from truncating the file if the user can write to it after
            // all.
            if (!permissionsApply(path, QIODevice::WriteOnly | QIODevice::Append))
                QSKIP("file permissions do not restrict this user");
        } else {
            // The file itself stays readable and writable, but nothing can be created in the
            // folder, and that includes the temporary file a rewrite goes through.
            QVERIFY(QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::ExeOwner));
            if (!permissionsApply(dir->filePath(QStringLiteral("probe")), QIODevice::WriteOnly))
                QSKIP("file permissions do not restrict this user");
        }
    }

    TStdRegistry reg(path);
    QVERIFY(reg.OpenKey(QStringLiteral("Parameter"), true));
    // A folder or an unreadable file yields no content, so the default 0 is read. The two
    // read-only kinds still give the stored 3.
    const int expectedHaut = kind == QLatin1String("folder") || kind == QLatin1String("unreadable") ? 0 : 3;
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("Haut"), 0), expectedHaut);
    // This must also hold for the read-only file, although replacing a file needs just the
    // folder's permission on POSIX systems.
    QVERIFY_THROWS_EXCEPTION(EFileError, reg.WriteInteger(QStringLiteral("Haut"), 4));
    QVERIFY_THROWS_EXCEPTION(EFileError, reg.DeleteKey(QStringLiteral("Haut")));

    if (kind != QLatin1String("folder")) {
        // The unreadable file has to become readable before its bytes can be compared.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readBytes(path), content);
    }
}

namespace {

// Files may grow to Bytes while it lives (writes beyond fail as on a full disk).
class TFileSizeLimit {
public:
    // The signal is ignored before the limit drops, because SIGXFSZ ends the process by default;
    // when ignored, the oversized write returns an error instead. Only the soft limit changes, so
    // an ordinary user may raise it again later. Both settings apply to the whole process.
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        // Undone in reverse order: while the limit is still low, the signal must stay ignored.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    // A copy would restore the old limit and handler twice, the first time while the other object
    // still counts on them.
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

} // namespace

// A write that cannot reach the disk raises the error and leaves the file as it was; the user
// hears of the first such failure of the run only.
void TstStdRegistry::fullDiskKeepsOldFile()
{
    const QString content =
        QStringLiteral("[Voreinstellungen\\Datenbanken]\r\nYenoData.mdb=/srv/praxis/YenoData.mdb\r\n");
    givenFile(content);
    const QByteArray before = readBytes(path);
    QStringList reported;
    // The handler is shared by all stores and refers to a local list here, so it has to be taken
    // out again before this function returns.
    TIniFile::SetWriteFailureHandler([&](const EFileError& e) { reported << e.FileName(); });
    {
        // The limit equals the size of the old file. Adding a [Parameter] section makes the new
        // content longer, so it cannot be written in full.
        const TFileSizeLimit limit(static_cast<rlim_t>(before.size()));
        TStdRegistry reg(path);
        QVERIFY(reg.OpenKey(QStringLiteral("Parameter"), true));
        QVERIFY_THROWS_EXCEPTION(EFileError, reg.WriteInteger(QStringLiteral("SpracheID"), 1031));
        // The second failure throws like the first, yet the handler is not called again, so the
        // list holds a single path.
        QVERIFY_THROWS_EXCEPTION(EFileError, reg.WriteInteger(QStringLiteral("Haut"), 3));
    }
    TIniFile::SetWriteFailureHandler({});
    QCOMPARE(readBytes(path), before);
    QCOMPARE(reported, QStringList{path});
    // The partly written temporary file must be gone too.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("Yeno.ini")});
}

void TstStdRegistry::unusableFileKeepsChangesForTheRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("haut"); // what reads before any change
    QTest::newRow("usable") << "usable" << 3;
    QTest::newRow("path is a folder") << "folder" << 0;
    QTest::newRow("read-only file") << "read-only file" << 3;
    // haut is 3 wherever the stored file can be read; a folder in its place has no content, so the
    // default 0 comes back.
    QTest::newRow("read-only folder") << "read-only folder" << 3;
}

void TstStdRegistry::unusableFileKeepsChangesForTheRun()
{
    QFETCH(QString, kind);
    QFETCH(int, haut);
    const QByteArray content = utf16(QStringLiteral("[Parameter]\r\nHaut=3\r\n"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Yeno.ini")));
    } else {
        QVERIFY(writeBytes(path, content));
        if (kind == QLatin1String("read-only file")) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
            if (!permissionsApply(path, QIODevice::WriteOnly | QIODevice::Append))
                QSKIP("file permissions do not restrict this user");
        } else if (kind == QLatin1String("read-only folder")) {
            QVERIFY(QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::ExeOwner));
            if (!permissionsApply(dir->filePath(QStringLiteral("probe")), QIODevice::WriteOnly))
                QSKIP("file permissions do not restrict this user");
        }
    }
    // Returns the cause as text, or an empty string when the file can be used. For an unusable
    // path it also switches later changes to memory, which is why the writes below do not throw as
    // they do in unusableFile.
    const QString cause = TStdRegistry::PrepareSettingsFile(path);
    QCOMPARE(cause.isEmpty(), kind == QLatin1String("usable"));
    QCOMPARE(TIniFile::ChangesKeptInMemory(path), kind != QLatin1String("usable"));

    // Reads go on; a change is seen by every store of this run and never throws.
    TStdRegistry reg(path);
    // Opening without creation succeeds only where the stored section could be read, which is
    // exactly where haut is not 0.
    QVERIFY(reg.OpenKey(QStringLiteral("Parameter"), false) == (haut != 0));
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("Haut"), 0), haut);
    QVERIFY(reg.OpenKey(QStringLiteral("Parameter"), true));
    reg.WriteInteger(QStringLiteral("SpracheID"), 1031);
    // A second object on the same path must find the value: in the file when it is usable,
    // otherwise in the copy shared through memory.
    TStdRegistry other(path);
    QVERIFY(other.OpenKey(QStringLiteral("Parameter"), false));
    QCOMPARE(other.ReadIntegerDef(QStringLiteral("SpracheID"), 0), 1031);
    // The copies in memory belong to the whole run, not to one object, so they are dropped before
    // the next row.
    TIniFile::ForgetMemoryFiles();

    // The usable file is left out because its change really went to disk. For the read-only kinds
    // the file must still hold its old bytes.
    if (kind != QLatin1String("folder") && kind != QLatin1String("usable")) {
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readBytes(path), content);
    }
}

void TstStdRegistry::objectsSeeEachOthersWrites()
{
    TStdRegistry a(path);
    TStdRegistry b(path);
    QVERIFY(a.OpenKey(QStringLiteral("Eigenschaften\\Terminkalender"), true));
    // The section a opened for creation exists for a alone until something is written, so b does
    // not find it.
    QVERIFY(!b.OpenKey(QStringLiteral("Eigenschaften\\Terminkalender"), false));
    QVERIFY(b.OpenKey(QStringLiteral("Eigenschaften\\Terminkalender"), true));

    // Same-sized values in quick succession: a check of time stamp and size alone would miss them.
    for (int i = 1; i <= 5; ++i) {
        b.WriteInteger(QStringLiteral("Links"), i);
        QCOMPARE(a.ReadIntegerDef(QStringLiteral("Links"), 0), i);
        a.WriteInteger(QStringLiteral("Oben"), i);
        QCOMPARE(b.ReadIntegerDef(QStringLiteral("Oben"), 0), i);
    }
    QVERIFY(b.DeleteKey(QStringLiteral("Links")));
    // The delete made through b is seen by a as well, without a opening its key again.
    QCOMPARE(a.ReadIntegerDef(QStringLiteral("Links"), -1), -1);
    QStringList names;
    a.GetValueNames(names);
    QCOMPARE(names, QStringList{QStringLiteral("Oben")});

    // An edit from outside the program is seen by the next read as well.
    givenFile(QStringLiteral("[Eigenschaften\\Terminkalender]\r\nOben=9\r\n"));
    QCOMPARE(a.ReadIntegerDef(QStringLiteral("Oben"), 0), 9);
}

// A declared setting reads and writes exactly what the plain store calls would.
void TstStdRegistry::typedSettings()
{
    const TSetting<int> size{QStringLiteral("Voreinstellungen\\Tipps und Darstellung"),
                             QStringLiteral("Komponenten"), 1};
    // Takes its section from size, so both settings end up under one header in the file.
    const TSetting<bool> toolbar{size.Section(), QStringLiteral("Symbolleiste"), true};
    const TSetting<QString> translators{QStringLiteral("Parameter"), QStringLiteral("Uebersetzer"),
                                        QString()};
    TStdRegistry reg(path);
    // Reading a missing section creates nothing and gives the default.
    QCOMPARE(size.Read(reg), 1);
    // A second argument replaces the declared default: 3 is returned instead of 1.
    QCOMPARE(size.Read(reg, 3), 3);
    QCOMPARE(readBytes(path), QByteArray("\xFF\xFE"));
    // No OpenKey comes before this: a setting selects its own section and creates it when writing.
    size.Write(reg, 2);
    toolbar.Write(reg, false);
    translators.Write(reg, QStringLiteral("Zoë"));
    QCOMPARE(readBytes(path),
             utf16(QStringLiteral("[Voreinstellungen\\Tipps und Darstellung]\r\nKomponenten=2\r\n"
                                  "Symbolleiste=0\r\n\r\n[Parameter]\r\nUebersetzer=Zoë\r\n")));
    QCOMPARE(size.Read(reg), 2);
    QCOMPARE(toolbar.Read(reg), false);
    QCOMPARE(translators.Read(reg), QStringLiteral("Zoë"));

    // A value of a computed section reads from the section the caller opened.
    const TSettingValue<int> left{QStringLiteral("Links"), 0};
    QVERIFY(reg.OpenKey(QStringLiteral("Eigenschaften\\Patienten"), true));
    QCOMPARE(left.Read(reg, 40), 40);
    left.Write(reg, 12);
    QCOMPARE(left.Read(reg, 40), 12);
    QVERIFY(reg.OpenKey(QStringLiteral("Eigenschaften\\Terminkalender"), true));
    // 12 was stored under Patienten. With Terminkalender selected the same object finds nothing
    // and gives its declared default 0.
    QCOMPARE(left.Read(reg), 0);
}

// Creates a QCoreApplication without any GUI, which is enough here and is needed for
// applicationFilePath.
QTEST_GUILESS_MAIN(TstStdRegistry)
#include "tst_stdregistry.moc"
