/*
 * Drives the patient windows through Qt Test against a freshly filled practice database and checks
 * both what the widgets show and what ends up stored. initTestCase fixes locale, clock and the
 * automatic message answers once; init then builds database, images and four known patients before
 * each test or data row, and cleanup tears them down in the reverse order of dependence. Tests
 * share FMessages, which collects the texts of the message boxes, and FAnswer, which decides the
 * button pressed in them, so an answer has to be set before the action that asks. Changes by a
 * second workstation are played through elsewhere(), which writes to the same database file over
 * its own connection.
 */
#include "data/records.h"
#include "data/sharedqueries.h"
#include "messageanswers.h"
#include "output/mail.h"
#include "output/messagedialog.h"
#include "patients/patientendaten.h"
#include "patients/patientenvorlage.h"
#include "platform/clock.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/datetimecodec.h"
#include "platformwidgets/dbnavigator.h"
#include "platformwidgets/imagelist.h"
#include "sharedqueriesfixture.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>

// The patient tree window, the chooser and the master data on a real practice file.
class TstPatientWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void emptyTable();
    void treeGroupsNamesAndImages_data();
    void treeGroupsNamesAndImages();
    void renameMovesBetweenGroups();
    void treeInTheLanguagesOrder();
    void chooserReturnsTheSelectedPatient_data();
    void chooserReturnsTheSelectedPatient();
    void surnameIsRequired_data();
    void surnameIsRequired();
    void typedBirthDate_data();
    void typedBirthDate();
    void badFactorIsRefused();
    void longAndForeignNamesAreKept();
    void mailAddressCannotBreakTheMail();
    void deletionRule();
    void deletingThePatientShownElsewhere();
    void deletionAsksAgainWhenAnotherSavedMeanwhile();
    void deletionFromAnOutOfDateView_data();
    void deletionFromAnOutOfDateView();
    void saveMadeElsewhereIsNotOverwritten();
    void pendingEditOutlivesTheWindow_data();
    void pendingEditOutlivesTheWindow();
    void closeRefusedWhileTheRecordIsIncomplete();
    void displaySizeScalesPagesAndButtons_data();
    void displaySizeScalesPagesAndButtons();
    void picturesOfToolBarAndFrame();
    void navigatorFitsTheDefaultWindow();
    void screenshots();

private:
    TfmPatientenvorlage* openWindow();
    void answer(TMsgDlgBtn button);
    TfmPatientendaten* data(TfmPatientenvorlage* w) const { return w->Patientendaten(); }
    // Reads from the practice file, not from a window's dataset, so a comparison with it proves
    // that something was really saved or really left alone.
    QVariant scalar(const QString& sql) const { return FDb->PracticeScalar(sql); }
    // Runs statements on a connection of its own to the practice file, as a second
    // workstation's program does.
    void elsewhere(const QStringList& statements) const;

    // Has to outlive the windows, because a window destroyed in the middle of an edit still writes
    // that edit to the file.
    std::unique_ptr<ConnectedModule> FDb;
    std::unique_ptr<TBilderModule> FImages;
    // Message texts in the order the boxes appeared. A test that counts or compares them relies on
    // init having emptied the list, or clears it itself between two steps.
    QStringList FMessages;
    // Read when a box appears, not when the answering is installed, so a test can change it
    // between two actions.
    TMsgDlgBtn FAnswer = TMsgDlgBtn::mbOK;
    // Guarded pointers, as a test may destroy a window itself; the entry then turns null and
    // cleanup does not delete it a second time.
    QList<QPointer<QWidget>> FWindows;
};

void TstPatientWindows::initTestCase()
{
    // Dates are typed and shown as day.month.year, and names are sorted by this language; both
    // depend on the default locale, whatever the machine is set to.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A fixed today keeps the date rows stable: 01.01.2030 lies in the future only as long as the
    // clock stands before it.
    Yeno::Clock::Set(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    Yeno::InstallSchemaColumnInfo();
    // From here on no box waits for a user: its text goes to FMessages and the button in FAnswer
    // is pressed. Without it the first message would block the run.
    AnswerMessageBoxes(FMessages, FAnswer);
}

// Qt Test calls this before each test function and again for each data row, so no row sees the
// changes of the one before.
void TstPatientWindows::init()
{
    FDb = std::make_unique<ConnectedModule>();
    FImages = std::make_unique<TBilderModule>(nullptr, FDb->Folder.SettingsFile());
    FMessages.clear();
    FAnswer = TMsgDlgBtn::mbOK;
    // The four rows cover the cases the tree distinguishes: sex 1, 0 and not recorded, a missing
    // first name, and a surname in lower case. Birth date 29000 is a day number that the window
    // shows as 25.05.1979. Several tests count on exactly four patients, so a fifth row here means
    // changing their expected counts too.
    FDb->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname, Vorname, Geschlecht, Geburtsdatum) "
                        "VALUES (1, 'Müller', 'Anna', 1, 29000), (2, 'Meier', '', 0, NULL), "
                        "(3, 'Schmidt', 'Paul', NULL, NULL), (4, 'adler', 'Eva', 1, NULL)")});
}

// Runs after a failed test as well. The windows go first, since their destructors may still save
// through the database; images and database follow.
void TstPatientWindows::cleanup()
{
    for (const QPointer<QWidget>& w : FWindows)
        delete w.data();
    FWindows.clear();
    // Objects handed to deleteLater would otherwise wait for an event loop and could outlive the
    // modules released below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FImages.reset();
    FDb.reset();
}

// The window is registered for cleanup before anything else is done with it, so it is destroyed
// even when the test returns early at a failed check.
TfmPatientenvorlage* TstPatientWindows::openWindow()
{
    auto* w = CreateForm<TfmPatientenvorlage>();
    FWindows.append(w);
    w->resize(800, 500);
    w->show();
    return w;
}

void TstPatientWindows::answer(TMsgDlgBtn button)
{
    FAnswer = button;
}

// With no patient to choose, the window must still open: no selection, 0 as the patient number and
// a counter of 0.
void TstPatientWindows::emptyTable()
{
    FDb->Practice({QStringLiteral("DELETE FROM Patienten")});
    TfmPatientenvorlage* w = openWindow();
    QCOMPARE(w->PatientTree()->topLevelItemCount(), 0);
    QVERIFY(w->PatientTree()->selectedItems().isEmpty());
    QCOMPARE(w->PatientenID(), 0);
    QCOMPARE(data(w)->CounterLabel()->text(), QStringLiteral("0"));
}

// The image column follows the recorded sex: 1 gives picture 4, 0 gives 3 and NULL gives 2. A
// missing first name must leave no trailing comma, and a lower-case initial belongs to the capital
// letter's group while the name keeps its spelling.
void TstPatientWindows::treeGroupsNamesAndImages_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("image");
    QTest::newRow("female") << 1 << "M"
                            << "Müller, Anna" << 4;
    QTest::newRow("male, surname only") << 2 << "M"
                                        << "Meier" << 3;
    QTest::newRow("sex not recorded") << 3 << "S"
                                      << "Schmidt, Paul" << 2;
    QTest::newRow("lower-case surname") << 4 << "A"
                                        << "adler, Eva" << 4;
}

void TstPatientWindows::treeGroupsNamesAndImages()
{
    QFETCH(int, id);
    QFETCH(QString, group);
    QFETCH(QString, text);
    QFETCH(int, image);
    TfmPatientenvorlage* w = openWindow();
    QTreeWidgetItem* node = w->PatientNode(id);
    QVERIFY(node);
    QCOMPARE(node->text(0), text);
    QCOMPARE(node->parent(), w->GroupNode(group));
    // The picture number is kept in the node's own data role beside the icon, so it can be
    // compared without looking at pixels.
    QCOMPARE(node->data(0, Qt::UserRole + 1).toInt(), image);
    QVERIFY(w->GroupNode(group)->font(0).bold());
    // Groups sorted, the first patient in the file's order chosen and shown.
    QCOMPARE(w->PatientTree()->topLevelItem(0)->text(0), QStringLiteral("A"));
    // The order meant is by name, not by number: adler has the highest number of the four and
    // still comes first. Tree and master data have to agree on it.
    QCOMPARE(w->PatientenID(), 4);
    QCOMPARE(data(w)->PatientenID(), 4);
}

// Typing a surname changes the node's text immediately, while the check of its group comes after
// the post. The test follows patient 1 from group M to group S and expects the selection to stay
// on it.
void TstPatientWindows::renameMovesBetweenGroups()
{
    // Meier leaves, so Müller is the only patient under M and the rename has to remove that group.
    FDb->Practice({QStringLiteral("DELETE FROM Patienten WHERE PatientenID=2")});
    TfmPatientenvorlage* w = openWindow();
    QVERIFY(w->SelectPatient(1, true));
    TfmPatientendaten* d = data(w);
    QCOMPARE(d->PatientenID(), 1);
    auto* surname = qobject_cast<QLineEdit*>(d->FieldControl(QStringLiteral("Nachname")));
    surname->setFocus();
    surname->selectAll();
    QTest::keyClicks(surname, QStringLiteral("Sommer"));
    // While typing the tree shows the new name at once.
    QCOMPARE(w->PatientNode(1)->text(0), QStringLiteral("Sommer, Anna"));
    d->Navigator()->BtnClick(TNavigateBtn::nbPost);
    QCOMPARE(scalar(QStringLiteral("SELECT Nachname FROM Patienten WHERE PatientenID=1")).toString(),
             QStringLiteral("Sommer"));
    QVERIFY(!w->GroupNode(QStringLiteral("M"))); // its last patient left
    QCOMPARE(w->PatientNode(1)->parent(), w->GroupNode(QStringLiteral("S")));
    QCOMPARE(w->GroupNode(QStringLiteral("S"))->childCount(), 2);
    // Schmidt sorts before Sommer, c before o, so the moved patient has to land second and not
    // simply where it was inserted.
    QCOMPARE(w->GroupNode(QStringLiteral("S"))->child(1)->text(0), QStringLiteral("Sommer, Anna"));
    QCOMPARE(w->SelectedPatientID(), 1);
}

// Names with accented initials sort beside their base letter, within and between groups.
void TstPatientWindows::treeInTheLanguagesOrder()
{
    FDb->Practice({QStringLiteral("DELETE FROM Patienten"),
                   QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname, Vorname) VALUES "
                                  "(1, 'Zander', 'Udo'), (2, 'Özdemir', 'Ayşe'), (3, 'Ostermann', 'Ina'), "
                                  "(4, 'Çelik', 'Aylin'), (5, 'Clausen', 'Tom'), (6, 'Dietrich', 'Jan'), "
                                  "(7, 'Oehler', 'Max'), (8, 'Ober', 'Eva'), (9, 'Öfele', 'Kai')")});
    TfmPatientenvorlage* w = openWindow();
    QStringList groups;
    for (int i = 0; i < w->PatientTree()->topLevelItemCount(); ++i)
        groups << w->PatientTree()->topLevelItem(i)->text(0);
    // By character code Ç and Ö would come after Z. The expected list puts each right behind its
    // base letter, yet as a group of its own.
    QCOMPARE(groups, (QStringList{"C", "Ç", "D", "O", "Ö", "Z"}));
    QStringList inO;
    for (int i = 0; i < w->GroupNode(QStringLiteral("O"))->childCount(); ++i)
        inO << w->GroupNode(QStringLiteral("O"))->child(i)->text(0);
    // Oehler is sorted as spelled, between Ober and Ostermann, and stays in group O; it is not
    // treated like a name beginning with Ö.
    QCOMPARE(inO, (QStringList{"Ober, Eva", "Oehler, Max", "Ostermann, Ina"}));
    QCOMPARE(w->GroupNode(QStringLiteral("Ö"))->child(0)->text(0), QStringLiteral("Öfele, Kai"));
    QCOMPARE(w->GroupNode(QStringLiteral("Ö"))->child(1)->text(0), QStringLiteral("Özdemir, Ayşe"));
}

// Ok on a letter group still closes with mrOk but hands back 0, as no patient is chosen. Abbrechen
// must leave the caller's number at 1 although patient 3 was selected in the meantime.
void TstPatientWindows::chooserReturnsTheSelectedPatient_data()
{
    QTest::addColumn<bool>("groupNode");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("id");
    QTest::newRow("patient, Ok") << false << int(mrOk) << int(mrOk) << 3;
    QTest::newRow("group node, Ok") << true << int(mrOk) << int(mrOk) << 0;
    QTest::newRow("patient, Abbrechen") << false << int(mrCancel) << int(mrCancel) << 1;
}

void TstPatientWindows::chooserReturnsTheSelectedPatient()
{
    QFETCH(bool, groupNode);
    QFETCH(int, button);
    QFETCH(int, result);
    QFETCH(int, id);
    auto* dlg = CreateForm<TfmPatientenDlg>();
    FWindows.append(dlg);
    // Takes the user's place while ShowModal runs: it checks the start state, selects, and clicks
    // a button to end the dialog.
    TYenoForm::ModalInterceptor = [&](TYenoForm&) {
        QCOMPARE(dlg->Patientendaten()->PatientenID(), 1); // the given patient is shown
        if (groupNode)
            dlg->PatientTree()->setCurrentItem(dlg->GroupNode(QStringLiteral("S")));
        else
            dlg->SelectPatient(3, false);
        (button == mrOk ? dlg->OkButton() : dlg->CancelButton())->click();
    };
    // Goes in as the patient to show and comes out as the patient chosen, so the same variable is
    // checked after the call.
    int patient = 1;
    QCOMPARE(dlg->ShowModal(patient), result);
    // The interceptor holds references to this function's local variables and must not remain
    // installed for later dialogs.
    TYenoForm::ModalInterceptor = {};
    QCOMPARE(patient, id);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Patient"));
}

// Both answers refuse the save; they differ only in whether the new record stays open for
// completing or is given up.
void TstPatientWindows::surnameIsRequired_data()
{
    QTest::addColumn<int>("answerButton");
    QTest::addColumn<bool>("stillInserting");
    QTest::newRow("OK keeps the record to complete") << int(TMsgDlgBtn::mbOK) << true;
    QTest::newRow("Cancel discards it") << int(TMsgDlgBtn::mbCancel) << false;
}

void TstPatientWindows::surnameIsRequired()
{
    QFETCH(int, answerButton);
    QFETCH(bool, stillInserting);
    TfmPatientenvorlage* w = openWindow();
    TfmPatientendaten* d = data(w);
    Yeno::SendMessage(w, WM_HOSTCOMMAND, FormCommand(mkPatient, fcNewRecord), 0);
    // The command has been carried out by the time SendMessage returns, so the new record can be
    // typed into directly.
    QCOMPARE(d->DataSet()->State(), TDataSetState::dsInsert);
    QTest::keyClicks(qobject_cast<QLineEdit*>(d->FieldControl(QStringLiteral("Vorname"))),
                     QStringLiteral("Lea"));
    answer(TMsgDlgBtn(answerButton));
    QVERIFY(!d->PostPending());
    QCOMPARE(FMessages,
             QStringList{QStringLiteral("Bitte geben Sie einen Nachnamen an oder wählen Sie Abbrechen!")});
    QCOMPARE(d->DataSet()->State() == TDataSetState::dsInsert, stillInserting);
    // Still the four patients of init: the record without a surname did not reach the table under
    // either answer.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Patienten")).toInt(), 4);
}

// The refused rows expect the stored 29000 unchanged. They stand for three separate reasons: a day
// that does not exist, a date after the fixed clock, and one before 1900.
void TstPatientWindows::typedBirthDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QVariant>("stored");
    const double stored = 29000;
    QTest::newRow("31 February") << "31.02.1980" << true << QVariant(stored);
    QTest::newRow("in the future") << "01.01.2030" << true << QVariant(stored);
    QTest::newRow("before 1900") << "01.01.1850" << true << QVariant(stored);
    QTest::newRow("valid") << "12.03.1980" << false
                           << QVariant(Yeno::DateTimeCodec::FromDate(QDate(1980, 3, 12)));
}

void TstPatientWindows::typedBirthDate()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(QVariant, stored);
    TfmPatientenvorlage* w = openWindow();
    w->SelectPatient(1, true);
    TfmPatientendaten* d = data(w);
    QLineEdit* edit = d->BirthDateEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    // The date is judged while it is typed, before a save is tried. The message comes only with
    // the save, which the count further down confirms.
    QCOMPARE(d->BirthDateInvalid(), refused);
    QCOMPARE(edit->text(), typed); // the typed text stays visible
    const bool saved = d->PostPending();
    QCOMPARE(saved, !refused);
    QCOMPARE(FMessages.size(), refused ? 1 : 0);
    if (refused) {
        // A refused save leaves the record in edit with the wrong text still there, so the user
        // can correct it instead of typing it again.
        QCOMPARE(d->DataSet()->State(), TDataSetState::dsEdit);
        QCOMPARE(edit->text(), typed);
        // Cancelling the edit shows the stored date again.
        d->DataSet()->Cancel();
        // Cancelling has to clear the invalid mark together with the text; a mark left behind
        // would go on blocking saves of a correct record.
        QVERIFY(!d->BirthDateInvalid());
        QCOMPARE(edit->text(), QStringLiteral("25.05.1979"));
    }
    QCOMPARE(scalar(QStringLiteral("SELECT Geburtsdatum FROM Patienten WHERE PatientenID=1")).toDouble(),
             stored.toDouble());
}

void TstPatientWindows::badFactorIsRefused()
{
    TfmPatientenvorlage* w = openWindow();
    w->SelectPatient(1, true);
    TfmPatientendaten* d = data(w);
    d->DataSet()->Edit();
    // Set through the dataset, not typed, so the rule is tested on the record itself. The field
    // accepts the number and the save refuses it.
    d->DataSet()->FieldByName(QStringLiteral("Abrechnungsfaktor"))->SetAsFloat(-1.5);
    QVERIFY(!d->PostPending());
    QCOMPARE(FMessages, QStringList{QStringLiteral("Der Abrechnungsfaktor darf nicht negativ sein.")});
    // NULL is what init left there, so the negative value never got into the file.
    QVERIFY(scalar(QStringLiteral("SELECT Abrechnungsfaktor FROM Patienten WHERE PatientenID=1")).isNull());
    // Text is no number: the field keeps its value and the user is told.
    QVERIFY(!Yeno::RunUserAction([d] {
        d->DataSet()->FieldByName(QStringLiteral("Abrechnungsfaktor"))->SetAsString(QStringLiteral("zwei"));
    }));
    // The failed conversion must not turn the field into 0 or empty it: it still holds the -1.5
    // from the open edit.
    QCOMPARE(d->DataSet()->FieldByName(QStringLiteral("Abrechnungsfaktor"))->AsFloat(), -1.5);
}

void TstPatientWindows::longAndForeignNamesAreKept()
{
    TfmPatientenvorlage* w = openWindow();
    TfmPatientendaten* d = data(w);
    // The written part has 17 characters and the 13 ß fill it up to 30. The next line guards that
    // count, because the length checks below mean nothing without it.
    const QString thirty = QStringLiteral("Nguyễn-Çelik-Øre-") + QString(13, QChar(u'ß'));
    QCOMPARE(thirty.size(), 30);
    Yeno::SendMessage(w, WM_HOSTCOMMAND, FormCommand(mkPatient, fcNewRecord), 0);
    auto* surname = qobject_cast<QLineEdit*>(d->FieldControl(QStringLiteral("Nachname")));
    // Typed as an input method delivers it: letters beyond Latin-1 have no key.
    surname->setFocus();
    QInputMethodEvent typing;
    typing.setCommitString(thirty);
    QCoreApplication::sendEvent(surname, &typing);
    QCOMPARE(surname->maxLength(), 30); // the edit takes no more than the column holds
    // The field is already full, so these three letters must be dropped and the text stay at 30
    // characters.
    QTest::keyClicks(surname, QStringLiteral("abc"));
    QCOMPARE(surname->text().size(), 30);
    QVERIFY(d->PostPending());
    const int id = d->PatientenID();
    // Looked up by the new record's number, which shows that letters such as ễ and Ø survive the
    // way into the file and back.
    QCOMPARE(scalar(QStringLiteral("SELECT Nachname FROM Patienten WHERE PatientenID=%1").arg(id)).toString(),
             thirty);
    QVERIFY(w->PatientNode(id));
    QCOMPARE(w->PatientNode(id)->parent(), w->GroupNode(QStringLiteral("N")));
}

void TstPatientWindows::mailAddressCannotBreakTheMail()
{
    // The address has blanks around it, a blank and a quote inside, and a part that reads like a
    // further mail header. The outer blanks are expected to be cut off, the rest to stay as one
    // address.
    FDb->Practice({QStringLiteral("UPDATE Patienten SET emailAdresse=' anna mueller\"@x.de&cc=spy@y.de ' "
                                  "WHERE PatientenID=1")});
    TfmPatientenvorlage* w = openWindow();
    w->SelectPatient(1, true);
    QVERIFY(data(w)->MailButton()->isEnabled());
    QUrl opened;
    // MailToOpener is a shared hook. While it is replaced the address is only recorded and no mail
    // program starts; it is put back before the first check, because a failing check leaves the
    // function at once.
    const auto keep = MailToOpener;
    MailToOpener = [&opened](const QUrl& url) { opened = url; };
    data(w)->MailButton()->click();
    MailToOpener = keep;
    QVERIFY(opened.isValid());
    QCOMPARE(opened.scheme(), QStringLiteral("mailto"));
    // The whole typed address is one recipient; nothing of it became a header field.
    QVERIFY(!QUrlQuery(opened).hasQueryItem(QStringLiteral("cc")));
    // Decoded again, the path must equal the typed address without its outer blanks, so characters
    // with a meaning in a URL were encoded and not dropped.
    QCOMPARE(opened.path(QUrl::FullyDecoded), QStringLiteral("anna mueller\"@x.de&cc=spy@y.de"));
    // An empty address leaves the button off.
    data(w)->DataSet()->Edit();
    data(w)->DataSet()->FieldByName(QStringLiteral("emailAdresse"))->SetAsString(QString());
    QVERIFY(!data(w)->MailButton()->isEnabled());
    data(w)->DataSet()->Cancel();
}

// Goes through the three outcomes in one window. Patient 1 has one appointment with one
// consultation and may be deleted after a question; patient 3 has two invoices and may not be
// deleted at all.
void TstPatientWindows::deletionRule()
{
    FDb->Practice(
        {QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (10, 1), (11, 3)"),
         QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (100, 10)"),
         QStringLiteral("INSERT INTO Rechnungen (PatientenID) VALUES (3), (3)")});
    TfmPatientenvorlage* w = openWindow();
    TfmPatientendaten* d = data(w);

    // With invoices: refused, with how many.
    w->SelectPatient(3, true);
    d->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    // One message only: the refusal takes the place of the question. The automatic answer is OK
    // here, and the patient is still kept.
    QCOMPARE(FMessages.size(), 1);
    QVERIFY(FMessages.first().contains(QStringLiteral("2 Rechnungen")));
    QVERIFY(w->PatientNode(3));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Patienten WHERE PatientenID=3")).toInt(), 1);

    // Cancelled: nothing happens.
    FMessages.clear();
    w->SelectPatient(1, true);
    answer(TMsgDlgBtn::mbCancel);
    d->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    // The question counts what would go too, in the singular here because there is one of each.
    QCOMPARE(FMessages, QStringList{QStringLiteral("Patient löschen?\n\nMit dem Patienten werden auch seine "
                                                   "1 Termin und 1 Befragung gelöscht.")});
    QVERIFY(w->PatientNode(1));

    // Confirmed: the patient with its history, and the tree follows.
    answer(TMsgDlgBtn::mbOK);
    d->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    QVERIFY(!w->PatientNode(1));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Patienten WHERE PatientenID=1")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Einzeltermine WHERE PatientenID=1")).toInt(), 0);
    // The consultation hangs on the appointment, not directly on the patient, so the deletion has
    // to follow that link. It was the only one in the table, hence 0.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Befragungen")).toInt(), 0);
    // After the deletion both halves of the window must stand on the same remaining patient, not
    // on the removed number or on none.
    QCOMPARE(d->PatientenID(), w->SelectedPatientID());
    QVERIFY(d->PatientenID() != 0);
}

// Two windows of the same program show one patient. Deleting it in the first has to reach the
// second, which drops its edit, stays open and moves to another patient in both tree and master
// data.
void TstPatientWindows::deletingThePatientShownElsewhere()
{
    TfmPatientenvorlage* first = openWindow();
    TfmPatientenvorlage* second = openWindow();
    first->SelectPatient(2, true);
    second->SelectPatient(2, true);
    data(second)->DataSet()->Edit(); // a pending edit there is dropped: the patient is gone
    data(first)->DeletePatient();
    QVERIFY(!second->PatientNode(2));
    QVERIFY(data(second)->DataSet()->Active());
    QCOMPARE(data(second)->DataSet()->State(), TDataSetState::dsBrowse);
    QVERIFY(data(second)->PatientenID() != 2);
    QCOMPARE(second->SelectedPatientID(), data(second)->PatientenID());
}

void TstPatientWindows::elsewhere(const QStringList& statements) const
{
    // Qt keeps connections by name; it is removed at the end so that the next call can register it
    // again.
    const QString name = QStringLiteral("elsewhere");
    {
        // The inner block ends the life of the connection object and the query before
        // removeDatabase is called. Qt requires this: a connection still in use at that point
        // leaves its queries unusable.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // The path comes from the open practice connection, so both write to the same file.
        db.setDatabaseName(FDb->Module->ADOCYenoDaten().Database().databaseName());
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(name);
}

// The other workstation saves a consultation with a finding while the question is open: the
// deletion takes nothing, asks again with it named, and goes with it only when confirmed.
void TstPatientWindows::deletionAsksAgainWhenAnotherSavedMeanwhile()
{
    FDb->Practice({QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (10, 1)")});
    TfmPatientenvorlage* w = openWindow();
    TfmPatientendaten* d = data(w);
    w->SelectPatient(1, true);
    // Puts the ordinary answering back however the test ends, also when a check returns early;
    // otherwise later tests would run into this test's interceptor.
    const auto restore = qScopeGuard([this] { AnswerMessageBoxes(FMessages, FAnswer); });
    // The length of FMessages tells which question is open. At the first one the other
    // workstation's rows are written and OK is clicked; at the second OK is clicked only if
    // FAnswer says so. A round therefore begins with an empty list.
    TMessageForm::Interceptor = [this](TMessageForm& box) {
        FMessages.append(box.Text());
        if (FMessages.size() == 1)
            elsewhere(
                {QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (100, 10)"),
                 QStringLiteral("INSERT INTO Befragungsbefunde (BefragungsID, RubrikID, Befund) VALUES "
                                "(100, 1, 'Kopfschmerz')")});
        // Confirmed the first time; the second time only in the second round.
        box.Button(FMessages.size() == 1 || FAnswer == TMsgDlgBtn::mbOK ? TMsgDlgBtn::mbOK
                                                                        : TMsgDlgBtn::mbCancel)
            ->click();
    };

    answer(TMsgDlgBtn::mbCancel);
    d->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    // The deletion compares again after the first OK and finds a consultation the question had not
    // named, so it asks once more instead of deleting.
    QCOMPARE(FMessages.size(), 2);
    QCOMPARE(FMessages[0], QStringLiteral("Patient löschen?\n\nMit dem Patienten werden auch seine 1 Termin "
                                          "gelöscht."));
    // Only the ending is compared, since the second question begins with a notice that something
    // was changed at another workstation.
    QVERIFY2(FMessages[1].endsWith(QStringLiteral("Mit dem Patienten werden auch seine 1 Termin und "
                                                  "1 Befragung gelöscht.")),
             qPrintable(FMessages[1]));
    QVERIFY(FMessages[1].contains(QStringLiteral("anderen Arbeitsplatz")));
    // Cancelled at the second question: all of it is kept.
    QVERIFY(w->PatientNode(1));
    // The finding saved in between is still there, so the first confirmation did not delete it
    // before the second question came up.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Befragungsbefunde WHERE BefragungsID=100")).toInt(),
             1);

    FMessages.clear();
    answer(TMsgDlgBtn::mbOK);
    // Back to the start of the first round: the interceptor inserts the same rows again at the
    // next first question. The findings go before the consultation they belong to.
    elsewhere({QStringLiteral("DELETE FROM Befragungsbefunde"), QStringLiteral("DELETE FROM Befragungen")});
    d->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    QCOMPARE(FMessages.size(), 2);
    QVERIFY(!w->PatientNode(1));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Patienten WHERE PatientenID=1")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Befragungen")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Befragungsbefunde")).toInt(), 0);
}

// The shown column holds the town expected afterwards. An empty value marks the row in which the
// patient is gone, and the test chooses its checks by it.
void TstPatientWindows::deletionFromAnOutOfDateView_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("changed") << QStringLiteral("UPDATE Patienten SET Wohnort='Wien' WHERE PatientenID=1")
                             << QStringLiteral("Der Patient wurde inzwischen an einem anderen Arbeitsplatz "
                                               "geändert; es wurde nichts gelöscht.\n\nSie sehen jetzt die "
                                               "gespeicherten Daten und können erneut entscheiden.")
                             << QStringLiteral("Wien");
    // With its history first, as the file demands.
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM Einzeltermine WHERE PatientenID=1; "
                                               "DELETE FROM Patienten WHERE PatientenID=1")
                             << QStringLiteral(
                                    "Der Patient ist nicht mehr gespeichert; er wurde inzwischen an "
                                    "einem anderen Arbeitsplatz gelöscht.")
                             << QString();
}

// The window still shows the patient as read; another workstation changed or deleted it since:
// refused with a German message, and the window shows what is stored now.
void TstPatientWindows::deletionFromAnOutOfDateView()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    FDb->Practice({QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (10, 1)")});
    TfmPatientenvorlage* w = openWindow();
    TfmPatientendaten* d = data(w);
    w->SelectPatient(1, true);
    // Split at the separator because Qt's SQLite driver executes one statement per call. This
    // happens after the patient was selected, which is what makes the window out of date.
    elsewhere(meanwhile.split(QStringLiteral("; ")));
    d->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    // First the usual question, answered with OK, then the refusal; the second text is therefore
    // the one to compare.
    QCOMPARE(FMessages.size(), 2);
    QCOMPARE(FMessages[1], message);
    // In the changed case the appointment must survive the refused deletion. In the deleted case
    // the other workstation had removed it itself.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Einzeltermine WHERE EinzelterminID=10")).toInt(),
             shown.isEmpty() ? 0 : 1);
    QCOMPARE(d->DataSet()->State(), TDataSetState::dsBrowse);
    if (shown.isEmpty()) {
        // Gone: the window and the tree let it go.
        QVERIFY(!d->DataSet()->Locate(QStringLiteral("PatientenID"), 1));
        QVERIFY(!w->PatientNode(1));
        QCOMPARE(d->PatientenID(), w->SelectedPatientID());
        QVERIFY(d->PatientenID() != 0);
    } else {
        QVERIFY(w->PatientNode(1));
        QCOMPARE(d->PatientenID(), 1);
        // The window has read the record again, so the user decides anew on the data as stored.
        QCOMPARE(d->DataSet()->FieldByName(QStringLiteral("Wohnort"))->AsString(), shown);
    }
}

// Both answers keep the other workstation's town in the file. No keeps the user's own input open
// in the edit; Yes gives it up and loads the stored record. PostPending reports false each time,
// since nothing of this window was saved.
void TstPatientWindows::saveMadeElsewhereIsNotOverwritten()
{
    TfmPatientenvorlage* w = openWindow();
    w->SelectPatient(1, true);
    TfmPatientendaten* d = data(w);
    d->DataSet()->Edit();
    d->DataSet()->FieldByName(QStringLiteral("Wohnort"))->SetAsString(QStringLiteral("Basel"));
    // The other workstation saves first.
    FDb->Practice({QStringLiteral("UPDATE Patienten SET Wohnort='Wien' WHERE PatientenID=1")});
    answer(TMsgDlgBtn::mbNo);
    QVERIFY(!d->PostPending());
    QCOMPARE(FMessages.size(), 1);
    QCOMPARE(d->DataSet()->State(), TDataSetState::dsEdit); // the input is kept
    QCOMPARE(d->DataSet()->FieldByName(QStringLiteral("Wohnort"))->AsString(), QStringLiteral("Basel"));
    QCOMPARE(scalar(QStringLiteral("SELECT Wohnort FROM Patienten WHERE PatientenID=1")).toString(),
             QStringLiteral("Wien"));
    answer(TMsgDlgBtn::mbYes);
    QVERIFY(!d->PostPending());
    QCOMPARE(d->DataSet()->State(), TDataSetState::dsBrowse);
    QCOMPARE(d->DataSet()->FieldByName(QStringLiteral("Wohnort"))->AsString(), QStringLiteral("Wien"));
}

// Each row names what is typed, whether the window is closed properly before it is destroyed, and
// a query whose result shows what became of the input.
void TstPatientWindows::pendingEditOutlivesTheWindow_data()
{
    QTest::addColumn<bool>("newRecord");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("edit, window freed unclosed")
        << false << "Strasse"
        << "Lindenweg 4" << false << "SELECT Strasse FROM Patienten WHERE PatientenID=1"
        << QVariant(QStringLiteral("Lindenweg 4"));
    QTest::newRow("edit, window closed")
        << false << "Strasse"
        << "Lindenweg 4" << true << "SELECT Strasse FROM Patienten WHERE PatientenID=1"
        << QVariant(QStringLiteral("Lindenweg 4"));
    // The query yields 1 when the first name was stored as NULL, so a field nobody touched must
    // not be saved as empty text.
    QTest::newRow("new patient, window freed unclosed")
        << true << "Nachname"
        << "Neumann" << false << "SELECT Vorname IS NULL FROM Patienten WHERE Nachname='Neumann'"
        << QVariant(1);
    // Unlike a save with the window open, nobody can be asked here. The record is kept under the
    // text from MissingSurname, so the typed first name is not lost.
    QTest::newRow("new patient without surname, freed: kept for completing")
        << true << "Vorname"
        << "Lea" << false << "SELECT Nachname FROM Patienten WHERE Vorname='Lea'"
        << QVariant(TfmPatientendaten::MissingSurname());
    // Still four patients: a new record without any input leaves no row behind.
    QTest::newRow("new patient nothing typed into, freed: dropped")
        << true << QString() << QString() << false << "SELECT COUNT(*) FROM Patienten" << QVariant(4);
}

void TstPatientWindows::pendingEditOutlivesTheWindow()
{
    QFETCH(bool, newRecord);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, closeFirst);
    QFETCH(QString, check);
    QFETCH(QVariant, expected);
    TfmPatientenvorlage* w = openWindow();
    w->SelectPatient(1, true);
    TfmPatientendaten* d = data(w);
    if (newRecord)
        Yeno::SendMessage(w, WM_HOSTCOMMAND, FormCommand(mkPatient, fcNewRecord), 0);
    if (!field.isEmpty()) {
        auto* edit = qobject_cast<QLineEdit*>(d->FieldControl(field));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
    }
    // Makes sure there is something pending before the window goes, also in the row where nothing
    // is typed.
    QVERIFY(d->Editing());
    if (closeFirst)
        QVERIFY(w->close());
    // Destroying the window directly leaves its destructor as the last chance to save. The entry
    // in FWindows becomes null by itself, so cleanup is not affected.
    delete w;
    QCOMPARE(scalar(check).toString(), expected.toString());
    // Neither closing nor destroying may raise a message in these cases.
    QVERIFY(FMessages.isEmpty());
}

void TstPatientWindows::closeRefusedWhileTheRecordIsIncomplete()
{
    TfmPatientenvorlage* w = openWindow();
    TfmPatientendaten* d = data(w);
    Yeno::SendMessage(w, WM_HOSTCOMMAND, FormCommand(mkPatient, fcNewRecord), 0);
    QTest::keyClicks(qobject_cast<QLineEdit*>(d->FieldControl(QStringLiteral("Vorname"))),
                     QStringLiteral("Lea"));
    // OK on the surname message: the user goes on; the window stays with the record.
    answer(TMsgDlgBtn::mbOK);
    // The refused save has to stop the closing too; otherwise the OK that promises to let the user
    // go on would lose the record.
    QVERIFY(!w->close());
    QCOMPARE(FMessages.size(), 1);
    QVERIFY(w->isVisible());
    QCOMPARE(d->DataSet()->State(), TDataSetState::dsInsert);
    // Cancel: the record is given up on purpose, and the window closes.
    answer(TMsgDlgBtn::mbCancel);
    QVERIFY(w->close());
    // Giving the record up leaves the four patients of init and no half-filled fifth.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Patienten")).toInt(), 4);
}

void TstPatientWindows::displaySizeScalesPagesAndButtons_data()
{
    QTest::addColumn<int>("dimension");
    QTest::newRow("small") << int(dn16x16);
    QTest::newRow("medium") << int(dn24x24);
    QTest::newRow("large") << int(dn32x32);
}

void TstPatientWindows::displaySizeScalesPagesAndButtons()
{
    QFETCH(int, dimension);
    // Set before the dialog is created, so it is built at this size. Expected measures below go
    // through Scaled, which lets the same design numbers serve all three rows.
    FImages->SetDimension(TDimension(dimension));
    auto* dlg = CreateForm<TfmPatientenDlg>();
    FWindows.append(dlg);
    dlg->resize(FImages->Scaled(900), FImages->Scaled(640));
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));

    // The button bar: 30 high, buttons 75 by 22, Hilfe 2 from the right, 6 between them.
    QPushButton* ok = dlg->OkButton();
    QPushButton* cancel = dlg->CancelButton();
    auto* help = dlg->findChild<QPushButton*>(QStringLiteral("btnHilfe"));
    QCOMPARE(ok->size(), QSize(FImages->Scaled(75), FImages->Scaled(22)));
    // Three buttons of 75, two gaps of 6 and 2 at the right make 239 of the 249 design pixels,
    // which leaves 10 to the left of Ok.
    QCOMPARE(ok->parentWidget()->width(), FImages->Scaled(249));
    QCOMPARE(ok->parentWidget()->parentWidget()->height(), FImages->Scaled(30));
    // QRect's right() is the last pixel inside, one less than x plus width, hence the added 1 in
    // these distances. A button at 10 with width 75 has right() 84 and ends at 85.
    QCOMPARE(ok->parentWidget()->width() - (help->geometry().right() + 1), FImages->Scaled(2));
    QCOMPARE(help->x() - (cancel->geometry().right() + 1), FImages->Scaled(6));
    QCOMPARE(cancel->x() - (ok->geometry().right() + 1), FImages->Scaled(6));

    // Every tab panel: heights with the display size, widths and places with the panel.
    TfmPatientendaten* d = dlg->Patientendaten();
    // One field for each of the four tabs, paired with the index of its tab.
    const QList<std::pair<int, QString>> controls = {{0, QStringLiteral("Nachname")},
                                                     {1, QStringLiteral("TelefonMobil")},
                                                     {2, QStringLiteral("Krankenkasse")},
                                                     {3, QStringLiteral("SonstigesTextfeld4")}};
    for (const auto& [tab, field] : controls) {
        // The tab has to come to the front first, as only the current page is visible and the
        // check below demands that.
        d->TabSet()->setCurrentIndex(tab);
        QWidget* control = d->FieldControl(field);
        QWidget* page = control->parentWidget();
        QVERIFY(page->isVisible());
        QVERIFY2(page->width() >= FImages->Scaled(370), qPrintable(field));
        QCOMPARE(control->height(), FImages->Scaled(21));
        // Designed to end 8 pixels before the right edge of the 370-pixel panel.
        QVERIFY2(qAbs(control->geometry().right() + 1 - page->width() * 362 / 370) <= 2, qPrintable(field));
        // No two controls of the page overlap.
        const QList<QWidget*> siblings = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // The field itself is left out, as it would overlap itself, and so are hidden widgets and
        // labels.
        for (QWidget* other : siblings)
            if (other != control && other->isVisible() && !qobject_cast<QLabel*>(other))
                QVERIFY2(!other->geometry().intersects(control->geometry()), qPrintable(other->objectName()));
    }
    // A wider window gives the fields the room.
    d->TabSet()->setCurrentIndex(0);
    QWidget* surname = d->FieldControl(QStringLiteral("Nachname"));
    const int before = surname->width();
    dlg->resize(dlg->width() + 300, dlg->height());
    // Lets the layout react to the new size before the width is read.
    QCoreApplication::processEvents();
    QVERIFY(surname->width() > before);
}

// Puts the window into an MDI frame, since its icon has to appear on the frame. The area is a
// local object that owns the frame and through it the window, so all of them are gone before
// cleanup and need no entry in FWindows.
void TstPatientWindows::picturesOfToolBarAndFrame()
{
    QMdiArea area;
    auto* frame = new QMdiSubWindow;
    auto* w = CreateForm<TfmPatientenvorlage>(frame);
    frame->setWidget(w);
    area.addSubWindow(frame);
    area.resize(900, 600);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // Icons cannot be compared directly, so both sides are drawn at 16 by 16 and compared pixel by
    // pixel.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    QCOMPARE(picture(frame->windowIcon()), picture(FImages->ApplicationImages()->Icon(6)));
    // A letter group shows the open folder while selected; a patient its sex's picture.
    const QIcon group = w->GroupNode(QStringLiteral("M"))->icon(0);
    QCOMPARE(group.pixmap(16, 16).toImage(), picture(FImages->PatientImages()->Icon(0)));
    // The group's single icon carries both folders: the Selected mode yields the second picture
    // without the node having to be selected.
    QCOMPARE(group.pixmap(16, 16, QIcon::Selected).toImage(), picture(FImages->PatientImages()->Icon(1)));
    QCOMPARE(picture(w->PatientNode(1)->icon(0)), picture(FImages->PatientImages()->Icon(4)));
    auto* view = w->findChild<QToolButton*>(QStringLiteral("tbtnAnsicht"));
    QCOMPARE(picture(view->icon()), picture(FImages->ActionImages()->Icon(15)));
    QCOMPARE(picture(data(w)->WordButton()->icon()), picture(FImages->ActionImages()->Icon(11)));
    QCOMPARE(picture(data(w)->MailButton()->icon()), picture(FImages->ActionImages()->Icon(13)));
    // Either no text at all or a style that hides it is accepted; both show the picture alone.
    QVERIFY(data(w)->WordButton()->text().isEmpty() ||
            data(w)->WordButton()->toolButtonStyle() == Qt::ToolButtonIconOnly);
    // The view button shows the other picture while the tree is expanded.
    view->click();
    QCOMPARE(picture(view->icon()), picture(FImages->ActionImages()->Icon(16)));
}

void TstPatientWindows::navigatorFitsTheDefaultWindow()
{
    // The saving and inserting buttons stay on the bar, not behind its overflow arrow.
    TfmPatientenvorlage* w = openWindow();
    // openWindow chose another size, and the question here is whether the buttons fit at the
    // default one.
    w->resize(THostForm::DefaultWidth, THostForm::DefaultHeight);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();
    TDBNavigator* navigator = data(w)->Navigator();
    QVERIFY(navigator->isVisible());
    // A widget's geometry is given in its parent's coordinates, so it has to lie within the
    // parent's own rectangle; anything cut off at the edge fails.
    QVERIFY(navigator->parentWidget()->rect().contains(navigator->geometry()));
    QCOMPARE(data(w)->CounterLabel()->width(), FImages->Scaled(26));
    // The status text has the rest, enough for its words.
    auto* status = data(w)->findChild<QLabel*>(QStringLiteral("lblStatus"));
    QVERIFY(status->isVisible());
    // Measured with the label's own font, so the text is not clipped whatever font the platform
    // uses.
    QVERIFY(status->width() >= status->fontMetrics().horizontalAdvance(status->text()));
}

// Produces pictures for people to look at and compares nothing with a reference. It is skipped
// unless the environment variable names a folder, which must already exist for the saves to
// succeed.
void TstPatientWindows::screenshots()
{
    const QString folder = qEnvironmentVariable("YENO_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("YENO_SCREENSHOTS names the folder for the pictures");
    static const char* const surnames[] = {
        "Adler",     "Bauer",  "Becker",  "Braun",   "Fischer", "Hahn",    "Hoffmann", "Keller",    "Klein",
        "Koch",      "Krüger", "Lange",   "Lehmann", "Meyer",   "Neumann", "Öztürk",   "Richter",   "Schäfer",
        "Schneider", "Schulz", "Schwarz", "Wagner",  "Walter",  "Weber",   "Wolf",     "Zimmermann"};
    QStringList rows;
    // The numbers run from 10 to 35, clear of the four patients already there, and the sex goes
    // round 0, 1 and NULL so that all three pictures appear. For i = 2 the row is (12, 'Becker',
    // 'Vorname12', NULL).
    for (int i = 0; i < 26; ++i)
        rows.append(QStringLiteral("(%1, '%2', 'Vorname%1', %3)")
                        .arg(10 + i)
                        .arg(QString::fromUtf8(surnames[i]))
                        .arg(i % 3 == 2 ? QStringLiteral("NULL") : QString::number(i % 3)));
    FDb->Practice(
        {QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname, Vorname, Geschlecht) VALUES ") +
             rows.join(QStringLiteral(", ")),
         QStringLiteral(
             "UPDATE Patienten SET Strasse='Lindenweg 4', Postleitzahl='79098', Wohnort='Freiburg', "
             "Land='Deutschland', TelefonPrivat='0761 123456', emailAdresse='anna@example.org', "
             "Krankenkasse='Barmer', Abrechnungsfaktor=2.3 WHERE PatientenID=1")});
    TfmPatientenvorlage* w = openWindow();
    w->resize(900, 560);
    w->SelectPatient(1, true);
    w->PatientTree()->expandAll();
    // Gives the window time to lay out and paint before it is grabbed; the shorter wait after each
    // tab change does the same.
    QTest::qWait(100);
    QVERIFY(w->grab().save(folder + QStringLiteral("/patienten.png")));
    for (int tab = 0; tab < 4; ++tab) {
        data(w)->TabSet()->setCurrentIndex(tab);
        QTest::qWait(50);
        QVERIFY(data(w)->grab().save(folder + QStringLiteral("/patientendaten-%1.png").arg(tab)));
    }
}

// Supplies main with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstPatientWindows)
#include "tst_patientwindows.moc"
