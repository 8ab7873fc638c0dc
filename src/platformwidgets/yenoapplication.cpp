/*
 * Event delivery runs inside a try block; after a caught exception notify returns false, and an
 * exception of a type not listed passes on to the caller.
 */
#include "platformwidgets/yenoapplication.h"

#include "platform/dataerror.h"

TYenoApplication::TYenoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TYenoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
    } catch (const EYenoError& error) {
        Yeno::ShowErrorBox(error.Message());
    } catch (const std::exception& error) {
        Yeno::ShowErrorBox(QString::fromUtf8(error.what()));
    }
    return false;
}
