// The consultation window on a copy of the shipped data folder with all three catalogs loaded:
// consultations of an appointment, their findings, symptoms and ranked diagnoses.

#include "data/appointments.h"
#include "data/sharedqueries.h"
#include "output/messagedialog.h"
#include "patients/befundinformationen.h"
#include "patients/patientenvorlage.h"
#include "patients/patientwindows.h"
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platformwidgets/dbcontrols.h"
#include "platformwidgets/dbnavigator.h"
#include "platformwidgets/treeindex.h"
#include "recordwindowfixture.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/avltreeview.h"
#include "tcm/idlist.h"
#include "tcm/katalog.h"
#include "tcm/nodeimages.h"
#include "tcm/tcmdiagnostik.h"
#include "tcm/tcmdiagnostiklist.h"
#include "tcm/tcmprinting.h"
#include "tcm/tcmrecords.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace Yeno::Appointments;
using namespace RecordWindowHelpers;
using TFindings = QMap<int, QString>;

namespace {

// Reads the findings of one consultation straight from the practice database, keyed by heading ID,
// so that tests compare what was really stored and not what the window shows. The map is empty
// when there are no rows and also when the query fails.
QMap<int, QString> storedFindings(int befragungsId)
{
    QSqlQuery q(practice());
    q.prepare(QStringLiteral("SELECT RubrikID, Befund FROM Befragungsbefunde WHERE BefragungsID=?"));
    q.addBindValue(befragungsId);
    q.exec();
    QMap<int, QString> rows;
    while (q.next())
        rows.insert(q.value(0).toInt(), q.value(1).toString());
    return rows;
}

// Collects the catalog IDs of the item nodes at every depth of the tree and leaves out the other
// nodes. Being a set, the result ignores order. The const_cast is there because
// QTreeWidgetItemIterator accepts only a non-const tree; nothing is changed through it.
QSet<int> itemIDs(const TAVLTreeView& tree)
{
    QSet<int> ids;
    for (QTreeWidgetItemIterator it(const_cast<TAVLTreeView*>(&tree)); *it; ++it)
        if (tree.IsItemNode(*it))
            ids.insert(TCatalog::Entry(*it)->ID);
    return ids;
}

// Collects the IDs of the top-level rows that carry a ranking record; rows for which Record gives
// null are skipped. The set says which diagnoses are listed, not in which order they are ranked.
QSet<int> listed(const TTCMDiagnostikList& list)
{
    QSet<int> ids;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (const TTCMRankingRecord* record = TTCMDiagnostikList::Record(list.topLevelItem(i)))
            ids.insert(record->ID);
    return ids;
}

} // namespace

// Drives the real window through its navigator, buttons, memos and form messages, then compares
// three things: the rows in the practice database, the text still in the memos and the messages
// gathered in FMessages. A test that expects a question calls answer() before the action that
// raises it. Consultations are either written by SQL before open(), so that the window loads them,
// or made in the window by newConsultation().
class TstBefundinformationen : public QObject, public RecordWindowFixture<TfmBefundinformationen> {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void automaticPeriod_data();
    void automaticPeriod();
    void startWithoutAppointment_data();
    void startWithoutAppointment();
    void findingsStoredOnlyWhenNonEmpty();
    void deletingAFindingKeepsTheHeading();
    void savedElsewhereKeepsTyping_data();
    void savedElsewhereKeepsTyping();
    void closingAfterARefusedSave();
    void savedAsOneUnit();
    void deletingAConsultation_data();
    void deletingAConsultation();
    void appointmentWithConsultationIsNotDeleted();
    void takingOverSymptoms_data();
    void takingOverSymptoms();
    void rankingFollowsSymptoms();
    void droppedSymptomJoins();
    void storedSymptomLists_data();
    void storedSymptomLists();
    void navigatorModes();
    void changingPatientKeepsTyping();
    void languageSwitchKeepsTyping();
    void appointmentDeletedElsewhere_data();
    void appointmentDeletedElsewhere();
    void researchOfMarkedDiagnoses();
    void printingSavesFirst();
    void assistantChoosesSymptoms();
    void screenshots();

private:
    TfmBefundinformationen* open(int patient, int termin);
    int newConsultation(TfmBefundinformationen* w);
    // Consultation 100 at today's appointment, "Kopfschmerz" under the first heading.
    void todaysConsultationWithAFinding();

    // Twelve distinct IDs in ascending order, read once by initTestCase and not changed
    // afterwards, so tests can pick them by position.
    QList<int> FSymptoms; // symptoms that name diagnoses of the catalog
};

void TstBefundinformationen::initTestCase()
{
    QVERIFY(StartRecordWindows());
    FSymptoms = column(QStringLiteral("SELECT DISTINCT SymptomID FROM SymptomTCMBegriffe ORDER BY SymptomID "
                                      "LIMIT 12"));
    // Tests index FSymptoms without looking at its size. A catalog with fewer symptoms fails here,
    // and Qt Test then skips all the test functions.
    QCOMPARE(FSymptoms.size(), 12);
}

void TstBefundinformationen::cleanupTestCase()
{
    StopRecordWindows();
}

// Puts the practice tables back to the same two patients and four appointments before each test
// function and each data row, with no consultations, findings or invoices left over.
void TstBefundinformationen::init()
{
    // The deletions run from dependent rows to the rows they refer to: findings and invoice
    // positions before consultations, consultations before appointments, patients last. Dates are
    // day numbers and times are fractions of a day, so 46188 with 0.5 is noon on 15 June 2026, and
    // 46100 lies 88 days earlier.
    ResetRecordWindows(
        {QStringLiteral("DELETE FROM Befragungsbefunde"), QStringLiteral("DELETE FROM Rechnungspositionen"),
         QStringLiteral("DELETE FROM Befragungen"), QStringLiteral("DELETE FROM Einzeltermine"),
         QStringLiteral("DELETE FROM Rechnungen"), QStringLiteral("DELETE FROM Patienten"),
         QStringLiteral(
             "INSERT INTO Patienten (PatientenID, Nachname, Vorname) VALUES (1, 'Müller', 'Anna'), "
             "(2, 'Huber', 'Max')"),
         // Two earlier appointments of Anna and one of Max; 12 is today's.
         QStringLiteral(
             "INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, BeginnUhrzeit, Flag) "
             "VALUES (10, 1, 46000, 0.4, 1), (11, 1, 46100, 0.4, 1), (12, 1, 46188, 0.5, 1), "
             "(20, 2, 46100, 0.4, 1)")});
}

void TstBefundinformationen::cleanup()
{
    // Windows are closed before the errors are checked, so an error raised while closing also
    // fails the test. A test that provokes a database error on purpose can empty FErrors itself,
    // as savedAsOneUnit does.
    CloseRecordWindows();
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QLatin1Char('\n'))));
}

// Opens the window for a patient with one of the patient's appointments chosen. Passing 0 as
// termin opens it without an appointment, the case startWithoutAppointment needs.
TfmBefundinformationen* TstBefundinformationen::open(int patient, int termin)
{
    return OpenRecordWindow(QSize(640, 520), patient, mkConsultationAppointment, termin);
}

// Makes a consultation the way a user does: insert on the navigator, a description, then a save.
// Returns its ID, or 0 if the save was refused. Call it with an appointment chosen, because
// without one the insert first asks whether to make one.
int TstBefundinformationen::newConsultation(TfmBefundinformationen* w)
{
    w->Navigator()->BtnClick(TNavigateBtn::nbInsert);
    w->Records()->FieldByName(QStringLiteral("Beschreibung"))->SetAsString(QStringLiteral("Erstbefragung"));
    if (!w->PostPending())
        return 0;
    return w->RecordID();
}

// The start is the current time rounded to the nearest quarter of an hour, and the end is 15
// minutes later. Counted in quarters since midnight, 10:08 is 40.53 and becomes 41, which is
// 10:15, while 10:07 is 40.47 and becomes 40, which is 10:00.
void TstBefundinformationen::automaticPeriod_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QTime>("begin");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<int>("endDay"); // days after today
    QTest::newRow("10:08 to the next quarter") << QTime(10, 8) << QTime(10, 15) << QTime(10, 30) << 0;
    QTest::newRow("10:07 to the last quarter") << QTime(10, 7) << QTime(10, 0) << QTime(10, 15) << 0;
    // Exactly halfway, the even quarter wins: 10:07:30 is 40.5 quarters and goes down to 40, while
    // 10:22:30 in the next row is 41.5 and goes up to 42, which is 10:30.
    QTest::newRow("a tie goes to the even quarter") << QTime(10, 7, 30) << QTime(10, 0) << QTime(10, 15) << 0;
    QTest::newRow("the other tie") << QTime(10, 22, 30) << QTime(10, 30) << QTime(10, 45) << 0;
    // An end at midnight belongs to the next day: 23:45 plus 15 minutes is stored as 0:00 with
    // endDay 1.
    QTest::newRow("last quarter ends at midnight") << QTime(23, 40) << QTime(23, 45) << QTime(0, 0) << 1;
    // This is 95.5 quarters, and rounding would give 96, or 24:00, which is no time of day. The
    // start is held at 95, the last quarter of today.
    QTest::newRow("23:52:30 is never 24:00") << QTime(23, 52, 30) << QTime(23, 45) << QTime(0, 0) << 1;
    QTest::newRow("one second to midnight") << QTime(23, 59, 59) << QTime(23, 45) << QTime(0, 0) << 1;
    QTest::newRow("just after midnight") << QTime(0, 5) << QTime(0, 0) << QTime(0, 15) << 0;
}

void TstBefundinformationen::automaticPeriod()
{
    QFETCH(QTime, now);
    QFETCH(QTime, begin);
    QFETCH(QTime, end);
    QFETCH(int, endDay);
    const QDate today(2026, 6, 15);
    // The moment is passed in, so these rows do not depend on the clock that the window uses.
    const TPeriod period = AutomaticPeriod(QDateTime(today, now));
    QCOMPARE(Yeno::DateTimeCodec::ToDate(period.BeginnDatum), today);
    QCOMPARE(Yeno::DateTimeCodec::ToTime(period.BeginnUhrzeit), begin);
    QCOMPARE(Yeno::DateTimeCodec::ToDate(period.EndDatum), today.addDays(endDay));
    QCOMPARE(Yeno::DateTimeCodec::ToTime(period.EndUhrzeit), end);
    // Times of day the calendar can place.
    QVERIFY(period.BeginnUhrzeit >= 0 && period.BeginnUhrzeit < 1);
    // The midnight rows matter here: their end has to be 0 on the following date, not 1 on the
    // same date.
    QVERIFY(period.EndUhrzeit >= 0 && period.EndUhrzeit < 1);
}

void TstBefundinformationen::startWithoutAppointment_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK makes the appointment") << true;
    QTest::newRow("Cancel leaves no row anywhere") << false;
}

void TstBefundinformationen::startWithoutAppointment()
{
    QFETCH(bool, confirm);
    TfmBefundinformationen* w = open(1, 0);
    // Counted before the click, so a row written before the user confirmed would show up in the
    // Cancel case.
    const int appointments = count(QStringLiteral("Einzeltermine"));
    answer(confirm ? TMsgDlgBtn::mbOK : TMsgDlgBtn::mbCancel);
    w->Navigator()->BtnClick(TNavigateBtn::nbInsert);
    QCOMPARE(FMessages.value(0), LoadText(10));
    if (!confirm) {
        QCOMPARE(w->Records()->State(), TDataSetState::dsBrowse);
        QCOMPARE(count(QStringLiteral("Einzeltermine")), appointments);
        QCOMPARE(count(QStringLiteral("Befragungen")), 0);
        QCOMPARE(w->EinzelterminID(), 0);
        return;
    }
    // The window already has its appointment once the question is confirmed, before the
    // consultation itself is saved.
    QVERIFY(w->EinzelterminID() > 0);
    QVERIFY(w->PostPending());
    QSqlQuery q(practice());
    q.prepare(
        QStringLiteral("SELECT PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, EndUhrzeit, Farbe, Flag, "
                       "Referenziert FROM Einzeltermine WHERE EinzelterminID=?"));
    q.addBindValue(w->EinzelterminID());
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(Yeno::DateTimeCodec::DateOf(q.value(1)), QDate(2026, 6, 15));
    // The window takes its time from the clock the fixture sets, and the quarter of an hour
    // follows the rounding tested in automaticPeriod.
    QCOMPARE(Yeno::DateTimeCodec::TimeOf(q.value(2)), QTime(10, 15));
    QCOMPARE(Yeno::DateTimeCodec::TimeOf(q.value(4)), QTime(10, 30));
    QCOMPARE(q.value(5).toInt(), DefaultTerminfarbe);
    QCOMPARE(q.value(6).toInt(), 1);
    // The saved consultation must point at the appointment just made for it.
    QCOMPARE(scalar(QStringLiteral("SELECT EinzelterminID FROM Befragungen")).toInt(), w->EinzelterminID());
}

void TstBefundinformationen::findingsStoredOnlyWhenNonEmpty()
{
    TfmBefundinformationen* w = open(1, 12);
    const int id = newConsultation(w);
    QVERIFY(id > 0);
    // Blanks and line breaks at the end are trimmed before storing; the comparison below expects
    // the text to stop after "Wochen".
    type(w->HeadingMemo(1), QStringLiteral("Kopfschmerz seit drei Wochen  \n "));
    // A memo holding only blanks counts as empty. The whole map is compared below, so a row stored
    // for heading 3 would fail the test.
    type(w->HeadingMemo(3), QStringLiteral("   "));
    // A finding far longer than a screen is kept whole.
    const QString pulse =
        QStringLiteral("schlüpfrig, ") + QString(100000, QLatin1Char('x')) + QStringLiteral(" Ende");
    type(w->HeadingMemo(4), pulse);
    QVERIFY(w->PostPending());
    QCOMPARE(storedFindings(id),
             (QMap<int, QString>{{1, QStringLiteral("Kopfschmerz seit drei Wochen")}, {4, pulse}}));

    // Replaced on edit; blanks only remove the stored finding.
    type(w->HeadingMemo(1), QStringLiteral("Kopfschmerz, besser"));
    type(w->HeadingMemo(4), QStringLiteral("  "));
    QVERIFY(w->PostPending());
    // The row of heading 1 is replaced, and that of heading 4 disappears instead of being kept
    // with an empty text.
    QCOMPARE(storedFindings(id), (QMap<int, QString>{{1, QStringLiteral("Kopfschmerz, besser")}}));

    // Another consultation shows its own findings; coming back shows these.
    w->Records()->Append();
    // The appended record has no findings yet, so the memos must be emptied rather than keep the
    // text of the consultation left behind.
    QVERIFY(w->HeadingMemo(1)->toPlainText().isEmpty());
    w->Records()->Cancel();
    QCOMPARE(w->HeadingMemo(1)->toPlainText(), QStringLiteral("Kopfschmerz, besser"));
}

void TstBefundinformationen::deletingAFindingKeepsTheHeading()
{
    TfmBefundinformationen* w = open(1, 12);
    const int id = newConsultation(w);
    type(w->HeadingMemo(2), QStringLiteral("Appendektomie 1998"));
    type(w->HeadingMemo(3), QStringLiteral("rot, dünner Belag"));
    QVERIFY(w->PostPending());
    // With the focus in a heading's memo, the navigator works on that heading, so the delete
    // button removes its text and not the consultation. The events are processed so that the focus
    // change has arrived before the button is used.
    w->HeadingMemo(2)->setFocus();
    QApplication::processEvents();
    QVERIFY(w->ShowsHeadings());
    // Asked first, naming the heading; Cancel keeps the text.
    answer(TMsgDlgBtn::mbCancel);
    w->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    QCOMPARE(FMessages,
             QStringList{QStringLiteral("Den Text unter „%1“ löschen?").arg(w->HeadingLabel(2)->text())});
    QCOMPARE(storedFindings(id).value(2), QStringLiteral("Appendektomie 1998"));
    QCOMPARE(w->HeadingMemo(2)->toPlainText(), QStringLiteral("Appendektomie 1998"));
    answer(TMsgDlgBtn::mbOK);
    w->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    // Only the row of heading 2 goes; the finding under heading 3 is untouched.
    QCOMPARE(storedFindings(id), (QMap<int, QString>{{3, QStringLiteral("rot, dünner Belag")}}));
    QVERIFY(w->HeadingMemo(2)->toPlainText().isEmpty());
    // The headings do not depend on stored findings: all six remain, and the label of the emptied
    // one stays visible.
    QCOMPARE(w->Headings()->RecordCount(), 6);
    QVERIFY(w->HeadingLabel(2)->isVisibleTo(w));
}

void TstBefundinformationen::savedElsewhereKeepsTyping_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<bool>("deleteText"); // the user deletes the heading's text rather than typing
    QTest::addColumn<QString>("told");
    QTest::addColumn<TFindings>("stored");
    // Needs no condition, as todaysConsultationWithAFinding stores the only finding in the table.
    const QString saved = QStringLiteral("UPDATE Befragungsbefunde SET Befund='Kopfschmerz, besser'");
    // Two statements, which the test splits at "; " and runs one by one, because the SQLite driver
    // does not execute several in one call. The findings go before the consultation they belong
    // to.
    const QString deleted = QStringLiteral("DELETE FROM Befragungsbefunde; DELETE FROM Befragungen");
    const TFindings theirs{{1, QStringLiteral("Kopfschmerz, besser")}};
    QTest::newRow("text saved, typing") << saved << false << QStringLiteral("geändert") << theirs;
    QTest::newRow("text saved, deleting") << saved << true << QStringLiteral("geändert") << theirs;
    QTest::newRow("consultation deleted, typing")
        << deleted << false << QStringLiteral("gelöscht") << TFindings{};
    QTest::newRow("consultation deleted, deleting")
        << deleted << true << QStringLiteral("gelöscht") << TFindings{};
}

// Another workstation saved the finding the window shows, or deleted the consultation: the
// window's save (or its deletion of the text) is refused with a German message, the other's save
// stays, nothing is written under a deleted consultation, and what was typed stays in the memo.
void TstBefundinformationen::savedElsewhereKeepsTyping()
{
    // Each row combines what the other workstation did with what the user does next. The expected
    // findings are those the other side left: its own text, or none at all after the deletion.
    QFETCH(QString, elsewhere);
    QFETCH(bool, deleteText);
    QFETCH(QString, told);
    QFETCH(TFindings, stored);
    todaysConsultationWithAFinding();
    TfmBefundinformationen* w = open(1, 12);
    QCOMPARE(w->HeadingMemo(1)->toPlainText(), QStringLiteral("Kopfschmerz"));
    {
        // A second connection under its own name plays the other workstation, so the window's
        // connection takes no part in the change. The block ends before removeDatabase because Qt
        // requires that no query or database object still uses a connection when it is removed.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(practice(), QStringLiteral("andererArbeitsplatz"));
        QVERIFY(other.open());
        QSqlQuery q(other);
        for (const QString& statement : elsewhere.split(QStringLiteral("; ")))
            QVERIFY(q.exec(statement));
        // Releases the statement so that the connection can be closed with nothing pending on it.
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("andererArbeitsplatz"));
    QString typed = QStringLiteral("Kopfschmerz");
    if (deleteText) {
        w->HeadingMemo(1)->setFocus();
        QApplication::processEvents();
        // The refused deletion leaves the memo alone, so it is expected to show the text from
        // before, "Kopfschmerz".
        w->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    } else {
        typed = QStringLiteral("Kopfschmerz, Schwindel");
        type(w->HeadingMemo(1), typed);
        QVERIFY(!w->PostPending());
    }
    QVERIFY2(FMessages.last().contains(told) &&
                 FMessages.last().contains(QStringLiteral("anderen Arbeitsplatz")),
             qPrintable(FMessages.last()));
    QCOMPARE(storedFindings(100), stored);
    // Counts over all consultations, which also catches a finding written under a different ID.
    QCOMPARE(count(QStringLiteral("Befragungsbefunde")), stored.size());
    QCOMPARE(w->HeadingMemo(1)->toPlainText(), typed);
    // Typed text is still waiting to be saved after the refusal. A refused deletion has changed
    // nothing in the memo, so nothing is pending.
    QCOMPARE(w->Pending(), !deleteText);
    // Cancelling on the record shows what the file holds.
    w->SetShowsHeadings(false);
    // With the headings switched off, the cancel button acts on the consultation and reads it
    // again. This drops the typed text and brings in the other workstation's state.
    w->Navigator()->BtnClick(TNavigateBtn::nbCancel);
    QVERIFY(!w->Pending());
    // For a deleted consultation the expected map is empty, and value(1) then gives an empty
    // string, so the memo has to be blank.
    QCOMPARE(w->HeadingMemo(1)->toPlainText(), stored.value(1));
}

// Written by SQL with a fixed ID, so tests can name the row without making it in the window. Call
// it before open(), which loads the finding into the memo.
void TstBefundinformationen::todaysConsultationWithAFinding()
{
    run({QStringLiteral(
             "INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung) VALUES (100, 12, "
             "'heute')"),
         QStringLiteral("INSERT INTO Befragungsbefunde (BefragungsID, RubrikID, Befund) VALUES (100, 1, "
                        "'Kopfschmerz')")});
}

// A save refused for a change made elsewhere: closing asks whether the input goes. No keeps
// the window and the input; Yes closes without writing anything.
void TstBefundinformationen::closingAfterARefusedSave()
{
    todaysConsultationWithAFinding();
    TfmBefundinformationen* w = open(1, 12);
    // Runs after the window has loaded "Kopfschmerz", so the window now holds an outdated text and
    // its save will be refused.
    run({QStringLiteral("UPDATE Befragungsbefunde SET Befund='Kopfschmerz, besser' WHERE BefragungsID=100")});
    type(w->HeadingMemo(1), QStringLiteral("Kopfschmerz, Schwindel"));
    answer(TMsgDlgBtn::mbNo);
    // False means that the window may not close. The call tries to save, is refused, asks, and
    // gets No.
    QVERIFY(!w->SaveBeforeClose());
    QVERIFY2(FMessages.last().contains(QStringLiteral("trotzdem")), qPrintable(FMessages.last()));
    QVERIFY(w->Pending());
    QCOMPARE(w->HeadingMemo(1)->toPlainText(), QStringLiteral("Kopfschmerz, Schwindel"));
    answer(TMsgDlgBtn::mbYes);
    // With Yes the input is given up: the call allows the closing and leaves nothing pending, so
    // the same question would not come again.
    QVERIFY(w->SaveBeforeClose());
    QVERIFY(!w->Pending());
    QCOMPARE(storedFindings(100).value(1), QStringLiteral("Kopfschmerz, besser"));
}

void TstBefundinformationen::savedAsOneUnit()
{
    TfmBefundinformationen* w = open(1, 12);
    // The file refuses the second finding: nothing of the consultation may be stored then.
    run({QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Befragungsbefunde WHEN NEW.RubrikID=2 BEGIN "
                        "SELECT RAISE(ABORT, 'Datenträger voll'); END")});
    w->Navigator()->BtnClick(TNavigateBtn::nbInsert);
    w->Records()->FieldByName(QStringLiteral("Beschreibung"))->SetAsString(QStringLiteral("Kontrolle"));
    type(w->HeadingMemo(1), QStringLiteral("Schlafstörung"));
    type(w->HeadingMemo(2), QStringLiteral("keine Vorerkrankungen"));
    // Acknowledges the message about the refused save.
    answer(TMsgDlgBtn::mbOK);
    QVERIFY(!w->PostPending());
    run({QStringLiteral("DROP TRIGGER refuse")});
    QVERIFY(FMessages.last().contains(QStringLiteral("Datenträger voll")));
    // The trigger refuses only heading 2, so the consultation and heading 1 would have been
    // accepted by themselves. Zero rows in both tables show that one refused part takes the rest
    // with it.
    QCOMPARE(count(QStringLiteral("Befragungen")), 0);
    QCOMPARE(count(QStringLiteral("Befragungsbefunde")), 0);
    // Nothing typed is lost: saved again once the file takes it.
    QCOMPARE(w->Records()->FieldByName(QStringLiteral("Beschreibung"))->AsString(),
             QStringLiteral("Kontrolle"));
    QCOMPARE(w->HeadingMemo(1)->toPlainText(), QStringLiteral("Schlafstörung"));
    QCOMPARE(w->HeadingMemo(2)->toPlainText(), QStringLiteral("keine Vorerkrankungen"));
    // The same input is saved without being typed again, which works only if the failed attempt
    // left the record and the memos in their edited state.
    QVERIFY(w->PostPending());
    QCOMPARE(scalar(QStringLiteral("SELECT Beschreibung FROM Befragungen")).toString(),
             QStringLiteral("Kontrolle"));
    QCOMPARE(storedFindings(w->RecordID()).size(), 2);
    // The refusal was provoked, so its error is removed; otherwise cleanup() would fail the test.
    FErrors.clear();
}

void TstBefundinformationen::deletingAConsultation_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("openPosition");
    QTest::newRow("OK deletes it with its findings") << true << false;
    QTest::newRow("Cancel keeps everything") << false << false;
    // Confirming makes no difference here: the open position rules the deletion out.
    QTest::newRow("a position not yet invoiced refuses") << true << true;
}

void TstBefundinformationen::deletingAConsultation()
{
    QFETCH(bool, confirm);
    QFETCH(bool, openPosition);
    // Consultation 100 is the one deleted, and 101 at another appointment must survive with its
    // finding. Position 1 belongs to invoice 1, so it does not stand in the way of the deletion.
    run({QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung) VALUES "
                        "(100, 12, 'heute'), (101, 11, 'früher')"),
         QStringLiteral(
             "INSERT INTO Befragungsbefunde (BefragungsID, RubrikID, Befund) VALUES (100, 1, 'a'), "
             "(100, 2, 'b'), (101, 1, 'c')"),
         QStringLiteral("DELETE FROM Rechnungen"),
         QStringLiteral("INSERT INTO Rechnungen (RechnungsID, PatientenID) VALUES (1, 1)"),
         QStringLiteral(
             "INSERT INTO Rechnungspositionen (PositionsID, RechnungsID, PatientenID, BefragungsID) "
             "VALUES (1, 1, 1, 100)")});
    // A position without RechnungsID has not been invoiced yet. This one refers to consultation
    // 100 and blocks its deletion.
    if (openPosition)
        run({QStringLiteral("INSERT INTO Rechnungspositionen (PositionsID, PatientenID, BefragungsID) VALUES "
                            "(2, 1, 100)")});
    TfmBefundinformationen* w = open(1, 12);
    QCOMPARE(w->RecordID(), 100);
    QCOMPARE(w->HeadingMemo(2)->toPlainText(), QStringLiteral("b"));
    answer(confirm ? TMsgDlgBtn::mbOK : TMsgDlgBtn::mbCancel);
    w->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    const bool deleted = confirm && !openPosition;
    // The first message tells the cases apart: with an open position the refusal comes at once,
    // without the usual question before it.
    QCOMPARE(FMessages.value(0), openPosition
                                     ? QStringLiteral("Die Befragung kann nicht gelöscht werden: Eine noch "
                                                      "nicht abgerechnete Rechnungsposition gehört zu ihr. "
                                                      "Löschen Sie zuerst die Position.")
                                     : LoadText(17));
    QCOMPARE(count(QStringLiteral("Befragungen")), deleted ? 1 : 2);
    // One entry per finding, so consultation 100 appears twice while its two findings exist. After
    // the deletion only the finding of 101 is left.
    QCOMPARE(
        column(QStringLiteral("SELECT BefragungsID FROM Befragungsbefunde ORDER BY BefragungsID, RubrikID")),
        deleted ? QList<int>({101}) : QList<int>({100, 100, 101}));
    // The invoiced position stays, no longer pointing at the consultation.
    QCOMPARE(
        scalar(QStringLiteral("SELECT BefragungsID IS NULL FROM Rechnungspositionen WHERE PositionsID=1"))
            .toBool(),
        deleted);
    // The appointment outlives its consultation: all four from init() are still there.
    QCOMPARE(count(QStringLiteral("Einzeltermine")), 4);
    // Appointment 12 had only this consultation, so the window is left without a record and its
    // memos are blank.
    QCOMPARE(w->RecordID(), deleted ? 0 : 100);
    QCOMPARE(w->HeadingMemo(1)->toPlainText(), deleted ? QString() : QStringLiteral("a"));
}

void TstBefundinformationen::appointmentWithConsultationIsNotDeleted()
{
    TfmBefundinformationen* w = open(1, 12);
    // An empty string means that the appointment may be deleted; otherwise the string is the
    // reason to show the user.
    QVERIFY(DeletionRefusal(practice(), 12).isEmpty());
    QVERIFY(newConsultation(w) > 0);
    const QString refusal = DeletionRefusal(practice(), 12);
    QVERIFY(refusal.contains(QStringLiteral("kann nicht gelöscht werden")));
    // The refusal depends on the single appointment: 11 has no consultation and stays deletable,
    // although it belongs to the same patient.
    QVERIFY(DeletionRefusal(practice(), 11).isEmpty());
}

void TstBefundinformationen::takingOverSymptoms_data()
{
    QTest::addColumn<int>("termin");
    QTest::addColumn<int>("source"); // the consultation whose list is taken over
    // 11 is Anna's latest appointment with symptoms before today; Max's own list never comes over.
    QTest::newRow("the previous consultation's list") << 12 << 101;
    // Here the window shows consultation 101 itself, so the source is also the target and the list
    // must come out unchanged.
    QTest::newRow("the latest list is the current one") << 11 << 101;
}

void TstBefundinformationen::takingOverSymptoms()
{
    QFETCH(int, termin);
    QFETCH(int, source);
    // Three lists without a common symptom, so the result shows which one was taken: the older
    // from appointment 10, the latest from 11, or that of the other patient from 20.
    const QByteArray older = Yeno::IDList::Encode({FSymptoms[0]});
    const QByteArray latest = Yeno::IDList::Encode({FSymptoms[1], FSymptoms[2]});
    const QByteArray other = Yeno::IDList::Encode({FSymptoms[5]});
    {
        QSqlQuery q(practice());
        // Consultation 102 has NULL as its list. It is the one shown for appointment 12 and
        // receives the list of 101.
        q.prepare(
            QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID, SymptomIDList) VALUES "
                           "(100, 10, ?), (101, 11, ?), (200, 20, ?), (102, 12, NULL)"));
        q.addBindValue(older);
        q.addBindValue(latest);
        q.addBindValue(other);
        QVERIFY(q.exec());
    }
    TfmBefundinformationen* w = open(1, termin);
    QVERIFY(w->TakeOverButton()->isEnabled());
    answer(TMsgDlgBtn::mbYes);
    w->TakeOverButton()->click();
    QCOMPARE(FMessages.value(0), LoadText(98));
    QVERIFY(w->PostPending());
    QCOMPARE(
        scalar(QStringLiteral("SELECT SymptomIDList FROM Befragungen WHERE BefragungsID=?"), {w->RecordID()})
            .toByteArray(),
        latest);
    // Taking over copies: the source keeps its own list.
    QCOMPARE(scalar(QStringLiteral("SELECT SymptomIDList FROM Befragungen WHERE BefragungsID=?"), {source})
                 .toByteArray(),
             latest);
    w->SetActiveTab(TfmBefundinformationen::tabSymptome);
    QCOMPARE(itemIDs(*w->SymptomTree()), (QSet<int>{FSymptoms[1], FSymptoms[2]}));
}

void TstBefundinformationen::rankingFollowsSymptoms()
{
    TfmBefundinformationen* w = open(1, 12);
    QVERIFY(newConsultation(w) > 0);
    w->SetActiveTab(TfmBefundinformationen::tabDiagnostik);
    // Without symptoms: no diagnosis, every circle grey.
    QCOMPARE(w->DiagnosisList()->topLevelItemCount(), 0);
    QVERIFY(w->Funktionskreise()->Funktionskreise() == TFunktionskreise());

    const int s1 = FSymptoms[0];
    const int s2 = FSymptoms[3];
    // Opens the catalog through the window's button and plays the user in it: moves the included
    // symptoms in, the excluded ones out, and confirms with OK. The interceptor has to be set
    // before the click, since the dialog runs inside it.
    const auto choose = [this, w](const QList<int>& include, const QList<int>& exclude) {
        TYenoForm::ModalInterceptor = [&](TYenoForm& form) {
            auto& dialog = static_cast<TfmKatalog&>(form);
            for (int id : include)
                dialog.MoveEntry(
                    FKatalog->GetKatalog(TCatalogState::csSymptome)->TreeIndex()->GetTreeNode(id),
                    TSelectionEvts::nInclude);
            // Excluded symptoms are looked up in the dialog's selection and not in the catalog, so
            // they must have been chosen before.
            for (int id : exclude)
                dialog.MoveEntry(dialog.GetSelection(TCatalogState::csSymptome)->GetTreeNode(id),
                                 TSelectionEvts::nExclude);
            dialog.SetModalResult(mrOk);
        };
        w->CatalogButton()->click();
        // Reset at once, because the interceptor refers to locals of this call and would also
        // catch later dialogs.
        TYenoForm::ModalInterceptor = nullptr;
    };
    // The ranking of a free diagnostic evaluation of the same symptoms is the reference.
    const auto expected = [](const QList<int>& symptoms) {
        TTCMDiagnostikList reference;
        reference.Ranking().SetTCMKatalog(TfmKatalog::Catalog(TCatalogState::csTCMDiagnosen));
        reference.Ranking().SetSymptomkatalog(TfmKatalog::Catalog(TCatalogState::csSymptome));
        for (int id : symptoms)
            reference.AddItems(TfmKatalog::Catalog(TCatalogState::csSymptome)->TreeIndex()->GetTreeNode(id));
        // Ranks once all symptoms are in; the list and the circles are read only after that.
        reference.UpdateItems();
        return QPair<QSet<int>, TFunktionskreise>(listed(reference), reference.Funktionskreise());
    };

    choose({s1, s2}, {});
    QVERIFY(w->PostPending());
    QCOMPARE(listed(*w->DiagnosisList()), expected({s1, s2}).first);
    QVERIFY(w->Funktionskreise()->Funktionskreise() == expected({s1, s2}).second);
    const QList<qint32> both =
        Yeno::IDList::Decode(scalar(QStringLiteral("SELECT SymptomIDList FROM Befragungen")).toByteArray());
    // Compared as sets, since the order in which the symptoms are stored is not part of the check.
    QCOMPARE(QSet<qint32>(both.cbegin(), both.cend()), (QSet<qint32>{s1, s2}));

    choose({}, {s1});
    QVERIFY(w->PostPending());
    // With s1 removed, the ranking must equal one made from s2 alone, with no trace of the
    // diagnoses that only s1 brought in.
    QCOMPARE(listed(*w->DiagnosisList()), expected({s2}).first);
    QCOMPARE(
        Yeno::IDList::Decode(scalar(QStringLiteral("SELECT SymptomIDList FROM Befragungen")).toByteArray()),
        (QList<qint32>{s2}));
    // The selection in the catalog is shared, so it has to be empty again after the window has
    // taken the symptoms over.
    QCOMPARE(FKatalog->GetSelection(TCatalogState::csSymptome)->Count(), 0);
}

void TstBefundinformationen::droppedSymptomJoins()
{
    run({QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (100, 12)")});
    TfmBefundinformationen* w = open(1, 12);
    w->SetActiveTab(TfmBefundinformationen::tabDiagnostik);
    // A symptom tree of another window with one chosen symptom.
    TSymptomTree source;
    source.SetIndexBase(14);
    TTreeIndex index(&source);
    TCatalog* symptoms = FKatalog->GetKatalog(TCatalogState::csSymptome);
    QTreeWidgetItem* master = symptoms->TreeIndex()->GetTreeNode(FSymptoms[2]);
    // AddPath enters the symptom in the other tree and returns the new node there. The image index
    // is then copied from the catalog's node.
    QTreeWidgetItem* node = symptoms->AddPath(&index, master);
    Yeno::SetImageIndex(node, Yeno::ImageIndex(master));
    // The drop takes the current item of the source tree, so it has to be set first.
    source.setCurrentItem(node);
    QVERIFY(w->AcceptsDragFrom(&source));
    QVERIFY(w->DropSymptom(&source));
    QCOMPARE(itemIDs(*w->SymptomTree()), QSet<int>{FSymptoms[2]});
    QVERIFY(w->DiagnosisList()->topLevelItemCount() > 0);
    // Dropped twice, it is counted once.
    const int listed = w->DiagnosisList()->topLevelItemCount();
    // False reports that nothing was added. The number of diagnoses must not change either, as a
    // symptom counted twice could shift the ranking.
    QVERIFY(!w->DropSymptom(&source));
    QCOMPARE(w->DiagnosisList()->topLevelItemCount(), listed);
    QVERIFY(w->PostPending());
    QCOMPARE(
        Yeno::IDList::Decode(scalar(QStringLiteral("SELECT SymptomIDList FROM Befragungen")).toByteArray()),
        QList<qint32>{FSymptoms[2]});
    // The index is emptied while its tree and nodes still exist.
    index.Clear();
}

void TstBefundinformationen::storedSymptomLists_data()
{
    QTest::addColumn<bool>("corrupt");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("shown");
    // Of the three stored IDs, 999991 and 999992 are not in the catalog. The notice therefore
    // counts 2, and one symptom is shown.
    QTest::newRow("symptoms gone from the catalog are skipped") << false << "2 gespeicherte Symptome" << 1;
    QTest::newRow("a corrupt list") << true << "beschädigt" << 0;
}

void TstBefundinformationen::storedSymptomLists()
{
    QFETCH(bool, corrupt);
    QFETCH(QString, notice);
    QFETCH(int, shown);
    // "1x\r" in UTF-16: no list of numbers.
    const QByteArray bytes = corrupt ? QByteArray("\x31\x00\x78\x00\x0d\x00", 6)
                                     : Yeno::IDList::Encode({999991, FSymptoms[0], 999992});
    {
        QSqlQuery q(practice());
        q.prepare(QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung, "
                                 "SymptomIDList) VALUES (100, 12, 'alt', ?)"));
        q.addBindValue(bytes);
        QVERIFY(q.exec());
        run({QStringLiteral("INSERT INTO Befragungsbefunde VALUES (100, 1, 'Befund')")});
    }
    TfmBefundinformationen* w = open(1, 12);
    w->SetActiveTab(TfmBefundinformationen::tabDiagnostik);
    QVERIFY2(w->SymptomNotice().contains(notice), qPrintable(w->SymptomNotice()));
    QCOMPARE(itemIDs(*w->SymptomTree()).size(), shown);
    // Diagnoses appear only if a symptom could be read, so the corrupt list leads to an empty
    // ranking and not to an error.
    QCOMPARE(w->DiagnosisList()->topLevelItemCount() > 0, shown > 0);
    // The consultation stays editable and keeps what it had.
    w->Records()->Edit();
    w->Records()->FieldByName(QStringLiteral("Beschreibung"))->SetAsString(QStringLiteral("neu"));
    QVERIFY(w->PostPending());
    QCOMPARE(scalar(QStringLiteral("SELECT Beschreibung FROM Befragungen")).toString(),
             QStringLiteral("neu"));
    // The stored bytes must be the same as before. Saving a new description may not write back the
    // shortened or empty list on display, or the skipped symptoms would be lost.
    QCOMPARE(scalar(QStringLiteral("SELECT SymptomIDList FROM Befragungen")).toByteArray(), bytes);
    QCOMPARE(storedFindings(100).value(1), QStringLiteral("Befund"));
}

// One navigator serves two record sets, the consultations and the headings of the shown
// consultation. Hints, counter, status and enabled buttons must follow the one in use.
void TstBefundinformationen::navigatorModes()
{
    run({QStringLiteral(
        "INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (100, 12), (101, 12)")});
    TfmBefundinformationen* w = open(1, 12);
    QCOMPARE(w->CounterLabel()->text(), QStringLiteral("2"));
    QCOMPARE(w->Navigator()->Hints().value(0), QStringLiteral("|Erster Diagnosetermin"));
    QCOMPARE(w->CounterLabel()->toolTip(), LoadText(6));
    QVERIFY(w->Navigator()->Button(TNavigateBtn::nbInsert)->isEnabled());

    // Focus in a memo switches the navigator to the headings; processing the events lets the
    // switch take place before it is checked.
    w->HeadingMemo(3)->setFocus();
    QApplication::processEvents();
    QVERIFY(w->ShowsHeadings());
    QCOMPARE(w->Navigator()->Hints().value(0), QStringLiteral("|Erster Befund"));
    QCOMPARE(w->Navigator()->Hints().value(8), QStringLiteral("|Bearbeitung des Befundes abbrechen"));
    QVERIFY(w->CounterLabel()->text().isEmpty());
    QCOMPARE(w->StatusLabel()->toolTip(), LoadText(89));
    // Headings are given and cannot be added here, so insert is disabled in this mode.
    QVERIFY(!w->Navigator()->Button(TNavigateBtn::nbInsert)->isEnabled());
    // The headings' record set follows the focus, so its current record is the heading whose memo
    // was entered.
    QCOMPARE(w->Headings()->FieldByName(QStringLiteral("RubrikID"))->AsInteger(), 3);
    // The navigator moves between the headings' memos.
    w->Navigator()->BtnClick(TNavigateBtn::nbNext);
    QCOMPARE(QApplication::focusWidget(), w->HeadingMemo(4));

    // Another consultation chosen in the patient file: back to the consultations.
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkConsultationID, fcShowRecord), 101);
    QVERIFY(!w->ShowsHeadings());
    QCOMPARE(w->RecordID(), 101);
    QCOMPARE(w->StatusLabel()->toolTip(), LoadText(90));
    QCOMPARE(w->CounterLabel()->text(), QStringLiteral("2"));
}

void TstBefundinformationen::changingPatientKeepsTyping()
{
    run({QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (100, 12)")});
    TfmBefundinformationen* w = open(1, 12);
    type(w->HeadingMemo(5), QStringLiteral("Blutdruck 130/85"));
    QVERIFY(w->Pending());
    // The change of patient first saves what is pending. The message is handled before the call
    // returns, so the results can be checked directly.
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), 2);
    QCOMPARE(storedFindings(100), (QMap<int, QString>{{5, QStringLiteral("Blutdruck 130/85")}}));
    QCOMPARE(w->PatientenID(), 2);

    // A save the file refuses keeps the patient and the typing.
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), 1);
    // The appointment is chosen after the patient it belongs to, which brings consultation 100
    // back into the window.
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkConsultationAppointment, fcShowRecord), 12);
    run({QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Befragungsbefunde BEGIN "
                        "SELECT RAISE(ABORT, 'gesperrt'); END")});
    type(w->HeadingMemo(6), QStringLiteral("Ibuprofen"));
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), 2);
    run({QStringLiteral("DROP TRIGGER refuse")});
    // The message asked for patient 2, but the failed save held the change back; going on would
    // have thrown the typed text away.
    QCOMPARE(w->PatientenID(), 1);
    QCOMPARE(w->HeadingMemo(6)->toPlainText(), QStringLiteral("Ibuprofen"));
    QVERIFY(w->PostPending());
    QCOMPARE(storedFindings(100).value(6), QStringLiteral("Ibuprofen"));
}

void TstBefundinformationen::languageSwitchKeepsTyping()
{
    run({QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (100, 12)")});
    TfmBefundinformationen* w = open(1, 12);
    type(w->HeadingMemo(1), QStringLiteral("Müdigkeit"));
    // The names of the headings come from the language database, not from the practice database
    // that holds the findings.
    QSqlQuery q(TADODatenModule::Instance()->ADOCYenoLng().Database());
    QVERIFY(q.exec(QStringLiteral("UPDATE Befunde SET Rubrik='Chief complaint' WHERE RubrikID=1")));
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(0, fcNotify), nfTexts);
    // Restored before the first check, because a failing check leaves the function and init()
    // resets only practice tables. The label keeps the changed name, as it was read while the
    // notice was handled.
    QVERIFY(q.exec(QStringLiteral("UPDATE Befunde SET Rubrik='Hauptbeschwerde' WHERE RubrikID=1")));
    QCOMPARE(w->HeadingLabel(1)->text(), QStringLiteral("Chief complaint"));
    // New texts replace the labels only; the unsaved finding in the memo has to survive and can
    // still be stored.
    QCOMPARE(w->HeadingMemo(1)->toPlainText(), QStringLiteral("Müdigkeit"));
    QVERIFY(w->PostPending());
    QCOMPARE(storedFindings(100).value(1), QStringLiteral("Müdigkeit"));
}

void TstBefundinformationen::appointmentDeletedElsewhere_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("shown");
    QTest::newRow("the shown appointment") << 12 << 0;
    QTest::newRow("another appointment") << 11 << 12;
}

void TstBefundinformationen::appointmentDeletedElsewhere()
{
    QFETCH(int, deleted);
    QFETCH(int, shown);
    run({QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (100, 12)")});
    TfmBefundinformationen* w = open(1, 12);
    // No row is deleted here. The test sends only the notice that other windows would send, with
    // the address of this record, which stays valid for the whole call.
    TEinzelterminData data;
    data.EinzelterminID = deleted;
    data.PatientenID = 1;
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkAppointment, fcDeleted),
                      reinterpret_cast<qintptr>(&data));
    QCOMPARE(w->EinzelterminID(), shown);
    // Losing the shown appointment leaves no consultation in the window, while a notice about
    // appointment 11 must not disturb consultation 100.
    QCOMPARE(w->RecordID(), shown ? 100 : 0);
    // The patient stays chosen: a new consultation would make its appointment.
    QVERIFY(w->Records()->Active());
}

void TstBefundinformationen::researchOfMarkedDiagnoses()
{
    {
        QSqlQuery q(practice());
        q.prepare(
            QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID, SymptomIDList) VALUES "
                           "(100, 12, ?)"));
        q.addBindValue(Yeno::IDList::Encode({FSymptoms[0], FSymptoms[1]}));
        QVERIFY(q.exec());
    }
    TfmBefundinformationen* w = open(1, 12);
    w->SetActiveTab(TfmBefundinformationen::tabDiagnostik);
    QVERIFY(w->DiagnosisList()->topLevelItemCount() >= 2);
    // Research needs marked diagnoses; a filled list alone does not enable the button.
    QVERIFY(!w->ResearchButton()->isEnabled());
    w->DiagnosisList()->topLevelItem(0)->setSelected(true);
    w->DiagnosisList()->topLevelItem(1)->setSelected(true);
    QVERIFY(w->ResearchButton()->isEnabled());
    QList<int> taken;
    // The handler takes the marked IDs from the window it receives, just as a real receiver would.
    w->OnLoadRecherche = [&taken](TfmBefundinformationen& sender) { taken = sender.MarkedDiagnoses(); };
    w->ResearchButton()->click();
    QCOMPARE(taken.size(), 2);
    QCOMPARE(taken.value(0), TTCMDiagnostikList::Record(w->DiagnosisList()->topLevelItem(0))->ID);
}

void TstBefundinformationen::printingSavesFirst()
{
    TfmBefundinformationen* w = open(1, 12);
    QVERIFY(!w->PrintButton()->isEnabled()); // no consultation yet
    QList<int> printed;
    QMap<int, QString> storedWhenPrinted;
    // Replaces the printer with a recorder that reads the database at the moment of printing,
    // which proves that the save came before the printing and not after it.
    Yeno::TCMPrinting::SetConsultationPrinter([&](int id) {
        printed.append(id);
        storedWhenPrinted = storedFindings(id);
    });
    const int id = newConsultation(w);
    QVERIFY(w->PrintButton()->isEnabled());
    // Left unsaved on purpose, so that the click on the print button has to store it.
    type(w->HeadingMemo(1), QStringLiteral("Kopfschmerz"));
    w->PrintButton()->click();
    // Removed before the checks, because the recorder refers to locals of this test and a failing
    // check would leave it in place.
    Yeno::TCMPrinting::SetConsultationPrinter({});
    QCOMPARE(printed, QList<int>{id});
    QCOMPARE(storedWhenPrinted, (QMap<int, QString>{{1, QStringLiteral("Kopfschmerz")}}));
    QVERIFY(w->PrintButton()->isEnabled());
}

void TstBefundinformationen::assistantChoosesSymptoms()
{
    run({QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (100, 12)")});
    TfmBefundinformationen* w = open(1, 12);
    // Shows that the hint really opened the catalog; without it, a missing dialog would only be
    // seen from the empty tree.
    bool asked = false;
    TYenoForm::ModalInterceptor = [&](TYenoForm& form) {
        asked = true;
        auto& dialog = static_cast<TfmKatalog&>(form);
        dialog.MoveEntry(
            FKatalog->GetKatalog(TCatalogState::csSymptome)->TreeIndex()->GetTreeNode(FSymptoms[4]),
            TSelectionEvts::nInclude);
        dialog.SetModalResult(mrOk);
    };
    w->CarryOutHint(10);
    QVERIFY(asked);
    // The hint also brings the symptoms page to the front, so the user sees what was chosen.
    QCOMPARE(w->TabSet()->currentIndex(), int(TfmBefundinformationen::tabSymptome));
    QCOMPARE(itemIDs(*w->SymptomTree()), QSet<int>{FSymptoms[4]});
    QVERIFY(w->PostPending());
}

void TstBefundinformationen::screenshots()
{
    const QString folder = qEnvironmentVariable("YENO_SCREENSHOTS");
    // Makes pictures for people to look at, so it runs only when the variable names a folder.
    if (folder.isEmpty())
        QSKIP("YENO_SCREENSHOTS names the folder for the pictures");
    QList<qint32> ten = FSymptoms.mid(0, 10);
    {
        QSqlQuery q(practice());
        q.prepare(QStringLiteral(
            "INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung, SymptomIDList) "
            "VALUES (100, 12, 'Kontrolle nach vier Wochen', ?)"));
        q.addBindValue(Yeno::IDList::Encode(ten));
        QVERIFY(q.exec());
        run({QStringLiteral(
            "INSERT INTO Befragungsbefunde VALUES (100, 1, 'Erschöpfung, Einschlafstörungen seit dem "
            "Frühjahr'), (100, 2, 'Appendektomie 1998; Heuschnupfen'), (100, 3, 'blass, geschwollen, "
            "Zahneindrücke, dünner weißer Belag'), (100, 4, 'schwach, tief, rechts betont')")});
    }
    TfmBefundinformationen* w = open(1, 12);
    w->resize(760, 640);
    // In the order of the window's pages, as the loop uses the same number for the page and the
    // file name.
    const char* const names[] = {"befragungen.png", "symptome.png", "diagnostik.png"};
    for (int tab = 0; tab < 3; ++tab) {
        w->SetActiveTab(tab);
        if (tab == 1)
            w->SymptomTree()->expandAll();
        if (tab == 2)
            w->DiagnosisList()->topLevelItem(0)->setSelected(true);
        // Gives the page time to be laid out and painted before it is captured.
        QTest::qWait(100);
        QVERIFY(w->grab().save(folder + QLatin1Char('/') + QLatin1String(names[tab])));
    }
    // The page of the patient window that shows the consultations.
    Yeno::RegisterPatientWindows();
    // Created without a parent, so the unique_ptr is the owner and destroys the window at the end
    // of the test.
    std::unique_ptr<QWidget> window(Yeno::FormRegistry::WindowClasses().Factory(wcPatienten)(nullptr));
    // Gives null if the factory made a different window class, which the next line catches.
    auto* host = qobject_cast<TfmPatientenvorlage*>(window.get());
    QVERIFY(host);
    host->resize(1000, 640);
    host->show();
    host->SelectPatient(1, true);
    host->Pages()->setCurrentIndex(1);
    QTest::qWait(100);
    QVERIFY(host->grab().save(folder + QStringLiteral("/patient-diagnosen.png")));
}

QTEST_MAIN(TstBefundinformationen)
#include "tst_befundinformationen.moc"
