/*
 * Answers drag events by the same two conditions on enter, move and drop: the caller's accepts()
 * and a source that offers copying. QDragEnterEvent derives from QDragMoveEvent, so enter and move
 * share one branch.
 */
#include "platformwidgets/copydrop.h"

#include <QDragMoveEvent>
#include <QDropEvent>

namespace Yeno {

bool HandleCopyDrop(QEvent* event, const std::function<bool(const QObject* source)>& accepts,
                    const std::function<void(const QObject* source)>& drop)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (accepts(drag->source()) && (drag->possibleActions() & Qt::CopyAction)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* dropped = static_cast<QDropEvent*>(event);
        // The source is null for a drag from another application, so accepts() has to cope with
        // null.
        if (accepts(dropped->source()) && (dropped->possibleActions() & Qt::CopyAction)) {
            dropped->setDropAction(Qt::CopyAction);
            dropped->accept();
            drop(dropped->source());
        } else {
            dropped->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace Yeno
