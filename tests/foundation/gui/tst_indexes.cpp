/*
 * Checks the indexes that find tree nodes, list rows, component texts and language entries by key.
 * The tests fill an index, look up keys that are present and keys that are missing, and clear it
 * while the data it points to is still alive. Data leaving an index passes through its OnDeletion
 * hook where one is set. Who frees it differs: the tree test keeps its records in unique_ptrs and
 * only notes the pointers, while the component and language tests delete the data inside the hook.
 */
#include "foundation/componentindex.h"
#include "foundation/yenodbindex.h"
#include "platformwidgets/listindex.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"

#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

namespace {
struct Record {
    qint32 ID;
    QString Text;
};
} // namespace

class TstIndexes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void treeIndexFindsNodesAndFreesTheirRecords();
    void listIndexScansInListOrder();
    void componentAndLanguageIndexes();
};

void TstIndexes::treeIndexFindsNodesAndFreesTheirRecords()
{
    QTreeWidget view;
    TTreeIndex index(&view);
    QCOMPARE(index.TreeView(), &view);
    std::vector<std::unique_ptr<Record>> records;
    // Added out of key order, so ID 7 belongs to records[1], which the check after Delete relies
    // on.
    for (qint32 id : {12, 7, 30}) {
        records.push_back(std::make_unique<Record>(Record{id, QString::number(id)}));
        auto* item = new QTreeWidgetItem(&view, {records.back()->Text});
        // The node only carries a pointer; the vector keeps ownership.
        Yeno::SetNodeData(item, records.back().get());
        index.Add(id, item);
    }
    QTreeWidgetItem* node = index.GetTreeNode(7);
    QVERIFY(node);
    QCOMPARE(node->text(0), QStringLiteral("7"));
    QVERIFY(!index.GetTreeNode(8));

    QList<void*> handed;
    index.OnDeletion = [&](void* d) { handed.append(d); };
    index.Delete(7);
    // The hook gets the record the node shows, not the node.
    QCOMPARE(handed, QList<void*>{records[1].get()});
    index.Clear();
    // One record came from Delete and two from Clear; the record of 7 must not be handed out
    // again.
    QCOMPARE(handed.size(), 3);
    QVERIFY(handed.contains(records[0].get()) && handed.contains(records[2].get()));
}

void TstIndexes::listIndexScansInListOrder()
{
    QTreeWidget view;
    TListIndex index(&view);
    std::vector<std::unique_ptr<Record>> records;
    QList<QTreeWidgetItem*> items;
    // Two rows show record 5; the index stores one of them, the lookup returns the first row.
    for (auto [id, text] :
         std::vector<std::pair<qint32, const char*>>{{3, "a"}, {5, "b"}, {9, "c"}, {5, "d"}}) {
        records.push_back(std::make_unique<Record>(Record{id, QString::fromLatin1(text)}));
        auto* item = new QTreeWidgetItem(&view, {records.back()->Text});
        Yeno::SetNodeData(item, records.back().get());
        items.append(item);
    }
    index.Add(5, items[3]);
    index.Add(3, items[0]);
    QCOMPARE(index.GetListItem(5), items[1]);
    QCOMPARE(index.GetListItem(3), items[0]);
    // In the list but not in the index: no item.
    QVERIFY(!index.GetListItem(9));
    QVERIFY(!index.GetListItem(42));
    // The index stores the row's record.
    QCOMPARE(index.GetAVLNode(5)->Data(), static_cast<void*>(records[3].get()));
    // Cleared by hand because locals die in reverse order: the records would be gone before the
    // index.
    index.Clear();
}

void TstIndexes::componentAndLanguageIndexes()
{
    TComponentIndex components;
    int freed = 0;
    components.OnDeletion = [&](void* d) {
        delete static_cast<TComponentData*>(d);
        ++freed;
    };
    components.Add(QStringLiteral("fmAnwendung\\itmBeenden"),
                   new TComponentData{QStringLiteral("&Beenden"), {}});
    auto* duplicate = new TComponentData{QStringLiteral("zweite"), {}};
    components.Add(QStringLiteral("fmAnwendung\\itmBeenden"), duplicate);
    delete duplicate; // refused by Add, so still ours
    QCOMPARE(components.GetComponent(QStringLiteral("fmAnwendung\\itmBeenden"))->Caption,
             QStringLiteral("&Beenden"));
    // Keys are case-sensitive.
    QVERIFY(!components.GetComponent(QStringLiteral("fmanwendung\\itmbeenden")));
    components.Clear();
    // The refused duplicate never reached the hook, so only the first entry counts.
    QCOMPARE(freed, 1);

    TYenoDBIndex languages;
    languages.OnDeletion = [](void* d) { delete static_cast<TYenoDBData*>(d); };
    languages.Add(7, new TYenoDBData(QString(150, QLatin1Char('x')), QStringLiteral("/d/YenoLng.mdb"),
                                     QStringLiteral("Team")));
    const TYenoDBData* german = languages.GetYenoDB(7);
    QVERIFY(german);
    // The 150 characters passed in are cut to the maximum length.
    QCOMPARE(german->LanguageName.size(), TYenoDBData::MaxLanguageNameLength);
    QCOMPARE(german->DataFilePathName, QStringLiteral("/d/YenoLng.mdb"));
    QVERIFY(!languages.GetYenoDB(9));
    languages.Clear();
}

QTEST_MAIN(TstIndexes)
#include "tst_indexes.moc"
