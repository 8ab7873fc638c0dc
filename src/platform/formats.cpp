/*
 * Turns numbers, dates and times into text and back by locale and format pattern. Both number
 * formatters take their digits from roundedDigits, so they round alike, and both decide on the
 * minus sign only after rounding. FormatFloat picks a section of the pattern and formatSection
 * reads it and fills it in. The parsers trim the text first and report failure through ok or an
 * invalid date or time. Typed two-digit years depend on the program's clock.
 */
#include "platform/formats.h"

#include "platform/clock.h"

#include <cmath>
#include <cstdio>

namespace Yeno {

namespace {

// The decimal digits of |value| rounded to `decimals` places, ties away from zero.
// The value is first taken to 15 significant digits (what a double holds reliably),
// so 2.675 rounds as the 2.675 the user typed, not as its binary neighbour.
void roundedDigits(double value, int decimals, QString& integerPart, QString& fractionPart)
{
    // Zero, infinity, NaN and values too small to round up all keep these zeros.
    integerPart = QStringLiteral("0");
    fractionPart = QString(decimals, QLatin1Char('0'));
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || !std::isfinite(magnitude))
        return;
    char buffer[64];
    // One digit before the point and 14 after make 15. 2.675 gives 2.67500000000000e+00, so the
    // digits are 267500000000000 and the exponent is 0; with two decimals keep is 3, 267 is kept
    // and the next digit, 5, rounds it to 268, which splits into 2 and 68.
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
    const QString text = QString::fromLatin1(buffer);
    const int ePos = text.indexOf(QLatin1Char('e'));
    QString digits = text.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = text.mid(ePos + 1).toInt();
    // digits d1 d2 ... = d1.d2... * 10^exponent; keep the digits down to 10^-decimals.
    const int keep = exponent + 1 + decimals;
    // The value is below a tenth of the last place, so it cannot round up: 0.004 to one decimal
    // has keep -1. With keep 0 it still can: 0.06 keeps no digit, the 6 carries a 1, and the
    // result is 0.1.
    if (keep < 0)
        return;
    QString kept;
    if (keep >= digits.size()) {
        // Places beyond the 15 digits are filled with zeros, not with the double's binary
        // remainder.
        kept = digits + QString(keep - digits.size(), QLatin1Char('0'));
    } else {
        kept = digits.left(keep);
        if (digits.at(keep) >= QLatin1Char('5')) {
            int i = kept.size() - 1;
            // The carry runs left through the nines. If it passes the first digit the number grows
            // by one: 9.996 to two decimals goes from 999 to 000 to 1000, that is 10.00.
            for (; i >= 0; --i) {
                if (kept[i] == QLatin1Char('9')) {
                    kept[i] = QLatin1Char('0');
                } else {
                    kept[i] = QChar(kept[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0)
                kept.prepend(QLatin1Char('1'));
        }
    }
    // Leaves at least one digit for the integer part: 0.05 to two decimals keeps 5, which becomes
    // 005 and splits into 0 and 05.
    if (kept.size() < decimals + 1)
        kept = QString(decimals + 1 - kept.size(), QLatin1Char('0')) + kept;
    integerPart = kept.left(kept.size() - decimals);
    fractionPart = kept.right(decimals);
    while (integerPart.size() > 1 && integerPart.startsWith(QLatin1Char('0')))
        integerPart.remove(0, 1);
}

QString grouped(const QString& integerPart, const QLocale& locale)
{
    QString out;
    const QString separator = locale.groupSeparator();
    for (int i = 0; i < integerPart.size(); ++i) {
        // Counts the digits still to come, so 1234567 is split before the 2 and the 5. The test
        // for i > 0 prevents a leading separator in 123.
        if (i > 0 && (integerPart.size() - i) % 3 == 0)
            out += separator;
        out += integerPart[i];
    }
    return out;
}

// Works on the rounded digits, which is how -0.004 to two decimals loses its minus sign. Empty
// parts count as zero.
bool isZero(const QString& integerPart, const QString& fractionPart)
{
    for (const QChar c : QString(integerPart + fractionPart))
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// Splits a format into its sections, keeping quoted text intact.
QStringList sections(const QString& format)
{
    // The quotes stay in the sections because formatSection needs them to tell text from pattern.
    // The result has at least one entry, and empty sections are kept so that positions hold.
    QStringList result;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            result.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    result.append(current);
    return result;
}

// Reads the section once to collect counts and text, then builds the number. In an English locale
// #,##0.00 gives grouping, one required integer digit and two required decimals, so 1234.5 becomes
// 1,234.50. Text in front of the number that contains 0, #, a point or a comma must be quoted, or
// it is taken as pattern.
QString formatSection(const QString& section, double magnitude, bool negativeSign, const QLocale& locale)
{
    // Literal text outside the number pattern, the pattern's digit counts and flags.
    QString prefix, suffix;
    int minInteger = 0, minDecimals = 0, maxDecimals = 0;
    bool thousands = false, inFraction = false, seenDigit = false, patternDone = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenDigit ? suffix : prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            // Quoted text before the first digit leaves the pattern open, so the number can still
            // follow; after a digit it closes it.
            if (seenDigit)
                patternDone = true;
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#');
        if (!patternDone && (placeholder || c == QLatin1Char('.') || c == QLatin1Char(','))) {
            if (c == QLatin1Char(',')) {
                thousands = true;
            } else if (c == QLatin1Char('.')) {
                inFraction = true;
            } else if (inFraction) {
                ++maxDecimals;
                // A 0 makes all decimals up to its place required: 0.0# needs one and allows two,
                // .#0 needs two.
                if (c == QLatin1Char('0'))
                    minDecimals = maxDecimals;
            } else if (c == QLatin1Char('0')) {
                ++minInteger;
            }
            seenDigit = seenDigit || placeholder || c == QLatin1Char('.');
            continue;
        }
        // The first other character after the number ends the pattern, so a later 0 or # is plain
        // suffix text.
        if (seenDigit)
            patternDone = true;
        (seenDigit ? suffix : prefix) += c;
    }
    // A section of text alone shows just that text, without number or sign.
    if (!seenDigit)
        return prefix + suffix;

    QString integerPart, fractionPart;
    roundedDigits(magnitude, maxDecimals, integerPart, fractionPart);
    // Optional decimals lose their trailing zeros: with 0.0# the value 1.5 is rounded to 1.50 and
    // shown as 1.5.
    while (fractionPart.size() > minDecimals && fractionPart.endsWith(QLatin1Char('0')))
        fractionPart.chop(1);
    // Without a required integer digit 0.5 shows as .5 under #.##, and zero shows no digits at all
    // under #.
    if (integerPart == QLatin1String("0") && minInteger == 0)
        integerPart.clear();
    // Must come before grouping so that the added zeros are grouped too: 7 under 0,000 gives 0007,
    // then 0,007 in an English locale.
    while (integerPart.size() < minInteger)
        integerPart.prepend(QLatin1Char('0'));
    QString number = thousands ? grouped(integerPart, locale) : integerPart;
    if (!fractionPart.isEmpty())
        number += locale.decimalPoint() + fractionPart;
    // The sign stands between prefix and digits, so -5 with a quoted EUR prefix reads EUR -5.
    const bool showSign = negativeSign && !isZero(integerPart, fractionPart);
    return prefix + (showSign ? locale.negativeSign() : QString()) + number + suffix;
}

int twoDigitYear(int yy)
{
    // Places 0 to 99 in the hundred years from 49 before to 50 after the current one. In 2025, 75
    // gives 2075, while 80 gives 2080, which is too late and becomes 1980; in 2060, 5 gives 2005
    // and becomes 2105.
    const int thisYear = Clock::Today().year();
    int year = (thisYear / 100) * 100 + yy;
    if (year > thisYear + 50)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return year;
}

} // namespace

QString FormatFloat(const QString& format, double value, const QLocale& locale)
{
    if (format.isEmpty())
        return locale.toString(value, 'g', 15);
    const QStringList parts = sections(format);
    // Tests the exact value, not the rounded one: 0.001 under a two-decimal pattern uses the first
    // section and shows 0.00, not the zero text.
    if (parts.size() >= 3 && !parts[2].isEmpty() && value == 0.0)
        return formatSection(parts[2], 0.0, false, locale);
    // The negative section gets no minus sign and must mark the value itself: 0.00;(0.00) shows -5
    // as (5.00). If it is empty, the first section is used, with a sign.
    if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty())
        return formatSection(parts[1], std::fabs(value), false, locale);
    return formatSection(parts[0], std::fabs(value), value < 0, locale);
}

// Does no grouping: 1234.5 with two decimals is 1234,50 in a German locale.
QString FormatFixed(double value, int decimals, const QLocale& locale)
{
    QString integerPart, fractionPart;
    roundedDigits(value, decimals, integerPart, fractionPart);
    QString text = integerPart;
    if (decimals > 0)
        text += locale.decimalPoint() + fractionPart;
    if (value < 0 && !isZero(integerPart, fractionPart))
        text.prepend(locale.negativeSign());
    return text;
}

double ParseFloat(const QString& text, bool* ok, const QLocale& locale)
{
    bool valid = false;
    double value = locale.toDouble(text.trimmed(), &valid);
    // Text that Qt reads as infinity or NaN is refused as well. A failure returns 0.0, so only ok
    // tells it from a typed zero.
    if (!valid || !std::isfinite(value)) {
        valid = false;
        value = 0.0;
    }
    if (ok)
        *ok = valid;
    return value;
}

int ParseInteger(const QString& text, bool* ok, const QLocale& locale)
{
    bool valid = false;
    // A number outside the range of int fails like any other bad text and gives 0.
    const int value = locale.toInt(text.trimmed(), &valid);
    if (ok)
        *ok = valid;
    return valid ? value : 0;
}

QLocale ProgramLocale(const QLocale& system)
{
    // The C locale stands for no regional setting, so German formats, with a decimal comma, take
    // its place.
    if (system.language() == QLocale::C)
        return QLocale(QLocale::German, QLocale::Germany);
    return system;
}

QString ShortDate(const QDate& date, const QLocale& locale)
{
    return date.isValid() ? locale.toString(date, QLocale::ShortFormat) : QString();
}

QString ShortTime(const QTime& time, const QLocale& locale)
{
    return time.isValid() ? locale.toString(time, QLocale::ShortFormat) : QString();
}

QDate ParseDate(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    // The short format may have a two- or four-digit year; accept either when typed.
    QString longYear = shortFormat;
    // The check keeps a four-digit year from being doubled. dd.MM.yy gives dd.MM.yyyy here and
    // dd.MM.yy again below.
    if (!longYear.contains(QLatin1String("yyyy")))
        longYear.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString shortYear = longYear;
    shortYear.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    QDate date = locale.toDate(trimmed, longYear);
    // The shortest date with a full year, such as 1.2.2024, has eight characters; anything shorter
    // goes on to the two-digit reading.
    if (date.isValid() && trimmed.size() >= 8)
        return date;
    date = locale.toDate(trimmed, shortYear);
    // Qt's choice of century is thrown away: only the last two digits count, and twoDigitYear
    // places them near the current year.
    if (date.isValid())
        return QDate(twoDigitYear(date.year() % 100), date.month(), date.day());
    date = locale.toDate(trimmed, QLocale::LongFormat);
    return date;
}

QTime ParseTime(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // The locale's own formats go first; the fixed ones let 14:30 be typed even where the locale
    // uses a 12-hour clock.
    for (const QString& format :
         {locale.timeFormat(QLocale::ShortFormat), locale.timeFormat(QLocale::LongFormat),
          QStringLiteral("H:mm"), QStringLiteral("H:mm:ss")}) {
        const QTime time = locale.toTime(trimmed, format);
        if (time.isValid())
            return time;
    }
    return {};
}

QString FormatDateTime(const QString& format, const QDateTime& moment, const QLocale& locale)
{
    QString out;
    const QDate date = moment.date();
    const QTime time = moment.time();
    bool afterHour = false;
    // The first character that is not a letter in the locale's short format, so dd.MM.yy gives a
    // point, which then replaces each unquoted / in the pattern.
    const QString dateSeparator = [&] {
        const QString f = locale.dateFormat(QLocale::ShortFormat);
        for (const QChar c : f)
            if (!c.isLetter())
                return QString(c);
        return QStringLiteral("/");
    }();
    const QString timeSeparator = [&] {
        const QString f = locale.timeFormat(QLocale::ShortFormat);
        for (const QChar c : f)
            if (!c.isLetter())
                return QString(c);
        return QStringLiteral(":");
    }();
    // Pattern letters are matched without regard to case, while literal text is copied from format
    // and keeps its own.
    const QString lower = format.toLower();
    int i = 0;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < lower.size() && lower[i + n] == c)
            ++n;
        return n;
    };
    while (i < format.size()) {
        const QChar c = lower[i];
        if (format[i] == QLatin1Char('"') || format[i] == QLatin1Char('\'')) {
            // A quote without a partner takes the rest of the format as text.
            const int end = format.indexOf(format[i], i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        // Letters are taken as a run whose length picks the form; other characters go one at a
        // time, so each separator is replaced separately.
        const int n = c.isLetter() ? run(c) : 1;
        if (c == QLatin1Char('d')) {
            out += n == 1   ? QString::number(date.day())
                   : n == 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))
                   : n == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                            : locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
        } else if (c == QLatin1Char('m')) {
            // After an hour, m or mm means minutes, once: in hh:mm dd.mm.yyyy the first mm is the
            // minute and the second the month. Longer runs are month names even after an hour, and
            // n is the minute anywhere.
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute())
                              : QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
                afterHour = false;
            } else {
                out += n == 1   ? QString::number(date.month())
                       : n == 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))
                       : n == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                                : locale.monthName(date.month(), QLocale::LongFormat);
            }
        } else if (c == QLatin1Char('y')) {
            out += n <= 2 ? QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'))
                          : QString::number(date.year());
        } else if (c == QLatin1Char('h')) {
            out += n == 1 ? QString::number(time.hour())
                          : QStringLiteral("%1").arg(time.hour(), 2, 10, QLatin1Char('0'));
            afterHour = true;
        } else if (c == QLatin1Char('n')) {
            out += n == 1 ? QString::number(time.minute())
                          : QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
        } else if (c == QLatin1Char('s')) {
            out += n == 1 ? QString::number(time.second())
                          : QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0'));
        } else if (c == QLatin1Char('/')) {
            out += dateSeparator;
        } else if (c == QLatin1Char(':')) {
            out += timeSeparator;
        } else {
            // Other characters pass through unchanged, so text containing d, m, y, h, n or s must
            // be quoted.
            out += QString(format.mid(i, n));
        }
        i += n;
    }
    return out;
}

} // namespace Yeno
