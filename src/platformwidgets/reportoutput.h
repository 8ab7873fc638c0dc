#pragma once

// Where a report goes from the program's windows: the print preview (with printing and
// "Als PDF speichern…" in its tool bar), the printer through its setup dialog, or a PDF file.

#include "report.h"

#include <QString>
#include <functional>
#include <vector>

class QPrinter;
class QWidget;

namespace Yeno::Report {

// A further command of the preview's tool bar, e.g. sending the report by mail.
struct PreviewAction {
    QString text;
    std::function<void(QWidget* preview)> run;
};

// Shows the report in the print preview (modal).
void Preview(const ReportDef& report, Context& context, QWidget* parent, const QString& title,
             const std::vector<PreviewAction>& extra = {});
// Prints on the printer the user picks in the setup dialog; false when cancelled or failed.
bool PrintWithDialog(const ReportDef& report, Context& context, QWidget* parent);
// Prints on the printer given; a failure is reported in the error box.
bool PrintTo(const ReportDef& report, Context& context, QPrinter& printer);
// Asks for a file name and saves the report as PDF there; failures are reported.
bool SavePdfAs(const ReportDef& report, Context& context, QWidget* parent, const QString& suggestedName);

// How the output reports failures and asks for the PDF's name; tests replace them.
extern std::function<void(const QString& message)> ReportErrorBox;
extern std::function<QString(QWidget* parent, const QString& suggestedName)> AskPdfFileName;

} // namespace Yeno::Report
