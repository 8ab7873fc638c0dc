// The calendar views on a real grid: view switching, hover actions, dragging with its
// limits, the month cells, and (with YENO_CALENDAR_SHOTS set to a folder) screenshots.
#include "calendar/timerobjectserror.h"
#include "calendarharness.h"
#include "shell/bildermodule.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

using namespace Yeno::DateTimeCodec;

namespace {

// A fixed week, 14 to 20 December 2026, that lies wholly inside one month, so the expected dates
// don't depend on the day the tests run.
const QDate Monday(2026, 12, 14);

// Delivers the event at once, so the caller can check the result on the next line. A move has no
// button of its own; the buttons held during a drag go in buttons, which is empty again on
// release. The position is in target's own coordinates.
void mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Lays the boxes out as the grid paints them.
void paint(const CalendarHarness& h)
{
    // The picture is thrown away; grabbing it forces a paint even if the panel was never shown.
    h.Grid->viewport()->grab();
}

// The visible part of the box of appointment id in grid column col, or a null rectangle if the
// column doesn't hold it. Column 0 shows the times, so Monday is column 1 and Tuesday column 2.
// The rectangle goes stale when the grid scrolls or changes size, so call this again afterwards.
QRect boxOf(const CalendarHarness& h, int id, int col)
{
    paint(h);
    const TTerminData* d = h.Days->Layout().FindInColumn(id, col);
    return d ? d->Clipped : QRect();
}

// A column of the current test row, for use inside an expression.
template <typename T> T fetched(const char* name)
{
    // T must be exactly the type the column was added with, as the cast relies on the type id
    // matching.
    return *static_cast<T*>(QTest::qData(name, qMetaTypeId<T>()));
}

// Midnight at the end of a day reads 00:00, as the drag row ending there expects.
QString hhmm(TDateTime t)
{
    return ToTime(t).toString(QStringLiteral("HH:mm"));
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase first, and calls each test
// once for every row of the slot with the same name plus _data. Each test builds its own calendar;
// only the three members below are shared.
class TstCalendarViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void missingCall();
    void views_data();
    void views();
    void wrongRhythmus();
    void hover_data();
    void hover();
    void hintOfALongNote();
    void drag_data();
    void drag();
    void dragToNextDay();
    void drawing();
    void scrolledBoxKeepsItsName();
    void largerDisplaySize();
    void monthCells();
    void screenshots();

private:
    // Declared before FImages and so destroyed after it: the folder with the ini file outlives the
    // module.
    QTemporaryDir FDir;
    std::unique_ptr<TBilderModule> FImages;
    // Filled by the reporter from whichever test is running, so a test that counts entries has to
    // clear it first.
    QStringList FProblems;
};

void TstCalendarViews::initTestCase()
{
    // Set before any view exists; monthCells expects the German texts "Februar 2026" and "Mo.".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The ini path lies in the temporary folder, so the run works on no settings of the user.
    FImages = std::make_unique<TBilderModule>(nullptr, FDir.filePath(QStringLiteral("Yeno.ini")));
    TTimerObjects::SetProblemReporter([this](const QString& text) { FProblems << text; });
}

// The base class throws for what a derived view has to supply. The first call is caught by hand to
// compare the message as well, the second checks only the type.
void TstCalendarViews::missingCall()
{
    TTimerGrid grid;
    TTimerObjects base(&grid);
    try {
        base.Arrange();
        // Reached only if Arrange returns normally; QFAIL then leaves the test.
        QFAIL("no error");
    } catch (const ETimerObjectsError& e) {
        QCOMPARE(e.Message(), QStringLiteral("TTimerObjects: Funktion oder Prozedur nicht implementiert"));
    }
    QVERIFY_THROWS_EXCEPTION(ETimerObjectsError, base.FirstDate());
    // The base shows no view: setting one changes nothing.
    base.SetView(vsDaily);
    QCOMPARE(base.View(), vsInvalid);
}

void TstCalendarViews::views_data()
{
    // The view is stored as an int and cast back to TTermineStates in the test.
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // Day views have a time column plus one column per day, and two header rows plus 24 * 4 slots,
    // which makes 98. The month has seven day columns without a time column, and two header rows
    // plus six weeks, which makes 8. The date set is a Wednesday, so the first day of a week has
    // to be found by going back to Monday.
    QTest::newRow("day") << int(vsDaily) << 2 << 98 << QDate(2026, 12, 16) << QDate(2026, 12, 16);
    QTest::newRow("working week") << int(vsWorkingWeekly) << 6 << 98 << Monday << QDate(2026, 12, 18);
    QTest::newRow("week") << int(vsWeekly) << 8 << 98 << Monday << QDate(2026, 12, 20);
    QTest::newRow("month") << int(vsMonthly) << 7 << 8 << QDate(2026, 12, 1) << QDate(2026, 12, 31);
}

void TstCalendarViews::views()
{
    QFETCH(int, view);
    CalendarHarness h;
    h.Days->SetDate(QDate(2026, 12, 16));
    h.Month->SetDate(QDate(2026, 12, 16));
    // A day view is already showing, so the ignored calls below can be seen to leave it as it was.
    h.Days->SetView(vsWeekly);
    // The cast gives both branches a common type, as the two pointer types don't convert to each
    // other.
    TTimerObjects* active = view == vsMonthly ? static_cast<TTimerObjects*>(h.Month) : h.Days;
    // The month object ignores day views and the day object the month.
    h.Month->SetView(vsDaily);
    h.Days->SetView(vsMonthly);
    QCOMPARE(h.Month->View(), vsInvalid);
    QCOMPARE(h.Days->View(), vsWeekly);
    // The day object has to let go of the shared grid before the month takes it.
    if (view == vsMonthly)
        h.Days->SetView(vsInvalid);
    active->SetView(TTermineStates(view));
    QCOMPARE(h.Grid->AttachedView, active);
    QCOMPARE(h.Grid->ColCount(), fetched<int>("cols"));
    QCOMPARE(h.Grid->RowCount(), fetched<int>("rows"));
    QCOMPARE(active->FirstDate(), fetched<QDate>("first"));
    QCOMPARE(active->LastDate(), fetched<QDate>("last"));
    // Appointments outside the shown days are dropped; the view paints without them.
    active->AddTermin(
        Termin(1, QDateTime(QDate(2027, 3, 1), QTime(9, 0)), QDateTime(QDate(2027, 3, 1), QTime(10, 0))));
    active->Arrange();
    paint(h);
    // In the month row the appointment went to the month object, so there is nothing to look up in
    // Days.
    if (view != vsMonthly)
        QVERIFY(!h.Days->FindTermin(1));
}

// Seven slots per hour is not accepted: the grid keeps four, hence 98 rows again, and the problem
// is reported once with the value in its text.
void TstCalendarViews::wrongRhythmus()
{
    // Drops what earlier tests may have left in the shared list.
    FProblems.clear();
    CalendarHarness h;
    h.Days->SetOptions(7, 8);
    h.Days->SetView(vsDaily);
    QCOMPARE(h.Grid->RowCount(), 98);
    QCOMPARE(FProblems.size(), 1);
    QVERIFY(FProblems[0].contains(QStringLiteral("Rhythmus 7")));
    // Switching views does not say it again.
    h.Days->SetView(vsWeekly);
    QCOMPARE(FProblems.size(), 1);
    h.Days->SetOptions(4, 8);
}

void TstCalendarViews::hover_data()
{
    // Where in the box of a 10:00-11:00 Tuesday appointment the mouse is: dx from its
    // left, dy from its top (negative: from its bottom).
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("action");
    // The edges resize, but only for an enabled appointment: a referenced one gives maLocate there
    // too.
    QTest::newRow("top edge") << 0 << true << 40 << 0 << int(maSizeBegin);
    QTest::newRow("bottom edge") << 0 << true << 40 << -1 << int(maSizeEnd);
    QTest::newRow("inside") << 0 << true << 40 << 30 << int(maLocate);
    QTest::newRow("referenced top edge") << 0 << false << 40 << 0 << int(maLocate);
    QTest::newRow("consultation glyph") << 1 << true << 12 << 5 << int(maDiagnosis);
    // Flag 6 is 2 + 4, one glyph for each bit, stacked from the top: 5 pixels down hits the first,
    // 21 the second, and 50 is below both. A dx of 12 lies in the glyph strip and 40 to the right
    // of it.
    QTest::newRow("treatment glyph first") << 6 << true << 12 << 5 << int(maTreatment);
    QTest::newRow("billing glyph second") << 6 << true << 12 << 21 << int(maBilling);
    QTest::newRow("below the glyphs") << 6 << true << 12 << 50 << int(maLocate);
    QTest::newRow("beside the box") << 0 << true << -20 << 30 << int(maNone);
}

void TstCalendarViews::hover()
{
    CalendarHarness h;
    h.Days->SetDate(Monday);
    h.ShowDays(
        vsWorkingWeekly, Monday,
        {Termin(1, QDateTime(Monday.addDays(1), QTime(10, 0)), QDateTime(Monday.addDays(1), QTime(11, 0)),
                QStringLiteral("Adler, Eva"), fetched<int>("flag"), 0x8080FF, fetched<bool>("enabled"))});
    // Rows 0 and 1 are headers, so row 2 is the first slot, 08:00, and the 10:00 box starts at row
    // 10.
    h.Grid->SetTopRow(2);
    const QRect box = boxOf(h, 1, 2);
    QVERIFY(!box.isNull());
    QFETCH(int, dx);
    QFETCH(int, dy);
    // QRect::bottom() is the last row inside the box, so a dy of -1 is one pixel above it and
    // still on the edge that resizes.
    const QPoint at(box.left() + dx, dy >= 0 ? box.top() + dy : box.bottom() + dy);
    QStringList hints;
    // Set only after the view is built and painted, so the first hint collected comes from the
    // move below.
    h.Days->OnHint = [&hints](const QString& hint) { hints << hint; };
    mouse(h.Grid->viewport(), QEvent::MouseMove, at, Qt::NoButton);
    QCOMPARE(int(h.Days->Action()), fetched<int>("action"));
    // value(0) gives an empty string for an empty list, so beside the box both an empty hint and
    // no hint at all pass.
    QCOMPARE(hints.value(0), h.Days->Action() == maNone ? QString() : QStringLiteral("Adler, Eva"));
}

// A note of an old file is far longer than the assistant allows and may hold markup: the tip
// shows its beginning as typed.
void TstCalendarViews::hintOfALongNote()
{
    CalendarHarness h;
    h.Panel->show();
    TEinzelterminData termin =
        Termin(1, QDateTime(Monday.addDays(1), QTime(10, 0)), QDateTime(Monday.addDays(1), QTime(11, 0)),
               QStringLiteral("Adler, Eva"));
    // Over 5000 characters, with the markup at the start so that it falls in the part that is
    // kept.
    termin.Notiz = QStringLiteral("<b>fett</b> ") + QString(5000, QLatin1Char('x'));
    h.ShowDays(vsWorkingWeekly, Monday, {termin});
    h.Grid->SetTopRow(2);
    const QRect box = boxOf(h, 1, 2);
    QVERIFY(!box.isNull());
    mouse(h.Grid->viewport(), QEvent::MouseMove, box.center(), Qt::NoButton);
    // QToolTip::text() is empty unless a tip is showing, so a missing tip fails the next check.
    const QString tip = QToolTip::text();
    // The angle brackets must arrive escaped, or the tip would show bold text instead of what was
    // typed.
    QVERIFY(tip.contains(QStringLiteral("&lt;b&gt;fett&lt;/b&gt;")));
    QVERIFY(tip.size() < 1000);
    QVERIFY(tip.contains(QStringLiteral("Adler, Eva")));
    // The tip belongs to the whole application and would otherwise stay up into the next test.
    QToolTip::hideText();
}

void TstCalendarViews::drag_data()
{
    // A Tuesday appointment grabbed at its middle (or edge) and moved by Rows.
    QTest::addColumn<QString>("appointment");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("grabDy");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("wiggle");
    // How often OnDragged must fire: once for a real change, not at all if the period ends up as
    // it was.
    QTest::addColumn<int>("expectedWrites");
    QTest::addColumn<QString>("period");
    // One row is 15 minutes, so two rows turn 10:00-11:00 into 10:30-11:30.
    QTest::newRow("move two slots down") << "10:00-11:00" << true << 30 << 2 << false << 1 << "10:30-11:30";
    QTest::newRow("click without moving") << "10:00-11:00" << true << 30 << 0 << false << 0 << "10:00-11:00";
    QTest::newRow("moved and put back") << "10:00-11:00" << true << 30 << 0 << true << 0 << "10:00-11:00";
    QTest::newRow("referenced stays") << "10:00-11:00" << false << 30 << 2 << false << 0 << "10:00-11:00";
    QTest::newRow("end dragged down") << "10:00-11:00" << true << -1 << 2 << false << 1 << "10:00-11:30";
    QTest::newRow("begin dragged up") << "10:00-11:00" << true << 0 << -4 << false << 1 << "09:00-11:00";
    // The begin keeps its offset within the slot: 10:10 plus 15 minutes is 10:25, not rounded to
    // 10:15 or 10:30.
    QTest::newRow("short one moves by the slots moved")
        << "10:10-10:14" << true << 2 << 1 << false << 1 << "10:25-10:29";
    // 55 rows are 13 hours 45 minutes, which would put the begin at 23:45. The move stops where
    // the end meets midnight, and the length of one hour is kept.
    QTest::newRow("not beyond the day's end")
        << "10:00-11:00" << true << 30 << 55 << false << 1 << "23:00-00:00";
}

void TstCalendarViews::drag()
{
    // A tall panel, so that the mouse has room for the drag over 55 rows.
    CalendarHarness h({1100, 2000});
    h.Grid->setGeometry(h.Panel->rect());
    const QDate tuesday = Monday.addDays(1);
    const QStringList period = fetched<QString>("appointment").split('-');
    h.ShowDays(vsWorkingWeekly, Monday,
               {Termin(1, QDateTime(tuesday, QTime::fromString(period[0], "HH:mm")),
                       QDateTime(tuesday, QTime::fromString(period[1], "HH:mm")),
                       QStringLiteral("Bauer, Jonas"), 0, 0x80FF80, fetched<bool>("enabled"))});
    QList<TEinzelterminData> writes;
    h.Days->OnDragged = [&writes](const TEinzelterminData& d) { writes << d; };
    QWidget* viewport = h.Grid->viewport();
    const QRect box = boxOf(h, 1, 2);
    QFETCH(int, grabDy);
    QFETCH(int, rows);
    const QPoint grab(box.left() + 40, grabDy >= 0 ? box.top() + grabDy : box.bottom() + grabDy);
    // A move without a button comes first, as with a real mouse; it is what sets the action for
    // the spot, as hover shows.
    mouse(viewport, QEvent::MouseMove, grab, Qt::NoButton);
    mouse(viewport, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    // The press alone selects, also for a referenced appointment that can't be moved.
    QVERIFY(h.Days->SelectedData());
    const int h18 = h.Grid->RowHeight(2);
    // Every slot on the way, then back for the "up and back" case.
    const int step = rows >= 0 ? 1 : -1;
    // The bound lies one step past rows, so rows itself is included: -4 gives 0, -1, -2, -3, -4.
    // With rows 0 there is a single move, to the grab point itself.
    for (int r = 0; r != rows + step; r += step)
        mouse(viewport, QEvent::MouseMove, grab + QPoint(0, r * h18), Qt::LeftButton);
    // Three slots down and back to the start before the release: only the final position may
    // count, so no write is expected.
    if (fetched<bool>("wiggle")) {
        mouse(viewport, QEvent::MouseMove, grab + QPoint(0, 3 * h18), Qt::LeftButton);
        mouse(viewport, QEvent::MouseMove, grab, Qt::LeftButton);
    }
    mouse(viewport, QEvent::MouseButtonRelease, grab + QPoint(0, rows * h18), Qt::NoButton);
    QCOMPARE(writes.size(), fetched<int>("expectedWrites"));
    // Looked up again after the drag instead of keeping a pointer from before it.
    const TTerminData* shown = h.Days->FindTermin(1);
    QVERIFY(shown);
    QCOMPARE(hhmm(shown->BeginnUhrzeit) + "-" + hhmm(shown->EndUhrzeit), fetched<QString>("period"));
    // Still selected, whether it could move or not.
    QCOMPARE(h.Days->SelectedData(), shown);
    // Times are fractions of a day, so 1.0 is the midnight that ends it.
    QVERIFY(shown->EndUhrzeit <= 1.0);
}

// Dragging sideways changes the date and keeps the time. The mouse crosses two columns, from
// Tuesday in column 2 to Thursday in column 4.
void TstCalendarViews::dragToNextDay()
{
    CalendarHarness h;
    const QDate tuesday = Monday.addDays(1);
    h.ShowDays(vsWorkingWeekly, Monday,
               {Termin(1, QDateTime(tuesday, QTime(9, 0)), QDateTime(tuesday, QTime(10, 0)),
                       QStringLiteral("Graf"))});
    int changes = 0;
    h.Days->OnChange = [&changes] { ++changes; };
    QList<TEinzelterminData> writes;
    h.Days->OnDragged = [&writes](const TEinzelterminData& d) { writes << d; };
    QWidget* viewport = h.Grid->viewport();
    const QRect box = boxOf(h, 1, 2);
    // 20 pixels below the top, clear of the edge that would resize.
    const QPoint grab = box.topLeft() + QPoint(40, 20);
    const int w = h.Grid->ColWidth(2);
    mouse(viewport, QEvent::MouseMove, grab, Qt::NoButton);
    mouse(viewport, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    // Two pixels sideways stay within Tuesday; only the next two moves reach another day.
    mouse(viewport, QEvent::MouseMove, grab + QPoint(2, 0), Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, grab + QPoint(w, 0), Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, grab + QPoint(2 * w, 0), Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, grab + QPoint(2 * w, 0), Qt::NoButton);
    // One write on the whole, although the appointment passed through Wednesday.
    QCOMPARE(writes.size(), 1);
    QCOMPARE(ToDate(writes[0].BeginnDatum), Monday.addDays(3));
    QCOMPARE(hhmm(writes[0].BeginnUhrzeit), QStringLiteral("09:00"));
    // The entry must have left its old column, and the selection must have gone along to the new
    // one.
    QVERIFY(!h.Days->Layout().FindInColumn(1, 2));
    QCOMPARE(h.Days->SelectedData(), h.Days->Layout().FindInColumn(1, 4));
    // A lower bound, so further notifications during the drag do no harm.
    QVERIFY(changes >= 2);
}

// Checks single pixels of four boxes: 1 is enabled and selected, 2 referenced, 3 cut, and 4 lies
// before the first hour.
void TstCalendarViews::drawing()
{
    CalendarHarness h;
    const QDate tuesday = Monday.addDays(1);
    const auto at = [&](int hour) { return QDateTime(tuesday, QTime(hour, 0)); };
    h.ShowDays(vsWorkingWeekly, Monday,
               {Termin(1, at(9), at(10), {}, 0, 0x0000FF), Termin(2, at(11), at(12), {}, 0, 0x0000FF, false),
                Termin(3, at(13), at(14), {}, 0, 0x0000FF), Termin(4, at(6), at(7), {}, 0, 0x0000FF)});
    // Cut and selection are set before the grab, as the image shows only the state at that moment.
    h.Days->SetClipped(3, true);
    h.Days->SetSelectedData(h.Days->FindTermin(1));
    const QImage image = h.Grid->viewport()->grab().toImage();
    // A negative dx counts from the right edge, away from the colour bar and the text at the left.
    // The id must be one that is shown, since the entry is used without a null check.
    const auto pixel = [&](int id, int dx, int dy, bool wrapped = false) {
        const TTerminData* d = h.Days->FindTermin(id);
        const QRect r = wrapped ? d->WrappedRect : d->Rect;
        return image.pixelColor(dx >= 0 ? r.left() + dx : r.right() + dx, r.top() + dy);
    };
    // The background of a free slot, which has to show through the cut box.
    const QColor slot(255, 255, 128);
    QCOMPARE(pixel(1, -5, 9), QColor(Qt::white));
    QCOMPARE(pixel(1, -5, 0), QColor(255, 0, 128)); // selected: the bar across the top
    QCOMPARE(pixel(1, 2, 9), QColor(255, 0, 0));    // the colour bar, red in the low byte
    // A referenced appointment is filled with light grey instead of white.
    QCOMPARE(pixel(2, -5, 9), QColor(240, 240, 240));
    // Cut: the white box leaves the grid visible, the colour bar only tints it.
    QCOMPARE(pixel(3, -5, 9), slot);
    QCOMPARE(pixel(3, 2, 9), QColor(255, 0, 0));
    // 06:00 lies before the day's first hour: drawn in the after-midnight part.
    h.Grid->SetTopRow(h.Grid->RowCount() - 30);
    // A fresh grab: the first image shows the old scroll position, and painting also brings the
    // rectangles up to date.
    const QImage lower = h.Grid->viewport()->grab().toImage();
    const TTerminData* early = h.Days->FindTermin(4);
    QVERIFY(early->WrappedVisible);
    QCOMPARE(lower.pixelColor(early->WrappedRect.right() - 5, early->WrappedRect.top() + 9),
             QColor(Qt::white));
}

// A long appointment scrolled partly out of view still shows who it is for and its glyph at the
// top of its visible part, where the mouse finds the glyph.
void TstCalendarViews::scrolledBoxKeepsItsName()
{
    CalendarHarness h;
    const QDate tuesday = Monday.addDays(1);
    h.ShowDays(vsWorkingWeekly, Monday,
               {Termin(1, QDateTime(tuesday, QTime(8, 0)), QDateTime(tuesday, QTime(16, 0)),
                       QStringLiteral("Adler, Eva"), 1)});
    h.Grid->SetTopRow(2 + 4 * 3); // the first row shown is 11:00
    // This grab also updates Rect and Clipped for the new scroll position, so it must come before
    // they are read.
    const QImage image = h.Grid->viewport()->grab().toImage();
    const TTerminData* d = h.Days->FindTermin(1);
    // Makes sure the box really begins above the visible part; without that the checks below would
    // prove nothing.
    QVERIFY(d->Rect.top() < d->Clipped.top());
    // Dark text pixels in the first line of the visible part, right of the glyph.
    int dark = 0;
    // Starts 24 pixels in to skip the glyph and stops short of the right border, so that only text
    // is counted.
    for (int x = d->Clipped.left() + 24; x < d->Clipped.right() - 3; ++x)
        for (int y = d->Clipped.top() + 2; y < d->Clipped.top() + 12; ++y)
            if (image.pixelColor(x, y).lightness() < 100)
                ++dark;
    // A low threshold instead of an exact count, as the number of dark pixels depends on the font.
    // The count is printed on failure.
    QVERIFY2(dark > 10, qPrintable(QString::number(dark)));
    mouse(h.Grid->viewport(), QEvent::MouseMove, QPoint(d->Clipped.left() + 12, d->Clipped.top() + 6),
          Qt::NoButton);
    QCOMPARE(int(h.Days->Action()), int(maDiagnosis));
    // The glyph is drawn where it is found: not the white of the box.
    QVERIFY(image.pixelColor(d->Clipped.left() + 14, d->Clipped.top() + 9) != QColor(Qt::white));
}

// At a larger display size rows, the time column and the boxes grow with the magnification,
// also when it changes while a view is shown, and the mouse still finds the appointment.
void TstCalendarViews::largerDisplaySize()
{
    CalendarHarness h;
    const QDate tuesday = Monday.addDays(1);
    h.ShowDays(vsWorkingWeekly, Monday,
               {Termin(1, QDateTime(tuesday, QTime(10, 0)), QDateTime(tuesday, QTime(11, 0)),
                       QStringLiteral("Adler, Eva"))});
    const QRect small = boxOf(h, 1, 2);
    // One hour is four rows of 15 minutes.
    QCOMPARE(small.height() - 1, 4 * TTimerGrid::DefaultRowHeight); // a rectangle counts its last row
    QVERIFY(h.Grid->OnDisplaySize);
    // Calls the grid's hook directly, in place of a real change of display size while the view is
    // up.
    h.Grid->OnDisplaySize(2.0);
    QCOMPARE(h.Days->Scale(), 2.0);
    QCOMPARE(h.Grid->RowHeight(5), 2 * TTimerGrid::DefaultRowHeight);
    QCOMPARE(h.Grid->ColWidth(0), 2 * TTimerGrid::DefaultColWidth);
    h.Grid->SetTopRow(2);
    // Fetched again, because both the scaling and the scrolling have moved the box.
    const QRect large = boxOf(h, 1, 2);
    QCOMPARE(large.height() - 1, 2 * (small.height() - 1));
    mouse(h.Grid->viewport(), QEvent::MouseMove, large.center(), Qt::NoButton);
    QCOMPARE(int(h.Days->Action()), int(maLocate));
    // The month view takes the size when it is set up.
    h.ShowMonth(Monday, {});
    h.Month->SetScale(1.5);
    // 54 pixels are 36 at normal size times 1.5.
    QCOMPARE(h.Grid->RowHeight(1), 2 * 27);
}

// February 2026 begins on a Sunday, so day 1 sits in the last column of the first week row. The
// appointment starts in January and runs into 2 February, which tests how its hours are split
// among the days.
void TstCalendarViews::monthCells()
{
    CalendarHarness h;
    h.ShowMonth(QDate(2026, 2, 10), {Termin(1, QDateTime(QDate(2026, 1, 30), QTime(10, 0)),
                                            QDateTime(QDate(2026, 2, 2), QTime(12, 0)))});
    // The day in a cell is column + 7 * (row - 2) + offset: column 6 in row 2 gives 6 - 5 = 1,
    // while column 5 gives 0, which is no day and stays empty.
    QCOMPARE(h.Month->MonthOffSet(), -5);
    QString text;
    h.Month->CellText(6, 2, text);
    QCOMPARE(text, QStringLiteral("1"));
    h.Month->CellText(5, 2, text);
    QCOMPARE(text, QString());
    h.Month->CellText(3, 0, text);
    QCOMPARE(text, QStringLiteral("Februar 2026"));
    h.Month->CellText(0, 1, text);
    QCOMPARE(text, QStringLiteral("Mo."));
    // 1 February is covered from midnight to midnight; 2 February, in column 0 of row 3, only
    // until 12:00.
    QCOMPARE(TMonthLayout::SumText(h.Month->Layout().Sum(6, 2)), QStringLiteral("24:00"));
    QCOMPARE(TMonthLayout::SumText(h.Month->Layout().Sum(0, 3)), QStringLiteral("12:00"));
    // Another day of the month keeps the sums; another month drops them.
    h.Month->SetDate(QDate(2026, 2, 2));
    QCOMPARE(h.Month->DateDay(), 2);
    QVERIFY(h.Month->Layout().Sum(0, 3) > 0);
    h.Month->SetDate(QDate(2026, 3, 2));
    // March 2026 also begins on a Sunday, so this cell is again the 2nd: the zero shows that the
    // sum was dropped, not that the cell has moved.
    QCOMPARE(h.Month->Layout().Sum(0, 3), 0.0);
    paint(h);
}

void TstCalendarViews::screenshots()
{
    const QString folder = qEnvironmentVariable("YENO_CALENDAR_SHOTS");
    // Without the variable the test is skipped and writes no files.
    if (folder.isEmpty())
        QSKIP("YENO_CALENDAR_SHOTS names no folder");
    QDir().mkpath(folder);
    CalendarHarness h;
    h.Panel->show();
    const QList<TEinzelterminData> week = PracticeWeek(Monday);
    // A failed save is recorded, but QVERIFY leaves only the lambda, so the remaining pictures are
    // still taken.
    const auto shoot = [&](const QString& name) {
        QVERIFY(h.Panel->grab().save(folder + "/" + name + ".png"));
    };
    h.ShowDays(vsDaily, Monday.addDays(1), week);
    h.Days->SetSelectedData(h.Days->FindTermin(2));
    shoot(QStringLiteral("day"));
    h.ShowDays(vsWorkingWeekly, Monday.addDays(2), week);
    // Id 4 is Tuesday 08:30, the start of that day's overlaps, and id 8 the referenced appointment
    // on Wednesday.
    h.Days->SetClipped(4, true);
    h.Days->SetSelectedData(h.Days->FindTermin(8));
    shoot(QStringLiteral("workingweek"));
    h.Days->SetClipped(0, false);
    h.ShowDays(vsWeekly, Monday.addDays(3), week);
    // Row 60 is 58 slots after 08:00, which is 22:30: the night appointment and the early one at
    // 06:00 come into the picture.
    h.Grid->SetTopRow(60);
    shoot(QStringLiteral("week-night"));
    h.ShowMonth(Monday, week);
    shoot(QStringLiteral("month"));
}

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstCalendarViews)
#include "tst_calendarviews.moc"
