/*
 * Splits a day number into whole days and milliseconds for the way to Qt types, and joins the two
 * for the way back.
 */
#include "platform/datetimecodec.h"

#include <QVariant>
#include <cmath>

namespace Yeno::DateTimeCodec {

namespace {
constexpr qint64 kMsPerDay = 86400000;
}

QDate Epoch()
{
    return QDate(1899, 12, 30);
}

TDateTime FromDate(const QDate& date)
{
    // An invalid date gives 0, the same number as the epoch itself.
    return date.isValid() ? static_cast<double>(Epoch().daysTo(date)) : 0.0;
}

TDateTime FromTime(const QTime& time)
{
    return time.isValid() ? static_cast<double>(time.msecsSinceStartOfDay()) / kMsPerDay : 0.0;
}

TDateTime FromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const double day = FromDate(dateTime.date());
    const double fraction = FromTime(dateTime.time());
    // 29 December 1899, 06:00 is day -1 with fraction 0.25, stored as -1.25. Adding would give
    // -0.75, which reads back as 30 December, 18:00.
    return day < 0 ? day - fraction : day + fraction;
}

namespace {
// Whole days and milliseconds of the day, with a fraction that rounds up to a whole
// day carried into the day.
void split(TDateTime value, qint64& days, qint64& ms)
{
    double whole = 0;
    const double fraction = std::modf(value, &whole);
    days = static_cast<qint64>(whole);
    ms = std::llround(std::fabs(fraction) * kMsPerDay);
    // 1.9999999999 rounds to 86400000 ms, which is no valid time of day; it becomes day 2, 00:00.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += value < 0 ? -1 : 1;
    }
}
} // namespace

QDate ToDate(TDateTime value)
{
    qint64 days = 0, ms = 0;
    split(value, days, ms);
    return Epoch().addDays(days);
}

QTime ToTime(TDateTime value)
{
    qint64 days = 0, ms = 0;
    split(value, days, ms);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime ToDateTime(TDateTime value)
{
    return QDateTime(ToDate(value), ToTime(value));
}

QDate DateOf(const QVariant& value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    // Null needs its own test, since a Null of a numeric type can convert to 0 and would show as
    // the epoch.
    return value.isNull() || !ok ? QDate() : ToDate(d);
}

QTime TimeOf(const QVariant& value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    return value.isNull() || !ok ? QTime() : ToTime(d);
}

} // namespace Yeno::DateTimeCodec
