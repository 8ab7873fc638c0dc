/*
 * Drives the patient file and its docked windows the way a user or another window would, and
 * compares trees, grids, focus and stored rows with what the test wrote to the database before. Qt
 * Test calls initTestCase once, then init, the test and cleanup for each test or data row. A test
 * usually inserts appointments and records with SQL, opens a window and then sends it messages,
 * keys or clicks. The database copy, the settings file and the dialog interceptor outlive a single
 * test, so a test that changes more than init and cleanup reset has to put it back itself.
 */
#include "data/records.h"
#include "data/schema.h"
#include "data/sharedqueries.h"
#include "output/messagedialog.h"
#include "patients/befundinformationen.h"
#include "patients/patienten.h"
#include "patients/patientendaten.h"
#include "patients/symptomverlauf.h"
#include "patients/therapieinformationen.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/datetimecodec.h"
#include "platform/messages.h"
#include "platformwidgets/dbnavigator.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "shell/patientimagesource.h"
#include "tcm/idlist.h"
#include "tcm/punktinformationen.h"
#include "tcm/punktrecherche.h"
#include "tcmwindowfixture.h"
#include "viewers/bmtabset.h"

#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

// The patient file and the symptom progression on a copy of the program's data folder.
class TstPatientenakte : public QObject, public TcmWindowFixture {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds the tests through the private slots and runs them in the order they are
    // declared. A slot ending in _data fills the table for the slot of the same name, which then
    // runs once for each row, with init and cleanup around each run.
    void initTestCase();
    void init();
    void cleanup();
    void emptyTableHidesThePages();
    void pageTreesThreeLevelsSorted_data();
    void pageTreesThreeLevelsSorted();
    void manyAppointmentsAndBadRows();
    void pageSelectionReachesTheDockedWindows();
    void closingKeepsWhatTheFileRefused();
    void newConsultationAppearsUnderItsAppointment();
    void appointmentChangesAndDeletion();
    void showingAnAppointmentOfAnotherPatient();
    void billedRecordsShowIt();
    void researchFromTheConsultation();
    void calendarAndAccountingCommands();
    void bookmarksSurviveARestart();
    void progressionColumnsInDateOrder();
    void progressionEmptyAndUnchosen();
    void screenshots();
    void masterDataAfterResizeOnAnotherPage();
    void treePageOpensAtItsTree();
    void unseenPageKeepsItsTreeWidth();
    void recordBarsFitTheWindow_data();
    void recordBarsFitTheWindow();

private:
    TfmPatienten* openWindow();
    // Runs one statement on the practice database. A failing statement marks the running test as
    // failed with the SQL in the message, but QVERIFY2 only returns from this helper, so the
    // calling test goes on to its next line.
    void exec(const QString& sql);
    // The flag says on which page the appointment belongs: bit 1 for the consultations
    // (Diagnosen), bit 2 for the treatments (Therapien), so 3 is on both. It returns the new id,
    // which the tests use to find the node again.
    int addAppointment(int patient, const QDate& day, int flag, const QTime& begin = QTime(9, 0));
    int addRecord(const QString& table, int appointment, const QString& beschreibung,
                  const QList<qint32>& symptoms = {});
    void announce(quintptr command, quintptr key, const void* payload);
    QStringList childTexts(const QTreeWidgetItem* node) const;

    // Four existing symptom ids in ascending order, read once in initTestCase. The tests use them
    // in symptom lists because an id missing from the symptom table gets no row in the
    // progression.
    QList<qint32> FSymptoms;
    // Texts of the dialogs the interceptor has answered since init, so a test can check what the
    // user would have been asked.
    QStringList FMessages;
    // Guarded pointer, because closing the window can destroy it before cleanup does. It then
    // turns null, and the delete in cleanup does nothing.
    QPointer<TfmPatienten> FWindow;
};

void TstPatientenakte::initTestCase()
{
    // Set before any window exists. The expected texts use the German short form, such as 01.03.26
    // for 1 March 2026.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The program's clock is set to one fixed moment, so nothing depends on the day the tests run.
    // The appointment "for now" in newConsultationAppearsUnderItsAppointment uses this same day
    // and hour.
    Yeno::Clock::Set(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    QVERIFY(StartTcmWindows(true));
    // Window placements and bookmarks go to the settings file in the test's own folder. It stays
    // the same for the whole run, which is what lets a second window in bookmarksSurviveARestart
    // find what the first one stored.
    Yeno::SetSettingsFile(FFolder->SettingsFile());
    QSqlQuery q(FModule->ADOCYenoDaten().Database());
    QVERIFY(q.exec(QStringLiteral("SELECT SymptomgliederungsID FROM Symptomgliederung WHERE Symptom<>0 "
                                  "ORDER BY SymptomgliederungsID LIMIT 4")));
    while (q.next())
        FSymptoms.append(q.value(0).toInt());
    // All four are needed: screenshots indexes the list with i % 4, so a shorter list would be
    // read past its end.
    QCOMPARE(FSymptoms.size(), 4);
    // Answers each dialog at once with its default button; otherwise a modal box would wait for a
    // user who is not there. A test that needs another answer swaps the interceptor and restores
    // this one afterwards.
    TMessageForm::Interceptor = [this](TMessageForm& box) {
        FMessages.append(box.Text());
        box.DefaultButton()->click();
    };
}

void TstPatientenakte::init()
{
    // The order runs from the rows that refer to others towards those referred to: findings before
    // consultations, consultations before appointments, appointments before patients. The file's
    // guards watch such references, so a new table belongs ahead of the tables it points to.
    for (const char* table :
         {"Rechnungspositionen", "Rechnungen", "Befragungsbefunde", "Befragungen", "BehandlungsInformationen",
          "Behandlungspunkte", "Behandlungen", "Einzeltermine", "Patientenauswahlen", "Patienten"})
        exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    // The three patients differ in Geschlecht on purpose: 1, 0 and NULL. The tests rely on these
    // ids and names, for example on picture 4 for patient 1 and on patient 3 having no
    // consultations.
    exec(QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname, Vorname, Geschlecht) VALUES "
                        "(1, 'Müller', 'Anna', 1), (2, 'Bauer', 'Max', 0), (3, 'Zander', 'Eva', NULL)"));
    FMessages.clear();
}

// Runs after failed tests too. The window goes first, then whatever was left to be deleted later,
// so that errors raised while closing down still land in FErrors before it is checked. A test that
// provokes an error on purpose must therefore clear FErrors itself.
void TstPatientenakte::cleanup()
{
    delete FWindow.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QLatin1Char('\n'))));
    FErrors.clear();
}

// Makes a window and remembers it in FWindow, which announce and cleanup use. The size is set
// after creation, so it replaces whatever size the window got from stored settings. A test that
// opens a second window must have closed and destroyed the first, since FWindow holds just one.
TfmPatienten* TstPatientenakte::openWindow()
{
    FWindow = CreateForm<TfmPatienten>();
    FWindow->resize(1000, 600);
    FWindow->show();
    return FWindow;
}

void TstPatientenakte::exec(const QString& sql)
{
    QSqlQuery q(FModule->ADOCYenoDaten().Database());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + QStringLiteral(": ") + sql));
}

int TstPatientenakte::addAppointment(int patient, const QDate& day, int flag, const QTime& begin)
{
    QSqlQuery q(FModule->ADOCYenoDaten().Database());
    q.prepare(QStringLiteral("INSERT INTO Einzeltermine (PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, "
                             "EndUhrzeit, Flag, Referenziert) VALUES (?, ?, ?, ?, ?, ?, 0)"));
    // Dates and times are stored as numbers counted in days. 09:00 is 0.375, and adding 1.0 / 24
    // gives 0.41667, which is 10:00, hence the label "09:00 - 10:00". The end gets the begin's
    // date, so the begin has to lie before 23:00; the latest one used here is 13:30.
    const double date = Yeno::DateTimeCodec::FromDate(day);
    const double from = Yeno::DateTimeCodec::FromTime(begin);
    q.addBindValue(patient);
    q.addBindValue(date);
    q.addBindValue(from);
    q.addBindValue(date);
    q.addBindValue(from + 1.0 / 24);
    q.addBindValue(flag);
    // QVERIFY contains a plain return and so cannot be used in a function that returns a value. A
    // failed insert ends the whole run instead, because the tests could do nothing sensible
    // without the id.
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    return q.lastInsertId().toInt();
}

int TstPatientenakte::addRecord(const QString& table, int appointment, const QString& beschreibung,
                                const QList<qint32>& symptoms)
{
    QSqlQuery q(FModule->ADOCYenoDaten().Database());
    // Any table name other than Befragungen is taken as Behandlungen. The two statements have
    // three and two placeholders, so the symptom list may be bound for consultations only.
    const bool consultation = table == QLatin1String("Befragungen");
    q.prepare(
        consultation
            ? QStringLiteral(
                  "INSERT INTO Befragungen (EinzelterminID, Beschreibung, SymptomIDList) VALUES (?, ?, ?)")
            : QStringLiteral("INSERT INTO Behandlungen (EinzelterminID, Beschreibung) VALUES (?, ?)"));
    q.addBindValue(appointment);
    q.addBindValue(beschreibung);
    // An empty list is stored as NULL rather than as an empty blob. The typed null QVariant makes
    // the driver bind NULL while the parameter keeps its byte array type.
    if (consultation)
        q.addBindValue(symptoms.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                          : QVariant(Yeno::IDList::Encode(symptoms)));
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    // Read before the UPDATE below, which belongs to the same insert. The bits are added with OR,
    // so an appointment that gets a consultation (1) and then a treatment (2) ends at 3, whatever
    // order the records come in.
    const int id = q.lastInsertId().toInt();
    // The stored reference bits, as the shared queries keep them.
    exec(QStringLiteral("UPDATE Einzeltermine SET Referenziert=Referenziert | %1 WHERE EinzelterminID=%2")
             .arg(consultation ? 1 : 2)
             .arg(appointment));
    return id;
}

// Passes a change on to the patient file and then to each of its docked windows. The payload
// travels as a bare address, so the caller's struct has to live until the call returns. Mind the
// order of arguments: command first here, but key first in FormCommand; both are plain numbers, so
// the compiler would not notice a swap.
void TstPatientenakte::announce(quintptr command, quintptr key, const void* payload)
{
    // As a data window does: to every window but itself.
    for (TYenoForm* form : {static_cast<TYenoForm*>(FWindow.data())})
        Yeno::SendMessage(form, WM_FORMCOMMAND, FormCommand(key, command),
                          reinterpret_cast<qintptr>(payload));
    for (TDockForm* form : FWindow->DockForms())
        Yeno::SendMessage(form, WM_FORMCOMMAND, FormCommand(key, command),
                          reinterpret_cast<qintptr>(payload));
}

// Returns the first column's texts of the direct children, top to bottom. A null node gives an
// empty list, so a missing node shows up as a failed comparison instead of a crash.
QStringList TstPatientenakte::childTexts(const QTreeWidgetItem* node) const
{
    QStringList out;
    for (int i = 0; node && i < node->childCount(); ++i)
        out.append(node->child(i)->text(0));
    return out;
}

void TstPatientenakte::emptyTableHidesThePages()
{
    exec(QStringLiteral("DELETE FROM Patienten"));
    TfmPatienten* w = openWindow();
    QVERIFY(!w->PageVisible(TfmPatienten::pgDiagnosen));
    QVERIFY(!w->PageVisible(TfmPatienten::pgTherapien));
    QVERIFY(!w->BookmarkButton()->isEnabled());
    // The first patient saved brings them.
    TPatientenData data{7, QStringLiteral("Eva"), QStringLiteral("Neu"), 2};
    // The table is changed before the announcement, as when a window has saved and then reports
    // it. The payload and the row must agree on id and names, since the test checks the label
    // "Neu, Eva" straight afterwards.
    exec(QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname, Vorname) VALUES (7, 'Neu', 'Eva')"));
    announce(fcInserted, mkPatient, &data);
    QVERIFY(w->PageVisible(TfmPatienten::pgDiagnosen));
    QVERIFY(w->PageVisible(TfmPatienten::pgTherapien));
    QCOMPARE(w->PageTree(TfmPatienten::pgDiagnosen)->topLevelItem(0)->text(0), QStringLiteral("Neu, Eva"));
    // And the last one deleted takes them away.
    exec(QStringLiteral("DELETE FROM Patienten"));
    announce(fcDeleted, mkPatient, &data);
    QVERIFY(!w->PageVisible(TfmPatienten::pgDiagnosen));
    // Hiding the page is not enough: the deleted patient's node must be gone from the tree as
    // well.
    QCOMPARE(w->PageTree(TfmPatienten::pgDiagnosen)->topLevelItemCount(), 0);
}

void TstPatientenakte::pageTreesThreeLevelsSorted_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("appointments");
    QTest::addColumn<QStringList>("records");
    // Three pictures: the referenced appointment, the record without a description, and last the
    // record with one. Only the Diagnosen run reads the middle one. Of "records" that run uses
    // just the first entry, "Termin", which is the text shown for a consultation whose description
    // is empty.
    QTest::addColumn<QList<int>>("images");
    // Appointments: 3 March (both bits), 1 March (consultation), 2 March (treatment), 4 March
    // (no bit, but a consultation refers to it).
    QTest::newRow("Diagnosen") << int(TfmPatienten::pgDiagnosen)
                               << QStringList{QStringLiteral("01.03.26, 09:00 - 10:00"),
                                              QStringLiteral("03.03.26, 09:00 - 10:00"),
                                              QStringLiteral("04.03.26, 09:00 - 10:00")}
                               << QStringList{QStringLiteral("Termin"), QStringLiteral("Kopfschmerz")}
                               << QList<int>{6, 9, 11};
    QTest::newRow("Therapien") << int(TfmPatienten::pgTherapien)
                               << QStringList{QStringLiteral("02.03.26, 09:00 - 10:00"),
                                              QStringLiteral("03.03.26, 09:00 - 10:00")}
                               << QStringList{QStringLiteral("Akupunktur")} << QList<int>{6, 12, 12};
}

// Writes appointments out of date order, so that sorting by id and sorting by date give different
// trees. The ids rise in the order 3, 1, 2, 4, 5 March, while the Diagnosen page must show 1, 3, 4
// March and the Therapien page 2, 3 March. In both lists 3 March is at index 1, which is why
// child(1) works for either page.
void TstPatientenakte::pageTreesThreeLevelsSorted()
{
    QFETCH(int, page);
    QFETCH(QStringList, appointments);
    QFETCH(QStringList, records);
    QFETCH(QList<int>, images);
    const int both = addAppointment(1, QDate(2026, 3, 3), 3);
    const int first = addAppointment(1, QDate(2026, 3, 1), 1);
    addAppointment(1, QDate(2026, 3, 2), 2);
    const int noBit = addAppointment(1, QDate(2026, 3, 4), 0);
    addAppointment(1, QDate(2026, 3, 5), 0); // neither bit nor record: on no page
    addAppointment(2, QDate(2026, 3, 1), 3); // another patient's
    // Two consultations under the 3 March appointment; the tree orders them by id.
    addRecord(QStringLiteral("Befragungen"), both, QStringLiteral("Kopfschmerz"));
    addRecord(QStringLiteral("Befragungen"), first, QString());
    addRecord(QStringLiteral("Befragungen"), noBit, QStringLiteral("Nachtrag"));
    addRecord(QStringLiteral("Behandlungen"), both, QStringLiteral("Akupunktur"));
    // Added last, so its id is higher than that of "Kopfschmerz". Ordered by id the two read
    // "Kopfschmerz", "Termin"; a tree sorted in the order of the "records" column would fail.
    addRecord(QStringLiteral("Befragungen"), both, QString());

    TfmPatienten* w = openWindow();
    QVERIFY(w->SelectPatient(1, true));
    QTreeWidget* tree = w->PageTree(page);
    // One root only: the tree shows the chosen patient, not the list of patients, so the
    // appointment of patient 2 must not turn up.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* patient = tree->topLevelItem(0);
    QCOMPARE(patient->text(0), QStringLiteral("Müller, Anna"));
    QCOMPARE(TfmPatienten::NodeID(patient), 1);
    QCOMPARE(patient->data(0, Qt::UserRole + 1).toInt(), 4); // female
    QCOMPARE(childTexts(patient), appointments);
    // The appointment of 3 March holds its records by id.
    QTreeWidgetItem* march3 = patient->child(1);
    if (page == TfmPatienten::pgDiagnosen)
        QCOMPARE(childTexts(march3), QStringList({QStringLiteral("Kopfschmerz"), QStringLiteral("Termin")}));
    else
        QCOMPARE(childTexts(march3), records);
    // Referenced appointment 5 + 1; records 9/11 (consultations) or 10/12 (treatments).
    QCOMPARE(march3->data(0, Qt::UserRole + 1).toInt(), images[0]);
    QCOMPARE(march3->child(0)->data(0, Qt::UserRole + 1).toInt(), images.last());
    if (page == TfmPatienten::pgDiagnosen) {
        QCOMPARE(march3->child(1)->data(0, Qt::UserRole + 1).toInt(), images[1]);
        QCOMPARE(childTexts(patient->child(0)), QStringList{records.first()});
        // The consultation on an appointment without the bit is within reach.
        QCOMPARE(childTexts(patient->child(2)), QStringList{QStringLiteral("Nachtrag")});
    }
    // The first appointment is selected and its page told.
    QCOMPARE(tree->currentItem(), patient->child(0));
    QCOMPARE(w->TreeData(page).SelectedAppointmentID, TfmPatienten::NodeID(patient->child(0)));
}

void TstPatientenakte::manyAppointmentsAndBadRows()
{
    QSqlDatabase db = FModule->ADOCYenoDaten().Database();
    // One transaction around the 500 inserts, so the database commits once instead of after each
    // row.
    db.transaction();
    // The flags run 1, 2, 3, 1, 2, 3 and so on. Among i = 0 to 499 flag 1 comes 167 times, flag 2
    // 167 times and flag 3 166 times. Either page takes its own flag and flag 3, so each must show
    // 167 + 166 = 333 appointments.
    for (int i = 0; i < 500; ++i)
        addAppointment(2, QDate(2020, 1, 1).addDays(i), 1 + i % 3);
    db.commit();
    // An appointment whose patient is gone, with a consultation, as an older program without the
    // file's guards could leave it.
    exec(QStringLiteral("DROP TRIGGER Verweis_Einzeltermine_PatientenID_neu"));
    const int orphan = addAppointment(99, QDate(2026, 1, 1), 1);
    addRecord(QStringLiteral("Befragungen"), orphan, QStringLiteral("Alt"));
    Yeno::Schema::CreateGuards(db, Yeno::Schema::TDatabaseKind::Practice);
    TfmPatienten* w = openWindow();
    QVERIFY(w->SelectPatient(2, true));
    QCOMPARE(w->PageTree(TfmPatienten::pgDiagnosen)->topLevelItem(0)->childCount(), 333);
    QCOMPARE(w->PageTree(TfmPatienten::pgTherapien)->topLevelItem(0)->childCount(), 333);
    // Asked to show the orphan's appointment: nothing to show, nothing breaks.
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkConsultationAppointment, fcShowRecord), orphan);
    // With fcShowRecord the last argument is the id itself, not an address as with the
    // announcements. The window must keep patient 2 and add no node for the orphan.
    QCOMPARE(w->PatientenID(), 2);
    QVERIFY(!w->TreeData(TfmPatienten::pgDiagnosen).AppointmentIdx->GetTreeNode(orphan));
}

void TstPatientenakte::pageSelectionReachesTheDockedWindows()
{
    // The record carries a symptom so that the progression has something to show: one column for
    // the names and one for the consultation, two in all. Without a symptom the grid would
    // collapse to a single column.
    const int day = addAppointment(1, QDate(2026, 3, 1), 1);
    const int record =
        addRecord(QStringLiteral("Befragungen"), day, QStringLiteral("Erstanamnese"), {FSymptoms[0]});
    TfmPatienten* w = openWindow();
    // The docked windows in the page's order.
    const QList<TDockForm*> diagnosen = w->PageDockForms(TfmPatienten::pgDiagnosen);
    // The size is checked first, and value() gives null for an index out of range, so a missing
    // window fails the comparison instead of reading past the list.
    QCOMPARE(diagnosen.size(), 2);
    QCOMPARE(diagnosen.value(0), w->Befundinformationen());
    QCOMPARE(diagnosen.value(1), w->Symptomverlauf());
    // The treatments come first on their page, before the point research.
    QCOMPARE(w->PageDockForms(TfmPatienten::pgTherapien),
             (QList<TDockForm*>{w->Therapieinformationen(), w->Punktrecherche()}));
    QCOMPARE(w->PageHost(TfmPatienten::pgDiagnosen)->tabPosition(), QTabWidget::East);
    QVERIFY(w->SelectPatient(1, true));
    QCOMPARE(w->Symptomverlauf()->PatientenID(), 1);
    QCOMPARE(w->Symptomverlauf()->Grid()->columnCount(), 2);
    // Clicking the record: the record and its appointment are the page's selection.
    QTreeWidget* tree = w->PageTree(TfmPatienten::pgDiagnosen);
    QTreeWidgetItem* node = w->TreeData(TfmPatienten::pgDiagnosen).RecordIdx->GetTreeNode(record);
    QVERIFY(node);
    // The current item is set in code, and the Return key then stands for the user's choice of it.
    // The selection and the docked windows are checked after the key, not after the move alone.
    tree->setCurrentItem(node);
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(w->TreeData(TfmPatienten::pgDiagnosen).SelectedRecordID, record);
    QCOMPARE(w->TreeData(TfmPatienten::pgDiagnosen).SelectedAppointmentID, day);
    // The consultation window shows the chosen record at its appointment.
    QCOMPARE(w->Befundinformationen()->PatientenID(), 1);
    QCOMPARE(w->Befundinformationen()->EinzelterminID(), day);
    QCOMPARE(w->Befundinformationen()->RecordID(), record);
    // Another patient: the progression follows.
    QVERIFY(w->SelectPatient(2, true));
    QCOMPARE(w->Symptomverlauf()->PatientenID(), 2);
    // Patient 2 has no consultations, so only the collapsed single column is left. This shows that
    // the grid was rebuilt and not just given another id.
    QCOMPARE(w->Symptomverlauf()->Grid()->columnCount(), 1);
}

// Checks that input is not lost when saving fails during close. The finding is typed, a trigger
// refuses the insert, the user declines to drop the input, and the window has to stay. With the
// trigger gone, the same close must succeed and write the finding.
void TstPatientenakte::closingKeepsWhatTheFileRefused()
{
    const int day = addAppointment(1, QDate(2026, 3, 1), 1);
    const int record = addRecord(QStringLiteral("Befragungen"), day, QStringLiteral("Erstanamnese"));
    TfmPatienten* w = openWindow();
    QVERIFY(w->SelectPatient(1, true));
    QTreeWidget* tree = w->PageTree(TfmPatienten::pgDiagnosen);
    tree->setCurrentItem(w->TreeData(TfmPatienten::pgDiagnosen).RecordIdx->GetTreeNode(record));
    QTest::keyClick(tree, Qt::Key_Return);
    // A guarded pointer, so the later check can tell whether the docked window survived the
    // refused close.
    QPointer<TfmBefundinformationen> befunde = w->Befundinformationen();
    QCOMPARE(befunde->RecordID(), record);
    QPlainTextEdit* memo = befunde->HeadingMemo(1);
    // Focus first and events handled, then the typing, as with a user who has clicked into the
    // field. Pending must be true before the close, or there would be nothing to save and the
    // trigger would never fire.
    memo->setFocus();
    QApplication::processEvents();
    memo->insertPlainText(QStringLiteral("Schlafstörung"));
    QVERIFY(befunde->Pending());
    // The file refuses the finding: the patient file stays open with the typing.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Befragungsbefunde BEGIN "
                        "SELECT RAISE(ABORT, 'gesperrt'); END"));
    // Asked whether to close anyway and drop the input, the user says no.
    const auto answerDefault = TMessageForm::Interceptor;
    TMessageForm::Interceptor = [this](TMessageForm& box) {
        FMessages.append(box.Text());
        // The default button may mean something else than "No" here, so the button is asked for by
        // name. Dialogs without one still get their default answer.
        QPushButton* no = box.Button(TMsgDlgBtn::mbNo);
        (no ? no : box.DefaultButton())->click();
    };
    QVERIFY(!w->close());
    // The usual answer comes back before the second close, which must run without a "No".
    TMessageForm::Interceptor = answerDefault;
    QVERIFY(FMessages.join(QLatin1Char('\n')).contains(QStringLiteral("trotzdem")));
    exec(QStringLiteral("DROP TRIGGER refuse"));
    QVERIFY((FErrors + FMessages).join(QLatin1Char('\n')).contains(QStringLiteral("gesperrt")));
    // The refusal was expected. Left in the list, it would make cleanup fail the test.
    FErrors.clear();
    QVERIFY(befunde);
    QVERIFY(w->isVisible());
    QCOMPARE(memo->toPlainText(), QStringLiteral("Schlafstörung"));
    // Once the file takes it, closing saves it.
    QVERIFY(w->close());
    QSqlQuery q(FModule->ADOCYenoDaten().Database());
    QVERIFY(q.exec(QStringLiteral("SELECT Befund FROM Befragungsbefunde WHERE BefragungsID=%1").arg(record)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Schlafstörung"));
}

void TstPatientenakte::newConsultationAppearsUnderItsAppointment()
{
    const int day = addAppointment(1, QDate(2026, 3, 1), 1);
    TfmPatienten* w = openWindow();
    QVERIFY(w->SelectPatient(1, true));
    // A reference to the page's live data, so the checks below see what each announcement has
    // changed.
    const TPageTreeData& page = w->TreeData(TfmPatienten::pgDiagnosen);
    // Saved by the consultation window, announced twice (two windows announce the same record).
    const int record = addRecord(QStringLiteral("Befragungen"), day, QStringLiteral("Kontrolle"));
    // The payload names the appointment first, then the record. This is how the window finds the
    // node to hang a consultation under, and how it learns of an appointment that was never
    // announced itself.
    TBefragungsData data{day, record};
    announce(fcInserted, mkConsultation, &data);
    announce(fcInserted, mkConsultation, &data);
    QTreeWidgetItem* node = page.RecordIdx->GetTreeNode(record);
    QVERIFY(node);
    QCOMPARE(node->parent(), page.AppointmentIdx->GetTreeNode(day));
    // The second announcement must find the node already there. Adding without looking would give
    // two children here.
    QCOMPARE(node->parent()->childCount(), 1);
    QCOMPARE(w->PageTree(TfmPatienten::pgDiagnosen)->currentItem(), node);
    QCOMPARE(page.SelectedRecordID, record);
    // A consultation without an appointment: the window made one for now, announced only with
    // the consultation. Both come.
    const int now = addAppointment(1, QDate(2026, 6, 15), 1, QTime(10, 0));
    const int second = addRecord(QStringLiteral("Befragungen"), now, QString());
    TBefragungsData fresh{now, second};
    announce(fcInserted, mkConsultation, &fresh);
    QVERIFY(page.AppointmentIdx->GetTreeNode(now));
    QCOMPARE(page.RecordIdx->GetTreeNode(second)->parent(), page.AppointmentIdx->GetTreeNode(now));
    QCOMPARE(w->PageTree(TfmPatienten::pgDiagnosen)->topLevelItem(0)->childCount(), 2);
    // The symptom progression follows the consultation's announcement too.
    QCOMPARE(w->Symptomverlauf()->Grid()->columnCount(), 1); // no symptoms yet: collapsed
    // Changes the row behind the window's back; the window learns of it from the announcement that
    // follows. The list is stored in encoded form as a blob, hence the hex literal X'...'.
    exec(QStringLiteral("UPDATE Befragungen SET SymptomIDList=X'%1' WHERE BefragungsID=%2")
             .arg(QString::fromLatin1(Yeno::IDList::Encode({FSymptoms[1]}).toHex()))
             .arg(second));
    announce(fcChanged, mkConsultation, &fresh);
    // A column for each consultation, the one without symptoms too.
    QCOMPARE(w->Symptomverlauf()->Grid()->columnCount(), 3);
    // Cell takes column, then row, and row 0 holds the headings. Column 1 is 1 March without
    // symptoms, so it stays empty; column 2 is 15 June with the one symptom, marked "x".
    QCOMPARE(w->Symptomverlauf()->Cell(1, 1), QString());
    QCOMPARE(w->Symptomverlauf()->Cell(2, 1), QStringLiteral("x"));
}

void TstPatientenakte::appointmentChangesAndDeletion()
{
    const int a = addAppointment(1, QDate(2026, 3, 1), 3);
    const int b = addAppointment(1, QDate(2026, 3, 2), 3);
    const int record = addRecord(QStringLiteral("Befragungen"), b, QStringLiteral("Erstanamnese"));
    TfmPatienten* w = openWindow();
    QVERIFY(w->SelectPatient(1, true));
    QTreeWidgetItem* diagnosen = w->PageTree(TfmPatienten::pgDiagnosen)->topLevelItem(0);
    QTreeWidgetItem* therapien = w->PageTree(TfmPatienten::pgTherapien)->topLevelItem(0);

    // Moved after the other: the tree sorts it there.
    TEinzelterminData data;
    // Reads the whole appointment first, so that only the fields changed below differ from the
    // stored row. The table is never updated: it still says 1 March while the label must read
    // 09.03.26, so the tree has to take its values from the payload.
    TSharedQueries::Of(*FModule).SetEinzelterminData(a, data);
    data.BeginnDatum = data.EndDatum = Yeno::DateTimeCodec::FromDate(QDate(2026, 3, 9));
    announce(fcChanged, mkAppointment, &data);
    QCOMPARE(TfmPatienten::NodeID(diagnosen->child(1)), a);
    QCOMPARE(diagnosen->child(1)->text(0), QStringLiteral("09.03.26, 09:00 - 10:00"));
    // No longer a treatment appointment: gone from that page only.
    data.Flag = 1;
    announce(fcChanged, mkAppointment, &data);
    QCOMPARE(therapien->childCount(), 1);
    QCOMPARE(diagnosen->childCount(), 2);
    // Deleted: its node goes from both pages with its records, and the pages select anew.
    TEinzelterminData gone;
    // The payload must be read before the row is deleted, since afterwards there is nothing left
    // to fill it from. The consultations go ahead of the appointment they refer to.
    TSharedQueries::Of(*FModule).SetEinzelterminData(b, gone);
    exec(QStringLiteral("DELETE FROM Befragungen"));
    exec(QStringLiteral("DELETE FROM Einzeltermine WHERE EinzelterminID=%1").arg(b));
    announce(fcDeleted, mkAppointment, &gone);
    QVERIFY(!w->TreeData(TfmPatienten::pgDiagnosen).AppointmentIdx->GetTreeNode(b));
    QVERIFY(!w->TreeData(TfmPatienten::pgDiagnosen).RecordIdx->GetTreeNode(record));
    QCOMPARE(therapien->childCount(), 0);
    QCOMPARE(diagnosen->childCount(), 1);
    // The selection must not keep the id of a deleted appointment; later commands on the page
    // would otherwise work on a row that no longer exists.
    QVERIFY(w->TreeData(TfmPatienten::pgDiagnosen).SelectedAppointmentID != b);
}

void TstPatientenakte::showingAnAppointmentOfAnotherPatient()
{
    addAppointment(1, QDate(2026, 3, 1), 1);
    const int bauer = addAppointment(2, QDate(2026, 4, 1), 2);
    // This earlier appointment would be the first in patient 2's tree and so the one selected by
    // default. It proves that the page lands on the appointment asked for, 1 April, and not simply
    // on the first.
    addAppointment(2, QDate(2026, 3, 1), 2);
    TfmPatienten* w = openWindow();
    QVERIFY(w->SelectPatient(1, true));
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkTreatmentAppointment, fcShowRecord), bauer);
    QCOMPARE(w->PatientenID(), 2);
    QCOMPARE(w->SelectedPatientID(), 2);
    QCOMPARE(w->Pages()->currentIndex(), int(TfmPatienten::pgTherapien));
    QTreeWidget* tree = w->PageTree(TfmPatienten::pgTherapien);
    QCOMPARE(TfmPatienten::NodeID(tree->currentItem()), bauer);
    QCOMPARE(w->TreeData(TfmPatienten::pgTherapien).SelectedAppointmentID, bauer);
}

void TstPatientenakte::billedRecordsShowIt()
{
    TDatabasePatientImageSource source(*FModule);
    // The source is a local object, but the window lives until cleanup. It has to be taken out of
    // the image list again at the end, or the window would ask a destroyed object for its
    // pictures.
    FImages->SetPatientImageSource(&source);
    const int day = addAppointment(1, QDate(2026, 3, 1), 3);
    const int billed = addRecord(QStringLiteral("Befragungen"), day, QStringLiteral("Erstanamnese"));
    const int other = addRecord(QStringLiteral("Befragungen"), day, QString());
    const int treatment = addRecord(QStringLiteral("Behandlungen"), day, QString());
    exec(QStringLiteral("INSERT INTO Rechnungspositionen (PositionsID, BefragungsID) VALUES (1, %1)")
             .arg(billed));
    TfmPatienten* w = openWindow();
    QVERIFY(w->SelectPatient(1, true));
    // The picture number is kept in the item's data one role above the id. The node must exist, as
    // the index's answer is used without a check.
    const auto image = [](const TTreeIndex& idx, int id) {
        return idx.GetTreeNode(id)->data(0, Qt::UserRole + 1).toInt();
    };
    const TPageTreeData& diagnosen = w->TreeData(TfmPatienten::pgDiagnosen);
    const TPageTreeData& therapien = w->TreeData(TfmPatienten::pgTherapien);
    // The billed consultation with a description shows 16. The unbilled ones without a description
    // show 9 for a consultation and 10 for a treatment, and the patient, not billed yet, shows 4.
    QCOMPARE(image(*diagnosen.RecordIdx, billed), 16);
    QCOMPARE(image(*diagnosen.RecordIdx, other), 9);
    QCOMPARE(image(*therapien.RecordIdx, treatment), 10);
    QCOMPARE(image(*diagnosen.PatientIdx, 1), 4);
    // The consultation's position deleted, one for the patient alone added: each picture follows.
    exec(QStringLiteral("DELETE FROM Rechnungspositionen"));
    exec(QStringLiteral("INSERT INTO Rechnungspositionen (PositionsID, PatientenID) VALUES (2, 1)"));
    // Two rows changed, but one announcement without a payload. The window cannot tell from it
    // which record is meant, so it has to work out the pictures from the table again: the
    // consultation falls back from 16 to 11, the patient goes from 4 to 19 on both pages.
    announce(fcDeleted, mkInvoicePosition, nullptr);
    QCOMPARE(image(*diagnosen.RecordIdx, billed), 11);
    QCOMPARE(image(*diagnosen.RecordIdx, other), 9);
    QCOMPARE(image(*diagnosen.PatientIdx, 1), 19);
    QCOMPARE(image(*therapien.PatientIdx, 1), 19);
    QCOMPARE(image(*diagnosen.AppointmentIdx, day), 6);
    FImages->SetPatientImageSource(nullptr);
}

void TstPatientenakte::researchFromTheConsultation()
{
    QSqlQuery q(FModule->ADOCYenoDaten().Database());
    // GROUP BY gives each term once, however many points it has, and ensures that both terms have
    // points. The ids are data of the program, so they are looked up rather than written here.
    QVERIFY(
        q.exec(QStringLiteral("SELECT TCMBegriffsID FROM AkupunkturpunktTCMBegriffe GROUP BY TCMBegriffsID "
                              "ORDER BY TCMBegriffsID LIMIT 2")));
    QList<int> terms;
    while (q.next())
        terms.append(q.value(0).toInt());
    QCOMPARE(terms.size(), 2);
    TfmPatienten* w = openWindow();
    TfmPunktrecherche* research = w->Punktrecherche();
    QVERIFY(research);
    QVERIFY(!research->Floating());
    w->LoadRecherche(terms);
    // A new research of the diagnoses in their order, beside the patient file.
    QCOMPARE(w->Pages()->currentIndex(), int(TfmPatienten::pgTherapien));
    // The treatment shows its points beside it.
    QCOMPARE(w->Therapieinformationen()->TabSet()->currentIndex(),
             int(TfmTherapieinformationen::tabAkupunktur));
    // The count leaves out the heading, and the rows are numbered from 1. Row 1 must be the first
    // term given and row 2 the second.
    QCOMPARE(research->Grid().RowCount(), 2);
    QCOMPARE(research->Grid().Row(1).TermID, terms[0]);
    QCOMPARE(research->Grid().Row(2).TermID, terms[1]);
    QVERIFY(research->Floating());
    // Asked again while it floats: it stays where the user put it.
    research->move(research->pos() + QPoint(-30, -20));
    // The position is read back after the move instead of being calculated, as the window system
    // may place the window a little differently.
    const QPoint place = research->pos();
    w->LoadRecherche({terms[1]});
    // The second research replaces the first: one row, not three.
    QCOMPARE(research->Grid().RowCount(), 1);
    QCOMPARE(research->pos(), place);
    // Closed while floating, it docks back into its page.
    research->close();
    // The window must survive its close, since it is only docked again and the pointer is still
    // used here.
    QVERIFY(!research->Floating());
}

void TstPatientenakte::calendarAndAccountingCommands()
{
    addAppointment(1, QDate(2026, 3, 1), 1);
    TfmPatienten* w = openWindow();
    QVERIFY(w->SelectPatient(1, true));
    QTreeWidgetItem* patient = w->PageTree(TfmPatienten::pgDiagnosen)->topLevelItem(0);
    // Without the calendar and accounting windows the commands stay off.
    w->PreparePageMenu(TfmPatienten::pgDiagnosen, patient);
    QVERIFY(!w->PageCalendarItem()->isEnabled());
    QVERIFY(!w->PageAccountingItem()->isEnabled());
    auto& classes = Yeno::FormRegistry::WindowClasses();
    // Placeholders that create nothing: the menu asks whether a window class is registered, and
    // this test never opens one.
    for (quintptr cls : {quintptr(wcTerminplanung), quintptr(wcRechnungswesen)})
        classes.Register(cls, [](QWidget*) -> QWidget* { return nullptr; });
    // The patient node allows both commands, an appointment only the calendar, and a click beside
    // the nodes neither.
    const struct {
        QTreeWidgetItem* Node;
        bool Calendar, Accounting;
    } cases[] = {{patient, true, true}, {patient->child(0), true, false}, {nullptr, false, false}};
    for (const auto& c : cases) {
        w->PreparePageMenu(TfmPatienten::pgDiagnosen, c.Node);
        QCOMPARE(w->PageCalendarItem()->isEnabled(), c.Calendar);
        QCOMPARE(w->PageAccountingItem()->isEnabled(), c.Accounting);
    }
    // The main menu sets its items when it is about to show. Raising the signal by hand does this
    // without opening a popup that would wait for input.
    Q_EMIT w->PatientMenu()->aboutToShow();
    QVERIFY(w->CalendarItem()->isEnabled());
    QVERIFY(w->AccountingItem()->isEnabled());
    // The registry is shared by the whole program, so the placeholders must go; a later run of the
    // disabled check above would otherwise find them.
    for (quintptr cls : {quintptr(wcTerminplanung), quintptr(wcRechnungswesen)})
        classes.Unregister(cls);
}

void TstPatientenakte::bookmarksSurviveARestart()
{
    TfmPatienten* w = openWindow();
    // Bookmarked in the order 3, 1, 2, which matches neither ids nor names, so the check after the
    // restart proves that the order itself was stored.
    QVERIFY(w->SelectPatient(3, true));
    QVERIFY(w->BookmarkButton()->isEnabled());
    w->BookmarkButton()->click();
    QVERIFY(w->SelectPatient(1, true));
    w->BookmarkButton()->click();
    QVERIFY(w->SelectPatient(2, true));
    w->BookmarkButton()->click();
    w->BookmarkButton()->click(); // twice: taken away again
    QCOMPARE(w->Bookmarks()->count(), 2);
    QVERIFY(w->close());
    // The old window must be fully gone before the next one opens, as after a real restart.
    // Otherwise both would exist at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    w = openWindow();
    QCOMPARE(w->Bookmarks()->count(), 2);
    QCOMPARE(w->Bookmarks()->Text(0), QStringLiteral("Zander, Eva"));
    QCOMPARE(w->Bookmarks()->Text(1), QStringLiteral("Müller, Anna"));
    // Choosing a tab chooses its patient, pages and all.
    w->Bookmarks()->SetTabIndex(1);
    // The patient may change only once events have been handled, so the check is repeated until it
    // holds or the time runs out.
    QTRY_COMPARE(w->PatientenID(), 1);
    QCOMPARE(w->PageTree(TfmPatienten::pgDiagnosen)->topLevelItem(0)->text(0),
             QStringLiteral("Müller, Anna"));
    // A bookmarked patient that was deleted meanwhile is dropped at the next start.
    QVERIFY(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    exec(QStringLiteral("DELETE FROM Patienten WHERE PatientenID=3"));
    w = openWindow();
    QCOMPARE(w->Bookmarks()->count(), 1);
    QCOMPARE(w->Bookmarks()->Key(0), 1);
    // init empties the tables but not the settings, so the remaining bookmark is removed here.
    w->Bookmarks()->DeleteKey(1);
}

// The late appointment is written first, so column order by id would differ from the order by date
// wanted here. The window is made on its own, without a patient file; FWindow is therefore null,
// and messages are sent directly because announce needs it.
void TstPatientenakte::progressionColumnsInDateOrder()
{
    const int late = addAppointment(1, QDate(2026, 5, 2), 1);
    const int early = addAppointment(1, QDate(2026, 5, 1), 1);
    const int noon = addAppointment(1, QDate(2026, 5, 1), 1, QTime(12, 0));
    // First in date order: early (two consultations of one day), then late.
    addRecord(QStringLiteral("Befragungen"), late, QString(), {FSymptoms[2], FSymptoms[0]});
    addRecord(QStringLiteral("Befragungen"), early, QString(), {FSymptoms[0], 999999, FSymptoms[1]});
    addRecord(QStringLiteral("Befragungen"), noon, QString(), {FSymptoms[1]});
    auto* w = CreateForm<TfmSymptomverlauf>();
    // cleanup only knows FWindow, so this test deletes its window itself. The guard makes that
    // harmless if it has gone already.
    QPointer<TfmSymptomverlauf> guard(w);
    w->show();
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), 1);
    QTableWidget* grid = w->Grid();
    QCOMPARE(grid->columnCount(), 4);
    QCOMPARE(w->Cell(0, 0), QStringLiteral("Symptom"));
    QCOMPARE(w->Cell(1, 0), QStringLiteral("01.05.26"));
    QCOMPARE(w->Cell(2, 0), QStringLiteral("01.05.26"));
    QCOMPARE(w->Cell(3, 0), QStringLiteral("02.05.26"));
    // Rows in the order the symptoms were first met; the unknown id is left out.
    QCOMPARE(grid->rowCount(), 4);
    const QList<qint32> rows{FSymptoms[0], FSymptoms[1], FSymptoms[2]};
    // One text per symptom, one character per date column: early, noon, late. Symptom 0 is in the
    // early and late lists, giving "x x"; symptom 1 in early and noon, "xx "; symptom 2 in late
    // alone, "  x". The late list names symptom 2 first, yet it comes last, since the dates
    // decide.
    const QStringList marks{QStringLiteral("x x"), QStringLiteral("xx "), QStringLiteral("  x")};
    for (int row = 1; row <= 3; ++row) {
        QCOMPARE(w->RowSymptomID(row), rows[row - 1]);
        QVERIFY(!w->Cell(0, row).isEmpty());
        QString seen;
        for (int column = 1; column <= 3; ++column)
            seen += w->Cell(column, row).isEmpty() ? QLatin1Char(' ') : w->Cell(column, row).at(0);
        QCOMPARE(seen, marks[row - 1]);
    }
    QVERIFY(grid->rowHeight(0) > grid->rowHeight(1)); // the turned dates
    // The menu opens the diagnostics only over a symptom's name.
    w->PrepareMenu(grid->visualRect(grid->model()->index(1, 0)).center());
    QVERIFY(w->DiagnostikItem()->isEnabled());
    w->PrepareMenu(grid->visualRect(grid->model()->index(1, 1)).center());
    QVERIFY(!w->DiagnostikItem()->isEnabled());
    // The appointment of a column deleted: built anew.
    TEinzelterminData data;
    TSharedQueries::Of(*FModule).SetEinzelterminData(late, data);
    exec(QStringLiteral("DELETE FROM Befragungen WHERE EinzelterminID=%1").arg(late));
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkAppointment, fcDeleted),
                      reinterpret_cast<qintptr>(&data));
    // The late column is gone, leaving the names and two dates. Symptom 2 was met only there, so
    // its row goes too and the heading and two symptoms remain.
    QCOMPARE(grid->columnCount(), 3);
    QCOMPARE(grid->rowCount(), 3);
    delete guard.data();
}

// Starts with a filled grid of heading and one symptom, so that "stays as it was" and the collapse
// to nothing can be told apart.
void TstPatientenakte::progressionEmptyAndUnchosen()
{
    const int day = addAppointment(1, QDate(2026, 5, 2), 1);
    addRecord(QStringLiteral("Befragungen"), day, QString(), {FSymptoms[0]});
    addRecord(QStringLiteral("Befragungen"), addAppointment(2, QDate(2026, 5, 2), 1), QString());
    auto* w = CreateForm<TfmSymptomverlauf>();
    QPointer<TfmSymptomverlauf> guard(w);
    w->show();
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), 1);
    QCOMPARE(w->Grid()->rowCount(), 2);
    // No patient chosen: the grid stays as it was.
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), 0);
    QCOMPARE(w->Grid()->rowCount(), 2);
    // Consultations without symptoms, or none at all: one empty cell of no size.
    for (int patient : {2, 3}) {
        Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), patient);
        QCOMPARE(w->Grid()->rowCount(), 1);
        QCOMPARE(w->Grid()->columnCount(), 1);
        QCOMPARE(w->Grid()->columnWidth(0), 0);
        QCOMPARE(w->Grid()->rowHeight(0), 0);
    }
    delete guard.data();
}

void TstPatientenakte::screenshots()
{
    const QString folder = qEnvironmentVariable("YENO_SCREENSHOTS");
    // Runs only on request. Skipping leaves the test here, but cleanup still follows.
    if (folder.isEmpty())
        QSKIP("YENO_SCREENSHOTS names the folder for the pictures");
    const QStringList descriptions{QStringLiteral("Erstanamnese"), QString(), QStringLiteral("Kontrolle"),
                                   QStringLiteral("Verlauf")};
    // Twelve appointments nine days apart, from 5 January to 14 April, with flags 1, 2, 3 in turn.
    // For i = 2 the day is 23 January at 10:30 with flag 3: a consultation "Kontrolle" with
    // symptoms 2 and 3, and a treatment "Verlauf".
    for (int i = 0; i < 12; ++i) {
        const int day = addAppointment(1, QDate(2026, 1, 5).addDays(i * 9), 1 + i % 3, QTime(8 + i % 6, 30));
        if ((1 + i % 3) & 1)
            addRecord(QStringLiteral("Befragungen"), day, descriptions[i % 4],
                      {FSymptoms[i % 4], FSymptoms[(i + 1) % 4]});
        if ((1 + i % 3) & 2)
            addRecord(QStringLiteral("Behandlungen"), day, descriptions[(i + 1) % 4]);
    }
    TfmPatienten* w = openWindow();
    w->resize(1100, 620);
    QVERIFY(w->SelectPatient(1, true));
    w->BookmarkButton()->click();
    for (int page : {TfmPatienten::pgDiagnosen, TfmPatienten::pgTherapien}) {
        w->Pages()->setCurrentIndex(page);
        w->PageTree(page)->expandAll();
        // Gives layout and painting time to settle, so the picture shows the finished page.
        QTest::qWait(100);
        QVERIFY(w->grab().save(folder + QStringLiteral("/patientenakte-%1.png").arg(page)));
    }
    w->Bookmarks()->DeleteKey(1);
}

void TstPatientenakte::masterDataAfterResizeOnAnotherPage()
{
    // The file opens small; the user enlarges it on the Diagnosen page and goes back: the master
    // data, laid out again inside the file's own layout pass, must still paint.
    TfmPatienten* w = openWindow();
    w->resize(637, 409);
    QVERIFY(w->SelectPatient(1, true));
    w->Pages()->setCurrentIndex(TfmPatienten::pgDiagnosen);
    // Each pause lets the layout of one step run before the next, as with a user. Without them the
    // resizes would fall together and the sequence under test would not happen.
    QTest::qWait(20);
    w->resize(1100, 780);
    QTest::qWait(20);
    w->Pages()->setCurrentIndex(TfmPatienten::pgPatienten);
    QTest::qWait(20);
    QVERIFY(w->Patientendaten()->isVisible());
    // A widget can be visible and still not paint while its updates are switched off, so both
    // states are asked.
    QVERIFY(w->Patientendaten()->updatesEnabled());
    QVERIFY(w->Befundinformationen()->updatesEnabled());
}

void TstPatientenakte::treePageOpensAtItsTree()
{
    // From a master data field to the Diagnosen page: the focus lands on the page tree, not in a
    // finding, so the consultation navigator stays on the consultations and can insert one.
    const int day = addAppointment(1, QDate(2026, 6, 1), 1);
    addRecord(QStringLiteral("Befragungen"), day, QStringLiteral("Erstbefragung"));
    TfmPatienten* w = openWindow();
    // Qt reports a focus widget only for the active window, and a test window need not become
    // active by itself.
    QApplication::setActiveWindow(w);
    QVERIFY(w->SelectPatient(1, true));
    QWidget* field = w->Patientendaten()->FieldControl(QStringLiteral("Vorname"));
    field->setFocus();
    QTest::qWait(20);
    QCOMPARE(QApplication::focusWidget(), field);
    w->Pages()->setCurrentIndex(TfmPatienten::pgDiagnosen);
    QTest::qWait(20);
    QCOMPARE(QApplication::focusWidget(), w->PageTree(TfmPatienten::pgDiagnosen));
    QVERIFY(!w->Befundinformationen()->ShowsHeadings());
    QVERIFY(w->Befundinformationen()->Navigator()->Button(TNavigateBtn::nbInsert)->isEnabled());
    // Choosing the appointment shows its consultation and leaves the focus on the tree.
    QTreeWidget* tree = w->PageTree(TfmPatienten::pgDiagnosen);
    tree->setCurrentItem(w->TreeData(TfmPatienten::pgDiagnosen).AppointmentIdx->GetTreeNode(day));
    // Called directly in place of a mouse click, so the focus is moved by nothing but the page's
    // own handling.
    w->PageTreeClick(TfmPatienten::pgDiagnosen);
    QTest::qWait(20);
    QVERIFY(w->Befundinformationen()->RecordID() > 0);
    QCOMPARE(QApplication::focusWidget(), tree);
    // Back on a finding, the user's place is kept when the page comes again.
    QPlainTextEdit* memo = w->Befundinformationen()->HeadingMemo(2);
    memo->setFocus();
    QTest::qWait(20);
    w->Pages()->setCurrentIndex(TfmPatienten::pgPatienten);
    // Unlike the first visit, the page now has a place to return to: the focus must come back to
    // the finding, not to the tree.
    w->Pages()->setCurrentIndex(TfmPatienten::pgDiagnosen);
    QTest::qWait(20);
    QCOMPARE(QApplication::focusWidget(), memo);
}

void TstPatientenakte::unseenPageKeepsItsTreeWidth()
{
    // Closed small without a look at the Therapien page, whose tree the docked point research
    // squeezes there: the next, larger window shows that tree in its usual width.
    TfmPatienten* w = openWindow();
    w->resize(637, 409);
    QVERIFY(w->SelectPatient(1, true));
    QTest::qWait(20);
    w->close(); // stores the placement
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // openWindow sets 1000 by 600 after creation, so this window is larger than the 637 by 409
    // that was stored.
    w = openWindow();
    w->Pages()->setCurrentIndex(TfmPatienten::pgTherapien);
    QTest::qWait(20);
    QCOMPARE(w->PageTree(TfmPatienten::pgTherapien)->parentWidget()->width(), 205);
}

void TstPatientenakte::recordBarsFitTheWindow_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("oneRow");
    // The file's own size less its window frame, as on first start, and a wide one.
    const int narrowWidth = THostForm::DefaultWidth - 8;
    const int narrowHeight = THostForm::DefaultHeight - 30;
    QTest::newRow("Diagnosen, first start")
        << int(TfmPatienten::pgDiagnosen) << narrowWidth << narrowHeight << false;
    QTest::newRow("Therapien, first start")
        << int(TfmPatienten::pgTherapien) << narrowWidth << narrowHeight << false;
    QTest::newRow("Diagnosen, wide") << int(TfmPatienten::pgDiagnosen) << 1400 << 800 << true;
    QTest::newRow("Therapien, wide") << int(TfmPatienten::pgTherapien) << 1400 << 800 << true;
}

void TstPatientenakte::recordBarsFitTheWindow()
{
    // Every button of the record bar stays in reach however narrow the docked window is: the
    // navigator takes a row of its own rather than running out of the window.
    QFETCH(int, page);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, oneRow);
    // Flag 3 puts the appointment on both pages, and each page gets a record, so either data row
    // finds something to show.
    const int day = addAppointment(1, QDate(2026, 6, 1), 3);
    addRecord(QStringLiteral("Befragungen"), day, QStringLiteral("Erstbefragung"));
    addRecord(QStringLiteral("Behandlungen"), day, QStringLiteral("Erstbehandlung"));
    TfmPatienten* w = openWindow();
    w->resize(width, height);
    QVERIFY(w->SelectPatient(1, true));
    w->Pages()->setCurrentIndex(page);
    QTest::qWait(50);
    TfmInformationenvorlage* info = page == TfmPatienten::pgDiagnosen
                                        ? static_cast<TfmInformationenvorlage*>(w->Befundinformationen())
                                        : w->Therapieinformationen();
    QVERIFY(info->isVisible());
    const QRect inside = info->rect();
    // Visible is not enough, as a clipped button still counts as visible. The whole rectangle must
    // lie inside the docked window and inside the patient file, because the docked window could
    // itself stick out.
    const auto reachable = [&](QWidget* widget) {
        const QRect at(widget->mapTo(info, QPoint(0, 0)), widget->size());
        return widget->isVisible() && widget->width() > 0 && inside.contains(at) &&
               w->rect().contains(QRect(widget->mapTo(w, QPoint(0, 0)), widget->size()));
    };
    auto* print = info->findChild<QToolButton*>(QStringLiteral("tbtnDrucken"));
    QVERIFY(print);
    QVERIFY(reachable(print));
    const QList<TNavigateBtn> buttons = info->Navigator()->VisibleButtons();
    QCOMPARE(buttons.size(), 8);
    for (TNavigateBtn button : buttons)
        QVERIFY2(reachable(info->Navigator()->Button(button)), qPrintable(QString::number(int(button))));
    // The centres are compared, since the button and the navigator may differ in height while
    // sharing a row. The comparison with oneRow works both ways: a needless break in the wide
    // window fails as well.
    const int printRow = print->mapTo(info, print->rect().center()).y();
    const int navigatorRow = info->Navigator()->mapTo(info, info->Navigator()->rect().center()).y();
    QCOMPARE(printRow == navigatorRow, oneRow);
    // The description stays wide enough to read and choose from.
    auto* description = info->findChild<QComboBox*>(QStringLiteral("cbxBeschreibung"));
    QVERIFY(description);
    QVERIFY(reachable(description));
    QVERIFY2(description->width() >= 100, qPrintable(QString::number(description->width())));
}

// Supplies main with a QApplication and one test object, so the fields keep their values from test
// to test. The class with Q_OBJECT is declared in this source and not in a header, so its
// generated moc code has to be included after it.
QTEST_MAIN(TstPatientenakte)
#include "tst_patientenakte.moc"
