/*
 * Builds an iCalendar file from the appointments that touch a range of days. ExportAppointments
 * runs one query, hands each row to AddEvent, which hangs a finished event into the libical
 * calendar tree, then turns the tree into text and writes it in one go. The zone from SystemZone
 * is settled before the first event, because its definition has to be in the calendar if event
 * times refer to it. Strings cross into libical as UTF-8, and whole-day events take a different
 * path from timed ones.
 */
#include "terminexport.h"

#include "data/sharedqueries.h"
#include "foundation/yenoerror.h"
#include "platform/datetimecodec.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <libical/ical.h>
#include <memory>

namespace {

// Lets unique_ptr release a libical component. Freeing the calendar also frees the events and the
// zone definition added to it, so only the root may be held this way.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The system zone as libical knows it; null where it does not, and the times are then
// written as floating (wall-clock) times, which is what the practice means by them.
icaltimezone* SystemZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // UTC is a separate zone object in libical. ExportAppointments compares pointers with it to
    // decide that no zone definition is needed.
    if (id == "UTC" || id == "Etc/UTC" || id == "UTC+00:00")
        return icaltimezone_get_utc_timezone();
    if (id.isEmpty())
        return nullptr;
    // The zone belongs to libical's built-in table and must not be freed.
    return icaltimezone_get_builtin_timezone(id.constData());
}

// Copies the wall-clock fields without converting them: 09:30 stays 09:30, and the zone only says
// where that clock hangs. With a null zone the time is floating.
icaltimetype ToIcal(const QDateTime& when, icaltimezone* zone)
{
    icaltimetype t = icaltime_null_time();
    t.year = when.date().year();
    t.month = when.date().month();
    t.day = when.date().day();
    t.hour = when.time().hour();
    t.minute = when.time().minute();
    t.second = when.time().second();
    t.zone = zone;
    return t;
}

// Starting from the null date instead of the null time marks the value as a pure date, which makes
// the event a whole-day one.
icaltimetype ToIcal(const QDate& day)
{
    icaltimetype t = icaltime_null_date();
    t.year = day.year();
    t.month = day.month();
    t.day = day.day();
    return t;
}

// The result is a temporary, so its constData() holds only until the end of the calling statement.
// That is enough here because the libical setters copy the text.
QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

// One appointment as stored; a missing end date means the begin date, and an end before
// the begin (old files have such rows) is clamped to the begin so no event runs backwards.
void AddEvent(icalcomponent* calendar, const QSqlQuery& row, icaltimezone* zone, const QString& practiceTag,
              const icaltimetype& stamp)
{
    using namespace Yeno::DateTimeCodec;
    // The columns are read by position and must match the order of the SELECT in
    // ExportAppointments.
    const int id = row.value(0).toInt();
    const QDate d1 = DateOf(row.value(1));
    // A missing begin time becomes midnight, and a missing end time becomes the begin time. An
    // appointment on 3 May at 10:00 without an end therefore has equal times and is written as a
    // whole day.
    const QTime t1 = TimeOf(row.value(2)).isValid() ? TimeOf(row.value(2)) : QTime(0, 0);
    const QDate d2 = DateOf(row.value(3)).isValid() ? DateOf(row.value(3)) : d1;
    const QTime t2 = TimeOf(row.value(4)).isValid() ? TimeOf(row.value(4)) : t1;
    if (!d1.isValid())
        return;

    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    // From here on the calendar owns the event; it must not be freed separately.
    icalcomponent_add_component(calendar, event);
    icalcomponent_set_uid(event, Utf8(Yeno::AppointmentUid(id, practiceTag)).constData());
    icalcomponent_set_dtstamp(event, stamp);

    // Equal begin and end times mark whole days, as the appointment lists show them.
    if (t1 == t2 && d1 <= d2) {
        icalcomponent_set_dtstart(event, ToIcal(d1));
        // DTEND is exclusive in iCalendar, so a single day on 3 May runs from 3 May to 4 May.
        icalcomponent_set_dtend(event, ToIcal(d2.addDays(1)));
    } else {
        const QDateTime begin(d1, t1);
        QDateTime end(d2, t2);
        // Equal times with an earlier end date also arrive here: 5 May 10:00 to 3 May 10:00
        // becomes an event of no length on 5 May at 10:00.
        if (end < begin)
            end = begin;
        icalcomponent_set_dtstart(event, ToIcal(begin, zone));
        icalcomponent_set_dtend(event, ToIcal(end, zone));
    }

    const QString name = PatientDisplayName(row.value(6).toString(), row.value(7).toString());
    icalcomponent_set_summary(event, Utf8(name.isEmpty() ? QStringLiteral("Termin") : name).constData());
    QString note = row.value(5).toString();
    // The pair must be replaced first; otherwise its carriage return would turn into a second line
    // break.
    note.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!note.trimmed().isEmpty())
        icalcomponent_set_description(event, Utf8(note).constData());
}

} // namespace

namespace Yeno {

// Id 17 with the tag " nord " starts as "termin-17-nord"; a blank tag is replaced by "praxis".
// Changing this format would make a repeated import add copies of events already imported.
QString AppointmentUid(int einzelterminId, const QString& practiceTag)
{
    const QString tag = practiceTag.trimmed().isEmpty() ? QStringLiteral("praxis") : practiceTag.trimmed();
    return QStringLiteral("termin-%1-%2@yenoprofessional").arg(einzelterminId).arg(tag);
}

void ExportAppointments(const QSqlDatabase& practice, const QDate& from, const QDate& to,
                        const QString& fileName, const QString& practiceTag)
{
    using namespace Yeno::DateTimeCodec;
    if (!from.isValid() || !to.isValid())
        throw EYenoError(QStringLiteral("Der Zeitraum für den Kalender-Export ist ungültig."));

    // Every appointment that touches a day of the range; an end before the begin counts
    // as ending on its begin day.
    QSqlQuery query(practice);
    query.setForwardOnly(true);
    // For 3 to 9 May, an appointment from 1 to 4 May is found: it begins before 10 May, and its
    // later date, the 4th, is not before the 3rd. COALESCE is needed because MAX yields NULL when
    // one argument is NULL, which would drop rows without an end date.
    query.prepare(QStringLiteral(
        "SELECT e.EinzelterminID, e.BeginnDatum, e.BeginnUhrzeit, e.EndDatum, e.EndUhrzeit, e.Notiz, "
        "p.Nachname, p.Vorname FROM Einzeltermine e LEFT JOIN Patienten p ON p.PatientenID = e.PatientenID "
        "WHERE e.BeginnDatum < :bis AND MAX(e.BeginnDatum, COALESCE(e.EndDatum, e.BeginnDatum)) >= :von "
        "ORDER BY e.BeginnDatum, e.BeginnUhrzeit, e.EinzelterminID"));
    query.bindValue(QStringLiteral(":von"), FromDate(from));
    query.bindValue(QStringLiteral(":bis"), FromDate(to.addDays(1)));
    if (!query.exec())
        throw EYenoError(
            QStringLiteral("Die Termine konnten nicht gelesen werden: %1").arg(query.lastError().text()));

    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//YenoProfessional//Kalender//DE"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));

    icaltimezone* zone = SystemZone();
    if (zone && zone != icaltimezone_get_utc_timezone()) {
        // The definition belongs to libical's zone, so the calendar gets a clone it may free.
        // Without a definition the times fall back to floating, so that no event names a zone the
        // file does not describe.
        if (icalcomponent* definition = icaltimezone_get_component(zone))
            icalcomponent_add_component(calendar.get(), icalcomponent_new_clone(definition));
        else
            zone = nullptr;
    }

    // DTSTAMP has to be in UTC; one value taken before the loop gives the events of an export the
    // same stamp.
    const icaltimetype stamp = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    while (query.next())
        AddEvent(calendar.get(), query, zone, practiceTag, stamp);

    // The _r variant returns a buffer the caller owns, which is why it is copied and then freed.
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray bytes(text ? text : "");
    free(text);

    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed or
    // short write skips the commit, so the old file remains.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EYenoError(QStringLiteral("Der Kalender konnte nicht in die Datei „%1“ geschrieben werden: %2")
                             .arg(fileName, file.errorString()));
}

} // namespace Yeno
