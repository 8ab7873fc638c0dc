#pragma once

namespace Yeno {

// Registers the appointment calendar under its window class.
void RegisterCalendarWindows();

} // namespace Yeno
