#pragma once

// What the navigator's links read from the practice file.

#include "platform/datetimecodec.h"

class QSqlDatabase;

namespace Yeno::Navigator {

// The next appointment of a kind (flag bit 1 consultation, 2 treatment) with a patient
// that begins later today than Time or on a day after Date; 0 when there is none.
int NextAppointment(const QSqlDatabase& practice, int flagBit, TDateTime date, TDateTime time);
// The first patient of the accounting window's selection; 0 when there is none.
int FirstSelectedPatient(const QSqlDatabase& practice);

} // namespace Yeno::Navigator
