/*
 * Runs the patient record functions against a new SQLite practice file per test row. open() builds
 * the file with two patients and registers the connection "patients", which exec(), count() and
 * other() look up by name, so it has to run before them. The deletion tests take a snapshot with
 * PatientDependents, hand it to DeletePatient, and compare the outcome, the message and the rows
 * left. Other tests change the file through a second connection between these two steps. The
 * remaining tests check birth dates, treatment points, heading texts and page appointments.
 * cleanup() drops both connections after each row.
 */
#include "data/databaseerror.h"
#include "datafolderfixture.h"
#include "patients/appointmentrecords.h"
#include "patients/patientrecords.h"
#include "patients/treatmentpoints.h"
#include "platform/clock.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Yeno::Patients;

class TstPatientRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void deletion_data();
    void deletion();
    void failedDeletionLeavesEverything();
    void deletionAsksAgainWhenGrown_data();
    void deletionAsksAgainWhenGrown();
    void deletionOfOutOfDateRow_data();
    void deletionOfOutOfDateRow();
    void birthDate_data();
    void birthDate();
    void writeUnderRecord_data();
    void writeUnderRecord();
    void pointStatus();
    void removeHeadingText();
    void pageAppointments();

private:
    // Call it once per test row. A second call would replace the connection registered as
    // "patients" while handles to the old one may still be alive.
    QSqlDatabase open();
    // A second connection on the same file, as a second workstation's program holds it.
    QSqlDatabase other();
    void exec(const QStringList& statements);
    // Returns the first column of the first row as a number, or -1 if the query fails or yields no
    // row.
    int count(const QString& sql);

    // Holds the practice files of all rows, one subfolder each, and is removed with the test
    // object.
    QTemporaryDir FDir;
};

void TstPatientRecords::initTestCase()
{
    // Sets the process-wide default locale, so that locale-dependent parsing and text do not vary
    // with the settings of the machine.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The birth date rows depend on this day: 15.06.2026 must count as today and 16.06.2026 as the
    // future.
    Yeno::Clock::Set(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
}

// Qt Test calls this after every row, when the test's local handles and queries are already
// destroyed. removeDatabase needs that, because a connection still in use is not released
// properly.
void TstPatientRecords::cleanup()
{
    // The argument false fetches the connection without opening it. A test that never called
    // other() or open() gets an invalid handle here, on which close() does nothing.
    QSqlDatabase::database(QStringLiteral("other"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QSqlDatabase::database(QStringLiteral("patients"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("patients"));
}

// Patient 1 gets appointments 10 and 11, with consultation 100 at the first and treatment 101 at
// the second. Patient 2 has both consultation 200 and treatment 201 at appointment 20. Each of
// these records has one finding, text or point, and each patient one selection entry. Parent rows
// are inserted before the rows that refer to them.
QSqlDatabase TstPatientRecords::open()
{
    // Function name and row tag together give every row its own file. A test without data rows has
    // an empty tag, as in "pointStatus-/YenoData.mdb".
    const QString path = FDir.filePath(QStringLiteral("%1-%2/YenoData.mdb")
                                           .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                                QString::fromLatin1(QTest::currentDataTag())));
    // Rows left in a file of the same name would collide with the fixed IDs inserted below. If
    // there is no file, the call just returns false.
    QFile::remove(path);
    // The tables have to exist before the inserts below, since opening a missing SQLite file would
    // only create an empty one.
    DataFolderFixture::MakeDatabase(path, Yeno::Schema::TDatabaseKind::Practice);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("patients"));
    db.setDatabaseName(path);
    db.open();
    // Two patients with a full history each: 1 is the one deleted, 2 must stay untouched.
    exec(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Müller'), (2, 'Huber')"),
         QStringLiteral(
             "INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (10, 1), (11, 1), (20, 2)"),
         QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (100, 10), (200, 20)"),
         QStringLiteral("INSERT INTO Befragungsbefunde (BefragungsID, RubrikID) VALUES (100, 1), (200, 1)"),
         QStringLiteral(
             "INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (101, 11), (201, 20)"),
         QStringLiteral(
             "INSERT INTO BehandlungsInformationen (BehandlungsID, RubrikID) VALUES (101, 1), (201, 1)"),
         QStringLiteral("INSERT INTO Behandlungspunkte (BehandlungsID, PunktID) VALUES (101, 5), (201, 5)"),
         QStringLiteral("INSERT INTO Patientenauswahlen (Auswahl, PatientenID) VALUES (1, 1), (1, 2)")});
    // The returned handle shares the named connection and does not copy it, so the caller and
    // count() see the same transactions.
    return db;
}

QSqlDatabase TstPatientRecords::other()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    // Takes the path from the connection open() registered, so both connections work on the same
    // file. Without a prior open() the name would be empty.
    db.setDatabaseName(QSqlDatabase::database(QStringLiteral("patients")).databaseName());
    db.open();
    return db;
}

void TstPatientRecords::exec(const QStringList& statements)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("patients")));
    // QVERIFY2 returns from exec() only. A failing statement stops the rest of the list and marks
    // the test failed, but the calling test function runs on.
    for (const QString& s : statements)
        QVERIFY2(q.exec(s), qPrintable(s));
}

int TstPatientRecords::count(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("patients")));
    // The -1 keeps a broken query from passing as "no rows" where a test expects 0.
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// An empty refusal marks a row whose deletion must succeed. Only then is the question compared, so
// the refusing rows leave it empty.
void TstPatientRecords::deletion_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("refusal");

    // The numbers come from the rows open() inserts: appointments 10 and 11, consultation 100,
    // treatment 101. The selection entry is deleted too, but the question does not mention it.
    QTest::newRow("history goes with the patient")
        << QStringList{}
        << QStringLiteral("Patient löschen?\n\nMit dem Patienten werden auch seine 2 Termine, "
                          "1 Befragung und 1 Behandlung gelöscht.")
        << QString();
    // Children are deleted before their parents. The selection entry of patient 1 stays, so this
    // row also shows that such an entry alone adds nothing to the question.
    QTest::newRow("nothing but the patient")
        << QStringList{QStringLiteral("DELETE FROM Befragungsbefunde WHERE BefragungsID=100"),
                       QStringLiteral("DELETE FROM Befragungen WHERE BefragungsID=100"),
                       QStringLiteral("DELETE FROM Behandlungspunkte WHERE BehandlungsID=101"),
                       QStringLiteral("DELETE FROM BehandlungsInformationen WHERE BehandlungsID=101"),
                       QStringLiteral("DELETE FROM Behandlungen WHERE BehandlungsID=101"),
                       QStringLiteral("DELETE FROM Einzeltermine WHERE PatientenID=1")}
        << QStringLiteral("Patient löschen?") << QString();
    // Three invoices are stored, two of them for patient 1, so the message must say 2 and not 3.
    QTest::newRow("invoices refuse")
        << QStringList{QStringLiteral("INSERT INTO Rechnungen (PatientenID) VALUES (1), (1), (2)")}
        << QString()
        << QStringLiteral("Der Patient kann nicht gelöscht werden: Für ihn sind 2 Rechnungen gespeichert. "
                          "Rechnungen werden nicht gelöscht.");
    // One invoice needs the singular wording, "ist 1 Rechnung" instead of "sind 2 Rechnungen".
    QTest::newRow("one invoice refuses")
        << QStringList{QStringLiteral("INSERT INTO Rechnungen (PatientenID) VALUES (1)")} << QString()
        << QStringLiteral("Der Patient kann nicht gelöscht werden: Für ihn ist 1 Rechnung gespeichert. "
                          "Rechnungen werden nicht gelöscht.");
    // The position names no patient. It belongs to patient 1 only by way of consultation 100 and
    // appointment 10, and it must stop the deletion although no invoice exists.
    QTest::newRow("open position on a consultation refuses")
        << QStringList{QStringLiteral("INSERT INTO Rechnungspositionen (BefragungsID) VALUES (100)")}
        << QString()
        << QStringLiteral("Der Patient kann nicht gelöscht werden: 1 Rechnungsposition verweist auf ihn. "
                          "Bitte löschen Sie sie zuerst im Rechnungswesen.");
}

// What goes with a patient, and that invoices stop the deletion: the question names the
// history, the deletion leaves no row behind that points at the patient or its records, and
// the other patient's history is untouched.
void TstPatientRecords::deletion()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, question);
    QFETCH(QString, refusal);
    QSqlDatabase db = open();
    exec(setup);

    // Taken after the setup statements, so the snapshot matches the file and DeletePatient has no
    // reason to ask again.
    const TPatientDependents dependents = PatientDependents(db, 1);
    QCOMPARE(DeletionRefusal(dependents), refusal);
    if (refusal.isEmpty())
        QCOMPARE(DeletionQuestion(dependents), question);

    // Called even when a refusal is expected, because DeletePatient has to refuse by itself and
    // not rely on the caller having asked DeletionRefusal first.
    const TPatientDeletion deletion = DeletePatient(db, 1, dependents);
    QCOMPARE(deletion.Outcome, refusal.isEmpty() ? TPatientDeletion::Deleted : TPatientDeletion::Refused);
    QCOMPARE(deletion.Message, refusal);
    // The patient row and its selection entry share one fate: both gone after a deletion, both
    // still there after a refusal.
    const int left = refusal.isEmpty() ? 0 : 1;
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Patienten WHERE PatientenID=1")), left);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Patientenauswahlen WHERE PatientenID=1")), left);
    if (refusal.isEmpty()) {
        // Nothing points at nothing.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Einzeltermine WHERE PatientenID NOT IN "
                                      "(SELECT PatientenID FROM Patienten)")),
                 0);
        // Each query looks for children whose direct parent is missing. Together with the
        // appointment check above they cover the whole chain, so a finding left behind shows up
        // even if its consultation was deleted correctly.
        for (const char* sql :
             {"SELECT COUNT(*) FROM Befragungen WHERE EinzelterminID NOT IN (SELECT EinzelterminID FROM "
              "Einzeltermine)",
              "SELECT COUNT(*) FROM Behandlungen WHERE EinzelterminID NOT IN (SELECT EinzelterminID FROM "
              "Einzeltermine)",
              "SELECT COUNT(*) FROM Befragungsbefunde WHERE BefragungsID NOT IN (SELECT BefragungsID FROM "
              "Befragungen)",
              "SELECT COUNT(*) FROM BehandlungsInformationen WHERE BehandlungsID NOT IN (SELECT "
              "BehandlungsID "
              "FROM Behandlungen)",
              "SELECT COUNT(*) FROM Behandlungspunkte WHERE BehandlungsID NOT IN (SELECT BehandlungsID FROM "
              "Behandlungen)"})
            QVERIFY2(count(QString::fromLatin1(sql)) == 0, sql);
    } else {
        // A finding is the lowest level of the history. Its survival shows that the refusal did
        // not leave a half-finished deletion.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Befragungsbefunde WHERE BefragungsID=100")), 1);
    }
    // The other patient keeps everything.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Einzeltermine WHERE PatientenID=2")), 1);
    // Findings and points hang below patient 2 only through other records, so these counts would
    // reveal a delete that was not limited to patient 1.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Befragungsbefunde WHERE BefragungsID=200")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Behandlungspunkte WHERE BehandlungsID=201")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Patientenauswahlen WHERE PatientenID=2")), 1);
}

void TstPatientRecords::failedDeletionLeavesEverything()
{
    QSqlDatabase db = open();
    // The same snapshot serves all three deletions below. The failed first one must leave the file
    // unchanged, or the second would not match what was named.
    const TPatientDependents named = PatientDependents(db, 1);
    // The patient row cannot be deleted (a window's data set refused): its history stays too.
    TPatientDeletion deletion =
        DeletePatient(db, 1, named, [] { throw EDatabaseError(QStringLiteral("gesperrt")); });
    // The exception from the callback does not reach the caller: it comes back as the outcome
    // Refused, with the exception's text as the message.
    QCOMPARE(deletion.Outcome, TPatientDeletion::Refused);
    QCOMPARE(deletion.Message, QStringLiteral("gesperrt"));
    // Both appointments, 10 and 11, are still there. Had the history been deleted without being
    // rolled back, this would be 0.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Einzeltermine WHERE PatientenID=1")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Befragungsbefunde")), 2);
    // Deleted meanwhile at another workstation (with its history, as the file demands): said
    // so, not reported as done.
    QCOMPARE(DeletePatient(db, 1, named).Outcome, TPatientDeletion::Deleted);
    // The snapshot still names two appointments, but the patient row is gone by now, which must
    // give Gone and not Deleted.
    deletion = DeletePatient(db, 1, named);
    QCOMPARE(deletion.Outcome, TPatientDeletion::Gone);
    QVERIFY(deletion.Message.contains(QStringLiteral("anderen Arbeitsplatz")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Einzeltermine WHERE PatientenID=2")), 1);
}

// grown is false for two different results, a deletion that goes ahead and a refusal because of an
// invoice. question holds only the counted part of the sentence, which the test inserts into the
// full text.
void TstPatientRecords::deletionAsksAgainWhenGrown_data()
{
    QTest::addColumn<QStringList>("meanwhile");
    QTest::addColumn<bool>("grown");
    QTest::addColumn<QString>("question");

    // Used where the additions do not alter the three numbers the question names, although the
    // deletion must still stop.
    const QString unchanged = QStringLiteral("2 Termine, 1 Befragung und 1 Behandlung");
    // Consultation 102 is added at the existing appointment 11, so consultations rise from 1 to 2
    // while the appointments stay at 2.
    QTest::newRow("consultation with a finding")
        << QStringList{QStringLiteral(
                           "INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (102, 11)"),
                       QStringLiteral("INSERT INTO Befragungsbefunde (BefragungsID, RubrikID, Befund) VALUES "
                                      "(102, 1, 'Kopfschmerz')")}
        << true << QStringLiteral("2 Termine, 2 Befragungen und 1 Behandlung");
    QTest::newRow("appointment") << QStringList{QStringLiteral(
                                        "INSERT INTO Einzeltermine (PatientenID) VALUES (1)")}
                                 << true << QStringLiteral("3 Termine, 1 Befragung und 1 Behandlung");
    // From here to the selection entry, the added row is of a kind the question does not count.
    // Comparing only the three numbers would miss it, and the new row would be deleted without
    // anyone being asked.
    QTest::newRow("finding in a named consultation")
        << QStringList{QStringLiteral(
               "INSERT INTO Befragungsbefunde (BefragungsID, RubrikID) VALUES (100, 2)")}
        << true << unchanged;
    QTest::newRow("treatment text")
        << QStringList{QStringLiteral(
               "INSERT INTO BehandlungsInformationen (BehandlungsID, RubrikID) VALUES (101, 2)")}
        << true << unchanged;
    QTest::newRow("point") << QStringList{QStringLiteral(
                                  "INSERT INTO Behandlungspunkte (BehandlungsID, PunktID) VALUES (101, 6)")}
                           << true << unchanged;
    QTest::newRow("selection entry")
        << QStringList{QStringLiteral("INSERT INTO Patientenauswahlen (Auswahl, PatientenID) VALUES (2, 1)")}
        << true << unchanged;
    // As many as named, but not the ones named.
    QTest::newRow("consultation replaced")
        << QStringList{QStringLiteral("DELETE FROM Befragungsbefunde WHERE BefragungsID=100"),
                       QStringLiteral("DELETE FROM Befragungen WHERE BefragungsID=100"),
                       QStringLiteral("INSERT INTO Befragungen (EinzelterminID) VALUES (10)"),
                       QStringLiteral("INSERT INTO Befragungsbefunde (BefragungsID, RubrikID) VALUES "
                                      "(last_insert_rowid(), 1)")}
        << true << unchanged;
    // Everything that would be deleted was named before, so a missing point is no reason to ask
    // again and the deletion goes through.
    QTest::newRow("less than named") << QStringList{QStringLiteral(
                                            "DELETE FROM Behandlungspunkte WHERE BehandlungsID=101")}
                                     << false << QString();
    // A row was added here too, but an invoice leads to Refused and not to Grown: confirming again
    // could not help.
    QTest::newRow("an invoice refuses")
        << QStringList{QStringLiteral("INSERT INTO Rechnungen (PatientenID) VALUES (1)")} << false
        << QString();
}

// Another workstation saves for the patient while the question is open: the deletion takes
// nothing the question did not name, and asks again with what it found.
void TstPatientRecords::deletionAsksAgainWhenGrown()
{
    QFETCH(QStringList, meanwhile);
    QFETCH(bool, grown);
    QFETCH(QString, question);
    QSqlDatabase db = open();
    // Must be read before the other connection writes, as it stands for what the user saw in the
    // question.
    const TPatientDependents named = PatientDependents(db, 1);
    // One query object runs all statements on one connection. The row "consultation replaced"
    // needs this, since last_insert_rowid() is kept per connection.
    QSqlQuery elsewhere(other());
    for (const QString& sql : meanwhile)
        QVERIFY2(elsewhere.exec(sql), qPrintable(elsewhere.lastError().text()));
    // Counted after the other connection's changes, so that the later comparison measures only
    // what DeletePatient did.
    const int consultations = count(QStringLiteral("SELECT COUNT(*) FROM Befragungen"));

    TPatientDeletion deletion = DeletePatient(db, 1, named);
    if (!grown) {
        // Tells the two rows without growth apart by the table named in the first statement.
        // first() needs a non-empty list, which each row provides.
        const bool billed = meanwhile.first().contains(QStringLiteral("Rechnungen"));
        QCOMPARE(deletion.Outcome, billed ? TPatientDeletion::Refused : TPatientDeletion::Deleted);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Patienten WHERE PatientenID=1")), billed ? 1 : 0);
        return;
    }
    QCOMPARE(deletion.Outcome, TPatientDeletion::Grown);
    QVERIFY2(deletion.Message.contains(QStringLiteral("anderen Arbeitsplatz")), qPrintable(deletion.Message));
    // Only the end is compared in full: the message first reports the other workstation's change
    // and then repeats the question with the new numbers.
    QVERIFY2(deletion.Message.endsWith(
                 QStringLiteral("Mit dem Patienten werden auch seine %1 gelöscht.").arg(question)),
             qPrintable(deletion.Message));
    // Nothing went.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Patienten WHERE PatientenID=1")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Befragungen")), consultations);

    // Confirmed with what it found, it goes with everything.
    deletion = DeletePatient(db, 1, deletion.Found);
    // Found carries the snapshot made during the refused attempt. Handing it back is the
    // confirmation, and it suffices because nothing was added in between.
    QCOMPARE(deletion.Outcome, TPatientDeletion::Deleted);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Patienten WHERE PatientenID=1")), 0);
    // Catches a finding that arrived meanwhile, such as the one under consultation 102, and was
    // left without its consultation.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Befragungsbefunde WHERE BefragungsID NOT IN "
                                  "(SELECT BefragungsID FROM Befragungen)")),
             0);
}

// message also selects the expected outcome: "geändert" stands for Refused, "gelöscht" for Gone,
// and an empty text for Deleted.
void TstPatientRecords::deletionOfOutOfDateRow_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("message");
    QTest::newRow("changed") << QStringLiteral("UPDATE Patienten SET Wohnort='Graz' WHERE PatientenID=1")
                             << QStringLiteral("geändert");
    // With its history first, as the file demands.
    QTest::newRow("deleted") << QStringLiteral(
                                    "DELETE FROM Befragungsbefunde WHERE BefragungsID=100; "
                                    "DELETE FROM Befragungen WHERE BefragungsID=100; "
                                    "DELETE FROM BehandlungsInformationen WHERE BehandlungsID=101; "
                                    "DELETE FROM Behandlungspunkte WHERE BehandlungsID=101; "
                                    "DELETE FROM Behandlungen WHERE BehandlungsID=101; "
                                    "DELETE FROM Einzeltermine WHERE PatientenID=1; "
                                    "DELETE FROM Patientenauswahlen WHERE PatientenID=1; "
                                    "DELETE FROM Patienten WHERE PatientenID=1")
                             << QStringLiteral("gelöscht");
    // The change hits the same table but another row, so it must not make the row of patient 1
    // count as out of date.
    QTest::newRow("other patient changed")
        << QStringLiteral("UPDATE Patienten SET Wohnort='Graz' WHERE PatientenID=2") << QString();
}

// The window's data set read the patient; another workstation changed or deleted it since:
// the deletion refuses in German and leaves the history.
void TstPatientRecords::deletionOfOutOfDateRow()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, message);
    QSqlDatabase db = open();
    TDataSet patients;
    patients.SetDatabase(db);
    SetAllPatientsOf(patients);
    patients.Open();
    // Makes patient 1 the current record, the one that Delete() in the callback below acts on.
    QVERIFY(patients.Locate(QStringLiteral("PatientenID"), 1));
    const TPatientDependents named = PatientDependents(db, 1);
    QSqlQuery elsewhere(other());
    // The SQLite driver runs one statement per exec(), so the text is split at "; " and run piece
    // by piece.
    for (const QString& sql : meanwhile.split(QStringLiteral("; ")))
        QVERIFY2(elsewhere.exec(sql), qPrintable(elsewhere.lastError().text()));

    // The callback deletes the patient through the window's data set, which still holds the row as
    // read before the other connection's change.
    const TPatientDeletion deletion = DeletePatient(db, 1, named, [&patients] { patients.Delete(); });
    QCOMPARE(deletion.Outcome, message.isEmpty()                       ? TPatientDeletion::Deleted
                               : message == QStringLiteral("gelöscht") ? TPatientDeletion::Gone
                                                                       : TPatientDeletion::Refused);
    QVERIFY2(deletion.Message.contains(message), qPrintable(deletion.Message));
    // Two appointments remain only when the changed row stopped the deletion. In the other rows
    // they are gone, either through the other connection or through the deletion itself.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Einzeltermine WHERE PatientenID=1")),
             message == QStringLiteral("geändert") ? 2 : 0);
    // The data set read two patients and may drop one only after a successful deletion. After Gone
    // or Refused it still holds both.
    QCOMPARE(patients.RecordCount(), message.isEmpty() ? 1 : 2);
}

// Every result other than Valid expects a null date.
void TstPatientRecords::birthDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("check");
    QTest::addColumn<QDate>("date");
    QTest::newRow("valid") << "12.03.1980" << int(TBirthDateCheck::Valid) << QDate(1980, 3, 12);
    // Covers two rules at once: surrounding blanks are ignored, and 01.01.1900 is the first day
    // accepted, one day after the 31.12.1899 refused below.
    QTest::newRow("blanks around") << " 01.01.1900 " << int(TBirthDateCheck::Valid) << QDate(1900, 1, 1);
    QTest::newRow("today") << "15.06.2026" << int(TBirthDateCheck::Valid) << QDate(2026, 6, 15);
    QTest::newRow("31 February") << "31.02.1980" << int(TBirthDateCheck::NotADate) << QDate();
    QTest::newRow("text") << "gestern" << int(TBirthDateCheck::NotADate) << QDate();
    QTest::newRow("before 1900") << "31.12.1899" << int(TBirthDateCheck::OutOfRange) << QDate();
    QTest::newRow("tomorrow") << "16.06.2026" << int(TBirthDateCheck::OutOfRange) << QDate();
    // Blanks alone count as empty and not as a wrong date.
    QTest::newRow("empty") << "  " << int(TBirthDateCheck::Empty) << QDate();
}

void TstPatientRecords::birthDate()
{
    QFETCH(QString, typed);
    QFETCH(int, check);
    QFETCH(QDate, date);
    QDate parsed;
    const TBirthDateCheck result = CheckBirthDate(typed, &parsed);
    QCOMPARE(int(result), check);
    QCOMPARE(parsed, date);
    // Empty is not a refusal: a missing birth date gets no message, just like a valid one.
    const bool refused = result == TBirthDateCheck::NotADate || result == TBirthDateCheck::OutOfRange;
    QCOMPARE(BirthDateMessage(result).isEmpty(), !refused);
}

using Yeno::TreatmentPoints::TTreatmentPoint;

// points lists the stored points as PunktID:Status, separated by blanks. In "7:2 8:" point 7 has
// status 2 and point 8 has none.
void TstPatientRecords::writeUnderRecord_data()
{
    QTest::addColumn<QStringList>("meanwhile");
    QTest::addColumn<bool>("writeFails");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("points");

    QTest::newRow("written") << QStringList{} << false << QString() << QStringLiteral("7:2 8:");
    QTest::newRow("deleted elsewhere")
        << QStringList{QStringLiteral("DELETE FROM Behandlungspunkte WHERE BehandlungsID=101"),
                       QStringLiteral("DELETE FROM BehandlungsInformationen WHERE BehandlungsID=101"),
                       QStringLiteral("DELETE FROM Behandlungen WHERE BehandlungsID=101")}
        << false << QStringLiteral("gelöscht") << QString();
    // The expected "5:" is the point open() inserted. The replacement has already been written
    // when the exception comes, so it must be undone.
    QTest::newRow("write fails half way")
        << QStringList{} << true << QStringLiteral("gesperrt") << QStringLiteral("5:");
}

// Rows written under a saved treatment: only while the treatment is still stored, and all of
// them or none.
void TstPatientRecords::writeUnderRecord()
{
    QFETCH(QStringList, meanwhile);
    QFETCH(bool, writeFails);
    QFETCH(QString, error);
    QFETCH(QString, points);
    QSqlDatabase db = open();
    exec(meanwhile);

    QString thrown;
    bool changedElsewhere = false;
    try {
        Yeno::AppointmentRecords::WriteUnderRecord(
            db, Yeno::AppointmentRecords::BehandlungsInformationen(), 101, [&](int id) {
                QCOMPARE(id, 101);
                // The first list is what the caller believes to be stored and has to match the
                // point 5 from open(). The second list takes its place.
                Yeno::TreatmentPoints::Replace(db, id, {{5, Yeno::TreatmentPoints::NoStatus()}},
                                               {{7, 2}, {8, Yeno::TreatmentPoints::NoStatus()}});
                // Thrown after the replacement and not before, since otherwise there would be
                // nothing to roll back.
                if (writeFails)
                    throw EDataSetError(QStringLiteral("gesperrt"));
            });
    } catch (const ERecordChangedError& e) {
        changedElsewhere = true;
        thrown = e.Message();
    } catch (const EDataSetError& e) {
        thrown = e.Message();
    }
    // Every string contains the empty string, so a row without an expected error has to check
    // explicitly that nothing was thrown.
    QVERIFY2(error.isEmpty() ? thrown.isEmpty() : thrown.contains(error), qPrintable(thrown));
    // Only the row with the deleted treatment may raise ERecordChangedError. An ordinary write
    // failure has to stay distinguishable from it.
    QCOMPARE(changedElsewhere, !meanwhile.isEmpty());
    QStringList stored;
    for (const TTreatmentPoint& point : Yeno::TreatmentPoints::Read(db, 101))
        stored.append(QStringLiteral("%1:%2")
                          .arg(point.PunktID)
                          .arg(point.Status.isNull() ? QString() : point.Status.toString()));
    // Makes the comparison independent of the order Read returns. Sorting as text is enough here
    // because the IDs have one digit.
    stored.sort();
    QCOMPARE(stored.join(QLatin1Char(' ')), points);
    // Nothing was written for the treatment that is gone, and the other treatment keeps its point.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Behandlungspunkte WHERE BehandlungsID NOT IN "
                                  "(SELECT BehandlungsID FROM Behandlungen)")),
             0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Behandlungspunkte WHERE BehandlungsID=201")), 1);
}

// A mode set on a point another window removed meanwhile stores nothing and says so; a mode
// the program does not know is read back as stored.
void TstPatientRecords::pointStatus()
{
    QSqlDatabase db = open();
    using Yeno::TreatmentPoints::TStatusWrite;
    // The fourth argument is the status the caller last saw, the fifth the new one. Point 5 was
    // inserted without a status, hence NoStatus().
    QCOMPARE(Yeno::TreatmentPoints::SetStatus(db, 101, 5, Yeno::TreatmentPoints::NoStatus(), 3),
             TStatusWrite::Stored);
    // count() returns the first column, so this compares the stored status itself and not a number
    // of rows.
    QCOMPARE(count(QStringLiteral("SELECT Status FROM Behandlungspunkte WHERE BehandlungsID=101")), 3);
    exec({QStringLiteral("DELETE FROM Behandlungspunkte WHERE BehandlungsID=101")});
    QCOMPARE(Yeno::TreatmentPoints::SetStatus(db, 101, 5, 3, 2), TStatusWrite::Removed);
    // Setting a status must not bring the removed point back.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Behandlungspunkte WHERE BehandlungsID=101")), 0);

    Yeno::TreatmentPoints::Add(db, 101, {9, 77});
    const QList<TTreatmentPoint> read = Yeno::TreatmentPoints::Read(db, 101);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().PunktID, 9);
    QCOMPARE(read.first().Status.toInt(), 77);
}

// Removing one heading's text leaves the record's other texts and other records' texts.
void TstPatientRecords::removeHeadingText()
{
    QSqlDatabase db = open();
    const auto& store = Yeno::AppointmentRecords::Befragungsbefunde();
    exec({QStringLiteral(
        "INSERT INTO Befragungsbefunde (BefragungsID, RubrikID, Befund) VALUES (100, 2, 'Puls')")});
    // The last argument is the text the caller read. The finding under heading 1 was inserted
    // without a text, so an empty string matches it.
    Yeno::AppointmentRecords::RemoveHeadingText(db, store, 100, 1, QString());
    QCOMPARE(Yeno::AppointmentRecords::ReadHeadingTexts(db, store, 100).keys(), QList<int>{2});
    // The finding of consultation 200 has the same heading 1, so it would vanish too if the
    // deletion matched the heading alone.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Befragungsbefunde WHERE BefragungsID=200")), 1);
}

// A page of the patient file shows the appointments with its bit and those a record of the
// page refers to without it, so that no record is out of reach.
void TstPatientRecords::pageAppointments()
{
    QSqlDatabase db = open();
    // The page asked for below has bit 1. Appointment 12 has it, while 11 and 13 carry only bit 2.
    // Appointment 10 has no bit but holds consultation 100.
    exec({QStringLiteral("UPDATE Einzeltermine SET Flag=0, Referenziert=1, BeginnDatum=46000 WHERE "
                         "EinzelterminID=10"),
          QStringLiteral("UPDATE Einzeltermine SET Flag=2 WHERE EinzelterminID=11"),
          QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID, Flag, BeginnDatum) VALUES "
                         "(12, 1, 1, 45000), (13, 1, 2, 45000)")});
    QList<int> ids;
    QList<bool> referenced;
    for (const TPageAppointment& appointment : PageAppointments(db, 1, 1, QStringLiteral("Befragungen"))) {
        ids.append(appointment.Appointment.EinzelterminID);
        QCOMPARE(appointment.Appointment.PatientenID, 1);
        referenced.append(appointment.Referenced);
    }
    // Appointment 12 comes first, with BeginnDatum 45000 against 46000 for 10. Appointment 11 is
    // left out although treatment 101 refers to it, because the page asks for Befragungen.
    QCOMPARE(ids, (QList<int>{12, 10}));
    // The flag is true only for 10, which is shown just because of its consultation.
    QCOMPARE(referenced, (QList<bool>{false, true}));
    const QList<TPageRecord> records =
        PageRecords(db, 1, QStringLiteral("Befragungen"), QStringLiteral("BefragungsID"));
    // Consultation 200 belongs to patient 2 and must not appear.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().ID, 100);
    QCOMPARE(records.first().EinzelterminID, 10);
    QCOMPARE(PatientOfAppointment(db, 20), 2);
    // An appointment that does not exist yields 0 instead of an error.
    QCOMPARE(PatientOfAppointment(db, 99), 0);
}

QTEST_MAIN(TstPatientRecords)
#include "tst_patientrecords.moc"
