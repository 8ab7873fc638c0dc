/*
 * Shows appointments in one shared grid, either as day columns or as a month, and lets the user
 * create, move, cut, copy, paste, delete, mail and export them. SetView hands the grid to one of
 * two view objects, and LoadData then fills that object from the database for the period it shows.
 * Mouse and menu commands write to the database first and then broadcast the record held in
 * FEinzelterminData. The window's own RecordInserted, RecordChanged and RecordDeleted handlers
 * update the day view from such messages. A drag is the exception: the view has already moved the
 * appointment, so this window is left out of that broadcast.
 */
#include "calendar/termine.h"

#include "calendar/terminassistent.h"
#include "calendar/terminexport.h"
#include "data/adodatenmodule.h"
#include "data/appointments.h"
#include "data/databaseerror.h"
#include "data/dmyenooptions.h"
#include "data/sharedqueries.h"
#include "foundation/setting.h"
#include "foundation/settingsections.h"
#include "foundation/stdregistry.h"
#include "foundation/yenoerror.h"
#include "output/mail.h"
#include "output/messagedialog.h"
#include "platform/application.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/datetimecodec.h"
#include "platform/messages.h"
#include "shell/anwendung.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/hostpagecontrol.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolTip>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>
#include <set>

using namespace Yeno::DateTimeCodec;
namespace Appointments = Yeno::Appointments;

namespace {

constexpr int kWordImage = 11;
constexpr int kMailImage = 13;
constexpr int kExportImage = 27; // the calendar: the file is one
// ExportTag reads this setting and fills it in when it is blank.
const TSetting<QString> kKalenderkennung{Yeno::Section::Parameter, QStringLiteral("Kalenderkennung"),
                                         QString()};

// Null while no database is connected, so callers have to test the result before using it.
TSharedQueries* sharedQueries()
{
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    return module ? &TSharedQueries::Of(*module) : nullptr;
}

// An id of 0 or less stands for no patient and gives an empty name without a query. A missing
// connection gives the same result, so an empty name does not prove that there is no patient.
QString patientName(int patientenId)
{
    TSharedQueries* queries = patientenId > 0 ? sharedQueries() : nullptr;
    return queries ? queries->PatientName(patientenId) : QString();
}

// Tests whether the appointment touches the period from first to last, both ends included. The
// 1e-9 days absorb rounding in the floating-point dates. An end before the beginning counts as the
// beginning: with BeginnDatum 100.5 and EndDatum 0, the period 100 to 107 still matches, because
// 100.5 is used for both comparisons.
bool overlaps(const TEinzelterminData& data, double first, double last)
{
    return data.BeginnDatum <= last + 1e-9 && std::max(data.EndDatum, data.BeginnDatum) >= first - 1e-9;
}

void showRefusal(const QString& text)
{
    MessageDialog(text, TMsgDlgType::mtInformation, Btn(TMsgDlgBtn::mbOK));
}

} // namespace

// A replaceable function, so the file dialog can be exchanged without touching Export. An empty
// result means that the user cancelled, and Export then writes nothing.
std::function<QString(QWidget*, const QString&)> TfmTermine::ChooseExportFile =
    [](QWidget* parent, const QString& suggestion) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Termine exportieren"), suggestion,
                                            QStringLiteral("iCalendar-Dateien (*.ics);;Alle Dateien (*)"));
    };

// Builds the widgets, then the menu, then the two view objects, and refreshes the buttons and the
// counter last, because that refresh reaches into nearly everything created before it. The
// constructor chooses no view itself; that is left to SetView.
TfmTermine::TfmTermine(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel)
    : TDockForm(owner, dockHost, controlPanel)
{
    setObjectName(QStringLiteral("fmTermine"));
    setWindowTitle(QStringLiteral("Termine"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TToolBarParts bar = BuildToolBar(
        this, QStringLiteral("Termine"), QStringLiteral("Termine"),
        {{TToolBarEntry::tkButton, QStringLiteral("tbtnWord"), QStringLiteral("|Mit MS Word veröffentlichen"),
          kWordImage},
         {TToolBarEntry::tkButton, QStringLiteral("tbtnEMail"), QStringLiteral("|Mit e-mail veröffentlichen"),
          kMailImage},
         {TToolBarEntry::tkSeparator},
         {TToolBarEntry::tkButton, QStringLiteral("tbtnExport"),
          QStringLiteral("Exportieren…|Die gezeigten Termine als iCalendar-Datei speichern"), kExportImage}});
    tbtnWord = bar.Button(0);
    tbtnEMail = bar.Button(1);
    tbtnExport = bar.Button(2);
    // Letters from a template need the word-processor documents, which the program does not
    // have yet: the button stays off rather than pretending.
    tbtnWord->setEnabled(false);
    tbtnEMail->setEnabled(false);
    connect(tbtnEMail, &QToolButton::clicked, this,
            [this] { Yeno::RunUserAction([this] { PublishMail(); }); });
    connect(tbtnExport, &QToolButton::clicked, this, [this] { Export(); });
    // Counter and status beside the bar, where the status can take the rest of the row.
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("pnlLeiste"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 2, 0);
    rowLayout->setSpacing(2);
    rowLayout->addWidget(bar.Host);
    // The bar keeps the width of its buttons (at every display size); the status gives way.
    hcbTermine = bar.Host;
    dcbTermine = bar.Bar;
    // eventFilter watches the bar for layout requests and adjusts the minimum width of its host to
    // them.
    dcbTermine->installEventFilter(this);
    lblAnzahl = new QLabel(row);
    lblAnzahl->setObjectName(QStringLiteral("lblAnzahl"));
    lblAnzahl->setAlignment(Qt::AlignCenter);
    lblAnzahl->setFrameShape(QFrame::StyledPanel);
    lblAnzahl->setToolTip(QStringLiteral("Anzahl der gezeigten Termine"));
    rowLayout->addWidget(lblAnzahl);
    lblStatus = new QLabel(row);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // Hints are shown literally, so a character such as < in one of them is not taken for markup.
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setFrameShape(QFrame::StyledPanel);
    // With the width ignored, a long hint is cut off at the label's edge instead of forcing the
    // whole window wider.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rowLayout->addWidget(lblStatus, 1);
    layout->addWidget(row);

    pnlTermine = new QWidget(this);
    pnlTermine->setObjectName(QStringLiteral("pnlTermine"));
    auto* panel = new QVBoxLayout(pnlTermine);
    panel->setContentsMargins(0, 0, 0, 0);
    sgTerminuebersicht = new TTimerGrid(pnlTermine);
    sgTerminuebersicht->setObjectName(QStringLiteral("sgTerminuebersicht"));
    sgTerminuebersicht->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid must be able to hold the keyboard focus, otherwise the edit keys would not arrive
    // at eventFilter.
    sgTerminuebersicht->setFocusPolicy(Qt::StrongFocus);
    panel->addWidget(sgTerminuebersicht);
    layout->addWidget(pnlTermine, 1);
    pnlTermine->installEventFilter(this);
    sgTerminuebersicht->installEventFilter(this);

    tbsTermine = new QTabBar(this);
    tbsTermine->setObjectName(QStringLiteral("tbsTermine"));
    tbsTermine->setShape(QTabBar::RoundedSouth);
    tbsTermine->setToolTip(QStringLiteral("Register zu Terminen"));
    tbsTermine->setExpanding(false);
    tbsTermine->setDrawBase(false);
    // The order of the tabs is tied to the values of TTermineStates: the tab index plus 1 is the
    // state, so Monat at index 3 becomes state 4, and SetView subtracts the 1 again. The tabs are
    // added before currentChanged is connected, because the first one becomes current at once and
    // would call SetView while the view objects do not exist yet.
    for (const char* text : {"Tag", "Arbeitswoche", "Kalenderwoche", "Monat"})
        tbsTermine->addTab(QString::fromUtf8(text));
    layout->addWidget(tbsTermine);
    // FSettingView is true while SetView moves the tab itself. Without that test the tab change
    // could start a second view change inside the first.
    connect(tbsTermine, &QTabBar::currentChanged, this, [this](int index) {
        if (!FSettingView)
            Yeno::RunUserAction(
                [this, index] { SetView(index < 0 ? vsInvalid : static_cast<TTermineStates>(index + 1)); });
    });
    // With no view active the tab bar still marks a tab; a click on it brings that view back.
    connect(tbsTermine, &QTabBar::tabBarClicked, this, [this](int index) {
        if (!FSettingView && index >= 0 && index == tbsTermine->currentIndex() && !FActiveObjects)
            Yeno::RunUserAction([this, index] { SetView(static_cast<TTermineStates>(index + 1)); });
    });

    popmnuTermine = new QMenu(this);
    popmnuTermine->setObjectName(QStringLiteral("popmnuTermine"));
    const auto item = [this](const char* name, const char* text, const QKeySequence& shortcut = {}) {
        QAction* action = popmnuTermine->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            // Shown in the menu; the grid takes the keys itself (the main window's edit
            // commands carry the same keys).
            action->setShortcut(shortcut);
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        return action;
    };
    itmAusschneiden = item("itmAusschneiden", "&Ausschneiden", QKeySequence(Qt::CTRL | Qt::Key_X));
    itmKopieren = item("itmKopieren", "&Kopieren", QKeySequence(Qt::CTRL | Qt::Key_C));
    itmEinfuegen = item("itmEinfuegen", "&Einfügen", QKeySequence(Qt::CTRL | Qt::Key_V));
    itmLoeschen = item("itmLoeschen", "&Löschen", QKeySequence(Qt::Key_Delete));
    popmnuTermine->addSeparator();
    itmTerminassistent = item("itmTerminassistent", "Termin&assistent");
    itmDiagnose = item("itmDiagnose", "&Diagnose");
    itmTherapie = item("itmTherapie", "&Therapie");
    itmRechnungswesen = item("itmRechnungswesen", "&Rechnungswesen");
    popmnuTermine->addSeparator();
    itmExportieren = item("itmExportieren", "E&xportieren…");
    // Each edit command refreshes the item states and tests its own item again, as the selection
    // may have changed since the menu was opened. Cut, paste and delete use the database and
    // therefore run inside RunUserAction; copying merely marks an id in the day view.
    connect(itmAusschneiden, &QAction::triggered, this, [this] {
        UpdatePopupMenu();
        if (itmAusschneiden->isEnabled())
            Yeno::RunUserAction([this] { Cut(); });
    });
    connect(itmKopieren, &QAction::triggered, this, [this] {
        UpdatePopupMenu();
        if (itmKopieren->isEnabled())
            Copy();
    });
    connect(itmEinfuegen, &QAction::triggered, this, [this] {
        UpdatePopupMenu();
        if (itmEinfuegen->isEnabled())
            Yeno::RunUserAction([this] { Paste(); });
    });
    connect(itmLoeschen, &QAction::triggered, this, [this] {
        UpdatePopupMenu();
        if (itmLoeschen->isEnabled())
            Yeno::RunUserAction([this] { DeleteSelected(); });
    });
    // The commands that open another window ask for the selection when they are triggered, so
    // without a selected appointment they do nothing.
    connect(itmTerminassistent, &QAction::triggered, this, [this] {
        if (TTerminData* data = selected())
            OpenAssistant(data->EinzelterminID);
    });
    connect(itmDiagnose, &QAction::triggered, this, [this] {
        if (TTerminData* data = selected())
            OpenConsultation(data->EinzelterminID);
    });
    connect(itmTherapie, &QAction::triggered, this, [this] {
        if (TTerminData* data = selected())
            OpenTreatment(data->EinzelterminID);
    });
    connect(itmRechnungswesen, &QAction::triggered, this, [this] {
        if (TTerminData* data = selected())
            OpenAccounting(data->PatientenID);
    });
    connect(itmExportieren, &QAction::triggered, this, [this] { Export(); });
    connect(sgTerminuebersicht, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        UpdatePopupMenu();
        popmnuTermine->popup(sgTerminuebersicht->viewport()->mapToGlobal(pos));
    });

    // Both view objects work on the same grid, so no more than one of them may have a view
    // switched on at a time. SetView keeps to this by switching both off before it activates one.
    FDVObjects = new TDVObjects(sgTerminuebersicht, this);
    FMVObjects = new TMVObjects(sgTerminuebersicht, this);
    FDVObjects->OnChange = [this] { updateButtons(); };
    FDVObjects->OnHint = [this](const QString& text) { lblStatus->setText(text); };
    FDVObjects->OnDragged = [this](const TEinzelterminData& data) { dragged(data); };
    sgTerminuebersicht->OnDoubleClick = [this](const QPoint& point) {
        if (FActiveObjects == FDVObjects)
            Yeno::RunUserAction([this, point] { DayDoubleClick(point); });
        else if (FActiveObjects == FMVObjects)
            MonthMouseDown(Qt::LeftButton, point, true);
    };
    updateButtons();
    updateCounter();
}

// The callbacks are cleared before the view objects are deleted, so that nothing they do on their
// way out can call back into a window that is already being destroyed.
TfmTermine::~TfmTermine()
{
    // The view objects let the grid go before it is destroyed with the window.
    FDVObjects->OnChange = {};
    FDVObjects->OnHint = {};
    FDVObjects->OnDragged = {};
    sgTerminuebersicht->OnDoubleClick = {};
    delete FDVObjects;
    delete FMVObjects;
}

// Throws when no database is connected instead of returning an unusable handle. The commands that
// call it run inside RunUserAction, and new callers need the same protection.
QSqlDatabase TfmTermine::database() const
{
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    if (!module)
        throw EDataSetError(QStringLiteral("Die Praxisdatei ist nicht geöffnet."));
    return module->ADOCYenoDaten().Database();
}

TTermineStates TfmTermine::View() const
{
    return FActiveObjects ? FActiveObjects->View() : vsInvalid;
}

// The month view has no selection, so this is null there and the commands that need an appointment
// are off. The pointer leads into the day view's own data: do not keep it across LoadData, a
// broadcast or an open dialog. DeleteSelected copies the record for this reason.
TTerminData* TfmTermine::selected() const
{
    return FActiveObjects == FDVObjects ? FDVObjects->SelectedData() : nullptr;
}

// Asking for the view already shown does nothing, which is why DoNotify cannot use this method to
// rebuild the grid. A value that is none of the four views leaves the window without an active
// view.
void TfmTermine::SetView(TTermineStates view)
{
    if (view == View())
        return;
    // The shown day is carried over to the new view. Without an active view the day view's date is
    // used, and the month view's date if that one is not valid.
    QDate date = FActiveObjects ? FActiveObjects->Date() : FDVObjects->Date();
    if (!date.isValid())
        date = FMVObjects->Date();
    // Both objects let go of the grid first; otherwise the old view's set-up and handlers would
    // meet those of the new one.
    FDVObjects->SetView(vsInvalid);
    FMVObjects->SetView(vsInvalid);
    FActiveObjects = nullptr;
    if (view == vsDaily || view == vsWorkingWeekly || view == vsWeekly) {
        FActiveObjects = FDVObjects;
    } else if (view == vsMonthly) {
        FActiveObjects = FMVObjects;
    }
    if (FActiveObjects) {
        // The date is set before the view is switched on, so that the view starts with the period
        // around that day. DoNotify keeps the same order.
        if (date.isValid())
            FActiveObjects->SetDate(date);
        FActiveObjects->SetView(view);
        attachHandlers();
    }
    {
        // The tab is only brought into line here and must not start another view change. For no
        // view the index is -1, which QTabBar ignores, so the previous tab stays marked.
        const QSignalBlocker block(tbsTermine);
        const QScopedValueRollback<bool> settingView(FSettingView, true);
        tbsTermine->setCurrentIndex(FActiveObjects ? int(view) - 1 : -1);
    }
    LoadData();
    if (FActiveObjects)
        resizeView();
    updateButtons();
}

// The view objects attach their own mouse handlers; the window puts its own in front,
// which add what needs the database.
void TfmTermine::attachHandlers()
{
    if (FActiveObjects == FDVObjects) {
        sgTerminuebersicht->OnMouseDown = [this](Qt::MouseButton b, const QPoint& p) { dayMouseDown(b, p); };
        sgTerminuebersicht->OnMouseUp = [this](Qt::MouseButton b, const QPoint& p) { dayMouseUp(b, p); };
    } else if (FActiveObjects == FMVObjects) {
        sgTerminuebersicht->OnMouseDown = [this](Qt::MouseButton b, const QPoint& p) {
            MonthMouseDown(b, p, false);
        };
        sgTerminuebersicht->OnMouseUp = nullptr;
    }
}

void TfmTermine::resizeView()
{
    if (FActiveObjects)
        FActiveObjects->Resize(pnlTermine);
    sgTerminuebersicht->viewport()->update();
}

void TfmTermine::LoadData()
{
    if (!FActiveObjects) {
        // No view: the counter no longer counts what went with it.
        updateCounter();
        return;
    }
    // The old appointments go before the connection is tested, so without a database the grid
    // becomes empty instead of showing outdated records.
    FActiveObjects->ClearData();
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    if (module) {
        const QDate first = FActiveObjects->FirstDate();
        const QDate last = FActiveObjects->LastDate();
        TSharedQueries& queries = TSharedQueries::Of(*module);
        // The names are kept for this one load; a patient renamed in the meantime is looked up
        // afresh at the next one.
        QHash<int, QString> names;
        for (TEinzelterminData& data :
             Appointments::InDays(module->ADOCYenoDaten().Database(), FromDate(first), FromDate(last))) {
            if (data.PatientenID > 0) {
                // A patient with many appointments is looked up once.
                auto it = names.find(data.PatientenID);
                if (it == names.end())
                    it = names.insert(data.PatientenID, queries.PatientName(data.PatientenID));
                data.Teilnehmer = *it;
            }
            FActiveObjects->AddTermin(data);
        }
    }
    // The layout is worked out once, after the last record has been added, because the place of an
    // appointment can depend on its neighbours.
    FActiveObjects->Arrange();
    sgTerminuebersicht->viewport()->update();
    updateCounter();
    updateButtons();
}

// Returns false and leaves data untouched when the appointment no longer exists. Without a
// connection database() throws instead.
bool TfmTermine::readAppointment(int id, TEinzelterminData& data)
{
    const std::optional<TEinzelterminData> stored = Appointments::Read(database(), id);
    if (!stored)
        return false;
    data = *stored;
    data.Teilnehmer = patientName(data.PatientenID);
    return true;
}

// The message carries the address of FEinzelterminData, so the caller must fill that member first.
// Since there is one such record, two messages in a row need it filled anew in between, as Paste
// does. Pass includeSelf as true when this window still has to take over the change through its
// own record handlers.
void TfmTermine::broadcast(quintptr param, bool includeSelf)
{
    FParam = param;
    BroadcastMessage(WM_FORMCOMMAND, FParam, reinterpret_cast<qintptr>(&FEinzelterminData), includeSelf);
}

// The menu items' states follow the selection, the clipboard and the current cell at once:
// their keys work while the menu is closed, and a disabled item takes no key.
void TfmTermine::updateButtons()
{
    TTerminData* data = selected();
    const bool any = data != nullptr;
    itmAusschneiden->setEnabled(any);
    itmKopieren->setEnabled(any);
    itmLoeschen->setEnabled(any);
    const QPoint cell = sgTerminuebersicht->Selection();
    // Pasting needs a marked appointment and a cell inside the day area. Column 0 holds the times
    // and row 0 is excluded as well; with five day columns, x may run from 1 to 5. Paste tests the
    // same limits again.
    itmEinfuegen->setEnabled(FActiveObjects == FDVObjects && FDVObjects->ClippedID() != 0 && cell.x() > 0 &&
                             cell.y() > 0 && cell.x() <= FDVObjects->DayColumns());
    itmTerminassistent->setVisible(any);
    const auto& classes = Yeno::FormRegistry::WindowClasses();
    // The bits of Flag decide which items appear: 1 for Diagnose, 2 for Therapie, 4 for
    // Rechnungswesen. A Flag of 5 shows the first and the last but not Therapie. Testing any first
    // keeps data from being read when it is null.
    itmDiagnose->setVisible(any && (data->Flag & 1));
    itmDiagnose->setEnabled(classes.IsRegistered(wcPatienten));
    itmTherapie->setVisible(any && (data->Flag & 2));
    itmTherapie->setEnabled(classes.IsRegistered(wcPatienten));
    // A patient is required as well, because the accounting window is opened by patient and not by
    // appointment.
    itmRechnungswesen->setVisible(any && (data->Flag & 4) && data->PatientenID > 0);
    itmRechnungswesen->setEnabled(classes.IsRegistered(wcRechnungswesen));
    tbtnEMail->setEnabled(any);
    // Word stays off until the program has its word-processor documents.
    tbtnWord->setEnabled(false);
    const bool period = FActiveObjects != nullptr && TADODatenModule::ConnectedInstance() != nullptr;
    tbtnExport->setEnabled(period);
    itmExportieren->setEnabled(period);
}

void TfmTermine::updateCounter()
{
    int count = 0;
    if (FActiveObjects == FDVObjects) {
        // Collecting ids in a set counts an appointment once even if it stands in several day
        // columns: id 7 in columns 2 and 3 adds 1, not 2.
        std::set<int> ids;
        const TDayLayout& layout = FDVObjects->Layout();
        for (int col = 1; col <= layout.ColumnCount(); ++col)
            for (const auto& item : layout.Column(col))
                ids.insert(item->EinzelterminID);
        count = int(ids.size());
    } else if (FActiveObjects == FMVObjects) {
        count = FMVObjects->Layout().Count();
    }
    // Without a view the label is blank, which sets it apart from a period with 0 appointments.
    lblAnzahl->setText(FActiveObjects ? QString::number(count) : QString());
}

void TfmTermine::UpdatePopupMenu()
{
    updateButtons();
}

// --- mouse

void TfmTermine::dayMouseDown(Qt::MouseButton button, const QPoint& point)
{
    QToolTip::hideText();
    if (button == Qt::LeftButton) {
        // Remembered before the click is passed on, since MouseDown may move the view to another
        // day and the change could not be noticed afterwards.
        const QDate day = FDVObjects->Date();
        FDVObjects->MouseDown(button, point);
        // The selection or the current cell may have changed.
        updateButtons();
        if (FDVObjects->Date() != day) {
            // The host's month calendar follows the clicked day.
            RelayShownDate(*this, FDVObjects->Date());
        }
        return;
    }
    if (button == Qt::RightButton) {
        // The place decides the cursor; the appointment under the mouse becomes the one the
        // menu acts on.
        FDVObjects->MouseMove(Qt::NoButton, point);
        TTerminData* hit = FDVObjects->HitData(point);
        const QPoint cell = sgTerminuebersicht->MouseCell(point);
        // A right click on an empty cell makes it the current one, so Paste from the menu lands
        // where the user clicked. The heading row and the time column are left out because nothing
        // can be pasted there.
        if (!hit && cell.x() >= 1 && cell.y() >= 1)
            sgTerminuebersicht->SetSelection(cell);
        // With no hit this clears the selected appointment and shows the cell marking instead, so
        // one of the two is visible but not both.
        FDVObjects->SetSelectedData(hit);
        FDVObjects->SetShowSelection(hit == nullptr);
        updateButtons();
    }
}

void TfmTermine::dayMouseUp(Qt::MouseButton button, const QPoint& point)
{
    FDVObjects->MouseUp(button, point);
    // The cursor and the action follow the place the mouse is now.
    FDVObjects->MouseMove(Qt::NoButton, point);
}

// Called after the view has already moved or resized the appointment on screen. The change is
// written here, and if that does not succeed the view is loaded again, which puts the appointment
// back to its stored time.
void TfmTermine::dragged(const TEinzelterminData& data)
{
    QToolTip::hideText();
    // The period before the drag goes to Move together with the new one, so the change is made
    // from a known starting point and not by id alone.
    const TEinzelterminData start = FDVObjects->DragStart();
    FEinzelterminData = data;
    FEinzelterminData.Teilnehmer = patientName(data.PatientenID);
    bool written = false;
    const bool ran = Yeno::RunUserAction([&] {
        written =
            Appointments::Move(database(), FEinzelterminData.EinzelterminID, Appointments::PeriodOf(start),
                               Appointments::PeriodOf(FEinzelterminData));
    });
    if (ran && !written) {
        // This text remains in place if looking up the actual reason fails. After an error in the
        // first action, ran is false and no refusal is shown.
        QString refusal = QStringLiteral("Der Termin ist nicht mehr vorhanden.");
        Yeno::RunUserAction([&] { refusal = Appointments::MoveRefusal(database(), data.EinzelterminID); });
        showRefusal(refusal);
    }
    if (!ran || !written) {
        // The file kept what it had: so does the view.
        Yeno::RunUserAction([this] { LoadData(); });
        return;
    }
    // The view already shows the new time, so this window does not need its own message.
    broadcast(FormCommand(mkAppointment, fcChanged), false);
}

void TfmTermine::DayDoubleClick(const QPoint& point)
{
    QToolTip::hideText();
    // The action belongs to the place of the double click.
    FDVObjects->MouseMove(Qt::NoButton, point);
    const TMouseActionStates action = FDVObjects->Action();
    TTerminData* hit = FDVObjects->HitData(point);
    switch (action) {
    case maNone: {
        if (hit)
            return;
        const QPoint cell = sgTerminuebersicht->MouseCell(point);
        // The time column has no day: nothing is made there.
        if (cell.x() < 1 || cell.x() > FDVObjects->DayColumns() || cell.y() < 0)
            return;
        const TDayLayout& layout = FDVObjects->Layout();
        // The clicked cell is turned into a period of one slot: the column gives the day, the row
        // gives the slot, and the slot gives the starting time. With slots of 15 minutes, a click
        // on the row for 9:30 creates an appointment from 9:30 to 9:45.
        const TDateTime date = layout.ColumnDate(cell.x());
        const int slot = layout.GridRowToSlot(cell.y());
        const Appointments::TPeriod period =
            Appointments::SlotPeriod(date, layout.RowToTime(slot), layout.SlotLength());
        const int id = Appointments::Insert(database(), period, Appointments::Terminfarbe());
        if (id <= 0 || !readAppointment(id, FEinzelterminData))
            throw EDataSetError(QStringLiteral("Der neue Termin wurde nicht gefunden."));
        // This window is included, so RecordInserted has added the appointment to the view by the
        // time FindTermin looks for it below. Leaving it out would open the assistant without the
        // new appointment being shown or selected.
        broadcast(FormCommand(mkAppointment, fcInserted), true);
        if (TTerminData* shown = FDVObjects->FindTermin(id)) {
            FDVObjects->SetSelectedData(shown);
            FDVObjects->SetShowSelection(false);
        }
        OpenAssistant(id);
        break;
    }
    case maLocate:
        if (hit)
            OpenAssistant(hit->EinzelterminID);
        break;
    case maDiagnosis:
        if (hit)
            OpenConsultation(hit->EinzelterminID);
        break;
    case maTreatment:
        if (hit)
            OpenTreatment(hit->EinzelterminID);
        break;
    case maBilling:
        if (hit)
            OpenAccounting(hit->PatientenID);
        break;
    // At the edges a drag changes the length, so a double click there deliberately does nothing.
    case maSizeBegin:
    case maSizeEnd:
        break;
    }
}

void TfmTermine::MonthMouseDown(Qt::MouseButton button, const QPoint& point, bool doubleClick)
{
    if (button != Qt::LeftButton)
        return;
    // Moving to tab 0 triggers currentChanged, and through it SetView takes the day view and
    // carries over the date of the month view.
    if (doubleClick) {
        // The day the first click chose.
        tbsTermine->setCurrentIndex(0);
        return;
    }
    const QPoint cell = sgTerminuebersicht->MouseCell(point);
    // A result of 0 stands for a cell without a day, and a click outside the grid is treated the
    // same way.
    const int day = cell.x() >= 0 ? FMVObjects->Layout().DayAt(cell.x(), cell.y()) : 0;
    if (day <= 0)
        return;
    const QDate current = FMVObjects->Date();
    // Year and month come from the date shown, so a click on 17 while the 3rd is current gives the
    // 17th of that same month.
    const QDate date(current.year(), current.month(), day);
    if (date == current)
        return;
    // The host shows the day in its month calendar and relays it back to this window; without
    // a host the month view follows the click by itself.
    RelayShownDate(*this, date);
    FMVObjects->SetDate(date);
    sgTerminuebersicht->viewport()->update();
}

// --- commands

void TfmTermine::Cut()
{
    TTerminData* data = selected();
    if (!data)
        return;
    const QString refusal = Appointments::CutRefusal(database(), data->EinzelterminID);
    if (!refusal.isEmpty()) {
        showRefusal(refusal);
        return;
    }
    FDVObjects->SetClipped(data->EinzelterminID, true);
    updateButtons();
}

void TfmTermine::Copy()
{
    TTerminData* data = selected();
    if (!data)
        return;
    FDVObjects->SetClipped(data->EinzelterminID, false);
    updateButtons();
}

void TfmTermine::Paste()
{
    const int clipped = FDVObjects->ClippedID();
    const QPoint cell = sgTerminuebersicht->Selection();
    if (clipped == 0 || FActiveObjects != FDVObjects || cell.x() < 1 || cell.x() > FDVObjects->DayColumns() ||
        cell.y() < 1)
        return;
    const TDayLayout& layout = FDVObjects->Layout();
    const TDateTime date = layout.ColumnDate(cell.x());
    const TDateTime time = layout.RowToTime(layout.GridRowToSlot(cell.y()));
    const bool cut = FDVObjects->DataCut();
    // Paste receives the marked id and not a copied record, so it can find that the appointment
    // has disappeared since it was marked.
    const Appointments::TPasteResult pasted = Appointments::Paste(database(), clipped, date, time, cut);
    if (pasted.Gone || pasted.Referenced) {
        // A cut that something refers to by now stays where it is and can still be pasted as a copy.
        FDVObjects->SetClipped(pasted.Gone ? 0 : clipped, false);
        showRefusal(pasted.Refusal);
        return;
    }
    // A successful cut is announced in two steps: the original as deleted, then the new
    // appointment as inserted. The clipboard is emptied, while a copied appointment stays marked
    // and can be pasted repeatedly.
    if (cut) {
        FEinzelterminData = pasted.Original;
        FEinzelterminData.Teilnehmer = patientName(pasted.Original.PatientenID);
        FDVObjects->SetClipped(0, false);
        broadcast(FormCommand(mkAppointment, fcDeleted), true);
    }
    // The new appointment is read back from the database, so the other windows receive what was
    // actually stored.
    if (pasted.ID > 0 && readAppointment(pasted.ID, FEinzelterminData))
        broadcast(FormCommand(mkAppointment, fcInserted), true);
}

void TfmTermine::DeleteSelected()
{
    TTerminData* data = selected();
    if (!data)
        return;
    const int id = data->EinzelterminID;
    QSqlDatabase db = database();
    // Refused before the question: what is held at the appointment stays with it.
    const QString blockers = Appointments::DeletionRefusal(db, id);
    if (!blockers.isEmpty()) {
        showRefusal(blockers);
        return;
    }
    // What the user saw and confirmed; the selection may go while the question is open.
    const TEinzelterminData shown = *data;
    if (MessageDialog(LoadText(107), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    FEinzelterminData = shown;
    QString refusal;
    // The whole record as shown is passed on, not just its id. If the deletion is refused, the
    // view may be out of date, so it is loaded again after the message.
    if (Appointments::Delete(db, shown, &refusal) != Appointments::TDeletion::Deleted) {
        showRefusal(refusal);
        LoadData();
        return;
    }
    if (FDVObjects->ClippedID() == id)
        FDVObjects->SetClipped(0, false);
    broadcast(FormCommand(mkAppointment, fcDeleted), true);
}

void TfmTermine::OpenAssistant(int einzelterminId)
{
    // The options are captured by value, so the set-up function does not depend on the day view
    // while the dialog is being created. The cast to TfmTerminassistentDlg is valid because the
    // first function creates exactly that type; change both together.
    const TCalendarOptions options = FDVObjects->Options();
    CreateModalForm([](TYenoForm* owner) -> TYenoForm* { return CreateForm<TfmTerminassistentDlg>(owner); },
                    FormCommand(mkAppointmentID, fcShowRecord), einzelterminId,
                    [options](TYenoForm* form) {
                        auto* dialog = static_cast<TfmTerminassistentDlg*>(form);
                        dialog->SetRhythmus(options.Rhythmus);
                        dialog->SetView(TTerminassistentStates::vsEinzelterminID);
                    });
}

namespace {

// Asks the main window to open the given kind of window and then fetches it. The result is null
// without a main window, when the kind is not registered, or when the main window is not a
// TfmAnwendung; callers then send no record message.
QWidget* openWindow(TWindowClass windowClass)
{
    QObject* main = Yeno::MainWindow();
    if (!main || !Yeno::FormRegistry::WindowClasses().IsRegistered(windowClass))
        return nullptr;
    Yeno::SendMessage(main, WM_OPENFORM, windowClass, 0);
    auto* anwendung = qobject_cast<TfmAnwendung*>(main);
    return anwendung ? anwendung->OpenWindow(windowClass) : nullptr;
}

} // namespace

// Opens the same kind of window as OpenTreatment; the key in the message tells the patient window
// which sort of record the appointment id belongs to.
void TfmTermine::OpenConsultation(int einzelterminId)
{
    if (QWidget* file = openWindow(wcPatienten))
        Yeno::SendMessage(file, WM_FORMCOMMAND, FormCommand(mkConsultationAppointment, fcShowRecord),
                          einzelterminId);
}

void TfmTermine::OpenTreatment(int einzelterminId)
{
    if (QWidget* file = openWindow(wcPatienten))
        Yeno::SendMessage(file, WM_FORMCOMMAND, FormCommand(mkTreatmentAppointment, fcShowRecord),
                          einzelterminId);
}

void TfmTermine::OpenAccounting(int patientenId)
{
    if (patientenId <= 0)
        return;
    if (QWidget* accounting = openWindow(wcRechnungswesen))
        Yeno::SendMessage(accounting, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), patientenId);
}

void TfmTermine::PublishMail()
{
    TTerminData* data = selected();
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    if (!data || !module)
        return;
    TdmYenoOptions* options = TdmYenoOptions::Instance();
    // Without the options module, subject and text are empty and the mail is still prepared.
    const QString subject =
        options ? options->Option(QStringLiteral("TermineEMailBetreff"), QString()).toString() : QString();
    QString body =
        options ? options->Option(QStringLiteral("TermineEMail"), QString()).toString() : QString();
    TSharedQueries& queries = TSharedQueries::Of(*module);
    const int patientenId = data->PatientenID;
    const TDateTime beginn = data->BeginnDatum;
    // This query is shared with other parts of the program. It is closed before its parameter
    // changes, so that it does not keep the previous patient's row, and closed again after
    // merging.
    TDataSet* patient = queries.Patient;
    patient->Close();
    patient->SetParam(QStringLiteral("PatientenID"), patientenId);
    QString merged;
    // The function supplies fields that the patient query does not have. The name in text 12,
    // compared without regard to case, becomes the list of appointments following this one; other
    // unknown names become empty.
    const bool ok = queries.MergeFields(
        {patient}, {1}, body,
        [&](const QString& ident) {
            return ident.compare(LoadText(12), Qt::CaseInsensitive) == 0
                       ? queries.Folgetermine(patientenId, beginn)
                       : QString();
        },
        merged);
    patient->Close();
    // If merging fails, the text goes out as the template has it, with the fields not filled in.
    if (ok)
        body = merged;
    SendMapiMail(subject, body, queries.PatienteMailAdresse(patientenId), queries.PatientName(patientenId));
}

QString TfmTermine::ExportTag()
{
    // One tag for every export of this workstation, made on the first one.
    const TADODatenModule* module = TADODatenModule::Instance();
    QString tag;
    if (module) {
        std::unique_ptr<TStdRegistry> settings = module->OpenSettings();
        if (settings) {
            tag = kKalenderkennung.Read(*settings).trimmed();
            if (tag.isEmpty()) {
                tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
                kKalenderkennung.Write(*settings, tag);
            }
        }
    }
    return tag.isEmpty() ? QStringLiteral("praxis") : tag;
}

void TfmTermine::Export()
{
    if (!FActiveObjects)
        return;
    const QDate first = FActiveObjects->FirstDate();
    const QDate last = FActiveObjects->LastDate();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggestion = QDir(folder.isEmpty() ? QDir::homePath() : folder)
                                   .filePath(QStringLiteral("Termine %1 bis %2.ics")
                                                 .arg(first.toString(QStringLiteral("yyyy-MM-dd")),
                                                      last.toString(QStringLiteral("yyyy-MM-dd"))));
    // Both a missing function and a cancelled dialog end here with an empty name, before the
    // database is touched.
    const QString file = ChooseExportFile ? ChooseExportFile(this, suggestion) : QString();
    if (file.isEmpty())
        return;
    // database() is called inside the action, so a lost connection is handled like a failure while
    // writing the file.
    Yeno::RunUserAction([&] { Yeno::ExportAppointments(database(), first, last, file, ExportTag()); });
}

// --- framework

void TfmTermine::DoNotify(TMessage& message)
{
    if (message.LParam == nfCalendarOptions) {
        if (!FActiveObjects)
            return;
        // The grid is set up again for the new values; view and day stay.
        const TTermineStates view = FActiveObjects->View();
        const QDate date = FActiveObjects->Date();
        // The view object is switched off and on directly, because the window's own SetView
        // returns early for an unchanged view. Handlers, data and size have to follow, as
        // switching the view on resets the first and may alter the grid.
        TTimerObjects* objects = FActiveObjects;
        objects->SetView(vsInvalid);
        objects->SetDate(date);
        objects->SetView(view);
        attachHandlers();
        LoadData();
        resizeView();
    }
}

bool TfmTermine::ApplyDisplaySize(const TBilderModule& images, double magnification)
{
    const bool result = TDockForm::ApplyDisplaySize(images, magnification);
    // Setting the same index again makes each button take its picture anew at the changed size.
    for (TLinkedButton* button : {tbtnWord, tbtnEMail, tbtnExport})
        button->SetImageIndex(button->ImageIndex());
    // The width grows with the display size and is rounded up: 1.25 times 26 is 32.5 and gives 33.
    // The small deduction keeps a product such as 39 from becoming 40 through a rounding error.
    lblAnzahl->setFixedWidth(int(std::ceil(magnification * 26 - 1e-9)));
    return result;
}

// Returns an invalid date unless the message is a request to show a date. LParam is then read as
// the address of a TDateTime, so the sender must keep that value alive during the call.
QDate ShownDate(const TMessage& message)
{
    if (KeyOf(message.WParam) != (mkDate << 8) || CommandOf(message.WParam) != fcShowRecord ||
        !message.LParam)
        return {};
    return ToDate(*reinterpret_cast<const TDateTime*>(message.LParam));
}

void TfmTermine::ShowRecord(TMessage& message)
{
    const QDate date = ShownDate(message);
    if (!date.isValid())
        return;
    message.Result = 1;
    // Worked out before the dates are set, since the first and last day shown may move with them.
    // A new day within the same period needs no loading, just a repaint.
    const bool periodChange =
        !FActiveObjects || date < FActiveObjects->FirstDate() || date > FActiveObjects->LastDate();
    // Both view objects receive the date, including the inactive one, so a later change of view
    // starts from the same day.
    FDVObjects->SetDate(date);
    FMVObjects->SetDate(date);
    if (periodChange && FActiveObjects) {
        FActiveObjects->ClearData();
        FActiveObjects->SetupDates();
        LoadData();
    }
    if (FActiveObjects)
        sgTerminuebersicht->viewport()->update();
}

// The key decides what LParam points to: a patient record or an appointment record. The casts rely
// on the sender keeping to this, and other keys are ignored before anything is changed.
void TfmTermine::RecordDeleted(TMessage& message)
{
    const quintptr key = KeyOf(message.WParam);
    if (!message.LParam)
        return;
    if (key == (mkPatient << 8)) {
        const auto* data = reinterpret_cast<const TPatientenData*>(message.LParam);
        FDVObjects->RemovePatient(data->PatientenID);
    } else if (key == (mkAppointment << 8)) {
        const auto* data = reinterpret_cast<const TEinzelterminData*>(message.LParam);
        FDVObjects->RemoveTermin(data->EinzelterminID);
        // A deleted appointment must not stay on the clipboard, or Paste would be offered for an
        // id that no longer exists.
        if (FDVObjects->ClippedID() == data->EinzelterminID)
            FDVObjects->SetClipped(0, false);
    } else {
        return;
    }
    FDVObjects->Arrange();
    sgTerminuebersicht->viewport()->update();
    updateCounter();
    updateButtons();
}

// The change handler removes any entry with the same id before adding, so it also serves new
// appointments and does not create a duplicate if one arrives twice.
void TfmTermine::RecordInserted(TMessage& message)
{
    RecordChanged(message);
}

void TfmTermine::RecordChanged(TMessage& message)
{
    const quintptr key = KeyOf(message.WParam);
    if (!message.LParam)
        return;
    if (key == (mkPatient << 8)) {
        const auto* data = reinterpret_cast<const TPatientenData*>(message.LParam);
        FDVObjects->SetTeilnehmer(data->PatientenID, data->Nachname, data->Vorname);
    } else if (key == (mkAppointment << 8)) {
        const auto* data = reinterpret_cast<const TEinzelterminData*>(message.LParam);
        // The selection is noted by id before RemoveTermin, because the selected entry is itself
        // removed and the old pointer must not be used afterwards.
        const TTerminData* selectedData = FDVObjects->SelectedData();
        const bool wasSelected = selectedData && selectedData->EinzelterminID == data->EinzelterminID;
        FDVObjects->RemoveTermin(data->EinzelterminID);
        // The appointment is added again only if it touches the period shown, so one moved to
        // another week disappears from the view.
        if (FDVObjects->View() != vsInvalid) {
            const TDayLayout& layout = FDVObjects->Layout();
            if (overlaps(*data, layout.FirstDate(), layout.LastDate()))
                FDVObjects->AddTermin(*data);
        }
        FDVObjects->Arrange();
        // FindTermin gives null if the appointment has left the period; in that case no selection
        // is restored.
        if (wasSelected)
            if (TTerminData* again = FDVObjects->FindTermin(data->EinzelterminID))
                FDVObjects->SetSelectedData(again);
    } else {
        return;
    }
    sgTerminuebersicht->viewport()->update();
    updateCounter();
    updateButtons();
}

bool TfmTermine::eventFilter(QObject* watched, QEvent* event)
{
    // Qt first offers a key as ShortcutOverride. Accepting it there stops the main window's
    // shortcut from taking the key and brings it back as KeyPress, which runs the command. Ctrl+C
    // therefore passes through here twice but copies once.
    if (watched == sgTerminuebersicht &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination combination = key->keyCombination();
        for (QAction* action : {itmAusschneiden, itmKopieren, itmEinfuegen, itmLoeschen}) {
            if (action->shortcut() != QKeySequence(combination))
                continue;
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                // A disabled command ignores the trigger: the state follows the selection now.
                UpdatePopupMenu();
                action->trigger();
            }
            return true;
        }
    }
    // While the bar is docked, its host must be at least as wide as the buttons, plus 6 pixels. A
    // floating bar is a window of its own and puts no demand on the row.
    if (watched == dcbTermine && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) &&
        !dcbTermine->isWindow())
        hcbTermine->setMinimumWidth(dcbTermine->sizeHint().width() + 6);
    if (watched == pnlTermine && event->type() == QEvent::Resize && FActiveObjects)
        resizeView();
    return TDockForm::eventFilter(watched, event);
}
