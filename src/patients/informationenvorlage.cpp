/*
 * Edits the records of one appointment together with the texts typed under fixed headings. Records
 * come from a data set on the practice file, heading texts from a second data set on a buffer in
 * memory, and FStored keeps the texts as last read or saved, so the difference is what has to be
 * saved. Hooks on the record data set lead posts and moves to saveUnit(), which saves record and
 * texts together, while selectRecord() loads the texts of the current record. Flags such as
 * FSaving, FQuiet and FFocusing keep these hooks from setting each other off.
 */
#include "patients/informationenvorlage.h"

#include "data/adodatenmodule.h"
#include "data/appointments.h"
#include "data/dmyenooptions.h"
#include "data/sharedqueries.h"
#include "output/messagedialog.h"
#include "platform/clock.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/datasource.h"
#include "platformwidgets/dbcontrols.h"
#include "platformwidgets/dbnavigator.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/tabpages.h"
#include "shell/wrappingrowlayout.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kDruckenImage = 17;
constexpr int kPanelHeight = 74;
constexpr int kDescriptionHeight = 40;
constexpr int kHeadingLabelHeight = 17;

// A record being inserted counts as edited too, so input for a row the file does not have yet is
// treated as pending.
bool editing(const TDataSet* dataSet)
{
    return dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert;
}

} // namespace

TfmInformationenvorlage::TfmInformationenvorlage(QWidget* owner, THostPageControl* dockHost,
                                                 QWidget* controlPanel, TInformationenKind kind)
    : TDockForm(owner, dockHost, controlPanel), FKind(std::move(kind))
{
    FRecords = new TDataSet(this);
    FRecords->setObjectName(FKind.RecordTable);
    Yeno::AppointmentRecords::SetRecordsOf(*FRecords, FKind.Store);
    FRecordSource = new TDataSource(this, FRecords);
    FRecordSource->setObjectName(QStringLiteral("ds") + FKind.RecordTable);

    // The buffer has to exist before the heading data set, which takes over its connection. The
    // destructor takes the two down in the reverse order.
    FBuffer = std::make_unique<THeadingBuffer>(this, FKind.HeadingTable, FKind.HeadingText);
    FHeadings = new TDataSet(this);
    FHeadings->setObjectName(FKind.HeadingTable);
    FBuffer->SetRowsOf(*FHeadings);
    FHeadingSource = new TDataSource(this, FHeadings);
    FHeadingSource->setObjectName(QStringLiteral("ds") + FKind.HeadingTable);

    // The handlers set below use the status label, the print button and the description combo, so
    // the controls are built first.
    buildControls();

    // Texts typed under the current record are saved before a new one begins. startRecord() then
    // sees to an appointment, and its abort stops the insert.
    FRecords->BeforeInsert = [this](TDataSet&) {
        if (!FSaving && headingsDirty())
            saveUnit();
        startRecord();
    };
    // selectRecord() finds the insert state here, so FRecordID becomes 0 and the new record starts
    // with empty heading texts.
    FRecords->AfterInsert = [this](TDataSet&) {
        if (!FQuiet)
            selectRecord();
    };
    // Passed twice in one save. A post from outside arrives with FSaving unset and starts
    // saveUnit(); the post made within that save arrives with FSaving set and only fills in the
    // appointment and the command to broadcast.
    FRecords->BeforePost = [this](TDataSet& records) {
        if (!FSaving) {
            // Saved as one unit with the heading texts; the outer post then finds nothing to do.
            saveUnit();
            return;
        }
        records.FieldByName(QStringLiteral("EinzelterminID"))->SetAsInteger(FEinzelterminID);
        // Insert or change has to be told apart here, while the state still shows it; after the
        // post it no longer does. saveUnit() broadcasts FParam once the save has gone through.
        FParam =
            FormCommand(FKind.RecordKey, records.State() == TDataSetState::dsInsert ? fcInserted : fcChanged);
    };
    // Once the move is done, AfterScroll loads the buffer with the texts of the new record. Typed
    // texts have to be saved before that or they are overwritten.
    FRecords->BeforeScroll = [this](TDataSet&) {
        if (!FSaving && headingsDirty())
            saveUnit();
    };
    // A record put into edit mode only for its heading texts is unmodified: moving on would
    // cancel it. The texts are saved instead, unless the user drops them on purpose.
    FRecords->BeforeCancel = [this](TDataSet&) {
        if (!FSaving && !FDiscarding && headingsDirty())
            saveUnit();
    };
    // FQuiet is set while saving, deleting or reopening moves the data set. A reload of the texts
    // in the middle of these steps could replace typed input with what the file holds.
    FRecords->AfterScroll = [this](TDataSet&) {
        if (!FQuiet)
            selectRecord();
    };
    FRecords->AfterCancel = [this](TDataSet&) {
        if (!FQuiet)
            selectRecord();
    };
    // With FRecordID at 0 and FStored empty, nothing typed later can be taken for a change to the
    // record that is being closed.
    FRecords->BeforeClose = [this](TDataSet&) {
        FHeadings->Cancel();
        FHeadings->Close();
        FStored.clear();
        FRecordID = 0;
    };
    // The heading data set is closed by now, so fillMemos() empties the memos and makes them
    // read-only.
    FRecords->AfterClose = [this](TDataSet&) {
        fillMemos();
        RecordSelected();
    };
    FHeadings->BeforeInsert = [](TDataSet&) { Yeno::Abort(); }; // headings are fixed
    FHeadings->BeforeDelete = [](TDataSet&) { Yeno::Abort(); };
    FHeadings->AfterScroll = [this](TDataSet&) { headingScrolled(); };
    FHeadings->AfterCancel = [this](TDataSet&) { fillMemos(); };

    FRecordSource->OnStateChange = [this] {
        updateStatus();
        UpdateButtons();
    };
    // The two conditions are exact opposites: FRecordID is the key of the current row, or 0 when
    // there is no row or it is still being inserted.
    FRecordSource->OnDataChange = [this](TField*) {
        if (FRecords->Active() && !FRecords->IsEmpty() && FRecords->State() != TDataSetState::dsInsert)
            FRecordID = FRecords->FieldByName(FKind.KeyField)->AsInteger();
        else if (FRecords->State() == TDataSetState::dsInsert || !FRecords->Active() || FRecords->IsEmpty())
            FRecordID = 0;
    };
    FHeadingSource->OnStateChange = [this] { updateStatus(); };
    connect(FRecords, &TDataSet::DataSetChanged, this, [this] { updateCounter(); });
}

// FRecords is a child object and is deleted by the QObject base, after the members of this class
// are gone. The handlers for closing, scrolling and state changes are emptied first, so that they
// do not reach for the buffer, the maps or the controls by then.
TfmInformationenvorlage::~TfmInformationenvorlage()
{
    FRecordSource->OnStateChange = {};
    FRecordSource->OnDataChange = {};
    FHeadingSource->OnStateChange = {};
    FRecords->BeforeClose = {};
    FRecords->AfterClose = {};
    FRecords->AfterScroll = {};
    FHeadings->AfterScroll = {};
    FHeadings->AfterCancel = {};
    // The data set goes before the buffer it reads.
    delete FHeadings;
    FHeadings = nullptr;
}

void TfmInformationenvorlage::buildControls()
{
    TToolBarParts bar = BuildToolBar(
        this, FKind.RecordTable, FKind.RecordTable,
        {{TToolBarEntry::tkButton, QStringLiteral("tbtnDrucken"), FKind.PrintHint, kDruckenImage}});
    // Counter, status and navigator sit beside the tool bar, which sizes its own items as buttons.
    FRecordBarHost = new QWidget(this);
    FRecordBarHost->setObjectName(QStringLiteral("pnl") + FKind.RecordTable + QStringLiteral("Leiste"));
    // In one row the status keeps room for its longest text.
    auto* row = new TWrappingRowLayout(FRecordBarHost, 90);
    row->setContentsMargins(0, 0, 2, 0);
    row->setSpacing(2);
    row->addWidget(bar.Host);
    FPrint = bar.Button(0);
    connect(FPrint, &QToolButton::clicked, this, [this] { Yeno::RunUserAction([this] { Print(); }); });
    // Saving and deleting take the window's own ways: one unit with the heading texts.
    TRecordBarSetup setup;
    setup.Name = FKind.RecordTable;
    setup.Post = [this] { PostPending(); };
    // One delete button serves both levels: on the records it deletes the whole record, on the
    // headings it clears the text of the current heading.
    setup.Delete = [this] {
        if (!FShowsHeadings)
            DeleteRecord();
        else if (FHeadings->Active() && !FHeadings->IsEmpty())
            DeleteHeadingText(FHeadings->FieldByName(QStringLiteral("RubrikID"))->AsInteger());
    };
    setup.Cancel = [this] {
        if (FShowsHeadings)
            FHeadings->Cancel();
        else
            discard();
    };
    setup.Before = [this](TNavigateBtn button) {
        if (button == TNavigateBtn::nbInsert && FShowsHeadings)
            Yeno::Abort();
    };
    // Only moves between records are told to the host. A move between headings stays within the
    // same record.
    setup.Moved = [this] {
        if (!FShowsHeadings)
            Yeno::SendMessage(this, WM_HOSTCOMMAND, FormCommand(FKind.IDKey, fcShowRecord), FRecordID);
    };
    const TRecordBarParts record = BuildRecordBar(FRecordBarHost, setup);
    FCounter = record.Counter;
    FCounter->setMinimumWidth(26);
    FStatus = record.Status;
    FNavigator = record.Navigator;
    row->addWidget(FCounter);
    row->addWidget(FStatus);
    row->SetStretchItem(FStatus);
    row->addWidget(FNavigator);
    // The headings can never be inserted: the button stays off while the navigator shows them.
    if (QToolButton* insert = FNavigator->Button(TNavigateBtn::nbInsert))
        insert->installEventFilter(this);

    FRecordPage = new QWidget(this);
    FRecordPage->setObjectName(QStringLiteral("pnl") + FKind.RecordTable);
    auto* page = new QVBoxLayout(FRecordPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    FDescriptionPanel = new QWidget(FRecordPage);
    FDescriptionPanel->setObjectName(QStringLiteral("pnlBeschreibung"));
    // The combo keeps room for a description before it moves below its label.
    auto* description = new TWrappingRowLayout(FDescriptionPanel, 110);
    description->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(QStringLiteral("Besch&reibung:"), FDescriptionPanel);
    label->setObjectName(QStringLiteral("lblBeschreibung"));
    FDescription = new TDBComboBox(FDescriptionPanel);
    FDescription->setObjectName(QStringLiteral("cbxBeschreibung"));
    FDescription->setEditable(true);
    FDescription->SetDataSource(FRecordSource);
    FDescription->SetDataField(QStringLiteral("Beschreibung"));
    FDescription->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The combo and its line edit are both watched, because a focus event on either one brings the
    // navigator back to the records.
    FDescription->installEventFilter(this);
    if (FDescription->lineEdit())
        FDescription->lineEdit()->installEventFilter(this);
    label->setBuddy(FDescription);
    description->addWidget(label);
    description->addWidget(FDescription);
    description->SetStretchItem(FDescription);
    page->addWidget(FDescriptionPanel);

    FHeadingArea = new QScrollArea(FRecordPage);
    FHeadingArea->setObjectName(QStringLiteral("dcg") + FKind.HeadingTable);
    FHeadingArea->setWidgetResizable(true);
    FHeadingGrid = new QWidget(FHeadingArea);
    FHeadingGrid->setObjectName(QStringLiteral("pnlRubriken"));
    FHeadingLayout = new QVBoxLayout(FHeadingGrid);
    FHeadingLayout->setContentsMargins(2, 2, 2, 2);
    FHeadingLayout->setSpacing(2);
    // The stretch stays the last item and takes up the spare height. openHeadings() puts the
    // panels in front of it.
    FHeadingLayout->addStretch(1);
    FHeadingArea->setWidget(FHeadingGrid);
    page->addWidget(FHeadingArea, 1);
}

// The memos are created by openHeadings() before anything sizes or fills them. The records stay
// closed until ShowRecord() names a patient.
void TfmInformationenvorlage::FormCreate()
{
    if (TdmYenoOptions* options = TdmYenoOptions::Instance()) {
        QStringList lines;
        options->ReadOption(lines, FKind.DescriptionOption);
        // Empty lines in the stored option would otherwise turn up as blank choices in the combo.
        lines.removeAll(QString());
        FDescription->addItems(lines);
    }
    openHeadings();
    SetShowsHeadings(false);
    ApplySizes();
    UpdateButtons();
}

QSqlDatabase TfmInformationenvorlage::Database() const
{
    TADODatenModule* module = TADODatenModule::Instance();
    return module ? module->ADOCYenoDaten().Database() : QSqlDatabase();
}

// --- the headings' buffer

void TfmInformationenvorlage::openHeadings()
{
    // Without a data module the list is empty, and the window opens with no headings at all.
    TADODatenModule* module = TADODatenModule::Instance();
    const THeadingList headings =
        module ? ReadHeadings(module->ADOCYenoLng().Database(), FKind.HeadingTable) : THeadingList();
    FBuffer->SetHeadings(headings);

    // One panel a heading: its caption above its memo.
    for (QWidget* panel : std::as_const(FHeadingPanels))
        delete panel;
    // The maps hold pointers to widgets that went with the panels deleted above, so they are
    // cleared before anything looks up a memo again.
    FHeadingPanels.clear();
    FMemos.clear();
    FHeadingLabels.clear();
    FHeadingOrder.clear();
    for (const auto& [id, caption] : headings) {
        auto* panel = new QWidget(FHeadingGrid);
        panel->setObjectName(QStringLiteral("pnlRubrik%1").arg(id));
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* label = new QLabel(caption, panel);
        label->setObjectName(QStringLiteral("lblRubrik%1").arg(id));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        auto* memo = new QPlainTextEdit(panel);
        memo->setObjectName(QStringLiteral("mem%1%2").arg(FKind.HeadingText).arg(id));
        Yeno::SetHint(memo, FKind.MemoHint);
        // Tab moves on to the next heading instead of typing a tab character into the text.
        memo->setTabChangesFocus(true);
        memo->installEventFilter(this);
        // setPlainText() in fillMemos() raises textChanged as well. FFilling tells this from
        // typing; otherwise merely showing a record would put it into edit mode.
        connect(memo, &QPlainTextEdit::textChanged, this, [this, id] {
            if (!FFilling)
                Yeno::RunUserAction([this, id] { headingTyped(id); });
        });
        layout->addWidget(label);
        layout->addWidget(memo, 1);
        // With only the stretch in the layout count() is 1, so the first panel goes to index 0,
        // the next to 1, and the stretch moves down behind them.
        FHeadingLayout->insertWidget(FHeadingLayout->count() - 1, panel);
        FHeadingPanels.insert(id, panel);
        FMemos.insert(id, memo);
        FHeadingLabels.insert(id, label);
        FHeadingOrder.append(id);
    }
    // The rows were written past the data set, which sees them only after it is opened again.
    FHeadings->Close();
    FHeadings->Open();
    ApplySizes();
}

// Changes captions only. No panel is added or removed, and a RubrikID without a label or a buffer
// row is passed over, so the typed texts are not touched.
void TfmInformationenvorlage::loadHeadingCaptions()
{
    TADODatenModule* module = TADODatenModule::Instance();
    if (!module)
        return;
    for (const auto& [id, caption] : ReadHeadings(module->ADOCYenoLng().Database(), FKind.HeadingTable)) {
        if (QLabel* label = FHeadingLabels.value(id))
            label->setText(caption);
        FBuffer->SetCaption(id, caption);
    }
}

// Shows the buffer's texts in the memos. With the heading data set closed they all become empty,
// except one the user is typing in.
void TfmInformationenvorlage::fillMemos()
{
    const QScopedValueRollback<bool> filling(FFilling, true);
    for (int id : std::as_const(FHeadingOrder)) {
        QPlainTextEdit* memo = FMemos.value(id);
        if (id == FTypingIn)
            continue; // what the user is typing stays as typed
        QString text;
        if (FHeadings->Active())
            text = FHeadings->Lookup(QStringLiteral("RubrikID"), id, FKind.HeadingText).toString();
        // Setting an equal text again would reset the cursor and the undo history of the memo.
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
        memo->setReadOnly(!FRecords->Active());
    }
    // The heading being edited shows what is typed, not what the buffer held before.
    if (FHeadings->Active() && editing(FHeadings)) {
        const int id = FHeadings->FieldByName(QStringLiteral("RubrikID"))->AsInteger();
        if (QPlainTextEdit* memo = FMemos.value(id)) {
            const QString text = FHeadings->FieldByName(FKind.HeadingText)->AsString();
            if (memo->toPlainText() != text)
                memo->setPlainText(text);
        }
    }
}

// The null check is for the destructor, which sets FHeadings to null while the object still
// exists.
bool TfmInformationenvorlage::headingsPending() const
{
    return FHeadings && FHeadings->Active() && editing(FHeadings);
}

// A heading may already have been posted into the buffer and so be out of edit mode although the
// file does not have its text. Every row is therefore compared with FStored, where a missing entry
// counts as an empty text.
bool TfmInformationenvorlage::headingsDirty() const
{
    if (headingsPending())
        return true;
    if (!FHeadings || !FHeadings->Active() || !FRecords->Active())
        return false;
    const int text = FHeadings->FieldByName(FKind.HeadingText)->Index();
    // Column 0 is RubrikID, the first column in the SELECT of SetRowsOf(). A change of that column
    // order would break this loop and the one in saveUnit().
    for (int row = 0; row < FHeadings->RowCount(); ++row)
        if (Yeno::AppointmentRecords::StoredText(FHeadings->RowValue(row, text).toString()) !=
            FStored.value(FHeadings->RowValue(row, 0).toInt()))
            return true;
    return false;
}

// A record counts as pending as soon as it is in edit or insert state, even when no value has
// changed.
bool TfmInformationenvorlage::Pending() const
{
    return headingsDirty() || (FRecords->Active() && editing(FRecords));
}

// Cancel() drops only the heading in edit mode. Texts already posted to the buffer go when
// selectRecord() reads the file again, and FDiscarding keeps BeforeCancel from saving them first.
void TfmInformationenvorlage::discard()
{
    {
        const QScopedValueRollback<bool> discarding(FDiscarding, true);
        FHeadings->Cancel();
        FRecords->Cancel();
    }
    // An edit without changes leaves the record as it was; the buffer shows it again.
    selectRecord();
}

// Makes buffer, memos, buttons and title follow the current record. It overwrites the buffer
// without asking, so the typing must be saved or meant to be dropped before the call.
void TfmInformationenvorlage::selectRecord()
{
    FRecordID = FRecords->Active() && !FRecords->IsEmpty() && FRecords->State() != TDataSetState::dsInsert
                    ? FRecords->FieldByName(FKind.KeyField)->AsInteger()
                    : 0;
    FStored.clear();
    FHeadings->Cancel();
    // FStored and the buffer start from the same texts, which is what lets headingsDirty() find
    // later typing. For FRecordID 0 both stay empty.
    if (FRecordID > 0)
        FStored = Yeno::AppointmentRecords::ReadHeadingTexts(Database(), FKind.Store, FRecordID);
    FBuffer->SetTexts(FStored);
    if (FRecords->Active()) {
        // Refreshing or opening moves the heading data set, and headingScrolled() would then pull
        // the focus into a memo.
        const QScopedValueRollback<bool> focusing(FFocusing, true);
        if (FHeadings->Active())
            FHeadings->Refresh();
        else
            FHeadings->Open();
    }
    fillMemos();
    RecordSelected();
    UpdateButtons();
    UpdateCaption();
}

// Runs when a memo takes the focus and brings the heading data set to the same heading, so that
// navigator and status apply to it.
void TfmInformationenvorlage::headingEntered(int rubrikId)
{
    // Without a record there is no finding to move between: the navigator stays on the records,
    // where a new one is started.
    if (!FRecords->Active() || (FRecords->IsEmpty() && FRecords->State() != TDataSetState::dsInsert))
        return;
    SetShowsHeadings(true);
    if (!FHeadings->Active())
        return;
    if (FHeadings->FieldByName(QStringLiteral("RubrikID"))->AsInteger() == rubrikId)
        return;
    bool moved = false;
    {
        // The memo has the focus already. Without FFocusing the move would set it once more
        // through headingScrolled().
        const QScopedValueRollback<bool> focusing(FFocusing, true);
        moved = Yeno::RunUserAction(
            [this, rubrikId] { FHeadings->Locate(QStringLiteral("RubrikID"), rubrikId); });
    }
    if (!moved)
        fillMemos();
}

void TfmInformationenvorlage::headingScrolled()
{
    // Only a move of the navigator on the findings, while the window shows, takes the focus along:
    // the findings of another record opening must leave it where the user is (the page tree of the
    // patient file), and opening them while hidden must not leave a memo as the place it returns to.
    if (FFocusing || !FShowsHeadings || !isVisible() || !FHeadings->Active() || FHeadings->IsEmpty())
        return;
    // The navigator moved to another heading: its memo takes the focus.
    const int id = FHeadings->FieldByName(QStringLiteral("RubrikID"))->AsInteger();
    if (QPlainTextEdit* memo = FMemos.value(id)) {
        // setFocus() raises FocusIn, which the event filter would answer with headingEntered().
        // FFocusing breaks this circle.
        const QScopedValueRollback<bool> focusing(FFocusing, true);
        memo->setFocus();
        FHeadingArea->ensureWidgetVisible(FHeadingPanels.value(id));
    }
}

// Takes the typed text into the heading data set, after making sure that there is a record in edit
// mode to which it belongs.
void TfmInformationenvorlage::headingTyped(int rubrikId)
{
    QPlainTextEdit* memo = FMemos.value(rubrikId);
    try {
        // Starting a record runs selectRecord(), which refills the memos from an empty buffer;
        // FTypingIn spares this memo, or the first letter typed would vanish. The rollback ends
        // with the try block, so fillMemos() in the catch does put this memo back as well.
        const QScopedValueRollback<int> typing(FTypingIn, rubrikId);
        if (!FRecords->Active())
            Yeno::Abort();
        // Text for a record that does not exist yet starts one; the record shows as edited
        // until its texts are saved with it.
        EditRecord();
        if (!FHeadings->Active())
            Yeno::Abort();
        // While there is no record, headingEntered() returns early and leaves the data set on
        // another heading. The first letter typed then has to find the right row here.
        if (FHeadings->FieldByName(QStringLiteral("RubrikID"))->AsInteger() != rubrikId) {
            bool located = false;
            {
                const QScopedValueRollback<bool> focusing(FFocusing, true);
                located = FHeadings->Locate(QStringLiteral("RubrikID"), rubrikId);
            }
            if (!located)
                Yeno::Abort();
        }
        FHeadings->Edit();
        FHeadings->FieldByName(FKind.HeadingText)->SetAsString(memo->toPlainText());
    } catch (...) {
        // What cannot be taken is not shown as taken.
        fillMemos();
        throw;
    }
}

// --- starting, saving and deleting records

void TfmInformationenvorlage::startRecord()
{
    // Runs from BeforeInsert. With an appointment chosen there is nothing to do; otherwise a
    // patient is required, and the user has to agree to a new appointment or the insert is
    // aborted.
    if (FEinzelterminID != 0)
        return;
    if (FPatientenID <= 0)
        Yeno::Abort();
    if (MessageDialog(LoadText(10), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
        Yeno::Abort();
    // If the insert throws, the assignment does not happen and the window stays without an
    // appointment.
    FEinzelterminID =
        Yeno::Appointments::Insert(Database(), Yeno::Appointments::AutomaticPeriod(Yeno::Clock::Now()),
                                   Yeno::Appointments::Terminfarbe(), FPatientenID, FKind.Flag);
    // Only the parameter changes here. Reopening the data set would break off the insert that is
    // under way.
    FRecords->SetParam(QStringLiteral("EinzelterminID"), FEinzelterminID);
    // The calendar and the patient file learn of the appointment now, also should the record
    // be cancelled later.
    announceAppointment(FormCommand(mkAppointment, fcInserted));
    UpdateButtons();
    UpdateCaption();
}

// Append() runs startRecord() through BeforeInsert, so this call may ask the user for an
// appointment and may end in an abort, which goes on to the caller.
void TfmInformationenvorlage::EditRecord()
{
    if (!FRecords->Active())
        Yeno::Abort();
    if (editing(FRecords))
        return;
    if (FRecords->IsEmpty())
        FRecords->Append();
    else
        FRecords->Edit();
}

void TfmInformationenvorlage::saveUnit()
{
    if (FSaving)
        return;
    // Posting and moving within the save run the hooks again. FSaving keeps them from starting a
    // second save inside this one.
    const QScopedValueRollback<bool> saving(FSaving, true);

    // The typed heading goes into the buffer first (memory only).
    if (headingsPending())
        FHeadings->Post();
    QList<QPair<int, QString>> changed;
    if (FHeadings->Active()) {
        const int text = FHeadings->FieldByName(FKind.HeadingText)->Index();
        // With stored texts 1 = x and 2 = y, and rows that come out as 1 = x, 2 empty and 3 = z,
        // the list becomes (2, empty) and (3, z). An empty text stands for one that is removed.
        for (int row = 0; row < FHeadings->RowCount(); ++row) {
            const int id = FHeadings->RowValue(row, 0).toInt();
            const QString stored =
                Yeno::AppointmentRecords::StoredText(FHeadings->RowValue(row, text).toString());
            if (stored != FStored.value(id))
                changed.append({id, stored});
        }
    }
    const bool recordPending = FRecords->Active() && editing(FRecords);
    if (!recordPending && changed.isEmpty())
        return;
    if (!recordPending && FRecordID == 0)
        return; // texts without a record: nothing to hang them on

    // The field values are copied before the save. Once the data set has posted, its edit state is
    // over, and if the unit then fails this copy is what brings the input back.
    QHash<QString, QVariant> typed;
    const bool inserting = FRecords->State() == TDataSetState::dsInsert;
    if (recordPending)
        for (int f = 0; f < FRecords->FieldCount(); ++f)
            typed.insert(FRecords->Fields(f)->FieldName(), FRecords->Fields(f)->Value());

    // Each change carries the text last read next to the new one, so that a text altered meanwhile
    // by another workstation can be told from the one shown here.
    QList<Yeno::AppointmentRecords::THeadingChange> changes;
    for (const auto& [rubrikId, text] : std::as_const(changed))
        changes.append({rubrikId, text, FStored.value(rubrikId)});
    bool posted = false;
    try {
        const QScopedValueRollback<bool> quiet(FQuiet, true);
        // A new record gets its ID only by this save; FRecordID goes from 0 to the returned key.
        FRecordID = Yeno::AppointmentRecords::SaveUnit(
            *FRecords, FKind.KeyField, FKind.Store, changes,
            [this](int id) {
                // Runs what SaveRecordWith() handed over, with the record's ID known even for a
                // new record. An exception from it makes the whole save fail.
                if (FSaveAlso)
                    FSaveAlso(id);
                if (TADODatenModule* module = TADODatenModule::Instance())
                    TSharedQueries::Of(*module).UpdateEinzeltermin(FEinzelterminID);
            },
            &posted);
    } catch (const ERecordChangedError& error) {
        // Also where no message box of this window reports it (a move to another record).
        const QString message = refusalMessage(error);
        // Without posted the data set still holds the input in edit mode, and nothing has to be
        // restored. The message is worked out before this step because restoring can change
        // FRecordID, on which it depends.
        if (posted)
            restoreAfterFailedSave(inserting, typed);
        throw ERecordChangedError(message);
    } catch (...) {
        if (posted)
            restoreAfterFailedSave(inserting, typed);
        throw;
    }

    // FStored follows only after the save has succeeded, so after a failure the texts still count
    // as changed. Emptied texts are removed rather than kept as empty entries, as
    // DeleteHeadingText() asks contains().
    for (const auto& [rubrikId, text] : std::as_const(changed)) {
        if (text.isEmpty())
            FStored.remove(rubrikId);
        else
            FStored.insert(rubrikId, text);
    }
    UpdateButtons();
    updateCounter();
    announceAppointment(FormCommand(mkAppointment, fcChanged));
    // FParam was set by BeforePost and so is valid only when the record itself was pending. With
    // changed texts alone, only the appointment and the headings are announced.
    if (recordPending) {
        TBefragungsData data{FEinzelterminID, FRecordID};
        Broadcast(FParam, &data);
    }
    for (const auto& change : std::as_const(changed)) {
        TRubrikData data{FRecordID, change.first};
        Broadcast(FormCommand(FKind.ItemKey, fcChanged), &data);
    }
}

// Runs while FSaving is still set, so Append() and Locate() start no save. FQuiet leaves the
// buffer alone: the typed heading texts still differ from FStored and go along with the next
// attempt.
void TfmInformationenvorlage::restoreAfterFailedSave(bool inserted, const QHash<QString, QVariant>& values)
{
    // The file kept nothing; the data set believed the row saved. The user's input comes back
    // into a pending record so that nothing typed is lost.
    const QScopedValueRollback<bool> quiet(FQuiet, true);
    Yeno::RunUserAction([this, inserted, &values] {
        FRecords->Refresh();
        if (inserted) {
            FRecords->Append();
        } else {
            FRecords->Locate(FKind.KeyField, values.value(FKind.KeyField));
            FRecords->Edit();
        }
        // The key is left out, because the one a new row had in the failed save is void and a
        // changed row already has its own. Fields the data set does not know are skipped.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key() != FKind.KeyField)
                if (TField* field = FRecords->FindField(it.key()))
                    field->SetValue(it.value());
    });
}

QString TfmInformationenvorlage::refusalMessage(const ERecordChangedError& error) const
{
    // The records say why themselves; the data set's own refusal names no record, so the
    // message says which way it changed.
    if (!dynamic_cast<const ERowNotFoundError*>(&error))
        return error.Message();
    // If the check itself fails, gone stays false and the message speaks of a changed record
    // rather than a deleted one.
    bool gone = false;
    if (FRecordID > 0)
        Yeno::RunUserAction([this, &gone] {
            gone = !Yeno::AppointmentRecords::RecordStored(Database(), FKind.Store, FRecordID);
        });
    return gone ? Yeno::AppointmentRecords::DeletedMessage(FKind.Store)
                : Yeno::AppointmentRecords::ChangedMessage(FKind.Store);
}

// Returns true only when save ran to its end. An abort gives false without a message box, and
// exceptions of other kinds than those caught here go on to the caller.
bool TfmInformationenvorlage::reportSaveError(const std::function<void()>& save)
{
    try {
        save();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const ERecordChangedError& error) {
        MessageDialog(refusalMessage(error), TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
        return false;
    } catch (const EYenoError& error) {
        MessageDialog(error.Message(), TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
        return false;
    }
}

// Lets a caller write data of its own under the record. If there is no record yet, EditRecord()
// starts one and write runs within saveUnit(); if nothing is pending, write runs alone under the
// stored record.
void TfmInformationenvorlage::SaveRecordWith(const std::function<void(int id)>& write)
{
    if (!FRecords->Active())
        Yeno::Abort();
    if (FRecordID <= 0)
        EditRecord();
    if (Pending()) {
        // The former value of FSaveAlso comes back even when the save throws, so a later ordinary
        // save does not run write again.
        const QScopedValueRollback<std::function<void(int)>> also(FSaveAlso, write);
        saveUnit();
        return;
    }
    Yeno::AppointmentRecords::WriteUnderRecord(Database(), FKind.Store, FRecordID, write);
}

bool TfmInformationenvorlage::PostPending()
{
    if (!Pending())
        return true;
    if (!reportSaveError([this] { saveUnit(); }))
        return false;
    // saveUnit() also returns quietly when there are texts but no record to hang them on. Asking
    // again makes this case count as not saved.
    return !Pending();
}

void TfmInformationenvorlage::DeleteRecord()
{
    if (!FRecords->Active())
        return;
    // A record never stored has nothing to delete in the file, so its input is dropped without a
    // question.
    if (FRecords->State() == TDataSetState::dsInsert) {
        discard();
        return;
    }
    if (FRecords->IsEmpty())
        return;
    const int id = FRecords->FieldByName(FKind.KeyField)->AsInteger();
    const QString refusal = Yeno::AppointmentRecords::DeletionRefusal(Database(), FKind.Store, id);
    if (!refusal.isEmpty()) {
        MessageDialog(refusal, TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
        return;
    }
    if (MessageDialog(LoadText(FKind.DeleteQuestion), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
        return;
    {
        // What was typed for the record goes with it. Without FDiscarding, BeforeCancel would
        // first save texts that are about to be deleted.
        const QScopedValueRollback<bool> discarding(FDiscarding, true);
        FHeadings->Cancel();
        FRecords->Cancel();
    }
    // The IDs are kept before the deletion, since selectRecord() sets FRecordID to the next record
    // before the message goes out.
    const TBefragungsData data{FEinzelterminID, id};
    const QSqlDatabase db = Database();
    TADODatenModule* module = TADODatenModule::Instance();
    const bool deleted = reportSaveError([&] {
        const QScopedValueRollback<bool> quiet(FQuiet, true);
        // Unlinking, deleting the row and updating the appointment are handed over as steps of one
        // unit, so an error in one of them comes back as a single refusal.
        Yeno::AppointmentRecords::DeleteUnit(
            db, FKind.Store, id,
            [&] {
                if (module)
                    TSharedQueries::Of(*module).UnlinkAbgerechnetePositionen(id, FKind.IdTyp);
            },
            [this] { FRecords->Delete(); },
            [&] {
                if (module)
                    TSharedQueries::Of(*module).UpdateEinzeltermin(FEinzelterminID);
            });
    });
    if (!deleted) {
        // The data set may have let the row go although the file kept it.
        {
            const QScopedValueRollback<bool> quiet(FQuiet, true);
            Yeno::RunUserAction([this] { FRecords->Refresh(); });
        }
        selectRecord();
        return;
    }
    // The window moves to its new current record first, so receivers of the messages no longer
    // find it on the deleted one.
    selectRecord();
    announceAppointment(FormCommand(mkAppointment, fcChanged));
    Broadcast(FormCommand(FKind.RecordKey, fcDeleted), &data);
}

void TfmInformationenvorlage::DeleteHeadingText(int rubrikId)
{
    if (!FRecords->Active())
        return;
    // A text may be in the file, only typed, or both. Only a stored one needs the file; one that
    // was merely typed is cleared from the buffer alone.
    const bool stored = FRecordID > 0 && FStored.contains(rubrikId);
    const QString shown =
        FHeadings->Active()
            ? FHeadings->Lookup(QStringLiteral("RubrikID"), rubrikId, FKind.HeadingText).toString()
            : QString();
    if (!stored && shown.isEmpty())
        return;
    const QLabel* label = FHeadingLabels.value(rubrikId);
    if (MessageDialog(QStringLiteral("Den Text unter „%1“ löschen?").arg(label ? label->text() : QString()),
                      TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
        return;
    FHeadings->Cancel();
    if (stored) {
        // Deleted only while the file holds the text this window showed.
        if (!reportSaveError([this, rubrikId] {
                Yeno::AppointmentRecords::RemoveHeadingText(Database(), FKind.Store, FRecordID, rubrikId,
                                                            FStored.value(rubrikId));
            }))
            return;
        // FStored and the buffer both have to lose the text. Left in one of them, the heading
        // would count as changed and be part of the next save.
        FStored.remove(rubrikId);
    }
    FBuffer->ClearText(rubrikId);
    {
        const QScopedValueRollback<bool> focusing(FFocusing, true);
        Yeno::RunUserAction([this] { FHeadings->Refresh(); });
    }
    fillMemos();
    if (FRecordID > 0) {
        TRubrikData data{FRecordID, rubrikId};
        Broadcast(FormCommand(FKind.ItemKey, fcDeleted), &data);
    }
}

void TfmInformationenvorlage::Print()
{
    const auto printer = Printer();
    // The order matters: without a printer nothing is saved, and only after PostPending() does a
    // new record have the ID that is printed.
    if (!printer || !PostPending() || FRecordID <= 0)
        return;
    FPrint->setEnabled(false);
    // The guard brings the button back even when the printer throws.
    const auto enable = qScopeGuard([this] { UpdateButtons(); });
    printer(FRecordID);
}

// --- messages

void TfmInformationenvorlage::Broadcast(quintptr command, const void* payload)
{
    // The payload travels as a bare pointer to a local variable of the sender. A receiver has to
    // copy what it wants to keep.
    BroadcastMessage(WM_FORMCOMMAND, command, reinterpret_cast<qintptr>(payload), false);
}

void TfmInformationenvorlage::announceAppointment(quintptr command)
{
    TADODatenModule* module = TADODatenModule::Instance();
    if (!module || FEinzelterminID <= 0)
        return;
    TEinzelterminData data;
    TSharedQueries::Of(*module).SetEinzelterminData(FEinzelterminID, data);
    Broadcast(command, &data);
}

void TfmInformationenvorlage::openRecords()
{
    FRecords->SetDatabase(Database());
    FRecords->SetParam(QStringLiteral("EinzelterminID"), FEinzelterminID);
    {
        // Closing and opening run without reloading the texts; selectRecord() does that once
        // afterwards. Without a patient the records stay closed.
        const QScopedValueRollback<bool> quiet(FQuiet, true);
        Yeno::RunUserAction([this] {
            FRecords->Close();
            if (FPatientenID > 0)
                FRecords->Open();
        });
    }
    selectRecord();
}

void TfmInformationenvorlage::ShowRecord(TMessage& message)
{
    // The lowest eight bits are dropped, so only the key is compared: 0x1203 >> 8 gives 0x12.
    const quintptr key = KeyOf(message.WParam) >> 8;
    const int id = static_cast<int>(message.LParam);
    if (key == mkPatientID) {
        if (id == FPatientenID)
            return;
        // If the save fails, the window keeps its patient and tells the host so; changing
        // FPatientenID first would leave the typing under the wrong patient.
        if (!PostPending()) {
            // The typing stays for the user to complete; the host's tree goes back to it.
            Yeno::SendMessage(this, WM_HOSTCOMMAND, FormCommand(mkPatientID, fcShowRecord), FPatientenID);
            return;
        }
        FPatientenID = id;
        openRecords();
    } else if (key == FKind.AppointmentKey) {
        if (id == FEinzelterminID)
            return;
        if (!PostPending())
            return;
        FEinzelterminID = id;
        openRecords();
    } else if (key == FKind.IDKey) {
        // Another record, or none, brings the navigator back to the records. A message for the
        // record already shown leaves the heading being worked on.
        if (FShowsHeadings && (id == 0 || id != FRecordID))
            SetShowsHeadings(false);
        if (id != FRecordID && FRecords->Active() && PostPending()) {
            Yeno::RunUserAction([this, id] {
                // An ID of 0 or below, or one not among these records, leads to the first record.
                if (id <= 0 || !FRecords->Locate(FKind.KeyField, id))
                    FRecords->First();
            });
        }
    }
}

void TfmInformationenvorlage::reset()
{
    // The appointment is gone: what was typed for it has nowhere to go.
    {
        const QScopedValueRollback<bool> discarding(FDiscarding, true);
        FHeadings->Cancel();
        FRecords->Cancel();
    }
    // The ID is cleared before reopening, so the window comes back without an appointment and the
    // next record typed asks for a new one through startRecord().
    FEinzelterminID = 0;
    openRecords();
}

void TfmInformationenvorlage::RecordDeleted(TMessage& message)
{
    const quintptr key = KeyOf(message.WParam) >> 8;
    if (key == mkPatient) {
        TADODatenModule* module = TADODatenModule::Instance();
        // The message is not asked which patient went. The appointment shown is looked up instead,
        // and a patient ID below 1 means that it has none any more.
        if (FEinzelterminID != 0 && module &&
            TSharedQueries::Of(*module).EinzelterminPatientenID(FEinzelterminID) < 1)
            reset();
    } else if (key == mkAppointment && message.LParam) {
        const auto* data = reinterpret_cast<const TEinzelterminData*>(message.LParam);
        if (data->EinzelterminID == FEinzelterminID)
            reset();
    }
}

void TfmInformationenvorlage::DoNotify(TMessage& message)
{
    if (message.LParam == nfDisplay) {
        ApplySizes();
    } else if (message.LParam == nfTexts) {
        // Another language: the headings get its captions, the typed texts stay.
        loadHeadingCaptions();
        Yeno::RunUserAction([this] {
            // A refresh would disturb a heading in edit mode. Its label already has the new
            // caption, so it can wait.
            if (FHeadings->Active() && !editing(FHeadings)) {
                const QScopedValueRollback<bool> focusing(FFocusing, true);
                FHeadings->Refresh();
            }
        });
        // The mode stays as it is; the call loads the hints again, now in the new language.
        SetShowsHeadings(FShowsHeadings);
    }
}

void TfmInformationenvorlage::ApplySizes()
{
    // Taller only while the combo sits below its label.
    FDescriptionPanel->setMinimumHeight(TBilderModule::ScaledNow(kDescriptionHeight));
    for (QLabel* label : std::as_const(FHeadingLabels))
        label->setFixedHeight(TBilderModule::ScaledNow(kHeadingLabelHeight));
    // Before scaling, a panel of 74 with a label of 17 leaves 57 for the memo, since the panel's
    // layout has neither margins nor spacing.
    for (QWidget* panel : std::as_const(FHeadingPanels))
        panel->setFixedHeight(TBilderModule::ScaledNow(kPanelHeight));
    FPrint->SetImageIndex(FPrint->ImageIndex());
}

void TfmInformationenvorlage::RefreshData()
{
    if (!FRecords->Active())
        return;
    // selectRecord() below replaces the buffer with the file's texts. If the typing could not be
    // saved, the refresh is given up rather than the input.
    if (!PostPending())
        return;
    loadHeadingCaptions();
    {
        const QScopedValueRollback<bool> quiet(FQuiet, true);
        Yeno::RunUserAction([this] { FRecords->Refresh(); });
    }
    selectRecord();
    updateStatus();
}

void TfmInformationenvorlage::UpdateCaption()
{
    // Only a floating window gets the appointment in its title, after the stored caption and a
    // colon.
    if (!Floating())
        return;
    TADODatenModule* module = TADODatenModule::Instance();
    const QString context = module && FEinzelterminID > 0
                                ? TSharedQueries::Of(*module).Einzelterminkennzeichnung(FEinzelterminID)
                                : QString();
    setWindowTitle(context.isEmpty() ? StoredCaption() : StoredCaption() + QStringLiteral(": ") + context);
}

void TfmInformationenvorlage::SetShowsHeadings(bool headings)
{
    FShowsHeadings = headings;
    FNavigator->SetDataSource(headings ? FHeadingSource : FRecordSource);
    FNavigator->SetHints(headings ? FKind.ItemHints : FKind.RecordHints);
    Yeno::SetHint(FCounter, LoadText(FKind.CounterHint));
    Yeno::SetHint(FStatus, LoadText(headings ? FKind.ItemStatusHint : FKind.RecordStatusHint));
    // Comes after SetDataSource(), which may turn the button on again. Later changes are caught by
    // the event filter.
    if (headings)
        if (QToolButton* insert = FNavigator->Button(TNavigateBtn::nbInsert))
            insert->setEnabled(false);
    updateCounter();
    updateStatus();
}

void TfmInformationenvorlage::updateCounter()
{
    // The number of headings is fixed, so the counter stays blank while the navigator is on them.
    FCounter->setText(FShowsHeadings ? QString()
                                     : QString::number(FRecords->Active() ? FRecords->RecordCount() : 0));
}

void TfmInformationenvorlage::updateStatus()
{
    const TDataSet* dataSet = FShowsHeadings ? FHeadings : FRecords;
    if (!dataSet)
        return;
    FStatus->setText(RecordStatus(*dataSet, QStringLiteral("Neu")));
}

void TfmInformationenvorlage::UpdateButtons()
{
    // An unsaved new record has FRecordID 0 and cannot be printed. An empty function from
    // Printer() means the window has no printing.
    FPrint->setEnabled(static_cast<bool>(Printer()) && FRecordID > 0);
    FDescription->setEnabled(FRecords->Active());
}

bool TfmInformationenvorlage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && FShowsHeadings &&
        watched == FNavigator->Button(TNavigateBtn::nbInsert)) {
        auto* insert = static_cast<QToolButton*>(watched);
        // setEnabled(false) raises EnabledChange once more, but then the button is already off and
        // the circle ends.
        if (insert->isEnabled())
            insert->setEnabled(false);
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        if (watched == FDescription || (FDescription->lineEdit() && watched == FDescription->lineEdit())) {
            SetShowsHeadings(false);
        } else {
            for (auto it = FMemos.cbegin(); it != FMemos.cend(); ++it)
                if (it.value() == watched) {
                    // Focus given by headingScrolled() comes with FFocusing set; the data set is
                    // then on this heading already.
                    if (!FFocusing)
                        headingEntered(it.key());
                    break;
                }
        }
    }
    return TDockForm::eventFilter(watched, event);
}

bool TfmInformationenvorlage::SaveBeforeClose()
{
    // A failed post still lets the window close if nothing is left pending afterwards.
    if (PostPending() || !Pending())
        return true;
    // A save refused because another workstation changed the record must not keep the window
    // (and the program) from closing for ever: the user decides whether the input goes.
    if (MessageDialog(QStringLiteral("Ihre Eingaben wurden nicht gespeichert. Soll das Fenster trotzdem "
                                     "geschlossen werden? Die Eingaben gehen dann verloren."),
                      TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return false;
    discard();
    return !Pending();
}

void TfmInformationenvorlage::closeEvent(QCloseEvent* event)
{
    if (!SaveBeforeClose()) {
        event->ignore();
        return;
    }
    TDockForm::closeEvent(event);
}

// --- the pages

QVBoxLayout* TfmInformationenvorlage::BeginPages()
{
    // BeginPages() creates FPages, which NewPage(), EndPages() and SetActiveTab() use without a
    // check, so it has to be called first. The record page goes in before any other page.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RecordBar());
    FPages = new TTabPages(this, QStringLiteral("pnlRegister"));
    FPages->OnActivated = [this](int tab) { TabActivated(tab); };
    pnlRegister = FPages->Stack();
    FPages->AddPage(RecordPage());
    return layout;
}

QWidget* TfmInformationenvorlage::NewPage(const char* name)
{
    return FPages->NewPage(QLatin1String(name));
}

void TfmInformationenvorlage::EndPages(QVBoxLayout* layout, const QString& hint, const QStringList& tabs)
{
    // The page stack gets all the spare height, and the tabs come below it. Called last, when the
    // pages have been made.
    layout->addWidget(pnlRegister, 1);
    tbsRegister = FPages->AddTabs(QStringLiteral("tbsRegister"), hint, tabs);
    layout->addWidget(tbsRegister);
}

void TfmInformationenvorlage::SetActiveTab(int tab)
{
    FPages->SetActive(tab);
}
