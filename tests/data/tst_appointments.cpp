/*
 * Checks how appointments are pasted, deleted, inserted and read on a real SQLite practice file.
 * init() gives each test row a fresh file holding patient 1, invoice 4 and appointment 7, and
 * cleanup() takes the connection away again. run() and scalar() write and query that file
 * directly, past the functions under test, so a test can play the second workstation and then look
 * at the stored rows. The tests and helpers meet in the connection named "writes", which has to be
 * opened before and removed after each row.
 */
#include "data/adodatenmodule.h"
#include "data/appointments.h"
#include "data/schema.h"
#include "platform/datetimecodec.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Yeno;
using Yeno::DateTimeCodec::FromDate;
using Yeno::DateTimeCodec::FromTime;

// The writes of appointments on a practice file, where the windows cannot show them: what another
// workstation does between the user's look at an appointment and the write, and the row as the
// file keeps it.
class TstAppointments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pastedPeriod_data();
    void pastedPeriod();
    void changedBeforeTheWrite_data();
    void changedBeforeTheWrite();
    void inserted_data();
    void inserted();

private:
    // Passing false hands out the connection as it stands instead of opening it, so a lookup after
    // a failed init() does not open the file by itself.
    QSqlDatabase db() const { return QSqlDatabase::database(QStringLiteral("writes"), false); }
    // The text is cut at "; " and its pieces run in turn, so no literal inside a statement may
    // hold that sequence. An empty text gives no pieces and runs nothing, as the row "paste,
    // nothing" needs. A failed check leaves run() alone: the calling test continues, already
    // marked as failed.
    void run(const QString& statements) const
    {
        QSqlQuery q(db());
        for (const QString& s : statements.split(QStringLiteral("; "), Qt::SkipEmptyParts))
            QVERIFY2(q.exec(s), qPrintable(s + QStringLiteral(": ") + q.lastError().text()));
    }
    // A refused statement, an empty result and a stored NULL all come back as a null variant.
    QVariant scalar(const QString& sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

    QTemporaryDir FDir;
};

void TstAppointments::init()
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writes"));
    const QString file = FDir.filePath(QStringLiteral("YenoData.mdb"));
    // The folder outlives the single row, so the file of the row before must go first, or Create
    // would meet tables that exist already.
    QFile::remove(file);
    database.setDatabaseName(file);
    QVERIFY(database.open());
    PreparePracticeConnection(database, file);
    Schema::Create(database, Schema::TDatabaseKind::Practice);
    // 17 significant digits carry a double through the SQL text without loss. %1 stands twice, so
    // begin and end share the day: appointment 7 runs from 10:00 to 11:00.
    const double day = FromDate(QDate(2026, 3, 3));
    run(QStringLiteral(
            "INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Müller'); "
            "INSERT INTO Rechnungen (RechnungsID, PatientenID) VALUES (4, 1); "
            "INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, BeginnUhrzeit, "
            "EndDatum, EndUhrzeit, Farbe, Flag, Notiz, Referenziert) VALUES (7, 1, %1, %2, %1, %3, 5, 3, "
            "'Erstgespräch', 0)")
            .arg(day, 0, 'g', 17)
            .arg(FromTime(QTime(10, 0)), 0, 'g', 17)
            .arg(FromTime(QTime(11, 0)), 0, 'g', 17));
}

void TstAppointments::cleanup()
{
    // The handle is a temporary that is gone before the next statement; Qt warns when a connection
    // is removed while a handle to it is still in use.
    db().close();
    QSqlDatabase::removeDatabase(QStringLiteral("writes"));
}

void TstAppointments::pastedPeriod_data()
{
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QDateTime>("target");
    QTest::addColumn<QDateTime>("expectedEnd");
    const auto at = [](int day, int hour, int minute = 0) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
    };
    // One hour from 23:00 ends at 0:00 of the following day, so the end has to move to the next
    // date and not stay on the 5th with a time of 1.
    QTest::newRow("ends at midnight: the next day at 0:00") << at(3, 23) << at(4, 0) << at(5, 23) << at(6, 0);
    // From the 2nd at 16:00 to the 5th at 9:00 are 65 hours; added to the 10th at 8:00 they give
    // the 13th at 1:00.
    QTest::newRow("three days long") << at(2, 16) << at(5, 9) << at(10, 8) << at(13, 1);
    // An end before the begin (written so elsewhere) gives a copy without length, not one that
    // ends before it begins.
    QTest::newRow("end before begin") << at(3, 12) << at(3, 11) << at(5, 9) << at(5, 9);
}

void TstAppointments::pastedPeriod()
{
    QFETCH(QDateTime, begin);
    QFETCH(QDateTime, end);
    QFETCH(QDateTime, target);
    QFETCH(QDateTime, expectedEnd);
    const Appointments::TPeriod original{FromDate(begin.date()), FromTime(begin.time()), FromDate(end.date()),
                                         FromTime(end.time())};
    const Appointments::TPeriod pasted =
        Appointments::PastedPeriod(original, FromDate(target.date()), FromTime(target.time()));
    QCOMPARE(pasted.BeginnDatum, FromDate(target.date()));
    QCOMPARE(pasted.BeginnUhrzeit, FromTime(target.time()));
    // The end is a calculated value, so it is compared as a date and a time of day after
    // conversion, not as raw fractions.
    QCOMPARE(DateTimeCodec::ToDate(pasted.EndDatum), expectedEnd.date());
    QCOMPARE(DateTimeCodec::ToTime(pasted.EndUhrzeit), expectedEnd.time());
    QVERIFY(pasted.EndUhrzeit >= 0 && pasted.EndUhrzeit < 1);
}

// The user cut or was asked to delete appointment 7 while nothing was held at it; then another
// workstation wrote before the paste or the answer came.
void TstAppointments::changedBeforeTheWrite_data()
{
    QTest::addColumn<bool>("paste"); // a cut pasted; else deleted
    QTest::addColumn<QString>("meanwhile");
    // A piece of the refusal that must appear; empty means that no refusal may be given.
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("written");
    const QString open =
        QStringLiteral("INSERT INTO Rechnungspositionen (PositionsID, EinzelterminID) VALUES (1, 7)");
    const QString consultation =
        QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (2, 7)");
    // This position carries invoice 4, the open one above carries none. The difference decides a
    // deletion: an open position holds the appointment, an invoiced one lets it go. A cut is
    // refused for both.
    const QString invoiced = QStringLiteral(
        "INSERT INTO Rechnungspositionen (PositionsID, RechnungsID, EinzelterminID) VALUES (1, 4, 7)");
    QTest::newRow("delete, open position")
        << false << open << "noch nicht abgerechnete Rechnungsposition" << false;
    QTest::newRow("delete, consultation") << false << consultation << "Eine Befragung gehört" << false;
    QTest::newRow("delete, invoiced position") << false << invoiced << QString() << true;
    QTest::newRow("paste, open position") << true << open << "inzwischen zu ihm" << false;
    QTest::newRow("paste, invoiced position") << true << invoiced << "Eine Rechnungsposition gehört" << false;
    QTest::newRow("paste, nothing") << true << QString() << QString() << true;
}

void TstAppointments::changedBeforeTheWrite()
{
    QFETCH(bool, paste);
    QFETCH(QString, meanwhile);
    QFETCH(QString, told);
    QFETCH(bool, written);
    // Read before the other write, so Delete() below receives the state the user saw and not the
    // current one.
    const std::optional<TEinzelterminData> shown = Appointments::Read(db(), 7);
    QVERIFY(shown);
    // Both questions must find the appointment free at this point; a refusal further down can then
    // come only from what is written meanwhile.
    QVERIFY(Appointments::CutRefusal(db(), 7).isEmpty());
    QVERIFY(Appointments::DeletionRefusal(db(), 7).isEmpty());
    run(meanwhile);
    // Of what came meanwhile, only a consultation or treatment counts as a record held at it.
    QCOMPARE(Appointments::RecordCount(db(), 7), meanwhile.contains(QLatin1String("Befragungen")) ? 1 : 0);
    QString refusal;
    if (paste) {
        const Appointments::TPasteResult pasted =
            Appointments::Paste(db(), 7, FromDate(QDate(2026, 3, 5)), FromTime(QTime(14, 0)), true);
        refusal = pasted.Refusal;
        // A refused paste reports the reference and no new ID; a successful one reports the
        // reverse.
        QCOMPARE(pasted.Referenced, !written);
        QCOMPARE(pasted.ID > 0, written);
        if (written) {
            QCOMPARE(
                scalar(
                    QStringLiteral("SELECT Notiz FROM Einzeltermine WHERE EinzelterminID=%1").arg(pasted.ID)),
                QVariant(QStringLiteral("Erstgespräch")));
            // The copy keeps the length of one hour: begun at 14:00, it ends at 15:00.
            QCOMPARE(DateTimeCodec::ToTime(
                         scalar(QStringLiteral("SELECT EndUhrzeit FROM Einzeltermine WHERE EinzelterminID=%1")
                                    .arg(pasted.ID))
                             .toDouble()),
                     QTime(15, 0));
        }
    } else {
        const Appointments::TDeletion result = Appointments::Delete(db(), *shown, &refusal);
        QCOMPARE(result, written ? Appointments::TDeletion::Deleted : Appointments::TDeletion::Held);
    }
    QVERIFY2(told.isEmpty() ? refusal.isEmpty() : refusal.contains(told), qPrintable(refusal));
    // The original went only when nothing refers to it; nothing points at nothing.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Einzeltermine WHERE EinzelterminID=7")).toInt(),
             written ? 0 : 1);
    // After the deletion with an invoiced position, that position must no longer name appointment
    // 7.
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM Rechnungspositionen WHERE EinzelterminID IS NOT NULL AND "
                              "EinzelterminID NOT IN (SELECT EinzelterminID FROM Einzeltermine)"))
            .toInt(),
        0);
    // A successful paste leaves the copy in place of the original, a deletion leaves no row, and a
    // refusal leaves the original.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Einzeltermine")).toInt(), paste && written ? 1
                                                                                   : written        ? 0
                                                                                                    : 1);
}

void TstAppointments::inserted_data()
{
    QTest::addColumn<int>("patient");
    QTest::addColumn<int>("flag");
    QTest::newRow("at a slot, without patient") << 0 << 0;
    QTest::newRow("for a consultation of a patient") << 1 << 1;
}

// Every new appointment is written alike: nothing refers to it yet (0, never empty), no patient
// is NULL, not a patient 0 that the file would refuse.
void TstAppointments::inserted()
{
    QFETCH(int, patient);
    QFETCH(int, flag);
    const Appointments::TPeriod period{FromDate(QDate(2026, 3, 4)), FromTime(QTime(9, 15)),
                                       FromDate(QDate(2026, 3, 4)), FromTime(QTime(9, 30))};
    const int id = Appointments::Insert(db(), period, 4242, patient, flag);
    // The fixture already uses 7, so the new row must be numbered above it.
    QVERIFY(id > 7);
    const auto column = [&](const char* name) {
        return scalar(QStringLiteral("SELECT %1 FROM Einzeltermine WHERE EinzelterminID=%2")
                          .arg(QLatin1String(name))
                          .arg(id));
    };
    QCOMPARE(column("Referenziert"), QVariant(0));
    // Patient 0 is stored as NULL, and Read() below turns that NULL back into 0.
    QCOMPARE(column("PatientenID").isNull(), patient == 0);
    QVERIFY(column("Notiz").isNull());
    const std::optional<TEinzelterminData> read = Appointments::Read(db(), id);
    QVERIFY(read);
    QCOMPARE(read->EinzelterminID, id);
    QCOMPARE(read->PatientenID, patient);
    QCOMPARE(Appointments::PeriodOf(*read), period);
    QCOMPARE(read->Farbe, 4242);
    QCOMPARE(read->Flag, flag);
    QVERIFY(read->Enabled);
    QVERIFY(read->Notiz.isEmpty());
    // An ID without a row gives an empty optional, not a record of default values.
    QVERIFY(!Appointments::Read(db(), id + 1));
    // The days of the calendar find it with the appointment of the fixture, by begin.
    const QList<TEinzelterminData> days =
        Appointments::InDays(db(), FromDate(QDate(2026, 3, 3)), FromDate(QDate(2026, 3, 4)));
    // One appointment begins on the first day asked for and one on the last, so both ends of the
    // range count.
    QCOMPARE(days.size(), 2);
    QCOMPARE(days.at(0).EinzelterminID, 7);
    QCOMPARE(days.at(0).Notiz, QStringLiteral("Erstgespräch"));
    QCOMPARE(days.at(1).EinzelterminID, id);
}

QTEST_MAIN(TstAppointments)
#include "tst_appointments.moc"
