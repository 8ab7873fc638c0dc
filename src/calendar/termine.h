#pragma once

// The calendar window: the appointments of a day, a working week, a week or a month in the
// calendar grid, edited with the mouse, the calendar's own clipboard and the assistant.

#include "calendar/dvobjects.h"
#include "calendar/mvobjects.h"
#include "data/records.h"
#include "platform/datetimecodec.h"
#include "shell/dockform.h"
#include "shell/formmessages.h"

#include <QDate>
#include <QSqlDatabase>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTabBar;
class TLinkedButton;
class THostPageControl;

// The day a fcShowRecord mkDate message carries (its payload points at the day); an invalid
// date for any other message.
QDate ShownDate(const TMessage& message);
// Sends the day as fcShowRecord mkDate through a window's host relay; returns the answer.
template <class Form> qintptr RelayShownDate(Form& form, const QDate& date)
{
    TDateTime payload = Yeno::DateTimeCodec::FromDate(date);
    TMessage message{WM_HOSTCOMMAND, FormCommand(mkDate, fcShowRecord), reinterpret_cast<qintptr>(&payload),
                     0};
    form.RelayCommand(message);
    return message.Result;
}

class TfmTermine : public TDockForm {
    Q_OBJECT
public:
    TfmTermine(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel);
    ~TfmTermine() override;

    TTermineStates View() const;
    // Switches the view; vsInvalid switches both view objects off.
    void SetView(TTermineStates view);
    // Loads the appointments of the active view's period anew.
    void LoadData();

    TTimerGrid* Grid() const { return sgTerminuebersicht; }
    TDVObjects* DayObjects() const { return FDVObjects; }
    TMVObjects* MonthObjects() const { return FMVObjects; }
    TTimerObjects* ActiveObjects() const { return FActiveObjects; }
    QTabBar* ViewTabs() const { return tbsTermine; }
    QMenu* PopupMenuOfGrid() const { return popmnuTermine; }
    QLabel* CounterLabel() const { return lblAnzahl; }
    QLabel* StatusLabel() const { return lblStatus; }
    TLinkedButton* WordButton() const { return tbtnWord; }
    TLinkedButton* MailButton() const { return tbtnEMail; }
    TLinkedButton* ExportButton() const { return tbtnExport; }
    QAction* CutItem() const { return itmAusschneiden; }
    QAction* CopyItem() const { return itmKopieren; }
    QAction* PasteItem() const { return itmEinfuegen; }
    QAction* DeleteItem() const { return itmLoeschen; }
    QAction* AssistantItem() const { return itmTerminassistent; }
    QAction* ConsultationItem() const { return itmDiagnose; }
    QAction* TreatmentItem() const { return itmTherapie; }
    QAction* AccountingItem() const { return itmRechnungswesen; }
    QAction* ExportItem() const { return itmExportieren; }

    // The calendar's clipboard: the appointment cut or copied last (0: none).
    int ClippedID() const { return FDVObjects->ClippedID(); }
    bool DataCut() const { return FDVObjects->DataCut(); }

    // The commands, as the menu and the mouse give them.
    void Cut();
    void Copy();
    void Paste();
    void DeleteSelected();
    void OpenAssistant(int einzelterminId);
    void OpenConsultation(int einzelterminId);
    void OpenTreatment(int einzelterminId);
    void OpenAccounting(int patientenId);
    void PublishMail();
    // Writes the shown period as an iCalendar file the user names.
    void Export();
    // The double click of the day and week views at a point of the grid's viewport.
    void DayDoubleClick(const QPoint& point);
    // The month view's press: a double click switches to the day.
    void MonthMouseDown(Qt::MouseButton button, const QPoint& point, bool doubleClick);
    // Prepares the grid's pop-up menu for the current selection.
    void UpdatePopupMenu();

    // Where the export is written; the program asks with the file dialog (empty: cancelled).
    static std::function<QString(QWidget* parent, const QString& suggestion)> ChooseExportFile;
    // The tag that keeps the exported appointments' UIDs apart from another practice's.
    static QString ExportTag();

protected:
    void DoNotify(TMessage& message) override;
    void ShowRecord(TMessage& message) override;
    void RecordDeleted(TMessage& message) override;
    void RecordInserted(TMessage& message) override;
    void RecordChanged(TMessage& message) override;
    bool ApplyDisplaySize(const TBilderModule& images, double magnification) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSqlDatabase database() const;
    void attachHandlers();
    void dayMouseDown(Qt::MouseButton button, const QPoint& point);
    void dayMouseUp(Qt::MouseButton button, const QPoint& point);
    void dragged(const TEinzelterminData& data);
    void broadcast(quintptr param, bool includeSelf);
    // Reads the appointment back as the views show it; false when it is gone.
    bool readAppointment(int id, TEinzelterminData& data);
    void resizeView();
    void updateButtons();
    void updateCounter();
    TTerminData* selected() const;

    TTimerGrid* sgTerminuebersicht = nullptr;
    QTabBar* tbsTermine = nullptr;
    QWidget* pnlTermine = nullptr;
    QWidget* hcbTermine = nullptr;
    QWidget* dcbTermine = nullptr;
    QLabel* lblAnzahl = nullptr;
    QLabel* lblStatus = nullptr;
    TLinkedButton* tbtnWord = nullptr;
    TLinkedButton* tbtnEMail = nullptr;
    TLinkedButton* tbtnExport = nullptr;
    QMenu* popmnuTermine = nullptr;
    QAction* itmAusschneiden = nullptr;
    QAction* itmKopieren = nullptr;
    QAction* itmEinfuegen = nullptr;
    QAction* itmLoeschen = nullptr;
    QAction* itmTerminassistent = nullptr;
    QAction* itmDiagnose = nullptr;
    QAction* itmTherapie = nullptr;
    QAction* itmRechnungswesen = nullptr;
    QAction* itmExportieren = nullptr;

    TTimerObjects* FActiveObjects = nullptr;
    TDVObjects* FDVObjects = nullptr;
    TMVObjects* FMVObjects = nullptr;
    quintptr FParam = 0;
    TEinzelterminData FEinzelterminData;
    bool FSettingView = false;
};
