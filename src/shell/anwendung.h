#pragma once

#include "data/programhints.h"
#include "platform/messages.h"
#include "shell/actionmanager.h"
#include "shell/formregistry.h"

#include <QHash>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTranslator;
class TADODatenModule;
class TBilderModule;
class TStdRegistry;
class TdmYenoOptions;
class TYenoForm;

// What the main window works with; any part may be missing (tests, a failed start).
struct TAnwendungContext {
    TADODatenModule* Daten = nullptr;
    TdmYenoOptions* Options = nullptr;
    TBilderModule* Bilder = nullptr;
    QString ProgramFolder;
    QString SettingsFile;
};

// The catalog holder's loaders, handed over once it exists: started when the window is
// shown connected and after a reconnection; stopped and waited for before one.
struct TCatalogLoaders {
    std::function<void()> Start;
    std::function<void()> StopAndWait;
    // After a language switch: gives the master trees the captions of the new language.
    // BeginPhase(n) announces a catalog of n texts, Step() follows each text.
    std::function<void(const std::function<void(int)>& beginPhase, const std::function<void()>& step)>
        ReloadTexts;
};

// The main window: a multi-document frame with menus, toolbar, status bar with clock
// and three dock sites. It decides which commands are available, opens the program's
// large windows on demand and reopens those open at the last end.
class TfmAnwendung : public QMainWindow, public TMessageReceiver {
    Q_OBJECT
public:
    explicit TfmAnwendung(const TAnwendungContext& context, QWidget* parent = nullptr);
    ~TfmAnwendung() override;

    static TfmAnwendung* Instance();

    void WndProc(TMessage& message) override;

    // The commands by component name ("itmPatienten", "itmBeenden", ...).
    QAction* Command(const QString& name) const { return FActions.Action(name); }
    QMenu* Menu(const QString& name) const { return FMenus.value(name); }
    QToolBar* Toolbar() const { return FToolbar; }
    QMdiArea* ClientArea() const { return FClientArea; }
    QWidget* DockSite(int site) const;
    // Where letting the navigator go docks it into the site (screen coordinates).
    QRect DockDropRect(int site) const;

    bool Connected() const;
    bool ShowHints() const { return FShowHint; }
    bool EnableActive() const { return FEnableActive; }
    quint16 TerminateFlag() const { return FTerminateFlag; }

    // The program-wide option values the calendar and accounting windows read.
    int Rhythmus = 4;
    int Tagesanfang = 8;
    // The currency belongs to the options module; without one, its defaults.
    QString Waehrung() const;
    QString Waehrungsformat() const;

    // Which window class each opening command stands for.
    static QString CommandOf(TWindowClass windowClass);
    QWidget* OpenWindow(TWindowClass windowClass) const { return FOpen.value(windowClass); }

    void SetCatalogLoaders(TCatalogLoaders loaders) { FCatalogLoaders = std::move(loaders); }
    bool CatalogsLoaded() const { return FCatalogsLoaded; }

    bool WasActive(const QString& name) const;
    void ShowDockPanel(QWidget* panel, bool makeVisible, QWidget* client);
    void InitCommands();
    void SetDisplaySize(int size, bool store = true);
    void ApplyLanguage();
    void SelectLanguage(int langId);
    void UpdateWindowMenu();
    void UpdateClipboardCommands();
    void ReopenActiveWindows();

Q_SIGNALS:
    // A catalog reported completion; AllLoaded once the third one has.
    void CatalogReported(int catalog, bool allLoaded);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Side by side: one column per window over the whole height; else one row per window.
    void tileWindows(bool sideBySide);
    void registerCommands();
    void connectCommands();
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void buildDockSites();
    void buildLanguageMenu();
    void applyToolbarImages();
    void openCommand(TWindowClass windowClass);
    void openNavigator();
    void openTCMWindow(TWindowClass windowClass);
    void enableTCMCommands();
    void runModal(TWindowClass windowClass);
    void runOptions();
    void closeAllForReconnect();
    // Every form of the application, depth-first over owners: a component's own forms
    // come before the component.
    QList<QPointer<TYenoForm>> applicationForms() const;
    // The windows of their own besides the frame: free docking windows and the like.
    QList<QPointer<TYenoForm>> freeWindows() const;
    // Closes them for good, but for Keep and what it holds.
    void closeFreeWindows(const QWidget* keep);
    void loadQtTranslations();
    void appNotify(TMessage& message);
    void openForm(TWindowClass windowClass);
    void setCommandEnabled(TWindowClass windowClass, bool enabled);
    void storeToolbarSettings();
    void readHintSettings(TStdRegistry& settings);
    void updateClock();
    void broadcastNotify(qintptr code);
    bool filterKey(QKeyEvent* event);
    bool showLongHint(QObject* watched, QEvent* event);
    void loadProgramHints();
    QString settingsFile() const;
    QString programFolder() const;
    template <typename F> void writeSettings(F&& write);

    TAnwendungContext FContext;
    bool FEnableActive = false;
    quint16 FTerminateFlag = 0;
    bool FCatalogsLoaded = false;
    TCatalogLoaders FCatalogLoaders;
    bool FShowHint = true;
    bool FShown = false;
    bool FClearingMessage = false;
    QPalette FToolTipPalette;
    QTranslator* FQtTranslator = nullptr;
    QString FLastHintPath;
    TProgramHints FProgramHints;
    TActionManager FActions;
    QHash<QString, QMenu*> FMenus;
    QHash<quintptr, QPointer<QWidget>> FOpen;
    QMdiArea* FClientArea = nullptr;
    QToolBar* FToolbar = nullptr;
    QLabel* FClockPanel = nullptr;
    QLabel* FHintPanel = nullptr;
    QTimer* FClock = nullptr;
    QSplitter* FHorizontal = nullptr;
    QSplitter* FVertical = nullptr;
    QWidget* FSites[3] = {};
    QActionGroup* FSizeGroup = nullptr;
    QActionGroup* FLanguageGroup = nullptr;
};
