/*
 * Turns rows of terms into a score for each point. TermPoints reads a term's linked points into a
 * bit set, AddRow takes that set in with its row, and Click, PrepareUnion, PrepareIntersection or
 * SetCell then decide which terms take part in which column. Evaluate reads the cells, stores each
 * column's set and term count, and returns the scores. Cells, column records and FColumns describe
 * the same columns, so they must change together.
 */
#include "tcm/recherchemodel.h"

#include "platform/dataset.h"

#include <QSqlDatabase>
#include <algorithm>
#include <bit>

// --- point sets

bool TBitBlockArray::Include(int pointId)
{
    if (pointId < 1 || pointId > BitCount)
        return false;
    const int bit = pointId - 1;
    // Point 33 gives bit 32, which is bit 0 of block 1. The work is done unsigned because points
    // such as 32 land on the sign bit.
    FBlocks[size_t(bit / 32)] = qint32(quint32(FBlocks[size_t(bit / 32)]) | (1u << (bit % 32)));
    return true;
}

bool TBitBlockArray::Contains(int pointId) const
{
    if (pointId < 1 || pointId > BitCount)
        return false;
    const int bit = pointId - 1;
    return (quint32(FBlocks[size_t(bit / 32)]) >> (bit % 32)) & 1u;
}

bool TBitBlockArray::IsEmpty() const
{
    for (qint32 block : FBlocks)
        if (block)
            return false;
    return true;
}

int TBitBlockArray::Count() const
{
    int count = 0;
    for (qint32 block : FBlocks)
        count += std::popcount(quint32(block));
    return count;
}

// All 448 bits stand for IDs, so no spare bits need masking. The complement of an empty set holds
// every ID from 1 to 448, whether or not a point has it.
TBitBlockArray TBitBlockArray::Complement() const
{
    TBitBlockArray result;
    for (size_t i = 0; i < FBlocks.size(); ++i)
        result.FBlocks[i] = ~FBlocks[i];
    return result;
}

TBitBlockArray& TBitBlockArray::operator|=(const TBitBlockArray& other)
{
    for (size_t i = 0; i < FBlocks.size(); ++i)
        FBlocks[i] |= other.FBlocks[i];
    return *this;
}

TBitBlockArray& TBitBlockArray::operator&=(const TBitBlockArray& other)
{
    for (size_t i = 0; i < FBlocks.size(); ++i)
        FBlocks[i] &= other.FBlocks[i];
    return *this;
}

void TBitBlockArray::ForEach(const std::function<void(int)>& visit) const
{
    for (int i = 0; i < BlockCount; ++i) {
        quint32 block = quint32(FBlocks[size_t(i)]);
        while (block) {
            const int bit = std::countr_zero(block);
            visit(i * 32 + bit + 1);
            // Clears the lowest set bit, so the loop runs once per point: 10100 becomes 10000,
            // then 0.
            block &= block - 1;
        }
    }
}

// --- queries and captions

namespace Yeno::Recherche {

TBitBlockArray TermPoints(const QSqlDatabase& practice, int termId, int* skipped)
{
    TBitBlockArray points;
    int left = 0;
    TDataSet query;
    query.SetDatabase(practice);
    // The term is a parameter, never part of the statement's text.
    query.SetSQL(
        QStringLiteral("SELECT AkupunkturpunktTCMBegriffe.PunktID FROM AkupunkturpunktTCMBegriffe WHERE "
                       "AkupunkturpunktTCMBegriffe.TCMBegriffsID=:TCMBegriffsID"));
    query.SetReadOnly(true);
    query.SetParam(QStringLiteral("TCMBegriffsID"), termId);
    query.Open();
    // A repeated ID sets the same bit again and is not counted as left out. An ID that converts to
    // 0 is refused by Include and counted.
    for (query.First(); !query.Eof(); query.Next())
        if (!points.Include(query.FieldValue(QStringLiteral("PunktID")).toInt()))
            ++left;
    query.Close();
    if (skipped)
        *skipped = left;
    return points;
}

QString GroupCaption(int score)
{
    return QString::number(score) + QChar(0x00D7);
}

// Reads back what GroupCaption wrote: "12×" has its sign at index 2, so the text before it gives
// 12. A sign at the very start or text that is no number gives 0.
int ScoreOf(const QString& caption)
{
    const qsizetype cross = caption.indexOf(QChar(0x00D7));
    if (cross <= 0)
        return 0;
    bool ok = false;
    const int score = caption.left(cross).toInt(&ok);
    return ok ? score : 0;
}

// Captions without a score count as 0, so they follow the scored groups and sort among themselves
// by text. Equal captions give false both ways, as a sort requires.
bool ResultLess(const QString& a, const QString& b)
{
    const int sa = ScoreOf(a);
    const int sb = ScoreOf(b);
    if (sa != sb)
        return sa > sb;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace Yeno::Recherche

// --- the link grid

void TRechercheGrid::Clear()
{
    FRows.clear();
    FCells.clear();
    FColumnData.clear();
    FColumns = 0;
}

bool TRechercheGrid::HasTerm(int termId) const
{
    for (const TRow& row : FRows)
        if (row.TermID == termId)
            return true;
    return false;
}

// Positions outside the grid read as '0', so callers may ask about caption cells without a check
// of their own.
char TRechercheGrid::Cell(int column, int row) const
{
    if (row < 1 || row > RowCount() || column < 1 || column > FColumns)
        return '0';
    return FCells[size_t(row - 1)][size_t(column - 1)];
}

// Only writes the cell and turns unknown values into '0'. Adding or removing columns around it is
// left to Click and the two preparations.
void TRechercheGrid::SetCell(int column, int row, char value)
{
    if (row < 1 || row > RowCount() || column < 1 || column > FColumns)
        return;
    FCells[size_t(row - 1)][size_t(column - 1)] = (value == '1' || value == '2') ? value : '0';
}

// Does not look for a term that is already there; HasTerm answers that. The row gets one cell per
// existing column, which keeps all rows equally long.
void TRechercheGrid::AddRow(TRow row)
{
    if (FColumns == 0)
        AppendColumn();
    FRows.push_back(std::move(row));
    FCells.emplace_back(size_t(FColumns), '0');
}

void TRechercheGrid::AppendColumn()
{
    ++FColumns;
    FColumnData.emplace_back();
    for (std::vector<char>& cells : FCells)
        cells.push_back('0');
}

void TRechercheGrid::DeleteColumn(int column)
{
    if (column < 1 || column > FColumns)
        return;
    --FColumns;
    FColumnData.erase(FColumnData.begin() + (column - 1));
    for (std::vector<char>& cells : FCells)
        cells.erase(cells.begin() + (column - 1));
}

bool TRechercheGrid::MoveColumn(int from, int to)
{
    const int last = FColumns - 1; // the placeholder after it
    if (from < 1 || from > last || to < 1 || to > last)
        return false;
    // Rotating shifts the columns in between by one place. With A B C and the placeholder, 1 to 3
    // gives B C A, and 3 to 1 gives C A B. Equal positions change nothing and still return true.
    auto move = [from, to](auto& items) {
        const auto first = items.begin();
        if (from < to)
            std::rotate(first + (from - 1), first + from, first + to);
        else
            std::rotate(first + (to - 1), first + (from - 1), first + from);
    };
    move(FColumnData);
    for (std::vector<char>& cells : FCells)
        move(cells);
    return true;
}

bool TRechercheGrid::ColumnEmpty(int column) const
{
    for (int row = 1; row <= RowCount(); ++row)
        if (Cell(column, row) != '0')
            return false;
    return true;
}

void TRechercheGrid::Click(int column, int row)
{
    if (column < 1 || column > FColumns || row < 1 || row > RowCount())
        return;
    // Must be asked before the cell changes, because the first mark would make the placeholder
    // look like a link column and no new one would follow.
    if (ColumnEmpty(column))
        AppendColumn();
    const char value = Cell(column, row);
    SetCell(column, row, value == '0' ? '1' : value == '1' ? '2' : '0');
    // Only the step from '2' to '0' can empty a column. Removing it moves the later columns one
    // place to the left.
    if (ColumnEmpty(column) && FColumns > 1)
        DeleteColumn(column);
}

// Three terms give four columns: a diagonal of '1' and the empty placeholder. Earlier marks are
// overwritten, negated ones included. Each point then scores the number of terms that hold it.
void TRechercheGrid::PrepareUnion()
{
    if (IsEmpty())
        return;
    const int wanted = RowCount() + 1;
    while (FColumns > wanted)
        DeleteColumn(FColumns - 1);
    while (FColumns < wanted)
        AppendColumn();
    for (int row = 1; row <= RowCount(); ++row)
        for (int column = 1; column <= FColumns; ++column)
            SetCell(column, row, column == row ? '1' : '0');
}

// Leaves one link column and the placeholder. Only points held by every term remain, and each
// scores the number of rows.
void TRechercheGrid::PrepareIntersection()
{
    if (IsEmpty())
        return;
    if (FColumns < 2)
        AppendColumn();
    else
        while (FColumns > 2)
            DeleteColumn(FColumns - 1);
    for (int row = 1; row <= RowCount(); ++row) {
        SetCell(1, row, '1');
        SetCell(2, row, '0');
    }
}

// If column 1 joins A {5, 40} and B {5}, point 5 gets 2; if column 2 holds A alone, 5 and 40 get 1
// more. The result is 3 for point 5 and 1 for point 40.
std::array<int, TBitBlockArray::BitCount + 1> TRechercheGrid::Evaluate()
{
    std::array<int, TBitBlockArray::BitCount + 1> scores{};
    for (int column = 1; column <= FColumns; ++column) {
        TColumn& data = FColumnData[size_t(column - 1)];
        data = TColumn();
        for (int row = 1; row <= RowCount(); ++row) {
            const char value = Cell(column, row);
            if (value == '0')
                continue;
            const TBitBlockArray& own = FRows[size_t(row - 1)].Points;
            const TBitBlockArray set = value == '1' ? own : own.Complement();
            // The first term fills the empty set. Intersecting it right away would leave every
            // column empty.
            if (data.Count == 0)
                data.Points |= set;
            else
                data.Points &= set;
            ++data.Count;
        }
        // The placeholder has no points and a count of 0, so it adds nothing.
        data.Points.ForEach([&](int point) { scores[size_t(point)] += data.Count; });
    }
    return scores;
}
