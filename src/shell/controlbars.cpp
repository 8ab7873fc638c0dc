/*
 * Builds a window's tool bar and record bar and lets the user drag the tool bar off into a small
 * window of its own. A bar and its host point at each other's work: the bar's constructor, Dock
 * and closing all go through the host's DockBar, while dragging goes through Float. The mouse
 * handlers share the pressed flag and press point, and showEvent reads that flag to tell a drag
 * from a bar merely shown again. The Build functions assemble these widgets from plain
 * descriptions, and ApplyRecordBarSize corrects the label sizes after each change of display size.
 */
#include "shell/controlbars.h"

#include "data/adodatenmodule.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platformwidgets/imagelist.h"
#include "shell/bildermodule.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>

namespace {
void paintGradient(QWidget* widget)
{
    QPainter painter(widget);
    QLinearGradient gradient(0, 0, 0, widget->height());
    gradient.setColorAt(0, widget->palette().color(QPalette::Button).lighter(108));
    gradient.setColorAt(1, widget->palette().color(QPalette::Button).darker(108));
    painter.fillRect(widget->rect(), gradient);
}
} // namespace

// The stretch must stay the layout's last item: DockBar inserts the bar just before it, and the
// tool bar version of BuildRecordBar finds it there.
THostControlBar::THostControlBar(QWidget* parent) : QWidget(parent), FLayout(new QHBoxLayout(this))
{
    FLayout->setContentsMargins(2, 1, 2, 1);
    FLayout->setSpacing(2);
    FLayout->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool THostControlBar::DockBar(TDockControlBar* bar)
{
    if (!bar || bar->DockHost() != this)
        return false;
    // Read before setParent, which hides the widget. A floating bar counts as visible even while
    // hidden, so docking brings it back; a bar under construction is neither and appears with its
    // window.
    const bool visible = bar->isVisible() || bar->isWindow();
    bar->setParent(this, Qt::Widget);
    // The bar takes the width of its buttons; the trailing stretch takes the rest (with
    // equal stretch the two halved the row and cut buttons off in a narrow window).
    FLayout->insertWidget(FLayout->count() - 1, bar, 0);
    if (visible)
        bar->show();
    return true;
}

void THostControlBar::AfterWindowDisplaySize()
{
    if (OnResize)
        OnResize();
}

void THostControlBar::paintEvent(QPaintEvent*)
{
    paintGradient(this);
}

// FDockHost is set in the initializer list because DockBar refuses a bar whose host is another
// one.
TDockControlBar::TDockControlBar(THostControlBar* dockHost) : QToolBar(dockHost), FDockHost(dockHost)
{
    setFloatable(false); // floating is ours: QToolBar floats only inside a main window
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (dockHost)
        dockHost->DockBar(this);
}

void TDockControlBar::Float(const QPoint& globalPos)
{
    // A small window of its own with a title bar: the user can move it anywhere and
    // close it, which puts it back in its place.
    setParent(FDockHost ? FDockHost->window() : nullptr, Qt::Tool);
    // Comes after setParent, which moves the widget to (0, 0) and hides it; hence also the show()
    // at the end.
    move(globalPos);
    adjustSize();
    // Wide enough for its title to be read.
    resize(qMax(width(), fontMetrics().horizontalAdvance(windowTitle()) + 120), height());
    show();
}

void TDockControlBar::Dock()
{
    if (FDockHost)
        FDockHost->DockBar(this);
}

bool TDockControlBar::ApplyDisplaySize(const TBilderModule& images, double)
{
    // The icon is 6 pixels smaller than the button: heights 22, 30 and 38 give icons of 16, 24 and
    // 32.
    const int size = images.ButtonHeight();
    setIconSize(QSize(size - 6, size - 6));
    // Widgets put in with addWidget have actions too, so the record bar's labels are also fixed to
    // button size here and need ApplyRecordBarSize afterwards.
    for (QAction* action : actions())
        if (QWidget* button = widgetForAction(action))
            button->setFixedSize(images.ButtonWidth(), images.ButtonHeight());
    return false;
}

void TDockControlBar::paintEvent(QPaintEvent* event)
{
    paintGradient(this);
    QToolBar::paintEvent(event);
}

// Docking is queued because it changes the parent, which must not happen while the show is still
// being carried out. FPressed is true when a drag calls Float, so the bar stays with the mouse.
void TDockControlBar::showEvent(QShowEvent* event)
{
    QToolBar::showEvent(event);
    // Shown again while floating: it goes home.
    if (Floating() && FDockHost && !FPressed)
        QMetaObject::invokeMethod(
            this, [this] { Dock(); }, Qt::QueuedConnection);
}

void TDockControlBar::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window from closing, and Dock moves it home. A bar without a
    // host closes normally.
    if (Floating() && FDockHost) {
        event->ignore();
        Dock();
        return;
    }
    QToolBar::closeEvent(event);
}

void TDockControlBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FPressed = false;
        // The grab exists only if this drag made the bar float, see mouseMoveEvent.
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
    }
    QToolBar::mouseReleaseEvent(event);
}

void TDockControlBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // As with the tool bars of the main window: a double click puts a floating bar back.
    if (Floating() && FDockHost && event->button() == Qt::LeftButton) {
        Dock();
        return;
    }
    QToolBar::mouseDoubleClickEvent(event);
}

void TDockControlBar::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button clears the flag and so ends a drag.
    FPressed = event->button() == Qt::LeftButton;
    FPressPos = event->position().toPoint();
    QToolBar::mousePressEvent(event);
}

void TDockControlBar::mouseMoveEvent(QMouseEvent* event)
{
    QToolBar::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // A floating bar follows the mouse that drags it by its handle.
    if (Floating() && FPressed) {
        // The press point is in the bar's own coordinates: pressed at (10, 5) with the mouse now
        // at (400, 300), the window goes to (390, 295).
        move(event->globalPosition().toPoint() - FPressPos);
        return;
    }
    if (!FPressed || Floating())
        return;
    // With a start distance of 10, moving 20 across and 10 down (30) does nothing yet, 20 and 11
    // (31) floats the bar. An unsteady click therefore leaves it docked.
    if ((event->position().toPoint() - FPressPos).manhattanLength() > 3 * QApplication::startDragDistance()) {
        Float(event->globalPosition().toPoint() - FPressPos);
        // The drag goes on with the bar in its own window.
        grabMouse();
    }
}

void TLinkedButton::SetImageIndex(int index)
{
    // Kept even when no picture can be set; the old icon then stays.
    FImageIndex = index;
    if (TBilderModule* images = TBilderModule::Instance())
        if (const TImageList* list = images->ActionImages(); list && index >= 0 && index < list->Count())
            setIcon(list->Icon(index));
}

TExpandTreeViewButton::TExpandTreeViewButton(QWidget* parent) : TLinkedButton(parent)
{
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

QTreeView* TExpandTreeViewButton::TreeView() const
{
    // Null when no control is set, when it has been destroyed or when it is not a tree; Click then
    // does nothing.
    return qobject_cast<QTreeView*>(Control());
}

void TExpandTreeViewButton::Click()
{
    if (QTreeView* tree = TreeView()) {
        tree->setUpdatesEnabled(false);
        if (FIndex == -1) {
            tree->expandAll();
            // Shows the top again after expanding; an empty model has no first row to scroll to.
            if (tree->model() && tree->model()->rowCount() > 0)
                tree->scrollTo(tree->model()->index(0, 0));
        } else {
            tree->collapseAll();
        }
        tree->setUpdatesEnabled(true);
        const int old = FIndex;
        FIndex = -FIndex;
        // From -1 (collapsed) the index goes up, from 1 down: 10 becomes 11, then 10 again. A
        // window that calls SetExpanded must set the matching picture itself, or the pair shifts.
        SetImageIndex(ImageIndex() - old);
    }
}

TToolBarParts BuildToolBar(QWidget* parent, const QString& name, const QString& title,
                           const QList<TToolBarEntry>& entries)
{
    TToolBarParts parts;
    parts.Host = new THostControlBar(parent);
    // Docks itself into its host bar.
    parts.Bar = new TDockControlBar(parts.Host);
    if (!name.isEmpty()) {
        parts.Host->setObjectName(QStringLiteral("hcb") + name);
        parts.Bar->setObjectName(QStringLiteral("dcb") + name);
    }
    parts.Bar->setWindowTitle(title);
    for (const TToolBarEntry& entry : entries) {
        if (entry.Kind == TToolBarEntry::tkSeparator) {
            parts.Bar->addSeparator();
            continue;
        }
        TLinkedButton* button = entry.Kind == TToolBarEntry::tkExpandButton
                                    ? new TExpandTreeViewButton(parts.Bar)
                                    : new TLinkedButton(parts.Bar);
        button->setObjectName(entry.Name);
        button->setAutoRaise(true);
        Yeno::SetHint(button, entry.Hint);
        if (entry.ImageIndex >= 0)
            button->SetImageIndex(entry.ImageIndex);
        parts.Bar->addWidget(button);
        // Separators are not counted: for button, separator, button the second button has index 1.
        parts.Buttons.append(button);
    }
    return parts;
}

TRecordBarParts BuildRecordBar(QWidget* parent, const TRecordBarSetup& setup)
{
    TRecordBarParts parts;
    parts.Counter = new QLabel(parent);
    parts.Counter->setObjectName(QStringLiteral("lblAnzahl"));
    if (!setup.CounterTip.isEmpty())
        parts.Counter->setToolTip(setup.CounterTip);
    parts.Counter->setAlignment(Qt::AlignCenter);
    parts.Counter->setFrameShape(QFrame::StyledPanel);
    parts.Status = new QLabel(parent);
    parts.Status->setObjectName(QStringLiteral("lblStatus"));
    if (!setup.StatusTip.isEmpty())
        parts.Status->setToolTip(setup.StatusTip);
    parts.Status->setFrameShape(QFrame::StyledPanel);
    parts.Status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    TDBNavigator* navigator = new TDBNavigator(parent);
    parts.Navigator = navigator;
    navigator->setObjectName(QStringLiteral("nv") + setup.Name);
    if (setup.Source)
        navigator->SetDataSource(setup.Source);
    navigator->SetVisibleButtons(setup.Buttons);
    if (!setup.Hints.isEmpty())
        navigator->SetHints(setup.Hints);
    // The window asks before deleting, in its own way.
    navigator->ConfirmDelete = false;
    // The functions are captured by copy, so setup may be gone when a button is pressed.
    navigator->BeforeAction = [before = setup.Before, post = setup.Post, remove = setup.Delete,
                               cancel = setup.Cancel](TNavigateBtn button) {
        // Runs first, so that a refusal also stops the window's own way below.
        if (before)
            before(button);
        const std::function<void()>* own = button == TNavigateBtn::nbPost     ? &post
                                           : button == TNavigateBtn::nbDelete ? &remove
                                           : button == TNavigateBtn::nbCancel ? &cancel
                                                                              : nullptr;
        if (own && *own) {
            (*own)();
            // Done: the data set's own action must not follow.
            Yeno::Abort();
        }
    };
    if (setup.Moved)
        navigator->OnClick = [moved = setup.Moved](TNavigateBtn button) {
            // Relies on the enum order: the four moving buttons must come before all others.
            if (button <= TNavigateBtn::nbLast)
                moved();
        };
    return parts;
}

TRecordBarParts BuildRecordBar(const TToolBarParts& toolBar, const TRecordBarSetup& setup)
{
    const TRecordBarParts parts = BuildRecordBar(toolBar.Bar, setup);
    toolBar.Bar->addWidget(parts.Counter);
    toolBar.Bar->addWidget(parts.Status);
    toolBar.Bar->addWidget(parts.Navigator);
    if (auto* strip = qobject_cast<QBoxLayout*>(toolBar.Host->layout()))
        strip->setStretch(strip->count() - 1, 0);
    return parts;
}

void ApplyRecordBarSize(const TRecordBarParts& parts)
{
    const TBilderModule* images = TBilderModule::Instance();
    const int height = images ? images->ButtonHeight() : parts.Counter->height();
    // Rounded up: 26 × 31/23 is 35.04 and gives 36.
    parts.Counter->setFixedSize(TBilderModule::ScaledNow(26), height);
    // Minimum and maximum are both replaced, since the tool bar had fixed them. This must run
    // after its ApplyDisplaySize; the host's OnResize comes late enough.
    parts.Status->setMinimumSize(0, height);
    parts.Status->setMaximumSize(QWIDGETSIZE_MAX, height);
}

QString RecordStateText(TDataSetState state, const QString& newText)
{
    switch (state) {
    case TDataSetState::dsEdit:
        return QStringLiteral("Bearbeiten");
    case TDataSetState::dsInsert:
        return newText;
    case TDataSetState::dsInactive:
        return QStringLiteral("Geschlossen");
    default:
        return QStringLiteral("Anzeigen");
    }
}

QString RecordStatus(const TDataSet& dataSet, const QString& newText)
{
    const TADODatenModule* module = TADODatenModule::Instance();
    const QString hint = module ? module->DataSetHint(&dataSet, int(dataSet.State())) : QString();
    // A caption equal to the object name counts as none. A real one wins even while inserting, and
    // newText is then unused.
    return hint.isEmpty() || hint == dataSet.objectName() ? RecordStateText(dataSet.State(), newText) : hint;
}
