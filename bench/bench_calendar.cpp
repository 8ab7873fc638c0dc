// The calendar views: the overlap layout and rectangles of a working week of 7 x 150
// heavily overlapping appointments (goal below 10 ms), the layout of one column as it
// grows (no worse than quadratic), and a month view over 6,000 appointments from the
// practice file's rows to the painted grid (goal below 50 ms); the week likewise from
// the rows to the painted grid.
#include "benchmain.h"
#include "calendar/dvobjects.h"
#include "calendar/mvobjects.h"
#include "calendar/timergrid.h"
#include "sharedqueriesfixture.h"

#include <QSqlQuery>
#include <QWidget>
#include <memory>

using namespace Yeno::DateTimeCodec;

namespace {

// Measures the calendar at two depths. Two benchmarks feed generated appointments straight into a
// TDayLayout, timing the arrangement alone; two others go through a database, a view object and
// the painted grid. The generator uses plain arithmetic instead of random numbers, so runs are
// comparable. The database benchmarks share one lazily built Fixture, whose month and day views
// draw on the same grid, so each benchmark switches the other view off first and its own off at
// the end.
const QDate Monday(2026, 12, 14);

// Appointments of 15 to 120 minutes starting every few minutes between 07:00 and 19:00,
// so that many overlap; every 40th runs over midnight into the next day.
QList<TEinzelterminData> appointments(const QDate& first, int days, int perDay)
{
    QList<TEinzelterminData> list;
    int id = 1;
    for (int day = 0; day < days; ++day)
        for (int i = 0; i < perDay; ++i, ++id) {
            TEinzelterminData d;
            d.EinzelterminID = id;
            d.PatientenID = id % 97;
            d.BeginnDatum = FromDate(first.addDays(day));
            // Minutes since midnight, from 420 to 1139. For i = 20 the start is 420 + 740 % 720 =
            // 440, or 07:20, and the length is 15 + 260 % 106 = 63 minutes, so it ends at 08:23.
            // As 37 and 720 share no factor, starts repeat only after 720 appointments.
            const int begin = 7 * 60 + (i * 37) % (12 * 60);
            const int length = 15 + (i * 13) % 106;
            // Times are stored as fractions of a day. The latest possible end is minute 1259, so
            // no regular appointment crosses midnight.
            d.BeginnUhrzeit = begin / 1440.0;
            d.EndDatum = d.BeginnDatum;
            d.EndUhrzeit = (begin + length) / 1440.0;
            // Hits i = 39, 79 and 119 in a day of 150. These run from 23:00 to 01:00, and the end
            // date moves on by one because dates count in days.
            if (i % 40 == 39) {
                d.BeginnUhrzeit = 23.0 / 24;
                d.EndDatum += 1;
                d.EndUhrzeit = 1.0 / 24;
            }
            d.Flag = 1 << (i % 4);
            d.Teilnehmer = QStringLiteral("Patient %1").arg(d.PatientenID);
            list << d;
        }
    return list;
}

void BM_WeekArrangeAndRects(benchmark::State& state)
{
    const QList<TEinzelterminData> week = appointments(Monday, 7, 150);
    TDayLayout layout;
    TGridMetrics m;
    m.ColumnWidth = 140;
    m.ViewHeight = 96 * m.RowHeight;
    m.GridHeight = 900;
    for (auto _ : state) {
        // Setting the columns and adding the appointments is part of the timed pass, followed by
        // Arrange and then LayoutRects.
        layout.SetColumns(FromDate(Monday), 7);
        for (const auto& d : week)
            layout.AddTermin(d);
        layout.Arrange();
        layout.LayoutRects(m);
        // Columns count from 1, so 7 is the last day. front() needs a filled column, which 150
        // appointments a day ensure.
        benchmark::DoNotOptimize(layout.Column(7).front()->Rect);
    }
}
BENCHMARK(BM_WeekArrangeAndRects)->Unit(benchmark::kMillisecond);

void BM_ArrangeColumn(benchmark::State& state)
{
    const QList<TEinzelterminData> day = appointments(Monday, 1, int(state.range(0)));
    TDayLayout layout;
    layout.SetColumns(FromDate(Monday), 1);
    // The column is filled once, outside the loop, so the timing covers only arranging it again.
    for (const auto& d : day)
        layout.AddTermin(d);
    for (auto _ : state)
        layout.ArrangeColumn(1);
    state.SetComplexityN(state.range(0));
}
// The sizes are 50, the powers of two from 64 to 1024, and 1600. Complexity fits a growth curve to
// them using the N set above.
BENCHMARK(BM_ArrangeColumn)->RangeMultiplier(2)->Range(50, 1600)->Complexity()->Unit(benchmark::kMicrosecond);

// The practice file with the appointments, the grid on its panel.
struct Fixture {
    std::unique_ptr<ConnectedModule> Db = std::make_unique<ConnectedModule>();
    // Members are initialized in declaration order: the panel must precede the grid, and the grid
    // must precede the two views that receive it.
    std::unique_ptr<QWidget> Panel = std::make_unique<QWidget>();
    TTimerGrid* Grid = new TTimerGrid(Panel.get());
    TDVObjects* Days = new TDVObjects(Grid, Panel.get());
    TMVObjects* Month = new TMVObjects(Grid, Panel.get());

    Fixture()
    {
        Panel->resize(1400, 900);
        Grid->setGeometry(Panel->rect());
        Days->SetOptions(4, 8);
        Month->SetOptions(4, 8);
        QSqlDatabase db = Db->Module->ADOCYenoDaten().Database();
        QSqlQuery q(db);
        db.transaction();
        q.prepare(
            QStringLiteral("INSERT INTO Einzeltermine (BeginnDatum, BeginnUhrzeit, EndDatum, EndUhrzeit, "
                           "Farbe, Flag, Notiz, Referenziert) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"));
        // 6,000 in December (194 a day), 7 x 150 in the week of 1 March 2027.
        const QList<TEinzelterminData> rows =
            appointments(QDate(2026, 12, 1), 31, 194) + appointments(QDate(2027, 3, 1), 7, 150);
        // The IDs from the generator are not stored. Both lists start at 1 and would collide, so
        // the database assigns its own.
        for (const auto& d : rows) {
            q.addBindValue(d.BeginnDatum);
            q.addBindValue(d.BeginnUhrzeit);
            q.addBindValue(d.EndDatum);
            q.addBindValue(d.EndUhrzeit);
            q.addBindValue(0x80C0FF);
            q.addBindValue(d.Flag);
            q.addBindValue(QStringLiteral("Notiz"));
            q.exec();
        }
        db.commit();
    }

    // The rows touching First .. Last as the calendar window reads them.
    void load(TTimerObjects& view, const QDate& first, const QDate& last)
    {
        QSqlQuery q(Db->Module->ADOCYenoDaten().Database());
        // Must be set before exec; it spares Qt from caching rows that are read once.
        q.setForwardOnly(true);
        // Selects by overlap, not by start date: an appointment that begins on the last day and
        // ends the day after is still included.
        q.prepare(QStringLiteral("SELECT EinzelterminID, PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, "
                                 "EndUhrzeit, Farbe, Flag, Notiz, Referenziert FROM Einzeltermine "
                                 "WHERE EndDatum >= :First AND BeginnDatum <= :Last"));
        q.bindValue(QStringLiteral(":First"), FromDate(first));
        q.bindValue(QStringLiteral(":Last"), FromDate(last));
        q.exec();
        // The same view is loaded again in each pass, so the previous rows have to go first.
        view.ClearData();
        while (q.next()) {
            TEinzelterminData d;
            d.EinzelterminID = q.value(0).toInt();
            d.PatientenID = q.value(1).toInt();
            d.BeginnDatum = q.value(2).toDouble();
            d.BeginnUhrzeit = q.value(3).toDouble();
            d.EndDatum = q.value(4).toDouble();
            d.EndUhrzeit = q.value(5).toDouble();
            d.Farbe = q.value(6).toInt();
            d.Flag = q.value(7).toInt();
            d.Notiz = q.value(8).toString();
            d.Enabled = q.value(9).toInt() == 0;
            view.AddTermin(d);
        }
        view.Arrange();
    }
};

std::unique_ptr<Fixture> gFixture;

Fixture& fixture()
{
    // Built on first use, so a run limited to the layout benchmarks creates no database.
    if (!gFixture)
        gFixture = std::make_unique<Fixture>();
    return *gFixture;
}

void BM_MonthFromRows(benchmark::State& state)
{
    Fixture& f = fixture();
    f.Days->SetView(vsInvalid);
    f.Month->SetDate(QDate(2026, 12, 14));
    f.Month->SetView(vsMonthly);
    f.Month->Resize(f.Panel.get());
    for (auto _ : state) {
        f.load(*f.Month, f.Month->FirstDate(), f.Month->LastDate());
        // grab() paints into a pixmap at once, which brings the painting into the measured time
        // without waiting for the event loop.
        benchmark::DoNotOptimize(f.Grid->viewport()->grab());
    }
    f.Month->SetView(vsInvalid);
}
BENCHMARK(BM_MonthFromRows)->Unit(benchmark::kMillisecond);

void BM_WeekFromRows(benchmark::State& state)
{
    Fixture& f = fixture();
    f.Month->SetView(vsInvalid);
    // A Wednesday inside the inserted week, which begins on Monday, 1 March 2027.
    f.Days->SetDate(QDate(2027, 3, 3));
    f.Days->SetView(vsWeekly);
    f.Days->Resize(f.Panel.get());
    for (auto _ : state) {
        f.load(*f.Days, f.Days->FirstDate(), f.Days->LastDate());
        benchmark::DoNotOptimize(f.Grid->viewport()->grab());
    }
    f.Days->SetView(vsInvalid);
}
BENCHMARK(BM_WeekFromRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Frees the panel and database from the callback, not at static destruction after the
    // application object is gone.
    return RunGuiBenchmarks(argc, argv, [] { gFixture.reset(); });
}
