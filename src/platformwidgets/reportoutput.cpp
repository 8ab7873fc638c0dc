/*
 * Sends a rendered report to a printer, a PDF file or a modal preview. The preview and the direct
 * print share the Render call, while saving asks for a name and hands over to SavePdf. Failures
 * end in ReportErrorBox, a replaceable function object like AskPdfFileName, so the dialogs can be
 * exchanged without touching the output code.
 */
#include "reportoutput.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>

namespace Yeno::Report {

std::function<void(const QString&)> ReportErrorBox = [](const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
};

std::function<QString(QWidget*, const QString&)> AskPdfFileName = [](QWidget* parent,
                                                                     const QString& suggested) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Als PDF speichern"),
                                        QDir(folder).filePath(suggested),
                                        QStringLiteral("PDF-Dateien (*.pdf)"));
};

bool PrintTo(const ReportDef& report, Context& context, QPrinter& printer)
{
    printer.setFullPage(true);
    // Both tests are needed: rendering can run to its end while the printer has gone into its
    // error state.
    if (Render(report, context, printer) && printer.printerState() != QPrinter::Error)
        return true;
    // A printer that writes to a file may have no printer name; the message then names the output
    // file.
    const QString name = printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName();
    ReportErrorBox(
        QStringLiteral("Der Drucker „%1“ hat den Bericht nicht angenommen. Bitte prüfen Sie, ob er "
                       "bereit ist, und drucken Sie erneut.")
            .arg(name));
    return false;
}

bool PrintWithDialog(const ReportDef& report, Context& context, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so that the user starts from the report's own page size.
    printer.setPageSize(QPageSize(report.pageSize, QPageSize::Millimeter));
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return PrintTo(report, context, printer);
}

bool SavePdfAs(const ReportDef& report, Context& context, QWidget* parent, const QString& suggestedName)
{
    QString fileName = AskPdfFileName(parent, suggestedName);
    if (fileName.isEmpty())
        return false;
    // The test ignores case: "Bericht.PDF" stays as it is, "Bericht.txt" becomes
    // "Bericht.txt.pdf".
    if (!fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        fileName += QLatin1String(".pdf");
    QString error;
    if (SavePdf(report, context, fileName, &error))
        return true;
    ReportErrorBox(error);
    return false;
}

void Preview(const ReportDef& report, Context& context, QWidget* parent, const QString& title,
             const std::vector<PreviewAction>& extra)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(report.pageSize, QPageSize::Millimeter));
    printer.setFullPage(true);
    printer.setDocName(title);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    // The signal comes for each new layout of the pages and again for printing, so the report is
    // rendered several times and its data must stay available until exec returns. The captures by
    // reference hold for the same reason.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        // The preview paints onto its own picture printer; a real printer reports its faults.
        if (!Render(report, context, *target) && target->outputFormat() == QPrinter::NativeFormat)
            ReportErrorBox(
                QStringLiteral("Der Drucker „%1“ hat den Bericht nicht angenommen. Bitte prüfen Sie, "
                               "ob er bereit ist, und drucken Sie erneut.")
                    .arg(target->printerName()));
    });
    if (QToolBar* bar = preview.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* pdf = bar->addAction(QStringLiteral("Als PDF speichern…"));
        QObject::connect(pdf, &QAction::triggered, &preview,
                         [&] { SavePdfAs(report, context, &preview, title + QStringLiteral(".pdf")); });
        for (const PreviewAction& a : extra) {
            QAction* action = bar->addAction(a.text);
            // The connection keeps its own copy of the function and does not depend on the loop's
            // reference.
            const auto run = a.run;
            QObject::connect(action, &QAction::triggered, &preview, [run, &preview] { run(&preview); });
        }
    }
    preview.exec();
}

} // namespace Yeno::Report
