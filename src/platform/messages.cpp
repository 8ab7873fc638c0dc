/*
 * Carries numbered messages to objects that implement TMessageReceiver, either by a direct call or
 * wrapped in a Qt event that DispatchMessageEvent unwraps later.
 */
#include "platform/messages.h"

#include <QCoreApplication>
#include <QObject>

QEvent::Type TMessageEvent::EventType()
{
    // Each registerEventType call hands out a new number, so the static keeps one for the whole
    // run.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace Yeno {

qintptr SendMessage(QObject* target, TMessage& message)
{
    if (auto* receiver = dynamic_cast<TMessageReceiver*>(target))
        receiver->WndProc(message);
    return message.Result;
}

qintptr SendMessage(QObject* target, quint32 msg, quintptr wParam, qintptr lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    return SendMessage(target, message);
}

void PostMessage(QObject* target, quint32 msg, quintptr wParam, qintptr lParam)
{
    // The event queue takes ownership and deletes the event after delivery.
    if (target)
        QCoreApplication::postEvent(target, new TMessageEvent(TMessage{msg, wParam, lParam, 0}));
}

bool DispatchMessageEvent(QObject* target, QEvent* event)
{
    if (event->type() != TMessageEvent::EventType())
        return false;
    SendMessage(target, static_cast<TMessageEvent*>(event)->Message);
    return true;
}

} // namespace Yeno
