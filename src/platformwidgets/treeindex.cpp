/*
 * Keeps tree nodes as untyped data in the AVL tree and casts them back on lookup; a key without an
 * entry yields null.
 */
#include "platformwidgets/treeindex.h"

#include "platformwidgets/nodedata.h"

void TTreeIndex::Add(const TVarKey& key, QTreeWidgetItem* node)
{
    TVarAVLTree::Add(key, node);
}

QTreeWidgetItem* TTreeIndex::GetTreeNode(const TVarKey& key) const
{
    const TVarAVLNode* node = GetAVLNode(key);
    return node ? static_cast<QTreeWidgetItem*>(node->Data()) : nullptr;
}

void TTreeIndex::DoDeletion(void* data)
{
    TVarAVLTree::DoDeletion(Yeno::NodeData(static_cast<QTreeWidgetItem*>(data)));
}
