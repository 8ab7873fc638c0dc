#pragma once

#include <QRect>

class QSplitter;

namespace Yeno {

// A stored window rectangle made fully visible: no larger than the screen it is
// mostly on (else the primary screen), and moved inside it.
QRect FitOnScreen(const QRect& rect);

// The splitter's position: the size of the pane it sizes (its first pane, or the one
// named by the property "sizedPane"); -1 for a splitter with fewer than two panes.
int SplitterPosition(const QSplitter* splitter);
// Sizes that pane; negative positions are ignored.
void SetSplitterPosition(QSplitter* splitter, int position);

} // namespace Yeno
