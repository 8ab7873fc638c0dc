#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Date/time columns hold a day number: days since 30 December 1899, the time of day as
// fraction. This is the one place that converts between day numbers and Qt's types, so
// that statements adding and subtracting day counts and the windows agree.
using TDateTime = double;

namespace Yeno::DateTimeCodec {

// 30 December 1899, day 0.
QDate Epoch();

TDateTime FromDate(const QDate& date);
// The time of day as fraction of a day (0 <= f < 1), to the millisecond.
TDateTime FromTime(const QTime& time);
TDateTime FromDateTime(const QDateTime& dateTime);

// Negative day numbers count days before the epoch; their fraction is still the time
// of day (-1.25 is 29 December 1899, 06:00), as the stored files have it.
QDate ToDate(TDateTime value);
QTime ToTime(TDateTime value);
QDateTime ToDateTime(TDateTime value);

// A column value (REAL, Null or text holding a number) as a date; invalid for Null.
QDate DateOf(const QVariant& value);
QTime TimeOf(const QVariant& value);

} // namespace Yeno::DateTimeCodec
