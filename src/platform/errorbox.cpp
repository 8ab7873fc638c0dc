/*
 * Installs a handler that shows error messages in a modal box.
 */
#include "platform/errorbox.h"

#include "platform/dataerror.h"

#include <QApplication>
#include <QMessageBox>

namespace Yeno {

void InstallErrorBox()
{
    SetErrorBox([](const QString& message) {
        // Without an active window the parent is null and the box is top-level.
        QMessageBox::critical(QApplication::activeWindow(), QCoreApplication::applicationName(), message);
    });
}

} // namespace Yeno
