#pragma once

#include "data/records.h"
#include "shell/controlbars.h"
#include "shell/dockform.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"

#include <QHash>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QCalendarWidget;
class TDataSet;
class TDataSource;
class TDBNavigator;
class TDBComboBox;
class TField;

// The editing window of one patient's master data: name, address, contact data, health
// insurance and free fields on four tabs. Docked in the "&Patienten" page of the patient
// windows, it follows the patient chosen in the host's tree and tells every other window of
// each change.
class TfmPatientendaten : public TDockForm {
    Q_OBJECT
public:
    TfmPatientendaten(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel);
    ~TfmPatientendaten() override;

    int PatientenID() const { return FPatientenID; }
    TDataSet* DataSet() const { return Patienten; }
    TDBNavigator* Navigator() const { return nvPatienten; }
    QTabBar* TabSet() const { return tbsRegister; }
    QLineEdit* BirthDateEdit() const { return edtGeburtsdatum; }
    QRadioButton* MaleButton() const { return rbMaennlich; }
    QRadioButton* FemaleButton() const { return rbWeiblich; }
    QToolButton* WordButton() const { return tbtnWord; }
    QToolButton* MailButton() const { return tbtnEMail; }
    QLabel* CounterLabel() const { return lblAnzahl; }
    // The control that edits a field of the table.
    QWidget* FieldControl(const QString& fieldName) const { return FControls.value(fieldName); }

    // Saves a pending edit or insert; false when it was refused (the user was told why) or
    // the user chose to keep editing.
    bool PostPending();
    bool SaveBeforeClose() override;
    // A record is being edited or inserted.
    bool Editing() const;
    // The surname a record gets that is saved without one because its window ended unasked.
    static QString MissingSurname();
    // The delete command: refuses while invoices refer to the patient, else asks with what
    // goes along and deletes it all in one transaction.
    void DeletePatient();
    void PublishMail();
    // Whether the typed birth date is refused (marked in the edit).
    bool BirthDateInvalid() const { return FBirthDateInvalid; }

    void UpdateCaption() override;
    void RefreshData() override;

protected:
    void FormCreate() override;
    void DoNotify(TMessage& message) override;
    void ShowRecord(TMessage& message) override;
    void NewRecord(TMessage& message) override;
    void RecordChanged(TMessage& message) override;
    void RecordDeleted(TMessage& message) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void AfterDisplaySize(const TBilderModule& images, double magnification) override;

private:
    void saveOnDestruction();
    void applyDisplaySize();
    QWidget* buildAddressPage();
    QWidget* buildContactPage();
    QWidget* buildInsurancePage();
    QWidget* buildOtherPage();
    QLineEdit* edit(QWidget* parent, const QString& field, const QString& hint = {});
    TDBComboBox* combo(QWidget* parent, const QString& field, const QString& option,
                       const QString& hint = {});
    void openDataSet();
    void showRecordExtras();
    void fillPatientenData();
    void broadcast(quintptr command);
    void beforePost();
    void afterPost();
    void dataChanged(TField* field);
    void typedName();
    void genderClicked(int value);
    void birthDateEdited(const QString& text);
    void birthDateFinished();
    void pickedDate(const QDate& date);
    void updateCounter();
    QSqlDatabase database() const;

    TDataSet* Patienten;
    TDataSource* dsPatienten;
    TDBNavigator* nvPatienten;
    TLinkedButton* tbtnWord;
    TLinkedButton* tbtnEMail;
    QLabel* lblAnzahl;
    QLabel* lblStatus;
    QTabBar* tbsRegister;
    QStackedWidget* pnlRegister;
    QRadioButton* rbMaennlich;
    QRadioButton* rbWeiblich;
    QLineEdit* edtGeburtsdatum;
    QToolButton* dtpGeburtsdatum;
    QCalendarWidget* calGeburtsdatum;
    QHash<QString, QWidget*> FControls;

    int FPatientenID = 0;
    TPatientenData FPatientenData;
    quintptr FParam = 0;
    bool FBirthDateInvalid = false;
    bool FShowingBirthDate = false;
    bool FSilent = false; // saving while the window is destroyed: nobody can be asked
};
