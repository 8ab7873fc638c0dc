#pragma once

#include <QList>
#include <QString>

class QObject;

// The application object: the program-wide owner of the data modules, the main window
// and the catalog holder, in creation order. Walking its components depth-first
// reaches every window of the program.
namespace Yeno {

QObject* ApplicationObject();

// Components owned by the application, in creation order: its data modules (its Qt
// children) and the windows that have no owner (top-level widgets cannot be Qt
// children of a plain object, so they are registered here).
void RegisterApplicationComponent(QObject* component);
QList<QObject*> ApplicationComponents();

// The main window, which takes WM_APPNOTIFY and WM_OPENFORM; none before it exists.
QObject* MainWindow();
void SetMainWindow(QObject* window);

// The settings file the program runs on when it is not the one beside the program (a
// file the program fell back to because that one could not be used); empty otherwise.
QString SettingsFile();
void SetSettingsFile(const QString& fileName);

// True while the program ends (windows then store that they were open).
bool Terminating();
void SetTerminating(bool terminating);

} // namespace Yeno
