/*
 * Files list items in an AVL tree under an integer key and looks them up again.
 */
#include "platformwidgets/listindex.h"

#include "platformwidgets/nodedata.h"

#include <QTreeWidget>

void TListIndex::Add(qint32 key, QTreeWidgetItem* item)
{
    TVarAVLTree::Add(key, Yeno::NodeData(item));
}

QTreeWidgetItem* TListIndex::GetListItem(qint32 key) const
{
    if (!GetAVLNode(key) || !FListView)
        return nullptr;
    // The node only proves that the key exists; the item comes from a scan of the top level,
    // comparing node data read as qint32.
    const int count = FListView->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = FListView->topLevelItem(i);
        const auto* id = Yeno::NodeDataAs<const qint32>(item);
        if (id && *id == key)
            return item;
    }
    return nullptr;
}
