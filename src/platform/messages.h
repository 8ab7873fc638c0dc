#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;

// Window messages between the program's windows: a number, two parameters and a
// result. SendMessage delivers at once; PostMessage queues the message.
struct TMessage {
    quint32 Msg = 0;
    quintptr WParam = 0;
    qintptr LParam = 0;
    qintptr Result = 0;
};

// Anything that takes window messages: the forms and the main window.
class TMessageReceiver {
public:
    virtual ~TMessageReceiver() = default;
    virtual void WndProc(TMessage& message) = 0;
};

// The event that carries a posted message; receivers pass it to WndProc.
class TMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    explicit TMessageEvent(const TMessage& message) : QEvent(EventType()), Message(message) {}
    TMessage Message;
};

namespace Yeno {

// Delivers the message to the receiver's WndProc and returns its result; 0 when the
// target takes no messages.
qintptr SendMessage(QObject* target, quint32 msg, quintptr wParam, qintptr lParam);
qintptr SendMessage(QObject* target, TMessage& message);
// Queues the message for the target's event loop.
void PostMessage(QObject* target, quint32 msg, quintptr wParam, qintptr lParam);
// For event() overrides: runs a posted message; true when the event was one.
bool DispatchMessageEvent(QObject* target, QEvent* event);

} // namespace Yeno
