/*
 * Lays out up to four buttons in a column and, for a pair of trees, turns clicks, keys and drags
 * into move requests. A mouse click or Space goes through buttonClicked to BtnClick, which runs
 * DoAction, refreshes the enabled states and then reports to OnSelClick. The tree variant's
 * DoAction picks one node or all top-level nodes and passes them to OnMove; the items are moved by
 * that handler, not here. An event filter on both tree viewports starts drags and ends a valid
 * drop in the same BtnClick. FVisible and FFocused are shared by layout, keyboard handling and the
 * painting of the focus mark.
 */
#include "tcm/selector.h"

#include "platform/components.h"
#include "shell/bildermodule.h"
#include "tcm/bulkupdate.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTreeWidget>
#include <bit>

namespace {

constexpr int kButtonSize = 20;
// Indexed by the numeric value of TSelectionBtn, so the order must follow that enum.
constexpr const char* kGlyphs[4] = {"SELN_INCLUDE", "SELN_INCLUDEALL", "SELN_EXCLUDE", "SELN_EXCLUDEALL"};
// The drag carries this format with an empty payload; the receiving side identifies a drag by its
// source object.
const QString kDragFormat = QStringLiteral("application/x-yeno-selector-entry");

// Bit i stands for button i: with set 0b0101, index 2 gives true and index 1 gives false.
bool btnShown(TSelectionBtns set, int index)
{
    return (set >> index) & 1u;
}

QTreeWidgetItem* selectedNode(const QTreeWidget* tree)
{
    if (!tree)
        return nullptr;
    // The current item can be unselected, for instance after Ctrl+click, so it counts only if it
    // is also selected.
    if (QTreeWidgetItem* current = tree->currentItem(); current && current->isSelected())
        return current;
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

} // namespace

// ---------------------------------------------------------------- TSelectionButton

TSelectionButton::TSelectionButton(TSelector* selector, TSelectionBtn kind)
    : QToolButton(selector), FSelector(selector), FKind(kind)
{
    // The selector holds the keyboard focus for all its buttons, so a button must not take it on a
    // click.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kButtonSize, kButtonSize);
    setIcon(TBilderModule::SelectorGlyph(QLatin1String(kGlyphs[int(kind)])));
    setIconSize(QSize(16, 16));
}

void TSelectionButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    // The mark belongs to one button at a time, and only while the selector itself has the focus.
    if (!FSelector->hasFocus() || FSelector->FocusedButton() != FKind)
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    const int shift = isDown() ? 1 : 0;
    // Insets the mark by 3 pixels and shifts it with the pressed look: on a 20 by 20 button it is
    // 14 by 14 at (3, 3), or at (4, 4) while down.
    option.rect = rect().adjusted(3 + shift, 3 + shift, -3 + shift, -3 + shift);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// ---------------------------------------------------------------- TSelector

TSelector::TSelector(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 4; ++i) {
        // The selector is the button's Qt parent and so deletes it; FButtons only refers to it.
        auto* button = new TSelectionButton(this, TSelectionBtn(i));
        FButtons[size_t(i)] = button;
        connect(button, &QToolButton::clicked, this, [this, i] { buttonClicked(TSelectionBtn(i)); });
    }
    resize(24, 104);
    // A resize of a widget not yet shown delivers no resize event at once, so the first layout is
    // done explicitly.
    layoutButtons();
}

void TSelector::SetVisibleButtons(TSelectionBtns buttons)
{
    // Stray high bits would be counted by popcount in the layout and leave empty slots: 0x1F
    // becomes 0xF, four buttons instead of five.
    FVisible = buttons & AllSelectionBtns;
    // Keeps FFocused on a visible button by falling back to the first one: with 0b1100 and button
    // 0 focused, button 2 takes over. An empty set leaves FFocused as it is, which is why Space
    // checks visibility again.
    if (!btnShown(FVisible, int(FFocused))) {
        for (int i = 0; i < 4; ++i)
            if (btnShown(FVisible, i)) {
                FFocused = TSelectionBtn(i);
                break;
            }
    }
    layoutButtons();
    updateGeometry();
}

void TSelector::SetFlatButtons(bool flat)
{
    FFlat = flat;
    for (TSelectionButton* button : FButtons)
        button->setAutoRaise(flat);
}

void TSelector::SetHints(const QStringList& hints)
{
    FHints = hints;
    for (int i = 0; i < 4; ++i) {
        // A list shorter than four clears the hints of the remaining buttons.
        const QString hint = i < hints.size() ? hints.at(i) : QString();
        FButtons[size_t(i)]->setToolTip(hint);
        FButtons[size_t(i)]->setStatusTip(hint);
    }
}

void TSelector::BtnClick(TSelectionBtn button)
{
    // The action comes first because it may change what the enabled states depend on; OnSelClick
    // then sees the refreshed buttons. A drop enters here directly and leaves the focused button
    // alone.
    DoAction(button);
    SetButtons();
    if (OnSelClick)
        OnSelClick(*this, button);
}

void TSelector::SetButtons()
{
    for (TSelectionButton* button : FButtons)
        button->setEnabled(isEnabled());
}

void TSelector::ApplyLocalizedTexts(const QString&, const QString& hint)
{
    const QStringList lines = Yeno::SplitLines(hint);
    Yeno::SetHint(this, lines.value(0));
    // A hint of a single line leaves the buttons' existing hints untouched.
    if (lines.size() > 1)
        SetHints(lines.mid(1));
}

QSize TSelector::sizeHint() const
{
    return QSize(24, 104);
}

QSize TSelector::minimumSizeHint() const
{
    // Counts the set bits, so four visible buttons need 80 pixels in height and two need 40.
    const int n = std::popcount(FVisible);
    return QSize(kButtonSize, n * kButtonSize);
}

void TSelector::layoutButtons()
{
    const int n = std::popcount(FVisible);
    // Shares the height equally and centres each button in its slot: at 24 by 104 with four
    // buttons a slot is 26, x is 2 and y is 3, 29, 55 and 81. With no visible button the slot is
    // 0, which avoids a division by zero.
    const int slot = n > 0 ? height() / n : 0;
    int position = 0;
    for (int i = 0; i < 4; ++i) {
        TSelectionButton* button = FButtons[size_t(i)];
        if (!btnShown(FVisible, i)) {
            button->move(-2 * kButtonSize, -2 * kButtonSize);
            button->hide();
            continue;
        }
        button->move((width() - kButtonSize) / 2, slot * position + (slot - kButtonSize) / 2);
        button->show();
        // Counts visible buttons only, so hidden ones leave no gap in the column.
        ++position;
    }
}

void TSelector::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void TSelector::keyPressEvent(QKeyEvent* event)
{
    const int current = int(FFocused);
    switch (event->key()) {
    case Qt::Key_Space:
        // The key is consumed even if the focused button is disabled or hidden.
        if (Button(FFocused)->isEnabled() && btnShown(FVisible, current))
            buttonClicked(FFocused);
        return;
    case Qt::Key_Up:
        // Skips hidden buttons and stops at the end without wrapping: with 0b1001, Up from button
        // 3 goes to button 0, and a further Up changes nothing.
        for (int i = current - 1; i >= 0; --i)
            if (btnShown(FVisible, i)) {
                FFocused = TSelectionBtn(i);
                break;
            }
        break;
    case Qt::Key_Down:
        for (int i = current + 1; i < 4; ++i)
            if (btnShown(FVisible, i)) {
                FFocused = TSelectionBtn(i);
                break;
            }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // The buttons draw the mark themselves from FFocused, so the old and the new one both need
    // repainting.
    for (TSelectionButton* button : FButtons)
        button->update();
}

void TSelector::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Updating the selector alone is not a request to its children, and the mark is drawn by them.
    for (TSelectionButton* button : FButtons)
        button->update();
}

void TSelector::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    for (TSelectionButton* button : FButtons)
        button->update();
}

void TSelector::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // SetButtons is virtual, so a derived selector applies its own conditions when it is enabled
    // or disabled.
    if (event->type() == QEvent::EnabledChange)
        SetButtons();
}

void TSelector::buttonClicked(TSelectionBtn button)
{
    FFocused = button;
    // The buttons refuse focus, so the selector takes it here; it stays out if its focus policy
    // has been changed to exclude tabbing.
    if (focusPolicy() & Qt::TabFocus)
        setFocus(Qt::MouseFocusReason);
    for (TSelectionButton* b : FButtons)
        b->update();
    BtnClick(button);
}

// ---------------------------------------------------------------- TTreeViewSelector

TTreeViewSelector::TTreeViewSelector(QWidget* parent) : TSelector(parent)
{
    // With no trees set yet, this starts all four buttons disabled.
    SetButtons();
}

TTreeViewSelector::~TTreeViewSelector()
{
    // Takes the filter and connections off the trees, which may outlive the selector; a null tree
    // is ignored.
    unbind(FSource);
    unbind(FDestination);
}

void TTreeViewSelector::SetSourceTreeView(QTreeWidget* tree)
{
    bind(FSource, tree);
}

void TTreeViewSelector::SetDestinationTreeView(QTreeWidget* tree)
{
    bind(FDestination, tree);
}

void TTreeViewSelector::SetMaxSourceEntries(int value)
{
    // Entries reach the source by excluding, so a value above 0 disables both exclude buttons.
    FMaxSource = value;
    SetButtons();
}

void TTreeViewSelector::SetMaxDestinationEntries(int value)
{
    // Entries reach the destination by including, so a value above 0 disables both include
    // buttons.
    FMaxDestination = value;
    SetButtons();
}

void TTreeViewSelector::bind(QPointer<QTreeWidget>& slot, QTreeWidget* tree)
{
    if (slot == tree)
        return;
    // Remembered before the slot is overwritten, so that the check below compares it with the new
    // pair of trees.
    QTreeWidget* previous = slot;
    slot = tree;
    // The other side may still use the previous tree.
    if (previous && previous != FSource && previous != FDestination)
        unbind(previous);
    if (tree) {
        tree->viewport()->installEventFilter(this);
        tree->viewport()->setAcceptDrops(true);
        // The selector starts the drags itself; the tree's own dragging would move items.
        tree->setDragEnabled(false);
        tree->setDragDropMode(QAbstractItemView::NoDragDrop);
        // The tree may already be connected as the other side; clearing first keeps each signal
        // connected once.
        disconnect(tree, nullptr, this, nullptr);
        connect(tree, &QTreeWidget::itemSelectionChanged, this, &TTreeViewSelector::SetButtons);
        // A widget announces its end before its guards are cleared: forget it here.
        connect(tree, &QObject::destroyed, this, [this](QObject* gone) {
            if (FSource == gone)
                FSource = nullptr;
            if (FDestination == gone)
                FDestination = nullptr;
            // The slots are null by now, so SetButtons does not count items in a tree that is
            // being destroyed.
            SetButtons();
        });
    }
    SetButtons();
}

void TTreeViewSelector::unbind(QTreeWidget* tree)
{
    if (!tree)
        return;
    tree->viewport()->removeEventFilter(this);
    tree->viewport()->setAcceptDrops(false);
    disconnect(tree, nullptr, this, nullptr);
}

void TTreeViewSelector::SetButtons()
{
    auto set = [this](TSelectionBtn button, bool enabled) { Button(button)->setEnabled(enabled); };
    // Moving needs both ends, so one missing tree disables everything.
    if (!isEnabled() || !FSource || !FDestination) {
        for (int i = 0; i < 4; ++i)
            set(TSelectionBtn(i), false);
        return;
    }
    // Single moves need a selected node, the "all" moves only a non-empty tree. With
    // FMaxDestination at 1, both include buttons stay off whatever the source holds.
    const bool sourceHas = FSource->topLevelItemCount() > 0;
    const bool destinationHas = FDestination->topLevelItemCount() > 0;
    set(TSelectionBtn::nbInclude, sourceHas && selectedNode(FSource) && FMaxDestination <= 0);
    set(TSelectionBtn::nbIncludeAll, sourceHas && FMaxDestination <= 0);
    set(TSelectionBtn::nbExclude, destinationHas && selectedNode(FDestination) && FMaxSource <= 0);
    set(TSelectionBtn::nbExcludeAll, destinationHas && FMaxSource <= 0);
}

void TTreeViewSelector::move(QTreeWidgetItem* item, TSelectionEvts event)
{
    // Having no selected node is a normal case and makes no call.
    if (item && OnMove)
        OnMove(*this, item, event);
}

void TTreeViewSelector::moveAll(QTreeWidget* tree, TSelectionEvts event)
{
    if (!tree)
        return;
    // Both objects live until the function returns, so they span all the OnMove calls.
    Yeno::TBulkUpdate holdSource(FSource);
    Yeno::TBulkUpdate holdDestination(FDestination);
    // Only top-level nodes are reported. The index is looked up anew each round because removals
    // shift it: for A, B, C, if A is taken away, B has index 0 and its successor C index 1. The
    // handler may remove the node it is given, but the next one must survive, since its pointer is
    // held across the call.
    QTreeWidgetItem* item = tree->topLevelItem(0);
    while (item) {
        // The call may remove the node; its successor is taken first.
        QTreeWidgetItem* next = tree->topLevelItem(tree->indexOfTopLevelItem(item) + 1);
        move(item, event);
        item = next;
    }
}

void TTreeViewSelector::DoAction(TSelectionBtn button)
{
    switch (button) {
    case TSelectionBtn::nbInclude:
        move(selectedNode(FSource), TSelectionEvts::nInclude);
        break;
    case TSelectionBtn::nbIncludeAll:
        moveAll(FSource, TSelectionEvts::nIncludeAll);
        break;
    case TSelectionBtn::nbExclude:
        move(selectedNode(FDestination), TSelectionEvts::nExclude);
        break;
    case TSelectionBtn::nbExcludeAll:
        moveAll(FDestination, TSelectionEvts::nExcludeAll);
        break;
    }
}

bool TTreeViewSelector::AcceptsDrop(const QTreeWidget* target, const QObject* dragSource) const
{
    // Drops are valid only across the pair, from one bound tree to the other, under the same
    // limits as the buttons.
    if (!target || !FSource || !FDestination)
        return false;
    if (target == FDestination)
        return dragSource == FSource && FSource->topLevelItemCount() > 0 && FMaxDestination <= 0;
    if (target == FSource)
        return dragSource == FDestination && FDestination->topLevelItemCount() > 0 && FMaxSource <= 0;
    return false;
}

bool TTreeViewSelector::DropOn(const QTreeWidget* target, const QObject* dragSource)
{
    if (!AcceptsDrop(target, dragSource))
        return false;
    // Acts on the selected node of the tree the drag came from; the drop position plays no part.
    BtnClick(target == FDestination ? TSelectionBtn::nbInclude : TSelectionBtn::nbExclude);
    return true;
}

QTreeWidget* TTreeViewSelector::treeOfViewport(QObject* watched) const
{
    // Events arrive at a tree's viewport rather than at the tree, so the viewport is what
    // identifies the side.
    if (FSource && watched == FSource->viewport())
        return FSource;
    if (FDestination && watched == FDestination->viewport())
        return FDestination;
    return nullptr;
}

bool TTreeViewSelector::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = treeOfViewport(watched);
    if (!tree)
        return TSelector::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Kept in viewport coordinates, which itemAt expects later.
            FPressPos = mouse->position().toPoint();
            FPressTree = tree;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        FPressTree = nullptr;
        break;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag needs a press in this same tree, the left button still down and enough distance,
        // so that a shaky click stays a click.
        if (FPressTree == tree && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - FPressPos).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Cleared before the drag runs its own event loop, so one press starts at most one
            // drag.
            FPressTree = nullptr;
            if (!tree->itemAt(FPressPos))
                break;
            // The tree becomes the drag's source object, which AcceptsDrop compares with the bound
            // trees.
            auto* drag = new QDrag(tree);
            auto* mime = new QMimeData;
            mime->setData(kDragFormat, QByteArray());
            drag->setMimeData(mime);
            drag->exec(Qt::MoveAction);
            // The move that led to the drag is withheld from the tree.
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so the one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (AcceptsDrop(tree, drag->source())) {
            drag->acceptProposedAction();
            return true;
        }
        // A drag from one of the pair that is not acceptable here is refused outright; drags from
        // elsewhere go on to the tree.
        if (drag->source() == FSource || drag->source() == FDestination) {
            drag->ignore();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // DropOn repeats the check, because the trees can have changed since the last drag move.
        if (DropOn(tree, drop->source())) {
            drop->acceptProposedAction();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return TSelector::eventFilter(watched, event);
}
