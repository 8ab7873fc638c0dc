#include "copyfolder.h"
#include "data/adodatenmodule.h"
#include "foundation/stdregistry.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/datetimecodec.h"
#include "shell/anwendung.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "viewers/navigator.h"
#include "viewers/navigatorlayout.h"
#include "viewers/viewerwindows.h"

#include <QAction>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Yeno::NavigatorLayout;

namespace {

// A host window standing in for the windows the links open; it keeps the commands it got.
class TTargetWindow : public THostForm {
public:
    explicit TTargetWindow(QWidget* owner) : THostForm(owner) { setWindowTitle(QStringLiteral("Ziel")); }
    // Static because the registry's factory creates the window and the test holds no pointer to
    // it. The list outlives the windows, so init clears it.
    static inline QList<QPair<quintptr, qintptr>> Received;

protected:
    void DispatchCommand(TMessage& message) override
    {
        // Recorded before the base class handles the message. Only the number in LParam is kept;
        // where it is a pointer, what it points to may be gone when a test looks at the list.
        Received.append({message.WParam, message.LParam});
        THostForm::DispatchCommand(message);
    }
};

// The same window type serves whichever class is registered, so commands to different targets end
// up in one list.
void registerTarget(TWindowClass cls)
{
    Yeno::FormRegistry::WindowClasses().Register(
        cls, [](QWidget* parent) -> QWidget* { return CreateForm<TTargetWindow>(parent); });
}

// One calendar entry of the test table. DayOffset counts from the test's today, 0 as PatientenID
// means no patient, and Flag 3 is found both as kind 1 and as kind 2, while 0 and 4 are found as
// neither.
struct TAppointment {
    int DayOffset;
    QTime Begin;
    int Flag;
    int PatientenID;
};

} // namespace

// The list is a column of a test table, and QTest stores columns by meta type. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<TAppointment>)

class TstNavigator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls initTestCase once, but init and cleanup around each test and around each row of
    // its data table. A slot ending in _data fills the table for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void flow_data();
    void flow();
    void titleHeights_data();
    void titleHeights();
    void columnWidths();

    void nextAppointment_data();
    void nextAppointment();

    void linkStatesFollowRegistrationAndRecords();
    void hostSettingRoundTrip_data();
    void hostSettingRoundTrip();
    void dockStateLayout();
    void clickOpensAndDocks();
    void calendarLinkSendsTodayAndView();
    void displaySizeScalesFonts();
    void firstStartShowsTheNavigatorDocked();

private:
    void makeWindow();
    // As if the navigator had been open before, so that the first start does not open it.
    static void storeNavigator(const QString& host, bool aktiv);
    // A registry object made without arguments names the file, so removing this file in init
    // clears what storeNavigator and the windows have written.
    QString settingsFile() const { return TStdRegistry().FileName(); }
    QSqlDatabase practice() const { return FDaten->ADOCYenoDaten().Database(); }
    void exec(const QString& sql);

    // The order of these three members matters: they are destroyed from the last to the first, so
    // the window goes before the data module it points to, and the folder with the database files
    // goes last.
    QTemporaryDir FProgram;
    std::unique_ptr<TADODatenModule> FDaten;
    std::unique_ptr<TfmAnwendung> FWindow;
};

void TstNavigator::initTestCase()
{
    // The tests insert and delete rows, so they work on a copy and leave the built data as it is.
    CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), FProgram.path() + QStringLiteral("/Daten"));
}

void TstNavigator::init()
{
    // Without this a host or a closed state stored by one test would decide how the navigator
    // starts in the next. firstStartShowsTheNavigatorDocked depends on finding no settings.
    QFile::remove(settingsFile());
    Yeno::SetTerminating(false);
    Yeno::Clock::Reset();
    TTargetWindow::Received.clear();
    // Registrations outlive a test, and a target left over would enable links that the next test
    // expects to be disabled. The viewers' own windows are registered again afterwards.
    for (TWindowClass cls : {wcPatienten, wcTerminplanung, wcRechnungswesen, wcTutorial, wcTheorie,
                             wcNavigator, wcHilfe, wcKostenarten, wcOptionen, wcDiagnostik, wcKataloge})
        Yeno::FormRegistry::WindowClasses().Unregister(cls);
    Yeno::RegisterViewerWindows();
}

void TstNavigator::cleanup()
{
    // The layout tests never call makeWindow, so there may be no data module here.
    if (FDaten && FDaten->Connected()) {
        // Patients stay in the copied file, which is why nextAppointment inserts them with OR
        // IGNORE. Appointments must go, or the next row of the table would find them.
        exec(QStringLiteral("DELETE FROM Einzeltermine"));
        exec(QStringLiteral("DELETE FROM Patientenauswahlen"));
    }
    // The window was given a plain pointer to the data module and therefore has to go first.
    FWindow.reset();
    FDaten.reset();
    Yeno::Clock::Reset();
    Yeno::SetTerminating(false);
}

// Builds the main window without showing it; tests that need visible or docked windows call show
// themselves. It may be called again within a test to play a second program start.
void TstNavigator::makeWindow()
{
    TDataModuleConfig config;
    config.ProgramFolder = FProgram.path();
    // Error messages go to the test log, where nobody has to answer them.
    config.ShowError = [](const QString& message) { qWarning("%s", qPrintable(message)); };
    // A second call keeps the open data module and makes only a new window.
    if (!FDaten)
        FDaten = std::make_unique<TADODatenModule>(nullptr, config);
    QVERIFY(FDaten->Connected());
    FWindow = std::make_unique<TfmAnwendung>(
        TAnwendungContext{FDaten.get(), nullptr, nullptr, config.ProgramFolder, {}});
    FWindow->resize(1000, 700);
}

// Call it before makeWindow. An empty host stands for a floating navigator, and false for aktiv
// leaves it to the test to open the window by its menu command.
void TstNavigator::storeNavigator(const QString& host, bool aktiv)
{
    TStdRegistry settings;
    settings.OpenKey(QStringLiteral("Eigenschaften\\Navigator"), true);
    settings.WriteString(QStringLiteral("Host"), host);
    settings.WriteBool(QStringLiteral("Aktiv"), aktiv);
}

void TstNavigator::exec(const QString& sql)
{
    QSqlQuery q(practice());
    // A failing statement fails the test with the driver's message. The macro returns from this
    // helper alone, so the lines after the call still run.
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
}

// --- layout arithmetic

void TstNavigator::flow_data()
{
    QTest::addColumn<QList<QSize>>("links");
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<QList<QPoint>>("positions");
    QTest::addColumn<int>("height");
    const QSize w40(40, 13);
    // Gap 8 and line gap 2, as at the smallest display size.
    QTest::newRow("one line") << QList<QSize>{w40, w40} << 200 << QList<QPoint>{{0, 0}, {48, 0}} << 13 + 4;
    // 48 + 40 + 8 = 96 fits a panel of 96 exactly; one pixel less wraps.
    QTest::newRow("fits exactly") << QList<QSize>{w40, w40} << 96 << QList<QPoint>{{0, 0}, {48, 0}} << 17;
    // The second link would need 96 and the panel has 95, so it starts a new line at 13 + 2 = 15.
    // The height is that 15, the link's 13 and the fixed 4, together 32.
    QTest::newRow("wraps") << QList<QSize>{w40, w40} << 95 << QList<QPoint>{{0, 0}, {0, 15}} << 15 + 13 + 4;
    // A link of 300 does not fit a panel of 100 on any line, so moving it down would only leave an
    // empty line above it. The link after it wraps as usual.
    QTest::newRow("first never wraps")
        << QList<QSize>{QSize(300, 13), w40} << 100 << QList<QPoint>{{0, 0}, {0, 15}} << 32;
    // Without links the fixed 4 is all that remains of the height.
    QTest::newRow("none") << QList<QSize>{} << 100 << QList<QPoint>{} << 4;
}

void TstNavigator::flow()
{
    QFETCH(QList<QSize>, links);
    QFETCH(int, panelWidth);
    QFETCH(QList<QPoint>, positions);
    QFETCH(int, height);
    const TFlow result = Flow(links, panelWidth, 8, 2);
    QCOMPARE(result.Positions, positions);
    QCOMPARE(result.Height, height);
}

void TstNavigator::titleHeights_data()
{
    // The rows follow one sum: the spare height is windowHeight - practice - 94, where 94 is 49 +
    // 45, the two title heights. A third of it, rounded down, is added to both. For 352 and 228
    // the spare is 30, giving 59 and 55.
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<int>("practice");
    QTest::addColumn<int>("title"); // 0: the titles keep their heights
    QTest::addColumn<int>("columnTitle");
    QTest::newRow("spare 30") << 352 << 228 << 10 + 49 << 10 + 45;
    QTest::newRow("truncated") << 352 << 226 << 10 + 49 << 10 + 45; // 32 / 3
    QTest::newRow("spare 3 gives 1") << 352 << 255 << 50 << 46;
    // 352 - 256 - 94 leaves 2, and a third of that rounds down to 0. No heights are returned then,
    // rather than unchanged ones.
    QTest::newRow("spare 2 keeps") << 352 << 256 << 0 << 0;
    // The spare is negative here, 200 - 228 - 94 = -122, and must not shrink the titles.
    QTest::newRow("too low") << 200 << 228 << 0 << 0;
}

void TstNavigator::titleHeights()
{
    QFETCH(int, windowHeight);
    QFETCH(int, practice);
    QFETCH(int, title);
    QFETCH(int, columnTitle);
    const auto heights = TitleHeights(windowHeight, practice);
    // Whether there is a result is checked first, because the optional may only be read when it
    // holds one.
    QCOMPARE(heights.has_value(), title != 0);
    if (heights) {
        QCOMPARE(heights->Title, title);
        QCOMPARE(heights->ColumnTitle, columnTitle);
    }
}

void TstNavigator::columnWidths()
{
    // The theory column takes the smaller half of an odd width.
    QCOMPARE(ColumnWidths(495, 5), qMakePair(242, 243));
    // The second argument is taken off twice: 496 - 10 = 486 gives 243 for both columns, while 495
    // - 10 = 485 leaves the odd pixel to the second.
    QCOMPARE(ColumnWidths(496, 5), qMakePair(243, 243));
    // The results fit 14 + 30 + 14 = 58, and 14 + 30 = 44 with the third argument set.
    QCOMPARE(SectionHeight(14, 30), 58);
    QCOMPARE(SectionHeight(14, 30, true), 44);
}

// --- next appointments

void TstNavigator::nextAppointment_data()
{
    QTest::addColumn<QList<TAppointment>>("appointments");
    QTest::addColumn<int>("consultation"); // index into appointments, -1 none
    QTest::addColumn<int>("treatment");
    QTest::newRow("empty calendar") << QList<TAppointment>{} << -1 << -1;
    // The search runs at 10:00, and an appointment at exactly that time no longer counts as next.
    QTest::newRow("earlier today never")
        << QList<TAppointment>{{0, QTime(9, 59), 1, 1}, {0, QTime(10, 0), 2, 1}} << -1 << -1;
    QTest::newRow("later today") << QList<TAppointment>{{0, QTime(10, 1), 1, 1}, {1, QTime(8, 0), 1, 1}} << 0
                                 << -1;
    // The day decides before the time: 8:00 in three days is the earliest time of day but the
    // latest appointment. The expected one is inserted last, so the order of the rows cannot give
    // the right answer by chance.
    QTest::newRow("earliest of later days")
        << QList<TAppointment>{{3, QTime(8, 0), 2, 1}, {1, QTime(17, 0), 2, 1}, {1, QTime(9, 0), 2, 1}} << -1
        << 2;
    // The entry without a patient comes first in time but is passed over for both kinds.
    QTest::newRow("without patient never")
        << QList<TAppointment>{{0, QTime(11, 0), 3, 0}, {2, QTime(8, 0), 3, 4}} << 1 << 1;
    QTest::newRow("both kinds at once") << QList<TAppointment>{{1, QTime(8, 0), 3, 2}} << 0 << 0;
    QTest::newRow("other flags only")
        << QList<TAppointment>{{1, QTime(8, 0), 4, 2}, {1, QTime(9, 0), 0, 2}} << -1 << -1;
    // 23:00 is later than 10:00, so this row fails if times are compared without their dates.
    QTest::newRow("yesterday never") << QList<TAppointment>{{-1, QTime(23, 0), 3, 2}} << -1 << -1;
}

void TstNavigator::nextAppointment()
{
    QFETCH(QList<TAppointment>, appointments);
    QFETCH(int, consultation);
    QFETCH(int, treatment);
    makeWindow();
    const QDate today(2026, 12, 15);
    // Keys in the order of the table, so that ids[i] belongs to appointments[i] and the expected
    // index can be turned into a key.
    QList<int> ids;
    for (const TAppointment& a : appointments) {
        QSqlQuery q(practice());
        // The file takes an appointment only for a patient it holds.
        if (a.PatientenID > 0)
            exec(QStringLiteral("INSERT OR IGNORE INTO Patienten (PatientenID, Nachname) VALUES (%1, 'Test')")
                     .arg(a.PatientenID));
        q.prepare(
            QStringLiteral("INSERT INTO Einzeltermine (PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, "
                           "EndUhrzeit, Flag) VALUES (?, ?, ?, ?, ?, ?)"));
        const double day = Yeno::DateTimeCodec::FromDate(today.addDays(a.DayOffset));
        const double time = Yeno::DateTimeCodec::FromTime(a.Begin);
        // The values follow the order of the placeholders. An appointment ends on the day it
        // begins, one hour later, which is 1.0 / 24 of a day.
        for (const QVariant& v : {QVariant(a.PatientenID), QVariant(day), QVariant(time), QVariant(day),
                                  QVariant(time + 1.0 / 24), QVariant(a.Flag)})
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        ids.append(q.lastInsertId().toInt());
    }
    // The search gets the moment as arguments, so this test does not set the clock.
    const double date = Yeno::DateTimeCodec::FromDate(today);
    const double time = Yeno::DateTimeCodec::FromTime(QTime(10, 0));
    // Kind 1 is the consultation and kind 2 the treatment. A result of 0 means that nothing was
    // found.
    QCOMPARE(Yeno::Navigator::NextAppointment(practice(), 1, date, time),
             consultation < 0 ? 0 : ids[consultation]);
    QCOMPARE(Yeno::Navigator::NextAppointment(practice(), 2, date, time), treatment < 0 ? 0 : ids[treatment]);
}

// --- the window

void TstNavigator::linkStatesFollowRegistrationAndRecords()
{
    makeWindow();
    // The window looks for appointments from the clock's time on. With the clock fixed, the
    // appointment of 16 December inserted below lies in the future whenever the test runs.
    Yeno::Clock::Set(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    // Created directly and without a parent, so the test deletes it at the end. The guard becomes
    // null if the window is gone by then, and deleting null does nothing.
    auto* navigator = CreateForm<TfmNavigator>();
    QPointer<TfmNavigator> guard(navigator);
    // Nothing but the navigator exists: every link waits for its window.
    for (TNavigatorLink* link : navigator->Links())
        QVERIFY2(!link->isEnabled(), qPrintable(link->objectName()));

    registerTarget(wcTheorie);
    registerTarget(wcRechnungswesen);
    registerTarget(wcPatienten);
    navigator->UpdateLinkStates();
    QVERIFY(navigator->Link(QStringLiteral("laTCMGrundlagen"))->isEnabled());
    QVERIFY(navigator->Link(QStringLiteral("laOffeneRechnungen"))->isEnabled());
    QVERIFY(navigator->Link(QStringLiteral("laPatientAnlegen"))->isEnabled());
    QVERIFY(!navigator->Link(QStringLiteral("laTCMInformationen"))->isEnabled());
    // The record links also need their record.
    QVERIFY(!navigator->Link(QStringLiteral("laAusgewaehltePatienten"))->isEnabled());
    QVERIFY(!navigator->Link(QStringLiteral("laNaechsteDiagnose"))->isEnabled());

    // A patient selected in the accounting window enables its link at once.
    exec(QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname) VALUES (7, 'Sieben'), (3, 'Drei')"));
    // The row has to be in the file before the message is sent, since the link is expected to be
    // enabled as soon as SendMessage returns.
    exec(QStringLiteral("INSERT INTO Patientenauswahlen (Auswahl, PatientenID) VALUES (2, 7)"));
    Yeno::SendMessage(navigator, WM_FORMCOMMAND, FormCommand(mkPatientSelection, fcInserted), 7);
    QVERIFY(navigator->Link(QStringLiteral("laAusgewaehltePatienten"))->isEnabled());
    // An appointment of tomorrow enables the consultation link on an appointment change.
    exec(QStringLiteral(
             "INSERT INTO Einzeltermine (PatientenID, BeginnDatum, BeginnUhrzeit, Flag) VALUES (3, %1, "
             "0.25, 1)")
             .arg(Yeno::DateTimeCodec::FromDate(QDate(2026, 12, 16))));
    // The appointment is already stored. That the link stays disabled after an invoice change
    // shows that this message does not start the search; the appointment message below does.
    Yeno::SendMessage(navigator, WM_FORMCOMMAND, FormCommand(mkInvoice, fcChanged), 0);
    QVERIFY(!navigator->Link(QStringLiteral("laNaechsteDiagnose"))->isEnabled());
    Yeno::SendMessage(navigator, WM_FORMCOMMAND, FormCommand(mkAppointment, fcChanged), 0);
    QVERIFY(navigator->Link(QStringLiteral("laNaechsteDiagnose"))->isEnabled());
    // The appointment has flag 1, so it serves the consultation link but not the treatment link.
    QVERIFY(!navigator->Link(QStringLiteral("laNaechsteTherapie"))->isEnabled());
    delete guard;
}

void TstNavigator::hostSettingRoundTrip_data()
{
    QTest::addColumn<QString>("stored");
    // The number is the index passed to DockSite. A stored name that leads to no dock site has to
    // end as a floating window, just like an empty one.
    QTest::addColumn<int>("site"); // -1 floating
    QTest::newRow("left") << QStringLiteral("pnlLeftDockSite") << 0;
    QTest::newRow("right") << QStringLiteral("pnlRightDockSite") << 1;
    QTest::newRow("bottom") << QStringLiteral("pnlBottomDockSite") << 2;
    QTest::newRow("floating") << QString() << -1;
    QTest::newRow("no such site") << QStringLiteral("pnlNirgends") << -1;
    // A control of the main window that is no dock site.
    QTest::newRow("not a site") << QStringLiteral("ClientArea") << -1;
}

void TstNavigator::hostSettingRoundTrip()
{
    QFETCH(QString, stored);
    QFETCH(int, site);
    storeNavigator(stored, false);
    makeWindow();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    FWindow->Command(QStringLiteral("itmNavigator"))->trigger();
    QPointer<TfmNavigator> navigator = TfmNavigator::Instance();
    QVERIFY(navigator);
    QCOMPARE(navigator->Host(), FWindow->DockSite(site));
    QCOMPARE(navigator->isWindow(), site < 0);
    QVERIFY(navigator->isVisible());
    if (site >= 0) {
        // The site opened to show it.
        QVERIFY(FWindow->DockSite(site)->width() > 1 || FWindow->DockSite(site)->height() > 1);
    }
    // The command is disabled while the navigator exists and must come back once it is gone.
    QVERIFY(!FWindow->Command(QStringLiteral("itmNavigator"))->isEnabled());
    navigator->close();
    // The closed window is deleted through the event loop, so the test waits until the guarded
    // pointer becomes null before it looks at the results.
    QTRY_VERIFY(!navigator);
    QVERIFY(FWindow->Command(QStringLiteral("itmNavigator"))->isEnabled());
    TStdRegistry settings;
    // The defaults used in the two reads below differ from the expected values, so a setting that
    // was not written fails the test instead of passing as an empty host or a closed navigator.
    settings.OpenKey(QStringLiteral("Eigenschaften\\Navigator"), false);
    // A useless name is not kept: starting from pnlNirgends, an empty string is stored on closing.
    QCOMPARE(settings.ReadStringDef(QStringLiteral("Host"), QStringLiteral("?")),
             site < 0 ? QString() : FWindow->DockSite(site)->objectName());
    // The user closed it: it does not come back by itself.
    QCOMPARE(settings.ReadBoolDef(QStringLiteral("Aktiv"), true), false);
    // An empty site shrinks to one pixel, in height for the bottom site and in width for the left
    // and right ones.
    if (site >= 0) {
        const QWidget* panel = FWindow->DockSite(site);
        QCOMPARE(site == 2 ? panel->height() : panel->width(), 1);
    }
}

void TstNavigator::dockStateLayout()
{
    storeNavigator(QString(), false);
    makeWindow();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    FWindow->Command(QStringLiteral("itmNavigator"))->trigger();
    TfmNavigator* navigator = TfmNavigator::Instance();
    QVERIFY(navigator && !navigator->Docked());
    const auto visible = [navigator](const char* name) {
        return navigator->Panel(QLatin1String(name))->isVisible();
    };
    QVERIFY(visible("pnlTitle") && visible("pnlTheorieTitle") && visible("pnlPraxisTitle"));
    QVERIFY(!visible("pnlSonstiges"));
    // Floating: theory and practice side by side.
    QCOMPARE(navigator->Panel(QStringLiteral("pnlTheorie"))->y(),
             navigator->Panel(QStringLiteral("pnlPraxis"))->y());

    // Docks the open window without creating a new one, so the same panels have to change from
    // side by side to one below the other.
    QVERIFY(navigator->DockInto(FWindow->DockSite(0)));
    QVERIFY(!visible("pnlTitle") && !visible("pnlTheorieTitle") && !visible("pnlPraxisTitle"));
    QVERIFY(visible("pnlSonstiges"));
    QVERIFY(navigator->Panel(QStringLiteral("pnlPraxis"))->y() >=
            navigator->Panel(QStringLiteral("pnlTheorie"))->y() +
                navigator->Panel(QStringLiteral("pnlTheorie"))->height());
    // Every link of a section lies inside its items panel.
    for (TNavigatorLink* link : navigator->Links())
        if (link->isVisible())
            QVERIFY2(link->parentWidget()->rect().contains(link->geometry()), qPrintable(link->objectName()));

    // Going back to floating must undo the docked layout and also close the site that was left
    // empty.
    navigator->Float(QRect(100, 100, 495, 352));
    QVERIFY(navigator->isWindow());
    QVERIFY(!visible("pnlSonstiges"));
    QCOMPARE(FWindow->DockSite(0)->width(), 1);
    navigator->close();
}

void TstNavigator::clickOpensAndDocks()
{
    // Registered before the navigator is created, so the link is enabled from the start without a
    // call of UpdateLinkStates.
    registerTarget(wcTheorie);
    storeNavigator(QString(), false);
    makeWindow();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    FWindow->Command(QStringLiteral("itmNavigator"))->trigger();
    TfmNavigator* navigator = TfmNavigator::Instance();
    QVERIFY(navigator && !navigator->Docked());
    TNavigatorLink* link = navigator->Link(QStringLiteral("laGynaekologie"));
    QVERIFY(link->isEnabled());
    // Hovering marks the link, moving between links unmarks it.
    QTest::mouseMove(link, QPoint(2, 2));
    // Sent straight to the link, the event is handled before sendEvent returns, and the marking
    // can be checked on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link, &move);
    QCOMPARE(navigator->SelectedLabel(), link);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x80));
    QVERIFY(link->font().underline());
    // This move goes to the panel behind the links, as when the mouse is in the gap between two of
    // them.
    QMouseEvent between(QEvent::MouseMove, QPointF(1, 1), link->parentWidget()->mapToGlobal(QPointF(1, 1)),
                        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link->parentWidget(), &between);
    QVERIFY(!navigator->SelectedLabel());
    QVERIFY(!link->font().underline());

    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(FWindow->OpenWindow(wcTheorie));
    // Comparing the whole list also shows that the click sent one command and no more.
    QCOMPARE(TTargetWindow::Received, (QList<QPair<quintptr, qintptr>>{{fcNotify, 301}}));
    // A click on a floating navigator docks it on the left.
    QCOMPARE(navigator->Host(), FWindow->DockSite(0));
    // A disabled link does nothing.
    TTargetWindow::Received.clear();
    // Qt delivers no mouse clicks to a disabled widget, so the handler is called directly to test
    // its own check. The link is disabled because no window is registered for wcTerminplanung.
    navigator->LabelClick(navigator->Link(QStringLiteral("laHeute")));
    QVERIFY(TTargetWindow::Received.isEmpty());
    QVERIFY(!FWindow->OpenWindow(wcTerminplanung));
}

void TstNavigator::calendarLinkSendsTodayAndView()
{
    registerTarget(wcTerminplanung);
    makeWindow();
    Yeno::Clock::Set(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    auto* navigator = CreateForm<TfmNavigator>();
    QPointer<TfmNavigator> guard(navigator);
    // The date travels as a pointer valid during the call: the target reads it there.
    double shown = 0;
    // The factory passes on the address of the local variable shown, so the window may handle a
    // date only while this test runs.
    Yeno::FormRegistry::WindowClasses().Register(wcTerminplanung, [&shown](QWidget* parent) -> QWidget* {
        struct TCalendar : THostForm {
            double* Shown;
            TCalendar(QWidget* owner, double* shownDate) : THostForm(owner), Shown(shownDate) {}
            void DispatchCommand(TMessage& message) override
            {
                // LParam is a pointer for this command alone. The second command carries the plain
                // number 2, which must not be read as an address, so the command is checked first.
                if (CommandOf(message.WParam) == fcShowRecord)
                    *Shown = *reinterpret_cast<const double*>(message.LParam);
                TTargetWindow::Received.append({message.WParam, message.LParam});
            }
        };
        return CreateForm<TCalendar>(parent, &shown);
    });
    navigator->UpdateLinkStates();
    navigator->LabelClick(navigator->Link(QStringLiteral("la5TageWoche")));
    QCOMPARE(shown, Yeno::DateTimeCodec::FromDate(QDate(2026, 12, 15)));
    // The order counts: the date arrives first and the view second.
    QCOMPARE(TTargetWindow::Received.size(), 2);
    // Only the command is compared, because its LParam is an address that differs between runs.
    // The date behind it was checked through shown.
    QCOMPARE(TTargetWindow::Received[0].first, FormCommand(mkDate, fcShowRecord));
    QCOMPARE(TTargetWindow::Received[1], (QPair<quintptr, qintptr>{fcNotify, 2}));
    delete guard;
}

void TstNavigator::displaySizeScalesFonts()
{
    makeWindow();
    // Declared before the navigator is created and destroyed after it is deleted, so the images
    // exist for as long as the window may ask for them.
    TBilderModule images(nullptr, settingsFile());
    QVERIFY(TBilderModule::Instance() == &images);
    auto* navigator = CreateForm<TfmNavigator>();
    QPointer<TfmNavigator> guard(navigator);
    struct TCase {
        TDimension Dimension;
        int TitleFont;
        int LinkFont;
        int ImageWidth;
    };
    // 10 and 8 times 23/23, 31/23 and 39/23, rounded up.
    for (const TCase& c :
         {TCase{dn32x32, 17, 14, 32}, TCase{dn24x24, 14, 11, 24}, TCase{dn16x16, 10, 8, 16}}) {
        // Setting the size is followed by a message that tells the navigator to apply it. Going
        // from large to small shows that fonts are worked out from their base sizes: scaling the
        // title's 14 by 23/31 would give 10.4, rounded up to 11 instead of 10.
        images.SetDimension(c.Dimension);
        Yeno::SendMessage(navigator, WM_FORMCOMMAND, fcNotify, nfDisplay);
        QCOMPARE(navigator->Panel(QStringLiteral("pnlTitle"))->font().pointSize(), c.TitleFont);
        QCOMPARE(navigator->Link(QStringLiteral("laHeute"))->font().pointSize(), c.LinkFont);
        QCOMPARE(navigator->Panel(QStringLiteral("pnlImageSonstiges"))->width(), c.ImageWidth);
    }
    delete guard;
}

void TstNavigator::firstStartShowsTheNavigatorDocked()
{
    makeWindow();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    // No command was triggered, so the main window opened the navigator itself because init had
    // removed the settings.
    QPointer<TfmNavigator> navigator = TfmNavigator::Instance();
    QVERIFY(navigator);
    QCOMPARE(navigator->Host(), FWindow->DockSite(0));
    navigator->close();
    QTRY_VERIFY(!navigator);
    // Once closed by the user, the next start leaves it closed.
    FWindow.reset();
    // init does not run between the two starts, so the settings written on closing are still there
    // for the second window.
    makeWindow();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    QVERIFY(!TfmNavigator::Instance());
}

// Unlike a test without windows, this one needs the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TstNavigator)
#include "tst_navigator.moc"
