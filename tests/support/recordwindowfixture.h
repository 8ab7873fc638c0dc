#pragma once

// What the tests of the consultation and treatment windows start from: the TCM window fixture
// with the three catalogs, message boxes answered as FAnswer says (their texts collected in
// FMessages), the practice file reset before each test and the windows the test opened dropped
// after it. The helpers read and write the practice file directly, beside the windows.

#include "data/sharedqueries.h"
#include "messageanswers.h"
#include "output/messagedialog.h"
#include "patients/informationenvorlage.h"
#include "platform/clock.h"
#include "platform/dataset.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcmwindowfixture.h"

#include <QApplication>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace RecordWindowHelpers {

inline QSqlDatabase practice()
{
    return TADODatenModule::Instance()->ADOCYenoDaten().Database();
}

inline void run(const QStringList& statements)
{
    QSqlQuery q(practice());
    for (const QString& s : statements)
        if (!q.exec(s))
            qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
}

inline QVariant scalar(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(practice());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec() && q.next() ? q.value(0) : QVariant();
}

inline QList<int> column(const QString& sql)
{
    QSqlQuery q(practice());
    QList<int> result;
    if (q.exec(sql))
        while (q.next())
            result.append(q.value(0).toInt());
    return result;
}

inline int count(const QString& table)
{
    return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

// Types into a memo as the user would: it takes the focus first.
inline void type(QPlainTextEdit* memo, const QString& text)
{
    memo->setFocus();
    QApplication::processEvents();
    memo->selectAll();
    if (text.isEmpty())
        QTest::keyClick(memo, Qt::Key_Delete);
    else
        memo->insertPlainText(text);
}

} // namespace RecordWindowHelpers

template <class TWindow> class RecordWindowFixture : public TcmWindowFixture {
protected:
    // For initTestCase; false when the practice does not connect.
    bool StartRecordWindows()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Yeno::InstallSchemaColumnInfo();
        if (!StartTcmWindows(true))
            return false;
        AnswerMessageBoxes(FMessages, FAnswer);
        return true;
    }

    // For cleanupTestCase.
    void StopRecordWindows()
    {
        TMessageForm::Interceptor = nullptr;
        FKatalog.reset();
        FImages.reset();
        FModule.reset();
    }

    // For init: the clock at a fixed morning, nothing asked yet, the practice file as the
    // statements leave it.
    void ResetRecordWindows(const QStringList& statements)
    {
        Yeno::Clock::Set(QDateTime(QDate(2026, 6, 15), QTime(10, 8)));
        FMessages.clear();
        FErrors.clear();
        FAnswer = TMsgDlgBtn::mbOK;
        RecordWindowHelpers::run(statements);
    }

    // For cleanup: the windows go without saving; the test then checks FErrors.
    void CloseRecordWindows()
    {
        for (const QPointer<TWindow>& w : std::as_const(FWindows))
            if (w) {
                w->Records()->Cancel();
                w->Headings()->Cancel();
                delete w.data();
            }
        FWindows.clear();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TYenoForm::ModalInterceptor = nullptr;
    }

    // A window of the size shown, active with the focus on the description where the user
    // starts, on the patient and the appointment (the window's appointment key).
    TWindow* OpenRecordWindow(QSize size, int patient, quintptr appointmentKey, int termin)
    {
        auto* w = CreateForm<TWindow>();
        FWindows.append(w);
        w->resize(size);
        w->show();
        QApplication::setActiveWindow(w);
        (void)QTest::qWaitForWindowActive(w);
        w->DescriptionBox()->setFocus();
        QApplication::processEvents();
        Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), patient);
        Yeno::SendMessage(w, WM_FORMCOMMAND, FormCommand(appointmentKey, fcShowRecord), termin);
        return w;
    }

    void answer(TMsgDlgBtn button) { FAnswer = button; }

    QStringList FMessages;
    TMsgDlgBtn FAnswer = TMsgDlgBtn::mbOK;
    QList<QPointer<TWindow>> FWindows;
};
