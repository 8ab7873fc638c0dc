/*
 * Fills a master tree through a reader thread and copies its nodes into selection trees or flat
 * lists. LoadTree starts the reader, readerFinished sorts the result and fires OnTerminate, and
 * the remaining methods find master nodes by ID through FTreeIndex. Copies carry the same
 * CatalogEntry pointer as their master node, so they must not be used after the master index is
 * cleared. Selection state lives in the images: in a selection tree an image index above the
 * tree's base means chosen and the base image a mere heading, while on a selectable master node an
 * even overlay means chosen and an odd one not chosen.
 */
#include "tcm/catalog.h"

#include "platform/datafield.h"
#include "platform/dataset.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"
#include "tcm/bulkupdate.h"
#include "tcm/captions.h"
#include "tcm/idlist.h"
#include "tcm/nodeimages.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <algorithm>

namespace {

using Yeno::TBulkUpdate;

// Sorts within each parent only, so no node changes its parent. A given comparison wins over the
// rank and must be a strict weak ordering, as std::stable_sort requires.
void sortChildren(QTreeWidgetItem* parent, const TCatalog::TNodeCompare& less, const Yeno::TNodeRank& rank)
{
    if (parent->childCount() > 1) {
        if (less) {
            QList<QTreeWidgetItem*> children = parent->takeChildren();
            std::stable_sort(children.begin(), children.end(), less);
            parent->addChildren(children);
        } else {
            Yeno::SortChildNodes(parent, rank);
        }
    }
    for (int i = 0; i < parent->childCount(); ++i)
        sortChildren(parent->child(i), less, rank);
}

QString listText(const TField* field)
{
    const QVariant value = field->Value();
    if (value.isNull())
        return {};
    // Bytes as stored; a column read back as text already holds the code units.
    if (value.typeId() == QMetaType::QByteArray)
        return Yeno::IDList::Text(value.toByteArray());
    return value.toString();
}

// With a Bedeutung of 0 the "not chosen" overlay is 2 * 0 - 1 = -1, and -1 % 2 is -1 in C++.
// Comparing with 1 would miss that case.
bool isOdd(int n)
{
    return n % 2 != 0;
}

} // namespace

TCatalog::TCatalog(QObject* owner) : QObject(owner) {}

TCatalog::~TCatalog()
{
    // Set before the wait, so that a readerFinished call arriving during it neither sorts nor
    // fires OnTerminate on an object being destroyed.
    FDestroying = true;
    if (FReader) {
        FReader->requestInterruption();
        FReader->WaitServing();
    }
    clearMasterIndex();
}

void TCatalog::SetTreeView(QTreeWidget* treeView)
{
    if (treeView == FTreeView)
        return;
    // The master index belongs to one tree; a new tree starts a new index.
    WaitFor();
    clearMasterIndex();
    FTreeIndex.reset();
    // Without this, a later reset of the old tree would clear the index that by then belongs to
    // the new one.
    if (FTreeView)
        disconnect(FTreeView->model(), nullptr, this, nullptr);
    FTreeView = treeView;
    if (!treeView)
        return;
    // Whoever clears the tree (or deletes it) takes the nodes the index points to:
    // free the entries while the nodes still exist.
    connect(treeView->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (FTreeIndex)
            FTreeIndex->Clear();
    });
}

void TCatalog::clearMasterIndex()
{
    // FTreeView is a QPointer and reads null once the tree is deleted; its nodes are gone then, so
    // the index is not walked through them.
    if (FTreeIndex && FTreeView)
        FTreeIndex->Clear();
}

void TCatalog::LoadTree()
{
    if (FReader || !FDataSet || !FDetails || !FTreeView)
        return;
    if (!FTreeIndex) {
        FTreeIndex = std::make_unique<TTreeIndex>(FTreeView);
        // This makes the master index the owner of the entries. Indexes of selection trees share
        // the pointers and must not free them.
        FTreeIndex->OnDeletion = [](void* data) { delete static_cast<CatalogEntry*>(data); };
    } else {
        // The index goes before the tree, because its records point to the tree's nodes.
        FTreeIndex->Clear();
    }
    FTreeView->clear();
    FLoadError.clear();

    auto* reader = new TTreeReader(this);
    reader->OnTerminate = [this, reader] { readerFinished(reader); };
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    FReader = reader;
    reader->Load(FDataSet, FDetails, FTreeIndex.get());
}

void TCatalog::readerFinished(TTreeReader* reader)
{
    FLoadError = reader->Error();
    // Cleared before the handler runs, so Loading() is already false there and the handler may
    // call LoadTree again.
    FReader = nullptr;
    if (FDestroying || !FTreeView)
        return;
    sortTree();
    // The rollback resets the flag even when the handler throws; otherwise WaitFor would return
    // early from then on.
    const QScopedValueRollback<bool> inTerminate(FInTerminate, true);
    if (OnTerminate)
        OnTerminate(*this);
}

void TCatalog::sortTree()
{
    TBulkUpdate bulk(FTreeView);
    sortChildren(FTreeView->invisibleRootItem(), FCompare, FRank);
}

void TCatalog::Terminate()
{
    if (FReader)
        FReader->requestInterruption();
}

void TCatalog::WaitFor()
{
    // Inside the finish handler the reader has done its work but still waits for the
    // handler to return: waiting for it here would never end.
    if (!FReader || FInTerminate)
        return;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    FReader->WaitServing();
}

TTreeIndex* TCatalog::TreeIndex()
{
    WaitFor();
    return FTreeIndex.get();
}

CatalogEntry* TCatalog::Entry(const QTreeWidgetItem* node)
{
    return Yeno::NodeDataAs<CatalogEntry>(node);
}

QTreeWidgetItem* TCatalog::masterNode(qint32 id) const
{
    return FTreeIndex ? FTreeIndex->GetTreeNode(id) : nullptr;
}

QString TCatalog::Text(int id) const
{
    const QTreeWidgetItem* node = masterNode(id);
    return node ? node->text(0) : QString();
}

// The parent of a copy is the copy of the master node's parent in the tree. That is
// the node ParentID named when the entry was loaded, and it never forms a cycle, even
// where a parent came after its child and the child stayed at the top level.
QTreeWidgetItem* TCatalog::AddPath(TTreeIndex* idx, QTreeWidgetItem* node)
{
    CatalogEntry* entry = Entry(node);
    if (QTreeWidgetItem* copy = idx->GetTreeNode(entry->ID))
        return copy;
    auto* copy = new QTreeWidgetItem(QStringList{node->text(0)});
    Yeno::SetNodeData(copy, entry);
    // The recursion ends at the first ancestor that already has a copy, or at the top level. With
    // A > B > C in the master and only A copied, a call for C makes B under A and then C under B.
    if (QTreeWidgetItem* masterParent = node->parent())
        AddPath(idx, masterParent)->addChild(copy);
    else
        idx->TreeView()->addTopLevelItem(copy);
    // The base image marks the copy as a heading. Callers that want it chosen raise the image
    // afterwards.
    const int base = Yeno::IndexBase(idx->TreeView());
    Yeno::SetImageIndex(copy, base);
    Yeno::SetSelectedIndex(copy, base);
    idx->Add(entry->ID, copy);
    return copy;
}

void TCatalog::AddSubtree(TTreeIndex* idx, QTreeWidgetItem* node)
{
    const CatalogEntry* entry = Entry(node);
    // The descendants of an item come along only once the item itself is chosen.
    if (entry->Selectable && isOdd(Yeno::OverlayIndex(node)))
        return;
    // May be null here: the path is made only when a child really has to be added, so a node
    // without new children leaves no empty heading behind.
    QTreeWidgetItem* parentCopy = idx->GetTreeNode(entry->ID);
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        CatalogEntry* childEntry = Entry(child);
        if (!idx->GetAVLNode(childEntry->ID)) {
            if (!parentCopy)
                parentCopy = AddPath(idx, node);
            auto* copy = new QTreeWidgetItem(parentCopy, QStringList{child->text(0)});
            Yeno::SetNodeData(copy, childEntry);
            idx->Add(childEntry->ID, copy);
            Yeno::SetImageIndex(copy, Yeno::ImageIndex(child));
            Yeno::SetSelectedIndex(copy, Yeno::ImageIndex(child));
            Yeno::SetOverlayIndex(copy, 2 * childEntry->Bedeutung - 1);
        }
        // Must run before the child's overlay changes. A selectable child with Bedeutung 3 and
        // overlay 5 stops the recursion at once and then gets overlay 6, so its own children
        // follow only in a later call on that child. Children that are not selectable are passed
        // through in the same call.
        AddSubtree(idx, child);
        if (childEntry->Selectable)
            Yeno::SetOverlayIndex(child, 2 * childEntry->Bedeutung);
    }
}

// Returns the parent when the node was deleted, which is where RemoveEmptyAncestors can start.
// Null means that the node stayed or was at the top level.
QTreeWidgetItem* TCatalog::RemoveSubtree(TTreeIndex* idx, QTreeWidgetItem* node)
{
    const CatalogEntry* entry = Entry(node);
    if (entry->Selectable)
        if (QTreeWidgetItem* master = masterNode(entry->ID))
            Yeno::SetOverlayIndex(master, 2 * entry->Bedeutung - 1);
    const int base = Yeno::IndexBase(idx->TreeView());
    // An item whose children are still chosen stays behind as their heading.
    if (node->childCount() > 0 && Yeno::ImageIndex(node) > base) {
        Yeno::SetImageIndex(node, base);
        Yeno::SetSelectedIndex(node, base);
        return nullptr;
    }
    // Runs backwards because each call may delete the child and shift the indexes after it.
    for (int i = node->childCount() - 1; i >= 0; --i)
        RemoveSubtree(idx, node->child(i));
    // Children that were chosen and have children of their own stay as headings, and so must this
    // node.
    if (node->childCount() > 0)
        return nullptr;
    QTreeWidgetItem* parent = node->parent();
    // The parent and the ID are read before the node is deleted. The entry itself stays alive, as
    // the master index owns it.
    idx->Delete(entry->ID);
    delete node;
    return parent;
}

void TCatalog::RemoveEmptyAncestors(TTreeIndex* idx, QTreeWidgetItem* node)
{
    const int base = Yeno::IndexBase(idx->TreeView());
    while (node) {
        // Stops at the first node that still has children or is chosen itself. Deleting a
        // QTreeWidgetItem detaches it from its parent, so the parent's child count is already
        // lower when the loop reaches it.
        if (node->childCount() > 0 || Yeno::ImageIndex(node) != base)
            return;
        const CatalogEntry* entry = Entry(node);
        if (entry->Selectable)
            if (QTreeWidgetItem* master = masterNode(entry->ID))
                Yeno::SetOverlayIndex(master, 2 * entry->Bedeutung - 1);
        QTreeWidgetItem* parent = node->parent();
        idx->Delete(entry->ID);
        delete node;
        node = parent;
    }
}

QByteArray TCatalog::SaveTreeToBytes(const TTreeIndex* idx)
{
    if (!idx || idx->Count() == 0)
        return {};
    const int base = Yeno::IndexBase(idx->TreeView());
    QList<qint32> ids;
    idx->Iterate(
        [&ids, base](void*, TVarAVLNode* entry) {
            // Headings are not stored: for a chosen B under heading A only B's ID is written, and
            // AddPath rebuilds A on loading.
            if (Yeno::ImageIndex(static_cast<const QTreeWidgetItem*>(entry->Data())) > base)
                ids.append(entry->Key().toInt());
        },
        nullptr);
    return Yeno::IDList::Encode(ids);
}

void TCatalog::SaveTreeToBlob(TField* field, TTreeIndex* idx) const
{
    const QByteArray bytes = SaveTreeToBytes(idx);
    if (bytes.isEmpty())
        field->Clear();
    else
        field->SetValue(bytes);
}

void TCatalog::LoadTreeFromBytes(const QByteArray& bytes, TTreeIndex* idx)
{
    loadTreeFromText(Yeno::IDList::Text(bytes), idx);
}

void TCatalog::loadTreeFromText(const QString& text, TTreeIndex* idx)
{
    TBulkUpdate bulk(idx->TreeView());
    idx->Clear();
    idx->TreeView()->clear();
    for (QStringView piece : Yeno::IDList::Pieces(text)) {
        QTreeWidgetItem* master = masterNode(Yeno::IDList::ToID(piece));
        // An ID without a master node is dropped, so saving the tree afterwards no longer contains
        // it.
        if (!master)
            continue;
        QTreeWidgetItem* copy = AddPath(idx, master);
        // The copy may already exist as a heading made for a descendant listed earlier. Raising
        // its image here marks it chosen, so the order of the IDs does not matter for that.
        Yeno::SetImageIndex(copy, Yeno::ImageIndex(master));
        Yeno::SetSelectedIndex(copy, Yeno::ImageIndex(master));
        Yeno::SetOverlayIndex(copy, 2 * Entry(master)->Bedeutung - 1);
    }
}

void TCatalog::LoadTreeFromBlob(const TField* field, TTreeIndex* idx)
{
    loadTreeFromText(listText(field), idx);
}

void TCatalog::LoadListFromBytes(const QByteArray& bytes, QList<QTreeWidgetItem*>& list, TVarAVLTree* idx)
{
    loadListFromText(Yeno::IDList::Text(bytes), list, idx);
}

void TCatalog::loadListFromText(const QString& text, QList<QTreeWidgetItem*>& list, TVarAVLTree* idx)
{
    idx->Clear();
    list.clear();
    // Holds every node put in the list, ancestors included, whereas idx receives only the IDs
    // named in the text. The list contains the master nodes themselves, not copies.
    TVarAVLTree placed;
    // Every node follows its parent; a node placed later goes right after the parent,
    // before the siblings placed earlier.
    std::function<void(QTreeWidgetItem*)> place = [&](QTreeWidgetItem* node) {
        const qint32 id = Entry(node)->ID;
        if (placed.GetAVLNode(id))
            return;
        if (QTreeWidgetItem* parent = node->parent()) {
            place(parent);
            // If A has the children B and C and the text names B, then C, the list grows from A, B
            // to A, C, B.
            list.insert(list.indexOf(parent) + 1, node);
        } else {
            list.append(node);
        }
        placed.Add(id, node);
    };
    for (QStringView piece : Yeno::IDList::Pieces(text)) {
        const qint32 id = Yeno::IDList::ToID(piece);
        QTreeWidgetItem* master = masterNode(id);
        if (!master)
            continue;
        place(master);
        idx->Add(id, master);
    }
}

void TCatalog::LoadListFromBlob(const TField* field, QList<QTreeWidgetItem*>& list, TVarAVLTree* idx)
{
    loadListFromText(listText(field), list, idx);
}

void TCatalog::RefreshTreeFromIdx(TTreeIndex* idx)
{
    // Goes through TreeIndex() and so waits for a running load, unlike the methods that use
    // masterNode. Nodes without a master keep their caption.
    const TTreeIndex* master = TreeIndex();
    if (!master || !idx)
        return;
    TBulkUpdate bulk(idx->TreeView());
    idx->Iterate(
        [master](void*, TVarAVLNode* entry) {
            if (const QTreeWidgetItem* source = master->GetTreeNode(entry->Key()))
                static_cast<QTreeWidgetItem*>(entry->Data())->setText(0, source->text(0));
        },
        nullptr);
}
