#pragma once

#include "platformwidgets/treeindex.h"
#include "shell/hostform.h"

#include <QList>
#include <QPointer>
#include <QSqlDatabase>
#include <memory>

class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class THostPageControl;
class TSrchAVLTrvEdit;
class TExpandTreeViewButton;
class TfmPatientendaten;

// What the search engine and the notifications need of one page of the window.
struct TPageData {
    QList<QPointer<QWidget>> ControlList; // the page and its floating docked windows
    QTreeWidget* TreeView = nullptr;
};

// The common base of the windows through which a patient is chosen: all patients in a tree
// grouped by the first letter of the surname, a search field below it, and the page
// "&Patienten" with the docked master data window. It is never shown by itself.
class TfmPatientenvorlage : public THostForm {
    Q_OBJECT
public:
    explicit TfmPatientenvorlage(QWidget* owner = nullptr);
    ~TfmPatientenvorlage() override;

    TfmPatientendaten* Patientendaten() const;
    QTreeWidget* PatientTree() const { return trvPatienten; }
    TSrchAVLTrvEdit* SearchEdit() const { return edtSuchen; }
    QTabWidget* Pages() const { return pgcSeiten; }
    // The patient last chosen in the tree.
    int PatientenID() const { return FPatientenID; }

    TPageData* GetPageData(int key) const;
    void AddPageData(int key, TPageData* pageData);

    // Rebuilds the tree from the practice file and chooses its first patient.
    void LoadPatients();
    QTreeWidgetItem* AddPatientNode(int id, const QString& nachname, int image, const QString& vorname);
    QTreeWidgetItem* PatientNode(int id) const { return FIdx->GetTreeNode(id); }
    QTreeWidgetItem* GroupNode(const QString& letter) const { return FParentIdx->GetTreeNode(letter); }
    // The patient a node shows; 0 for a group node or none.
    static int NodePatientID(const QTreeWidgetItem* node);
    // The patient of the selected node; 0 when a group node or nothing is selected.
    int SelectedPatientID() const;

    // Chooses the selected node's patient, as a click, Enter or Space on the tree does.
    virtual void ChoosePatient();
    // Selects the patient's node and chooses it; false when it has none.
    bool SelectPatient(int id, bool choose);

    void RefreshData() override;
    void FreeData(void* data) override;

    // The group of a surname: its first character in upper case.
    static QString GroupKey(const QString& nachname);

protected:
    void FormCreate() override;
    void DoNotify(TMessage& message) override;
    void RecordDeleted(TMessage& message) override;
    void RecordInserted(TMessage& message) override;
    void RecordChanged(TMessage& message) override;
    void ShowRecord(TMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // The practice file of the program.
    QSqlDatabase Database() const;

    QSplitter* splLinks;
    QWidget* pnlPatienten;
    QTreeWidget* trvPatienten;
    TSrchAVLTrvEdit* edtSuchen;
    QTabWidget* pgcSeiten;
    QWidget* tsPatienten;
    TExpandTreeViewButton* tbtnAnsicht;
    THostPageControl* Daten;

private:
    void applyWindowIcon();
    QTreeWidgetItem* getGroupNode(const QString& nachname);
    QTreeWidgetItem* newGroupNode(const QString& key);
    void removeIfEmpty(QTreeWidgetItem* group);
    void setPatientImage(QTreeWidgetItem* node, int image);
    void sortTree();

    int FPatientenID = 0;
    bool FShown = false;
    QList<QTreeWidgetItem*>* FLoadingGroups = nullptr;
    // While the tree is rebuilt: the group of the previous row and its surname's first character.
    QTreeWidgetItem* FLastGroup = nullptr;
    QChar FLastInitial;
    std::unique_ptr<TTreeIndex> FIdx;
    std::unique_ptr<TTreeIndex> FParentIdx;
    QPointer<TfmPatientendaten> FPatientendaten;
};

// The patient chooser: the patient tree and master data page as a modal dialog with "Ok",
// "Abbrechen" and "&Hilfe". Created once at start and used wherever a patient is chosen.
class TfmPatientenDlg : public TfmPatientenvorlage {
    Q_OBJECT
public:
    explicit TfmPatientenDlg(QWidget* owner = nullptr);
    ~TfmPatientenDlg() override;

    // The program's chooser, created on first use when the start did not create it.
    static TfmPatientenDlg* Instance();

    // Shows the dialog with the patient selected (when > 0); on OK patientenID becomes the
    // selected patient, 0 when a group node or nothing is selected. Returns the modal result.
    using TYenoForm::ShowModal;
    int ShowModal(int& patientenID);

    QPushButton* OkButton() const { return btnOk; }
    QPushButton* CancelButton() const { return btnAbbrechen; }

protected:
    bool ApplyDisplaySize(const TBilderModule& images, double magnification) override;

private:
    QWidget* pnlButtons;
    QWidget* pnlButtonPanel;
    QPushButton* btnOk;
    QPushButton* btnAbbrechen;
    QPushButton* btnHilfe;
};
