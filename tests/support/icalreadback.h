/*
 * Parses an iCalendar file and copies what its events say into plain Qt values, so that a test can
 * compare them without touching libical. ParseFile fills one Parsed; the libical tree behind it is
 * freed before the function returns.
 */
#pragma once

// An iCalendar file read back with libical, as the export tests check it.

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QStringList>
#include <libical/ical.h>
#include <memory>

// What an event in the written file says, read back with libical.
struct Event {
    QString Uid, Summary, Description, StartZone, EndZone;
    QDateTime Start, End;
    bool AllDay = false;
};

// The zone is dropped and the clock time kept as written; the TZID goes into StartZone or EndZone
// instead. A date without a time becomes midnight.
inline QDateTime ToQt(const icaltimetype& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

struct Parsed {
    QList<Event> Events;
    QStringList ZoneIds; // TZIDs of the VTIMEZONE components
};

// An unreadable file, text that does not parse and a root other than VCALENDAR give the same empty
// result, so a test must check that Events is filled.
inline Parsed ParseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> root(icalparser_parse_string(bytes.constData()),
                                                                  icalcomponent_free);
    Parsed result;
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT)
        return result;
    for (icalcomponent* z = icalcomponent_get_first_component(root.get(), ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(root.get(), ICAL_VTIMEZONE_COMPONENT))
        result.ZoneIds.append(QString::fromUtf8(
            icalproperty_get_tzid(icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY))));
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
        Event e;
        e.Uid = QString::fromUtf8(icalcomponent_get_uid(c));
        e.Summary = QString::fromUtf8(icalcomponent_get_summary(c));
        e.Description = QString::fromUtf8(icalcomponent_get_description(c));
        const icaltimetype start = icalcomponent_get_dtstart(c);
        const icaltimetype end = icalcomponent_get_dtend(c);
        e.Start = ToQt(start);
        e.End = ToQt(end);
        // Only DTSTART decides this; is_date is set for a value with a date and no time.
        e.AllDay = start.is_date;
        e.StartZone = QString::fromUtf8(icaltime_get_tzid(start));
        e.EndZone = QString::fromUtf8(icaltime_get_tzid(end));
        result.Events.append(e);
    }
    return result;
}
