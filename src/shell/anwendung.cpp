/*
 * Implements the main window: it builds the dock sites, menus, tool bar and status bar, opens the
 * other windows through registered factories and passes language, display size and connection
 * changes on to them. A command is disabled while its large window is open, and FOpen holds that
 * window until its closing is reported to appNotify. Catalog loaders report there too, which
 * releases the windows that depend on the catalogs. Which windows come back at the next start is
 * kept as "Aktiv" in the settings file. Without a connection, InitCommands leaves little more than
 * closing and the options.
 */
#include "anwendung.h"

#include "data/adodatenmodule.h"
#include "data/dmyenooptions.h"
#include "foundation/stdregistry.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/datafield.h"
#include "platform/dataset.h"
#include "platformwidgets/dbcontrols.h"
#include "platformwidgets/imagelist.h"
#include "shell/anwendungrules.h"
#include "shell/bildermodule.h"
#include "shell/busycursor.h"
#include "shell/dockform.h"
#include "shell/formmessages.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "shell/localization.h"
#include "shell/shellsettings.h"
#include "shell/yenoform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>
#include <QUrl>
#include <cmath>
#include <memory>
#include <optional>

using namespace Yeno::Anwendung;
using Yeno::TBusyCursor;
using namespace Yeno::Settings;

namespace {

const QString kHomePage = QStringLiteral("https://www.yenoprofessional.de/");
constexpr int kDockWidth = 259;
constexpr int kDockHeight = 100;
constexpr int kStatusHeight = 19;

// Set by the first frame constructed and cleared by the destructor of that same frame; a further
// frame does not replace it.
TfmAnwendung* gInstance = nullptr;

// Ties a window class to its command and to the name under which its state is stored. Classes
// listed here are opened by openCommand and tracked in FOpen. The command ID and the stored name
// can differ, as with "itmInhalt" and "Hilfe", so neither can be derived from the other.
struct TOpenCommand {
    TWindowClass Class;
    const char* Item; // the command's ID
    const char* Name; // the window's stored name ("Eigenschaften\" + Name)
};

// The commands that open the program's large windows.
const TOpenCommand kOpenCommands[] = {
    {wcPatienten, "itmPatienten", "Patienten"},
    {wcTerminplanung, "itmTerminplanung", "Terminkalender"},
    {wcRechnungswesen, "itmRechnungswesen", "Rechnungswesen"},
    {wcTutorial, "itmTutorial", "Tutorial"},
    {wcTheorie, "itmTheorie", "Theorie"},
    {wcNavigator, "itmNavigator", "Navigator"},
    {wcHilfe, "itmInhalt", "Hilfe"},
};

// The TCM windows opened directly from the "Ansicht" menu; their factories open them.
const struct {
    TWindowClass Class;
    const char* Item;
} kTCMCommands[] = {
    {wcDiagnostik, "itmTCMDiagnostik"},
    {wcKataloge, "itmKataloge"},
    {wcPunktrecherche, "itmPunktrecherche"},
    {wcAkupunkturtafeln, "itmAkupunkturtafeln"},
};

// Every command of the main window under its ID, the component name of its menu item
// (or of its tool bar button when it has no item). The hint is "short|long".
struct TCommandDef {
    const char* Id;
    const char* Caption;
    const char* Hint = nullptr;
    // An index into the application's image list; -1 means no icon, and applyToolbarImages skips
    // it.
    int Image = -1;
    // Takes precedence over Keys: registerCommands looks at Keys only when this is UnknownKey.
    QKeySequence::StandardKey Standard = QKeySequence::UnknownKey;
    const char* Keys = nullptr;
};

// The IDs are looked up by name throughout this code and are also the object names used for
// localization, so renaming one means changing each literal that mentions it. Captions and hints
// are read as UTF-8, while IDs and key texts are read as Latin-1 and must stay plain ASCII.
const TCommandDef kCommands[] = {
    {.Id = "itmSchliessen", .Caption = "&Schließen"},
    {.Id = "itmBeenden", .Caption = "Beenden", .Hint = "Beenden|Beendet YenoProfessional", .Image = 0},
    {.Id = "itmAusschneiden",
     .Caption = "&Ausschneiden",
     .Hint = "Ausschneiden|Schneidet markierte Textblöcke aus",
     .Image = 1,
     .Standard = QKeySequence::Cut},
    {.Id = "itmKopieren",
     .Caption = "&Kopieren",
     .Hint = "Kopieren|Kopiert markierte Textblöcke in den Zwischenspeicher",
     .Image = 2,
     .Standard = QKeySequence::Copy},
    {.Id = "itmEinfuegen",
     .Caption = "E&infügen",
     .Hint = "Einfügen|Fügt ausgeschnittene oder kopierte Textblöcke ein",
     .Image = 3,
     .Standard = QKeySequence::Paste},
    {.Id = "itmLoeschen", .Caption = "&Löschen", .Keys = "Ctrl+Del"},
    {.Id = "itmSuchen", .Caption = "&Suchen", .Hint = "Volltextsuche|Volltextsuche", .Image = 4},
    {.Id = "itmPatienten",
     .Caption = "&Patienten",
     .Hint = "Patientenakte|Öffnet die Patientenakte",
     .Image = 6},
    {.Id = "itmTerminplanung",
     .Caption = "&Terminkalender",
     .Hint = "Terminkalender|Öffnet den Terminkalender",
     .Image = 7},
    {.Id = "itmRechnungswesen",
     .Caption = "&Rechnungswesen",
     .Hint = "Rechnungswesen|Öffnet das Rechnungswesen",
     .Image = 8},
    {.Id = "itmTutorial",
     .Caption = "TCM-&Tutorial",
     .Hint = "TCM-Tutorial|Öffnet das TCM-Tutorial",
     .Image = 9},
    {.Id = "itmTheorie",
     .Caption = "TCM-T&heorie",
     .Hint = "TCM-Theorie|Öffnet die TCM-Theorie",
     .Image = 10},
    {.Id = "itmNavigator", .Caption = "&Navigator", .Hint = "Navigator|Startet den Navigator", .Image = 5},
    {.Id = "itmTCMDiagnostik",
     .Caption = "TCM-&Diagnostik",
     .Hint = "TCM-Diagnostik|Öffnet die TCM-Diagnostik mit ihrem Symptom-Katalog"},
    {.Id = "itmKataloge", .Caption = "&Kataloge…", .Hint = "Kataloge|Öffnet den Symptom-Katalog"},
    {.Id = "itmPunktrecherche",
     .Caption = "&Punktrecherche",
     .Hint = "Punktrecherche|Öffnet eine neue Punktrecherche"},
    {.Id = "itmAkupunkturtafeln",
     .Caption = "&Akupunkturtafeln",
     .Hint = "Akupunkturtafeln|Öffnet die Akupunkturtafeln"},
    {.Id = "itmCascadeItem", .Caption = "Ü&berlappend"},
    {.Id = "itmTileVertItem", .Caption = "&Nebeneinander"},
    {.Id = "itmTileHorzItem", .Caption = "&Untereinander"},
    {.Id = "itmArrangeItem", .Caption = "&Symbole anordnen"},
    {.Id = "itmMinimizeItem", .Caption = "&Alle verkleinern"},
    {.Id = "itmResizeItem", .Caption = "&Größe wiederherstellen"},
    {.Id = "itmKostenarten",
     .Caption = "Abrechnungs&ziffern",
     .Hint = "Abrechnungsziffern|Öffnet die Abrechnungsziffern",
     .Image = 11},
    {.Id = "itmSpracheBestimmen", .Caption = "&Sprache bestimmen"},
    {.Id = "itmOptionen", .Caption = "&Optionen", .Hint = "Optionen|Öffnet die Optionen", .Image = 12},
    {.Id = "itmInhalt", .Caption = "Yeno-&Hilfe", .Hint = "Yeno-Hilfe|Startet die Yeno-Hilfe", .Image = 14},
    {.Id = "itmHomePage", .Caption = "Yeno im &Internet"},
    {.Id = "itmInfo", .Caption = "Inf&o", .Image = 15},
    {.Id = "itmKlein", .Caption = "&Klein"},
    {.Id = "itmMittel", .Caption = "&Mittel"},
    {.Id = "itmGross", .Caption = "&Groß"},
    {.Id = "tbtnVergroesserung",
     .Caption = "Vergrößerung",
     .Hint = "Vergrößerung|Ändert die Darstellungsgröße",
     .Image = 13},
};

// Menus and tool bar are lists of command IDs; "-" is a separator.
QStringList ids(const char* list)
{
    // "itmSchliessen - itmBeenden" gives three entries, the middle one being the separator. Empty
    // parts are dropped, so a list continued over several literals may carry extra spaces.
    return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts);
}

// Returns a pointer into the static table, or nullptr for classes that are opened in another way,
// such as wcOptionen, wcKostenarten and the TCM windows.
const TOpenCommand* commandFor(TWindowClass windowClass)
{
    for (const TOpenCommand& c : kOpenCommands)
        if (c.Class == windowClass)
            return &c;
    return nullptr;
}

// The position gives the display size: entry 0 is size 1 and entry 2 is size 3. The handlers in
// connectCommands and the check marks in buildToolbar both rely on this order.
const char* const kSizeCommands[] = {"itmKlein", "itmMittel", "itmGross"};

// "Beenden|Beendet YenoProfessional" gives "Beenden"; a hint without a bar is returned whole.
QString shortHint(const QString& hint)
{
    return hint.section(u'|', 0, 0);
}

// The splitter of an empty dock site takes no room and draws nothing. QSplitter shows
// the handles of visible widgets again on every relayout, so hiding them does not last.
class TDockSplitterHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;
    // Set by ShowDockPanel. After a change the handle needs updateGeometry and the splitter a
    // refresh, because the size hint depends on this flag.
    bool Collapsed = false;
    QSize sizeHint() const override { return Collapsed ? QSize(0, 0) : QSplitterHandle::sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!Collapsed)
            QSplitterHandle::paintEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // While collapsed, the press is not handed on, so it cannot start a drag that would pull
        // an empty site open.
        if (!Collapsed)
            QSplitterHandle::mousePressEvent(event);
    }
};

// Exists to supply the handle class above. ShowDockPanel casts the handles without a check, so
// both splitters of the frame must be of this type.
class TDockSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new TDockSplitterHandle(orientation(), this); }
};

// Rounds up, but first takes off a tiny amount so that floating-point noise does not add a pixel:
// 100 * 1.1 is slightly more than 110 as a double and would otherwise become 111. A true fraction
// still rounds up: 386 * 1.25 = 482.5 gives 483.
int ceilScaled(int pixels, double magnification)
{
    return static_cast<int>(std::ceil(pixels * magnification - 1e-9));
}

} // namespace

TfmAnwendung::TfmAnwendung(const TAnwendungContext& context, QWidget* parent)
    : QMainWindow(parent), FContext(context)
{
    if (!gInstance)
        gInstance = this;
    setObjectName(QStringLiteral("fmAnwendung"));
    // The frame owns its menus, commands and bars: their localization keys are
    // "fmAnwendung\" + name.
    Yeno::MarkAsOwner(this);
    setWindowTitle(QStringLiteral("YenoProfessional"));
    setProperty("HelpContext", 119);
    Yeno::SetMainWindow(this);
    // Qt's own texts (shortcut names, standard buttons) in the language of the program.
    loadQtTranslations();

    // The order matters: the menu step registers the commands that the tool bar picks up by ID,
    // and the command handlers and UpdateWindowMenu use the client area created by the first step.
    buildDockSites();
    buildMenus();
    buildToolbar();
    buildStatusBar();

    // QToolTip has one palette for the whole application. It is remembered here because
    // showLongHint changes it; eventFilter and the destructor put it back.
    FToolTipPalette = QToolTip::palette();
    // Installed on the application, the filter sees the events of every widget, not just those of
    // the frame, which filterKey and showLongHint need.
    qApp->installEventFilter(this);
    connect(FClientArea, &QMdiArea::subWindowActivated, this, [this] { UpdateWindowMenu(); });

    TStdRegistry settings(settingsFile());
    // When the section cannot be opened, the tool bar and FShowHint keep the state they have by
    // default.
    if (settings.OpenKey(Yeno::Section::TippsUndDarstellung, false))
        readHintSettings(settings);
    applyToolbarImages();
    InitCommands();
}

TfmAnwendung::~TfmAnwendung()
{
    // The frame's children go after this class: nothing of theirs may call back.
    disconnect(FClientArea, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    QToolTip::setPalette(FToolTipPalette);
    if (Yeno::MainWindow() == this)
        Yeno::SetMainWindow(nullptr);
    if (gInstance == this)
        gInstance = nullptr;
}

// A path given in the context takes precedence; otherwise the name is derived from the program's
// own path.
QString TfmAnwendung::settingsFile() const
{
    return FContext.SettingsFile.isEmpty()
               ? TStdRegistry::SettingsFileName(QCoreApplication::applicationFilePath())
               : FContext.SettingsFile;
}

QString TfmAnwendung::programFolder() const
{
    return FContext.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : FContext.ProgramFolder;
}

// A settings file that cannot be written was reported at start; the program goes on without it.
template <typename F> void TfmAnwendung::writeSettings(F&& write)
{
    // Only EFileError is swallowed, whether it comes from opening the file or from the callback.
    // Other exceptions still reach the caller.
    try {
        TStdRegistry settings(settingsFile());
        write(settings);
    } catch (const EFileError&) {
    }
}

TfmAnwendung* TfmAnwendung::Instance()
{
    return gInstance;
}

// Walks the ownership tree depth first and adds a form after the components it owns, so inner
// forms come before their owners. The set keeps a component reachable by two paths from being
// listed twice. The result holds guarded pointers because callers close forms or process events
// while going through it, which can destroy later entries.
QList<QPointer<TYenoForm>> TfmAnwendung::applicationForms() const
{
    QList<QPointer<TYenoForm>> out;
    QSet<const QObject*> seen;
    std::function<void(QObject*)> walk = [&](QObject* component) {
        if (seen.contains(component))
            return;
        seen.insert(component);
        if (Yeno::IsOwner(component))
            for (QObject* owned : Yeno::OwnedComponents(component))
                walk(owned);
        if (auto* form = qobject_cast<TYenoForm*>(component))
            out.append(form);
    };
    QList<QObject*> roots = Yeno::ApplicationComponents();
    // The frame may not be among the application's components; it is then added so that the forms
    // it owns are found too.
    if (!roots.contains(const_cast<TfmAnwendung*>(this)))
        roots.append(const_cast<TfmAnwendung*>(this));
    for (QObject* root : roots)
        walk(root);
    return out;
}

QList<QPointer<TYenoForm>> TfmAnwendung::freeWindows() const
{
    QList<QPointer<TYenoForm>> out;
    for (const QPointer<TYenoForm>& form : applicationForms()) {
        if (!form || !form->isWindow() || !form->isVisible())
            continue;
        // A page floating beside its host closes with the host.
        if (auto* dock = qobject_cast<TDockForm*>(form.data()); dock && dock->HostForm())
            continue;
        out.append(form);
    }
    return out;
}

void TfmAnwendung::closeFreeWindows(const QWidget* keep)
{
    for (const QPointer<TYenoForm>& form : freeWindows()) {
        // Closing one form may have destroyed another in the list, hence the null check. The form
        // given as keep and the forms inside it stay open; with nullptr all free windows are
        // closed.
        if (!form || (keep && (form == keep || keep->isAncestorOf(form))))
            continue;
        if (auto* dock = qobject_cast<TDockForm*>(form.data()))
            dock->CloseForGood();
        else
            form->close();
    }
}

void TfmAnwendung::loadQtTranslations()
{
    // The locale of the program's language; German, the program's own, when none is chosen.
    const int primary = (FContext.Daten ? FContext.Daten->Language() : 0) & 0x3FF;
    QLocale locale(QLocale::German);
    if (primary != 0 && primary != (TADODatenModule::LanguageIdOf(locale) & 0x3FF)) {
        for (int language = QLocale::C + 1; language <= QLocale::LastLanguage; ++language) {
            const QLocale candidate{QLocale::Language(language)};
            // Languages without an identifier of their own count as German: skip them.
            if (candidate.language() == QLocale::Language(language) &&
                candidate.language() != QLocale::German &&
                (TADODatenModule::LanguageIdOf(candidate) & 0x3FF) == primary) {
                locale = candidate;
                break;
            }
        }
    }
    // The same translator object is reused for each language, so it is taken out before it loads
    // new texts. If loading fails it stays out, and Qt shows its built-in source texts.
    if (FQtTranslator)
        QCoreApplication::removeTranslator(FQtTranslator);
    else
        FQtTranslator = new QTranslator(this);
    if (FQtTranslator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(FQtTranslator);
}

QString TfmAnwendung::Waehrung() const
{
    return FContext.Options ? FContext.Options->Waehrung() : TdmYenoOptions::DefaultWaehrung();
}

QString TfmAnwendung::Waehrungsformat() const
{
    return FContext.Options ? FContext.Options->Waehrungsformat() : TdmYenoOptions::DefaultWaehrungsformat();
}

// A frame created without a data module counts as not connected, so callers that test this first
// need no null check of their own.
bool TfmAnwendung::Connected() const
{
    return FContext.Daten && FContext.Daten->Connected();
}

void TfmAnwendung::registerCommands()
{
    for (const TCommandDef& def : kCommands) {
        auto* action = new QAction(QString::fromUtf8(def.Caption), this);
        action->setObjectName(QLatin1String(def.Id));
        // The short part of the hint serves as tool tip and status tip, while the complete
        // "short|long" text is kept in the property "Hint".
        if (def.Hint) {
            const QString hint = QString::fromUtf8(def.Hint);
            action->setToolTip(shortHint(hint));
            action->setStatusTip(shortHint(hint));
            action->setProperty("Hint", hint);
        }
        action->setProperty("ImageIndex", def.Image);
        if (def.Standard != QKeySequence::UnknownKey)
            action->setShortcut(def.Standard);
        else if (def.Keys)
            action->setShortcut(QKeySequence(QLatin1String(def.Keys), QKeySequence::PortableText));
        FActions.Register(action);
    }
}

void TfmAnwendung::buildMenus()
{
    registerCommands();
    // The menu and its menu action get the same object name. FMenus keeps the menu under that name
    // for the later steps that enable it or, as with "mnuSprache", fill it.
    auto addMenu = [this](const QString& name, const QString& caption, const char* commands) {
        QMenu* menu = menuBar()->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        FMenus.insert(name, menu);
        FActions.FillMenu(menu, ids(commands));
        return menu;
    };
    addMenu(QStringLiteral("mnuDatei"), QStringLiteral("&Datei"), "itmSchliessen - itmBeenden");
    addMenu(QStringLiteral("mnuBearbeiten"), QStringLiteral("&Bearbeiten"),
            "itmAusschneiden itmKopieren itmEinfuegen itmLoeschen - itmSuchen");
    addMenu(QStringLiteral("mnuAnsicht"), QStringLiteral("&Ansicht"),
            "itmPatienten itmTerminplanung itmRechnungswesen itmTutorial itmTheorie itmNavigator - "
            "itmTCMDiagnostik itmKataloge itmPunktrecherche itmAkupunkturtafeln");
    QMenu* fenster = addMenu(
        QStringLiteral("mnuFenster"), QStringLiteral("&Fenster"),
        "itmCascadeItem itmTileVertItem itmTileHorzItem itmArrangeItem itmMinimizeItem itmResizeItem -");
    addMenu(QStringLiteral("mnuExtras"), QStringLiteral("E&xtras"),
            "itmKostenarten itmSpracheBestimmen itmOptionen");
    addMenu(QStringLiteral("mnuHilfe"), QStringLiteral("&Hilfe"), "itmInhalt itmHomePage - itmInfo");

    // This submenu stays empty here; buildLanguageMenu fills it once there is a connection that
    // can supply the languages.
    auto* spracheMenu = new QMenu(this);
    spracheMenu->setObjectName(QStringLiteral("mnuSprache"));
    Command(QStringLiteral("itmSpracheBestimmen"))->setMenu(spracheMenu);
    FMenus.insert(QStringLiteral("mnuSprache"), spracheMenu);
    FLanguageGroup = new QActionGroup(this);
    // What can be resized or searched depends on the active window at that moment, so the states
    // are worked out again just before the menu opens.
    connect(fenster, &QMenu::aboutToShow, this, &TfmAnwendung::UpdateWindowMenu);
    connectCommands();

    // The state of the form before InitCommands.
    for (const char* name :
         {"itmAusschneiden", "itmKopieren", "itmEinfuegen", "itmLoeschen", "itmSuchen", "itmTheorie",
          "itmTutorial", "itmPatienten", "itmTerminplanung", "itmRechnungswesen", "itmInhalt",
          "itmKostenarten", "itmTCMDiagnostik", "itmKataloge", "itmPunktrecherche", "itmAkupunkturtafeln"})
        Command(QLatin1String(name))->setEnabled(false);
    // Disabling the menu action greys out the whole menu in the menu bar, whatever the state of
    // the commands in it.
    for (const char* name : {"mnuBearbeiten", "mnuFenster", "mnuHilfe"})
        FMenus.value(QLatin1String(name))->menuAction()->setEnabled(false);
}

void TfmAnwendung::connectCommands()
{
    auto on = [this](const char* id, auto&& handler) {
        connect(Command(QLatin1String(id)), &QAction::triggered, this,
                std::forward<decltype(handler)>(handler));
    };
    on("itmSchliessen", [this] {
        if (QMdiSubWindow* active = FClientArea->activeSubWindow())
            active->close();
    });
    on("itmBeenden", [this] { close(); });

    // Picks the text control that has the focus when the command runs. Line edits need a function
    // of their own because their interface differs; both kinds of text edit share a generic one.
    // With any other focus nothing is edited, but the clipboard commands are still brought up to
    // date.
    auto onFocused = [this](auto&& lineEdit, auto&& textEdit) {
        QWidget* focus = QApplication::focusWidget();
        if (auto* edit = qobject_cast<QLineEdit*>(focus))
            lineEdit(edit);
        else if (auto* text = qobject_cast<QTextEdit*>(focus))
            textEdit(text);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
            textEdit(plain);
        UpdateClipboardCommands();
    };
    on("itmAusschneiden", [onFocused] { onFocused([](auto* e) { e->cut(); }, [](auto* e) { e->cut(); }); });
    on("itmKopieren", [onFocused] { onFocused([](auto* e) { e->copy(); }, [](auto* e) { e->copy(); }); });
    on("itmEinfuegen", [onFocused] { onFocused([](auto* e) { e->paste(); }, [](auto* e) { e->paste(); }); });
    on("itmLoeschen", [onFocused] {
        // Without a selection, del() removes the character to the right of the cursor, while the
        // text edits below remove a selection only.
        onFocused([](QLineEdit* e) { e->del(); },
                  [](auto* e) {
                      // textCursor() returns a copy. The text is removed through that copy, which
                      // is then set back so that the control shows its cursor at the new place.
                      QTextCursor cursor = e->textCursor();
                      cursor.removeSelectedText();
                      e->setTextCursor(cursor);
                  });
    });
    on("itmSuchen", [this] {
        if (QMdiSubWindow* active = FClientArea->activeSubWindow())
            if (auto* host = qobject_cast<THostForm*>(active->widget()))
                if (host->SearchItem())
                    host->SearchItem()->trigger();
    });

    // The class is copied into each handler, because the loop variable is gone by the time the
    // command is triggered.
    for (const TOpenCommand& c : kOpenCommands)
        on(c.Item, [this, cls = c.Class] { openCommand(cls); });
    for (const auto& c : kTCMCommands)
        on(c.Item, [this, cls = c.Class] { openTCMWindow(cls); });

    on("itmCascadeItem", [this] { FClientArea->cascadeSubWindows(); });
    on("itmTileVertItem", [this] { tileWindows(true); });
    on("itmTileHorzItem", [this] { tileWindows(false); });
    on("itmArrangeItem", [this] {
        // Minimized frames are lined up from the left along the bottom edge: with frames 160 wide
        // they go to x = 0, 160 and 320. Frames that are not minimized stay where they are.
        int x = 0;
        for (QMdiSubWindow* w : FClientArea->subWindowList())
            if (w->isMinimized()) {
                w->move(x, FClientArea->viewport()->height() - w->height());
                x += w->width();
            }
    });
    on("itmMinimizeItem", [this] {
        for (QMdiSubWindow* w : FClientArea->subWindowList())
            w->showMinimized();
    });
    on("itmResizeItem", [this] {
        QMdiSubWindow* active = FClientArea->activeSubWindow();
        if (!active)
            return;
        // Without the image module the sizes apply unscaled. At a magnification of 1.25 the
        // floating pages below become 483 x 438, since ceilScaled rounds 482.5 and 437.5 up.
        const double magnification = FContext.Bilder ? FContext.Bilder->Magnification() : 1.0;
        active->showNormal();
        active->resize(ceilScaled(THostForm::DefaultWidth, magnification),
                       ceilScaled(THostForm::DefaultHeight, magnification));
        // Docking pages that float get their own default size too; docked ones follow the layout
        // of their host and are left alone.
        if (auto* host = qobject_cast<THostForm*>(active->widget()))
            for (TDockForm* form : host->DockForms()) {
                const QSize floating(ceilScaled(386, magnification), ceilScaled(350, magnification));
                if (form->Floating())
                    form->window()->resize(floating);
            }
        UpdateWindowMenu();
    });

    on("itmKostenarten", [this] { runModal(wcKostenarten); });
    on("itmOptionen", [this] { runOptions(); });
    on("itmHomePage", [] { QDesktopServices::openUrl(QUrl(kHomePage)); });
    for (int size = 1; size <= 3; ++size)
        on(kSizeCommands[size - 1], [this, size] { SetDisplaySize(size); });
}

// Each position is computed from the whole width or height, so rounding does not add up: 1000
// pixels for three windows give x = 0, 333 and 666, each 333 wide. Without windows the loop does
// not run, so nothing is divided by zero. showNormal comes first because a minimized or maximized
// frame would not keep the new geometry as its normal one.
void TfmAnwendung::tileWindows(bool sideBySide)
{
    const QList<QMdiSubWindow*> windows = FClientArea->subWindowList();
    const QRect area = FClientArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        if (sideBySide)
            windows[i]->setGeometry(area.width() * i / n, 0, area.width() / n, area.height());
        else
            windows[i]->setGeometry(0, area.height() * i / n, area.width(), area.height() / n);
    }
}

void TfmAnwendung::buildToolbar()
{
    FToolbar = new QToolBar(QStringLiteral("Yeno"), this);
    FToolbar->setObjectName(QStringLiteral("tbYeno"));
    FToolbar->setToolTip(QStringLiteral("Symbolleiste"));
    FToolbar->setMovable(true);
    FToolbar->setFloatable(true);
    addToolBar(Qt::TopToolBarArea, FToolbar);

    // The display size: a drop-down of three radio items.
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("popmnuVergroesserung"));
    FSizeGroup = new QActionGroup(this);
    for (const char* id : kSizeCommands) {
        QAction* item = Command(QLatin1String(id));
        item->setCheckable(true);
        FSizeGroup->addAction(item);
        popup->addAction(item);
    }
    // The check mark is taken from the settings file each time the list opens, so it also follows
    // a size stored elsewhere, for example before an options change is applied. A value outside 1
    // to 3 leaves the marks as they are.
    connect(popup, &QMenu::aboutToShow, this, [this] {
        TStdRegistry settings(settingsFile());
        const int size = Komponenten.Read(settings);
        if (size >= 1 && size <= 3)
            FSizeGroup->actions().at(size - 1)->setChecked(true);
    });
    QAction* vergroesserung = Command(QStringLiteral("tbtnVergroesserung"));
    vergroesserung->setMenu(popup);

    FActions.FillToolBar(FToolbar,
                         ids("itmBeenden - itmAusschneiden itmKopieren itmEinfuegen itmSuchen - "
                             "itmTheorie itmTutorial itmPatienten itmTerminplanung itmRechnungswesen "
                             "itmNavigator - itmKostenarten itmOptionen tbtnVergroesserung - itmInhalt"));
    // The button exists once FillToolBar has added the action, so this has to come afterwards.
    // InstantPopup opens the list on a click, without a separate arrow.
    qobject_cast<QToolButton*>(FToolbar->widgetForAction(vergroesserung))
        ->setPopupMode(QToolButton::InstantPopup);
}

void TfmAnwendung::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("stbAnwendung"));
    bar->setFixedHeight(kStatusHeight);
    bar->setSizeGripEnabled(false);
    FClockPanel = new QLabel(bar);
    FClockPanel->setObjectName(QStringLiteral("stbAnwendungPanel0"));
    FClockPanel->setMinimumWidth(70);
    FClockPanel->setAlignment(Qt::AlignCenter);
    FHintPanel = new QLabel(bar);
    FHintPanel->setObjectName(QStringLiteral("stbAnwendungPanel1"));
    bar->addWidget(FClockPanel);
    bar->addWidget(FHintPanel, 1);
    // The short hint goes to panel 1, the panel of the hint that Qt shows as a status tip.
    // A temporary message would cover the panels, so it is cleared at once; that clearing
    // reports an empty message in turn, which must not wipe the hint just shown.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (FClearingMessage)
            return;
        FHintPanel->setText(text);
        if (!text.isEmpty()) {
            const QScopedValueRollback<bool> clearing(FClearingMessage, true);
            statusBar()->clearMessage();
        }
    });
    FClock = new QTimer(this);
    FClock->setObjectName(QStringLiteral("timUhr"));
    FClock->setInterval(1000);
    connect(FClock, &QTimer::timeout, this, &TfmAnwendung::updateClock);
    FClock->start();
    // The timer fires for the first time after a second; this call fills the panel before that.
    updateClock();
}

void TfmAnwendung::updateClock()
{
    FClockPanel->setText(ClockText(QLocale::system(), Yeno::Clock::Now().time()));
}

// Two nested splitters form the frame: the horizontal one holds left site, client area and right
// site, the vertical one holds that row above the bottom site. Index 0 is left, 1 right and 2
// bottom in FSites, and DockSite, DockDropRect and ShowDockPanel use the same numbers.
void TfmAnwendung::buildDockSites()
{
    FClientArea = new QMdiArea(this);
    FClientArea->setObjectName(QStringLiteral("ClientArea"));
    FClientArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FClientArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FClientArea->setBackground(QColor(0x80, 0x80, 0x80));
    FVertical = new TDockSplitter(Qt::Vertical, this);
    FHorizontal = new TDockSplitter(Qt::Horizontal, FVertical);
    FVertical->setChildrenCollapsible(false);
    FHorizontal->setChildrenCollapsible(false);
    const char* names[] = {"pnlLeftDockSite", "pnlRightDockSite", "pnlBottomDockSite"};
    for (int i = 0; i < 3; ++i) {
        FSites[i] = new QWidget;
        FSites[i]->setObjectName(QLatin1String(names[i]));
        auto* layout = new QVBoxLayout(FSites[i]);
        layout->setContentsMargins(0, 0, 0, 0);
        FSites[i]->setMinimumSize(1, 1);
    }
    // The order of insertion fixes the handle numbers: handle(1) lies between the left site and
    // the client area, handle(2) between the client area and the right site. ShowDockPanel reaches
    // them by these numbers.
    FHorizontal->addWidget(FSites[0]);
    FHorizontal->addWidget(FClientArea);
    FHorizontal->addWidget(FSites[1]);
    FVertical->addWidget(FHorizontal);
    FVertical->addWidget(FSites[2]);
    // The client area and the row that contains it take the extra space when the frame grows, so
    // the sites keep their extent.
    FHorizontal->setStretchFactor(1, 1);
    FVertical->setStretchFactor(0, 1);
    FHorizontal->handle(1)->setObjectName(QStringLiteral("splLeft"));
    FHorizontal->handle(2)->setObjectName(QStringLiteral("splRight"));
    FVertical->handle(1)->setObjectName(QStringLiteral("splBottom"));
    for (QWidget* site : FSites)
        ShowDockPanel(site, false, nullptr);
    setCentralWidget(FVertical);
}

QWidget* TfmAnwendung::DockSite(int site) const
{
    return site >= 0 && site < 3 ? FSites[site] : nullptr;
}

// Gives the area a window would take when dropped, in global coordinates. An empty site is about
// one pixel wide, so the full docking extent is used instead of its current size: a left site
// gives a rectangle 259 wide, and the right one is measured back from the right edge. An unknown
// site gives an empty rectangle.
QRect TfmAnwendung::DockDropRect(int site) const
{
    if (site < 0 || site > 2 || !FSites[site] || !FVertical)
        return {};
    const QWidget* panel = FSites[site];
    const QPoint topLeft = panel->mapTo(FVertical, QPoint(0, 0));
    QRect rect;
    if (site == 0)
        rect = QRect(topLeft.x(), topLeft.y(), kDockWidth, panel->height());
    else if (site == 1)
        rect = QRect(FVertical->width() - kDockWidth, topLeft.y(), kDockWidth, panel->height());
    else
        rect = QRect(topLeft.x(), topLeft.y() - 100, panel->width(), panel->height() + 100);
    return QRect(FVertical->mapToGlobal(rect.topLeft()), rect.size());
}

void TfmAnwendung::ShowDockPanel(QWidget* panel, bool makeVisible, QWidget* client)
{
    int site = -1;
    for (int i = 0; i < 3; ++i)
        if (FSites[i] == panel)
            site = i;
    if (site < 0)
        return;
    // A request to hide is ignored while more than one child is visible, since the site is still
    // in use. A single visible child does not hold it open. isVisible() is false for children of a
    // hidden frame, so before the frame is shown the count is 0.
    int visibleClients = 0;
    for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        visibleClients += child->isVisible() ? 1 : 0;
    if (!makeVisible && visibleClients > 1)
        return;
    QSplitter* splitter = site == 2 ? FVertical : FHorizontal;
    QSplitterHandle* handle = site == 0   ? FHorizontal->handle(1)
                              : site == 1 ? FHorizontal->handle(2)
                                          : FVertical->handle(1);
    static_cast<TDockSplitterHandle*>(handle)->Collapsed = !makeVisible;
    handle->setEnabled(makeVisible);
    handle->updateGeometry();
    splitter->refresh();
    // A closed site keeps one pixel, matching the minimum size set in buildDockSites; its handle
    // takes no room.
    const int extent = makeVisible ? (site == 2 ? kDockHeight : kDockWidth) : 1;
    QList<int> sizes = splitter->sizes();
    const int total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    // The opposite site keeps its extent and the client area gives or takes the difference. With a
    // total of 1200, opening the left site beside a closed right one gives 259, 940 and 1. The
    // lower bound of 1 keeps the middle size positive in a very small frame.
    if (site == 0)
        sizes = {extent, qMax(1, total - extent - sizes.value(2)), sizes.value(2)};
    else if (site == 1)
        sizes = {sizes.value(0), qMax(1, total - extent - sizes.value(0)), extent};
    else
        sizes = {qMax(1, total - extent), extent};
    splitter->setSizes(sizes);
    if (makeVisible && client) {
        if (client->parentWidget() != panel)
            panel->layout()->addWidget(client);
        client->show();
    }
}

void TfmAnwendung::applyToolbarImages()
{
    if (!FContext.Bilder)
        return;
    TImageList* images = FContext.Bilder->ApplicationImages();
    if (!images)
        return;
    FToolbar->setIconSize(images->Size());
    for (QAction* action : FActions.Actions()) {
        // Commands without an image, or with an index beyond the list, keep their present icon
        // state.
        const int index = action->property("ImageIndex").toInt();
        if (index >= 0 && index < images->Count())
            action->setIcon(images->Icon(index));
    }
    const QSize button(FContext.Bilder->ButtonWidth(), FContext.Bilder->ButtonHeight());
    // Separators have a widget too, but not a QToolButton, and are left out. A button with a menu
    // is half as wide again to leave room for its arrow: a width of 24 becomes 36.
    for (QAction* action : FToolbar->actions())
        if (QWidget* w = FToolbar->widgetForAction(action); w && qobject_cast<QToolButton*>(w))
            w->setFixedSize(action->menu() ? QSize(button.width() + button.width() / 2, button.height())
                                           : button);
}

// Brings the commands in line with the connection. It can run twice: when reading the practice
// file fails further down, the file is marked unreadable and the method calls itself to take the
// branch without a connection.
void TfmAnwendung::InitCommands()
{
    const auto setMenus = [this](bool enabled) {
        for (const char* name : {"mnuBearbeiten", "mnuFenster", "mnuHilfe"})
            FMenus.value(QLatin1String(name))->menuAction()->setEnabled(enabled);
    };
    UpdateWindowMenu();
    // Without a connection the window commands go off, and the options stay available if they are
    // registered, so that the user can choose other databases.
    if (!Connected()) {
        setMenus(false);
        for (const TOpenCommand& c : kOpenCommands)
            setCommandEnabled(c.Class, false);
        enableTCMCommands();
        Command(QStringLiteral("itmKostenarten"))->setEnabled(false);
        Command(QStringLiteral("itmOptionen"))
            ->setEnabled(Yeno::FormRegistry::WindowClasses().IsRegistered(wcOptionen));
        return;
    }
    buildLanguageMenu();
    TImportResult imported;
    try {
        imported = RunImport(programFolder(), settingsFile(), [] {
            // The import may take long: the frame stays painted and shows that it is busy.
            if (!QApplication::overrideCursor())
                QApplication::setOverrideCursor(Qt::WaitCursor);
            // Painting goes on, but mouse and keyboard are held back, so no command can start in
            // the middle of the import.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const EFileError&) {
        // Without a settings file the import cannot be marked as done; it runs next time.
    }
    // Empties the whole stack of override cursors, also after an import that ended in an
    // exception, and comes before the error box so that the box does not show the wait cursor.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (!imported.Error.isEmpty())
        Yeno::ShowErrorBox(imported.Error);
    if (FContext.Options) {
        try {
            FContext.Options->FindTemplates(programFolder());
            // The present value is passed as the default, so a missing option leaves it unchanged.
            Rhythmus = FContext.Options->Option(QStringLiteral("Rhythmus"), Rhythmus).toInt();
            Tagesanfang = FContext.Options->Option(QStringLiteral("Tagesanfang"), Tagesanfang).toInt();
            FContext.Options->ReadCurrency();
        } catch (const std::exception&) {
            // The practice file passed its identity check but cannot be read: as for a missing
            // file, the frame stays with closing and the options.
            FContext.Daten->MarkUnreadable(FContext.Daten->ADOCYenoDaten().DatabaseFile());
            // This second run depends on Connected() being false after MarkUnreadable; otherwise
            // it would get back to the same failing read.
            InitCommands();
            return;
        }
    }
    Yeno::SetComponents(*FContext.Daten, this);
    loadProgramHints();
    setMenus(true);
    // Patients and tutorial stay off here although there is a connection. They are released by
    // appNotify when the catalog loaders have finished.
    for (const TOpenCommand& c : kOpenCommands)
        setCommandEnabled(c.Class, c.Class != wcPatienten && c.Class != wcTutorial);
    Command(QStringLiteral("itmKostenarten"))
        ->setEnabled(Yeno::FormRegistry::WindowClasses().IsRegistered(wcKostenarten));
    Command(QStringLiteral("itmOptionen"))
        ->setEnabled(Yeno::FormRegistry::WindowClasses().IsRegistered(wcOptionen));
    enableTCMCommands();
    UpdateWindowMenu();
}

void TfmAnwendung::enableTCMCommands()
{
    // The TCM windows read the catalogs: offered once they are loaded, and only those built.
    for (const auto& c : kTCMCommands)
        Command(QLatin1String(c.Item))
            ->setEnabled(Connected() && FCatalogsLoaded &&
                         Yeno::FormRegistry::WindowClasses().IsRegistered(c.Class));
}

// Unlike openCommand, this neither disables the command nor enters the window in FOpen, so the
// command can be used again while a window is open.
void TfmAnwendung::openTCMWindow(TWindowClass windowClass)
{
    const Yeno::FormRegistry::TFactory factory = Yeno::FormRegistry::WindowClasses().Factory(windowClass);
    if (!factory || !Connected())
        return;
    Yeno::RunUserAction([&] { factory(this); });
}

void TfmAnwendung::setCommandEnabled(TWindowClass windowClass, bool enabled)
{
    const TOpenCommand* c = commandFor(windowClass);
    if (!c)
        return;
    // A window that does not exist yet in this build is never offered.
    Command(QLatin1String(c->Item))
        ->setEnabled(enabled && Yeno::FormRegistry::WindowClasses().IsRegistered(windowClass));
}

QString TfmAnwendung::CommandOf(TWindowClass windowClass)
{
    const TOpenCommand* c = commandFor(windowClass);
    return c ? QLatin1String(c->Item) : QString();
}

void TfmAnwendung::buildLanguageMenu()
{
    QMenu* menu = FMenus.value(QStringLiteral("mnuSprache"));
    // The menu is built anew each time, since InitCommands may run more than once; without
    // clearing, the languages would be listed twice.
    menu->clear();
    for (QAction* a : FLanguageGroup->actions())
        FLanguageGroup->removeAction(a);
    if (!FContext.Daten)
        return;
    const int current = FContext.Daten->Language();
    for (const TLanguageItem& item : LanguageItems(FContext.Daten->YenoLngIdx())) {
        QAction* action = menu->addAction(item.Caption);
        action->setObjectName(TADODatenModule::MakeComponentName(item.Caption));
        // SelectLanguage reads this ID back to decide which entry carries the check mark.
        action->setData(item.LangID);
        action->setCheckable(true);
        action->setChecked(LanguageChecked(item.LangID, current));
        FLanguageGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, id = item.LangID] { SelectLanguage(id); });
    }
}

void TfmAnwendung::SelectLanguage(int langId)
{
    if (!FContext.Daten)
        return;
    TBusyCursor busy;
    const int before = FContext.Daten->Language();
    FContext.Daten->SetLanguage(langId);
    const int now = FContext.Daten->Language();
    // A failed switch leaves the menu as it was; the group's exclusivity already moved the check.
    for (QAction* action : FLanguageGroup->actions())
        action->setChecked(LanguageChecked(action->data().toInt(), now));
    // Covers both a failed switch and the choice of the current language; neither needs the long
    // relabelling.
    if (now == before)
        return;
    // The sources of the texts are renewed first, because ApplyLanguage then hands them out to the
    // windows.
    loadQtTranslations();
    FContext.Daten->LoadResources();
    loadProgramHints();
    ApplyLanguage();
}

// Relabels the running program. A progress panel takes the place of the status bar, then the
// catalogs, the components and finally the forms are brought up to date. RefreshData comes last so
// that the forms refresh when their captions are already in the new language.
void TfmAnwendung::ApplyLanguage()
{
    statusBar()->hide();
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlFortschritt"));
    panel->setFixedHeight(kStatusHeight);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 0, 0, 0);
    auto* caption = new QLabel(LoadText(45) + QLatin1Char(':'), panel);
    auto* bar = new QProgressBar(panel);
    bar->setRange(0, 99);
    bar->setTextVisible(false);
    layout->addWidget(caption);
    layout->addWidget(bar, 1);
    panel->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
    panel->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The assistant's texts and the reports' parameters come first, when they exist.
    TProgressPhase texts(1);
    bar->setValue(texts.Step());
    bar->setValue(texts.Step());

    // The master trees of the catalogs take the captions of the new language.
    if (FCatalogLoaders.ReloadTexts) {
        // The number of steps is known only when the loader reports it through the first callback,
        // so the phase is created there and the bar starts again at 0. A step reported before that
        // is ignored.
        std::optional<TProgressPhase> phase;
        FCatalogLoaders.ReloadTexts(
            [&](int count) {
                phase.emplace(count);
                bar->setValue(0);
            },
            [&] {
                if (phase)
                    bar->setValue(phase->Step());
            });
    }

    // Every data module and window gets its texts, a component's own components first.
    if (FContext.Daten) {
        QList<QObject*> components = Yeno::ApplicationComponents();
        if (!components.contains(this))
            components.append(this);
        TProgressPhase walk(int(components.size()));
        QSet<const QObject*> seen;
        std::function<void(QObject*)> localize = [&](QObject* component) {
            // A component can be reached both as a root and through its owner; it is labelled
            // once. Progress advances per root, not per component, so the bar moves unevenly when
            // one root owns many.
            if (seen.contains(component))
                return;
            seen.insert(component);
            if (!Yeno::IsOwner(component))
                return;
            for (QObject* owned : Yeno::OwnedComponents(component))
                localize(owned);
            Yeno::SetComponents(*FContext.Daten, component);
        };
        for (QObject* component : components) {
            localize(component);
            bar->setValue(walk.Step());
        }
    }
    for (const QPointer<TYenoForm>& form : applicationForms()) {
        // Events processed after the previous form may have destroyed this one.
        if (!form)
            continue;
        form->RefreshData();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    delete panel;
    statusBar()->show();
}

// Sizes 1 to 3 correspond to the TDimension values 0 to 2; anything else is ignored. With store
// false the size is applied but not written, which runOptions uses because it has just read it
// from the file. The image module changes first, since the tool bar and the notified forms take
// their measures from it.
void TfmAnwendung::SetDisplaySize(int size, bool store)
{
    if (size < 1 || size > 3)
        return;
    if (store)
        writeSettings([size](TStdRegistry& settings) { Komponenten.Write(settings, size); });
    TBusyCursor busy;
    // Painting of the frame is held back until all forms have been notified, so that the
    // intermediate layouts do not show.
    setUpdatesEnabled(false);
    if (FContext.Bilder)
        FContext.Bilder->SetDimension(TDimension(size - 1));
    applyToolbarImages();
    broadcastNotify(nfDisplay);
    setUpdatesEnabled(true);
    update();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmAnwendung::broadcastNotify(qintptr code)
{
    // All forms: those in the frame, free docking windows and the catalog dialog alike.
    for (const QPointer<TYenoForm>& form : applicationForms())
        if (form)
            Yeno::SendMessage(form, WM_FORMCOMMAND, fcNotify, code);
}

void TfmAnwendung::UpdateWindowMenu()
{
    QMdiSubWindow* active = FClientArea->activeSubWindow();
    Command(QStringLiteral("itmResizeItem"))
        ->setEnabled(ResizeEnabled(active != nullptr, active ? active->size() : QSize()));
    const bool any = !FClientArea->subWindowList().isEmpty();
    for (const char* name :
         {"itmCascadeItem", "itmTileVertItem", "itmTileHorzItem", "itmArrangeItem", "itmMinimizeItem"})
        Command(QLatin1String(name))->setEnabled(any);
    // Searching is offered when the active window owns a component named "SearchDialog"; the
    // command itself then triggers the window's SearchItem.
    bool search = false;
    if (active && active->widget())
        for (QObject* c : Yeno::OwnedComponents(active->widget()))
            search = search || c->objectName() == QLatin1String("SearchDialog");
    Command(QStringLiteral("itmSuchen"))->setEnabled(search);
}

void TfmAnwendung::UpdateClipboardCommands()
{
    QWidget* focus = QApplication::focusWidget();
    // editable says that the focus is in one of the three text controls, not that the text may be
    // changed; that is what modifiable stands for. A read-only field therefore has editable true
    // and modifiable false. With the focus elsewhere all three stay false.
    bool editable = false;
    bool selection = false;
    bool modifiable = false;
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        editable = true;
        selection = edit->hasSelectedText();
        modifiable = !edit->isReadOnly();
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        editable = true;
        selection = text->textCursor().hasSelection();
        modifiable = !text->isReadOnly();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        editable = true;
        selection = plain->textCursor().hasSelection();
        modifiable = !plain->isReadOnly();
    }
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    const TClipboardState state = ClipboardState(editable, selection, modifiable, mime && mime->hasText());
    Command(QStringLiteral("itmAusschneiden"))->setEnabled(state.Cut);
    Command(QStringLiteral("itmKopieren"))->setEnabled(state.Copy);
    Command(QStringLiteral("itmEinfuegen"))->setEnabled(state.Paste);
    Command(QStringLiteral("itmLoeschen"))->setEnabled(state.Clear);
}

// A window without a stored section counts as not active. The value is written by appNotify when a
// host window closes.
bool TfmAnwendung::WasActive(const QString& name) const
{
    TStdRegistry settings(settingsFile());
    return settings.OpenKey(Yeno::Section::Placement(name), false) && Aktiv.Read(settings);
}

// Opens a large window in a frame of the client area, or hands the navigator to openNavigator.
// Nothing happens without a registered factory or while the window is still open. After success
// the command stays disabled until the window's end is noticed.
void TfmAnwendung::openCommand(TWindowClass windowClass)
{
    const TOpenCommand* c = commandFor(windowClass);
    const Yeno::FormRegistry::TFactory factory = Yeno::FormRegistry::WindowClasses().Factory(windowClass);
    if (!c || !factory)
        return;
    QAction* action = Command(QLatin1String(c->Item));
    // FOpen holds guarded pointers, so an entry whose window has been destroyed reads as null and
    // does not block opening it again.
    if (FOpen.value(windowClass))
        return;
    if (windowClass == wcNavigator) {
        openNavigator();
        return;
    }
    TBusyCursor busy;
    // Whatever happens while the window is built, the tool bar comes back, and a window
    // that could not be built leaves neither a frame nor a disabled command behind.
    FToolbar->setEnabled(false);
    action->setEnabled(false);
    const auto restore = qScopeGuard([this] { FToolbar->setEnabled(true); });
    auto failed = qScopeGuard([action] { action->setEnabled(true); });
    // Owned here until the window is complete: if the factory throws or returns nullptr, the frame
    // is deleted on the way out and the guards above restore the command and the tool bar.
    auto frame = std::make_unique<QMdiSubWindow>();
    frame->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* window = factory(frame.get());
    if (!window)
        return;
    // From here on the command is meant to stay disabled, so the guard that would enable it again
    // is switched off.
    failed.dismiss();
    frame->setWidget(window);
    QMdiSubWindow* sub = frame.release();
    // The area places a new frame where it overlaps least; one that has its stored place
    // goes back there.
    const bool placed = sub->testAttribute(Qt::WA_Moved);
    const QRect stored = sub->geometry();
    FClientArea->addSubWindow(sub);
    if (placed)
        sub->setGeometry(stored);
    FOpen.insert(windowClass, window);
    // A window that is not a host form does not report its closing; its end re-enables it.
    if (!qobject_cast<THostForm*>(window))
        connect(window, &QObject::destroyed, this,
                [this, windowClass] { setCommandEnabled(windowClass, true); });
    // The content can go away without its frame; the empty frame is then closed as well. With sub
    // as context object the connection ends together with the frame.
    connect(window, &QObject::destroyed, sub, [sub] { sub->close(); });
    window->show();
    sub->show();
    UpdateWindowMenu();
}

void TfmAnwendung::openNavigator()
{
    // No frame of the client area: it floats above the main window or sits in a dock site.
    const Yeno::FormRegistry::TFactory factory = Yeno::FormRegistry::WindowClasses().Factory(wcNavigator);
    QAction* action = Command(QStringLiteral("itmNavigator"));
    action->setEnabled(false);
    QWidget* window = factory ? factory(this) : nullptr;
    if (!window) {
        action->setEnabled(true);
        return;
    }
    // Its closing reports to the main window as every host window's does.
    FOpen.insert(wcNavigator, window);
    // A parent combined with isWindow() false means that the factory has put the navigator into a
    // dock site; a floating navigator may have a parent as well but is a window of its own.
    if (QWidget* site = window->parentWidget(); site && !window->isWindow()) {
        // Docked: hidden, laid out in its site and shown again.
        window->hide();
        ShowDockPanel(site, true, window);
    } else {
        window->show();
        // Opened while the frame itself comes up, it would end up below it: it is raised
        // again once the frame is on the screen.
        window->raise();
        // The navigator is the context object, so the delayed call is dropped if it is destroyed
        // first.
        QTimer::singleShot(0, window, [window] {
            window->raise();
            window->activateWindow();
        });
    }
}

void TfmAnwendung::runModal(TWindowClass windowClass)
{
    const Yeno::FormRegistry::TFactory factory = Yeno::FormRegistry::WindowClasses().Factory(windowClass);
    if (!factory)
        return;
    QAction* action =
        Command(windowClass == wcOptionen ? QStringLiteral("itmOptionen") : QStringLiteral("itmKostenarten"));
    action->setEnabled(false);
    FToolbar->setEnabled(false);
    // Declared before the dialog, so the dialog is destroyed first and the commands come back
    // afterwards, also when building or showing it throws.
    const auto restore = qScopeGuard([this, action] {
        action->setEnabled(true);
        FToolbar->setEnabled(true);
    });
    std::unique_ptr<QWidget> dialog(factory(this));
    if (auto* form = dynamic_cast<TYenoForm*>(dialog.get()))
        form->ShowModal();
}

void TfmAnwendung::storeToolbarSettings()
{
    writeSettings([this](TStdRegistry& settings) {
        // isHidden() tells whether the bar itself was hidden. isVisible() would also be false
        // whenever the frame is not visible, and the bar would wrongly be stored as switched off.
        Symbolleiste.Write(settings, !FToolbar->isHidden());
        Screentipps.Write(settings, FShowHint);
    });
}

void TfmAnwendung::readHintSettings(TStdRegistry& settings)
{
    FToolbar->setVisible(Symbolleiste.Read(settings));
    FShowHint = Screentipps.Read(settings);
}

void TfmAnwendung::runOptions()
{
    const Yeno::FormRegistry::TFactory factory = Yeno::FormRegistry::WindowClasses().Factory(wcOptionen);
    if (!factory)
        return;
    // Written before the dialog opens so that the file holds the present state, and read back
    // after it closes to take over what was changed there.
    storeToolbarSettings();
    int result = 0;
    {
        Command(QStringLiteral("itmOptionen"))->setEnabled(false);
        FToolbar->setEnabled(false);
        const auto restore = qScopeGuard([this] {
            Command(QStringLiteral("itmOptionen"))->setEnabled(true);
            FToolbar->setEnabled(true);
        });
        std::unique_ptr<QWidget> dialog(factory(this));
        if (auto* form = dynamic_cast<TYenoForm*>(dialog.get()))
            result = form->ShowModal();
    }
    TStdRegistry settings(settingsFile());
    readHintSettings(settings);
    // The result is a set of bits: 1 asks for a reconnection, 2 for the stored display size, and 3
    // for both in this order.
    if ((result & 1) && FContext.Daten) {
        TBusyCursor busy;
        closeAllForReconnect();
        const bool connected = FContext.Daten->ConnectDBs();
        // The texts come from the language file connected now.
        FContext.Daten->LoadResources();
        loadProgramHints();
        // Loaders and windows read through the new connections, so they start only when connecting
        // succeeded. The loaders come first.
        if (connected) {
            if (FCatalogLoaders.Start)
                FCatalogLoaders.Start();
            ReopenActiveWindows();
        }
    }
    if (result & 2)
        SetDisplaySize(Komponenten.Read(settings), false);
}

void TfmAnwendung::closeAllForReconnect()
{
    // The loaders read through the connections about to be replaced: they stop before
    // anything else goes.
    if (FCatalogLoaders.StopAndWait)
        FCatalogLoaders.StopAndWait();
    // The loaders start over after the reconnection, so their reports are collected from zero and
    // the TCM commands go off until the catalogs are there again.
    FTerminateFlag = 0;
    FCatalogsLoaded = false;
    enableTCMCommands();
    // Closed windows keep "Aktiv", so that they come back after the reconnection. Closing
    // takes a window out of the table, so the table is walked as it was.
    {
        // While this is true, appNotify stores "Aktiv" as true for each host window that closes,
        // as if the program were ending. The former value returns at the end of the block, also
        // after an exception.
        const QScopedValueRollback<bool> enableActive(FEnableActive, true);
        // The navigator is left open, both in the table and among the free windows, while
        // everything else closes.
        const QPointer<QWidget> navigator = FOpen.value(wcNavigator);
        const QList<QPointer<QWidget>> open = FOpen.values();
        for (const QPointer<QWidget>& window : open)
            if (window && window != navigator)
                window->close();
        closeFreeWindows(navigator);
    }
    QCoreApplication::processEvents();
    // Closing these two windows may have enabled their commands again; they have to wait for the
    // new catalogs.
    setCommandEnabled(wcPatienten, false);
    setCommandEnabled(wcTutorial, false);
}

void TfmAnwendung::ReopenActiveWindows()
{
    // Patients and tutorial are missing from this list because their commands are still off;
    // appNotify reopens them when the catalogs are complete.
    for (TWindowClass cls : {wcTerminplanung, wcRechnungswesen, wcTheorie, wcHilfe, wcNavigator}) {
        const TOpenCommand* c = commandFor(cls);
        if (WasActive(QLatin1String(c->Name)) && Command(QLatin1String(c->Item))->isEnabled())
            openCommand(cls);
    }
    // The first start shows the navigator docked on the left, so that the empty frame says
    // where the work begins; once it was closed or stored it keeps what the user chose.
    if (!FOpen.value(wcNavigator) && Command(QStringLiteral("itmNavigator"))->isEnabled()) {
        TStdRegistry settings(settingsFile());
        QStringList names;
        if (settings.OpenKey(Yeno::Section::Placement(QStringLiteral("Navigator")), false))
            settings.GetValueNames(names);
        // The name is missing as long as nothing has been stored for the navigator's state. Even a
        // stored false counts as the user's choice and prevents this default.
        if (!names.contains(QStringLiteral("Aktiv"))) {
            writeSettings([](TStdRegistry& store) {
                store.OpenKey(Yeno::Section::Placement(QStringLiteral("Navigator")), true);
                // Must equal the object name that buildDockSites gives the left site.
                store.WriteString(QStringLiteral("Host"), QStringLiteral("pnlLeftDockSite"));
            });
            openCommand(wcNavigator);
        }
    }
}

void TfmAnwendung::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The rest belongs to the first showing; when the frame is shown again, no loaders are started
    // and no windows reopened.
    if (FShown)
        return;
    FShown = true;
    // The sizes of the empty sites hold once the frame has its size.
    for (QWidget* site : FSites)
        if (site->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            ShowDockPanel(site, false, nullptr);
    TStdRegistry settings(settingsFile());
    if (Komponenten.Read(settings) > 1)
        applyToolbarImages();
    if (!Connected())
        return;
    if (FCatalogLoaders.Start)
        FCatalogLoaders.Start();
    ReopenActiveWindows();
    QCoreApplication::processEvents();
}

void TfmAnwendung::closeEvent(QCloseEvent* event)
{
    storeToolbarSettings();
    // Windows still open now keep "Aktiv" = true, so they reopen at the next start. They
    // close here, while their frames exist, so that each stores where it was.
    Yeno::SetTerminating(true);
    FClientArea->closeAllSubWindows();
    // A frame that has closed is hidden but may still be in the list until it is deleted, so
    // visibility tells which one refused.
    for (QMdiSubWindow* sub : FClientArea->subWindowList())
        if (sub->isVisible()) {
            // A window that refused to close keeps the program running.
            Yeno::SetTerminating(false);
            event->ignore();
            return;
        }
    // Closing the frame closes every window, also those of their own on the desktop.
    closeFreeWindows(nullptr);
    qApp->removeEventFilter(this);
    QMainWindow::closeEvent(event);
}

void TfmAnwendung::WndProc(TMessage& message)
{
    if (message.Msg == WM_APPNOTIFY) {
        appNotify(message);
        message.Result = 1;
    } else if (message.Msg == WM_OPENFORM) {
        QCoreApplication::processEvents();
        openForm(TWindowClass(message.WParam));
    }
}

void TfmAnwendung::appNotify(TMessage& message)
{
    // The low byte selects the notification: 1 reports the closing of a window, 3 the end of a
    // catalog loader. Other codes are ignored.
    switch (message.WParam & 0xFF) {
    case 1: {
        // LParam carries the address of the closing window, so the window must still exist when
        // the message arrives; the cast below looks into the object.
        auto* window = reinterpret_cast<QObject*>(message.LParam);
        if (auto* host = qobject_cast<THostForm*>(window); host && !host->RegistryKey().isEmpty()) {
            writeSettings([this, host](TStdRegistry& settings) {
                settings.OpenKey(host->RegistryKey(), true);
                // True when the program itself closes the window, for a reconnection or at its
                // end. A window closed by the user gets false and does not come back at the next
                // start.
                Aktiv.Write(settings, FEnableActive || Yeno::Terminating());
            });
        }
        for (auto it = FOpen.begin(); it != FOpen.end(); ++it)
            if (it.value() == window) {
                // Patients and tutorial need the catalogs; until then they stay off.
                const bool waitsForCatalogs =
                    (it.key() == wcPatienten || it.key() == wcTutorial) && FTerminateFlag != 0;
                setCommandEnabled(TWindowClass(it.key()), !waitsForCatalogs);
                // Erasing makes the iterator invalid, which is why the loop ends right here; a
                // window is entered under a single class.
                FOpen.erase(it);
                break;
            }
        UpdateWindowMenu();
        break;
    }
    case 3: {
        const bool all = CatalogFinished(FTerminateFlag, message.LParam);
        if (all) {
            FCatalogsLoaded = true;
            enableTCMCommands();
            for (TWindowClass cls : {wcPatienten, wcTutorial}) {
                const TOpenCommand* c = commandFor(cls);
                setCommandEnabled(cls, true);
                if (WasActive(QLatin1String(c->Name)))
                    openCommand(cls);
            }
        }
        // Sent for each loader's report, not just the last; the second argument tells whether the
        // catalogs are complete.
        Q_EMIT CatalogReported(int(message.LParam), all);
        break;
    }
    default:
        break;
    }
}

void TfmAnwendung::openForm(TWindowClass windowClass)
{
    if (windowClass == wcKostenarten) {
        runModal(wcKostenarten);
        return;
    }
    if (windowClass == wcOptionen) {
        runOptions();
        return;
    }
    for (const auto& t : kTCMCommands)
        if (t.Class == windowClass) {
            if (Command(QLatin1String(t.Item))->isEnabled())
                openTCMWindow(windowClass);
            return;
        }
    const TOpenCommand* c = commandFor(windowClass);
    if (!c)
        return;
    // A disabled command can mean that the window is already open or that it is not available.
    // FOpen tells the two apart: an open window is restored and brought to the front, otherwise
    // nothing happens.
    if (Command(QLatin1String(c->Item))->isEnabled()) {
        openCommand(windowClass);
    } else if (QWidget* window = FOpen.value(windowClass)) {
        QWidget* frame = window->parentWidget() ? window->parentWidget() : window;
        if (frame->isMinimized())
            frame->showNormal();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
            FClientArea->setActiveSubWindow(sub);
        frame->raise();
    }
}

bool TfmAnwendung::event(QEvent* event)
{
    if (Yeno::DispatchMessageEvent(this, event))
        return true;
    // The status tip of the control under the mouse, or none when it leaves: panel 1.
    if (event->type() == QEvent::StatusTip) {
        FHintPanel->setText(static_cast<QStatusTipEvent*>(event)->tip());
        // Returning true keeps QMainWindow from showing the tip as a temporary message, which
        // would cover the panels.
        return true;
    }
    return QMainWindow::event(event);
}

bool TfmAnwendung::filterKey(QKeyEvent* event)
{
    bool dateField = false;
    TField* field = nullptr;
    if (auto* edit = qobject_cast<TDBEdit*>(QApplication::focusWidget())) {
        field = edit->DataLink().Field();
        // Date and time fields are date-and-time fields of their own kind.
        dateField = field && field->IsDateTime() && edit->DataLink().CanModify();
    }
    const TKeyAction action = FilterKey(event->key(), dateField);
    if (action == TKeyAction::Pass)
        return false;
    // Qt offers a key first as ShortcutOverride and then as KeyPress. Both are held back, but the
    // action runs on the second alone; otherwise one key would beep or set the date twice.
    if (event->type() != QEvent::KeyPress)
        return true;
    if (action == TKeyAction::SetToday) {
        // A data set that refuses the edit ends this key press with its message.
        Yeno::RunUserAction([field] {
            TDataSet* dataSet = field->DataSet();
            // A record that is already being edited or inserted is not put into edit mode again.
            if (dataSet->State() != TDataSetState::dsEdit && dataSet->State() != TDataSetState::dsInsert)
                dataSet->Edit();
            field->SetValue(QDateTime(Yeno::Clock::Today(), QTime(0, 0)));
        });
    } else {
        QApplication::beep();
    }
    return true;
}

// A result of true ends the handling of the event. With hints switched off it is returned at once,
// which suppresses every tool tip; false lets the control show its usual short one.
bool TfmAnwendung::showLongHint(QObject* watched, QEvent* event)
{
    if (!FShowHint)
        return true;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !Connected())
        return false;
    // A toolbar button stands for its command.
    const QObject* hinted = widget;
    if (auto* button = qobject_cast<QToolButton*>(widget); button && button->defaultAction())
        hinted = button->defaultAction();
    const QString path = TADODatenModule::ComponentPath(hinted);
    // The long hint appears once per control: hovering over the same one again falls back to the
    // short tip until another control has been asked for. The path is remembered even when there
    // is no long text.
    if (path == FLastHintPath)
        return false;
    FLastHintPath = path;
    const QString text = FProgramHints.Hint(path);
    if (text.isEmpty())
        return false;
    QPalette palette = FToolTipPalette;
    palette.setColor(QPalette::ToolTipBase, QColor(0xF1, 0xF1, 0xF8));
    QToolTip::setPalette(palette);
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                       QStringLiteral("<div style='max-width:250px'>%1</div>").arg(text.toHtmlEscaped()),
                       widget, {}, int(text.size()) * 20 + 5000);
    return true;
}

void TfmAnwendung::loadProgramHints()
{
    if (FContext.Daten)
        FProgramHints.Load(FContext.Daten->ADOCYenoLng().Database());
    else
        FProgramHints.Clear();
}

bool TfmAnwendung::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (filterKey(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The filter runs before the control has handled the click. The zero timer delays the
        // update until focus and selection have changed. Testing for a widget leaves out the same
        // event on its way through the native window object.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched->isWidgetType())
            QTimer::singleShot(0, this, &TfmAnwendung::UpdateClipboardCommands);
        break;
    case QEvent::ToolTip:
        if (watched->isWidgetType()) {
            if (showLongHint(watched, event))
                return true;
            // The long hint's colour is its own; every other tip keeps the usual one.
            QToolTip::setPalette(FToolTipPalette);
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
