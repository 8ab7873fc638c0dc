#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace Yeno {

// Writes the appointments of the practice file that touch the days from..to (both
// included) as an iCalendar file: one event per appointment, its summary the patient's
// name, its description the note. Times are the practice's wall-clock times in the
// system time zone, which the file carries as VTIMEZONE. The UID is built from the
// appointment's id and practiceTag, so a phone that imports the file again updates its
// events instead of adding copies; practiceTag should be the same for every export of one
// practice and differ between practices.
// The file is replaced only when everything was written; otherwise an EYenoError with a
// German message is thrown and an existing file stays as it was.
void ExportAppointments(const QSqlDatabase& practice, const QDate& from, const QDate& to,
                        const QString& fileName, const QString& practiceTag);

// The UID an appointment gets in the exported file.
QString AppointmentUid(int einzelterminId, const QString& practiceTag);

} // namespace Yeno
