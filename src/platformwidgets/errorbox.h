#pragma once

namespace Yeno {

// Routes the standard error box of failed user actions to a critical message box over
// the active window. The program installs it once, as soon as its QApplication exists.
void InstallErrorBox();

} // namespace Yeno
