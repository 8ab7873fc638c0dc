#include "platform/application.h"

#include "platform/components.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace Yeno {
namespace {
QPointer<QObject> gApplicationObject;
QPointer<QObject> gMainWindow;
QList<QPointer<QObject>> gTopLevel;
bool gTerminating = false;
QString gSettingsFile;
} // namespace

QObject* ApplicationObject()
{
    if (!gApplicationObject) {
        // Owned by Qt's application object, so it goes with it.
        gApplicationObject = new QObject(QCoreApplication::instance());
        MarkAsOwner(gApplicationObject);
    }
    return gApplicationObject;
}

void RegisterApplicationComponent(QObject* component)
{
    if (component && !gTopLevel.contains(component))
        gTopLevel.append(component);
}

QList<QObject*> ApplicationComponents()
{
    QList<QObject*> out;
    // Registered windows and modules first, in creation order, then any other
    // named children of the application object.
    for (const QPointer<QObject>& p : std::as_const(gTopLevel))
        if (p)
            out.append(p);
    for (QObject* child : ApplicationObject()->children())
        if (!out.contains(child) && !child->objectName().isEmpty())
            out.append(child);
    return out;
}

QObject* MainWindow()
{
    return gMainWindow;
}

void SetMainWindow(QObject* window)
{
    gMainWindow = window;
}

QString SettingsFile()
{
    return gSettingsFile;
}

void SetSettingsFile(const QString& fileName)
{
    gSettingsFile = fileName;
}

bool Terminating()
{
    return gTerminating;
}

void SetTerminating(bool terminating)
{
    gTerminating = terminating;
}

} // namespace Yeno
