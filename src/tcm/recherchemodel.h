#pragma once

// The point research without its window: point sets as bit blocks, the link grid's cells
// (terms as rows, link columns combining their terms), the preparations for the largest
// and the smallest result, and the evaluation into scored points.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <vector>

class QSqlDatabase;

// A set of point IDs 1 to 448: point p is bit (p - 1) mod 32 of block (p - 1) div 32.
class TBitBlockArray {
public:
    static constexpr int BlockCount = 14;
    static constexpr int BitCount = BlockCount * 32;

    // False for an ID that cannot be represented (outside 1 to 448); it is left out.
    bool Include(int pointId);
    bool Contains(int pointId) const;
    bool IsEmpty() const;
    int Count() const;
    // Every point not in the set.
    TBitBlockArray Complement() const;
    TBitBlockArray& operator|=(const TBitBlockArray& other);
    TBitBlockArray& operator&=(const TBitBlockArray& other);
    bool operator==(const TBitBlockArray& other) const = default;
    // The points in ascending order.
    void ForEach(const std::function<void(int pointId)>& visit) const;

private:
    std::array<qint32, BlockCount> FBlocks{};
};

namespace Yeno::Recherche {

// The points of a TCM term from the practice database. Skipped counts the linked IDs the set
// cannot hold, so that the window can say that points were left out.
TBitBlockArray TermPoints(const QSqlDatabase& practice, int termId, int* skipped = nullptr);

// A result group's caption ("3×") and the score a caption begins with (0 without "×").
QString GroupCaption(int score);
int ScoreOf(const QString& caption);
// The order of the result tree: higher score first, then the caption by code unit.
bool ResultLess(const QString& a, const QString& b);

} // namespace Yeno::Recherche

// The link grid's content. Rows are the terms (1 to RowCount), link columns are 1 to
// ColumnCount, the last of them always an empty placeholder; a body cell is '0' (the term
// takes no part), '1' (its points take part) or '2' (the points it does not have).
class TRechercheGrid {
public:
    struct TRow {
        int TermID = 0;
        QString Caption;
        TBitBlockArray Points;
        int Skipped = 0; // linked point IDs the set cannot hold
    };
    struct TColumn {
        TBitBlockArray Points; // at the last evaluation
        int Count = 0;         // terms taking part at the last evaluation
    };

    void Clear();
    bool IsEmpty() const { return FRows.empty(); }
    int RowCount() const { return int(FRows.size()); }
    int ColumnCount() const { return FColumns; }
    const TRow& Row(int row) const { return FRows.at(size_t(row - 1)); }
    bool HasTerm(int termId) const;
    char Cell(int column, int row) const;
    void SetCell(int column, int row, char value);
    const TColumn& Column(int column) const { return FColumnData.at(size_t(column - 1)); }

    // A new term row, all its cells '0'; the first row brings the first (placeholder) column.
    void AddRow(TRow row);
    // A new column at the end, all '0'.
    void AppendColumn();
    void DeleteColumn(int column);
    // Moves link column From to position To, its cells and its record with it; the
    // placeholder stays last. False when either is not a link column.
    bool MoveColumn(int from, int to);
    // Whether the column has no cell other than '0'.
    bool ColumnEmpty(int column) const;

    // A click on a body cell: the placeholder grows a new one, the value cycles 0 → 1 → 2 → 0,
    // and a column left without any term goes (the last link column stays). Column 0 and
    // row 0 are the caption cells and change nothing.
    void Click(int column, int row);
    // Every term in a column of its own, for the largest result.
    void PrepareUnion();
    // All terms in one column, for the smallest result.
    void PrepareIntersection();

    // Intersects each column's terms and scores every point by the terms of each column
    // that holds it. Score index is the point ID (0 unused).
    std::array<int, TBitBlockArray::BitCount + 1> Evaluate();

private:
    std::vector<TRow> FRows;
    std::vector<std::vector<char>> FCells; // [row][column - 1]
    std::vector<TColumn> FColumnData;
    int FColumns = 0;
};
