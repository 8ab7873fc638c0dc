#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

// Number and date texts as the user sees them: the user's decimal and thousands
// separators (the default QLocale), a tie rounded away from zero on the last digit.
namespace Yeno {

// A number by a picture format of '0' (digit), '#' (optional digit), '.' (decimal
// separator), ',' (thousands separators wanted), quoted or other literal text around
// the number, and up to three sections "positive;negative;zero". "#,##0.00",
// "#,##0.0" and "0.,00" are the program's formats.
QString FormatFloat(const QString& format, double value, const QLocale& locale = QLocale());
// "%0.<decimals>f": fixed decimals, the locale's decimal separator, no grouping.
QString FormatFixed(double value, int decimals, const QLocale& locale = QLocale());

// Typed numbers in the user's notation; ok is false for anything that is not one
// (an empty text included).
double ParseFloat(const QString& text, bool* ok, const QLocale& locale = QLocale());
int ParseInteger(const QString& text, bool* ok, const QLocale& locale = QLocale());

// The locale's short date and short time texts.
QString ShortDate(const QDate& date, const QLocale& locale = QLocale());
QString ShortTime(const QTime& time, const QLocale& locale = QLocale());
// A typed date or time in the locale's short (or long) format; invalid when it is none.
// Two-digit years fall within 50 years of today.
QDate ParseDate(const QString& text, const QLocale& locale = QLocale());
QTime ParseTime(const QString& text, const QLocale& locale = QLocale());

// A moment by a format of the letters d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn
// s ss (m after h means minutes), '/' the locale's date separator, ':' its time
// separator, quoted literal text. "dd/mm/yy" is the positions' date format.
QString FormatDateTime(const QString& format, const QDateTime& moment, const QLocale& locale = QLocale());

// The locale the program works in: the user's, or German (Germany) on a machine that names
// none (the "C" locale of a fresh installation), where a German program would otherwise
// show English dates and decimal points.
QLocale ProgramLocale(const QLocale& system = QLocale::system());

} // namespace Yeno
