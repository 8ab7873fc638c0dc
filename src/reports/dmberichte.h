#pragma once

// The report module: the program's printed reports (chart, consultation, treatment, point
// research, invoice, reminder). It prepares the data the layouts of the report project
// read (query connections, custom connections filled on request, report texts as
// parameters) and hands the chosen report to the output: preview, printer or PDF.

#include "platformwidgets/report.h"
#include "reports/reportdata.h"
#include "tcm/catalog.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTreeWidget;
class TADODatenModule;
class TRechercheGrid;
class TDataSet;
class TdmYenoOptions;
class QWidget;

enum class TReport { rAkupunkturtafel, rDiagnose, rTherapie, rRecherche, rRechnung, rMahnung };

// The report's name in the project.
QString ReportName(TReport report);

// The state of the report being run; which members count depends on Report.
struct TParams {
    TReport Report = TReport::rRechnung;
    // rDiagnose: the consultation's symptoms with their ancestors in tree order, the
    // selected ones by ID, and the rows of the two-column list.
    int BefragungsID = 0;
    QList<QTreeWidgetItem*> SymptomList;
    QSet<qint32> SymptomIdx;
    qsizetype SymptomCounter = 0;
    qsizetype SymptomColMax = 0;
    // rTherapie: the treatment's points with their ancestors, the status of each by ID.
    int BehandlungsID = 0;
    QList<QTreeWidgetItem*> PunktList;
    QHash<qint32, int> PunktIdx;
    qsizetype PunktCounter = 0;
    qsizetype PunktColMax = 0;
    // rRecherche: the research grid, the result tree, its current node and the point
    // information fields to print.
    QList<QStringList> StringGrid;
    QTreeWidget* TreeView = nullptr;
    QTreeWidgetItem* TreeNode = nullptr;
    QStringList FieldList;
    qsizetype FieldCounter = 0;
    // rAkupunkturtafel: the layer opacities.
    quint8 Haut = 0, Muskeln = 0, Knochen = 0, Organe = 0;
    int RechnungsID = 0;
    int PatientenID = 0;
    int PosCounter = 0; // position number within the current group of an invoice
    int Mahnstufe = 0;  // reminder level 1-3; 0 for an invoice
};

// What the output needs to know about the run beyond the layout and its data.
struct TReportRun {
    TReport Report = TReport::rRechnung;
    QString Title;       // window title and the suggested PDF name
    QString MailAddress; // the patient's address, for invoices and reminders
    QString MailName;    // the patient's name
    QString MailSubject; // empty: the report cannot be mailed
    QString MailBody;
};

class TdmBerichte : public QObject {
    Q_OBJECT
public:
    // The report project is read from the program's resources.
    TdmBerichte(TADODatenModule& module, TdmYenoOptions& options, QObject* owner = nullptr);
    ~TdmBerichte() override;
    static TdmBerichte* Instance();

    // Hands the report texts of the language database to the project as parameters.
    void SetParams();

    // The chart composed from its picture layers with the four opacities, its lines and labels.
    void ExecuteAkupunkturtafel(TDataSet& Picture, TDataSet& Lines, TDataSet& Labels, quint8 Haut,
                                quint8 Muskeln, quint8 Knochen, quint8 Organe);
    void ExecuteDiagnose(int BefragungsID);
    // The research condition of the grid (grid[row][column]) and the points of the result tree.
    void ExecuteRecherche(const QList<QStringList>& StringGrid, QTreeWidget* AkupunkturTree);
    void ExecuteRecherche(const TRechercheGrid& StringGrid, QTreeWidget* AkupunkturTree);
    void ExecuteTherapie(int BehandlungsID);
    void ExecuteRechnung(int RechnungsID);
    void ExecuteMahnung(int RechnungsID, int Stufe);

    // Where a prepared report goes. Default: the print preview, with printing, saving as PDF
    // and, for invoices and reminders, sending the PDF by mail. Tests render to PDF instead.
    using TRunner =
        std::function<void(const Yeno::Report::ReportDef&, Yeno::Report::Context&, const TReportRun&)>;
    TRunner Runner;
    // Composes a chart picture: layers of Picture mixed by the opacities, Lines and Labels drawn
    // on it. Unset: the charts' own renderer (TAkupunkturtafel); tests put pictures of their own.
    using TChartComposer = std::function<QImage(TDataSet& picture, TDataSet& lines, TDataSet& labels,
                                                quint8 haut, quint8 muskeln, quint8 knochen, quint8 organe)>;
    static TChartComposer ChartComposer;
    // The catalog a report reads its tree from; default: the catalog holder's.
    std::function<TCatalog*(TCatalogState)> Catalogs;

    Yeno::Report::Project& Project() { return FProject; }
    const TParams& Params() const { return FParams; }
    Yeno::Report::Context& Context() { return FContext; }

    // Writes the report as PDF into the mail folder and hands it to the mail composer.
    // Returns the composer's result; a PDF that cannot be written is reported (-1).
    static int MailReport(const Yeno::Report::ReportDef& report, Yeno::Report::Context& context,
                          const TReportRun& run);
    // A file name for the PDF of a run: its title with every character that a file name
    // cannot hold replaced.
    static QString PdfFileName(const QString& title);

private:
    void run(TReport report, const TReportRun& details);
    void defaultRunner(const Yeno::Report::ReportDef& report, Yeno::Report::Context& context,
                       const TReportRun& run);
    void makeConnections();
    void makeTreeConnections();
    void makeResearchConnections();
    // From the current node on, the first node that carries a point (or none).
    void skipToPoint();
    // The consultation or treatment with its patient and appointment as query connection;
    // false when there is none.
    bool readSession(Yeno::Reports::TSession session, int id);
    TCatalog* catalog(TCatalogState state) const;
    void makeInvoice();
    // The invoice row for the RvCCRechnung and RvCCMahnung connections; empty when none.
    bool readInvoice(int rechnungsID);
    // Merges every line of a multi-line text over options, patient and invoice; the due-date
    // rule fills what they do not know.
    QString merge(const QString& lines, bool dropEmptyLines = false);
    QString option(const QString& name) const;

    TADODatenModule& FModule;
    TdmYenoOptions& FOptions;
    Yeno::Report::Project FProject;
    Yeno::Report::Context FContext;
    TParams FParams;
    std::vector<std::unique_ptr<Yeno::Report::Connection>> FConnections;
    // The invoice being printed: its row, its groups and the rows of the current group.
    QVariantMap FInvoice;
    QList<QVariantMap> FGroups, FPositions, FVatRows;
    // Per group, read before the run: its category, its positions and its VAT subtotals.
    QList<QVariantMap> FCategories;
    QList<QList<QVariantMap>> FGroupPositions, FGroupVatRows;
    // Findings or treatment information of the consultation or treatment being printed.
    QList<QVariantMap> FDetails;
    qsizetype FDetail = 0;
    // The chart picture and the printed information of the current research point.
    QImage FChart;
    QList<QPair<QString, QString>> FPointInfo;
    // The information of the research's points by PunktID, read before the run.
    QHash<qint32, QVariantMap> FPointValues;
    qsizetype FGroup = 0, FPosition = 0, FVatRow = 0;
    int FParamsLanguage = -1;
    bool FLetterheadRead = false;
    QVariantList FLetterhead;
};
