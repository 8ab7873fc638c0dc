// The calendar window in its host on a fresh practice file: appointments made by double click,
// moved by dragging, cut, copied, pasted and deleted, kept current by the other windows'
// broadcasts; the host's month calendar, bookmarks and view codes; the iCalendar export.

#include "calendar/terminassistent.h"
#include "calendar/termine.h"
#include "calendar/terminplanung.h"
#include "data/appointments.h"
#include "data/sharedqueries.h"
#include "foundation/stdregistry.h"
#include "icalreadback.h"
#include "messageanswers.h"
#include "output/messagedialog.h"
#include "platform/clock.h"
#include "platform/dataerror.h"
#include "platform/datetimecodec.h"
#include "sharedqueriesfixture.h"
#include "shell/anwendung.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"
#include "viewers/bmtabset.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <libical/ical.h>
#include <memory>

using namespace Yeno::DateTimeCodec;

namespace {

// Tuesday; its working week runs from the 2nd to the 6th of March.
const QDate Third(2026, 3, 3);
// Lies two weeks after Third, so a view that wrongly fell back to today would show none of the
// appointments the tests make around Third. The clock is set to this day for the whole run.
const QDate Today(2026, 3, 18);

// Day and hour come first and March is assumed; at(28, 8, 0, 2) is 28 February at 08:00. The year
// is 2026 throughout.
QDateTime at(int day, int hour, int minute = 0, int month = 3)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

// 17 significant digits are enough for a double to come back unchanged from its text, so a stored
// time equals the one computed here.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// Sends the event straight to the widget and returns when it has been handled, without moving the
// real pointer.
void mouse(QWidget* target, QEvent::Type type, const QPoint& point, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt lists in buttons what is still held down after the event: nothing after a release, the
    // button itself after a press. A move sent from here is mere hovering; dragTo() is for moving
    // with the button down.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::MouseButtons() : button;
    QMouseEvent event(type, QPointF(point), target->mapToGlobal(QPointF(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A move with the left button held, which is what the grid takes for dragging. The button that
// caused the event is NoButton, because a move has none.
void dragTo(QWidget* target, const QPoint& point)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(point), target->mapToGlobal(QPointF(point)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The sequence Qt delivers for a real double click: press and release, then the double click in
// place of a second press, and its release. The move in front puts the mouse over the point first.
void doubleClickAt(QWidget* target, const QPoint& point)
{
    mouse(target, QEvent::MouseMove, point);
    mouse(target, QEvent::MouseButtonPress, point);
    mouse(target, QEvent::MouseButtonRelease, point);
    mouse(target, QEvent::MouseButtonDblClick, point);
    mouse(target, QEvent::MouseButtonRelease, point);
}

// What the file says about the events it holds: "begin - end summary", sorted.
QStringList parsedEvents(const QString& path)
{
    // The file is read back with a parser instead of comparing its text, so the order and layout
    // of its lines do not matter.
    QStringList events;
    for (const Event& e : ParseFile(path).Events)
        events << e.Start.toString(QStringLiteral("dd.MM. HH:mm")) + QStringLiteral(" - ") +
                      e.End.toString(QStringLiteral("dd.MM. HH:mm")) + QStringLiteral(" ") + e.Summary;
    // Sorted as text and so by the day of the month first, which makes the expected list
    // independent of the order in the file.
    events.sort();
    return events;
}

} // namespace

// The window under test is the calendar inside its host. init() makes an empty practice file,
// add() puts appointments in, open() shows them, and the tests then use mouse, keys, menu actions
// or messages. writes() lists the statements that touched the appointments meanwhile, so a test
// can also show that nothing was written.
class TstTermine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void doubleClick_data();
    void doubleClick();
    void drag_data();
    void drag();
    void changedElsewhere_data();
    void changedElsewhere();
    void cutCopyPaste_data();
    void cutCopyPaste();
    void cutRefused_data();
    void cutRefused();
    void deletion_data();
    void deletion();
    void deletionRefusedAsByTheAssistant_data();
    void deletionRefusedAsByTheAssistant();
    void broadcasts_data();
    void broadcasts();
    void popupMenu_data();
    void popupMenu();
    void pasteItem();
    void keys();
    void calendarOptions();

    void hostOpensToday();
    void hostShowsADate();
    void bookmarks();
    void viewCodes_data();
    void viewCodes();
    void monthClick();
    void exportWeek();

private:
    // Gives a null pointer if the window never appears on the screen, so callers wrap it in
    // QVERIFY.
    TfmTermine* open(const QDate& date, TTermineStates view);
    // Writes to the file behind the window's back. Before open() it prepares what will be shown;
    // after open() it plays a change made elsewhere. A patient of 0 stands for none.
    void add(int id, int patient, const QDateTime& begin, const QDateTime& end, int flag = 0,
             int referenced = 0, const QString& note = {}, int colour = 255) const;
    // Reads the file and not the view, so a test can compare the two.
    QVariant stored(const QString& column, int id) const
    {
        return FDb->PracticeScalar(
            QStringLiteral("SELECT %1 FROM Einzeltermine WHERE EinzelterminID=%2").arg(column).arg(id));
    }
    int count(const QString& table = QStringLiteral("Einzeltermine")) const
    {
        return FDb->PracticeScalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
    }
    // The statements that changed appointments since the fixture was made, in order.
    QStringList writes() const;
    // The box of an appointment as painted in day column Col.
    QRect box(int id, int col) const;
    // The middle of the cell where a time begins, in coordinates of the grid's viewport. The slot
    // has to be scrolled into view, or there is no cell to hit.
    QPoint slotPoint(int col, const QTime& time) const;
    void rightClick(int id, int col);
    // Chooses a cell without the mouse and so also works for slots outside the visible part, such
    // as 23:30.
    void setCurrentCell(int col, const QTime& time) const;

    std::unique_ptr<ConnectedModule> FDb;
    std::unique_ptr<TBilderModule> FImages;
    // A QPointer, because the host is a window of its own and might be gone when cleanup() deletes
    // it.
    QPointer<TfmTerminplanung> FHost;
    // The calendar inside FHost, taken from it and not deleted here. It is set back to null
    // together with the host.
    TfmTermine* FTermine = nullptr;
    QStringList FMessages;
    QStringList FErrors;
    TMsgDlgBtn FAnswer = TMsgDlgBtn::mbOK;
    // Takes the exported file. The folder is removed with this object, so no export stays behind.
    QTemporaryDir FDir;
};

// Runs once. The hooks store into members, and the clock is set before the first window opens,
// because the host starts with today's date.
void TstTermine::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Yeno::InstallSchemaColumnInfo();
    AnswerMessageBoxes(FMessages, FAnswer);
    Yeno::SetErrorBox([this](const QString& message) { FErrors.append(message); });
    Yeno::Clock::Set(QDateTime(Today, QTime(10, 0)));
}

// Hooks and clock are static and are given back before this object goes.
void TstTermine::cleanupTestCase()
{
    TMessageForm::Interceptor = nullptr;
    Yeno::SetErrorBox({});
    Yeno::Clock::Reset();
}

void TstTermine::init()
{
    // The bookmarks live in the program's own settings file: each test starts without any.
    QFile::remove(TStdRegistry::SettingsFileName(QCoreApplication::applicationFilePath()));
    // The database module comes before the images, which take their settings file from its folder.
    FDb = std::make_unique<ConnectedModule>();
    QVERIFY(TADODatenModule::ConnectedInstance());
    FImages = std::make_unique<TBilderModule>(nullptr, FDb->Folder.SettingsFile());
    FMessages.clear();
    FErrors.clear();
    FAnswer = TMsgDlgBtn::mbOK;
    // Besides two patients this sets up a log: three triggers note the kind of each insert, update
    // and delete on the appointments. SQLite keeps TEMP objects out of the practice file. add() is
    // logged like the window's own writes, so open() empties the log at its end.
    FDb->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname, Vorname) VALUES (1, 'Müller', "
                        "'Anna'), (2, 'Huber', 'Max')"),
         QStringLiteral("CREATE TEMP TABLE Schreibzugriffe (Art TEXT)"),
         QStringLiteral("CREATE TEMP TRIGGER tIns AFTER INSERT ON main.Einzeltermine BEGIN "
                        "INSERT INTO Schreibzugriffe VALUES ('INSERT'); END"),
         QStringLiteral("CREATE TEMP TRIGGER tUpd AFTER UPDATE ON main.Einzeltermine BEGIN "
                        "INSERT INTO Schreibzugriffe VALUES ('UPDATE'); END"),
         QStringLiteral("CREATE TEMP TRIGGER tDel AFTER DELETE ON main.Einzeltermine BEGIN "
                        "INSERT INTO Schreibzugriffe VALUES ('DELETE'); END")});
}

// The host is deleted while the database still exists; deleting a null pointer does nothing if a
// test never made one. Objects waiting for deleteLater() follow before images and database are
// released.
void TstTermine::cleanup()
{
    TYenoForm::ModalInterceptor = {};
    delete FHost.data();
    FTermine = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FImages.reset();
    FDb.reset();
}

// The placeholders are filled from the lowest number up, and QString::arg reads up to two digits,
// so %10 is not taken for %1 with a 0 behind it. The note goes between its quotes as it is and
// must not hold a single quote.
void TstTermine::add(int id, int patient, const QDateTime& begin, const QDateTime& end, int flag,
                     int referenced, const QString& note, int colour) const
{
    FDb->Practice({QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, "
                                  "BeginnUhrzeit, EndDatum, EndUhrzeit, Farbe, Flag, Notiz, Referenziert) "
                                  "VALUES (%1, %2, %3, %4, %5, %6, %7, %8, '%9', %10)")
                       .arg(id)
                       .arg(patient > 0 ? QString::number(patient) : QStringLiteral("NULL"))
                       .arg(number(FromDate(begin.date())), number(FromTime(begin.time())),
                            number(FromDate(end.date())), number(FromTime(end.time())))
                       .arg(colour)
                       .arg(flag)
                       .arg(note)
                       .arg(referenced)});
}

QStringList TstTermine::writes() const
{
    QSqlQuery q(FDb->Module->ADOCYenoDaten().Database());
    QStringList out;
    // The rowid grows with each logged statement, so the list keeps their order. Pasting after a
    // cut depends on that: INSERT has to come before DELETE.
    if (q.exec(QStringLiteral("SELECT Art FROM Schreibzugriffe ORDER BY rowid")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

// Shows the host, sends it to the date as another window would, and only then chooses the view,
// which loads the period around that date. Appointments added before this call are loaded, later
// ones are not.
TfmTermine* TstTermine::open(const QDate& date, TTermineStates view)
{
    FHost = CreateForm<TfmTerminplanung>();
    FHost->show();
    // The same size each time, so that the cells and boxes the mouse tests aim at have room and do
    // not depend on a default size.
    FHost->resize(1200, 900);
    if (!QTest::qWaitForWindowExposed(FHost.data()))
        return nullptr;
    FTermine = FHost->Termine();
    // The message holds the address of this variable, so it must live until SendMessage() returns.
    TDateTime day = FromDate(date);
    Yeno::SendMessage(FHost.data(), WM_FORMCOMMAND, FormCommand(mkDate, fcShowRecord),
                      reinterpret_cast<qintptr>(&day));
    FTermine->SetView(view);
    // Lets waiting layout and paint events run before a test asks for the position of a cell.
    QCoreApplication::processEvents();
    // Only what the window writes from here on counts.
    FDb->Practice({QStringLiteral("DELETE FROM Schreibzugriffe")});
    return FTermine;
}

QRect TstTermine::box(int id, int col) const
{
    // The boxes get their place when the grid is painted. Grabbing the viewport forces that now;
    // without it the rectangle could belong to an earlier state.
    FTermine->Grid()->viewport()->grab();
    const TTerminData* data = FTermine->DayObjects()->Layout().FindInColumn(id, col);
    // An appointment that is not in the column gives an empty rectangle, which rightClick() checks
    // before it aims.
    return data ? data->Clipped : QRect();
}

// Goes from the time to the slot, from the slot to the grid row, which also counts the header
// rows, and from there to the cell's rectangle.
QPoint TstTermine::slotPoint(int col, const QTime& time) const
{
    const TDayLayout& layout = FTermine->DayObjects()->Layout();
    const int row = layout.SlotToGridRow(layout.TimeToRow(FromTime(time)));
    return FTermine->Grid()->CellRect(col, row).center();
}

// Chooses an appointment as the user does before opening the menu and makes sure the right one is
// selected. A failed check here ends this helper and marks the test as failed, but does not stop
// the calling test.
void TstTermine::rightClick(int id, int col)
{
    const QRect r = box(id, col);
    QVERIFY(!r.isEmpty());
    const QPoint point(r.left() + r.width() / 2, r.top() + r.height() / 2);
    mouse(FTermine->Grid()->viewport(), QEvent::MouseMove, point);
    mouse(FTermine->Grid()->viewport(), QEvent::MouseButtonPress, point, Qt::RightButton);
    mouse(FTermine->Grid()->viewport(), QEvent::MouseButtonRelease, point, Qt::RightButton);
    QVERIFY(FTermine->DayObjects()->SelectedData());
    QCOMPARE(FTermine->DayObjects()->SelectedData()->EinzelterminID, id);
}

// The selection is a point with the column as x and the row as y.
void TstTermine::setCurrentCell(int col, const QTime& time) const
{
    const TDayLayout& layout = FTermine->DayObjects()->Layout();
    FTermine->Grid()->SetSelection(QPoint(col, layout.SlotToGridRow(layout.TimeToRow(FromTime(time)))));
}

// --- the calendar window

void TstTermine::doubleClick_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("assistantFor"); // -1: the new appointment, 0: no dialog
    // The -1 stands for a key that is not known beforehand, since the new appointment gets it from
    // the database.
    QTest::newRow("empty 09:15 slot") << "slot" << -1;
    QTest::newRow("appointment") << "appointment" << 7;
    QTest::newRow("time column") << "time column" << 0;
}

// One double click on three targets. An empty slot makes an appointment at once and opens the
// assistant for it, an existing one is only opened, and the time column does nothing. The
// assistant is cancelled each time, so whatever is written comes from the calendar itself.
void TstTermine::doubleClick()
{
    QFETCH(QString, target);
    QFETCH(int, assistantFor);
    const int colour = 0x3366CC;
    // A colour other than the usual default, set before the click, so the new row shows whether it
    // takes the current setting.
    Yeno::Appointments::SetTerminfarbe(colour);
    add(7, 1, at(3, 11), at(3, 12));
    QVERIFY(open(Third, vsDaily));
    int shownId = 0;
    bool visibleAtOnce = false;
    // Asks the calendar for the appointment while the assistant is still open. It has to be
    // visible behind the dialog already and not only after it is closed.
    TYenoForm::ModalInterceptor = [&](TYenoForm& form) {
        auto& dialog = static_cast<TfmTerminassistentDlg&>(form);
        shownId = dialog.EinzelterminID();
        visibleAtOnce = FTermine->DayObjects()->FindTermin(shownId) != nullptr;
        dialog.CancelButton()->click();
    };
    // The point starts in the empty slot at 09:15 and is moved for the other two rows. For the
    // time column only x changes, so the click stays at the height of 09:15.
    QPoint point = slotPoint(1, QTime(9, 15));
    if (target == QLatin1String("appointment"))
        point = box(7, 1).center();
    else if (target == QLatin1String("time column"))
        point.setX(FTermine->Grid()->CellRect(0, 2).center().x());
    doubleClickAt(FTermine->Grid()->viewport(), point);
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));

    if (assistantFor == 0) {
        QCOMPARE(shownId, 0);
        QCOMPARE(writes(), QStringList());
        return;
    }
    // Opening an appointment and cancelling leaves no trace in the file.
    if (assistantFor > 0) {
        QCOMPARE(shownId, assistantFor);
        QCOMPARE(writes(), QStringList());
        return;
    }
    // Exactly one INSERT: Cancel in the assistant neither removes the new appointment nor writes
    // it a second time.
    QCOMPARE(writes(), QStringList{QStringLiteral("INSERT")});
    QVERIFY(shownId > 0 && shownId != 7);
    QVERIFY(visibleAtOnce);
    QCOMPARE(ToDate(stored(QStringLiteral("BeginnDatum"), shownId).toDouble()), Third);
    QCOMPARE(ToDate(stored(QStringLiteral("EndDatum"), shownId).toDouble()), Third);
    QCOMPARE(ToTime(stored(QStringLiteral("BeginnUhrzeit"), shownId).toDouble()), QTime(9, 15));
    // One slot of a quarter hour after 09:15.
    QCOMPARE(ToTime(stored(QStringLiteral("EndUhrzeit"), shownId).toDouble()), QTime(9, 30));
    QCOMPARE(stored(QStringLiteral("Farbe"), shownId).toInt(), colour);
    // A NULL reads as 0 through toInt(), so this holds for a column without a patient.
    QCOMPARE(stored(QStringLiteral("PatientenID"), shownId).toInt(), 0);
    QCOMPARE(stored(QStringLiteral("Flag"), shownId).toInt(), 0);
    const TTerminData* shown = FTermine->DayObjects()->FindTermin(shownId);
    QVERIFY(shown);
    QVERIFY(shown->Teilnehmer.isEmpty());
    // The existing appointment and the new one.
    QCOMPARE(FTermine->CounterLabel()->text(), QStringLiteral("2"));
}

void TstTermine::drag_data()
{
    QTest::addColumn<int>("referenced");
    QTest::addColumn<int>("columns"); // where the mouse is released, in day columns
    QTest::addColumn<bool>("wiggle"); // away two days and back before the release
    QTest::addColumn<QStringList>("expectedWrites");
    QTest::addColumn<QDate>("date");
    // Two columns to the right of Tuesday is Thursday, and the move costs a single UPDATE, however
    // many mouse moves lie between.
    QTest::newRow("to Thursday") << 0 << 2 << false << QStringList{QStringLiteral("UPDATE")}
                                 << QDate(2026, 3, 5);
    // The appointment travels two days away and back. What counts is where it is released, so no
    // write may happen on the way or at the end.
    QTest::newRow("back to its slot") << 0 << 0 << true << QStringList() << Third;
    QTest::newRow("within its slot") << 0 << 0 << false << QStringList() << Third;
    // Something is held at this appointment, so it may not be moved; the same drag as in the first
    // row leaves it on Tuesday.
    QTest::newRow("referenced") << 1 << 2 << false << QStringList() << Third;
}

// Drags an appointment from 10:00 to 11:00 across day columns of the working week. The mouse moves
// sideways only, so the date may change and the times may not.
void TstTermine::drag()
{
    QFETCH(int, referenced);
    QFETCH(int, columns);
    QFETCH(bool, wiggle);
    QFETCH(QStringList, expectedWrites);
    QFETCH(QDate, date);
    add(7, 1, at(3, 10), at(3, 11), 0, referenced);
    QVERIFY(open(Third, vsWorkingWeekly));
    QWidget* viewport = FTermine->Grid()->viewport();
    // Column 1 is Monday the 2nd, so Tuesday's box is in column 2. The point lies a little inside
    // the box and not on its border.
    const QPoint grab = box(7, 2).topLeft() + QPoint(30, 20);
    // The distance of one day in pixels: releasing the mouse 2 * w further right means two days
    // later.
    const int w = FTermine->Grid()->ColWidth(2);
    mouse(viewport, QEvent::MouseMove, grab);
    mouse(viewport, QEvent::MouseButtonPress, grab);
    // A few pixels with the button down begin the drag. The row that stays within its slot does
    // hardly more than this.
    dragTo(viewport, grab + QPoint(2, 3));
    if (wiggle) {
        dragTo(viewport, grab + QPoint(w, 0));
        dragTo(viewport, grab + QPoint(2 * w, 0));
        dragTo(viewport, grab + QPoint(w, 0));
    }
    dragTo(viewport, grab + QPoint(columns * w, 0));
    mouse(viewport, QEvent::MouseButtonRelease, grab + QPoint(columns * w, 0));
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
    // Compared as a list, so a second UPDATE would be noticed as well as a missing one.
    QCOMPARE(writes(), expectedWrites);
    QCOMPARE(ToDate(stored(QStringLiteral("BeginnDatum"), 7).toDouble()), date);
    QCOMPARE(ToDate(stored(QStringLiteral("EndDatum"), 7).toDouble()), date);
    QCOMPARE(ToTime(stored(QStringLiteral("BeginnUhrzeit"), 7).toDouble()), QTime(10, 0));
    QCOMPARE(ToTime(stored(QStringLiteral("EndUhrzeit"), 7).toDouble()), QTime(11, 0));
    // The view shows it where the file has it.
    QVERIFY(FTermine->DayObjects()->Layout().FindInColumn(7, 2 + int(Third.daysTo(date))));
}

// Another workstation changed the appointment after the calendar had read it: neither a drag
// nor a deletion overwrites that; the user is told and the view shows what the file holds.
void TstTermine::changedElsewhere_data()
{
    QTest::addColumn<bool>("drag"); // else delete
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("stillThere");
    // No WHERE is needed: the test has a single appointment.
    const QString moved = QStringLiteral("UPDATE Einzeltermine SET BeginnUhrzeit=%1, EndUhrzeit=%2")
                              .arg(FromTime(QTime(12, 0)), 0, 'g', 17)
                              .arg(FromTime(QTime(13, 0)), 0, 'g', 17);
    const QString gone = QStringLiteral("DELETE FROM Einzeltermine");
    QTest::newRow("drag, moved") << true << moved << "anderen Arbeitsplatz" << true;
    // The times are unchanged here, yet the appointment has become immovable since it was read.
    // The user gets another message than for a moved one.
    QTest::newRow("drag, now referenced") << true << "UPDATE Einzeltermine SET Referenziert=1"
                                          << "nicht verschoben" << true;
    QTest::newRow("drag, deleted") << true << gone << "nicht mehr vorhanden" << false;
    QTest::newRow("delete, moved") << false << moved << "anderen Arbeitsplatz" << true;
    // The appointment is still at its time but belongs to another patient, which is enough to
    // count as changed.
    QTest::newRow("delete, other patient") << false << "UPDATE Einzeltermine SET PatientenID=2"
                                           << "anderen Arbeitsplatz" << true;
    QTest::newRow("delete, deleted") << false << gone << "nicht mehr vorhanden" << false;
}

// The order makes the case: the view reads the appointment, the file is changed, and then the user
// acts on what he still sees. Whatever he does, the file keeps the other change.
void TstTermine::changedElsewhere()
{
    QFETCH(bool, drag);
    QFETCH(QString, change);
    QFETCH(QString, told);
    QFETCH(bool, stillThere);
    add(7, 1, at(3, 10), at(3, 11));
    QVERIFY(open(Third, vsWorkingWeekly));
    QWidget* viewport = FTermine->Grid()->viewport();
    // The box is looked up before the change, at the place where the user still sees the
    // appointment.
    const QPoint grab = box(7, 2).topLeft() + QPoint(30, 20);
    // The change fires the triggers as well, so the log is emptied again; from here on it holds
    // nothing but the calendar's writes.
    FDb->Practice({change, QStringLiteral("DELETE FROM Schreibzugriffe")});
    // The value after the change, or nothing if the row is gone. The comparison further down works
    // for both.
    const QVariant before = stored(QStringLiteral("BeginnUhrzeit"), 7);
    if (drag) {
        const int w = FTermine->Grid()->ColWidth(2);
        mouse(viewport, QEvent::MouseMove, grab);
        mouse(viewport, QEvent::MouseButtonPress, grab);
        dragTo(viewport, grab + QPoint(2, 3));
        dragTo(viewport, grab + QPoint(w, 0));
        mouse(viewport, QEvent::MouseButtonRelease, grab + QPoint(w, 0));
    } else {
        rightClick(7, 2);
        // The user agrees to the deletion, so nothing but the comparison with the file can stop
        // it.
        FAnswer = TMsgDlgBtn::mbYes;
        FTermine->UpdatePopupMenu();
        FTermine->DeleteItem()->trigger();
    }
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
    QCOMPARE(writes(), QStringList());
    QVERIFY(!FMessages.isEmpty());
    // The last message counts, because on the deletion rows the question may have come before it.
    QVERIFY2(FMessages.last().contains(told), qPrintable(FMessages.last()));
    QCOMPARE(stored(QStringLiteral("BeginnUhrzeit"), 7), before);
    // The view was read again: the appointment where the file has it, or gone.
    const TTerminData* shown = FTermine->DayObjects()->FindTermin(7);
    QCOMPARE(shown != nullptr, stillThere);
    if (shown)
        QCOMPARE(ToTime(shown->BeginnUhrzeit), ToTime(before.toDouble()));
}

// The expected end is the target plus the old length. From the 2nd at 16:00 to the 4th at 09:00
// are 41 hours; from the 5th at 10:00 that leads to the 7th at 03:00.
void TstTermine::cutCopyPaste_data()
{
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QDateTime>("target");
    QTest::addColumn<QDateTime>("expectedEnd");
    QTest::newRow("cut") << true << at(3, 11) << at(3, 11, 30) << at(5, 14) << at(5, 14, 30);
    QTest::newRow("copy") << false << at(3, 11) << at(3, 11, 30) << at(5, 14) << at(5, 14, 30);
    QTest::newRow("two days long") << false << at(2, 16) << at(4, 9) << at(5, 10) << at(7, 3);
    // The appointment is an hour long but touches two days. Its end has to get the following date
    // at the target too.
    QTest::newRow("over midnight") << false << at(3, 23, 30) << at(4, 0, 30) << at(5, 23, 30) << at(6, 0, 30);
    QTest::newRow("cut over midnight")
        << true << at(3, 23, 30) << at(4, 0, 30) << at(5, 23, 30) << at(6, 0, 30);
}

// Both ways go through the same steps: select, cut or copy, choose a slot, paste. Then the new row
// is compared field by field, and the clipboard shows the difference: a cut can be pasted once, a
// copy again and again.
void TstTermine::cutCopyPaste()
{
    QFETCH(bool, cut);
    QFETCH(QDateTime, begin);
    QFETCH(QDateTime, end);
    QFETCH(QDateTime, target);
    QFETCH(QDateTime, expectedEnd);
    // Flag, note and colour differ from the defaults, so a field that was not copied would be
    // noticed.
    add(7, 1, begin, end, 3, 0, QStringLiteral("Erstgespräch"), 0x00FF80);
    QVERIFY(open(Third, vsWorkingWeekly));
    // Column 1 is Monday the 2nd of March: an appointment that begins on the 3rd is looked for in
    // column 2.
    const int col = 1 + int(QDate(2026, 3, 2).daysTo(begin.date()));
    // Selected as the pop-up menu selects it: a night appointment is not on the screen.
    FTermine->DayObjects()->SetSelectedData(FTermine->DayObjects()->Layout().FindInColumn(7, col));
    // Brings the menu items in line with the selection, as opening the menu would, before one of
    // them is triggered.
    FTermine->UpdatePopupMenu();
    (cut ? FTermine->CutItem() : FTermine->CopyItem())->trigger();
    QCOMPARE(FTermine->ClippedID(), 7);
    QCOMPARE(FTermine->DataCut(), cut);
    // Cutting only remembers the key. The appointment stays in the file until it is pasted, so a
    // cut that is never pasted loses nothing.
    QCOMPARE(writes(), QStringList());

    const int targetCol = 1 + int(QDate(2026, 3, 2).daysTo(target.date()));
    setCurrentCell(targetCol, target.time());
    FTermine->UpdatePopupMenu();
    FTermine->PasteItem()->trigger();
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
    QVERIFY2(FMessages.isEmpty(), qPrintable(FMessages.join('\n')));
    // A cut is pasted as a new row, and the old one is deleted after that. The appointment is thus
    // never missing between the two statements.
    QCOMPARE(writes(), cut ? (QStringList{QStringLiteral("INSERT"), QStringLiteral("DELETE")})
                           : QStringList{QStringLiteral("INSERT")});
    // The new row has the highest key, since the only other one is 7.
    const int copy =
        FDb->PracticeScalar(QStringLiteral("SELECT max(EinzelterminID) FROM Einzeltermine")).toInt();
    QVERIFY(copy > 7);
    QCOMPARE(count(), cut ? 1 : 2);
    QCOMPARE(FTermine->DayObjects()->FindTermin(7) == nullptr, cut);
    QVERIFY(FTermine->DayObjects()->Layout().FindInColumn(copy, targetCol));
    QCOMPARE(stored(QStringLiteral("PatientenID"), copy).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("Farbe"), copy).toInt(), 0x00FF80);
    QCOMPARE(stored(QStringLiteral("Flag"), copy).toInt(), 3);
    QCOMPARE(stored(QStringLiteral("Notiz"), copy).toString(), QStringLiteral("Erstgespräch"));
    QCOMPARE(stored(QStringLiteral("Referenziert"), copy).toInt(), 0);
    // Date and time are two columns; joined, they can be compared with the expected moment in one
    // step.
    const auto storedAt = [&](const char* date, const char* time) {
        return QDateTime(ToDate(stored(QLatin1String(date), copy).toDouble()),
                         ToTime(stored(QLatin1String(time), copy).toDouble()));
    };
    QCOMPARE(storedAt("BeginnDatum", "BeginnUhrzeit"), target);
    QCOMPARE(storedAt("EndDatum", "EndUhrzeit"), expectedEnd);

    if (cut) {
        // The clipboard is empty after a cut has been pasted.
        QCOMPARE(FTermine->ClippedID(), 0);
        FTermine->UpdatePopupMenu();
        QVERIFY(!FTermine->PasteItem()->isEnabled());
        return;
    }
    // A copy stays in the clipboard: it can be pasted again.
    QCOMPARE(FTermine->ClippedID(), 7);
    // Friday the 6th at 08:00, a slot other than the first target.
    setCurrentCell(5, QTime(8, 0));
    FTermine->UpdatePopupMenu();
    FTermine->PasteItem()->trigger();
    // The original and two copies.
    QCOMPARE(count(), 3);
    QCOMPARE(stored(QStringLiteral("BeginnDatum"), 7).toDouble(), FromDate(begin.date()));
}

// Each row hangs one record on the appointment, with the words the message has to use for it.
void TstTermine::cutRefused_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("named");
    QTest::newRow("consultation") << "INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (3, 7)"
                                  << "Eine Befragung";
    QTest::newRow("treatment") << "INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (3, 7)"
                               << "Eine Behandlung";
    QTest::newRow("invoice position")
        << "INSERT INTO Rechnungspositionen (PositionsID, EinzelterminID) VALUES (3, 7)"
        << "Eine Rechnungsposition";
}

// The refusal comes at the cut and not later at the paste, where the new row would already be
// made. The clipboard therefore stays empty.
void TstTermine::cutRefused()
{
    QFETCH(QString, reference);
    QFETCH(QString, named);
    add(7, 1, at(3, 10), at(3, 11));
    FDb->Practice({reference});
    QVERIFY(open(Third, vsDaily));
    rightClick(7, 1);
    FTermine->UpdatePopupMenu();
    FTermine->CutItem()->trigger();
    QCOMPARE(FMessages.size(), 1);
    QVERIFY2(FMessages.first().contains(named), qPrintable(FMessages.first()));
    QCOMPARE(FTermine->ClippedID(), 0);
    QVERIFY(!FTermine->DataCut());
    QCOMPARE(writes(), QStringList());
    QVERIFY(FTermine->DayObjects()->FindTermin(7));
}

void TstTermine::deletion_data()
{
    // The button is carried as a number and turned back into TMsgDlgBtn when the answer is set.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("refusalNames");
    QTest::addColumn<bool>("deleted");
    // Two statements in one text, divided by "; " and split in deletion(). The position is on
    // invoice 4, so it does not block the deletion.
    const QString invoiced = QStringLiteral(
        "INSERT INTO Rechnungen (RechnungsID, PatientenID) VALUES (4, 1); "
        "INSERT INTO Rechnungspositionen (PositionsID, RechnungsID, EinzelterminID) VALUES (1, 4, 7)");
    QTest::newRow("no") << int(TMsgDlgBtn::mbNo) << QString() << QString() << false;
    QTest::newRow("yes") << int(TMsgDlgBtn::mbYes) << QString() << QString() << true;
    // The answer is Yes on the refused rows, which shows that agreeing would not help: the
    // question is not even asked.
    QTest::newRow("consultation") << int(TMsgDlgBtn::mbYes)
                                  << "INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (3, 7)"
                                  << "Eine Befragung" << false;
    QTest::newRow("position not yet invoiced")
        << int(TMsgDlgBtn::mbYes)
        << "INSERT INTO Rechnungspositionen (PositionsID, EinzelterminID) VALUES (1, 7)"
        << "noch nicht abgerechnete Rechnungsposition" << false;
    QTest::newRow("invoiced position") << int(TMsgDlgBtn::mbYes) << invoiced << QString() << true;
    QTest::newRow("invoiced position, no") << int(TMsgDlgBtn::mbNo) << invoiced << QString() << false;
}

// Deletes through the menu and compares everything that could have changed: the messages, the log,
// the file, the view, the counter and the invoice positions.
void TstTermine::deletion()
{
    QFETCH(int, answer);
    QFETCH(QString, fixture);
    QFETCH(QString, refusalNames);
    QFETCH(bool, deleted);
    add(7, 1, at(3, 10), at(3, 11));
    // A neighbour on the same day that has to survive in each case.
    add(8, 2, at(3, 14), at(3, 15));
    if (!fixture.isEmpty())
        FDb->Practice(fixture.split(QStringLiteral("; ")));
    // Counted before the deletion, because the rows bring different fixtures: one position or
    // none.
    const int positions = count(QStringLiteral("Rechnungspositionen"));
    QVERIFY(open(Third, vsDaily));
    rightClick(7, 1);
    FAnswer = TMsgDlgBtn(answer);
    FTermine->UpdatePopupMenu();
    QVERIFY(FTermine->DeleteItem()->isEnabled());
    FTermine->DeleteItem()->trigger();
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
    // A refusal comes instead of the question: there is nothing to confirm.
    QCOMPARE(FMessages.size(), 1);
    if (refusalNames.isEmpty()) {
        QCOMPARE(FMessages.first(), QStringLiteral("Termin löschen?"));
    } else {
        QVERIFY2(FMessages.first().contains(refusalNames), qPrintable(FMessages.first()));
        // The one text the assistant refuses with too.
        QCOMPARE(FMessages.first(),
                 Yeno::Appointments::DeletionRefusal(FDb->Module->ADOCYenoDaten().Database(), 7));
    }
    // Unlinking an invoice position changes another table, so the log shows the DELETE alone.
    QCOMPARE(writes(), deleted ? QStringList{QStringLiteral("DELETE")} : QStringList());
    QCOMPARE(count(), deleted ? 1 : 2);
    QCOMPARE(FTermine->DayObjects()->FindTermin(7) == nullptr, deleted);
    QVERIFY(FTermine->DayObjects()->FindTermin(8));
    QCOMPARE(FTermine->CounterLabel()->text(), deleted ? QStringLiteral("1") : QStringLiteral("2"));
    // No position goes with the appointment; an invoiced one no longer points at it.
    QCOMPARE(count(QStringLiteral("Rechnungspositionen")), positions);
    // Without a position there is no link to look at, and an empty result could be mistaken for an
    // unlinked one.
    if (positions > 0)
        QCOMPARE(
            FDb->PracticeScalar(QStringLiteral("SELECT EinzelterminID FROM Rechnungspositionen")).isNull(),
            deleted);
}

void TstTermine::deletionRefusedAsByTheAssistant_data()
{
    QTest::addColumn<QString>("held");
    QTest::newRow("consultation") << QStringLiteral(
        "INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (3, 7)");
    QTest::newRow("open position") << QStringLiteral(
        "INSERT INTO Rechnungspositionen (PositionsID, EinzelterminID) VALUES (1, 7)");
    // Two kinds of records and two of one kind, so the text has to list several reasons, and both
    // windows have to do so in the same words.
    QTest::newRow("treatment and two open positions") << QStringLiteral(
        "INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (3, 7); "
        "INSERT INTO Rechnungspositionen (PositionsID, EinzelterminID) VALUES (1, 7), (2, 7)");
}

// The calendar and the assistant refuse to delete an appointment that something is held at with
// one and the same text.
void TstTermine::deletionRefusedAsByTheAssistant()
{
    QFETCH(QString, held);
    add(7, 1, at(3, 10), at(3, 11));
    FDb->Practice(held.split(QStringLiteral("; ")));
    QVERIFY(open(Third, vsDaily));
    rightClick(7, 1);
    FTermine->UpdatePopupMenu();
    FTermine->DeleteItem()->trigger();
    QCOMPARE(FMessages.size(), 1);
    // The calendar shows its refusal in a message box and the assistant in the error box. The text
    // is kept here so that the two can be compared.
    const QString calendar = FMessages.first();

    // Opened on its own beside the calendar. The pointer deletes it at the end of the test, while
    // the database is still connected.
    std::unique_ptr<TfmTerminassistent> assistant(CreateForm<TfmTerminassistent>());
    assistant->ShowAppointment(7);
    QVERIFY(!assistant->DeleteAppointment());
    QCOMPARE(FErrors, QStringList{calendar});
    QCOMPARE(calendar, Yeno::Appointments::DeletionRefusal(FDb->Module->ADOCYenoDaten().Database(), 7));
    QVERIFY(calendar.startsWith(QStringLiteral("Der Termin kann nicht gelöscht werden: ")));
    // Nothing was asked, nothing went.
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(count(), 1);
}

// Each row is one message from another window and what the calendar should show afterwards. Where
// the row has no begin, the message needs no times.
void TstTermine::broadcasts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("id"); // appointment or patient
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QStringList>("shown"); // the appointments shown afterwards: "id participant"
    // The three appointments of the fixture, all within the shown week. Rows that expect no
    // visible change use this list unchanged.
    const QStringList before{QStringLiteral("7 Müller, Anna"), QStringLiteral("8 Huber, Max"),
                             QStringLiteral("9 Müller, Anna")};
    QTest::newRow("moved to the next week")
        << int(fcChanged) << int(mkAppointment) << 7 << at(10, 10)
        << QStringList{QStringLiteral("8 Huber, Max"), QStringLiteral("9 Müller, Anna")};
    QTest::newRow("moved within the week") << int(fcChanged) << int(mkAppointment) << 7 << at(6, 8) << before;
    // The view has never seen appointment 12. A change that brings it into the week has to add it,
    // just as an insertion would.
    QTest::newRow("moved into the week") << int(fcChanged) << int(mkAppointment) << 12 << at(4, 8)
                                         << QStringList{QStringLiteral("12 Müller, Anna")} + before;
    // 28 February is a Saturday before the shown week, so the new appointment is left out.
    QTest::newRow("inserted outside the week")
        << int(fcInserted) << int(mkAppointment) << 12 << at(28, 8, 0, 2) << before;
    QTest::newRow("deleted") << int(fcDeleted) << int(mkAppointment) << 8 << QDateTime()
                             << QStringList{QStringLiteral("7 Müller, Anna"),
                                            QStringLiteral("9 Müller, Anna")};
    QTest::newRow("patient renamed") << int(fcChanged) << int(mkPatient) << 1 << QDateTime()
                                     << QStringList{QStringLiteral("7 Schulz, Anna"),
                                                    QStringLiteral("8 Huber, Max"),
                                                    QStringLiteral("9 Schulz, Anna")};
    // With the patient his appointments 7 and 9 leave the view, and that of the other patient
    // stays.
    QTest::newRow("patient deleted") << int(fcDeleted) << int(mkPatient) << 1 << QDateTime()
                                     << QStringList{QStringLiteral("8 Huber, Max")};
}

// The file is not changed with the message, so the expected view can come only from what the
// message carries and not from a fresh read.
void TstTermine::broadcasts()
{
    QFETCH(int, command);
    QFETCH(int, key);
    QFETCH(int, id);
    QFETCH(QDateTime, begin);
    QFETCH(QStringList, shown);
    shown.sort();
    add(7, 1, at(3, 10), at(3, 11));
    add(8, 2, at(4, 10), at(4, 11));
    add(9, 1, at(5, 10), at(5, 11));
    QVERIFY(open(Third, vsWorkingWeekly));
    // The key from the row is put into both payloads; just one of them is sent. For patient 1 this
    // one brings the new name Schulz.
    TPatientenData patient{id, QStringLiteral("Anna"), QStringLiteral("Schulz"), 0};
    TEinzelterminData appointment;
    appointment.EinzelterminID = id;
    appointment.PatientenID = 1;
    // Gives the appointment a length of one hour on a single day.
    if (begin.isValid()) {
        appointment.BeginnDatum = FromDate(begin.date());
        appointment.BeginnUhrzeit = FromTime(begin.time());
        appointment.EndDatum = appointment.BeginnDatum;
        appointment.EndUhrzeit = FromTime(begin.time().addSecs(3600));
    }
    appointment.Teilnehmer = QStringLiteral("Müller, Anna");
    // What the address points to depends on the key in the command, so the payload has to match
    // it: patient data for mkPatient, appointment data otherwise.
    const qintptr payload =
        key == int(mkPatient) ? reinterpret_cast<qintptr>(&patient) : reinterpret_cast<qintptr>(&appointment);
    Yeno::SendMessage(FTermine, WM_FORMCOMMAND, FormCommand(quintptr(key), quintptr(command)), payload);

    // Collects what the columns hold after the message, from column 1 because column 0 shows the
    // times. Both lists are sorted, so the order within the view does not matter.
    QStringList now;
    const TDayLayout& layout = FTermine->DayObjects()->Layout();
    for (int col = 1; col <= layout.ColumnCount(); ++col)
        for (const auto& item : layout.Column(col))
            now << QStringLiteral("%1 %2").arg(item->EinzelterminID).arg(item->Teilnehmer);
    now.sort();
    QCOMPARE(now, shown);
    QCOMPARE(FTermine->CounterLabel()->text(), QString::number(shown.size()));
    // Only where the appointment from the message is still shown can its new place be checked.
    if (begin.isValid() && shown.contains(QStringLiteral("%1 Müller, Anna").arg(id))) {
        const TTerminData* data = FTermine->DayObjects()->FindTermin(id);
        QCOMPARE(QDateTime(ToDate(data->BeginnDatum), ToTime(data->BeginnUhrzeit)), begin);
    }
}

// The flag is made of bits: 1 offers the consultation, 2 the treatment and 4 the billing, and 7
// offers all three. Billing also needs a patient, as the two rows with 4 show.
void TstTermine::popupMenu_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("patient");
    QTest::addColumn<bool>("consultation");
    QTest::addColumn<bool>("treatment");
    QTest::addColumn<bool>("accounting");
    QTest::newRow("plain") << 0 << 1 << false << false << false;
    QTest::newRow("consultation") << 1 << 1 << true << false << false;
    QTest::newRow("treatment") << 2 << 1 << false << true << false;
    QTest::newRow("billing with patient") << 4 << 1 << false << false << true;
    QTest::newRow("billing without patient") << 4 << 0 << false << false << false;
    QTest::newRow("all") << 7 << 2 << true << true << true;
}

// Opens the menu's state twice: over an appointment, where the items depend on its flag, and over
// an empty slot, where nothing can be cut or deleted.
void TstTermine::popupMenu()
{
    QFETCH(int, flag);
    QFETCH(int, patient);
    add(7, patient, at(3, 10), at(3, 11), flag);
    QVERIFY(open(Third, vsDaily));
    rightClick(7, 1);
    FTermine->UpdatePopupMenu();
    QVERIFY(FTermine->CutItem()->isEnabled());
    QVERIFY(FTermine->CopyItem()->isEnabled());
    QVERIFY(FTermine->DeleteItem()->isEnabled());
    QVERIFY(FTermine->AssistantItem()->isVisible());
    // QTEST fetches the expected value itself from the column of that name, so these three are not
    // fetched above.
    QTEST(FTermine->ConsultationItem()->isVisible(), "consultation");
    QTEST(FTermine->TreatmentItem()->isVisible(), "treatment");
    QTEST(FTermine->AccountingItem()->isVisible(), "accounting");

    // A right click on an empty slot: no appointment to act on.
    mouse(FTermine->Grid()->viewport(), QEvent::MouseButtonPress, slotPoint(1, QTime(15, 0)),
          Qt::RightButton);
    // The right click has already cleared the selection, and the items have to follow it.
    FTermine->UpdatePopupMenu();
    QVERIFY(!FTermine->DayObjects()->SelectedData());
    QVERIFY(!FTermine->CutItem()->isEnabled());
    QVERIFY(!FTermine->DeleteItem()->isEnabled());
    QVERIFY(!FTermine->AssistantItem()->isVisible());
    QVERIFY(!FTermine->AccountingItem()->isVisible());
}

// Paste needs two things: something in the clipboard and a slot of a day as its target. The test
// takes away one of them at a time.
void TstTermine::pasteItem()
{
    add(7, 1, at(3, 10), at(3, 11));
    QVERIFY(open(Third, vsDaily));
    QWidget* viewport = FTermine->Grid()->viewport();
    // Clicks at a point, brings the menu up to date and says whether Paste could be chosen there.
    const auto rightClickAt = [&](const QPoint& point) {
        mouse(viewport, QEvent::MouseMove, point);
        mouse(viewport, QEvent::MouseButtonPress, point, Qt::RightButton);
        FTermine->UpdatePopupMenu();
        return FTermine->PasteItem()->isEnabled();
    };
    // Nothing in the clipboard.
    QVERIFY(!rightClickAt(slotPoint(1, QTime(15, 0))));
    rightClick(7, 1);
    FTermine->UpdatePopupMenu();
    FTermine->CopyItem()->trigger();
    QVERIFY(rightClickAt(slotPoint(1, QTime(15, 0))));
    // A right click also moves the grid's selection, so pasting goes to the slot under the mouse.
    QCOMPARE(FTermine->Grid()->Selection().x(), 1);
    // The time column and the header rows hold no slot of a day.
    FTermine->Grid()->SetSelection(QPoint(0, 5));
    // Column 0 holds the times and belongs to no day.
    FTermine->UpdatePopupMenu();
    QVERIFY(!FTermine->PasteItem()->isEnabled());
    // Row 0 of a day column is a header and stands for no time.
    FTermine->Grid()->SetSelection(QPoint(1, 0));
    FTermine->UpdatePopupMenu();
    QVERIFY(!FTermine->PasteItem()->isEnabled());
    // Triggered although it is disabled: even then nothing may be written.
    FTermine->PasteItem()->trigger();
    QCOMPARE(writes(), QStringList());
}

// Copies, pastes and deletes with the keyboard alone, and then presses the keys once more without
// a selection.
void TstTermine::keys()
{
    add(7, 1, at(3, 10), at(3, 11));
    QVERIFY(open(Third, vsWorkingWeekly));
    // Keys go to the focused widget of the active window, so the host is activated first and the
    // grid then takes the focus.
    FHost->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FHost.data()));
    TTimerGrid* grid = FTermine->Grid();
    grid->setFocus();
    QWidget* viewport = grid->viewport();
    const auto click = [&](const QPoint& point) {
        mouse(viewport, QEvent::MouseMove, point);
        mouse(viewport, QEvent::MouseButtonPress, point);
        mouse(viewport, QEvent::MouseButtonRelease, point);
    };
    // The menu was never opened: the keys act on what the mouse chose.
    click(box(7, 2).center());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(FTermine->ClippedID(), 7);
    // The click on an empty slot of Thursday clears the selection and gives the target. The copied
    // key has to survive it.
    click(slotPoint(4, QTime(9, 0)));
    QVERIFY(!FTermine->DayObjects()->SelectedData());
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(writes(), QStringList{QStringLiteral("INSERT")});
    const int copy =
        FDb->PracticeScalar(QStringLiteral("SELECT max(EinzelterminID) FROM Einzeltermine")).toInt();
    QCOMPARE(ToDate(stored(QStringLiteral("BeginnDatum"), copy).toDouble()), QDate(2026, 3, 5));
    QCOMPARE(ToTime(stored(QStringLiteral("BeginnUhrzeit"), copy).toDouble()), QTime(9, 0));

    // The pasted appointment lies in column 4, Thursday the 5th, and is selected there to be
    // deleted.
    click(box(copy, 4).center());
    FAnswer = TMsgDlgBtn::mbYes;
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(FMessages, QStringList{QStringLiteral("Termin löschen?")});
    QCOMPARE(count(), 1);
    QVERIFY(!FTermine->DayObjects()->FindTermin(copy));
    // Nothing selected: the keys do nothing.
    QTest::keyClick(grid, Qt::Key_Delete);
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(FMessages.size(), 1);
    // Ctrl+X without a selection does not empty the clipboard: the copy of 7 is still there and
    // has not turned into a cut.
    QCOMPARE(FTermine->ClippedID(), 7);
    QVERIFY(!FTermine->DataCut());
}

// The slot length is changed in the main window and announced by a message. The calendar has to
// take it over and read its appointments again without losing its view or its day.
void TstTermine::calendarOptions()
{
    add(7, 1, at(3, 10), at(3, 11));
    // The calendar takes its options from the main window, so one has to exist before the calendar
    // is opened.
    TfmAnwendung main(TAnwendungContext{FDb->Module.get(), nullptr, FImages.get(),
                                        FDb->Folder.ProgramFolder(), FDb->Folder.SettingsFile()});
    QVERIFY(open(Third, vsWorkingWeekly));
    QCOMPARE(FTermine->DayObjects()->Options().Rhythmus, 4);
    // Kept for comparison, since the grid has header rows besides its slots.
    const int rows = FTermine->Grid()->RowCount();
    // Made elsewhere meanwhile: the reload shows it.
    add(8, 2, at(5, 9), at(5, 9, 20));

    main.Rhythmus = 6;
    Yeno::SendMessage(FTermine, WM_FORMCOMMAND, FormCommand(0, fcNotify), nfCalendarOptions);
    // View, day and first day stay as they were, so the user does not lose his place.
    QCOMPARE(FTermine->View(), vsWorkingWeekly);
    QCOMPARE(FTermine->DayObjects()->Date(), Third);
    QCOMPARE(FTermine->DayObjects()->FirstDate(), QDate(2026, 3, 2));
    QCOMPARE(FTermine->DayObjects()->Options().Rhythmus, 6);
    // From 4 to 6 slots an hour: 24 * 6 - 24 * 4 = 48 rows more, with the headers unchanged.
    QCOMPARE(FTermine->Grid()->RowCount(), rows + 48);
    QVERIFY(FTermine->DayObjects()->Layout().FindInColumn(7, 2));
    const TTerminData* added = FTermine->DayObjects()->Layout().FindInColumn(8, 4);
    QVERIFY(added);
    // Ten-minute slots: 09:00 to 09:20 takes two rows.
    QCOMPARE(added->BottomRow - added->TopRow, 2);
    QCOMPARE(FTermine->CounterLabel()->text(), QStringLiteral("2"));
}

// --- the host window

void TstTermine::hostOpensToday()
{
    add(7, 1, QDateTime(Today, QTime(9, 0)), QDateTime(Today, QTime(10, 0)));
    // Made directly and not through open(), which would send the host to another date and hide
    // what it starts with.
    FHost = CreateForm<TfmTerminplanung>();
    FTermine = FHost->Termine();
    QVERIFY(FTermine);
    QCOMPARE(FHost->MonthCalendar()->selectedDate(), Today);
    QCOMPARE(FTermine->View(), vsDaily);
    QCOMPARE(FTermine->ViewTabs()->currentIndex(), 0);
    QCOMPARE(FTermine->DayObjects()->FirstDate(), Today);
    QCOMPARE(FTermine->DayObjects()->LastDate(), Today);
    QVERIFY(FTermine->DayObjects()->FindTermin(7));
    // No day is bookmarked yet, so no tab is marked.
    QCOMPARE(FHost->Bookmarks()->TabIndex(), -1);

    // Shown, the calendar fills the page above the bookmarks: the day from 08:00 is in view.
    FHost->show();
    FHost->resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(FHost.data()));
    QVERIFY2(FTermine->Grid()->height() > 500, qPrintable(QString::number(FTermine->Grid()->height())));
    QCOMPARE(FHost->Bookmarks()->height(), FHost->Bookmarks()->maximumHeight());
    const TDayLayout& layout = FTermine->DayObjects()->Layout();
    // The rectangle of a cell that is scrolled out of view is empty, so this tells whether 09:00
    // can be seen without scrolling.
    QVERIFY(!FTermine->Grid()
                 ->CellRect(1, layout.SlotToGridRow(layout.TimeToRow(FromTime(QTime(9, 0)))))
                 .isEmpty());
}

// Appointments added after the window has loaded serve as probes: if such a one appears, the
// calendar has read the file again; if it does not, the calendar has kept what it had.
void TstTermine::hostShowsADate()
{
    QVERIFY(open(Today, vsDaily));
    add(7, 1, at(3, 9), at(3, 10));
    TDateTime day = FromDate(Third);
    // The message keeps the address of day and not its value. Assigning another date to day below
    // therefore changes what the same message asks for.
    TMessage show{WM_FORMCOMMAND, FormCommand(mkDate, fcShowRecord), reinterpret_cast<qintptr>(&day), 0};
    Yeno::SendMessage(FHost.data(), show.Msg, show.WParam, show.LParam);
    QCOMPARE(FHost->MonthCalendar()->selectedDate(), Third);
    QCOMPARE(FTermine->DayObjects()->Date(), Third);
    QCOMPARE(FTermine->DayObjects()->FirstDate(), Third);
    QVERIFY(FTermine->DayObjects()->FindTermin(7));

    // The same date again changes nothing: no reload shows what was made meanwhile.
    add(8, 2, at(3, 11), at(3, 12));
    // The result 1 says the request was handled, although there was nothing to do.
    QCOMPARE(Yeno::SendMessage(FHost.data(), show.Msg, show.WParam, show.LParam), qintptr(1));
    QVERIFY(FTermine->DayObjects()->FindTermin(7));
    QVERIFY(!FTermine->DayObjects()->FindTermin(8));
    QCOMPARE(FHost->MonthCalendar()->selectedDate(), Third);

    // Within the shown week the week view keeps its appointments and only moves its day.
    FTermine->SetView(vsWeekly);
    add(9, 2, at(4, 11), at(4, 12));
    // A day in the middle and the Sunday that ends the week of 2 March. Neither may cause a
    // reload, so appointment 9 remains unknown.
    const QList<QDate> days{QDate(2026, 3, 5), QDate(2026, 3, 8)};
    for (const QDate& date : days) {
        day = FromDate(date);
        Yeno::SendMessage(FHost.data(), show.Msg, show.WParam, show.LParam);
        QCOMPARE(FTermine->DayObjects()->Date(), date);
        QCOMPARE(FTermine->DayObjects()->FirstDate(), QDate(2026, 3, 2));
        QVERIFY(!FTermine->DayObjects()->FindTermin(9));
    }
    // Another week is loaded.
    day = FromDate(QDate(2026, 3, 9));
    // The 9th is the Monday of the next week, just one day after the last date asked for.
    Yeno::SendMessage(FHost.data(), show.Msg, show.WParam, show.LParam);
    QCOMPARE(FTermine->DayObjects()->FirstDate(), QDate(2026, 3, 9));
    QVERIFY(!FTermine->DayObjects()->FindTermin(7));
}

// The button works as a switch: the first click bookmarks the shown day, the second takes the mark
// away.
void TstTermine::bookmarks()
{
    QVERIFY(open(Third, vsDaily));
    TBMTabSet* tabs = FHost->Bookmarks();
    QCOMPARE(tabs->count(), 0);
    FHost->BookmarkButton()->click();
    QCOMPARE(tabs->count(), 1);
    // Tabs are found by the key of their day, and the text is only for display.
    QCOMPARE(tabs->Key(0), TfmTerminplanung::DayKey(Third));
    QCOMPARE(tabs->TabIndex(), 0);
    QCOMPARE(tabs->Text(0), QLocale().toString(Third, QLocale::ShortFormat));
    FHost->BookmarkButton()->click();
    QCOMPARE(tabs->count(), 0);
    QCOMPARE(tabs->TabIndex(), -1);

    // Two days bookmarked; choosing a tab moves the calendar and the day view to its day.
    FHost->ToggleBookmark();
    TDateTime day = FromDate(Today);
    Yeno::SendMessage(FHost.data(), WM_FORMCOMMAND, FormCommand(mkDate, fcShowRecord),
                      reinterpret_cast<qintptr>(&day));
    FHost->ToggleBookmark();
    QCOMPARE(tabs->count(), 2);
    // Looked up by key, so the test does not assume in which order the tabs stand.
    QCOMPARE(tabs->TabIndex(), tabs->Index(TfmTerminplanung::DayKey(Today)));
    const int thirdTab = tabs->Index(TfmTerminplanung::DayKey(Third));
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(thirdTab).center());
    // Waits with a running event loop, since the calendar may follow the tab only after the click
    // has been handled.
    QTRY_COMPARE(FHost->MonthCalendar()->selectedDate(), Third);
    QCOMPARE(FTermine->DayObjects()->Date(), Third);
    QCOMPARE(tabs->TabIndex(), thirdTab);
}

void TstTermine::viewCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("view");
    QTest::addColumn<QDate>("first");
    // No view at all, so there is no first day either; the test leaves by a way of its own for
    // this row.
    QTest::newRow("0: none") << 0 << int(vsInvalid) << QDate();
    QTest::newRow("1: day") << 1 << int(vsDaily) << Third;
    QTest::newRow("2: working week") << 2 << int(vsWorkingWeekly) << QDate(2026, 3, 2);
    QTest::newRow("3: week") << 3 << int(vsWeekly) << QDate(2026, 3, 2);
    // The month begins with its 1st, although that is a Sunday and other days share its row in the
    // grid.
    QTest::newRow("4: month") << 4 << int(vsMonthly) << QDate(2026, 3, 1);
    // A code without a view changes nothing: the week from open() stays.
    QTest::newRow("5: unknown") << 5 << int(vsWeekly) << QDate(2026, 3, 2);
}

// The code arrives as the last parameter of a plain notification to the host, which passes it on
// to its calendar.
void TstTermine::viewCodes()
{
    QFETCH(int, code);
    QFETCH(int, view);
    QFETCH(QDate, first);
    add(7, 1, at(3, 9), at(3, 10));
    QVERIFY(open(Third, vsWeekly));
    Yeno::SendMessage(FHost.data(), WM_FORMCOMMAND, fcNotify, code);
    QCOMPARE(int(FTermine->View()), view);
    QTabBar* tabs = FTermine->ViewTabs();
    // True for code 0 alone: without a view there are no appointments to count, and the counter is
    // empty instead of showing 0.
    if (!FTermine->ActiveObjects()) {
        QCOMPARE(FTermine->CounterLabel()->text(), QString());
        // The tab bar keeps marking the week; a click on it shows the week again.
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tabs->currentIndex()).center());
        QCOMPARE(FTermine->View(), vsWeekly);
        QCOMPARE(FTermine->CounterLabel()->text(), QStringLiteral("1"));
        return;
    }
    // The views count from 1 and the tabs from 0.
    QCOMPARE(tabs->currentIndex(), view - 1);
    QCOMPARE(FTermine->ActiveObjects()->FirstDate(), first);
    QCOMPARE(FTermine->CounterLabel()->text(), QStringLiteral("1"));
}

// In the month view a click chooses the day in the host's calendar too and keeps the view, while a
// double click goes into that day.
void TstTermine::monthClick()
{
    QVERIFY(open(Third, vsMonthly));
    QCOMPARE(FTermine->MonthObjects()->Date(), Third);
    TTimerGrid* grid = FTermine->Grid();
    // Stays at -1 if the day is not found, which is checked before the cell is used.
    QPoint cell(-1, -1);
    // The cell of the 19th is searched for and not computed, because its place depends on the
    // weekday the month begins with. The inner break leaves one loop; the condition on cell.x()
    // ends the other.
    for (int row = 0; row < grid->RowCount() && cell.x() < 0; ++row)
        for (int col = 0; col < grid->ColCount(); ++col)
            if (FTermine->MonthObjects()->Layout().DayAt(col, row) == 19) {
                cell = QPoint(col, row);
                break;
            }
    QVERIFY(cell.x() >= 0);
    const QPoint point = grid->CellRect(cell.x(), cell.y()).center();
    mouse(grid->viewport(), QEvent::MouseButtonPress, point);
    mouse(grid->viewport(), QEvent::MouseButtonRelease, point);
    QCOMPARE(FHost->MonthCalendar()->selectedDate(), QDate(2026, 3, 19));
    QCOMPARE(FTermine->MonthObjects()->Date(), QDate(2026, 3, 19));
    QCOMPARE(FTermine->View(), vsMonthly);

    // A double click opens that day.
    mouse(grid->viewport(), QEvent::MouseButtonDblClick, point);
    QCOMPARE(FTermine->View(), vsDaily);
    QCOMPARE(FTermine->DayObjects()->FirstDate(), QDate(2026, 3, 19));
}

// Exports what the view shows and reads the file back. The appointment over midnight lies in two
// day columns but may be written once, and the one of the next week not at all.
void TstTermine::exportWeek()
{
    add(7, 1, at(3, 9), at(3, 10));
    add(8, 2, at(5, 23, 30), at(6, 0, 30));
    add(9, 1, at(9, 9), at(9, 10)); // the next week
    QVERIFY(open(Third, vsWorkingWeekly));
    const QString file = FDir.filePath(QStringLiteral("woche.ics"));
    QString suggested;
    // The chooser is static and shared, so the usual one is kept and put back later.
    const auto chooser = TfmTermine::ChooseExportFile;
    // Takes the place of the file dialog: it notes the suggested name and answers with a file in
    // the temporary folder.
    TfmTermine::ChooseExportFile = [&](QWidget*, const QString& suggestion) {
        suggested = suggestion;
        return file;
    };
    FTermine->UpdatePopupMenu();
    QVERIFY(FTermine->ExportItem()->isEnabled());
    FTermine->ExportItem()->trigger();
    // Put back before the first check that could end the test, because the replacement refers to
    // locals of this function.
    TfmTermine::ChooseExportFile = chooser;
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
    // The name is made of the first and last day shown: Monday the 2nd and Friday the 6th.
    QVERIFY(suggested.endsWith(QStringLiteral("Termine 2026-03-02 bis 2026-03-06.ics")));
    QCOMPARE(parsedEvents(file), (QStringList{QStringLiteral("03.03. 09:00 - 03.03. 10:00 Müller, Anna"),
                                              QStringLiteral("05.03. 23:30 - 06.03. 00:30 Huber, Max")}));
}

// Creates the QApplication the widgets need and runs the test slots.
QTEST_MAIN(TstTermine)
#include "tst_termine.moc"
