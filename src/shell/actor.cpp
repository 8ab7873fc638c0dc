/*
 * Remembers which window is linked to the assistant and with which hint, and watches the mouse
 * presses of the whole application. A press into a form that is not the last activated one makes
 * it so and posts WM_ASSISTANCE to it; further presses there post nothing.
 */
#include "shell/actor.h"

#include "shell/formmessages.h"
#include "shell/yenoform.h"

#include <QApplication>
#include <QMouseEvent>

namespace {
TActor* gActor = nullptr;
}

TActor::TActor(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Actor"));
    if (!gActor)
        gActor = this;
    if (qApp)
        qApp->installEventFilter(this);
}

TActor::~TActor()
{
    if (gActor == this)
        gActor = nullptr;
}

TActor* TActor::Instance()
{
    return gActor;
}

void TActor::SetLinkedForm(TYenoForm* form)
{
    FLinkedForm = form;
    FAssistanceID = 0;
    Q_EMIT OnLinkChanged(form);
}

void TActor::Link(TYenoForm* form, int assistanceId)
{
    // Both values are set before the signal, so that a slot reading AssistanceID gets the hint of
    // the new link.
    FAssistanceID = assistanceId;
    FLinkedForm = form;
    Q_EMIT OnLinkChanged(form);
}

bool TActor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // The innermost window under the click: a docked page before its host.
        TYenoForm* form = nullptr;
        for (QObject* o = watched; o && !form; o = o->parent())
            form = qobject_cast<TYenoForm*>(o);
        if (form && form != TYenoForm::LastActivated()) {
            TYenoForm::SetLastActivated(form);
            Yeno::PostMessage(form, WM_ASSISTANCE, 1, 0);
        }
    }
    return QObject::eventFilter(watched, event);
}
