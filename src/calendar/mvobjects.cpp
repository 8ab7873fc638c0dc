/*
 * Draws a month as a grid of day cells with the booked hours in them and marks the selected day.
 * Dates and sums live in FMonth; the view sets up the grid, passes appointments on and asks the
 * layout back while painting cell by cell. The layout needs a valid date first, from SetupGrid or
 * SetDate, as it drops appointments without one.
 */
#include "calendar/mvobjects.h"

#include "platform/clock.h"

#include <QLocale>
#include <QPainter>

TMVObjects::TMVObjects(TTimerGrid* grid, QObject* owner) : TTimerObjects(grid, owner)
{
    setObjectName(QStringLiteral("MVObjects"));
}

// Detaches only while the grid still names this object as its view, so that a view which has taken
// its place stays attached.
TMVObjects::~TMVObjects()
{
    if (FTimerGrid && FTimerGrid->AttachedView == this)
        Detach();
}

bool TMVObjects::Accepts(TTermineStates view) const
{
    return view == vsInvalid || view == vsMonthly;
}

void TMVObjects::SetupGrid()
{
    TTimerGrid& grid = *FTimerGrid;
    grid.SetColCount(TMonthLayout::Columns);
    grid.SetRowCount(TMonthLayout::Rows);
    grid.SetFixedCols(0);
    grid.SetFixedRows(TMonthLayout::FixedRows);
    grid.SetVerticalScrollBar(false);
    grid.ResetSizes();
    ReadScale();
    ApplyScale();
    grid.SetTopRow(TMonthLayout::FixedRows);
    // A view without a date opens on today. Handing the date to the layout also clears its sums,
    // so appointments have to be added after this setup.
    if (!FDate.isValid())
        FDate = Yeno::Clock::Today();
    FMonth.SetDate(FDate);
}

void TMVObjects::ApplyScale()
{
    FTimerGrid->SetRowHeight(0, Scaled(TTimerGrid::DefaultRowHeight));
    FTimerGrid->SetRowHeight(1, 2 * Scaled(TTimerGrid::DefaultRowHeight));
}

void TMVObjects::SetDate(const QDate& date)
{
    if (date == FDate)
        return;
    // From the 3rd to the 17th of a month only the highlight moves; from 31 January to 1 February
    // the offset and the sums start afresh.
    const bool otherMonth = !FDate.isValid() || date.year() != FDate.year() || date.month() != FDate.month();
    FDate = date;
    if (otherMonth) {
        // The sums belong to the month shown; the window loads the new month's appointments.
        FMonth.SetDate(date);
    } else {
        FMonth.SetDay(date.day());
    }
    if (FTimerGrid)
        FTimerGrid->viewport()->update();
}

void TMVObjects::AddTermin(const TEinzelterminData& data)
{
    FMonth.AddTermin(data);
}

void TMVObjects::ClearData()
{
    FMonth.Clear();
}

void TMVObjects::CellText(int col, int row, QString& text) const
{
    const QLocale locale;
    text.clear();
    // The title belongs to column 3, the middle of the seven; the other columns of row 0 give an
    // empty text.
    if (row == 0 && col == 3)
        text = locale.standaloneMonthName(FDate.month(), QLocale::LongFormat) + QLatin1Char(' ') +
               QString::number(FDate.year());
    else if (row == 1)
        text = locale.dayName(col + 1, QLocale::ShortFormat);
    else if (row >= TMonthLayout::FixedRows) {
        const int day = FMonth.DayAt(col, row);
        if (day)
            text = QString::number(day);
    }
}

void TMVObjects::DrawCell(QPainter& painter, int col, int row, const QRect& rect)
{
    const QColor grey(128, 128, 128);
    QString text;
    if (row == 0) {
        painter.fillRect(rect, QColor(240, 240, 240));
        // The month's name is centred over the whole first row; each cell draws its part.
        QRect band(0, rect.top(), FTimerGrid->GridWidth(), rect.height());
        CellText(3, 0, text);
        painter.setPen(Qt::black);
        painter.setFont(ScaledFont(QStringLiteral("Tahoma"), 8, false));
        painter.drawText(band, Qt::AlignCenter, text);
        return;
    }
    painter.fillRect(rect, Qt::white);
    painter.setPen(grey);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    CellText(col, row, text);
    if (row == 1) {
        painter.setPen(Qt::black);
        painter.setFont(ScaledFont(QStringLiteral("Bookman Old Style"), 12, true));
        painter.drawText(rect, Qt::AlignCenter, text);
        return;
    }
    const int day = FMonth.DayAt(col, row);
    if (!day)
        return;
    // The fill leaves out the last pixel at the right and bottom, where the grid lines were just
    // drawn, and comes before the number and the sum so that it does not cover them.
    if (day == FMonth.DateDay())
        painter.fillRect(rect.adjusted(0, 0, -1, -1), QColor(212, 212, 212));
    painter.setFont(ScaledFont(QStringLiteral("Tahoma"), 8, true));
    painter.setPen(QColor(128, 128, 255));
    painter.drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignRight | Qt::AlignTop, text);
    const double sum = FMonth.Sum(col, row);
    if (sum > 0) {
        painter.setPen(QColor(255, 0, 128));
        painter.drawText(rect, Qt::AlignCenter, TMonthLayout::SumText(sum));
    }
}

void TMVObjects::MouseMove(Qt::MouseButtons, const QPoint&)
{
    if (FTimerGrid)
        FTimerGrid->unsetCursor();
}

void TMVObjects::Resize(const QWidget* panel)
{
    if (!FTimerGrid || !panel || FView == vsInvalid)
        return;
    TTimerGrid& grid = *FTimerGrid;
    // Both header rows and 8 pixels come off first, and the six week rows share the rest: a panel
    // of 600 with headers of 20 and 40 gives 532 / 6 = 88. A panel that is too small ends at 0
    // through the max below.
    const int height = (panel->height() - grid.RowHeight(0) - 8 - grid.RowHeight(1)) / 6;
    for (int row = TMonthLayout::FixedRows; row < TMonthLayout::Rows; ++row)
        grid.SetRowHeight(row, std::max(0, height));
    const int width = (panel->width() - 8) / TMonthLayout::Columns;
    for (int col = 0; col < TMonthLayout::Columns; ++col)
        grid.SetColWidth(col, std::max(0, width));
}
