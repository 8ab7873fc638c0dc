#pragma once

#include "patients/patientenvorlage.h"
#include "platformwidgets/treeindex.h"

#include <QPointer>
#include <array>
#include <memory>

class QAction;
class QMenu;
class QToolButton;
class TBMTabSet;
class TDockControlBar;
class TDockForm;
class TfmBefundinformationen;
class TfmPunktrecherche;
class TfmTherapieinformationen;
class TfmSymptomverlauf;
class TLinkedButton;
struct TEinzelterminData;

// What one of the pages "&Diagnosen" and "&Therapien" keeps of its tree.
struct TPageTreeData {
    int SelectedRecordID = 0;      // consultation or treatment selected in the page tree
    int SelectedAppointmentID = 0; // appointment selected in the page tree
    std::unique_ptr<TTreeIndex> RecordIdx;
    std::unique_ptr<TTreeIndex> AppointmentIdx;
    std::unique_ptr<TTreeIndex> PatientIdx;
    QString RecordTable;     // Befragungen or Behandlungen
    QString AppointmentName; // Diagnosen or Therapien
    int FlagBit = 0;         // the appointment bit of the page: 1 consultation, 2 treatment
    quintptr AppointmentKey = 0;
    quintptr RecordKey = 0;
};

// The patient file: the patient tree with the master data, and the pages "&Diagnosen" and
// "&Therapien", each with a tree of the chosen patient's appointments and the consultations
// or treatments recorded for them, next to the data windows docked into the page. The
// practice's main working window; one instance.
class TfmPatienten : public TfmPatientenvorlage {
    Q_OBJECT
public:
    enum TPage { pgPatienten = 0, pgDiagnosen = 1, pgTherapien = 2 };

    explicit TfmPatienten(QWidget* owner = nullptr);
    ~TfmPatienten() override;

    // The open patient file, or none.
    static TfmPatienten* Instance();

    QTreeWidget* PageTree(int page) const;
    const TPageTreeData& TreeData(int page) const { return *FTreeData[pageSlot(page)]; }
    THostPageControl* PageHost(int page) const;
    bool PageVisible(int page) const;
    TBMTabSet* Bookmarks() const { return bmtsBMPatienten; }
    QToolButton* BookmarkButton() const;
    QMenu* PatientMenu() const { return popmnuPatienten; }
    QMenu* PageMenu() const { return popmnuSeiten; }
    QAction* CalendarItem() const { return itmTerminkalender; }
    QAction* AccountingItem() const { return itmRechnungswesen; }
    QAction* PageCalendarItem() const { return itmSeiteTerminkalender; }
    QAction* PageAccountingItem() const { return itmSeiteRechnungswesen; }
    TfmBefundinformationen* Befundinformationen() const;
    TfmSymptomverlauf* Symptomverlauf() const;
    TfmPunktrecherche* Punktrecherche() const;
    TfmTherapieinformationen* Therapieinformationen() const;
    // The data windows docked into a page, in their order.
    QList<TDockForm*> PageDockForms(int page) const;

    void ChoosePatient() override;
    // Builds a page's tree anew for the chosen patient and selects as the page remembers.
    void RebuildPage(int page);
    // The page tree's selection goes to the page's docked windows.
    void PageTreeClick(int page);
    void ShowPage(int page, bool visible);
    void ToggleBookmark();
    // Prepares the page tree's context menu for the node at a position of its viewport.
    void PreparePageMenu(int page, QTreeWidgetItem* node);
    // The context menus' commands.
    void OpenCalendar(const QDate& date);
    void OpenAccounting(int patientenId);
    // The consultation window's research command: the selected diagnoses (ids, in list
    // order) go into a new point research, which comes up beside the patient file.
    void LoadRecherche(const QList<int>& diagnosisIds);

    // The level of a page tree node: 0 patient, 1 appointment, 2 consultation or treatment.
    static int NodeLevel(const QTreeWidgetItem* node);
    static int NodeID(const QTreeWidgetItem* node);

protected:
    void FormCreate() override;
    void DoNotify(TMessage& message) override;
    void RecordDeleted(TMessage& message) override;
    void RecordInserted(TMessage& message) override;
    void RecordChanged(TMessage& message) override;
    void ShowRecord(TMessage& message) override;
    void NewRecord(TMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static int pageSlot(int page) { return page == pgTherapien ? 1 : 0; }
    TPageTreeData& treeData(int page) { return *FTreeData[pageSlot(page)]; }
    QWidget* buildPage(int page);
    void createDockForms();
    QTreeWidgetItem* patientPageNode(int page);
    void buildPageTree(int page, int patientenId);
    QTreeWidgetItem* addAppointmentNode(int page, QTreeWidgetItem* parent, int id, const QString& text,
                                        int image, double sortKey);
    QTreeWidgetItem* addRecordNode(int page, QTreeWidgetItem* parent, int id, const QString& beschreibung);
    int appointmentImage(int id, bool referenced) const;
    int recordImage(int page, int id, bool described) const;
    int patientImage(int patientenId, int index) const;
    void sortPage(int page);
    void removePageNode(int page, QTreeWidgetItem* node);
    void refreshRecordNode(int page, int einzelterminId, int id);
    void appointmentChanged(const TEinzelterminData& data);
    void refreshImages(int page);
    void invoicePositionChanged(qintptr payload);
    void selectPageNode(int page, QTreeWidgetItem* node, bool click);
    void updateBookmarkButton();
    void bookmarkTabChanged(int newTab, bool& allowChange);
    void updatePageVisibility();
    void updateCommands();

    std::array<std::unique_ptr<TPageTreeData>, 2> FTreeData;
    QTreeWidget* trvDiagnosen = nullptr;
    QTreeWidget* trvTherapien = nullptr;
    QWidget* tsDiagnosen = nullptr;
    QWidget* tsTherapien = nullptr;
    THostPageControl* Diagnosen_1 = nullptr;
    THostPageControl* Therapien_1 = nullptr;
    TBMTabSet* bmtsBMPatienten = nullptr;
    TLinkedButton* tbtnBMPatienten = nullptr;
    TLinkedButton* tbtnWord = nullptr;
    QMenu* popmnuPatienten = nullptr;
    QMenu* popmnuSeiten = nullptr;
    QAction* itmTerminkalender = nullptr;
    QAction* itmRechnungswesen = nullptr;
    QAction* itmSeiteTerminkalender = nullptr;
    QAction* itmSeiteRechnungswesen = nullptr;
    QTreeWidgetItem* FSelectedNode = nullptr;
    QPointer<TfmBefundinformationen> FBefundinformationen;
    QPointer<TfmSymptomverlauf> FSymptomverlauf;
    QPointer<TfmPunktrecherche> FPunktrecherche;
    QPointer<TfmTherapieinformationen> FTherapieinformationen;
    bool FBuilding = false;
};
