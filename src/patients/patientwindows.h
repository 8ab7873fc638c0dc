#pragma once

namespace Yeno {
// Registers the patient file with the main window (wcPatienten). Call once at start.
void RegisterPatientWindows();
} // namespace Yeno
