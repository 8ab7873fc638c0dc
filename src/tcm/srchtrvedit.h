#pragma once

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QTreeWidget>
#include <QVarLengthArray>
#include <functional>

class QAbstractItemView;
class QAction;
class QLabel;
class QMenu;
class QTreeWidgetItem;

// Searching a tree for a caption: the pieces a search field is built from, usable
// without a window (the tree need not be shown).
namespace Yeno::TreeSearch {

enum class TSearchDirection { sdForward, sdBackward };
enum class TSearchScope { ssAllLevels, ssCurrentLevel };
// Where the searched text must stand in a caption.
enum class TMatchKind { mkPart, mkWhole, mkBeginning };

// The pattern for a typed text: "*T*", "T" or "T*".
QString SearchPattern(const QString& text, TMatchKind kind);

// "*" stands for any run of characters (also none), "?" for exactly one; any other
// character stands for itself, the letters a to z without regard to case. Umlauts
// and other letters compare exactly. An empty pattern matches every caption.
bool MatchesPattern(QStringView caption, QStringView pattern);

// Top-level nodes have depth 0.
int NodeDepth(const QTreeWidgetItem* item);

// The single selected node of the tree, or none. A current node that is not
// selected does not count.
QTreeWidgetItem* SelectedNode(const QTreeWidget& tree);

// The depth a node must have under the scope: -1 for every depth; for the current
// level the depth of the selected node, or 1 when none is selected.
int FilterLevel(const QTreeWidget& tree, TSearchScope scope);

// Whether a node takes part (level, -1 for any) and its caption matches the pattern.
bool NodeMatches(const QTreeWidgetItem* item, QStringView pattern, int level);

// The ends of the tree's pre-order, collapsed parts included; none for an empty tree.
QTreeWidgetItem* FirstNode(const QTreeWidget& tree);
QTreeWidgetItem* LastNode(const QTreeWidget& tree);

// One step through a tree's pre-order (forward) or its reverse (backward). The walk
// keeps its position as child indices, so each step costs no sibling lookup; after a
// node was inserted or moved the position is taken anew from the current node.
class TTreeWalk {
public:
    TTreeWalk(const QTreeWidget& tree, QTreeWidgetItem* start);

    QTreeWidgetItem* Current() const { return FCurrent; }
    // Moves one node on in the direction; Current() becomes none past the end.
    void Step(TSearchDirection direction);
    void Next();
    void Previous();
    void Resync();

private:
    int siblingCount() const;
    QTreeWidgetItem* sibling(int index) const;

    const QTreeWidget* FTree;
    QTreeWidgetItem* FCurrent;
    QVarLengthArray<int, 8> FPath; // index among its siblings, per level down to FCurrent
};

// The node after (forward) or before (backward) a node in the walk order.
QTreeWidgetItem* NeighbourNode(const QTreeWidget& tree, QTreeWidgetItem* item, TSearchDirection direction);

// The first matching node walking from start (examined itself) to the end of the
// tree in the direction; none when the walk runs off the end.
QTreeWidgetItem* FindNode(const QTreeWidget& tree, QTreeWidgetItem* start, TSearchDirection direction,
                          QStringView pattern, int level);

// Shows a found node: its parents open, the node itself opened by one level,
// selected as the only node and scrolled into view.
void SelectFoundNode(QTreeWidget& tree, QTreeWidgetItem* item);

} // namespace Yeno::TreeSearch

namespace Yeno {

// Whether a tree view hides its selection while another control has the focus.
// The setting is the view's dynamic property "HideSelection" (absent: shown, as Qt
// views do by default). An unfocused view paints its selection with the palette's
// Inactive group, so SetHideSelection also sets that group's Highlight: the base
// colour (hidden) or the Active group's highlight (shown as when focused).
bool HideSelection(const QAbstractItemView& view);
void SetHideSelection(QAbstractItemView& view, bool hide);

} // namespace Yeno

// A one-line search field for a tree: typing searches incrementally (AutoSearch);
// its context menu searches from the start or on from the selected node and sets
// direction, scope and kind of match. Ctrl+F and F3 work while the field has the focus.
class TSrchTrvEdit : public QLineEdit {
    Q_OBJECT
public:
    using TSearchDirection = Yeno::TreeSearch::TSearchDirection;
    using TSearchScope = Yeno::TreeSearch::TSearchScope;
    using TMatchKind = Yeno::TreeSearch::TMatchKind;

    // The entries of the context menu, by position.
    enum TMenuItem {
        miSuchen = 0,
        miWeitersuchen = 1,
        miVorwaerts = 3,
        miRueckwaerts = 4,
        miAlleEbenen = 6,
        miAktuelleEbene = 7,
        miTeilDesInhaltes = 9,
        miGesamterInhalt = 10,
        miAnfangDesInhaltes = 11,
    };
    static constexpr int MenuItemCount = 12;

    explicit TSrchTrvEdit(QWidget* parent = nullptr);
    ~TSrchTrvEdit() override;

    // The bound tree; none is allowed, and a destroyed tree is forgotten.
    QTreeWidget* SearchTreeView() const { return FSearchTreeView; }
    void SetSearchTreeView(QTreeWidget* tree);

    bool AutoSearch() const { return FAutoSearch; }
    void SetAutoSearch(bool on) { FAutoSearch = on; }

    QMenu* PopupMenu() const { return FPopupMenu; }
    QAction* MenuItem(int index) const { return FMenuItems.value(index); }

    TSearchDirection Direction() const;
    TSearchScope Scope() const;
    TMatchKind MatchKind() const;
    QString Pattern() const;

    // "Suchen": from the first (last) node, that node included.
    void Search();
    // "Weitersuchen": on from the selected node, or from the first (last) node.
    void SearchNext();
    // Whether the field says "nicht gefunden": the last search found nothing, and the text is
    // as it was then.
    bool NotFoundShown() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    virtual void searchTreeViewChanging(QTreeWidget* oldTree, QTreeWidget* newTree);

private:
    enum class TTreeChange { tcNone, tcMoved, tcRemoved };

    void buildPopupMenu();
    // WholeTree: the walk starts at the first (last) node, so a miss means the tree holds no match.
    void searchFrom(QTreeWidgetItem* start, bool wholeTree);
    void showNotFound(bool show);
    void placeNotFound();
    void textChangedHandler();
    void incrementalSearch();
    void watchTree(QTreeWidget* tree);

    QPointer<QTreeWidget> FSearchTreeView;
    QList<QMetaObject::Connection> FTreeConnections;
    bool FAutoSearch = false;
    bool FIncrementalSearch = true;
    TTreeChange FTreeChange = TTreeChange::tcNone;
    QMenu* FPopupMenu = nullptr;
    QList<QAction*> FMenuItems;
    QLabel* FNotFound = nullptr;
};

// The search field under the program's own trees: searches while typing, and keeps
// the tree's selection visible while the field has the focus.
class TSrchAVLTrvEdit : public TSrchTrvEdit {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TSrchAVLTrvEdit& sender)>;

    explicit TSrchAVLTrvEdit(QWidget* parent = nullptr);
    ~TSrchAVLTrvEdit() override;

    // Called after the field has taken care of the tree's selection on entering and
    // on leaving the field.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void searchTreeViewChanging(QTreeWidget* oldTree, QTreeWidget* newTree) override;

private:
    bool FEntered = false;
    bool FTreeHidesSelection = false;
    bool FSelectionShown = false; // the tree's hiding is switched off by this field
};
