/*
 * Runs the catalog loader against real SQL rows and checks the trees, selections and stored ID
 * lists that come out of it. A test fills a database, starts the load, waits for it in the GUI
 * thread and then reads the master tree through its index. Selection tests copy master nodes into
 * a second tree, turn it into bytes of UTF-16 IDs parted by CR, and read them back. A node's image
 * tells a chosen item from a heading, and the overlay in the master tree shows whether it is
 * chosen, so many checks compare these two numbers.
 */
#include "catalogfixture.h"
#include "data/adodatenmodule.h"
#include "data/sharedqueries.h"
#include "datafolderfixture.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"
#include "tcm/captions.h"
#include "tcm/catalog.h"
#include "tcm/idlist.h"
#include "tcm/nodeimages.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

// Lets the list type travel through the test data columns and QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(QList<qint32>)

namespace {

using K = Yeno::Schema::TDatabaseKind;

// A tree other windows keep: the catalog's nodes copied under their headings.
struct Selection {
    // Idx is built on the address of Tree, so Tree must stay declared before it: members are built
    // in that order and destroyed in reverse. The index base is the image of a heading; chosen
    // items have a higher one.
    explicit Selection(int indexBase = 14) : Idx(&Tree) { Yeno::SetIndexBase(&Tree, indexBase); }
    QTreeWidgetItem* Node(int id) const { return Idx.GetTreeNode(id); }
    QTreeWidget Tree;
    TTreeIndex Idx;
};

// The node must carry an entry, as it is dereferenced without a check.
int entryId(const QTreeWidgetItem* node)
{
    return TCatalog::Entry(node)->ID;
}

// Direct children only, in the order the tree shows them, so a comparison also tests the sorting.
QList<int> childIds(const QTreeWidgetItem* parent)
{
    QList<int> ids;
    for (int i = 0; i < parent->childCount(); ++i)
        ids.append(entryId(parent->child(i)));
    return ids;
}

// Low byte first, as the stored lists are. No closing NUL is added; a test that wants one appends
// it itself.
QByteArray utf16(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Checks a loaded master tree against the rows of its two queries.
void compareWithDatabase(const Catalog& c, CatalogDatabase& db, int indexBase)
{
    // Both statements run here on their own, without the loader, so the tree is checked against
    // the rows themselves. A failed check only leaves this function, so the caller has to ask
    // QTest whether the test has failed.
    QSqlQuery rows(db.Practice());
    QVERIFY(rows.exec(db.DataSet.SQL()));
    QSqlQuery texts(db.Language());
    QVERIFY(texts.exec(db.Details.SQL()));
    QHash<int, QString> textById;
    while (texts.next())
        textById.insert(texts.value(0).toInt(), texts.value(1).toString());
    TTreeIndex* idx = c.Cat->TreeIndex();
    int count = 0;
    // IDs of the rows read so far. A parent counts only if its row came earlier, since a node
    // whose parent comes later stays at the top level.
    QSet<int> seen;
    while (rows.next()) {
        ++count;
        const int id = rows.value(0).toInt();
        const int parentId = rows.value(1).toInt();
        QTreeWidgetItem* node = idx->GetTreeNode(id);
        QVERIFY2(node, qPrintable(QString::number(id)));
        const CatalogEntry* e = TCatalog::Entry(node);
        QCOMPARE(e->ID, id);
        QCOMPARE(e->ParentID, parentId);
        QCOMPARE(node->text(0), textById.value(id));
        // Parents come before their children: only an already seen parent adopts.
        QTreeWidgetItem* parent = seen.contains(parentId) ? idx->GetTreeNode(parentId) : nullptr;
        QCOMPARE(node->parent(), parent);
        const int selectable = rows.value(3).toInt() != 0 ? 1 : 0;
        QCOMPARE(int(e->Selectable), selectable);
        QCOMPARE(e->Bedeutung, rows.value(4).toInt());
        // A heading has the base image; an item has the base plus one plus column 6. With base 14,
        // a heading gives 14, an item with 0 in column 6 gives 15, and one with 1 gives 16.
        const int image = indexBase + (rows.value(6).toInt() + 1) * selectable;
        QCOMPARE(Yeno::ImageIndex(node), image);
        QCOMPARE(Yeno::SelectedIndex(node), image);
        // The overlay of an item that is not chosen is odd: Bedeutung 0 gives -1, which is no
        // overlay, and 1 gives 1. Choosing the item adds one.
        QCOMPARE(Yeno::OverlayIndex(node), 2 * e->Bedeutung - 1);
        // The eighth column is not in every catalog's query, so its value is compared only where
        // the query has it.
        if (rows.record().count() >= 8)
            QCOMPARE(e->Reihenfolge, rows.value(7).toInt());
        seen.insert(id);
    }
    // Equal counts rule out nodes that no row accounts for; the loop above has only shown that no
    // row lacks its node.
    QCOMPARE(idx->Count(), count);
    QVERIFY(count > 0);
    // Siblings in caption order, without regard to case.
    QList<const QTreeWidgetItem*> parents{c.Tree.invisibleRootItem()};
    // Walks the tree with a list of parents still to do. The order of the visits does not matter,
    // since only neighbours under the same parent are compared.
    while (!parents.isEmpty()) {
        const QTreeWidgetItem* p = parents.takeLast();
        for (int i = 0; i < p->childCount(); ++i) {
            if (i > 0)
                QVERIFY(Yeno::CompareCaptions(p->child(i - 1)->text(0), p->child(i)->text(0)) <= 0);
            parents.append(p->child(i));
        }
    }
}

} // namespace

// QTest calls the private slots one after another and runs a slot once per row of its _data
// namesake. The loading tests build their own database and catalog, so they do not depend on each
// other's order.
class TstCatalog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsTheBuiltCatalogsTogether();
    void buildsTheMasterTree();
    void emptyCatalogStillFinishes();
    void waitForServesTheReaderAndRunsTheFinishHandler();
    void waitForInsideTheFinishHandlerReturnsAtOnce();
    void terminateStopsAMidwayLoad();
    void failingDatabaseEndsTheLoadUsable();
    void destroyingWhileLoadingIsSafe();
    void idListEncodes_data();
    void idListEncodes();
    void idListDecodes_data();
    void idListDecodes();
    void savedSelectionRoundTrips();
    void symptomListRoundTripsThroughTheConsultationQuery();
    void loadingAStoredListSkipsAndStops();
    void listFollowsParentsLaterPlacedFirst();
    void addSubtreeStopsAtItemsNotChosen();
    void excludeKeepsAHeadingForSelectedChildren();
    void refreshCarriesMasterCaptions();
};

void TstCatalog::loadsTheBuiltCatalogsTogether()
{
    const QString folder = QStringLiteral(YENO_BUILT_DATA_DIR);
    // The index bases differ, so an image taken from another catalog's base would show up in the
    // comparison.
    struct Case {
        TCatalogState State;
        int IndexBase;
    };
    const QList<Case> cases{{TCatalogState::csTCMDiagnosen, 3},
                            {TCatalogState::csSymptome, 14},
                            {TCatalogState::csAkupunkturpunkte, 9}};
    // The catalogs refer to their databases, so dbs is declared first and destroyed last. Holding
    // pointers keeps each database at its address while the vector grows.
    std::vector<std::unique_ptr<CatalogDatabase>> dbs;
    std::vector<std::unique_ptr<Catalog>> catalogs;
    for (const Case& c : cases) {
        dbs.push_back(std::make_unique<CatalogDatabase>(c.State, folder));
        catalogs.push_back(std::make_unique<Catalog>(*dbs.back(), c.IndexBase));
    }
    // Three readers at once, as the main window starts them.
    for (auto& c : catalogs)
        c->Cat->LoadTree();
    // No events have been served since the starts, so no load can have been wound up yet, however
    // quick its reader was.
    for (auto& c : catalogs)
        QVERIFY(c->Cat->Loading());
    for (size_t i = 0; i < catalogs.size(); ++i) {
        catalogs[i]->Cat->WaitFor();
        QCOMPARE(catalogs[i]->Terminated, 1);
        QVERIFY(catalogs[i]->Cat->LoadError().isEmpty());
        // The helper's checks cannot end this slot, hence the query of the test state right after
        // it.
        compareWithDatabase(*catalogs[i], *dbs[i], cases[i].IndexBase);
        if (QTest::currentTestFailed())
            return;
    }
    // The wait cursor must be gone once the last load has ended; one override too many would leave
    // it on for the whole program.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TstCatalog::buildsTheMasterTree()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    db.AddSymptom(1, 0, false, 0, QStringLiteral("Schmerz"));
    db.AddSymptom(2, 1, true, 1, QStringLiteral("Kopfschmerz"));
    db.AddSymptom(3, 1, true, 0, QStringLiteral("bauchschmerz"), true);
    db.AddSymptom(4, 2, true, 0, QStringLiteral("Migräne"));
    // Its parent comes later: it stays at the top level.
    db.AddSymptom(5, 9, true, 0, QStringLiteral("Waise"));
    db.AddSymptom(9, 0, false, 0, QStringLiteral("Später"));
    Catalog c(db);
    c.Cat->LoadTree();
    c.Cat->WaitFor();

    // Schmerz, Später, Waise: the order is that of the captions, not of the IDs. Item 5 stays at
    // the top because parent 9 was not there when its row was read.
    QCOMPARE(childIds(c.Tree.invisibleRootItem()), (QList<int>{1, 9, 5}));
    // Comparing by character code would put the capital K of item 2 before the small b of item 3.
    QCOMPARE(childIds(c.Node(1)), (QList<int>{3, 2}));
    QCOMPARE(childIds(c.Node(2)), (QList<int>{4}));
    // Base 14 for the heading, 14 + 1 for a plain item, and 14 + 2 for item 3, which was added
    // with the extra flag.
    QCOMPARE(Yeno::ImageIndex(c.Node(1)), 14);
    QCOMPARE(Yeno::ImageIndex(c.Node(2)), 15);
    QCOMPARE(Yeno::ImageIndex(c.Node(3)), 16);
    QCOMPARE(Yeno::OverlayIndex(c.Node(2)), 1);
    QCOMPARE(Yeno::OverlayIndex(c.Node(3)), -1);
    QCOMPARE(TCatalog::Entry(c.Node(2))->IDList, QStringLiteral("4\r5"));
    QVERIFY(TCatalog::Entry(c.Node(1))->IDList.isNull());
    QCOMPARE(c.Cat->Text(4), QStringLiteral("Migräne"));
    // An ID that is not in the catalog gives an empty text, not an error.
    QCOMPARE(c.Cat->Text(77), QString());
    QVERIFY(c.Tree.updatesEnabled());

    // A second load replaces the first.
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    // Still six and not twelve: the nodes and index keys of the first load are gone before the
    // second fills in its own.
    QCOMPARE(c.Cat->TreeIndex()->Count(), 6);
    QCOMPARE(c.Tree.topLevelItemCount(), 3);
    QCOMPARE(c.Terminated, 2);
}

void TstCatalog::emptyCatalogStillFinishes()
{
    CatalogDatabase db(TCatalogState::csTCMDiagnosen);
    Catalog c(db, 3);
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    // The finish handler runs even when no row came, so whoever waits for it is not left hanging.
    QCOMPARE(c.Terminated, 1);
    QCOMPARE(c.Tree.topLevelItemCount(), 0);
    QCOMPARE(c.Cat->TreeIndex()->Count(), 0);
}

void TstCatalog::waitForServesTheReaderAndRunsTheFinishHandler()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    db.AddNumbered(50, true);
    Catalog c(db);
    int nodesAtFinish = -1;
    // This handler takes the place of the one that counted before, so it has to raise Terminated
    // itself. It reads the index at the moment of the call to show that the tree is already
    // complete then.
    c.Cat->OnTerminate = [&](TCatalog& sender) {
        ++c.Terminated;
        nodesAtFinish = sender.TreeIndex()->Count();
    };
    c.Cat->LoadTree();
    // A second start while loading, and a wait without a reader elsewhere, change nothing.
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    QCOMPARE(c.Terminated, 1);
    QCOMPARE(nodesAtFinish, 50);
    QVERIFY(!c.Cat->Loading());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // Without both queries and a tree there is nothing to load.
    TCatalog unset;
    // Only one of the two queries is set and there is no tree, so the start is ignored and the
    // wait below returns at once.
    unset.SetDataSet(&db.DataSet);
    unset.LoadTree();
    QVERIFY(!unset.Loading());
    unset.WaitFor();
}

void TstCatalog::waitForInsideTheFinishHandlerReturnsAtOnce()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    db.AddSymptom(1, 0, true, 0, QStringLiteral("Husten"));
    Catalog c(db);
    bool returned = false;
    c.Cat->OnTerminate = [&](TCatalog& sender) {
        // The load whose end is being reported is the one waited for here, so a wait that really
        // blocked would never return.
        sender.WaitFor();
        returned = sender.TreeIndex() != nullptr && sender.Text(1) == QStringLiteral("Husten");
    };
    c.Cat->LoadTree();
    // The event loop is spun here instead of calling WaitFor, so that the handler is reached from
    // the loop and the wait inside it is the only one.
    QTRY_VERIFY_WITH_TIMEOUT(returned, 5000);
    // The flag is set inside the handler, when the load may not be wound up yet, so this is polled
    // as well.
    QTRY_VERIFY(!c.Cat->Loading());
}

void TstCatalog::terminateStopsAMidwayLoad()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    db.AddNumbered(2000, false);
    Catalog c(db);
    c.Cat->LoadTree();
    // The GUI thread serves no hand-off before the wait: at most the record in hand arrives.
    c.Cat->Terminate();
    c.Cat->WaitFor();
    // A stopped load still reports its end once and leaves no error text, so a stop can be told
    // from a failure.
    QCOMPARE(c.Terminated, 1);
    QVERIFY(c.Cat->TreeIndex()->Count() <= 1);
    QVERIFY(c.Cat->LoadError().isEmpty());
    QVERIFY(c.Tree.updatesEnabled());

    // The request to stop must not outlive the load it was meant for: the next one brings all 2000
    // records.
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    QCOMPARE(c.Cat->TreeIndex()->Count(), 2000);
    QCOMPARE(c.Terminated, 2);
}

void TstCatalog::failingDatabaseEndsTheLoadUsable()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    for (int id = 1; id <= 6; ++id)
        db.AddSymptom(id, 0, true, 0, QStringLiteral("S%1").arg(id));
    // The row with ID 4 overflows while the statement steps: the failure comes midway.
    db.DataSet.SetSQL(
        QStringLiteral("SELECT SymptomgliederungsID, ParentID, '', Symptom, "
                       "CASE WHEN SymptomgliederungsID = 4 THEN abs(-9223372036854775807 - 1) "
                       "ELSE Bedeutung END, TCMIDList, Westlich FROM Symptomgliederung ORDER BY 1"));
    // SQLite's abs raises an overflow error for the smallest 64-bit integer, which has no positive
    // counterpart. The columns keep the places the loader reads them from, and the order by ID
    // puts rows 1 to 3 before the failing one.
    Catalog c(db);
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    QCOMPARE(c.Terminated, 1);
    QVERIFY(!c.Cat->LoadError().isEmpty());
    // What arrived before the failure stays: three nodes, with tree updates switched on again.
    QCOMPARE(c.Cat->TreeIndex()->Count(), 3);
    QVERIFY(c.Tree.updatesEnabled());

    // A statement that cannot run at all ends the same way.
    db.DataSet.SetSQL(QStringLiteral("SELECT * FROM KeineTabelle"));
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    QCOMPARE(c.Terminated, 2);
    QVERIFY(c.Cat->LoadError().contains(QStringLiteral("KeineTabelle")));
    // The three nodes of the load before are gone too, although this one had none to put in their
    // place.
    QCOMPARE(c.Tree.topLevelItemCount(), 0);
}

void TstCatalog::destroyingWhileLoadingIsSafe()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    db.AddNumbered(200, false);
    {
        // Closing the program while the catalog loads.
        Catalog c(db);
        c.Cat->LoadTree();
        // Serves events for a moment, so that the catalog is destroyed in the middle of its
        // hand-offs and not before the first.
        QTest::qWait(5);
        c.Cat.reset();
        // Destroying the catalog does not call the finish handler, whose owner may be going away
        // as well.
        QCOMPARE(c.Terminated, 0);
    }
    {
        // The tree goes first, its catalog after it.
        auto tree = std::make_unique<QTreeWidget>();
        TCatalog cat;
        cat.SetTreeView(tree.get());
        cat.SetDataSet(&db.DataSet);
        cat.SetDetails(&db.Details);
        cat.LoadTree();
        cat.WaitFor();
        QCOMPARE(cat.TreeIndex()->Count(), 200);
        tree.reset();
        // The index empties itself when its tree dies and keeps no pointers to deleted nodes. The
        // catalog, destroyed later, then has nothing left to touch.
        QCOMPARE(cat.TreeIndex()->Count(), 0);
    }
}

void TstCatalog::idListEncodes_data()
{
    QTest::addColumn<QList<qint32>>("ids");
    QTest::addColumn<QByteArray>("bytes");
    // The text 12, CR, 7 and a closing NUL, two bytes each with the low byte first: 3100 3200 0d00
    // 3700 0000.
    QTest::newRow("two") << QList<qint32>{12, 7} << QByteArray::fromHex("310032000d0037000000");
    QTest::newRow("one") << QList<qint32>{5} << QByteArray::fromHex("35000000");
    // An empty list gives no bytes at all, not even the closing NUL.
    QTest::newRow("none") << QList<qint32>{} << QByteArray();
    QTest::newRow("wide") << QList<qint32>{448, -3}
                          << QByteArray::fromHex("340034003800"
                                                 "0d00"
                                                 "2d0033000000");
}

void TstCatalog::idListEncodes()
{
    QFETCH(QList<qint32>, ids);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Yeno::IDList::Encode(ids), bytes);
    QCOMPARE(Yeno::IDList::Decode(bytes), ids);
}

void TstCatalog::idListDecodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<qint32>>("ids");
    QTest::addColumn<bool>("fails");
    QTest::newRow("no final NUL") << utf16(QStringLiteral("12\r7")) << QList<qint32>{12, 7} << false;
    // The length is given because the literal holds zero bytes. They make a NUL and half a
    // character, and the odd byte at the end is ignored.
    QTest::newRow("odd length") << utf16(QStringLiteral("5")) + QByteArray("\0\0\x01", 3) << QList<qint32>{5}
                                << false;
    QTest::newRow("after the NUL") << utf16(QStringLiteral("5")) + QByteArray(2, '\0') +
                                          utf16(QStringLiteral("x"))
                                   << QList<qint32>{5} << false;
    // A CR at the very end adds no empty piece, whereas two in a row inside the list are an error,
    // as a row below shows.
    QTest::newRow("final CR") << utf16(QStringLiteral("3\r")) << QList<qint32>{3} << false;
    QTest::newRow("only NUL") << QByteArray(2, '\0') << QList<qint32>{} << false;
    QTest::newRow("letter") << utf16(QStringLiteral("1\rx2")) << QList<qint32>{} << true;
    QTest::newRow("empty piece") << utf16(QStringLiteral("1\r\r2")) << QList<qint32>{} << true;
    QTest::newRow("space") << utf16(QStringLiteral(" 1")) << QList<qint32>{} << true;
    // One more than the largest qint32, so the number is refused and not wrapped round.
    QTest::newRow("too large") << utf16(QStringLiteral("2147483648")) << QList<qint32>{} << true;
}

void TstCatalog::idListDecodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<qint32>, ids);
    QFETCH(bool, fails);
    if (fails)
        QVERIFY_THROWS_EXCEPTION(EConvertError, Yeno::IDList::Decode(bytes));
    else
        QCOMPARE(Yeno::IDList::Decode(bytes), ids);
}

// Headings 1 and 2, item 7 under 1 and item 12 under 2, item 8 and 9 under 2.
static void addTwoHeadings(CatalogDatabase& db)
{
    // The headings go in before their items, so every item finds its parent while loading. Item 7
    // alone has Bedeutung 1 and with it overlay 1; the others have none.
    db.AddSymptom(1, 0, false, 0, QStringLiteral("Atmung"));
    db.AddSymptom(2, 0, false, 0, QStringLiteral("Verdauung"));
    db.AddSymptom(7, 1, true, 1, QStringLiteral("Husten"));
    db.AddSymptom(8, 2, true, 0, QStringLiteral("Übelkeit"));
    db.AddSymptom(9, 2, true, 0, QStringLiteral("Durchfall"));
    db.AddSymptom(12, 2, true, 0, QStringLiteral("Blähungen"));
}

void TstCatalog::savedSelectionRoundTrips()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    addTwoHeadings(db);
    Catalog c(db);
    c.Cat->LoadTree();
    c.Cat->WaitFor();

    Selection s;
    for (int id : {12, 7}) {
        QTreeWidgetItem* copy = c.Cat->AddPath(&s.Idx, c.Node(id));
        QCOMPARE(Yeno::ImageIndex(copy), 14);
        // AddPath places the copy with a heading's image. Giving it the master's image is what
        // makes it a chosen item, and only such nodes are saved.
        Yeno::SetImageIndex(copy, Yeno::ImageIndex(c.Node(id)));
    }
    // Two items and the two headings that AddPath placed above them.
    QCOMPARE(s.Idx.Count(), 4);
    QCOMPARE(s.Node(12)->parent(), s.Node(2));
    // The copy points to the very entry of the master node and has none of its own.
    QCOMPARE(TCatalog::Entry(s.Node(7)), TCatalog::Entry(c.Node(7)));

    // Only the items, in the post-order walk of the index (keys 2, 12, 1, 7 went in): 7, 12.
    const QByteArray bytes = TCatalog::SaveTreeToBytes(&s.Idx);
    // Key 2 is the root, 1 its left and 12 its right child, with 7 to the left of 12. Post-order
    // gives 1, 7, 12, 2, and without the headings 7 and 12 remain.
    QCOMPARE(bytes, QByteArray::fromHex("37000d00310032000000"));

    Selection back;
    c.Cat->LoadTreeFromBytes(bytes, &back.Idx);
    // The bytes name only the two items. Their headings come back from the master tree, and so do
    // the images, overlays and captions.
    QCOMPARE(back.Idx.Count(), 4);
    QCOMPARE(back.Node(7)->parent(), back.Node(1));
    QCOMPARE(back.Node(12)->parent(), back.Node(2));
    QCOMPARE(Yeno::ImageIndex(back.Node(7)), 15);
    QCOMPARE(Yeno::OverlayIndex(back.Node(7)), 1);
    QCOMPARE(Yeno::ImageIndex(back.Node(1)), 14);
    QCOMPARE(back.Node(12)->text(0), QStringLiteral("Blähungen"));

    // Through a blob field of a stored record, byte for byte.
    QSqlQuery q(db.Practice());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO Befragungen (BefragungsID) VALUES (1)")));
    TDataSet record;
    record.SetDatabase(db.Practice());
    record.SetSQL(QStringLiteral("SELECT BefragungsID, SymptomIDList FROM Befragungen"));
    record.AddField(QStringLiteral("BefragungsID"), TFieldType::ftInteger);
    TField* field = record.AddField(QStringLiteral("SymptomIDList"), TFieldType::ftBlob);
    record.Open();
    // The field can be written only while the record is being edited, and Post is what brings the
    // bytes into the table.
    record.Edit();
    c.Cat->SaveTreeToBlob(field, &s.Idx);
    record.Post();
    QVERIFY(q.exec(QStringLiteral("SELECT SymptomIDList FROM Befragungen")) && q.next());
    QCOMPARE(q.value(0).toByteArray(), bytes);
    Selection fromField;
    c.Cat->LoadTreeFromBlob(field, &fromField.Idx);
    QCOMPARE(fromField.Idx.Count(), 4);

    // A selection of headings only stores nothing.
    Selection headings;
    c.Cat->AddPath(&headings.Idx, c.Node(1));
    QVERIFY(TCatalog::SaveTreeToBytes(&headings.Idx).isEmpty());
    record.Edit();
    c.Cat->SaveTreeToBlob(field, &headings.Idx);
    record.Post();
    // An empty selection is stored as NULL and also clears the list that was there before.
    QVERIFY(field->IsNull());
}

// The consultation window opens its data set on the statement alone, the fields taking their
// types from the schema: the stored list of two symptoms comes back with both.
void TstCatalog::symptomListRoundTripsThroughTheConsultationQuery()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    addTwoHeadings(db);
    Catalog c(db);
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    Selection s;
    for (int id : {12, 7})
        Yeno::SetImageIndex(c.Cat->AddPath(&s.Idx, c.Node(id)), Yeno::ImageIndex(c.Node(id)));
    QSqlQuery q(db.Practice());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID) VALUES (5)")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO Befragungen (BefragungsID, EinzelterminID) VALUES (1, 5)")));

    // Sets a default for all data sets of the program, so it has to be taken back before this test
    // ends.
    Yeno::InstallSchemaColumnInfo();
    const auto open = [&db](TDataSet& consultation) {
        consultation.SetDatabase(db.Practice());
        consultation.SetSQL(QStringLiteral(
            "SELECT Befragungen.* FROM Befragungen WHERE Befragungen.EinzelterminID=:EinzelterminID"));
        consultation.SetParam(QStringLiteral("EinzelterminID"), 5);
        consultation.Open();
    };
    {
        // This data set is gone before the second one opens, so the list can only come from the
        // table.
        TDataSet consultation;
        open(consultation);
        consultation.Edit();
        c.Cat->SaveTreeToBlob(consultation.FieldByName(QStringLiteral("SymptomIDList")), &s.Idx);
        consultation.Post();
    }
    TDataSet again;
    open(again);
    Selection back;
    c.Cat->LoadTreeFromBlob(again.FieldByName(QStringLiteral("SymptomIDList")), &back.Idx);
    // Placed before the checks, since a failed one returns at once and would leave the default in
    // force for the tests that follow.
    TDataSet::SetDefaultColumnInfo({});
    QVERIFY(back.Node(12));
    QVERIFY(back.Node(7));
    QCOMPARE(back.Idx.Count(), 4);
    // SQLite keeps the type a value was bound with, so bytes bound as text would show here as
    // text.
    QVERIFY(q.exec(QStringLiteral("SELECT typeof(SymptomIDList) FROM Befragungen")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("blob"));
}

void TstCatalog::loadingAStoredListSkipsAndStops()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    addTwoHeadings(db);
    Catalog c(db);
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    Selection s;
    c.Cat->LoadTreeFromBytes(utf16(QStringLiteral("7")), &s.Idx);
    // Item 7 and its heading 1. The missing closing NUL does no harm.
    QCOMPARE(s.Idx.Count(), 2);

    // An ID the catalog no longer holds: the old selection goes, nothing comes.
    c.Cat->LoadTreeFromBytes(Yeno::IDList::Encode({5}), &s.Idx);
    QCOMPARE(s.Idx.Count(), 0);
    QCOMPARE(s.Tree.topLevelItemCount(), 0);

    // A piece that is no number ends reading; what came before it stays.
    QVERIFY_THROWS_EXCEPTION(EConvertError,
                             c.Cat->LoadTreeFromBytes(utf16(QStringLiteral("7\rx\r12")), &s.Idx));
    QVERIFY(s.Node(7));
    QVERIFY(!s.Node(12));
    // The error must not leave the tree with its updates switched off, or it would stay frozen on
    // screen.
    QVERIFY(s.Tree.updatesEnabled());
}

void TstCatalog::listFollowsParentsLaterPlacedFirst()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    addTwoHeadings(db);
    Catalog c(db);
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    QList<QTreeWidgetItem*> list;
    TVarAVLTree idx;
    // The list receives nodes of the master tree itself, not copies; the index tells which of them
    // were stored IDs.
    c.Cat->LoadListFromBytes(Yeno::IDList::Encode({8, 9, 7, 99}), list, &idx);
    QList<int> ids;
    for (const QTreeWidgetItem* node : list)
        ids.append(entryId(node));
    // 8 brings its heading: 2, 8. 9 goes right behind the heading already there: 2, 9, 8. 7 brings
    // its own heading to the end: 2, 9, 8, 1, 7. The catalog has no 99, so it is skipped.
    QCOMPARE(ids, (QList<int>{2, 9, 8, 1, 7}));
    QCOMPARE(list.first(), c.Node(2));
    // The index holds the stored IDs, not the headings placed for them.
    QCOMPARE(idx.Count(), 3);
    QVERIFY(!idx.GetAVLNode(2));
}

void TstCatalog::addSubtreeStopsAtItemsNotChosen()
{
    // Heading 1 > item 2 > item 3; heading 1 > heading 4 > item 5.
    CatalogDatabase db(TCatalogState::csSymptome);
    db.AddSymptom(1, 0, false, 0, QStringLiteral("Kopf"));
    db.AddSymptom(2, 1, true, 1, QStringLiteral("Schwindel"));
    db.AddSymptom(3, 2, true, 0, QStringLiteral("Drehschwindel"));
    db.AddSymptom(4, 1, false, 0, QStringLiteral("Augen"));
    db.AddSymptom(5, 4, true, 0, QStringLiteral("Rötung"));
    Catalog c(db);
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    Selection s;
    c.Cat->AddPath(&s.Idx, c.Node(1));
    c.Cat->AddSubtree(&s.Idx, c.Node(1));

    // The walk goes on through heading 4 to item 5 but ends at item 2, which was not chosen when
    // it was reached; so 3 stays out.
    QVERIFY(s.Node(2) && s.Node(4) && s.Node(5));
    QVERIFY(!s.Node(3));
    QCOMPARE(Yeno::ImageIndex(s.Node(2)), 15);
    QCOMPARE(Yeno::OverlayIndex(s.Node(2)), 1);
    // Chosen items carry the even overlay in the master tree.
    QCOMPARE(Yeno::OverlayIndex(c.Node(2)), 2);
    QCOMPARE(Yeno::OverlayIndex(c.Node(5)), 0);
    QCOMPARE(Yeno::OverlayIndex(c.Node(4)), -1);

    // Now that item 2 is chosen, its own children come along.
    c.Cat->AddSubtree(&s.Idx, c.Node(2));
    QCOMPARE(s.Node(3)->parent(), s.Node(2));
}

void TstCatalog::excludeKeepsAHeadingForSelectedChildren()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    db.AddSymptom(1, 0, false, 0, QStringLiteral("Kopf"));
    db.AddSymptom(2, 1, true, 0, QStringLiteral("Schwindel"));
    db.AddSymptom(3, 2, true, 1, QStringLiteral("Drehschwindel"));
    db.AddSymptom(4, 2, true, 0, QStringLiteral("Schwankschwindel"));
    Catalog c(db);
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    Selection s;
    QTreeWidgetItem* item = c.Cat->AddPath(&s.Idx, c.Node(2));
    // Chooses item 2 by hand, with an item's image on the copy and the even overlay on the master
    // node. Without the overlay AddSubtree would treat the item as not chosen.
    Yeno::SetImageIndex(item, 15);
    Yeno::SetOverlayIndex(c.Node(2), 0);
    c.Cat->AddSubtree(&s.Idx, c.Node(2));
    QCOMPARE(s.Node(2)->childCount(), 2);

    // Excluding the item keeps it as the heading of its selected children.
    QCOMPARE(c.Cat->RemoveSubtree(&s.Idx, s.Node(2)), nullptr);
    QCOMPARE(Yeno::ImageIndex(s.Node(2)), 14);
    QCOMPARE(Yeno::OverlayIndex(c.Node(2)), -1);
    QCOMPARE(s.Node(2)->childCount(), 2);
    QList<qint32> stored = Yeno::IDList::Decode(TCatalog::SaveTreeToBytes(&s.Idx));
    // The bytes follow the walk of the index, not the IDs, so the list is sorted before it is
    // compared.
    std::sort(stored.begin(), stored.end());
    QCOMPARE(stored, (QList<qint32>{3, 4}));

    // Excluding the children one by one; the last takes the heading and its ancestor along.
    QCOMPARE(c.Cat->RemoveSubtree(&s.Idx, s.Node(3)), s.Node(2));
    // Item 3 has Bedeutung 1, so its overlay falls from 2 back to 1 and not to -1.
    QCOMPARE(Yeno::OverlayIndex(c.Node(3)), 1);
    c.Cat->RemoveEmptyAncestors(&s.Idx, s.Node(2));
    // Heading 2 still holds item 4, so clearing up from it removes nothing.
    QVERIFY(s.Node(2));
    QTreeWidgetItem* parent = c.Cat->RemoveSubtree(&s.Idx, s.Node(4));
    QCOMPARE(parent, s.Node(2));
    // RemoveSubtree leaves the emptied headings standing. This second call takes away 2 and then
    // 1, which has become empty in turn.
    c.Cat->RemoveEmptyAncestors(&s.Idx, parent);
    QCOMPARE(s.Idx.Count(), 0);
    QCOMPARE(s.Tree.topLevelItemCount(), 0);

    // Excluding a heading takes its whole subtree.
    c.Cat->AddPath(&s.Idx, c.Node(1));
    c.Cat->AddSubtree(&s.Idx, c.Node(1));
    // Only 1 and 2: item 2 is no longer marked as chosen in the master tree, so its children are
    // not brought along.
    QCOMPARE(s.Idx.Count(), 2);
    QCOMPARE(c.Cat->RemoveSubtree(&s.Idx, s.Node(1)), nullptr);
    QCOMPARE(s.Idx.Count(), 0);
    // Removing a heading also takes back the marks of the items below it, here from 0 to -1.
    QCOMPARE(Yeno::OverlayIndex(c.Node(2)), -1);
}

void TstCatalog::refreshCarriesMasterCaptions()
{
    CatalogDatabase db(TCatalogState::csSymptome);
    addTwoHeadings(db);
    Catalog c(db);
    c.Cat->LoadTree();
    c.Cat->WaitFor();
    Selection s;
    c.Cat->AddPath(&s.Idx, c.Node(7));
    // The language changed: the master tree has the new captions.
    c.Node(1)->setText(0, QStringLiteral("Breathing"));
    c.Node(7)->setText(0, QStringLiteral("Cough"));
    // The copies have captions of their own and do not follow the master tree. The refresh fetches
    // them again by ID, for headings as well as items.
    c.Cat->RefreshTreeFromIdx(&s.Idx);
    QCOMPARE(s.Node(1)->text(0), QStringLiteral("Breathing"));
    QCOMPARE(s.Node(7)->text(0), QStringLiteral("Cough"));
}

QTEST_MAIN(TstCatalog)
#include "tst_catalog.moc"
