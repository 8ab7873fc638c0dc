/*
 * Edits the master data of one patient at a time. A data set over the patients feeds bound
 * controls on four tab pages, while birth date and sex have plain controls that are loaded and
 * written by hand. Edits pass through the data set's events: a post is checked first, then
 * announced to the other windows with the shared record FPatientenData, which therefore has to be
 * filled before it is sent. FPatientenID holds the patient the window stands on and is what the
 * host window is told. Moving to another patient or closing first goes through PostPending.
 */
#include "patients/patientendaten.h"

#include "data/adodatenmodule.h"
#include "data/dmyenooptions.h"
#include "data/sharedqueries.h"
#include "output/mail.h"
#include "output/messagedialog.h"
#include "patients/patientrecords.h"
#include "platform/clock.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/datasource.h"
#include "platform/datetimecodec.h"
#include "platform/formats.h"
#include "platformwidgets/dbcontrols.h"
#include "platformwidgets/dbnavigator.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/tabpages.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <cmath>

namespace {

// The tab panels are designed at 370 x 268 pixels; the form scales every control from its
// place there (SetAutoAlign), widths with the panel and heights with the display size.
constexpr int kPageWidth = 370;
constexpr int kPageHeight = 268;
constexpr int kLabelLeft = 8;
constexpr int kControlLeft = 96;
// What is left of the panel between the label column and a margin of 8 at the right: 370 - 96 - 8
// = 266.
constexpr int kControlWidth = kPageWidth - kControlLeft - 8;
constexpr int kRowHeight = 21;

// Tool bar pictures in the image module's action images.
constexpr int kWordImage = 11;
constexpr int kMailImage = 13;

// Places labelled controls row by row at their design positions.
class TDesignPage {
public:
    // The pitch is the distance from one row's top to the next. It has to exceed kRowHeight (21),
    // or the rows would overlap.
    TDesignPage(QWidget* page, int pitch) : FPage(page), FPitch(pitch) {}
    int Top() const { return FTop; }
    void Add(const QString& label, const QString& name, QWidget* control)
    {
        addLabel(label, name, control);
        control->setGeometry(kControlLeft, FTop, kControlWidth, kRowHeight);
        FTop += FPitch;
    }
    // A label for controls the caller places on the current row.
    void Label(const QString& label, const QString& name, QWidget* buddy)
    {
        // Moves on to the next row at once, so the caller has to read Top() for its own controls
        // before calling this.
        addLabel(label, name, buddy);
        FTop += FPitch;
    }
    // A heading takes a whole row of its own and has no buddy, so it leads to no control.
    void Heading(const QString& text, const QString& name)
    {
        auto* heading = new QLabel(text, FPage);
        heading->setObjectName(name);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->move(kLabelLeft, FTop + 3);
        FTop += FPitch;
    }
    // A control that takes the rest of the panel's height.
    void Rest(const QString& label, const QString& name, QWidget* control)
    {
        addLabel(label, name, control);
        // The height runs from the current row to 4 pixels above the lower edge: with FTop at 148
        // it is 268 - 4 - 148 = 116.
        control->setGeometry(kControlLeft, FTop, kControlWidth, kPageHeight - 4 - FTop);
        // Nothing can follow on this page: a further row would start at the panel's lower edge and
        // lie outside it.
        FTop = kPageHeight;
    }

private:
    void addLabel(const QString& text, const QString& name, QWidget* buddy)
    {
        auto* caption = new QLabel(text, FPage);
        caption->setObjectName(name);
        // The buddy gives the ampersand in the caption its use: Alt with that letter moves the
        // focus to the control.
        caption->setBuddy(buddy);
        caption->move(kLabelLeft, FTop + 3);
    }
    QWidget* FPage;
    int FPitch;
    int FTop = 4;
};

// Returns a page without a parent, which the constructor then hands to the tab pages. It has its
// design size from the start, matching the coordinates at which the builders place the controls.
QWidget* newPage(const char* name)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    page->resize(kPageWidth, kPageHeight);
    return page;
}

// A birth date in the user's short format with the full year: two digits would turn 1920 into
// 2020 when the text is read back.
QString birthDateText(const QDate& date)
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // The test keeps a format that already has four digits intact. "dd.MM.yy" becomes
    // "dd.MM.yyyy", but replacing in "dd.MM.yyyy" would double both pairs to "yyyyyyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return QLocale().toString(date, format);
}

} // namespace

// The order matters: the data set and its source come first because the page builders bind
// controls to dsPatienten, and the event handlers come last because they use the finished labels,
// buttons and edits. The data set is not opened here; FormCreate does that once the pages are set
// up for scaling.
TfmPatientendaten::TfmPatientendaten(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel)
    : TDockForm(owner, dockHost, controlPanel)
{
    setObjectName(QStringLiteral("fmPatientendaten"));
    setWindowTitle(QStringLiteral("Patientendaten"));

    Patienten = new TDataSet(this);
    Patienten->setObjectName(QStringLiteral("Patienten"));
    Yeno::Patients::SetAllPatientsOf(*Patienten);
    dsPatienten = new TDataSource(this, Patienten);
    dsPatienten->setObjectName(QStringLiteral("dsPatienten"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TToolBarParts bar = BuildToolBar(this, QStringLiteral("Patientendaten"), QStringLiteral("Patientendaten"),
                                     {{TToolBarEntry::tkButton, QStringLiteral("tbtnWord"),
                                       QStringLiteral("Mit MS Word veröffentlichen"), kWordImage},
                                      {TToolBarEntry::tkButton, QStringLiteral("tbtnEMail"),
                                       QStringLiteral("Mit e-mail veröffentlichen"), kMailImage}});
    tbtnWord = bar.Button<TLinkedButton>(0);
    tbtnEMail = bar.Button<TLinkedButton>(1);
    // Documents from Word templates come with the document module; until then the button
    // stays off rather than pretending.
    tbtnWord->setEnabled(false);
    // Off until a record with a mail address is shown; dataChanged switches it from then on.
    tbtnEMail->setEnabled(false);
    connect(tbtnEMail, &QToolButton::clicked, this,
            [this] { Yeno::RunUserAction([this] { PublishMail(); }); });
    // Saving and deleting take the window's own ways: the conflict question and the deletion
    // of everything that belongs to the patient.
    TRecordBarSetup setup;
    setup.Name = QStringLiteral("Patienten");
    setup.Source = dsPatienten;
    setup.Hints = {QStringLiteral("|Erster Patient"),
                   QStringLiteral("|Vorheriger Patient"),
                   QStringLiteral("|Nächster Patient"),
                   QStringLiteral("|Letzter Patient"),
                   QStringLiteral("|Patient einfügen"),
                   QStringLiteral("|Patient löschen"),
                   QString(),
                   QStringLiteral("|Bearbeiteten Patienten speichern"),
                   QStringLiteral("|Bearbeitung des Patienten abbrechen")};
    setup.CounterTip = QStringLiteral("Anzahl der Patienten");
    setup.StatusTip = QStringLiteral("Status des Patienten");
    setup.Post = [this] { PostPending(); };
    setup.Delete = [this] { DeletePatient(); };
    // Reports the row reached with the navigator to the host, so that its tree can follow. The id
    // sent is the one dataChanged keeps in FPatientenID.
    setup.Moved = [this] {
        Yeno::SendMessage(this, WM_HOSTCOMMAND, FormCommand(mkPatientID, fcShowRecord), FPatientenID);
    };
    const TRecordBarParts record = BuildRecordBar(bar, setup);
    lblAnzahl = record.Counter;
    lblStatus = record.Status;
    nvPatienten = record.Navigator;
    layout->addWidget(bar.Host);

    auto* pages = new TTabPages(this, QStringLiteral("pnlRegister"));
    pages->OnActivated = [this](int) { RealignContainerControls(); };
    pnlRegister = pages->Stack();
    // The order of the pages has to match the captions given to AddTabs below and the tab numbers
    // FormCreate registers for searching, since they are paired by position.
    pages->AddPage(buildAddressPage());
    pages->AddPage(buildContactPage());
    pages->AddPage(buildInsurancePage());
    pages->AddPage(buildOtherPage());
    // In a small window the pages scroll rather than hide their last fields.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("sbxRegister"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The stack grows with the window, and scroll bars appear once the window falls below the
    // minimum size that applyDisplaySize sets on the stack.
    scroller->setWidgetResizable(true);
    scroller->setWidget(pnlRegister);
    layout->addWidget(scroller, 1);
    tbsRegister = pages->AddTabs(QStringLiteral("tbsRegister"), QString(),
                                 {QStringLiteral("Anschrift"), QStringLiteral("Kontakt"),
                                  QStringLiteral("Krankenkasse"), QStringLiteral("Sonstiges")});
    tbsRegister->setToolTip(QStringLiteral("Register zu Patientendaten"));
    // The master data keep the tab set's full look.
    tbsRegister->setDrawBase(true);
    tbsRegister->setExpanding(true);
    layout->addWidget(tbsRegister);

    dsPatienten->OnDataChange = [this](TField* field) { dataChanged(field); };
    dsPatienten->OnStateChange = [this] {
        lblStatus->setText(RecordStatus(*Patienten, QStringLiteral("Neuer Patient")));
    };
    // A post runs in two halves: beforePost checks the record and prepares the announcement,
    // afterPost sends it when the record is stored. An abort in the first half means that nothing
    // is announced.
    Patienten->BeforePost = [this](TDataSet&) { beforePost(); };
    Patienten->AfterPost = [this](TDataSet&) { afterPost(); };
    // The birth date and the sex are not bound to their fields, so they have to be loaded by hand
    // whenever the current row changes.
    Patienten->AfterScroll = [this](TDataSet&) { showRecordExtras(); };
    Patienten->AfterInsert = [this](TDataSet&) { showRecordExtras(); };
    // The trees have already been given the name as it was typed. After a cancel they need the
    // stored name again, so the record is filled from the fields anew and sent out once more.
    Patienten->AfterCancel = [this](TDataSet&) {
        showRecordExtras();
        fillPatientenData();
        broadcast(FormCommand(mkPatient, fcShowRecord));
    };
    connect(Patienten, &TDataSet::DataSetChanged, this, [this] { updateCounter(); });
}

// Saving comes first, while the data set and its controls are still connected. The source's
// callbacks are then cleared because they use members of this object, which no longer exist when
// the base class deletes the child objects.
TfmPatientendaten::~TfmPatientendaten()
{
    // Freed without a close (its host or the program ends it): what was typed is kept.
    saveOnDestruction();
    // The data set goes with the window's children; its last announcements find no window.
    dsPatienten->OnDataChange = {};
    dsPatienten->OnStateChange = {};
    dsPatienten->SetDataSet(nullptr);
}

// Makes an edit bound to one field and enters it in FControls under the field's name. The object
// name is derived from it too: "Vorname" gives "edtVorname".
QLineEdit* TfmPatientendaten::edit(QWidget* parent, const QString& field, const QString& hint)
{
    auto* control = new TDBEdit(parent);
    control->setObjectName(QStringLiteral("edt") + field);
    control->SetDataSource(dsPatienten);
    control->SetDataField(field);
    if (!hint.isEmpty())
        control->setToolTip(hint);
    FControls.insert(field, control);
    // textEdited comes from the user's typing and not from setText, so loading another record into
    // the controls does not start a broadcast.
    if (field == QLatin1String("Vorname") || field == QLatin1String("Nachname"))
        connect(control, &QLineEdit::textEdited, this, [this] { typedName(); });
    return control;
}

// The trees show the name as it is typed, before it reaches the field.
void TfmPatientendaten::typedName()
{
    // Filling from the fields first supplies the id and the picture. The two names are then
    // replaced by the text in the edits, because the fields still hold the old values while the
    // user types.
    fillPatientenData();
    FPatientenData.Vorname = static_cast<QLineEdit*>(FieldControl(QStringLiteral("Vorname")))->text();
    FPatientenData.Nachname = static_cast<QLineEdit*>(FieldControl(QStringLiteral("Nachname")))->text();
    broadcast(FormCommand(mkPatient, fcShowRecord));
    // The caption reads the same two edits, so a floating window follows the typing as well.
    UpdateCaption();
}

TDBComboBox* TfmPatientendaten::combo(QWidget* parent, const QString& field, const QString& option,
                                      const QString& hint)
{
    auto* control = new TDBComboBox(parent);
    control->setObjectName(QStringLiteral("cbx") + field);
    control->SetDataSource(dsPatienten);
    control->SetDataField(field);
    if (!hint.isEmpty())
        control->setToolTip(hint);
    // One suggestion per line of the option, read once.
    if (TdmYenoOptions* options = TdmYenoOptions::Instance()) {
        QStringList lines;
        options->ReadOption(lines, option);
        // Empty lines in the option would otherwise show up as blank suggestions.
        lines.removeAll(QString());
        control->addItems(lines);
    }
    FControls.insert(field, control);
    return control;
}

// Twelve rows have to fit, hence the tighter pitch of 22: the last row starts at 4 + 11 * 22 = 246
// and ends at 267, just inside the panel's 268. Another row would need a smaller pitch or a higher
// panel.
QWidget* TfmPatientendaten::buildAddressPage()
{
    QWidget* page = newPage("pnlAnschrift");
    TDesignPage grid(page, 22);
    rbMaennlich = new QRadioButton(QStringLiteral("&männlich"), page);
    rbMaennlich->setObjectName(QStringLiteral("rbMaennlich"));
    rbWeiblich = new QRadioButton(QStringLiteral("&weiblich"), page);
    rbWeiblich->setObjectName(QStringLiteral("rbWeiblich"));
    // Both may be unchecked: the sex is not always recorded.
    for (QRadioButton* b : {rbMaennlich, rbWeiblich})
        b->setAutoExclusive(false);
    rbMaennlich->setGeometry(kControlLeft, grid.Top(), 90, kRowHeight);
    rbWeiblich->setGeometry(kControlLeft + 96, grid.Top(), 90, kRowHeight);
    // clicked is raised by the user and not by setChecked, so showing a record does not write the
    // sex back into it.
    connect(rbMaennlich, &QRadioButton::clicked, this, [this] { genderClicked(0); });
    connect(rbWeiblich, &QRadioButton::clicked, this, [this] { genderClicked(1); });
    grid.Label(QStringLiteral("Ge&schlecht:"), QStringLiteral("laGeschlecht"), rbMaennlich);
    // The first button stands for the pair wherever the field's control is looked up, just as it
    // carries the lock for both.
    FControls.insert(QStringLiteral("Geschlecht"), rbMaennlich);
    grid.Add(QStringLiteral("An&rede:"), QStringLiteral("laAnrede"),
             combo(page, QStringLiteral("Anrede"), QStringLiteral("PatientendatenAnrede"),
                   QStringLiteral("Anrede des Patienten")));
    grid.Add(QStringLiteral("&Vorname:"), QStringLiteral("laVorname"),
             edit(page, QStringLiteral("Vorname"), QStringLiteral("Vorname des Patienten")));
    grid.Add(QStringLiteral("&Zweitname:"), QStringLiteral("laZweitname"),
             edit(page, QStringLiteral("Zweitname"), QStringLiteral("Zweitname des Patienten")));
    grid.Add(QStringLiteral("&Nachname:"), QStringLiteral("laNachname"),
             edit(page, QStringLiteral("Nachname"), QStringLiteral("Nachname des Patienten")));

    edtGeburtsdatum = new QLineEdit(page);
    edtGeburtsdatum->setObjectName(QStringLiteral("edtGeburtsdatum"));
    edtGeburtsdatum->setToolTip(QStringLiteral("Geburtsdatum des Patienten"));
    // The text is judged in two steps: while typing it is written or marked without a message, and
    // a message box can appear when Return is pressed or the focus leaves.
    connect(edtGeburtsdatum, &QLineEdit::textEdited, this,
            [this](const QString& text) { birthDateEdited(text); });
    connect(edtGeburtsdatum, &QLineEdit::editingFinished, this, [this] { birthDateFinished(); });
    dtpGeburtsdatum = new QToolButton(page);
    dtpGeburtsdatum->setObjectName(QStringLiteral("dtpGeburtsdatum"));
    dtpGeburtsdatum->setToolTip(QStringLiteral("Geburtsdatum des Patienten"));
    dtpGeburtsdatum->setText(QStringLiteral("▾"));
    dtpGeburtsdatum->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(dtpGeburtsdatum);
    calGeburtsdatum = new QCalendarWidget(menu);
    calGeburtsdatum->setObjectName(QStringLiteral("calGeburtsdatum"));
    calGeburtsdatum->setMinimumDate(QDate(1900, 1, 1));
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(calGeburtsdatum);
    menu->addAction(action);
    dtpGeburtsdatum->setMenu(menu);
    // The upper limit is set at each opening, so it stays right when the program runs past
    // midnight. The record goes into edit here because pickedDate accepts a date only while
    // editing or inserting; if the edit cannot begin, the pick has no effect.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        calGeburtsdatum->setMaximumDate(Yeno::Clock::Today());
        if (dsPatienten->State() == TDataSetState::dsBrowse)
            Yeno::RunUserAction([this] { Patienten->Edit(); });
    });
    // A click inside the embedded calendar does not close the menu by itself, so it is closed here
    // before the date is taken over.
    connect(calGeburtsdatum, &QCalendarWidget::clicked, this, [this, menu](const QDate& date) {
        menu->close();
        pickedDate(date);
    });
    // Edit and button share the width of one control: the edit runs from 96 to 340, the button
    // from 342 to 362, which leaves a gap of 2. Both are placed before Label moves on to the next
    // row.
    edtGeburtsdatum->setGeometry(kControlLeft, grid.Top(), kControlWidth - 22, kRowHeight);
    dtpGeburtsdatum->setGeometry(kControlLeft + kControlWidth - 20, grid.Top(), 20, kRowHeight);
    grid.Label(QStringLiteral("Geb.-da&t.:"), QStringLiteral("laGeburtsdatum"), edtGeburtsdatum);
    FControls.insert(QStringLiteral("Geburtsdatum"), edtGeburtsdatum);

    grid.Add(QStringLiteral("&Strasse:"), QStringLiteral("laStrasse"), edit(page, QStringLiteral("Strasse")));
    grid.Add(QStringLiteral("&Adresszusatz:"), QStringLiteral("laAdresszusatz"),
             edit(page, QStringLiteral("Adresszusatz")));
    grid.Add(QStringLiteral("PL&Z:"), QStringLiteral("laPostleitzahl"),
             edit(page, QStringLiteral("Postleitzahl")));
    grid.Add(QStringLiteral("&Wohnort:"), QStringLiteral("laWohnort"), edit(page, QStringLiteral("Wohnort")));
    grid.Add(QStringLiteral("&Bundesland:"), QStringLiteral("laBundesland"),
             edit(page, QStringLiteral("Bundesland")));
    grid.Add(QStringLiteral("&Land:"), QStringLiteral("laLand"), edit(page, QStringLiteral("Land")));
    return page;
}

// The two headings count as rows, so there are nine in all, and at a pitch of 24 they end at 4 + 9
// * 24 = 220.
QWidget* TfmPatientendaten::buildContactPage()
{
    QWidget* page = newPage("pnlKontakt");
    TDesignPage grid(page, 24);
    grid.Heading(QStringLiteral("Telefon:"), QStringLiteral("laTelefon"));
    grid.Add(QStringLiteral("&Privat:"), QStringLiteral("laTelefonPrivat"),
             edit(page, QStringLiteral("TelefonPrivat")));
    grid.Add(QStringLiteral("&Geschäftlich:"), QStringLiteral("laTelefonGeschaeftlich"),
             edit(page, QStringLiteral("TelefonGeschaeftlich")));
    grid.Add(QStringLiteral("&Mobil:"), QStringLiteral("laTelefonMobil"),
             edit(page, QStringLiteral("TelefonMobil")));
    grid.Heading(QStringLiteral("Telefax:"), QStringLiteral("laTelefax"));
    grid.Add(QStringLiteral("P&rivat:"), QStringLiteral("laTelefaxPrivat"),
             edit(page, QStringLiteral("TelefaxPrivat")));
    grid.Add(QStringLiteral("G&eschäftlich:"), QStringLiteral("laTelefaxGeschaeftlich"),
             edit(page, QStringLiteral("TelefaxGeschaeftlich")));
    grid.Add(QStringLiteral("&e-mail:"), QStringLiteral("laemailAdresse"),
             edit(page, QStringLiteral("emailAdresse")));
    grid.Add(QStringLiteral("&Briefanrede:"), QStringLiteral("laBriefanrede"),
             edit(page, QStringLiteral("Briefanrede")));
    return page;
}

QWidget* TfmPatientendaten::buildInsurancePage()
{
    QWidget* page = newPage("pnlKrankenkasse");
    TDesignPage grid(page, 24);
    grid.Add(QStringLiteral("&Krankenkasse:"), QStringLiteral("laKrankenkasse"),
             combo(page, QStringLiteral("Krankenkasse"), QStringLiteral("Krankenkasse")));
    grid.Add(QStringLiteral("Versicherungs&nummer:"), QStringLiteral("laKrankenkasseVersNr"),
             edit(page, QStringLiteral("KrankenkasseVersNr")));
    grid.Add(QStringLiteral("&Versicherungsgruppe:"), QStringLiteral("laKrankenkasseVersGruppe"),
             combo(page, QStringLiteral("KrankenkasseVersGruppe"), QStringLiteral("Versicherungsgruppe")));
    grid.Add(QStringLiteral("&1. Textfeld:"), QStringLiteral("laKrankenkasseTextfeld1"),
             combo(page, QStringLiteral("KrankenkasseTextfeld1"),
                   QStringLiteral("PatientendatenKrankenkasseTextfeld1")));
    grid.Add(QStringLiteral("&2. Textfeld:"), QStringLiteral("laKrankenkasseTextfeld2"),
             combo(page, QStringLiteral("KrankenkasseTextfeld2"),
                   QStringLiteral("PatientendatenKrankenkasseTextfeld2")));
    grid.Add(QStringLiteral("&Abrechnungsfaktor:"), QStringLiteral("laAbrechnungsfaktor"),
             edit(page, QStringLiteral("Abrechnungsfaktor")));
    // Neither edit() nor combo() makes a memo, so the binding and the entry in FControls are done
    // here. Six rows lie above, so the memo starts at 4 + 6 * 24 = 148.
    auto* notes = new TDBMemo(page);
    notes->setObjectName(QStringLiteral("mmoKrankenkasseNotizen"));
    notes->SetDataSource(dsPatienten);
    notes->SetDataField(QStringLiteral("KrankenkasseNotizen"));
    FControls.insert(QStringLiteral("KrankenkasseNotizen"), notes);
    grid.Rest(QStringLiteral("N&otizen:"), QStringLiteral("laKrankenkasseNotizen"), notes);
    return page;
}

QWidget* TfmPatientendaten::buildOtherPage()
{
    QWidget* page = newPage("pnlSonstiges");
    TDesignPage grid(page, 24);
    // Field, label and option share the running number: for 2, the field SonstigesTextfeld2 takes
    // its suggestions from the option PatientendatenSonstigesTextfeld2. After the four rows the
    // memo starts at 100 and is 164 high.
    for (int i = 1; i <= 4; ++i)
        grid.Add(QStringLiteral("&%1. Textfeld:").arg(i), QStringLiteral("laSonstigesTextfeld%1").arg(i),
                 combo(page, QStringLiteral("SonstigesTextfeld%1").arg(i),
                       QStringLiteral("PatientendatenSonstigesTextfeld%1").arg(i)));
    auto* notes = new TDBMemo(page);
    notes->setObjectName(QStringLiteral("mmoSonstigesNotizen"));
    notes->SetDataSource(dsPatienten);
    notes->SetDataField(QStringLiteral("SonstigesNotizen"));
    FControls.insert(QStringLiteral("SonstigesNotizen"), notes);
    grid.Rest(QStringLiteral("N&otizen:"), QStringLiteral("laSonstigesNotizen"), notes);
    return page;
}

// Sets the pages up for scaling, registers the search items, then opens the data and applies the
// display size. The data set comes after the pages, so the first record meets controls that are
// ready.
void TfmPatientendaten::FormCreate()
{
    FParam = 0;
    FPatientenID = 0;
    for (int tab = 0; tab < pnlRegister->count(); ++tab) {
        QWidget* page = pnlRegister->widget(tab);
        // Designed in the window's 8-point font; the scaling enlarges it with the display size.
        for (QWidget* control : page->findChildren<QWidget*>()) {
            QFont font = control->font();
            font.setPointSize(8);
            control->setFont(font);
        }
        SetAutoAlign(kPageWidth, kPageHeight, page, true, false);
        // Lets eventFilter see when a page is resized or shown.
        page->installEventFilter(this);
    }
    // The text numbers belong to the tabs by position: tab 2, "Krankenkasse", gets 42. A fifth tab
    // needs a fifth number as well as a higher limit, or it cannot be found by the search.
    for (int tab = 0; tab < 4; ++tab)
        AddSearchItem(tbsRegister->tabText(tab), pnlRegister->widget(tab), QList<int>{4, 41, 42, 87}[tab],
                      tab, tbsRegister);
    // These fields are all on the address page, which is why the tab passed for them below is 0. A
    // field from another page would need its own tab number.
    const QList<std::pair<const char*, int>> items = {
        {"Vorname", 115}, {"Nachname", 64},    {"Geburtsdatum", 37}, {"Strasse", 95}, {"Postleitzahl", 77},
        {"Wohnort", 116}, {"Adresszusatz", 1}, {"Bundesland", 14},   {"Land", 44}};
    for (const auto& [field, text] : items)
        AddSearchItem(QString::fromLatin1(field), FieldControl(QString::fromLatin1(field)), text, 0,
                      tbsRegister);
    openDataSet();
    applyDisplaySize();
}

// Without the data module this returns a default connection object. That one is not open, so
// openDataSet stops there without an error.
QSqlDatabase TfmPatientendaten::database() const
{
    TADODatenModule* module = TADODatenModule::Instance();
    return module ? module->ADOCYenoDaten().Database() : QSqlDatabase();
}

// With no open connection the data set simply stays closed. ShowRecord and NewRecord call this
// again when they find it inactive, so a connection that is opened later is still taken up.
void TfmPatientendaten::openDataSet()
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        return;
    Patienten->SetDatabase(db);
    Yeno::RunUserAction([this] { Patienten->Open(); });
    showRecordExtras();
    updateCounter();
}

void TfmPatientendaten::updateCounter()
{
    lblAnzahl->setText(QString::number(Patienten->Active() ? Patienten->RecordCount() : 0));
}

// The filter just observes: the result is left to the base class, so a page's own handling of the
// event is not cut off here.
bool TfmPatientendaten::eventFilter(QObject* watched, QEvent* event)
{
    // A page resized or shown on its own (the other pages of the stack are sized while hidden).
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        watched->parent() == pnlRegister)
        RealignContainerControls();
    return TDockForm::eventFilter(watched, event);
}

// Loads the controls that are not bound to a field: birth date, calendar and sex. It also drops a
// birth date text that was marked as invalid, so it must run when the record's stored state is to
// be shown and not in the middle of typing.
void TfmPatientendaten::showRecordExtras()
{
    const bool open = Patienten->Active() && !Patienten->IsEmpty();
    const QVariant birth = open ? Patienten->FieldValue(QStringLiteral("Geburtsdatum")) : QVariant();
    {
        // birthDateEdited returns at once while this flag is set. The rollback restores it at the
        // end of the block, even if reading or formatting the date throws.
        const QScopedValueRollback<bool> showing(FShowingBirthDate, true);
        edtGeburtsdatum->setText(
            birth.isNull() ? QString() : birthDateText(Yeno::DateTimeCodec::ToDate(birth.toDouble())));
    }
    // The text now comes from the field again, so the mark, its colour and its hint go together. A
    // flag left standing would make beforePost refuse a record whose date is in order.
    FBirthDateInvalid = false;
    edtGeburtsdatum->setStyleSheet(QString());
    edtGeburtsdatum->setToolTip(QStringLiteral("Geburtsdatum des Patienten"));
    // With no birth date stored the calendar opens at today.
    calGeburtsdatum->setSelectedDate(birth.isNull() ? Yeno::Clock::Today()
                                                    : Yeno::DateTimeCodec::ToDate(birth.toDouble()));
    // One lock on the first button covers both, and genderClicked tests that same button.
    Lock(rbMaennlich);
    const QVariant gender =
        Patienten->Active() ? Patienten->FieldValue(QStringLiteral("Geschlecht")) : QVariant();
    // No open data set, no row or no recorded sex leaves both buttons off. Otherwise 0 checks the
    // first button and 1 the second.
    if (!Patienten->Active() || Patienten->IsEmpty() || gender.isNull()) {
        rbMaennlich->setChecked(false);
        rbWeiblich->setChecked(false);
    } else if (gender.toInt() == 0 || gender.toInt() == 1) {
        rbMaennlich->setChecked(gender.toInt() == 0);
        rbWeiblich->setChecked(gender.toInt() == 1);
    }
    Unlock(rbMaennlich);
}

void TfmPatientendaten::genderClicked(int value)
{
    if (Locked(rbMaennlich))
        return;
    Yeno::RunUserAction([this, value] {
        if (!Patienten->Active())
            Yeno::Abort();
        // A record already in edit or insert state takes the value directly; Edit is needed only
        // from the browse state.
        if (Patienten->State() == TDataSetState::dsBrowse)
            Patienten->Edit();
        Patienten->FieldByName(QStringLiteral("Geschlecht"))->SetAsInteger(value);
    });
    // Because the buttons do not exclude each other, a click on a checked one would switch it off,
    // and a click on the other would leave both on. Setting both from the value puts this right.
    rbMaennlich->setChecked(value == 0);
    rbWeiblich->setChecked(value == 1);
}

void TfmPatientendaten::birthDateEdited(const QString& text)
{
    if (FShowingBirthDate || !Patienten->Active())
        return;
    // When the record cannot be put into edit, nothing is checked or written.
    if (!Yeno::RunUserAction([this] {
            if (Patienten->State() == TDataSetState::dsBrowse)
                Patienten->Edit();
        }))
        return;
    QDate date;
    const Yeno::Patients::TBirthDateCheck check = Yeno::Patients::CheckBirthDate(text, &date);
    TField* field = Patienten->FieldByName(QStringLiteral("Geburtsdatum"));
    // A valid text is written as a date number and an emptied edit clears the field to null. The
    // two remaining results leave the field alone and set the flag below, which later stops the
    // post.
    if (check == Yeno::Patients::TBirthDateCheck::Valid)
        field->SetAsFloat(Yeno::DateTimeCodec::FromDate(date));
    else if (check == Yeno::Patients::TBirthDateCheck::Empty)
        field->Clear();
    // A text that is no birth date stays as typed, marked, and the stored date is kept.
    FBirthDateInvalid = check == Yeno::Patients::TBirthDateCheck::NotADate ||
                        check == Yeno::Patients::TBirthDateCheck::OutOfRange;
    // The colour shows that the text is not accepted, and the tooltip gives the reason for it
    // without interrupting the typing.
    edtGeburtsdatum->setStyleSheet(FBirthDateInvalid ? QStringLiteral("QLineEdit { background: #ffd8d8; }")
                                                     : QString());
    edtGeburtsdatum->setToolTip(FBirthDateInvalid ? Yeno::Patients::BirthDateMessage(check)
                                                  : QStringLiteral("Geburtsdatum des Patienten"));
}

void TfmPatientendaten::birthDateFinished()
{
    if (!FBirthDateInvalid)
        return;
    // The flag does not tell which of the two kinds of error it stands for, so the text is checked
    // again.
    const Yeno::Patients::TBirthDateCheck check = Yeno::Patients::CheckBirthDate(edtGeburtsdatum->text());
    // A date out of range is refused at once; a text that is no date yet stays marked.
    if (check == Yeno::Patients::TBirthDateCheck::OutOfRange)
        MessageDialog(Yeno::Patients::BirthDateMessage(check), TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
}

void TfmPatientendaten::pickedDate(const QDate& date)
{
    // The popup puts the record into edit when it opens. If that failed, the pick is dropped here.
    if (Patienten->State() != TDataSetState::dsEdit && Patienten->State() != TDataSetState::dsInsert)
        return;
    // The limits are those of the calendar, both ends included: 1 January 1900 and today are
    // accepted.
    if (date < QDate(1900, 1, 1) || date > Yeno::Clock::Today())
        return;
    Patienten->FieldByName(QStringLiteral("Geburtsdatum"))->SetAsFloat(Yeno::DateTimeCodec::FromDate(date));
    // The edit is not bound to the field, so it has to be told of the new date. This also removes
    // the mark of an invalid text typed before the pick.
    showRecordExtras();
}

void TfmPatientendaten::fillPatientenData()
{
    // The insert state counts as a row of its own, because a new patient in an otherwise empty
    // table has fields to read too.
    const bool row =
        Patienten->Active() && (!Patienten->IsEmpty() || Patienten->State() == TDataSetState::dsInsert);
    FPatientenData.PatientenID = row ? Patienten->FieldByName(QStringLiteral("PatientenID"))->AsInteger() : 0;
    FPatientenData.Vorname = row ? Patienten->FieldByName(QStringLiteral("Vorname"))->AsString() : QString();
    FPatientenData.Nachname =
        row ? Patienten->FieldByName(QStringLiteral("Nachname"))->AsString() : QString();
    const QVariant gender = row ? Patienten->FieldValue(QStringLiteral("Geschlecht")) : QVariant();
    // Turns the sex into a picture number: not recorded gives -1 + 3 = 2, the value 0 gives 3 and
    // 1 gives 4.
    FPatientenData.ImageIndex = (gender.isNull() ? -1 : gender.toInt()) + 3;
}

// Sends the address of the member FPatientenData, not a copy, and receivers cast it back as
// RecordDeleted does. The record therefore has to be filled before the call. While the window
// saves during its destruction FSilent keeps this quiet.
void TfmPatientendaten::broadcast(quintptr command)
{
    if (FSilent)
        return;
    BroadcastMessage(WM_FORMCOMMAND, command, reinterpret_cast<qintptr>(&FPatientenData), false);
}

// Called with the field that changed, or with null when the record as a whole did, as at the end
// of ShowRecord.
void TfmPatientendaten::dataChanged(TField* field)
{
    if (!Patienten->Active())
        return;
    // A new record has not been stored yet, so FPatientenID keeps the previous patient until
    // afterPost sets the new id.
    if (!Patienten->IsEmpty() && Patienten->State() != TDataSetState::dsInsert)
        FPatientenID = Patienten->FieldByName(QStringLiteral("PatientenID"))->AsInteger();
    tbtnEMail->setEnabled(
        !Patienten->IsEmpty() &&
        !Patienten->FieldByName(QStringLiteral("emailAdresse"))->AsString().trimmed().isEmpty());
    // The two names and the sex are what the broadcast record shows of a patient, the sex through
    // its picture. Changes to other fields need no message before the post.
    if (field &&
        (field->FieldName() == QLatin1String("Vorname") || field->FieldName() == QLatin1String("Nachname") ||
         field->FieldName() == QLatin1String("Geschlecht"))) {
        fillPatientenData();
        broadcast(FormCommand(mkPatient, fcShowRecord));
    }
    UpdateCaption();
}

// Checks surname, birth date and billing factor in that order; Abort ends the post at the first
// one that fails. With FSilent set no question may be asked, so a bad date or factor is dropped
// instead and the rest of the record is kept.
void TfmPatientendaten::beforePost()
{
    if (Patienten->FieldByName(QStringLiteral("Nachname"))->AsString().trimmed().isEmpty()) {
        // OK returns to the record so that the surname can be entered, anything else discards the
        // changes. In both cases the post must not go on, hence the Abort after it.
        if (MessageDialog(LoadText(33), TMsgDlgType::mtError, mbOKCancel) != mrOk)
            Patienten->Cancel();
        Yeno::Abort();
    }
    if (FBirthDateInvalid && FSilent) {
        // The stored birth date stays; the text typed was none.
        FBirthDateInvalid = false;
    } else if (FBirthDateInvalid) {
        MessageDialog(
            Yeno::Patients::BirthDateMessage(Yeno::Patients::CheckBirthDate(edtGeburtsdatum->text())),
            TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
        edtGeburtsdatum->setFocus();
        Yeno::Abort();
    }
    const QVariant factor = Patienten->FieldValue(QStringLiteral("Abrechnungsfaktor"));
    // Null and 0 pass; a negative factor alone is refused, or cleared in a silent save.
    if (!factor.isNull() && factor.toDouble() < 0 && FSilent) {
        Patienten->FieldByName(QStringLiteral("Abrechnungsfaktor"))->Clear();
    } else if (!factor.isNull() && factor.toDouble() < 0) {
        MessageDialog(QStringLiteral("Der Abrechnungsfaktor darf nicht negativ sein."), TMsgDlgType::mtError,
                      Btn(TMsgDlgBtn::mbOK));
        if (QWidget* control = FieldControl(QStringLiteral("Abrechnungsfaktor")))
            control->setFocus();
        Yeno::Abort();
    }
    // Comes after the checks, so the record for the broadcast holds what is really being stored.
    fillPatientenData();
    // Whether the patient is new has to be noted now: after the post the insert state is gone and
    // both cases would look alike. afterPost sends the command kept here.
    FParam = FormCommand(mkPatient, Patienten->State() == TDataSetState::dsInsert ? fcInserted : fcChanged);
}

void TfmPatientendaten::afterPost()
{
    // A new patient may have had no id before the post. It is read from the stored row now, so
    // that the receivers do not get 0.
    if (FPatientenData.PatientenID == 0)
        FPatientenData.PatientenID = Patienten->FieldByName(QStringLiteral("PatientenID"))->AsInteger();
    FPatientenID = FPatientenData.PatientenID;
    broadcast(FParam);
}

bool TfmPatientendaten::Editing() const
{
    return Patienten->Active() &&
           (Patienten->State() == TDataSetState::dsEdit || Patienten->State() == TDataSetState::dsInsert);
}

void TfmPatientendaten::saveOnDestruction()
{
    if (!Patienten->Active() ||
        (Patienten->State() != TDataSetState::dsEdit && Patienten->State() != TDataSetState::dsInsert))
        return;
    // No question can be asked any more, and the windows around are being freed, so nobody is
    // told either. A new record nobody typed into is dropped; one without a surname is kept
    // under a surname that says so, for the user to complete.
    FSilent = true;
    // Writing the last typed text into its field would otherwise run dataChanged, which works on
    // the caption and buttons of a window that is being freed.
    dsPatienten->OnDataChange = {};
    dsPatienten->OnStateChange = {};
    try {
        // Text typed into a control that still has the focus reaches its field first.
        Patienten->UpdateRecord();
        // An insert that was begun but not filled in would leave an empty patient behind, so it is
        // cancelled.
        if (Patienten->State() == TDataSetState::dsInsert && !Patienten->Modified()) {
            Patienten->Cancel();
            return;
        }
        TField* nachname = Patienten->FieldByName(QStringLiteral("Nachname"));
        if (nachname->AsString().trimmed().isEmpty())
            nachname->SetAsString(MissingSurname());
        // beforePost still runs here. The surname is filled by now and FSilent is set, so it
        // corrects the rest itself and reaches neither a dialog nor an Abort.
        Patienten->Post();
    } catch (const EYenoError&) {
        // Changed elsewhere since it was read, or the file refused it: the other save stands.
    }
}

QString TfmPatientendaten::MissingSurname()
{
    return QStringLiteral("(ohne Nachnamen)");
}

// Returns true when nothing was pending or the record has been stored. False has two meanings: the
// edit is still open, or the user chose to discard it after a conflict. Callers that need to know
// test the state as well, as ShowRecord and SaveBeforeClose do.
bool TfmPatientendaten::PostPending()
{
    if (!Patienten->Active() ||
        (Patienten->State() != TDataSetState::dsEdit && Patienten->State() != TDataSetState::dsInsert))
        return true;
    try {
        Patienten->Post();
        return Patienten->State() == TDataSetState::dsBrowse;
    } catch (const EAbort&) {
        // beforePost has already told the user why it stopped, so there is no second message.
        return false;
    } catch (const ERecordChangedError&) {
        // Someone else saved this patient since it was read: never overwrite that unasked.
        if (MessageDialog(QStringLiteral("Der Patient wurde inzwischen an einem anderen Arbeitsplatz oder in "
                                         "einem anderen Fenster geändert oder gelöscht.\n\nIhre Änderungen "
                                         "verwerfen und die gespeicherten Daten anzeigen?\n(Nein: Sie können "
                                         "Ihre Eingaben weiter bearbeiten.)"),
                          TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
            // The edit is dropped before the rows are read again, then the unbound controls are
            // loaded from the row as stored now.
            Patienten->Cancel();
            Yeno::RunUserAction([this] { Patienten->Refresh(); });
            showRecordExtras();
        }
        // Also after discarding, since nothing of the user's was saved; the data set is then no
        // longer in edit.
        return false;
    } catch (const EYenoError& error) {
        MessageDialog(error.Message(), TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
        return false;
    }
}

// Deletes the patient with the dependent records, after a question that names them. Data that rule
// out the deletion lead to a refusal instead of the question.
void TfmPatientendaten::DeletePatient()
{
    if (!Patienten->Active())
        return;
    if (Patienten->State() == TDataSetState::dsInsert) {
        // A new patient is not stored yet, so cancelling the insert is the whole deletion and no
        // question is needed.
        Patienten->Cancel();
        return;
    }
    if (Patienten->IsEmpty())
        return;
    const int id = Patienten->FieldByName(QStringLiteral("PatientenID"))->AsInteger();
    const QSqlDatabase db = database();
    Yeno::Patients::TPatientDeletion deletion;
    deletion.Found = Yeno::Patients::PatientDependents(db, id);
    deletion.Message = Yeno::Patients::DeletionQuestion(deletion.Found);
    if (const QString refusal = Yeno::Patients::DeletionRefusal(deletion.Found); !refusal.isEmpty()) {
        MessageDialog(refusal, TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
        return;
    }
    // Asked again as long as another workstation adds to the patient while the question is
    // open: nothing goes with the patient that the question did not name.
    do {
        if (MessageDialog(deletion.Message, TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
            return;
        // Pending edits are dropped once the user has agreed, not before, so that declining the
        // question leaves them in place.
        Patienten->Cancel();
        // The row is gone after the deletion, so the data for the message are collected
        // beforehand. The broadcast at the end uses this record and this command.
        fillPatientenData();
        FParam = FormCommand(mkPatient, fcDeleted);
        // What the question listed is passed along, so growth since then can be noticed. The
        // result replaces the old one, and with it a repeated question gets the new message and
        // the new list.
        deletion = Yeno::Patients::DeletePatient(db, id, deletion.Found, [this] { Patienten->Delete(); });
    } while (deletion.Outcome == Yeno::Patients::TPatientDeletion::Grown);
    if (deletion.Outcome != Yeno::Patients::TPatientDeletion::Deleted) {
        MessageDialog(deletion.Message, TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
        // Shows the patient as stored now (changed or deleted meanwhile), so the user decides
        // on what is there.
        Yeno::RunUserAction([this] { Patienten->Refresh(); });
        showRecordExtras();
        // Deleted elsewhere: the windows let it go as if deleted here.
        if (deletion.Outcome != Yeno::Patients::TPatientDeletion::Gone)
            return;
    }
    // The data set now stands on another row, or on none, which gives 0. Setting the id before the
    // broadcast means that it no longer names the deleted patient while the other windows react.
    FPatientenID =
        Patienten->IsEmpty() ? 0 : Patienten->FieldByName(QStringLiteral("PatientenID"))->AsInteger();
    // FPatientenData still describes the deleted patient here, whereas the message to the host
    // after it names the patient now shown.
    broadcast(FParam);
    Yeno::SendMessage(this, WM_HOSTCOMMAND, FormCommand(mkPatientID, fcShowRecord), FPatientenID);
}

// Opens a mail to the patient with subject and text from the options; patient fields are merged
// into the text but not into the subject.
void TfmPatientendaten::PublishMail()
{
    if (!Patienten->Active() || Patienten->IsEmpty())
        return;
    TdmYenoOptions* options = TdmYenoOptions::Instance();
    TADODatenModule* module = TADODatenModule::Instance();
    const QString subject =
        options ? options->Option(QStringLiteral("PatientendatenEMailBetreff"), QString()).toString()
                : QString();
    QString body =
        options ? options->Option(QStringLiteral("PatientendatenEMail"), QString()).toString() : QString();
    if (module) {
        // The merge writes into a separate string, so a failed merge leaves the text of the option
        // as it was.
        QString merged;
        if (TSharedQueries::Of(*module).MergeFields({Patienten}, {1}, body, {}, merged))
            body = merged;
    }
    // The mail module encodes the address, so spaces or quotes cannot add recipients.
    OpenMailTo(subject, body, Patienten->FieldByName(QStringLiteral("emailAdresse"))->AsString().trimmed());
}

// A docked window keeps its plain title. The title is built from the stored caption at each call,
// so names do not pile up, and it takes the name from the edits to show what is being typed.
void TfmPatientendaten::UpdateCaption()
{
    if (!Floating())
        return;
    const QString name =
        PatientDisplayName(static_cast<QLineEdit*>(FieldControl(QStringLiteral("Nachname")))->text(),
                           static_cast<QLineEdit*>(FieldControl(QStringLiteral("Vorname")))->text());
    setWindowTitle(name.isEmpty() ? StoredCaption() : StoredCaption() + QStringLiteral(": ") + name);
}

void TfmPatientendaten::RefreshData()
{
    Yeno::RunUserAction([this] {
        if (Patienten->Active())
            Patienten->Refresh();
    });
    // Called by hand so that the status text is written anew even if the refresh did not change
    // the state. The handler is set in the constructor and cleared no earlier than the window's
    // end, so it can be called here.
    dsPatienten->OnStateChange();
}

void TfmPatientendaten::DoNotify(TMessage& message)
{
    if (message.LParam == nfDisplay)
        applyDisplaySize();
}

void TfmPatientendaten::AfterDisplaySize(const TBilderModule& images, double magnification)
{
    TDockForm::AfterDisplaySize(images, magnification);
    applyDisplaySize();
}

// Runs at creation and again when the display size changes, so everything that depends on the
// magnification is set here in one place.
void TfmPatientendaten::applyDisplaySize()
{
    ApplyRecordBarSize({lblAnzahl, lblStatus, nvPatienten});
    // The pages never get smaller than their design: the controls would pass their edges.
    pnlRegister->setMinimumSize(TBilderModule::ScaledNow(kPageWidth), TBilderModule::ScaledNow(kPageHeight));
    tbtnWord->SetImageIndex(kWordImage);
    tbtnEMail->SetImageIndex(kMailImage);
}

void TfmPatientendaten::ShowRecord(TMessage& message)
{
    if (KeyOf(message.WParam) != (mkPatientID << 8))
        return;
    const int id = static_cast<int>(message.LParam);
    // The patient is already on show. This also ends the exchange when the host answers this
    // window's own message with the same id.
    if (id == FPatientenID && Patienten->Active())
        return;
    // PostPending also returns false when the user discarded the changes. The state is tested too,
    // so the jump is stopped only while an edit is really still open.
    if (!PostPending() &&
        (Patienten->State() == TDataSetState::dsEdit || Patienten->State() == TDataSetState::dsInsert)) {
        // The record stays for the user to complete; the host's tree goes back to it.
        Yeno::SendMessage(this, WM_HOSTCOMMAND, FormCommand(mkPatientID, fcShowRecord), FPatientenID);
        return;
    }
    // The controls are detached during the search, so they do not follow the steps of refreshing
    // and locating.
    dsPatienten->SetEnabled(false);
    Yeno::RunUserAction([this, id] {
        if (!Patienten->Active())
            openDataSet();
        // Another workstation may have added the patient since the rows were read.
        if (id > 0 && !Patienten->Locate(QStringLiteral("PatientenID"), id)) {
            Patienten->Refresh();
            // If the patient is missing even after a reread, the data set is closed. The window
            // then shows nothing, rather than the data of a different patient under the requested
            // id.
            if (!Patienten->Locate(QStringLiteral("PatientenID"), id))
                Patienten->Close();
        }
    });
    dsPatienten->SetEnabled(Patienten->Active());
    FPatientenID = id;
    // The source was off during the jump, so the unbound controls, the counter, the mail button
    // and the caption are brought up to date by direct calls.
    showRecordExtras();
    updateCounter();
    dataChanged(nullptr);
}

void TfmPatientendaten::NewRecord(TMessage& message)
{
    if (KeyOf(message.WParam) != (mkPatient << 8))
        return;
    Yeno::RunUserAction([this] {
        if (!Patienten->Active())
            openDataSet();
        // AfterInsert then empties the birth date and the sex. FPatientenID keeps the previous
        // patient until the new one is stored.
        Patienten->Append();
    });
}

void TfmPatientendaten::RecordChanged(TMessage& message)
{
    // If the pending edit concerns the same patient, the conflict comes up later, when PostPending
    // tries to save it.
    if (KeyOf(message.WParam) != (mkPatient << 8) || !Patienten->Active())
        return;
    // Another window saved a patient; a pending edit here stays as typed.
    if (Patienten->State() == TDataSetState::dsBrowse)
        Yeno::RunUserAction([this] { Patienten->Refresh(); });
}

void TfmPatientendaten::RecordDeleted(TMessage& message)
{
    if (KeyOf(message.WParam) != (mkPatient << 8) || !message.LParam)
        return;
    // The counterpart of broadcast: the parameter carries the address of the sender's record, so a
    // zero is turned away before the cast.
    const auto* data = reinterpret_cast<const TPatientenData*>(message.LParam);
    if (data->PatientenID == FPatientenID) {
        // The patient shown is gone, so an edit of it has nothing left to be saved to. Closing and
        // opening then reads the rows afresh, and the window takes the row it lands on.
        Patienten->Cancel();
        Yeno::RunUserAction([this] {
            Patienten->Close();
            Patienten->Open();
        });
        FPatientenID = Patienten->Active() && !Patienten->IsEmpty()
                           ? Patienten->FieldByName(QStringLiteral("PatientenID"))->AsInteger()
                           : 0;
        showRecordExtras();
        updateCounter();
        // The host's tree is told which patient took the place of the deleted one, or 0 if there
        // is none.
        Yeno::SendMessage(this, WM_HOSTCOMMAND, FormCommand(mkPatientID, fcShowRecord), FPatientenID);
    } else if (Patienten->Active() && Patienten->State() == TDataSetState::dsBrowse) {
        // Another patient was deleted. The rows are reread only in the browse state, so an edit in
        // progress is not lost.
        Yeno::RunUserAction([this] { Patienten->Refresh(); });
    }
}

// The second half lets the window close when the user gave up the changes after a conflict:
// PostPending returns false then, but nothing is pending any more.
bool TfmPatientendaten::SaveBeforeClose()
{
    return PostPending() ||
           (Patienten->State() != TDataSetState::dsEdit && Patienten->State() != TDataSetState::dsInsert);
}

void TfmPatientendaten::closeEvent(QCloseEvent* event)
{
    if (!SaveBeforeClose()) {
        // Ignoring the event keeps the window open with the typed input, so the user can complete
        // the record or cancel it.
        event->ignore();
        return;
    }
    TDockForm::closeEvent(event);
}
