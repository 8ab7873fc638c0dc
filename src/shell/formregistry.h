#pragma once

#include "shell/formmessages.h"

#include <QHash>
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
    // The TCM windows the "Ansicht" menu and the navigator open directly. Their factory
    // opens them itself (a free docking window, or the catalog dialog run modally) and
    // returns what it opened, which the main window does not keep.
    wcDiagnostik,
    wcKataloge,
    wcPunktrecherche,
    wcAkupunkturtafeln,
};

// The factories of the windows that exist. Each subsystem registers its windows at start;
// a command whose window has no factory stays disabled, so nothing opens a stand-in.
namespace Yeno::FormRegistry {

// Creates a window. For a window class the parent is the main window's frame: host windows
// are shown by the main window; a modal window runs its own loop and is freed by its
// caller (the result of the options window: bit 0 connections changed, bit 1 display size
// changed). A docking window is created free (a TDockForm, normally with
// CreateForm<T>(owner) and no owner), so the application owns it, and it frees itself
// when closed.
using TFactory = std::function<QWidget*(QWidget* parent)>;

// Window factories by key.
class TRegistry {
public:
    void Register(quintptr key, const TFactory& factory);
    void Unregister(quintptr key);
    bool IsRegistered(quintptr key) const;
    TFactory Factory(quintptr key) const;

private:
    QHash<quintptr, TFactory> FFactories;
};

// The windows the main window opens, by TWindowClass.
TRegistry& WindowClasses();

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

// The docking windows, by docking key. A registry of its own, since docking keys and window
// classes share numbers.
TRegistry& DockingWindows();

// Creates the window of the docking key, sends it WM_FORMCOMMAND with
// FormCommand(MessageKeyOf(key), fcShowRecord) and the payload's address as LParam (the
// payload belongs to the caller and is valid only during the call), then shows it.
// Returns the window; nullptr when the key has no factory or the factory made none.
QWidget* OpenDocking(quintptr key, const void* payload);

} // namespace Yeno::FormRegistry
