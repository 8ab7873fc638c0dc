#pragma once

#include "shell/formmessages.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

// The window classes the main window opens by command or on WM_OPENFORM (its WParam).
enum TWindowClass : quintptr {
    wcNone = 0,
    wcPatienten = 1,
    wcTerminplanung,
    wcRechnungswesen,
    wcTutorial,
    wcTheorie,
    wcNavigator,
    wcHilfe,
    wcKostenarten, // modal
    wcOptionen,    // modal
};

// The factories of the windows that exist. Each subsystem registers its windows at start;
// a command whose class has no factory stays disabled, so nothing opens a stand-in.
namespace Yeno::FormRegistry {

// Creates the window with the main window's frame as parent. Host windows are shown by the
// main window; a modal window runs its own loop and is freed by its caller. The result
// of a modal window (options: bit 0 connections changed, bit 1 display size changed).
using TFactory = std::function<QWidget*(QWidget* parent)>;

void Register(TWindowClass windowClass, const TFactory& factory);
void Unregister(TWindowClass windowClass);
bool IsRegistered(TWindowClass windowClass);
TFactory Factory(TWindowClass windowClass);

} // namespace Yeno::FormRegistry

// The docking windows that the TCM controls' context menus open: point research,
// charts, information, diagnostics and outline. They are registered by the message key of
// the payload they take with fcShowRecord (mkPointResearch, mkCharts, mkInformation,
// mkDiagnostics, mkOutline). Two windows take mkInformation: the TCM information window
// registers under mkInformation itself, the point information window under
// dkPointInformation. The low byte of a docking key is always the message key; the bits
// above it tell windows that share a message key apart. A menu entry whose window has no
// factory stays disabled, so nothing opens a stand-in.
namespace Yeno::FormRegistry {

constexpr quintptr DockingKey(quintptr messageKey, quintptr variant)
{
    return (messageKey & 0xFF) | (variant << 8);
}
constexpr quintptr dkPointInformation = DockingKey(mkInformation, 1);
// The message key a docking key's window receives.
constexpr quintptr MessageKeyOf(quintptr dockingKey)
{
    return dockingKey & 0xFF;
}

// Creates a free docking window (a TDockForm, normally with CreateForm<T>(owner)); owner is
// none, so the application owns it, and it frees itself when closed.
using TDockingFactory = std::function<QWidget*(QWidget* owner)>;

void RegisterDocking(quintptr key, const TDockingFactory& factory);
void UnregisterDocking(quintptr key);
bool IsDockingRegistered(quintptr key);
TDockingFactory DockingFactory(quintptr key);

// Creates the window of the docking key, sends it WM_FORMCOMMAND with
// FormCommand(MessageKeyOf(key), fcShowRecord) and the payload's address as LParam (the
// payload belongs to the caller and is valid only during the call), then shows it.
// Returns the window; nullptr when the key has no factory or the factory made none.
QWidget* OpenDocking(quintptr key, const void* payload);

} // namespace Yeno::FormRegistry
