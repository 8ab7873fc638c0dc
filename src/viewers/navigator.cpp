/*
 * Shows a panel of links into the program's work areas, either as a floating tool window or docked
 * in the main window. Static tables describe the links, and buildControls turns them into sections
 * in a theory and a practice column. Geometry is computed by hand: layoutPass fixes the widths,
 * the sections wrap their links, and the resulting heights travel back up to decide on scrolling.
 * A click is looked up again by object name in the tables and becomes messages to the main window
 * and the opened window. FHost and FFloatingGeometry carry the docking state, which FormCreate
 * restores and SavePlacement and writeHost store.
 */
#include "viewers/navigator.h"

#include "data/adodatenmodule.h"
#include "foundation/stdregistry.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platformwidgets/imagelist.h"
#include "shell/anwendung.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"
#include "shell/localization.h"
#include "shell/placement.h"
#include "shell/shellsettings.h"
#include "viewers/navigatorlayout.h"
#include "viewers/navigatorqueries.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QToolButton>
#include <cmath>

namespace {

// Set by the constructor and cleared by the destructor, so it is null while no navigator exists.
TfmNavigator* gInstance = nullptr;

// Object name of the dock site; an empty value means the navigator was floating. writeHost stores
// it and FormCreate compares it with the names of the main window's sites.
const TSettingValue<QString> HostSetting{QStringLiteral("Host"), QString()};

// Counted on both sides of a section: a section 200 wide has 196 left for picture, spacer and
// text.
constexpr int kSectionBorder = 2;
constexpr int kSpacerWidth = 7;
constexpr int kFormBorder = 5;

// Theory chapters, tutorial codes and calendar and accounting views the links ask for.
struct TLinkDef {
    // Becomes the object name of the link and is the key by which findLink gets back here, so it
    // must be unique across all six tables.
    const char* Name;
    const char* Caption;
    const char* Status;
    // Decides which branch of LabelClick handles the link, and disables the link in
    // UpdateLinkStates when no window of that class is registered.
    TWindowClass Class;
    // Typed like a message's LParam, since openWindow passes it on as one.
    qintptr Code; // chapter, tutorial code or view; 0 for none
};

const TLinkDef kTCMTheorie[] = {
    {"laTCMGrundlagen", "Grundlagen der TCM", "Öffnet die Abhandlung über die Grundlagen der TCM", wcTheorie,
     2},
    {"laAusserordentlicheGefaesse", "Außerordentliche Gefäße",
     "Öffnet die Abhandlung über die Außerordentlichen Gefäße", wcTheorie, 240},
    {"laGynaekologie", "chinesische Gynäkologie", "Öffnet die Abhandlung über chinesische Gynäkologie",
     wcTheorie, 301},
    {"laZungendiagnostik", "Zungendiagnostik", "Öffnet die Abhandlung über die Zungendiagnostik", wcTheorie,
     411},
};
const TLinkDef kTCMTutorial[] = {
    {"laTCMInformationen", "TCM-Informationen", "Öffnet die TCM-Informationen im TCM-Tutorial", wcTutorial,
     1},
    {"laPunktrecherche", "Punktrecherche", "Öffnet die Punktrecherche im TCM-Tutorial", wcTutorial, 3},
    {"laPunktinformationen", "Punktinformationen", "Öffnet die Punktinformationen im TCM-Tutorial",
     wcTutorial, 4},
    {"laAkupunkturtafeln", "Akupunkturtafeln", "Öffnet die Akupunkturtafeln im TCM-Tutorial", wcTutorial, 5},
    {"laTCMDiagnostik", "TCM-Diagnostik", "Öffnet den Symptom-Katalog mit TCM-Diagnostik im TCM-Tutorial",
     wcTutorial, 6},
};
// These entries share one window class and carry no code; LabelClick tells them apart by Name, so
// renaming one here needs the same change there.
const TLinkDef kPatientenakte[] = {
    {"laPatientAnlegen", "Patient anlegen", "Öffnet die Patientenakte zur Aufnahme eines neuen Patienten",
     wcPatienten, 0},
    {"laPatientenkartei", "Patientenkartei", "Öffnet die Patientenakte mit der Patientenkartei", wcPatienten,
     0},
    {"laNaechsteDiagnose", "nächste Diagnose", "Öffnet die Patientenakte mit dem nächsten Diagnosetermin",
     wcPatienten, 0},
    {"laNaechsteTherapie", "nächste Therapie", "Öffnet die Patientenakte mit dem nächsten Therapietermin",
     wcPatienten, 0},
};
const TLinkDef kTerminkalender[] = {
    {"laHeute", "Heute", "Öffnet den Terminkalender mit Ansicht Heute", wcTerminplanung, 1},
    {"la5TageWoche", "5-Tage-Woche", "Öffnet den Terminkalender mit Ansicht 5-Tage-Woche", wcTerminplanung,
     2},
    {"la7TageWoche", "7-Tage-Woche", "Öffnet den Terminkalender mit Ansicht 7-Tage-Woche", wcTerminplanung,
     3},
    {"laMonat", "Monat", "Öffnet den Terminkalender mit der Monatsansicht", wcTerminplanung, 4},
};
const TLinkDef kRechnungswesen[] = {
    {"laAusstehendeRechnungspositionen", "Ausstehende Rechnungspositionen",
     "Öffnet das Rechnungswesen mit Ansicht aller ausstehender Rechnungspositionen", wcRechnungswesen, 2},
    {"laOffeneRechnungen", "offene Rechnungen",
     "Öffnet das Rechnungswesen mit Ansicht aller offenen Rechnungen", wcRechnungswesen, 3},
    {"laAusgewaehltePatienten", "ausgewählte Patienten",
     "Öffnet das Rechnungswesen zu ausgewählten Patienten", wcRechnungswesen, 1},
};
// Besides the options, help and billing codes, the TCM windows a practitioner opens daily.
const TLinkDef kSonstiges[] = {
    {"laOptionen", "Optionen", "Öffnet die Optionen", wcOptionen, 0},
    {"laHilfe", "Yeno-Hilfe", "Öffnet die Yeno-Hilfe", wcHilfe, 0},
    {"laAbrechnungsziffern", "Abrechnungsziffern", "Öffnet das Menü Abrechnungsziffern", wcKostenarten, 0},
    {"laDiagnostik", "TCM-Diagnostik", "Öffnet die TCM-Diagnostik mit ihrem Symptom-Katalog", wcDiagnostik,
     0},
    {"laKataloge", "Kataloge", "Öffnet den Symptom-Katalog", wcKataloge, 0},
    {"laRecherche", "Punktrecherche", "Öffnet eine neue Punktrecherche", wcPunktrecherche, 0},
    {"laTafeln", "Akupunkturtafeln", "Öffnet die Akupunkturtafeln", wcAkupunkturtafeln, 0},
};

// Returns a pointer into the static tables, which stays valid for the whole run, or nullptr for an
// unknown name.
const TLinkDef* findLink(const QString& name)
{
    // Generic because the tables differ in length and so are distinct array types; taking them by
    // reference keeps the length for the range loop.
    const auto scan = [&name](const auto& table) -> const TLinkDef* {
        for (const TLinkDef& def : table)
            if (name == QLatin1String(def.Name))
                return &def;
        return nullptr;
    };
    // A new table has to be added to this list as well, otherwise its links appear but a click on
    // them finds no definition and does nothing.
    for (const TLinkDef* def : {scan(kTCMTheorie), scan(kTCMTutorial), scan(kPatientenakte),
                                scan(kTerminkalender), scan(kRechnungswesen), scan(kSonstiges)})
        if (def)
            return def;
    return nullptr;
}

// A size of zero or less keeps the default size of the font, as Qt accepts positive point sizes
// only.
QFont arialBold(int pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

} // namespace

// --- links

TNavigatorLink::TNavigatorLink(const QString& name, const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    // Without tracking, Qt delivers mouse moves only while a button is held, and hovering would
    // not mark the link.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    setFont(font);
    // Comes after setFont because it changes the underline of the font in place instead of
    // building a new one.
    applyStyle();
}

// The early return spares a restyle, and the repaint it brings, when the mark does not change.
void TNavigatorLink::SetMarked(bool marked)
{
    if (FMarked == marked)
        return;
    FMarked = marked;
    applyStyle();
}

// Starts from the current palette and font, so the point size set later by picturesAndTitleFonts
// survives marking. The disabled colour group is left alone, which lets a disabled link keep its
// greyed look.
void TNavigatorLink::applyStyle()
{
    QPalette p = palette();
    const QColor colour = FMarked ? QColor(0x80, 0x00, 0x80) : QColor(Qt::blue);
    p.setColor(QPalette::Active, QPalette::WindowText, colour);
    p.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    setPalette(p);
    QFont f = font();
    f.setUnderline(FMarked);
    setFont(f);
}

void TNavigatorLink::mouseMoveEvent(QMouseEvent* event)
{
    // Taken here: passed on, the items panel would take it for a move between the links.
    event->accept();
    if (isEnabled())
        Q_EMIT Hovered();
}

void TNavigatorLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The release must fall inside the link, so pressing and then dragging off it cancels the
    // click. Emitting comes last because the handler may close the navigator, and the link with
    // it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        Q_EMIT Clicked();
}

// A link that gets disabled loses its mark. SetMarked changes palette and font, which sends
// further change events here; the test for EnabledChange keeps those from recursing.
void TNavigatorLink::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        SetMarked(false);
}

// --- the window

struct TfmNavigator::TSection {
    // Suffix for the object names of the section's widgets, for example "pnlItems" + "TCMTheorie".
    QString Area;
    // This and the other widgets belong to their Qt parents; the struct merely points at them, so
    // deleting a section frees no widget.
    QWidget* Panel = nullptr;
    QWidget* ImagePanel = nullptr;
    QLabel* Image = nullptr;
    QWidget* Spacer = nullptr;
    QWidget* Description = nullptr;
    QWidget* TitlePanel = nullptr;
    QLabel* Title = nullptr;
    QWidget* Items = nullptr;
    QWidget* Text = nullptr;
    // Position in the application image list; -1 leaves the picture column empty, as in the
    // "Sonstiges" section.
    int ImageIndex = -1;
    QList<TNavigatorLink*> Links;
};

// Creates the controls but gives them no final size; scaling, stored placement and docking follow
// in FormCreate.
TfmNavigator::TfmNavigator(QWidget* owner) : THostForm(owner)
{
    setObjectName(QStringLiteral("fmNavigator"));
    setWindowTitle(QStringLiteral("Navigator"));
    setProperty("HelpContext", 321);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    gInstance = this;
    FDropTimer.setSingleShot(true);
    // moveEvent restarts this timer, so dropIfOverSite runs once the window has rested for 150 ms
    // and not during the drag.
    FDropTimer.setInterval(150);
    connect(&FDropTimer, &QTimer::timeout, this, &TfmNavigator::dropIfOverSite);
    buildControls();
    // Floating, it stays above the main window.
    if (auto* main = qobject_cast<QWidget*>(Yeno::MainWindow()); main && !owner)
        setParent(main, Qt::Tool);
}

TfmNavigator::~TfmNavigator()
{
    // Where the navigator was, for the next start; a settings file that cannot be written
    // must not end the program from here. At the program's end this class saves its own
    // placement, since the frame's destructor would only reach the frame's.
    try {
        if (Yeno::Terminating())
            SavePlacement();
        else
            writeHost();
    } catch (...) {
    }
    // Frees the structs alone, as their widgets go with the Qt parents. FSonstiges is in neither
    // list and needs its own delete.
    qDeleteAll(FTheorieSections);
    qDeleteAll(FPraxisSections);
    delete FSonstiges;
    // A navigator created later may already have taken over the pointer; that one must stay
    // registered.
    if (gInstance == this)
        gInstance = nullptr;
}

TfmNavigator* TfmNavigator::Instance()
{
    return gInstance;
}

// Builds the widget tree of one section: picture panel, spacer and description side by side, and
// title, items and text inside the description. Positions come later from layoutSection. The
// caller must store the result in one of the section lists or in FSonstiges, because the
// destructor frees the structs from there.
TfmNavigator::TSection& TfmNavigator::addSection(QWidget* column, const QString& area, const QString& title)
{
    auto* s = new TSection;
    s->Area = area;
    s->Panel = new QWidget(column);
    s->Panel->setObjectName(QStringLiteral("pnl") + area);
    s->ImagePanel = new QWidget(s->Panel);
    // This one panel has a name that differs from the common prefix; a lookup through Panel()
    // needs exactly this spelling.
    s->ImagePanel->setObjectName(area == QLatin1String("Rechnungswesen")
                                     ? QStringLiteral("pnlImagelRechnungswesen")
                                     : QStringLiteral("pnlImage") + area);
    s->Image = new QLabel(s->ImagePanel);
    s->Image->setObjectName(QStringLiteral("img") + area);
    s->Image->setAlignment(Qt::AlignCenter);
    s->Image->setAttribute(Qt::WA_TranslucentBackground);
    s->Spacer = new QWidget(s->Panel);
    s->Spacer->setObjectName(QStringLiteral("pnlSpace") + area);
    s->Description = new QWidget(s->Panel);
    s->Description->setObjectName(QStringLiteral("pnlDescription") + area);
    s->TitlePanel = new QWidget(s->Description);
    s->TitlePanel->setObjectName(QStringLiteral("pnlTitle") + area);
    // Theory titles are named with "laTitle", the others with "la": "TCMTheorie" gives
    // "laTitleTCMTheorie", "Terminkalender" gives "laTerminkalender".
    const bool theory = area.startsWith(QLatin1String("TCM"));
    s->Title = new QLabel(title, s->TitlePanel);
    s->Title->setObjectName(theory ? QStringLiteral("laTitle") + area : QStringLiteral("la") + area);
    s->Title->setTextFormat(Qt::PlainText);
    s->Title->setFont(arialBold(8));
    Yeno::SetHint(s->Title, QStringLiteral("|") + title);
    s->Items = new QWidget(s->Description);
    s->Items->setObjectName(QStringLiteral("pnlItems") + area);
    s->Items->setMouseTracking(true);
    // Mouse moves in the gaps between links reach this panel, and eventFilter uses them to take
    // the mark away. Tracking has to be on for moves without a pressed button.
    s->Items->installEventFilter(this);
    s->Text = new QWidget(s->Description);
    s->Text->setObjectName(QStringLiteral("pnlText") + area);
    s->Text->hide();
    return *s;
}

void TfmNavigator::addLink(TSection& section, const char* name, const char* caption, const char* status,
                           TWindowClass windowClass)
{
    // The panel becomes the parent, and the order of creation becomes the order in which
    // PanelResize places the links. Captions and status texts contain umlauts and are therefore
    // read as UTF-8, while the names are plain ASCII.
    auto* link = new TNavigatorLink(QLatin1String(name), QString::fromUtf8(caption), section.Items);
    link->WindowClass = windowClass;
    const QString text = QString::fromUtf8(status);
    // The chart link's hint is the status text alone, so it shows as a tool tip as well.
    Yeno::SetHint(link, qstrcmp(name, "laAkupunkturtafeln") == 0 ? text : QStringLiteral("|") + text);
    connect(link, &TNavigatorLink::Clicked, this, [this, link] { LabelClick(link); });
    connect(link, &TNavigatorLink::Hovered, this, [this, link] { markLink(link); });
    section.Links.append(link);
    // The same pointer goes into the section's list and into this flat list, which serves lookups,
    // fonts and enabling across all sections.
    FLinks.append(link);
}

// Creates everything once, in both the docked and the floating variant; dockStateLayout later
// shows or hides the parts that belong to one of them.
void TfmNavigator::buildControls()
{
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("sbxForm"));
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutPass sizes FForm itself, since the height depends on how the links wrap at a given
    // width; automatic resizing would work against that.
    FScroll->setWidgetResizable(false);
    FForm = new QWidget;
    FForm->setObjectName(QStringLiteral("pnlForm"));
    FOverview = new QWidget(FForm);
    FOverview->setObjectName(QStringLiteral("pnlOverview"));
    FOverview->setAutoFillBackground(true);
    FTitle =
        new QLabel(QStringLiteral("Überblick über die 5 Arbeitsbereiche in YenoProfessional"), FOverview);
    FTitle->setObjectName(QStringLiteral("pnlTitle"));
    FTitle->setTextFormat(Qt::PlainText);
    FTitle->setAlignment(Qt::AlignCenter);
    FTitle->setFrameShape(QFrame::NoFrame);
    FTheorie = new QWidget(FOverview);
    FTheorie->setObjectName(QStringLiteral("pnlTheorie"));
    FPraxis = new QWidget(FOverview);
    FPraxis->setObjectName(QStringLiteral("pnlPraxis"));
    FTheorieTitle = new QLabel(QStringLiteral("Theorie in YenoProfessional"), FTheorie);
    FTheorieTitle->setObjectName(QStringLiteral("pnlTheorieTitle"));
    FPraxisTitle = new QLabel(QStringLiteral("Praxis in YenoProfessional"), FPraxis);
    FPraxisTitle->setObjectName(QStringLiteral("pnlPraxisTitle"));
    for (QLabel* l : {FTheorieTitle, FPraxisTitle}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    // Generic for the same reason as the scan in findLink: each table has its own array type.
    const auto fill = [this](TSection& s, const auto& table) {
        for (const TLinkDef& def : table)
            addLink(s, def.Name, def.Caption, def.Status, def.Class);
    };
    TSection& theorie = addSection(FTheorie, QStringLiteral("TCMTheorie"), QStringLiteral("TCM-Theorie"));
    theorie.ImageIndex = 10;
    fill(theorie, kTCMTheorie);
    TSection& tutorial = addSection(FTheorie, QStringLiteral("TCMTutorial"), QStringLiteral("TCM-Tutorial"));
    tutorial.ImageIndex = 9;
    fill(tutorial, kTCMTutorial);
    // The order in the list is the order from top to bottom in the column.
    FTheorieSections = {&theorie, &tutorial};
    TSection& akte = addSection(FPraxis, QStringLiteral("Patientenakte"), QStringLiteral("Patientenakte"));
    akte.ImageIndex = 6;
    fill(akte, kPatientenakte);
    TSection& kalender =
        addSection(FPraxis, QStringLiteral("Terminkalender"), QStringLiteral("Terminkalender"));
    kalender.ImageIndex = 7;
    fill(kalender, kTerminkalender);
    TSection& rechnung =
        addSection(FPraxis, QStringLiteral("Rechnungswesen"), QStringLiteral("Rechnungswesen"));
    rechnung.ImageIndex = 8;
    fill(rechnung, kRechnungswesen);
    FPraxisSections = {&akte, &kalender, &rechnung};
    // Kept out of FPraxisSections because it is visible only when docked; layoutContent appends it
    // when it needs the full practice column.
    FSonstiges = &addSection(FPraxis, QStringLiteral("Sonstiges"), QStringLiteral("Sonstiges"));
    fill(*FSonstiges, kSonstiges);

    FScroll->setWidget(FForm);

    // Docked, a grip to drag the navigator out again and a close button.
    FGrabber = new QWidget(this);
    FGrabber->setObjectName(QStringLiteral("pnlGrabber"));
    FGrabber->setCursor(Qt::SizeAllCursor);
    // Dragging and double clicks on the grip are handled in eventFilter, so the grip can stay a
    // plain widget.
    FGrabber->installEventFilter(this);
    FGrabber->setAutoFillBackground(true);
    FGrabberCaption = new QLabel(QStringLiteral("Navigator"), FGrabber);
    FGrabberCaption->setTextFormat(Qt::PlainText);
    // The label covers most of the grip; letting the mouse through makes a press on the caption
    // start a drag as well.
    FGrabberCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    FGrabberClose = new QToolButton(FGrabber);
    FGrabberClose->setObjectName(QStringLiteral("tbtnGrabberClose"));
    FGrabberClose->setAutoRaise(true);
    FGrabberClose->setText(QStringLiteral("×"));
    FGrabberClose->setToolTip(QStringLiteral("Navigator schließen"));
    connect(FGrabberClose, &QToolButton::clicked, this, &QWidget::close);
    FGrabber->hide();
    FGrabber->setToolTip(QStringLiteral("Zum Lösen aus dem Andockbereich ziehen"));
}

// Searches all descendants by object name and returns nullptr when there is none.
QWidget* TfmNavigator::Panel(const QString& name) const
{
    return findChild<QWidget*>(name);
}

// Returns nullptr for an unknown name, which callers have to test.
TNavigatorLink* TfmNavigator::Link(const QString& name) const
{
    for (TNavigatorLink* link : FLinks)
        if (link->objectName() == name)
            return link;
    return nullptr;
}

// The order matters: fonts and pictures first, as they set the link sizes, then the stored place,
// then docking, and the layout after that. Link states come last and may query the database.
void TfmNavigator::FormCreate()
{
    // Enlarged with the display size, as the fonts and pictures are, so that nothing is cut off.
    resize(TBilderModule::ScaledNow(Width), TBilderModule::ScaledNow(Height));
    FSelectedLabel = nullptr;
    picturesAndTitleFonts();
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance())
        Yeno::SetComponents(*module, this);
    // Without a stored place it starts centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect centred(QPoint(0, 0), size());
        centred.moveCenter(screen->availableGeometry().center());
        move(centred.topLeft());
    }
    // A stored dock site that the main window has (not any other control of that name).
    TStdRegistry settings(Yeno::Settings::ProgramSettingsFile());
    // Opened without creating the section, so a first start leaves the settings untouched and
    // keeps the centred place.
    if (settings.OpenKey(RegistryKey(), false)) {
        const int w = Yeno::Settings::Breite.Read(settings);
        const int h = Yeno::Settings::Hoehe.Read(settings);
        // A missing or unusable size makes the whole stored rectangle invalid. A good one is kept
        // for a later Float(); here the window takes just its position, as its size was set by the
        // display scale above.
        if (w > 0 && h > 0) {
            FFloatingGeometry =
                QRect(Yeno::Settings::Links.Read(settings), Yeno::Settings::Oben.Read(settings), w, h);
            move(FFloatingGeometry.topLeft());
        }
        const QString host = HostSetting.Read(settings);
        if (!host.isEmpty())
            if (TfmAnwendung* main = TfmAnwendung::Instance())
                for (int i = 0; i < 3; ++i)
                    if (QWidget* site = main->DockSite(i); site && site->objectName() == host)
                        DockInto(site);
    }
    // DockInto has already done this for a docked start, but a floating start reaches this point
    // without it.
    dockStateLayout();
    layoutPass();
    UpdateLinkStates();
}

bool TfmNavigator::ApplyDisplaySize(const TBilderModule&, double)
{
    // The navigator keeps its own size; its pictures and fonts follow the display size.
    return false;
}

// Sets everything that depends on the display scale. It runs at creation and again after a display
// change, and it moves nothing itself, so layoutPass has to follow.
void TfmNavigator::picturesAndTitleFonts()
{
    const TBilderModule* images = TBilderModule::Instance();
    TImageList* list = images ? images->ApplicationImages() : nullptr;
    // Without an image list the picture column still gets 16 pixels, so the texts keep their
    // indent.
    const int imageWidth = list ? list->Width() : 16;
    for (TSection* s : FTheorieSections + FPraxisSections) {
        if (list && s->ImageIndex >= 0 && s->ImageIndex < list->Count())
            s->Image->setPixmap(list->Pixmap(s->ImageIndex));
        s->ImagePanel->setFixedWidth(imageWidth);
    }
    // This section has no picture but gets the same column width, which lines its title up with
    // those of the sections above.
    FSonstiges->ImagePanel->setFixedWidth(imageWidth);
    if (images)
        images->SetComponents(this, 8);
    const int titleFont = TBilderModule::ScaledNow(10);
    FTitle->setFont(arialBold(titleFont));
    FTheorieTitle->setFont(arialBold(titleFont));
    FPraxisTitle->setFont(arialBold(titleFont));
    // Starting values; layoutContent replaces them while floating whenever TitleHeights returns a
    // result.
    FTitleHeight = TBilderModule::ScaledNow(46);
    FColumnTitleHeight = FTitleHeight;
    // The links take their size now, so that the next layout pass places them by it.
    const int linkFont = TBilderModule::ScaledNow(8);
    for (TNavigatorLink* link : FLinks) {
        QFont f = link->font();
        f.setFamily(QStringLiteral("Arial"));
        f.setPointSize(linkFont);
        link->setFont(f);
        link->adjustSize();
    }
    for (TSection* s : FTheorieSections + FPraxisSections + QList<TSection*>{FSonstiges}) {
        QFont f = arialBold(linkFont);
        s->Title->setFont(f);
        s->Title->adjustSize();
    }
    FGrabber->setFixedHeight(TBilderModule::ScaledNow(16));
}

// Switches visibility and background between docked and floating but computes no geometry, so a
// layoutPass has to come after it. Docked, the overview titles disappear and the grip and
// "Sonstiges" appear.
void TfmNavigator::dockStateLayout()
{
    const bool docked = Docked();
    QPalette p = FOverview->palette();
    p.setColor(QPalette::Window,
               docked ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
    FOverview->setPalette(p);
    FTitle->setVisible(!docked);
    FTheorieTitle->setVisible(!docked);
    FPraxisTitle->setVisible(!docked);
    FSonstiges->Panel->setVisible(docked);
    FGrabber->setVisible(docked);
}

// Width goes in and height comes out. With a width of 200 and a picture 16 wide, 196 remain inside
// the border, the description starts at 2 + 16 + 7 = 25 and is 196 - 16 - 7 = 173 wide, which
// leaves the border of 2 on the right.
void TfmNavigator::layoutSection(TSection& s, int width)
{
    s.Panel->setFixedWidth(width);
    const int inner = qMax(0, width - 2 * kSectionBorder);
    const int imageWidth = s.ImagePanel->width();
    const int spacer = qMax(4, kSpacerWidth);
    const int descriptionWidth = qMax(0, inner - imageWidth - spacer);
    const int titleHeight = s.Title->sizeHint().height();
    s.Description->setGeometry(kSectionBorder + imageWidth + spacer, kSectionBorder, descriptionWidth,
                               s.Description->height());
    s.TitlePanel->setGeometry(0, 0, descriptionWidth, titleHeight);
    s.Title->move(0, 0);
    s.Items->setGeometry(0, titleHeight, descriptionWidth, s.Items->height());
    // Wraps the links at the new width and thereby sets the panel's height, which the section
    // height below is built from; the two steps cannot be swapped.
    PanelResize(s.Items);
    const bool once = &s == FSonstiges;
    const int height = Yeno::NavigatorLayout::SectionHeight(titleHeight, s.Items->height(), once);
    s.Description->resize(descriptionWidth, height);
    s.Spacer->setGeometry(kSectionBorder + imageWidth, kSectionBorder, spacer, height);
    s.ImagePanel->setGeometry(kSectionBorder, kSectionBorder, imageWidth, height);
    // Keeps the picture near the title instead of centring it in a tall section: 16 wide gives a
    // label at most 24 high.
    s.Image->setGeometry(0, 0, imageWidth, qMin(height, imageWidth + 8));
    s.Panel->setFixedHeight(height + 2 * kSectionBorder);
}

// Takes the panel's current width as given, flows the links into lines and adapts the height. The
// links must already have their final size from adjustSize.
void TfmNavigator::PanelResize(QWidget* itemsPanel)
{
    const int gap = TBilderModule::ScaledNow(8);
    const int lineGap = TBilderModule::ScaledNow(2);
    QList<TNavigatorLink*> links;
    for (QObject* child : itemsPanel->children())
        if (auto* link = qobject_cast<TNavigatorLink*>(child))
            links.append(link);
    QList<QSize> sizes;
    for (TNavigatorLink* link : links)
        sizes.append(link->size());
    const Yeno::NavigatorLayout::TFlow flow =
        Yeno::NavigatorLayout::Flow(sizes, itemsPanel->width(), gap, lineGap);
    // Positions run parallel to the sizes passed in, so the index connects a link with its place.
    for (int i = 0; i < links.size(); ++i)
        links[i]->move(flow.Positions[i]);
    // A panel without links keeps a small height instead of collapsing to zero.
    itemsPanel->resize(itemsPanel->width(), links.isEmpty() ? 2 * lineGap : flow.Height);
}

// Stacks the sections from the top and returns the height used. The column's width must be set
// beforehand; its height is left to the caller, who learns it from the result.
int TfmNavigator::layoutColumn(QWidget* column, QWidget* title, const QList<TSection*>& sections,
                               bool showTitle)
{
    int y = 0;
    if (showTitle) {
        title->setGeometry(0, 0, column->width(), FColumnTitleHeight);
        y = FColumnTitleHeight;
    }
    for (TSection* s : sections) {
        // Floating, this panel is hidden and must not reserve any room.
        if (s == FSonstiges && !Docked())
            continue;
        layoutSection(*s, column->width());
        s->Panel->move(0, y);
        y += s->Panel->height();
    }
    return y;
}

// Lays out the whole window for its current size. The content is tried at full width first; if it
// is too high, the scroll bar is switched on and the content laid out once more in the narrower
// space.
void TfmNavigator::layoutPass()
{
    if (FLayingOut)
        return;
    // Guards against a nested pass, should a resize in here lead back to resizeEvent; the rollback
    // clears the flag on every way out.
    const QScopedValueRollback<bool> layingOut(FLayingOut, true);
    // Zero while floating, so the grip takes no height and the scroll area starts at the top.
    const int grab = Docked() ? FGrabber->height() : 0;
    FGrabber->setGeometry(0, 0, width(), grab);
    FGrabberCaption->setGeometry(4, 0, qMax(0, width() - grab - 8), grab);
    // A square at the right end of the grip; the caption stops 4 pixels before it.
    FGrabberClose->setGeometry(width() - grab, 0, grab, grab);
    const int area = qMax(0, height() - grab);
    FScroll->setGeometry(0, grab, width(), area);
    // What does not fit (a large display size in a narrow dock site) can be scrolled to.
    int formWidth = width();
    int needed = layoutContent(formWidth, area);
    if (needed > area) {
        FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        formWidth = qMax(0, width() - FScroll->verticalScrollBar()->sizeHint().width());
        // Measured again because narrower lines can wrap more links and need more height than the
        // first pass reported.
        needed = layoutContent(formWidth, area);
    } else {
        FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // At least as high as the visible area, so short content still fills the window with its
    // background.
    FForm->resize(formWidth, qMax(area, needed));
    FOverview->resize(FOverview->width(), qMax(0, FForm->height() - 2 * kFormBorder));
}

// Places the titles and both columns for the given width and returns the form height they need,
// which may exceed formHeight. Floating, the columns stand side by side; docked, they are stacked
// at full width without titles.
int TfmNavigator::layoutContent(int formWidth, int formHeight)
{
    const bool docked = Docked();
    FForm->resize(formWidth, formHeight);
    FOverview->setGeometry(kFormBorder, kFormBorder, qMax(0, formWidth - 2 * kFormBorder),
                           qMax(0, formHeight - 2 * kFormBorder));
    const int inner = qMax(0, FOverview->width() - 2 * OverviewBorder);
    int top = OverviewBorder;

    // The practice sections first: their height decides the titles' share of the rest.
    int practiceHeight = 0;
    QList<TSection*> practice = FPraxisSections;
    practice.append(FSonstiges);
    // Capped at the inner width, so a very narrow window cannot give the practice column a
    // negative share.
    const int theoryWidth = qMin(inner, Yeno::NavigatorLayout::ColumnWidths(formWidth, OverviewBorder).first);
    const int praxisWidth = docked ? inner : inner - theoryWidth;
    for (TSection* s : practice) {
        if (s == FSonstiges && !docked)
            continue;
        // Run here to learn the height; layoutColumn later repeats it when it positions the
        // panels.
        layoutSection(*s, qMax(0, praxisWidth));
        practiceHeight += s->Panel->height();
    }
    int bottom = 0;
    if (!docked) {
        // With no result the heights of the previous pass, or those from picturesAndTitleFonts,
        // stay in force.
        if (const auto titles = Yeno::NavigatorLayout::TitleHeights(height(), practiceHeight)) {
            FTitleHeight = titles->Title;
            FColumnTitleHeight = titles->ColumnTitle;
        }
        FTitle->setGeometry(OverviewBorder, top, inner, FTitleHeight);
        top += FTitleHeight;
        const int rest = qMax(0, FOverview->height() - top - OverviewBorder);
        FTheorie->setGeometry(OverviewBorder, top, theoryWidth, rest);
        FPraxis->setGeometry(OverviewBorder + theoryWidth, top, qMax(0, inner - theoryWidth), rest);
        const int columns = qMax(layoutColumn(FTheorie, FTheorieTitle, FTheorieSections, true),
                                 layoutColumn(FPraxis, FPraxisTitle, practice, true));
        // Both columns get the same height, the larger of the free space and the taller column, so
        // neither ends early.
        FTheorie->resize(FTheorie->width(), qMax(rest, columns));
        FPraxis->resize(FPraxis->width(), qMax(rest, columns));
        bottom = top + columns;
    } else {
        // Height 0 is provisional: layoutColumn needs just the width and returns the height that
        // is then set.
        FTheorie->setGeometry(OverviewBorder, top, inner, 0);
        const int theoryHeight = layoutColumn(FTheorie, FTheorieTitle, FTheorieSections, false);
        FTheorie->resize(inner, theoryHeight);
        FPraxis->setGeometry(OverviewBorder, top + theoryHeight, inner, 0);
        const int praxisHeight = layoutColumn(FPraxis, FPraxisTitle, practice, false);
        FPraxis->resize(inner, praxisHeight);
        bottom = top + theoryHeight + praxisHeight;
    }
    // Turns a position inside the overview into a form height by adding the overview's lower
    // border and the form border above and below, 2 * 5 = 10.
    return bottom + OverviewBorder + 2 * kFormBorder;
}

void TfmNavigator::resizeEvent(QResizeEvent* event)
{
    THostForm::resizeEvent(event);
    layoutPass();
}

// Keeps at most one link marked through the navigator: the previous one is released before the new
// one is set. nullptr clears the mark.
void TfmNavigator::markLink(TNavigatorLink* link)
{
    if (FSelectedLabel == link)
        return;
    if (FSelectedLabel)
        FSelectedLabel->SetMarked(false);
    FSelectedLabel = link;
    if (link)
        link->SetMarked(true);
}

// Serves two kinds of widgets: the grip, where a drag undocks or moves the navigator, and the
// items panels, where a move clears the mark.
bool TfmNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FGrabber) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            FGrabStart = mouse->globalPosition().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
                   !FGrabStart.isNull()) {
            const QPoint end = mouse->globalPosition().toPoint();
            // Distance is judged at release, so a plain click or a slight jitter on the grip
            // leaves the navigator docked.
            const bool dragged = (end - FGrabStart).manhattanLength() >= QApplication::startDragDistance();
            FGrabStart = QPoint();
            if (dragged) {
                // Let go over a dock site: it docks there; elsewhere it floats at the mouse.
                TfmAnwendung* main = TfmAnwendung::Instance();
                for (int i = 0; main && i < 3; ++i)
                    if (main->DockDropRect(i).contains(end)) {
                        // Let go over the site it already sits in, nothing changes, but the event
                        // still counts as handled.
                        if (main->DockSite(i) != FHost)
                            DockInto(main->DockSite(i));
                        return true;
                    }
                const QSize size = FFloatingGeometry.isValid() ? FFloatingGeometry.size()
                                                               : QSize(TBilderModule::ScaledNow(Width),
                                                                       TBilderModule::ScaledNow(Height));
                // Puts the window under the mouse, centred horizontally and 8 pixels below its top
                // edge: 400 wide and released at x = 1000, it starts at x = 800.
                Float(QRect(end - QPoint(size.width() / 2, 8), size));
            }
            return true;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Called without a rectangle, it returns to the last floating place.
            Float();
            return true;
        }
    } else if (event->type() == QEvent::MouseMove) {
        // Between the links: none is marked.
        markLink(nullptr);
    }
    return THostForm::eventFilter(watched, event);
}

// Moves the navigator into one of the main window's three sites and returns false, changing
// nothing, for any other widget.
bool TfmNavigator::DockInto(QWidget* site)
{
    TfmAnwendung* main = TfmAnwendung::Instance();
    bool known = false;
    for (int i = 0; main && i < 3; ++i)
        known = known || main->DockSite(i) == site;
    // The null test is needed besides the search, because a null argument would match a site that
    // is itself null.
    if (!known || !site)
        return false;
    // The place is remembered before the window turns into a child, after which its geometry is
    // relative to the site.
    if (!Docked() && isWindow())
        FFloatingGeometry = geometry();
    QWidget* previous = FHost;
    FHost = site;
    FHostName = site->objectName();
    hide();
    // A child again; the site's layout takes it in.
    setWindowFlags(Qt::Widget);
    dockStateLayout();
    main->ShowDockPanel(site, true, this);
    // The former site is closed after the move, and not at all when the navigator is docked again
    // into the same one.
    if (previous && previous != site)
        main->ShowDockPanel(previous, false, nullptr);
    layoutPass();
    return true;
}

// Undocks the navigator. The place is chosen in this order: the given rectangle, the last floating
// one, then the default size centred on the main window.
void TfmNavigator::Float(const QRect& rect)
{
    TfmAnwendung* main = TfmAnwendung::Instance();
    QWidget* previous = FHost;
    FHost = nullptr;
    FHostName.clear();
    hide();
    auto* mainWidget = qobject_cast<QWidget*>(Yeno::MainWindow());
    setParent(mainWidget, Qt::Tool);
    if (previous && main)
        main->ShowDockPanel(previous, false, nullptr);
    QRect target = rect.isValid() ? rect : FFloatingGeometry;
    if (!target.isValid())
        target =
            QRect(QPoint(0, 0), QSize(TBilderModule::ScaledNow(Width), TBilderModule::ScaledNow(Height)));
    if (!rect.isValid() && !FFloatingGeometry.isValid() && mainWidget)
        target.moveCenter(mainWidget->geometry().center());
    // Fitted to the screen before use, as a remembered place may lie on a monitor that is no
    // longer there.
    FFloatingGeometry = Yeno::FitOnScreen(target);
    setGeometry(FFloatingGeometry);
    dockStateLayout();
    layoutPass();
    // Needed explicitly, because the navigator was hidden above and changing a widget's parent
    // hides it in Qt too.
    show();
    raise();
}

void TfmNavigator::moveEvent(QMoveEvent* event)
{
    THostForm::moveEvent(event);
    // Moves of a docked or hidden navigator come from the program and must not overwrite the
    // remembered floating place.
    if (!Docked() && isWindow() && isVisible()) {
        FFloatingGeometry = geometry();
        FDropTimer.start();
    }
}

// Runs after the window has come to rest. If a mouse button is still down it gives up, and the
// next move starts the timer anew.
void TfmNavigator::dropIfOverSite()
{
    // The user let the window go over a dock site: it docks there.
    if (Docked() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    TfmAnwendung* main = TfmAnwendung::Instance();
    const QPoint cursor = QCursor::pos();
    for (int i = 0; main && i < 3; ++i)
        if (main->DockDropRect(i).contains(cursor)) {
            DockInto(main->DockSite(i));
            return;
        }
}

// Works in two steps: the main window is asked to open the form, then the form receives the
// command. A command of 0 stops after opening, and if no window came up the command is dropped.
void TfmNavigator::openWindow(TWindowClass windowClass, quintptr command, qintptr lParam)
{
    QObject* main = Yeno::MainWindow();
    Yeno::SendMessage(main, WM_OPENFORM, windowClass, 0);
    if (!command)
        return;
    auto* anwendung = qobject_cast<TfmAnwendung*>(main);
    QWidget* window = anwendung ? anwendung->OpenWindow(windowClass) : nullptr;
    if (window)
        Yeno::SendMessage(window, WM_FORMCOMMAND, command, lParam);
}

// Returns the ID of the appointment found; callers treat anything below 1 as none, which is also
// the answer without a connection. Callers pass 1 for consultations and 2 for treatments.
int TfmNavigator::nextAppointment(int flagBit) const
{
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    if (!module)
        return 0;
    // Read once, so date and time belong to the same moment even around midnight.
    const QDateTime now = Yeno::Clock::Now();
    return Yeno::Navigator::NextAppointment(module->ADOCYenoDaten().Database(), flagBit,
                                            Yeno::DateTimeCodec::FromDate(now.date()),
                                            Yeno::DateTimeCodec::FromTime(now.time()));
}

// Looks up the definition by the link's object name and acts on its class. Afterwards a floating
// navigator docks into the first site, even if the action opened nothing.
void TfmNavigator::LabelClick(TNavigatorLink* link)
{
    if (!link || !link->isEnabled())
        return;
    const TLinkDef* def = findLink(link->objectName());
    if (!def)
        return;
    // The action may destroy the navigator; this pointer then turns null, and no member may be
    // touched after the action without testing it.
    QPointer<TfmNavigator> self(this);
    const QString name = link->objectName();
    Yeno::RunUserAction([&] {
        switch (def->Class) {
        case wcTheorie:
        case wcTutorial:
        case wcRechnungswesen:
            // The table's code travels with the command: "laGynaekologie" opens the theory window
            // and sends it 301.
            openWindow(def->Class, fcNotify, def->Code);
            break;
        case wcPatienten:
            if (name == QLatin1String("laPatientAnlegen")) {
                openWindow(wcPatienten, FormCommand(mkPatient, fcNewRecord), 0);
            } else if (name == QLatin1String("laPatientenkartei")) {
                openWindow(wcPatienten);
            } else {
                const bool consultation = name == QLatin1String("laNaechsteDiagnose");
                const int id = nextAppointment(consultation ? 1 : 2);
                // Without an appointment no window opens; the break leaves just the inner switch.
                if (id < 1)
                    break;
                openWindow(wcPatienten,
                           FormCommand(consultation ? mkConsultationAppointment : mkTreatmentAppointment,
                                       fcShowRecord),
                           id);
            }
            break;
        case wcTerminplanung: {
            const TDateTime today = Yeno::DateTimeCodec::FromDate(Yeno::Clock::Today());
            // The address of a local variable is passed, so the receiver has to read the date
            // during the call and must not keep the pointer.
            openWindow(wcTerminplanung, FormCommand(mkDate, fcShowRecord), reinterpret_cast<qintptr>(&today));
            auto* anwendung = qobject_cast<TfmAnwendung*>(Yeno::MainWindow());
            if (QWidget* window = anwendung ? anwendung->OpenWindow(wcTerminplanung) : nullptr)
                Yeno::SendMessage(window, WM_FORMCOMMAND, fcNotify, def->Code);
            break;
        }
        // Options, help and the remaining TCM windows are just opened, without a command.
        default:
            openWindow(def->Class);
            break;
        }
    });
    // The click may have closed the navigator (a reconnection after the options).
    if (!self)
        return;
    if (!Docked()) {
        if (TfmAnwendung* main = TfmAnwendung::Instance())
            DockInto(main->DockSite(0));
    }
}

// Works in two stages: window registration decides first, then three links are restricted further
// by what the database holds.
void TfmNavigator::UpdateLinkStates()
{
    const auto& classes = Yeno::FormRegistry::WindowClasses();
    for (TNavigatorLink* link : FLinks)
        link->setEnabled(link->WindowClass == wcNone || classes.IsRegistered(link->WindowClass));
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    // Zero means nothing found, so without a connection the three dependent links end up disabled.
    int consultation = 0;
    int treatment = 0;
    int selected = 0;
    if (module) {
        Yeno::RunUserAction([&] {
            consultation = nextAppointment(1);
            treatment = nextAppointment(2);
            selected = Yeno::Navigator::FirstSelectedPatient(module->ADOCYenoDaten().Database());
        });
    }
    // Can disable but never enable, so an existing appointment does not bring back a link whose
    // window class is not registered.
    const auto restrict = [this](const char* name, bool enabled) {
        if (TNavigatorLink* link = Link(QLatin1String(name)); link && !enabled)
            link->setEnabled(false);
    };
    restrict("laNaechsteDiagnose", consultation > 0);
    restrict("laNaechsteTherapie", treatment > 0);
    restrict("laAusgewaehltePatienten", selected > 0);
}

// Reacts to a display change alone. The navigator is hidden while fonts, pictures and positions
// change, and shown again only if it was visible before.
void TfmNavigator::DoNotify(TMessage& message)
{
    if (message.LParam != nfDisplay)
        return;
    const bool visible = isVisible();
    hide();
    picturesAndTitleFonts();
    layoutPass();
    if (visible)
        show();
}

void TfmNavigator::RecordDeleted(TMessage& message)
{
    THostForm::RecordDeleted(message);
    // A deletion can take away the appointment or patient a link depends on, so it is handled like
    // a change, as are insertions.
    RecordChanged(message);
}

void TfmNavigator::RecordInserted(TMessage& message)
{
    THostForm::RecordInserted(message);
    RecordChanged(message);
}

void TfmNavigator::RecordChanged(TMessage& message)
{
    // The kind of record sits above the low eight bits: a key of 0x0500 would give 5.
    const quintptr key = KeyOf(message.WParam) >> 8;
    // Limited to the kinds that feed the queries in UpdateLinkStates, so other changes cost no
    // database access.
    if (key == mkPatient || key == mkAppointment || key == mkPatientSelection)
        UpdateLinkStates();
}

// A form without a settings section stores nothing. Floating, the name is empty and replaces a
// formerly stored site, so the next start does not dock.
void TfmNavigator::writeHost()
{
    if (RegistryKey().isEmpty())
        return;
    TStdRegistry settings(Yeno::Settings::ProgramSettingsFile());
    if (settings.OpenKey(RegistryKey(), true))
        HostSetting.Write(settings, FHostName);
}

void TfmNavigator::SavePlacement()
{
    // Must come first: when docked, the geometry written below replaces what the frame stored.
    THostForm::SavePlacement();
    // Docked, the place inside the site is no floating place: the last floating one is kept.
    if (Docked()) {
        QRect floating = FFloatingGeometry;
        // Docked without ever having floated, it stores the scaled default size centred on the
        // screen, which gives a later start a usable rectangle.
        if (!floating.isValid()) {
            floating =
                QRect(QPoint(0, 0), QSize(TBilderModule::ScaledNow(Width), TBilderModule::ScaledNow(Height)));
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                floating.moveCenter(screen->availableGeometry().center());
        }
        TStdRegistry settings(Yeno::Settings::ProgramSettingsFile());
        if (settings.OpenKey(RegistryKey(), true))
            Yeno::Settings::WriteGeometry(settings, floating);
    }
    writeHost();
}

void TfmNavigator::closeEvent(QCloseEvent* event)
{
    // Read before the frame handles the event, so the site is still known afterwards.
    QWidget* site = FHost;
    THostForm::closeEvent(event);
    // A refused close leaves the navigator and its dock site as they are.
    if (!event->isAccepted())
        return;
    if (site)
        if (TfmAnwendung* main = TfmAnwendung::Instance()) {
            hide();
            // Closes the site's panel as well; otherwise the main window would keep the space of
            // the closed navigator open.
            main->ShowDockPanel(site, false, nullptr);
        }
}
