#pragma once

// The record a tree node or list item shows. Every tree and list of the program
// attaches its application record to the item through these helpers, so that the
// indexes, context menus and drag handlers all find it in the same place.

class QTreeWidgetItem;
class QListWidgetItem;

namespace Yeno {

void* NodeData(const QTreeWidgetItem* item);
void SetNodeData(QTreeWidgetItem* item, void* data);

void* NodeData(const QListWidgetItem* item);
void SetNodeData(QListWidgetItem* item, void* data);

// Typed reading; the caller knows what its tree stores.
template <typename T> T* NodeDataAs(const QTreeWidgetItem* item)
{
    return static_cast<T*>(NodeData(item));
}
template <typename T> T* NodeDataAs(const QListWidgetItem* item)
{
    return static_cast<T*>(NodeData(item));
}

} // namespace Yeno
