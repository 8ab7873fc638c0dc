#pragma once

class QWidget;

namespace Yeno {

// Makes a dialog or message box a window of the window that opens it (opener's window,
// else the active one), so that the window manager keeps it above that window. A dialog
// of a window that stays on top stays on top as well: else it would open behind it.
// Call it before the dialog is shown.
void PlaceAbove(QWidget* dialog, QWidget* opener = nullptr);

// The window a dialog opened now belongs to: the active modal dialog, else the window
// of the focused control, else the active window.
QWidget* DialogOwner();

} // namespace Yeno
