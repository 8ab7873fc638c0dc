// A self-driven fuzzer for the settings reader and the catalog ID-list decoder, built with the
// address and undefined-behaviour sanitizers. Each round mutates a file from a small corpus,
// writes one value and checks that it reads back and that every other value stayed as it was;
// ID lists must survive encoding and decoding. Exits non-zero at the first broken rule.
//
//   fuzz_settings [seconds] [seed]     (defaults: 3 seconds, seed from the clock)

#include "foundation/stdregistry.h"
#include "tcm/idlist.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// All helpers draw from this one generator, so adding or removing a single draw changes everything
// that follows for a given seed. main must seed it before the first round.
QRandomGenerator gRandom;

// Leaves through std::exit rather than an exception, so the catch in idListRound cannot swallow a
// failure. The input is printed as hex because it may hold zero bytes and bytes that are not valid
// text.
[[noreturn]] void fail(const char* rule, const QByteArray& input, const QString& detail)
{
    std::fprintf(stderr, "broken: %s\n%s\ninput (hex): %s\n", rule, qPrintable(detail),
                 input.toHex().constData());
    std::exit(1);
}

QByteArray utf16le(const QString& text, bool mark)
{
    QByteArray bytes = mark ? QByteArray("\xFF\xFE") : QByteArray();
    // Works on code units, low byte first, so the euro sign U+20AC becomes AC 20. A lone surrogate
    // passes through unchanged, which lets malformed UTF-16 reach the reader.
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// These sections are read in every snapshot. A random section name in the generated file is only
// compared if it is also the one written to.
const QStringList kSections = {QStringLiteral("Parameter"), QStringLiteral("Voreinstellungen\\Datenbanken"),
                               QStringLiteral("A"),         QStringLiteral("Eigenschaften\\Terminkalender"),
                               QStringLiteral("hilfe"),     QStringLiteral("Ä ö")};
const QStringList kNames = {QStringLiteral("SpracheID"), QStringLiteral("YenoData.mdb"),
                            QStringLiteral("x"),         QStringLiteral("Links"),
                            QStringLiteral("1"),         QStringLiteral("Kennwort"),
                            QStringLiteral("Größe")};

QString randomText(int maxLength)
{
    // The zero inside the literal is meant to be drawn, while the terminating zero is cut off by
    // the "- 1" below. The set mixes INI syntax, line breaks, non-Latin-1 characters, a byte order
    // mark and a lone surrogate.
    static const char16_t alphabet[] = u"abcXYZ019 =[];\\\r\n\t\0äöüß€\xFEFF\xD800\xFFFF-+_.";
    const int length = int(gRandom.bounded(maxLength + 1));
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar(alphabet[gRandom.bounded(int(std::size(alphabet) - 1))]));
    return text;
}

QString pick(const QStringList& list)
{
    // One pick in four is random text, which may be empty or hold characters that no name can
    // carry. The list must not be empty, because at() needs a valid index.
    return gRandom.bounded(4) == 0 ? randomText(8) : list.at(int(gRandom.bounded(int(list.size()))));
}

QByteArray seedFile()
{
    QString text;
    const int sections = int(gRandom.bounded(5));
    for (int s = 0; s < sections; ++s) {
        text += QStringLiteral("[%1]\r\n").arg(pick(kSections));
        const int values = int(gRandom.bounded(5));
        for (int v = 0; v < values; ++v)
            text += pick(kNames) + u'=' + randomText(12) + QStringLiteral("\r\n");
        if (gRandom.bounded(3) == 0)
            text += QStringLiteral("; Kommentar\r\n\r\n");
    }
    // The same text is stored in one of five ways: UTF-16 and UTF-8, each with and without a mark,
    // or Latin-1. Latin-1 cannot hold characters such as the euro sign, but that loss does not
    // matter: the checks compare with what the reader reported before the write, not with this
    // text.
    switch (gRandom.bounded(5)) {
    case 0:
        return utf16le(text, true);
    case 1:
        return utf16le(text, false);
    case 2:
        return text.toUtf8();
    case 3:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    default:
        return text.toLatin1();
    }
}

QByteArray mutate(QByteArray bytes)
{
    const int edits = int(gRandom.bounded(6));
    for (int i = 0; i < edits; ++i) {
        // The position lies inside the data, or is 0 when there is none. Truncating therefore
        // drops at least one byte of non-empty data, and a later insertion can still grow an
        // emptied array. With zero edits, one case in six, the input stays intact.
        const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(gRandom.bounded(int(bytes.size())));
        switch (gRandom.bounded(4)) {
        case 0:
            if (!bytes.isEmpty())
                bytes[at] = static_cast<char>(gRandom.bounded(256));
            break;
        case 1:
            bytes.insert(at, static_cast<char>(gRandom.bounded(256)));
            break;
        case 2:
            if (!bytes.isEmpty())
                bytes.remove(at, 1 + qsizetype(gRandom.bounded(4)));
            break;
        default:
            bytes.truncate(at);
            break;
        }
    }
    return bytes;
}

// Every value readable under the known and the written sections, by section and lower-case name.
using Snapshot = std::map<std::pair<QString, QString>, QString>;

Snapshot snapshot(TStdRegistry& reg, const QStringList& sections)
{
    Snapshot values;
    for (const QString& section : sections) {
        // Opening without creating keeps the snapshot from adding sections itself. It does move
        // the reader to other keys, so settingsRound has to open its target after the first
        // snapshot and before writing.
        if (!reg.OpenKey(section, false))
            continue;
        QStringList names;
        reg.GetValueNames(names);
        for (const QString& name : names)
            values[{section.trimmed().toLower(), name.toLower()}] =
                reg.ReadStringDef(name, QStringLiteral("<none>"));
    }
    return values;
}

void settingsRound(const QString& path)
{
    const QByteArray input = mutate(seedFile());
    {
        // The inner block closes the file, and so flushes it, before the registry object is
        // created on the same path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            fail("fixture", input, QStringLiteral("cannot write %1").arg(path));
    }
    const QString section = pick(kSections);
    const QString name = pick(kNames);
    const QString value = randomText(16);
    QStringList sections = kSections;
    sections << section;

    TStdRegistry reg(path);
    const Snapshot before = snapshot(reg, sections);
    // Names and sections are trimmed before anything else.
    const QString ident = name.trimmed();
    // Tells which names can come back from an INI line. " x " counts as "x", but for a name "a=b"
    // the line "a=b=5" would not show where the name ends, and a leading ';' or '[' would make the
    // line look like a comment or a section.
    const bool storable = TIniFile::IsStorableSection(section) && !ident.isEmpty() && !ident.contains(u'=') &&
                          !ident.contains(u'\r') && !ident.contains(u'\n') && !ident.startsWith(u';') &&
                          !ident.startsWith(u'[');
    // Refusing a section is an error only if it is storable. Otherwise the write below is still
    // attempted, and must then change nothing.
    if (!reg.OpenKey(section, true) && TIniFile::IsStorableSection(section))
        fail("open key", input, section);
    reg.WriteString(name, value);

    if (storable) {
        QString expected = value;
        // Each line break character becomes its own space, so "a\r\nb" is expected back as "a",
        // two spaces and "b". Trimming comes afterwards, so breaks at either end vanish.
        expected.replace(u'\r', u' ').replace(u'\n', u' ');
        if (reg.ReadStringDef(name, QStringLiteral("<none>")) != expected.trimmed())
            fail("a written value reads back", input,
                 QStringLiteral("[%1] %2 = '%3', read '%4'")
                     .arg(section, name, expected.trimmed(),
                          reg.ReadStringDef(name, QStringLiteral("<none>"))));
    }
    Snapshot after = snapshot(reg, sections);
    if (storable) {
        // This key must be built just as snapshot builds its keys, or the erase would miss and the
        // written value itself would be reported as a foreign change. It is removed from both
        // sides because it may be new or may replace an old value.
        const std::pair<QString, QString> written{section.trimmed().toLower(), name.trimmed().toLower()};
        after.erase(written);
        Snapshot expected = before;
        expected.erase(written);
        if (after != expected)
            fail("other values stay unchanged", input,
                 QStringLiteral("after writing [%1] %2").arg(section, name));
    } else if (after != before) {
        fail("an unstorable name changes nothing", input, QStringLiteral("[%1] %2").arg(section, name));
    }
}

void idListRound()
{
    QList<qint32> ids;
    const int count = int(gRandom.bounded(20));
    // A third of the IDs span all 32 bits, including negative ones; the rest stay below 500, where
    // repeated and closely spaced values are likelier. The count may be 0, so the empty list is
    // covered too.
    for (int i = 0; i < count; ++i)
        ids.append(gRandom.bounded(3) == 0 ? qint32(gRandom.generate()) : qint32(gRandom.bounded(500)));
    const QByteArray encoded = Yeno::IDList::Encode(ids);
    if (Yeno::IDList::Decode(encoded) != ids)
        fail("an ID list survives the round trip", encoded, {});

    // Damaged bytes either decode to a list that itself survives the round trip, or are refused.
    const QByteArray damaged = mutate(encoded);
    // EConvertError is the one accepted way to refuse damaged bytes; another exception type would
    // escape and end the program. The lists are compared rather than the bytes, since damaged
    // input need not be what Encode would produce for the same list.
    try {
        const QList<qint32> decoded = Yeno::IDList::Decode(damaged);
        if (Yeno::IDList::Decode(Yeno::IDList::Encode(decoded)) != decoded)
            fail("a decoded list survives the round trip", damaged, {});
    } catch (const EConvertError&) {
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Text that is not a number gives 0 seconds, and the loop then runs no round at all.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 3;
    // The clock value is cut to 32 bits. The seed is printed before the first round, so passing it
    // as the second argument repeats the same sequence; the time limit only decides how far it
    // gets.
    const quint32 seed =
        argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : quint32(QDateTime::currentMSecsSinceEpoch());
    gRandom.seed(seed);
    std::printf("seed %u, %d s\n", seed, seconds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    QElapsedTimer timer;
    timer.start();
    qint64 rounds = 0;
    while (timer.elapsed() < qint64(seconds) * 1000) {
        settingsRound(path);
        // The list check touches no file, so ten are run for each settings round. The final count
        // refers to the outer loop.
        for (int i = 0; i < 10; ++i)
            idListRound();
        ++rounds;
    }
    std::printf("%lld rounds, no rule broken\n", static_cast<long long>(rounds));
    return 0;
}
