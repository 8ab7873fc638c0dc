/*
 * Tests two ways a finished report leaves the program: the preview dialog with its own commands,
 * and direct printing to a printer that fails. Before a test runs, init() parses a one-band
 * report, sets the parameter it prints and diverts error messages into FMessages, so a test can
 * check that a message came as well as that none came. The preview is modal, so its test queues
 * its clicks before opening it.
 */
#include "pdftext.h"
#include "platformwidgets/reportoutput.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using namespace Yeno::Report;

// The preview's own commands and a printer that refuses the report.
class TestReportOutput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(FProject.Parse("report P\nband detail 5\n text 0 0 100 5 \"Hallo {Name}\"\nend\nend\n"));
        FContext.parameters.insert("Name", "Welt");
        FMessages.clear();
        ReportErrorBox = [this](const QString& m) { FMessages << m; };
    }

    void previewSavesPdf()
    {
        QTemporaryDir dir;
        QString suggestion;
        AskPdfFileName = [&](QWidget*, const QString& suggested) {
            suggestion = suggested;
            return dir.filePath("gruss"); // the extension is added
        };
        bool extraRun = false;
        // Preview blocks until the dialog closes, so this must be queued first. It runs inside the
        // dialog's event loop, triggers the commands and closes the dialog with reject(), which
        // lets Preview return.
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            QVERIFY(preview);
            QToolBar* bar = preview->findChild<QToolBar*>();
            QVERIFY(bar);
            for (QAction* a : bar->actions())
                if (a->text() == "Als PDF speichern…" || a->text() == "Per E-Mail senden…")
                    a->trigger();
            preview->reject();
        });
        Preview(*FProject.Find("P"), FContext, nullptr, "Gruß",
                {{"Per E-Mail senden…", [&](QWidget*) { extraRun = true; }}});
        QVERIFY(extraRun);
        QCOMPARE(suggestion, QString("Gruß.pdf"));
        QVERIFY(FMessages.isEmpty());
        QVERIFY(PdfText(dir.filePath("gruss.pdf")).contains("Hallo Welt"));
    }

    void printerThatFailsIsReported()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folder does not exist, so the printer cannot open its output file. PrintTo must then
        // return false and report it once.
        printer.setOutputFileName("/nonexistent-folder/druck.pdf");
        QVERIFY(!PrintTo(*FProject.Find("P"), FContext, printer));
        QCOMPARE(FMessages.size(), 1);
        QVERIFY2(FMessages[0].contains("nicht angenommen"), qPrintable(FMessages[0]));
    }

private:
    Project FProject;
    Context FContext;
    QStringList FMessages;
};

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
