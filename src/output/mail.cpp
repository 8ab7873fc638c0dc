/*
 * Passes a mail to the desktop in one of two ways. The first builds an argument list, runs the
 * composer program with it, waits for its end in a local event loop and turns the outcome into a
 * number, showing a message box for anything but 0. The second packs address, subject and body
 * into a percent-encoded address and gives it to a replaceable opener.
 */
#include "mail.h"

#include "messagedialog.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

std::function<void(const QUrl&)> MailToOpener = [](const QUrl& url) { QDesktopServices::openUrl(url); };

namespace {

// Line breaks of any kind become CR LF, the form a mail body has on the wire.
QString withCrLf(QString text)
{
    // Pairs are reduced first, or "\r\n" would end up as two breaks: "a\r\nb\rc" becomes "a\nb\nc"
    // and then "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

// Characters in keep stay as they are. The encoded text is pure ASCII, so fromLatin1 loses
// nothing.
QString encoded(const QString& text, const QByteArray& keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

} // namespace

QStringList MailComposerArguments(const QString& Subject, const QString& Body,
                                  const QString& RecipientAddress, const QString& RecipientName,
                                  const QStringList& Attachments)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (!Subject.isEmpty())
        arguments << QStringLiteral("--subject") << Subject;
    if (!Body.isEmpty())
        arguments << QStringLiteral("--body") << Body;
    for (const QString& file : Attachments)
        arguments << QStringLiteral("--attach") << file;
    // A name without an address is dropped.
    if (!RecipientAddress.isEmpty()) {
        // The display name travels quoted, so a comma in it does not make two recipients.
        QString name = RecipientName;
        // Quotes and angle brackets would end the quoted name early: Sales, "North" is passed as
        // "Sales, North" before the bracketed address.
        name.remove(u'"').remove(u'<').remove(u'>');
        arguments << (name.isEmpty() ? RecipientAddress
                                     : QStringLiteral("\"%1\" <%2>").arg(name, RecipientAddress));
    }
    return arguments;
}

int SendMapiMail(const QString& Subject, const QString& Body, const QString& RecipientAddress,
                 const QString& RecipientName)
{
    return SendMapiMail(Subject, Body, RecipientAddress, RecipientName, {});
}

int SendMapiMail(const QString& Subject, const QString& Body, const QString& RecipientAddress,
                 const QString& RecipientName, const QStringList& Attachments)
{
    // Stays -1 when no composer is found or it cannot be started.
    int result = -1;
    const QString composer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!composer.isEmpty()) {
        QProcess process;
        // The arguments go to the program as a list without a shell, so blanks and quotes in them
        // need no escaping.
        process.start(composer,
                      MailComposerArguments(Subject, Body, RecipientAddress, RecipientName, Attachments));
        if (!process.waitForStarted()) {
            result = -1;
        } else {
            // The program waits for the compose window as for a dialog, but keeps painting
            // its own windows meanwhile; the user's input waits until the mail is done.
            QEventLoop loop;
            QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
            // A composer that has already ended sends no further finished signal, and the loop
            // would then never quit.
            if (process.state() != QProcess::NotRunning)
                loop.exec(QEventLoop::ExcludeUserInputEvents);
            // After a crash the exit code has no meaning, so 1 stands for the failure.
            result = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
        }
    }
    if (result != 0)
        MessageDialog(QStringLiteral("Error sending mail (%1).").arg(result), TMsgDlgType::mtError,
                      Btn(TMsgDlgBtn::mbOK), 0);
    return result;
}

QString MailToAddress(const QString& Subject, const QString& Body, const QString& Address)
{
    // Only "@" is kept in the address; "?" and "&" are encoded in each part, so a subject "A&B"
    // travels as "A%26B" and does not start a new field.
    return QStringLiteral("mailto:") + encoded(Address, "@") + QStringLiteral("?subject=") +
           encoded(withCrLf(Subject)) + QStringLiteral("&body=") + encoded(withCrLf(Body));
}

void OpenMailTo(const QString& Subject, const QString& Body, const QString& Address)
{
    // The text is already encoded, so it is parsed as such and not encoded again. An empty opener
    // makes the call do nothing.
    if (MailToOpener)
        MailToOpener(QUrl::fromEncoded(MailToAddress(Subject, Body, Address).toLatin1(), QUrl::StrictMode));
}
