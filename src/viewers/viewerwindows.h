#pragma once

namespace Yeno {

// Registers the viewer windows built so far with the main window's window classes: the
// navigator (wcNavigator). Call once at start, after the main window exists.
void RegisterViewerWindows();

} // namespace Yeno
