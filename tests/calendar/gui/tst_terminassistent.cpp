// The appointment assistant on a fresh practice file: the period check, the time lists by the
// calendar's slot length, the kind flags and their locks, colour, participant, note and deletion.

#include "calendar/terminassistent.h"
#include "data/appointments.h"
#include "data/sharedqueries.h"
#include "messageanswers.h"
#include "output/messagedialog.h"
#include "platform/clock.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/datetimecodec.h"
#include "platformwidgets/dbnavigator.h"
#include "sharedqueriesfixture.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Yeno::DateTimeCodec;

namespace {

// The key of the one appointment that init() inserts. open() and stored() fall back to it, so a
// test that names no key works on this row. The tests use 8 for a second appointment and 99 for a
// missing one, so it has to differ from both.
constexpr int kId = 7;

// Takes the day first and then the month, always in 2026, and gives the number the date columns
// hold. day(10, 3) is the 10th of March.
double day(int d, int m)
{
    return FromDate(QDate(2026, m, d));
}

// The time columns hold the number FromTime() makes of a time, so expected values go through the
// same codec: at(11, 30) is what the fixture stores as EndUhrzeit.
double at(int h, int min)
{
    return FromTime(QTime(h, min));
}

} // namespace

// Each test gets its own practice file from init() and opens its windows through open() or through
// the dialog's Execute calls. Message and error boxes never wait for a user: hooks installed once
// in initTestCase() collect their texts in FMessages and FErrors. What a window shows is then
// compared with what stored() reads from the file.
class TstTerminassistent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void showsTheAppointment();
    void periodCheck_data();
    void periodCheck();
    void beginTimes_data();
    void beginTimes();
    void endTimes_data();
    void endTimes();
    void flagsAndTheirLocks();
    void colourBecomesTheDefault();
    void participant();
    void note_data();
    void note();
    void deletion_data();
    void deletion();
    void deletionOfAnAppointmentChangedElsewhere();
    void dialogOkAndCancel_data();
    void dialogOkAndCancel();
    void saveMadeElsewhereIsKept();
    void appointmentGoneWhileChoosing();
    void newAppointmentAtASlot_data();
    void newAppointmentAtASlot();
    void screenshot();

private:
    TfmTerminassistent* open(int id = kId);
    // Asks the file and not the window, so it tells what was really written. The column name goes
    // into the statement as text. A NULL in the row can be told from 0 by isNull().
    QVariant stored(const QString& column, int id = kId) const
    {
        return FDb->PracticeScalar(
            QStringLiteral("SELECT %1 FROM Einzeltermine WHERE EinzelterminID=%2").arg(column).arg(id));
    }
    // Selects the shown time first, so that the first key replaces it; otherwise "10:00" would be
    // typed into "11:30". An empty text sends no key and leaves the old time standing.
    static void typeTime(TTimeList* list, const QString& text)
    {
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), text);
    }

    // Holds the practice file and its connection. Windows and images are built on it, so cleanup()
    // lets it go last.
    std::unique_ptr<ConnectedModule> FDb;
    std::unique_ptr<TBilderModule> FImages;
    // Windows a test made without a parent, deleted by cleanup(). The QPointer turns null if one
    // has gone earlier, which prevents a second delete.
    QList<QPointer<QWidget>> FWindows;
    // The texts of the message boxes in the order they came, questions included. init() empties
    // the list before each test.
    QStringList FMessages;
    QStringList FErrors;
    // The button the next message box is answered with. init() sets it back to OK, so a test that
    // answers otherwise does not affect the following one.
    TMsgDlgBtn FAnswer = TMsgDlgBtn::mbOK;
};

// Runs once for the whole class. The hooks are static and write into members of this object, so
// init() clears the lists without installing the hooks again.
void TstTerminassistent::initTestCase()
{
    // The default locale is fixed, so texts formatted by locale do not depend on the machine the
    // tests run on.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Yeno::InstallSchemaColumnInfo();
    AnswerMessageBoxes(FMessages, FAnswer);
    Yeno::SetErrorBox([this](const QString& message) { FErrors.append(message); });
}

// The hooks refer to this object, so they are taken away before it is destroyed.
void TstTerminassistent::cleanupTestCase()
{
    TMessageForm::Interceptor = nullptr;
    Yeno::SetErrorBox({});
}

// Builds the practice file anew before each test and each data row, so none sees what another one
// stored. FDb comes first, because the images take their settings file from its folder.
void TstTerminassistent::init()
{
    FDb = std::make_unique<ConnectedModule>();
    QVERIFY(TADODatenModule::ConnectedInstance());
    FImages = std::make_unique<TBilderModule>(nullptr, FDb->Folder.SettingsFile());
    FMessages.clear();
    FErrors.clear();
    FAnswer = TMsgDlgBtn::mbOK;
    // Two patients and one appointment: Anna Müller on 10 March 2026 from 11:00 to 11:30.
    // QString::arg replaces each occurrence of a placeholder, so the single date fills both %2,
    // begin and end. The times are written with 17 digits, enough for the text to give back the
    // same double.
    FDb->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname, Vorname) VALUES (1, 'Müller', "
                        "'Anna'), (2, 'Huber', 'Max')"),
         QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, "
                        "BeginnUhrzeit, EndDatum, EndUhrzeit, Farbe, Flag, Notiz, Referenziert) "
                        "VALUES (%1, 1, %2, %3, %2, %4, 255, 0, 'Erstgespräch', 0)")
             .arg(kId)
             .arg(day(10, 3))
             .arg(at(11, 0), 0, 'g', 17)
             .arg(at(11, 30), 0, 'g', 17)});
}

// The order matters. The static choosers go first, since their lambdas refer to locals of a test
// that has ended; then the windows, then the images, and the database last, because the others may
// still use it while they are destroyed.
void TstTerminassistent::cleanup()
{
    TfmTerminassistent::ChoosePatient = {};
    TfmTerminassistent::ChooseColor = {};
    TYenoForm::ModalInterceptor = {};
    for (const QPointer<QWidget>& w : std::as_const(FWindows))
        if (w) {
            // A test such as a refused period leaves its window in the middle of an edit. The edit
            // is dropped before the window is deleted, so no unsaved input is left to deal with.
            if (auto* a = qobject_cast<TfmTerminassistent*>(w.data()))
                a->CancelPending();
            delete w.data();
        }
    FWindows.clear();
    // Objects that were given deleteLater() are destroyed here, while the images and the database
    // still exist, and not at some point in the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FImages.reset();
    FDb.reset();
}

// Makes a window with quarter-hour slots that shows the given appointment. The window reads the
// row in ShowAppointment(), so a fixture meant to be seen has to be written before this call, and
// a change meant to come from elsewhere after it.
TfmTerminassistent* TstTerminassistent::open(int id)
{
    auto* w = CreateForm<TfmTerminassistent>();
    // Registered at once, so that cleanup() deletes the window even when a check fails later and
    // leaves the test early.
    FWindows.append(w);
    w->SetRhythmus(4);
    w->ShowAppointment(id);
    w->show();
    return w;
}

// Three appointments are shown one after the other in the same window: a complete one, one with
// nothing but a date, and one that does not exist. Nothing of the first may remain visible with
// the second.
void TstTerminassistent::showsTheAppointment()
{
    TfmTerminassistent* w = open();
    QCOMPARE(w->View(), TTerminassistentStates::vsEinzelterminID);
    QCOMPARE(w->BeginDateEdit()->date(), QDate(2026, 3, 10));
    QCOMPARE(w->BeginTimeList()->currentText(), QStringLiteral("11:00"));
    QCOMPARE(w->EndDateEdit()->date(), QDate(2026, 3, 10));
    // The end picker does not go below the begin date. periodCheck() has to lower this minimum
    // before it can enter an impossible period.
    QCOMPARE(w->EndDateEdit()->minimumDate(), QDate(2026, 3, 10));
    QCOMPARE(w->EndTimeList()->currentText(), QStringLiteral("11:30"));
    // Farbe keeps red in the lowest byte, so the stored 255 is pure red and not blue.
    QCOMPARE(w->Colour(), QColor(255, 0, 0));
    QCOMPARE(w->ParticipantEdit()->text(), QStringLiteral("Müller, Anna"));
    QCOMPARE(w->NoteEdit()->toPlainText(), QStringLiteral("Erstgespräch"));
    QCOMPARE(w->CounterLabel()->text(), QStringLiteral("1"));
    // Filling the fields must not count as input: the record is still being browsed and there is
    // nothing to save.
    QCOMPARE(w->DataSet()->State(), TDataSetState::dsBrowse);
    // One appointment: the navigator only saves and cancels.
    QCOMPARE(w->Navigator()->VisibleButtons(),
             (QList<TNavigateBtn>{TNavigateBtn::nbPost, TNavigateBtn::nbCancel}));
    QCOMPARE(w->SearchItems().size(), 1);
    QCOMPARE(w->SearchItems().first().Text, QStringLiteral("Einzeltermine"));

    // An appointment without times and colour: the end date is the begin date, the colour the default.
    FDb->Practice({QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, BeginnDatum) VALUES (8, %1)")
                       .arg(day(12, 3))});
    // Appointment 8 was inserted without times, colour, patient and end date, so these columns are
    // NULL and each field has to find its own substitute or stay empty.
    w->ShowAppointment(8);
    QCOMPARE(w->EndDateEdit()->date(), QDate(2026, 3, 12));
    QVERIFY(w->BeginTimeList()->currentText().isEmpty());
    QVERIFY(w->EndTimeList()->currentText().isEmpty());
    // The default colour 15780518 taken apart: 166 + 202 * 256 + 240 * 65536.
    // colourBecomesTheDefault() starts from the same number.
    QCOMPARE(w->Colour(), QColor(166, 202, 240));
    QVERIFY(w->ParticipantEdit()->text().isEmpty());

    // A key no appointment has: nothing to edit.
    w->ShowAppointment(99);
    // The key 0 stands for no appointment. The fields are locked as well, so that nothing can be
    // typed without a row to store it in.
    QCOMPARE(w->EinzelterminID(), 0);
    QVERIFY(!w->BeginTimeList()->isEnabled());
    QVERIFY(!w->FlagBox(1)->isEnabled());
}

// An empty error means the period is accepted and stored. Otherwise the column holds the exact
// text the user gets.
void TstTerminassistent::periodCheck_data()
{
    QTest::addColumn<QDate>("beginDate");
    QTest::addColumn<QString>("beginTime");
    QTest::addColumn<QDate>("endDate");
    QTest::addColumn<QString>("endTime");
    QTest::addColumn<QString>("error");

    const QString period = QStringLiteral("Der Termin muß vor dessen Ende beginnen");
    // Begin and end at 11:00 is refused too: the begin has to lie truly before the end, so an
    // appointment of no length cannot be stored.
    QTest::newRow("equal") << QDate(2026, 3, 10) << "11:00" << QDate(2026, 3, 10) << "11:00" << period;
    QTest::newRow("end before begin")
        << QDate(2026, 3, 10) << "11:00" << QDate(2026, 3, 10) << "10:45" << period;
    QTest::newRow("quarter hour") << QDate(2026, 3, 10) << "11:00" << QDate(2026, 3, 10) << "11:15"
                                  << QString();
    // 01:00 is the smaller time but belongs to the next day. The check therefore has to compare
    // date and time together; the times alone would refuse this row.
    QTest::newRow("over midnight") << QDate(2026, 3, 10) << "23:00" << QDate(2026, 3, 11) << "01:00"
                                   << QString();
    // The counterpart to the row over midnight: 09:00 lies before 10:00, yet the end is a day
    // earlier and the period is refused.
    QTest::newRow("end date before begin date")
        << QDate(2026, 3, 11) << "09:00" << QDate(2026, 3, 10) << "10:00" << period;
    QTest::newRow("typed without leading zero")
        << QDate(2026, 3, 10) << "9:05" << QDate(2026, 3, 10) << "9:40" << QString();
    // A text that is no time gets its own message, which quotes the input, instead of the one
    // about the period.
    QTest::newRow("no time") << QDate(2026, 3, 10) << "11:00" << QDate(2026, 3, 10) << "elf"
                             << QStringLiteral("„elf“ ist keine gültige Uhrzeit.");
}

// Enters the four values as a user would, asks the window to save and then follows one of two
// ways: a refusal leaves file and input alone, an accepted period is read back from the file.
void TstTerminassistent::periodCheck()
{
    QFETCH(QDate, beginDate);
    QFETCH(QString, beginTime);
    QFETCH(QDate, endDate);
    QFETCH(QString, endTime);
    QFETCH(QString, error);

    TfmTerminassistent* w = open();
    w->BeginDateEdit()->setDate(beginDate);
    typeTime(w->BeginTimeList(), beginTime);
    // The end picker's minimum follows the begin only when it is entered: set it below first.
    w->EndDateEdit()->setMinimumDate(QDate(2026, 1, 1));
    w->EndDateEdit()->setDate(endDate);
    typeTime(w->EndTimeList(), endTime);

    // PostPending() tells by its result whether the input could be stored; the reason for a
    // refusal arrives separately through the error box.
    const bool saved = w->PostPending();
    QCOMPARE(saved, error.isEmpty());
    if (!saved) {
        // Comparing the whole list also shows that one mistake leads to one message and not to
        // several.
        QCOMPARE(FErrors, QStringList{error});
        // Nothing was written and the input stays to be corrected.
        QCOMPARE(w->DataSet()->State(), TDataSetState::dsEdit);
        QCOMPARE(w->EndTimeList()->currentText(), endTime);
        // The file still has the 11:30 of the fixture, whatever was typed.
        QCOMPARE(stored(QStringLiteral("EndUhrzeit")).toDouble(), at(11, 30));
        return;
    }
    QVERIFY(FErrors.isEmpty());
    // The typed text is read with the window's own ReadTime(), so "9:05" can be compared as a
    // number with what the column holds. An unreadable text such as "elf" has already left the
    // test above.
    QVariant begin, end;
    QVERIFY(TfmTerminassistent::ReadTime(beginTime, begin));
    QVERIFY(TfmTerminassistent::ReadTime(endTime, end));
    QCOMPARE(stored(QStringLiteral("BeginnDatum")).toDouble(), FromDate(beginDate));
    QCOMPARE(stored(QStringLiteral("BeginnUhrzeit")).toDouble(), begin.toDouble());
    QCOMPARE(stored(QStringLiteral("EndDatum")).toDouble(), FromDate(endDate));
    QCOMPARE(stored(QStringLiteral("EndUhrzeit")).toDouble(), end.toDouble());
    QCOMPARE(w->DataSet()->State(), TDataSetState::dsBrowse);
}

// A rhythm is the number of slots in an hour, so a day has 24 times as many: 6 gives 144 slots of
// ten minutes, the second beginning at 00:10 and the last at 23:50.
void TstTerminassistent::beginTimes_data()
{
    QTest::addColumn<int>("rhythmus");
    QTest::addColumn<int>("slots");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("beforeLast");

    QTest::newRow("hours") << 1 << 24 << "01:00"
                           << "23:00";
    QTest::newRow("half hours") << 2 << 48 << "00:30"
                                << "23:30";
    QTest::newRow("quarter hours") << 4 << 96 << "00:15"
                                   << "23:45";
    QTest::newRow("ten minutes") << 6 << 144 << "00:10"
                                 << "23:50";
    QTest::newRow("five minutes") << 12 << 288 << "00:05"
                                  << "23:55";
    // A slot length the calendar cannot show: quarter hours, as the calendar falls back to.
    QTest::newRow("invalid 7") << 7 << 96 << "00:15"
                               << "23:45";
    // Zero would make a day without any slot. It is treated like the 7 above and gives 96 quarter
    // hours.
    QTest::newRow("invalid 0") << 0 << 96 << "00:15"
                               << "23:45";
}

// open() has already filled the list with quarter hours, so SetRhythmus() here replaces the
// entries of a list that is in use.
void TstTerminassistent::beginTimes()
{
    QFETCH(int, rhythmus);
    QFETCH(int, slots);
    QFETCH(QString, second);
    QFETCH(QString, beforeLast);

    TfmTerminassistent* w = open();
    w->SetRhythmus(rhythmus);
    TTimeList* list = w->BeginTimeList();
    // One entry more than there are slots, because the midnight that closes the day is offered
    // too. With hourly slots the entries run from 0 to 24: 23 is "23:00" and 24 is "00:00" again.
    QCOMPARE(list->count(), slots + 1);
    QCOMPARE(list->itemText(0), QStringLiteral("00:00"));
    QCOMPARE(list->itemText(1), second);
    QCOMPARE(list->itemText(slots - 1), beforeLast);
    QCOMPARE(list->itemText(slots), QStringLiteral("00:00"));
    // Refilling the list keeps the shown time and does not start an edit.
    QCOMPARE(list->currentText(), QStringLiteral("11:00"));
    QCOMPARE(w->DataSet()->State(), TDataSetState::dsBrowse);
}

// The end list starts at the begin time and offers eight entries, one slot apart: from 14:45 in
// quarter hours that reaches 16:30.
void TstTerminassistent::endTimes_data()
{
    QTest::addColumn<int>("rhythmus");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QStringList>("offered");

    QTest::newRow("14:45 quarter hours") << 4 << "14:45" << QStringList{"14:45", "15:00", "15:15", "15:30",
                                                                        "15:45", "16:00", "16:15", "16:30"};
    // After 23:00 the list goes on with 00:00 instead of stopping, so an end on the next day can
    // be chosen.
    QTest::newRow("hours over midnight") << 1 << "20:00" << QStringList{"20:00", "21:00", "22:00", "23:00",
                                                                        "00:00", "01:00", "02:00", "03:00"};
    QTest::newRow("five minutes") << 12 << "09:00" << QStringList{"09:00", "09:05", "09:10", "09:15",
                                                                  "09:20", "09:25", "09:30", "09:35"};
    // Without a begin there is nothing to count from, and the list stays empty.
    QTest::newRow("no begin") << 4 << "" << QStringList{};
}

// The begin is typed and not yet saved when the end list is opened, so the offered times have to
// follow the input and not the stored 11:00.
void TstTerminassistent::endTimes()
{
    QFETCH(int, rhythmus);
    QFETCH(QString, begin);
    QFETCH(QStringList, offered);

    TfmTerminassistent* w = open();
    w->SetRhythmus(rhythmus);
    w->BeginTimeList()->lineEdit()->selectAll();
    // Typing an empty text would send no key at all, so the selected time is removed with the
    // Delete key.
    if (begin.isEmpty())
        QTest::keyClick(w->BeginTimeList()->lineEdit(), Qt::Key_Delete);
    else
        QTest::keyClicks(w->BeginTimeList()->lineEdit(), begin);
    // The entries are read while the list is open, after showPopup() could fill it for the begin
    // just typed.
    w->EndTimeList()->showPopup();
    QStringList items;
    for (int i = 0; i < w->EndTimeList()->count(); ++i)
        items << w->EndTimeList()->itemText(i);
    w->EndTimeList()->hidePopup();
    QCOMPARE(items, offered);
    // Opening the list changes nothing of what is typed there.
    QCOMPARE(w->EndTimeList()->currentText(), QStringLiteral("11:30"));
}

// FlagBox() takes the bit its box stands for, and Referenziert uses the same bits to say what is
// held at the appointment: 1 locks the first box, 3 locks the first two. Box 4 stays free in both
// cases.
void TstTerminassistent::flagsAndTheirLocks()
{
    // A consultation is held at the appointment: its kind stays.
    FDb->Practice(
        {QStringLiteral("UPDATE Einzeltermine SET Flag=1, Referenziert=1 WHERE EinzelterminID=%1").arg(kId)});
    TfmTerminassistent* w = open();
    QVERIFY(w->FlagBox(1)->isChecked());
    QVERIFY(!w->FlagBox(1)->isEnabled());
    QVERIFY(w->FlagBox(2)->isEnabled());
    QVERIFY(!w->FlagBox(2)->isChecked());
    // Ticking the boxes from the stored flag is no input, so no edit has begun yet.
    QCOMPARE(w->DataSet()->State(), TDataSetState::dsBrowse);

    // Two clicks are gathered in one edit and saved together: 1 was stored, 2 and 8 are added,
    // which makes 11. The locked bit 1 has to survive that.
    QTest::mouseClick(w->FlagBox(2), Qt::LeftButton);
    QTest::mouseClick(w->FlagBox(8), Qt::LeftButton);
    QCOMPARE(w->DataSet()->State(), TDataSetState::dsEdit);
    QVERIFY(w->PostPending());
    QCOMPARE(stored(QStringLiteral("Flag")).toInt(), 1 | 2 | 8);
    // Clearing a box takes away its own bit and leaves the others: 11 becomes 3.
    QTest::mouseClick(w->FlagBox(8), Qt::LeftButton);
    QVERIFY(w->PostPending());
    QCOMPARE(stored(QStringLiteral("Flag")).toInt(), 1 | 2);

    // A treatment as well: both kinds locked.
    FDb->Practice(
        {QStringLiteral("UPDATE Einzeltermine SET Referenziert=3 WHERE EinzelterminID=%1").arg(kId)});
    // The update went past the window, which learns of the new locks when it reads the appointment
    // again.
    w->ShowAppointment(kId);
    QVERIFY(!w->FlagBox(1)->isEnabled());
    QVERIFY(!w->FlagBox(2)->isEnabled());
    QVERIFY(w->FlagBox(4)->isEnabled());
}

// A colour chosen for one appointment is stored with it and also becomes the colour of the next
// new one. Cancelling the chooser must leave both alone.
void TstTerminassistent::colourBecomesTheDefault()
{
    TfmTerminassistent* w = open();
    QCOMPARE(Yeno::Appointments::Terminfarbe(), 15780518);
    QColor offered;
    // Stands in for the colour dialog: it notes the colour it was opened with and answers with
    // another one. It refers to locals of this test, so cleanup() has to remove it.
    TfmTerminassistent::ChooseColor = [&](const QColor& current) {
        offered = current;
        return QColor(10, 20, 30);
    };
    QTest::mouseClick(w->ColourButton(), Qt::LeftButton);
    QCOMPARE(offered, QColor(255, 0, 0));
    QCOMPARE(w->Colour(), QColor(10, 20, 30));
    QVERIFY(w->PostPending());
    // The number the column should hold, with red lowest: 10 + 20 * 256 + 30 * 65536 = 1971210.
    const int bgr = 10 | (20 << 8) | (30 << 16);
    QCOMPARE(stored(QStringLiteral("Farbe")).toInt(), bgr);
    QCOMPARE(Yeno::Appointments::Terminfarbe(), bgr);

    // The next new appointment takes it.
    TYenoForm::ModalInterceptor = [](TYenoForm& form) {
        // The interceptor is called in place of the dialog's own event loop, so OK is pressed
        // without a user and ExecuteNew() returns.
        static_cast<TfmTerminassistentDlg&>(form).OkButton()->click();
    };
    const int id = TfmTerminassistentDlg::ExecuteNew(QDateTime(QDate(2026, 3, 12), QTime(9, 0)));
    QVERIFY(id > 0);
    QCOMPARE(stored(QStringLiteral("Farbe"), id).toInt(), bgr);

    // Cancelling the colour dialog changes nothing.
    TfmTerminassistent::ChooseColor = [](const QColor&) { return QColor(); };
    // The chooser now answers with a default QColor, which Qt treats as invalid; that is the sign
    // for a cancelled dialog.
    w->ShowAppointment(kId);
    QTest::mouseClick(w->ColourButton(), Qt::LeftButton);
    QCOMPARE(w->DataSet()->State(), TDataSetState::dsBrowse);
}

// The steps build on each other: patient 2 is assigned, a choice without a patient is ignored, the
// participant is removed, and patient 1 is assigned again to be renamed.
void TstTerminassistent::participant()
{
    TfmTerminassistent* w = open();
    // No patient has the key -1, so the comparison below fails if the chooser was never called.
    int offered = -1;
    // The key goes both ways: the chooser receives the current participant in id and leaves its
    // choice there, while the result says whether the choice counts.
    TfmTerminassistent::ChoosePatient = [&](int& id) {
        offered = id;
        id = 2;
        return int(mrOk);
    };
    QTest::mouseClick(w->AssignButton(), Qt::LeftButton);
    QCOMPARE(offered, 1);
    QCOMPARE(w->ParticipantEdit()->text(), QStringLiteral("Huber, Max"));
    QVERIFY(w->PostPending());
    QCOMPARE(stored(QStringLiteral("PatientenID")).toInt(), 2);

    // Cancelled, or a group chosen: nothing changes.
    TfmTerminassistent::ChoosePatient = [](int& id) {
        // The answer is OK but the key is 0. The window therefore has to look at the key as well
        // and may not go by the result alone.
        id = 0;
        return int(mrOk);
    };
    QTest::mouseClick(w->AssignButton(), Qt::LeftButton);
    QCOMPARE(w->DataSet()->State(), TDataSetState::dsBrowse);
    QCOMPARE(w->ParticipantEdit()->text(), QStringLiteral("Huber, Max"));

    QTest::mouseClick(w->RemoveButton(), Qt::LeftButton);
    QVERIFY(w->ParticipantEdit()->text().isEmpty());
    QVERIFY(w->PostPending());
    // Removing the participant stores NULL and not 0.
    QVERIFY(stored(QStringLiteral("PatientenID")).isNull());

    // A renamed patient shows under the new name.
    TfmTerminassistent::ChoosePatient = [](int& id) {
        id = 1;
        return int(mrOk);
    };
    QTest::mouseClick(w->AssignButton(), Qt::LeftButton);
    QVERIFY(w->PostPending());
    // The message carries nothing but the address of this local, so it has to be handled while the
    // test function is still running.
    TPatientenData renamed{1, QStringLiteral("Anna"), QStringLiteral("Schulz"), 0};
    Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkPatient, fcChanged),
                      reinterpret_cast<qintptr>(&renamed));
    // The file still has Müller for patient 1. The new name can have come from the message alone,
    // without the patient being read again.
    QCOMPARE(w->ParticipantEdit()->text(), QStringLiteral("Schulz, Anna"));
}

// A note may have 255 characters: the first row is exactly at the limit, the second one character
// above it.
void TstTerminassistent::note_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("saved");
    QTest::newRow("255") << 255 << true;
    QTest::newRow("256") << 256 << false;
    QTest::newRow("5000") << 5000 << false;
}

void TstTerminassistent::note()
{
    QFETCH(int, length);
    QFETCH(bool, saved);
    TfmTerminassistent* w = open();
    QString text;
    // Repeats a sentence of 27 characters until the length is reached. It is plain ASCII, so
    // characters and bytes come to the same number, and 255 ends in a comma and not in a blank
    // that trimming could hide.
    for (int i = 0; i < length; ++i)
        text += QChar(u"Zunge blass, Puls schwach. "[i % 27]);
    w->NoteEdit()->setPlainText(text);
    QCOMPARE(w->DataSet()->State(), TDataSetState::dsEdit);
    QCOMPARE(w->PostPending(), saved);
    if (saved) {
        QCOMPARE(stored(QStringLiteral("Notiz")).toString(), text);
        return;
    }
    // The message names the length found and the length allowed, so the user can tell how much has
    // to go.
    QCOMPARE(FErrors.size(), 1);
    QVERIFY(FErrors.first().contains(QString::number(length)));
    QVERIFY(FErrors.first().contains(QStringLiteral("255")));
    // Nothing typed is lost or cut, nothing was written.
    QCOMPARE(w->NoteEdit()->toPlainText(), text);
    QCOMPARE(w->DataSet()->State(), TDataSetState::dsEdit);
    QCOMPARE(stored(QStringLiteral("Notiz")).toString(), QStringLiteral("Erstgespräch"));
}

// The fixture is one text with several statements divided by "; ", which deletion() splits again.
// A semicolon inside a value would break this.
void TstTerminassistent::deletion_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("refusal");

    // A position on an invoice billing the appointment: it stays, unlinked, when the appointment goes.
    const QString invoiced =
        QStringLiteral(
            "INSERT INTO Rechnungen (RechnungsID, PatientenID) VALUES (4, 1); "
            "INSERT INTO Rechnungspositionen (PositionsID, RechnungsID, EinzelterminID) VALUES (1, 4, %1)")
            .arg(kId);
    // The invoiced position is there although nothing is deleted: it has to keep its link when the
    // user says no.
    QTest::newRow("answered no") << false << invoiced << QString();
    QTest::newRow("answered yes") << true << invoiced << QString();
    // The invoiced position would not stand in the way, the consultation does. The expected text
    // names the consultation alone.
    QTest::newRow("consultation held at it")
        << true
        << invoiced +
               QStringLiteral("; INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (3, %1)")
                   .arg(kId)
        << QStringLiteral(
               "Der Termin kann nicht gelöscht werden: Eine Befragung gehört zu ihm. Löschen Sie das "
               "zuerst.");
    // The same table as in the first rows, but RechnungsID is left out: a position that is on no
    // invoice yet blocks the deletion.
    QTest::newRow("position not yet invoiced")
        << true
        << QStringLiteral("INSERT INTO Rechnungspositionen (PositionsID, EinzelterminID) VALUES (1, %1)")
               .arg(kId)
        << QStringLiteral(
               "Der Termin kann nicht gelöscht werden: Eine noch nicht abgerechnete Rechnungsposition "
               "gehört zu ihm. Löschen Sie das zuerst.");
}

// Combines the answer and the refusal: the appointment goes only if the user agrees and nothing
// holds it. After that the file, the boxes and the invoice position are compared with this one
// expectation.
void TstTerminassistent::deletion()
{
    QFETCH(bool, confirm);
    QFETCH(QString, fixture);
    QFETCH(QString, refusal);
    FDb->Practice(fixture.split(QLatin1String("; ")));
    TfmTerminassistent* w = open();
    // The assistant's question is answered with OK or Cancel, unlike the calendar's, which takes
    // Yes or No.
    FAnswer = confirm ? TMsgDlgBtn::mbOK : TMsgDlgBtn::mbCancel;
    const bool deleted = confirm && refusal.isEmpty();
    QCOMPARE(w->DeleteAppointment(), deleted);
    // Refused at once, else asked.
    QCOMPARE(FMessages, refusal.isEmpty() ? QStringList{QStringLiteral("Termin löschen?")} : QStringList());
    // The refusal arrives in the error box and the question in the message box, so each row fills
    // just one of the two lists.
    QCOMPARE(FErrors, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    // The one text the calendar refuses with too.
    QCOMPARE(Yeno::Appointments::DeletionRefusal(FDb->Module->ADOCYenoDaten().Database(), kId), refusal);
    QCOMPARE(FDb->PracticeScalar(QStringLiteral("SELECT count(*) FROM Einzeltermine")).toInt(),
             deleted ? 0 : 1);
    // No position is deleted; one is unlinked only with its appointment.
    QCOMPARE(FDb->PracticeScalar(QStringLiteral("SELECT count(*) FROM Rechnungspositionen")).toInt(), 1);
    // The position pointed at the appointment before. Its link is NULL if the appointment was
    // deleted and still 7 if it was not.
    QCOMPARE(FDb->PracticeScalar(QStringLiteral("SELECT EinzelterminID FROM Rechnungspositionen")).isNull(),
             deleted);
}

// Another workstation moved the appointment after the window read it: the deletion is refused,
// and the window shows it as it is stored.
void TstTerminassistent::deletionOfAnAppointmentChangedElsewhere()
{
    // The window has to read the 11:00 first; the update that follows makes its copy out of date.
    TfmTerminassistent* w = open();
    FDb->Practice({QStringLiteral("UPDATE Einzeltermine SET BeginnUhrzeit=%1 WHERE EinzelterminID=%2")
                       .arg(at(10, 0), 0, 'g', 17)
                       .arg(kId)});
    QVERIFY(!w->DeleteAppointment());
    // The question came and was answered with OK, so the refusal is the result of the deletion
    // itself and not of the user's answer.
    QCOMPARE(FMessages, QStringList{QStringLiteral("Termin löschen?")});
    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors.first().contains(QStringLiteral("anderen Arbeitsplatz")), qPrintable(FErrors.first()));
    QCOMPARE(FDb->PracticeScalar(QStringLiteral("SELECT count(*) FROM Einzeltermine")).toInt(), 1);
    // The window stays on the same appointment and has read it again; it is not emptied as after a
    // deletion.
    QCOMPARE(w->EinzelterminID(), kId);
    QCOMPARE(w->BeginTimeList()->currentText(), QStringLiteral("10:00"));
}

void TstTerminassistent::dialogOkAndCancel_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Ok") << true;
    QTest::newRow("Abbrechen") << false;
}

// Execute() calls the interceptor where a user would work in the dialog. On the OK way the first
// click meets a period from 11:00 to 10:00 and fails, the second one with 12:00 succeeds. On the
// other way the same impossible period is simply abandoned.
void TstTerminassistent::dialogOkAndCancel()
{
    QFETCH(bool, ok);
    QList<int> results;
    TYenoForm::ModalInterceptor = [&](TYenoForm& form) {
        auto& dialog = static_cast<TfmTerminassistentDlg&>(form);
        QCOMPARE(dialog.View(), TTerminassistentStates::vsEinzelterminID);
        dialog.NoteEdit()->setPlainText(QStringLiteral("Verschoben"));
        // A period the check refuses keeps the dialog open with the input.
        typeTime(dialog.EndTimeList(), QStringLiteral("10:00"));
        if (ok) {
            dialog.OkButton()->click();
            // Read between the two clicks: 0 means the dialog has no result yet and stays open.
            results << dialog.ModalResult();
            typeTime(dialog.EndTimeList(), QStringLiteral("12:00"));
            dialog.OkButton()->click();
        } else {
            // Cancel has to close the dialog although the typed period would be refused.
            dialog.CancelButton()->click();
        }
        results << dialog.ModalResult();
    };
    const int result = TfmTerminassistentDlg::Execute(kId);
    QCOMPARE(result, ok ? int(mrOk) : int(mrCancel));
    if (ok) {
        QCOMPARE(results, (QList<int>{0, int(mrOk)}));
        QCOMPARE(FErrors, QStringList{QStringLiteral("Der Termin muß vor dessen Ende beginnen")});
        QCOMPARE(stored(QStringLiteral("Notiz")).toString(), QStringLiteral("Verschoben"));
        QCOMPARE(stored(QStringLiteral("EndUhrzeit")).toDouble(), at(12, 0));
    } else {
        QCOMPARE(stored(QStringLiteral("Notiz")).toString(), QStringLiteral("Erstgespräch"));
        QCOMPARE(stored(QStringLiteral("EndUhrzeit")).toDouble(), at(11, 30));
    }
    // An appointment that is gone: no dialog.
    bool shown = false;
    TYenoForm::ModalInterceptor = [&](TYenoForm&) { shown = true; };
    // The OK row has left its refusal in the list; it is cleared so that the message about the
    // missing appointment stands alone.
    FErrors.clear();
    QCOMPARE(TfmTerminassistentDlg::Execute(99), int(mrCancel));
    QVERIFY(!shown);
    QCOMPARE(FErrors, QStringList{QStringLiteral("Der Termin ist nicht mehr vorhanden.")});
}

// The input here and the update elsewhere touch the same note. The save has to notice that the row
// is no longer the one it read, leave the other text in the file and keep what was typed in the
// window.
void TstTerminassistent::saveMadeElsewhereIsKept()
{
    TfmTerminassistent* w = open();
    w->NoteEdit()->setPlainText(QStringLiteral("Hier getippt"));
    FDb->Practice({QStringLiteral("UPDATE Einzeltermine SET Notiz='Anderswo gespeichert'")});
    QVERIFY(!w->PostPending());
    QCOMPARE(FErrors.size(), 1);
    QVERIFY(
        FErrors.first().startsWith(QStringLiteral("Der Termin wurde inzwischen an anderer Stelle geändert")));
    QCOMPARE(stored(QStringLiteral("Notiz")).toString(), QStringLiteral("Anderswo gespeichert"));
    QCOMPARE(w->NoteEdit()->toPlainText(), QStringLiteral("Hier getippt"));
    QCOMPARE(w->DataSet()->State(), TDataSetState::dsEdit);
}

void TstTerminassistent::appointmentGoneWhileChoosing()
{
    // The patient and the appointment are deleted in the chooser: the dialog closes, nothing is saved.
    int result = -1;
    // Three calls are nested here: Execute() runs this interceptor, its click opens the chooser,
    // and the chooser removes the rows before it returns to a dialog whose appointment is gone.
    TYenoForm::ModalInterceptor = [&](TYenoForm& form) {
        auto& dialog = static_cast<TfmTerminassistentDlg&>(form);
        TfmTerminassistent::ChoosePatient = [&](int& id) {
            FDb->Practice(
                {QStringLiteral("DELETE FROM Einzeltermine"), QStringLiteral("DELETE FROM Patienten "
                                                                             "WHERE PatientenID=1")});
            // Only the key is given; the names of a deleted patient are left empty.
            TPatientenData gone{1, QString(), QString(), 0};
            Yeno::SendMessage(&dialog, WM_FORMCOMMAND, FormCommand(mkPatient, fcDeleted),
                              reinterpret_cast<qintptr>(&gone));
            // The chooser still answers with patient 2 and OK, as a user might. The dialog may not
            // assign him to a row that no longer exists.
            id = 2;
            return int(mrOk);
        };
        dialog.AssignButton()->click();
        // Taken right after the click: the dialog has already been closed with Cancel and does not
        // wait for the user.
        result = dialog.ModalResult();
    };
    QCOMPARE(TfmTerminassistentDlg::Execute(kId), int(mrCancel));
    QCOMPARE(result, int(mrCancel));
    QCOMPARE(FDb->PracticeScalar(QStringLiteral("SELECT count(*) FROM Einzeltermine")).toInt(), 0);
    // The user deleted the appointment himself, so closing is not reported as an error.
    QVERIFY(FErrors.isEmpty());
}

// The end offered is one slot after the begin at 09:00: 09:15 with four slots an hour, 09:10 with
// six. Each row types 09:40 over it, which is stored on OK alone.
void TstTerminassistent::newAppointmentAtASlot_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rhythmus");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("storedEnd");
    QTest::newRow("Ok, quarter hours") << true << 4 << "09:15"
                                       << "09:40";
    QTest::newRow("Ok, ten minutes") << true << 6 << "09:10"
                                     << "09:40";
    QTest::newRow("Abbrechen") << false << 4 << "09:15"
                               << "09:15";
}

// The appointment exists in the file before its dialog opens. Cancel therefore drops the typed end
// but returns a valid key as well.
void TstTerminassistent::newAppointmentAtASlot()
{
    QFETCH(bool, ok);
    QFETCH(int, rhythmus);
    QFETCH(QString, end);
    QFETCH(QString, storedEnd);
    QString shownEnd;
    TYenoForm::ModalInterceptor = [&](TYenoForm& form) {
        auto& dialog = static_cast<TfmTerminassistentDlg&>(form);
        // Read before anything is typed, so it is the end the dialog came up with.
        shownEnd = dialog.EndTimeList()->currentText();
        typeTime(dialog.EndTimeList(), QStringLiteral("09:40"));
        (ok ? dialog.OkButton() : dialog.CancelButton())->click();
    };
    const int id =
        TfmTerminassistentDlg::ExecuteNew(QDateTime(QDate(2026, 3, 12), QTime(9, 0)), nullptr, rhythmus);
    QCOMPARE(shownEnd, end);
    QVERIFY(id > 0);
    // Made at the slot, it stays; only what was typed is dropped on "Abbrechen".
    QCOMPARE(FDb->PracticeScalar(QStringLiteral("SELECT count(*) FROM Einzeltermine")).toInt(), 2);
    // A slot has no patient, and none is invented: the column is NULL.
    QVERIFY(stored(QStringLiteral("PatientenID"), id).isNull());
    QCOMPARE(stored(QStringLiteral("BeginnDatum"), id).toDouble(), day(12, 3));
    // Compared as text, which leaves out the last digits of the stored fraction.
    QCOMPARE(TfmTerminassistent::TimeText(stored(QStringLiteral("EndUhrzeit"), id).toDouble()), storedEnd);
}

// Checks the layout of the dialog with an appointment that has flags 1 and 4 and a lock on the
// first. The picture itself is optional and nothing compares it.
void TstTerminassistent::screenshot()
{
    auto* w = CreateForm<TfmTerminassistentDlg>();
    FWindows.append(w);
    FDb->Practice(
        {QStringLiteral("UPDATE Einzeltermine SET Flag=5, Referenziert=1 WHERE EinzelterminID=%1").arg(kId)});
    w->ShowAppointment(kId);
    w->show();
    // A widget gets its final width when the window is laid out and shown, so the label is not
    // measured before that.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The status text is readable beside the counter and the navigator.
    QVERIFY(w->StatusLabel()->width() >=
            w->StatusLabel()->fontMetrics().horizontalAdvance(w->StatusLabel()->text()));
    // A picture to look at when YENO_CALENDAR_SHOTS names a folder, as the view tests take theirs.
    if (const QString folder = qEnvironmentVariable("YENO_CALENDAR_SHOTS"); !folder.isEmpty()) {
        // Creates the folder with its missing parents; without it the save fails for a new name.
        QDir().mkpath(folder);
        QVERIFY(w->grab().save(folder + QStringLiteral("/terminassistent.png")));
    }
}

// Brings up a QApplication and runs the slots in the order of their declaration. The moc file is
// included below because the class with its Q_OBJECT is defined in this source file.
QTEST_MAIN(TstTerminassistent)
#include "tst_terminassistent.moc"
