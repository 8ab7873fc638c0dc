/*
 * Lets a handler end a user action by exception and shows failures through one replaceable box,
 * kept in a function-local static. RunUserAction catches what the action throws and hands the text
 * to ShowErrorBox.
 */
#include "platform/dataerror.h"

#include <QtGlobal>

namespace Yeno {

namespace {
std::function<void(const QString&)>& errorBox()
{
    static std::function<void(const QString&)> box;
    return box;
}
} // namespace

void Abort()
{
    throw EAbort();
}

void SetErrorBox(std::function<void(const QString& message)> box)
{
    errorBox() = std::move(box);
}

void ShowErrorBox(const QString& message)
{
    if (errorBox()) {
        errorBox()(message);
        return;
    }
    // Without a box (tools, early start-up) the message still reaches the log.
    qWarning("%s", qUtf8Printable(message));
}

bool RunUserAction(const std::function<void()>& action)
{
    // EAbort is caught first: it is itself a std::exception and would otherwise be shown as an
    // error.
    try {
        action();
        return true;
    } catch (const EAbort&) {
    } catch (const EDataSetError& e) {
        ShowErrorBox(e.Message());
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace Yeno
