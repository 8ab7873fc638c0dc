/*
 * Checks that a failure thrown out of a button's click handler ends up in the error box and leaves
 * the program running. Each data row names a kind of failure and the messages it must show. init()
 * points the error box at FShown and cleanup() takes it off again, because the function holds a
 * pointer to the test object.
 */
#include "platform/dataerror.h"
#include "platformwidgets/yenoapplication.h"

#include <QPushButton>
#include <QTest>
#include <functional>
#include <stdexcept>

// Runs under the program's own application object, as the program does.
class TstYenoApplication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FShown.clear();
        Yeno::SetErrorBox([this](const QString& message) { FShown << message; });
    }
    void cleanup() { Yeno::SetErrorBox({}); }
    void failedActionIsShownAndTheProgramGoesOn_data();
    void failedActionIsShownAndTheProgramGoesOn();

private:
    QStringList FShown;
};

void TstYenoApplication::failedActionIsShownAndTheProgramGoesOn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("database error") << 0 << QStringList{"Die Datei ist schreibgeschützt."};
    QTest::newRow("other error") << 1 << QStringList{"kaputt"};
    QTest::newRow("abort") << 2 << QStringList{};
}

void TstYenoApplication::failedActionIsShownAndTheProgramGoesOn()
{
    QFETCH(int, kind);
    // A button whose action fails the way a database or file error does.
    QPushButton button(QStringLiteral("Speichern"));
    std::function<void()> failure = [kind] {
        if (kind == 0)
            throw EDataSetError(QStringLiteral("Die Datei ist schreibgeschützt."));
        if (kind == 1)
            throw std::runtime_error("kaputt");
        Yeno::Abort();
    };
    int done = 0;
    // The slot refers to failure by reference, so the later assignment changes what the same
    // connection runs. done is raised after failure() returns; a count of 0 proves that the
    // exception left the slot.
    connect(&button, &QPushButton::clicked, this, [&failure, &done] {
        failure();
        ++done;
    });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QTEST(FShown, "shown");
    QCOMPARE(done, 0);
    // The next action runs as usual.
    failure = [] {};
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(done, 1);
}

int main(int argc, char** argv)
{
    // QTEST_MAIN would create a plain QApplication, so main builds this one itself, before the
    // test object and the first widget.
    TYenoApplication app(argc, argv);
    TstYenoApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_yenoapplication.moc"
