#include "formregistry.h"

#include "platform/messages.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

QHash<quintptr, Yeno::FormRegistry::TFactory>& factories()
{
    static QHash<quintptr, Yeno::FormRegistry::TFactory> table;
    return table;
}

QHash<quintptr, Yeno::FormRegistry::TDockingFactory>& dockingFactories()
{
    static QHash<quintptr, Yeno::FormRegistry::TDockingFactory> table;
    return table;
}

} // namespace

namespace Yeno::FormRegistry {

void Register(TWindowClass windowClass, const TFactory& factory)
{
    if (factory)
        factories().insert(windowClass, factory);
}

void Unregister(TWindowClass windowClass)
{
    factories().remove(windowClass);
}

bool IsRegistered(TWindowClass windowClass)
{
    return factories().contains(windowClass);
}

TFactory Factory(TWindowClass windowClass)
{
    return factories().value(windowClass);
}

} // namespace Yeno::FormRegistry

namespace Yeno::FormRegistry {

void RegisterDocking(quintptr key, const TDockingFactory& factory)
{
    if (factory)
        dockingFactories().insert(key, factory);
}

void UnregisterDocking(quintptr key)
{
    dockingFactories().remove(key);
}

bool IsDockingRegistered(quintptr key)
{
    return dockingFactories().contains(key);
}

TDockingFactory DockingFactory(quintptr key)
{
    return dockingFactories().value(key);
}

QWidget* OpenDocking(quintptr key, const void* payload)
{
    const TDockingFactory factory = DockingFactory(key);
    if (!factory)
        return nullptr;
    QWidget* window = factory(nullptr);
    if (!window)
        return nullptr;
    QPointer<QWidget> guard(window);
    Yeno::SendMessage(window, WM_FORMCOMMAND, FormCommand(MessageKeyOf(key), fcShowRecord),
                      reinterpret_cast<qintptr>(payload));
    if (!guard)
        return nullptr;
    window->show();
    return window;
}

} // namespace Yeno::FormRegistry
