#pragma once

namespace Yeno {

// Registers the TCM reference windows built so far with the form registry by the key of
// the payload they take: the diagnostics window (mkDiagnostics) and the outline
// (mkOutline), and the diagnostics window and symptom catalog that the main window opens
// directly (wcDiagnostik, wcKataloge). Call once at start, after
// the catalog holder exists.
void RegisterTCMWindows();

} // namespace Yeno
