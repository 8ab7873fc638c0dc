/*
 * Exercises the program's main frame window through Qt Test: commands, menus, docking, placement,
 * language switching, the import run, and the small rules behind them. makeWindow builds a data
 * module, keeps it in FDaten and hands the frame a plain pointer to it, so a frame must be gone
 * before its module is replaced or reset. Tests that open windows by class register a factory
 * first, then build the frame, trigger commands or send messages, and read the result from
 * actions, sub-windows or the settings file. The settings file, the class registry and the
 * terminating flag are shared by the whole process, so init and cleanup put them back around the
 * tests.
 */
#include "copyfolder.h"
#include "data/adodatenmodule.h"
#include "data/dmyenooptions.h"
#include "datafolderfixture.h"
#include "foundation/stdregistry.h"
#include "foundation/yenodbindex.h"
#include "platform/application.h"
#include "platform/dataerror.h"
#include "platformwidgets/dbcontrols.h"
#include "shell/actionmanager.h"
#include "shell/anwendung.h"
#include "shell/anwendungrules.h"
#include "shell/dockform.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "shell/info.h"
#include "shell/willkommen.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

using namespace Yeno::Anwendung;

namespace {

// A host window standing in for the program's large windows.
class TTestWindow : public THostForm {
public:
    // The caption serves twice: it makes the object name, and the tests look the window up in the
    // settings under it. With "Terminkalender" the object is "fmTerminkalender" and the section
    // read back is "Eigenschaften\Terminkalender".
    TTestWindow(QWidget* owner, const QString& caption) : THostForm(owner)
    {
        setObjectName(QStringLiteral("fm") + caption);
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLineEdit(this));
    }
};

// The caption is captured by value because the factory runs later, when the frame opens the
// window, and the argument of this call is gone by then. Call it before makeWindow, as the tests
// do, so that the frame finds the class while it sets up its commands.
void registerWindow(TWindowClass cls, const QString& caption)
{
    Yeno::FormRegistry::WindowClasses().Register(
        cls, [caption](QWidget* parent) -> QWidget* { return CreateForm<TTestWindow>(parent, caption); });
}

// A docking window of its own on the desktop, as the TCM windows are.
class TFreeWindow : public TDockForm {
public:
    // There is no parent, so neither the frame nor a layout owns this window. It goes when it is
    // closed and its deferred deletion runs, or at the latest in cleanup, which deletes the
    // TDockForm windows still at top level. Tests therefore hold it in a QPointer when they want
    // to see it disappear.
    explicit TFreeWindow(const QString& caption) : TDockForm(nullptr)
    {
        // The object name is the key for translated texts: the English file filled in initTestCase
        // has rows for "fmFrei" and "fmFrei\btnKnopf". Renaming this window or its button without
        // those rows would break the language test.
        setObjectName(QStringLiteral("fmFrei"));
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        Button = new QPushButton(QStringLiteral("Knopf"), this);
        Button->setObjectName(QStringLiteral("btnKnopf"));
        layout->addWidget(Button);
    }
    QPushButton* Button;
    // Counts calls of the override below, which shows that closing reaches the derived version and
    // how often.
    int Saved = 0;
    // Holds the LParam of each message given to DoNotify, in order of arrival, so that a test can
    // ask whether a certain notification came.
    QList<qintptr> Notes;
    // Counts first and then calls the base, because the tests on the settings file need the
    // placement to be written as well.
    void SavePlacement() override
    {
        ++Saved;
        TDockForm::SavePlacement();
    }

protected:
    // Records and does nothing more; the base version is not called, so this window does not react
    // to the notification itself.
    void DoNotify(TMessage& m) override { Notes << m.LParam; }
};

// A window whose creation fails half-way, as one whose design is broken.
class TBrokenWindow : public THostForm {
public:
    // Number of living instances. It is static because the test never gets a pointer to the window
    // that failed; back at 0 means that the destructor ran.
    static inline int Alive = 0;
    explicit TBrokenWindow(QWidget* owner) : THostForm(owner)
    {
        setWindowTitle(QStringLiteral("Kaputt"));
        ++Alive;
    }
    ~TBrokenWindow() override { --Alive; }

protected:
    // The constructor has finished by the time this override can run, so Alive stands at 1 when
    // the exception leaves. Whoever creates the window has to destroy it again while the exception
    // passes.
    void FormCreate() override { throw EFormError(QStringLiteral("Das Fenster ist kaputt.")); }
};

// An options window that reports changed connections.
class TReconnectingOptions : public TYenoForm {
public:
    using TYenoForm::TYenoForm;
};

// Gathers the names of enabled menu commands from all levels below the frame. The "itm" prefix
// keeps out other actions, such as those named "mnu" or "tbtn". Sorting makes the result
// independent of the order in which the actions were created, so expected lists are written
// alphabetically.
QStringList enabledCommands(const TfmAnwendung& window)
{
    QStringList names;
    for (const QAction* a : window.findChildren<QAction*>())
        if (a->isEnabled() && a->objectName().startsWith(QLatin1String("itm")))
            names << a->objectName();
    names.sort();
    return names;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here. A slot ending in "_data"
// fills the table for the test of the same name, which then runs once per row. init and cleanup
// surround each of those runs, while initTestCase runs once before them all.
class TstAnwendung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void catalogsCompleteInAnyOrder_data();
    void catalogsCompleteInAnyOrder();
    void languageCheckRule_data();
    void languageCheckRule();
    void languageItemsFollowTheIndexWalk();
    void functionKeys_data();
    void functionKeys();
    void clipboardRule_data();
    void clipboardRule();
    void progressSteps();

    void notConnectedCommandSet();
    void menusAndToolbarFromCommandIds();
    void connectedCommandsFollowTheRegistry();
    void catalogMessagesEnablePatients();
    void aktivOnUserCloseVersusProgramEnd();
    void openFormBringsAnOpenWindowToFront();
    void restoreSizeEnabling();
    void f6IsSwallowed();
    void clipboardCommandsFollowTheMouse();
    void displaySizeIsStored();
    void dockSites();
    void failedLanguageSwitchChangesNothing();

    void importRunsOnceWithTheSettingsPath_data();
    void importRunsOnceWithTheSettingsPath();
    void importThatCannotStartIsReported();
    void welcomeShowsTheTranslators();

    void clockText_data();
    void clockText();
    void statusBarShowsTheHint();
    void qtTextsInTheProgramsLanguage();
    void languageReachesEveryWindow();
    void hostPlacementSurvivesTheProgramEnd_data();
    void hostPlacementSurvivesTheProgramEnd();
    void closingTheFrameClosesEveryWindow();
    void failedWindowLeavesNothingBehind();
    void todayKeyOnARefusingRecordShowsWhy();
    void placementGoesToTheSettingsFileInUse();
    void unwritablePlacementIsReportedAndTheWindowCloses();
    void reconnectClosesEverythingAndKeepsTheLanguage();

private:
    // A folder given here takes precedence over the connected flag, which just chooses between the
    // two standard folders.
    std::unique_ptr<TfmAnwendung> makeWindow(bool connected, const QString& folder = {});
    // The file a default-built TStdRegistry works on. It stays the same when a test points the
    // windows elsewhere with SetSettingsFile; placementGoesToTheSettingsFileInUse depends on that
    // difference.
    QString settingsFile() const { return TStdRegistry().FileName(); }

    QTemporaryDir FProgram;
    // Stays without a "Daten" folder, which is what makes a frame come up unconnected.
    QTemporaryDir FEmpty;
    QTemporaryDir FTwoLanguages; // German and an English file whose texts differ
    // Owns the data module of the latest frame. It is a member because the frame keeps using the
    // module after makeWindow has returned.
    std::unique_ptr<TADODatenModule> FDaten;
    // Messages the data module reported through its ShowError callback since init.
    QStringList FErrors;
};

// Prepares the program folders once, since copying databases for each test would be slow. The
// tests share these copies, so a test that changed the data in them would affect those that run
// later.
void TstAnwendung::initTestCase()
{
    CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), FProgram.path() + QStringLiteral("/Daten"));
    CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), FTwoLanguages.path() + QStringLiteral("/Daten"));
    // The English file starts as a copy of the German one and so has the same tables. QFile::copy
    // does not create folders, which is why mkpath has to come first.
    const QString english = FTwoLanguages.path() + QStringLiteral("/Daten/English/YenoLng.mdb");
    QVERIFY(QDir().mkpath(QFileInfo(english).absolutePath()));
    QVERIFY(QFile::copy(FTwoLanguages.path() + QStringLiteral("/Daten/Deutsch/YenoLng.mdb"), english));
    // The new LangID makes the copy count as a language of its own. Text 45 is deleted before it
    // is inserted, so that the ident has one row, and its value tells later which file is being
    // served: "Loading" here, "Am Laden" in the German file. A Hint such as "Patients|Opens the
    // patient file" carries two texts, the tool tip before the bar and the status text after it.
    DataFolderFixture::Sql(
        english,
        {QStringLiteral("UPDATE ZuvSysDB SET LangID = 9, Sprache = 'English'"),
         QStringLiteral("DELETE FROM Texte WHERE ResourceIdent = '45'"),
         QStringLiteral(
             "INSERT INTO Texte (ResourceIdent, ResourceString, Text) VALUES ('45', NULL, 'Loading')"),
         QStringLiteral("INSERT INTO Komponenten (Component, Caption, Hint, Programmhinweis) VALUES "
                        "('fmAnwendung\\itmPatienten', '&Patients', 'Patients|Opens the patient file', ''), "
                        "('fmAnwendung\\itmBeenden', 'E&xit', 'Exit|Ends the program', 'Ends the program "
                        "and keeps your windows for the next start.'), "
                        "('fmInfo\\laProgramm', 'Practice management', '', ''), "
                        "('fmFrei', 'Free window', '', ''), "
                        "('fmFrei\\btnKnopf', 'Button', '', '')")});
}

// Gives each test a first start of the program. Without removing the settings file, an "Aktiv"
// flag left by one test would reopen windows in the next. Classes are unregistered because the
// registry outlives the frame, and a class left over would enable commands that a test expects to
// be disabled.
void TstAnwendung::init()
{
    QFile::remove(settingsFile());
    Yeno::SetTerminating(false);
    FErrors.clear();
    for (TWindowClass cls : {wcPatienten, wcTerminplanung, wcRechnungswesen, wcTutorial, wcTheorie,
                             wcNavigator, wcHilfe, wcKostenarten, wcOptionen})
        Yeno::FormRegistry::WindowClasses().Unregister(cls);
}

// Restoring happens here and not at the end of the tests, because a failed QVERIFY or QCOMPARE
// returns from the test at once, while cleanup still runs.
void TstAnwendung::cleanup()
{
    // Windows of their own that a test left open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TDockForm*>(w))
            delete w;
    // Frames are local to the tests and were destroyed when the test returned, so nothing uses the
    // module any more at this point.
    FDaten.reset();
    Yeno::SetTerminating(false);
    Yeno::SetSettingsFile(QString());
    TYenoForm::ModalInterceptor = nullptr;
}

// Builds the data module first and then a frame on top of it. A second call in the same test
// destroys the previous module, so the first frame has to be gone by then; the tests that imitate
// a restart call window.reset() for that reason.
std::unique_ptr<TfmAnwendung> TstAnwendung::makeWindow(bool connected, const QString& folder)
{
    TDataModuleConfig config;
    // An explicit folder wins whatever the flag says: makeWindow(true, X) uses X, makeWindow(true)
    // the copied data, and makeWindow(false) the empty folder.
    config.ProgramFolder = !folder.isEmpty() ? folder : connected ? FProgram.path() : FEmpty.path();
    // Messages are collected rather than shown, since a message box would stop an unattended test
    // run.
    config.ShowError = [this](const QString& message) { FErrors << message; };
    FDaten = std::make_unique<TADODatenModule>(nullptr, config);
    return std::make_unique<TfmAnwendung>(
        TAnwendungContext{FDaten.get(), nullptr, nullptr, config.ProgramFolder, {}});
}

void TstAnwendung::catalogsCompleteInAnyOrder_data()
{
    QTest::addColumn<QList<int>>("order");
    // next_permutation starts from the sorted order and returns false after the last one, 2 1 0.
    // The do-while form makes sure that 0 1 2 itself gets a row, which gives six rows in all.
    QList<int> order{0, 1, 2};
    do
        QTest::addRow("%d%d%d", order[0], order[1], order[2]) << order;
    while (std::next_permutation(order.begin(), order.end()));
    // A catalog that reports twice must not be taken for another one: after 1, 1, 0, 0 four
    // reports have come in but only two catalogs, so the round is complete only with 2.
    QTest::newRow("repeat before last") << QList<int>{1, 1, 0, 0, 2};
}

void TstAnwendung::catalogsCompleteInAnyOrder()
{
    QFETCH(QList<int>, order);
    quint16 flags = 0;
    // The flags are carried from call to call, and the answer may be true for the last report
    // alone. A true any earlier would release the commands while a catalog is still loading.
    for (qsizetype i = 0; i < order.size(); ++i)
        QCOMPARE(CatalogFinished(flags, order[i]), i == order.size() - 1);
    // The call that completes the round also clears the flags, so that a later reload of the
    // catalogs starts counting from nothing.
    QCOMPARE(flags, quint16(0));
}

// The low ten bits of a language ID are the primary language: 0x407 & 0x3FF and 0x807 & 0x3FF are
// both 7. An item that names just the primary language matches any region of it, while an item
// with a region needs the exact ID. So item 7 is checked for 0x407, but item 0x407 is checked
// neither for 0x807 nor for 7.
void TstAnwendung::languageCheckRule_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("checked");
    QTest::newRow("same") << 7 << 7 << true;
    QTest::newRow("primary item, regional current") << 7 << 0x407 << true;
    QTest::newRow("regional item, same") << 0x407 << 0x407 << true;
    QTest::newRow("regional item, other regional") << 0x407 << 0x807 << false;
    QTest::newRow("regional item, primary current") << 0x407 << 7 << false;
    QTest::newRow("other language") << 9 << 0x407 << false;
}

void TstAnwendung::languageCheckRule()
{
    QFETCH(int, item);
    QFETCH(int, current);
    QTEST(LanguageChecked(item, current), "checked");
}

void TstAnwendung::languageItemsFollowTheIndexWalk()
{
    TYenoDBIndex index;
    // The insertion order fixes the shape of the tree and with it the expected sequence. 9 becomes
    // the root, 7 goes to its left, 12 to its right, and 0x407, which is 1031, to the right of 12.
    // The tree stays balanced, so no rotation changes this.
    for (int id : {9, 7, 12, 0x407})
        index.Add(id, new TYenoDBData(QString::number(id), {}, {}));
    QList<int> ids;
    QStringList captions;
    for (const TLanguageItem& item : LanguageItems(index)) {
        ids << item.LangID;
        captions << item.Caption;
    }
    // The tree 9 (7, 12 (1031)) walked post-order: children before their parent.
    QCOMPARE(ids, (QList<int>{7, 0x407, 12, 9}));
    QCOMPARE(captions, (QStringList{"7", "1031", "12", "9"}));
    // The data objects were made with new above and the index stores plain pointers, so the test
    // walks the index once more to delete them. The index must not be asked for its data after
    // this.
    index.Iterate([](void*, TVarAVLNode* node) { delete static_cast<TYenoDBData*>(node->Data()); }, nullptr);
}

// F5 to F8 belong to the program: F5 sets today's date in a date field, and the other cases end in
// a beep. The rows with F4 and F9 mark the two ends of that range, where keys go on to the control
// even in a date field.
void TstAnwendung::functionKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("dateField");
    QTest::addColumn<int>("action");
    QTest::newRow("F5 in a date field") << int(Qt::Key_F5) << true << int(TKeyAction::SetToday);
    QTest::newRow("F5 elsewhere") << int(Qt::Key_F5) << false << int(TKeyAction::Beep);
    QTest::newRow("F6 in a date field") << int(Qt::Key_F6) << true << int(TKeyAction::Beep);
    QTest::newRow("F8") << int(Qt::Key_F8) << false << int(TKeyAction::Beep);
    QTest::newRow("F4 passes") << int(Qt::Key_F4) << true << int(TKeyAction::Pass);
    QTest::newRow("F9 passes") << int(Qt::Key_F9) << false << int(TKeyAction::Pass);
}

void TstAnwendung::functionKeys()
{
    QFETCH(int, key);
    QFETCH(bool, dateField);
    // QTEST compares with the column "action" of the current row. The enum is cast because the
    // column was declared as int.
    QTEST(int(FilterKey(key, dateField)), "action");
}

// Cut and clear need a selection in a modifiable edit, copy needs just the selection, and paste
// needs a modifiable edit and something on the clipboard. A read-only edit with a selection
// therefore gives "-x--". The first row has all other conditions met, to show that nothing is
// offered outside an edit.
void TstAnwendung::clipboardRule_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("modifiable");
    QTest::addColumn<bool>("clipboard");
    QTest::addColumn<QString>("enabled"); // cut, copy, paste, clear as x or -
    QTest::newRow("not an edit") << false << true << true << true << "----";
    QTest::newRow("selection, modifiable, clipboard") << true << true << true << true << "xxxx";
    QTest::newRow("selection, read-only") << true << true << false << true << "-x--";
    QTest::newRow("no selection, clipboard") << true << false << true << true << "--x-";
    QTest::newRow("no selection, empty clipboard") << true << false << true << false << "----";
}

void TstAnwendung::clipboardRule()
{
    QFETCH(bool, editable);
    QFETCH(bool, selection);
    QFETCH(bool, modifiable);
    QFETCH(bool, clipboard);
    QFETCH(QString, enabled);
    const TClipboardState s = ClipboardState(editable, selection, modifiable, clipboard);
    const QString got = QString(s.Cut ? u'x' : u'-') + (s.Copy ? u'x' : u'-') + (s.Paste ? u'x' : u'-') +
                        (s.Clear ? u'x' : u'-');
    QCOMPARE(got, enabled);
}

void TstAnwendung::progressSteps()
{
    // 99 / 4 = 24.75: the bar moves one step per item once the rounded count passes it.
    TProgressPhase phase(4);
    // Step returns the position after each item. The first item still leaves the bar at 0, so four
    // items end at 3 and not at 4.
    QList<int> positions;
    for (int i = 0; i < 4; ++i)
        positions << phase.Step();
    QCOMPARE(positions, (QList<int>{0, 1, 2, 3}));
    // A phase without items must not divide by its count; a step in it leaves the bar at 0.
    TProgressPhase none(0);
    QCOMPARE(none.Step(), 0);
}

void TstAnwendung::notConnectedCommandSet()
{
    // Every window class exists, yet without databases only the frame's own commands remain.
    for (TWindowClass cls :
         {wcPatienten, wcTerminplanung, wcRechnungswesen, wcTutorial, wcTheorie, wcNavigator, wcHilfe})
        registerWindow(cls, QStringLiteral("W%1").arg(cls));
    // The classes are registered before this, so a command that stays disabled does so for want of
    // a connection and not for want of a window.
    auto window = makeWindow(false);
    QVERIFY(!window->Connected());
    // The failed connection must have been reported through ShowError, not just swallowed.
    QVERIFY(!FErrors.isEmpty());
    QCOMPARE(enabledCommands(*window),
             (QStringList{"itmBeenden", "itmGross", "itmHomePage", "itmInfo", "itmKlein", "itmMittel",
                          "itmSchliessen", "itmSpracheBestimmen"}));
    // The loop passes the menu name as the message, since the line number alone would not tell
    // which of the three failed.
    for (const char* menu : {"mnuBearbeiten", "mnuFenster", "mnuHilfe"})
        QVERIFY2(!window->Menu(QLatin1String(menu))->menuAction()->isEnabled(), menu);
    QVERIFY(window->Menu(QStringLiteral("mnuAnsicht"))->menuAction()->isEnabled());
    QVERIFY(window->Command(QStringLiteral("tbtnVergroesserung"))->isEnabled());
    // The language items come from the language files that were found, and the empty folder has
    // none.
    QVERIFY(window->Menu(QStringLiteral("mnuSprache"))->actions().isEmpty());
}

void TstAnwendung::menusAndToolbarFromCommandIds()
{
    auto window = makeWindow(false);
    // Turns a list of actions into one line, with "-" for a separator, so that order and grouping
    // are compared together. How a name is found is passed in, because toolbar and menus differ in
    // that.
    auto names = [](const QList<QAction*>& actions, auto&& nameOf) {
        QStringList result;
        for (QAction* a : actions)
            result << (a->isSeparator() ? QStringLiteral("-") : nameOf(a));
        return result.join(u' ');
    };
    QToolBar* bar = window->Toolbar();
    // The names are read from the buttons and not from the actions: in the toolbar the widget
    // bears the "tbtn" name, whatever the action behind it is called.
    QCOMPARE(
        names(bar->actions(), [bar](QAction* a) { return bar->widgetForAction(a)->objectName(); }),
        QStringLiteral("tbtnBeenden - tbtnAusschneiden tbtnKopieren tbtnEinfuegen tbtnSuchen - tbtnTheorie "
                       "tbtnTutorial tbtnPatienten tbtnTerminplanung tbtnRechnungswesen tbtnNavigator - "
                       "tbtnKostenarten tbtnOptionen tbtnVergroesserung - tbtnInhalt"));
    auto itemNames = [&names](QMenu* menu) {
        return names(menu->actions(), [](QAction* a) { return a->objectName(); });
    };
    QCOMPARE(itemNames(window->Menu(QStringLiteral("mnuBearbeiten"))),
             QStringLiteral("itmAusschneiden itmKopieren itmEinfuegen itmLoeschen - itmSuchen"));
    QCOMPARE(itemNames(window->Menu(QStringLiteral("mnuHilfe"))),
             QStringLiteral("itmInhalt itmHomePage - itmInfo"));
    QCOMPARE(window->Command(QStringLiteral("itmLoeschen"))->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_Delete));

    // One command per ID; an ID nobody registered builds nothing.
    TActionManager manager;
    QAction first;
    first.setObjectName(QStringLiteral("itmA"));
    QAction second;
    second.setObjectName(QStringLiteral("itmA"));
    QVERIFY(manager.Register(&first));
    // A second action with the same ID is refused and the first stays in place; otherwise the
    // meaning of an ID would depend on the order of registration.
    QVERIFY(!manager.Register(&second));
    QCOMPARE(manager.Action(QStringLiteral("itmA")), &first);
    QMenu menu;
    // The unknown ID leaves no gap and no placeholder, while the separator in front of it stays,
    // hence "itmA -".
    manager.FillMenu(&menu, {QStringLiteral("itmA"), QStringLiteral("-"), QStringLiteral("itmUnbekannt")});
    QCOMPARE(itemNames(&menu), QStringLiteral("itmA -"));
}

void TstAnwendung::connectedCommandsFollowTheRegistry()
{
    registerWindow(wcTerminplanung, QStringLiteral("Terminkalender"));
    registerWindow(wcPatienten, QStringLiteral("Patienten"));
    // Built after the two registrations and with databases, so that both conditions for offering a
    // window are met for these two classes.
    auto window = makeWindow(true);
    QVERIFY(window->Connected());
    QVERIFY(window->Command(QStringLiteral("itmTerminplanung"))->isEnabled());
    // Not built yet: never offered.
    QVERIFY(!window->Command(QStringLiteral("itmRechnungswesen"))->isEnabled());
    QVERIFY(!window->Command(QStringLiteral("itmTheorie"))->isEnabled());
    // Waits for the catalogs.
    QVERIFY(!window->Command(QStringLiteral("itmPatienten"))->isEnabled());
    for (const char* menu : {"mnuBearbeiten", "mnuFenster", "mnuHilfe"})
        QVERIFY2(window->Menu(QLatin1String(menu))->menuAction()->isEnabled(), menu);
    const QList<QAction*> languages = window->Menu(QStringLiteral("mnuSprache"))->actions();
    QCOMPARE(languages.size(), 1);
    QVERIFY(languages.first()->isChecked());
    // Only the primary languages are compared, because the item may hold 7 while the module
    // reports a regional ID such as 0x407, or the other way round.
    QCOMPARE(languages.first()->data().toInt() & 0x3FF, FDaten->Language() & 0x3FF);
}

void TstAnwendung::catalogMessagesEnablePatients()
{
    registerWindow(wcPatienten, QStringLiteral("Patienten"));
    registerWindow(wcTutorial, QStringLiteral("Tutorial"));
    {
        // The tutorial was open at the last end: it comes back with the catalogs.
        TStdRegistry reg;
        reg.OpenKey(QStringLiteral("Eigenschaften\\Tutorial"), true);
        reg.WriteBool(QStringLiteral("Aktiv"), true);
    }
    auto window = makeWindow(true);
    QAction* patients = window->Command(QStringLiteral("itmPatienten"));
    // Catalogs 2 and 0 come in first to show that the order does not matter and that two of three
    // are not enough. The result 1 says that the frame handled the message.
    for (qintptr catalog : {2, 0}) {
        QCOMPARE(Yeno::SendMessage(window.get(), WM_APPNOTIFY, 3, catalog), qintptr(1));
        QVERIFY(!patients->isEnabled());
    }
    QVERIFY(!window->OpenWindow(wcTutorial));
    // The last of the three has two effects: it enables the patients command and it brings back
    // the window marked as active. The check just before proves that the tutorial was not opened
    // any earlier.
    Yeno::SendMessage(window.get(), WM_APPNOTIFY, 3, 1);
    QVERIFY(patients->isEnabled());
    QVERIFY(window->OpenWindow(wcTutorial));
    // A command is disabled while its window is open, and closing the window further down enables
    // it again.
    QVERIFY(!window->Command(QStringLiteral("itmTutorial"))->isEnabled());
    QCOMPARE(window->TerminateFlag(), quint16(0));
    // Closed after the catalogs came in: available again.
    window->OpenWindow(wcTutorial)->close();
    QVERIFY(window->Command(QStringLiteral("itmTutorial"))->isEnabled());
}

// The user closing a window and the program ending both close it, but they must leave different
// marks. After the first, "Aktiv" is off and the window stays away; after the second it is on and
// the window returns at the next start.
void TstAnwendung::aktivOnUserCloseVersusProgramEnd()
{
    registerWindow(wcTerminplanung, QStringLiteral("Terminkalender"));
    auto window = makeWindow(true);
    QAction* calendar = window->Command(QStringLiteral("itmTerminplanung"));
    calendar->trigger();
    QPointer<QWidget> open = window->OpenWindow(wcTerminplanung);
    QVERIFY(open);
    QVERIFY(!calendar->isEnabled());
    open->close();
    QVERIFY(calendar->isEnabled());
    QVERIFY(!window->WasActive(QStringLiteral("Terminkalender")));

    calendar->trigger();
    QVERIFY(window->OpenWindow(wcTerminplanung));
    window->close();
    // The old frame goes before makeWindow is called again below, since that call destroys the
    // data module this frame points to.
    window.reset();
    TStdRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("Eigenschaften\\Terminkalender"), false));
    // The default passed here is false, so a value that was never written fails the test as well.
    // The toolbar check below works the same way.
    QVERIFY(reg.ReadBoolDef(QStringLiteral("Aktiv"), false));
    QVERIFY(reg.OpenKey(QStringLiteral("Voreinstellungen\\Tipps und Darstellung"), false));
    QVERIFY(reg.ReadBoolDef(QStringLiteral("Symbolleiste"), false));

    // ... and it reopens at the next start.
    Yeno::SetTerminating(false);
    auto next = makeWindow(true);
    next->show();
    QVERIFY(next->OpenWindow(wcTerminplanung));
}

void TstAnwendung::openFormBringsAnOpenWindowToFront()
{
    registerWindow(wcTerminplanung, QStringLiteral("Terminkalender"));
    registerWindow(wcRechnungswesen, QStringLiteral("Rechnungswesen"));
    auto window = makeWindow(true);
    window->show();
    Yeno::SendMessage(window.get(), WM_OPENFORM, wcTerminplanung, 0);
    QWidget* calendar = window->OpenWindow(wcTerminplanung);
    QVERIFY(calendar);
    Yeno::SendMessage(window.get(), WM_OPENFORM, wcRechnungswesen, 0);
    QCOMPARE(window->ClientArea()->activeSubWindow()->widget(), window->OpenWindow(wcRechnungswesen));
    window->ClientArea()->activeSubWindow(); // accounting in front
    // Minimizing is the harder case: bringing the window to the front has to restore it too, not
    // just activate it.
    qobject_cast<QMdiSubWindow*>(calendar->parentWidget())->showMinimized();
    Yeno::SendMessage(window.get(), WM_OPENFORM, wcTerminplanung, 0);
    QCOMPARE(window->OpenWindow(wcTerminplanung), calendar); // no second instance
    QCOMPARE(window->ClientArea()->activeSubWindow()->widget(), calendar);
    QVERIFY(!calendar->parentWidget()->isMinimized());
    // A class without a window does nothing.
    Yeno::SendMessage(window.get(), WM_OPENFORM, wcTheorie, 0);
    // The theory class was unregistered in init, so the request finds no factory, and the two
    // windows opened before remain the only ones.
    QCOMPARE(window->ClientArea()->subWindowList().size(), 2);
}

void TstAnwendung::restoreSizeEnabling()
{
    registerWindow(wcTerminplanung, QStringLiteral("Terminkalender"));
    auto window = makeWindow(true);
    // Large enough to leave room for the child at the sizes used below.
    window->resize(1200, 900);
    window->show();
    QAction* restore = window->Command(QStringLiteral("itmResizeItem"));
    // The enabling is worked out when the window menu is updated, so the test asks for it after
    // each change. After the command itself has run no update is needed, as the last check shows.
    window->UpdateWindowMenu();
    QVERIFY(!restore->isEnabled()); // no child
    window->Command(QStringLiteral("itmTerminplanung"))->trigger();
    QMdiSubWindow* frame = window->ClientArea()->activeSubWindow();
    QVERIFY(frame);
    frame->resize(THostForm::DefaultWidth, THostForm::DefaultHeight);
    window->UpdateWindowMenu();
    QVERIFY(!restore->isEnabled());
    frame->resize(700, 409);
    window->UpdateWindowMenu();
    QVERIFY(restore->isEnabled());
    restore->trigger();
    QCOMPARE(frame->size(), QSize(THostForm::DefaultWidth, THostForm::DefaultHeight));
    QVERIFY(!restore->isEnabled());
}

namespace {
// Notes the keys that actually arrive at the control. A key caught by an application-wide filter
// never gets as far as keyPressEvent and so does not appear in Keys.
class TKeyRecorder : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QList<int> Keys;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        Keys << e->key();
        QLineEdit::keyPressEvent(e);
    }
};
} // namespace

// The edit is not part of the frame, so the keys can only be stopped by something the frame sets
// up for the whole application. F5 is swallowed as well, because this is not a date field. The
// plain letter at the end proves that ordinary typing still gets through.
void TstAnwendung::f6IsSwallowed()
{
    auto window = makeWindow(true);
    TKeyRecorder edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    // Some platforms, such as those without a window manager, never report the window as active;
    // having the focus is enough for the key events that follow.
    QVERIFY(QTest::qWaitForWindowActive(&edit) || edit.hasFocus());
    for (Qt::Key key : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_A})
        QTest::keyClick(&edit, key);
    QCOMPARE(edit.Keys, QList<int>{Qt::Key_A});
    QCOMPARE(edit.text(), QStringLiteral("a"));
}

// The commands are updated after a mouse release and not on each change of the edit, so each part
// sets up the state first and then sends a release.
void TstAnwendung::clipboardCommandsFollowTheMouse()
{
    auto window = makeWindow(true);
    QApplication::clipboard()->setText(QStringLiteral("x"));
    QLineEdit edit(QStringLiteral("Hallo"));
    edit.show();
    edit.setFocus();
    QApplication::setActiveWindow(&edit);
    edit.selectAll();
    QTest::mouseRelease(&edit, Qt::LeftButton);
    // Retries for a while, because the update may arrive through the event loop after the release
    // has been handled.
    QTRY_VERIFY(window->Command(QStringLiteral("itmAusschneiden"))->isEnabled());
    QVERIFY(window->Command(QStringLiteral("itmKopieren"))->isEnabled());
    QVERIFY(window->Command(QStringLiteral("itmEinfuegen"))->isEnabled());
    edit.setReadOnly(true);
    QTest::mousePress(&edit, Qt::LeftButton);
    // Pressing the button moves the cursor and drops the selection, so the text is selected again
    // before the release that triggers the update.
    edit.selectAll();
    QTest::mouseRelease(&edit, Qt::LeftButton);
    QTRY_VERIFY(!window->Command(QStringLiteral("itmAusschneiden"))->isEnabled());
    QVERIFY(window->Command(QStringLiteral("itmKopieren"))->isEnabled());
    // The clipboard still holds text here; paste is off solely because the edit is read-only.
    QVERIFY(!window->Command(QStringLiteral("itmEinfuegen"))->isEnabled());
    QVERIFY(!window->Command(QStringLiteral("itmLoeschen"))->isEnabled());
    // The copy command reaches the focused edit.
    edit.setReadOnly(false);
    // Emptied so that "Hallo" can only have come from the copy command.
    QApplication::clipboard()->clear();
    edit.selectAll();
    window->Command(QStringLiteral("itmKopieren"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Hallo"));
}

void TstAnwendung::displaySizeIsStored()
{
    auto window = makeWindow(true);
    window->Command(QStringLiteral("itmGross"))->trigger();
    TStdRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("Voreinstellungen\\Tipps und Darstellung"), false));
    // The default of 0 differs from the stored 3, so the check fails if nothing was written.
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("Komponenten"), 0), 3);
}

void TstAnwendung::dockSites()
{
    auto window = makeWindow(true);
    window->resize(1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QWidget* left = window->DockSite(0);
    QWidget* bottom = window->DockSite(2);
    // An empty site keeps a size of one pixel, not zero, and returns to it when its last client is
    // hidden.
    QCOMPARE(left->width(), 1);
    QCOMPARE(bottom->height(), 1);
    auto* navigator = new QLabel(QStringLiteral("Navigator"));
    // The client is made without a parent and is taken over by the site, which then owns and
    // deletes it.
    window->ShowDockPanel(left, true, navigator);
    QCOMPARE(left->width(), 259);
    QCOMPARE(navigator->parentWidget(), left);
    QVERIFY(navigator->isVisible());
    window->ShowDockPanel(bottom, true, nullptr);
    QCOMPARE(bottom->height(), 100);
    // Hiding waits while a second client is still shown.
    auto* second = new QLabel(QStringLiteral("zweiter"), left);
    // Put into the site directly, past ShowDockPanel, so that the site has to look at its visible
    // children and cannot rely on its own calls. The first request to hide therefore leaves the
    // width at 259; after second->hide() the same request brings it down to 1.
    left->layout()->addWidget(second);
    second->show();
    window->ShowDockPanel(left, false, nullptr);
    QCOMPARE(left->width(), 259);
    second->hide();
    window->ShowDockPanel(left, false, nullptr);
    QCOMPARE(left->width(), 1);
    QCOMPARE(window->DockSite(1)->width(), 1);
}

void TstAnwendung::failedLanguageSwitchChangesNothing()
{
    auto window = makeWindow(true);
    const int before = FDaten->Language();
    // value(0) gives a null pointer for an empty menu, which the next line reports as a failure,
    // where first() would be undefined.
    QAction* german = window->Menu(QStringLiteral("mnuSprache"))->actions().value(0);
    QVERIFY(german && german->isChecked());
    const QString caption = window->Command(QStringLiteral("itmPatienten"))->text();
    // This program folder holds a single language, so 9 cannot be found. Selecting the current
    // language again must not remove its check mark either. In both cases language, mark and
    // captions have to stay as they were.
    for (int id : {9, before}) { // not registered; the current one again
        window->SelectLanguage(id);
        QCOMPARE(FDaten->Language(), before);
        QVERIFY(german->isChecked());
        QCOMPARE(window->Command(QStringLiteral("itmPatienten"))->text(), caption);
    }
}

void TstAnwendung::importRunsOnceWithTheSettingsPath_data()
{
    // The error column holds the end of the message only, since its beginning contains a path that
    // differs from run to run. An exit code of -1 does not stand for a code at all; it asks for
    // the slow import.
    QTest::addColumn<QString>("stored"); // "AutoImport" before; "-" for missing
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("error"); // what the report says; empty: the import succeeded
    QTest::newRow("missing") << "-" << 0 << true << "";
    QTest::newRow("true") << "1" << 0 << true << "";
    QTest::newRow("false") << "0" << 0 << false << "";
    QTest::newRow("unreadable counts as true") << "ja" << 0 << true << "";
    QTest::newRow("failing import") << "1" << 3 << true
                                    << "hat mit dem Fehlercode 3 geendet. Der Import wird beim nächsten "
                                       "Programmstart erneut versucht.";
    QTest::newRow("slow import") << "1" << -1 << true << "";
}

// Runs the import twice on the same settings and judges by three traces: the result, the log the
// fake program writes beside itself, and the stored "AutoImport". A successful run switches the
// import off, a failed one leaves it due.
void TstAnwendung::importRunsOnceWithTheSettingsPath()
{
    QFETCH(QString, stored);
    QFETCH(int, exitCode);
    QFETCH(bool, runs);
    QFETCH(QString, error);
    QTemporaryDir folder;
    const QString import = ImportProgram(folder.path());
    QVERIFY(QFile::copy(QStringLiteral(FAKE_IMPORT), import));
    // -1: an import that takes its time; the program waits and keeps showing that it is busy.
    QFile exitFile(
        folder.filePath(exitCode < 0 ? QStringLiteral("import.sleep") : QStringLiteral("import.exit")));
    QVERIFY(exitFile.open(QIODevice::WriteOnly));
    exitFile.write(QByteArray::number(exitCode < 0 ? 600 : exitCode));
    exitFile.close();
    const QString settings = folder.filePath(QStringLiteral("yeno with blank.ini"));
    // For "-" the file is not touched, so the import meets settings without the section and has to
    // treat that as due.
    if (stored != QLatin1String("-")) {
        TStdRegistry reg(settings);
        reg.OpenKey(QStringLiteral("Software"), true);
        reg.WriteString(QStringLiteral("AutoImport"), stored);
    }
    int waits = 0;
    QElapsedTimer timer;
    timer.start();
    const TImportResult result = RunImport(folder.path(), settings, [&waits] { ++waits; });
    QCOMPARE(result.Started, runs);
    QVERIFY2(error.isEmpty() ? result.Error.isEmpty() : result.Error.endsWith(error),
             qPrintable(result.Error));
    // The callback has to come at least three times within about 600 milliseconds; it is what
    // keeps the program showing that it is busy.
    if (exitCode < 0) {
        QVERIFY(timer.elapsed() >= 600);
        QVERIFY(waits >= 3);
    }
    // Once only after a success; a failed import is tried again.
    const TImportResult again = RunImport(folder.path(), settings);
    // For the failing row the second call starts the program again; for a success, and for the row
    // that was off from the start, it must not.
    QCOMPARE(again.Started, !error.isEmpty());
    QFile log(folder.filePath(QStringLiteral("import.log")));
    if (runs) {
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).trimmed().split(QLatin1Char('\n'));
        // The list is built from a count and a value: one line with the settings path after a
        // success, two equal lines after a failure, because both runs started the program.
        QCOMPARE(lines, QStringList(error.isEmpty() ? 1 : 2, settings));
    } else {
        QVERIFY(!log.exists());
    }
    TStdRegistry reg(settings);
    QVERIFY(reg.OpenKey(QStringLiteral("Software"), false));
    // The default is true, so a success passes only if false was really written. After the failure
    // the value still has to read as true.
    QCOMPARE(reg.ReadBoolDef(QStringLiteral("AutoImport"), true), !error.isEmpty());

    // No import program: nothing runs and nothing is stored.
    QTemporaryDir bare;
    // With no program in the folder the settings must stay untouched. If "AutoImport" were
    // switched off here, an import program installed later would never run.
    const QString bareSettings = bare.filePath(QStringLiteral("y.ini"));
    QVERIFY(!RunImport(bare.path(), bareSettings).Started);
    QVERIFY(!TStdRegistry(bareSettings).SectionExists(QStringLiteral("Software")));
}

// An import program that cannot be started is reported and stays due.
void TstAnwendung::importThatCannotStartIsReported()
{
    QTemporaryDir folder;
    QFile import(ImportProgram(folder.path()));
    QVERIFY(import.open(QIODevice::WriteOnly));
    import.write("kein Programm");
    import.close();
    // Neither the content nor the rights suit a program: the file has no execute permission, so
    // the system refuses to start it.
    QVERIFY(import.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString settings = folder.filePath(QStringLiteral("y.ini"));
    const TImportResult result = RunImport(folder.path(), settings);
    QVERIFY(!result.Started);
    // The reason given by the system stands between the two parts checked, and its wording varies,
    // so only the beginning and the end of the message are compared.
    QVERIFY2(
        result.Error.startsWith(QStringLiteral("Das Importprogramm \"%1\" konnte nicht gestartet werden: ")
                                    .arg(QDir::toNativeSeparators(import.fileName()))),
        qPrintable(result.Error));
    QVERIFY(result.Error.endsWith(
        QStringLiteral("Der Import wird beim nächsten Programmstart erneut versucht.")));
    TStdRegistry reg(settings);
    reg.OpenKey(QStringLiteral("Software"), true);
    // Passes if nothing was stored or if true was stored; both mean that the next start tries
    // again.
    QVERIFY(reg.ReadBoolDef(QStringLiteral("AutoImport"), true));
}

void TstAnwendung::welcomeShowsTheTranslators()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("y.ini"));
    {
        TfmWillkommen welcome(settings);
        // isHidden asks for the label's own state. isVisible would be false in any case here,
        // since the window is never shown.
        QVERIFY(welcome.laUebersetzer->isHidden());
        QCOMPARE(welcome.size(), QSize(600, 500));
    }
    TStdRegistry reg(settings);
    reg.OpenKey(QStringLiteral("Parameter"), true);
    reg.WriteString(QStringLiteral("Uebersetzer"), QStringLiteral("Übersetzt von A. Muster"));
    TfmWillkommen welcome(settings);
    QLabel* label = welcome.laUebersetzer;
    QCOMPARE(label->text(), QStringLiteral("Übersetzt von A. Muster"));
    QCOMPARE(label->width(), 570);
    // The label is centred vertically in a band of 105 pixels that begins at 380. With a height of
    // 25 it would stand at 380 + 80 / 2 = 420.
    QCOMPARE(label->y(), 380 + (105 - label->height()) / 2);

    // Credits from a language file are shown as text, never as markup that loads a file.
    const QString markup = QStringLiteral("<img src=\"/dev/zero\"><b>Team</b>");
    reg.WriteString(QStringLiteral("Uebersetzer"), markup);
    TfmWillkommen crafted(settings);
    QCOMPARE(crafted.laUebersetzer->textFormat(), Qt::PlainText);
    QCOMPARE(crafted.laUebersetzer->text(), markup);
}

void TstAnwendung::clockText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("marker"); // what must be there besides the time
    QTest::newRow("German") << "de_DE"
                            << "13:05:09"
                            << "";
    QTest::newRow("US English, 12 hours") << "en_US"
                                          << "1:05:09"
                                          << "PM";
}

// Checks beginning, end and length and leaves the character before the marker open, since locales
// use different kinds of space there. US English allows 7 + 1 + 2 = 10 characters, German 8 + 1 +
// 0 = 9, which leaves no room for a zone name. The empty German marker matches any ending.
void TstAnwendung::clockText()
{
    QFETCH(QString, locale);
    QFETCH(QString, start);
    QFETCH(QString, marker);
    const QString text = ClockText(QLocale(locale), QTime(13, 5, 9));
    QVERIFY2(text.startsWith(start) && text.endsWith(marker), qPrintable(text));
    // No time zone: the text is the time and, where the locale has one, its marker.
    QVERIFY2(text.size() <= start.size() + 1 + marker.size(), qPrintable(text));
}

void TstAnwendung::statusBarShowsTheHint()
{
    auto window = makeWindow(false);
    auto* panel = window->findChild<QLabel*>(QStringLiteral("stbAnwendungPanel1"));
    QVERIFY(panel);
    QStatusTipEvent tip(QStringLiteral("Öffnet die Optionen"));
    QApplication::sendEvent(window.get(), &tip);
    QCOMPARE(panel->text(), QStringLiteral("Öffnet die Optionen"));
    // QMainWindow would show the tip as a temporary status bar message, and that covers the
    // ordinary widgets of the bar. An empty message shows that the frame handled the event itself.
    QVERIFY(window->statusBar()->currentMessage().isEmpty()); // the panels stay visible
    // Braces are needed: with round brackets this line would declare a function and not an object.
    QStatusTipEvent gone{QString()};
    QApplication::sendEvent(window.get(), &gone);
    QVERIFY(panel->text().isEmpty());
}

void TstAnwendung::qtTextsInTheProgramsLanguage()
{
    // The frame is not used by name, but building it installs Qt's German texts. Without it the
    // key would read "Ctrl+X".
    auto window = makeWindow(true);
    // Qt's own names of keys, as the edit menu shows them beside the program's.
    QCOMPARE(QKeySequence(QKeySequence::Cut).toString(QKeySequence::NativeText), QStringLiteral("Strg+X"));
}

void TstAnwendung::languageReachesEveryWindow()
{
    {
        // Fixes the language of the start, since the folder used here offers two.
        TStdRegistry reg;
        reg.OpenKey(QStringLiteral("Parameter"), true);
        reg.WriteInteger(QStringLiteral("SpracheID"), 7);
    }
    auto window = makeWindow(true, FTwoLanguages.path());
    QCOMPARE(FDaten->Language(), 7);
    // The info window and the free window are made before the switch, so they carry German texts
    // first and have to be told about the change.
    TfmInfo info(FDaten.get(), window.get());
    QPointer<TFreeWindow> free = CreateForm<TFreeWindow>(QStringLiteral("Frei"));
    free->show();
    QAction* patients = window->Command(QStringLiteral("itmPatienten"));
    QCOMPARE(patients->text(), QStringLiteral("&Patienten"));

    window->SelectLanguage(9);
    QCOMPARE(FDaten->Language(), 9);
    QCOMPARE(patients->text(), QStringLiteral("&Patients"));
    // The hint from the language file is split at the bar: the part before it becomes the tool
    // tip, the part after it the status tip.
    QCOMPARE(patients->toolTip(), QStringLiteral("Patients"));
    QCOMPARE(patients->statusTip(), QStringLiteral("Opens the patient file"));
    QCOMPARE(info.findChild<QLabel*>(QStringLiteral("laProgramm"))->text(),
             QStringLiteral("Practice management"));
    QCOMPARE(free->Button->text(), QStringLiteral("Button"));
    QCOMPARE(free->windowTitle(), QStringLiteral("Free window"));

    // The long hint of a command is found under the frame's name, in its own colour ...
    const QPalette usual = QToolTip::palette();
    QWidget* exit = window->Toolbar()->widgetForAction(window->Command(QStringLiteral("itmBeenden")));
    // The event goes straight to the button, so the test does not depend on where the mouse is or
    // on the delay before a tip.
    QHelpEvent onExit(QEvent::ToolTip, QPoint(2, 2), exit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(exit, &onExit);
    QVERIFY2(QToolTip::text().contains(QStringLiteral("keeps your windows")), qPrintable(QToolTip::text()));
    QVERIFY(QToolTip::palette().color(QPalette::ToolTipBase) != usual.color(QPalette::ToolTipBase));
    // ... which does not stay with the tips that follow.
    QWidget* copy = window->Toolbar()->widgetForAction(window->Command(QStringLiteral("itmKopieren")));
    QHelpEvent onCopy(QEvent::ToolTip, QPoint(2, 2), copy->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(copy, &onCopy);
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), usual.color(QPalette::ToolTipBase));
    QToolTip::hideText();

    // The display size reaches windows of their own as well.
    window->SetDisplaySize(3);
    QVERIFY(free->Notes.contains(nfDisplay));
}

void TstAnwendung::hostPlacementSurvivesTheProgramEnd_data()
{
    QTest::addColumn<int>("state"); // as stored: 0 normal, 1 minimized, 2 maximized
    QTest::newRow("normal") << 0;
    QTest::newRow("minimized") << 1;
    QTest::newRow("maximized") << 2;
}

void TstAnwendung::hostPlacementSurvivesTheProgramEnd()
{
    QFETCH(int, state);
    registerWindow(wcTerminplanung, QStringLiteral("Terminkalender"));
    // Lies wholly inside the client area of a frame of 1000 by 800 and differs from the default
    // size, so a match cannot come from a default placement.
    const QRect placed(30, 40, 500, 300);
    {
        auto window = makeWindow(true);
        window->resize(1000, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->Command(QStringLiteral("itmTerminplanung"))->trigger();
        QWidget* frame = window->OpenWindow(wcTerminplanung)->parentWidget();
        QVERIFY(qobject_cast<QMdiSubWindow*>(frame));
        // The normal rectangle is set before the state changes. It is the one that has to be
        // stored for a minimized window, not the rectangle of its icon.
        frame->setGeometry(placed);
        if (state == 1)
            frame->showMinimized();
        else if (state == 2)
            frame->showMaximized();
        // The program's end: the frame closes, then goes with everything in it.
        window->close();
        window.reset();
    }
    TStdRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("Eigenschaften\\Terminkalender"), false));
    QCOMPARE(reg.ReadIntegerDef(QStringLiteral("Status"), -1), state);
    QVERIFY(reg.ReadBoolDef(QStringLiteral("Aktiv"), false));
    // For a maximized window only the state is compared, not the rectangle.
    if (state != 2) {
        QCOMPARE(QRect(reg.ReadIntegerDef(QStringLiteral("Links"), 0),
                       reg.ReadIntegerDef(QStringLiteral("Oben"), 0),
                       reg.ReadIntegerDef(QStringLiteral("Breite"), 0),
                       reg.ReadIntegerDef(QStringLiteral("Hoehe"), 0)),
                 placed);
    }

    Yeno::SetTerminating(false);
    auto next = makeWindow(true);
    next->resize(1000, 800);
    next->show();
    QVERIFY(QTest::qWaitForWindowExposed(next.get()));
    QWidget* host = next->OpenWindow(wcTerminplanung);
    QVERIFY(host);
    QWidget* frame = host->parentWidget();
    QCOMPARE(frame->isMinimized(), state == 1);
    QCOMPARE(frame->isMaximized(), state == 2);
    if (state == 0)
        QCOMPARE(frame->geometry(), placed);
    // A window that comes back minimized has to remember its normal rectangle as well, which shows
    // when it is restored.
    if (state == 1) {
        frame->showNormal();
        QCOMPARE(frame->geometry(), placed);
    }
}

void TstAnwendung::closingTheFrameClosesEveryWindow()
{
    auto window = makeWindow(false);
    window->show();
    QPointer<TFreeWindow> free = CreateForm<TFreeWindow>(QStringLiteral("Frei"));
    free->show();
    window->close();
    // The window still exists right after the close; it is hidden at once, but its deletion is
    // deferred.
    QVERIFY(free);
    QVERIFY(!free->isVisible());
    QCOMPARE(free->Saved, 1); // through the window's own version
    // Runs the deferred deletions now. Inside a test function control does not return to an event
    // loop that would do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!free);
}

void TstAnwendung::failedWindowLeavesNothingBehind()
{
    Yeno::FormRegistry::WindowClasses().Register(
        wcTerminplanung, [](QWidget* parent) -> QWidget* { return CreateForm<TBrokenWindow>(parent); });
    auto window = makeWindow(true);
    QAction* calendar = window->Command(QStringLiteral("itmTerminplanung"));
    QString error;
    try {
        // trigger() calls the connected code directly, so the exception comes out of this call and
        // can be caught here.
        calendar->trigger();
    } catch (const EFormError& e) {
        error = e.Message();
    }
    // The program shows this in its error box (the application object catches it).
    QCOMPARE(error, QStringLiteral("Das Fenster ist kaputt."));
    // Nothing may be left of the attempt: no window object, no empty sub-window, no entry under
    // its class. Toolbar and command have to be usable again, so that the user can go on or retry.
    QCOMPARE(TBrokenWindow::Alive, 0);
    QVERIFY(window->ClientArea()->subWindowList().isEmpty());
    QVERIFY(!window->OpenWindow(wcTerminplanung));
    QVERIFY(window->Toolbar()->isEnabled());
    QVERIFY(calendar->isEnabled());
}

void TstAnwendung::todayKeyOnARefusingRecordShowsWhy()
{
    // The frame is needed for its key filter, which turns F5 in a date field into setting today's
    // date. The form below does not belong to it.
    auto window = makeWindow(true);
    TestDatabase db;
    TDataSet personen;
    db.Setup(personen);
    TDataSource source;
    source.SetDataSet(&personen);
    QWidget form;
    auto* geburt = new TDBEdit(&form);
    geburt->SetDataSource(&source);
    geburt->SetDataField(QStringLiteral("Geburt"));
    personen.Open();
    // Setting a date first has to bring the record into edit mode. Throwing at this point imitates
    // a record that refuses, before any value has changed.
    personen.BeforeEdit = [](TDataSet&) {
        throw EDataSetError(QStringLiteral("Der Datensatz wurde inzwischen geändert."));
    };
    QStringList shown;
    Yeno::SetErrorBox([&shown](const QString& message) { shown << message; });
    form.show();
    form.activateWindow();
    geburt->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&form) || geburt->hasFocus());
    QTest::keyClick(geburt, Qt::Key_F5);
    // The handler refers to the local list, so it is taken out again while the list still exists.
    Yeno::SetErrorBox({});
    QCOMPARE(shown, QStringList{QStringLiteral("Der Datensatz wurde inzwischen geändert.")});
    // The refused edit must leave the record in browse mode, not half-way into editing.
    QCOMPARE(personen.State(), TDataSetState::dsBrowse);
}

void TstAnwendung::placementGoesToTheSettingsFileInUse()
{
    QTemporaryDir fallback;
    const QString file = fallback.filePath(QStringLiteral("yenoprofessional.ini"));
    Yeno::SetSettingsFile(file);
    auto* free = CreateForm<TFreeWindow>(QStringLiteral("Frei"));
    free->show();
    free->close();
    // Looks in both files, because the placement must go to the file set above and not to the
    // standard one as well.
    QVERIFY(TStdRegistry(file).SectionExists(QStringLiteral("Eigenschaften\\Frei")));
    QVERIFY(!TStdRegistry().SectionExists(QStringLiteral("Eigenschaften\\Frei")));
}

void TstAnwendung::unwritablePlacementIsReportedAndTheWindowCloses()
{
    // Created while the settings are still usable, so that the failure can only come from saving
    // at the close.
    QPointer<TFreeWindow> free = CreateForm<TFreeWindow>(QStringLiteral("Frei"));
    free->show();
    // The settings file became a folder meanwhile: nothing can be written there.
    QTemporaryDir folder;
    Yeno::SetSettingsFile(folder.path());
    QStringList shown;
    Yeno::SetErrorBox([&shown](const QString& message) { shown << message; });
    free->close();
    Yeno::SetErrorBox({});
    // One message for the whole placement, not one for each value that could not be written. The
    // window has to close all the same, or the user could never get rid of it.
    QCOMPARE(shown.size(), 1);
    QVERIFY(!free->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!free);
}

void TstAnwendung::reconnectClosesEverythingAndKeepsTheLanguage()
{
    {
        TStdRegistry reg;
        reg.OpenKey(QStringLiteral("Parameter"), true);
        reg.WriteInteger(QStringLiteral("SpracheID"), 7);
    }
    registerWindow(wcTerminplanung, QStringLiteral("Terminkalender"));
    registerWindow(wcRechnungswesen, QStringLiteral("Rechnungswesen"));
    Yeno::FormRegistry::WindowClasses().Register(
        wcOptionen, [](QWidget* parent) -> QWidget* { return CreateForm<TReconnectingOptions>(parent); });
    // Takes the place of the modal loop and closes the options window with result 1, which the
    // frame treats as changed connections. cleanup removes it again.
    TYenoForm::ModalInterceptor = [](TYenoForm& form) { form.SetModalResult(1); };
    auto window = makeWindow(true, FTwoLanguages.path());
    window->show();
    QStringList order;
    // Set after the frame was built and shown, so the list holds nothing but the calls made by the
    // reconnect. The stop loader looks for the calendar when it is called, which shows that
    // loading ends before the windows close.
    window->SetCatalogLoaders({[&order] { order << QStringLiteral("start"); },
                               [&order, &window] {
                                   order << (window->OpenWindow(wcTerminplanung)
                                                 ? QStringLiteral("stop, windows open")
                                                 : QStringLiteral("stop, windows closed"));
                               },
                               {}});
    window->Command(QStringLiteral("itmTerminplanung"))->trigger();
    window->Command(QStringLiteral("itmRechnungswesen"))->trigger();
    QPointer<TFreeWindow> free = CreateForm<TFreeWindow>(QStringLiteral("Frei"));
    free->show();
    const QPointer<QWidget> calendar = window->OpenWindow(wcTerminplanung);

    window->Command(QStringLiteral("itmOptionen"))->trigger();
    // Lets the old windows really go, so that the QPointers below become null. The calendar found
    // afterwards is then a new object and not the old one kept open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(order, (QStringList{"stop, windows open", "start"}));
    QVERIFY(!free);
    QVERIFY(!calendar);
    // Open before, so open again: new windows.
    QVERIFY(window->OpenWindow(wcTerminplanung));
    QVERIFY(window->OpenWindow(wcRechnungswesen));
    // Discovery met the English file last; the chosen German one serves again.
    QCOMPARE(FDaten->Language(), 7);
    // Both sides go through QFileInfo, so that different ways of writing the same path do not
    // matter.
    QCOMPARE(QFileInfo(FDaten->ADOCYenoLng().DatabaseFile()).absolutePath(),
             QFileInfo(FTwoLanguages.path() + QStringLiteral("/Daten/Deutsch/YenoLng.mdb")).absolutePath());
    QCOMPARE(LoadText(45), QStringLiteral("Am Laden"));
}

// Supplies main with a QApplication. The include below it is needed because the class with
// Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TstAnwendung)
#include "tst_anwendung.moc"
