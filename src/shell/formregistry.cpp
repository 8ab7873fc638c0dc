#include "formregistry.h"

#include <QHash>

namespace {

QHash<quintptr, Yeno::FormRegistry::TFactory>& factories()
{
    static QHash<quintptr, Yeno::FormRegistry::TFactory> table;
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
