#include "platformwidgets/nodedata.h"

#include <QListWidgetItem>
#include <QTreeWidgetItem>

namespace Yeno {
namespace {
// Well above the roles Qt and our models use for display purposes.
constexpr int kNodeDataRole = Qt::UserRole + 0x4E44;
} // namespace

void* NodeData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kNodeDataRole).value<void*>() : nullptr;
}

void SetNodeData(QTreeWidgetItem* item, void* data)
{
    item->setData(0, kNodeDataRole, QVariant::fromValue(data));
}

void* NodeData(const QListWidgetItem* item)
{
    return item ? item->data(kNodeDataRole).value<void*>() : nullptr;
}

void SetNodeData(QListWidgetItem* item, void* data)
{
    item->setData(kNodeDataRole, QVariant::fromValue(data));
}

} // namespace Yeno
