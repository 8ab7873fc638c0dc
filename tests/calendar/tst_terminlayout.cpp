// The arithmetic of the day, week and month views as tables.
#include "calendar/monthlayout.h"
#include "calendar/terminlayout.h"

#include <QtTest>

using namespace Yeno::DateTimeCodec;

namespace {

// Splits two ISO texts into the separate date and time fields of the record. Nothing compares the
// two moments, so a test can pass an end that lies before its begin and see how the layouts cope
// with it.
TEinzelterminData appointment(int id, const QString& begin, const QString& end, int patient = 0)
{
    const QDateTime b = QDateTime::fromString(begin, Qt::ISODate);
    const QDateTime e = QDateTime::fromString(end, Qt::ISODate);
    TEinzelterminData d;
    d.EinzelterminID = id;
    d.PatientenID = patient;
    d.BeginnDatum = FromDate(b.date());
    d.BeginnUhrzeit = FromTime(b.time());
    d.EndDatum = FromDate(e.date());
    d.EndUhrzeit = FromTime(e.time());
    return d;
}

// A working week from Monday 14 December 2026.
TDayLayout week(TCalendarOptions options = {})
{
    TDayLayout layout(options);
    // Columns count from 1: Monday the 14th is column 1, Tuesday the 15th column 2 and Friday the
    // 18th column 5. The tests below rely on this when they name a column for a date.
    layout.SetColumns(FromDate(QDate(2026, 12, 14)), 5);
    return layout;
}

// A column of the current test row, for use inside an expression.
template <typename T> T fetched(const char* name)
{
    // qData finds the column by name in the row now running and hands back an untyped pointer. T
    // must therefore be exactly the type given to addColumn; a QString column cannot be read as
    // int.
    return *static_cast<T*>(QTest::qData(name, qMetaTypeId<T>()));
}

// Both ends of a day print as "00:00" here. Where a test must tell the start of a day from its
// end, it has to compare row numbers as well, 0 against 96 in the quarter-hour grid.
QString hhmm(TDateTime t)
{
    return ToTime(t).toString(QStringLiteral("HH:mm"));
}

} // namespace

// Qt Test runs the private slots in the order of declaration and feeds each slot that has a
// partner ending in _data once per row of that partner. Every run builds its own layout, so no
// test depends on what an earlier one added.
class TstTerminLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void options_data();
    void options();
    void gridRows_data();
    void gridRows();
    void rowsOf_data();
    void rowsOf();
    void multiDayCopies();
    void badData();
    void arrange_data();
    void arrange();
    void rectangles();
    void drag_data();
    void drag();
    void dragToOtherColumn();
    void monthOffset_data();
    void monthOffset();
    void monthSums_data();
    void monthSums();
};

// Rhythmus is the number of slots per hour and Tagesanfang the hour of the first row. A refused
// rhythm comes back as 4 and a refused hour as 8. Hours 0 and 23 are the accepted limits, while 24
// is already refused.
void TstTerminLayout::options_data()
{
    QTest::addColumn<int>("rhythmus");
    QTest::addColumn<int>("tagesanfang");
    QTest::addColumn<int>("usedRhythmus");
    QTest::addColumn<int>("usedTagesanfang");
    QTest::addColumn<bool>("problem");
    for (int r : {1, 2, 4, 6, 12})
        QTest::addRow("rhythmus %d", r) << r << 8 << r << 8 << false;
    QTest::newRow("rhythmus 0") << 0 << 8 << 4 << 8 << true;
    QTest::newRow("rhythmus 7") << 7 << 8 << 4 << 8 << true;
    QTest::newRow("negative rhythmus") << -4 << 8 << 4 << 8 << true;
    QTest::newRow("midnight start") << 4 << 0 << 4 << 0 << false;
    QTest::newRow("late start") << 4 << 23 << 4 << 23 << false;
    QTest::newRow("hour 24") << 4 << 24 << 4 << 8 << true;
}

void TstTerminLayout::options()
{
    QFETCH(int, rhythmus);
    QFETCH(int, tagesanfang);
    QString problem;
    const TCalendarOptions used = TCalendarOptions::Checked(rhythmus, tagesanfang, &problem);
    QCOMPARE(used.Rhythmus, fetched<int>("usedRhythmus"));
    QCOMPARE(used.Tagesanfang, fetched<int>("usedTagesanfang"));
    // Only the presence of a message is compared, not its wording: a replaced value must be
    // reported and an accepted pair must leave the text empty.
    QCOMPARE(!problem.isEmpty(), fetched<bool>("problem"));
}

// Grid rows 0 and 1 lie above the slots, so row 2 shows the first hour. With four slots per hour
// from 08:00, row 66 is 64 slots or 16 hours later, which is midnight, and row 97 is the last of
// the 96 slots, 07:45.
void TstTerminLayout::gridRows_data()
{
    QTest::addColumn<int>("rhythmus");
    QTest::addColumn<int>("tagesanfang");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("time");
    QTest::newRow("first row") << 4 << 8 << 2 << "08:00";
    QTest::newRow("last before midnight") << 4 << 8 << 65 << "23:45";
    QTest::newRow("midnight") << 4 << 8 << 66 << "00:00";
    QTest::newRow("last row") << 4 << 8 << 97 << "07:45";
    QTest::newRow("start at midnight") << 4 << 0 << 97 << "23:45";
    QTest::newRow("start at 23") << 4 << 23 << 6 << "00:00";
    QTest::newRow("hourly") << 1 << 8 << 25 << "07:00";
    QTest::newRow("five minutes") << 12 << 8 << 3 << "08:05";
}

void TstTerminLayout::gridRows()
{
    QFETCH(int, rhythmus);
    QFETCH(int, row);
    TDayLayout layout({rhythmus, fetched<int>("tagesanfang")});
    // A slot counts from midnight, whereas a grid row counts from Tagesanfang: with an 08:00 start
    // and quarter hours, row 2 is slot 32. The checks then go back from slot to row and from time
    // to slot, so the conversions must stay exact inverses of each other.
    const int slot = layout.GridRowToSlot(row);
    QCOMPARE(hhmm(layout.RowToTime(slot)), fetched<QString>("time"));
    QCOMPARE(layout.SlotToGridRow(slot), row);
    QCOMPARE(layout.TimeToRow(layout.RowToTime(slot)), slot);
}

// Expected edges in the default grid of 15 minutes. The end goes to the nearer line: 10:20 is 5
// minutes past 10:15 and 10 before 10:30, so the box ends at 10:15. A begin of 10:10 still starts
// at 10:00, and an appointment without length gets one full slot.
void TstTerminLayout::rowsOf_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("bottom");
    QTest::newRow("one hour") << "09:00"
                              << "10:00"
                              << "09:00"
                              << "10:00";
    QTest::newRow("five minutes take a slot") << "10:00"
                                              << "10:05"
                                              << "10:00"
                                              << "10:15";
    QTest::newRow("rounded into one slot") << "10:10"
                                           << "10:14"
                                           << "10:00"
                                           << "10:15";
    QTest::newRow("rounded to the nearer slot") << "10:05"
                                                << "10:20"
                                                << "10:00"
                                                << "10:15";
    QTest::newRow("no length") << "11:00"
                               << "11:00"
                               << "11:00"
                               << "11:15";
    QTest::newRow("before midnight") << "23:58"
                                     << "23:59"
                                     << "23:45"
                                     << "00:00";
}

void TstTerminLayout::rowsOf()
{
    TDayLayout layout;
    const auto t = [](const QString& s) { return FromTime(QTime::fromString(s, QStringLiteral("HH:mm"))); };
    const auto [top, bottom] = layout.RowsOf(t(fetched<QString>("begin")), t(fetched<QString>("end")));
    QCOMPARE(hhmm(layout.RowToTime(top)), fetched<QString>("top"));
    QCOMPARE(hhmm(layout.RowToTime(bottom)), fetched<QString>("bottom"));
    // The texts alone cannot show that a box has height. For 23:58 to 23:59 the top is slot 95 and
    // the bottom prints as 00:00; only this check proves that the bottom is 96 and not 0.
    QCOMPARE(bottom - top >= 1, true);
}

// An appointment over several days is held as one copy per shown column, each cut to its own day.
// Monday's copy runs to midnight, Tuesday's covers the whole day and Wednesday's stops at 09:00;
// Thursday and Friday get none.
void TstTerminLayout::multiDayCopies()
{
    TDayLayout layout = week();
    // Monday 16:00 to Wednesday 09:00: three columns.
    layout.AddTermin(appointment(1, "2026-12-14T16:00:00", "2026-12-16T09:00:00"));
    // Sixty days, begun before the week: every column whole.
    layout.AddTermin(appointment(2, "2026-11-20T10:00:00", "2027-01-19T10:00:00"));
    layout.Arrange();
    const QList<QStringList> expected{{"16:00-00:00", "00:00-00:00", "00:00-09:00", "", ""}};
    for (int col = 1; col <= 5; ++col) {
        const TTerminData* first = layout.FindInColumn(1, col);
        const TTerminData* long_ = layout.FindInColumn(2, col);
        QVERIFY(long_);
        // A whole day spans slots 0 to 96, the bottom being the line after the last slot. Both
        // limits would read as 00:00 in text, hence the comparison by row.
        QCOMPARE(long_->TopRow, 0);
        QCOMPARE(long_->BottomRow, 96);
        const QString shown = first ? hhmm(first->Anfang) + "-" + hhmm(first->Ende) : QString();
        QCOMPARE(shown, expected[0][col - 1]);
        if (first)
            QCOMPARE(first->Col, col);
    }
    // Nothing outside the shown columns.
    layout.AddTermin(appointment(3, "2026-12-21T10:00:00", "2026-12-21T11:00:00"));
    // Monday the 21st is outside the five columns, so no copy is made and the search by id finds
    // nothing, even though AddTermin accepted the call.
    QVERIFY(!layout.Find(3));
}

void TstTerminLayout::badData()
{
    TDayLayout layout = week();
    // Ends before it begins: one slot at its begin, in its begin's column only.
    layout.AddTermin(appointment(1, "2026-12-15T10:00:00", "2026-12-14T09:00:00"));
    layout.AddTermin(appointment(2, "2026-12-16T10:00:00", "2026-12-16T09:00:00"));
    layout.Arrange();
    for (int id : {1, 2}) {
        const TTerminData* copy = layout.Find(id);
        QVERIFY(copy);
        QCOMPARE(copy->BottomRow - copy->TopRow, 1);
        // 10:00 is slot 10 * 4 = 40 counted from midnight. Both faulty records keep their begin
        // and ignore the end, whether that lies on the day before or only an hour earlier.
        QCOMPARE(copy->TopRow, 40);
    }
    QCOMPARE(layout.Find(1)->Col, 2);
}

void TstTerminLayout::arrange_data()
{
    // Appointments of one day as "HH:mm-HH:mm"; expected "SCol/SColCount/SColPeriod" per
    // appointment in the given order.
    QTest::addColumn<QStringList>("periods");
    // SCol is the sub-column counted from 0, SColCount the number of sub-columns in the whole
    // chain of overlaps, and SColPeriod how many of them the box covers.
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("alone") << QStringList{"09:00-10:00"} << QStringList{"0/1/1"};
    // The second overlaps both others, which ties all three into one chain. The third begins at
    // 10:00, just when the first ends, and so can reuse sub-column 0: two sub-columns are enough.
    QTest::newRow("three overlapping")
        << QStringList{"09:00-10:00", "09:30-10:30", "10:00-11:00"} << QStringList{"0/2/1", "1/2/1", "0/2/1"};
    QTest::newRow("touching share a chain")
        << QStringList{"09:00-10:00", "10:00-11:00", "11:00-12:00"} << QStringList{"0/1/1", "0/1/1", "0/1/1"};
    // Places go by begin and not by the order of adding: the appointment from 09:00 was added
    // second but gets sub-column 0, and the two short ones share sub-column 1 because they do not
    // overlap.
    QTest::newRow("longer first") << QStringList{"09:30-10:00", "09:00-12:00", "11:00-11:30"}
                                  << QStringList{"1/2/1", "0/2/1", "1/2/1"};
    // Three begin at 09:00 and are placed longest first. By 11:00 sub-columns 1 and 2 are both
    // free again, so the fourth takes sub-column 1 and widens over sub-column 2, giving "1/3/2".
    QTest::newRow("spans free columns to the right")
        << QStringList{"09:00-12:00", "09:00-10:00", "09:00-09:30", "11:00-12:00"}
        << QStringList{"0/3/1", "1/3/1", "2/3/1", "1/3/2"};
    // Forty equal periods have no natural order, so "*" leaves the sub-column open. The test
    // instead counts the distinct sub-columns, which must be forty.
    QStringList forty, fortyExpected;
    for (int i = 0; i < 40; ++i) {
        forty << QStringLiteral("10:00-11:00");
        fortyExpected << QStringLiteral("*/40/1");
    }
    QTest::newRow("forty in one hour") << forty << fortyExpected;
}

void TstTerminLayout::arrange()
{
    QFETCH(QStringList, periods);
    QFETCH(QStringList, expected);
    TDayLayout layout = week();
    for (int i = 0; i < periods.size(); ++i) {
        const QStringList p = periods[i].split('-');
        layout.AddTermin(appointment(i + 1, "2026-12-15T" + p[0] + ":00", "2026-12-15T" + p[1] + ":00"));
    }
    layout.Arrange();
    QSet<int> sCols;
    for (int i = 0; i < periods.size(); ++i) {
        const TTerminData* d = layout.Find(i + 1);
        QVERIFY(d);
        const QStringList want = expected[i].split('/');
        if (want[0] != "*")
            QCOMPARE(d->SCol, want[0].toInt());
        QCOMPARE(d->SColCount, want[1].toInt());
        QCOMPARE(d->SColPeriod, want[2].toInt());
        sCols.insert(d->SCol);
    }
    // Overlapping appointments never share a sub-column.
    if (expected[0].startsWith('*'))
        QCOMPARE(sCols.size(), periods.size());
    // Rectangles stay well-formed however narrow the sub-columns become.
    TGridMetrics m;
    m.ViewHeight = 96 * m.RowHeight;
    m.GridHeight = 600;
    // QRect keeps its right edge inclusive, so right() >= left() means a width of at least one
    // pixel. With forty sub-columns in a day, subtracting a fixed gap could otherwise turn a box
    // inside out.
    layout.LayoutRects(m);
    for (int i = 0; i < periods.size(); ++i)
        QVERIFY(layout.Find(i + 1)->Rect.right() >= layout.Find(i + 1)->Rect.left());
}

void TstTerminLayout::rectangles()
{
    TDayLayout layout = week();
    layout.AddTermin(appointment(1, "2026-12-15T09:00:00", "2026-12-15T10:00:00"));
    layout.AddTermin(appointment(2, "2026-12-15T09:30:00", "2026-12-15T10:30:00"));
    layout.AddTermin(appointment(3, "2026-12-16T06:00:00", "2026-12-16T07:00:00"));
    layout.Arrange();
    TGridMetrics m;
    // With these sizes column 2 starts at x = 60 + 100 = 160. The header takes two rows of 18
    // pixels, so the slots start at y = 36, and 09:00 lies four slots below 08:00 at 36 + 4 * 18 =
    // 108.
    m.TimeColumnWidth = 60;
    m.ColumnWidth = 100;
    m.RowHeight = 18;
    m.Top = 36;
    m.ViewTop = 36;
    m.ViewHeight = 96 * 18;
    m.GridHeight = 96 * 18 + 36;
    layout.LayoutRects(m);
    const TTerminData* first = layout.Find(1);
    // The two overlapping boxes share the column's 100 pixels, 50 each. A box's right edge lies 47
    // pixels from its left one, which leaves a gap before the neighbour that starts at 160 + 50.
    QCOMPARE(first->Rect, QRect(QPoint(160, 36 + 4 * 18), QPoint(160 + 47, 36 + 8 * 18)));
    const TTerminData* second = layout.Find(2);
    QCOMPARE(second->Rect.left(), 160 + 50);
    QCOMPARE(second->Rect.right(), 160 + 50 + 47);
    // 06:00 lies before the day's first hour: drawn in the after-midnight part (grid row 90).
    const TTerminData* early = layout.Find(3);
    QVERIFY(early->Wrapped);
    QVERIFY(!early->Visible);
    QVERIFY(early->WrappedVisible);
    QCOMPARE(early->WrappedRect.top(), 90 * 18);
    // The hit test has to look at the wrapped rectangle too, since this appointment is visible
    // only there. Slot 24 comes 88 slots after 08:00 in the wrapped order, plus two header rows:
    // 90.
    QCOMPARE(layout.HitTest(QPoint(270, 90 * 18 + 5)), early);
    QCOMPARE(layout.HitTest(QPoint(165, 36 + 4 * 18 + 1)), first);
    // The second box covers 09:30 to 10:30, that is slot rows 6 to 10 below the header. Row 9 hits
    // it, and row 11 in the same sub-column is empty and gives null.
    QCOMPARE(layout.HitTest(QPoint(160 + 50 + 1, 36 + 9 * 18)), second);
    QCOMPARE(layout.HitTest(QPoint(160 + 50 + 1, 36 + 11 * 18)), nullptr);

    // Scrolled by five rows: boxes move up, one scrolled above the first slot row is clipped.
    m.ViewTop = 36 - 5 * 18;
    // The view now starts at y = 36 - 90 = -54. The first box moves to -54 + 72 = 18, under the
    // header, and is clipped at 36; the early one lands at 1620 - 90 = 1530, far below the height
    // of 400. The pointers fetched earlier are read again, so laying out must update the copies in
    // place.
    m.GridHeight = 400;
    layout.LayoutRects(m);
    QCOMPARE(first->Rect.top(), 36 - 18);
    QVERIFY(first->Visible);
    QCOMPARE(first->Clipped.top(), 36);
    QCOMPARE(early->WrappedVisible, false);
}

// The mouse slot plus rowOffSet gives the new first slot of a move: 10:00 with an offset of -2
// means 09:30. Where "changed" is false, the record must keep its old times.
void TstTerminLayout::drag_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("mouseSlot");
    QTest::addColumn<int>("rowOffSet");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("newBegin");
    QTest::addColumn<QString>("newEnd");
    QTest::newRow("move down") << int(maLocate) << "09:00"
                               << "10:00"
                               << "09:30" << 0 << true << "09:30"
                               << "10:30";
    QTest::newRow("move keeps the grab offset") << int(maLocate) << "09:00"
                                                << "10:00"
                                                << "10:00" << -2 << true << "09:30"
                                                << "10:30";
    // A move shifts by whole slots and keeps the minutes inside the slot. From the 09:00 slot to
    // the 11:00 slot is two hours, so 09:07 becomes 11:07 and not 11:00.
    QTest::newRow("move keeps odd minutes") << int(maLocate) << "09:07"
                                            << "09:52"
                                            << "11:00" << 0 << true << "11:07"
                                            << "11:52";
    QTest::newRow("move without change") << int(maLocate) << "09:00"
                                         << "10:00"
                                         << "09:00" << 0 << false << "09:00"
                                         << "10:00";
    // Moved to 23:00 this would end at 00:30 on the next day, so the move is refused as a whole.
    // The next row ends exactly at midnight and is still allowed.
    QTest::newRow("move past the day's end") << int(maLocate) << "22:00"
                                             << "23:30"
                                             << "23:00" << 0 << false << "22:00"
                                             << "23:30";
    QTest::newRow("move to the day's end") << int(maLocate) << "22:00"
                                           << "23:00"
                                           << "23:00" << 0 << true << "23:00"
                                           << "00:00";
    // Sizing the end includes the slot under the mouse: at 10:30 the new end is that slot's lower
    // edge, 10:45. Hence the mouse on the first slot, 09:00, still leaves a box of one slot up to
    // 09:15.
    QTest::newRow("grow at the end") << int(maSizeEnd) << "09:00"
                                     << "10:00"
                                     << "10:30" << 0 << true << "09:00"
                                     << "10:45";
    QTest::newRow("end not above the begin") << int(maSizeEnd) << "09:00"
                                             << "10:00"
                                             << "08:00" << 0 << false << "09:00"
                                             << "10:00";
    QTest::newRow("end shrinks to one slot") << int(maSizeEnd) << "09:00"
                                             << "10:00"
                                             << "09:00" << 0 << true << "09:00"
                                             << "09:15";
    QTest::newRow("begin earlier") << int(maSizeBegin) << "09:00"
                                   << "10:00"
                                   << "08:00" << 0 << true << "08:00"
                                   << "10:00";
    // The begin goes to the upper edge of the slot under the mouse. At 10:00 it would meet the end
    // and leave no length, so nothing changes.
    QTest::newRow("begin not past the end") << int(maSizeBegin) << "09:00"
                                            << "10:00"
                                            << "10:00" << 0 << false << "09:00"
                                            << "10:00";
}

void TstTerminLayout::drag()
{
    // The appointment is never added to the layout: Drag works on the record it is given and needs
    // only the columns and the grid.
    TDayLayout layout = week();
    TEinzelterminData d = appointment(1, "2026-12-15T" + fetched<QString>("begin") + ":00",
                                      "2026-12-15T" + fetched<QString>("end") + ":00");
    const int slot = layout.TimeToRow(FromTime(QTime::fromString(fetched<QString>("mouseSlot"), "HH:mm")));
    const bool changed =
        layout.Drag(d, TMouseActionStates(fetched<int>("action")), 2, 2, slot, fetched<int>("rowOffSet"));
    QCOMPARE(changed, fetched<bool>("changed"));
    QCOMPARE(hhmm(d.BeginnUhrzeit), fetched<QString>("newBegin"));
    QCOMPARE(hhmm(d.EndUhrzeit), fetched<QString>("newEnd"));
    // Times are fractions of a day. An end at midnight may be stored as 1.0, but no drag may push
    // a time outside the day, as the date would then no longer fit it.
    QVERIFY(d.BeginnUhrzeit >= 0 && d.EndUhrzeit <= 1.0);
    QCOMPARE(ToDate(d.BeginnDatum), QDate(2026, 12, 15));
}

void TstTerminLayout::dragToOtherColumn()
{
    TDayLayout layout = week();
    const TEinzelterminData original = appointment(1, "2026-12-14T16:00:00", "2026-12-16T09:00:00");
    layout.AddTermin(original);
    layout.Arrange();
    // Grabbed on Tuesday at 12:00 (the appointment began at 16:00 on Monday), dropped on
    // Wednesday at 12:00: one day later, the same times.
    TEinzelterminData d = original;
    // 16:00 is slot 64 and the grab at 12:00 slot 48, so the offset is 16. Dropped on slot 48
    // again, the begin is 48 + 16 = 64, still 16:00, and only the step from column 2 to 3 moves
    // the dates.
    const int offset = layout.TimeToRow(original.BeginnUhrzeit) - 48;
    QVERIFY(layout.Drag(d, maLocate, 2, 3, 48, offset));
    QCOMPARE(ToDate(d.BeginnDatum), QDate(2026, 12, 15));
    QCOMPARE(ToDate(d.EndDatum), QDate(2026, 12, 17));
    QCOMPARE(hhmm(d.BeginnUhrzeit), QStringLiteral("16:00"));
    // Refresh replaces all copies of this id by those of the changed record and returns the one in
    // the column asked for. The appointment now covers Tuesday to Thursday, so column 1 is empty
    // and column 4 is filled.
    TTerminData* copy = layout.Refresh(d, 3);
    QVERIFY(copy);
    QCOMPARE(copy->Col, 3);
    QVERIFY(!layout.FindInColumn(1, 1));
    QVERIFY(layout.FindInColumn(1, 4));
    // The layout drops the old copies; the remaining ones are sorted into their columns.
    layout.Remove(1);
    QVERIFY(!layout.Find(1));
}

// The offset is 1 minus the column of the first day, with Monday as column 0: a month that starts
// on Sunday gives 1 - 6 = -5. Only the month counts, which is why some rows use a day in its
// middle or at its end.
void TstTerminLayout::monthOffset_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("firstColumn");
    QTest::newRow("starts on a Sunday") << QDate(2026, 2, 10) << -5 << 6;
    QTest::newRow("starts on a Monday") << QDate(2026, 6, 30) << 1 << 0;
    QTest::newRow("starts on a Tuesday") << QDate(2026, 12, 1) << 0 << 1;
    QTest::newRow("starts on a Saturday") << QDate(2026, 8, 15) << -4 << 5;
}

void TstTerminLayout::monthOffset()
{
    QFETCH(QDate, date);
    TMonthLayout month;
    month.SetDate(date);
    QCOMPARE(month.MonthOffSet(), fetched<int>("offset"));
    QCOMPARE(month.DateDay(), date.day());
    const int firstColumn = fetched<int>("firstColumn");
    // Row 2 is the first week. The cell before the 1st gives 0, the mark for a cell without a day
    // in this month.
    QCOMPARE(month.DayAt(firstColumn, 2), 1);
    if (firstColumn > 0)
        QCOMPARE(month.DayAt(firstColumn - 1, 2), 0);
    const int last = date.daysInMonth();
    // ColumnOf and RowOf must be the inverse of DayAt. August 2026 needs all six week rows: it
    // starts in column 5, so the 31st is cell 35 counted from 0 and falls in row 7, the last one
    // allowed.
    QCOMPARE(month.DayAt(month.ColumnOf(last), month.RowOf(last)), last);
    QVERIFY(month.RowOf(last) <= 7);
}

void TstTerminLayout::monthSums_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QStringList>("appointments");
    QTest::addColumn<QStringList>("sums");
    // One appointment is tested from both sides of the month's end. January gets 14 hours on the
    // 30th and 24 on the 31st, February 24 on the 1st and 12 on the 2nd; neither may show the
    // other's share.
    const QStringList overMonthEnd{"2026-01-30T10:00:00/2026-02-02T12:00:00"};
    QTest::newRow("February") << QDate(2026, 2, 1) << overMonthEnd << QStringList{"1=24:00", "2=12:00"};
    QTest::newRow("January") << QDate(2026, 1, 1) << overMonthEnd << QStringList{"30=14:00", "31=24:00"};
    QTest::newRow("added up") << QDate(2026, 1, 1)
                              << QStringList{"2026-01-05T09:00:00/2026-01-05T09:45:00",
                                             "2026-01-05T10:00:00/2026-01-05T10:20:00"}
                              << QStringList{"5=01:05"};
    QTest::newRow("ends before it begins")
        << QDate(2026, 1, 1) << QStringList{"2026-01-05T09:00:00/2026-01-04T08:00:00"} << QStringList{};
}

void TstTerminLayout::monthSums()
{
    TMonthLayout month;
    month.SetDate(fetched<QDate>("month"));
    for (const QString& a : fetched<QStringList>("appointments")) {
        const QStringList p = a.split('/');
        // Each appointment gets the same id 1, so the sums must add up whatever comes in and not
        // replace an earlier entry: 45 and 20 minutes make 01:05.
        month.AddTermin(appointment(1, p[0], p[1]));
    }
    QMap<int, QString> expected;
    for (const QString& s : fetched<QStringList>("sums"))
        expected.insert(s.section('=', 0, 0).toInt(), s.section('=', 1));
    for (int row = 2; row < 8; ++row)
        for (int col = 0; col < 7; ++col) {
            // Every cell is visited, including those outside the month. There the day is 0, for
            // which nothing is expected, so a sum landing in such a cell makes the test fail.
            const int day = month.DayAt(col, row);
            const double sum = month.Sum(col, row);
            QCOMPARE(sum > 0 ? TMonthLayout::SumText(sum) : QString(), expected.value(day));
        }
}

QTEST_MAIN(TstTerminLayout)
#include "tst_terminlayout.moc"
