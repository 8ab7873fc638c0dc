/*
 * Exercises the two-tree selector through its buttons, drops, keyboard and layout, and checks what
 * it reports. Tests that need trees build their own fixture, which wires two trees into the
 * selector and logs each OnMove call in Moves. The selector only announces a move; the fixture's
 * handler is what deletes excluded nodes, and included ones stay in the source. Expected texts and
 * counts therefore follow from the starting contents A, B, C and X, Y.
 */
#include "platform/components.h"
#include "tcm/selector.h"

#include <QTest>
#include <QTreeWidget>

namespace {

struct TMove {
    QString Text;
    TSelectionEvts Event;
};

// Two small trees bound to a selector that records each move.
struct TSelectorFixture {
    // Must stay the first member: the widgets below take it as parent while they are initialised,
    // and it deletes them at the end.
    QWidget Window;
    QTreeWidget* Source = new QTreeWidget(&Window);
    QTreeWidget* Destination = new QTreeWidget(&Window);
    TTreeViewSelector* Selector = new TTreeViewSelector(&Window);
    QList<TMove> Moves;

    TSelectorFixture()
    {
        for (const char* text : {"A", "B", "C"})
            new QTreeWidgetItem(Source, QStringList(QString::fromLatin1(text)));
        for (const char* text : {"X", "Y"})
            new QTreeWidgetItem(Destination, QStringList(QString::fromLatin1(text)));
        Selector->SetSourceTreeView(Source);
        Selector->SetDestinationTreeView(Destination);
        // The handler captures this, so a fixture must not be copied or moved. The text is read
        // before the delete, since item is dangling afterwards.
        Selector->OnMove = [this](TTreeViewSelector&, QTreeWidgetItem* item, TSelectionEvts event) {
            Moves.append({item->text(0), event});
            // Excluding takes the node out, as the catalog dialog does.
            if (event == TSelectionEvts::nExclude || event == TSelectionEvts::nExcludeAll)
                delete item;
        };
    }

    bool Enabled(TSelectionBtn button) const { return Selector->Button(button)->isEnabled(); }
};

} // namespace

class TstSelector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A language entry: the first line of the hint is the selector's, the others its buttons'.
    void localizedHints()
    {
        TSelector selector;
        TLocalizable& localizable = selector;
        localizable.ApplyLocalizedTexts(
            QStringLiteral("ignored"),
            QStringLiteral("Select|Moves entries\nTake\nTake all\nDrop\nDrop all"));
        QCOMPARE(Yeno::Hint(&selector), QStringLiteral("Select|Moves entries"));
        QCOMPARE(selector.Hints(), (QStringList{"Take", "Take all", "Drop", "Drop all"}));
        // The lines follow the button order, so the third line after the hint belongs to
        // nbExclude.
        QCOMPARE(selector.Button(TSelectionBtn::nbExclude)->toolTip(), QStringLiteral("Drop"));
        // Without further lines the buttons keep theirs.
        localizable.ApplyLocalizedTexts(QString(), QStringLiteral("Auswahl"));
        QCOMPARE(selector.Hints().value(0), QStringLiteral("Take"));
    }

    void enablingFollowsTheTrees()
    {
        TSelectorFixture f;
        // Nothing selected: only the "all" buttons.
        QVERIFY(!f.Enabled(TSelectionBtn::nbInclude));
        QVERIFY(f.Enabled(TSelectionBtn::nbIncludeAll));
        QVERIFY(!f.Enabled(TSelectionBtn::nbExclude));
        QVERIFY(f.Enabled(TSelectionBtn::nbExcludeAll));

        f.Source->setCurrentItem(f.Source->topLevelItem(1));
        QVERIFY(f.Enabled(TSelectionBtn::nbInclude));
        f.Destination->setCurrentItem(f.Destination->topLevelItem(0));
        QVERIFY(f.Enabled(TSelectionBtn::nbExclude));

        // The destination already holds X and Y, so a limit of 1 is exceeded. That blocks both
        // include buttons even though B is still selected.
        f.Selector->SetMaxDestinationEntries(1);
        QVERIFY(!f.Enabled(TSelectionBtn::nbInclude));
        QVERIFY(!f.Enabled(TSelectionBtn::nbIncludeAll));
        QVERIFY(!f.Selector->AcceptsDrop(f.Destination, f.Source));
        // A refused drop returns false and must not reach OnMove, which the empty Moves list
        // confirms.
        QVERIFY(!f.Selector->DropOn(f.Destination, f.Source));
        QVERIFY(f.Moves.isEmpty());

        f.Selector->setEnabled(false);
        // Relies on the four buttons having the enum values 0 to 3.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!f.Enabled(TSelectionBtn(i)));
    }

    void destroyedTreeIsForgotten()
    {
        TSelectorFixture f;
        // Deleting a child also removes it from Window, so it is not deleted twice. f.Destination
        // dangles from here on and must not be used.
        delete f.Destination;
        QVERIFY(!f.Selector->DestinationTreeView());
        for (int i = 0; i < 4; ++i)
            QVERIFY(!f.Enabled(TSelectionBtn(i)));
        f.Selector->BtnClick(TSelectionBtn::nbExcludeAll); // no crash, nothing moved
        QVERIFY(f.Moves.isEmpty());
    }

    void buttonsMoveEntries()
    {
        TSelectorFixture f;
        QList<TSelectionBtn> clicks;
        // Counts clicks apart from moves: one "all" click gives one entry here but several in
        // Moves.
        f.Selector->OnSelClick = [&](TSelector&, TSelectionBtn button) { clicks.append(button); };
        f.Source->setCurrentItem(f.Source->topLevelItem(2));
        // A real mouse event on the button; the later steps call BtnClick directly. Both routes
        // have to reach OnSelClick, hence three clicks at the end.
        QTest::mouseClick(f.Selector->Button(TSelectionBtn::nbInclude), Qt::LeftButton);
        QCOMPARE(f.Moves.size(), 1);
        QCOMPARE(f.Moves[0].Text, QStringLiteral("C"));
        QCOMPARE(f.Moves[0].Event, TSelectionEvts::nInclude);

        f.Moves.clear();
        // C was included before but is still in the source, so all three entries are reported
        // again, in tree order.
        f.Selector->BtnClick(TSelectionBtn::nbIncludeAll);
        QCOMPARE(f.Moves.size(), 3);
        QCOMPARE(f.Moves[1].Text, QStringLiteral("B"));
        QCOMPARE(f.Moves[2].Event, TSelectionEvts::nIncludeAll);

        // Exclude all removes each node; the walk still reaches every one.
        f.Moves.clear();
        f.Selector->BtnClick(TSelectionBtn::nbExcludeAll);
        QCOMPARE(f.Moves.size(), 2);
        QCOMPARE(f.Moves[1].Text, QStringLiteral("Y"));
        // The handler deleted X and Y during the walk, and the emptied tree must in turn disable
        // the button.
        QCOMPARE(f.Destination->topLevelItemCount(), 0);
        QVERIFY(!f.Enabled(TSelectionBtn::nbExcludeAll));
        QCOMPARE(clicks.size(), 3);
        QCOMPARE(clicks.last(), TSelectionBtn::nbExcludeAll);
    }

    void dropsBetweenTheTrees()
    {
        TSelectorFixture f;
        f.Source->setCurrentItem(f.Source->topLevelItem(0));
        f.Destination->setCurrentItem(f.Destination->topLevelItem(1));
        // The first argument is the tree dropped on, the second the tree dragged from. A tree does
        // not take its own entries.
        QVERIFY(!f.Selector->AcceptsDrop(f.Destination, f.Destination));
        QVERIFY(!f.Selector->AcceptsDrop(f.Source, f.Source));
        QVERIFY(f.Selector->DropOn(f.Destination, f.Source));
        // The selected node of the dragged tree is what moves: Y leaves the destination and is
        // reported as an exclusion.
        QVERIFY(f.Selector->DropOn(f.Source, f.Destination));
        QCOMPARE(f.Moves.size(), 2);
        QCOMPARE(f.Moves[0].Text, QStringLiteral("A"));
        QCOMPARE(f.Moves[0].Event, TSelectionEvts::nInclude);
        QCOMPARE(f.Moves[1].Text, QStringLiteral("Y"));
        QCOMPARE(f.Moves[1].Event, TSelectionEvts::nExclude);
    }

    void keyboardFocusStaysWithinVisibleButtons_data()
    {
        QTest::addColumn<unsigned>("visible");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("focused");
        // Leaves out nbIncludeAll, so the rows using this mask have a gap between the first and
        // the next visible button.
        const unsigned dialog = SelectionBtn(TSelectionBtn::nbInclude) |
                                SelectionBtn(TSelectionBtn::nbExclude) |
                                SelectionBtn(TSelectionBtn::nbExcludeAll);
        QTest::newRow("up on the first") << dialog << QList<int>{Qt::Key_Up} << int(TSelectionBtn::nbInclude);
        QTest::newRow("down skips hidden")
            << dialog << QList<int>{Qt::Key_Down} << int(TSelectionBtn::nbExclude);
        // Two steps reach the last visible button; the third must stay there and not wrap round to
        // the first.
        QTest::newRow("down on the last") << dialog << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}
                                          << int(TSelectionBtn::nbExcludeAll);
        // With every button visible the focus goes include, include all, exclude, and back to
        // include all.
        QTest::newRow("back up") << AllSelectionBtns << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
                                 << int(TSelectionBtn::nbIncludeAll);
    }

    void keyboardFocusStaysWithinVisibleButtons()
    {
        QFETCH(unsigned, visible);
        QFETCH(QList<int>, keys);
        QFETCH(int, focused);
        TSelectorFixture f;
        // Set before any key is sent, because the arrows step through visible buttons only.
        f.Selector->SetVisibleButtons(visible);
        for (int key : keys)
            QTest::keyClick(f.Selector, Qt::Key(key));
        QCOMPARE(int(f.Selector->FocusedButton()), focused);
    }

    void spacePressesTheFocusedButtonWhenEnabled()
    {
        TSelectorFixture f;
        QTest::keyClick(f.Selector, Qt::Key_Space); // include: nothing selected, disabled
        QVERIFY(f.Moves.isEmpty());
        // Moves the focus to include all, which needs no selection, so the next Space reports A, B
        // and C.
        QTest::keyClick(f.Selector, Qt::Key_Down);
        QTest::keyClick(f.Selector, Qt::Key_Space);
        QCOMPARE(f.Moves.size(), 3);
    }

    void hidingTheFocusedButtonMovesTheFocus()
    {
        TSelectorFixture f;
        // Hides include, which has the focus at the start; the focus goes to the first button
        // still visible.
        f.Selector->SetVisibleButtons(SelectionBtn(TSelectionBtn::nbExclude) |
                                      SelectionBtn(TSelectionBtn::nbExcludeAll));
        QCOMPARE(f.Selector->FocusedButton(), TSelectionBtn::nbExclude);
    }

    void layoutCentresVisibleButtonsInSlots()
    {
        TSelectorFixture f;
        f.Selector->SetVisibleButtons(SelectionBtn(TSelectionBtn::nbInclude) |
                                      SelectionBtn(TSelectionBtn::nbExclude) |
                                      SelectionBtn(TSelectionBtn::nbExcludeAll));
        // A button is 20 high, so a slot of 34 leaves (34 - 20) / 2 = 7 above it: 0 + 7, 34 + 7,
        // 68 + 7. Across, (24 - 20) / 2 = 2.
        f.Selector->resize(24, 104);
        // Slots of 104 div 3 = 34: buttons at 2, 7, 41, 75.
        QCOMPARE(f.Selector->Button(TSelectionBtn::nbInclude)->pos(), QPoint(2, 7));
        QCOMPARE(f.Selector->Button(TSelectionBtn::nbExclude)->pos(), QPoint(2, 41));
        QCOMPARE(f.Selector->Button(TSelectionBtn::nbExcludeAll)->pos(), QPoint(2, 75));
        QVERIFY(f.Selector->Button(TSelectionBtn::nbIncludeAll)->isHidden());
        // Three visible buttons of 20 by 20 stacked without gaps; the hidden one adds no height.
        QCOMPARE(f.Selector->minimumSizeHint(), QSize(20, 60));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TstSelector)
#include "tst_selector.moc"
