/*
 * Keeps window factories in two separate key tables and opens docking windows from the second:
 * create, send the payload by message, then show.
 */
#include "formregistry.h"

#include "platform/messages.h"

#include <QPointer>
#include <QWidget>

namespace Yeno::FormRegistry {

void TRegistry::Register(quintptr key, const TFactory& factory)
{
    // An empty factory is ignored and leaves an earlier one in place; a valid one replaces it.
    if (factory)
        FFactories.insert(key, factory);
}

void TRegistry::Unregister(quintptr key)
{
    FFactories.remove(key);
}

bool TRegistry::IsRegistered(quintptr key) const
{
    return FFactories.contains(key);
}

TFactory TRegistry::Factory(quintptr key) const
{
    // An unknown key yields an empty function, so test the result before calling it.
    return FFactories.value(key);
}

TRegistry& WindowClasses()
{
    // Constructed on the first call, so registration during static initialization works too.
    static TRegistry registry;
    return registry;
}

TRegistry& DockingWindows()
{
    static TRegistry registry;
    return registry;
}

QWidget* OpenDocking(quintptr key, const void* payload)
{
    const TFactory factory = DockingWindows().Factory(key);
    if (!factory)
        return nullptr;
    QWidget* window = factory(nullptr);
    if (!window)
        return nullptr;
    // Handling the message may destroy the window; the guard then turns null and the dangling
    // pointer is not used.
    QPointer<QWidget> guard(window);
    // For dkPointInformation, 0x11A, the message key is 0x1A and WParam becomes 0x1A02.
    Yeno::SendMessage(window, WM_FORMCOMMAND, FormCommand(MessageKeyOf(key), fcShowRecord),
                      reinterpret_cast<qintptr>(payload));
    if (!guard)
        return nullptr;
    window->show();
    return window;
}

} // namespace Yeno::FormRegistry
