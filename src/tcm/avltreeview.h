#pragma once

// The tree controls that show catalog content: TAVLTreeView knows catalog entries (the
// CatalogEntry records attached to its nodes by the catalog code), and one subclass
// per catalog adds the context menu that jumps from an entry to the matching reference
// window: TTCMTree (TCM diagnoses), TSymptomTree (symptoms; also changes a symptom's
// significance) and TAkupunkturTree (points, ordered by Reihenfolge).
//
// Menu entries open docking windows through Yeno::FormRegistry::OpenDocking; an entry
// whose window is not registered (DockingWindows) stays disabled.

#include "tcm/captions.h"
#include "tcm/catalog.h"
#include "tcm/tcmpopup.h"
#include "tcm/tcmrecords.h"

#include <QTreeWidget>
#include <functional>

class QAction;
class QActionGroup;
class QCursor;
class QMenu;
class TDataSet;
class TTreeIndex;

namespace Yeno {
// The program's help cursor: an arrow with a question mark, drawn once on first use. The TCM controls show it
// over entries that have a context menu.
const QCursor& HelpCursor();
} // namespace Yeno

// A read-only tree of catalog nodes. Defaults: automatic dragging, hot tracking, no
// editing, no header, sorted by caption (without regard to case), a context menu of its own.
//
// "Sorted" means the control's comparison (LessThan) is the order of its nodes: LoadTree
// and SortTree apply it, and a TCatalog given its Rank (TCatalog::SetRank) sorts with it
// after loading. Nodes added one by one (AddPath)
// are not moved on insertion; callers that add in bulk call SortTree once at the end.
class TAVLTreeView : public QTreeWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TAVLTreeView& sender)>;

    explicit TAVLTreeView(QWidget* parent = nullptr);
    ~TAVLTreeView() override;

    // Image index of heading nodes; a node whose image index is greater is an item
    // (as the catalog code tells them apart). 3 for TCM trees, 14 for symptom trees, 9 for point trees. Kept
    // as the tree's "IndexBase" property (Yeno::IndexBase), which the catalog code reads.
    int IndexBase() const;
    void SetIndexBase(int base);
    // Image index greater than IndexBase.
    bool IsItemNode(const QTreeWidgetItem* node) const;

    // Set when the context menu opens (PreparePopup): the node under the mouse, and its
    // catalog ID when it is an item with data, else 0.
    int ActiveID() const { return FPopup.ActiveID(); }
    QTreeWidgetItem* ActiveNode() const;
    QString ActiveText() const { return NodeText(ActiveNode()); }

    // Filter of LoadTree (Sender = this tree).
    TOnLoadNodeEvent OnLoadNode;
    // Fired when the context menu opens, after ActiveID and ActiveNode are set.
    TNotifyEvent OnPopup;

    // The node's caption; empty for none. TSymptomTree gives the path.
    virtual QString NodeText(const QTreeWidgetItem* node) const;

    // Removes all nodes inside one bulk update (an index over the tree is not touched).
    void ClearTree();
    // Fills the tree with the catalog entries whose IDs DataSet returns (column IDName, or
    // the first column when it is empty), each with its catalog path. Idx is cleared and
    // filled; without one a temporary index is used. Waits for Reference to finish
    // loading; IDs the catalog lacks, or that OnLoadNode refuses, are skipped. Then sorts,
    // expands everything and shows the first node. Nothing unless Reference and DataSet are
    // given. Data set errors propagate (the tree keeps the nodes added so far).
    void LoadTree(TTreeIndex* idx, TCatalog* reference, const QString& idName, TDataSet* dataSet);

    // Sibling order: by SortRank, then by caption (German order, without regard to case).
    // Subclasses change the order through SortRank only, so that sorting can work with
    // precomputed keys.
    virtual qint64 SortRank(const QTreeWidgetItem*) const { return 0; }
    // True when a goes before b.
    bool LessThan(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const;
    // LessThan as a catalog comparison, and SortRank as a rank (valid while this tree lives).
    TCatalog::TNodeCompare Compare() const;
    Yeno::TNodeRank Rank() const;
    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted) { FSorted = sorted; }
    // Sorts all nodes recursively with LessThan (when Sorted); expanded nodes, the current
    // node and the selection stay.
    void SortTree();
    void SortChildren(QTreeWidgetItem* parent, bool recurse);

    // The control's own context menu; windows may add entries to it.
    QMenu* PopupMenu() const { return FPopup.Menu(); }
    // What opening the context menu at Pos (viewport coordinates) does before the menu
    // shows: sets ActiveNode and ActiveID, fires OnPopup, enables and checks the entries.
    // contextMenuEvent calls it and then shows the menu.
    void PreparePopup(const QPoint& pos);
    // The cursor over Pos (viewport coordinates): the help cursor over an item node with
    // data, else the default. The mouse moves call it.
    void UpdateCursor(const QPoint& pos);

    // The first node in display order whose entry has the ID; none when there is none.
    QTreeWidgetItem* FindNode(int id) const;

    // A seam for tests and screenshots: when set, it receives the prepared menu and the
    // global position instead of the modal popup loop.
    static std::function<void(QMenu& menu, const QPoint& globalPos)> PopupInterceptor;

protected:
    // After OnPopup: the subclass enables or checks its entries.
    virtual void UpdatePopupItems() {}
    // Adds an entry to the context menu that runs Action as a user action (errors shown in
    // the error box).
    QAction* AddMenuItem(const QString& caption, const std::function<void()>& action);
    QAction* AddMenuSeparator();
    // Opens the docking window of Key with the payload; see Yeno::FormRegistry::OpenDocking.
    static QWidget* OpenDocking(quintptr key, const void* payload);
    // Enabled when ActiveID > 0 and the docking window of Key is registered.
    void EnableDockingItem(QAction* item, quintptr key) const;

    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A drag carries captions and IDs (tcmpopup.h), not the items' data.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

private:
    void sortChildren(QTreeWidgetItem* parent, bool recurse);

    Yeno::TCMPopup::TViewPopup FPopup;
    bool FSorted = true;
};

// TCM diagnoses: point research, charts and TCM information for the active term.
class TTCMTree : public TAVLTreeView {
    Q_OBJECT
public:
    explicit TTCMTree(QWidget* parent = nullptr);

    QAction* itmPunktrecherche() const { return FItems.Punktrecherche; }
    QAction* itmAkupunkturtafeln() const { return FItems.Akupunkturtafeln; }
    QAction* itmTCMInformationen() const { return FItems.TCMInformationen; }

protected:
    void UpdatePopupItems() override;

private:
    Yeno::TCMPopup::TTCMItems FItems;
};

// Symptoms: TCM diagnostics for the active symptom, and its significance (0 "wichtig",
// 1 "sehr wichtig"), changed in the shared entry, the practice database and every open view.
class TSymptomTree : public TAVLTreeView {
    Q_OBJECT
public:
    using TRelevanceEvent = std::function<void(TSymptomTree& sender)>;

    explicit TSymptomTree(QWidget* parent = nullptr);

    // Fired on every other open symptom tree after a significance changed here; Sender is
    // the tree where it changed, whose ActiveID names the changed entry.
    TRelevanceEvent OnSetRelevance;

    // The captions from the top-level ancestor down to the node, joined with "\".
    QString NodeText(const QTreeWidgetItem* node) const override;

    // Sets the active symptom's significance (0 or 1): the shared entry's Bedeutung, the
    // active node's overlay (keeping the chosen mark), the UPDATE of Symptomgliederung on
    // the practice database of TADODatenModule::Instance(), then OnSetRelevance of every
    // other symptom tree and OnRelevanceChange of every TTCMList (ranked diagnosis lists).
    // Nothing without an active symptom. Throws EDataSetError when the database is
    // missing or the statement fails (the entry and overlay are already changed then).
    void SetRelevance(int value);

    // The overlay for a new significance that keeps the chosen parity (even
    // overlay: chosen in the catalog dialog):
    // ((overlay + 1) mod 2) - 1 + 2 * bedeutung.
    static int RelevanceOverlay(int overlay, int bedeutung);
    // For OnSetRelevance receivers: the first node with the ID gets
    // RelevanceOverlay(its overlay, its entry's Bedeutung). False when there is none.
    bool ApplyRelevance(int id);

    QAction* itmTCMDiagnostik() const { return FTCMDiagnostik; }
    QAction* itmWichtig() const { return FWichtig; }
    QAction* itmSehrWichtig() const { return FSehrWichtig; }

protected:
    void UpdatePopupItems() override;

private:
    void notifyRelevance();

    QAction* FTCMDiagnostik = nullptr;
    QActionGroup* FRelevance = nullptr;
    QAction* FWichtig = nullptr;
    QAction* FSehrWichtig = nullptr;
};

// Acupuncture points: charts and point information for the active point; siblings are
// ordered by Reihenfolge, then by caption without regard to case.
class TAkupunkturTree : public TAVLTreeView {
    Q_OBJECT
public:
    explicit TAkupunkturTree(QWidget* parent = nullptr);

    qint64 SortRank(const QTreeWidgetItem* node) const override;
    // The same order for any tree, e.g. for TCatalog::SetCompare.
    static bool PointLessThan(const QTreeWidgetItem* a, const QTreeWidgetItem* b);

    QAction* itmAkupunkturtafeln() const { return FAkupunkturtafeln; }
    QAction* itmPunktinformationen() const { return FPunktinformationen; }

protected:
    void UpdatePopupItems() override;

private:
    QAction* FAkupunkturtafeln = nullptr;
    QAction* FPunktinformationen = nullptr;
};
