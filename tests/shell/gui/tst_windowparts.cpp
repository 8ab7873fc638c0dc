// The pieces the record windows share: the record bar with its navigator taking the window's ways,
// the state text, the tab pages and the row layout that wraps its last item.

#include "platform/dataerror.h"
#include "platform/datasource.h"
#include "shell/controlbars.h"
#include "shell/tabpages.h"
#include "shell/wrappingrowlayout.h"
#include "testdatabase.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

// Builds the shared window pieces on bare QWidget hosts and compares their texts, data set states,
// widget order and geometry with what the windows rely on. Each test makes its own objects on the
// stack, so no state passes between tests and their order does not matter. The two navigator tests
// put a data set from a TestDatabase behind a TDataSource and click through BtnClick: one gives
// the bar callbacks that only log, the other gives none and looks for the result in the database.
// The layout test sets geometry by hand, without showing its host.
class TstWindowParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stateText_data();
    void stateText();
    void navigatorTakesTheWindowsWays();
    void emptyWaysLeaveTheDataSetItsOwn();
    void recordBarInAToolBar();
    void tabPagesShowOnePage();
    void lastItemWrapsInANarrowRow();
};

// Qt Test pairs this with stateText by the _data suffix and runs that once per row. Column names
// and types have to match its QFETCH calls.
void TstWindowParts::stateText_data()
{
    QTest::addColumn<TDataSetState>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("browse") << TDataSetState::dsBrowse << QStringLiteral("Anzeigen");
    QTest::newRow("edit") << TDataSetState::dsEdit << QStringLiteral("Bearbeiten");
    QTest::newRow("insert names the record") << TDataSetState::dsInsert << QStringLiteral("Neuer Termin");
    QTest::newRow("closed") << TDataSetState::dsInactive << QStringLiteral("Geschlossen");
}

void TstWindowParts::stateText()
{
    QFETCH(TDataSetState, state);
    QFETCH(QString, text);
    // The same insert text is passed for every row, so the other rows also show that it is ignored
    // outside dsInsert.
    QCOMPARE(RecordStateText(state, QStringLiteral("Neuer Termin")), text);
}

void TstWindowParts::navigatorTakesTheWindowsWays()
{
    TestDatabase db;
    TDataSet personen;
    db.Setup(personen);
    TDataSource source(nullptr, &personen);
    personen.Open();
    QWidget window;
    QStringList calls;
    // Captured by reference and read at click time, so flipping it later changes the answer
    // without building the bar again.
    bool refuseInsert = true;
    TRecordBarSetup setup;
    setup.Name = QStringLiteral("Personen");
    setup.Source = &source;
    setup.Post = [&] { calls << QStringLiteral("post"); };
    setup.Delete = [&] { calls << QStringLiteral("delete"); };
    setup.Cancel = [&] { calls << QStringLiteral("cancel"); };
    setup.Before = [&](TNavigateBtn button) {
        if (button == TNavigateBtn::nbInsert && refuseInsert)
            Yeno::Abort();
    };
    // RecNo is read when the report arrives: "moved 2" after one step from the first row shows
    // that the data set had already moved.
    setup.Moved = [&] { calls << QStringLiteral("moved %1").arg(personen.RecNo()); };
    const TRecordBarParts bar = BuildRecordBar(&window, setup);
    QCOMPARE(bar.Navigator->objectName(), QStringLiteral("nvPersonen"));
    QVERIFY(!bar.Navigator->ConfirmDelete);
    QCOMPARE(bar.Navigator->VisibleButtons(), setup.Buttons);

    bar.Navigator->BtnClick(TNavigateBtn::nbNext);
    QCOMPARE(calls, QStringList{QStringLiteral("moved 2")});
    calls.clear();
    // The window's ways instead of the data set's: the edit stays pending, the row stays.
    personen.Edit();
    personen.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Berta"));
    // The callbacks only log. Had the navigator also called the data set, the first click would
    // have ended the edit and the state check below would fail.
    for (TNavigateBtn button : {TNavigateBtn::nbPost, TNavigateBtn::nbCancel, TNavigateBtn::nbDelete})
        bar.Navigator->BtnClick(button);
    QCOMPARE(calls,
             (QStringList{QStringLiteral("post"), QStringLiteral("cancel"), QStringLiteral("delete")}));
    QCOMPARE(personen.State(), TDataSetState::dsEdit);
    // Drops the edit that is still pending; the three rows counted next show that the delete click
    // removed nothing.
    personen.Cancel();
    QCOMPARE(personen.RecordCount(), 3);
    // What the window refuses does not happen; what it lets pass does, without a move report.
    calls.clear();
    bar.Navigator->BtnClick(TNavigateBtn::nbInsert);
    QCOMPARE(personen.State(), TDataSetState::dsBrowse);
    refuseInsert = false;
    bar.Navigator->BtnClick(TNavigateBtn::nbInsert);
    QCOMPARE(personen.State(), TDataSetState::dsInsert);
    QCOMPARE(calls, QStringList());
    personen.Cancel();
}

void TstWindowParts::emptyWaysLeaveTheDataSetItsOwn()
{
    TestDatabase db;
    TDataSet personen;
    db.Setup(personen);
    // Names the table and key column for writing back, which this test needs because its post
    // really reaches the database.
    personen.SetUpdateTable(QStringLiteral("Personen"), QStringLiteral("ID"));
    TDataSource source(nullptr, &personen);
    personen.Open();
    QWidget window;
    TRecordBarSetup setup;
    setup.Source = &source;
    const TRecordBarParts bar = BuildRecordBar(&window, setup);
    personen.Edit();
    personen.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Anja"));
    bar.Navigator->BtnClick(TNavigateBtn::nbPost);
    QCOMPARE(personen.State(), TDataSetState::dsBrowse);
    // Read through a query of its own, not from the data set, so the new name must be in the table
    // and not just in the edit buffer.
    QCOMPARE(db.Scalar(QStringLiteral("SELECT Name FROM Personen WHERE ID=1")).toString(),
             QStringLiteral("Anja"));
}

void TstWindowParts::recordBarInAToolBar()
{
    QWidget window;
    const TToolBarParts tools = BuildToolBar(&window, QStringLiteral("Termine"), QStringLiteral("Termine"),
                                             {{TToolBarEntry::tkButton, QStringLiteral("tbtnDrucken")}});
    // No Source is set: the parts are built and placed without a data set.
    TRecordBarSetup setup;
    setup.CounterTip = QStringLiteral("Anzahl Termine");
    const TRecordBarParts bar = BuildRecordBar(tools, setup);
    // After the tool bar's own button, in their order; the status text takes the room left.
    QList<QWidget*> order;
    // Every action adds an entry, so an additional one, such as a separator, would fail the
    // comparison too.
    for (QAction* action : tools.Bar->actions())
        order.append(tools.Bar->widgetForAction(action));
    QCOMPARE(order, (QList<QWidget*>{tools.Buttons.first(), bar.Counter, bar.Status, bar.Navigator}));
    QCOMPARE(bar.Counter->objectName(), QStringLiteral("lblAnzahl"));
    QCOMPARE(bar.Counter->toolTip(), QStringLiteral("Anzahl Termine"));
    QCOMPARE(bar.Status->objectName(), QStringLiteral("lblStatus"));
    QCOMPARE(bar.Status->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

void TstWindowParts::tabPagesShowOnePage()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    TTabPages pages(&window, QStringLiteral("pnlSeiten"));
    QList<int> activated;
    // Connected before any page or tab exists, so a report made while building would show up in
    // the lists compared below.
    pages.OnActivated = [&](int tab) { activated.append(tab); };
    QWidget* first = pages.NewPage(QStringLiteral("pnlEins"));
    QVERIFY(first->layout());
    // Made without a layout or parent, unlike a page from NewPage; Page(1) must give back this
    // very widget.
    auto* second = new QWidget;
    pages.AddPage(second);
    pages.NewPage(QStringLiteral("pnlDrei"));
    // The tab set follows the pages, in the focus chain too.
    QVERIFY(!pages.Tabs());
    QTabBar* tabs = pages.AddTabs(QStringLiteral("tabsSeiten"), QStringLiteral("|Register"),
                                  {QStringLiteral("Eins"), QStringLiteral("Zwei"), QStringLiteral("Drei")});
    layout->addWidget(pages.Stack(), 1);
    layout->addWidget(tabs);
    window.show();
    // isVisible is true only when all parents are shown, so the page checks need the window up
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(tabs->objectName(), QStringLiteral("tabsSeiten"));
    QCOMPARE(tabs->shape(), QTabBar::RoundedSouth);
    QCOMPARE(pages.Count(), 3);
    QCOMPARE(pages.Page(1), second);

    // By code and by the tab set alike: the page, the tab and one report each.
    pages.SetActive(2);
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(pages.Active(), 2);
    QVERIFY(pages.Page(2)->isVisible());
    QVERIFY(!first->isVisible());
    tabs->setCurrentIndex(1);
    QVERIFY(second->isVisible());
    // If SetActive and the tab bar's change signal both reported, this would read 2, 2, 1, 1.
    QCOMPARE(activated, (QList<int>{2, 1}));
    // The current page again: shown as it is, reported again for what the window loads.
    pages.SetActive(1);
    QCOMPARE(activated, (QList<int>{2, 1, 1}));
}

void TstWindowParts::lastItemWrapsInANarrowRow()
{
    QWidget host;
    auto* row = new TWrappingRowLayout(&host, 90);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* counter = new QLabel(QStringLiteral("12"));
    auto* status = new QLabel(QStringLiteral("Anzeigen"));
    auto* last = new QPushButton(QStringLiteral("Navigator mit Knöpfen"));
    row->addWidget(counter);
    row->addWidget(status);
    row->addWidget(last);
    row->SetStretchItem(status);
    const int oneRow = row->sizeHint().width();
    // The stretching item counts with the given 90 instead of its own hint, plus two gaps of 2.
    // With hints of 14 and 150 that makes 14 + 90 + 150 + 4 = 258.
    QCOMPARE(oneRow, counter->sizeHint().width() + 90 + last->sizeHint().width() + 4);

    // Wide: one row, the stretching item takes what the others leave.
    host.resize(oneRow + 50, row->heightForWidth(oneRow + 50));
    // The host is never shown, so the layout is run by hand, after the resize that host.rect()
    // depends on.
    row->setGeometry(host.rect());
    QCOMPARE(last->y(), counter->y());
    QCOMPARE(status->width(), 90 + 50);
    // Narrow: the last item takes a row of its own below.
    const int narrow = oneRow - 10;
    QVERIFY(row->heightForWidth(narrow) > row->heightForWidth(oneRow));
    host.resize(narrow, row->heightForWidth(narrow));
    row->setGeometry(host.rect());
    QVERIFY(last->y() > counter->y() + counter->height() - 1);
    // Only the counter and one gap share the row now: with the widths above, 248 - 14 - 2 = 232,
    // more than the 140 of the wide case.
    QCOMPARE(status->width(), narrow - counter->sizeHint().width() - 2);
}

QTEST_MAIN(TstWindowParts)
#include "tst_windowparts.moc"
