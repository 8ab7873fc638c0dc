#pragma once

// The calendar's grid: fixed header rows and columns, cells of individual widths and
// heights, a vertical scroll by whole rows, and drawing left entirely to its owner
// (a cell handler, then a paint handler over the whole grid for the appointment boxes).

#include "shell/displayadaptable.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QString>
#include <QVector>
#include <functional>

class QPainter;

class TTimerGrid : public QAbstractScrollArea, public TDisplayAdaptable {
    Q_OBJECT
public:
    static constexpr int DefaultColWidth = 60;
    static constexpr int DefaultRowHeight = 18;
    static const QColor FixedColor;

    explicit TTimerGrid(QWidget* parent = nullptr);

    int ColCount() const { return int(FColWidths.size()); }
    int RowCount() const { return int(FRowHeights.size()); }
    void SetColCount(int count);
    void SetRowCount(int count);
    int FixedCols() const { return FFixedCols; }
    int FixedRows() const { return FFixedRows; }
    void SetFixedCols(int count);
    void SetFixedRows(int count);
    int ColWidth(int col) const;
    int RowHeight(int row) const;
    void SetColWidth(int col, int width);
    void SetRowHeight(int row, int height);
    void ResetSizes();
    void SetVerticalScrollBar(bool on);

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    void ClearCells();

    // The first scrolled row shown below the fixed rows.
    int TopRow() const;
    void SetTopRow(int row);
    QPoint Selection() const { return FSelection; }
    void SetSelection(const QPoint& cell);

    // Cell geometry in the grid's client (viewport) coordinates; an empty rectangle for
    // a scrolled-away row.
    QRect CellRect(int col, int row) const;
    // The cell under a client point; (-1, -1) outside the cells.
    QPoint MouseCell(const QPoint& point) const;
    int GridHeight() const;
    int GridWidth() const;

    // Handlers the active view attaches.
    std::function<void(QPainter&, int, int, const QRect&)> OnDrawCell;
    std::function<void(QPainter&)> OnPaint;
    std::function<void(Qt::MouseButtons, const QPoint&)> OnMouseMove;
    std::function<void(Qt::MouseButton, const QPoint&)> OnMouseDown;
    std::function<void(Qt::MouseButton, const QPoint&)> OnMouseUp;
    // The window's own: a double click at a point of the viewport.
    std::function<void(const QPoint&)> OnDoubleClick;
    // The view object whose handlers are attached.
    QObject* AttachedView = nullptr;
    // Another display size: the attached view sizes its rows, columns and fonts anew.
    std::function<void(double magnification)> OnDisplaySize;

    // The grid draws with its view's fonts; the display size reaches it through the view.
    bool ApplyDisplaySize(const TBilderModule&, double magnification) override
    {
        if (OnDisplaySize)
            OnDisplaySize(magnification);
        return true;
    }

Q_SIGNALS:
    void cellDoubleClicked(int col, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void updateScrollRange();
    int rowTop(int row) const;

    QVector<int> FColWidths;
    QVector<int> FRowHeights;
    QVector<QString> FCells;
    int FFixedCols = 1;
    int FFixedRows = 1;
    QPoint FSelection{1, 1};
};
