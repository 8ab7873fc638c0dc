#pragma once

#include "foundation/varavltree.h"

class QTreeWidget;
class QTreeWidgetItem;

// Membership of record IDs in a list view (a QTreeWidget showing top-level rows).
// Every row carries a record whose first field is the 32-bit record ID; the index
// stores that record and finds the row itself by scanning the list in order.
class TListIndex : public TVarAVLTree {
public:
    explicit TListIndex(QTreeWidget* listView) : FListView(listView) {}

    QTreeWidget* ListView() const { return FListView; }
    void Add(qint32 key, QTreeWidgetItem* item);
    QTreeWidgetItem* GetListItem(qint32 key) const;

private:
    QTreeWidget* FListView;
};
