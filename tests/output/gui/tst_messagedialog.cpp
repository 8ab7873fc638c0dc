/*
 * Runs the message box without a user and checks what it returns, what it shows and how it lays
 * itself out. Tests that need an answer put a function into the static TMessageForm::Interceptor;
 * it gets the box during the MessageDialog call and presses a key, closes the box or clicks a
 * button, which decides the number MessageDialog returns. The title and size tests build a
 * TMessageForm directly and measure it, with no answer involved. The interceptor is shared by the
 * whole process, so it must not stay set from one test to the next.
 */
#include "output/messagedialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

class TstMessageDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after every data row, also when a check has failed and left the test
    // early. The interceptors refer to local variables of the test that set them, so one left
    // behind would use variables that are gone.
    void cleanup() { TMessageForm::Interceptor = nullptr; }
    void answers_data();
    void answers();
    void titlesIconsAndButtons_data();
    void titlesIconsAndButtons();
    void longTextWrapsAndGrowsInHeight();
    void helpLeavesTheBoxOpen();
    void boxShowsAboveTheWindowItComesFrom();
};

void TstMessageDialog::answers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<unsigned>("buttons");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");

    const int confirm = static_cast<int>(TMsgDlgType::mtConfirmation);
    const int error = static_cast<int>(TMsgDlgType::mtError);
    QTest::newRow("ok/cancel enter") << confirm << mbOKCancel << "enter" << 1;
    QTest::newRow("ok/cancel escape") << confirm << mbOKCancel << "escape" << 2;
    // Closing the box counts as Cancel.
    QTest::newRow("ok/cancel close box") << confirm << mbOKCancel << "close" << 2;
    QTest::newRow("ok/cancel click cancel") << confirm << mbOKCancel << "click 1" << 2;
    QTest::newRow("yes/no enter") << confirm << mbYesNo << "enter" << 6;
    QTest::newRow("yes/no escape") << confirm << mbYesNo << "escape" << 7;
    // Escape and the close box differ without a Cancel button: Escape answers No (7), while
    // closing still gives 2, although no button of the box stands for it.
    QTest::newRow("yes/no close box") << confirm << mbYesNo << "close" << 2;
    QTest::newRow("error ok enter") << error << Btn(TMsgDlgBtn::mbOK) << "enter" << 1;
    QTest::newRow("error ok escape") << error << Btn(TMsgDlgBtn::mbOK) << "escape" << 1;
    QTest::newRow("retry is the default without ok and yes")
        << error << (Btn(TMsgDlgBtn::mbAbort) | Btn(TMsgDlgBtn::mbRetry) | Btn(TMsgDlgBtn::mbIgnore))
        << "enter" << 4;
    // Neither button can stand for Cancel, so Escape must give no answer; 0 is the result when the
    // interceptor returns with the box unanswered.
    QTest::newRow("escape without a cancel button does nothing")
        << error << (Btn(TMsgDlgBtn::mbAbort) | Btn(TMsgDlgBtn::mbRetry)) << "escape" << 0;
    // The index after "click" counts from 0 in the order of the box's buttons, so 2 is the third
    // one, Yes to All, whatever order the flags are combined in here.
    QTest::newRow("all kinds") << confirm
                               << (Btn(TMsgDlgBtn::mbAll) | Btn(TMsgDlgBtn::mbNoToAll) |
                                   Btn(TMsgDlgBtn::mbYesToAll))
                               << "click 2" << 14;
}

void TstMessageDialog::answers()
{
    QFETCH(int, type);
    QFETCH(unsigned, buttons);
    QFETCH(QString, action);
    QFETCH(int, result);
    // An action that is no key and no close has the form "click N": mid(6) skips "click " and
    // leaves the index, so "click 1" presses the second button. at() needs an index the box really
    // has.
    TMessageForm::Interceptor = [&](TMessageForm& box) {
        if (action == "enter")
            QTest::keyClick(&box, Qt::Key_Return);
        else if (action == "escape")
            QTest::keyClick(&box, Qt::Key_Escape);
        else if (action == "close")
            box.close();
        else
            box.Buttons().at(action.mid(6).toInt())->click();
    };
    QCOMPARE(MessageDialog("Wirklich?", static_cast<TMsgDlgType>(type), buttons, 0), result);
}

void TstMessageDialog::titlesIconsAndButtons_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("icon");
    QTest::newRow("warning") << 0 << "Warnung" << true;
    QTest::newRow("error") << 1 << "Fehler" << true;
    QTest::newRow("information") << 2 << "Information" << true;
    QTest::newRow("confirmation") << 3 << "Bestätigung" << true;
    // A custom box has no title of its own: it shows the application's display name, and no icon.
    QTest::newRow("custom") << 4 << "YenoProfessional 3.1" << false;
}

void TstMessageDialog::titlesIconsAndButtons()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(bool, icon);
    // Must be set before the box is built, for the custom row expects this name as its title.
    QGuiApplication::setApplicationDisplayName("YenoProfessional 3.1");
    // The lowest twelve bits, 4095, ask for every button at once; the caption list below therefore
    // has twelve entries.
    const unsigned all = (1u << 12) - 1;
    TMessageForm box("Text", static_cast<TMsgDlgType>(type), all, 0);
    QCOMPARE(box.windowTitle(), title);
    QCOMPARE(box.HasIcon(), icon);
    QStringList captions;
    for (QPushButton* b : box.Buttons())
        captions << b->text();
    QCOMPARE(captions, (QStringList{"&Ja", "&Nein", "OK", "Abbrechen", "&Abbrechen", "&Wiederholen",
                                    "&Ignorieren", "&Alle", "&Alle Nein", "A&lle Ja", "&Hilfe", ""}));
    // One row, left to right, all of one width.
    const QList<QPushButton*> buttons = box.Buttons();
    for (int i = 1; i < buttons.size(); ++i) {
        QCOMPARE(buttons[i]->y(), buttons[0]->y());
        QVERIFY(buttons[i]->x() > buttons[i - 1]->x());
        QCOMPARE(buttons[i]->width(), buttons[0]->width());
    }
    // With Yes, OK and Retry all present, OK wins as the default button.
    QCOMPARE(box.DefaultButton(), box.Button(TMsgDlgBtn::mbOK));
    QCOMPARE(box.CancelButton(), box.Button(TMsgDlgBtn::mbCancel));
}

void TstMessageDialog::longTextWrapsAndGrowsInHeight()
{
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    TMessageForm shortBox("Kurz.", TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK), 0);
    QString longText;
    // Gives "Wort0 " to "Wort119 ", 850 characters without a line break, so any extra height comes
    // from wrapping.
    for (int i = 0; i < 120; ++i)
        longText += QStringLiteral("Wort%1 ").arg(i);
    TMessageForm longBox(longText, TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK), 0);
    QVERIFY(longBox.width() <= screenWidth / 2 + 200);
    QVERIFY(longBox.height() > shortBox.height() * 2);
    // A lone carriage return is a line break (no icon here, whose height would hide the second line).
    TMessageForm oneLine("Datei.mdb kann nicht verbunden werden.", TMsgDlgType::mtCustom,
                         Btn(TMsgDlgBtn::mbOK), 0);
    // The second line is shorter than the first, so the box must grow in height only and keep the
    // width of the one-line box.
    TMessageForm lines("Datei.mdb kann nicht verbunden werden.\rFehlende Verbindung.", TMsgDlgType::mtCustom,
                       Btn(TMsgDlgBtn::mbOK), 0);
    QCOMPARE(lines.Text(), QStringLiteral("Datei.mdb kann nicht verbunden werden.\nFehlende Verbindung."));
    QVERIFY(lines.height() > oneLine.height());
    QCOMPARE(lines.width(), oneLine.width());
}

void TstMessageDialog::helpLeavesTheBoxOpen()
{
    int shownContext = -1;
    TMessageForm::ShowHelp = [&](int context) { shownContext = context; };
    // Help is clicked first and the box checked while it is still running; only then does No end
    // it. The result 7 shows that No gave the answer and not Help.
    TMessageForm::Interceptor = [&](TMessageForm& box) {
        box.Button(TMsgDlgBtn::mbHelp)->click();
        QVERIFY(box.isVisible());
        box.Button(TMsgDlgBtn::mbNo)->click();
    };
    QCOMPARE(MessageDialog("?", TMsgDlgType::mtConfirmation, mbYesNo | Btn(TMsgDlgBtn::mbHelp), 119), 7);
    QCOMPARE(shownContext, 119);
    // cleanup() clears the interceptor only, and this function refers to a local variable.
    TMessageForm::ShowHelp = nullptr;
}

void TstMessageDialog::boxShowsAboveTheWindowItComesFrom()
{
    // A window that stays on top, as the diagnostics window does, asks a question.
    QWidget window;
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    QLineEdit* search = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    search->setFocus();
    // MessageDialog is not told which window asks, so the window has to be active before the
    // question comes up.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget* owner = nullptr;
    bool onTop = false;
    // The box is at hand only during this call, so its parent and flags are copied out for the
    // checks below. Without the stay-on-top flag the box could end up behind the window that waits
    // for it.
    TMessageForm::Interceptor = [&](TMessageForm& box) {
        owner = box.parentWidget();
        onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box.reject();
    };
    MessageDialog(QStringLiteral("Das Ende der Suche ist erreicht. Vom Anfang an weitersuchen?"),
                  TMsgDlgType::mtConfirmation, mbYesNo);
    QCOMPARE(owner, &window);
    QVERIFY(onTop);
}

QTEST_MAIN(TstMessageDialog)
#include "tst_messagedialog.moc"
