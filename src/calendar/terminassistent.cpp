/*
 * Edits an appointment in a window whose controls are filled from and written to a data set by
 * hand. Opening, scrolling, cancelling or refreshing the data set copies the row into the
 * controls, with FShowing raised so that this does not count as input. A change by the user starts
 * an edit, leaving a date or time field writes it, and saving checks all the input, writes it and
 * broadcasts the finished record to the other windows. The dialog variant adds its buttons and
 * modal results, and its static entry points open an existing appointment or insert one first and
 * then show it.
 */
#include "calendar/terminassistent.h"

#include "calendar/terminlayout.h"
#include "data/adodatenmodule.h"
#include "data/appointments.h"
#include "data/sharedqueries.h"
#include "output/messagedialog.h"
#include "patients/patientenvorlage.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/datasource.h"
#include "platformwidgets/dbnavigator.h"
#include "platformwidgets/dialogplacement.h"
#include "shell/anwendung.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <cmath>

using namespace Yeno::DateTimeCodec;

namespace {

constexpr int kNoteLimit = 255;
constexpr int kEndEntries = 8; // the end list shows this many entries at once
constexpr int kParticipantImage = 5;
constexpr int kRemoveParticipantImage = 6;

// Colours are stored as the settings and the practice file always held them: red in the low byte.
QColor colorOf(int value)
{
    // The value 0x0080FF gives red 255, green 128 and blue 0. Bits above the lowest 24 are
    // ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The inverse of colorOf: red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023, which is
// 0x0080FF. Transparency is not kept.
int valueOf(const QColor& colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

// Null while no data module is connected, so callers have to test the result before using it.
TSharedQueries* sharedQueries()
{
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    return module ? &TSharedQueries::Of(*module) : nullptr;
}

// Gives an empty text for an ID of 0 or less and when there is no connection, so it can be called
// for appointments without a participant.
QString participantName(int patientenId)
{
    TSharedQueries* queries = patientenId > 0 ? sharedQueries() : nullptr;
    return queries ? queries->PatientName(patientenId) : QString();
}

// The value is the number of slots in an hour; the 4 used without a main window means steps of 15
// minutes.
int defaultRhythmus()
{
    const TfmAnwendung* main = TfmAnwendung::Instance();
    return main ? main->Rhythmus : 4;
}

} // namespace

// --- the time list

TTimeList::TTimeList(QWidget* parent) : QComboBox(parent)
{
    // Times that are not in the list can be typed. Without NoInsert, pressing Enter would add the
    // typed text to the list as an entry.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(kEndEntries);
}

void TTimeList::showPopup()
{
    // Has to run before the base call, which shows the entries present at that moment. The end
    // list uses it to build its entries from the current begin.
    if (BeforePopup)
        BeforePopup();
    QComboBox::showPopup();
}

// --- the assistant

std::function<int(int& patientenId)> TfmTerminassistent::ChoosePatient;
// When set, it is called in place of the colour dialog; an invalid colour returned from it counts
// as cancelled.
std::function<QColor(const QColor& current)> TfmTerminassistent::ChooseColor;

TfmTerminassistent::TfmTerminassistent(QWidget* owner) : TDockForm(owner)
{
    setObjectName(QStringLiteral("fmTerminassistent"));
    setWindowTitle(QStringLiteral("Terminassistent"));
    SetStoredCaption(QStringLiteral("Terminassistent"));
    resize(TBilderModule::ScaledNow(370), TBilderModule::ScaledNow(268));

    Einzeltermine = new TDataSet(this);
    Einzeltermine->setObjectName(QStringLiteral("Einzeltermine"));
    Einzeltermine->SetSQL(Yeno::Appointments::OneAppointmentStatement());
    // Names the table and the key column for writing; the SELECT above only delivers the row.
    Einzeltermine->SetUpdateTable(QStringLiteral("Einzeltermine"), QStringLiteral("EinzelterminID"));
    Einzeltermine->AddField(QStringLiteral("EinzelterminID"), TFieldType::ftAutoInc);
    Einzeltermine->AddField(QStringLiteral("PatientenID"), TFieldType::ftInteger);
    for (const char* name : {"BeginnDatum", "BeginnUhrzeit", "EndDatum", "EndUhrzeit"})
        Einzeltermine->AddField(QString::fromLatin1(name), TFieldType::ftDateTime);
    Einzeltermine->AddField(QStringLiteral("Farbe"), TFieldType::ftInteger);
    Einzeltermine->AddField(QStringLiteral("Flag"), TFieldType::ftSmallint);
    // The note is checked against its limit before saving rather than cut when assigned.
    Einzeltermine->AddField(QStringLiteral("Notiz"), TFieldType::ftString, 0);
    Einzeltermine->AddField(QStringLiteral("Referenziert"), TFieldType::ftSmallint);
    // The name is no column of the appointment. It is worked out from PatientenID, so a new
    // patient ID is all that has to be stored.
    Einzeltermine->AddCalculatedField(QStringLiteral("Teilnehmer"), TFieldType::ftString, 62);
    Einzeltermine->OnCalcFields = [](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("Teilnehmer"))
            ->SetValue(participantName(ds.FieldByName(QStringLiteral("PatientenID"))->AsInteger()));
    };
    dsEinzeltermine = new TDataSource(this, Einzeltermine);
    dsEinzeltermine->setObjectName(QStringLiteral("dsEinzeltermine"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("pnlTermin"));
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const auto label = [body](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, body);
        l->setBuddy(buddy);
        return l;
    };
    const auto dateEdit = [body](const char* name, const QString& hint) {
        auto* e = new QDateEdit(body);
        e->setObjectName(QString::fromLatin1(name));
        e->setCalendarPopup(true);
        // The full year: two digits are ambiguous in a date that is typed over.
        QString format = QLocale().dateFormat(QLocale::ShortFormat);
        // Turns "dd.MM.yy" into "dd.MM.yyyy". A format that already has four digits is skipped,
        // since replacing each "yy" in it would give eight.
        if (!format.contains(QLatin1String("yyyy")))
            format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        e->setDisplayFormat(format);
        // The hint texts start with a bar, which is cut off before they are shown.
        e->setToolTip(hint.mid(1));
        e->setStatusTip(hint.mid(1));
        return e;
    };
    const auto timeList = [body](const char* name, const QString& hint) {
        auto* c = new TTimeList(body);
        c->setObjectName(QString::fromLatin1(name));
        c->setToolTip(hint.mid(1));
        c->setStatusTip(hint.mid(1));
        return c;
    };

    dtpBeginnDatum = dateEdit("dtpBeginnDatum", QStringLiteral("|Datum, an dem der Temin beginnt"));
    cbxBeginnUhrzeit = timeList("cbxBeginnUhrzeit", QStringLiteral("|Uhrzeit, zu der der Temin beginnt"));
    dtpEndDatum = dateEdit("dtpEndDatum", QStringLiteral("|Datum, an dem der Temin endet"));
    cbxEndUhrzeit = timeList("cbxEndUhrzeit", QStringLiteral("|Uhrzeit, zu der der Temin endet"));
    grid->addWidget(label(QStringLiteral("&Beginn:"), dtpBeginnDatum), 0, 0);
    grid->addWidget(dtpBeginnDatum, 0, 1);
    grid->addWidget(cbxBeginnUhrzeit, 0, 2);
    grid->addWidget(label(QStringLiteral("&Ende:"), dtpEndDatum), 1, 0);
    grid->addWidget(dtpEndDatum, 1, 1);
    grid->addWidget(cbxEndUhrzeit, 1, 2);

    btnFarbe = new QPushButton(QStringLiteral("&Farbe"), body);
    btnFarbe->setObjectName(QStringLiteral("btnFarbe"));
    btnFarbe->setToolTip(QStringLiteral("Kennzeichnungsfarbe"));
    // In a dialog, an auto-default button with the focus would answer Enter itself; this one
    // leaves Enter to the dialog's own button.
    btnFarbe->setAutoDefault(false);
    shpFarbe = new QFrame(body);
    shpFarbe->setObjectName(QStringLiteral("shpFarbe"));
    shpFarbe->setToolTip(QStringLiteral("Farbliche Darstellung des Termins"));
    shpFarbe->setFrameShape(QFrame::Box);
    shpFarbe->setAutoFillBackground(true);
    shpFarbe->setMinimumHeight(20);
    grid->addWidget(btnFarbe, 2, 0);
    grid->addWidget(shpFarbe, 2, 1, 1, 2);

    auto* flags = new QWidget(body);
    auto* flagRow = new QHBoxLayout(flags);
    flagRow->setContentsMargins(0, 0, 0, 0);
    const auto flagBox = [flags, flagRow](const char* name, const QString& text, const QString& hint) {
        auto* box = new QCheckBox(text, flags);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(hint.mid(1));
        box->setStatusTip(hint.mid(1));
        flagRow->addWidget(box);
        return box;
    };
    cbxDiagnose =
        flagBox("cbxDiagnose", QStringLiteral("&Diagnose"), QStringLiteral("|Termin betrifft eine Diagnose"));
    cbxTherapie =
        flagBox("cbxTherapie", QStringLiteral("&Therapie"), QStringLiteral("|Termin betrifft eine Therapie"));
    cbxRechnung =
        flagBox("cbxRechnung", QStringLiteral("&Rechnung"), QStringLiteral("|Termin betrifft eine Rechnung"));
    cbxSonstiges =
        flagBox("cbxSonstiges", QStringLiteral("&Sonstiges"), QStringLiteral("|Termin betriff Sonstiges"));
    flagRow->addStretch(1);
    grid->addWidget(label(QStringLiteral("Be&treff:"), cbxDiagnose), 3, 0);
    grid->addWidget(flags, 3, 1, 1, 2);

    edtTeilnehmer = new QLineEdit(body);
    edtTeilnehmer->setObjectName(QStringLiteral("edtTeilnehmer"));
    // The name follows from the assigned patient and is changed through the two buttons beside it,
    // not by typing.
    edtTeilnehmer->setReadOnly(true);
    edtTeilnehmer->setMaxLength(62);
    tbtnZuordnen = new TLinkedButton(body);
    tbtnZuordnen->setObjectName(QStringLiteral("tbtnZuordnen"));
    tbtnZuordnen->setToolTip(QStringLiteral("Teilnehmer zuordnen"));
    tbtnZuordnen->SetImageIndex(kParticipantImage);
    tbtnZuordnen->SetControl(edtTeilnehmer);
    tbtnEntfernen = new TLinkedButton(body);
    tbtnEntfernen->setObjectName(QStringLiteral("tbtnEntfernen"));
    tbtnEntfernen->setToolTip(QStringLiteral("Zugordnung des Teilnehmers entfernen"));
    tbtnEntfernen->SetImageIndex(kRemoveParticipantImage);
    tbtnEntfernen->SetControl(edtTeilnehmer);
    auto* participant = new QHBoxLayout;
    participant->addWidget(edtTeilnehmer, 1);
    participant->addWidget(tbtnZuordnen);
    participant->addWidget(tbtnEntfernen);
    grid->addWidget(label(QStringLiteral("&Teilnehmer:"), edtTeilnehmer), 4, 0);
    grid->addLayout(participant, 4, 1, 1, 2);

    memNotiz = new QPlainTextEdit(body);
    memNotiz->setObjectName(QStringLiteral("memNotiz"));
    memNotiz->setToolTip(QStringLiteral("Notiz zum Termin"));
    // Tab moves on to the next control instead of putting a tab character into the note.
    memNotiz->setTabChangesFocus(true);
    grid->addWidget(label(QStringLiteral("&Notiz:"), memNotiz), 5, 0, Qt::AlignTop);
    grid->addWidget(memNotiz, 5, 1, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(body, 1);
    AddSearchItem(LoadText(26), body, 26, -1, nullptr);

    TToolBarParts bar =
        BuildToolBar(this, QStringLiteral("Einzeltermine"), QStringLiteral("Einzeltermine"), {});
    // The window asks, saves and deletes in its own way (the question, the invoice positions).
    TRecordBarSetup setup;
    setup.Name = QStringLiteral("Einzeltermine");
    setup.Source = dsEinzeltermine;
    setup.Buttons = {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior,  TNavigateBtn::nbNext,
                     TNavigateBtn::nbLast,  TNavigateBtn::nbInsert, TNavigateBtn::nbDelete,
                     TNavigateBtn::nbEdit,  TNavigateBtn::nbPost,   TNavigateBtn::nbCancel};
    // One hint for each button, in the order of the list above. The empty string holds the place
    // of nbEdit, so removing it would shift the hints after it.
    setup.Hints = {QStringLiteral("|Erster Termin"),
                   QStringLiteral("|Vorheriger Termin"),
                   QStringLiteral("|Nächster Termin"),
                   QStringLiteral("|Letzter Termin"),
                   QStringLiteral("|Termin einfügen"),
                   QStringLiteral("|Termin löschen"),
                   QString(),
                   QStringLiteral("|Bearbeiteten Termin speichern"),
                   QStringLiteral("|Bearbeitung des Termines abbrechen")};
    setup.CounterTip = QStringLiteral("Anzahl Termine");
    setup.StatusTip = QStringLiteral("Status des Termins");
    setup.Post = [this] { PostPending(); };
    setup.Delete = [this] { DeleteAppointment(); };
    const TRecordBarParts record = BuildRecordBar(bar, setup);
    lblAnzahl = record.Counter;
    lblStatus = record.Status;
    lblStatus->setMinimumWidth(lblStatus->fontMetrics().horizontalAdvance(QStringLiteral("Neuer Termin")) +
                               12);
    nvEinzeltermine = record.Navigator;
    layout->addWidget(bar.Host);
    // Needs the navigator, so it has to come after nvEinzeltermine has been set from the finished
    // bar.
    SetView(TTerminassistentStates::vsInvalid);

    for (QWidget* w : {static_cast<QWidget*>(dtpBeginnDatum), static_cast<QWidget*>(dtpEndDatum),
                       static_cast<QWidget*>(cbxBeginnUhrzeit), static_cast<QWidget*>(cbxEndUhrzeit),
                       static_cast<QWidget*>(memNotiz)})
        w->installEventFilter(this);
    // In an editable combo box the inner line edit can be the object that gets the focus events,
    // so it is watched as well; eventFilter accepts either object.
    for (QWidget* w : {static_cast<QWidget*>(cbxBeginnUhrzeit), static_cast<QWidget*>(cbxEndUhrzeit)})
        static_cast<QComboBox*>(w)->lineEdit()->installEventFilter(this);
    // The signal also comes when showRecord sets a date, and FShowing keeps that from starting an
    // edit. The new date itself reaches the data set when the field loses the focus or the record
    // is saved.
    for (QDateEdit* e : {dtpBeginnDatum, dtpEndDatum})
        connect(e, &QDateEdit::dateChanged, this, [this] {
            if (!FShowing)
                startEdit();
        });
    for (TTimeList* t : {cbxBeginnUhrzeit, cbxEndUhrzeit})
        connect(t, &QComboBox::editTextChanged, this, [this] {
            if (!FShowing)
                startEdit();
        });
    // A time picked from the list is written at once, so the end list follows a picked begin.
    connect(cbxBeginnUhrzeit, &QComboBox::activated, this, [this] { writeTime(cbxBeginnUhrzeit); });
    connect(cbxEndUhrzeit, &QComboBox::activated, this, [this] { writeTime(cbxEndUhrzeit); });
    // The end list is built each time it opens, so a begin typed a moment ago is taken into
    // account.
    cbxEndUhrzeit->BeforePopup = [this] { fillEndTimes(); };
    connect(memNotiz, &QPlainTextEdit::textChanged, this, [this] {
        if (!FShowing)
            startEdit();
    });
    // The bits are those of the field Flag and have to agree with FlagBox, which showRecord uses
    // for the way back.
    const QList<std::pair<QCheckBox*, int>> boxes = {
        {cbxDiagnose, 1}, {cbxTherapie, 2}, {cbxRechnung, 4}, {cbxSonstiges, 8}};
    // The signal clicked comes from the user and not from setChecked, so filling the boxes for
    // another record does not change the flags.
    for (const auto& [box, bit] : boxes)
        connect(box, &QCheckBox::clicked, this,
                [this, bit = bit](bool checked) { flagClicked(bit, checked); });
    connect(btnFarbe, &QPushButton::clicked, this, [this] { ChooseColour(); });
    connect(tbtnZuordnen, &QToolButton::clicked, this, [this] { AssignParticipant(); });
    connect(tbtnEntfernen, &QToolButton::clicked, this, [this] { RemoveParticipant(); });

    // Whatever puts another row or other values into the data set ends in showRecord. BeforePost
    // is the place where a save can still be stopped, by an exception.
    dsEinzeltermine->OnStateChange = [this] { updateStatus(); };
    Einzeltermine->AfterScroll = [this](TDataSet&) { showRecord(); };
    Einzeltermine->AfterOpen = [this](TDataSet&) { showRecord(); };
    Einzeltermine->AfterCancel = [this](TDataSet&) { showRecord(); };
    Einzeltermine->AfterRefresh = [this](TDataSet&) { showRecord(); };
    Einzeltermine->BeforePost = [this](TDataSet&) { beforePost(); };
    Einzeltermine->AfterPost = [this](TDataSet&) { afterPost(); };
    connect(Einzeltermine, &TDataSet::DataSetChanged, this, [this] { updateCounter(); });

    // Comes after the controls exist, because it fills the begin list; the end list stays empty
    // until it is opened.
    SetRhythmus(defaultRhythmus());
    setColour(colorOf(Yeno::Appointments::Terminfarbe()));
    applyDisplaySize();
    updateStatus();
    updateCounter();
}

// The data set is a child of this form and is destroyed after this body has run. The handlers hold
// this form's pointer, so they are removed first and cannot reach a half-destroyed form.
TfmTerminassistent::~TfmTerminassistent()
{
    dsEinzeltermine->OnStateChange = {};
    Einzeltermine->AfterScroll = {};
    Einzeltermine->AfterOpen = {};
    Einzeltermine->AfterCancel = {};
    Einzeltermine->AfterRefresh = {};
    Einzeltermine->AfterPost = {};
    Einzeltermine->BeforePost = {};
    disconnect(Einzeltermine, nullptr, this, nullptr);
}

// Without a data module the result is a default-constructed, invalid connection.
QSqlDatabase TfmTerminassistent::Database() const
{
    TADODatenModule* module = TADODatenModule::Instance();
    return module ? module->ADOCYenoDaten().Database() : QSqlDatabase();
}

// In the view of a single appointment there is nothing to scroll to, insert or delete, so saving
// and cancelling are the two buttons left.
void TfmTerminassistent::SetView(TTerminassistentStates view)
{
    FView = view;
    if (view == TTerminassistentStates::vsEinzelterminID)
        nvEinzeltermine->SetVisibleButtons({TNavigateBtn::nbPost, TNavigateBtn::nbCancel});
    else
        nvEinzeltermine->SetVisibleButtons(
            {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast,
             TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbPost, TNavigateBtn::nbCancel});
}

void TfmTerminassistent::SetRhythmus(int rhythmus)
{
    FRhythmus = TCalendarOptions::Checked(rhythmus, 8).Rhythmus;
    fillBeginTimes();
}

QString TfmTerminassistent::TimeText(TDateTime time)
{
    // To the minute the list shows: a stored 10:59:59.97 is 11:00.
    constexpr qint64 minutes = 24 * 60;
    // Drops whole days, so a time past midnight wraps round: 1.25 is shown like 0.25, as 06:00.
    const double fraction = time - std::floor(time);
    // The remainder catches a time that rounds up to a full day: 0.9999 gives minute 1440, which
    // becomes 0 and is shown as midnight instead of an impossible time.
    const qint64 minute = std::llround(fraction * double(minutes)) % minutes;
    return QLocale().toString(QTime(0, 0).addSecs(int(minute * 60)), QLocale::ShortFormat);
}

// False means text that cannot be read as a time. An empty text succeeds with a null value, so a
// cleared field is stored as no time, and callers have to tell null from midnight themselves.
bool TfmTerminassistent::ReadTime(const QString& text, QVariant& value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        value = QVariant();
        return true;
    }
    QTime time = QLocale().toTime(trimmed, QLocale::ShortFormat);
    // Tried in this order after the format of the locale, until one fits: "9" is read by the last
    // one as 09:00, and "9.30" by "H.mm" as 09:30.
    for (const char* format : {"H:mm", "H:mm:ss", "H.mm", "H"})
        if (!time.isValid())
            time = QTime::fromString(trimmed, QString::fromLatin1(format));
    if (!time.isValid())
        return false;
    value = FromTime(time);
    return true;
}

void TfmTerminassistent::fillBeginTimes()
{
    // Clearing and filling the list changes the edit text and would otherwise start an edit. The
    // rollback restores the earlier value, so this may also be called while FShowing is already
    // up.
    const QScopedValueRollback<bool> showing(FShowing, true);
    const QString text = cbxBeginnUhrzeit->currentText();
    cbxBeginnUhrzeit->clear();
    const int slots = 24 * FRhythmus;
    // With 4 slots an hour there are 96 slots and 97 entries: the last is the end of the day, 1.0,
    // which TimeText shows as midnight like the first.
    for (int k = 0; k <= slots; ++k)
        cbxBeginnUhrzeit->addItem(TimeText(double(k) / slots));
    // Clearing the list also emptied the edit field, so the text read beforehand is put back,
    // whether or not it matches an entry.
    cbxBeginnUhrzeit->setEditText(text);
}

void TfmTerminassistent::fillEndTimes()
{
    const QScopedValueRollback<bool> showing(FShowing, true);
    const QString text = cbxEndUhrzeit->currentText();
    cbxEndUhrzeit->clear();
    QVariant begin;
    // With an empty or unreadable begin the list stays empty, and no error is raised before the
    // record is saved or the begin field is left.
    if (ReadTime(cbxBeginnUhrzeit->currentText(), begin) && !begin.isNull()) {
        const double slot = 1.0 / (24 * FRhythmus);
        // Starts with the begin itself: for 09:00 and 4 slots an hour the entries run from 09:00
        // to 10:45. Entries past midnight wrap round, and the end date is not changed by them.
        for (int k = 0; k < kEndEntries; ++k)
            cbxEndUhrzeit->addItem(TimeText(begin.toDouble() + k * slot));
    }
    cbxEndUhrzeit->setEditText(text);
}

// Loads the one row with this ID into the data set. A missing row raises no error here; the data
// set is then empty and EinzelterminID returns 0, which is what Execute tests.
void TfmTerminassistent::ShowAppointment(int einzelterminId)
{
    SetView(TTerminassistentStates::vsEinzelterminID);
    FPatientenID = 0;
    Yeno::RunUserAction([this, einzelterminId] {
        if (Einzeltermine->Active())
            Einzeltermine->CheckBrowseMode();
        // The source is silenced while the data set is closed and reopened, and is switched on
        // again only if it was on before.
        const bool enabled = dsEinzeltermine->Enabled();
        dsEinzeltermine->SetEnabled(false);
        Einzeltermine->Close();
        Einzeltermine->SetDatabase(Database());
        Einzeltermine->SetParam(QStringLiteral("EinzelterminID"), einzelterminId);
        Einzeltermine->Open();
        if (enabled)
            dsEinzeltermine->SetEnabled(true);
        showRecord();
    });
}

// 0 stands for a closed or an empty data set, so a caller need not test these first.
int TfmTerminassistent::EinzelterminID() const
{
    return Einzeltermine->Active() && !Einzeltermine->IsEmpty()
               ? Einzeltermine->FieldByName(QStringLiteral("EinzelterminID"))->AsInteger()
               : 0;
}

int TfmTerminassistent::PatientenID() const
{
    return Einzeltermine->Active() && !Einzeltermine->IsEmpty()
               ? Einzeltermine->FieldByName(QStringLiteral("PatientenID"))->AsInteger()
               : 0;
}

// An edited and a newly inserted record both count as pending input.
bool TfmTerminassistent::editing() const
{
    return Einzeltermine->State() == TDataSetState::dsEdit ||
           Einzeltermine->State() == TDataSetState::dsInsert;
}

// Runs on every change in a control. Once the edit has begun, further keystrokes return at the
// test, and without a row there is nothing to edit.
void TfmTerminassistent::startEdit()
{
    if (!Einzeltermine->Active() || Einzeltermine->IsEmpty() || editing())
        return;
    Yeno::RunUserAction([this] { Einzeltermine->Edit(); });
}

// Null for a value other than the four bits, so a caller may pass only 1, 2, 4 or 8 if it uses the
// result unchecked, as showRecord does.
QCheckBox* TfmTerminassistent::FlagBox(int bit) const
{
    switch (bit) {
    case 1:
        return cbxDiagnose;
    case 2:
        return cbxTherapie;
    case 4:
        return cbxRechnung;
    case 8:
        return cbxSonstiges;
    default:
        return nullptr;
    }
}

void TfmTerminassistent::showRecord()
{
    // The caption below sends no control signals: the flag may stay up for it.
    const QScopedValueRollback<bool> showing(FShowing, true);
    const bool has = Einzeltermine->Active() && !Einzeltermine->IsEmpty();
    // Without a row each field reads as null, so the lines below fall back to their defaults and
    // the controls are emptied and disabled on the same path.
    const auto value = [this, has](const char* name) {
        return has ? Einzeltermine->FieldByName(QString::fromLatin1(name))->Value() : QVariant();
    };
    const QDate beginDate = value("BeginnDatum").isNull() ? ToDate(FDate) : DateOf(value("BeginnDatum"));
    dtpBeginnDatum->setDate(beginDate);
    cbxBeginnUhrzeit->setEditText(
        value("BeginnUhrzeit").isNull() ? QString() : TimeText(value("BeginnUhrzeit").toDouble()));
    // Set before the end date: with the limit of the previous record still in place, an earlier
    // end date would be refused or moved to that limit.
    dtpEndDatum->setMinimumDate(beginDate);
    dtpEndDatum->setDate(value("EndDatum").isNull() ? beginDate : DateOf(value("EndDatum")));
    cbxEndUhrzeit->setEditText(value("EndUhrzeit").isNull() ? QString()
                                                            : TimeText(value("EndUhrzeit").toDouble()));
    // An appointment without a stored colour is shown in the current default colour, and
    // beforePost stores that colour with the next save.
    setColour(colorOf(value("Farbe").isNull() ? Yeno::Appointments::Terminfarbe() : value("Farbe").toInt()));
    const int flag = value("Flag").toInt();
    // A value of 5 checks the boxes for the bits 1 and 4, Diagnose and Rechnung, and clears the
    // other two.
    for (int bit : {1, 2, 4, 8})
        FlagBox(bit)->setChecked((flag & bit) != 0);
    // A kind a consultation or treatment stands on cannot be taken away from the appointment.
    const int referenced = value("Referenziert").toInt();
    cbxDiagnose->setEnabled(has && (referenced & 1) == 0);
    cbxTherapie->setEnabled(has && (referenced & 2) == 0);
    cbxRechnung->setEnabled(has);
    cbxSonstiges->setEnabled(has);
    for (QWidget* w : {static_cast<QWidget*>(dtpBeginnDatum), static_cast<QWidget*>(dtpEndDatum),
                       static_cast<QWidget*>(cbxBeginnUhrzeit), static_cast<QWidget*>(cbxEndUhrzeit),
                       static_cast<QWidget*>(btnFarbe), static_cast<QWidget*>(tbtnZuordnen),
                       static_cast<QWidget*>(tbtnEntfernen), static_cast<QWidget*>(memNotiz)})
        w->setEnabled(has);
    edtTeilnehmer->setText(value("Teilnehmer").toString());
    memNotiz->setPlainText(value("Notiz").toString());
    // The caption is built from the controls, so it has to be updated after date and participant
    // have been filled in.
    if (Floating())
        UpdateCaption();
}

void TfmTerminassistent::UpdateCaption()
{
    QString caption = StoredCaption() + QStringLiteral(": ") +
                      QLocale().toString(dtpBeginnDatum->date(), QLocale::ShortFormat);
    if (!edtTeilnehmer->text().isEmpty())
        caption += QStringLiteral(", ") + edtTeilnehmer->text();
    setWindowTitle(caption);
}

// Without a running edit nothing is written, so passing through a date field leaves the record
// untouched.
void TfmTerminassistent::writeDate(QDateEdit* edit)
{
    if (!editing())
        return;
    const char* field = edit == dtpBeginnDatum ? "BeginnDatum" : "EndDatum";
    Einzeltermine->FieldByName(QString::fromLatin1(field))->SetValue(FromDate(edit->date()));
}

void TfmTerminassistent::writeTime(TTimeList* list)
{
    if (!editing())
        return;
    QVariant value;
    // An unreadable time throws and leaves the field's old value in place, while the typed text
    // stays in the control to be corrected.
    if (!ReadTime(list->currentText(), value))
        throw EDataSetError(
            QStringLiteral("„%1“ ist keine gültige Uhrzeit.").arg(list->currentText().trimmed()));
    const char* field = list == cbxBeginnUhrzeit ? "BeginnUhrzeit" : "EndUhrzeit";
    Einzeltermine->FieldByName(QString::fromLatin1(field))->SetValue(value);
}

// A save can come while a field still has the focus and its last input has not been written, so
// all four are written again here.
void TfmTerminassistent::writeControls()
{
    writeDate(dtpBeginnDatum);
    writeTime(cbxBeginnUhrzeit);
    writeDate(dtpEndDatum);
    writeTime(cbxEndUhrzeit);
}

void TfmTerminassistent::flagClicked(int bit, bool checked)
{
    if (FShowing)
        return;
    Yeno::RunUserAction([this, bit, checked] {
        if (!editing())
            Einzeltermine->Edit();
        TField* flag = Einzeltermine->FieldByName(QStringLiteral("Flag"));
        // The other bits are kept: with 5 stored, checking bit 2 gives 7 and unchecking bit 4
        // gives 1.
        flag->SetValue(checked ? flag->AsInteger() | bit : flag->AsInteger() & ~bit);
    });
}

// FColour is the value beforePost stores; the frame merely shows it. Both are set here so that
// they cannot differ.
void TfmTerminassistent::setColour(const QColor& colour)
{
    FColour = colour;
    QPalette palette = shpFarbe->palette();
    palette.setColor(QPalette::Window, colour);
    shpFarbe->setPalette(palette);
}

void TfmTerminassistent::ChooseColour()
{
    const QColor chosen =
        ChooseColor ? ChooseColor(FColour) : QColorDialog::getColor(FColour, this, QStringLiteral("Farbe"));
    if (!chosen.isValid())
        return;
    Yeno::RunUserAction([this, chosen] {
        setColour(chosen);
        if (!editing())
            Einzeltermine->Edit();
        Einzeltermine->FieldByName(QStringLiteral("Farbe"))->SetValue(valueOf(chosen));
        // The chosen colour also becomes the default for new appointments, at once and not with
        // the save, so cancelling the edit does not take it back.
        Yeno::Appointments::SetTerminfarbe(valueOf(chosen));
    });
}

void TfmTerminassistent::AssignParticipant()
{
    if (!Einzeltermine->Active() || Einzeltermine->IsEmpty())
        return;
    // Goes in as the current patient and comes back as the chosen one. Without a chooser the
    // result stays at mrCancel and nothing is changed.
    int id = PatientenID();
    int result = mrCancel;
    if (ChoosePatient)
        result = ChoosePatient(id);
    else if (TfmPatientenDlg* chooser = TfmPatientenDlg::Instance()) {
        Yeno::PlaceAbove(chooser, this);
        result = chooser->ShowModal(id);
    }
    // The appointment may have gone while the chooser was open (its patient was deleted there).
    if (Einzeltermine->Active() && Einzeltermine->IsEmpty()) {
        // The row is gone, so a pending edit has no target any more and is dropped before the
        // window is told.
        Einzeltermine->Cancel();
        AppointmentGone();
        return;
    }
    if (result != mrOk || id <= 0)
        return;
    Yeno::RunUserAction([this, id] {
        if (!editing())
            Einzeltermine->Edit();
        Einzeltermine->FieldByName(QStringLiteral("PatientenID"))->SetValue(id);
        // Shown directly, because showRecord is not called when a single field changes. The other
        // controls may hold input that has not been written yet, which a full refill would
        // overwrite.
        edtTeilnehmer->setText(participantName(id));
    });
}

void TfmTerminassistent::RemoveParticipant()
{
    if (!Einzeltermine->Active() || Einzeltermine->IsEmpty())
        return;
    Yeno::RunUserAction([this] {
        if (!editing())
            Einzeltermine->Edit();
        // Stores null rather than 0, so the column says that there is no patient.
        Einzeltermine->FieldByName(QStringLiteral("PatientenID"))->SetValue(QVariant());
        edtTeilnehmer->clear();
    });
}

// All checks come before the first field is written. An exception from here stops the save with
// the fields and the typed input as they were.
void TfmTerminassistent::beforePost()
{
    QVariant beginTime, endTime;
    if (!ReadTime(cbxBeginnUhrzeit->currentText(), beginTime))
        throw EDataSetError(
            QStringLiteral("„%1“ ist keine gültige Uhrzeit.").arg(cbxBeginnUhrzeit->currentText().trimmed()));
    if (!ReadTime(cbxEndUhrzeit->currentText(), endTime))
        throw EDataSetError(
            QStringLiteral("„%1“ ist keine gültige Uhrzeit.").arg(cbxEndUhrzeit->currentText().trimmed()));
    const QDate begin = dtpBeginnDatum->date();
    const QDate end = dtpEndDatum->date();
    // On the same day the end has to be later: 10:00 to 10:00 is refused, and 23:00 to 01:00
    // passes only with a later end date. An empty time counts as 0, so an empty end on the day of
    // the begin is refused too.
    if (begin > end || (begin == end && beginTime.toDouble() >= endTime.toDouble()))
        throw EDataSetError(QStringLiteral("Der Termin muß vor dessen Ende beginnen"));
    const QString note = memNotiz->toPlainText();
    // The column holds 255 characters: a longer note is not cut behind the user's back.
    if (note.size() > kNoteLimit)
        throw EDataSetError(
            QStringLiteral("Die Notiz ist %1 Zeichen lang; ein Termin nimmt höchstens %2 Zeichen "
                           "auf. Bitte kürzen Sie die Notiz.")
                .arg(note.size())
                .arg(kNoteLimit));
    writeControls();
    Einzeltermine->FieldByName(QStringLiteral("Farbe"))->SetValue(valueOf(FColour));
    // An empty note is stored as null, not as an empty text.
    Einzeltermine->FieldByName(QStringLiteral("Notiz"))
        ->SetValue(note.isEmpty() ? QVariant() : QVariant(note));
    // The record is taken now, after the controls have been written and while the state still
    // tells an insertion from a change. afterPost reads that distinction back from FParam.
    fillData(FormCommand(mkAppointment,
                         Einzeltermine->State() == TDataSetState::dsInsert ? fcInserted : fcChanged));
}

void TfmTerminassistent::afterPost()
{
    // A new row has no ID before it is stored, so the record filled in beforePost gets it here,
    // before the other windows see it.
    if (CommandOf(FParam) == fcInserted)
        FEinzelterminData.EinzelterminID = Einzeltermine->LastInsertId().toInt();
    // Receivers get the address of a member of this form. It holds this record until fillData next
    // runs, so whoever needs the data longer has to copy it.
    BroadcastMessage(WM_FORMCOMMAND, FParam, reinterpret_cast<qintptr>(&FEinzelterminData), false);
}

// Record and command are kept together in the form, because they are prepared before the save or
// deletion and sent after it.
void TfmTerminassistent::fillData(quintptr command)
{
    FEinzelterminData = Yeno::Appointments::InitFromValues(
        [this](const QString& column) { return Einzeltermine->FieldByName(column)->Value(); });
    FEinzelterminData.Teilnehmer = participantName(FEinzelterminData.PatientenID);
    FParam = command;
}

// True also when there was nothing to save, so closing the window and the OK button can simply go
// on. False means that the save failed and the input is still pending.
bool TfmTerminassistent::PostPending()
{
    if (!Einzeltermine->Active() || !editing())
        return true;
    return Yeno::RunUserAction([this] {
        try {
            Einzeltermine->Post();
        } catch (const ERecordChangedError&) {
            // Another window or workstation saved first: its save stays, and so does the input.
            throw EDataSetError(
                QStringLiteral("Der Termin wurde inzwischen an anderer Stelle geändert oder "
                               "gelöscht. Ihre Eingaben sind nicht gespeichert; brechen Sie die "
                               "Bearbeitung ab, um den gespeicherten Stand zu sehen."));
        }
    });
}

// Cancelling triggers AfterCancel, which puts the stored values back into the controls.
void TfmTerminassistent::CancelPending()
{
    if (Einzeltermine->Active())
        Einzeltermine->Cancel();
}

// Runs in a fixed order: look for blockers, ask, drop pending input, delete, refresh, then report.
// The blockers are checked a second time within the deletion, since the question may stand open
// for a while.
bool TfmTerminassistent::DeleteAppointment()
{
    if (!Einzeltermine->Active() || Einzeltermine->IsEmpty())
        return false;
    return Yeno::RunUserAction([this] {
        // Consultations, treatments and open invoice positions of the appointment would point at
        // nothing: say so before asking.
        const QString blockers = Yeno::Appointments::DeletionRefusal(Database(), EinzelterminID());
        if (!blockers.isEmpty())
            throw EDataSetError(blockers);
        if (MessageDialog(LoadText(107), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
            Yeno::Abort();
        // Has to come before fillData. Delete compares patient and period with the file, and
        // values from an unsaved edit would not match the stored row.
        Einzeltermine->Cancel();
        // The appointment as shown goes with the unlinking of its invoiced positions, checked
        // again in one transaction; the window then shows what the file holds.
        fillData(FormCommand(mkAppointment, fcDeleted));
        QString refusal;
        const Yeno::Appointments::TDeletion deletion =
            Yeno::Appointments::Delete(Database(), FEinzelterminData, &refusal);
        // Comes before the refusal is thrown, so the window shows the current state of the file
        // after a refused deletion as well.
        Einzeltermine->Refresh();
        if (deletion != Yeno::Appointments::TDeletion::Deleted)
            throw EDataSetError(refusal);
        // Reached only after a completed deletion; the refusals above leave by an exception, so no
        // window is told of a deletion that did not happen.
        BroadcastMessage(WM_FORMCOMMAND, FParam, reinterpret_cast<qintptr>(&FEinzelterminData), false);
    });
}

void TfmTerminassistent::updateCounter()
{
    lblAnzahl->setText(Einzeltermine->Active() ? QString::number(Einzeltermine->RecordCount()) : QString());
}

void TfmTerminassistent::updateStatus()
{
    lblStatus->setText(RecordStateText(Einzeltermine->State(), QStringLiteral("Neuer Termin")));
}

bool TfmTerminassistent::eventFilter(QObject* watched, QEvent* event)
{
    // The begin may have changed since the record was shown. Raising the limit also pulls an end
    // date that is now too early up to the begin.
    if (event->type() == QEvent::FocusIn && watched == dtpEndDatum)
        dtpEndDatum->setMinimumDate(dtpBeginnDatum->date());
    // Input is written when the field is left. RunUserAction is the outer call each time, because
    // an unreadable time throws and the exception must not run through Qt's event handling.
    if (event->type() == QEvent::FocusOut) {
        if (watched == dtpBeginnDatum || watched == dtpEndDatum)
            Yeno::RunUserAction([this, watched] { writeDate(static_cast<QDateEdit*>(watched)); });
        else if (watched == cbxBeginnUhrzeit || watched == cbxBeginnUhrzeit->lineEdit())
            Yeno::RunUserAction([this] { writeTime(cbxBeginnUhrzeit); });
        else if (watched == cbxEndUhrzeit || watched == cbxEndUhrzeit->lineEdit())
            Yeno::RunUserAction([this] { writeTime(cbxEndUhrzeit); });
    }
    // The events are only observed here; each one is passed on, so the fields behave as usual.
    return TDockForm::eventFilter(watched, event);
}

void TfmTerminassistent::ShowRecord(TMessage& message)
{
    // For this message LParam carries the ID itself, unlike the patient message in RecordChanged,
    // where it is the address of a record.
    if (KeyOf(message.WParam) >> 8 == mkAppointmentID)
        ShowAppointment(int(message.LParam));
}

void TfmTerminassistent::RecordChanged(TMessage& message)
{
    const quintptr key = KeyOf(message.WParam) >> 8;
    if (key == mkPatient && message.LParam) {
        const auto* data = reinterpret_cast<const TPatientenData*>(message.LParam);
        // Only the shown name is renewed. The stored patient ID has not changed, so no edit is
        // started and pending input stays.
        if (data->PatientenID > 0 && data->PatientenID == PatientenID())
            edtTeilnehmer->setText(PatientDisplayName(data->Nachname, data->Vorname));
    } else if (key == mkAppointment && Einzeltermine->Active()) {
        Yeno::RunUserAction([this] {
            const int id = EinzelterminID();
            // Pending input is saved before the refresh. If the save throws, the refresh is not
            // reached and the input remains in the controls.
            if (editing())
                Einzeltermine->Post();
            Einzeltermine->Refresh();
            // The refresh may leave another row current, so the appointment shown before is looked
            // up again by the ID noted at the start.
            if (id > 0)
                Einzeltermine->Locate(QStringLiteral("EinzelterminID"), id);
        });
    }
}

void TfmTerminassistent::RecordDeleted(TMessage& message)
{
    // While an edit is running nothing is reloaded, so the deletion of a patient elsewhere does
    // not throw away what has been typed.
    if (KeyOf(message.WParam) >> 8 != mkPatient || !Einzeltermine->Active() || editing())
        return;
    Yeno::RunUserAction([this] {
        const int id = EinzelterminID();
        Einzeltermine->Refresh();
        if (id > 0)
            Einzeltermine->Locate(QStringLiteral("EinzelterminID"), id);
    });
}

void TfmTerminassistent::DoNotify(TMessage& message)
{
    if (message.LParam != nfDisplay)
        return;
    for (TLinkedButton* b : {tbtnZuordnen, tbtnEntfernen})
        b->SetImageIndex(b->ImageIndex());
}

void TfmTerminassistent::AfterDisplaySize(const TBilderModule& images, double magnification)
{
    TDockForm::AfterDisplaySize(images, magnification);
    applyDisplaySize();
}

void TfmTerminassistent::applyDisplaySize()
{
    ApplyRecordBarSize({lblAnzahl, lblStatus, nvEinzeltermine});
}

void TfmTerminassistent::closeEvent(QCloseEvent* event)
{
    // A failed save keeps the window open with its input; otherwise closing would lose it.
    if (!PostPending()) {
        event->ignore();
        return;
    }
    TDockForm::closeEvent(event);
}

// --- the dialog

TfmTerminassistentDlg::TfmTerminassistentDlg(QWidget* owner) : TfmTerminassistent(owner)
{
    setObjectName(QStringLiteral("fmTerminassistentDlg"));
    const TDialogButtons bar = BuildDialogButtons(this);
    pnlButtons = bar.Bar;
    pnlButtonPanel = bar.Panel;
    btnOk = bar.Ok;
    btnAbbrechen = bar.Abbrechen;
    btnHilfe = bar.Hilfe;
    // Relies on the base constructor having installed a QVBoxLayout as the form's layout; with
    // another kind this cast would be invalid. The buttons land below the record bar.
    static_cast<QVBoxLayout*>(layout())->addWidget(pnlButtons);
    connect(btnOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnAbbrechen, &QPushButton::clicked, this, [this] { cancel(); });
}

TfmTerminassistentDlg::~TfmTerminassistentDlg() = default;

// Sonstiges alone needs no participant. The patient is read from the data set, so one assigned in
// the running edit already counts.
bool TfmTerminassistentDlg::needsParticipant() const
{
    return PatientenID() < 1 &&
           (cbxDiagnose->isChecked() || cbxTherapie->isChecked() || cbxRechnung->isChecked());
}

void TfmTerminassistentDlg::ok()
{
    // Gives the user a chance to assign a participant before saving. The save follows in either
    // case, so a missing participant does not block it.
    if (needsParticipant())
        Yeno::SendMessage(this, WM_ASSISTANCE, 1, 1);
    // A refused save keeps the dialog open with everything typed.
    if (!PostPending())
        return;
    SetModalResult(mrOk);
}

void TfmTerminassistentDlg::cancel()
{
    // The edit is dropped before the dialog ends, so no pending input is left for a later save to
    // pick up.
    CancelPending();
    SetModalResult(mrCancel);
}

// Called from AssignParticipant when the row vanished under the open chooser. There is nothing
// left to edit, so the dialog ends as if cancelled.
void TfmTerminassistentDlg::AppointmentGone()
{
    SetModalResult(mrCancel);
}

int TfmTerminassistentDlg::GetAssistanceID(TMessage& message)
{
    // Matches the values 1 and 1 that ok sends, and tests the condition again, so the hint is
    // given only while a participant is still needed.
    if ((message.WParam & 0xFF) == 1 && message.LParam == 1 && needsParticipant())
        return kAssistanceParticipant;
    return 0;
}

void TfmTerminassistentDlg::CarryOutHint(int hint)
{
    // Leads to the same choice as the button beside the participant field, and the assignment
    // becomes part of the edit that is then saved.
    if (hint == kAssistanceParticipant)
        AssignParticipant();
}

bool TfmTerminassistentDlg::ApplyDisplaySize(const TBilderModule& images, double magnification)
{
    PlaceDialogButtons(pnlButtons, pnlButtonPanel, {btnHilfe, btnAbbrechen, btnOk}, &images);
    return TfmTerminassistent::ApplyDisplaySize(images, magnification);
}

int TfmTerminassistentDlg::Execute(int einzelterminId, QWidget* opener, int rhythmus)
{
    std::unique_ptr<TfmTerminassistentDlg> dialog(CreateForm<TfmTerminassistentDlg>());
    // A value of 0 or less keeps the rhythm the constructor took from the main window.
    if (rhythmus > 0)
        dialog->SetRhythmus(rhythmus);
    dialog->ShowAppointment(einzelterminId);
    // Covers a row that no longer exists as well as a failed opening, since the ID is 0 in both
    // cases. The test comes before the dialog is shown.
    if (dialog->EinzelterminID() != einzelterminId) {
        Yeno::ShowErrorBox(QStringLiteral("Der Termin ist nicht mehr vorhanden."));
        return mrCancel;
    }
    Yeno::PlaceAbove(dialog.get(), opener);
    dialog->raise();
    return dialog->ShowModal();
}

// The appointment is stored first and then opened by its ID, so the dialog works on an existing
// row just as in Execute. The return value is the new ID, or 0 when nothing was inserted.
int TfmTerminassistentDlg::ExecuteNew(const QDateTime& begin, QWidget* opener, int rhythmus)
{
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    if (!module)
        return 0;
    const QSqlDatabase db = module->ADOCYenoDaten().Database();
    const int r = TCalendarOptions::Checked(rhythmus > 0 ? rhythmus : defaultRhythmus(), 8).Rhythmus;
    // One slot long: 4 slots an hour give 900 seconds. The addition carries the date, so a begin
    // at 23:45 ends at 00:00 of the next day, and the end date is passed on accordingly.
    const QDateTime end = begin.addSecs(3600 / r);
    int id = 0;
    // An insertion without an error can still return no ID, so both are tested before a dialog is
    // made for it.
    if (!Yeno::RunUserAction([&] {
            id = Yeno::Appointments::Insert(
                db,
                {FromDate(begin.date()), FromTime(begin.time()), FromDate(end.date()), FromTime(end.time())},
                Yeno::Appointments::Terminfarbe());
        }) ||
        id <= 0)
        return 0;
    std::unique_ptr<TfmTerminassistentDlg> dialog(CreateForm<TfmTerminassistentDlg>());
    dialog->SetRhythmus(r);
    dialog->ShowAppointment(id);
    Yeno::PlaceAbove(dialog.get(), opener);
    dialog->raise();
    dialog->ShowModal();
    // Made at the slot, the appointment stays whether its details were saved or dropped: the
    // other windows learn of it once.
    if (TSharedQueries* queries = sharedQueries())
        queries->SetEinzelterminData(id, dialog->FEinzelterminData);
    dialog->BroadcastMessage(WM_FORMCOMMAND, FormCommand(mkAppointment, fcInserted),
                             reinterpret_cast<qintptr>(&dialog->FEinzelterminData), false);
    return id;
}
