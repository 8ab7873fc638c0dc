/*
 * Ties a dialog to the window it was opened from, by matching the stay-on-top flag and then
 * setting the native transient parent.
 */
#include "platformwidgets/dialogplacement.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace Yeno {

QWidget* DialogOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* focus = QApplication::focusWidget())
        return focus->window();
    return QApplication::activeWindow();
}

void PlaceAbove(QWidget* dialog, QWidget* opener)
{
    if (!dialog)
        return;
    QWidget* owner = opener ? opener->window() : DialogOwner();
    if (!owner || owner == dialog || dialog->isAncestorOf(owner))
        return;
    // Done before the native windows are linked, because setWindowFlag can recreate the window and
    // hides one already shown.
    const bool onTop = owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // A window with an owner in Qt's sense already has it as its transient parent.
    if (dialog->parentWidget() && dialog->parentWidget()->window() == owner)
        return;
    // winId creates the native window; before that windowHandle can be null and there would be
    // nothing to link.
    dialog->winId();
    owner->winId();
    if (dialog->windowHandle() && owner->windowHandle())
        dialog->windowHandle()->setTransientParent(owner->windowHandle());
}

} // namespace Yeno
