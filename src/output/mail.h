#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QUrl;

// Hands a prepared mail to the desktop's mail composer (xdg-email) for the user to review
// and send. 0 when the composer accepted it; -1 when there is none; otherwise the
// composer's exit code. Every non-zero result is reported in an error box first.
int SendMapiMail(const QString& Subject, const QString& Body, const QString& RecipientAddress,
                 const QString& RecipientName);
// The same with files attached (an invoice as PDF); the files must outlive the call, as the
// mail program may read them after the composer returned.
int SendMapiMail(const QString& Subject, const QString& Body, const QString& RecipientAddress,
                 const QString& RecipientName, const QStringList& Attachments);

// Opens a "mailto:" address with subject and body in the default mail program.
void OpenMailTo(const QString& Subject, const QString& Body, const QString& Address);

// The address OpenMailTo opens. Subject and body are percent-encoded (line breaks as
// "%0D%0A"), so that neither can add recipients or header fields.
QString MailToAddress(const QString& Subject, const QString& Body, const QString& Address);

// The composer's arguments for a mail: subject, body, attachments and the recipient, if any.
QStringList MailComposerArguments(const QString& Subject, const QString& Body,
                                  const QString& RecipientAddress, const QString& RecipientName,
                                  const QStringList& Attachments = {});

// Where OpenMailTo's address goes; tests replace it. Default: the desktop's URL handler.
extern std::function<void(const QUrl&)> MailToOpener;
