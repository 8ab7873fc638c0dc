/*
 * Lays out and paints a grid of text cells with fixed leading rows and columns, scrolled by whole
 * rows. The lengths of the width and height vectors are the column and row counts, and the texts
 * lie row by row in one vector. The scroll bar's value is the number of scrollable rows hidden
 * above, so painting, hit tests and cell rectangles start from TopRow. Changes to rows or viewport
 * height go through updateScrollRange, which keeps that value within limits. Paint and mouse
 * events are passed to handlers where set; without a cell handler the grid draws its own texts.
 */
#include "calendar/timergrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

const QColor TTimerGrid::FixedColor(212, 212, 212);

TTimerGrid::TTimerGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("TimerGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without tracking, moves would arrive only while a button is held, and OnMouseMove could not
    // follow the bare pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // There are no rows yet, so this call makes no cells; SetRowCount then creates all 25.
    SetColCount(5);
    SetRowCount(5);
}

// Columns that remain keep their width and new ones get DefaultColWidth, but every text is
// emptied: another column count moves each cell to a different place in the vector. A negative
// count is taken as 0.
void TTimerGrid::SetColCount(int count)
{
    count = std::max(0, count);
    FColWidths.resize(count, DefaultColWidth);
    FCells.fill(QString(), count * RowCount());
    viewport()->update();
}

void TTimerGrid::SetRowCount(int count)
{
    count = std::max(0, count);
    FRowHeights.resize(count, DefaultRowHeight);
    FCells.fill(QString(), ColCount() * count);
    updateScrollRange();
    viewport()->update();
}

// Limited to the columns present at this moment, so the column count has to be set first.
void TTimerGrid::SetFixedCols(int count)
{
    FFixedCols = std::clamp(count, 0, ColCount());
}

void TTimerGrid::SetFixedRows(int count)
{
    FFixedRows = std::clamp(count, 0, RowCount());
    updateScrollRange();
}

int TTimerGrid::ColWidth(int col) const
{
    return col >= 0 && col < ColCount() ? FColWidths[col] : 0;
}

int TTimerGrid::RowHeight(int row) const
{
    return row >= 0 && row < RowCount() ? FRowHeights[row] : 0;
}

void TTimerGrid::SetColWidth(int col, int width)
{
    if (col >= 0 && col < ColCount())
        FColWidths[col] = std::max(0, width);
    viewport()->update();
}

void TTimerGrid::SetRowHeight(int row, int height)
{
    if (row >= 0 && row < RowCount())
        FRowHeights[row] = std::max(0, height);
    updateScrollRange();
    viewport()->update();
}

void TTimerGrid::ResetSizes()
{
    FColWidths.fill(DefaultColWidth);
    FRowHeights.fill(DefaultRowHeight);
    updateScrollRange();
}

void TTimerGrid::SetVerticalScrollBar(bool on)
{
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    updateScrollRange();
}

QString TTimerGrid::Cell(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return {};
    // Row by row: with 5 columns, column 2 of row 3 is entry 3 * 5 + 2 = 17.
    return FCells[row * ColCount() + col];
}

void TTimerGrid::SetCell(int col, int row, const QString& text)
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return;
    FCells[row * ColCount() + col] = text;
    viewport()->update();
}

void TTimerGrid::ClearCells()
{
    FCells.fill(QString());
    viewport()->update();
}

// With 1 fixed row and a scroll value of 3, row 4 is the first one below the fixed row.
int TTimerGrid::TopRow() const
{
    return FFixedRows + verticalScrollBar()->value();
}

// The scroll bar holds the value within its range, so a row near the end may not come all the way
// to the top.
void TTimerGrid::SetTopRow(int row)
{
    verticalScrollBar()->setValue(row - FFixedRows);
}

void TTimerGrid::SetSelection(const QPoint& cell)
{
    FSelection = cell;
    viewport()->update();
}

// Gives the top edge of a row in the viewport, or -1 for a row scrolled away above. With one fixed
// row, all rows 18 high and TopRow at 4, row 6 starts at 18 + 2 * 18 = 54. Rows below the visible
// part still get a position.
int TTimerGrid::rowTop(int row) const
{
    int y = 0;
    if (row < FFixedRows) {
        for (int r = 0; r < row; ++r)
            y += FRowHeights[r];
        return y;
    }
    for (int r = 0; r < FFixedRows; ++r)
        y += FRowHeights[r];
    const int top = TopRow();
    if (row < top)
        return -1;
    for (int r = top; r < row; ++r)
        y += FRowHeights[r];
    return y;
}

QRect TTimerGrid::CellRect(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return {};
    const int y = rowTop(row);
    if (y < 0)
        return {};
    // Columns do not scroll, so the left edge is simply the sum of the widths before it.
    int x = 0;
    for (int c = 0; c < col; ++c)
        x += FColWidths[c];
    return QRect(x, y, FColWidths[col], FRowHeights[row]);
}

QPoint TTimerGrid::MouseCell(const QPoint& point) const
{
    int col = -1;
    // The width is added before the index moves on, so it is that of the column just tested. Right
    // and bottom edges belong to the next cell, and a cell of width 0 is never hit.
    for (int c = 0, x = 0; c < ColCount(); x += FColWidths[c], ++c)
        if (point.x() >= x && point.x() < x + FColWidths[c]) {
            col = c;
            break;
        }
    int row = -1;
    int y = 0;
    for (int r = 0; r < FFixedRows && row < 0; y += FRowHeights[r], ++r)
        if (point.y() >= y && point.y() < y + FRowHeights[r])
            row = r;
    // y goes on from the lower edge of the fixed rows while the row number jumps to TopRow, as on
    // the screen. If a fixed row was hit, the loop does not run.
    for (int r = TopRow(); r < RowCount() && row < 0; y += FRowHeights[r], ++r)
        if (point.y() >= y && point.y() < y + FRowHeights[r])
            row = r;
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

int TTimerGrid::GridHeight() const
{
    return viewport()->height();
}

int TTimerGrid::GridWidth() const
{
    return viewport()->width();
}

// Counts from the last row upward how many fit below the fixed ones. With ten rows of 18, one of
// them fixed, and a viewport 100 high, 82 pixels remain and four rows fit; the range becomes 0 to
// 9 - 4 = 5, and at 5 rows 6 to 9 are shown.
void TTimerGrid::updateScrollRange()
{
    int fixed = 0;
    for (int r = 0; r < FFixedRows && r < RowCount(); ++r)
        fixed += FRowHeights[r];
    // The last scroll position shows the last row at the bottom.
    int rest = viewport()->height() - fixed;
    int shown = 0;
    for (int r = RowCount() - 1; r >= FFixedRows && rest >= FRowHeights[r]; --r) {
        rest -= FRowHeights[r];
        ++shown;
    }
    const int scrolled = RowCount() - FFixedRows;
    verticalScrollBar()->setRange(0, std::max(0, scrolled - shown));
    verticalScrollBar()->setPageStep(std::max(1, shown));
}

void TTimerGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    const int height = viewport()->height();
    for (int row = 0; row < RowCount(); ++row) {
        if (row >= FFixedRows && row < TopRow())
            continue;
        const QRect probe = CellRect(0, row);
        // Rows are visited from top to bottom, so once one starts below the viewport the rest do
        // too.
        if (probe.top() > height)
            break;
        for (int col = 0; col < ColCount(); ++col) {
            const QRect rect = CellRect(col, row);
            if (OnDrawCell) {
                // Saving and restoring keeps the clip, pen and font of one cell from reaching the
                // next.
                painter.save();
                painter.setClipRect(rect);
                OnDrawCell(painter, col, row, rect);
                painter.restore();
            } else {
                painter.fillRect(rect, col < FFixedCols || row < FFixedRows ? FixedColor : QColor(Qt::white));
                painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                 Cell(col, row));
            }
        }
    }
    if (OnPaint)
        OnPaint(painter);
}

void TTimerGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void TTimerGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event->buttons(), event->position().toPoint());
}

void TTimerGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint cell = MouseCell(event->position().toPoint());
    // A point outside the cells gives -1 and fails both comparisons, as the fixed counts are never
    // negative. The selection moves before OnMouseDown runs, so the handler already finds the new
    // cell.
    if (event->button() == Qt::LeftButton && cell.x() >= FFixedCols && cell.y() >= FFixedRows)
        SetSelection(cell);
    if (OnMouseDown)
        OnMouseDown(event->button(), event->position().toPoint());
}

void TTimerGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp)
        OnMouseUp(event->button(), event->position().toPoint());
}

void TTimerGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint cell = MouseCell(event->position().toPoint());
    // MouseCell returns -1 for both coordinates or for neither, so testing one is enough.
    // OnDoubleClick is called outside the cells as well.
    if (cell.x() >= 0)
        Q_EMIT cellDoubleClicked(cell.x(), cell.y());
    if (OnDoubleClick)
        OnDoubleClick(event->position().toPoint());
}
