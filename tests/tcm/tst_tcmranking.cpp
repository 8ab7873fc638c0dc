/*
 * Tests how diagnoses are ranked from the symptoms that name them, first on the ranking object
 * alone and then through the list widget that shows it. A fixture queues rows, writes them to a
 * temporary practice and language database, loads the catalogs from there and wires a ranking to
 * them. Symptoms are then added one at a time, and counts, relations and order are read only after
 * UpdateItems. Expected results are worked out by hand for the small catalogs and by a separate
 * SQL query for the shipped one.
 */
#include "catalogfixture.h"
#include "data/databaseerror.h"
#include "foundation/stdregistry.h"
#include "platformwidgets/nodedata.h"
#include "shell/bildermodule.h"
#include "tcm/avltreeview.h"
#include "tcm/idlist.h"
#include "tcm/tcmdiagnostiklist.h"
#include "tcm/tcmranking.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <tuple>

namespace {

using K = Yeno::Schema::TDatabaseKind;
// Branch and root of a relation row.
using TRelations = QList<QPair<int, int>>;

// Practice and language files with a small TCM and symptom catalog and the relations
// between diagnoses. Load writes the rows and loads both catalogs. Complete: with the
// picture and workgroup files too, for a database module on the folder.
class RankingData {
public:
    // Only the database files are made here. The rows wait in memory until Load, so a test can
    // call Diagnosis, Symptom and Relation in whatever order reads best before the catalogs exist.
    explicit RankingData(bool complete = false)
    {
        if (complete) {
            FFolder.MakeComplete();
        } else {
            DataFolderFixture::MakeDatabase(Practice(), K::Practice);
            DataFolderFixture::MakeDatabase(Language(), K::Language);
        }
    }

    const DataFolderFixture& Folder() const { return FFolder; }

    QString Practice() const { return FFolder.Daten() + QStringLiteral("YenoData.mdb"); }
    QString Language() const { return FFolder.Daten() + QStringLiteral("Deutsch/YenoLng.mdb"); }

    // Queues one diagnosis as two rows under the same ID, the structure in the practice file and
    // the caption in the language file. With item false the row becomes a heading (TCMBegriff 0),
    // which groups the diagnoses that give it as their parentId.
    void Diagnosis(int id, int parentId, const QString& text, bool item = true)
    {
        row(Practice(),
            QStringLiteral(
                "INSERT INTO TCMBegriffsgliederung (TCMBegriffsgliederungsID, ParentID, TCMBegriff, "
                "Bedeutung) VALUES (?, ?, ?, 0)"),
            {id, parentId, item ? 1 : 0});
        row(Language(),
            QStringLiteral(
                "INSERT INTO TCMBegriffsgliederungsangaben (TCMBegriffsgliederungsID, Text) VALUES (?, ?)"),
            {id, text});
    }
    // Queues a symptom in both files. A null idList, which is what {} gives, is stored as SQL
    // NULL, while an empty but non-null string would be stored as text. Bedeutung is the
    // significance that the symptom passes on to each diagnosis in its list.
    void Symptom(int id, int parentId, int bedeutung, const QString& idList, const QString& text,
                 bool item = true)
    {
        row(Practice(),
            QStringLiteral(
                "INSERT INTO Symptomgliederung (SymptomgliederungsID, ParentID, Symptom, Bedeutung, "
                "TCMIDList, Westlich) VALUES (?, ?, ?, ?, ?, 0)"),
            {id, parentId, item ? 1 : 0, bedeutung, idList.isNull() ? QVariant() : QVariant(idList)});
        row(Language(),
            QStringLiteral(
                "INSERT INTO Symptomgliederungsangaben (SymptomgliederungsID, Text) VALUES (?, ?)"),
            {id, text});
    }
    // Branch grows from Root. Written without foreign keys, so that rows naming
    // diagnoses that do not exist can be made too.
    void Relation(int branch, int root)
    {
        // The branch is bound first and its root second, so Relation(3002, 3001) says that 3002
        // grows from 3001. The root goes into the ParentID column.
        row(Practice(),
            QStringLiteral(
                "INSERT INTO TCMBegriffsrelationen (TCMBegriffsgliederungsID, ParentID) VALUES (?, ?)"),
            {branch, root});
    }

    void Load()
    {
        // The order matters: the catalogs are built from the files, so both sets of rows have to
        // be committed first. Rows queued after this point would not be in the loaded catalogs.
        flush(Practice(), FPracticeRows);
        flush(Language(), FLanguageRows);
        Cats = std::make_unique<DiagnosisCatalogs>(FFolder.Daten());
        Cats->Wire(Ranking);
    }

    // Ranks the symptoms, as a window does after the user chose them.
    void Rank(const QList<int>& symptoms)
    {
        // Adds to whatever the ranking already holds. A test that wants a fresh result has to call
        // Clear before ranking again, or the namings of both rounds are summed.
        for (int id : symptoms)
            Ranking.AddItems(TCatalog::Entry(Cats->Symptoms.Node(id)));
        // Called once after the last symptom, since the tests read the order and the relation
        // counts only after this step.
        Ranking.UpdateItems();
    }

    // IDs in ranked order, so that a whole sort result can be compared in a single QCOMPARE.
    QList<int> Order() const
    {
        QList<int> ids;
        for (const TTCMRankingRecord* r : Ranking.Items())
            ids.append(r->ID);
        return ids;
    }

    // "ID:Haeufigkeit/Wurzel/Zweig" of every item in order, blank-separated.
    QString Counts() const
    {
        // With symptoms 101 to 104 of fivePatterns the first part is "3001:3/2/0": named three
        // times, root of two listed diagnoses, branch of none. The order of the parts is the
        // ranked order, so comparing this string checks the sorting as well.
        QStringList parts;
        for (const TTCMRankingRecord* r : Ranking.Items())
            parts.append(
                QStringLiteral("%1:%2/%3/%4").arg(r->ID).arg(r->Haeufigkeit).arg(r->Wurzel).arg(r->Zweig));
        return parts.join(QLatin1Char(' '));
    }

private:
    // A statement with its bound values, kept until Load. The values have to stand in the order of
    // the question marks in the SQL.
    struct TRow {
        QString SQL;
        QVariantList Values;
    };
    // The file is told apart by its path alone: Practice() selects the practice rows, and every
    // other path lands in the language rows.
    void row(const QString& file, const QString& sql, const QVariantList& values)
    {
        (file == Practice() ? FPracticeRows : FLanguageRows).append({sql, values});
    }
    // One connection and transaction per file keeps the fixture quick.
    static void flush(const QString& file, QList<TRow>& rows)
    {
        // The statements are prepared and bound one by one but share a single commit. A failing
        // QVERIFY2 returns from the lambda and so leaves before the commit is reached.
        DataFolderFixture::Exec(file, [&](QSqlDatabase& db) {
            db.transaction();
            for (const TRow& r : std::as_const(rows)) {
                QSqlQuery q(db);
                QVERIFY2(q.prepare(r.SQL), qPrintable(q.lastError().text()));
                for (const QVariant& v : r.Values)
                    q.addBindValue(v);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            db.commit();
        });
        // Emptied so that another Load would not insert the same IDs a second time.
        rows.clear();
    }

    // Declared before the catalogs and the ranking and therefore destroyed after them, so the
    // folder outlives the objects that were loaded from it.
    DataFolderFixture FFolder;
    QList<TRow> FPracticeRows;
    QList<TRow> FLanguageRows;

public:
    // Null until Load has run. Rank and the tests dereference it without a check, so Load has to
    // come first.
    std::unique_ptr<DiagnosisCatalogs> Cats;
    // Declared last: freed before the catalogs whose entries it points to.
    TTCMRanking Ranking;
};

// Builds the stored form of an ID list, in which a carriage return follows every ID, the last one
// included: list({3001, 3002}) gives "3001\r3002\r". The closing one matters, because an ID
// without it is not counted, as the badInput rows show.
QString list(std::initializer_list<int> ids)
{
    QString text;
    for (int id : ids)
        text += QString::number(id) + QLatin1Char('\r');
    return text;
}

// Five diagnoses under the headings Herz (30), Leber (39) and Perikard (80). 3001 is
// the root of 3002 and 3901, and 3901 the root of 8001. The symptoms name 3001 three
// times, 3002 twice, 3901 once with significance 1, and 8001 and 8002 once each; the
// captions of the last two differ in case from their order by code unit.
void fivePatterns(RankingData& d)
{
    d.Diagnosis(30, 0, QStringLiteral("Herz"), false);
    d.Diagnosis(39, 0, QStringLiteral("Leber"), false);
    d.Diagnosis(80, 0, QStringLiteral("Perikard"), false);
    d.Diagnosis(3001, 30, QStringLiteral("Herz-Qi-Mangel"));
    d.Diagnosis(3002, 30, QStringLiteral("Herz-Blut-Mangel"));
    d.Diagnosis(3901, 39, QStringLiteral("Leber-Qi-Stagnation"));
    d.Diagnosis(8001, 80, QStringLiteral("wind-Hitze"));
    d.Diagnosis(8002, 80, QStringLiteral("Wind-Kälte"));
    // These three rows form a chain with a fork: 3001 is the root of 3002 and 3901, and 3901 in
    // turn is the root of 8001. 8002 stays without relations, so the tests have a diagnosis that
    // must never be marked.
    d.Relation(3002, 3001);
    d.Relation(3901, 3001);
    d.Relation(8001, 3901);
    d.Symptom(1, 0, 0, {}, QStringLiteral("Allgemeines"), false);
    d.Symptom(101, 1, 0, list({3001, 3002, 8001}), QStringLiteral("Herzklopfen"));
    d.Symptom(102, 1, 0, list({3001, 3002, 8002}), QStringLiteral("Schlaflosigkeit"));
    d.Symptom(103, 1, 0, list({3001}), QStringLiteral("Kurzatmigkeit"));
    d.Symptom(104, 1, 1, list({3901}), QStringLiteral("Reizbarkeit"));
    // Names 8002 a second time, now with significance 1. Tests that rank 101 to 104 leave this
    // symptom out and see 8002 as 1/0, while ranking 102 and 105 gives it a count of 2 and
    // significance 1.
    d.Symptom(105, 1, 1, list({8002}), QStringLiteral("Frösteln"));
}

// Diagnoses whose captions run against their counts: "Ahorn" (8101) named once with
// significance 0, "Birke" (8102) once with 1, "Zeder" (8103) twice with 0; "wind" (8104)
// and "Wind" (8105) named once each with 0 by different symptoms differ in case only.
void captionsAgainstCounts(RankingData& d)
{
    d.Diagnosis(80, 0, QStringLiteral("Weitere"), false);
    d.Diagnosis(8101, 80, QStringLiteral("Ahorn"));
    d.Diagnosis(8102, 80, QStringLiteral("Birke"));
    d.Diagnosis(8103, 80, QStringLiteral("Zeder"));
    d.Diagnosis(8104, 80, QStringLiteral("wind"));
    d.Diagnosis(8105, 80, QStringLiteral("Wind"));
    d.Symptom(1, 0, 0, {}, QStringLiteral("Allgemeines"), false);
    d.Symptom(101, 1, 0, list({8101, 8103}), QStringLiteral("Müdigkeit"));
    d.Symptom(102, 1, 0, list({8103}), QStringLiteral("Frieren"));
    d.Symptom(103, 1, 1, list({8102}), QStringLiteral("Schwitzen"));
    // The lower symptom names the higher ID here and the next symptom the lower one. Adding 101 to
    // 105 in turn therefore meets 8105 before 8104, although 8104 is expected first, so the order
    // of adding cannot produce the right result by chance.
    d.Symptom(104, 1, 0, list({8105}), QStringLiteral("Schwindel"));
    d.Symptom(105, 1, 0, list({8104}), QStringLiteral("Zittern"));
}

// The shipped catalogs, loaded, with the five symptoms that name the most diagnoses of
// the Leber heading (39).
struct ShippedCatalogs : DiagnosisCatalogs {
    ShippedCatalogs() : DiagnosisCatalogs(QStringLiteral(YENO_BUILT_DATA_DIR))
    {
        QSqlQuery q(TCMDb.Practice());
        // Counts only diagnoses directly under heading 39. The second sort key, the symptom ID,
        // settles equal counts, so the same five symptoms are chosen on every run with the same
        // data.
        q.exec(QStringLiteral("SELECT l.SymptomID FROM SymptomTCMBegriffe l JOIN TCMBegriffsgliederung t "
                              "ON t.TCMBegriffsgliederungsID = l.TCMBegriffsID WHERE t.ParentID = 39 "
                              "GROUP BY l.SymptomID ORDER BY COUNT(*) DESC, l.SymptomID LIMIT 5"));
        while (q.next())
            Chosen.append(q.value(0).toInt());
    }
    QList<int> Chosen;
};

// Reads the IDs from the widget's rows from top to bottom, so it checks what is displayed and not
// the order held in the ranking.
QList<int> itemIds(const QTreeWidget& list)
{
    QList<int> ids;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        ids.append(TAVLListView::ItemID(list.topLevelItem(i)));
    return ids;
}

// Linear search over the top-level rows; returns null when the diagnosis is not listed. Callers
// look the item up again each time, so no row pointer has to survive an update of the list.
QTreeWidgetItem* itemOf(const TTCMDiagnostikList& list, int id)
{
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (TAVLListView::ItemID(list.topLevelItem(i)) == id)
            return list.topLevelItem(i);
    return nullptr;
}

void clickItem(TTCMDiagnostikList& list, int id)
{
    QTreeWidgetItem* item = itemOf(list, id);
    QVERIFY(item);
    // visualItemRect answers in viewport coordinates, so the click has to go to the viewport and
    // not to the list itself. The list must be shown and laid out before the rectangle means
    // anything.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
}

void clickHeader(TTCMDiagnostikList& list, int column)
{
    // The point is the middle of the section: its left edge in the header's viewport plus half its
    // width, at half the header's height. Staying away from the section borders keeps the click
    // from being taken as the start of a column resize.
    QHeaderView* h = list.header();
    QTest::mouseClick(
        h->viewport(), Qt::LeftButton, {},
        QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
}

} // namespace

// Lets QTest store the enum in a data column and QFETCH read it back. The macro specialises a Qt
// template, so it has to stand outside every namespace.
Q_DECLARE_METATYPE(TSortOrder)

class TstTCMRanking : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsNamingsWithTheHighestSignificance();
    void highestSignificanceWinsInEitherOrder_data();
    void highestSignificanceWinsInEitherOrder();
    void sortOrders_data();
    void sortOrders();
    void secondKeysComeBeforeCaptions_data();
    void secondKeysComeBeforeCaptions();
    void relationsCountAndMark();
    void functionCircles();
    void everyFunctionCircleHasItsBit_data();
    void everyFunctionCircleHasItsBit();
    void badInput_data();
    void badInput();
    void databaseErrorKeepsTheList();
    void ranksTheShippedCatalog();
    void listShowsTheRanking();
    void listSortsFromHeaderAndMenu();
    void listMarksRelativesOfTheSelection();
    void listOfTheShippedCatalog();
    void relevanceChangeRanksAgain();

private:
    // Every call returns a new file name, so lists in different tests cannot pick up each other's
    // stored order. With the default of -1 nothing is written and a list starts with its own
    // default order; any value from 0 up is stored as the order to start with.
    QString settingsFile(int sortOrder = -1) const
    {
        const QString file = FDir.filePath(QStringLiteral("yeno-%1.ini").arg(++FSettingsFiles));
        TStdRegistry settings(file);
        if (sortOrder >= 0) {
            settings.OpenKey(QStringLiteral("Parameter"), true);
            settings.WriteInteger(QStringLiteral("TCMDiagnostik-Sortierreihenfolge"), sortOrder);
        }
        return file;
    }
    // Opens the file afresh, so the answer is what was stored and not what a list holds in memory.
    // The result is -1 when no order is stored.
    static int storedOrder(const QString& file)
    {
        TStdRegistry settings(file);
        settings.OpenKey(QStringLiteral("Parameter"), false);
        return settings.ReadIntegerDef(QStringLiteral("TCMDiagnostik-Sortierreihenfolge"), -1);
    }

    QTemporaryDir FDir;
    // Mutable because settingsFile is const but has to count up to give each file its own name.
    mutable int FSettingsFiles = 0;
    // The pictures of the lists, as the program has them.
    std::unique_ptr<TBilderModule> FImages;

private Q_SLOTS:
    void initTestCase()
    {
        // Checked first because settingsFile builds its paths inside this folder. QTest runs
        // initTestCase before the other test functions, wherever it is declared.
        QVERIFY(FDir.isValid());
        FImages = std::make_unique<TBilderModule>(nullptr, settingsFile());
    }
    void cleanupTestCase() { FImages.reset(); }
};

void TstTCMRanking::countsNamingsWithTheHighestSignificance()
{
    RankingData d;
    fivePatterns(d);
    d.Load();
    // Symptoms of significance 0 and 1 naming 8002: one item, counted twice, significant.
    d.Rank({102, 105});
    const TTCMRankingRecord* r = d.Ranking.Find(8002);
    QVERIFY(r);
    QCOMPARE(r->Haeufigkeit, 2);
    QCOMPARE(r->Bedeutung, 1);
    QCOMPARE(TTCMRanking::ItemCaption(*r), QStringLiteral("2x Wind-Kälte"));
    QCOMPARE(TTCMRanking::ImageOf(r->Bedeutung), 17);
    // Symptom 102 names 3001, 3002 and 8002, and 105 names 8002 again. That makes four namings but
    // three items, and the index has to hold just as many.
    QCOMPARE(d.Ranking.Count(), 3);
    QCOMPARE(d.Ranking.Index().Count(), 3);

    // The selection tree of a consultation: its headings name nothing, and a copied
    // symptom counts with the significance of its master entry.
    d.Ranking.Clear();
    QCOMPARE(d.Ranking.Count(), 0);
    QTreeWidget tree;
    Yeno::SetIndexBase(&tree, 14);
    TTreeIndex selection(&tree);
    for (int id : {101, 104}) {
        QTreeWidgetItem* master = d.Cats->Symptoms.Node(id);
        // The copy gets the image of its master by hand, in the same way as in the relevance test
        // below, so that the selection tree looks like the one in a consultation.
        Yeno::SetImageIndex(d.Cats->Symptoms.Cat->AddPath(&selection, master), Yeno::ImageIndex(master));
    }
    // Two symptoms and their shared heading: adding the path of 104 reuses the node of heading 1
    // that came with 101.
    QCOMPARE(selection.Count(), 3);
    d.Ranking.AddItems(TTCMDiagnostikList::Symptoms(&selection));
    d.Ranking.UpdateItems();
    // All four are named once, so significance puts 3901 first and the captions order the rest:
    // Herz-Blut-Mangel, Herz-Qi-Mangel, wind-Hitze. 3001 shows two under Wurzel because both its
    // branches, 3002 and 3901, are listed.
    QCOMPARE(d.Counts(), QStringLiteral("3901:1/1/1 3002:1/0/1 3001:1/2/0 8001:1/0/1"));
    QCOMPARE(d.Ranking.Find(3901)->Bedeutung, 1);

    // The selected node of a symptom tree; a heading or no selection adds nothing.
    d.Ranking.Clear();
    d.Cats->Symptoms.Tree.setCurrentItem(d.Cats->Symptoms.Node(1));
    d.Ranking.AddItems(TCatalog::Entry(d.Cats->Symptoms.Tree.currentItem()));
    // The cast gives the null pointer a type, which selects the overload for a single catalog
    // entry.
    d.Ranking.AddItems(static_cast<const CatalogEntry*>(nullptr));
    QCOMPARE(d.Ranking.Count(), 0);
    d.Cats->Symptoms.Tree.setCurrentItem(d.Cats->Symptoms.Node(103));
    d.Ranking.AddItems(TCatalog::Entry(d.Cats->Symptoms.Tree.currentItem()));
    QCOMPARE(d.Ranking.Count(), 1);
}

void TstTCMRanking::highestSignificanceWinsInEitherOrder_data()
{
    QTest::addColumn<QList<int>>("symptoms");
    // 102 (significance 0) and 105 (significance 1) both name 8002.
    QTest::newRow("low first") << QList<int>{102, 105};
    // Keeping simply the last significance would pass the other row but leave 0 here, so only the
    // two rows together show that the highest value is kept.
    QTest::newRow("high first") << QList<int>{105, 102};
}

void TstTCMRanking::highestSignificanceWinsInEitherOrder()
{
    QFETCH(QList<int>, symptoms);
    RankingData d;
    fivePatterns(d);
    d.Load();
    d.Rank(symptoms);
    const TTCMRankingRecord* r = d.Ranking.Find(8002);
    QVERIFY(r);
    QCOMPARE(r->Haeufigkeit, 2);
    QCOMPARE(r->Bedeutung, 1);
}

void TstTCMRanking::sortOrders_data()
{
    QTest::addColumn<TSortOrder>("order");
    QTest::addColumn<QList<int>>("expected");
    // Counts (Haeufigkeit/Bedeutung/Wurzel/Zweig): 3001 3/0/2/0, 3002 2/0/0/1,
    // 3901 1/1/1/1, 8001 1/0/0/1, 8002 1/0/0/0. "wind-Hitze" (8001) comes before
    // "Wind-Kälte" (8002) without regard to case.
    QTest::newRow("Haeufigkeit") << TSortOrder::soHaeufigkeit << QList<int>{3001, 3002, 3901, 8001, 8002};
    // Only 3901 has significance 1 and moves to the front; the other four fall back to their
    // counts and then to their captions.
    QTest::newRow("Bedeutung") << TSortOrder::soBedeutung << QList<int>{3901, 3001, 3002, 8001, 8002};
    QTest::newRow("Wurzel") << TSortOrder::soWurzel << QList<int>{3001, 3901, 3002, 8001, 8002};
    // Three diagnoses have one listed root. Among them 3002 leads with a count of 2, and 3901
    // comes before 8001 by caption. 3001 follows although it has the highest count, because its
    // own Zweig count is 0.
    QTest::newRow("Zweig") << TSortOrder::soZweig << QList<int>{3002, 3901, 8001, 3001, 8002};
}

void TstTCMRanking::sortOrders()
{
    QFETCH(TSortOrder, order);
    QFETCH(QList<int>, expected);
    RankingData d;
    fivePatterns(d);
    d.Load();
    d.Ranking.SetSortOrder(order);
    // Adding order should not matter.
    d.Rank({104, 103, 102, 101});
    QCOMPARE(d.Order(), expected);
    // Without this the second round would add to the first and 3001 would stand at 6. The chosen
    // sort order is not set again and has to survive Clear.
    d.Ranking.Clear();
    d.Rank({101, 102, 103, 104});
    QCOMPARE(d.Order(), expected);
}

void TstTCMRanking::secondKeysComeBeforeCaptions_data()
{
    QTest::addColumn<TSortOrder>("order");
    QTest::addColumn<QList<int>>("expected");
    // Zeder 2/0, Birke 1/1, Ahorn, wind and Wind 1/0 (Haeufigkeit/Bedeutung), no relations.
    QTest::newRow("Haeufigkeit, then Bedeutung")
        << TSortOrder::soHaeufigkeit << QList<int>{8103, 8102, 8101, 8104, 8105};
    QTest::newRow("Bedeutung, then Haeufigkeit")
        << TSortOrder::soBedeutung << QList<int>{8102, 8103, 8101, 8104, 8105};
    // No diagnosis has relations here, so the count decides at once and puts Zeder first. Birke
    // comes after Ahorn despite its higher significance, which shows that significance plays no
    // part in this order or in the next one.
    QTest::newRow("Wurzel, then Haeufigkeit")
        << TSortOrder::soWurzel << QList<int>{8103, 8101, 8102, 8104, 8105};
    QTest::newRow("Zweig, then Haeufigkeit")
        << TSortOrder::soZweig << QList<int>{8103, 8101, 8102, 8104, 8105};
}

// The second key decides before the caption does, and a caption tie in case only gives the
// same order whichever symptom is added first.
void TstTCMRanking::secondKeysComeBeforeCaptions()
{
    QFETCH(TSortOrder, order);
    QFETCH(QList<int>, expected);
    RankingData d;
    captionsAgainstCounts(d);
    d.Load();
    d.Ranking.SetSortOrder(order);
    d.Rank({101, 102, 103, 104, 105});
    QCOMPARE(d.Order(), expected);
    d.Ranking.Clear();
    d.Rank({105, 104, 103, 102, 101});
    QCOMPARE(d.Order(), expected);
}

void TstTCMRanking::relationsCountAndMark()
{
    RankingData d;
    fivePatterns(d);
    d.Load();
    d.Rank({101, 102, 103, 104});
    // 8001 counts 3901 as its only root. Its more distant ancestor 3001 adds nothing to either
    // count, because relations are counted one step deep.
    QCOMPARE(d.Counts(), QStringLiteral("3001:3/2/0 3002:2/0/1 3901:1/1/1 8001:1/0/1 8002:1/0/0"));

    // Marker of every item (in ID order) while one is selected: 5 its roots, 6 its branches.
    const auto markers = [&](int selected) {
        QList<int> m;
        for (int id : {3001, 3002, 3901, 8001, 8002})
            m.append(TTCMRanking::RelationMarker(*d.Ranking.Find(id), d.Ranking.Find(selected)));
        return m;
    };
    // With 3001 selected, its direct branches 3002 and 3901 show 6. 8001 grows from 3901 and stays
    // at 0, so markers do not reach past the first step, and the selected item does not mark
    // itself.
    QCOMPARE(markers(3001), (QList<int>{0, 6, 6, 0, 0}));
    QCOMPARE(markers(3901), (QList<int>{5, 0, 0, 6, 0}));
    QCOMPARE(markers(8001), (QList<int>{0, 0, 5, 0, 0}));
    QCOMPARE(markers(8002), (QList<int>{0, 0, 0, 0, 0}));
    QCOMPARE(TTCMRanking::RelationMarker(*d.Ranking.Find(3002), nullptr), 0);

    // Relatives that are not listed count for nothing: 3901's root and branch are missing.
    d.Ranking.Clear();
    // Relations exist between 3901 and both 3001 and 8001, but neither of these is named by
    // symptoms 104 or 105. A stored relation counts only when both of its ends are in the ranking.
    d.Rank({104, 105});
    QCOMPARE(d.Counts(), QStringLiteral("3901:1/0/0 8002:1/0/0"));
}

void TstTCMRanking::functionCircles()
{
    RankingData d;
    fivePatterns(d);
    d.Load();
    using F = TFunktionskreis;
    d.Rank({103});
    QCOMPARE(d.Ranking.Funktionskreise().Bits(), quint16(1));
    QVERIFY(d.Ranking.Funktionskreise().Contains(F::fkHerz));
    d.Rank({104});
    // There is no Clear before symptom 104, so the set grows: 3001 under heading 30 gave bit 0,
    // and 3901 under heading 39 adds bit 4, which makes 17.
    QCOMPARE(d.Ranking.Funktionskreise(), TFunktionskreise(1 << 0 | 1 << 4));
    // Diagnoses under any other heading light none.
    d.Ranking.Clear();
    d.Rank({105});
    QVERIFY(d.Ranking.Funktionskreise().IsEmpty());

    const auto& table = FunktionskreisTable();
    QCOMPARE(QString::fromUtf16(table[int(F::fkHerz)].Abbreviation), QStringLiteral("He"));
    QCOMPARE(QString::fromUtf16(table[int(F::fkGallenblase)].Hint), QStringLiteral("|Gallenblase"));
    // The lookup by heading returns an optional: heading 23 gives a value, while heading 80 gives
    // an empty result and is therefore tested with a plain negation.
    QVERIFY(FunktionskreisOfHeading(23) == F::fkDuenndarm);
    QVERIFY(!FunktionskreisOfHeading(80));
}

void TstTCMRanking::everyFunctionCircleHasItsBit_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("abbreviation");
    const QList<std::tuple<int, const char*, const char*>> circles = {
        {30, "Herz", "He"},  {63, "Milz", "Mi"},        {47, "Lunge", "Lu"}, {70, "Niere", "Ni"},
        {39, "Leber", "Le"}, {23, "Dünndarm", "Dü"},    {55, "Magen", "Ma"}, {18, "Dickdarm", "Di"},
        {14, "Blase", "Bl"}, {27, "Gallenblase", "Gbl"}};
    // The bit is the position in the list above, so the entries have to stay in the order of the
    // enumeration. Leber at position 4, for instance, belongs to heading 39 and bit 4.
    for (int bit = 0; bit < int(circles.size()); ++bit) {
        const auto& [heading, name, abbreviation] = circles[bit];
        QTest::newRow(name) << heading << bit << QString::fromUtf8(abbreviation);
    }
}

void TstTCMRanking::everyFunctionCircleHasItsBit()
{
    QFETCH(int, heading);
    QFETCH(int, bit);
    QFETCH(QString, abbreviation);
    RankingData d;
    d.Diagnosis(heading, 0, QStringLiteral("Kreis"), false);
    // The diagnosis ID is derived from its heading to keep the two apart: heading 27 gets 2701.
    // What lights the circle is the parent heading that is passed along with it.
    d.Diagnosis(heading * 100 + 1, heading, QStringLiteral("Muster"));
    d.Symptom(1, 0, 0, {}, QStringLiteral("Allgemeines"), false);
    d.Symptom(101, 1, 0, list({heading * 100 + 1}), QStringLiteral("Zeichen"));
    d.Load();
    d.Rank({101});
    // Compares the whole set and not just one member, so an additional circle would fail too. For
    // Gallenblase at position 9 the expected value is 512.
    QCOMPARE(d.Ranking.Funktionskreise().Bits(), quint16(1u << bit));
    const auto member = FunktionskreisOfHeading(heading);
    QVERIFY(member);
    QCOMPARE(int(*member), bit);
    QCOMPARE(QString::fromUtf16(FunktionskreisTable()[bit].Abbreviation), abbreviation);
}

void TstTCMRanking::badInput_data()
{
    QTest::addColumn<QString>("idList");
    QTest::addColumn<TRelations>("relations");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("convertError");
    using R = TRelations;
    // 9999 is skipped without an error and the IDs after it are still read. 3002 comes first
    // because its caption "B" sorts before "C" of 3001.
    QTest::newRow("diagnosis missing from the catalog")
        << list({3001, 9999, 3002}) << R{} << QStringLiteral("3002:1/0/0 3001:1/0/0") << false;
    QTest::newRow("last ID without CR")
        << QStringLiteral("3001\r3002") << R{} << QStringLiteral("3001:1/0/0") << false;
    // An octal escape takes at most three digits, so the literal holds a NUL character followed by
    // the text 3002. Reading stops at the NUL, and no conversion error is raised.
    QTest::newRow("NUL ends the list")
        << QStringLiteral("3001\r\0003002\r") << R{} << QStringLiteral("3001:1/0/0") << false;
    QTest::newRow("no CR at all") << QStringLiteral("3001") << R{} << QString() << false;
    // IDs are counted as they are read: 3001 is already in the ranking when the conversion of
    // "Herz" throws, and 3002 behind it is never reached.
    QTest::newRow("non-numeric piece")
        << QStringLiteral("3001\rHerz\r3002\r") << R{} << QStringLiteral("3001:1/0/0") << true;
    QTest::newRow("empty piece") << QStringLiteral("3001\r\r3002\r") << R{} << QStringLiteral("3001:1/0/0")
                                 << true;
    // The conversion is strict: a leading blank is not trimmed but raises the same error as text
    // would.
    QTest::newRow("blank in a piece")
        << QStringLiteral("3002\r 3001\r") << R{} << QStringLiteral("3002:1/0/0") << true;
    QTest::newRow("relations to missing diagnoses")
        << list({3001, 3002}) << R{{3001, 7777}, {7777, 3001}, {3002, 7777}}
        << QStringLiteral("3002:1/0/0 3001:1/0/0") << false;
    // Unlike 7777 in the row above, 3002 is in the catalog. It is missing from the ranking only
    // because the symptom does not name it, and that alone keeps the relation from counting.
    QTest::newRow("relation to a diagnosis not listed")
        << list({3001}) << R{{3001, 3002}, {3002, 3001}} << QStringLiteral("3001:1/0/0") << false;
    QTest::newRow("cycle of two") << list({3001, 3002}) << R{{3001, 3002}, {3002, 3001}}
                                  << QStringLiteral("3002:1/1/1 3001:1/1/1") << false;
    // Each diagnosis is the root of one and the branch of another, so all three show 1/1. Captions
    // B, C and D then give the order 3002, 3001, 3003.
    QTest::newRow("cycle of three") << list({3001, 3002, 3003}) << R{{3002, 3001}, {3003, 3002}, {3001, 3003}}
                                    << QStringLiteral("3002:1/1/1 3001:1/1/1 3003:1/1/1") << false;
    // A diagnosis does not count as its own relative, so both relation counts stay at 0.
    QTest::newRow("diagnosis its own root")
        << list({3001}) << R{{3001, 3001}} << QStringLiteral("3001:1/0/0") << false;
    // Relations are counted by distinct partner, so the duplicate row leaves both counts at 1.
    QTest::newRow("relation stored twice") << list({3001, 3002}) << R{{3002, 3001}, {3002, 3001}}
                                           << QStringLiteral("3002:1/0/1 3001:1/1/0") << false;
}

void TstTCMRanking::badInput()
{
    QFETCH(QString, idList);
    QFETCH(TRelations, relations);
    QFETCH(QString, expected);
    QFETCH(bool, convertError);
    RankingData d;
    d.Diagnosis(30, 0, QStringLiteral("Herz"), false);
    d.Diagnosis(3001, 30, QStringLiteral("C"));
    d.Diagnosis(3002, 30, QStringLiteral("B"));
    d.Diagnosis(3003, 30, QStringLiteral("D"));
    for (const auto& [branch, root] : relations)
        d.Relation(branch, root);
    d.Symptom(1, 0, 0, idList, QStringLiteral("Symptom"));
    d.Load();
    // Only the conversion error is caught. Any other exception leaves the test function and fails
    // it, so a wrong kind of error cannot pass as the expected one.
    bool thrown = false;
    try {
        d.Ranking.AddItems(TCatalog::Entry(d.Cats->Symptoms.Node(1)));
    } catch (const EConvertError&) {
        thrown = true;
    }
    QCOMPARE(thrown, convertError);
    // Runs after a failed AddItems as well: the ranking must stay usable and show what was counted
    // before the error.
    d.Ranking.UpdateItems();
    QCOMPARE(d.Counts(), expected);

    // Every listed diagnosis related both ways to the selected one shows 7.
    if (QTest::currentDataTag() == QByteArray("cycle of two")) {
        // With relations stored in both directions neither 5 nor 6 would be enough, so a third
        // marker stands for both. The selected diagnosis itself still shows 0.
        QCOMPARE(TTCMRanking::RelationMarker(*d.Ranking.Find(3002), d.Ranking.Find(3001)), 7);
        QCOMPARE(TTCMRanking::RelationMarker(*d.Ranking.Find(3001), d.Ranking.Find(3001)), 0);
    }
}

void TstTCMRanking::databaseErrorKeepsTheList()
{
    RankingData d;
    fivePatterns(d);
    d.Load();
    d.Ranking.AddItem(3001, 0);
    // The relations become unreadable while the ranking is being built.
    DataFolderFixture::Sql(d.Practice(), {QStringLiteral("DROP TABLE TCMBegriffsrelationen")});
    // A diagnosis new to the ranking needs its relations read, and that query now fails. The count
    // checked next shows that no half-built item for 3002 stays behind.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, d.Ranking.AddItem(3002, 0));
    QCOMPARE(d.Ranking.Count(), 1);
    // A diagnosis already listed needs no query and is still counted.
    d.Ranking.AddItem(3001, 1);
    d.Ranking.UpdateItems();
    QCOMPARE(d.Counts(), QStringLiteral("3001:2/0/0"));

    // No practice database at all.
    TTCMRanking unconnected;
    // The catalog is set, so 3001 itself can be found and the exception comes from the invalid
    // database connection.
    unconnected.SetTCMKatalog(d.Cats->TCM.Cat.get());
    unconnected.SetDatabase(QSqlDatabase());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, unconnected.AddItem(3001, 0));
    QCOMPARE(unconnected.Count(), 0);
}

// Five symptoms of the shipped catalog against what the linking table says of them.
void TstTCMRanking::ranksTheShippedCatalog()
{
    ShippedCatalogs shipped;
    // A smaller number would mean that the shipped data no longer has enough symptoms linked to
    // heading 39 for the comparison below to tell much.
    QCOMPARE(shipped.Chosen.size(), 5);
    TTCMRanking ranking;
    shipped.Wire(ranking);
    for (int id : shipped.Chosen)
        ranking.AddItems(TCatalog::Entry(shipped.Symptoms.Node(id)));
    ranking.UpdateItems();
    QVERIFY(ranking.Funktionskreise().Contains(TFunktionskreis::fkLeber));

    // Counts, significance and relations straight from the tables.
    QStringList in;
    for (int id : shipped.Chosen)
        in.append(QString::number(id));
    // Works out the same figures without the ranking code. The inner table holds the named
    // diagnoses with their number of namings and highest significance. The subqueries count
    // distinct branches and roots, leaving out the diagnosis itself and relatives that are not in
    // the inner table.
    QSqlQuery q(shipped.TCMDb.Practice());
    QVERIFY2(
        q.exec(
            QStringLiteral(
                "WITH listed AS (SELECT l.TCMBegriffsID AS ID, COUNT(*) AS H, MAX(s.Bedeutung) AS B "
                "FROM SymptomTCMBegriffe l JOIN Symptomgliederung s ON s.SymptomgliederungsID = l.SymptomID "
                "WHERE l.SymptomID IN (%1) GROUP BY l.TCMBegriffsID) "
                "SELECT ID, H, B, "
                "(SELECT COUNT(DISTINCT r.TCMBegriffsgliederungsID) FROM TCMBegriffsrelationen r "
                " WHERE r.ParentID = listed.ID AND r.TCMBegriffsgliederungsID <> listed.ID "
                " AND r.TCMBegriffsgliederungsID IN (SELECT ID FROM listed)), "
                "(SELECT COUNT(DISTINCT r.ParentID) FROM TCMBegriffsrelationen r "
                " WHERE r.TCMBegriffsgliederungsID = listed.ID AND r.ParentID <> listed.ID "
                " AND r.ParentID IN (SELECT ID FROM listed)) FROM listed")
                .arg(in.join(QLatin1Char(',')))),
        qPrintable(q.lastError().text()));
    int rows = 0;
    // Sums all relation counts. If no chosen diagnosis were related to another, every comparison
    // of Wurzel and Zweig would be zero against zero and prove nothing.
    int related = 0;
    while (q.next()) {
        ++rows;
        const TTCMRankingRecord* r = ranking.Find(q.value(0).toInt());
        QVERIFY2(r, qPrintable(q.value(0).toString()));
        QCOMPARE(r->Haeufigkeit, q.value(1).toInt());
        QCOMPARE(r->Bedeutung, q.value(2).toInt());
        QCOMPARE(r->Wurzel, q.value(3).toInt());
        QCOMPARE(r->Zweig, q.value(4).toInt());
        related += r->Wurzel + r->Zweig;
    }
    // The loop shows that every expected diagnosis is in the ranking; equal totals then show that
    // the ranking holds no others.
    QCOMPARE(ranking.Count(), rows);
    QVERIFY(related > 0);
    // Ranked: never a later item with a higher count or, at equal counts, a higher significance.
    const auto& items = ranking.Items();
    for (qsizetype i = 1; i < items.size(); ++i) {
        QVERIFY(items[i - 1]->Haeufigkeit >= items[i]->Haeufigkeit);
        if (items[i - 1]->Haeufigkeit == items[i]->Haeufigkeit)
            QVERIFY(items[i - 1]->Bedeutung >= items[i]->Bedeutung);
    }
}

void TstTCMRanking::listShowsTheRanking()
{
    RankingData d;
    fivePatterns(d);
    d.Load();
    TTCMDiagnostikList list(nullptr, settingsFile());
    d.Cats->Wire(list.Ranking());
    QCOMPARE(list.SortOrder(), TSortOrder::soHaeufigkeit);
    list.setUpdatesEnabled(false);
    list.AddItems(d.Cats->Symptoms.Node(102));
    list.AddItems(d.Cats->Symptoms.Node(105));
    list.setUpdatesEnabled(true);
    list.UpdateItems();

    // 8002 is named by both symptoms and leads with a count of 2. The other two are named once by
    // 102 and follow by caption, Herz-Blut-Mangel before Herz-Qi-Mangel.
    QCOMPARE(itemIds(list), (QList<int>{8002, 3002, 3001}));
    QTreeWidgetItem* top = list.topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("2x Wind-Kälte"));
    QCOMPARE(Yeno::ImageIndex(top), 17);
    QVERIFY(!top->icon(0).isNull());
    QCOMPARE(Yeno::ImageIndex(list.topLevelItem(1)), 4);
    // Column 1 shows the Wurzel count and column 2 the Zweig count. 3001 is the root of 3002, so
    // 3002 has "1x" in column 2 and 3001 has it in column 1, while 8002 has no relatives.
    QCOMPARE(top->text(1), QStringLiteral("0x"));
    QCOMPARE(list.topLevelItem(1)->text(2), QStringLiteral("1x"));
    QCOMPARE(list.topLevelItem(2)->text(1), QStringLiteral("1x"));
    // The reference windows get the diagnosis itself, and the index finds its item.
    QCOMPARE(list.ItemText(top), QStringLiteral("Wind-Kälte"));
    QCOMPARE(list.Item(8002), top);
    QCOMPARE(TTCMDiagnostikList::StateIndex(top), -1);

    QCOMPARE(list.headerItem()->text(0), QStringLiteral("TCM-Diagnose"));
    for (int column : {1, 2}) {
        QVERIFY(list.headerItem()->text(column).isEmpty());
        QVERIFY(!list.headerItem()->icon(column).isNull());
        QVERIFY(list.columnWidth(column) < 60);
    }
    list.resize(400, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The caption column takes the width that the two narrow count columns leave over, so the
    // three together fill the viewport exactly. This is measured after the list is exposed, when
    // its layout is final.
    QCOMPARE(list.header()->sectionSize(0) + list.columnWidth(1) + list.columnWidth(2),
             list.viewport()->width());

    list.Clear();
    QCOMPARE(list.topLevelItemCount(), 0);
    QCOMPARE(list.Ranking().Count(), 0);
    QCOMPARE(list.Ranking().Index().Count(), 0);
}

void TstTCMRanking::listSortsFromHeaderAndMenu()
{
    RankingData d;
    fivePatterns(d);
    d.Load();
    // The stored order applies from the start.
    const QString file = settingsFile(int(TSortOrder::soZweig));
    // The settings file already holds an order, and the list has to take it over in its
    // constructor, before the ranking is wired or filled.
    TTCMDiagnostikList list(nullptr, file);
    QCOMPARE(list.SortOrder(), TSortOrder::soZweig);
    d.Cats->Wire(list.Ranking());
    for (int id : {101, 102, 103, 104})
        list.AddItems(d.Cats->Symptoms.Node(id));
    list.UpdateItems();
    QCOMPARE(itemIds(list), (QList<int>{3002, 3901, 8001, 3001, 8002}));
    list.resize(400, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // Header clicks order without storing: column 0 toggles the two counts.
    clickHeader(list, 0);
    QCOMPARE(list.SortOrder(), TSortOrder::soHaeufigkeit);
    QCOMPARE(itemIds(list), (QList<int>{3001, 3002, 3901, 8001, 8002}));
    clickHeader(list, 0);
    QCOMPARE(list.SortOrder(), TSortOrder::soBedeutung);
    QCOMPARE(itemIds(list), (QList<int>{3901, 3001, 3002, 8001, 8002}));
    clickHeader(list, 1);
    QCOMPARE(list.SortOrder(), TSortOrder::soWurzel);
    QCOMPARE(itemIds(list), (QList<int>{3001, 3901, 3002, 8001, 8002}));
    clickHeader(list, 2);
    QCOMPARE(list.SortOrder(), TSortOrder::soZweig);
    clickHeader(list, 0);
    // Coming from another column, a click on column 0 starts with the count again. Only a second
    // click in a row switches to significance.
    QCOMPARE(list.SortOrder(), TSortOrder::soHaeufigkeit);
    // Five header clicks have changed the order by now, yet the file still holds the value it was
    // created with.
    QCOMPARE(storedOrder(file), int(TSortOrder::soZweig));

    // The context menu: the TCM entries, then the four orders with the current one checked.
    QStringList entries;
    QString checked;
    // The hook is static and captures local variables by reference, so it has to be reset before
    // they go out of scope. It collects the texts, with "-" for a separator, and the entry that is
    // checked.
    TAVLListView::PopupInterceptor = [&](QMenu& menu, const QPoint&) {
        for (const QAction* a : menu.actions()) {
            entries.append(a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->isChecked())
                checked = a->text();
        }
    };
    const QPoint at = list.visualItemRect(list.topLevelItem(0)).center();
    // The event carries the position twice, in viewport and in screen coordinates. It lies on the
    // first row, which is why ActiveID answers 3001 afterwards.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
    TAVLListView::PopupInterceptor = nullptr;
    QCOMPARE(entries, (QStringList{QStringLiteral("Punkt&recherche"), QStringLiteral("-"),
                                   QStringLiteral("&Akupunkturtafeln"), QStringLiteral("TCM-&Informationen"),
                                   QStringLiteral("-"), QStringLiteral("Sortiert nach &Häufigkeit"),
                                   QStringLiteral("Sortiert nach &Bedeutung"),
                                   QStringLiteral("Sortiert nach &Wurzeln"),
                                   QStringLiteral("Sortiert nach &Zweigen")}));
    QCOMPARE(checked, QStringLiteral("Sortiert nach &Häufigkeit"));
    QCOMPARE(list.ActiveID(), 3001);

    // Chosen from the menu, the order is stored.
    list.itmWurzeln()->trigger();
    QCOMPARE(list.SortOrder(), TSortOrder::soWurzel);
    QCOMPARE(itemIds(list), (QList<int>{3001, 3901, 3002, 8001, 8002}));
    QCOMPARE(storedOrder(file), int(TSortOrder::soWurzel));
    // A second list on the same file starts with the order chosen from the menu, so the choice
    // carries over to the next window.
    TTCMDiagnostikList next(nullptr, file);
    QCOMPARE(next.SortOrder(), TSortOrder::soWurzel);
}

void TstTCMRanking::listMarksRelativesOfTheSelection()
{
    RankingData d;
    fivePatterns(d);
    d.Load();
    TTCMDiagnostikList list(nullptr, settingsFile());
    d.Cats->Wire(list.Ranking());
    for (int id : {101, 102, 103, 104})
        list.AddItems(d.Cats->Symptoms.Node(id));
    list.UpdateItems();
    list.resize(400, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const auto markers = [&] {
        QList<int> m;
        for (int id : {3001, 3002, 3901, 8001, 8002})
            m.append(TTCMDiagnostikList::StateIndex(itemOf(list, id)));
        return m;
    };
    // Nothing is selected yet, so no row shows a marker. StateIndex gives -1 for this, where
    // RelationMarker gives 0.
    QCOMPARE(markers(), (QList<int>{-1, -1, -1, -1, -1}));
    // 8001 grows from 3901: its root shows 5.
    clickItem(list, 8001);
    QCOMPARE(markers(), (QList<int>{-1, -1, 5, -1, -1}));
    clickItem(list, 3901);
    QCOMPARE(markers(), (QList<int>{5, -1, -1, 6, -1}));
    // The keyboard moves the selection up, from 3901 to 3002.
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(list.currentItem(), itemOf(list, 3002));
    // 3002 has 3001 as its only root and no branches. The marker that 8001 had while 3901 was
    // selected has to disappear along with the old selection.
    QCOMPARE(markers(), (QList<int>{5, -1, -1, -1, -1}));
    // Re-ranking keeps the selection and its markers.
    list.UpdateItems();
    QCOMPARE(list.currentItem(), itemOf(list, 3002));
    QCOMPARE(markers(), (QList<int>{5, -1, -1, -1, -1}));
}

void TstTCMRanking::listOfTheShippedCatalog()
{
    ShippedCatalogs shipped;
    TTCMDiagnostikList list(nullptr, settingsFile());
    shipped.Wire(list.Ranking());
    for (int id : shipped.Chosen)
        list.AddItems(shipped.Symptoms.Node(id));
    list.UpdateItems();
    QVERIFY(list.topLevelItemCount() > 5);
    list.resize(420, 320);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Select the first diagnosis that has a listed relative.
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const TTCMRankingRecord* r = TTCMDiagnostikList::Record(list.topLevelItem(i));
        // Relation counts cover listed diagnoses only, so a sum above 0 guarantees that at least
        // one other row gets a marker when this one is clicked.
        if (r->Wurzel + r->Zweig > 0) {
            clickItem(list, r->ID);
            break;
        }
    }
    int marked = 0;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        marked += TTCMDiagnostikList::StateIndex(list.topLevelItem(i)) > 0;
    QVERIFY(marked > 0);
    // The picture is written only when this environment variable names a folder; otherwise the
    // test ends without leaving a file.
    const QString folder = qEnvironmentVariable("YENO_SCREENSHOTS");
    if (!folder.isEmpty())
        QVERIFY(list.grab().save(QDir(folder).filePath(QStringLiteral("tcmdiagnostiklist.png"))));
}

// A symptom made "sehr wichtig" in a consultation's symptom tree: the window that owns
// the list ranks again, and the diagnoses it names turn significant.
void TstTCMRanking::relevanceChangeRanksAgain()
{
    // Needs the complete folder, because the database module below works on it and not just on the
    // practice and language files.
    RankingData d(true);
    fivePatterns(d);
    d.Load();
    TDataModuleConfig config;
    config.ProgramFolder = d.Folder().ProgramFolder();
    config.SettingsFile = d.Folder().SettingsFile();
    // Messages go to the test log through qWarning, so an error is reported as text and nobody has
    // to close a dialog.
    config.ShowError = [](const QString& message) { qWarning("%s", qPrintable(message)); };
    // Declared before the tree and the list and so destroyed after them: the module is there for
    // as long as either of them might use it.
    TADODatenModule module(nullptr, config);
    QCOMPARE(TADODatenModule::Instance(), &module);

    TSymptomTree symptoms;
    symptoms.SetIndexBase(14);
    TTreeIndex selection(&symptoms);
    for (int id : {103, 104}) {
        QTreeWidgetItem* master = d.Cats->Symptoms.Node(id);
        QTreeWidgetItem* copy = d.Cats->Symptoms.Cat->AddPath(&selection, master);
        Yeno::SetImageIndex(copy, Yeno::ImageIndex(master));
    }
    // The popup position is taken from the row of symptom 103, and a row under a collapsed heading
    // has no visible rectangle.
    symptoms.expandAll();
    TTCMDiagnostikList list(nullptr, settingsFile());
    d.Cats->Wire(list.Ranking());
    int ranked = 0;
    const auto rank = [&] {
        // Ranking starts from nothing each time. Without Clear the second run would count 3001
        // twice and keep adding to the old figures.
        list.Clear();
        list.AddItemsFromIndex(&selection);
        list.UpdateItems();
        ++ranked;
    };
    // The list passes on the change together with the tree in which it was made, and the owner
    // decides what to do. Here the owner ranks its selection again.
    list.OnRelevanceChange = [&](TSymptomTree& sender) {
        QCOMPARE(&sender, &symptoms);
        rank();
    };
    rank();
    QCOMPARE(Yeno::ImageIndex(itemOf(list, 3001)), 4);
    symptoms.show();
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // Prepares the tree as a right click on symptom 103 would, so that this symptom is the active
    // one that SetRelevance then changes.
    symptoms.PreparePopup(symptoms.visualItemRect(selection.GetTreeNode(103)).center());
    QCOMPARE(symptoms.ActiveID(), 103);
    symptoms.SetRelevance(1);
    // One run from the start of the test and exactly one for the change.
    QCOMPARE(ranked, 2);
    // Before the change 3901 was the only significant diagnosis and came first. Now both have a
    // count of 1 and significance 1, so the caption decides and Herz-Qi-Mangel stands before
    // Leber-Qi-Stagnation.
    QCOMPARE(itemIds(list), (QList<int>{3001, 3901}));
    QCOMPARE(Yeno::ImageIndex(itemOf(list, 3001)), 17);
    // Reads the row back through the catalogs' own connection, which shows that the new
    // significance is in the practice database and not only in the tree.
    QSqlQuery stored(d.Cats->TCMDb.Practice());
    QVERIFY(stored.exec(
        QStringLiteral("SELECT Bedeutung FROM Symptomgliederung WHERE SymptomgliederungsID = 103")));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toInt(), 1);
}

QTEST_MAIN(TstTCMRanking)
#include "tst_tcmranking.moc"
