/*
 * Ties the arithmetic of TMonthLayout to the timer grid. Dates and appointments go into FMonth,
 * and texts, sums and the date range are read back from it. Since cells are drawn straight from
 * those sums, nothing has to be arranged or painted over the grid, which is why Arrange,
 * SetupDates and Paint are empty.
 */
#pragma once

// The month view: one cell per day with the time booked on it.

#include "calendar/monthlayout.h"
#include "calendar/timerobjects.h"

class TMVObjects : public TTimerObjects {
    Q_OBJECT
public:
    explicit TMVObjects(TTimerGrid* grid, QObject* owner = nullptr);
    ~TMVObjects() override;

    const TMonthLayout& Layout() const { return FMonth; }
    int DateDay() const { return FMonth.DateDay(); }
    int MonthOffSet() const { return FMonth.MonthOffSet(); }

    void SetDate(const QDate& date) override;
    void AddTermin(const TEinzelterminData& data) override;
    void Arrange() override {}
    void CellText(int col, int row, QString& text) const override;
    void ClearData() override;
    void SetupDates() override {}
    void DrawCell(QPainter& painter, int col, int row, const QRect& rect) override;
    QDate FirstDate() const override { return FMonth.FirstDate(); }
    QDate LastDate() const override { return FMonth.LastDate(); }
    void MouseMove(Qt::MouseButtons buttons, const QPoint& point) override;
    void Paint(QPainter&) override {}
    void Resize(const QWidget* panel) override;

protected:
    bool Accepts(TTermineStates view) const override;
    void SetupGrid() override;
    void ApplyScale() override;

private:
    TMonthLayout FMonth;
};
