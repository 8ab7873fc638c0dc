#pragma once

#include "data/records.h"
#include "patients/appointmentrecords.h"
#include "patients/headingbuffer.h"
#include "platform/dataerror.h"
#include "shell/dockform.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <memory>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TDataSet;
class TDataSource;
class TDBComboBox;
class TDBNavigator;
class TTabPages;
class TLinkedButton;

// The payload of the broadcasts about one heading's text of a record: the record's key
// (BefragungsID, BehandlungsID) and the heading.
struct TRubrikData {
    int ID = 0;
    int RubrikID = 0;
};

// What tells the consultation window and the treatment window apart in what they share.
struct TInformationenKind {
    QString RecordTable;  // "Befragungen"
    QString KeyField;     // "BefragungsID"
    QString HeadingTable; // the headings in the language file: "Befunde"
    QString HeadingText;  // its text column, the editing buffer: "Befund"
    Yeno::AppointmentRecords::THeadingStore Store;
    quintptr AppointmentKey = 0; // mkConsultationAppointment
    quintptr IDKey = 0;          // mkConsultationID
    quintptr RecordKey = 0;      // mkConsultation
    quintptr ItemKey = 0;        // mkFinding
    int Flag = 0;                // of an appointment made for the record
    int IdTyp = 0;               // of the invoice positions billing the record
    int DeleteQuestion = 0;      // text number
    QString DescriptionOption;   // suggestions of "Besch&reibung:"
    QString MemoHint;
    QString PrintHint;
    QStringList RecordHints; // the navigator's hints, first to cancel (no edit button)
    QStringList ItemHints;
    int CounterHint = 0; // text numbers
    int RecordStatusHint = 0;
    int ItemStatusHint = 0;
};

// The common base of the windows that record what happened at one appointment of a patient:
// records of the appointment with a description, and texts under fixed headings that are kept
// in a buffer while they are edited. The host tells it the patient, the appointment and the
// record to show; it makes an appointment for now when the user starts a record without one,
// saves a record with its heading texts as one unit, and tells every window of each change.
class TfmInformationenvorlage : public TDockForm {
    Q_OBJECT
public:
    TfmInformationenvorlage(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel,
                            TInformationenKind kind);
    ~TfmInformationenvorlage() override;

    int PatientenID() const { return FPatientenID; }
    int EinzelterminID() const { return FEinzelterminID; }
    // The tab set at the bottom that switches the pages (the record page first).
    QTabBar* TabSet() const { return tbsRegister; }
    void SetActiveTab(int tab);
    // The key of the current record; 0 for none or a record not yet saved.
    int RecordID() const { return FRecordID; }
    TDataSet* Records() const { return FRecords; }
    TDataSet* Headings() const { return FHeadings; }
    TDBNavigator* Navigator() const { return FNavigator; }
    // Whether the navigator works on the headings rather than on the records.
    bool ShowsHeadings() const { return FShowsHeadings; }
    QLabel* CounterLabel() const { return FCounter; }
    QLabel* StatusLabel() const { return FStatus; }
    TLinkedButton* PrintButton() const { return FPrint; }
    TDBComboBox* DescriptionBox() const { return FDescription; }
    // The memo of a heading; none for an unknown heading.
    QPlainTextEdit* HeadingMemo(int rubrikId) const { return FMemos.value(rubrikId); }
    QList<int> HeadingIDs() const { return FHeadingOrder; }
    QLabel* HeadingLabel(int rubrikId) const { return FHeadingLabels.value(rubrikId); }
    // Whether a record or a heading text is being edited.
    bool Pending() const;

    // Saves the pending record with its heading texts in one transaction; false when it was
    // refused (the user was told why, the input is kept) or the user kept editing.
    bool PostPending();
    bool SaveBeforeClose() override;
    // Puts the current record into edit mode, starting a new one (and the appointment for it)
    // when there is none. Throws EAbort when the user cancels.
    void EditRecord();
    // The delete command: asks, then deletes the record with its heading texts and unlinks the
    // invoice positions billing it, in one transaction.
    void DeleteRecord();
    // Empties a heading's text of the current record (the heading stays).
    void DeleteHeadingText(int rubrikId);
    // Switches the navigator between the records and the headings.
    void SetShowsHeadings(bool headings);
    void Print();

    void UpdateCaption() override;
    void RefreshData() override;

protected:
    void FormCreate() override;
    void DoNotify(TMessage& message) override;
    void ShowRecord(TMessage& message) override;
    void RecordDeleted(TMessage& message) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The pages below the record bar: BeginPages lays the window out with the record page
    // first; NewPage adds the kind's own pages in their order (each a column without
    // margins); EndPages puts the tab set with its hint and tab texts at the bottom.
    QVBoxLayout* BeginPages();
    QWidget* NewPage(const char* name);
    void EndPages(QVBoxLayout* layout, const QString& hint, const QStringList& tabs);
    // After SetActiveTab showed the page: what the kind loads for it.
    virtual void TabActivated(int /*tab*/) {}

    // The stack and the tab set of the pages.
    QTabBar* tbsRegister = nullptr;
    QStackedWidget* pnlRegister = nullptr;

    // The tool bar with print, counter, status and navigator.
    QWidget* RecordBar() const { return FRecordBarHost; }
    // The description above the headings, for the first tab.
    QWidget* RecordPage() const { return FRecordPage; }
    QSqlDatabase Database() const;
    const TInformationenKind& Kind() const { return FKind; }

    // The current record was selected, inserted, cancelled or the records closed: the window
    // shows what else belongs to it.
    virtual void RecordSelected() {}
    virtual void UpdateButtons();
    // The printer of the record; none leaves the print button disabled.
    virtual std::function<void(int id)> Printer() const { return {}; }
    // Sizes of the display.
    virtual void ApplySizes();
    void Broadcast(quintptr command, const void* payload);
    // Writes further rows of the current record (Write gets its key) in one transaction with the
    // record: a record not yet saved, or one being edited, is saved together with them as one
    // unit. Starts a record (and its appointment) when there is none. Throws EAbort when the
    // user cancels; a refused save throws and the file keeps nothing of it.
    void SaveRecordWith(const std::function<void(int id)>& write);

private:
    void buildControls();
    void openHeadings();
    void loadHeadingCaptions();
    void fillMemos();
    void selectRecord();
    void openRecords();
    void reset();
    void saveUnit();
    void restoreAfterFailedSave(bool inserted, const QHash<QString, QVariant>& values);
    bool headingsPending() const;
    // Whether the buffer holds texts not yet stored for the current record.
    bool headingsDirty() const;
    void discard();
    void headingTyped(int rubrikId);
    void headingEntered(int rubrikId);
    void headingScrolled();
    void startRecord();
    void updateStatus();
    void updateCounter();
    void announceAppointment(quintptr command);
    bool reportSaveError(const std::function<void()>& save);
    // What the user is told when a unit was refused as changed or deleted meanwhile.
    QString refusalMessage(const ERecordChangedError& error) const;

    TInformationenKind FKind;
    TDataSet* FRecords = nullptr;
    TDataSource* FRecordSource = nullptr;
    TDataSet* FHeadings = nullptr;
    TDataSource* FHeadingSource = nullptr;
    std::unique_ptr<THeadingBuffer> FBuffer;

    QWidget* FRecordBarHost = nullptr;
    TDBNavigator* FNavigator = nullptr;
    TTabPages* FPages = nullptr;
    TLinkedButton* FPrint = nullptr;
    QLabel* FCounter = nullptr;
    QLabel* FStatus = nullptr;
    QWidget* FRecordPage = nullptr;
    QWidget* FDescriptionPanel = nullptr;
    TDBComboBox* FDescription = nullptr;
    QScrollArea* FHeadingArea = nullptr;
    QWidget* FHeadingGrid = nullptr;
    QVBoxLayout* FHeadingLayout = nullptr;
    QHash<int, QPlainTextEdit*> FMemos;
    QHash<int, QLabel*> FHeadingLabels;
    QHash<int, QWidget*> FHeadingPanels;
    QList<int> FHeadingOrder;
    // The texts stored for the current record, by heading.
    QHash<int, QString> FStored;
    // What SaveRecordWith adds to the unit being saved.
    std::function<void(int id)> FSaveAlso;

    int FPatientenID = 0;
    int FEinzelterminID = 0;
    int FRecordID = 0;
    quintptr FParam = 0;
    bool FShowsHeadings = false;
    bool FSaving = false;
    bool FQuiet = false;      // while the window itself opens or moves the records
    bool FFilling = false;    // while the memos show the buffer
    bool FFocusing = false;   // while a memo takes the focus
    bool FDiscarding = false; // while pending input is dropped on purpose
    int FTypingIn = 0;        // the heading whose memo the user types in
};
