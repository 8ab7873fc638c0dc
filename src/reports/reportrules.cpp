/*
 * Turns a grid of marks into a German condition: each inner column becomes one line of terms
 * joined by "und", with "oder" opening later lines.
 */
#include "reportrules.h"

namespace Yeno::Reports {

QString ResearchCondition(const QList<QStringList>& grid)
{
    qsizetype columns = 0;
    for (const QStringList& row : grid)
        columns = std::max(columns, row.size());
    QStringList lines;
    bool first = true;
    for (qsizetype c = 1; c < columns - 1; ++c) {
        QString line;
        for (qsizetype r = 1; r < grid.size(); ++r) {
            const QString cell = grid[r].value(c);
            if (cell == QLatin1String("0"))
                continue;
            QString term = grid[r].value(0);
            // Anything but "0" or "1" negates, even the empty string a short row yields; only the
            // text's very first term gets the capital.
            if (cell != QLatin1String("1"))
                term = (first ? QStringLiteral("Nicht ") : QStringLiteral("nicht ")) + term;
            first = false;
            if (line.isEmpty())
                line = (lines.isEmpty() ? QString() : QStringLiteral("oder ")) + term;
            else
                line += QStringLiteral(" und ") + term;
        }
        // A column of only "0" leaves no line, hence no stray "oder".
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(u'\n');
}

} // namespace Yeno::Reports
