#pragma once

namespace Yeno {

// Registers the TCM reference windows built so far with the form registry by the key of
// the payload they take: the diagnostics window (mkDiagnostics), the outline
// (mkOutline), the charts (mkCharts) and the TCM and point information
// (mkInformation, dkPointInformation), the point research (mkPointResearch), and the diagnostics window,
// symptom catalog and charts that the main window opens directly (wcDiagnostik, wcKataloge,
// wcAkupunkturtafeln, wcPunktrecherche). Call once at start, after the catalog holder exists.
void RegisterTCMWindows();

} // namespace Yeno
