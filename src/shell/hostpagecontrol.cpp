/*
 * Draws the tabs, turns a drag away from the bar into a floating window, and fits an assigned
 * panel to the host's width. The bar only detects the drag and emits a signal; the page control
 * answers by asking the dock form to float. Docking and undocking change the tabs first, then tell
 * the form its new state, and may resize the panel. FPanelWidth keeps the wished width, which
 * fitting the panel to the host leaves untouched.
 */
#include "shell/hostpagecontrol.h"

#include "shell/dockform.h"
#include "shell/hostform.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QWindow>
#include <cmath>

namespace {
const QColor kInactiveEnd(198, 196, 202);
const QColor kActiveEnd(0xDA, 0xD6, 0xB6);
const QColor kAccentFrom(0xFF, 0x80, 0x00);
const QColor kAccentTo(0xFF, 0xAA, 0x55);
constexpr int kAccentWidth = 4;

bool isSide(QTabWidget::TabPosition p)
{
    return p == QTabWidget::West || p == QTabWidget::East;
}
} // namespace

THostTabBar::THostTabBar(QWidget* parent) : QTabBar(parent)
{
    setExpanding(false); // tabs ragged, not stretched
    setDrawBase(false);
}

// Text runs along the tab, so width and height swap for side tabs: a text 60 wide in a font 16
// high gives 84 by 26 on top and 26 by 84 at the side.
QSize THostTabBar::tabSizeHint(int index) const
{
    const QFontMetrics fm(font());
    const int along = fm.horizontalAdvance(tabText(index)) + 24;
    const int across = fm.height() + 10;
    const auto* pages = qobject_cast<const QTabWidget*>(parentWidget());
    if (pages && isSide(pages->tabPosition()))
        return {across, along};
    return {along, across};
}

// Static and fed by arguments alone, so an OnDrawTab handler can call it for tabs it does not draw
// itself.
void THostTabBar::DrawDefaultTab(QPainter& painter, const QRect& rect, bool active,
                                 QTabWidget::TabPosition position, const QString& text,
                                 const QPalette& palette, const QFont& font)
{
    const bool side = isSide(position);
    QLinearGradient gradient(rect.topLeft(), side ? rect.topRight() : rect.bottomLeft());
    gradient.setColorAt(0, active ? palette.color(QPalette::Base) : palette.color(QPalette::Button));
    gradient.setColorAt(1, active ? kActiveEnd : kInactiveEnd);
    painter.fillRect(rect, gradient);
    painter.setPen(palette.color(QPalette::Mid));
    // A one-pixel pen draws the right and bottom lines just outside the given size, hence one
    // pixel less each way.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    if (active) {
        // The accent strip runs along the top edge of the tab's rectangle.
        const QRect strip(rect.left(), rect.top(), rect.width(), kAccentWidth);
        QLinearGradient accent(strip.topLeft(), side ? strip.bottomLeft() : strip.topRight());
        accent.setColorAt(0, kAccentFrom);
        accent.setColorAt(1, kAccentTo);
        painter.fillRect(strip, accent);
    }
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::ButtonText));
    if (!side) {
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
        return;
    }
    // Side tabs: rotated, counter-clockwise on the left, clockwise on the right.
    painter.save();
    painter.translate(rect.center());
    painter.rotate(position == QTabWidget::West ? -90 : 90);
    // The origin is now the tab's centre, so the swapped rectangle lies around zero: a tab 26 by
    // 84 gives (-42, -13) with size 84 by 26.
    const QRect turned(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width());
    painter.drawText(turned, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void THostTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto* pages = qobject_cast<const QTabWidget*>(parentWidget());
    const QTabWidget::TabPosition position = pages ? pages->tabPosition() : QTabWidget::North;
    for (int i = 0; i < count(); ++i) {
        const QRect rect = tabRect(i);
        const bool active = i == currentIndex();
        if (OnDrawTab)
            OnDrawTab(painter, i, rect, active);
        else
            DrawDefaultTab(painter, rect, active, position, tabText(i), palette(), font());
    }
}

void THostTabBar::mousePressEvent(QMouseEvent* event)
{
    QTabBar::mousePressEvent(event);
    // Another button or a press beside the tabs leaves -1, which keeps mouseMoveEvent from
    // starting a drag.
    FPressedIndex = event->button() == Qt::LeftButton ? tabAt(event->position().toPoint()) : -1;
    FPressPos = event->position().toPoint();
}

void THostTabBar::mouseMoveEvent(QMouseEvent* event)
{
    QTabBar::mouseMoveEvent(event);
    if (FPressedIndex < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragged clearly away from the bar: the page floats.
    const QPoint pos = event->position().toPoint();
    // Both tests must hold. In a bar 26 high, pressed at y = 20, a pointer straight down at y = 45
    // is still within the margin; y = 46 floats the page if the drag distance is below 26.
    if (!rect().adjusted(-20, -20, 20, 20).contains(pos) &&
        (pos - FPressPos).manhattanLength() > QApplication::startDragDistance()) {
        const int index = FPressedIndex;
        // Cleared before the signal, since the slot may remove the tab while the button is still
        // down; later moves of this press then emit nothing.
        FPressedIndex = -1;
        Q_EMIT TabDraggedOut(index, event->globalPosition().toPoint());
    }
}

void THostTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    FPressedIndex = -1;
    QTabBar::mouseReleaseEvent(event);
}

THostPageControl::THostPageControl(QWidget* parent) : QTabWidget(parent), FTabBar(new THostTabBar(this))
{
    // QTabWidget wants its tab bar replaced before the first page is added.
    setTabBar(FTabBar);
    setDocumentMode(true);
    connect(FTabBar, &THostTabBar::TabDraggedOut, this, [this](int index, const QPoint& globalPos) {
        auto* form = qobject_cast<TDockForm*>(widget(index));
        if (!form)
            return;
        // The offset puts the new window's corner left of and above the pointer: a drop at (500,
        // 300) places it at (480, 290).
        form->ManualFloat(QRect(globalPos - QPoint(20, 10), form->UndockSize()));
        // The button is still down, so the window system can carry on the same drag. A form
        // without a native window has no handle and just stays where it was put.
        if (QWindow* window = form->windowHandle())
            window->startSystemMove();
    });
}

THostForm* THostPageControl::HostForm() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* host = qobject_cast<THostForm*>(w))
            return host;
    return nullptr;
}

void THostPageControl::SetPageControlPanel(QWidget* panel)
{
    FPanel = panel;
    if (panel)
        FPanelWidth = panel->width();
}

void THostPageControl::SetPanelWidth(int width)
{
    FPanelWidth = width;
    setPanelWidthNow(width);
}

// Changes the panel but not FPanelWidth. A negative width, as from a host narrower than
// HostMargin, is ignored.
void THostPageControl::setPanelWidthNow(int width)
{
    if (!FPanel || width < 0)
        return;
    if (auto* splitter = qobject_cast<QSplitter*>(FPanel->parentWidget())) {
        QList<int> sizes = splitter->sizes();
        const int index = splitter->indexOf(FPanel);
        int total = 0;
        for (int s : sizes)
            total += s;
        // The other panes share what is left equally: sizes 300 and 500 with a panel width of 205
        // leave 595 for the second. The qMax below avoids dividing by zero when the panel is the
        // only pane.
        const int rest = qMax(0, total - width);
        for (int i = 0; i < sizes.size(); ++i)
            sizes[i] = i == index ? width : rest / qMax(1, static_cast<int>(sizes.size()) - 1);
        splitter->setSizes(sizes);
    } else {
        FPanel->setFixedWidth(width);
    }
}

int THostPageControl::hostWidth() const
{
    const THostForm* host = HostForm();
    return host ? host->width() : width();
}

QList<TDockForm*> THostPageControl::DockedForms() const
{
    QList<TDockForm*> out;
    for (int i = 0; i < count(); ++i)
        if (auto* form = qobject_cast<TDockForm*>(widget(i)))
            out.append(form);
    return out;
}

bool THostPageControl::DockForm(TDockForm* form)
{
    if (!form || form->DockHost() != this)
        return false;
    if (indexOf(form) < 0) {
        // Must be read before addTab, which reparents the form and so changes both answers.
        const bool wasVisible = form->isVisible() || !form->isWindow();
        addTab(form, form->windowTitle());
        form->setDocked(true);
        // The connection outlives undocking, so docking again must not add a second one. Titles of
        // a floating form are dropped in pageTitleChanged, where indexOf gives -1.
        connect(form, &QWidget::windowTitleChanged, this, &THostPageControl::pageTitleChanged,
                Qt::UniqueConnection);
        if (wasVisible)
            form->show();
    }
    form->RestoreCaption();
    setTabText(indexOf(form), form->windowTitle());
    // The first page brings the wished width back, capped by the host: a wish of 205 stays 205 in
    // a host of 637 but becomes 192 in one of 240.
    if (count() == 1)
        setPanelWidthNow(qMin(FPanelWidth, hostWidth() - HostMargin));
    return true;
}

void THostPageControl::UndockForm(TDockForm* form)
{
    const int index = indexOf(form);
    if (index < 0)
        return;
    removeTab(index);
    form->setDocked(false);
    form->UpdateCaption();
    if (count() <= 1)
        setPanelWidthNow(hostWidth() - HostMargin);
}

void THostPageControl::pageTitleChanged(const QString& title)
{
    const int index = indexOf(qobject_cast<QWidget*>(sender()));
    if (index >= 0)
        setTabText(index, title);
}

void THostPageControl::HostResized()
{
    if (!FPanel)
        return;
    const int host = hostWidth();
    if (FPanel->width() > host - HostMargin || count() == 0 || host < FPanelWidth + HostMargin)
        setPanelWidthNow(host - HostMargin);
}

bool THostPageControl::ApplyDisplaySize(const TBilderModule&, double magnification)
{
    // The tiny subtraction keeps a product a hair above a whole number from gaining a pixel; a
    // true fraction still rounds up, so 1.25 gives 256.25 and then 257.
    const int width = static_cast<int>(std::ceil(205 * magnification - 1e-9));
    if (FPanel)
        setPanelWidthNow(width);
    // Stored even without a panel, so that later docking starts from the scaled width.
    FPanelWidth = width;
    return false;
}
