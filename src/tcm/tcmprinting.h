#pragma once

// The charts, the point research and the consultations print through the report module, which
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

void SetChartPrinter(TChartPrinter printer);
const TChartPrinter& ChartPrinter();
void SetResearchPrinter(TResearchPrinter printer);
const TResearchPrinter& ResearchPrinter();
void SetConsultationPrinter(TConsultationPrinter printer);
const TConsultationPrinter& ConsultationPrinter();

} // namespace Yeno::TCMPrinting
