/*
 * Computes sizes and positions for a row of items that breaks before its last item when the width
 * is too small. heightForWidth and setGeometry both decide by fitsOneRow, so the height asked for
 * matches the rows placed later. The stretching item counts with its reserved room when the break
 * is decided, but with 0 when a row is placed, where it takes what the others leave.
 */
#include "shell/wrappingrowlayout.h"

#include <QWidget>
#include <algorithm>

TWrappingRowLayout::TWrappingRowLayout(QWidget* parent, int stretchRoom)
    : QLayout(parent), FStretchRoom(stretchRoom)
{
}

TWrappingRowLayout::~TWrappingRowLayout()
{
    // Deletes the layout items, which belong to the layout; takeAt returns null once the list is
    // empty and so ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QLayoutItem* TWrappingRowLayout::takeAt(int index)
{
    return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

int TWrappingRowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    if (FItems.isEmpty())
        return m.top() + m.bottom();
    const int inner = width - m.left() - m.right();
    if (fitsOneRow(inner))
        return m.top() + m.bottom() + rowHeight(0, count());
    return m.top() + m.bottom() + rowHeight(0, count() - 1) + spacing() + rowHeight(count() - 1, count());
}

QSize TWrappingRowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {m.left() + m.right() + oneRowWidth(), m.top() + m.bottom() + rowHeight(0, count())};
}

// The width is that of the wrapped form: the wider of its two rows, with the stretching item at 0.
// The height covers one row; the second comes in through heightForWidth.
QSize TWrappingRowLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    int width = 0;
    for (int i = 0; i + 1 < count(); ++i)
        width += fixedWidth(i) + (i > 0 ? spacing() : 0);
    if (!FItems.isEmpty())
        width = std::max(width, fixedWidth(count() - 1));
    return {m.left() + m.right() + width, m.top() + m.bottom() + rowHeight(0, count())};
}

void TWrappingRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (FItems.isEmpty())
        return;
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // With items of 100, stretching (room 150) and 80 and a spacing of 6, one row needs 342. At
    // 341 the last item wraps and the stretching one gets 341 - 106 = 235.
    if (fitsOneRow(inner.width())) {
        placeRow(0, count(), inner.left(), inner.top(), inner.width(),
                 std::max(rowHeight(0, count()), inner.height()));
        return;
    }
    const int first = rowHeight(0, count() - 1);
    placeRow(0, count() - 1, inner.left(), inner.top(), inner.width(), first);
    placeRow(count() - 1, count(), inner.left(), inner.top() + first + spacing(), inner.width(),
             rowHeight(count() - 1, count()));
}

bool TWrappingRowLayout::stretches(int index) const
{
    // FStretch is tested first, since spacer items have a null widget and would match an unset
    // FStretch.
    return FStretch && FItems[index]->widget() == FStretch;
}

int TWrappingRowLayout::fixedWidth(int index) const
{
    return stretches(index) ? 0 : FItems[index]->sizeHint().width();
}

int TWrappingRowLayout::oneRowWidth() const
{
    int width = 0;
    for (int i = 0; i < count(); ++i)
        width += (stretches(i) ? FStretchRoom : fixedWidth(i)) + (i > 0 ? spacing() : 0);
    return width;
}

int TWrappingRowLayout::rowHeight(int from, int to) const
{
    int height = 0;
    for (int i = from; i < to; ++i)
        height = std::max(height, FItems[i]->sizeHint().height());
    return height;
}

void TWrappingRowLayout::placeRow(int from, int to, int left, int top, int width, int height)
{
    int fixed = 0;
    for (int i = from; i < to; ++i)
        fixed += fixedWidth(i) + (i > from ? spacing() : 0);
    const int room = std::max(0, width - fixed);
    int x = left;
    for (int i = from; i < to; ++i) {
        const int w = stretches(i) ? room : fixedWidth(i);
        const int h = std::min(height, FItems[i]->maximumSize().height());
        FItems[i]->setGeometry(QRect(x, top + (height - h) / 2, w, h));
        x += w + spacing();
    }
}
