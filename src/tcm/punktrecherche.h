#pragma once

#include "shell/dockform.h"
// Complete types for the dock form's guarded host pointers.
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "tcm/punktinformationen.h"
#include "tcm/recherchemodel.h"
#include "tcm/tcmrecords.h"

#include <QFont>
#include <QPointer>
#include <QTableWidget>
#include <memory>

class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class TAkupunkturTree;
class TDockControlBar;
class THostControlBar;
class TLinkedButton;
class TExpandTreeViewButton;
class TTreeIndex;
class THostPageControl;

// The link grid: column 0 names the terms, every further column links some of them; a
// body cell shows whether its term takes part in the column with its points or with the
// points it does not have. Terms are dropped here from the TCM trees and lists.
class TRechercheGridView : public QTableWidget {
    Q_OBJECT
public:
    explicit TRechercheGridView(QWidget* parent = nullptr);

    // The term ID a drag would bring, 0 when the source offers none.
    std::function<int(QObject* source)> DropTermID;
    std::function<void(int termID)> OnDropTerm;
    // A link column dragged by its header cell (row 0) to another link column's place.
    std::function<void(int from, int to)> OnMoveColumn;
    QFont VerticalFont;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The link columns are 1 to the one before the placeholder.
    int lastLinkColumn() const { return columnCount() - 2; }
    // The link column whose place a column dragged to viewport position x takes.
    int moveTarget(int x) const;
    int FMoveFrom = 0; // the header cell pressed; 0 when none
    int FMoveTo = 0;
    bool FMoving = false;
    QPoint FPressPos;
};

// Which acupuncture points serve a combination of TCM terms: the terms are the rows of the
// link grid, each link column intersects its terms (a term may be negated), the columns are
// united and every point scores the number of terms of each column that holds it. The
// result lists the points grouped by score and meridian beside the selected point's
// information.
class TfmPunktrecherche : public TDockForm {
    Q_OBJECT
public:
    enum TPage { pgVerknuepfung, pgErgebnis };

    explicit TfmPunktrecherche(QWidget* owner = nullptr);
    // Docked as a page of a host window (the patient file).
    TfmPunktrecherche(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel);
    ~TfmPunktrecherche() override;

    // Empties the grid and the term index and shows the link page.
    void Init();
    // Adds TCM term ID as a new row; false when the catalog has no such term.
    bool AddToHeaderCol(int id);
    // Shows a page; the result page evaluates the grid first.
    void ShowPage(int page);
    // The assistant's hint for the situation: 6 without a term, 7 without a link column, 8
    // with an empty result, else 0.
    int AssistanceHint() const;
    // The assistant carries out a hint.
    void CarryOutHint(int hint);
    void PrepareUnion();
    void PrepareIntersection();
    void ClickCell(int column, int row);
    // Moves link column From to position To, as dragging its header does.
    void MoveColumn(int from, int to);
    // The catalog dialog for TCM diagnoses; on OK its chosen terms replace the grid.
    void EditTerms();
    void OpenTafeln();

    const TRechercheGrid& Grid() const { return FGrid; }
    const QString& Context() const { return FContext; }
    int PunktID() const { return FPunktID; }
    // Linked points of the grid's terms that no set can hold.
    int SkippedPoints() const;
    TRechercheGridView* sgVerknuepfung() const { return FGridView; }
    TAkupunkturTree* trvAkupunkturpunkte() const { return FTree; }
    TfmPunktinformationen* Punktinformationen() const { return FInfo; }
    QTabBar* tabsPunktrecherche() const { return FTabs; }
    int Page() const;
    TLinkedButton* tbtnKatalog() const { return FKatalog; }
    TLinkedButton* tbtnVereinigung() const { return FVereinigung; }
    TLinkedButton* tbtnSchnitt() const { return FSchnitt; }
    TLinkedButton* tbtnTafeln() const { return FTafeln; }
    TLinkedButton* tbtnDrucken() const { return FDrucken; }
    // Prints the research condition and its result points through the report module.
    void Print();
    QLabel* laAnzahl() const { return FAnzahl; }
    QLabel* laPunkt() const { return FPunkt; }
    QLabel* laAusgelassen() const { return FAusgelassen; }
    TDockControlBar* dcbVerknuepfung() const { return FLinkBar; }
    TDockControlBar* dcbErgebnis() const { return FResultBar; }
    QMenu* pmnVerknuepfung() const { return FGridMenu; }
    QAction* itmAkupunkturtafeln() const { return FItmTafeln; }
    QAction* itmTCMInformationen() const { return FItmInformationen; }
    // Prepares the grid's context menu for the cell at a viewport position.
    void PrepareGridMenu(const QPoint& pos);
    int MenuTermID() const { return FMenuTermID; }
    // The term ID a drag from Source would bring; 0 when it cannot be dropped.
    int DropTermID(QObject* source) const;

    void UpdateCaption() override;

protected:
    void FormCreate() override;
    void ShowRecord(TMessage& message) override;
    void DoNotify(TMessage& message) override;
    int GetAssistanceID(TMessage& message) override;
    void closeEvent(QCloseEvent* event) override;
    void AfterDisplaySize(const TBilderModule& images, double magnification) override;

private:
    void construct();
    void buildControls();
    void syncGrid();
    void applyLayout();
    void fitResultBar(double magnification);
    void fitResultTree();
    void evaluate();
    void selectPoint(QTreeWidgetItem* node);
    void openOutline();

    TRechercheGrid FGrid;
    std::unique_ptr<TTreeIndex> FTermIdx;
    QString FContext;
    int FPunktID = 0;
    int FMenuTermID = 0;
    QTabBar* FTabs = nullptr;
    QStackedWidget* FPages = nullptr;
    TRechercheGridView* FGridView = nullptr;
    TDockControlBar* FLinkBar = nullptr;
    TDockControlBar* FResultBar = nullptr;
    TLinkedButton* FKatalog = nullptr;
    TLinkedButton* FVereinigung = nullptr;
    TLinkedButton* FSchnitt = nullptr;
    TExpandTreeViewButton* FAnsicht = nullptr;
    TLinkedButton* FTafeln = nullptr;
    TLinkedButton* FDrucken = nullptr;
    QLabel* FAnzahl = nullptr;
    QLabel* FPunkt = nullptr;
    QLabel* FAusgelassen = nullptr;
    TAkupunkturTree* FTree = nullptr;
    QPointer<TfmPunktinformationen> FInfo;
    QMenu* FGridMenu = nullptr;
    QAction* FItmTafeln = nullptr;
    QAction* FItmInformationen = nullptr;
    QAction* FItmZugehoerigkeit = nullptr;
};
