#pragma once

// The charts, the point research, the consultations and the treatments print through the report module, which
// sits above the TCM library: the module hands its printers in when it is created and takes them
// back when it goes. Without a printer the windows' print buttons stay disabled.

#include <QtGlobal>
#include <functional>

class QTreeWidget;
class TDataSet;
class TRechercheGrid;

namespace Yeno::TCMPrinting {

// The chart from its picture layers, lines and labels, mixed with the four slider weights.
using TChartPrinter = std::function<void(TDataSet& picture, TDataSet& lines, TDataSet& labels, quint8 haut,
                                         quint8 muskeln, quint8 knochen, quint8 organe)>;
// The research condition of the grid and the points of the result tree.
using TResearchPrinter = std::function<void(const TRechercheGrid& grid, QTreeWidget* points)>;
// A patient's consultation with its symptoms and ranked diagnoses, by BefragungsID.
using TConsultationPrinter = std::function<void(int befragungsId)>;
// A patient's treatment with its information and points, by BehandlungsID.
using TTreatmentPrinter = std::function<void(int behandlungsId)>;

void SetChartPrinter(TChartPrinter printer);
const TChartPrinter& ChartPrinter();
void SetResearchPrinter(TResearchPrinter printer);
const TResearchPrinter& ResearchPrinter();
void SetConsultationPrinter(TConsultationPrinter printer);
const TConsultationPrinter& ConsultationPrinter();
void SetTreatmentPrinter(TTreatmentPrinter printer);
const TTreatmentPrinter& TreatmentPrinter();

} // namespace Yeno::TCMPrinting
