/*
 * Checks both ways a mail leaves the program: a mailto address passed to MailToOpener, and
 * SendMapiMail, which starts the xdg-email command found on PATH. No real mail program takes part:
 * fakeComposer() writes a shell script of that name which records its arguments, waits and exits
 * with a chosen code. PATH, the message box interceptor and MailToOpener belong to the whole
 * process. So init() saves PATH and collects message texts in FMessages, cleanup() puts PATH back
 * and clears the interceptor, and the one test that replaces MailToOpener restores it itself.
 */
#include "output/mail.h"
#include "output/messagedialog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

class TstMail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void mailToCannotAddFields_data();
    void mailToCannotAddFields();
    void openMailToHandsOverTheAddress();
    void composerGetsTheMail();
    void composerResults_data();
    void composerResults();
    void programKeepsPaintingWhileComposing();

private:
    // Puts a stand-in xdg-email that records its arguments and exits with code on PATH,
    // after staying open for the given seconds.
    void fakeComposer(int code, const QString& seconds = QStringLiteral("0"));

    QTemporaryDir FBin;
    QByteArray FPath;
    QStringList FMessages;
};

void TstMail::init()
{
    FPath = qgetenv("PATH");
    FMessages.clear();
    // SendMapiMail reports failures in a message box. Rejecting it lets the call return, and the
    // text kept in FMessages lets a test check that a message came, or that none did.
    TMessageForm::Interceptor = [this](TMessageForm& box) {
        FMessages << box.Text();
        box.reject();
    };
}

void TstMail::cleanup()
{
    qputenv("PATH", FPath);
    TMessageForm::Interceptor = nullptr;
}

// The arguments go to the file "args" in FBin, one per line, so an argument with a line break
// takes two lines. PATH is replaced and not extended, which keeps an installed xdg-email out of
// reach; the script therefore names /bin/sh and /bin/sleep by their full paths.
void TstMail::fakeComposer(int code, const QString& seconds)
{
    QFile script(FBin.filePath(QStringLiteral("xdg-email")));
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                                "\"%1/args\"\n/bin/sleep %3\nexit %2\n")
                     .arg(FBin.path())
                     .arg(code)
                     .arg(seconds)
                     .toUtf8());
    // Closing writes out the buffered text; the script has to be complete on disk before it is
    // started.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", FBin.path().toUtf8());
}

void TstMail::mailToCannotAddFields_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two lines") << "Termin"
                               << "Zeile 1\r\nZeile 2"
                               << "a@b.de"
                               << "mailto:a@b.de?subject=Termin&body=Zeile%201%0D%0AZeile%202";
    // Every line break becomes %0D%0A, whether it came as a lone line feed or, as in the row
    // above, as a pair that must not be doubled. An empty subject still appears as "subject=".
    QTest::newRow("lone line feed") << ""
                                    << "a\nb"
                                    << "a@b.de"
                                    << "mailto:a@b.de?subject=&body=a%0D%0Ab";
    // Unescaped, the & in these texts would start a cc or bcc field of its own and the # would cut
    // the address off.
    QTest::newRow("field separators stay text")
        << "x&cc=c@d.de"
        << "y&bcc=e@f.de#z?"
        << "a@b.de"
        << "mailto:a@b.de?subject=x%26cc%3Dc%40d.de&body=y%26bcc%3De%40f.de%23z%3F";
    QTest::newRow("umlauts and quotes") << "Grüße"
                                        << "\"ja\""
                                        << "a@b.de"
                                        << "mailto:a@b.de?subject=Gr%C3%BC%C3%9Fe&body=%22ja%22";
    // The ? and = of the address are escaped while its @ signs stay, so the whole text remains the
    // recipient.
    QTest::newRow("address cannot add a query") << "s"
                                                << "b"
                                                << "a@b.de?cc=x@y.de"
                                                << "mailto:a@b.de%3Fcc%3Dx@y.de?subject=s&body=b";
}

void TstMail::mailToCannotAddFields()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, address);
    QTEST(MailToAddress(subject, body, address), "expected");
}

void TstMail::openMailToHandsOverTheAddress()
{
    QUrl opened;
    const auto keep = MailToOpener;
    MailToOpener = [&opened](const QUrl& url) { opened = url; };
    OpenMailTo(QStringLiteral("Ihr Termin"), QStringLiteral("Am 1.2.\r\nUm 8 & 9"), QStringLiteral("p@q.de"));
    // Put back before the checks, because a failing check leaves the function at once and the
    // replacement refers to a local variable.
    MailToOpener = keep;
    QCOMPARE(opened.scheme(), QStringLiteral("mailto"));
    QCOMPARE(opened.path(), QStringLiteral("p@q.de"));
    const QUrlQuery query(opened);
    // Two items show that the & inside the body did not split it into a third.
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
             QStringLiteral("Am 1.2.\r\nUm 8 & 9"));
}

void TstMail::composerGetsTheMail()
{
    fakeComposer(0);
    // The name contains a comma, which separates recipients in an address line, so it has to
    // arrive in quotes.
    QCOMPARE(SendMapiMail(QStringLiteral("Termin"), QStringLiteral("Hallo\nBis bald"),
                          QStringLiteral("a@b.de"), QStringLiteral("Müller, Anna")),
             0);
    QVERIFY(FMessages.isEmpty());
    QFile args(FBin.filePath(QStringLiteral("args")));
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(
        QString::fromUtf8(args.readAll()),
        QStringLiteral("--utf8\n--subject\nTermin\n--body\nHallo\nBis bald\n\"Müller, Anna\" <a@b.de>\n"));
    // No address: the compose window opens without recipient.
    QCOMPARE(SendMapiMail(QStringLiteral("T"), QString(), QString(), QStringLiteral("Anna")), 0);
    // The script has written the file anew, so it is opened again to read from its start.
    args.close();
    QVERIFY(args.open(QIODevice::ReadOnly));
    // Without a body there is no --body argument, and a name without an address is dropped.
    QCOMPARE(QString::fromUtf8(args.readAll()), QStringLiteral("--utf8\n--subject\nT\n"));
}

void TstMail::composerResults_data()
{
    QTest::addColumn<int>("composer"); // exit code, -1 for no composer
    QTest::newRow("no composer") << -1;
    QTest::newRow("composer fails") << 4;
}

// For -1 PATH names an entry of FBin that is never created, so no command can be found. Otherwise
// the script's exit code, here 4, comes back unchanged as the result. Either number also appears
// in the one message shown.
void TstMail::composerResults()
{
    QFETCH(int, composer);
    if (composer < 0)
        qputenv("PATH", FBin.filePath(QStringLiteral("empty")).toUtf8());
    else
        fakeComposer(composer);
    QCOMPARE(SendMapiMail(QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("a@b.de"), QString()),
             composer);
    QCOMPARE(FMessages, QStringList{QStringLiteral("Error sending mail (%1).").arg(composer)});
}

void TstMail::programKeepsPaintingWhileComposing()
{
    // The real composer stays open while the user writes: meanwhile the program's timers
    // and paint events must still run, only user input waits.
    fakeComposer(0, QStringLiteral("0.5"));
    bool ranMeanwhile = false;
    // Due after 50 ms, while the script stays open for 500 ms. Nothing here runs an event loop
    // after SendMapiMail returns, so the flag can only have been set during the call.
    QTimer::singleShot(50, this, [&ranMeanwhile] { ranMeanwhile = true; });
    QCOMPARE(SendMapiMail(QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("a@b.de"), QString()), 0);
    QVERIFY(ranMeanwhile);
    QVERIFY(FMessages.isEmpty());
}

QTEST_MAIN(TstMail)
#include "tst_mail.moc"
