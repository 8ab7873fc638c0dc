#pragma once

#include "data/records.h"
#include "platform/datetimecodec.h"
#include "shell/controlbars.h"
#include "shell/dockform.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"

#include <QColor>
#include <QComboBox>
#include <QSqlDatabase>
#include <functional>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataSet;
class TDataSource;
class TDBNavigator;
class TLinkedButton;

// What the assistant shows: one appointment by its key is the only view the program uses.
enum class TTerminassistentStates { vsInvalid, vsEinzelterminID, vsPatientenID, vsDate };

// An editable time list that tells before it opens, so that its entries can follow another
// control's value.
class TTimeList : public QComboBox {
    Q_OBJECT
public:
    explicit TTimeList(QWidget* parent = nullptr);
    std::function<void()> BeforePopup;
    void showPopup() override;
};

// The details of one appointment: begin and end, colour, what it concerns, the participant
// and a note. Saving checks that the appointment begins before it ends and tells every other
// window of the change.
class TfmTerminassistent : public TDockForm {
    Q_OBJECT
public:
    explicit TfmTerminassistent(QWidget* owner = nullptr);
    ~TfmTerminassistent() override;

    TTerminassistentStates View() const { return FView; }
    void SetView(TTerminassistentStates view);

    // Slots per hour of the time lists; a value the calendar cannot show gives quarter hours.
    int Rhythmus() const { return FRhythmus; }
    void SetRhythmus(int rhythmus);

    // Shows the appointment (view vsEinzelterminID).
    void ShowAppointment(int einzelterminId);
    int EinzelterminID() const;
    int PatientenID() const;

    // Saves a pending edit; false when it was refused (the error was shown, the input stays).
    bool PostPending();
    // Cancels a pending edit.
    void CancelPending();
    // Asks, then deletes the appointment; false when the user said no or it was refused.
    bool DeleteAppointment();

    // "|Teilnehmer zuordnen" and "|Zugordnung des Teilnehmers entfernen".
    void AssignParticipant();
    void RemoveParticipant();
    // "&Farbe": the colour dialog, then the colour for this and every new appointment.
    void ChooseColour();

    // The time of day as the lists show it, and a typed time read back (Null when empty,
    // invalid QVariant-free false when it is no time).
    static QString TimeText(TDateTime time);
    static bool ReadTime(const QString& text, QVariant& value);

    // Seams the program fills with its dialogs; tests answer them. ChoosePatient returns the
    // modal result and changes the id on OK; ChooseColour returns an invalid colour on Cancel.
    static std::function<int(int& patientenId)> ChoosePatient;
    static std::function<QColor(const QColor& current)> ChooseColor;

    TDataSet* DataSet() const { return Einzeltermine; }
    TDBNavigator* Navigator() const { return nvEinzeltermine; }
    QDateEdit* BeginDateEdit() const { return dtpBeginnDatum; }
    QDateEdit* EndDateEdit() const { return dtpEndDatum; }
    TTimeList* BeginTimeList() const { return cbxBeginnUhrzeit; }
    TTimeList* EndTimeList() const { return cbxEndUhrzeit; }
    QPushButton* ColourButton() const { return btnFarbe; }
    QColor Colour() const { return FColour; }
    // The check box of a flag bit (1, 2, 4 or 8).
    QCheckBox* FlagBox(int bit) const;
    QLineEdit* ParticipantEdit() const { return edtTeilnehmer; }
    TLinkedButton* AssignButton() const { return tbtnZuordnen; }
    TLinkedButton* RemoveButton() const { return tbtnEntfernen; }
    QPlainTextEdit* NoteEdit() const { return memNotiz; }
    QLabel* CounterLabel() const { return lblAnzahl; }
    QLabel* StatusLabel() const { return lblStatus; }

    void UpdateCaption() override;

protected:
    void ShowRecord(TMessage& message) override;
    void RecordChanged(TMessage& message) override;
    void RecordDeleted(TMessage& message) override;
    void DoNotify(TMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void AfterDisplaySize(const TBilderModule& images, double magnification) override;

    QSqlDatabase Database() const;
    void showRecord();
    void startEdit();
    bool editing() const;

    // The shown appointment is no longer in the practice file.
    virtual void AppointmentGone() {}

    void fillBeginTimes();
    void fillEndTimes();
    void writeDate(QDateEdit* edit);
    void writeTime(TTimeList* list);
    void writeControls();
    void flagClicked(int bit, bool checked);
    void setColour(const QColor& colour);
    void beforePost();
    void afterPost();
    void fillData(quintptr command);
    void updateCounter();
    void updateStatus();
    void applyDisplaySize();

    TDataSet* Einzeltermine;
    TDataSource* dsEinzeltermine;
    TDBNavigator* nvEinzeltermine;
    QLabel* lblAnzahl;
    QLabel* lblStatus;
    QDateEdit* dtpBeginnDatum;
    TTimeList* cbxBeginnUhrzeit;
    QDateEdit* dtpEndDatum;
    TTimeList* cbxEndUhrzeit;
    QPushButton* btnFarbe;
    QFrame* shpFarbe;
    QCheckBox* cbxDiagnose;
    QCheckBox* cbxTherapie;
    QCheckBox* cbxRechnung;
    QCheckBox* cbxSonstiges;
    QLineEdit* edtTeilnehmer;
    TLinkedButton* tbtnZuordnen;
    TLinkedButton* tbtnEntfernen;
    QPlainTextEdit* memNotiz;

    TTerminassistentStates FView = TTerminassistentStates::vsInvalid;
    int FPatientenID = 0;
    TDateTime FDate = 0;
    int FRhythmus = 4;
    QColor FColour;
    TEinzelterminData FEinzelterminData;
    quintptr FParam = 0;
    bool FShowing = false; // the record is being shown: control signals are not the user's
};

// The assistant as a modal dialog with "Ok", "Abbrechen" and "&Hilfe". "Ok" saves (a failed
// save keeps the dialog open with the input), "Abbrechen" drops the edit.
class TfmTerminassistentDlg : public TfmTerminassistent {
    Q_OBJECT
public:
    explicit TfmTerminassistentDlg(QWidget* owner = nullptr);
    ~TfmTerminassistentDlg() override;

    // Edits the appointment in a dialog in front of the opener; returns the modal result.
    static int Execute(int einzelterminId, QWidget* opener = nullptr, int rhythmus = 0);
    // Inserts an appointment of one slot at Begin (of the given Rhythmus) with the colour of
    // new appointments, lets the user edit it and tells the other windows of it. Returns its
    // key (it stays on "Abbrechen" as made), 0 when it could not be made.
    static int ExecuteNew(const QDateTime& begin, QWidget* opener = nullptr, int rhythmus = 0);

    using TYenoForm::ShowModal;
    QPushButton* OkButton() const { return btnOk; }
    QPushButton* CancelButton() const { return btnAbbrechen; }
    QPushButton* HelpButton() const { return btnHilfe; }

    // The hint the form offers for its situation 1 (a kind that needs a patient, and none).
    static constexpr int kAssistanceParticipant = 9;
    // Carries out the hint the user chose.
    void CarryOutHint(int hint);

protected:
    int GetAssistanceID(TMessage& message) override;
    void AppointmentGone() override;
    bool ApplyDisplaySize(const TBilderModule& images, double magnification) override;

private:
    void ok();
    void cancel();
    bool needsParticipant() const;

    QWidget* pnlButtons;
    QWidget* pnlButtonPanel;
    QPushButton* btnOk;
    QPushButton* btnAbbrechen;
    QPushButton* btnHilfe;
};
