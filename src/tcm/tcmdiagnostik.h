#pragma once

#include "shell/dockform.h"
// Complete types for the dock form's guarded host pointers.
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "tcm/tcmranking.h"

#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QTabBar;
class TTabPages;
class QTreeWidgetItem;
class TDockControlBar;
class TExpandTreeViewButton;
class THostControlBar;
class TLinkedButton;
class TSymptomTree;
class TTCMDiagnostikList;
class TTreeIndex;

// The ten organ function circles as two rows of five panels; a circle the ranking
// concerns shows its colour, the others stay grey.
class TFunktionskreisAnzeige : public QWidget {
    Q_OBJECT
public:
    explicit TFunktionskreisAnzeige(QWidget* parent = nullptr);

    void SetFunktionskreise(TFunktionskreise circles);
    TFunktionskreise Funktionskreise() const { return FCircles; }
    // The panel of a circle ("He", "Mi", ... in bit order).
    QLabel* Panel(TFunktionskreis circle) const { return FPanels[size_t(circle)]; }
    // The colour a lit panel shows.
    static QColor Colour(TFunktionskreis circle);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanels();

    std::array<QLabel*, 10> FPanels{};
    TFunktionskreise FCircles;
};

// A free-standing diagnostic evaluation: the user collects symptoms (from a symptom tree's
// menu, by dragging them in from any other symptom tree, or in the catalog dialog), and the
// window ranks the TCM diagnoses they name and shows the function circles concerned.
class TfmTCMDiagnostik : public TDockForm {
    Q_OBJECT
public:
    explicit TfmTCMDiagnostik(QWidget* owner = nullptr);
    ~TfmTCMDiagnostik() override;

    const QString& Context() const { return FContext; }
    TSymptomTree* trvSymptome() const { return FSymptome; }
    TTCMDiagnostikList* lvTCMDiagnostik() const { return FDiagnostik; }
    TTreeIndex* SymptomIndex() const { return FSymptomIdx.get(); }
    TFunktionskreisAnzeige* pnlFunktionskreise() const { return FKreise; }
    QTabBar* tabsTCMDiagnostik() const { return FTabs; }
    QWidget* Page(int tab) const;
    TExpandTreeViewButton* tbtnAnsicht() const { return FAnsicht; }
    TLinkedButton* tbtnSymptomKatalog() const { return FKatalogButton; }
    QAction* itmSymptomZugehoerigkeit() const { return FZugehoerigkeit; }

    // Shows the page of the tab.
    void SetActiveTab(int tab);

    // Whether a drag from Source may drop here: another symptom tree whose current node
    // is a symptom the user can choose.
    bool AcceptsDragFrom(const QObject* source) const;
    // The drop of Source's current symptom: its diagnoses join the ranking and the symptom
    // the tree. A symptom already in the evaluation changes nothing, so that it is never
    // counted twice. False when the drag is not accepted or the symptom was there already.
    bool DropSymptom(const QObject* source);

    // Ranks the diagnoses of the symptoms in the tree anew.
    void RebuildRanking();
    // The catalog dialog on the window's symptoms; on OK the tree and ranking follow it.
    void EditSymptoms();

    void UpdateCaption() override;
    void RefreshData() override;

protected:
    void FormCreate() override;
    void ShowRecord(TMessage& message) override;
    void DoNotify(TMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void addSymptom(const QTreeWidgetItem* node);
    // The caption names the evaluated symptom, or how many there are once they are several.
    void captionFromSymptoms();
    void addDiagnoses(const QTreeWidgetItem* node);
    // Adds to the ranking inside one bulk update, then orders it and lights the circles,
    // also when adding fails part way.
    void rank(const std::function<void()>& add);
    void refreshCircles();
    void applyDisplaySizes();
    void openZugehoerigkeit();
    void wireCatalogs();

    QString FContext;
    std::unique_ptr<TTreeIndex> FSymptomIdx;
    TSymptomTree* FSymptome = nullptr;
    TTCMDiagnostikList* FDiagnostik = nullptr;
    TFunktionskreisAnzeige* FKreise = nullptr;
    QTabBar* FTabs = nullptr;
    TTabPages* FPages = nullptr;
    THostControlBar* FBarHost = nullptr;
    TDockControlBar* FBar = nullptr;
    TExpandTreeViewButton* FAnsicht = nullptr;
    TLinkedButton* FKatalogButton = nullptr;
    QAction* FZugehoerigkeit = nullptr;
};
