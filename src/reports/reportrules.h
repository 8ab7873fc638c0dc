#pragma once

// Rules of the report module that need no database: the two-column list of the consultation
// and treatment reports, and the research condition as text.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace Yeno::Reports {

// Splits a tree list (entries in tree order, each with its ancestors before it) into two
// columns of rows: the second column starts about half way, not inside a run of deeper
// entries, and begins with the complete path to its first entry: the parent ending column
// 1 moves to its top, other missing ancestors are inserted there. Returns the number of
// rows s: row k shows entry k and entry k + s (when there is one).
template <typename T>
qsizetype SplitIntoTwoColumns(QList<T>& list, const std::function<int(const T&)>& level,
                              const std::function<T(const T&)>& parent,
                              const std::function<bool(const T&)>& isNull)
{
    const qsizetype n = list.size();
    qsizetype s = n - n / 2;
    if (s > 0 && s < n - 1) {
        while (s <= level(list[s]) + n / 2 - 1 && s < n - 1)
            ++s;
        while (s < n - 1 && level(list[s + 1]) > level(list[s]))
            ++s;
        for (T ancestor = parent(list[s]); !isNull(ancestor); ancestor = parent(ancestor)) {
            if (list[s - 1] == ancestor)
                --s;
            else
                list.insert(s, ancestor);
        }
    }
    if (s == 0)
        s = list.size();
    return s;
}

// The research condition: per grid column (1 to the one before the last) the terms of the
// rows (column 0) whose cell is not "0", joined with " und ", negated ("Nicht ", later
// "nicht ") unless the cell is "1"; each column a line, lines after the first begin "oder ".
// grid[row][column]; row 0 holds the captions.
QString ResearchCondition(const QList<QStringList>& grid);

} // namespace Yeno::Reports
