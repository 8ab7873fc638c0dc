/*
 * Shows appointments in the daily and weekly views of a timer grid and lets the mouse select, move
 * and resize them. FLayout holds the appointments by day column and computes their rectangles;
 * painting, hit tests and hover first recompute these from the grid's current sizes and scroll
 * position. Hover decides in FAction what a press would do, MouseDown selects and takes the grip,
 * drag changes a copy of the data, and MouseUp reports a change once through OnDragged. Selection
 * and drag point into the layout and must be dropped or looked up again when it changes.
 */
#include "calendar/dvobjects.h"

#include "data/sharedqueries.h"
#include "platform/clock.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

using namespace Yeno::DateTimeCodec;

namespace {

constexpr int kHintNoteLimit = 400; // characters of a note in the tool tip

const QColor ButtonFace(240, 240, 240);
const QColor Grey(128, 128, 128);

// Red sits in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128 and blue
// 255. Bits above the third byte are ignored.
QColor colorOf(int farbe)
{
    return QColor(farbe & 0xFF, (farbe >> 8) & 0xFF, (farbe >> 16) & 0xFF);
}

// The flag bits that have a glyph, in drawing order.
constexpr std::array<int, 3> GlyphBits{1, 2, 4};

bool near(int y, int edge)
{
    return std::abs(y - edge) < 2;
}

// Right and bottom count as the first pixel past the box, as in drawBox, while the pixel row above
// the top still counts. A rectangle with left 10, top 20, right 50 and bottom 40 holds x from 10
// to 49 and y from 19 to 39.
bool inside(const QRect& r, const QPoint& p)
{
    return p.x() >= r.left() && p.x() <= r.right() - 1 && p.y() >= r.top() - 1 && p.y() <= r.bottom() - 1;
}

} // namespace

TDVObjects::TDVObjects(TTimerGrid* grid, QObject* owner) : TTimerObjects(grid, owner)
{
    setObjectName(QStringLiteral("DVObjects"));
}

TDVObjects::~TDVObjects()
{
    if (FTimerGrid && FTimerGrid->AttachedView == this)
        Detach();
    ClearData();
}

bool TDVObjects::Accepts(TTermineStates view) const
{
    return view == vsInvalid || view == vsDaily || view == vsWorkingWeekly || view == vsWeekly;
}

// The order matters: FLayout needs the options before it is asked for the slots per day, and
// ApplyScale sizes the rows, so it runs after they exist. The first SetColumns call fixes the
// number of columns that SetupDates reads back; SetupDates then moves a week view to its Monday.
void TDVObjects::SetupGrid()
{
    ReadOptions();
    ReadScale();
    FLayout.SetOptions(FOptions);
    const int days = FView == vsDaily ? 1 : FView == vsWorkingWeekly ? 5 : 7;
    TTimerGrid& grid = *FTimerGrid;
    grid.SetColCount(days + 1);
    grid.SetRowCount(FLayout.SlotsPerDay() + TDayLayout::FixedRows);
    grid.SetFixedCols(1);
    grid.SetFixedRows(TDayLayout::FixedRows);
    grid.SetVerticalScrollBar(true);
    grid.ResetSizes();
    ApplyScale();
    if (!FDate.isValid())
        FDate = Yeno::Clock::Today();
    FLayout.SetColumns(FromDate(FDate), days);
    SetupDates();
    grid.SetTopRow(TDayLayout::FixedRows);
}

void TDVObjects::SetupDates()
{
    if (FView == vsInvalid || !FTimerGrid)
        return;
    const int days = FLayout.ColumnCount();
    const QDate first = FView == vsDaily ? FDate : FDate.addDays(1 - FDate.dayOfWeek());
    FChangedData = nullptr;
    FDragValue.reset();
    SetSelectedData(nullptr);
    FLayout.SetColumns(FromDate(first), days);
    for (int col = 1; col <= days; ++col)
        FTimerGrid->SetCell(col, 0, QLocale().toString(first.addDays(col - 1), QLocale::ShortFormat));
}

// A day within the columns shown keeps the appointments and only repaints, so that the new day
// gets its highlight. In a week view, going from Tuesday to Thursday of the same week does that; a
// day of another week empties the layout, and with it the selection.
void TDVObjects::SetDate(const QDate& date)
{
    if (date == FDate)
        return;
    FDate = date;
    if (FView == vsInvalid)
        return;
    // Another week (or day) shows other columns; the window loads their appointments.
    const QDate first = FView == vsDaily ? date : date.addDays(1 - date.dayOfWeek());
    if (FromDate(first) != FLayout.FirstDate()) {
        ClearData();
        SetupDates();
    }
    FTimerGrid->viewport()->update();
}

QDate TDVObjects::FirstDate() const
{
    return ToDate(FLayout.FirstDate());
}

QDate TDVObjects::LastDate() const
{
    return ToDate(FLayout.LastDate());
}

void TDVObjects::AddTermin(const TEinzelterminData& data)
{
    FLayout.AddTermin(data);
}

void TDVObjects::Arrange()
{
    FLayout.Arrange();
}

void TDVObjects::CellText(int col, int row, QString& text) const
{
    text = FTimerGrid ? FTimerGrid->Cell(col, row) : QString();
}

// Pointers into the layout are cleared before OnChange runs, so a handler already finds nothing
// selected. OnChange is called only when something was selected.
void TDVObjects::ClearData()
{
    FLayout.Clear();
    FChangedData = nullptr;
    FDragValue.reset();
    if (FSelectedData) {
        FSelectedData = nullptr;
        if (OnChange)
            OnChange();
    }
}

// Compares pointers, not IDs: another copy of the same appointment counts as a change and calls
// OnChange, after the field is set.
void TDVObjects::SetSelectedData(TTerminData* data)
{
    if (data == FSelectedData)
        return;
    FSelectedData = data;
    if (FTimerGrid)
        FTimerGrid->viewport()->update();
    if (OnChange)
        OnChange();
}

void TDVObjects::SetClipped(int id, bool cut)
{
    FClippedID = id;
    FDataCut = cut;
    if (FTimerGrid)
        FTimerGrid->viewport()->update();
}

void TDVObjects::SetShowSelection(bool show)
{
    FShowSelection = show;
    if (FTimerGrid)
        FTimerGrid->viewport()->update();
}

TTerminData* TDVObjects::HitData(const QPoint& point)
{
    if (!FTimerGrid || FView == vsInvalid)
        return nullptr;
    FLayout.LayoutRects(metrics());
    return FLayout.HitTest(point);
}

void TDVObjects::RemoveTermin(int id)
{
    if (FSelectedData && FSelectedData->EinzelterminID == id)
        SetSelectedData(nullptr);
    if (FChangedData && FChangedData->EinzelterminID == id) {
        FChangedData = nullptr;
        FDragValue.reset();
    }
    FLayout.Remove(id);
}

void TDVObjects::RemovePatient(int patientId)
{
    if (FSelectedData && FSelectedData->PatientenID == patientId)
        SetSelectedData(nullptr);
    if (FChangedData && FChangedData->PatientenID == patientId) {
        FChangedData = nullptr;
        FDragValue.reset();
    }
    FLayout.RemovePatient(patientId);
}

void TDVObjects::SetTeilnehmer(int patientId, const QString& nachname, const QString& vorname)
{
    FLayout.SetTeilnehmer(patientId, PatientDisplayName(nachname, vorname));
}

// The items are exchanged, so the selection is remembered by its column and looked up again by ID,
// first in that column, then anywhere. FSelectedData is set directly rather than through
// SetSelectedData: OnChange stays silent when the appointment is found again and is called only
// when the selection is lost. Column 0 stands for not selected, as day columns begin at 1.
void TDVObjects::ReplaceTermin(const TEinzelterminData& data, int a, int b)
{
    const int selectedCol =
        FSelectedData && FSelectedData->EinzelterminID == data.EinzelterminID ? FSelectedData->Col : 0;
    if (selectedCol)
        FSelectedData = nullptr;
    if (FChangedData && FChangedData->EinzelterminID == data.EinzelterminID)
        FChangedData = nullptr;
    FLayout.Replace(data, a, b);
    if (selectedCol) {
        TTerminData* copy = FLayout.FindInColumn(data.EinzelterminID, selectedCol);
        FSelectedData = copy ? copy : FLayout.Find(data.EinzelterminID);
        if (!FSelectedData && OnChange)
            OnChange();
    }
}

void TDVObjects::Resize(const QWidget* panel)
{
    if (!FTimerGrid || !panel || FView == vsInvalid)
        return;
    // A panel of 800 with a time column of 75 gives (800 - 25 - 75) / 7 = 100 per day in a week;
    // what the division leaves over stays unused. A panel too narrow ends up with 0, never a
    // negative width.
    int width = (panel->width() - 25 - FTimerGrid->ColWidth(0)) / std::max(1, FLayout.ColumnCount());
    if (width < 1)
        width = 0;
    for (int col = 1; col <= FLayout.ColumnCount(); ++col)
        FTimerGrid->SetColWidth(col, width);
}

// Needs the row count set. The fixed rows get the same height as the slots; metrics and pixelLimit
// rely on it, as they multiply the height of one row.
void TDVObjects::ApplyScale()
{
    TTimerGrid& grid = *FTimerGrid;
    const int rowHeight = Scaled(TTimerGrid::DefaultRowHeight);
    for (int row = 0; row < grid.RowCount(); ++row)
        grid.SetRowHeight(row, rowHeight);
    grid.SetColWidth(0, Scaled(TTimerGrid::DefaultColWidth));
    FTop = TDayLayout::FixedRows * rowHeight;
    FViewHeight = FLayout.SlotsPerDay() * rowHeight;
}

TGridMetrics TDVObjects::metrics() const
{
    TGridMetrics m;
    const int h = FTimerGrid->RowHeight(TDayLayout::FixedRows);
    m.TimeColumnWidth = FTimerGrid->ColWidth(0);
    m.ColumnWidth = FTimerGrid->ColWidth(1);
    m.RowHeight = h;
    m.Top = FTop;
    // Top of the first slot row as if nothing were clipped: unscrolled it equals FTop, and each
    // row scrolled away lifts it by one row height. With FTop 40, rows of 20 and three rows
    // scrolled away, it is 40 - 60 = -20.
    m.ViewTop = (TDayLayout::FixedRows - FTimerGrid->TopRow()) * h + FTop;
    m.ViewHeight = FViewHeight;
    m.GridHeight = FTimerGrid->GridHeight();
    return m;
}

// The y just below the last row at the current scroll position: with 98 rows of 20 pixels and 10
// of them scrolled away, (98 - 10) * 20 = 1760. Hover takes no end edge past it.
int TDVObjects::pixelLimit() const
{
    return (FTimerGrid->RowCount() + TDayLayout::FixedRows - FTimerGrid->TopRow()) *
           FTimerGrid->RowHeight(TDayLayout::FixedRows);
}

QString TDVObjects::headerText(int col, int level) const
{
    const QDate day = ToDate(FLayout.ColumnDate(col));
    switch (level) {
    case 0:
        return QLocale().dayName(day.dayOfWeek(),
                                 FView == vsDaily ? QLocale::LongFormat : QLocale::ShortFormat) +
               QStringLiteral(", ") + FTimerGrid->Cell(col, 0);
    case 1:
        return QLocale().dayName(day.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') +
               day.toString(QStringLiteral("d.M."));
    case 2:
        return day.toString(QStringLiteral("d.M."));
    default:
        return day.toString(QStringLiteral("d"));
    }
}

void TDVObjects::DrawCell(QPainter& painter, int col, int row, const QRect& rect)
{
    const int rhythmus = FOptions.Rhythmus;
    if (col == 0) {
        painter.fillRect(rect, ButtonFace);
        if (row >= TDayLayout::FixedRows) {
            // The large hour digits are taller than a slot row: the row below the hour's
            // first draws their lower part.
            const int below = (row - 2) % rhythmus;
            if (below == 0 || (below == 1 && rhythmus > 1)) {
                // Rhythmus is the number of slot rows per hour. With 4 and a Tagesanfang of 8, row
                // 2 gives hour 8 and row 6 hour 9; row 70 gives (17 + 8) % 24 = 1, past midnight.
                const int hour = ((row - 2) / rhythmus + FOptions.Tagesanfang) % 24;
                // Both rows build the same rectangle two rows high: the second shifts its own up
                // by one row, so the halves of the digits meet.
                const QRect hourRect =
                    rect.translated(0, -below * rect.height()).adjusted(0, 0, 0, rect.height());
                painter.setPen(Qt::black);
                painter.setFont(ScaledFont(QStringLiteral("Bookman Old Style"), 14, true));
                painter.drawText(hourRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                                 QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
                painter.setFont(ScaledFont(QStringLiteral("Bookman Old Style"), 8, false));
                painter.drawText(QRect(hourRect.center().x() + 2, hourRect.top() + 2, hourRect.width() / 2,
                                       hourRect.height()),
                                 Qt::AlignLeft | Qt::AlignTop, QStringLiteral("00"));
            }
            painter.setPen(Grey);
            painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
            // The last slot row of an hour gets the full line; with a Rhythmus of 4 that is row 5,
            // as (5 - 1) % 4 = 0. Other rows get only the right half.
            if ((row - 1) % rhythmus == 0)
                painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
            else
                painter.drawLine(rect.center().x(), rect.bottom(), rect.right(), rect.bottom());
        }
        return;
    }
    if (row == 0) {
        painter.fillRect(rect, ButtonFace);
        painter.setPen(Qt::black);
        painter.setFont(ScaledFont(QStringLiteral("Tahoma"), 8, false));
        // Narrow columns show as much of the day as fits in every column alike, the date
        // before the weekday.
        const QFontMetrics metrics(painter.font());
        int level = 0;
        // Level 3 is taken without measuring, as there is no further form to fall back to. One
        // column that does not fit moves all of them on, so the headers share one form.
        while (level < 3) {
            bool fits = true;
            for (int c = 1; c <= FLayout.ColumnCount() && fits; ++c)
                fits = metrics.horizontalAdvance(headerText(c, level)) <= FTimerGrid->ColWidth(c) - 4;
            if (fits)
                break;
            ++level;
        }
        painter.drawText(rect, Qt::AlignCenter, headerText(col, level));
        painter.setPen(Qt::white);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(Grey);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        return;
    }
    if (row == 1) {
        painter.fillRect(rect, QColor(128, 128, 255));
        return;
    }
    QColor fill;
    if (FShowSelection && FTimerGrid->Selection() == QPoint(col, row))
        fill = QColor(170, 170, 255);
    else if (FView == vsDaily || ToDate(FLayout.ColumnDate(col)) == FDate)
        fill = QColor(255, 255, 170);
    else
        fill = QColor(255, 255, 128);
    painter.fillRect(rect, fill);
    painter.setPen(QColor(170, 170, 0));
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    if ((row - 1) % rhythmus != 0)
        painter.setPen(QColor(213, 213, 0));
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

void TDVObjects::Paint(QPainter& painter)
{
    if (!FTimerGrid)
        return;
    const TGridMetrics m = metrics();
    FLayout.LayoutRects(m);
    painter.save();
    // Keeps a box scrolled up under the fixed rows from painting over the header.
    painter.setClipRect(QRect(0, FTop, FTimerGrid->GridWidth(), FTimerGrid->GridHeight() - FTop));
    for (int col = 1; col <= FLayout.ColumnCount(); ++col)
        for (const auto& item : FLayout.Column(col)) {
            if (item->Wrapped && item->WrappedVisible)
                drawBox(painter, *item, item->WrappedRect);
            if (item->Visible)
                drawBox(painter, *item, item->Rect);
        }
    painter.restore();
}

// Right and bottom are exclusive here, hence the - 1 in the fills. clippedTop and clippedBottom
// bound the visible part, while top and bottom keep the true edges, so that frame and selection
// bars do not appear where scrolling merely cuts the box off.
void TDVObjects::drawBox(QPainter& painter, const TTerminData& data, const QRect& rect)
{
    const int left = rect.left(), right = rect.right();
    const int top = rect.top(), bottom = rect.bottom();
    const int clippedTop = std::max(top, FTop);
    const int clippedBottom = std::min(bottom, FTimerGrid->GridHeight());
    if (right <= left || clippedBottom <= clippedTop)
        return;
    const bool clipped = FClippedID != 0 && FClippedID == data.EinzelterminID;
    const bool faded = clipped && FDataCut;
    const QColor ink = faded ? Grey : QColor(Qt::black);
    const QColor background = clipped || data.Enabled ? QColor(Qt::white) : ButtonFace;
    painter.save();
    // A cut appointment only tints the grid below it.
    if (faded)
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.fillRect(QRect(QPoint(left, clippedTop), QPoint(right - 1, clippedBottom - 1)), background);

    // Colour bar of 8, glyph strip of 14 and a gap of 2. The strip is kept free without glyphs
    // too, so the text starts at the same distance in each box; a box of 26 pixels or less shows
    // no text.
    const int textLeft = left + 8 + 14 + 2;
    if (textLeft < right - 2) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(ink);
        painter.setFont(ScaledFont(QStringLiteral("Tahoma"), 7, true));
        painter.save();
        painter.setClipRect(QRect(QPoint(textLeft, clippedTop), QPoint(right - 3, clippedBottom - 1)),
                            Qt::IntersectClip);
        // A box scrolled partly out of view keeps its text at the top of what is seen.
        int y = clippedTop + 2;
        const int lineHeight = painter.fontMetrics().height();
        QStringList lines{data.Teilnehmer};
        if (!data.Notiz.isEmpty())
            lines += data.Notiz.split(QStringLiteral("\r\n"));
        for (const QString& line : lines) {
            if (y > clippedBottom)
                break;
            painter.drawText(QRect(textLeft, y, right - 2 - textLeft, lineHeight),
                             Qt::AlignLeft | Qt::AlignTop, line);
            y += lineHeight;
        }
        painter.restore();
        if (faded)
            painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    }
    const int barRight = std::min(left + 8, right);
    painter.fillRect(QRect(QPoint(left, clippedTop), QPoint(barRight - 1, clippedBottom - 1)),
                     colorOf(data.Farbe));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Compared by ID, so that each copy of the selected appointment is marked, the part below
    // midnight included.
    if (FSelectedData && FSelectedData->EinzelterminID == data.EinzelterminID) {
        const QColor mark = data.Enabled ? QColor(255, 0, 128) : colorOf(data.Farbe);
        if (top >= FTop)
            painter.fillRect(QRect(left, top, right - left, 2), mark);
        if (bottom <= FTimerGrid->GridHeight())
            painter.fillRect(QRect(left, bottom - 2, right - left, 2), mark);
    } else {
        painter.setPen(ink);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    }

    painter.setClipRect(QRect(QPoint(left, clippedTop), QPoint(right - 1, clippedBottom - 1)),
                        Qt::IntersectClip);
    // Where the hover finds them: from the top of the visible part.
    int glyphTop = clippedTop + 2;
    const std::array<TGlyph, 3> glyphOfBit{glConsultation, glTreatment, glBilling};
    for (std::size_t k = 0; k < GlyphBits.size(); ++k) {
        if (!(data.Flag & GlyphBits[k]))
            continue;
        const int width = std::min(14, right - left - 8);
        if (width > 0 && !Glyph(glyphOfBit[k]).isNull())
            painter.drawPixmap(QRect(left + 8, glyphTop, width, 16), Glyph(glyphOfBit[k]),
                               QRect(0, 0, width, 16));
        // Moves on only for bits that are set, so the glyphs stack without gaps: Flag 5 puts
        // billing directly below consultation. hover counts its slots in the same way; both must
        // change together.
        glyphTop += 16;
    }
    painter.restore();
}

void TDVObjects::MouseMove(Qt::MouseButtons buttons, const QPoint& point)
{
    if (!FTimerGrid)
        return;
    // With the button down hover is skipped, so FAction keeps what it held at the press and the
    // drag goes on as a move or a resize wherever the mouse goes.
    if (buttons & Qt::LeftButton) {
        if (FDragging)
            drag(point);
        return;
    }
    hover(point);
}

void TDVObjects::hover(const QPoint& point)
{
    TTimerGrid& grid = *FTimerGrid;
    FLayout.LayoutRects(metrics());
    TTerminData* data = FLayout.HitTest(point);
    if (!data) {
        grid.unsetCursor();
        FAction = maNone;
        FHintID = 0;
        QToolTip::hideText();
        if (OnHint)
            OnHint(QString());
        return;
    }
    // The rectangle under the mouse: the copy below midnight or the box itself.
    const bool inWrapped = data->Wrapped && data->WrappedVisible && inside(data->WrappedClipped, point);
    const QRect uncut = inWrapped ? data->WrappedRect : data->Rect;
    const QRect box = inWrapped ? data->WrappedClipped : data->Clipped;
    const int limit = pixelLimit();
    FAction = maNone;
    if (data->Enabled) {
        // The uncut rectangle decides whether an edge can be grabbed, the clipped box where. In a
        // box so flat that both edges are near, the begin wins.
        if (uncut.top() > 0 && near(point.y(), box.top()))
            FAction = maSizeBegin;
        else if (uncut.bottom() <= limit && near(point.y(), box.bottom()))
            FAction = maSizeEnd;
    }
    if (FAction == maNone && point.y() < limit) {
        FAction = maLocate;
        const int width = box.right() - box.left();
        const bool hasGlyphs = data->Flag & 7;
        int glyphLeft = box.left() + 8, glyphRight = box.left() + 22;
        // In a box of at most 17 pixels the left half stands for the glyphs; the right half stays
        // free for maLocate. Without a set bit the loop below finds nothing and maLocate remains.
        if (width <= 17) {
            glyphLeft = box.left();
            glyphRight = box.left() + width / 2;
        }
        if ((hasGlyphs || width <= 17) && point.x() >= glyphLeft && point.x() <= glyphRight) {
            const int y = point.y() - box.top();
            int slot = 0;
            for (int bit : GlyphBits) {
                if (!(data->Flag & bit))
                    continue;
                // Each glyph owns 16 pixel rows, starting 2 below the top of the box. With Flag 6
                // treatment takes 2 to 17 and billing 18 to 33, so y 20 gives maBilling.
                if (y >= 2 + 16 * slot && y <= 17 + 16 * slot) {
                    FAction = bit == 1 ? maDiagnosis : bit == 2 ? maTreatment : maBilling;
                    break;
                }
                ++slot;
            }
        }
    }
    switch (FAction) {
    case maSizeBegin:
    case maSizeEnd:
        grid.setCursor(Qt::SizeVerCursor);
        break;
    case maLocate:
        grid.setCursor(Qt::PointingHandCursor);
        break;
    case maDiagnosis:
    case maTreatment:
    case maBilling: {
        // The glyph under the mouse becomes the cursor: a click there opens what it stands for.
        const QPixmap& glyph = Glyph(FAction == maDiagnosis   ? glConsultation
                                     : FAction == maTreatment ? glTreatment
                                                              : glBilling);
        grid.setCursor(glyph.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(glyph, 0, 0));
        break;
    }
    default:
        grid.unsetCursor();
        break;
    }
    if (FHintID != data->EinzelterminID) {
        FHintID = data->EinzelterminID;
        QString hint =
            AppointmentPeriodText(data->BeginnDatum, data->BeginnUhrzeit, data->EndDatum, data->EndUhrzeit) +
            QStringLiteral(":\n") + data->Teilnehmer;
        if (!data->Notiz.isEmpty()) {
            // A long note from an old file is cut; the tip wraps instead of running off the screen.
            QString note = QString(data->Notiz).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (note.size() > kHintNoteLimit)
                note = note.left(kHintNoteLimit) + QStringLiteral(" …");
            hint += QLatin1Char('\n') + note;
        }
        // Stored text is shown as it was typed, never as markup.
        QToolTip::showText(grid.viewport()->mapToGlobal(point),
                           QStringLiteral("<p style='white-space:pre-wrap'>") + hint.toHtmlEscaped() +
                               QStringLiteral("</p>"),
                           grid.viewport());
        if (OnHint)
            OnHint(data->Teilnehmer);
    }
}

void TDVObjects::MouseDown(Qt::MouseButton button, const QPoint& point)
{
    if (button != Qt::LeftButton || !FTimerGrid)
        return;
    FLayout.LayoutRects(metrics());
    TTerminData* data = FLayout.HitTest(point);
    // The ID is noted first because SetDate may empty the layout, after which the pointer from
    // HitTest must not be used.
    const int id = data ? data->EinzelterminID : 0;
    const QPoint cell = FTimerGrid->MouseCell(point);
    if (cell.x() >= 1 && cell.x() <= FLayout.ColumnCount())
        SetDate(ToDate(FLayout.ColumnDate(cell.x())));
    // The copy may have been laid out again; select it by its id in the clicked column.
    data = id ? FLayout.FindInColumn(id, cell.x()) : nullptr;
    if (id && !data)
        data = FLayout.Find(id);
    SetSelectedData(data);
    FShowSelection = data == nullptr;
    FChangedData = nullptr;
    FDragValue.reset();
    FDataChanged = false;
    FDragging = data != nullptr;
    if (data && data->Enabled && FAction != maSizeBegin && FAction != maSizeEnd) {
        // The grip: where in the appointment it was taken. Measured from the slot the box
        // begins in, so that a short appointment drawn from the slot before its begin does
        // not jump on the first move.
        const int slot = cell.y() >= TDayLayout::FixedRows ? FLayout.GridRowToSlot(cell.y())
                                                           : FLayout.TimeToRow(data->BeginnUhrzeit);
        // A box whose first row is 8, taken at row 10, gives -2; FLayout.Drag gets this offset
        // with every step.
        FRowOffSet = FLayout.RowsOf(data->BeginnUhrzeit, data->EndUhrzeit).first - slot;
    }
    FTimerGrid->viewport()->update();
}

void TDVObjects::drag(const QPoint& point)
{
    // A referenced appointment stays where its consultation or treatment expects it.
    if (!FSelectedData || !FSelectedData->Enabled)
        return;
    // The first move after the press only records the data and the starting period, which MouseUp
    // compares against; nothing shifts yet. The drag works on this copy because the layout's items
    // may be exchanged at every step.
    if (!FChangedData) {
        FChangedData = FSelectedData;
        FDragValue = static_cast<const TEinzelterminData&>(*FChangedData);
        FDragStart = *FDragValue;
        return;
    }
    const QPoint cell = FTimerGrid->MouseCell(point);
    const int col = cell.x(), row = cell.y();
    if (col < 1 || col > FLayout.ColumnCount() || row < TDayLayout::FixedRows ||
        row > FLayout.SlotsPerDay() + TDayLayout::FixedRows - 1)
        return;
    if (FAction != maSizeBegin && FAction != maSizeEnd)
        FTimerGrid->setCursor(Qt::ClosedHandCursor);
    TEinzelterminData value = *FDragValue;
    const int draggedCol = FChangedData->Col;
    if (!FLayout.Drag(value, FAction, draggedCol, col, FLayout.GridRowToSlot(row), FRowOffSet))
        return;
    FDataChanged = true;
    FDragValue = value;
    // Only a move may change the column; a resize keeps its own even when the mouse strays into
    // the next.
    const bool otherColumn = FAction != maSizeBegin && FAction != maSizeEnd && col != draggedCol;
    TTerminData* copy = FLayout.Refresh(value, otherColumn ? col : draggedCol);
    FChangedData = copy;
    if (otherColumn) {
        // Cleared first so that SetSelectedData cannot take the new copy for the old one and skip
        // OnChange. Within the column the pointer is exchanged without a call.
        FSelectedData = nullptr;
        SetSelectedData(copy);
    } else {
        FSelectedData = copy;
    }
    // Without a copy in that column there is nothing left to hold, so the drag stops; MouseUp
    // still reports the last value.
    if (!copy)
        FDragging = false;
    FTimerGrid->viewport()->update();
}

void TDVObjects::MouseUp(Qt::MouseButton button, const QPoint&)
{
    if (button != Qt::LeftButton)
        return;
    // Put back where it was, the appointment needs no write either.
    const auto differs = [](double a, double b) { return std::abs(a - b) > 1e-9; };
    // Compared with the start of the drag, not with the previous step. The tolerance of 1e-9 day
    // is under a tenth of a millisecond and absorbs rounding of the doubles.
    const bool changed = FDataChanged && FDragValue &&
                         (differs(FDragValue->BeginnDatum, FDragStart.BeginnDatum) ||
                          differs(FDragValue->BeginnUhrzeit, FDragStart.BeginnUhrzeit) ||
                          differs(FDragValue->EndDatum, FDragStart.EndDatum) ||
                          differs(FDragValue->EndUhrzeit, FDragStart.EndUhrzeit));
    // The value is copied out and the drag state reset before OnDragged runs, so a handler that
    // reloads or replaces the appointment meets no drag in progress.
    const std::optional<TEinzelterminData> value = FDragValue;
    FDragging = false;
    FChangedData = nullptr;
    FDragValue.reset();
    FDataChanged = false;
    FAction = maNone;
    if (FTimerGrid)
        FTimerGrid->unsetCursor();
    // One write per drag, and none when the appointment ended where it was.
    if (changed && OnDragged)
        OnDragged(*value);
}
