/*
 * Maps the days of a month onto a grid of seven columns and adds up the time booked per day.
 * SetDate fixes the offset between cell and day that DayAt, ColumnOf and RowOf share, so it has to
 * run before appointments are added. AddTermin then spreads an appointment over its days, and Sum
 * and SumText hand out the totals.
 */
#include "calendar/monthlayout.h"

#include <algorithm>
#include <cmath>

using namespace Yeno::DateTimeCodec;

void TMonthLayout::SetDate(const QDate& date)
{
    FDate = date;
    FDateDay = date.day();
    // Weekday of the 1st counted from Monday = 1 .. Saturday = 6, Sunday = 0.
    const int c = QDate(date.year(), date.month(), 1).dayOfWeek() % 7;
    // In the first week, column plus offset is the day. A month starting on Wednesday has c = 3
    // and offset -1, so column 2 shows day 1.
    FMonthOffSet = c == 0 ? -5 : 2 - c;
    Clear();
}

QDate TMonthLayout::FirstDate() const
{
    return QDate(FDate.year(), FDate.month(), 1);
}

QDate TMonthLayout::LastDate() const
{
    return QDate(FDate.year(), FDate.month(), FDate.daysInMonth());
}

int TMonthLayout::DayAt(int col, int row) const
{
    const int day = col + 7 * (row - FixedRows) + FMonthOffSet;
    return day >= 1 && day <= FDate.daysInMonth() ? day : 0;
}

void TMonthLayout::AddTermin(const TEinzelterminData& data)
{
    if (!FDate.isValid())
        return;
    ++FCount;
    const double monthFirst = FromDate(FirstDate());
    const double monthLast = FromDate(LastDate());
    const double beginDay = std::floor(data.BeginnDatum);
    double endDay = std::floor(data.EndDatum);
    double endTime = data.EndUhrzeit;
    // An appointment ending before it begins (old files) books nothing.
    if (endDay < beginDay || (endDay == beginDay && endTime < data.BeginnUhrzeit)) {
        endDay = beginDay;
        endTime = data.BeginnUhrzeit;
    }
    const double from = std::max(beginDay, monthFirst);
    const double to = std::min(endDay, monthLast);
    for (double day = from; day <= to; day += 1) {
        // From 18:00 to 06:00 the next day gives 0.25 on both days; a full day between counts 1.0.
        const double share = (day == endDay ? endTime : 1.0) - (day == beginDay ? data.BeginnUhrzeit : 0.0);
        const int d = int(day - monthFirst) + 1;
        FSums[std::size_t(RowOf(d) * Columns + ColumnOf(d))] += std::max(0.0, share);
    }
}

void TMonthLayout::Clear()
{
    FSums.fill(0);
    FCount = 0;
}

double TMonthLayout::Sum(int col, int row) const
{
    if (col < 0 || col >= Columns || row < 0 || row >= Rows)
        return 0;
    return FSums[std::size_t(row * Columns + col)];
}

QString TMonthLayout::SumText(double days)
{
    const long minutes = std::lround(days * 24 * 60);
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
