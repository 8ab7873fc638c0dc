#pragma once

// What the TCM tree and list controls share for their context menus: the entries that open
// reference windows, the TCM entries of a term, and the watch over the active item.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMimeData;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

namespace Yeno::TCMPopup {

// Adds an entry (disabled until the menu opens) that runs Action as a user action: a
// failure ends in the error box.
QAction* AddItem(QMenu* menu, const QString& caption, const std::function<void()>& action);
QAction* AddSeparator(QMenu* menu);
// Enabled when ActiveID > 0 and the docking window of Key is registered.
void EnableDockingItem(QAction* item, quintptr key, int activeID);

// The entries of a TCM term: "Punkt&recherche", "-", "&Akupunkturtafeln",
// "TCM-&Informationen"; when chosen they read the control's active ID and text.
struct TTCMItems {
    QAction* Punktrecherche = nullptr;
    QAction* Akupunkturtafeln = nullptr;
    QAction* TCMInformationen = nullptr;

    void Build(QMenu* menu, const std::function<int()>& activeID, const std::function<QString()>& activeText);
    void Update(int activeID) const;
};

// What a drag from a TCM control carries: the entries' captions as text and their IDs
// (decimal, one a line) as kCatalogIDsMimeType. The item data (pointers) stay behind:
// the drop targets read the source control's selected node.
inline constexpr char kCatalogIDsMimeType[] = "application/x-yeno-catalog-ids";
QMimeData* DragData(const QList<int>& ids, const QStringList& texts);

// Shows the menu at the global position, or hands it to the interceptor when one is set.
void Exec(QMenu* menu, const QPoint& globalPos,
          const std::function<void(QMenu& menu, const QPoint& globalPos)>& interceptor);

// Forgets an item when it is deleted: the active node or item of a control is a plain
// pointer, and whoever clears or prunes the tree deletes it. A mark kept in the item's
// data reports its destruction (moving or sorting the item does not).
class TItemWatch {
public:
    TItemWatch() = default;
    ~TItemWatch();
    TItemWatch(const TItemWatch&) = delete;
    TItemWatch& operator=(const TItemWatch&) = delete;

    QTreeWidgetItem* Item() const { return FItem; }
    void Watch(QTreeWidgetItem* item);

private:
    struct TMark;
    void release();

    QTreeWidgetItem* FItem = nullptr;
    // The item holds the mark; the watch only looks at it.
    std::weak_ptr<TMark> FMark;
};

// The context menu, the active item and the drag formats that the catalog views
// (TAVLTreeView, TAVLListView) share. Set up with its view, it makes the view a
// read-only drag source that tracks the mouse, with a context menu of its own.
class TViewPopup {
public:
    using TInterceptor = std::function<void(QMenu& menu, const QPoint& globalPos)>;

    TViewPopup(QTreeWidget* view, const QString& menuName);

    QMenu* Menu() const { return FMenu; }
    QTreeWidgetItem* ActiveItem() const { return FActive.Item(); }
    int ActiveID() const { return FActiveID; }
    void SetActive(QTreeWidgetItem* item, int activeID);

    QAction* AddItem(const QString& caption, const std::function<void()>& action) const;
    QAction* AddSeparator() const;
    // The menu at the global position (see Exec); nothing while it has no entries.
    void Show(const QPoint& globalPos, const TInterceptor& interceptor) const;

    // What a drag from a catalog view offers (see DragData).
    static QStringList MimeTypes();

private:
    QMenu* FMenu = nullptr;
    // Forgotten when the item is deleted.
    TItemWatch FActive;
    int FActiveID = 0;
};

} // namespace Yeno::TCMPopup
