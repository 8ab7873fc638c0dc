/*
 * Keeps one optional fixed moment: while it is valid, the current time and day come from it,
 * otherwise from the system.
 */
#include "platform/clock.h"

namespace Yeno::Clock {

namespace {
QDateTime& fixed()
{
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime Now()
{
    return fixed().isValid() ? fixed() : QDateTime::currentDateTime();
}

QDate Today()
{
    return Now().date();
}

void Set(const QDateTime& moment)
{
    fixed() = moment;
}

void Reset()
{
    fixed() = QDateTime();
}

} // namespace Yeno::Clock
