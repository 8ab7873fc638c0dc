/*
 * Tests the calendar export by reading its output back: appointments go into Einzeltermine,
 * ExportAppointments writes a date range of them to a file, and ParseFile turns that file into
 * events to compare. The database connection and the temporary folder are shared by the whole run,
 * while init empties the appointment table ahead of each test function and data row, so ids can be
 * used again. The time zone is set before the connection is made, because the expected times are
 * local ones. Besides field contents the tests cover the edges of the range, the identifiers of
 * the events, and what is left on disk when writing fails.
 */
#include "calendar/terminexport.h"
#include "foundation/yenoerror.h"
#include "icalreadback.h"
#include "platform/datetimecodec.h"
#include "sharedqueriesfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <memory>

namespace {

// Local time in the fixed year 2026. Leaving out the time gives midnight, which the whole-day rows
// depend on.
QDateTime At(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

} // namespace

// Db is filled in initTestCase and not on construction, so that the zone is in place before
// anything connects.
class TestTerminExport : public QObject {
    Q_OBJECT

    std::unique_ptr<ConnectedModule> Db;
    // Lives as long as the test object and removes its content when destroyed.
    QTemporaryDir Dir;

    // The path is the same on each call, so a later export replaces the file of an earlier one;
    // weekRange exports twice that way.
    QString File() const { return Dir.filePath(QStringLiteral("termine.ics")); }

    // One appointment; an invalid end leaves the end columns empty, as some old rows are.
    void AddAppointment(int id, int patient, const QDateTime& begin, const QDateTime& end,
                        const QString& note = {})
    {
        using namespace Yeno::DateTimeCodec;
        QSqlQuery q(Db->Module->ADOCYenoDaten().Database());
        q.prepare(QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, "
                                 "BeginnUhrzeit, EndDatum, EndUhrzeit, Notiz) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(id);
        q.addBindValue(patient);
        // Date and time of day sit in separate columns, each encoded by the codec.
        q.addBindValue(FromDate(begin.date()));
        q.addBindValue(FromTime(begin.time()));
        // A default QVariant is bound as SQL NULL. Both end columns follow the same condition, so
        // a row never has an end date without an end time.
        q.addBindValue(end.isValid() ? QVariant(FromDate(end.date())) : QVariant());
        q.addBindValue(end.isValid() ? QVariant(FromTime(end.time())) : QVariant());
        q.addBindValue(note);
        // A refused insert shows up here with the driver's message, and not later as a puzzling
        // missing event.
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A zone with summer time, so the file has to carry its definition.
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read TZ again; changing the variable alone need not affect a zone it
        // has already loaded.
        tzset();
        Db = std::make_unique<ConnectedModule>();
        // The second patient has an empty first name, for the summary that must then do without a
        // comma.
        Db->Practice({QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname, Vorname) VALUES "
                                     "(1, 'Müller', 'Jörg'), (2, 'Weiß', '')")});
    }
    // QtTest calls this before each data row too, so roundTrip can insert id 17 again and find a
    // single event.
    void init() { Db->Practice({QStringLiteral("DELETE FROM Einzeltermine")}); }

    void roundTrip_data()
    {
        // The first four columns are stored in the database, the others are what the parser must
        // return.
        QTest::addColumn<int>("patient");
        QTest::addColumn<QDateTime>("begin");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QDateTime>("expectedStart");
        QTest::addColumn<QDateTime>("expectedEnd");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("description");

        QTest::newRow("ordinary") << 1 << At(3, 10, 9) << At(3, 10, 9, 45) << "Zunge rot" << false
                                  << At(3, 10, 9) << At(3, 10, 9, 45) << "Müller, Jörg"
                                  << "Zunge rot";
        QTest::newRow("over midnight") << 2 << At(3, 10, 22, 30) << At(3, 11, 1, 15) << "" << false
                                       << At(3, 10, 22, 30) << At(3, 11, 1, 15) << "Weiß"
                                       << "";
        QTest::newRow("several days") << 1 << At(3, 9, 8) << At(3, 12, 17) << "" << false << At(3, 9, 8)
                                      << At(3, 12, 17) << "Müller, Jörg"
                                      << "";
        // Midnight at both ends makes a whole-day event. The end of such an event is exclusive in
        // iCalendar, so a last day of 12 March is written as 13 March.
        QTest::newRow("whole days") << 1 << At(3, 10) << At(3, 12) << "" << true << At(3, 10) << At(3, 13)
                                    << "Müller, Jörg"
                                    << "";
        // An end before the begin is raised to the begin: 09:00 becomes 10:00, an event without
        // length.
        QTest::newRow("end before begin") << 1 << At(3, 10, 10) << At(3, 10, 9) << "" << false
                                          << At(3, 10, 10) << At(3, 10, 10) << "Müller, Jörg"
                                          << "";
        // Here the end has the later time of day, 11:00 against 10:00, but the earlier date, so
        // comparing times alone would not catch it.
        QTest::newRow("end days before begin") << 1 << At(3, 12, 10) << At(3, 10, 11) << "" << false
                                               << At(3, 12, 10) << At(3, 12, 10) << "Müller, Jörg"
                                               << "";
        // Without an end the begin's time is dropped as well: 10 March 10:00 becomes the whole of
        // 10 March, ending exclusively on the 11th.
        QTest::newRow("no end stored")
            << 1 << At(3, 10, 10) << QDateTime() << "" << true << At(3, 10) << At(3, 11) << "Müller, Jörg"
            << "";
        // Comma, semicolon, backslash and line break have a meaning of their own in iCalendar text
        // and must survive escaping. The CR LF pair comes back as a single line feed.
        QTest::newRow("note with separators")
            << 1 << At(3, 10, 9) << At(3, 10, 10) << "Puls: schlüpfrig, schnell;\r\nZunge; rot\\blass\nÄrger"
            << false << At(3, 10, 9) << At(3, 10, 10) << "Müller, Jörg"
            << "Puls: schlüpfrig, schnell;\nZunge; rot\\blass\nÄrger";
        // Id 0 matches no row in Patienten, so the summary falls back to a general word.
        QTest::newRow("no patient") << 0 << At(3, 10, 12) << At(3, 10, 13) << "Mittagspause" << false
                                    << At(3, 10, 12) << At(3, 10, 13) << "Termin"
                                    << "Mittagspause";
    }
    void roundTrip()
    {
        QFETCH(int, patient);
        QFETCH(QDateTime, begin);
        QFETCH(QDateTime, end);
        QFETCH(QString, note);
        AddAppointment(17, patient, begin, end, note);

        // The begins of all data rows lie between 9 and 12 March, so this one week serves each of
        // them.
        Yeno::ExportAppointments(Db->Module->ADOCYenoDaten().Database(), QDate(2026, 3, 9),
                                 QDate(2026, 3, 15), File(), QStringLiteral("praxis-a"));
        const Parsed parsed = ParseFile(File());
        QCOMPARE(parsed.Events.size(), 1);
        const Event& e = parsed.Events.first();
        QTEST(e.AllDay, "allDay");
        QTEST(e.Start, "expectedStart");
        QTEST(e.End, "expectedEnd");
        QTEST(e.Summary, "summary");
        QTEST(e.Description, "description");
        QCOMPARE(e.Uid, Yeno::AppointmentUid(17, QStringLiteral("praxis-a")));
        // Whole-day events are dates without a time, so the zone is compared for timed events
        // only.
        if (!e.AllDay) {
            // Wall-clock times tied to the zone the file defines, not floating or UTC.
            QCOMPARE(parsed.ZoneIds.size(), 1);
            QCOMPARE(e.StartZone, parsed.ZoneIds.first());
            QCOMPARE(e.EndZone, parsed.ZoneIds.first());
        }
    }

    // The week takes what touches one of its days, and nothing else.
    void weekRange()
    {
        AddAppointment(1, 1, At(3, 8, 22), At(3, 9, 1));     // ends in the week
        AddAppointment(2, 1, At(3, 8, 10), At(3, 8, 11));    // before
        AddAppointment(3, 2, At(3, 15, 23), At(3, 16, 1));   // begins on the last day
        AddAppointment(4, 2, At(3, 16, 0), At(3, 16, 1));    // after
        AddAppointment(5, 1, At(3, 1, 8), At(3, 31, 8, 30)); // spans the week
        AddAppointment(6, 1, At(3, 11, 10), At(3, 7, 10));   // end before begin, begin inside

        const QSqlDatabase db = Db->Module->ADOCYenoDaten().Database();
        Yeno::ExportAppointments(db, QDate(2026, 3, 9), QDate(2026, 3, 15), File(), QStringLiteral("a"));
        QStringList uids;
        for (const Event& e : ParseFile(File()).Events)
            uids.append(e.Uid);
        // Sorted on both sides, so that the order of events in the file does not matter here.
        uids.sort();
        QStringList expected;
        for (int id : {1, 3, 5, 6})
            expected.append(Yeno::AppointmentUid(id, QStringLiteral("a")));
        expected.sort();
        QCOMPARE(uids, expected);

        // A week without appointments is still a calendar a phone accepts.
        Yeno::ExportAppointments(db, QDate(2026, 4, 6), QDate(2026, 4, 12), File(), QStringLiteral("a"));
        QFile file(File());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw beginning is checked too, since an empty event list alone would not prove that
        // the calendar frame was written.
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("BEGIN:VCALENDAR"));
        QVERIFY(ParseFile(File()).Events.isEmpty());
    }

    void uidsStableAndPerPractice()
    {
        // A calendar recognises an event it already has by its UID. It must therefore repeat from
        // export to export, yet differ between appointments and between practices with equal ids.
        QCOMPARE(Yeno::AppointmentUid(5, QStringLiteral("a")), Yeno::AppointmentUid(5, QStringLiteral("a")));
        QVERIFY(Yeno::AppointmentUid(5, QStringLiteral("a")) != Yeno::AppointmentUid(6, QStringLiteral("a")));
        QVERIFY(Yeno::AppointmentUid(5, QStringLiteral("a")) != Yeno::AppointmentUid(5, QStringLiteral("b")));
    }

    void unwritableFileKeepsOldFile()
    {
        AddAppointment(1, 1, At(3, 10, 9), At(3, 10, 10));
        // A folder named like the target: the rename over it fails after the data was written.
        const QString folder = Dir.filePath(QStringLiteral("leer"));
        const QString target = folder + QStringLiteral("/ordner.ics");
        // Creates the parent folder as well as the folder standing where the file should go.
        QVERIFY(QDir().mkpath(target));
        try {
            Yeno::ExportAppointments(Db->Module->ADOCYenoDaten().Database(), QDate(2026, 3, 9),
                                     QDate(2026, 3, 15), target, QStringLiteral("a"));
            // Reached only if the export returns without throwing.
            QFAIL("no error for an unwritable file");
        } catch (const EYenoError& e) {
            QVERIFY2(e.Message().contains(QStringLiteral("konnte nicht")), qPrintable(e.Message()));
            // The message has to name the path, so the user learns which file was meant.
            QVERIFY(e.Message().contains(target));
        }
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty()); // no temporary file left behind
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(TestTerminExport)
#include "tst_terminexport.moc"
