// The TCM diagnostics window and the outline, on a copy of the shipped data folder with
// the program's catalog holder loading all three catalogs.

#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "output/messagedialog.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/messages.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/avltreeview.h"
#include "tcm/gliederung.h"
#include "tcm/katalog.h"
#include "tcm/nodeimages.h"
#include "tcm/tcmdiagnostik.h"
#include "tcm/tcmdiagnostiklist.h"
#include "tcm/tcmrecords.h"
#include "tcm/tcmwindows.h"
#include "tcmwindowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <cstring>
#include <memory>

namespace {

// The connection the program's own data module works on, so the SQL in the tests reads the same
// database as the windows under test.
QSqlDatabase practice()
{
    return TADODatenModule::Instance()->ADOCYenoDaten().Database();
}

// Binds the values by position and reads the first field of each row as a number. A query that
// fails returns the same empty list as one without rows, which is why the callers check the result
// before taking its first element.
QList<int> column(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(practice());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    QList<int> result;
    if (q.exec())
        while (q.next())
            result.append(q.value(0).toInt());
    return result;
}

TCatalog* katalog(TCatalogState state)
{
    return TfmKatalog::Instance()->GetKatalog(state);
}

// The node in the catalog's own tree, not a copy in a window. Callers handle null for an ID the
// catalog does not hold; diagnosesOf and the filter in outline() both rely on that.
QTreeWidgetItem* master(TCatalogState state, int id)
{
    return katalog(state)->TreeIndex()->GetTreeNode(id);
}

// The diagnoses a symptom names that the TCM catalog holds.
QSet<int> diagnosesOf(int symptom)
{
    // A set, so a diagnosis linked twice to the symptom still counts once, and a link to a term
    // outside the catalog is left out. That is what the ranking is compared with.
    QSet<int> ids;
    for (int id :
         column(QStringLiteral("SELECT TCMBegriffsID FROM SymptomTCMBegriffe WHERE SymptomID=?"), {symptom}))
        if (master(TCatalogState::csTCMDiagnosen, id))
            ids.insert(id);
    return ids;
}

// ID -> Haeufigkeit of the ranking.
QMap<int, int> counts(const TTCMDiagnostikList& list)
{
    QMap<int, int> result;
    // Rows without a record are passed over. Should two rows carry the same ID, the map keeps the
    // later one, so a comparison of maps does not notice a doubled row.
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (const TTCMRankingRecord* record = TTCMDiagnostikList::Record(list.topLevelItem(i)))
            result.insert(record->ID, record->Haeufigkeit);
    return result;
}

// The IDs of the item nodes of a tree.
QSet<int> itemIDs(const TAVLTreeView& tree)
{
    QSet<int> ids;
    // The iterator takes only a non-const tree; the cast is for reading alone. Headings are
    // skipped, so the result holds just the entries a user could pick.
    for (QTreeWidgetItemIterator it(const_cast<TAVLTreeView*>(&tree)); *it; ++it)
        if (tree.IsItemNode(*it))
            ids.insert(TCatalog::Entry(*it)->ID);
    return ids;
}

// Hidden top-level windows are found as well as visible ones. The cast also matches derived
// classes, which lets cleanup() reach the different docking windows through their common base.
template <typename T> QList<T*> openWindows()
{
    QList<T*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(w))
            windows.append(window);
    return windows;
}

// A symptom tree of another window (a consultation, say), holding the given symptoms.
struct SourceTree {
    explicit SourceTree(const QList<int>& ids) : Idx(&Tree)
    {
        Tree.setObjectName(QStringLiteral("trvQuelle"));
        Tree.SetIndexBase(14);
        QStringList numbers;
        for (int id : ids)
            numbers.append(QString::number(id));
        Query.SetDatabase(practice());
        // The IDs go into the text because a single placeholder cannot stand for a list: 12 and 40
        // give "IN (12,40)". They are integers, so they need no quoting. The list must not be
        // empty.
        Query.SetSQL(
            QStringLiteral(
                "SELECT SymptomgliederungsID FROM Symptomgliederung WHERE SymptomgliederungsID IN (%1)")
                .arg(numbers.join(QLatin1Char(','))));
        Tree.LoadTree(&Idx, katalog(TCatalogState::csSymptome), QString(), &Query);
        Tree.resize(300, 400);
        // Shown at a fixed size because centerOf() takes its positions from the laid-out view.
        Tree.show();
    }
    // The index is emptied while the tree still exists. Members are destroyed in reverse order
    // after this body, so the index goes before the tree it points to.
    ~SourceTree() { Idx.Clear(); }
    QTreeWidgetItem* Node(int id) const { return Idx.GetTreeNode(id); }
    // Makes the symptom the one a drag from this tree carries.
    TSymptomTree& Select(int id)
    {
        // The drag methods of the window receive only the tree, so its current item is what tells
        // them which symptom is meant. Returning the tree lets a call be passed straight on as the
        // drag source.
        Tree.setCurrentItem(Node(id));
        return Tree;
    }

    // Must stay declared before Idx, which is constructed with a pointer to it.
    TSymptomTree Tree;
    TTreeIndex Idx;
    TDataSet Query;
};

QPoint centerOf(QTreeWidget& view, QTreeWidgetItem* item)
{
    // Scrolling comes first: it opens collapsed parents and brings the row into view. Without it
    // the rectangle of an item under a closed heading would be empty and its centre meaningless.
    // The point is in viewport coordinates.
    view.scrollToItem(item);
    return view.visualItemRect(item).center();
}

} // namespace

// Drives real windows and compares what they show with sets worked out separately by SQL and the
// catalogs. initTestCase() picks one diagnosis and three of its symptoms for nearly all tests;
// openFor() and openWith() open an evaluation from them, and cleanup() closes the windows after
// each test. Catalogs, data folder and image sizes are shared by the whole run, so a test that
// changes one of them puts it back. QObject has to remain the first base class for moc.
class TstTCMDiagnostik : public QObject, protected TcmWindowFixture {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void openedFromTheSymptomMenu();
    void emptyOrHeadingRequestShowsNothing();
    void dropCountsEachSymptomOnce();
    // QtTest pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row. Renaming one without the other breaks the link.
    void dropRefused_data();
    void dropRefused();
    void significanceChangeRebuildsTheRanking();
    void catalogDialog_data();
    void catalogDialog();
    void zugehoerigkeitListsOnlyEvaluatedSymptoms();
    void outline_data();
    void outline();
    void unknownGliederungLeavesTheOutline_data();
    void unknownGliederungLeavesTheOutline();
    void refreshDataFollowsTheCatalogTexts();
    void functionCircleDisplay();
    void screenshotOfFiveSymptoms();

private:
    // Opens the window through the symptom tree's menu, as the user does.
    TfmTCMDiagnostik* openFor(SourceTree& source, int symptom);
    // Opened for the first symptom, the others dropped in; none when a step fails.
    TfmTCMDiagnostik* openWith(SourceTree& source, const QList<int>& symptoms);

    // A diagnosis with at least three symptoms, and its first three symptoms.
    int FDiagnose = 0;
    // In ascending order of ID. The first two usually form the evaluation; the third is the one
    // left out, or the one added through the catalog dialog.
    QList<int> FSymptome;
};

void TstTCMDiagnostik::initTestCase()
{
    QVERIFY(StartTcmWindows(true));
    // A catalog that is empty or barely loaded stops the run here instead of showing up later as
    // null nodes in the tests.
    QVERIFY(katalog(TCatalogState::csSymptome)->TreeIndex()->Count() > 500);

    // The lowest ID with at least three links, so the same data gives the same choice on every
    // run.
    const QList<int> diagnoses = column(QStringLiteral(
        "SELECT TCMBegriffsID FROM SymptomTCMBegriffe GROUP BY TCMBegriffsID HAVING COUNT(*) >= 3 "
        "ORDER BY TCMBegriffsID LIMIT 1"));
    QVERIFY(!diagnoses.isEmpty());
    FDiagnose = diagnoses.first();
    FSymptome = column(QStringLiteral("SELECT SymptomID FROM SymptomTCMBegriffe WHERE TCMBegriffsID=? "
                                      "ORDER BY SymptomID LIMIT 3"),
                       {FDiagnose});
    // When initTestCase() fails, QtTest runs none of the tests, so they can index FSymptome from 0
    // to 2 without checking.
    QCOMPARE(FSymptome.size(), 3);
}

void TstTCMDiagnostik::cleanupTestCase()
{
    // The windows are taken out of the registry before the catalog, images and data module go, so
    // nothing can be opened on objects already released. The module, which supplies the database
    // connection, goes last.
    Yeno::FormRegistry::DockingWindows().Unregister(mkDiagnostics);
    Yeno::FormRegistry::DockingWindows().Unregister(mkOutline);
    FKatalog.reset();
    FImages.reset();
    FModule.reset();
}

void TstTCMDiagnostik::cleanup()
{
    // Works on a list of its own, so closing a window does not disturb the loop.
    for (auto* w : openWindows<TDockForm>())
        w->CloseForGood();
    // Deferred deletions otherwise wait for an event loop. Delivering them now, for all objects,
    // destroys the closed windows before the next line counts them and before the next test
    // begins.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(openWindows<TDockForm>().isEmpty());
    // The interceptors are static and outlive a test, while catalogDialog() installs a lambda
    // holding references to its local variables. Left in place, a later dialog would call it with
    // those variables gone. cleanup() also runs after a failed test.
    TAVLTreeView::PopupInterceptor = nullptr;
    TAVLListView::PopupInterceptor = nullptr;
    TYenoForm::ModalInterceptor = nullptr;
    // Messages gathered in FErrors fail the test even when all of its own comparisons passed.
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QLatin1Char('\n'))));
}

TfmTCMDiagnostik* TstTCMDiagnostik::openFor(SourceTree& source, int symptom)
{
    // Preparing the popup at the symptom's row makes it the one the menu acts on and sets the
    // state of the entries. Only then is the entry tested and triggered.
    const QPoint pos = centerOf(source.Tree, source.Node(symptom));
    source.Tree.PreparePopup(pos);
    // Triggering a disabled action does nothing, so this case is reported as null at once.
    if (!source.Tree.itmTCMDiagnostik()->isEnabled())
        return nullptr;
    // Counting before and after tells a newly opened window from ones already there. Anything but
    // exactly one more gives null.
    const int before = int(openWindows<TfmTCMDiagnostik>().size());
    source.Tree.itmTCMDiagnostik()->trigger();
    const auto windows = openWindows<TfmTCMDiagnostik>();
    return windows.size() == before + 1 ? windows.last() : nullptr;
}

TfmTCMDiagnostik* TstTCMDiagnostik::openWith(SourceTree& source, const QList<int>& symptoms)
{
    // The list needs at least one symptom and no repeats: first() requires an element, and
    // DropSymptom() returns false for a symptom already evaluated, which would make the result
    // null.
    TfmTCMDiagnostik* window = openFor(source, symptoms.first());
    for (int s : symptoms.mid(1))
        if (!window || !window->DropSymptom(&source.Select(s)))
            return nullptr;
    return window;
}

void TstTCMDiagnostik::openedFromTheSymptomMenu()
{
    const int s1 = FSymptome[0];
    SourceTree source({s1});
    TfmTCMDiagnostik* window = openFor(source, s1);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window->windowTitle(),
             QStringLiteral("TCM-Diagnostik: ") + source.Tree.NodeText(source.Node(s1)));
    QVERIFY(window->windowTitle().contains(QLatin1Char('\\')));

    // Every diagnosis of the symptom once.
    const QMap<int, int> ranked = counts(*window->lvTCMDiagnostik());
    QCOMPARE(QSet<int>(ranked.keyBegin(), ranked.keyEnd()), diagnosesOf(s1));
    for (int count : ranked)
        QCOMPARE(count, 1);
    QVERIFY(window->lvTCMDiagnostik()->topLevelItem(0)->text(0).startsWith(QStringLiteral("1x ")));
    // The symptom under its headings, as an item with its significance.
    QTreeWidgetItem* own = window->SymptomIndex()->GetTreeNode(s1);
    QVERIFY(own);
    QVERIFY(window->trvSymptome()->IsItemNode(own));
    QCOMPARE(window->trvSymptome()->NodeText(own), source.Tree.NodeText(source.Node(s1)));
    // Significance 0 gives overlay -1 and significance 1 gives overlay 1.
    QCOMPARE(Yeno::OverlayIndex(own), 2 * TCatalog::Entry(own)->Bedeutung - 1);
    // The circles follow the ranking.
    QCOMPARE(window->pnlFunktionskreise()->Funktionskreise(), window->lvTCMDiagnostik()->Funktionskreise());

    // The tabs show exactly their page; search items name both.
    QVERIFY(window->Page(0)->isVisible());
    QVERIFY(!window->Page(1)->isVisible());
    window->tabsTCMDiagnostik()->setCurrentIndex(1);
    QVERIFY(!window->Page(0)->isVisible());
    QVERIFY(window->Page(1)->isVisible());
    QCOMPARE(window->SearchItems().size(), 2);
    QCOMPARE(window->SearchItems()[0].Control.data(), static_cast<QWidget*>(window->lvTCMDiagnostik()));
    QCOMPARE(window->SearchItems()[1].Data.TabIndex, 1);
    QCOMPARE(window->SearchItems()[1].Text, QStringLiteral("Symptome"));

    // Closing frees it.
    QPointer<TfmTCMDiagnostik> guard(window);
    window->close();
    // The deletion follows later than close(), so this keeps processing events until the pointer
    // is null or the time runs out.
    QTRY_VERIFY(!guard);
}

void TstTCMDiagnostik::emptyOrHeadingRequestShowsNothing()
{
    // No node (an empty selection) and a heading: an empty evaluation, no crash.
    const int heading = TCatalog::Entry(master(TCatalogState::csSymptome, FSymptome[0]))->ParentID;
    for (QTreeWidgetItem* node :
         {static_cast<QTreeWidgetItem*>(nullptr), master(TCatalogState::csSymptome, heading)}) {
        // Lives on the stack, so its address is good only while OpenDocking() runs.
        TTCMDiagnostikData data;
        data.TreeNode = node;
        // Opened through the registry rather than with openFor(), which gives up when the menu
        // entry is disabled and so could not pass a null node or a heading.
        auto* window = qobject_cast<TfmTCMDiagnostik*>(Yeno::FormRegistry::OpenDocking(mkDiagnostics, &data));
        QVERIFY(window);
        QCOMPARE(window->lvTCMDiagnostik()->topLevelItemCount(), 0);
        QCOMPARE(window->trvSymptome()->topLevelItemCount(), 0);
        QCOMPARE(window->windowTitle(), QStringLiteral("TCM-Diagnostik"));
        QVERIFY(window->pnlFunktionskreise()->Funktionskreise().IsEmpty());
    }
}

void TstTCMDiagnostik::dropCountsEachSymptomOnce()
{
    const int s1 = FSymptome[0];
    const int s2 = FSymptome[1];
    SourceTree source({s1, s2});
    TfmTCMDiagnostik* window = openFor(source, s1);
    QVERIFY(window);

    // Select() leaves the second symptom current, so the next line can pass the bare tree and
    // still mean the same symptom.
    QVERIFY(window->AcceptsDragFrom(&source.Select(s2)));
    QVERIFY(window->DropSymptom(&source.Tree));
    // Missing keys start at 0. If the first symptom names diagnoses 3 and 7 and the second 7 and
    // 9, the result is 3 once, 7 twice and 9 once.
    QMap<int, int> expected;
    for (int id : diagnosesOf(s1))
        expected[id] += 1;
    for (int id : diagnosesOf(s2))
        expected[id] += 1;
    QCOMPARE(counts(*window->lvTCMDiagnostik()), expected);
    // The chosen diagnosis belongs to both symptoms. This makes sure the comparison above really
    // covered a count greater than one.
    QCOMPARE(expected.value(FDiagnose), 2);
    QCOMPARE(itemIDs(*window->trvSymptome()), (QSet<int>{s1, s2}));
    // The caption follows the evaluation: no longer the first symptom alone.
    QCOMPARE(window->windowTitle(), QStringLiteral("TCM-Diagnostik: 2 Symptome"));

    // The same symptom again: it is in the evaluation already and counts once.
    QVERIFY(window->AcceptsDragFrom(&source.Select(s1)));
    // The two methods answer different questions. AcceptsDragFrom() judges the source and says yes
    // again; DropSymptom() says whether the evaluation grew, and here it did not.
    QVERIFY(!window->DropSymptom(&source.Tree));
    QCOMPARE(counts(*window->lvTCMDiagnostik()), expected);
    QCOMPARE(itemIDs(*window->trvSymptome()), (QSet<int>{s1, s2}));
    // The drop that adds nothing still moves the selection to the symptom already present.
    QCOMPARE(window->trvSymptome()->currentItem(), window->SymptomIndex()->GetTreeNode(s1));
}

void TstTCMDiagnostik::dropRefused_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("the window's own tree") << QStringLiteral("own");
    QTest::newRow("a heading") << QStringLiteral("heading");
    QTest::newRow("nothing selected") << QStringLiteral("none");
    QTest::newRow("a diagnosis tree") << QStringLiteral("tcm");
    // An empty name matches no branch of the test, so the source pointer stays null.
    QTest::newRow("no source") << QString();
}

void TstTCMDiagnostik::dropRefused()
{
    QFETCH(QString, source);
    const int s1 = FSymptome[0];
    const int s2 = FSymptome[1];
    SourceTree symptoms({s1, s2});
    TfmTCMDiagnostik* window = openFor(symptoms, s1);
    QVERIFY(window);
    const QMap<int, int> before = counts(*window->lvTCMDiagnostik());

    // Declared outside the branches so that it still exists when its address is used further down.
    TTCMTree terms;
    const QObject* from = nullptr;
    if (source == QLatin1String("own")) {
        window->trvSymptome()->setCurrentItem(window->SymptomIndex()->GetTreeNode(s1));
        from = window->trvSymptome();
    } else if (source == QLatin1String("heading")) {
        // The heading above the second symptom, which is not in the evaluation, so being a
        // duplicate cannot be the reason for the refusal.
        symptoms.Tree.setCurrentItem(symptoms.Node(s2)->parent());
        from = &symptoms.Tree;
    } else if (source == QLatin1String("none")) {
        symptoms.Tree.setCurrentItem(nullptr);
        from = &symptoms.Tree;
    } else if (source == QLatin1String("tcm")) {
        terms.SetIndexBase(3);
        auto* node = new QTreeWidgetItem(&terms, QStringList{QStringLiteral("x")});
        // The node carries a genuine catalog entry. The refusal therefore comes from the kind of
        // tree or entry and not from missing node data.
        Yeno::SetNodeData(node, TCatalog::Entry(master(TCatalogState::csTCMDiagnosen, FDiagnose)));
        terms.setCurrentItem(node);
        from = &terms;
    }
    // Both are asked, because DropSymptom() has to refuse by itself even when nobody called
    // AcceptsDragFrom() first.
    QVERIFY(!window->AcceptsDragFrom(from));
    QVERIFY(!window->DropSymptom(from));
    QCOMPARE(counts(*window->lvTCMDiagnostik()), before);
    QCOMPARE(itemIDs(*window->trvSymptome()), QSet<int>{s1});
}

void TstTCMDiagnostik::significanceChangeRebuildsTheRanking()
{
    const int s1 = FSymptome[0];
    const int s2 = FSymptome[1];
    SourceTree source({s1, s2});
    TfmTCMDiagnostik* window = openWith(source, {s1, s2});
    QVERIFY(window);
    // Points at the catalog's own entry. The checks below read the new significance from it after
    // a change made in another window's tree.
    CatalogEntry* e1 = TCatalog::Entry(master(TCatalogState::csSymptome, s1));
    CatalogEntry* e2 = TCatalog::Entry(master(TCatalogState::csSymptome, s2));
    const int original = e1->Bedeutung;
    // Looks the record up anew on each use, so no pointer is held across a rebuild of the ranking.
    auto recordOf = [&](int id) { return window->lvTCMDiagnostik()->Ranking().Find(id); };

    // Flips the significance and then sets it back: an original 0 gives the passes 1 and 0, an
    // original 1 gives 0 and 1. A 1 goes through itmSehrWichtig, a 0 through itmWichtig. The
    // second pass also restores the shared catalog and database for the tests that follow.
    for (int value : {1 - original, original}) {
        // Changed in the other window's tree, through its menu.
        source.Tree.PreparePopup(centerOf(source.Tree, source.Node(s1)));
        (value ? source.Tree.itmSehrWichtig() : source.Tree.itmWichtig())->trigger();
        QCOMPARE(e1->Bedeutung, value);
        QVERIFY(recordOf(FDiagnose));
        // A diagnosis takes the highest significance among its evaluated symptoms. With the other
        // symptom at 1 it stays 1 even when this one drops to 0; with the other at 0 it follows
        // this one.
        QCOMPARE(recordOf(FDiagnose)->Bedeutung, std::max(value, e2->Bedeutung));
        QCOMPARE(recordOf(FDiagnose)->Haeufigkeit, 2);
        // The image follows the same maximum: 4 for significance 0 and 17 for 1.
        QCOMPARE(Yeno::ImageIndex(window->lvTCMDiagnostik()->Item(recordOf(FDiagnose)->ID)),
                 4 + 13 * std::max(value, e2->Bedeutung));
        // The own node keeps its parity and shows the significance.
        QCOMPARE(Yeno::OverlayIndex(window->SymptomIndex()->GetTreeNode(s1)), 2 * value - 1);
    }
    // Read from the database and not from memory, to show that the stored value is the original
    // one again.
    QCOMPARE(
        column(QStringLiteral("SELECT Bedeutung FROM Symptomgliederung WHERE SymptomgliederungsID=?"), {s1}),
        QList<int>{original});
}

void TstTCMDiagnostik::catalogDialog_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("replace"); // the first symptom leaves the selection
    QTest::newRow("Ok takes the selection") << true << false;
    QTest::newRow("Ok with another symptom instead") << true << true;
    QTest::newRow("Abbrechen keeps the tree") << false << false;
}

void TstTCMDiagnostik::catalogDialog()
{
    QFETCH(bool, ok);
    QFETCH(bool, replace);
    const int s1 = FSymptome[0];
    const int s3 = FSymptome[2];
    SourceTree source({s1});
    TfmTCMDiagnostik* window = openFor(source, s1);
    QVERIFY(window);

    bool prefilled = false;
    // Takes the place of the user: it receives the form that would be shown modally, edits the
    // selection and sets the result, so click() returns by itself. The cast is unchecked and holds
    // only because this button opens the catalog dialog.
    TYenoForm::ModalInterceptor = [&](TYenoForm& form) {
        auto& dialog = static_cast<TfmKatalog&>(form);
        // Kept in a variable because a failing QVERIFY inside the lambda would leave only the
        // lambda, not the test.
        prefilled = dialog.GetSelection(TCatalogState::csSymptome)->GetTreeNode(s1) != nullptr;
        // Adding takes the node from the catalog, while removing below takes the node from the
        // dialog's selection.
        dialog.MoveEntry(master(TCatalogState::csSymptome, s3), TSelectionEvts::nInclude);
        if (replace)
            dialog.MoveEntry(dialog.GetSelection(TCatalogState::csSymptome)->GetTreeNode(s1),
                             TSelectionEvts::nExclude);
        dialog.SetModalResult(ok ? mrOk : mrCancel);
    };
    window->tbtnSymptomKatalog()->click();
    // Also fails when the interceptor was never called, since the flag starts as false.
    QVERIFY(prefilled);
    // The dialog's selection is emptied either way.
    QCOMPARE(FKatalog->GetSelection(TCatalogState::csSymptome)->Count(), 0);
    QCOMPARE(FKatalog->SelectionTree(TCatalogState::csSymptome)->topLevelItemCount(), 0);

    // Three outcomes: Abbrechen leaves the first symptom, Ok with replacement leaves only the
    // third, and plain Ok leaves both.
    const QSet<int> symptoms = !ok ? QSet<int>{s1} : replace ? QSet<int>{s3} : QSet<int>{s1, s3};
    QCOMPARE(itemIDs(*window->trvSymptome()), symptoms);
    // The caption follows the evaluation: the one symptom, or how many there are.
    const int only = replace ? s3 : s1;
    // The caption has two forms. Only with a single symptom is its node looked up and its text
    // appended; with two the number stands there instead.
    QCOMPARE(window->windowTitle(), symptoms.size() > 1 ? QStringLiteral("TCM-Diagnostik: 2 Symptome")
                                                        : QStringLiteral("TCM-Diagnostik: ") +
                                                              window->trvSymptome()->NodeText(
                                                                  window->SymptomIndex()->GetTreeNode(only)));
    QMap<int, int> expected;
    for (int s : symptoms)
        for (int id : diagnosesOf(s))
            expected[id] += 1;
    QCOMPARE(counts(*window->lvTCMDiagnostik()), expected);
}

void TstTCMDiagnostik::zugehoerigkeitListsOnlyEvaluatedSymptoms()
{
    const int s1 = FSymptome[0];
    const int s2 = FSymptome[1];
    SourceTree source({s1, s2});
    TfmTCMDiagnostik* window = openWith(source, {s1, s2});
    QVERIFY(window);
    TTCMDiagnostikList* list = window->lvTCMDiagnostik();
    // The ranking's page has to be in front, as the popup positions below are taken from the
    // visible list.
    window->SetActiveTab(0);
    QMenu* menu = list->PopupMenu();
    // The window's own entry stands ahead of the list's entries, set off by a separator.
    QCOMPARE(menu->actions().at(0), window->itmSymptomZugehoerigkeit());
    QCOMPARE(window->itmSymptomZugehoerigkeit()->text(), QStringLiteral("Symptom-&Zugehörigkeit"));
    QVERIFY(menu->actions().at(1)->isSeparator());
    QCOMPARE(menu->actions().at(2), list->itmPunktrecherche());

    // Empty space: disabled with the TCM entries (a tall list leaves room below the rows).
    window->resize(400, 900);
    // Lets the layout take up the new size before the viewport height is read for the point near
    // its lower edge.
    QApplication::processEvents();
    list->PreparePopup(QPoint(10, list->viewport()->height() - 3));
    // An ID of 0 means that no row lies under the point.
    QCOMPARE(list->ActiveID(), 0);
    QVERIFY(!window->itmSymptomZugehoerigkeit()->isEnabled());
    QVERIFY(!list->itmTCMInformationen()->isEnabled());

    QTreeWidgetItem* item = list->Item(list->Ranking().Find(FDiagnose)->ID);
    list->PreparePopup(centerOf(*list, item));
    QCOMPARE(list->ActiveID(), FDiagnose);
    QVERIFY(window->itmSymptomZugehoerigkeit()->isEnabled());

    window->itmSymptomZugehoerigkeit()->trigger();
    const auto outlines = openWindows<TfmGliederung>();
    QCOMPARE(outlines.size(), 1);
    TfmGliederung* outline = outlines.first();
    QCOMPARE(outline->windowTitle(),
             QStringLiteral("Übersicht: ") + katalog(TCatalogState::csTCMDiagnosen)->Text(FDiagnose));
    // The cast gives both sides the same pointer type, which QCOMPARE requires.
    QCOMPARE(outline->ActiveTree(), static_cast<TAVLTreeView*>(outline->trvSymptome()));
    QVERIFY(outline->trvSymptome()->isVisible());
    QVERIFY(!outline->trvTCMDiagnosen()->isVisible());
    // The diagnosis has a third symptom, which is not in the evaluation.
    QCOMPARE(itemIDs(*outline->trvSymptome()), (QSet<int>{s1, s2}));

    // The outline's symptoms follow a significance change made elsewhere.
    const int original = TCatalog::Entry(source.Node(s1))->Bedeutung;
    source.Tree.PreparePopup(centerOf(source.Tree, source.Node(s1)));
    (original ? source.Tree.itmWichtig() : source.Tree.itmSehrWichtig())->trigger();
    // Expected for the flipped value: an original 0 becomes 1 and gives overlay 1, an original 1
    // becomes 0 and gives -1.
    QCOMPARE(Yeno::OverlayIndex(outline->trvSymptome()->FindNode(s1)), 2 * (1 - original) - 1);
    // Sets the significance back, since the catalog and database serve the other tests too.
    source.Tree.PreparePopup(centerOf(source.Tree, source.Node(s1)));
    (original ? source.Tree.itmSehrWichtig() : source.Tree.itmWichtig())->trigger();

    // Closing the evaluation first leaves the outline working.
    window->close();
    QApplication::processEvents();
    QVERIFY(outline->isVisible());
}

void TstTCMDiagnostik::outline_data()
{
    QTest::addColumn<int>("gliederung");
    QTest::addColumn<QString>("param");
    // Kept apart from the parameter list, which always holds one ID in this test. The rows with 0
    // and 5 check a count that does not match the list.
    QTest::addColumn<int>("paramCount");
    QTest::addColumn<bool>("dangling");

    QTest::newRow("diagnoses of a symptom")
        << int(gtSymptomTCMDiagnosen) << QStringLiteral("symptom") << 1 << false;
    QTest::newRow("a relation to a missing diagnosis is skipped")
        << int(gtSymptomTCMDiagnosen) << QStringLiteral("symptom") << 1 << true;
    QTest::newRow("symptoms of a diagnosis")
        << int(gtTCMDiagnoseSymptome) << QStringLiteral("diagnosis") << 1 << false;
    QTest::newRow("diagnoses of a point")
        << int(gtAkupunkturpunktTCMDiagnosen) << QStringLiteral("point") << 1 << false;
    QTest::newRow("no parameter lists nothing")
        << int(gtSymptomTCMDiagnosen) << QStringLiteral("symptom") << 0 << false;
    QTest::newRow("a count beyond the list")
        << int(gtSymptomTCMDiagnosen) << QStringLiteral("symptom") << 5 << false;
}

void TstTCMDiagnostik::outline()
{
    QFETCH(int, gliederung);
    QFETCH(QString, param);
    QFETCH(int, paramCount);
    QFETCH(bool, dangling);

    int id = 0;
    QSet<int> expected;
    if (param == QLatin1String("symptom")) {
        id = FSymptome[0];
        expected = diagnosesOf(id);
    } else if (param == QLatin1String("diagnosis")) {
        id = FDiagnose;
        for (int s :
             column(QStringLiteral("SELECT SymptomID FROM SymptomTCMBegriffe WHERE TCMBegriffsID=?"), {id}))
            expected.insert(s);
    } else {
        // Any point with a link will do; without one the row fails at the next line instead of
        // passing on nothing.
        const QList<int> points =
            column(QStringLiteral("SELECT PunktID FROM AkupunkturpunktTCMBegriffe LIMIT 1"));
        QVERIFY(!points.isEmpty());
        id = points.first();
        for (int d :
             column(QStringLiteral("SELECT TCMBegriffsID FROM AkupunkturpunktTCMBegriffe WHERE PunktID=?"),
                    {id}))
            expected.insert(d);
    }
    // Checked before the filter below and before the set is cleared on purpose, to be sure the
    // data has links for this case.
    QVERIFY(!expected.isEmpty());
    // Links to headings show as headings; the items are the linked entries the user can choose.
    const TCatalogState listed =
        gliederung == gtTCMDiagnoseSymptome ? TCatalogState::csSymptome : TCatalogState::csTCMDiagnosen;
    // Drops the links whose entry is unknown or not selectable. erase() returns the following
    // position, so the loop header must not advance the iterator itself.
    for (auto it = expected.begin(); it != expected.end();) {
        const QTreeWidgetItem* node = master(listed, *it);
        it = node && TCatalog::Entry(node)->Selectable ? std::next(it) : expected.erase(it);
    }
    // With a count of 0 the outline has to ignore the ID that is still in the list.
    if (paramCount == 0)
        expected.clear();
    const QString file = FFolder->Daten() + QStringLiteral("YenoData.mdb");
    // Added after the expected set was read, so that set does not contain 987654. The outline has
    // to match it all the same.
    if (dangling) // a link row whose diagnosis the catalog lacks (checks off on this connection)
        DataFolderFixture::Sql(file,
                               {QStringLiteral("INSERT INTO SymptomTCMBegriffe (SymptomID, TCMBegriffsID) "
                                               "VALUES (%1, 987654)")
                                    .arg(id)});

    // With a count of 5 only one ID exists, so the result has to equal that of a count of 1 and
    // nothing past the list may be used.
    TGliederungData data;
    data.Params = {id};
    data.ParamCount = paramCount;
    data.Context = QStringLiteral("Kontext");
    data.Gliederung = TGliederungsTyp(gliederung);
    auto* outline = qobject_cast<TfmGliederung*>(Yeno::FormRegistry::OpenDocking(mkOutline, &data));
    // The row is taken out again as soon as the outline has been filled and before the first
    // check. A failing check returns from the test and would otherwise leave the row in the shared
    // data folder.
    if (dangling)
        DataFolderFixture::Sql(file,
                               {QStringLiteral("DELETE FROM SymptomTCMBegriffe WHERE TCMBegriffsID=987654")});
    QVERIFY(outline);
    QCOMPARE(outline->windowTitle(), QStringLiteral("Übersicht: Kontext"));
    // The two trees have different types; the cast gives both branches the common base pointer.
    TAVLTreeView* shown = gliederung == gtTCMDiagnoseSymptome
                              ? static_cast<TAVLTreeView*>(outline->trvSymptome())
                              : outline->trvTCMDiagnosen();
    QCOMPARE(outline->ActiveTree(), shown);
    QCOMPARE(outline->tbtnAnsicht()->Control(), static_cast<QWidget*>(shown));
    QVERIFY(shown->isVisible() && shown->isEnabled());
    // One tree is in use at a time; the others must be disabled as well as hidden.
    for (QWidget* other :
         {static_cast<QWidget*>(outline->trvSymptome()), static_cast<QWidget*>(outline->trvTCMDiagnosen()),
          static_cast<QWidget*>(outline->trvAkupunkturpunkte())})
        if (other != shown)
            QVERIFY(!other->isVisible() && !other->isEnabled());
    QCOMPARE(itemIDs(*shown), expected);
}

void TstTCMDiagnostik::unknownGliederungLeavesTheOutline_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("3") << 3;
    QTest::newRow("-1") << -1;
    QTest::newRow("255") << 255;
}

void TstTCMDiagnostik::unknownGliederungLeavesTheOutline()
{
    QFETCH(int, value);
    // A valid outline comes first, so there is content the unknown request could damage.
    TGliederungData data;
    data.Params = {FSymptome[0]};
    data.ParamCount = 1;
    data.Context = QStringLiteral("Symptom");
    data.Gliederung = gtSymptomTCMDiagnosen;
    auto* outline = qobject_cast<TfmGliederung*>(Yeno::FormRegistry::OpenDocking(mkOutline, &data));
    QVERIFY(outline);
    const QSet<int> before = itemIDs(*outline->trvTCMDiagnosen());
    // With nothing listed, the later comparison would hold whatever the request did.
    QVERIFY(!before.isEmpty());

    // A request from outside may carry any number in the field.
    TGliederungData unknown;
    // Parameter and context both differ from the first request, so a field taken over by mistake
    // would show in the caption or in a tree.
    unknown.Params = {FDiagnose};
    unknown.ParamCount = 1;
    unknown.Context = QStringLiteral("anders");
    // The copy below moves exactly one int, so the field must have that size; a different enum
    // type stops the build here.
    static_assert(sizeof(unknown.Gliederung) == sizeof(int));
    // Copied as bytes because converting a number outside an enum's range can be undefined
    // behaviour.
    std::memcpy(&unknown.Gliederung, &value, sizeof value);
    // The address travels as an integer, so the request must stay alive while the message is
    // handled.
    Yeno::SendMessage(outline, WM_FORMCOMMAND, FormCommand(mkOutline, fcShowRecord),
                      reinterpret_cast<qintptr>(&unknown));
    QCOMPARE(outline->windowTitle(), QStringLiteral("Übersicht: Symptom"));
    QCOMPARE(outline->ActiveTree(), static_cast<TAVLTreeView*>(outline->trvTCMDiagnosen()));
    QCOMPARE(itemIDs(*outline->trvTCMDiagnosen()), before);
    QCOMPARE(outline->trvSymptome()->topLevelItemCount(), 0);

    // Opened with it: an empty outline under its own caption.
    auto* fresh = qobject_cast<TfmGliederung*>(Yeno::FormRegistry::OpenDocking(mkOutline, &unknown));
    QVERIFY(fresh);
    QCOMPARE(fresh->windowTitle(), QStringLiteral("Übersicht"));
    QCOMPARE(fresh->ActiveTree()->topLevelItemCount(), 0);
}

void TstTCMDiagnostik::refreshDataFollowsTheCatalogTexts()
{
    const int s1 = FSymptome[0];
    SourceTree source({s1});
    TfmTCMDiagnostik* window = openFor(source, s1);
    QVERIFY(window);
    // These are the nodes of the shared catalogs. Their texts are changed in memory only and are
    // put back at the end of the test.
    QTreeWidgetItem* symptomMaster = master(TCatalogState::csSymptome, s1);
    QTreeWidgetItem* termMaster = master(TCatalogState::csTCMDiagnosen, FDiagnose);
    const QString symptomText = symptomMaster->text(0);
    const QString termText = termMaster->text(0);
    // New texts in the catalogs, as after a change of language.
    symptomMaster->setText(0, QStringLiteral("neues Symptom"));
    termMaster->setText(0, QStringLiteral("neue Diagnose"));
    window->RefreshData();
    QCOMPARE(window->SymptomIndex()->GetTreeNode(s1)->text(0), QStringLiteral("neues Symptom"));
    const TTCMRankingRecord* record = window->lvTCMDiagnostik()->Ranking().Find(FDiagnose);
    QTreeWidgetItem* item = window->lvTCMDiagnostik()->Item(record->ID);
    // The row text carries the count in front, while ItemText() below returns the bare name. A
    // refresh has to renew the name and keep the count.
    QCOMPARE(item->text(0), QStringLiteral("1x neue Diagnose"));
    QCOMPARE(window->lvTCMDiagnostik()->ItemText(item), QStringLiteral("neue Diagnose"));
    symptomMaster->setText(0, symptomText);
    termMaster->setText(0, termText);
}

void TstTCMDiagnostik::functionCircleDisplay()
{
    TFunktionskreisAnzeige display;
    display.resize(333, 34);
    display.show();
    // This list and the two below are read with the same index, which the loop also casts to the
    // enum. All three must keep the enum's order and have ten elements.
    const QStringList abbreviations{"He", "Mi", "Lu", "Ni", "Le", "Dü", "Ma", "Di", "Bl", "Gbl"};
    const QStringList hints{"Herz",     "Milz",  "Lunge",    "Niere", "Leber",
                            "Dünndarm", "Magen", "Dickdarm", "Blase", "Gallenblase"};
    // Written without an alpha part. QColor built from such a value ignores alpha and is opaque,
    // so the comparison with the palette holds.
    const QList<QRgb> colours{0xFF5353, 0xA4A400, 0x808080, 0x6853FF, 0x008040,
                              0xFF8484, 0xFFFF00, 0xA5A5A5, 0x538BFF, 0x00A251};
    TFunktionskreise lit;
    // Two circles lit and eight dark, so one pass through the loop checks both looks.
    lit.Include(TFunktionskreis::fkHerz);
    lit.Include(TFunktionskreis::fkGallenblase);
    display.SetFunktionskreise(lit);
    for (int i = 0; i < 10; ++i) {
        const auto circle = TFunktionskreis(i);
        const QLabel* panel = display.Panel(circle);
        QCOMPARE(panel->text(), abbreviations[i]);
        QCOMPARE(Yeno::Hint(panel), QStringLiteral("|") + hints[i]);
        QCOMPARE(panel->toolTip(), hints[i]); // an abbreviation alone says too little
        const bool on = lit.Contains(circle);
        QCOMPARE(panel->palette().color(QPalette::Window),
                 on ? QColor(colours[i]) : QApplication::palette().color(QPalette::Button));
        QCOMPARE(panel->palette().color(QPalette::WindowText), on ? QColor(Qt::black) : QColor(Qt::gray));
        // Rows of five, each 333 div 5 wide; the first row half of 34, the second the rest.
        QCOMPARE(panel->geometry(), QRect((i % 5) * 66, i < 5 ? 0 : 17, 66, 17));
    }
    // Sizes that do not divide evenly the same way: 335 / 5 is 67 wide, and 35 splits into 17 and
    // 18. Index 8 is the fourth panel of the second row, so x is 3 × 67 = 201 and y is 17.
    display.resize(335, 35);
    QCOMPARE(display.Panel(TFunktionskreis::fkBlase)->geometry(), QRect(3 * 67, 17, 67, 18));

    // In the window: ⌈34 × magnification⌉ high, again after a change of display size.
    const int s1 = FSymptome[0];
    SourceTree source({s1});
    TfmTCMDiagnostik* window = openFor(source, s1);
    QVERIFY(window);
    QCOMPARE(window->pnlFunktionskreise()->height(), 34);
    // The picture-only headers of the ranking name their columns.
    QCOMPARE(window->lvTCMDiagnostik()->headerItem()->toolTip(1), QStringLiteral("Wurzel"));
    QCOMPARE(window->lvTCMDiagnostik()->headerItem()->toolTip(2), QStringLiteral("Zweig"));
    // The new size reaches the window with the notification. It is set back right after that
    // message and before the checks, so a failing check cannot leave large images to the other
    // tests.
    FImages->SetDimension(dn32x32);
    Yeno::SendMessage(window, WM_FORMCOMMAND, FormCommand(0, fcNotify), nfDisplay);
    FImages->SetDimension(dn16x16);
    // 34 × 39 / 23 is about 57.65, rounded up to 58. The window still shows the large size
    // although the images are small again, because it has not been notified of that yet.
    QCOMPARE(window->pnlFunktionskreise()->height(), 58); // ⌈34 × 39/23⌉
    QCOMPARE(window->trvSymptome()->iconSize(), QSize(32, 32));
    Yeno::SendMessage(window, WM_FORMCOMMAND, FormCommand(0, fcNotify), nfDisplay);
    QCOMPARE(window->pnlFunktionskreise()->height(), 34);
}

void TstTCMDiagnostik::screenshotOfFiveSymptoms()
{
    // Five symptoms of the most often named diagnosis: a ranking with a clear leader.
    const QList<int> top =
        column(QStringLiteral("SELECT TCMBegriffsID FROM SymptomTCMBegriffe GROUP BY TCMBegriffsID ORDER BY "
                              "COUNT(*) DESC, TCMBegriffsID LIMIT 1"));
    QVERIFY(!top.isEmpty());
    const QList<int> five = column(
        QStringLiteral(
            "SELECT SymptomID FROM SymptomTCMBegriffe WHERE TCMBegriffsID=? ORDER BY SymptomID LIMIT 5"),
        {top.first()});
    // The steps below count on exactly five; a diagnosis with fewer links fails here.
    QCOMPARE(five.size(), 5);
    SourceTree source(five);
    TfmTCMDiagnostik* window = openWith(source, five);
    QVERIFY(window);
    // Each of the five symptoms names this diagnosis, so its count equals their number.
    QCOMPARE(window->lvTCMDiagnostik()->Ranking().Find(top.first())->Haeufigkeit, 5);
    // The picture is taken only once the window is really on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->lvTCMDiagnostik()->setCurrentItem(window->lvTCMDiagnostik()->topLevelItem(0));
    QApplication::processEvents();
    const QPixmap ranking = window->grab();
    window->SetActiveTab(1);
    // Opens the headings so the symptoms below them appear in the picture.
    window->trvSymptome()->expandAll();
    QApplication::processEvents();
    const QPixmap symptoms = window->grab();
    // The tool bar starts at the left edge of its page.
    QVERIFY(window->tbtnAnsicht()->mapTo(window->Page(1), QPoint()).x() < 8);
    // mapTo() turns the button's own corner into page coordinates, so the distance is measured
    // from the page's edge whatever widgets lie between.
    QVERIFY(window->tbtnSymptomKatalog()->mapTo(window->Page(1), QPoint()).x() < 80);

    // The outline of the leading diagnosis: the five evaluated symptoms.
    TTCMDiagnostikList* list = window->lvTCMDiagnostik();
    // Back to the ranking, whose rows must be laid out and visible for the popup position.
    window->SetActiveTab(0);
    list->PreparePopup(centerOf(*list, list->Item(list->Ranking().Find(top.first())->ID)));
    window->itmSymptomZugehoerigkeit()->trigger();
    const auto outlines = openWindows<TfmGliederung>();
    QCOMPARE(outlines.size(), 1);
    QCOMPARE(itemIDs(*outlines.first()->trvSymptome()), QSet<int>(five.begin(), five.end()));
    QVERIFY(QTest::qWaitForWindowExposed(outlines.first()));
    const QPixmap outline = outlines.first()->grab();

    // Wide enough for the three pictures and two gaps of 8, as high as the tallest. Widths of 400,
    // 400 and 300 give 1116, with the third picture starting at 816.
    QImage sheet(ranking.width() + symptoms.width() + outline.width() + 16,
                 std::max({ranking.height(), symptoms.height(), outline.height()}), QImage::Format_ARGB32);
    // A new QImage has undefined content, so the gaps and the space below shorter pictures need
    // filling first.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawPixmap(0, 0, ranking);
    painter.drawPixmap(ranking.width() + 8, 0, symptoms);
    painter.drawPixmap(ranking.width() + symptoms.width() + 16, 0, outline);
    // Painting has to be finished before the image is saved.
    painter.end();
    // Placed beside the test program. mkpath() also succeeds when the folder exists; if it cannot
    // be created, the save below fails and with it the test.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QVERIFY(sheet.save(folder + QStringLiteral("/tcm-diagnostik.png")));
}

// Supplies main() with the application object that widgets need. The moc output is included
// afterwards because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstTCMDiagnostik)
#include "tst_tcmdiagnostik.moc"
