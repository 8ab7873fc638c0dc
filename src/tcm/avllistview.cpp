/*
 * Implements the flat catalog lists, whose rows are sorted, dragged and looked up by the ID in
 * their data record and the caption in column 0. A right click runs PreparePopup, which notes the
 * row under the mouse in FPopup before OnPopup and UpdatePopupItems look at it. ActiveID and
 * ActiveText answer from that note, not from the current row. Nothing here sorts on insertion, so
 * rows added in bulk need a SortItems call afterwards.
 */
#include "tcm/avllistview.h"

#include "platformwidgets/nodedata.h"
#include "tcm/avltreeview.h"
#include "tcm/bulkupdate.h"
#include "tcm/captions.h"
#include "tcm/tcmpopup.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

// --- TAVLListView ----------------------------------------------------------------------

std::function<void(QMenu& menu, const QPoint& globalPos)> TAVLListView::PopupInterceptor;

TAVLListView::TAVLListView(QWidget* parent) : QTreeWidget(parent), FPopup(this, QStringLiteral("popmnuList"))
{
    // Report style: top-level rows with columns, no tree decoration.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setColumnCount(1);
}

TAVLListView::~TAVLListView() = default;

// Reads the start of the row's record as a 32-bit number, so a record type used here must begin
// with its ID. A missing row and a row without data both give 0.
qint32 TAVLListView::ItemID(const QTreeWidgetItem* item)
{
    const auto* id = item ? Yeno::NodeDataAs<const qint32>(item) : nullptr;
    return id ? *id : 0;
}

QTreeWidgetItem* TAVLListView::ActiveItem() const
{
    return FPopup.ActiveItem();
}

QString TAVLListView::ItemText(const QTreeWidgetItem* item) const
{
    return item ? item->text(0) : QString();
}

bool TAVLListView::LessThan(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const
{
    return Yeno::CompareCaptions(a->text(0), b->text(0)) < 0;
}

void TAVLListView::SortItems()
{
    if (!FSorted || topLevelItemCount() < 2)
        return;
    // Taking the rows out loses the current row and the selection, so both are noted first and put
    // back once the rows have returned.
    QTreeWidgetItem* current = currentItem();
    QList<QTreeWidgetItem*> selected = selectedItems();
    Yeno::TBulkUpdate bulk(this);
    QList<QTreeWidgetItem*> items = invisibleRootItem()->takeChildren();
    // Stable, so rows that LessThan holds equal keep their earlier order. An override must stay a
    // strict order, false for a row against itself.
    std::stable_sort(items.begin(), items.end(),
                     [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return LessThan(a, b); });
    addTopLevelItems(items);
    // NoUpdate moves only the current row; the selection is restored separately below.
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : std::as_const(selected))
        item->setSelected(true);
}

void TAVLListView::PreparePopup(const QPoint& pos)
{
    QTreeWidgetItem* item = itemAt(pos);
    FPopup.SetActive(item, ItemID(item));
    if (OnPopup)
        OnPopup(*this);
    UpdatePopupItems();
}

void TAVLListView::UpdateCursor(const QPoint& pos)
{
    if (itemAt(pos))
        viewport()->setCursor(Yeno::HelpCursor());
    else
        viewport()->unsetCursor();
}

QAction* TAVLListView::AddMenuItem(const QString& caption, const std::function<void()>& action)
{
    return FPopup.AddItem(caption, action);
}

QAction* TAVLListView::AddMenuSeparator()
{
    return FPopup.AddSeparator();
}

void TAVLListView::contextMenuEvent(QContextMenuEvent* event)
{
    PreparePopup(event->pos());
    FPopup.Show(event->globalPos(), PopupInterceptor);
    event->accept();
}

void TAVLListView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
    UpdateCursor(event->position().toPoint());
}

QStringList TAVLListView::mimeTypes() const
{
    return Yeno::TCMPopup::TViewPopup::MimeTypes();
}

QMimeData* TAVLListView::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    QList<int> ids;
    QStringList texts;
    for (const QTreeWidgetItem* item : items) {
        ids.append(ItemID(item));
        texts.append(ItemText(item));
    }
    return Yeno::TCMPopup::DragData(ids, texts);
}

// --- TTCMList --------------------------------------------------------------------------

TTCMList::TTCMList(QWidget* parent) : TAVLListView(parent)
{
    // Both functions are handed over uncalled, so the ID and text are those of the row active when
    // they run.
    FItems.Build(
        PopupMenu(), [this] { return ActiveID(); }, [this] { return ActiveText(); });
}

void TTCMList::UpdatePopupItems()
{
    FItems.Update(ActiveID());
}
