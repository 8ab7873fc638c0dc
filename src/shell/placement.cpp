/*
 * Fits stored window rectangles onto a screen, and reads or sets a splitter's position as the size
 * of one pane. Both splitter functions choose that pane through sizedPane, so a position read by
 * one can be handed back to the other.
 */
#include "shell/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

namespace Yeno {

QRect FitOnScreen(const QRect& rect)
{
    const QScreen* best = QGuiApplication::primaryScreen();
    int bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(rect);
        // Screens that don't touch the rectangle count as 0, so the primary screen stays chosen
        // when nothing overlaps.
        const int area = common.isValid() ? common.width() * common.height() : 0;
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    if (!best)
        return rect;
    const QRect avail = best->availableGeometry();
    QRect r = rect;
    r.setWidth(qBound(1, r.width(), avail.width()));
    r.setHeight(qBound(1, r.height(), avail.height()));
    // The size fits by now, so moving alone is enough: with a right edge at 1919, a window 400
    // wide at x 1800 moves to 1520.
    if (r.right() > avail.right())
        r.moveRight(avail.right());
    if (r.bottom() > avail.bottom())
        r.moveBottom(avail.bottom());
    if (r.left() < avail.left())
        r.moveLeft(avail.left());
    if (r.top() < avail.top())
        r.moveTop(avail.top());
    return r;
}

namespace {
int sizedPane(const QSplitter* splitter)
{
    const int index = splitter->property("sizedPane").isValid() ? splitter->property("sizedPane").toInt() : 0;
    return splitter->count() >= 2 && index >= 0 && index < splitter->count() ? index : -1;
}
} // namespace

int SplitterPosition(const QSplitter* splitter)
{
    const int pane = sizedPane(splitter);
    return pane < 0 ? -1 : splitter->sizes().value(pane);
}

void SetSplitterPosition(QSplitter* splitter, int position)
{
    const int pane = sizedPane(splitter);
    if (pane < 0 || position < 0)
        return;
    QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    // Pane sizes can all be 0, so the splitter's own extent then serves as the total.
    if (total <= 0)
        total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    const int rest = qMax(0, total - position);
    const int others = static_cast<int>(sizes.size()) - 1;
    // With a total of 600, three panes and position 200, the other two get 200 each. sizedPane
    // demands two panes, so others is at least 1.
    for (int i = 0; i < sizes.size(); ++i)
        sizes[i] = i == pane ? position : rest / others;
    splitter->setSizes(sizes);
}

} // namespace Yeno
