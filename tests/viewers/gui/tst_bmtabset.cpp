/*
 * Checks that a TBMTabSet keeps its row of keyed tabs in step with a settings file, and that
 * switching or deleting the current tab is put to OnChange first. A test lets prepare point the
 * tab set at FFile where storage matters, installs callbacks, then drives it by calls or by mouse,
 * wheel and key events. What was stored is read back in storedValues through a separate
 * TStdRegistry, not through the widget. init removes the file before each test function, so no
 * test sees an earlier row.
 */
#include "foundation/stdregistry.h"
#include "viewers/bmtabset.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

class TstBMTabSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void storedRowMirrorsTheTabs();
    void loadingRestoresOrderAndDropsRefused();
    void refusedAndUnknownKeys();
    void deleteAsksTheChangeEvent();
    void clickGoesThroughTheChangeEvent();
    void wheelAndArrowKeysGoThroughTheChangeEvent();
    void noTabLooksChosenWithoutACurrentTab();
    void withoutRegistryKeyNothingIsStored();

private:
    QStringList stored() const;
    QMap<QString, int> storedValues() const;
    void prepare(TBMTabSet& tabs) const
    {
        tabs.RegistryKey = QStringLiteral("Patienten");
        tabs.SettingsFile = FFile;
    }

    QTemporaryDir FDir;
    QString FFile;
};

void TstBMTabSet::init()
{
    FFile = FDir.filePath(QStringLiteral("y.ini"));
    QFile::remove(FFile);
}

QMap<QString, int> TstBMTabSet::storedValues() const
{
    TStdRegistry reg(FFile);
    QMap<QString, int> values;
    // A key that cannot be opened reads as an empty map, so "nothing stored" can be tested whether
    // or not the key exists.
    if (!reg.OpenKey(QStringLiteral("Patienten"), false))
        return values;
    QStringList names;
    reg.GetValueNames(names);
    // A value that does not read as an integer comes back as -99; as no test expects that number,
    // it shows up as a failed comparison.
    for (const QString& name : names)
        values.insert(name, reg.ReadIntegerDef(name, -99));
    return values;
}

void TstBMTabSet::storedRowMirrorsTheTabs()
{
    TBMTabSet tabs;
    prepare(tabs);
    tabs.OnGetTab = [](QObject*, int key, QString& text, bool&) {
        text = QStringLiteral("Patient %1").arg(key);
    };
    QCOMPARE(tabs.AddKey(12), 0);
    QCOMPARE(tabs.AddKey(5), 1);
    QCOMPARE(tabs.AddKey(40), 2);
    QCOMPARE(tabs.TabIndex(), -1); // adding does not select
    QCOMPARE(tabs.Text(1), QStringLiteral("Patient 5"));
    // Value names count from 1 while tab indices count from 0, so the key at index 1 is stored
    // under "2".
    QCOMPARE(storedValues(), (QMap<QString, int>{{"1", 12}, {"2", 5}, {"3", 40}}));
    // DeleteKey takes the key, not the index: 12 is the tab at index 0, and 5 and 40 move down by
    // one.
    tabs.DeleteKey(12);
    // Renumbered, and the value "3" left from the longer row is gone.
    QCOMPARE(storedValues(), (QMap<QString, int>{{"1", 5}, {"2", 40}}));
    QCOMPARE(tabs.Index(40), 1);
    QCOMPARE(tabs.Key(1), 40);
    QCOMPARE(tabs.Key(2), -1);
    QCOMPARE(tabs.Key(-1), -1);
    QCOMPARE(tabs.Text(5), QString());
    tabs.SetText(5, QStringLiteral("x")); // outside: nothing
    tabs.SetText(0, QStringLiteral("Müller, Anna"));
    QCOMPARE(tabs.Text(0), QStringLiteral("Müller, Anna"));
}

void TstBMTabSet::loadingRestoresOrderAndDropsRefused()
{
    {
        TStdRegistry reg(FFile);
        reg.OpenKey(QStringLiteral("Patienten"), true);
        reg.WriteString(QStringLiteral("1"), QStringLiteral("30"));
        // Not a number: the tab is expected to stay in the row with key -1 rather than be dropped.
        reg.WriteString(QStringLiteral("2"), QStringLiteral("kein"));
        reg.WriteString(QStringLiteral("3"), QStringLiteral("7"));
        reg.WriteString(QStringLiteral("4"), QStringLiteral("99"));
    }
    TBMTabSet tabs;
    prepare(tabs);
    QList<int> changes;
    tabs.OnChange = [&changes](QObject*, int newTab, bool&) { changes << newTab; };
    // Refuses key 99, so four stored values give three tabs. The text is left untouched, which is
    // why the tab at index 1 shows its key, "-1".
    tabs.OnGetTab = [](QObject*, int key, QString&, bool& cancel) { cancel = key == 99; };
    tabs.SetTabs();
    QCOMPARE(tabs.count(), 3);
    QCOMPARE((QList<int>{tabs.Key(0), tabs.Key(1), tabs.Key(2)}), (QList<int>{30, -1, 7}));
    QCOMPARE(tabs.Text(1), QStringLiteral("-1"));
    QCOMPARE(tabs.TabIndex(), 0);
    // Loading selects the first tab and asks once, not once for each tab added.
    QCOMPARE(changes, QList<int>{0});
}

void TstBMTabSet::refusedAndUnknownKeys()
{
    TBMTabSet tabs;
    prepare(tabs);
    // A refused key makes AddKey return -1 instead of an index, and leaves neither a tab nor a
    // stored value.
    tabs.OnGetTab = [](QObject*, int key, QString&, bool& cancel) { cancel = key < 0; };
    QCOMPARE(tabs.AddKey(-5), -1);
    QCOMPARE(tabs.count(), 0);
    QVERIFY(storedValues().isEmpty());
    tabs.DeleteKey(3); // no such tab: nothing happens
    QCOMPARE(tabs.AddKey(3), 0);
    QCOMPARE(tabs.Text(0), QStringLiteral("3"));
    QCOMPARE(tabs.Index(4), -1);
}

void TstBMTabSet::deleteAsksTheChangeEvent()
{
    TBMTabSet tabs;
    prepare(tabs);
    tabs.AddKey(1);
    tabs.AddKey(2);
    // Selected before OnChange is installed, so this step does not appear in asked.
    tabs.SetTabIndex(1);
    bool allow = false;
    QList<int> asked;
    tabs.OnChange = [&](QObject*, int newTab, bool& allowChange) {
        asked << newTab;
        allowChange = allow;
    };
    // Deleting the current tab asks with -1, the index after the deletion. While the handler
    // refuses, both the tab and the selection stay.
    tabs.DeleteKey(2);
    QCOMPARE(tabs.count(), 2);
    QCOMPARE(tabs.TabIndex(), 1);
    allow = true;
    tabs.DeleteKey(2);
    QCOMPARE(asked, (QList<int>{-1, -1}));
    QCOMPARE(tabs.count(), 1);
    QCOMPARE(tabs.TabIndex(), -1);
    QCOMPARE(storedValues(), (QMap<QString, int>{{"1", 1}}));
}

void TstBMTabSet::clickGoesThroughTheChangeEvent()
{
    TBMTabSet tabs;
    tabs.AddKey(1);
    tabs.AddKey(2);
    tabs.resize(300, 30);
    tabs.show();
    bool allow = false;
    tabs.OnChange = [&allow](QObject*, int, bool& allowChange) { allowChange = allow; };
    // The refused click must leave TabIndex at -1; the same click goes through once allow is true.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(1).center());
    QCOMPARE(tabs.TabIndex(), -1);
    allow = true;
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(1).center());
    QCOMPARE(tabs.TabIndex(), 1);
    QCOMPARE(tabs.currentIndex(), 1);
}

void TstBMTabSet::wheelAndArrowKeysGoThroughTheChangeEvent()
{
    TBMTabSet tabs;
    for (int key : {1, 2, 3})
        tabs.AddKey(key);
    tabs.resize(300, 30);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    tabs.SetTabIndex(0);
    bool allow = false;
    QList<int> asked;
    tabs.OnChange = [&](QObject*, int newTab, bool& allowChange) {
        asked << newTab;
        allowChange = allow;
    };
    QTest::keyClick(&tabs, Qt::Key_Right);
    QCOMPARE(asked, QList<int>{1});
    QCOMPARE(tabs.TabIndex(), 0);
    QCOMPARE(tabs.currentIndex(), 0);

    allow = true;
    QTest::keyClick(&tabs, Qt::Key_Right);
    QCOMPARE(tabs.TabIndex(), 1);
    QCOMPARE(tabs.currentIndex(), 1);

    // A delta of 120 is one wheel notch: negative moves to the next tab, positive to the previous
    // one.
    const auto wheel = [&tabs](int delta) {
        const QPointF at = tabs.rect().center();
        QWheelEvent event(at, tabs.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&tabs, &event);
    };
    wheel(-120);
    // The calls so far: the refused Right, the accepted Right, and the wheel step to index 2.
    QCOMPARE(asked, (QList<int>{1, 1, 2}));
    QCOMPARE(tabs.TabIndex(), 2);
    allow = false;
    wheel(120);
    QCOMPARE(asked.last(), 1);
    QCOMPARE(tabs.TabIndex(), 2);
    QCOMPARE(tabs.currentIndex(), 2);
}

// Qt's tab bar keeps a tab selected once it has tabs; while TabIndex is -1 it must not show.
void TstBMTabSet::noTabLooksChosenWithoutACurrentTab()
{
    TBMTabSet tabs;
    for (int key : {1, 2, 3, 4})
        tabs.AddKey(key);
    tabs.resize(400, 30);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    const auto third = [&tabs] { return tabs.grab(tabs.tabRect(2)).toImage(); };
    tabs.SetTabIndex(2);
    const QImage chosen = third();
    // Deleting another bookmark leaves no current tab; Qt still holds the third as its own.
    tabs.DeleteKey(4);
    QCOMPARE(tabs.TabIndex(), -1);
    QCOMPARE(tabs.currentIndex(), 2);
    const QImage none = third();
    tabs.SetTabIndex(0);
    const QImage unchosen = third();
    // Guards the next comparison: if a chosen and an unchosen tab looked alike, that one would
    // pass whatever was painted.
    QVERIFY(chosen != unchosen);
    QCOMPARE(none, unchosen);
}

void TstBMTabSet::withoutRegistryKeyNothingIsStored()
{
    {
        TStdRegistry reg(FFile);
        reg.OpenKey(QStringLiteral("Patienten"), true);
        reg.WriteInteger(QStringLiteral("1"), 4);
    }
    TBMTabSet tabs;
    // With SettingsFile but no RegistryKey the tab set neither loads the stored 4 nor writes the
    // 8, though AddKey still adds its tab in memory.
    tabs.SettingsFile = FFile;
    tabs.SetTabs();
    QCOMPARE(tabs.count(), 0);
    QCOMPARE(tabs.AddKey(8), 0);
    QCOMPARE(storedValues(), (QMap<QString, int>{{"1", 4}}));
}

QTEST_MAIN(TstBMTabSet)
#include "tst_bmtabset.moc"
