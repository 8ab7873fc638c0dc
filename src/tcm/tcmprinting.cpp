/*
 * Keeps four replaceable print callbacks, one for each kind of printout, in function-local
 * statics. A setter moves the given function into its slot, and the matching getter hands out a
 * read-only reference to that same slot, so a later set shows through references already taken. A
 * slot starts empty and calling an empty one throws std::bad_function_call.
 */
#include "tcm/tcmprinting.h"

namespace Yeno::TCMPrinting {

namespace {
// Built empty on first use, so a setter may run during static initialization.
TChartPrinter& chartPrinter()
{
    static TChartPrinter printer;
    return printer;
}
TResearchPrinter& researchPrinter()
{
    static TResearchPrinter printer;
    return printer;
}
TConsultationPrinter& consultationPrinter()
{
    static TConsultationPrinter printer;
    return printer;
}
TTreatmentPrinter& treatmentPrinter()
{
    static TTreatmentPrinter printer;
    return printer;
}
} // namespace

void SetChartPrinter(TChartPrinter printer)
{
    chartPrinter() = std::move(printer);
}

const TChartPrinter& ChartPrinter()
{
    return chartPrinter();
}

void SetResearchPrinter(TResearchPrinter printer)
{
    researchPrinter() = std::move(printer);
}

const TResearchPrinter& ResearchPrinter()
{
    return researchPrinter();
}

void SetConsultationPrinter(TConsultationPrinter printer)
{
    consultationPrinter() = std::move(printer);
}

const TConsultationPrinter& ConsultationPrinter()
{
    return consultationPrinter();
}

void SetTreatmentPrinter(TTreatmentPrinter printer)
{
    treatmentPrinter() = std::move(printer);
}

const TTreatmentPrinter& TreatmentPrinter()
{
    return treatmentPrinter();
}

} // namespace Yeno::TCMPrinting
