#pragma once

// Image, selected and overlay index of a tree node, and the image base of a tree.
// Catalog operations tell items from headings by these numbers in every tree, so
// they live on the node itself; when the tree has an image list, the node's icon
// follows them.

class QTreeWidget;
class QTreeWidgetItem;

namespace Yeno {

// -1 when never set.
int ImageIndex(const QTreeWidgetItem* node);
int SelectedIndex(const QTreeWidgetItem* node);
int OverlayIndex(const QTreeWidgetItem* node);
void SetImageIndex(QTreeWidgetItem* node, int index);
void SetSelectedIndex(QTreeWidgetItem* node, int index);
void SetOverlayIndex(QTreeWidgetItem* node, int index);
// Sets the icon from the numbers when the node's tree has an image list; a node
// outside a tree gets its icon once it is added and this is called.
void RefreshNodeIcon(QTreeWidgetItem* node);

// The first image of a catalog tree: headings show it, items an image above it.
// Kept as the tree's dynamic property "IndexBase"; 0 when unset.
int IndexBase(const QTreeWidget* tree);
void SetIndexBase(QTreeWidget* tree, int base);

} // namespace Yeno
