/*
 * Checks a height-balanced binary tree with variant keys through its public interface: exact
 * shapes after insertions and deletions, which entries reach the deletion hook, visiting order and
 * key order. Small trees are turned into text and compared with expected strings, while larger
 * ones go through a recursive check of order and balance factors. Integers are packed into the
 * data pointers, so a hook or a lookup can be matched to the entry it came from without allocating
 * anything. The last test runs the tree beside a std::map and compares the two after every
 * operation.
 */
#include "foundation/varavltree.h"

#include <QRandomGenerator>
#include <QTest>
#include <map>
#include <vector>

namespace {

// "key balance (left, right)", with "." for an empty child; balances < = >.
QString shape(const TVarAVLNode* node)
{
    if (!node)
        return QStringLiteral(".");
    // Balance factors other than wLeft and wRight print as '=', so a node holding an unexpected
    // value looks level here; checkedHeight is the stricter test.
    const char bal = node->Waage() == TWaage::wLeft ? '<' : node->Waage() == TWaage::wRight ? '>' : '=';
    const QString key = node->Key().isText() ? node->Key().toText() : QString::number(node->Key().toInt());
    QString s = key + QLatin1Char(bal);
    // A leaf prints without brackets, as in "1=". With one child the missing side still shows, so
    // 2 with only a left child 1 gives "2<(1=,.)" and cannot be mistaken for its mirror image.
    if (node->LeftNode() || node->RightNode())
        s += QLatin1Char('(') + shape(node->LeftNode()) + QLatin1Char(',') + shape(node->RightNode()) +
             QLatin1Char(')');
    return s;
}

QList<int> intList(const QString& text)
{
    QList<int> out;
    // Skipping empty parts makes "" an empty list. Without it the split would yield one empty
    // part, toInt would turn that into 0, and the rows with no deletions would try to delete key
    // 0.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(part.toInt());
    return out;
}

// Height of the subtree; fails the test when order or balance factors are wrong.
int checkedHeight(const TVarAVLNode* node, const TVarKey* low, const TVarKey* high, bool& ok)
{
    // Once ok is false the remaining recursion collapses to 0, so the height returned means
    // something only while ok is still true. Callers set ok to true first and test it before using
    // the result.
    if (!node || !ok)
        return 0;
    // Both bounds are exclusive, so an equal key anywhere below a node counts as broken order. The
    // bounds are handed down through the levels, which catches a key that suits its parent but not
    // a more distant ancestor: under root 50, a 55 placed right of 30 passes low = 30 but fails
    // high = 50.
    if ((low && node->Key().compare(*low) <= 0) || (high && node->Key().compare(*high) >= 0)) {
        ok = false;
        return 0;
    }
    const int lh = checkedHeight(node->LeftNode(), low, &node->Key(), ok);
    const int rh = checkedHeight(node->RightNode(), &node->Key(), high, ok);
    // The stored factor is compared with one derived from measured heights. Heights 2 and 1 demand
    // wLeft; heights 3 and 1 demand wLeft too, so the difference has to be tested separately.
    const TWaage expected = lh > rh ? TWaage::wLeft : lh < rh ? TWaage::wRight : TWaage::wCenter;
    if (qAbs(lh - rh) > 1 || node->Waage() != expected)
        ok = false;
    return 1 + qMax(lh, rh);
}

// Data pointers that name their integer, so hooks can tell which entry left.
void* tag(int n)
{
    // Adding 1 keeps tag(0) from being a null pointer. The result is a number in disguise and must
    // never be dereferenced; untag takes the 1 off again.
    return reinterpret_cast<void*>(static_cast<quintptr>(n) + 1);
}
int untag(void* p)
{
    return static_cast<int>(reinterpret_cast<quintptr>(p) - 1);
}

} // namespace

// Every slot builds its own tree and there is no shared setup, so the tests do not depend on their
// order. Qt Test pairs shapes with shapes_data by name and runs it once per row.
class TstVarAVLTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shapes_data();
    void shapes();
    void duplicateAddKeepsFirstData();
    void deleteAbsentKeyDoesNothing();
    void deleteWithTwoChildrenUsesPredecessor();
    void clearIsPostOrderAndEmpties();
    void iterateVisitsPostOrder();
    void textKeysAreOrdinal();
    void randomisedAgainstStdMap();
};

void TstVarAVLTree::shapes_data()
{
    QTest::addColumn<QString>("adds");
    QTest::addColumn<QString>("deletes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ascending 1-7") << "1,2,3,4,5,6,7"
                                   << ""
                                   << "4=(2=(1=,3=),6=(5=,7=))";
    QTest::newRow("single right rotation") << "3,2,1"
                                           << ""
                                           << "2=(1=,3=)";
    QTest::newRow("single left rotation") << "1,2,3"
                                          << ""
                                          << "2=(1=,3=)";
    QTest::newRow("double rotation left-right") << "3,1,2"
                                                << ""
                                                << "2=(1=,3=)";
    QTest::newRow("double rotation right-left") << "1,3,2"
                                                << ""
                                                << "2=(1=,3=)";
    // Adding 3 leaves 5 two levels too deep on the left, with 2 leaning right. Node 4 rises to the
    // top and its child 3 moves under 2, so 2 ends level while 5 keeps only 8 and must lean right.
    // Setting both to level after a double rotation would fail here.
    QTest::newRow("double rotation keeps inner balance") << "5,2,8,1,4,3"
                                                         << ""
                                                         << "4=(2=(1=,3=),5>(.,8=))";
    QTest::newRow("shrink: single rotation, right child heavy") << "2,1,3,4"
                                                                << "1"
                                                                << "3=(2=,4=)";
    // With 1 gone, 2 leans too far to a right child, 4, that is itself level. After the single
    // rotation the subtree is still 3 high and neither 2 nor 4 is level, unlike the row above,
    // where the height drops from 3 to 2.
    QTest::newRow("shrink: single rotation, right child level") << "2,1,4,3,5"
                                                                << "1"
                                                                << "4<(2>(.,3=),5=)";
    QTest::newRow("shrink: double rotation") << "2,1,4,3"
                                             << "1"
                                             << "3=(2=,4=)";
    QTest::newRow("shrink: mirror single rotation") << "3,2,4,1"
                                                    << "4"
                                                    << "2=(1=,3=)";
    QTest::newRow("shrink: mirror double rotation") << "3,1,4,2"
                                                    << "4"
                                                    << "2=(1=,3=)";
    // The gap left by 4 is filled by 3, the greatest key on its left, which leaves 2 with only its
    // child 1. Filling it from the right with 5 would be just as balanced but would not match.
    QTest::newRow("delete root of 1-7") << "1,2,3,4,5,6,7"
                                        << "4"
                                        << "3=(2<(1=,.),6=(5=,7=))";
    QTest::newRow("delete leaf without rebalance") << "2,1,3"
                                                   << "3"
                                                   << "2<(1=,.)";
    // Deleting 2 first puts 1 at the root with 3 on its right. The next two deletions then remove
    // a root with one child and a root with none.
    QTest::newRow("delete all") << "1,2,3"
                                << "2,1,3"
                                << ".";
}

void TstVarAVLTree::shapes()
{
    QFETCH(QString, adds);
    QFETCH(QString, deletes);
    QFETCH(QString, expected);
    TVarAVLTree tree;
    for (int k : intList(adds))
        tree.Add(k, tag(k));
    for (int k : intList(deletes))
        tree.Delete(k);
    QCOMPARE(shape(tree.Root()), expected);
    tree.Clear();
}

void TstVarAVLTree::duplicateAddKeepsFirstData()
{
    // The list is declared before the tree and so outlives it, which keeps the reference captured
    // by the hook valid for as long as the tree exists. The other tests with hooks follow the same
    // order.
    QList<int> freed;
    TVarAVLTree tree;
    tree.OnDeletion = [&](void* d) { freed.append(untag(d)); };
    tree.Add(5, tag(50));
    // The rejected pointer is neither stored nor passed to the hook, so a caller adding a
    // duplicate still has to deal with its own data.
    tree.Add(5, tag(51));
    QCOMPARE(tree.Count(), 1);
    QCOMPARE(untag(tree.GetAVLNode(5)->Data()), 50);
    QVERIFY(freed.isEmpty());
    tree.Clear();
    QCOMPARE(freed, QList<int>{50});
}

void TstVarAVLTree::deleteAbsentKeyDoesNothing()
{
    int calls = 0;
    TVarAVLTree tree;
    tree.OnDeletion = [&](void*) { ++calls; };
    tree.Delete(1); // empty tree
    for (int k : {1, 2, 3})
        tree.Add(k, tag(k));
    const QString before = shape(tree.Root());
    tree.Delete(7);
    QCOMPARE(shape(tree.Root()), before);
    QCOMPARE(calls, 0);
    // With the hook removed, Clear runs without a callback, so an unset OnDeletion has to be
    // accepted.
    tree.OnDeletion = nullptr;
    tree.Clear();
}

void TstVarAVLTree::deleteWithTwoChildrenUsesPredecessor()
{
    QList<int> freed;
    TVarAVLTree tree;
    tree.OnDeletion = [&](void* d) { freed.append(untag(d)); };
    for (int k : {50, 30, 70, 20, 40, 60, 80, 10, 25})
        tree.Add(k, tag(k));
    // 30 has the subtree 20 (10, 25) on its left and 40 on its right. The hook must receive the
    // data of 30, not that of 25, the entry that moves; swapping keys without their data would
    // show up in the checks below.
    tree.Delete(30);
    QCOMPARE(freed, QList<int>{30});
    // 25, the greatest key left of 30, now sits where 30 was and keeps its own data.
    QCOMPARE(tree.Root()->LeftNode()->Key().toInt(), 25);
    QCOMPARE(untag(tree.GetAVLNode(25)->Data()), 25);
    QVERIFY(!tree.GetAVLNode(30));
    bool ok = true;
    checkedHeight(tree.Root(), nullptr, nullptr, ok);
    QVERIFY(ok);
    freed.clear();
    tree.Clear();
    // Nine entries were added and one deleted, so Clear must report the remaining eight.
    QCOMPARE(freed.size(), 8);
}

void TstVarAVLTree::clearIsPostOrderAndEmpties()
{
    QList<int> freed;
    TVarAVLTree tree;
    tree.OnDeletion = [&](void* d) { freed.append(untag(d)); };
    tree.Clear();
    QVERIFY(freed.isEmpty());
    for (int k = 1; k <= 7; ++k)
        tree.Add(k, tag(k));
    tree.Clear();
    // Keys 1 to 7 form a full tree with root 4, and children are released before their parent: 1,
    // 3, then 2; 5, 7, then 6; and 4 last.
    QCOMPARE(freed, (QList<int>{1, 3, 2, 5, 7, 6, 4}));
    QVERIFY(!tree.Root());
    QCOMPARE(tree.Count(), 0);
}

void TstVarAVLTree::iterateVisitsPostOrder()
{
    TVarAVLTree tree;
    tree.Iterate(nullptr, nullptr);
    for (int k = 1; k <= 7; ++k)
        tree.Add(k, tag(k));
    QList<int> seen;
    // The lambda captures nothing; the list reaches it through the user pointer, which must
    // therefore point to the type the cast names.
    tree.Iterate([](void* user, TVarAVLNode* n) { static_cast<QList<int>*>(user)->append(n->Key().toInt()); },
                 &seen);
    QCOMPARE(seen, (QList<int>{1, 3, 2, 5, 7, 6, 4}));
    tree.Iterate(nullptr, &seen); // unset callback: nothing happens
    QCOMPARE(seen.size(), 7);
}

void TstVarAVLTree::textKeysAreOrdinal()
{
    TVarAVLTree tree;
    tree.Add(QStringLiteral("a"), tag(1));
    tree.Add(QStringLiteral("B"), tag(2));
    tree.Add(QStringLiteral("Abc"), tag(3));
    tree.Add(QStringLiteral("abc"), tag(4));
    QCOMPARE(tree.Count(), 4);
    QCOMPARE(untag(tree.GetAVLNode(QStringLiteral("Abc"))->Data()), 3);
    QCOMPARE(untag(tree.GetAVLNode(QStringLiteral("abc"))->Data()), 4);
    QVERIFY(!tree.GetAVLNode(QStringLiteral("ABC")));

    // Two entries need no rotation, so the first one added stays the root and the side taken by
    // the second reveals the comparison. 'B' is 0x42 and 'a' is 0x61, so "B" goes left; ignoring
    // case would send it right.
    TVarAVLTree two;
    two.Add(QStringLiteral("a"), nullptr);
    two.Add(QStringLiteral("B"), nullptr);
    QCOMPARE(two.Root()->Key().toText(), QStringLiteral("a"));
    QCOMPARE(two.Root()->LeftNode()->Key().toText(), QStringLiteral("B"));
    // Beyond the basic plane: code units, not code points, decide ("\uFFFF" after a surrogate pair).
    QVERIFY(TVarKey(QStringLiteral(u"\U0001F600")).compare(TVarKey(QStringLiteral(u"\uFFFF"))) < 0);
}

void TstVarAVLTree::randomisedAgainstStdMap()
{
    // The fixed seed makes each run repeat the same operations, so the operation number in a
    // failure message is enough to find the spot again.
    QRandomGenerator rng(20261215);
    TVarAVLTree tree;
    std::map<int, int> oracle;
    int lastFreed = -1;
    int hookCalls = 0;
    tree.OnDeletion = [&](void* d) {
        lastFreed = untag(d);
        ++hookCalls;
    };
    const int operations = 100000;
    // A key is present when the last operation on it was an addition, so the tree settles near 55
    // percent of 4096, about 2250 entries. Duplicate additions and deletions of absent keys
    // therefore keep occurring.
    const int keyRange = 4096;
    int maxHeight = 0;
    for (int i = 0; i < operations; ++i) {
        const int key = static_cast<int>(rng.bounded(keyRange));
        const bool add = rng.bounded(100) < 55;
        const int callsBefore = hookCalls;
        if (add) {
            tree.Add(key, tag(key * 2));
            // emplace leaves an existing entry alone, which mirrors how Add treats a duplicate
            // key.
            oracle.emplace(key, key * 2);
            QCOMPARE(hookCalls, callsBefore);
        } else {
            const bool present = oracle.erase(key) > 0;
            tree.Delete(key);
            QCOMPARE(hookCalls, callsBefore + (present ? 1 : 0));
            if (present)
                QCOMPARE(lastFreed, key * 2);
        }
        bool ok = true;
        const int height = checkedHeight(tree.Root(), nullptr, nullptr, ok);
        if (!ok)
            QFAIL(qPrintable(QStringLiteral("order or balance broken after operation %1").arg(i)));
        const int n = static_cast<int>(oracle.size());
        QCOMPARE(tree.Count(), n);
        // AVL height bound: below 1.4405 log2(n + 2) - 0.3277.
        if (n > 0 && height > 1.4405 * std::log2(n + 2.0) - 0.3277)
            QFAIL(qPrintable(QStringLiteral("height %1 too large for %2 entries").arg(height).arg(n)));
        maxHeight = qMax(maxHeight, height);
        // The full comparison of contents is costly, so it runs only on every 997th operation,
        // starting with the first. Iterate delivers post-order, hence the sort before comparing
        // with the ascending keys of the map; a key stored twice would make the lists differ.
        if (i % 997 == 0) {
            std::vector<int> keys;
            tree.Iterate(
                [](void* u, TVarAVLNode* node) {
                    static_cast<std::vector<int>*>(u)->push_back(node->Key().toInt());
                },
                &keys);
            std::sort(keys.begin(), keys.end());
            std::vector<int> expected;
            for (const auto& [k, v] : oracle) {
                expected.push_back(k);
                QCOMPARE(untag(tree.GetAVLNode(k)->Data()), v);
            }
            QVERIFY(keys == expected);
        }
    }
    QVERIFY(maxHeight > 0);
    hookCalls = 0;
    tree.Clear();
    QCOMPARE(hookCalls, static_cast<int>(oracle.size()));
}

QTEST_APPLESS_MAIN(TstVarAVLTree)
#include "tst_varavltree.moc"
