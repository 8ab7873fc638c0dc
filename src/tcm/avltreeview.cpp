/*
 * Implements the catalog trees: filling them from a query, sorting them, and offering a context
 * menu that opens reference windows for a node. LoadTree looks each queried ID up in a master
 * catalog, copies the node with its path and sorts at the end, by SortRank and then by caption.
 * For the menu, PreparePopup notes the node under the mouse in FPopup, from which the subclasses
 * enable their entries and build their window requests. Trees share the catalog entries, so
 * TSymptomTree changes a significance in the entry and then notifies the other open trees and
 * lists.
 */
#include "tcm/avltreeview.h"

#include "data/adodatenmodule.h"
#include "data/catalogedits.h"
#include "platform/dataerror.h"
#include "platform/datafield.h"
#include "platform/dataset.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/formregistry.h"
#include "tcm/avllistview.h"
#include "tcm/bulkupdate.h"
#include "tcm/captions.h"
#include "tcm/nodeimages.h"
#include "tcm/tcmpopup.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>

namespace {

using Yeno::TBulkUpdate;

QCursor* makeHelpCursor()
{
    // 32 × 32, hot spot at the arrow's tip: the usual arrow, white with a black outline,
    // and a question mark beside it with a white halo, readable on any background.
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath arrow;
    // Half coordinates centre the one pixel wide outline on whole pixels and put the tip into the
    // pixel of the hot spot at 0, 0.
    arrow.moveTo(0.5, 0.5);
    arrow.lineTo(0.5, 16.5);
    arrow.lineTo(4.5, 12.5);
    arrow.lineTo(7.5, 19.0);
    arrow.lineTo(10.0, 18.0);
    arrow.lineTo(7.0, 11.5);
    arrow.lineTo(12.0, 11.5);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    p.drawPath(arrow);

    QPainterPath mark;
    mark.moveTo(15.0, 6.5);
    // The arc starts at 180 degrees, the left middle of its rectangle, which is the point 15, 6.5
    // of the moveTo. The negative sweep runs clockwise over the top and ends at the lower right,
    // from where the next line leads to the stem.
    mark.arcTo(QRectF(15.0, 2.0, 9.0, 9.0), 180.0, -230.0);
    mark.lineTo(19.5, 12.0);
    mark.lineTo(19.5, 14.0);
    const QPointF dot(19.5, 18.0);
    p.setBrush(Qt::NoBrush);
    // White goes first and wider: the 5.0 pen under the 2.2 black one leaves (5.0 - 2.2) / 2 = 1.4
    // of halo on each side, the same rim that the radii 2.8 and 1.4 give the dot.
    p.setPen(QPen(Qt::white, 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(mark);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(dot, 2.8, 2.8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(mark);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(dot, 1.4, 1.4);
    // Painting has to end before the pixmap is handed to the cursor.
    p.end();
    return new QCursor(pixmap, 0, 0);
}

// Accepts null, so callers can pass on what itemAt returned without a test of their own.
const CatalogEntry* entryOf(const QTreeWidgetItem* node)
{
    return node ? TCatalog::Entry(node) : nullptr;
}

} // namespace

namespace Yeno {

const QCursor& HelpCursor()
{
    // Made on first use (a cursor needs the GUI application) and kept for the whole run.
    static QCursor* cursor = makeHelpCursor();
    // The pointer is never deleted, so no cursor is destroyed at exit after the GUI application
    // has gone.
    return *cursor;
}

} // namespace Yeno

// --- TAVLTreeView ----------------------------------------------------------------------

std::function<void(QMenu& menu, const QPoint& globalPos)> TAVLTreeView::PopupInterceptor;

TAVLTreeView::TAVLTreeView(QWidget* parent) : QTreeWidget(parent), FPopup(this, QStringLiteral("popmnuTree"))
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Catalog trees show the shared view pictures (headings, items, marks).
    if (const TBilderModule* images = TBilderModule::Instance())
        Yeno::SetImageList(this, images->ViewImages());
}

TAVLTreeView::~TAVLTreeView() = default;

int TAVLTreeView::IndexBase() const
{
    return Yeno::IndexBase(this);
}

void TAVLTreeView::SetIndexBase(int base)
{
    Yeno::SetIndexBase(this, base);
}

bool TAVLTreeView::IsItemNode(const QTreeWidgetItem* node) const
{
    // Strictly greater: with a base of 3, image 3 marks a heading and image 4 an item.
    return node && Yeno::ImageIndex(node) > IndexBase();
}

QTreeWidgetItem* TAVLTreeView::ActiveNode() const
{
    return FPopup.ActiveItem();
}

QString TAVLTreeView::NodeText(const QTreeWidgetItem* node) const
{
    return node ? node->text(0) : QString();
}

void TAVLTreeView::ClearTree()
{
    TBulkUpdate bulk(this);
    clear();
}

void TAVLTreeView::LoadTree(TTreeIndex* idx, TCatalog* reference, const QString& idName, TDataSet* dataSet)
{
    if (!reference || !dataSet)
        return;
    // The catalog may still be loading, so its index and nodes are touched only after this wait.
    reference->WaitFor();
    std::unique_ptr<TTreeIndex> temporary;
    if (idx) {
        idx->Clear();
    } else {
        temporary = std::make_unique<TTreeIndex>(this);
        idx = temporary.get();
    }
    const TTreeIndex* master = reference->TreeIndex();
    {
        TBulkUpdate bulk(this);
        clear();
        dataSet->Open();
        // Declared after the bulk update and therefore run before it ends, on success as well as
        // on an exception. The catch inside matters: an exception leaving the guard's destructor
        // would terminate the program.
        const auto closer = qScopeGuard([dataSet] {
            try {
                dataSet->Close();
            } catch (const std::exception&) {
                // Closing a read query does not fail; the load's own error counts.
            }
        });
        // Looked up once before the loop; the field then gives the value of whichever row the data
        // set stands on.
        const TField* field = idName.isEmpty() ? dataSet->Fields(0) : dataSet->FieldByName(idName);
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
            const int id = field->AsInteger();
            bool canLoad = true;
            // canLoad is preset to true, so a handler has to act only to refuse an ID.
            if (OnLoadNode)
                OnLoadNode(this, id, canLoad);
            if (!canLoad)
                continue;
            // Without a master index no ID is found and the tree stays empty.
            QTreeWidgetItem* masterNode = master ? master->GetTreeNode(id) : nullptr;
            if (!masterNode)
                continue;
            QTreeWidgetItem* copy = reference->AddPath(idx, masterNode);
            // IsItemNode compares this index with IndexBase, so the copy needs it to count as item
            // or heading just as its master does.
            Yeno::SetImageIndex(copy, Yeno::ImageIndex(masterNode));
            Yeno::SetSelectedIndex(copy, Yeno::SelectedIndex(masterNode));
            // The odd overlay marks a node that is not chosen: significance 0 gives -1 and
            // significance 1 gives 1. RelevanceOverlay keeps this parity when the significance
            // changes later.
            Yeno::SetOverlayIndex(copy, 2 * TCatalog::Entry(masterNode)->Bedeutung - 1);
        }
    }
    // Sorting comes after the block, when all rows are in; an exception during the load skips it
    // and leaves the nodes unsorted.
    SortTree();
    expandAll();
    if (topLevelItemCount() > 0)
        scrollToItem(topLevelItem(0));
}

bool TAVLTreeView::LessThan(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const
{
    const qint64 ra = SortRank(a);
    const qint64 rb = SortRank(b);
    // Different ranks decide alone. With the base class's SortRank every pair ties at 0, so there
    // the caption alone gives the order.
    if (ra != rb)
        return ra < rb;
    return Yeno::CompareCaptions(a->text(0), b->text(0)) < 0;
}

Yeno::TNodeRank TAVLTreeView::Rank() const
{
    // SortRank is virtual, so the returned function follows the subclass's order although it is
    // made here.
    return [this](const QTreeWidgetItem* node) { return SortRank(node); };
}

TCatalog::TNodeCompare TAVLTreeView::Compare() const
{
    return [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return LessThan(a, b); };
}

void TAVLTreeView::SortTree()
{
    SortChildren(invisibleRootItem(), true);
}

void TAVLTreeView::SortChildren(QTreeWidgetItem* parent, bool recurse)
{
    if (!parent || !FSorted)
        return;
    // Moving nodes out and back in loses what the view knows of them: keep the expanded
    // nodes, the current node and the selection of the sorted part.
    QList<QTreeWidgetItem*> expanded;
    QList<QTreeWidgetItem*> selected;
    QTreeWidgetItem* current = currentItem();
    QList<QTreeWidgetItem*> pending{parent};
    // Walks the levels with a work list instead of recursion. The order of the visits does not
    // matter, as nodes are only collected here and nothing is moved yet.
    while (!pending.isEmpty()) {
        QTreeWidgetItem* node = pending.takeLast();
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            if (child->isExpanded())
                expanded.append(child);
            if (child->isSelected())
                selected.append(child);
            if (recurse)
                pending.append(child);
        }
    }
    TBulkUpdate bulk(this);
    sortChildren(parent, recurse);
    for (QTreeWidgetItem* node : std::as_const(expanded))
        node->setExpanded(true);
    // NoUpdate keeps this call from changing the selection, which the next loop restores from its
    // own list.
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* node : std::as_const(selected))
        node->setSelected(true);
}

void TAVLTreeView::sortChildren(QTreeWidgetItem* parent, bool recurse)
{
    // Each set of siblings is sorted by itself, so a node never leaves its parent.
    if (parent->childCount() > 1)
        Yeno::SortChildNodes(parent, Rank());
    if (recurse)
        for (int i = 0; i < parent->childCount(); ++i)
            sortChildren(parent->child(i), true);
}

void TAVLTreeView::PreparePopup(const QPoint& pos)
{
    QTreeWidgetItem* node = itemAt(pos);
    const CatalogEntry* entry = entryOf(node);
    // A heading still becomes the active node but gets ID 0, which disables the entries that need
    // an ID above 0.
    FPopup.SetActive(node, IsItemNode(node) && entry ? entry->ID : 0);
    if (OnPopup)
        OnPopup(*this);
    UpdatePopupItems();
}

void TAVLTreeView::UpdateCursor(const QPoint& pos)
{
    const QTreeWidgetItem* node = itemAt(pos);
    if (IsItemNode(node) && Yeno::NodeData(node))
        viewport()->setCursor(Yeno::HelpCursor());
    else
        viewport()->unsetCursor();
}

QTreeWidgetItem* TAVLTreeView::FindNode(int id) const
{
    // The iterator visits each parent before its children, so the topmost match wins when an ID
    // occurs more than once. It takes only a non-const tree, hence the cast; nothing is changed
    // here.
    for (QTreeWidgetItemIterator it(const_cast<TAVLTreeView*>(this)); *it; ++it) {
        const CatalogEntry* entry = entryOf(*it);
        if (entry && entry->ID == id)
            return *it;
    }
    return nullptr;
}

QAction* TAVLTreeView::AddMenuItem(const QString& caption, const std::function<void()>& action)
{
    return FPopup.AddItem(caption, action);
}

QAction* TAVLTreeView::AddMenuSeparator()
{
    return FPopup.AddSeparator();
}

QWidget* TAVLTreeView::OpenDocking(quintptr key, const void* payload)
{
    return Yeno::FormRegistry::OpenDocking(key, payload);
}

void TAVLTreeView::EnableDockingItem(QAction* item, quintptr key) const
{
    Yeno::TCMPopup::EnableDockingItem(item, key, FPopup.ActiveID());
}

void TAVLTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    PreparePopup(event->pos());
    FPopup.Show(event->globalPos(), PopupInterceptor);
    event->accept();
}

void TAVLTreeView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
    UpdateCursor(event->position().toPoint());
}

QStringList TAVLTreeView::mimeTypes() const
{
    return Yeno::TCMPopup::TViewPopup::MimeTypes();
}

QMimeData* TAVLTreeView::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // The model hands the items over in memory order; a drag lists them as shown.
    const auto position = [this](const QTreeWidgetItem* item) {
        // The path holds the node's place on each level, outermost first: the second child of the
        // first top-level node gives 0, 1. Lists compare element by element and a shorter prefix
        // goes first, so 0 precedes 0, 1 and that precedes 1, just as the nodes stand on the
        // screen.
        QList<int> path;
        for (; item; item = item->parent())
            path.prepend(item->parent() ? item->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(item))
                                        : indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
        return path;
    };
    QList<QTreeWidgetItem*> ordered = items;
    std::sort(ordered.begin(), ordered.end(),
              [&position](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                  return position(a) < position(b);
              });
    QList<int> ids;
    QStringList texts;
    for (const QTreeWidgetItem* item : ordered) {
        const CatalogEntry* entry = entryOf(item);
        // A node without an entry still adds a 0, so that IDs and texts stay paired by position.
        ids.append(entry ? entry->ID : 0);
        texts.append(NodeText(item));
    }
    return Yeno::TCMPopup::DragData(ids, texts);
}

// --- TTCMTree --------------------------------------------------------------------------

TTCMTree::TTCMTree(QWidget* parent) : TAVLTreeView(parent)
{
    FItems.Build(
        PopupMenu(), [this] { return ActiveID(); }, [this] { return ActiveText(); });
}

void TTCMTree::UpdatePopupItems()
{
    FItems.Update(ActiveID());
}

// --- TSymptomTree ----------------------------------------------------------------------

TSymptomTree::TSymptomTree(QWidget* parent) : TAVLTreeView(parent)
{
    FTCMDiagnostik = AddMenuItem(QStringLiteral("TCM-&Diagnostik"), [this] {
        // The payload is a local that is gone once this action ends. Its context is the whole
        // path, because ActiveText goes through this class's NodeText.
        TTCMDiagnostikData data;
        data.TreeNode = ActiveNode();
        data.Context = ActiveText();
        OpenDocking(mkDiagnostics, &data);
    });
    AddMenuSeparator();
    FWichtig = AddMenuItem(QStringLiteral("&wichtig"), [this] { SetRelevance(0); });
    FSehrWichtig = AddMenuItem(QStringLiteral("&sehr wichtig"), [this] { SetRelevance(1); });
    FRelevance = new QActionGroup(this);
    FRelevance->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* item : {FWichtig, FSehrWichtig}) {
        item->setCheckable(true);
        FRelevance->addAction(item);
    }
}

QString TSymptomTree::NodeText(const QTreeWidgetItem* node) const
{
    // Climbing meets the innermost caption first, hence the prepend: node C below B below A reads
    // A\B\C. Without a node the result is empty.
    QStringList captions;
    for (; node; node = node->parent())
        captions.prepend(node->text(0));
    return captions.join(QLatin1Char('\\'));
}

void TSymptomTree::UpdatePopupItems()
{
    EnableDockingItem(FTCMDiagnostik, mkDiagnostics);
    const int id = ActiveID();
    FWichtig->setEnabled(id > 0);
    FSehrWichtig->setEnabled(id > 0);
    const CatalogEntry* entry = id > 0 ? entryOf(ActiveNode()) : nullptr;
    // -1 matches neither value, so without an active symptom both entries lose their mark.
    const int bedeutung = entry ? entry->Bedeutung : -1;
    // Both may lose the mark: the group lets go of it for the moment.
    FRelevance->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    FWichtig->setChecked(bedeutung == 0);
    FSehrWichtig->setChecked(bedeutung == 1);
    FRelevance->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
}

int TSymptomTree::RelevanceOverlay(int overlay, int bedeutung)
{
    // For the overlays from -1 up, the remainder is 1 when the overlay is even and 0 when it is
    // odd, so even gives 2 * bedeutung and odd gives 2 * bedeutung - 1. With significance 1,
    // overlay 0 becomes 2 and overlay -1 becomes 1.
    return ((overlay + 1) % 2) - 1 + 2 * bedeutung;
}

bool TSymptomTree::ApplyRelevance(int id)
{
    QTreeWidgetItem* node = FindNode(id);
    if (!node)
        return false;
    // The significance comes from the entry, so the entry must hold its new value before this
    // runs; SetRelevance notifies only after setting it. FindNode returns only nodes that have an
    // entry, so Entry is not null here.
    Yeno::SetOverlayIndex(node, RelevanceOverlay(Yeno::OverlayIndex(node), TCatalog::Entry(node)->Bedeutung));
    return true;
}

void TSymptomTree::SetRelevance(int value)
{
    QTreeWidgetItem* node = ActiveNode();
    CatalogEntry* entry = node ? TCatalog::Entry(node) : nullptr;
    // ActiveID is 0 on a heading even if it carries an entry, so headings are refused too.
    if (!node || !entry || ActiveID() <= 0)
        return;
    // Stored first: when the statement fails, memory and database still agree.
    TADODatenModule* module = TADODatenModule::Instance();
    try {
        Yeno::SetSymptomBedeutung(module, entry->ID, entry->Bedeutung, value);
    } catch (const ERecordChangedError&) {
        // Another workstation set it meanwhile: every tree shows that now, to choose again.
        if (const std::optional<int> stored =
                module ? Yeno::StoredSymptomBedeutung(module->ADOCYenoDaten().Database(), entry->ID)
                       : std::nullopt) {
            // Memory takes over the stored value and the views are told, then the exception
            // travels on, so the caller still learns that its own value was not written.
            entry->Bedeutung = *stored;
            Yeno::SetOverlayIndex(node, RelevanceOverlay(Yeno::OverlayIndex(node), *stored));
            notifyRelevance();
        }
        throw;
    }

    // The entry is shared: the master catalog and every copy see the new value.
    entry->Bedeutung = value;
    // Only this node's overlay is set here; other trees have to update theirs when OnSetRelevance
    // reaches them, for which ApplyRelevance exists.
    Yeno::SetOverlayIndex(node, RelevanceOverlay(Yeno::OverlayIndex(node), value));

    notifyRelevance();
}

void TSymptomTree::notifyRelevance()
{
    // Every form and, recursively, its controls; collected first, since a receiver may
    // rebuild or close windows.
    QList<QPointer<TSymptomTree>> trees;
    QList<QPointer<TTCMList>> lists;
    QSet<QWidget*> seen;
    // A window that has a parent appears both among the top-level widgets and among its parent's
    // children; the set keeps it from being notified twice.
    auto visit = [&](QWidget* widget) {
        if (seen.contains(widget))
            return;
        seen.insert(widget);
        if (auto* tree = qobject_cast<TSymptomTree*>(widget)) {
            if (tree != this)
                trees.append(tree);
        } else if (auto* list = qobject_cast<TTCMList*>(widget)) {
            lists.append(list);
        }
    };
    const QList<QWidget*> forms = QApplication::topLevelWidgets();
    for (QWidget* form : forms) {
        visit(form);
        const QList<QWidget*> children = form->findChildren<QWidget*>();
        for (QWidget* child : children)
            visit(child);
    }
    // A handler may delete any of these widgets, this tree included. The guarded pointers then
    // turn null, so receiver and sender are both tested right before each call.
    QPointer<TSymptomTree> self(this);
    for (const QPointer<TSymptomTree>& tree : std::as_const(trees))
        if (tree && tree->OnSetRelevance && self)
            tree->OnSetRelevance(*this);
    for (const QPointer<TTCMList>& list : std::as_const(lists))
        if (list && list->OnRelevanceChange && self)
            list->OnRelevanceChange(*this);
}

// --- TAkupunkturTree -------------------------------------------------------------------

TAkupunkturTree::TAkupunkturTree(QWidget* parent) : TAVLTreeView(parent)
{
    FAkupunkturtafeln = AddMenuItem(QStringLiteral("&Akupunkturtafeln"), [this] {
        // The request is built when the action runs, so it names the point that was under the
        // mouse when the menu opened.
        TAkupunkturtafelData data;
        data.ID = ActiveID();
        data.Context = ActiveText();
        data.Tafel = atAkupunkturpunkt;
        OpenDocking(mkCharts, &data);
    });
    FPunktinformationen = AddMenuItem(QStringLiteral("Punkt&informationen"), [this] {
        TInformationenData data;
        data.ID = ActiveID();
        data.Context = ActiveText();
        OpenDocking(Yeno::FormRegistry::dkPointInformation, &data);
    });
}

bool TAkupunkturTree::PointLessThan(const QTreeWidgetItem* a, const QTreeWidgetItem* b)
{
    // Repeats the order that SortRank and LessThan give together, for callers without a
    // TAkupunkturTree, so a change to one needs the same change in the other. A node without an
    // entry counts as 0 in both.
    const CatalogEntry* ea = entryOf(a);
    const CatalogEntry* eb = entryOf(b);
    const qint32 ra = ea ? ea->Reihenfolge : 0;
    const qint32 rb = eb ? eb->Reihenfolge : 0;
    if (ra != rb)
        return ra < rb;
    return Yeno::CompareCaptions(a->text(0), b->text(0)) < 0;
}

qint64 TAkupunkturTree::SortRank(const QTreeWidgetItem* node) const
{
    const CatalogEntry* entry = entryOf(node);
    // Points with equal Reihenfolge tie here and are then ordered by caption in LessThan.
    return entry ? entry->Reihenfolge : 0;
}

void TAkupunkturTree::UpdatePopupItems()
{
    // Each entry is tested against its own window key, so one may be enabled while the other is
    // not.
    EnableDockingItem(FAkupunkturtafeln, mkCharts);
    EnableDockingItem(FPunktinformationen, Yeno::FormRegistry::dkPointInformation);
}
