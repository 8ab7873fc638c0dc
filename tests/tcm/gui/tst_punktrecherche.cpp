// The point research window on a copy of the shipped data folder, with the program's
// catalog holder loading all three catalogs.

#include "copyfolder.h"
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "platform/dataerror.h"
#include "platformwidgets/dbcontrols.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/avltreeview.h"
#include "tcm/katalog.h"
#include "tcm/punktinformationen.h"
#include "tcm/punktrecherche.h"
#include "tcm/tcmprinting.h"
#include "tcm/tcmwindows.h"
#include "tcmwindowfixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <memory>

namespace {

// The connection of the running data module, which the windows use as well. It can be asked for
// only between initTestCase and cleanupTestCase, while the module exists.
QSqlDatabase practice()
{
    return TADODatenModule::Instance()->ADOCYenoDaten().Database();
}

// Binds the values to the question marks in their order. A failed statement ends the whole program
// with qFatal, because a QVERIFY in a helper would only leave the helper and let the test go on
// with wrong data.
void exec(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(practice());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Needs the program's single catalog dialog, which the fixture keeps in FKatalog.
TCatalog* katalog(TCatalogState state)
{
    return TfmKatalog::Instance()->GetKatalog(state);
}

// The points of a term that the point catalog lists.
QSet<int> pointsOf(int term)
{
    // Works out from the database what the window should find, independently of the window's own
    // search. Links to points that the catalog tree does not hold are left out, as number 449 in
    // the test below. A point linked twice counts once.
    QSqlQuery q(practice());
    q.prepare(QStringLiteral("SELECT PunktID FROM AkupunkturpunktTCMBegriffe WHERE TCMBegriffsID = ?"));
    q.addBindValue(term);
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    QSet<int> result;
    TTreeIndex* points = katalog(TCatalogState::csAkupunkturpunkte)->TreeIndex();
    while (q.next())
        if (points->GetTreeNode(q.value(0).toInt()))
            result.insert(q.value(0).toInt());
    return result;
}

// Opens the window the way the program does, through the registry and with a term. The data lives
// only as long as this call. The cast gives null if nothing or another kind of window was opened.
TfmPunktrecherche* openResearch(int term, const QString& context = {})
{
    TTCMBegriffData data;
    data.ID = term;
    data.Context = context;
    return qobject_cast<TfmPunktrecherche*>(Yeno::FormRegistry::OpenDocking(mkPointResearch, &data));
}

// The result as point ID → the score of its group.
QHash<int, int> result(const TfmPunktrecherche& window)
{
    // Only items with a catalog entry are points; the others are headings and are passed over.
    // From each point the loop climbs to the top item, whose caption holds the score: a point
    // under "2×" gets 2. Should a point stand in two groups, the last one wins.
    QHash<int, int> scores;
    for (QTreeWidgetItemIterator it(window.trvAkupunkturpunkte()); *it; ++it) {
        const CatalogEntry* entry = TCatalog::Entry(*it);
        if (!entry)
            continue;
        const QTreeWidgetItem* group = *it;
        while (group->parent())
            group = group->parent();
        scores.insert(entry->ID, Yeno::Recherche::ScoreOf(group->text(0)));
    }
    return scores;
}

// The expected result for a single group, in the form that result returns, so that a comparison
// covers points and score together.
QHash<int, int> scoredAll(const QSet<int>& points, int score)
{
    QHash<int, int> out;
    for (int p : points)
        out.insert(p, score);
    return out;
}

} // namespace

// All tests share one data module, one copied database and one catalog dialog, set up once.
// Windows are closed after each test, but changes to the database stay, so a test that adds rows
// which would disturb the others takes them out again.
class TstPunktrecherche : public QObject, protected TcmWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void openingFromATerm();
    void twoTermsInOneColumn();
    void unionOfThreeTerms();
    void aTermIsNotDroppedTwice();
    void assistanceHints();
    void gridMenuNamesTheTermUnderTheMouse();
    void pointsAbove448AreCountedAndNeverListed();
    void registeredForTheMenus();
    void noteOfTheShownPointStoredOnClose();
    void linkColumnsMoveByTheirHeader();
    void floatingToolBarsGoHomeOnClose();
    void resultReadableWhenSmall_data();
    void resultReadableWhenSmall();
    void screenshot();

private:
    // Terms of the TCM catalog with points, the most points first.
    QList<int> FTerms;
};

void TstPunktrecherche::initTestCase()
{
    QVERIFY(StartTcmWindows(true));
    // Most links first and equal counts by ID, so the same data gives the same terms on each run.
    QSqlQuery q(practice());
    QVERIFY(
        q.exec(QStringLiteral("SELECT TCMBegriffsID FROM AkupunkturpunktTCMBegriffe GROUP BY TCMBegriffsID "
                              "ORDER BY COUNT(*) DESC, TCMBegriffsID")));
    TTreeIndex* terms = katalog(TCatalogState::csTCMDiagnosen)->TreeIndex();
    while (q.next()) {
        const QTreeWidgetItem* node = terms->GetTreeNode(q.value(0).toInt());
        // A term can be used only if the catalog knows it, if it can be selected, and if more than
        // one of its points is listed. Headings and terms with a single point are left out.
        if (node && TCatalog::Entry(node)->Selectable && pointsOf(q.value(0).toInt()).size() > 1)
            FTerms.append(q.value(0).toInt());
    }
    // The tests take the first three terms by index.
    QVERIFY(FTerms.size() >= 3);
}

void TstPunktrecherche::cleanupTestCase()
{
    // The reverse of the setup: the catalog dialog goes before the pictures and before the module
    // it loads from.
    FKatalog.reset();
    FImages.reset();
    FModule.reset();
}

void TstPunktrecherche::cleanup()
{
    // Closes whatever docking windows the test left open, also after a failed check, so that the
    // next test starts without them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TDockForm*>(w))
            form->CloseForGood();
    // Deletions put off with deleteLater wait for an event loop, which is not running here.
    // Sending them now makes sure the windows are gone before the next test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Errors gathered by the fixture fail the test even if its own checks passed, and the texts
    // appear in the report.
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QLatin1Char('\n'))));
}

void TstPunktrecherche::openingFromATerm()
{
    const int term = FTerms.first();
    TfmPunktrecherche* window = openResearch(term, QStringLiteral("Qi-Mangel"));
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Punktrecherche: Qi-Mangel"));
    QCOMPARE(window->Grid().RowCount(), 1);
    // One column with the link and an empty one behind it, the placeholder where the next link can
    // begin. The expected column counts below include it.
    QCOMPARE(window->Grid().ColumnCount(), 2);
    // Cell takes the column first and then the row. '0' is no link, '1' a term that must apply and
    // '2' a term that must not.
    QCOMPARE(window->Grid().Cell(1, 1), '1');
    QVERIFY(window->Grid().ColumnEmpty(2));
    // The table widget takes the row first, the reverse of Grid().Cell. Row 0 and column 0 are
    // headers, so the first term's name stands in row 1, column 0.
    QCOMPARE(window->sgVerknuepfung()->item(1, 0)->text(),
             katalog(TCatalogState::csTCMDiagnosen)->Text(term));
    QVERIFY(window->tbtnVereinigung()->isEnabled());

    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    QCOMPARE(window->Page(), int(TfmPunktrecherche::pgErgebnis));
    const QSet<int> points = pointsOf(term);
    // One term in one column gives each of its points the score 1, and therefore a single group.
    QCOMPARE(result(*window), scoredAll(points, 1));
    QCOMPARE(window->trvAkupunkturpunkte()->topLevelItemCount(), 1);
    QCOMPARE(window->trvAkupunkturpunkte()->topLevelItem(0)->text(0), QStringLiteral("1×"));
    QCOMPARE(window->laAnzahl()->text(), QString::number(points.size()));
    // The first point is shown beside the tree.
    QVERIFY(points.contains(window->PunktID()));
    QCOMPARE(window->Punktinformationen()->PunktID(), window->PunktID());
    QVERIFY(!window->laPunkt()->text().isEmpty());
    QVERIFY(window->tbtnTafeln()->isEnabled());
    // Without the report module there is nothing to print with.
    QVERIFY(!window->tbtnDrucken()->isEnabled());

    // With it, the print button takes the charts button's state and hands over grid and result.
    const TRechercheGrid* printedGrid = nullptr;
    QTreeWidget* printedTree = nullptr;
    // The printer is a hook for the whole program, and this lambda writes to locals of the test.
    // An empty function takes it out again below.
    Yeno::TCMPrinting::SetResearchPrinter([&](const TRechercheGrid& grid, QTreeWidget* tree) {
        printedGrid = &grid;
        printedTree = tree;
    });
    // The button's state is worked out when the page is shown, so the page is shown again after
    // the printer was set.
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    QVERIFY(window->tbtnDrucken()->isEnabled());
    window->tbtnDrucken()->click();
    Yeno::TCMPrinting::SetResearchPrinter({});
    QCOMPARE(printedGrid, &window->Grid());
    // QCOMPARE wants the same type on both sides, so the tree is cast to its base class.
    QCOMPARE(printedTree, static_cast<QTreeWidget*>(window->trvAkupunkturpunkte()));
    // The printer is gone by now, but the page has not been shown again, so the button keeps its
    // state.
    QVERIFY(window->tbtnDrucken()->isEnabled());
}

void TstPunktrecherche::twoTermsInOneColumn()
{
    // Two terms that share points without one holding the other.
    int a = 0, b = 0;
    // Takes the first pair that fits; a stays 0 until then, and !a ends both loops. A must have
    // points that B lacks, or the search for A without B further down would come out empty.
    for (int i = 0; i < FTerms.size() && !a; ++i)
        for (int j = i + 1; j < FTerms.size() && !a; ++j) {
            const QSet<int> pa = pointsOf(FTerms[i]), pb = pointsOf(FTerms[j]);
            if (pa.intersects(pb) && !(pa - pb).isEmpty()) {
                a = FTerms[i];
                b = FTerms[j];
            }
        }
    QVERIFY(a && b);
    TfmPunktrecherche* window = openResearch(a);
    // Adds B as row 2 without a link. Only the click puts it into column 1 beside A.
    QVERIFY(window->AddToHeaderCol(b));
    window->ClickCell(1, 2);
    QCOMPARE(window->Grid().Cell(1, 2), '1');
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    // Terms in one column must all apply, and each adds one to the score: two terms give 2.
    QCOMPARE(result(*window), scoredAll(pointsOf(a) & pointsOf(b), 2));

    window->ShowPage(TfmPunktrecherche::pgVerknuepfung);
    window->ClickCell(1, 2);
    // A further click turns '1' into '2', so the column now asks for A without B.
    QCOMPARE(window->Grid().Cell(1, 2), '2');
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    // The score is still 2, since a negated term that holds counts like any other.
    QCOMPARE(result(*window), scoredAll(pointsOf(a) - pointsOf(b), 2));

    // Each in a column of its own; clicking A's "1" through "2" to "0" removes its column.
    window->PrepareUnion();
    // One column for each of the two terms and the placeholder.
    QCOMPARE(window->Grid().ColumnCount(), 3);
    window->ClickCell(1, 1);
    window->ClickCell(1, 1);
    QCOMPARE(window->Grid().ColumnCount(), 2);
    // Column 1 held only A and went when its cell came back to '0'. B's column moved up to be
    // column 1, with its link still in row 2.
    QCOMPARE(window->Grid().Cell(1, 2), '1');
    // The view has one column more than the grid, for the names of the terms: 2 + 1 = 3.
    QCOMPARE(window->sgVerknuepfung()->columnCount(), 3);
}

void TstPunktrecherche::unionOfThreeTerms()
{
    TfmPunktrecherche* window = openResearch(FTerms[0]);
    QVERIFY(window->AddToHeaderCol(FTerms[1]));
    QVERIFY(window->AddToHeaderCol(FTerms[2]));
    window->PrepareUnion();
    // Three terms in a column each, and the placeholder.
    QCOMPARE(window->Grid().ColumnCount(), 4);
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    // Separate columns are alternatives, and a point gets one for each column it meets. A point
    // that belongs to two of the three terms scores 2; the hash starts a new point at 0.
    QHash<int, int> expected;
    for (int i = 0; i < 3; ++i)
        for (int p : pointsOf(FTerms[i]))
            expected[p] += 1;
    QCOMPARE(result(*window), expected);
    // Groups from the highest score down.
    int last = 4;
    // The limit starts one above the highest possible score of 3. Requiring each score to be
    // smaller than the one before also rules out two groups with the same score.
    for (int i = 0; i < window->trvAkupunkturpunkte()->topLevelItemCount(); ++i) {
        const int score = Yeno::Recherche::ScoreOf(window->trvAkupunkturpunkte()->topLevelItem(i)->text(0));
        QVERIFY(score < last && score >= 1);
        last = score;
    }

    // The intersection: all three in one column.
    window->PrepareIntersection();
    // All three links are in one column now, with the placeholder behind it.
    QCOMPARE(window->Grid().ColumnCount(), 2);
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    // If the three terms have no point in common, both sides are empty and the comparison still
    // holds.
    QCOMPARE(result(*window), scoredAll(pointsOf(FTerms[0]) & pointsOf(FTerms[1]) & pointsOf(FTerms[2]), 3));
}

void TstPunktrecherche::aTermIsNotDroppedTwice()
{
    TfmPunktrecherche* window = openResearch(FTerms[0]);
    auto* tree = qobject_cast<TAVLTreeView*>(katalog(TCatalogState::csTCMDiagnosen)->TreeView());
    QVERIFY(tree);
    // DropTermID reads the current item of the tree that is dragged from, so the test only sets
    // that item. 0 means that the term cannot be dropped, here because the grid has it already.
    tree->setCurrentItem(katalog(TCatalogState::csTCMDiagnosen)->TreeIndex()->GetTreeNode(FTerms[0]));
    QCOMPARE(window->DropTermID(tree), 0);
    tree->setCurrentItem(katalog(TCatalogState::csTCMDiagnosen)->TreeIndex()->GetTreeNode(FTerms[1]));
    QCOMPARE(window->DropTermID(tree), FTerms[1]);
    // Nothing from a point tree.
    QCOMPARE(window->DropTermID(window->trvAkupunkturpunkte()), 0);
    // AddToHeaderCol refuses the same term too, so it cannot get a second row by a way other than
    // dropping. The row count shows that nothing was added.
    QVERIFY(!window->AddToHeaderCol(FTerms[0]));
    QCOMPARE(window->Grid().RowCount(), 1);
    // A term the catalog does not know adds nothing.
    QVERIFY(!window->AddToHeaderCol(999999));
    QCOMPARE(window->Grid().RowCount(), 1);
}

void TstPunktrecherche::gridMenuNamesTheTermUnderTheMouse()
{
    TfmPunktrecherche* window = openResearch(FTerms[0]);
    QVERIFY(window->AddToHeaderCol(FTerms[1]));
    TRechercheGridView* grid = window->sgVerknuepfung();
    // Row 2, column 0 is the name of the second term. The menu is prepared for a position in the
    // view, as with a right click, and not for an item.
    window->PrepareGridMenu(grid->visualItemRect(grid->item(2, 0)).center());
    QCOMPARE(window->MenuTermID(), FTerms[1]);
    QVERIFY(window->itmAkupunkturtafeln()->isEnabled());
    QVERIFY(window->itmTCMInformationen()->isEnabled());
    // Over a link cell or the corner there is no term.
    for (const QTableWidgetItem* cell : {grid->item(1, 1), grid->item(0, 0)}) {
        window->PrepareGridMenu(grid->visualItemRect(cell).center());
        // The term of the previous call must not linger, or the menu entries would act on a term
        // that is no longer under the mouse.
        QCOMPARE(window->MenuTermID(), 0);
        QVERIFY(!window->itmAkupunkturtafeln()->isEnabled());
        QVERIFY(!window->itmTCMInformationen()->isEnabled());
    }
}

void TstPunktrecherche::assistanceHints()
{
    // Made by the factory without a term, so the grid is empty. Hint 6 belongs to this state.
    auto* window = qobject_cast<TfmPunktrecherche*>(
        Yeno::FormRegistry::WindowClasses().Factory(wcPunktrecherche)(nullptr));
    QVERIFY(window);
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    QCOMPARE(window->AssistanceHint(), 6);
    QVERIFY(!window->tbtnVereinigung()->isEnabled());

    // Two terms without a common point, in no link yet.
    int a = FTerms[0], b = 0;
    // The loop does not stop at the first match, so b is the last term that shares no point with
    // a. Sharing none matters for the checks on both hints below.
    for (int t : FTerms)
        if (!pointsOf(a).intersects(pointsOf(t)))
            b = t;
    QVERIFY(b);
    // Added this way a term gets a row but no link, unlike a term the window is opened with. Hint
    // 7 stands for terms without any link.
    window->AddToHeaderCol(a);
    window->AddToHeaderCol(b);
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    QCOMPARE(window->AssistanceHint(), 7);

    // Hint 7 links them all in one column: they have no point in common.
    window->CarryOutHint(7);
    QCOMPARE(window->Page(), int(TfmPunktrecherche::pgErgebnis));
    // The links are set now but no point meets both terms, which is the state for hint 8. With
    // nothing found there is no point to show and no chart to open.
    QCOMPARE(window->AssistanceHint(), 8);
    QVERIFY(!window->tbtnTafeln()->isEnabled());
    QCOMPARE(window->PunktID(), 0);

    // Hint 8 gives each its own column.
    window->CarryOutHint(8);
    QCOMPARE(window->AssistanceHint(), 0);
    // Hint 0 means there is nothing to suggest. The two terms share no point, so none scores 2 and
    // one group with score 1 holds them all.
    QCOMPARE(result(*window), scoredAll(pointsOf(a) | pointsOf(b), 1));
}

void TstPunktrecherche::pointsAbove448AreCountedAndNeverListed()
{
    const int term = FTerms[1];
    // The data builder refuses such links; an older or foreign database may still hold one.
    exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    exec(QStringLiteral("INSERT INTO AkupunkturpunktTCMBegriffe (TCMBegriffsID, PunktID) VALUES (?, 449)"),
         {term});
    TfmPunktrecherche* window = openResearch(term);
    QCOMPARE(window->SkippedPoints(), 1);
    // isHidden asks only whether the label itself was hidden, whatever the state of the window
    // around it.
    QVERIFY(!window->laAusgelassen()->isHidden());
    QVERIFY(window->laAusgelassen()->text().startsWith(QStringLiteral("1 verknüpfter Punkt")));
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    QVERIFY(!result(*window).contains(449));
    // pointsOf keeps to the points of the catalog tree, and taking 449 away as well states the
    // expectation even if the tree held it.
    QCOMPARE(result(*window), scoredAll(pointsOf(term) - QSet<int>{449}, 1));
    // The later tests use the same database and the same connection, so the row is removed and the
    // foreign keys are switched on again.
    exec(QStringLiteral("DELETE FROM AkupunkturpunktTCMBegriffe WHERE PunktID = 449"));
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void TstPunktrecherche::registeredForTheMenus()
{
    // The window is known in two places: under its docking kind, through which openResearch gets
    // it, and under its window class, whose factory makes one without a term. Without a context
    // the title is the bare name.
    QVERIFY(Yeno::FormRegistry::DockingWindows().IsRegistered(mkPointResearch));
    QWidget* window = Yeno::FormRegistry::WindowClasses().Factory(wcPunktrecherche)(nullptr);
    auto* research = qobject_cast<TfmPunktrecherche*>(window);
    QVERIFY(research);
    QCOMPARE(research->windowTitle(), QStringLiteral("Punktrecherche"));
    QVERIFY(research->Grid().IsEmpty());
}

void TstPunktrecherche::noteOfTheShownPointStoredOnClose()
{
    TfmPunktrecherche* window = openResearch(FTerms[0]);
    // Choosing the tab shows the result.
    window->tabsPunktrecherche()->setCurrentIndex(TfmPunktrecherche::pgErgebnis);
    QCOMPARE(window->Page(), int(TfmPunktrecherche::pgErgebnis));
    // Kept before the window closes, since the note is looked up by this number afterwards.
    const int point = window->PunktID();
    QVERIFY(point > 0);
    TfmPunktinformationen* info = window->Punktinformationen();
    info->SetActiveTab(TfmPunktinformationen::pgNotiz);
    TDBMemo* memo = info->Text(TfmPunktinformationen::pgNotiz);
    // Selecting everything first makes the typed text replace a note that the shipped data may
    // already hold, so the comparison can be exact.
    memo->setFocus();
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("aus der Recherche"));
    // The QPointer turns null when the window is deleted, and QTRY_VERIFY keeps events running
    // until then. The test does not save the note itself, so closing has to do it.
    QPointer<TfmPunktrecherche> guard(window);
    window->close();
    QTRY_VERIFY(!guard);
    QSqlQuery q(practice());
    q.prepare(QStringLiteral("SELECT Notiz FROM Akupunkturpunkte WHERE PunktID = ?"));
    q.addBindValue(point);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("aus der Recherche"));
}

namespace {

// Each column's cells from row 1 down, from column 1 on.
QStringList columnsOf(const TRechercheGrid& grid)
{
    // Columns and rows count from 1, and the placeholder is included. With three terms "110" is a
    // column that links the first two, and "000" is the placeholder.
    QStringList columns;
    for (int c = 1; c <= grid.ColumnCount(); ++c) {
        QString column;
        for (int r = 1; r <= grid.RowCount(); ++r)
            column += QLatin1Char(grid.Cell(c, r));
        columns << column;
    }
    return columns;
}

// Drags the header cell of link column From to the cell of column To, in steps.
void dragHeader(TRechercheGridView* grid, int from, int to)
{
    // The view handles the mouse in its viewport, and visualItemRect gives positions in the
    // viewport's coordinates, so the events go there.
    QWidget* viewport = grid->viewport();
    const QPoint start = grid->visualItemRect(grid->item(0, from)).center();
    const QPoint end = grid->visualItemRect(grid->item(0, to)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Four moves, each a quarter of the way, the last one on the target itself. The view thus sees
    // a button held down over some distance and not a jump.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, start + (end - start) * step / 4);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
}

} // namespace

void TstPunktrecherche::linkColumnsMoveByTheirHeader()
{
    TfmPunktrecherche* window = openResearch(FTerms[0]);
    QVERIFY(window->AddToHeaderCol(FTerms[1]));
    QVERIFY(window->AddToHeaderCol(FTerms[2]));
    // Gives the three terms the columns 100, 010 and 001. The click that follows links the second
    // term in column 1 as well and turns 100 into 110, so that no two columns look alike.
    window->PrepareUnion();
    window->ClickCell(1, 2); // a second term in column 1
    // The drags work with real cell positions, so the window is given a size and shown first.
    window->resize(500, 400);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    const QHash<int, int> before = result(*window);
    window->ShowPage(TfmPunktrecherche::pgVerknuepfung);
    TRechercheGridView* grid = window->sgVerknuepfung();

    // Column 3 dragged onto column 1 goes before it; the others move right.
    QCOMPARE(columnsOf(window->Grid()), (QStringList{"110", "010", "001", "000"}));
    // 110, 010, 001 becomes 001, 110, 010: the dragged column takes the place and the others close
    // up behind it.
    dragHeader(grid, 3, 1);
    QCOMPARE(columnsOf(window->Grid()), (QStringList{"001", "110", "010", "000"}));
    // The view has to follow the grid. In the row-first order of the widget, row 3 of column 1 is
    // now linked, and row 1 of column 1 no longer is.
    QCOMPARE(grid->item(3, 1)->text(), QStringLiteral("1"));
    QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("0"));
    QCOMPARE(grid->item(2, 2)->text(), QStringLiteral("1"));
    // Past the last link column it goes last; the placeholder stays at the end.
    dragHeader(grid, 1, 4);
    // Column 1 was dropped on the placeholder, which is column 4. It comes to stand at 3, before
    // the placeholder, and the order from the start is back.
    QCOMPARE(columnsOf(window->Grid()), (QStringList{"110", "010", "001", "000"}));
    // A click on a header cell, and the placeholder's header, move nothing.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 2)).center());
    dragHeader(grid, 4, 1);
    QCOMPARE(columnsOf(window->Grid()), (QStringList{"110", "010", "001", "000"}));

    // The columns are united: the result stays; the printout reads the columns in their order.
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    QCOMPARE(result(*window), before);
    QStringList printed;
    Yeno::TCMPrinting::SetResearchPrinter(
        [&](const TRechercheGrid& printedGrid, QTreeWidget*) { printed = columnsOf(printedGrid); });
    // Shown again so that the print button takes notice of the printer. The printer copies the
    // columns as text during the click, so nothing of the grid has to last beyond it.
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    window->tbtnDrucken()->click();
    Yeno::TCMPrinting::SetResearchPrinter({});
    QCOMPARE(printed, (QStringList{"110", "010", "001", "000"}));
}

void TstPunktrecherche::floatingToolBarsGoHomeOnClose()
{
    TfmPunktrecherche* window = openResearch(FTerms[0]);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    // QPointers, because the checks after closing ask whether the bars still exist.
    QPointer<TDockControlBar> result = window->dcbErgebnis();
    QPointer<TDockControlBar> links = window->dcbVerknuepfung();
    QVERIFY(result && links);
    // Remembered before the bar is taken off, to show later that it went back to the same parent
    // and not merely stopped floating.
    QWidget* resultHome = result->parentWidget();
    for (TDockControlBar* bar : {result.data(), links.data()}) {
        bar->Float(window->mapToGlobal(QPoint(40, 40)));
        QVERIFY(bar->Floating());
    }
    QPointer<TfmPunktrecherche> guard(window);
    window->close();
    // Back in their places before the window goes.
    QVERIFY(result && links);
    // No event loop has run since close, so a window that is deleted later still stands here, and
    // the bars can be examined in it.
    QVERIFY(!result->Floating());
    QVERIFY(!links->Floating());
    QCOMPARE(result->parentWidget(), resultHome);
    QTRY_VERIFY(!guard);
    // The bars are gone together with the window, so neither was left behind as a window of its
    // own.
    QVERIFY(!result && !links);
}

namespace {

// Builds the model index from the top down by calling itself for the parent. A null item gives the
// invalid index, which is the model's root, so it also ends the recursion at a top item. The
// const_cast only serves indexOfChild and indexOfTopLevelItem, which take a non-const pointer.
QModelIndex indexOf(const QTreeWidgetItem* item)
{
    if (!item)
        return {};
    const QTreeWidgetItem* parent = item->parent();
    QTreeWidgetItem* self = const_cast<QTreeWidgetItem*>(item);
    const int row = parent ? parent->indexOfChild(self) : item->treeWidget()->indexOfTopLevelItem(self);
    return item->treeWidget()->model()->index(row, 0, indexOf(parent));
}

} // namespace

void TstPunktrecherche::resultReadableWhenSmall_data()
{
    // The test runs once per row, with cleanup in between, so each size starts with a new window.
    QTest::addColumn<bool>("smallest");
    QTest::newRow("default size") << false;
    QTest::newRow("made as small as it goes") << true;
}

void TstPunktrecherche::resultReadableWhenSmall()
{
    QFETCH(bool, smallest);
    TfmPunktrecherche* window = openResearch(FTerms[0]);
    QVERIFY(window->AddToHeaderCol(FTerms[1]));
    window->PrepareUnion();
    window->ApplyDisplaySettings(); // the default size at the display size
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    // The minimum size keeps the window from really becoming 1 by 1 pixel, so this gives the
    // smallest size a user can reach.
    if (smallest)
        window->resize(1, 1);
    // The layout has to settle before widths are measured.
    QApplication::processEvents();
    QVERIFY(window->width() <= 400);

    // Both labels stay on the tool bar (not in its overflow menu) and show their whole text.
    for (QLabel* label : {window->laAnzahl(), window->laPunkt()}) {
        QVERIFY2(label->isVisible(), qPrintable(label->objectName()));
        QVERIFY(!label->text().isEmpty());
        // A label narrower than its size hint would cut its text.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
    }
    // Every point's code fits beside its picture at its depth.
    TAkupunkturTree* tree = window->trvAkupunkturpunkte();
    // With a decorated root even the top items are indented by one step, so the depth starts at 1
    // instead of 0.
    const int decorated = tree->rootIsDecorated() ? 1 : 0;
    int points = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (!TCatalog::Entry(*it))
            continue;
        // Counted so that an empty tree cannot pass the test for want of anything to measure.
        ++points;
        int depth = decorated;
        for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        // The indentation for all levels plus the width of picture and text. With a decorated
        // root, a point two levels below its group needs three steps of indentation and its own
        // width.
        const int needed = depth * tree->indentation() + tree->sizeHintForIndex(indexOf(*it)).width();
        QVERIFY2(needed <= tree->viewport()->width(), qPrintable(QStringLiteral("%1 needs %2 of %3 pixels")
                                                                     .arg((*it)->text(0))
                                                                     .arg(needed)
                                                                     .arg(tree->viewport()->width())));
    }
    QVERIFY(points > 0);
}

void TstPunktrecherche::screenshot()
{
    // Two patterns, each in its own column, the second with a negated term beside it.
    TfmPunktrecherche* window = openResearch(FTerms[0], QStringLiteral("Zwei Muster"));
    QVERIFY(window->AddToHeaderCol(FTerms[1]));
    QVERIFY(window->AddToHeaderCol(FTerms[2]));
    // The click on row 2 of the placeholder opens the second column. The next two clicks take row
    // 3 of it from '0' through '1' to '2'.
    window->ClickCell(2, 2);
    window->ClickCell(2, 3);
    window->ClickCell(2, 3);
    QCOMPARE(window->Grid().Cell(2, 3), '2');
    window->ApplyDisplaySettings();
    window->resize(560, 400);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    // The first picture shows the grid with the links; the page is changed only afterwards for the
    // second one.
    QList<QPixmap> shots{window->grab()};
    window->ShowPage(TfmPunktrecherche::pgErgebnis);
    QApplication::processEvents();
    // Makes sure that the second picture shows a result and not an empty page.
    QVERIFY(window->trvAkupunkturpunkte()->topLevelItemCount() > 0);
    shots.append(window->grab());
    // Both pictures side by side with a gap of 8 pixels. At a pixel ratio of 1 a window 560 wide
    // gives 560 * 2 + 8 = 1128.
    QImage sheet(shots[0].width() * 2 + 8, shots[0].height(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the gap would show them.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawPixmap(0, 0, shots[0]);
    painter.drawPixmap(shots[0].width() + 8, 0, shots[1]);
    // The painter has to be finished with the image before it is saved.
    painter.end();
    // The folder lies beside the test program, and mkpath creates it when it is missing.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QVERIFY(sheet.save(folder + QStringLiteral("/punktrecherche.png")));
}

QTEST_MAIN(TstPunktrecherche)
#include "tst_punktrecherche.moc"
