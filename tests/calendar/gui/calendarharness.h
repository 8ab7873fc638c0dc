/*
 * Builds a calendar on a bare panel and fills it with appointments, so that a test can drive it
 * without a window around it. Both view objects work on the same Grid, so ShowDays and ShowMonth
 * first set both to vsInvalid and then let one of them take the grid. Appointments go in after the
 * view is set, since those outside the shown days are dropped. Termin packs begin and end into
 * separate date and time fields, and PracticeWeek uses it to build its list.
 */
#pragma once

// A panel holding the calendar grid with the day/week and month view objects, as the
// calendar window will hold them, and a realistic practice week to fill it.

#include "calendar/dvobjects.h"
#include "calendar/mvobjects.h"
#include "calendar/timergrid.h"

#include <QWidget>
#include <memory>

struct CalendarHarness {
    // The one owning pointer here; the struct never deletes the raw pointers below.
    std::unique_ptr<QWidget> Panel;
    TTimerGrid* Grid = nullptr;
    TDVObjects* Days = nullptr;
    TMVObjects* Month = nullptr;

    explicit CalendarHarness(QSize size = {1100, 720}) : Panel(std::make_unique<QWidget>())
    {
        Panel->resize(size);
        Grid = new TTimerGrid(Panel.get());
        Grid->setGeometry(Panel->rect());
        Days = new TDVObjects(Grid, Panel.get());
        Month = new TMVObjects(Grid, Panel.get());
        // Four slots per hour with 08:00 as the first hour: a day has 96 slots of 15 minutes.
        Days->SetOptions(4, 8);
        Month->SetOptions(4, 8);
    }

    // Shows the day/week view of Date with Appointments laid out.
    void ShowDays(TTermineStates view, const QDate& date, const QList<TEinzelterminData>& appointments)
    {
        Month->SetView(vsInvalid);
        Days->SetView(vsInvalid);
        // The date is set while no view is shown, so the view starts on the right days.
        Days->SetDate(date);
        Days->SetView(view);
        Days->Resize(Panel.get());
        for (const auto& a : appointments)
            Days->AddTermin(a);
        // Once after the loop, so that overlapping appointments are laid out together.
        Days->Arrange();
    }

    void ShowMonth(const QDate& date, const QList<TEinzelterminData>& appointments)
    {
        Days->SetView(vsInvalid);
        Month->SetView(vsInvalid);
        Month->SetDate(date);
        Month->SetView(vsMonthly);
        Month->Resize(Panel.get());
        // No Arrange follows: the day sums can be read as soon as the appointments are in.
        for (const auto& a : appointments)
            Month->AddTermin(a);
    }
};

// PatientenID repeats the id. Farbe has red in its low byte, so the default 0x80C0FF is red 255,
// green 192, blue 128.
inline TEinzelterminData Termin(int id, const QDateTime& begin, const QDateTime& end,
                                const QString& teilnehmer = {}, int flag = 0, int farbe = 0x80C0FF,
                                bool enabled = true)
{
    using namespace Yeno::DateTimeCodec;
    TEinzelterminData d;
    d.EinzelterminID = id;
    d.PatientenID = id;
    d.BeginnDatum = FromDate(begin.date());
    d.BeginnUhrzeit = FromTime(begin.time());
    d.EndDatum = FromDate(end.date());
    d.EndUhrzeit = FromTime(end.time());
    d.Teilnehmer = teilnehmer;
    d.Flag = flag;
    d.Farbe = farbe;
    d.Enabled = enabled;
    return d;
}

// 25 appointments of a practice week from Monday: overlaps on Tuesday, a referenced one,
// a night appointment over midnight and an early one before the day's first hour.
inline QList<TEinzelterminData> PracticeWeek(const QDate& monday)
{
    static const char* const names[] = {"Adler, Eva",    "Bauer, Jonas",  "Çelik, Aylin", "Diehl, Max",
                                        "Engel, Sophie", "Fischer, Paul", "Graf, Lena",   "Huber, Tim"};
    static const int colours[] = {0x8080FF, 0xFFC080, 0x80FF80, 0xFF80C0, 0xC0C0C0};
    QList<TEinzelterminData> week;
    int id = 1;
    // Ids count up from 1 in the order of the calls, and tests pick appointments by them, so a new
    // call belongs at the end. Id 8 is Wednesday 10:00, the one that is not enabled.
    const auto add = [&](int day, const char* begin, int minutes, int flag = 0, bool enabled = true,
                         const QString& note = {}) {
        const QDateTime b(monday.addDays(day),
                          QTime::fromString(QString::fromLatin1(begin), QStringLiteral("HH:mm")));
        TEinzelterminData d = Termin(id, b, b.addSecs(minutes * 60), QString::fromUtf8(names[id % 8]), flag,
                                     colours[id % 5], enabled);
        d.Notiz = note;
        week << d;
        ++id;
    };
    for (int day = 0; day < 5; ++day) {
        add(day, "08:30", 45, 1);
        add(day, "10:00", 60, 2, day != 2, QStringLiteral("Nadeln\r\nMoxa"));
        add(day, "14:00", 30, 4);
    }
    // With the daily 08:30 and 10:00 appointments these form one chain of overlaps from 08:30 to
    // 11:30.
    add(1, "09:00", 60, 3);
    add(1, "09:30", 60);
    add(1, "10:00", 90, 6);
    add(3, "11:00", 15);
    // Shorter than a 15 minute slot and starting together with the one before.
    add(3, "11:00", 5);
    add(0, "16:00", 120, 0, true, QStringLiteral("Erstgespräch"));
    add(2, "06:00", 60, 1, true, QStringLiteral("vor der Sprechstunde"));
    add(4, "12:00", 45);
    // Saturday: in the week view but not in the working week.
    add(5, "09:00", 180, 0, true, QStringLiteral("Samstagskurs"));
    // Thursday 22:00 to Friday 01:30.
    const QDateTime night(monday.addDays(3), QTime(22, 0));
    TEinzelterminData d =
        Termin(id, night, night.addSecs(210 * 60), QStringLiteral("Notfall, Nacht"), 2, 0x4040FF);
    d.Notiz = QStringLiteral("über Mitternacht");
    week << d;
    return week;
}
