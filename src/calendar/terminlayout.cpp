/*
 * Places appointments in day columns and computes where they are drawn, hit and dragged. An
 * appointment is held as one copy per shown day it touches; its times become slot rows counted
 * from midnight, overlapping copies are spread over sub-columns, and rows become pixels last. The
 * order therefore matters: SetColumns, AddTermin, Arrange, then LayoutRects, which HitTest relies
 * on. Drag changes just the appointment's own data; Refresh then rebuilds its copies, after which
 * LayoutRects is due again.
 */
#include "calendar/terminlayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Times that a drag step computes by adding slot lengths; a sum that misses 0 or 1.0 by
// rounding alone still counts as the day's edge.
constexpr double Epsilon = 1e-9;

int wholeDays(TDateTime value)
{
    return int(std::floor(value));
}

// An old file may hold an appointment that ends before it begins; it is shown as
// beginning and ending at its begin (one slot), never dropped.
std::pair<TDateTime, TDateTime> effectiveEnd(const TEinzelterminData& d)
{
    const int bd = wholeDays(d.BeginnDatum), ed = wholeDays(d.EndDatum);
    if (ed < bd || (ed == bd && d.EndUhrzeit < d.BeginnUhrzeit))
        return {d.BeginnDatum, d.BeginnUhrzeit};
    return {d.EndDatum, d.EndUhrzeit};
}

// Rows are half-open, so 32..36 and 36..40 only touch and do not overlap.
bool overlaps(const TTerminData& a, const TTerminData& b)
{
    return a.TopRow < b.BottomRow && b.TopRow < a.BottomRow;
}

// The right and bottom edges do not count, while one pixel above the top does: a box from y 36 to
// 54 answers to 35 through 53.
bool within(const QRect& r, const QPoint& p)
{
    return p.x() >= r.left() && p.x() <= r.right() - 1 && p.y() >= r.top() - 1 && p.y() <= r.bottom() - 1;
}

} // namespace

bool TCalendarOptions::ValidRhythmus(int rhythmus)
{
    // Slots of whole minutes that fill the hour.
    return rhythmus >= 1 && rhythmus <= 60 && 60 % rhythmus == 0;
}

// Each value is judged alone: 7 and 9 give the default rhythm 4 with the valid start hour 9.
TCalendarOptions TCalendarOptions::Checked(int rhythmus, int tagesanfang, QString* problem)
{
    TCalendarOptions result;
    QStringList problems;
    if (ValidRhythmus(rhythmus))
        result.Rhythmus = rhythmus;
    else
        problems << QStringLiteral(
                        "Der Rhythmus %1 ist ungültig; der Kalender zeigt Viertelstunden (Rhythmus 4).")
                        .arg(rhythmus);
    if (tagesanfang >= 0 && tagesanfang <= 23)
        result.Tagesanfang = tagesanfang;
    else
        problems << QStringLiteral("Der Tagesanfang %1 ist ungültig; der Kalender beginnt um 8 Uhr.")
                        .arg(tagesanfang);
    if (problem)
        *problem = problems.join(QLatin1Char('\n'));
    return result;
}

TDayLayout::TDayLayout(TCalendarOptions options) : FOptions(options) {}

int TDayLayout::TimeToRow(TDateTime t) const
{
    return int(std::lround(t * SlotsPerDay()));
}

TDateTime TDayLayout::RowToTime(int row) const
{
    return double(row) / SlotsPerDay();
}

std::pair<int, int> TDayLayout::RowsOf(TDateTime begin, TDateTime end) const
{
    int top = TimeToRow(begin), bottom = TimeToRow(end);
    // Both times fell on one border, but a box needs a slot. It goes to the side holding more of
    // the appointment: 09:02 to 09:07 takes rows 36..37, 08:54 to 09:01 takes 35..36 (rhythm 4).
    if (top == bottom) {
        if (end - RowToTime(top) >= RowToTime(top) - begin)
            bottom = top + 1;
        else
            top = bottom - 1;
    }
    return {top, bottom};
}

// The result is not clipped: with day 100 in column 1, days 99 to 101 give 0..2, and callers limit
// it to the shown columns.
std::pair<int, int> TDayLayout::ColumnsOf(const TEinzelterminData& data) const
{
    const int first = wholeDays(data.BeginnDatum) - wholeDays(FFirstDate) + 1;
    return {first, first + wholeDays(effectiveEnd(data).first) - wholeDays(data.BeginnDatum)};
}

// With rhythm 4 and start hour 8, row 2 is slot 32 and row 66 wraps to slot 0. The second modulo
// keeps the fixed rows from giving a negative slot.
int TDayLayout::GridRowToSlot(int row) const
{
    const int n = SlotsPerDay();
    return ((FOptions.Tagesanfang * FOptions.Rhythmus + row - FixedRows) % n + n) % n;
}

int TDayLayout::SlotToGridRow(int slot) const
{
    const int n = SlotsPerDay();
    return ((slot - FOptions.Tagesanfang * FOptions.Rhythmus) % n + n) % n + FixedRows;
}

void TDayLayout::SetColumns(TDateTime firstDate, int count)
{
    FFirstDate = wholeDays(firstDate);
    FColumns.clear();
    FColumns.resize(std::size_t(std::max(0, count)));
}

void TDayLayout::Clear()
{
    for (TColumn& column : FColumns)
        column.clear();
}

std::unique_ptr<TTerminData> TDayLayout::copyFor(const TEinzelterminData& data, int col) const
{
    auto copy = std::make_unique<TTerminData>();
    static_cast<TEinzelterminData&>(*copy) = data;
    const auto [endDay, endTime] = effectiveEnd(data);
    const int day = wholeDays(ColumnDate(col));
    // Monday 22:00 to Wednesday 06:00 becomes 22:00 to 24:00, a full Tuesday and 00:00 to 06:00.
    // Anfang is set first because it is the lower bound for Ende.
    copy->Anfang = std::clamp(day == wholeDays(data.BeginnDatum) ? data.BeginnUhrzeit : 0.0, 0.0, 1.0);
    copy->Ende = std::clamp(day == wholeDays(endDay) ? endTime : 1.0, copy->Anfang, 1.0);
    std::tie(copy->TopRow, copy->BottomRow) = RowsOf(copy->Anfang, copy->Ende);
    copy->Col = col;
    return copy;
}

// Copies are only appended: an id already present gets a second copy, and sub-columns are stale
// until the column is arranged.
void TDayLayout::AddTermin(const TEinzelterminData& data)
{
    const auto [first, last] = ColumnsOf(data);
    for (int col = std::max(first, 1); col <= std::min(last, ColumnCount()); ++col)
        FColumns[std::size_t(col - 1)].push_back(copyFor(data, col));
}

void TDayLayout::Arrange()
{
    for (int col = 1; col <= ColumnCount(); ++col)
        ArrangeColumn(col);
}

void TDayLayout::ArrangeColumn(int col)
{
    if (col < 1 || col > ColumnCount())
        return;
    TColumn& items = FColumns[std::size_t(col - 1)];
    // The chain search below needs ascending top rows. Copies begun on earlier days start at row
    // 0, so putting them first keeps that order.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        const int da = wholeDays(a->BeginnDatum), db = wholeDays(b->BeginnDatum);
        if (da != db)
            return da < db;
        if (a->TopRow != b->TopRow)
            return a->TopRow < b->TopRow;
        if (a->BottomRow != b->BottomRow)
            return a->BottomRow > b->BottomRow;
        return a->PatientenID < b->PatientenID;
    });
    for (auto& item : items) {
        item->SCol = -1;
        item->SColCount = 1;
        item->SColPeriod = 1;
    }
    // Each sub-column is a chain of appointments that do not overlap; touching ones share it.
    int chains = 0;
    // Rows 32..40, 34..36 and 40..44 give two chains: the first and third share sub-column 0, the
    // second gets sub-column 1.
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k]->SCol != -1)
            continue;
        int limit = 0;
        for (std::size_t j = k; j < items.size(); ++j) {
            if (items[j]->SCol == -1 && items[j]->TopRow >= limit) {
                items[j]->SCol = chains;
                limit = items[j]->BottomRow;
            }
        }
        ++chains;
    }
    if (chains < 2)
        return;
    // A box widens to the right up to the nearest chain it overlaps. In that example 32..40 keeps
    // one of two sub-columns, while 40..44 spans both.
    for (auto& item : items) {
        item->SColCount = chains;
        item->SColPeriod = chains - item->SCol;
        for (const auto& other : items) {
            if (other->SCol > item->SCol && overlaps(*item, *other))
                item->SColPeriod = std::min(item->SColPeriod, other->SCol - item->SCol);
        }
    }
}

TTerminData* TDayLayout::Find(int id) const
{
    for (const TColumn& column : FColumns)
        for (const auto& item : column)
            if (item->EinzelterminID == id)
                return item.get();
    return nullptr;
}

TTerminData* TDayLayout::FindInColumn(int id, int col) const
{
    if (col < 1 || col > ColumnCount())
        return nullptr;
    for (const auto& item : Column(col))
        if (item->EinzelterminID == id)
            return item.get();
    return nullptr;
}

// The neighbours keep their narrowed boxes until the column is arranged again.
void TDayLayout::Remove(int id)
{
    for (TColumn& column : FColumns)
        std::erase_if(column, [id](const auto& item) { return item->EinzelterminID == id; });
}

void TDayLayout::RemovePatient(int patientId)
{
    for (TColumn& column : FColumns)
        std::erase_if(column, [patientId](const auto& item) { return item->PatientenID == patientId; });
}

void TDayLayout::SetTeilnehmer(int patientId, const QString& teilnehmer)
{
    for (TColumn& column : FColumns)
        for (auto& item : column)
            if (item->PatientenID == patientId)
                item->Teilnehmer = teilnehmer;
}

// The range a..b has to cover the old columns as well as the new ones, or stale copies stay
// behind. Nothing is arranged here, unlike in Refresh.
void TDayLayout::Replace(const TEinzelterminData& data, int a, int b)
{
    const auto [first, last] = ColumnsOf(data);
    for (int col = std::max(a, 1); col <= std::min(b, ColumnCount()); ++col) {
        TColumn& column = FColumns[std::size_t(col - 1)];
        std::erase_if(column,
                      [&data](const auto& item) { return item->EinzelterminID == data.EinzelterminID; });
        if (col >= first && col <= last)
            column.push_back(copyFor(data, col));
    }
}

TTerminData* TDayLayout::Refresh(const TEinzelterminData& data, int preferredCol)
{
    std::vector<int> touched;
    // The old columns must be noted before Remove, as they need arranging even if the appointment
    // no longer appears there.
    for (int col = 1; col <= ColumnCount(); ++col)
        if (FindInColumn(data.EinzelterminID, col))
            touched.push_back(col);
    Remove(data.EinzelterminID);
    AddTermin(data);
    const auto [first, last] = ColumnsOf(data);
    for (int col = std::max(first, 1); col <= std::min(last, ColumnCount()); ++col)
        touched.push_back(col);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int col : touched)
        ArrangeColumn(col);
    if (TTerminData* copy = FindInColumn(data.EinzelterminID, preferredCol))
        return copy;
    return Find(data.EinzelterminID);
}

void TDayLayout::layoutOne(TTerminData& item, const TGridMetrics& m) const
{
    const int w = m.ColumnWidth;
    const int first = FOptions.Tagesanfang * FOptions.Rhythmus;
    const int left = m.TimeColumnWidth + (item.Col - 1) * m.ColumnWidth + (w / item.SColCount) * item.SCol;
    // Sub-column 1 of 2 in column 1, with both widths 60, runs from 90 to 117. The 3 pixels leave
    // a gap, and max keeps narrow columns from inverting the box.
    const int right = std::max(left, left + w * item.SColPeriod / item.SColCount - 3);
    // With 18-pixel rows, ViewTop 36 and first slot 32, 09:00 to 10:00 runs from 108 to 180.
    const int top = (item.TopRow - first) * m.RowHeight + m.ViewTop;
    const int bottom = (item.BottomRow - first) * m.RowHeight + m.ViewTop;
    item.Rect.setCoords(left, top, right, bottom);
    const auto clip = [&m](const QRect& r, QRect& clipped) {
        const bool visible = !(r.top() > m.GridHeight || r.bottom() < m.Top);
        clipped.setCoords(r.left(), std::max(r.top(), m.Top), r.right(), std::min(r.bottom(), m.GridHeight));
        return visible;
    };
    item.Visible = clip(item.Rect, item.Clipped);
    // In those measures 06:00 lies at -108 and is repeated a day's 1728 pixels lower, at 1620. An
    // appointment from 07:00 to 09:00 has a part in both places.
    item.Wrapped = top < m.ViewTop;
    if (item.Wrapped) {
        item.WrappedRect.setCoords(left, top + m.ViewHeight, right, bottom + m.ViewHeight);
        item.WrappedVisible = clip(item.WrappedRect, item.WrappedClipped);
    } else {
        item.WrappedVisible = false;
    }
}

void TDayLayout::LayoutRects(const TGridMetrics& metrics)
{
    for (TColumn& column : FColumns)
        for (auto& item : column)
            layoutOne(*item, metrics);
}

TTerminData* TDayLayout::HitTest(const QPoint& point) const
{
    for (const TColumn& column : FColumns)
        for (const auto& item : column) {
            if (item->Wrapped && item->WrappedVisible && within(item->WrappedClipped, point))
                return item.get();
            if (item->Visible && within(item->Clipped, point))
                return item.get();
        }
    return nullptr;
}

bool TDayLayout::Drag(TEinzelterminData& data, TMouseActionStates action, int draggedCol, int col, int slot,
                      int rowOffSet) const
{
    const auto [b, e] = RowsOf(data.BeginnUhrzeit, data.EndUhrzeit);
    const auto [first, last] = ColumnsOf(data);
    // Over several days the end time may be earlier in the day than the begin, so the checks that
    // keep at least one slot apply only within one day.
    const bool several = last > first;
    const double s = SlotLength();
    bool changed = false;
    // Shifts a time by whole slots when the result stays within the day.
    const auto shifted = [s](TDateTime t, int slots, double& result) {
        result = t + slots * s;
        if (result < -Epsilon || result > 1.0 + Epsilon)
            return false;
        result = std::clamp(result, 0.0, 1.0);
        return true;
    };
    switch (action) {
    case maSizeBegin: {
        double begin = 0;
        // The time moves by whole slots, not onto the slot border: 09:05 dragged from row 36 to 38
        // becomes 09:35.
        if ((several || slot < e) && slot != b && shifted(data.BeginnUhrzeit, slot - b, begin)) {
            data.BeginnUhrzeit = begin;
            changed = true;
        }
        break;
    }
    case maSizeEnd: {
        // The end is the lower edge of the slot under the mouse: over slot 41 it becomes row 42,
        // 10:30.
        ++slot;
        double end = 0;
        if ((several || b < slot) && slot != e && shifted(data.EndUhrzeit, slot - e, end)) {
            data.EndUhrzeit = end;
            changed = true;
        }
        break;
    }
    default: {
        slot += rowOffSet;
        if (col != draggedCol) {
            // The shift is relative: passing the changed data again with the same two columns
            // would move the days once more.
            data.BeginnDatum += col - draggedCol;
            data.EndDatum += col - draggedCol;
            changed = true;
        }
        double begin = 0, end = 0;
        // Both ends must fit before either is stored, which keeps the duration; a day change above
        // stands even if the time shift is refused.
        if (slot != b && shifted(data.BeginnUhrzeit, slot - b, begin) &&
            shifted(data.EndUhrzeit, slot - b, end)) {
            data.BeginnUhrzeit = begin;
            data.EndUhrzeit = end;
            changed = true;
        }
        break;
    }
    }
    return changed;
}
