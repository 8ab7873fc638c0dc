#pragma once

#include <functional>

class QEvent;
class QObject;

namespace Yeno {

// Items dragged between the program's trees and lists are always copied: a move would take the
// item out of the control it came from. Deals with the drag and drop events of a viewport and
// returns true for them; any other event is left to the caller (false).
bool HandleCopyDrop(QEvent* event, const std::function<bool(const QObject* source)>& accepts,
                    const std::function<void(const QObject* source)>& drop);

} // namespace Yeno
