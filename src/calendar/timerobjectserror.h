/*
 * Builds the exception thrown by calendar operations that a view does not implement, naming the
 * sender's run-time class, or no class for a null sender.
 */
#pragma once

#include "foundation/yenoerror.h"

#include <QObject>

// An operation the active calendar view does not supply.
class ETimerObjectsError : public EYenoError {
public:
    using EYenoError::EYenoError;

    static ETimerObjectsError CreateMissingCall(const QObject* sender)
    {
        const QString name = sender ? QString::fromLatin1(sender->metaObject()->className()) : QString();
        return ETimerObjectsError(name + QStringLiteral(": Funktion oder Prozedur nicht implementiert"));
    }
};
