#pragma once

#include "shell/yenoform.h"
#include "tcm/catalog.h"
#include "tcm/selector.h"

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TADODatenModule;
class TAVLTreeView;
class TDockControlBar;
class TExpandTreeViewButton;
class THostControlBar;
class TSrchAVLTrvEdit;
class TSymptomTree;
class TTreeIndex;

// The holder of the three catalogs and the dialog in which the user composes a
// selection from one of them: the whole catalog on the left (its master tree), the
// chosen items with their headings on the right, the selector between them.
//
// One instance exists for the whole run. Windows that let the user pick diagnoses,
// symptoms or points call ShowModal with their own index; on OK they rebuild their
// tree with BuildTreeFromSelection(state, own index, GetSelection(state)); in every
// case they call ClearSelection afterwards.
class TfmKatalog : public TYenoForm {
    Q_OBJECT
public:
    explicit TfmKatalog(TADODatenModule* daten, QWidget* owner = nullptr);
    ~TfmKatalog() override;

    // The one instance, none before it is created or after it is gone.
    static TfmKatalog* Instance();
    // A catalog of the program's holder; none before it exists.
    static TCatalog* Catalog(TCatalogState state);

    using TYenoForm::ShowModal;
    // Shows the dialog for State prefilled with the items of RefIdx, above the window that
    // opens it (the active window when none is given); the modal result.
    int ShowModal(TCatalogState state, TTreeIndex* refIdx, QWidget* opener = nullptr);
    TTreeIndex* GetSelection(TCatalogState state) const;
    // Rebuilds the tree of Idx from the items of RefIdx (their catalog paths).
    void BuildTreeFromSelection(TCatalogState state, TTreeIndex* idx, TTreeIndex* refIdx);
    void ClearSelection(TCatalogState state);
    // The program's dialog for State prefilled from RefIdx; on OK Take reads the chosen
    // selection. The selection is emptied afterwards whatever the user answered, also when
    // Take fails. False when the dialog does not exist or was not confirmed.
    static bool ChooseSelection(TCatalogState state, TTreeIndex* refIdx, QWidget* opener,
                                const std::function<void(TfmKatalog& dialog, TTreeIndex* selection)>& take);
    TCatalog* GetKatalog(TCatalogState state) const;

    // The background loaders of all three catalogs. Stopping asks each to end, then
    // waits for all of them.
    void StartLoading();
    void StopLoading();
    // The master trees take the captions of the language connected now; BeginPhase gets
    // the number of texts of each catalog, Step follows every text.
    void ReloadCaptions(const std::function<void(int)>& beginPhase, const std::function<void()>& step);

    TCatalogState ActiveState() const { return FActive; }
    TAVLTreeView* OverviewTree(TCatalogState state) const;
    TAVLTreeView* SelectionTree(TCatalogState state) const;
    TTreeViewSelector* Selector() const { return FSelector; }
    TSrchAVLTrvEdit* SrchOverview() const { return FSrchOverview; }
    TSrchAVLTrvEdit* SrchSelection() const { return FSrchSelection; }
    TExpandTreeViewButton* OverviewExpandButton() const { return FOverviewExpand; }
    TExpandTreeViewButton* SelectionExpandButton() const { return FSelectionExpand; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }
    QPushButton* HelpButton() const { return FHelp; }

    // The selector's moves between overview and selection of the active state.
    void MoveEntry(QTreeWidgetItem* item, TSelectionEvts event);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TStateData {
        TCatalog* Catalog = nullptr;
        TAVLTreeView* Overview = nullptr;
        TAVLTreeView* Selection = nullptr;
        std::unique_ptr<TTreeIndex> SelectionIdx;
        TDataSet* DataSet = nullptr;
        TDataSet* Details = nullptr;
    };

    TStateData& data(TCatalogState state) { return FStates[size_t(state)]; }
    const TStateData& data(TCatalogState state) const { return FStates[size_t(state)]; }
    void buildControls();
    void setupState(TCatalogState state, TAVLTreeView* overview, TAVLTreeView* selection,
                    const QString& overviewHint, const QString& selectionHint, int helpContext);
    void activate(TCatalogState state);
    void markMasterNodes(TCatalogState state);
    void layoutForDisplay(double magnification);
    void relevanceChanged(TSymptomTree& sender, bool inOverview);
    void treeKey(TAVLTreeView* tree, bool overview);
    void dockToolBars();

    TADODatenModule* FDaten;
    std::array<TStateData, 3> FStates;
    TCatalogState FActive = TCatalogState::csTCMDiagnosen;
    double FShownMagnification = 0; // of the last showing; 0 before the first
    bool FActivated = false;

    QWidget* FCatalogPanel = nullptr;
    QWidget* FOverviewPanel = nullptr;
    QWidget* FSelectionPanel = nullptr;
    QWidget* FSelectorColumn = nullptr;
    QWidget* FButtonBar = nullptr;
    QWidget* FButtonPanel = nullptr;
    TTreeViewSelector* FSelector = nullptr;
    TSrchAVLTrvEdit* FSrchOverview = nullptr;
    TSrchAVLTrvEdit* FSrchSelection = nullptr;
    THostControlBar* FOverviewBarHost = nullptr;
    THostControlBar* FSelectionBarHost = nullptr;
    TDockControlBar* FOverviewBar = nullptr;
    TDockControlBar* FSelectionBar = nullptr;
    TExpandTreeViewButton* FOverviewExpand = nullptr;
    TExpandTreeViewButton* FSelectionExpand = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
    QPushButton* FHelp = nullptr;
};
