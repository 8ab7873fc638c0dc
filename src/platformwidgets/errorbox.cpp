#include "platformwidgets/errorbox.h"

#include "platform/dataerror.h"
#include "platformwidgets/dialogplacement.h"

#include <QApplication>
#include <QMessageBox>

namespace Yeno {

void InstallErrorBox()
{
    SetErrorBox([](const QString& message) {
        // Above the window the failed action came from, even one that stays on top.
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message, QMessageBox::Ok,
                        DialogOwner());
        PlaceAbove(&box, box.parentWidget());
        box.exec();
    });
}

} // namespace Yeno
