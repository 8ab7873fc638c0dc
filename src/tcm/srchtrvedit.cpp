/*
 * Searches a tree for captions that fit the text of a line edit, with * and ? as wildcards, and
 * selects the hit. The free functions build and compare patterns and walk the nodes from top to
 * bottom or back; the edit reads direction, scope and match kind from its context menu at each
 * search. The menu commands go through searchFrom, which may ask before going round the end.
 * Typing goes through incrementalSearch, which handles events between nodes and relies on
 * FTreeChange, set by model signals, to know whether its position still holds. The derived edit
 * turns searching while typing on and keeps the tree's selection visible while the field is in
 * use.
 */
#include "tcm/srchtrvedit.h"

#include "output/messagedialog.h"

#include <QAbstractItemModel>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QTreeWidget>
#include <algorithm>

namespace Yeno::TreeSearch {

namespace {

// Every letter without regard to case, umlauts included: "übelkeit" finds "Übelkeit".
bool sameCharacter(QChar caption, QChar pattern)
{
    // Compares one character with one, so ß does not match "ss".
    return caption == pattern || caption.toCaseFolded() == pattern.toCaseFolded();
}

QTreeWidgetItem* parentOf(const QTreeWidget& tree, const QTreeWidgetItem* item)
{
    // A top-level item reports no parent although it is a child of the invisible root; this gives
    // every level a parent to index into.
    return item->parent() ? item->parent() : tree.invisibleRootItem();
}

} // namespace

QString SearchPattern(const QString& text, TMatchKind kind)
{
    // For "ab" the results are "*ab*", "ab" and "ab*". Wildcards the user types stay in effect in
    // all three kinds.
    switch (kind) {
    case TMatchKind::mkPart:
        return QLatin1Char('*') + text + QLatin1Char('*');
    case TMatchKind::mkWhole:
        break;
    case TMatchKind::mkBeginning:
        return text + QLatin1Char('*');
    }
    return text;
}

bool MatchesPattern(QStringView caption, QStringView pattern)
{
    // An empty pattern fits every caption, including for a whole-content search.
    if (pattern.isEmpty())
        return true;
    // Only the last star needs to be retried at later positions: whatever an earlier
    // star could still absorb, the last one absorbs as well. This keeps the work at
    // caption length times pattern length however many stars the user types.
    qsizetype c = 0;
    qsizetype p = 0;
    // Where to resume after a mismatch; -1 means no star has been met. For "aab" and "*ab" the
    // star first tries position 0, fails at the second "a", resumes at caption position 1 and
    // matches to the end.
    qsizetype retryPattern = -1;
    qsizetype retryCaption = 0;
    while (c < caption.size()) {
        // Tested before the character comparison, so a star in the pattern is a wildcard even
        // where the caption holds a star.
        if (p < pattern.size() && pattern[p] == u'*') {
            while (p < pattern.size() && pattern[p] == u'*')
                ++p;
            if (p == pattern.size())
                return true; // a final star takes whatever is left
            retryPattern = p;
            retryCaption = c;
            continue;
        }
        if (p < pattern.size() && (pattern[p] == u'?' || sameCharacter(caption[c], pattern[p]))) {
            ++c;
            ++p;
            continue;
        }
        // Without a star to stretch, the first mismatch decides. The same applies when the pattern
        // ends early, as with "ab" against "abc".
        if (retryPattern < 0)
            return false;
        p = retryPattern;
        // The star absorbs one more character; since this position only grows, the loop ends.
        c = ++retryCaption;
    }
    // With the caption used up, remaining stars can stand for nothing but other characters cannot:
    // "ab" fits "ab*" but not "ab?".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

int NodeDepth(const QTreeWidgetItem* item)
{
    // Top-level nodes have depth 0.
    int depth = 0;
    for (const QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        ++depth;
    return depth;
}

QTreeWidgetItem* SelectedNode(const QTreeWidget& tree)
{
    QTreeWidgetItem* current = tree.currentItem();
    // The current item can be unselected, so it is preferred only when it is selected too.
    if (current && current->isSelected())
        return current;
    const QList<QTreeWidgetItem*> selected = tree.selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

int FilterLevel(const QTreeWidget& tree, TSearchScope scope)
{
    // -1 stands for no restriction in NodeMatches.
    if (scope == TSearchScope::ssAllLevels)
        return -1;
    const QTreeWidgetItem* selected = SelectedNode(tree);
    // Without a selection the level is 1, the children of the top-level nodes.
    return selected ? NodeDepth(selected) : 1;
}

bool NodeMatches(const QTreeWidgetItem* item, QStringView pattern, int level)
{
    // Only the caption in the first column is compared.
    return (level < 0 || NodeDepth(item) == level) && MatchesPattern(item->text(0), pattern);
}

QTreeWidgetItem* FirstNode(const QTreeWidget& tree)
{
    return tree.topLevelItem(0);
}

QTreeWidgetItem* LastNode(const QTreeWidget& tree)
{
    // An empty tree gives index -1 and thus null. Otherwise the last node in walking order is the
    // last child of the last child, down to a leaf.
    QTreeWidgetItem* item = tree.topLevelItem(tree.topLevelItemCount() - 1);
    while (item && item->childCount() > 0)
        item = item->child(item->childCount() - 1);
    return item;
}

TTreeWalk::TTreeWalk(const QTreeWidget& tree, QTreeWidgetItem* start) : FTree(&tree), FCurrent(start)
{
    Resync();
}

void TTreeWalk::Resync()
{
    // FPath holds the child index at each depth down to FCurrent, so a step needs no indexOfChild
    // search among many siblings. The second child of the third top-level node has the path 2, 1.
    FPath.clear();
    // Follows FCurrent's parents, so the item must still exist; after a removal the caller has to
    // begin a new walk instead.
    for (QTreeWidgetItem* item = FCurrent; item; item = item->parent()) {
        const int index = parentOf(*FTree, item)->indexOfChild(item);
        if (index < 0) {
            // No longer in this tree.
            FCurrent = nullptr;
            FPath.clear();
            return;
        }
        FPath.append(index);
    }
    // The indexes were collected from the node upwards, while the path runs from the top down.
    std::reverse(FPath.begin(), FPath.end());
}

void TTreeWalk::Step(TSearchDirection direction)
{
    if (direction == TSearchDirection::sdForward)
        Next();
    else
        Previous();
}

void TTreeWalk::Next()
{
    if (!FCurrent)
        return;
    // A node comes before its children, so the first child is next if there is one.
    if (FCurrent->childCount() > 0) {
        FCurrent = FCurrent->child(0);
        FPath.append(0);
        return;
    }
    QTreeWidgetItem* const root = FTree->invisibleRootItem();
    // Climbs until a level has a further sibling. With A holding A1 and A2, followed by B, the
    // path at A2 is 0, 1; index 2 does not exist, so it shrinks to 0 and the sibling at index 1 is
    // B. After the last node FCurrent becomes null.
    while (FCurrent) {
        QTreeWidgetItem* parent = parentOf(*FTree, FCurrent);
        const int next = FPath.last() + 1;
        if (next < parent->childCount()) {
            FPath.last() = next;
            FCurrent = parent->child(next);
            return;
        }
        FPath.removeLast();
        FCurrent = parent == root ? nullptr : parent;
    }
}

void TTreeWalk::Previous()
{
    if (!FCurrent)
        return;
    QTreeWidgetItem* parent = parentOf(*FTree, FCurrent);
    const int previous = FPath.last() - 1;
    // A first child is preceded by its parent, and the first top-level node by nothing.
    if (previous < 0) {
        FPath.removeLast();
        FCurrent = parent == FTree->invisibleRootItem() ? nullptr : parent;
        return;
    }
    FPath.last() = previous;
    FCurrent = parent->child(previous);
    // The node before a sibling is that sibling's deepest last descendant: from B back to A, then
    // down to A2 with path 0, 1.
    while (FCurrent->childCount() > 0) {
        const int last = FCurrent->childCount() - 1;
        FPath.append(last);
        FCurrent = FCurrent->child(last);
    }
}

QTreeWidgetItem* NeighbourNode(const QTreeWidget& tree, QTreeWidgetItem* item, TSearchDirection direction)
{
    TTreeWalk walk(tree, item);
    walk.Step(direction);
    return walk.Current();
}

QTreeWidgetItem* FindNode(const QTreeWidget& tree, QTreeWidgetItem* start, TSearchDirection direction,
                          QStringView pattern, int level)
{
    // The start node itself is tested too, so a caller that wants to go past it passes its
    // neighbour. A null start finds nothing.
    for (TTreeWalk walk(tree, start); walk.Current(); walk.Step(direction)) {
        if (NodeMatches(walk.Current(), pattern, level))
            return walk.Current();
    }
    return nullptr;
}

void SelectFoundNode(QTreeWidget& tree, QTreeWidgetItem* item)
{
    // A node under a collapsed parent would not be visible.
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    item->setExpanded(true);
    if (tree.selectionMode() == QAbstractItemView::NoSelection) {
        // Only the current item moves here, because the view allows no selection.
        tree.setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    } else {
        // Replaces the earlier selection, also in views that allow several selected items.
        QItemSelectionModel::SelectionFlags command = QItemSelectionModel::ClearAndSelect;
        // Without this flag only the cell in the first column would be selected, not the whole
        // row.
        if (tree.selectionBehavior() == QAbstractItemView::SelectRows)
            command |= QItemSelectionModel::Rows;
        tree.setCurrentItem(item, 0, command);
    }
    tree.scrollToItem(item);
}

} // namespace Yeno::TreeSearch

namespace Yeno {

bool HideSelection(const QAbstractItemView& view)
{
    // The setting is kept as a dynamic property on the view; a view where it was never set yields
    // false.
    return view.property("HideSelection").toBool();
}

void SetHideSelection(QAbstractItemView& view, bool hide)
{
    view.setProperty("HideSelection", hide);
    QPalette palette = view.palette();
    if (hide) {
        // The inactive colours apply while the focus is elsewhere. A transparent highlight with
        // normal text colour makes the selected row look like any other.
        palette.setBrush(QPalette::Inactive, QPalette::Highlight, QBrush(Qt::transparent));
        palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                         palette.brush(QPalette::Inactive, QPalette::Text));
    } else {
        // Copies the active colours, so the selection looks the same with or without the focus.
        palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                         palette.brush(QPalette::Active, QPalette::Highlight));
        palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                         palette.brush(QPalette::Active, QPalette::HighlightedText));
    }
    view.setPalette(palette);
}

} // namespace Yeno

using namespace Yeno::TreeSearch;

namespace {

struct TMenuEntry {
    const char16_t* Caption; // null: a separator
    const char16_t* ShortcutText;
    QKeyCombination Shortcut;
    bool Checked;
    int Group; // radio group, -1: none
};

// The shortcut column shows the German key names whatever Qt translation is loaded.
const TMenuEntry kMenuEntries[TSrchTrvEdit::MenuItemCount] = {
    {u"Suchen", u"Strg+F", Qt::CTRL | Qt::Key_F, false, -1},
    {u"Weitersuchen", u"F3", QKeyCombination(Qt::Key_F3), false, -1},
    {nullptr, nullptr, {}, false, -1},
    {u"Vorwärts", nullptr, {}, true, 0},
    {u"Rückwärts", nullptr, {}, false, 0},
    {nullptr, nullptr, {}, false, -1},
    {u"Alle Ebenen", nullptr, {}, true, 1},
    {u"Aktuelle Ebene", nullptr, {}, false, 1},
    {nullptr, nullptr, {}, false, -1},
    {u"Teil des Inhaltes", nullptr, {}, true, 2},
    {u"Gesamter Inhalt", nullptr, {}, false, 2},
    {u"Anfang des Inhaltes", nullptr, {}, false, 2},
};

} // namespace

TSrchTrvEdit::TSrchTrvEdit(QWidget* parent) : QLineEdit(parent)
{
    buildPopupMenu();
    FNotFound = new QLabel(QStringLiteral("nicht gefunden"), this);
    FNotFound->setObjectName(QStringLiteral("lblNichtGefunden"));
    // Clicks on the note reach the edit beneath it.
    FNotFound->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = FNotFound->palette();
    // A child of the edit draws with the edit's foreground role, the text colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, QColor(0xB0, 0x00, 0x00));
    FNotFound->setPalette(palette);
    // Hidden explicitly, because otherwise showing the edit would show this child as well.
    FNotFound->hide();
    // Connected before any form can connect, so the form's handlers of textChanged
    // run after the search.
    connect(this, &QLineEdit::textChanged, this, &TSrchTrvEdit::textChangedHandler);
}

bool TSrchTrvEdit::NotFoundShown() const
{
    // Asks for the label's own state; isVisible would be false whenever the window is not on
    // screen.
    return !FNotFound->isHidden();
}

void TSrchTrvEdit::showNotFound(bool show)
{
    if (show == NotFoundShown())
        return;
    FNotFound->setVisible(show);
    // Sizes the label before its width is used for the margin: a note 80 pixels wide reserves 84
    // at the right.
    placeNotFound();
    // The typed text stays clear of the note.
    setTextMargins(0, 0, show ? FNotFound->width() + 4 : 0, 0);
}

void TSrchTrvEdit::placeNotFound()
{
    FNotFound->adjustSize();
    // Right-aligned with a gap of 4 and centred vertically: an 80 by 16 note in a 200 by 24 edit
    // goes to (116, 4).
    FNotFound->move(width() - FNotFound->width() - 4, (height() - FNotFound->height()) / 2);
}

void TSrchTrvEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeNotFound();
}

TSrchTrvEdit::~TSrchTrvEdit() = default;

void TSrchTrvEdit::buildPopupMenu()
{
    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // One group for each radio group number, created on first use; checking one action unchecks
    // the others in its group.
    QActionGroup* groups[3] = {};
    for (const TMenuEntry& entry : kMenuEntries) {
        QAction* action = nullptr;
        if (!entry.Caption) {
            action = FPopupMenu->addSeparator();
        } else {
            QString text = QString::fromUtf16(entry.Caption);
            // A menu shows the text after a tab in its shortcut column.
            if (entry.ShortcutText)
                text += QLatin1Char('\t') + QString::fromUtf16(entry.ShortcutText);
            action = FPopupMenu->addAction(text);
        }
        if (entry.ShortcutText) {
            action->setShortcut(entry.Shortcut);
            action->setShortcutContext(Qt::WidgetShortcut);
            // A widget shortcut works only while a widget owning the action has the focus, so the
            // edit needs the action as well as the menu.
            addAction(action);
        }
        if (entry.Group >= 0) {
            QActionGroup*& group = groups[entry.Group];
            if (!group)
                group = new QActionGroup(this);
            action->setCheckable(true);
            action->setChecked(entry.Checked);
            group->addAction(action);
        }
        // Separators are appended too, so an action's position equals its row in kMenuEntries.
        FMenuItems.append(action);
    }
    connect(FMenuItems[miSuchen], &QAction::triggered, this, &TSrchTrvEdit::Search);
    connect(FMenuItems[miWeitersuchen], &QAction::triggered, this, &TSrchTrvEdit::SearchNext);
}

void TSrchTrvEdit::SetSearchTreeView(QTreeWidget* tree)
{
    if (tree == FSearchTreeView)
        return;
    // Called before the switch, while the old tree is still set, so a derived class can restore it
    // first.
    searchTreeViewChanging(FSearchTreeView, tree);
    FSearchTreeView = tree;
    watchTree(tree);
}

void TSrchTrvEdit::searchTreeViewChanging(QTreeWidget*, QTreeWidget*) {}

// A running incremental search lets events through between nodes; this tells it
// whether the tree changed meanwhile.
void TSrchTrvEdit::watchTree(QTreeWidget* tree)
{
    // Only the recorded connections are cut; other connections between the tree and this edit
    // stay.
    for (const QMetaObject::Connection& connection : std::as_const(FTreeConnections))
        disconnect(connection);
    FTreeConnections.clear();
    if (!tree)
        return;
    const QAbstractItemModel* model = tree->model();
    // A move must not overwrite a removal noted earlier, since the removal demands the stronger
    // reaction.
    auto moved = [this] {
        if (FTreeChange == TTreeChange::tcNone)
            FTreeChange = TTreeChange::tcMoved;
    };
    // Set before the rows go, and it overrides a noted move: the walk may hold a pointer to one of
    // them.
    auto removed = [this] { FTreeChange = TTreeChange::tcRemoved; };
    FTreeConnections << connect(model, &QAbstractItemModel::rowsInserted, this, moved)
                     << connect(model, &QAbstractItemModel::rowsMoved, this, moved)
                     << connect(model, &QAbstractItemModel::layoutChanged, this, moved)
                     << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, removed)
                     << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, removed);
}

TSrchTrvEdit::TSearchDirection TSrchTrvEdit::Direction() const
{
    // The checked menu items are where the search settings are stored; there is no separate copy.
    return FMenuItems[miRueckwaerts]->isChecked() ? TSearchDirection::sdBackward
                                                  : TSearchDirection::sdForward;
}

TSrchTrvEdit::TSearchScope TSrchTrvEdit::Scope() const
{
    return FMenuItems[miAktuelleEbene]->isChecked() ? TSearchScope::ssCurrentLevel
                                                    : TSearchScope::ssAllLevels;
}

TSrchTrvEdit::TMatchKind TSrchTrvEdit::MatchKind() const
{
    if (FMenuItems[miGesamterInhalt]->isChecked())
        return TMatchKind::mkWhole;
    if (FMenuItems[miAnfangDesInhaltes]->isChecked())
        return TMatchKind::mkBeginning;
    return TMatchKind::mkPart;
}

QString TSrchTrvEdit::Pattern() const
{
    return SearchPattern(text(), MatchKind());
}

void TSrchTrvEdit::Search()
{
    if (!FSearchTreeView)
        return;
    const QTreeWidget& tree = *FSearchTreeView;
    // Begins at an end of the tree, so a miss is final and no question is asked.
    searchFrom(Direction() == TSearchDirection::sdForward ? FirstNode(tree) : LastNode(tree), true);
}

void TSrchTrvEdit::SearchNext()
{
    if (!FSearchTreeView)
        return;
    const QTreeWidget& tree = *FSearchTreeView;
    const TSearchDirection direction = Direction();
    if (QTreeWidgetItem* selected = SelectedNode(tree))
        searchFrom(NeighbourNode(tree, selected, direction), false);
    else
        searchFrom(direction == TSearchDirection::sdForward ? FirstNode(tree) : LastNode(tree), true);
}

void TSrchTrvEdit::searchFrom(QTreeWidgetItem* start, bool wholeTree)
{
    // Both callers check the tree beforehand. These guards are for the message box, during which
    // either object can be destroyed.
    const QPointer<QTreeWidget> tree = FSearchTreeView;
    const QPointer<TSrchTrvEdit> self(this);
    // Pattern, direction and level are taken once, so the continued search uses the same terms as
    // the first part.
    const QString pattern = Pattern();
    const TSearchDirection direction = Direction();
    const int level = FilterLevel(*tree, Scope());
    const bool forward = direction == TSearchDirection::sdForward;

    QTreeWidgetItem* found = FindNode(*tree, start, direction, pattern, level);
    // Runs at most twice: after the user agrees, the second pass covers the whole tree and a
    // further miss shows the note.
    while (!found) {
        // A walk over the whole tree found nothing: going round again would find nothing either.
        if (wholeTree || tree->topLevelItemCount() == 0) {
            showNotFound(true);
            return;
        }
        const QString question = forward ? QStringLiteral("Ende erreicht. Vom Anfang an weitersuchen?")
                                         : QStringLiteral("Anfang erreicht. Vom Ende an weitersuchen?");
        const bool goOn = MessageDialog(question, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
        // The box runs its own event loop; the tree or the field may be gone.
        if (!goOn || !self || !tree || tree != FSearchTreeView)
            return;
        // Starts from an end looked up afresh, because items may have changed while the box was
        // open.
        found = FindNode(*tree, forward ? FirstNode(*tree) : LastNode(*tree), direction, pattern, level);
        wholeTree = true;
    }
    showNotFound(false);
    SelectFoundNode(*tree, found);
}

void TSrchTrvEdit::textChangedHandler()
{
    // A note about the text before goes with it.
    if (FIncrementalSearch)
        showNotFound(false);
    if (!FIncrementalSearch || !FAutoSearch || !FSearchTreeView)
        return;
    // Cleared for the duration, so text changed while events are handled does not start a nested
    // search; the running one notices the new text by itself.
    FIncrementalSearch = false;
    const QPointer<TSrchTrvEdit> self(this);
    incrementalSearch();
    // The edit can be destroyed during the search, and then its members must not be written.
    if (self)
        FIncrementalSearch = true;
}

void TSrchTrvEdit::incrementalSearch()
{
    const QPointer<TSrchTrvEdit> self(this);
    // Each round reads text, settings and tree again, so a restart works with their present
    // values.
    for (;;) {
        const QPointer<QTreeWidget> tree = FSearchTreeView;
        if (!tree)
            return;
        const QString searched = text();
        const QString pattern = Pattern();
        const TSearchDirection direction = Direction();
        const int level = FilterLevel(*tree, Scope());
        TTreeWalk walk(*tree, direction == TSearchDirection::sdForward ? FirstNode(*tree) : LastNode(*tree));
        // Reset only once the new walk stands, so changes noted earlier do not disturb it.
        FTreeChange = TTreeChange::tcNone;
        bool restart = false;
        while (QTreeWidgetItem* item = walk.Current()) {
            // An emptied field gives a pattern that fits everything, so the first node at the
            // allowed level gets selected.
            if (NodeMatches(item, pattern, level)) {
                showNotFound(false);
                SelectFoundNode(*tree, item);
                return;
            }
            // Steps before events are handled, so the walk then rests on a node not yet tested,
            // and any change to the tree concerns that position.
            walk.Step(direction);
            // Typing goes on while a large tree is searched.
            QCoreApplication::processEvents();
            if (!self || !tree)
                return;
            // After a removal the walk's pointer may be dead and cannot be repaired. New text,
            // such as "abc" after "ab", or another tree likewise makes the results so far useless.
            if (text() != searched || tree != FSearchTreeView || FTreeChange == TTreeChange::tcRemoved) {
                restart = true;
                break;
            }
            if (FTreeChange == TTreeChange::tcMoved) {
                // Inserted or moved rows leave the node itself alive and only its indexes
                // outdated, so the search goes on from the same node.
                walk.Resync();
                FTreeChange = TTreeChange::tcNone;
            }
        }
        // Reached without a restart only when the walk has run out of nodes.
        if (!restart) {
            showNotFound(true);
            return;
        }
    }
}

void TSrchTrvEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Shows the search menu in place of the line edit's standard one.
    FPopupMenu->exec(event->globalPos());
    event->accept();
}

TSrchAVLTrvEdit::TSrchAVLTrvEdit(QWidget* parent) : TSrchTrvEdit(parent)
{
    SetAutoSearch(true);
}

TSrchAVLTrvEdit::~TSrchAVLTrvEdit()
{
    // If the field goes away while in use, no focus-out will restore the tree's own setting.
    if (FSelectionShown && SearchTreeView())
        Yeno::SetHideSelection(*SearchTreeView(), FTreeHidesSelection);
}

void TSrchAVLTrvEdit::focusInEvent(QFocusEvent* event)
{
    // Closing the context menu or coming back from another window returns the focus
    // to a field that was never left.
    const bool entering = !FEntered && event->reason() != Qt::PopupFocusReason;
    if (entering) {
        FEntered = true;
        if (QTreeWidget* tree = SearchTreeView()) {
            // Saved before it is overridden, since leaving the field puts this value back.
            FTreeHidesSelection = Yeno::HideSelection(*tree);
            Yeno::SetHideSelection(*tree, false);
            // Tells that FTreeHidesSelection holds a saved value. It is separate from FEntered
            // because the field can be entered with no tree set.
            FSelectionShown = true;
        }
    }
    TSrchTrvEdit::focusInEvent(event);
    // Uses the result taken at the start, because FEntered is already set by now.
    if (entering && OnEnter)
        OnEnter(*this);
}

void TSrchAVLTrvEdit::focusOutEvent(QFocusEvent* event)
{
    // Opening the context menu or activating another window is no leaving.
    const bool leaving =
        FEntered && event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    if (leaving) {
        FEntered = false;
        // Restores the tree only if its setting was saved on entering or on a change of tree.
        if (QTreeWidget* tree = SearchTreeView(); tree && FSelectionShown)
            Yeno::SetHideSelection(*tree, FTreeHidesSelection);
        FSelectionShown = false;
    }
    TSrchTrvEdit::focusOutEvent(event);
    if (leaving && OnExit)
        OnExit(*this);
}

void TSrchAVLTrvEdit::searchTreeViewChanging(QTreeWidget* oldTree, QTreeWidget* newTree)
{
    // While the field has the focus the old tree gets its setting back and the new one
    // shows its selection.
    if (FSelectionShown && oldTree)
        Yeno::SetHideSelection(*oldTree, FTreeHidesSelection);
    // The saved value belonged to the old tree and must not be applied to the new one.
    FSelectionShown = false;
    // A tree assigned while the field is in use is treated as if the field had just been entered;
    // otherwise this waits for the next focus-in.
    if (FEntered && newTree) {
        FTreeHidesSelection = Yeno::HideSelection(*newTree);
        Yeno::SetHideSelection(*newTree, false);
        FSelectionShown = true;
    }
}
