#pragma once

#include "shell/dockform.h"
// Complete types for the dock form's guarded host pointers.
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"

#include <array>

class TAVLTreeView;
class TAkupunkturTree;
class TDataSet;
class TDockControlBar;
class TExpandTreeViewButton;
class THostControlBar;
class TSymptomTree;
class TTCMTree;

// The outline ("Übersicht"): for one diagnosis, symptom or point, the related entries of
// another catalog. Three trees share the page; the one that fits the request is shown.
class TfmGliederung : public TDockForm {
    Q_OBJECT
public:
    explicit TfmGliederung(QWidget* owner = nullptr);

    const QString& Context() const { return FContext; }
    TTCMTree* trvTCMDiagnosen() const { return FTCMDiagnosen; }
    TSymptomTree* trvSymptome() const { return FSymptome; }
    TAkupunkturTree* trvAkupunkturpunkte() const { return FAkupunkturpunkte; }
    // The tree shown and enabled.
    TAVLTreeView* ActiveTree() const { return FActive; }
    TExpandTreeViewButton* tbtnAnsicht() const { return FAnsicht; }
    TDockControlBar* dcbUebersicht() const { return FBar; }

    void UpdateCaption() override;

protected:
    void FormCreate() override;
    void ShowRecord(TMessage& message) override;
    void DoNotify(TMessage& message) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void activate(TAVLTreeView* tree);

    QString FContext;
    TTCMTree* FTCMDiagnosen = nullptr;
    TSymptomTree* FSymptome = nullptr;
    TAkupunkturTree* FAkupunkturpunkte = nullptr;
    TAVLTreeView* FActive = nullptr;
    THostControlBar* FBarHost = nullptr;
    TDockControlBar* FBar = nullptr;
    TExpandTreeViewButton* FAnsicht = nullptr;
    // By TGliederungsTyp.
    std::array<TDataSet*, 3> FQueries{};
};
