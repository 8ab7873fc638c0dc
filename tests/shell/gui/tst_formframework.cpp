/*
 * Tests the window framework: forms that exchange messages, a host window with docked pages, and
 * the placement they keep in the settings file. Recording subclasses note which handler ran; the
 * tests send messages or close, float and dock windows, then read those notes, the geometry or the
 * stored values. Placement tests open a window again to see what an earlier one left behind,
 * starting from a deleted settings file. Closing a window leaves its deletion to a later event, so
 * several tests deliver the deferred deletes themselves.
 */
#include "filesizelimit.h"
#include "foundation/stdregistry.h"
#include "platform/application.h"
#include "platformwidgets/imagelist.h"
#include "shell/actor.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/dockform.h"
#include "shell/formmessages.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "shell/placement.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Records what reached its handlers.
class TRecordingForm : public TYenoForm {
public:
    explicit TRecordingForm(const QString& name, QWidget* owner = nullptr) : TYenoForm(owner)
    {
        setObjectName(name);
        setWindowTitle(name);
        // A widget with a parent is normally embedded in it; the flag keeps an owned form a window
        // of its own.
        if (owner)
            setWindowFlag(Qt::Window);
    }
    QStringList Calls;
    int AssistanceId = 0;
    int HintsShown = 0;

protected:
    void ShowRecord(TMessage& m) override { Calls << QStringLiteral("show %1").arg(m.LParam); }
    void DoNotify(TMessage& m) override { Calls << QStringLiteral("notify %1").arg(m.LParam, 0, 16); }
    void RecordChanged(TMessage&) override { Calls << QStringLiteral("changed"); }
    int GetAssistanceID(TMessage&) override { return AssistanceId; }
    // Counts how often a hint really reaches the form, which assistanceIsNotRepeated compares with
    // the number of requests it sent.
    void ShowAssistance(TMessage& m) override
    {
        ++HintsShown;
        m.Result = 1;
    }
};

class TRecordingDock : public TDockForm {
public:
    // The caption becomes the window title and, after fm, the object name. Host and panel may be
    // null, which gives a free window that belongs to no host.
    TRecordingDock(const QString& caption, QWidget* owner, THostPageControl* host, QWidget* panel)
        : TDockForm(owner, host, panel)
    {
        setObjectName(QStringLiteral("fm") + caption);
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLineEdit(caption, this);
        text->setObjectName(QStringLiteral("edText"));
        layout->addWidget(text);
        layout->addStretch(1);
    }
    QStringList Calls;
    int CaptionUpdates = 0;
    // Starts from StoredCaption() and not from the current title, which would gain the suffix
    // again on each call. dockPlacementSavedAndRestored expects this title while the page floats
    // and the bare caption once it is docked.
    void UpdateCaption() override
    {
        ++CaptionUpdates;
        setWindowTitle(StoredCaption() + QStringLiteral(": Müller, Anna"));
    }

protected:
    void ShowRecord(TMessage& m) override { Calls << QStringLiteral("show %1").arg(m.LParam); }
};

// A host window as windows of the program build it: a tree panel, a splitter and
// a page control for the docked pages, a control bar at the bottom.
class TTestHost : public THostForm {
public:
    explicit TTestHost(const QString& caption = QStringLiteral("Testhost")) : THostForm(nullptr)
    {
        setObjectName(QStringLiteral("fmTesthost"));
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        Splitter = new QSplitter(this);
        Splitter->setObjectName(QStringLiteral("splLinks"));
        Panel = new QTreeWidget(Splitter);
        Panel->setObjectName(QStringLiteral("pnlBaum"));
        Panel->setHeaderHidden(true);
        for (const char* name : {"Müller, Anna", "Schmidt, Paul", "Weber, Eva"})
            new QTreeWidgetItem(Panel, {QString::fromUtf8(name)});
        Pages = new THostPageControl(Splitter);
        // The _1 does not appear in the settings key of a page, where this control is called
        // pgcSeiten.
        Pages->setObjectName(QStringLiteral("pgcSeiten_1"));
        // Both widgets are in the splitter already through their parent. addWidget moves each to
        // the end in turn, which puts the tree at index 0 and the pages at index 1, as the calls
        // below assume.
        Splitter->addWidget(Panel);
        Splitter->addWidget(Pages);
        Splitter->setStretchFactor(0, 0); // the panel keeps its width, the pages take the rest
        Splitter->setStretchFactor(1, 1);
        // The 150 is the position hostDefaultsAndSplitters expects at a first start, when nothing
        // is stored yet.
        Splitter->setSizes({150, 450});
        layout->addWidget(Splitter, 1);
        Bar = new THostControlBar(this);
        Bar->setObjectName(QStringLiteral("hcbUnten"));
        layout->addWidget(Bar);
        Tools = new TDockControlBar(Bar);
        Tools->setObjectName(QStringLiteral("dcbWerkzeuge"));
    }
    QStringList Calls;
    QSplitter* Splitter;
    QTreeWidget* Panel;
    THostPageControl* Pages;
    THostControlBar* Bar;
    TDockControlBar* Tools;

protected:
    void ShowRecord(TMessage& m) override { Calls << QStringLiteral("host show %1").arg(m.LParam); }
};

// A host window that keeps data blocks of its own kind.
class TDataHost : public TTestHost {
public:
    int Freed = 0;
    // The blocks arrive as void pointers, so the cast has to match what was given to AddData;
    // closedHostFreesItsDataItself passes ints made with new.
    void FreeData(void* data) override
    {
        delete static_cast<int*>(data);
        ++Freed;
    }
};

// The file belongs to this test program, and init deletes it. The tests reach the same file
// through the default constructor of TStdRegistry.
QString settingsFile()
{
    return TStdRegistry::SettingsFileName(QCoreApplication::applicationFilePath());
}

} // namespace

class TstFormFramework : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function. Without it a placement stored by one test,
    // such as a floating Befragung page, would steer the windows of the next.
    void init() { QFile::remove(settingsFile()); }
    void broadcastReachesEveryFormButTheSender();
    void lockedKeysAndLocks();
    void relaysBetweenHostAndPages();
    void hostDefaultsAndSplitters();
    void placementAtProgramEndOnAFullDisk();
    void dockPlacementSavedAndRestored();
    void closingAFloatingPageDocksItBack();
    void panelWidthFollowsDockedPages();
    void autoAlignScaling();
    void autoAlignRejectsTwins();
    void assistanceIsNotRepeated();
    void garbagePlacementStaysOnScreen();
    void freeWindowsOpenOnTheMainWindowStaggered();
    void closedHostFreesItsDataItself();
    void modalFormOfAWindowOnTopStaysAboveIt();
    void screenshots();
};

// The last argument of BroadcastMessage decides whether the sender gets its own message. A form
// owned by another form is reached like a free one.
void TstFormFramework::broadcastReachesEveryFormButTheSender()
{
    auto* a = new TRecordingForm("fmA");
    auto* owned = new TRecordingForm("fmOwned", a); // a form owned by another form
    auto* c = new TRecordingForm("fmC");
    // The record kind and the action share this one value; the record number, 7 in the first
    // broadcast, travels beside it as LParam.
    const quintptr show = FormCommand(mkPatientID, fcShowRecord);

    QCOMPARE(a->BroadcastMessage(WM_FORMCOMMAND, show, 7, false), 1);
    QCOMPARE(a->Calls, QStringList());
    QCOMPARE(owned->Calls, QStringList{"show 7"});
    QCOMPARE(c->Calls, QStringList{"show 7"});

    // A lock takes the record kind in the second byte, hence the shift by 8. While it holds,
    // record 8 does not reach this form, but the sender still gets it.
    c->LockKey(mkPatientID << 8); // one refusing form makes the result 0
    QCOMPARE(a->BroadcastMessage(WM_FORMCOMMAND, show, 8, true), 0);
    QCOMPARE(a->Calls, QStringList{"show 8"});
    QCOMPARE(c->Calls, QStringList{"show 7"});
    // Unknown commands are ignored, still answered 1.
    QCOMPARE(a->BroadcastMessage(WM_FORMCOMMAND, FormCommand(mkPatientID, 0x77), 1, true), 0);
    // The lock on c was still set for the unknown command above, which is why that broadcast gave
    // 0. With the lock gone the same command gives 1.
    c->UnlockKey(mkPatientID << 8);
    QCOMPARE(a->BroadcastMessage(WM_FORMCOMMAND, FormCommand(mkPatientID, 0x77), 1, true), 1);
    // The owned form is not deleted here, because its owner takes it along.
    delete a;
    delete c;
}

void TstFormFramework::lockedKeysAndLocks()
{
    TRecordingForm form("fmLock");
    const quintptr show = FormCommand(mkTreatmentID, fcShowRecord);
    // The lock for mkTreatmentID written as a number, in the same shifted form as mkPatientID << 8
    // in the broadcast test.
    form.LockKey(0x0500);
    QVERIFY(form.KeyLocked(0x0500));
    QCOMPARE(Yeno::SendMessage(&form, WM_FORMCOMMAND, show, 3), 0);
    QVERIFY(form.Calls.isEmpty());
    // Other keys still arrive.
    QCOMPARE(Yeno::SendMessage(&form, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), 4), 1);
    // Record 3 was dropped while the key was locked, not kept for later. It has to be sent again,
    // so the log holds show 4 before show 3.
    form.UnlockKey(0x0500);
    QCOMPARE(Yeno::SendMessage(&form, WM_FORMCOMMAND, show, 3), 1);
    QCOMPARE(form.Calls, (QStringList{"show 4", "show 3"}));

    // Declared after the form, so it is destroyed first and leaves its parent in time. In the
    // other order the form would try to delete an object on the stack.
    QLineEdit edit(&form);
    edit.setObjectName("edName");
    QVERIFY(!form.Locked(&edit));
    form.Lock(&edit);
    QVERIFY(form.Locked(&edit));
    form.Unlock(&edit);
    QVERIFY(!form.Locked(&edit));
}

// A host command sent to the host goes down to its docked pages, and one sent to a page goes up to
// the host. The host does not handle what it passes down, and the sibling page sees nothing of
// what goes up.
void TstFormFramework::relaysBetweenHostAndPages()
{
    auto* host = CreateForm<TTestHost>();
    auto* one = CreateForm<TRecordingDock>("Befragung", host, host->Pages, host->Panel);
    auto* two = CreateForm<TRecordingDock>("Behandlung", host, host->Pages, host->Panel);
    QCOMPARE(host->Pages->count(), 2);
    const quintptr show = FormCommand(mkConsultationID, fcShowRecord);

    QCOMPARE(Yeno::SendMessage(host, WM_HOSTCOMMAND, show, 11), 0); // a host presets 0
    QCOMPARE(one->Calls, QStringList{"show 11"});
    QCOMPARE(two->Calls, QStringList{"show 11"});
    QVERIFY(host->Calls.isEmpty());

    QCOMPARE(Yeno::SendMessage(one, WM_HOSTCOMMAND, show, 12), 1); // a page presets 1
    QCOMPARE(host->Calls, QStringList{"host show 12"});
    QCOMPARE(two->Calls, QStringList{"show 11"});

    // The lock also holds for relayed messages: record 13 stops at this page, whose log stays at
    // 11.
    two->LockKey(mkConsultationID << 8);
    Yeno::SendMessage(host, WM_HOSTCOMMAND, show, 13);
    QCOMPARE(two->Calls, QStringList{"show 11"});
    host->close();
    // close() leaves the deletion to a deferred delete event. No event loop is running here, so
    // the event is delivered by hand and the host is gone before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Two starts of one window: the first finds no settings and takes the design size 637 × 409, the
// second finds the 700 × 450 the first left behind.
void TstFormFramework::hostDefaultsAndSplitters()
{
    {
        auto* host = CreateForm<TTestHost>();
        QCOMPARE(host->size(), QSize(637, 409));
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        QCOMPARE(Yeno::SplitterPosition(host->Splitter), 150); // as designed
        host->resize(700, 450);
        host->close(); // stores the placement
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        TStdRegistry settings;
        QVERIFY(settings.OpenKey("Eigenschaften\\Testhost", false));
        QCOMPARE(settings.ReadIntegerDef("Breite", 0), 700);
        // The default passed is the opposite of the expected value, so a missing entry fails the
        // test instead of passing for a stored one.
        QVERIFY(settings.ReadBoolDef("Aktiv", true) == false);
        // Leaves the section in place but without the splitter value. In that state the second
        // start uses 205, where a start without any section keeps the designed 150.
        QVERIFY(settings.DeleteKey("splLinks_Splitposition"));
    }
    auto* host = CreateForm<TTestHost>();
    QCOMPARE(host->size(), QSize(700, 450));
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    QCOMPARE(Yeno::SplitterPosition(host->Splitter), 205); // section exists, value does not
    // Closed as the program ends: open at the next start.
    Yeno::SetTerminating(true);
    host->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The flag outlives the window, so it is taken back here, or the windows of later tests would
    // close as if the program were ending.
    Yeno::SetTerminating(false);
    TStdRegistry settings;
    QVERIFY(settings.OpenKey("Eigenschaften\\Testhost", false));
    QVERIFY(settings.ReadBoolDef("Aktiv", false));
}

// The settings cannot take the placement as the program ends: the user hears of it once, and
// the window still goes without ending the program.
void TstFormFramework::placementAtProgramEndOnAFullDisk()
{
    {
        // This entry gives the settings file a length for the limit below. It has to read 3 again
        // at the end, which shows that the failed write left the old contents in place.
        TStdRegistry settings;
        settings.OpenKey(QStringLiteral("Parameter"), true);
        settings.WriteInteger(QStringLiteral("Haut"), 3);
    }
    auto* host = CreateForm<TTestHost>();
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    int told = 0;
    TIniFile::SetWriteFailureHandler([&](const EFileError&) { ++told; });
    {
        // Caps files at the present length of the settings file, so storing the placement, which
        // would make it longer, fails as on a full disk.
        const TFileSizeLimit full(static_cast<rlim_t>(QFileInfo(settingsFile()).size()));
        // The main window closes its windows as it ends; each stores its placement then.
        QPointer<TTestHost> guard(host);
        Yeno::SetTerminating(true);
        host->close();
        Yeno::SetTerminating(false);
        // The guard turns null when the host is destroyed. QTRY_VERIFY keeps processing events
        // until that happens or its time runs out.
        QTRY_VERIFY(!guard);
    }
    // The handler refers to the local counter told, so it has to be removed before this function
    // returns.
    TIniFile::SetWriteFailureHandler({});
    QCOMPARE(told, 1);
    TStdRegistry settings;
    QVERIFY(settings.OpenKey(QStringLiteral("Parameter"), false));
    QCOMPARE(settings.ReadIntegerDef(QStringLiteral("Haut"), 0), 3);
    // The section has to be absent altogether, not written in part.
    QVERIFY(!settings.OpenKey(QStringLiteral("Eigenschaften\\Testhost"), false));
}

void TstFormFramework::dockPlacementSavedAndRestored()
{
    const QRect floatRect(120, 90, 300, 260);
    {
        auto* host = CreateForm<TTestHost>();
        host->show();
        auto* dock = CreateForm<TRecordingDock>("Befragung", host, host->Pages, host->Panel);
        // The key joins host, page control and page, so the same page can keep a separate place in
        // each host.
        QCOMPARE(dock->RegistryKey(), QStringLiteral("Eigenschaften\\Testhost\\pgcSeiten\\Befragung"));
        QVERIFY(!dock->Floating());
        dock->ManualFloat(floatRect);
        QVERIFY(dock->Floating());
        QVERIFY(dock->isWindow());
        QCOMPARE(dock->windowTitle(), QStringLiteral("Befragung: Müller, Anna"));
        QCOMPARE(host->Pages->count(), 0);
        // Closing the host also stores the place of its floating page, which the next block reads
        // from the settings.
        host->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        TStdRegistry settings;
        QVERIFY(settings.OpenKey("Eigenschaften\\Testhost\\pgcSeiten\\Befragung", false));
        QVERIFY(settings.ReadBoolDef("Plazierbar", false));
        QCOMPARE(settings.ReadIntegerDef("Breite", 0), 300);
    }
    auto* host = CreateForm<TTestHost>();
    host->show();
    auto* dock = CreateForm<TRecordingDock>("Befragung", host, host->Pages, host->Panel);
    // ManualFloat is not called this time: the stored values alone make the page float as soon as
    // it is created.
    QVERIFY(dock->Floating());
    QCOMPARE(dock->size(), floatRect.size());
    QCOMPARE(dock->pos(), floatRect.topLeft());
    // Docked again and the host closed: it reopens docked.
    QVERIFY(dock->ManualDock());
    QCOMPARE(dock->windowTitle(), QStringLiteral("Befragung"));
    host->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* again = CreateForm<TTestHost>();
    auto* docked = CreateForm<TRecordingDock>("Befragung", again, again->Pages, again->Panel);
    QVERIFY(!docked->Floating());
    QCOMPARE(again->Pages->indexOf(docked), 0);
    delete again;
}

void TstFormFramework::closingAFloatingPageDocksItBack()
{
    auto* host = CreateForm<TTestHost>();
    host->show();
    auto* dock = CreateForm<TRecordingDock>("Befragung", host, host->Pages, host->Panel);
    dock->ManualFloat(QRect(50, 50, 200, 200));
    // A floating page refuses to close, hence the false, and docks itself instead as the current
    // page of its host.
    QVERIFY(!dock->close());
    QVERIFY(!dock->Floating());
    QCOMPARE(host->Pages->currentWidget(), dock);
    // Docked, it closes for real.
    QPointer<TDockForm> guard(dock);
    QVERIFY(dock->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
    delete host;
}

void TstFormFramework::panelWidthFollowsDockedPages()
{
    auto* host = CreateForm<TTestHost>();
    host->resize(800, 500);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    host->Pages->SetPanelWidth(205);
    auto* dock = CreateForm<TRecordingDock>("Befragung", host, host->Pages, host->Panel);
    // Names the tree as the panel whose width the page control governs; the 205 set next is then
    // checked on the tree itself.
    host->Pages->SetPageControlPanel(host->Panel);
    host->Pages->SetPanelWidth(205);
    QCOMPARE(host->Panel->width(), 205);
    dock->ManualFloat(QRect(50, 50, 200, 200)); // the last page leaves
    // With no docked page left the tree takes over the room: the host's width less 48, so 752 for
    // a host 800 wide. Docking the page again brings back the 205 set before.
    QCOMPARE(host->Splitter->sizes().value(0), host->width() - 48);
    dock->ManualDock();
    QCOMPARE(host->Splitter->sizes().value(0), 205);
    delete host;
}

// Children are scaled by the size of the box over the design size given to SetAutoAlign. The base
// is their geometry at registration and not the last result, so going up and down again does not
// add up rounding errors.
void TstFormFramework::autoAlignScaling()
{
    TRecordingForm form("fmScale");
    form.resize(400, 300);
    auto* box = new QWidget(&form);
    box->setObjectName("pnlBox");
    box->setGeometry(0, 0, 200, 100);
    auto* panel = new QFrame(box);
    panel->setObjectName("pnlInnen");
    panel->setGeometry(10, 10, 80, 40);
    auto* edit = new QLineEdit(box);
    edit->setObjectName("edFeld");
    edit->setGeometry(100, 10, 80, 20);
    auto* picture = new QLabel(box);
    picture->setObjectName("imgBild");
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::red);
    picture->setPixmap(pixmap);
    picture->setGeometry(10, 60, 40, 30);
    form.SetAutoAlign(200, 100, box, false, false);
    QVERIFY(form.AutoscaleItem());
    QCOMPARE(form.PopupMenu()->actions().value(0), form.AutoscaleItem());
    QCOMPARE(form.AutoscaleItem()->objectName(), QStringLiteral("Automatischskalieren"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Both factors are now 2, so the panel at 10, 10 with 80 × 40 goes to 20, 20 with 160 × 80.
    box->resize(400, 200); // twice the design size
    form.RealignContainerControls();
    QCOMPARE(panel->geometry(), QRect(20, 20, 160, 80)); // a panel follows both ways
    QCOMPARE(edit->geometry(), QRect(200, 20, 160, 20)); // an edit keeps its height
    QCOMPARE(picture->size(), QSize(40, 30));            // a picture keeps its size

    // With autoscaling on, the edit's height and the picture's size follow as well. The new
    // geometry is there right after this call, without RealignContainerControls.
    form.SetAutoscale(true);
    QVERIFY(form.AutoscaleItem()->isChecked());
    QCOMPARE(edit->height(), 40);
    QCOMPARE(picture->size(), QSize(80, 60)); // aspect kept

    // The factor would be 0.5 and is held at 1, which gives the panel its registered geometry
    // back.
    box->resize(100, 50); // half size: never below the design size
    form.SetAutoscale(false);
    QCOMPARE(panel->geometry(), QRect(10, 10, 80, 40));

    // The box is still at half size, so the new minimum of 31 / 23 applies. 10 gives 13.48 and
    // becomes 13, 80 gives 107.83 and becomes 108, and 40 gives 53.91 and becomes 54: rounded to
    // the nearest.
    form.SetMinScale(31.0 / 23.0);
    form.RealignContainerControls();
    QCOMPARE(panel->geometry(), QRect(13, 13, 108, 54));

    // The position and size passed are design values that are scaled too. The expected figures are
    // rounded up here: 50 × 31 / 23 is 67.39 and gives 68, and 20 gives 26.96 and then 27.
    form.SetContainerControl(0, 0, 50, 20, edit);
    QCOMPARE(edit->geometry(), QRect(0, 0, 68, 27));
}

void TstFormFramework::autoAlignRejectsTwins()
{
    TRecordingForm form("fmTwins");
    auto* box = new QWidget(&form);
    box->setObjectName("pnlBox");
    auto* inner = new QWidget(box);
    inner->setObjectName("pnlInnen");
    // Controls are registered by object name, so this edit clashes with the widget around it
    // although they are two objects of different classes.
    auto* twin = new QLineEdit(inner);
    twin->setObjectName("pnlInnen");
    // With both flags false this first call raises nothing, although the repeated name is already
    // there further inside.
    form.SetAutoAlign(100, 100, box, false, false);
    try {
        // The box is still registered from the call before, so the error names the box itself.
        form.SetAutoAlign(100, 100, box, false, false);
        QFAIL("registered twice");
    } catch (const EFormError& e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("TYenoForm.SetAutoAlign: Steuerelement <pnlBox> bereits vorhanden"));
    }
    try {
        // The message now names pnlInnen and not pnlBox, which shows that the old registration is
        // gone and that the nested edit was reached.
        form.SetAutoAlign(100, 100, box, true, true); // cleared, but the child name repeats inside
        QFAIL("child registered twice");
    } catch (const EFormError& e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("TYenoForm.SetAutoAlign: Steuerelement <pnlInnen> bereits vorhanden"));
    }
}

// A request links the actor to the form each time, but a hint appears only when its number has
// changed. Two requests with number 5 give two link changes, one OnShow and one hint; the numbers
// 6 and 7 then bring one more hint each.
void TstFormFramework::assistanceIsNotRepeated()
{
    TActor actor;
    TRecordingForm form("fmHint");
    form.AssistanceId = 5;
    int shows = 0;
    int links = 0;
    connect(&actor, &TActor::OnShow, this, [&] { ++shows; });
    connect(&actor, &TActor::OnLinkChanged, this, [&] { ++links; });
    Yeno::SendMessage(&form, WM_ASSISTANCE, 1, 1);
    Yeno::SendMessage(&form, WM_ASSISTANCE, 1, 1);
    QCOMPARE(form.HintsShown, 1);
    QCOMPARE(shows, 1);
    QCOMPARE(links, 2);
    QCOMPARE(actor.AssistanceID(), 5);
    QCOMPARE(actor.LinkedForm(), &form);
    form.AssistanceId = 6;
    Yeno::SendMessage(&form, WM_ASSISTANCE, 1, 1);
    QCOMPARE(form.HintsShown, 2);
    // Posted to itself, as a click into the window does.
    form.AssistanceId = 7;
    // A posted message waits in the queue, so events have to be processed before the count is
    // read. The messages sent above were handled before SendMessage returned.
    Yeno::PostMessage(&form, WM_ASSISTANCE, 1, 0);
    QCoreApplication::processEvents();
    QCOMPARE(form.HintsShown, 3);
}

void TstFormFramework::freeWindowsOpenOnTheMainWindowStaggered()
{
    QMainWindow main;
    main.setCentralWidget(new QWidget(&main));
    main.setGeometry(20, 20, 600, 400);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    Yeno::SetMainWindow(&main);
    // The top left corner of the central widget in screen coordinates, since the positions of the
    // free windows are screen positions too.
    const QPoint work = main.centralWidget()->mapToGlobal(QPoint(0, 0));

    QPointer<TRecordingDock> first = CreateForm<TRecordingDock>("Probe", nullptr, nullptr, nullptr);
    first->show();
    QPointer<TRecordingDock> second = CreateForm<TRecordingDock>("Probe", nullptr, nullptr, nullptr);
    second->show();
    // On the main window's work area, the second a step further, none on the other.
    QVERIFY(QRect(work, main.centralWidget()->size()).contains(first->pos()));
    QCOMPARE(second->pos(), first->pos() + QPoint(24, 24));

    // A stored place is the frame's place; a window already there moves the next one on.
    first->move(100, 90);
    // Closing stores 100, 90 as the place for the next Probe window. The second window stands
    // elsewhere, so the third can take that place exactly and the fourth lands 24 further each
    // way, at 124, 114.
    first->close();
    QPointer<TRecordingDock> third = CreateForm<TRecordingDock>("Probe", nullptr, nullptr, nullptr);
    third->show();
    QCOMPARE(third->pos(), QPoint(100, 90));
    QPointer<TRecordingDock> fourth = CreateForm<TRecordingDock>("Probe", nullptr, nullptr, nullptr);
    fourth->show();
    QCOMPARE(fourth->pos(), QPoint(124, 114));
    // The main window is a local object, so the framework has to let go of it before this function
    // ends.
    Yeno::SetMainWindow(nullptr);
    // The first window is left out because it was closed above, which takes care of its deletion.
    for (TRecordingDock* dock : {second.data(), third.data(), fourth.data()})
        delete dock;
}

void TstFormFramework::closedHostFreesItsDataItself()
{
    auto* host = CreateForm<TDataHost>();
    host->AddData(1, new int(1));
    host->AddData(2, new int(2));
    host->show();
    // The blocks have to be freed during the close. Once a base class destructor runs, a virtual
    // call no longer reaches TDataHost::FreeData, and Freed would stay at 0.
    host->close();
    // Freed by the host's own FreeData while it still exists.
    QCOMPARE(host->Freed, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TstFormFramework::modalFormOfAWindowOnTopStaysAboveIt()
{
    TRecordingForm owner(QStringLiteral("fmOben"));
    owner.setWindowFlag(Qt::WindowStaysOnTopHint);
    owner.show();
    bool onTop = false;
    // Receives the dialog while CreateModalForm is at work, so its window flags can be read
    // without a user to close it.
    TYenoForm::ModalInterceptor = [&onTop](TYenoForm& dialog) {
        onTop = dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    owner.CreateModalForm([](TYenoForm* o) { return new TRecordingForm(QStringLiteral("fmDialog"), o); }, 0,
                          0);
    // The interceptor is static and refers to the local onTop, so it has to be cleared before
    // later tests open a modal form.
    TYenoForm::ModalInterceptor = nullptr;
    QVERIFY(onTop);
}

// Stores text where a number belongs, a top edge far above the screen and a width of 90000. The
// page still has to float, as Plazierbar says, but with its whole geometry inside the primary
// screen.
void TstFormFramework::garbagePlacementStaysOnScreen()
{
    {
        TStdRegistry settings;
        settings.OpenKey("Eigenschaften\\Testhost\\pgcSeiten\\Befragung", true);
        settings.WriteBool("Plazierbar", true);
        settings.WriteString("Links", "links");
        settings.WriteInteger("Oben", -50000);
        settings.WriteInteger("Breite", 90000);
        settings.WriteInteger("Hoehe", 300);
    }
    auto* host = CreateForm<TTestHost>();
    auto* dock = CreateForm<TRecordingDock>("Befragung", host, host->Pages, host->Panel);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(dock->Floating());
    QVERIFY2(screen.contains(dock->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                               .arg(dock->x())
                                                               .arg(dock->y())
                                                               .arg(dock->width())
                                                               .arg(dock->height())));
    delete host;
}

void TstFormFramework::screenshots()
{
    // A host window with two docked pages and one floating page, at each display size.
    for (int size = 1; size <= 3; ++size) {
        // init ran once before this function and not before each pass, so a pass has to remove the
        // settings the one before it left.
        QFile::remove(settingsFile());
        {
            TStdRegistry settings;
            settings.OpenKey("Voreinstellungen\\Tipps und Darstellung", true);
            settings.WriteInteger("Komponenten", size);
        }
        // Created after Komponenten is written, because the constructor takes the display size
        // from there. It is local to the pass, so the next size starts with a new module, and it
        // outlives the host deleted below.
        TBilderModule images;
        auto* host = CreateForm<TTestHost>();
        auto* one = CreateForm<TRecordingDock>("Befragung", host, host->Pages, host->Panel);
        CreateForm<TRecordingDock>("Behandlung", host, host->Pages, host->Panel);
        auto* floating = CreateForm<TRecordingDock>("Symptomverlauf", host, host->Pages, host->Panel);
        for (int i = 0; i < 4; ++i)
            host->Tools->addAction(images.ActionImages()->Icon(i), QStringLiteral("Aktion %1").arg(i));
        host->ApplyDisplaySettings(); // as the window does on nfDisplay
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        // UndockSize is read after ApplyDisplaySettings, so it already holds the size for this
        // display setting.
        floating->ManualFloat(QRect(host->x() + 300, host->y() + 120, floating->UndockSize().width(),
                                    floating->UndockSize().height()));
        host->Pages->setCurrentWidget(one);
        // The design width 637 magnified and rounded up: 637 × 39 / 23 is 1080.13, hence 1081 at
        // the large size. The floating page follows the same rule from 386 × 350.
        const int expectedWidth = size == 1 ? 637 : size == 2 ? 859 : 1081;
        QCOMPARE(host->width(), expectedWidth);
        QCOMPARE(floating->size(), size == 1   ? QSize(386, 350)
                                   : size == 2 ? QSize(521, 472)
                                               : QSize(655, 594));
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        QVERIFY(host->grab().save(dir + QStringLiteral("/host-%1.png").arg(size)));
        QVERIFY(floating->grab().save(dir + QStringLiteral("/floating-%1.png").arg(size)));
        Yeno::SetTerminating(true); // nothing is redocked while the test tears down
        delete host;
        Yeno::SetTerminating(false);
    }
}

QTEST_MAIN(TstFormFramework)
#include "tst_formframework.moc"
