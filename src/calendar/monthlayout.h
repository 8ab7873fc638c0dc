#pragma once

// The arithmetic of the month view, without a widget: which day each cell shows and how
// much time is booked on it.

#include "data/records.h"

#include <QDate>
#include <array>

class TMonthLayout {
public:
    static constexpr int FixedRows = 2;
    static constexpr int Rows = 8;
    static constexpr int Columns = 7;

    // Shows Date's month and drops the sums.
    void SetDate(const QDate& date);
    QDate Date() const { return FDate; }
    // Selects another day of the month shown, keeping the sums.
    void SetDay(int day)
    {
        FDate = QDate(FDate.year(), FDate.month(), day);
        FDateDay = day;
    }
    int DateDay() const { return FDateDay; }
    int MonthOffSet() const { return FMonthOffSet; }
    QDate FirstDate() const;
    QDate LastDate() const;

    // The day of month in column Col (Monday 0) of row Row (2 .. 7); 0 for an empty cell.
    int DayAt(int col, int row) const;
    int ColumnOf(int day) const { return (day - FMonthOffSet) % 7; }
    int RowOf(int day) const { return (day - FMonthOffSet) / 7 + FixedRows; }

    void AddTermin(const TEinzelterminData& data);
    void Clear();
    // The appointments added since the last Clear.
    int Count() const { return FCount; }
    // Booked time of the cell in days; 0 when nothing is booked.
    double Sum(int col, int row) const;
    // Hours and minutes of a booked time ("26:30").
    static QString SumText(double days);

private:
    QDate FDate;
    int FDateDay = 0;
    int FMonthOffSet = 1;
    int FCount = 0;
    std::array<double, Columns * Rows> FSums{};
};
