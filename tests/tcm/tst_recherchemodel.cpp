/*
 * Drives the research grid through small sets of points and compares the outcome as readable
 * strings. Terms are the rows, and the cells of a column say whether a term is left out ("0"),
 * required ("1") or negated ("2"). A point that meets a column scores the number of terms linked
 * there, and scores add up across columns. Rows and link columns count from 1, and the last column
 * is an empty placeholder. The closing tests cover the order of results and the reading of a
 * term's points from a database.
 */
#include "tcm/recherchemodel.h"
#include "testdatabase.h"

#include <QTest>

namespace {

// The result of Include is not looked at, so an ID outside 1 to 448 would be missing from the set
// without notice.
TBitBlockArray setOf(std::initializer_list<int> ids)
{
    TBitBlockArray set;
    for (int id : ids)
        set.Include(id);
    return set;
}

// Keeps the order in which ForEach visits the set; the expected lists in the tests are ascending.
QList<int> pointsOf(const TBitBlockArray& set)
{
    QList<int> out;
    set.ForEach([&out](int id) { out.append(id); });
    return out;
}

TRechercheGrid::TRow term(int id, std::initializer_list<int> points)
{
    return {id, QStringLiteral("Begriff %1").arg(id), setOf(points), 0};
}

// The scored points as "point:score".
QStringList scored(const std::array<int, TBitBlockArray::BitCount + 1>& scores)
{
    QStringList out;
    // The array has one entry more than there are points, so a point's ID is its index and entry 0
    // is passed over. Points with score 0 are left out of the text.
    for (size_t p = 1; p < scores.size(); ++p)
        if (scores[p] > 0)
            out << QStringLiteral("%1:%2").arg(p).arg(scores[p]);
    return out;
}

} // namespace

// Each test builds its own grid or set, so the tests share no state and may run alone.
class TstRechercheModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bitBlocks();
    void oneTermStartsTheResearch();
    void columnsIntersectTheirTerms();
    void unionScoresByNumberOfTerms();
    void intersectionPutsAllInOneColumn();
    void clickingBackToZeroRemovesTheColumn();
    void moveColumn_data();
    void moveColumn();
    void resultOrder_data();
    void resultOrder();
    void termPointsBindTheTermAndCountWhatIsLeftOut();
};

void TstRechercheModel::bitBlocks()
{
    TBitBlockArray set;
    QVERIFY(set.IsEmpty());
    // Only 1 to 448 can be held.
    QVERIFY(!set.Include(0));
    QVERIFY(!set.Include(449));
    QVERIFY(!set.Include(-5));
    // 1 and 448 are the ends of the range, and 32 and 33 lie on either side of a multiple of 32,
    // where a set kept in blocks is most easily off by one.
    for (int id : {1, 32, 33, 448})
        QVERIFY(set.Include(id));
    QCOMPARE(pointsOf(set), (QList<int>{1, 32, 33, 448}));
    QVERIFY(!set.Contains(449) && !set.Contains(2));
    const TBitBlockArray rest = set.Complement();
    // Four of the 448 possible points are held, which leaves 448 - 4 = 444.
    QCOMPARE(rest.Count(), 444);
    QVERIFY(!rest.Contains(32) && rest.Contains(31) && rest.Contains(447));
    TBitBlockArray both = setOf({1, 2, 3});
    both &= setOf({2, 3, 4});
    QCOMPARE(pointsOf(both), (QList<int>{2, 3}));
    both |= setOf({448});
    QCOMPARE(pointsOf(both), (QList<int>{2, 3, 448}));
}

void TstRechercheModel::oneTermStartsTheResearch()
{
    // As opening the research from a term: one row, a link column with "1" and the placeholder.
    TRechercheGrid grid;
    grid.AddRow(term(10, {5, 7}));
    // A new grid already has its placeholder. Appending turns the count to 2, with column 1 free
    // for links and column 2 as the new placeholder.
    grid.AppendColumn();
    grid.SetCell(1, 1, '1');
    QCOMPARE(grid.ColumnCount(), 2);
    QVERIFY(grid.ColumnEmpty(2));
    QCOMPARE(scored(grid.Evaluate()), (QStringList{"5:1", "7:1"}));
    QCOMPARE(grid.Column(1).Count, 1);
    QCOMPARE(grid.Column(2).Count, 0);
}

void TstRechercheModel::columnsIntersectTheirTerms()
{
    TRechercheGrid grid;
    grid.AddRow(term(1, {1, 2, 3}));
    grid.AddRow(term(2, {2, 3, 4}));
    grid.AppendColumn();
    grid.SetCell(1, 1, '1');
    grid.SetCell(1, 2, '1');
    QCOMPARE(scored(grid.Evaluate()), (QStringList{"2:2", "3:2"}));
    // "2": the points of A that B does not have.
    grid.SetCell(1, 2, '2');
    // A holds 1, 2, 3 and B holds 2, 3, 4, so only 1 is in A and not in B. It scores 2 because the
    // negated term counts as a condition met.
    QCOMPARE(scored(grid.Evaluate()), (QStringList{"1:2"}));
}

void TstRechercheModel::unionScoresByNumberOfTerms()
{
    TRechercheGrid grid;
    grid.AddRow(term(1, {1, 2, 3}));
    grid.AddRow(term(2, {2, 3}));
    grid.AddRow(term(3, {3}));
    grid.AppendColumn();
    grid.AppendColumn();
    grid.AppendColumn();
    grid.AppendColumn(); // more columns than terms: the surplus goes
    grid.PrepareUnion();
    // Four appended columns and the first placeholder make five; the union of three terms needs
    // three and a placeholder.
    QCOMPARE(grid.ColumnCount(), 4);
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(grid.Cell(c, r), c == r ? '1' : '0');
    // Each column holds one term and gives 1, so a point's score is the number of terms that have
    // it: 3 is in all three sets, 1 only in the first.
    QCOMPARE(scored(grid.Evaluate()), (QStringList{"1:1", "2:2", "3:3"}));
}

void TstRechercheModel::intersectionPutsAllInOneColumn()
{
    TRechercheGrid grid;
    grid.AddRow(term(1, {1, 2}));
    grid.AddRow(term(2, {2}));
    QCOMPARE(grid.ColumnCount(), 1);
    grid.PrepareIntersection();
    QCOMPARE(grid.ColumnCount(), 2);
    QVERIFY(grid.ColumnEmpty(2));
    // The union spreads the terms over two columns first, so the second intersection has to gather
    // them and drop the column left over.
    grid.PrepareUnion();
    grid.PrepareIntersection();
    QCOMPARE(grid.ColumnCount(), 2);
    QCOMPARE(grid.Cell(1, 1), '1');
    QCOMPARE(grid.Cell(1, 2), '1');
    QCOMPARE(scored(grid.Evaluate()), (QStringList{"2:2"}));
}

void TstRechercheModel::clickingBackToZeroRemovesTheColumn()
{
    TRechercheGrid grid;
    grid.AddRow(term(1, {1}));
    grid.AddRow(term(2, {2}));
    // A click into the placeholder makes it a link column and adds a new placeholder.
    grid.Click(1, 2);
    QCOMPARE(grid.ColumnCount(), 2);
    QCOMPARE(grid.Cell(1, 2), '1');
    grid.Click(2, 1);
    QCOMPARE(grid.ColumnCount(), 3);
    // A link cell runs through "0", "1", "2" and back to "0" with successive clicks.
    grid.Click(1, 2);
    QCOMPARE(grid.Cell(1, 2), '2');
    grid.Click(1, 2);
    // Its only term went back to "0": the column went, the other moved up.
    QCOMPARE(grid.ColumnCount(), 2);
    QCOMPARE(grid.Cell(1, 1), '1');
    QVERIFY(grid.ColumnEmpty(2));
    // Outside the body nothing changes.
    grid.Click(0, 1);
    grid.Click(1, 0);
    grid.Click(5, 1);
    QCOMPARE(grid.ColumnCount(), 2);
}

// Three terms, each column as its cells from row 1 down; column 1 also negates term 2.
void TstRechercheModel::moveColumn_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<int>>("counts");
    // Each string is a column read downwards: "120" requires term 1, negates term 2 and ignores
    // term 3. The counts are the linked terms per column, so "120" has 2 and the placeholder 0.
    const QStringList before{"120", "010", "001", "000"};
    // The column is taken out and put in at the target place, so moving 1 to 3 shifts columns 2
    // and 3 one place to the left; it is not a swap.
    QTest::newRow("to the right") << 1 << 3 << true << QStringList{"010", "001", "120", "000"}
                                  << QList<int>{1, 1, 2, 0};
    QTest::newRow("to the left") << 3 << 1 << true << QStringList{"001", "120", "010", "000"}
                                 << QList<int>{1, 2, 1, 0};
    QTest::newRow("neighbours") << 2 << 1 << true << QStringList{"010", "120", "001", "000"}
                                << QList<int>{1, 2, 1, 0};
    QTest::newRow("onto itself") << 2 << 2 << true << before << QList<int>{2, 1, 1, 0};
    QTest::newRow("past the placeholder") << 1 << 4 << false << before << QList<int>{2, 1, 1, 0};
    QTest::newRow("the placeholder") << 4 << 1 << false << before << QList<int>{2, 1, 1, 0};
    QTest::newRow("the term column") << 0 << 2 << false << before << QList<int>{2, 1, 1, 0};
}

void TstRechercheModel::moveColumn()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, moved);
    QFETCH(QStringList, columns);
    QFETCH(QList<int>, counts);
    TRechercheGrid grid;
    grid.AddRow(term(1, {1, 2, 3}));
    grid.AddRow(term(2, {2, 4}));
    grid.AddRow(term(3, {3, 4}));
    grid.PrepareUnion();
    grid.SetCell(1, 2, '2');
    // Column 1 gives points 1 and 3 two each, column 2 gives 2 and 4 one each, and column 3 gives
    // 3 and 4 one each. The result to be kept is 1:2, 2:1, 3:3, 4:2.
    const QStringList result = scored(grid.Evaluate());

    QCOMPARE(grid.MoveColumn(from, to), moved);
    QStringList cells;
    QList<int> records;
    for (int c = 1; c <= grid.ColumnCount(); ++c) {
        QString column;
        for (int r = 1; r <= grid.RowCount(); ++r)
            column += QLatin1Char(grid.Cell(c, r));
        cells << column;
        records << grid.Column(c).Count;
    }
    QCOMPARE(cells, columns);
    // The record of each column moves with its cells.
    QCOMPARE(records, counts);
    // The columns are united: their order does not change the result.
    QCOMPARE(scored(grid.Evaluate()), result);
}

// Captions ending in the multiplication sign are group headings with a score; others score 0.
// Higher scores come first, and equal scores fall back to the text by code unit, which puts "Bl
// 10" before "Bl 2". Equal captions must give false, as a sort requires of its comparison.
void TstRechercheModel::resultOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    const QString x = QString(QChar(0x00D7));
    QTest::newRow("higher score first") << "3" + x << "2" + x << true;
    QTest::newRow("numbers, not text") << "10" + x << "9" + x << true;
    QTest::newRow("same score by caption") << "Bl 2"
                                           << "Bl 10" << false;
    QTest::newRow("ordinal caption") << "Bl 10"
                                     << "Bl 2" << true;
    QTest::newRow("no cross counts 0") << "Lu 1"
                                       << "1" + x << false;
    QTest::newRow("equal") << "Ma 36"
                           << "Ma 36" << false;
}

void TstRechercheModel::resultOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QCOMPARE(Yeno::Recherche::ResultLess(a, b), less);
    QCOMPARE(Yeno::Recherche::GroupCaption(12), QStringLiteral("12") + QChar(0x00D7));
    QCOMPARE(Yeno::Recherche::ScoreOf(Yeno::Recherche::GroupCaption(12)), 12);
}

void TstRechercheModel::termPointsBindTheTermAndCountWhatIsLeftOut()
{
    TestDatabase db(QStringLiteral("recherche"));
    db.Exec(
        {QStringLiteral("CREATE TABLE AkupunkturpunktTCMBegriffe (PunktID INTEGER, TCMBegriffsID INTEGER)"),
         QStringLiteral(
             "INSERT INTO AkupunkturpunktTCMBegriffe VALUES (3, 7), (448, 7), (449, 7), (0, 7), (5, 8)")});
    // Starts at a value no count can have, so the comparison proves that the function wrote it.
    int skipped = -1;
    const TBitBlockArray points = Yeno::Recherche::TermPoints(db.Database(), 7, &skipped);
    QCOMPARE(pointsOf(points), (QList<int>{3, 448}));
    // Of the four rows for term 7, 449 and 0 do not fit the set and are counted as skipped; the
    // row of term 8 is neither taken nor counted.
    QCOMPARE(skipped, 2);
    QVERIFY(Yeno::Recherche::TermPoints(db.Database(), 99).IsEmpty());
}

QTEST_MAIN(TstRechercheModel)
#include "tst_recherchemodel.moc"
