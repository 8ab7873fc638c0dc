#pragma once

#include "foundation/varavltree.h"

class QTreeWidget;
class QTreeWidgetItem;

// Finds the tree view node that shows a record. Its entries' data are the nodes;
// when an entry leaves, OnDeletion receives the record attached to the node.
class TTreeIndex : public TVarAVLTree {
public:
    explicit TTreeIndex(QTreeWidget* treeView) : FTreeView(treeView) {}

    QTreeWidget* TreeView() const { return FTreeView; }
    void Add(const TVarKey& key, QTreeWidgetItem* node);
    QTreeWidgetItem* GetTreeNode(const TVarKey& key) const;

protected:
    void DoDeletion(void* data) override;

private:
    QTreeWidget* FTreeView;
};
