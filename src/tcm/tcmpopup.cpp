/*
 * Builds the context menus through which TCM controls open docking windows, packs dragged entries
 * into mime data, and keeps a pointer to a tree item for only as long as the item lives. Entries
 * start disabled, and Update enables them for the active ID, so it has to run after Build and
 * before the menu is shown. A chosen entry asks for the ID and text when it fires, not when the
 * menu is built.
 */
#include "tcm/tcmpopup.h"

#include "data/adodatenmodule.h"
#include "platform/dataerror.h"
#include "shell/formregistry.h"
#include "tcm/tcmrecords.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidget>

namespace Yeno::TCMPopup {

QAction* AddItem(QMenu* menu, const QString& caption, const std::function<void()>& action)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QStringLiteral("itm") + TADODatenModule::MakeComponentName(caption));
    item->setEnabled(false);
    // The menu is the context of the connection, so the action can't run after the menu is gone.
    QObject::connect(item, &QAction::triggered, menu, [action] { Yeno::RunUserAction(action); });
    return item;
}

QAction* AddSeparator(QMenu* menu)
{
    return menu->addSeparator();
}

void EnableDockingItem(QAction* item, quintptr key, int activeID)
{
    // Entries that Build has not filled yet are null and are passed over, so Update may run before
    // Build.
    if (item)
        item->setEnabled(activeID > 0 && Yeno::FormRegistry::DockingWindows().IsRegistered(key));
}

void TTCMItems::Build(QMenu* menu, const std::function<int()>& activeID,
                      const std::function<QString()>& activeText)
{
    // The getters are copied into the entries, so whatever they refer to must live as long as the
    // menu.
    Punktrecherche = AddItem(menu, QStringLiteral("Punkt&recherche"), [activeID, activeText] {
        TTCMBegriffData data;
        data.ID = activeID();
        data.Context = activeText();
        Yeno::FormRegistry::OpenDocking(mkPointResearch, &data);
    });
    AddSeparator(menu);
    Akupunkturtafeln = AddItem(menu, QStringLiteral("&Akupunkturtafeln"), [activeID, activeText] {
        TAkupunkturtafelData data;
        data.ID = activeID();
        data.Context = activeText();
        data.Tafel = atTCMPunkte;
        Yeno::FormRegistry::OpenDocking(mkCharts, &data);
    });
    TCMInformationen = AddItem(menu, QStringLiteral("TCM-&Informationen"), [activeID, activeText] {
        TInformationenData data;
        data.ID = activeID();
        data.Context = activeText();
        Yeno::FormRegistry::OpenDocking(mkInformation, &data);
    });
}

void TTCMItems::Update(int activeID) const
{
    EnableDockingItem(Punktrecherche, mkPointResearch, activeID);
    EnableDockingItem(Akupunkturtafeln, mkCharts, activeID);
    EnableDockingItem(TCMInformationen, mkInformation, activeID);
}

QMimeData* DragData(const QList<int>& ids, const QStringList& texts)
{
    auto* data = new QMimeData;
    QStringList numbers;
    for (const int id : ids)
        numbers.append(QString::number(id));
    // IDs 12 and 7 travel as "12\n7"; digits, sign and line breaks all fit Latin-1.
    data->setData(QLatin1String(kCatalogIDsMimeType), numbers.join(QLatin1Char('\n')).toLatin1());
    data->setText(texts.join(QLatin1Char('\n')));
    return data;
}

void Exec(QMenu* menu, const QPoint& globalPos,
          const std::function<void(QMenu& menu, const QPoint& globalPos)>& interceptor)
{
    if (interceptor)
        interceptor(*menu, globalPos);
    else
        menu->exec(globalPos);
}

namespace {
// Clear of the node data and image roles of platformwidgets/nodedata.cpp and tcm/nodeimages.cpp.
constexpr int kWatchRole = Qt::UserRole + 0x4E60;
} // namespace

// The item's data owns the mark, so deleting the item destroys it and clears the watch's pointer.
// A null Watch means the watch has let go first.
struct TItemWatch::TMark {
    TItemWatch* Watch = nullptr;
    ~TMark()
    {
        if (Watch)
            Watch->FItem = nullptr;
    }
};

TItemWatch::~TItemWatch()
{
    release();
}

void TItemWatch::Watch(QTreeWidgetItem* item)
{
    if (item == FItem)
        return;
    release();
    if (!item)
        return;
    FItem = item;
    // Once this local pointer is gone, the item's data holds the mark. A strong reference in the
    // watch would keep it alive past the item, and FItem would dangle.
    auto mark = std::make_shared<TMark>();
    mark->Watch = this;
    FMark = mark;
    item->setData(0, kWatchRole, QVariant::fromValue(mark));
}

void TItemWatch::release()
{
    // Detached before the role is cleared, so the dying mark does not write back into this watch.
    // If the item was deleted earlier, the lock fails and FItem is already null.
    if (const std::shared_ptr<TMark> mark = FMark.lock())
        mark->Watch = nullptr;
    if (FItem)
        FItem->setData(0, kWatchRole, QVariant());
    FMark.reset();
    FItem = nullptr;
}

TViewPopup::TViewPopup(QTreeWidget* view, const QString& menuName)
{
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    // The cursor changes over the items, and hot tracking needs the hover events.
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover, true);
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    FMenu = new QMenu(view);
    FMenu->setObjectName(menuName);
}

void TViewPopup::SetActive(QTreeWidgetItem* item, int activeID)
{
    FActive.Watch(item);
    // Deleting the item clears ActiveItem() but not this ID, which stays until the next SetActive.
    FActiveID = activeID;
}

QAction* TViewPopup::AddItem(const QString& caption, const std::function<void()>& action) const
{
    return TCMPopup::AddItem(FMenu, caption, action);
}

QAction* TViewPopup::AddSeparator() const
{
    return TCMPopup::AddSeparator(FMenu);
}

void TViewPopup::Show(const QPoint& globalPos, const TInterceptor& interceptor) const
{
    if (!FMenu->actions().isEmpty())
        Exec(FMenu, globalPos, interceptor);
}

QStringList TViewPopup::MimeTypes()
{
    return {QLatin1String(kCatalogIDsMimeType), QStringLiteral("text/plain")};
}

} // namespace Yeno::TCMPopup
