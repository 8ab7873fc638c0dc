#pragma once

// The list controls that show catalog content: TAVLListView, a read-only report-style
// list (a QTreeWidget of top-level rows, as TListIndex expects)
// whose items carry a record whose first field is the 32-bit catalog ID (a CatalogEntry,
// or a ranking record), and TTCMList, which adds the TCM context menu. The ranked
// diagnosis list TTCMDiagnostikList derives from TTCMList.

#include "tcm/tcmpopup.h"

#include <QTreeWidget>
#include <functional>

class QAction;
class QMenu;
class TSymptomTree;

class TAVLListView : public QTreeWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TAVLListView& sender)>;

    explicit TAVLListView(QWidget* parent = nullptr);
    ~TAVLListView() override;

    // The ID of an item: the first 32-bit field of its data record; 0 without data.
    static qint32 ItemID(const QTreeWidgetItem* item);

    // Set when the context menu opens (PreparePopup): the item under the mouse and its ID
    // (0 when there is none).
    int ActiveID() const { return FPopup.ActiveID(); }
    QTreeWidgetItem* ActiveItem() const;
    QString ActiveText() const { return ItemText(ActiveItem()); }

    // Fired when the context menu opens, after ActiveID and ActiveItem are set.
    TNotifyEvent OnPopup;

    // The item's caption; empty for none.
    virtual QString ItemText(const QTreeWidgetItem* item) const;

    // Item order: true when a goes before b. Base: caption without regard to case.
    // TTCMDiagnostikList overrides it with its sort orders.
    virtual bool LessThan(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const;
    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted) { FSorted = sorted; }
    // Puts the items in LessThan order (when Sorted); the current item stays current.
    // Callers that add items call it once afterwards.
    void SortItems();

    // The control's own context menu; windows may add entries to it.
    QMenu* PopupMenu() const { return FPopup.Menu(); }
    // What opening the context menu at Pos (viewport coordinates) does before the menu
    // shows: sets ActiveItem and ActiveID, fires OnPopup, enables and checks the entries.
    void PreparePopup(const QPoint& pos);
    // The help cursor over any item, else the default (Pos in viewport coordinates).
    void UpdateCursor(const QPoint& pos);

    // A seam for tests and screenshots: when set, it receives the prepared menu and the
    // global position instead of the modal popup loop.
    static std::function<void(QMenu& menu, const QPoint& globalPos)> PopupInterceptor;

protected:
    // After OnPopup: subclasses enable or check their entries (call the base first).
    virtual void UpdatePopupItems() {}
    QAction* AddMenuItem(const QString& caption, const std::function<void()>& action);
    QAction* AddMenuSeparator();

    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A drag carries captions and IDs (tcmpopup.h), not the items' data.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

private:
    Yeno::TCMPopup::TViewPopup FPopup;
    bool FSorted = true;
};

// A list of TCM diagnoses: point research, charts and TCM information for the active one.
class TTCMList : public TAVLListView {
    Q_OBJECT
public:
    using TRelevanceEvent = std::function<void(TSymptomTree& sender)>;

    explicit TTCMList(QWidget* parent = nullptr);

    // Fired by a symptom tree after a symptom's significance changed
    // (TSymptomTree::SetRelevance walks every open window and fires it on each TTCMList
    // that has it assigned); Sender is that tree, whose ActiveID names the symptom. This is
    // the OnRelevanceChange event of the ranked diagnosis list TTCMDiagnostikList: its
    // owning window assigns it to rebuild the ranking. Plain TTCMLists leave it unassigned.
    TRelevanceEvent OnRelevanceChange;

    QAction* itmPunktrecherche() const { return FItems.Punktrecherche; }
    QAction* itmAkupunkturtafeln() const { return FItems.Akupunkturtafeln; }
    QAction* itmTCMInformationen() const { return FItems.TCMInformationen; }

protected:
    void UpdatePopupItems() override;

private:
    Yeno::TCMPopup::TTCMItems FItems;
};
