#pragma once

namespace Yeno {
// Registers the patient window with the main window (wcPatienten): the patient tree with
// the master data and consultation pages. Call once at start.
void RegisterPatientWindows();
} // namespace Yeno
