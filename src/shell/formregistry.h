#pragma once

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
