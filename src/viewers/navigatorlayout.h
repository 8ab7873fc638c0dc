#pragma once

// The navigator's layout arithmetic, apart from its widgets so that it can be checked
// as tables.

#include <QList>
#include <QPoint>
#include <QSize>
#include <optional>

namespace Yeno::NavigatorLayout {

// The links of one items panel placed line by line: a link that does not fit on the
// current line starts a new one, but the first link of a line stays, however wide.
struct TFlow {
    QList<QPoint> Positions;
    int Height = 0;
};

inline TFlow Flow(const QList<QSize>& links, int panelWidth, int gap, int lineGap)
{
    TFlow flow;
    int x = 0;
    int y = 0;
    int h = 0;
    for (const QSize& link : links) {
        h = link.height();
        if (x > 0 && x + link.width() + gap > panelWidth) {
            x = 0;
            y += h + lineGap;
        }
        flow.Positions.append(QPoint(x, y));
        x += link.width() + gap;
    }
    flow.Height = y + h + 2 * lineGap;
    return flow;
}

// The two columns side by side while the window floats: the theory column takes half of
// the width inside the overview's borders, the practice column the rest.
inline QPair<int, int> ColumnWidths(int windowWidth, int overviewBorder)
{
    const int a = windowWidth - 2 * overviewBorder;
    return {a / 2, a - a / 2};
}

// The heights of the overview title and of the two column titles once the practice
// sections are known: the spare height goes a third each to the three titles. None when
// the window is too low, and the titles keep their heights.
struct TTitleHeights {
    int Title = 0;
    int ColumnTitle = 0;
};

inline std::optional<TTitleHeights> TitleHeights(int windowHeight, int practiceSectionsHeight)
{
    const int spare = windowHeight - 94 - practiceSectionsHeight;
    // Truncated towards zero, as the spare height may be negative.
    const int j = spare / 3;
    if (j < 1)
        return std::nullopt;
    return TTitleHeights{j + 49, j + 45};
}

// A section's height: its title counted twice (once as room below the links), or once for
// the group that has no picture.
inline int SectionHeight(int titleHeight, int itemsHeight, bool titleOnce = false)
{
    return (titleOnce ? 1 : 2) * titleHeight + itemsHeight;
}

} // namespace Yeno::NavigatorLayout
