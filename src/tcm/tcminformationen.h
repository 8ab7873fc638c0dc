#pragma once

#include "platform/dataset.h"
#include "shell/dockform.h"
// Complete types for the dock form's guarded host pointers.
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "tcm/tcmrecords.h"

#include <QList>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QTabBar;
class TTabPages;
class QToolButton;
class QTreeWidgetItem;
class TAkupunkturTree;
class TDataSource;
class TDBMemo;
class TNotiz;
class TExpandTreeViewButton;
class TLinkedButton;
class TSymptomTree;
class TTCMList;
class TTreeIndex;

// Two arrows that step a position between a minimum and a maximum.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    void SetMin(int min);
    void SetPosition(int position);
    // The user's step up (+1) or down (−1); the position follows when within the range.
    void Click(int step);
    QToolButton* Up() const { return FUp; }
    QToolButton* Down() const { return FDown; }

Q_SIGNALS:
    void Clicked(int position);

private:
    void updateButtons();
    QToolButton* FUp = nullptr;
    QToolButton* FDown = nullptr;
    int FMin = 0;
    int FMax = 0;
    int FPosition = 0;
};

// What the program knows about one TCM diagnosis: its symptoms, causes, therapy hints, roots
// and branches (browsed with a history), its point combination, which the user edits through
// the point catalog, and the practice's note.
class TfmTCMInformationen : public TDockForm {
    Q_OBJECT
public:
    enum TPage {
        pgSymptome,
        pgUrsachen,
        pgTherapiehinweise,
        pgWurzelZweig,
        pgPunktkombination,
        pgNotiz,
        PageCount
    };

    explicit TfmTCMInformationen(QWidget* owner = nullptr);
    ~TfmTCMInformationen() override;

    const TInformationenData& Data() const { return FData; }
    QTabBar* tabsTCMInformationen() const { return FTabs; }
    QWidget* Page(int page) const;
    void SetActiveTab(int tab);

    TSymptomTree* trvSymptome() const { return FSymptome; }
    TAkupunkturTree* trvPunktkombination() const { return FPunkte; }
    TTreeIndex* PunktIndex() const { return FPunktIdx.get(); }
    TDBMemo* Ursachen() const { return FUrsachen; }
    TDBMemo* Therapiehinweise() const { return FTherapiehinweise; }
    TDBMemo* Notiz() const { return FNotiz; }
    TTCMList* lvWurzel() const { return FWurzel; }
    TTCMList* lvZweig() const { return FZweig; }
    QLabel* laDiagnose() const { return FDiagnose; }
    TUpDown* udHistory() const { return FHistoryUpDown; }
    const QList<int>& History() const { return FHistory; }
    TLinkedButton* tbtnKatalog() const { return FKatalog; }
    TLinkedButton* tbtnTafeln() const { return FTafeln; }
    TDataSet& NotizQuery() { return FNotizQuery; }

    // A double click on a root or branch: the diagnosis is shown and joins the history.
    void BrowseTo(QTreeWidgetItem* item);
    // The point catalog on the combination; on OK the tree and the database follow it.
    void EditPunktkombination();
    void OpenTafeln();
    // Writes a note the user typed; false when it could not be stored (the error was shown
    // and the typed text stays).
    bool SaveNote();

    void UpdateCaption() override;
    void RefreshData() override;

protected:
    void FormCreate() override;
    void ShowRecord(TMessage& message) override;
    void DoNotify(TMessage& message) override;
    void closeEvent(QCloseEvent* event) override;
    void AfterDisplaySize(const TBilderModule& images, double magnification) override;

private:
    void buildControls();
    void showData(const TInformationenData& data);
    // Shows the diagnosis on the roots and branches page; false when the catalog lacks it.
    bool showDiagnosis(int id);
    void fillList(TTCMList* list, const QString& sql, int id);
    void historyClicked(int position);
    void storePunktkombination();
    void closeNote();
    void applyDisplaySizes();

    TInformationenData FData;
    std::unique_ptr<TTreeIndex> FSymptomIdx;
    std::unique_ptr<TTreeIndex> FPunktIdx;
    TDataSet FSymptomQuery;
    TDataSet FPunktQuery;
    // The combination's points as read, to compare with before it is stored.
    QList<int> FKombinationRead;
    TDataSet FTexte;
    TDataSet FNotizQuery;
    std::unique_ptr<TNotiz> FNote;
    TDataSource* FTexteSource = nullptr;
    TDataSource* FNotizSource = nullptr;
    TTabPages* FPages = nullptr;
    QTabBar* FTabs = nullptr;
    TSymptomTree* FSymptome = nullptr;
    TExpandTreeViewButton* FSymptomAnsicht = nullptr;
    TAkupunkturTree* FPunkte = nullptr;
    TExpandTreeViewButton* FPunktAnsicht = nullptr;
    TLinkedButton* FKatalog = nullptr;
    TLinkedButton* FTafeln = nullptr;
    TDBMemo* FUrsachen = nullptr;
    TDBMemo* FTherapiehinweise = nullptr;
    TDBMemo* FNotiz = nullptr;
    TTCMList* FZweig = nullptr;
    TTCMList* FWurzel = nullptr;
    QWidget* FMitte = nullptr;
    QLabel* FDiagnose = nullptr;
    TUpDown* FHistoryUpDown = nullptr;
    QList<int> FHistory;
    int FCurrentDiagnosis = 0;
};
