/*
 * Turns tab-separated text into a header and rows of values, stopping with an EContentError at the
 * first fault. Bytes are decoded as a whole, then cut into lines; blank lines and comments are
 * dropped, the first line left becomes the header, and later ones are split into fields before
 * their escapes are resolved. Because splitting comes first, a tab or newline inside a value has
 * to be written as an escape.
 */
#include "tsvreader.h"

#include "contenterror.h"

#include <QFile>
#include <QStringDecoder>

namespace Yeno::DataBuilder {

namespace {

// A line of spaces alone counts as blank; a line of tabs is a row of empty fields.
bool IsBlank(const QString& line)
{
    // An empty line never enters the loop and is blank too, which covers the piece after a file's
    // final newline.
    for (const QChar c : line) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

QVariant Unescape(const QString& field, const QString& file, int line)
{
    // Must come before the scan below, which rejects \N. An empty field is not Null: it comes back
    // as an empty string.
    if (field == QLatin1String("\\N"))
        return QVariant();
    if (!field.contains(QLatin1Char('\\')))
        return field;
    QString value;
    value.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c != QLatin1Char('\\')) {
            value.append(c);
            continue;
        }
        if (i + 1 >= field.size())
            throw EContentError(file, line, QStringLiteral("a value ends in a single backslash; write \\\\"));
        // Steps past the escaped character so that it isn't read again: two backslashes followed
        // by n give a backslash and an n, not a newline.
        const QChar next = field[++i];
        switch (next.unicode()) {
        case 't':
            value.append(QLatin1Char('\t'));
            break;
        case 'n':
            value.append(QLatin1Char('\n'));
            break;
        case 'r':
            value.append(QLatin1Char('\r'));
            break;
        case '\\':
            value.append(QLatin1Char('\\'));
            break;
        // Needed for a row whose first value starts with #, since ParseTsv would otherwise skip
        // the line as a comment.
        case '#':
            value.append(QLatin1Char('#'));
            break;
        case 'N':
            throw EContentError(file, line, QStringLiteral("\\N stands for Null only as a whole value"));
        default:
            throw EContentError(file, line, QStringLiteral("unknown escape \\%1").arg(next));
        }
    }
    return value;
}

} // namespace

TTsvFile ParseTsv(const QByteArray& bytes, const QString& displayName)
{
    TTsvFile result;
    result.File = displayName;

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is assigned to a QString, so hasError is meaningful only
    // after this line.
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw EContentError(displayName, 0, QStringLiteral("the file is not UTF-8 text"));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Counted from 1 over all lines, including skipped ones, so that messages match what an
        // editor shows.
        const int lineNumber = int(index) + 1;
        QString line = lines[index];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (IsBlank(line) || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (result.HeaderLine == 0) {
            result.HeaderLine = lineNumber;
            // Column names are taken as written; escapes are resolved only in rows.
            result.Header = fields;
            continue;
        }
        // A trailing tab counts as one more, empty field: under a header of two columns, a row
        // "a", tab, "b", tab has three and is refused.
        if (fields.size() != result.Header.size()) {
            throw EContentError(displayName, lineNumber,
                                QStringLiteral("the row has %1 fields, the header has %2")
                                    .arg(fields.size())
                                    .arg(result.Header.size()));
        }
        TTsvRow row;
        row.Line = lineNumber;
        for (const QString& field : fields)
            row.Fields.append(Unescape(field, displayName, lineNumber));
        result.Rows.append(row);
    }
    // Zero can stand for "no header yet" because line numbers start at 1. A header without rows is
    // accepted and gives an empty Rows list.
    if (result.HeaderLine == 0)
        throw EContentError(displayName, 0, QStringLiteral("the file has no header line"));
    return result;
}

TTsvFile ReadTsv(const QString& path, const QString& displayName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EContentError(displayName, 0,
                            QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    return ParseTsv(file.readAll(), displayName);
}

} // namespace Yeno::DataBuilder
