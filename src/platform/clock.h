#pragma once

#include <QDate>
#include <QDateTime>

// The program's one clock. Everything that depends on the current day (today's
// appointments, due dates, new positions dated today) asks it, so that tests can fix it.
namespace Yeno::Clock {

QDateTime Now();
QDate Today();

// Fixes the clock at a moment (tests); an invalid moment returns it to the system clock.
void Set(const QDateTime& moment);
void Reset();

} // namespace Yeno::Clock
