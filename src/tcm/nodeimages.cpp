/*
 * Stores a tree node's picture numbers as item data in column 0 and draws its icon from them.
 * Setting the image or overlay number redraws the icon through the image list of the node's tree;
 * without a tree or a list the number is still kept, and a later RefreshNodeIcon shows it.
 */
#include "tcm/nodeimages.h"

#include "platformwidgets/imagelist.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace Yeno {
namespace {

// Next to the node data role of platformwidgets/nodedata.cpp, clear of Qt's own roles.
constexpr int kImageRole = Qt::UserRole + 0x4E50;
constexpr int kSelectedRole = Qt::UserRole + 0x4E51;
constexpr int kOverlayRole = Qt::UserRole + 0x4E52;

int readRole(const QTreeWidgetItem* node, int role)
{
    // An unset role gives an invalid variant, which toInt would turn into 0, the same as a stored
    // 0.
    const QVariant v = node->data(0, role);
    return v.isValid() ? v.toInt() : -1;
}

} // namespace

void RefreshNodeIcon(QTreeWidgetItem* node)
{
    QTreeWidget* tree = node->treeWidget();
    const TImageList* list = tree ? ImageList(tree) : nullptr;
    if (list)
        node->setIcon(0, list->OverlaidIcon(ImageIndex(node), OverlayIndex(node)));
}

int ImageIndex(const QTreeWidgetItem* node)
{
    return readRole(node, kImageRole);
}

int SelectedIndex(const QTreeWidgetItem* node)
{
    return readRole(node, kSelectedRole);
}

int OverlayIndex(const QTreeWidgetItem* node)
{
    return readRole(node, kOverlayRole);
}

void SetImageIndex(QTreeWidgetItem* node, int index)
{
    node->setData(0, kImageRole, index);
    RefreshNodeIcon(node);
}

// No icon refresh here, since the icon is made from image and overlay only.
void SetSelectedIndex(QTreeWidgetItem* node, int index)
{
    node->setData(0, kSelectedRole, index);
}

void SetOverlayIndex(QTreeWidgetItem* node, int index)
{
    node->setData(0, kOverlayRole, index);
    RefreshNodeIcon(node);
}

int IndexBase(const QTreeWidget* tree)
{
    return tree ? tree->property("IndexBase").toInt() : 0;
}

void SetIndexBase(QTreeWidget* tree, int base)
{
    tree->setProperty("IndexBase", base);
}

} // namespace Yeno
