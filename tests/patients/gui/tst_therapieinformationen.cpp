// The treatment window on a copy of the shipped data folder with the catalogs loaded: the
// treatments of an appointment, their information texts and their points with the modes.

#include "data/sharedqueries.h"
#include "output/messagedialog.h"
#include "patients/appointmentrecords.h"
#include "patients/patienten.h"
#include "patients/patientwindows.h"
#include "patients/therapieinformationen.h"
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platformwidgets/dbcontrols.h"
#include "platformwidgets/dbnavigator.h"
#include "platformwidgets/treeindex.h"
#include "recordwindowfixture.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/akupunkturtafeln.h"
#include "tcm/avltreeview.h"
#include "tcm/chartselection.h"
#include "tcm/katalog.h"
#include "tcm/nodeimages.h"
#include "tcm/punktinformationen.h"
#include "tcm/selector.h"
#include "tcm/tcmprinting.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using TMode = TfmTherapieinformationen::TMode;
using namespace RecordWindowHelpers;

namespace {

// The stored points of a treatment: PunktID → Status ("NULL" for none), rows in file order.
QList<QPair<int, QString>> storedPoints(int behandlungsId)
{
    QSqlQuery q(practice());
    // Row order by rowid is the order of insertion, so a test can compare the whole list. A test
    // whose window rewrites the rows sorts both sides first.
    q.prepare(
        QStringLiteral("SELECT PunktID, Status FROM Behandlungspunkte WHERE BehandlungsID=? ORDER BY rowid"));
    q.addBindValue(behandlungsId);
    q.exec();
    QList<QPair<int, QString>> rows;
    // A NULL status is turned into the text "NULL", which keeps it apart from an empty text and
    // gives the same form storePoints takes. What was stored as {id, "NULL"} therefore reads back
    // as the same pair.
    while (q.next())
        rows.append(
            {q.value(0).toInt(), q.value(1).isNull() ? QStringLiteral("NULL") : q.value(1).toString()});
    return rows;
}

// The status goes into the statement unquoted: "NULL" becomes the SQL keyword and "1" a number, as
// in VALUES (100, 5, NULL). Each pair gets a row of its own, so a point listed twice is stored
// twice.
void storePoints(int behandlungsId, const QList<QPair<int, QString>>& points)
{
    for (const auto& [id, status] : points)
        run({QStringLiteral(
                 "INSERT INTO Behandlungspunkte (BehandlungsID, PunktID, Status) VALUES (%1, %2, %3)")
                 .arg(behandlungsId)
                 .arg(id)
                 .arg(status)});
}

// The points of the tree with their state images.
QMap<int, int> shownStates(const TAkupunkturTree& tree)
{
    // Headings and nodes without a catalog entry are left out, so a stored point the catalog lacks
    // does not appear here. The map holds each ID once, sorted by ID, whatever the order in the
    // tree. The const_cast is needed because the iterator takes a non-const tree; nothing is
    // changed through it.
    QMap<int, int> states;
    for (QTreeWidgetItemIterator it(const_cast<TAkupunkturTree*>(&tree)); *it; ++it)
        if (tree.IsItemNode(*it))
            if (const CatalogEntry* entry = TCatalog::Entry(*it))
                states.insert(entry->ID, TfmTherapieinformationen::StateImage(*it));
    return states;
}

} // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it, and repeats
// a test for each row of the slot of the same name ending in _data. Tests therefore share only the
// catalog and the IDs read in initTestCase; the practice rows are made anew each time. QObject has
// to stay the first base class, as moc requires it.
class TstTherapieinformationen : public QObject, public RecordWindowFixture<TfmTherapieinformationen> {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void modeMenu_data();
    void modeMenu();
    void modeOfAPointRemovedElsewhere();
    void pointsChangedElsewhere();
    void noModeWithoutAPoint_data();
    void noModeWithoutAPoint();
    void storedPointsAsTheyAre();
    void catalogStartsTheTreatment_data();
    void catalogStartsTheTreatment();
    void removingAllPoints();
    void droppedPoint_data();
    void droppedPoint();
    void treatmentSavedAsOneUnit();
    void deletingATreatment_data();
    void deletingATreatment();
    void informationUnderHeadings();
    void chartsShowTheTreatedPoints();
    void pointInformationFollowsTheTree();
    void printingSavesFirst();
    void patientFilePageStartsOnTheTreatments();
    void screenshots();

private:
    TfmTherapieinformationen* open(int patient, int termin);
    // The catalog dialog answers OK after including and excluding points.
    void chooseInCatalog(const QList<int>& include, const QList<int>& exclude, bool* asked = nullptr);
    QTreeWidgetItem* node(TfmTherapieinformationen* w, int id) const;
    void popupAt(TfmTherapieinformationen* w, QTreeWidgetItem* node);

    // Filled once and only read afterwards. The tests pick points by position, the highest being
    // FPoints[99] in screenshots, so the 120 loaded are enough.
    QList<int> FPoints; // points of the catalog, by ID
    int FHeading = 0;   // a heading of the point catalog
};

void TstTherapieinformationen::initTestCase()
{
    QVERIFY(StartRecordWindows());
    // Ascending order matters: shownStates sorts by ID, so lists of FPoints written with rising
    // positions match its keys without sorting.
    FPoints = column(
        QStringLiteral("SELECT PunktID FROM Akupunkturpunkte WHERE Punkt<>0 ORDER BY PunktID LIMIT 120"));
    // Checked here because the tests index FPoints without a range check of their own.
    QCOMPARE(FPoints.size(), 120);
    // Headings are rows of the same table as the points, so the parent of the first point is a
    // heading that shares the ID space and can be looked up by node() like a point.
    FHeading =
        scalar(QStringLiteral("SELECT ParentID FROM Akupunkturpunkte WHERE PunktID=%1").arg(FPoints[0]))
            .toInt();
    // A NULL or non-numeric ParentID would turn into 0 and fail here, before a test looks for a
    // heading that does not exist.
    QVERIFY(FHeading > 0);
}

void TstTherapieinformationen::cleanupTestCase()
{
    StopRecordWindows();
}

void TstTherapieinformationen::init()
{
    // The trigger goes first: left behind by a treatmentSavedAsOneUnit that stopped halfway, it
    // would refuse the points of later tests. Rows that refer to others are deleted before the
    // rows they refer to: points and texts, then treatments, appointments and patients. What
    // remains is one patient with the two treatment appointments 11 and 12 and no treatment.
    ResetRecordWindows(
        {QStringLiteral("DROP TRIGGER IF EXISTS Behandlungspunkte_verweigert"),
         QStringLiteral("DELETE FROM BehandlungsInformationen"),
         QStringLiteral("DELETE FROM Behandlungspunkte"), QStringLiteral("DELETE FROM Rechnungspositionen"),
         QStringLiteral("DELETE FROM Behandlungen"), QStringLiteral("DELETE FROM Befragungen"),
         QStringLiteral("DELETE FROM Einzeltermine"), QStringLiteral("DELETE FROM Patienten"),
         QStringLiteral("DELETE FROM Akupunkturpunktauswahl"),
         QStringLiteral(
             "INSERT INTO Patienten (PatientenID, Nachname, Vorname) VALUES (1, 'Müller', 'Anna')"),
         QStringLiteral(
             "INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, BeginnUhrzeit, Flag) "
             "VALUES (11, 1, 46100, 0.4, 2), (12, 1, 46188, 0.5, 2)")});
}

void TstTherapieinformationen::cleanup()
{
    // The windows are closed before the errors are looked at, so an error raised while closing
    // also fails the test.
    CloseRecordWindows();
    // A test that expects an error has to check it and then clear FErrors itself, otherwise it
    // fails here.
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QLatin1Char('\n'))));
}

TfmTherapieinformationen* TstTherapieinformationen::open(int patient, int termin)
{
    // With termin 0 the window opens for the patient without an appointment, the state
    // catalogStartsTheTreatment begins from. The acupuncture tab is chosen explicitly, because
    // most tests work on the point tree.
    TfmTherapieinformationen* w = OpenRecordWindow(QSize(700, 520), patient, mkTreatmentAppointment, termin);
    w->SetActiveTab(TfmTherapieinformationen::tabAkupunktur);
    return w;
}

void TstTherapieinformationen::chooseInCatalog(const QList<int>& include, const QList<int>& exclude,
                                               bool* asked)
{
    // Nothing is chosen yet at this point: the function is only installed and runs when the window
    // opens its dialog, that is, on a later click on the catalog button. It stays installed, so a
    // second click repeats the same choice. The ID lists are captured by value for that reason,
    // while the variable behind asked must still exist when the dialog opens.
    TYenoForm::ModalInterceptor = [this, include, exclude, asked](TYenoForm& form) {
        if (asked)
            *asked = true;
        // The cast is unchecked, so the catalog dialog must be the only form that reaches the
        // interceptor while it is installed.
        auto& dialog = static_cast<TfmKatalog&>(form);
        // A point to include is taken from the tree of the whole catalog, a point to exclude from
        // the tree of the current selection. These are different nodes for the same ID, and an
        // excluded point must be in the selection already.
        TTreeIndex* master = FKatalog->GetKatalog(TCatalogState::csAkupunkturpunkte)->TreeIndex();
        for (int id : include)
            dialog.MoveEntry(master->GetTreeNode(id), TSelectionEvts::nInclude);
        for (int id : exclude)
            dialog.MoveEntry(dialog.GetSelection(TCatalogState::csAkupunkturpunkte)->GetTreeNode(id),
                             TSelectionEvts::nExclude);
        // The result is what makes the window take over the choice; moving the entries alone does
        // not answer the dialog.
        dialog.SetModalResult(mrOk);
    };
}

QTreeWidgetItem* TstTherapieinformationen::node(TfmTherapieinformationen* w, int id) const
{
    // The lookup goes through the window's own index, so the node belongs to its tree and not to
    // the catalog's. After the window has reloaded its points, look the node up again instead of
    // keeping the old pointer.
    return w->PointIndex()->GetTreeNode(id);
}

void TstTherapieinformationen::popupAt(TfmTherapieinformationen* w, QTreeWidgetItem* item)
{
    // PreparePopup gets a position, not a node. The item is scrolled into view first, because the
    // rectangle of an item outside the visible part would give a point outside the viewport.
    TAkupunkturTree* tree = w->PointTree();
    tree->scrollToItem(item);
    tree->PreparePopup(tree->visualItemRect(item).center());
}

void TstTherapieinformationen::modeMenu_data()
{
    // Modes 1 to 3 have the same number in the file, as state image and as menu data. Neutral is
    // the exception: it is 4 on screen and NULL in the file.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown");  // state image and checked item before
    QTest::addColumn<int>("chosen"); // menu item by state
    QTest::addColumn<QString>("status");
    QTest::newRow("neutral to sedate") << "NULL" << 4 << 1 << "1";
    QTest::newRow("sedate to tonify") << "1" << 1 << 2 << "2";
    QTest::newRow("tonify to moxibustion") << "2" << 2 << 3 << "3";
    // Choosing 4 must not store a 4.
    QTest::newRow("back to neutral stores NULL") << "3" << 3 << 4 << "NULL";
    // A 7 is shown as 4 and is overwritten only once the user picks a mode, here with 2.
    QTest::newRow("a status the menu lacks shows neutral") << "7" << 4 << 2 << "2";
}

void TstTherapieinformationen::modeMenu()
{
    QFETCH(QString, stored);
    QFETCH(int, shown);
    QFETCH(int, chosen);
    QFETCH(QString, status);
    run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12)")});
    // The second point is there to show that a mode chosen for the first one does not spill over
    // to it.
    storePoints(100, {{FPoints[0], stored}, {FPoints[1], QStringLiteral("1")}});
    TfmTherapieinformationen* w = open(1, 12);
    QTreeWidgetItem* point = node(w, FPoints[0]);
    QVERIFY(point);
    QCOMPARE(TfmTherapieinformationen::StateImage(point), shown);
    popupAt(w, point);
    const QList<QAction*> items = w->ModeItems();
    QCOMPARE(items.size(), 4);
    QStringList captions;
    for (QAction* item : items) {
        captions << item->text();
        QVERIFY(item->isEnabled());
        // Exactly the item of the shown state is checked: with shown = 4 the neutral item is, and
        // the other three are not.
        QCOMPARE(item->isChecked(), item->data().toInt() == shown);
    }
    // The order on screen differs from the numbers: neutral, state 4, comes first, so position 1
    // is sedate and position 2 tonify. Tests that pick an item by position rely on this order.
    QCOMPARE(captions, (QStringList{QStringLiteral("&Neutral behandeln"), QStringLiteral("&Sedieren"),
                                    QStringLiteral("&Tonisieren"), QStringLiteral("&Moxibustieren")}));
    // The item is found by its state, since its position in the menu is not the same number.
    for (QAction* item : items)
        if (item->data().toInt() == chosen)
            item->trigger();
    // The node fetched before the click is still the one in the tree, and the mode is already in
    // the file without a separate save.
    QCOMPARE(TfmTherapieinformationen::StateImage(point), chosen);
    // Only this point of this treatment changes.
    QCOMPARE(storedPoints(100),
             (QList<QPair<int, QString>>{{FPoints[0], status}, {FPoints[1], QStringLiteral("1")}}));
    // The menu shows the new mode when it opens again.
    popupAt(w, point);
    // The same action objects are read again, so this checks that preparing the menu refreshes
    // them.
    for (QAction* item : items)
        QCOMPARE(item->isChecked(), item->data().toInt() == chosen);
}

void TstTherapieinformationen::modeOfAPointRemovedElsewhere()
{
    run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12)")});
    storePoints(100, {{FPoints[0], QStringLiteral("NULL")}, {FPoints[1], QStringLiteral("1")}});
    TfmTherapieinformationen* w = open(1, 12);
    // The menu is prepared while the point is still stored; the row vanishes only between opening
    // the menu and choosing from it.
    popupAt(w, node(w, FPoints[0]));
    run({QStringLiteral("DELETE FROM Behandlungspunkte WHERE PunktID=%1").arg(FPoints[0])});
    // Position 2 is tonify. An update that silently matches no row would leave the tree showing a
    // mode the file does not have.
    w->ModeItems().value(2)->trigger();
    // Not shown as stored: the user is told, and the tree shows what the file holds.
    QCOMPARE(FMessages.size(), 1);
    QVERIFY(FMessages[0].contains(QStringLiteral("nicht mehr zu dieser Behandlung")));
    QCOMPARE(shownStates(*w->PointTree()), (QMap<int, int>{{FPoints[1], 1}}));
    QCOMPARE(storedPoints(100), (QList<QPair<int, QString>>{{FPoints[1], QStringLiteral("1")}}));
    // The whole treatment removed elsewhere: choosing points stores none that would point at nothing.
    run({QStringLiteral("DELETE FROM Behandlungspunkte"), QStringLiteral("DELETE FROM Behandlungen")});
    // The window still holds treatment 100, whose row is now gone. A point saved under that ID
    // would belong to no treatment.
    chooseInCatalog({FPoints[2]}, {});
    w->CatalogButton()->click();
    // A mode that cannot be stored is reported as a message, a refused catalog choice as an error,
    // hence FErrors here and FMessages above.
    QCOMPARE(FErrors.size(), 1);
    QVERIFY(FErrors[0].contains(QStringLiteral("gelöscht")));
    // Cleared because cleanup fails a test that leaves errors behind.
    FErrors.clear();
    QCOMPARE(count(QStringLiteral("Behandlungspunkte")), 0);
}

void TstTherapieinformationen::noModeWithoutAPoint_data()
{
    QTest::addColumn<bool>("unknown");
    QTest::newRow("a heading") << false;
    QTest::newRow("a point the catalog lacks") << true;
}

void TstTherapieinformationen::noModeWithoutAPoint()
{
    QFETCH(bool, unknown);
    run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12)")});
    // The second ID has no entry in the catalog but is stored with a valid mode, so a status alone
    // must not be enough to enable the menu.
    storePoints(100, {{FPoints[0], QStringLiteral("1")}, {999999, QStringLiteral("2")}});
    TfmTherapieinformationen* w = open(1, 12);
    // A point first: the menu shows its mode.
    popupAt(w, node(w, FPoints[0]));
    QTreeWidgetItem* target = nullptr;
    if (unknown) {
        // The unknown point has no catalog entry to go by, so its node is found by the ID in its
        // text.
        for (QTreeWidgetItemIterator it(w->PointTree()); *it; ++it)
            if ((*it)->text(0).contains(QStringLiteral("999999")))
                target = *it;
    } else {
        // Stored points hang below their headings in the tree, so the heading of the first point
        // is there although it is not stored itself.
        target = node(w, FHeading);
    }
    QVERIFY(target);
    popupAt(w, target);
    // Preparing the menu on a real point beforehand matters: the items were enabled and one was
    // checked, so this shows that the earlier state is taken back and not merely that it never was
    // set.
    for (QAction* item : w->ModeItems()) {
        QVERIFY(!item->isEnabled());
        QVERIFY(!item->isChecked());
    }
}

void TstTherapieinformationen::storedPointsAsTheyAre()
{
    // Every mode, a status the menu lacks, a point the catalog no longer has, one point twice.
    run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12)")});
    // Seven rows with six different IDs; the first point comes twice with the same status.
    storePoints(100, {{FPoints[0], QStringLiteral("NULL")},
                      {FPoints[1], QStringLiteral("1")},
                      {FPoints[2], QStringLiteral("2")},
                      {FPoints[3], QStringLiteral("3")},
                      {FPoints[4], QStringLiteral("7")},
                      {999999, QStringLiteral("2")},
                      {FPoints[0], QStringLiteral("NULL")}});
    TfmTherapieinformationen* w = open(1, 12);
    QVERIFY(w->PointsLoaded());
    // Five entries are left of the seven rows: the double one counts once, the unknown one has no
    // catalog entry, and the status 7 is shown as neutral, 4.
    QCOMPARE(shownStates(*w->PointTree()),
             (QMap<int, int>{
                 {FPoints[0], 4}, {FPoints[1], 1}, {FPoints[2], 2}, {FPoints[3], 3}, {FPoints[4], 4}}));
    // The unknown point is kept apart by the window so that saving a choice can carry it over.
    QCOMPARE(w->UnknownPoints(), QList<int>{999999});
    QVERIFY(w->ChartsButton()->isEnabled());
    // The catalog: one point out, one in. The modes stay, the new point is neutral, the status
    // the menu lacks and the unknown point stay in the file.
    chooseInCatalog({FPoints[5]}, {FPoints[1]});
    w->CatalogButton()->click();
    QCOMPARE(shownStates(*w->PointTree()),
             (QMap<int, int>{
                 {FPoints[0], 4}, {FPoints[2], 2}, {FPoints[3], 3}, {FPoints[4], 4}, {FPoints[5], 4}}));
    // Six rows are expected: the seven stored, less the second copy of FPoints[0], less the
    // excluded FPoints[1], plus the new FPoints[5]. Both lists are sorted because the order in
    // which the window writes them is not part of the rule.
    QList<QPair<int, QString>> rows = storedPoints(100);
    std::sort(rows.begin(), rows.end());
    // The 7 must come back as 7. Writing the shown state instead would turn it into NULL and lose
    // what the file held.
    QList<QPair<int, QString>> expected{
        {FPoints[0], QStringLiteral("NULL")}, {FPoints[2], QStringLiteral("2")},
        {FPoints[3], QStringLiteral("3")},    {FPoints[4], QStringLiteral("7")},
        {FPoints[5], QStringLiteral("NULL")}, {999999, QStringLiteral("2")}};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(rows, expected);
    // The catalog's selection is emptied for the next window.
    QVERIFY(!FKatalog->GetSelection(TCatalogState::csAkupunkturpunkte)->GetTreeNode(FPoints[5]));
}

// Another workstation changed the points the window shows: a mode or a choice in the catalog
// over them is refused, and what the other stored stays.
void TstTherapieinformationen::pointsChangedElsewhere()
{
    // The first half changes a mode in the file under an open menu, the second adds a point behind
    // the window's back. Each is refused in its own way, by message or by error.
    run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12)")});
    storePoints(100, {{FPoints[0], QStringLiteral("NULL")}, {FPoints[1], QStringLiteral("1")}});
    TfmTherapieinformationen* w = open(1, 12);
    popupAt(w, node(w, FPoints[0]));
    // The menu was prepared while the status was NULL; the 3 now in the file is unknown to the
    // window.
    run({QStringLiteral("UPDATE Behandlungspunkte SET Status=3 WHERE PunktID=%1").arg(FPoints[0])});
    w->ModeItems().value(2)->trigger();
    QCOMPARE(FMessages.size(), 1);
    QVERIFY2(FMessages[0].contains(QStringLiteral("geändert")), qPrintable(FMessages[0]));
    // The 2 chosen in the window is not written over the 3.
    QCOMPARE(storedPoints(100), (QList<QPair<int, QString>>{{FPoints[0], QStringLiteral("3")},
                                                            {FPoints[1], QStringLiteral("1")}}));
    // The refusal also reloads the tree, which now shows 3 for the first point. Without that, the
    // next attempt would start from the outdated state again.
    QCOMPARE(shownStates(*w->PointTree()), (QMap<int, int>{{FPoints[0], 3}, {FPoints[1], 1}}));
    // The tree shows the file again: a mode now goes.
    popupAt(w, node(w, FPoints[0]));
    // Position 1 is sedate, stored as 1. This shows that the refusal does not block the window for
    // good.
    w->ModeItems().value(1)->trigger();
    QCOMPARE(storedPoints(100).value(0), (QPair<int, QString>{FPoints[0], QStringLiteral("1")}));

    // A point added elsewhere is not replaced by the window's choice.
    storePoints(100, {{FPoints[3], QStringLiteral("2")}});
    // The window knows two points and the file has three by now. Saving the window's list as a
    // whole would remove FPoints[3].
    chooseInCatalog({FPoints[2]}, {});
    w->CatalogButton()->click();
    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors[0].contains(QStringLiteral("geändert")), qPrintable(FErrors[0]));
    FErrors.clear();
    // The foreign point is still there and the chosen FPoints[2] was not added: the choice is
    // refused entirely, not merged.
    QCOMPARE(storedPoints(100), (QList<QPair<int, QString>>{{FPoints[0], QStringLiteral("1")},
                                                            {FPoints[1], QStringLiteral("1")},
                                                            {FPoints[3], QStringLiteral("2")}}));
    // The tree has taken up the point added elsewhere, so a new choice would start from the
    // current rows.
    QCOMPARE(shownStates(*w->PointTree()).keys(), (QList<int>{FPoints[0], FPoints[1], FPoints[3]}));
}

void TstTherapieinformationen::catalogStartsTheTreatment_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK makes the treatment appointment") << true;
    QTest::newRow("Cancel leaves no row anywhere") << false;
}

void TstTherapieinformationen::catalogStartsTheTreatment()
{
    // Both rows get the same question; only the answer differs.
    QFETCH(bool, confirm);
    TfmTherapieinformationen* w = open(1, 0);
    QVERIFY(w->CatalogButton()->isEnabled());
    QVERIFY(!w->ChartsButton()->isEnabled());
    // The answer and the catalog choice are prepared before the click, because click() returns
    // only after the question and the dialog have been dealt with.
    answer(confirm ? TMsgDlgBtn::mbOK : TMsgDlgBtn::mbCancel);
    chooseInCatalog({FPoints[0], FPoints[1]}, {});
    w->CatalogButton()->click();
    QCOMPARE(FMessages, QStringList{LoadText(10)});
    if (!confirm) {
        // These are the two appointments from init; none may be left over from the cancelled
        // start.
        QCOMPARE(count(QStringLiteral("Einzeltermine")), 2);
        QCOMPARE(count(QStringLiteral("Behandlungen")), 0);
        QCOMPARE(count(QStringLiteral("Behandlungspunkte")), 0);
        // The chosen points must not stay in the tree either, as they would look like stored ones.
        QCOMPARE(w->PointTree()->topLevelItemCount(), 0);
        QVERIFY(!w->ChartsButton()->isEnabled());
        return;
    }
    const int termin = w->EinzelterminID();
    // A new row, since 12 is the highest appointment ID that init creates.
    QVERIFY(termin > 12);
    // A treatment appointment for now, the treatment on it and its two neutral points.
    QCOMPARE(
        scalar(QStringLiteral("SELECT Flag FROM Einzeltermine WHERE EinzelterminID=%1").arg(termin)).toInt(),
        2);
    // No condition is needed: init emptied the table, so the only treatment is the one just made.
    QCOMPARE(scalar(QStringLiteral("SELECT EinzelterminID FROM Behandlungen")).toInt(), termin);
    QVERIFY(w->RecordID() > 0);
    QCOMPARE(storedPoints(w->RecordID()), (QList<QPair<int, QString>>{{FPoints[0], QStringLiteral("NULL")},
                                                                      {FPoints[1], QStringLiteral("NULL")}}));
    QVERIFY(w->ChartsButton()->isEnabled());
    QVERIFY(!w->Pending());
}

void TstTherapieinformationen::removingAllPoints()
{
    // Treatment 101 holds one of the same points, to show that the removal is limited to the
    // treatment in the window.
    run({QStringLiteral(
        "INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12), (101, 11)")});
    storePoints(100, {{FPoints[0], QStringLiteral("1")}, {FPoints[1], QStringLiteral("2")}});
    storePoints(101, {{FPoints[0], QStringLiteral("1")}});
    TfmTherapieinformationen* w = open(1, 12);
    QVERIFY(w->ChartsButton()->isEnabled());
    chooseInCatalog({}, {FPoints[0], FPoints[1]});
    w->CatalogButton()->click();
    // Headings go along with their last point, so nothing is left at the top level.
    QCOMPARE(w->PointTree()->topLevelItemCount(), 0);
    QVERIFY(!w->ChartsButton()->isEnabled());
    QCOMPARE(storedPoints(100).size(), 0);
    QCOMPARE(storedPoints(101).size(), 1);
}

void TstTherapieinformationen::droppedPoint_data()
{
    // Without a treatment the window asks before starting one; with a treatment there is nothing
    // to ask. In the last row "yes" is therefore only the expected result of the drop.
    QTest::addColumn<bool>("existing"); // a treatment on the appointment already
    QTest::addColumn<bool>("yes");      // the answer to "Neue Therapie?"
    QTest::newRow("No to a new treatment changes nothing") << false << false;
    QTest::newRow("Yes starts a treatment") << false << true;
    QTest::newRow("into the treatment shown, unasked") << true << true;
}

void TstTherapieinformationen::droppedPoint()
{
    QFETCH(bool, existing);
    QFETCH(bool, yes);
    if (existing) {
        run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12)")});
        storePoints(100, {{FPoints[0], QStringLiteral("1")}});
    }
    TfmTherapieinformationen* w = open(1, 12);
    // A point tree of another window with one chosen point.
    TAkupunkturTree source;
    source.SetIndexBase(9);
    // The index belongs to the local source tree and is built without a window, in the way a
    // second point tree would be filled.
    TTreeIndex index(&source);
    TCatalog* points = FKatalog->GetKatalog(TCatalogState::csAkupunkturpunkte);
    QTreeWidgetItem* master = points->TreeIndex()->GetTreeNode(FPoints[7]);
    // AddPath puts the point with the headings above it into the source tree and returns the node
    // of the point, not of the topmost heading.
    QTreeWidgetItem* copy = points->AddPath(&index, master);
    Yeno::SetImageIndex(copy, Yeno::ImageIndex(master));
    // The window is handed only the tree, so the current item tells it which point is being
    // dragged.
    source.setCurrentItem(copy);
    QVERIFY(w->AcceptsDragFrom(&source));
    // An answer is also prepared when no question is expected; the empty FMessages below then
    // proves that none was asked.
    answer(yes ? TMsgDlgBtn::mbYes : TMsgDlgBtn::mbNo);
    QCOMPARE(w->DropPoint(&source), yes);
    QCOMPARE(FMessages, existing ? QStringList() : QStringList{LoadText(68)});
    // After a No the window must be as before, with no treatment begun in memory that a later save
    // would write.
    if (!yes) {
        QCOMPARE(count(QStringLiteral("Behandlungen")), 0);
        QCOMPARE(count(QStringLiteral("Behandlungspunkte")), 0);
        QCOMPARE(w->PointTree()->topLevelItemCount(), 0);
        QVERIFY(!w->Pending());
        index.Clear();
        return;
    }
    QCOMPARE(count(QStringLiteral("Behandlungen")), 1);
    // The new point is the last row because rows come in order of insertion; with an existing
    // treatment FPoints[0] stands before it.
    QCOMPARE(storedPoints(w->RecordID()).last(), qMakePair(FPoints[7], QStringLiteral("NULL")));
    QCOMPARE(shownStates(*w->PointTree()).value(FPoints[7]), 4);
    QVERIFY(w->ChartsButton()->isEnabled());
    // The same point twice: refused.
    QVERIFY(!w->AcceptsDragFrom(&source));
    QVERIFY(!w->DropPoint(&source));
    // The count is the same as after the first drop: two rows with the treatment that had a point
    // already, otherwise one.
    QCOMPARE(storedPoints(w->RecordID()).size(), existing ? 2 : 1);
    index.Clear();
}

void TstTherapieinformationen::treatmentSavedAsOneUnit()
{
    // The file refuses the point: the new treatment goes with it, and the typing stays.
    run({QStringLiteral("CREATE TRIGGER Behandlungspunkte_verweigert BEFORE INSERT ON Behandlungspunkte "
                        "BEGIN SELECT RAISE(ABORT, 'Datei schreibgeschützt'); END")});
    TfmTherapieinformationen* w = open(1, 12);
    // The treatment exists only in the dataset so far. Its row has to be written before the
    // points, which need its ID, so a failure at the points comes after the treatment was
    // inserted.
    w->Navigator()->BtnClick(TNavigateBtn::nbInsert);
    w->Records()->FieldByName(QStringLiteral("Beschreibung"))->SetAsString(QStringLiteral("Akupunktur"));
    chooseInCatalog({FPoints[0]}, {});
    w->CatalogButton()->click();
    QCOMPARE(FErrors.size(), 1);
    QVERIFY(FErrors.value(0).contains(QStringLiteral("Datei schreibgeschützt")));
    FErrors.clear();
    // RAISE(ABORT) undoes only the statement that failed. That the table is empty shows that the
    // treatment's own insert is taken back as well.
    QCOMPARE(count(QStringLiteral("Behandlungen")), 0);
    QCOMPARE(count(QStringLiteral("Behandlungspunkte")), 0);
    // The record is still being inserted, with its text, so the user can try again without typing
    // it anew.
    QCOMPARE(w->Records()->State(), TDataSetState::dsInsert);
    QCOMPARE(w->Records()->FieldByName(QStringLiteral("Beschreibung"))->AsString(),
             QStringLiteral("Akupunktur"));
    // Allowed again, the same choice saves treatment and point together.
    run({QStringLiteral("DROP TRIGGER Behandlungspunkte_verweigert")});
    // The interceptor from chooseInCatalog is still installed and makes the same choice in the
    // dialog.
    w->CatalogButton()->click();
    QCOMPARE(count(QStringLiteral("Behandlungen")), 1);
    QCOMPARE(storedPoints(w->RecordID()), (QList<QPair<int, QString>>{{FPoints[0], QStringLiteral("NULL")}}));
    QVERIFY(!w->Pending());
}

void TstTherapieinformationen::deletingATreatment_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK deletes it with its rows") << true;
    QTest::newRow("Cancel keeps everything") << false;
}

void TstTherapieinformationen::deletingATreatment()
{
    QFETCH(bool, confirm);
    // Treatment 101 on the other appointment has a text and a point of its own; these must survive
    // the deletion of 100.
    run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID, Beschreibung) VALUES "
                        "(100, 12, 'heute'), (101, 11, 'früher')"),
         QStringLiteral("INSERT INTO BehandlungsInformationen (BehandlungsID, RubrikID, Information) VALUES "
                        "(100, 1, 'a'), (100, 2, 'b'), (101, 1, 'c')")});
    storePoints(100, {{FPoints[0], QStringLiteral("1")}, {FPoints[1], QStringLiteral("NULL")}});
    storePoints(101, {{FPoints[0], QStringLiteral("2")}});
    TfmTherapieinformationen* w = open(1, 12);
    QCOMPARE(w->RecordID(), 100);
    QCOMPARE(w->PointTree()->topLevelItemCount() > 0, true);
    answer(confirm ? TMsgDlgBtn::mbOK : TMsgDlgBtn::mbCancel);
    w->Navigator()->BtnClick(TNavigateBtn::nbDelete);
    // The question is the same for both answers and comes before anything is deleted.
    QCOMPARE(FMessages.value(0), LoadText(18));
    // The lists hold one entry per row. In the two tables below, 100 therefore appears twice
    // before the deletion, for its two texts and its two points, and 101 once.
    QCOMPARE(column(QStringLiteral("SELECT BehandlungsID FROM Behandlungen ORDER BY 1")),
             confirm ? QList<int>{101} : QList<int>({100, 101}));
    QCOMPARE(column(QStringLiteral("SELECT BehandlungsID FROM BehandlungsInformationen ORDER BY 1")),
             confirm ? QList<int>{101} : QList<int>({100, 100, 101}));
    QCOMPARE(column(QStringLiteral("SELECT BehandlungsID FROM Behandlungspunkte ORDER BY 1")),
             confirm ? QList<int>{101} : QList<int>({100, 100, 101}));
    // The appointment stays; the window shows what is left of it.
    QCOMPARE(count(QStringLiteral("Einzeltermine")), 2);
    // Treatment 101 still exists but belongs to appointment 11, so the window on 12 has no record
    // left and reports 0.
    QCOMPARE(w->RecordID(), confirm ? 0 : 100);
    QCOMPARE(w->PointTree()->topLevelItemCount() > 0, !confirm);
    QCOMPARE(w->ChartsButton()->isEnabled(), !confirm);
}

void TstTherapieinformationen::informationUnderHeadings()
{
    run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12)")});
    TfmTherapieinformationen* w = open(1, 12);
    // The memos are on the other tab than the one open() selects.
    w->SetActiveTab(TfmTherapieinformationen::tabInformationen);
    const QList<int> headings = w->HeadingIDs();
    // The heading IDs come from the shipped data, so the test asks for at least two instead of
    // naming them.
    QVERIFY(headings.size() >= 2);
    type(w->HeadingMemo(headings[0]), QStringLiteral("Nadeln 20 Minuten belassen"));
    type(w->HeadingMemo(headings[1]), QStringLiteral("Moxa am Ma 36  "));
    // Typing alone stores nothing that the test relies on; PostPending writes both memos in one
    // go.
    QVERIFY(w->PostPending());
    QCOMPARE(column(QStringLiteral("SELECT RubrikID FROM BehandlungsInformationen WHERE BehandlungsID=100 "
                                   "ORDER BY 1")),
             (QList<int>{headings[0], headings[1]}));
    // The two spaces typed at the end are not stored.
    QCOMPARE(scalar(QStringLiteral("SELECT Information FROM BehandlungsInformationen WHERE RubrikID=%1")
                        .arg(headings[1]))
                 .toString(),
             QStringLiteral("Moxa am Ma 36"));
    // An emptied memo removes its row instead of storing an empty text, so only the second heading
    // is left.
    type(w->HeadingMemo(headings[0]), QString());
    QVERIFY(w->PostPending());
    QCOMPARE(column(QStringLiteral("SELECT RubrikID FROM BehandlungsInformationen WHERE BehandlungsID=100")),
             QList<int>{headings[1]});
}

void TstTherapieinformationen::chartsShowTheTreatedPoints()
{
    // The row in Akupunkturpunktauswahl names a point that is not part of the treatment. If the
    // charts read that table, FPoints[50] would turn up among theirs.
    run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12)"),
         QStringLiteral("INSERT INTO Akupunkturpunktauswahl (PunktID) VALUES (%1)").arg(FPoints[50])});
    // Stored in a different order than the IDs, so that the order of the rows cannot pass for the
    // order of the tree.
    storePoints(100, {{FPoints[2], QStringLiteral("1")},
                      {FPoints[0], QStringLiteral("2")},
                      {999999, QStringLiteral("NULL")}});
    TfmTherapieinformationen* w = open(1, 12);
    QList<int> inTreeOrder;
    // The expected list is taken from the tree itself, from top to bottom, with headings. The
    // unknown point has no entry and drops out here too.
    for (QTreeWidgetItemIterator it(w->PointTree()); *it; ++it)
        if (const CatalogEntry* entry = TCatalog::Entry(*it))
            inTreeOrder.append(entry->ID);
    QVERIFY(inTreeOrder.contains(FHeading));
    // Two known points and at least one heading.
    QVERIFY(inTreeOrder.size() >= 3);
    w->ChartsButton()->click();
    TfmAkupunkturtafeln* charts = nullptr;
    // The charts open as a window of their own, so they are looked for among the visible top-level
    // windows.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TfmAkupunkturtafeln*>(top); c && c->isVisible())
            charts = c;
    QVERIFY(charts);
    QCOMPARE(charts->Context(), QStringLiteral("Therapierte Punkte"));
    // The selection is the window's own: the tree, headings included, in its order; the
    // unknown point is left out, and a row left in the practice file by an older program too.
    const QSqlDatabase practice = TADODatenModule::Instance()->ADOCYenoDaten().Database();
    // The key separates this selection from that of other chart windows.
    const int key = charts->SelectionKey();
    QVERIFY(key > 0);
    QCOMPARE(Yeno::ChartSelection::Points(practice, key), inTreeOrder);
    // Deleting the window must clear its selection as well, which the empty list under the same
    // key confirms.
    delete charts;
    QVERIFY(Yeno::ChartSelection::Points(practice, key).isEmpty());
}

void TstTherapieinformationen::pointInformationFollowsTheTree()
{
    run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12)")});
    storePoints(100, {{FPoints[0], QStringLiteral("1")}, {FPoints[1], QStringLiteral("NULL")}});
    TfmTherapieinformationen* w = open(1, 12);
    TfmPunktinformationen* info = w->Punktinformationen();
    QVERIFY(info);
    QVERIFY(w->isAncestorOf(info));
    TAkupunkturTree* tree = w->PointTree();
    QTreeWidgetItem* first = node(w, FPoints[0]);
    // The click below goes to a position in the viewport, which hits the item only when it is
    // scrolled into view.
    tree->scrollToItem(first);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(first).center());
    QCOMPARE(info->PunktID(), FPoints[0]);
    QCOMPARE(info->Context(), first->text(0));
    // The second point is reached by keyboard: it is made current, then the space bar is pressed.
    tree->setCurrentItem(node(w, FPoints[1]));
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(info->PunktID(), FPoints[1]);
}

void TstTherapieinformationen::printingSavesFirst()
{
    TfmTherapieinformationen* w = open(1, 12);
    // Appointment 12 has no treatment yet, so there is nothing to print.
    QVERIFY(!w->PrintButton()->isEnabled());
    QList<int> printed;
    QList<QPair<int, QString>> pointsWhenPrinted;
    QString descriptionWhenPrinted;
    // The replacement printer reads the file at the moment it is called. It thus records what had
    // been saved before printing, not what is there after the click.
    Yeno::TCMPrinting::SetTreatmentPrinter([&](int id) {
        printed.append(id);
        pointsWhenPrinted = storedPoints(id);
        descriptionWhenPrinted =
            scalar(QStringLiteral("SELECT Beschreibung FROM Behandlungen WHERE BehandlungsID=%1").arg(id))
                .toString();
    });
    chooseInCatalog({FPoints[0]}, {});
    // The choice creates the treatment, which gives the window a record ID and enables printing.
    w->CatalogButton()->click();
    const int id = w->RecordID();
    QVERIFY(id > 0);
    QVERIFY(w->PrintButton()->isEnabled());
    w->SetActiveTab(TfmTherapieinformationen::tabInformationen);
    // The description is changed but not posted; only the print button may bring it into the file.
    w->Records()->Edit();
    w->Records()->FieldByName(QStringLiteral("Beschreibung"))->SetAsString(QStringLiteral("Kontrolle"));
    w->PrintButton()->click();
    // The printer refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    Yeno::TCMPrinting::SetTreatmentPrinter({});
    QCOMPARE(printed, QList<int>{id});
    QCOMPARE(descriptionWhenPrinted, QStringLiteral("Kontrolle"));
    // Posting the changed description leaves the chosen point as it was.
    QCOMPARE(pointsWhenPrinted, (QList<QPair<int, QString>>{{FPoints[0], QStringLiteral("NULL")}}));
    QVERIFY(w->PrintButton()->isEnabled());
}

void TstTherapieinformationen::patientFilePageStartsOnTheTreatments()
{
    run({QStringLiteral("INSERT INTO Behandlungen (BehandlungsID, EinzelterminID) VALUES (100, 12)")});
    // The window classes have to be registered before the factory can be asked for one.
    Yeno::RegisterPatientWindows();
    // The window is created without a parent, so the pointer owns it and deletes it at the end of
    // the test, also when a check fails.
    std::unique_ptr<QWidget> window(Yeno::FormRegistry::WindowClasses().Factory(wcPatienten)(nullptr));
    auto* host = qobject_cast<TfmPatienten*>(window.get());
    QVERIFY(host);
    host->resize(1000, 640);
    host->show();
    // Focus is given only within an active window. The result of the wait is dropped, as not every
    // platform lets a test window become active.
    QApplication::setActiveWindow(host);
    (void)QTest::qWaitForWindowActive(host);
    // The patient is selected while another page may still be in front; the treatments are loaded
    // before their page is shown.
    QVERIFY(host->SelectPatient(1, true));
    host->Pages()->setCurrentIndex(TfmPatienten::pgTherapien);
    // Lets the events of the page change run, focus included, before the focus is examined.
    QApplication::processEvents();
    // Loading the texts while the page was hidden left no memo to take the focus when it shows:
    // the navigator stays on the treatments.
    TfmTherapieinformationen* w = host->Therapieinformationen();
    QVERIFY(!qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()));
    QVERIFY(!w->ShowsHeadings());
}

void TstTherapieinformationen::screenshots()
{
    const QString folder = qEnvironmentVariable("YENO_SCREENSHOTS");
    // The pictures are made only on request; in a normal run the test is skipped.
    if (folder.isEmpty())
        QSKIP("YENO_SCREENSHOTS names the folder for the pictures");
    run({QStringLiteral(
             "INSERT INTO Behandlungen (BehandlungsID, EinzelterminID, Beschreibung) VALUES (100, 12, "
             "'Akupunktur, zweite Sitzung')"),
         QStringLiteral("INSERT INTO BehandlungsInformationen VALUES (100, 1, 'Nadeln 20 Minuten belassen, "
                        "Patientin entspannt'), (100, 2, 'Moxa am Ma 36, dreimal')")});
    // Ten points in three modes, spread over several meridians.
    const QString modes[] = {QStringLiteral("NULL"), QStringLiteral("1"), QStringLiteral("2")};
    QList<QPair<int, QString>> ten;
    // The positions are 0, 11, 22 up to 99, and the modes repeat in threes: i = 1 gives
    // FPoints[11] with status 1, i = 3 gives FPoints[33] with NULL again.
    for (int i = 0; i < 10; ++i)
        ten.append({FPoints[i * 11], modes[i % 3]});
    storePoints(100, ten);
    TfmTherapieinformationen* w = open(1, 12);
    w->resize(860, 640);
    w->SetActiveTab(TfmTherapieinformationen::tabInformationen);
    // Gives the window time to lay out and paint before it is grabbed.
    QTest::qWait(100);
    QVERIFY(w->grab().save(folder + QStringLiteral("/informationen.png")));
    w->SetActiveTab(TfmTherapieinformationen::tabAkupunktur);
    // Point 11 is one of the ten stored, so it has a node; it is made current as well, so that the
    // tree marks the point the information is about.
    w->ShowPointInformation(node(w, FPoints[11]));
    w->PointTree()->setCurrentItem(node(w, FPoints[11]));
    QTest::qWait(100);
    QVERIFY(w->grab().save(folder + QStringLiteral("/akupunktur.png")));
    w->ChartsButton()->click();
    QTest::qWait(300);
    // Found first, deleted after the walk: deleting it takes its own top-level windows along,
    // which later entries of the list would still point at.
    TfmAkupunkturtafeln* charts = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TfmAkupunkturtafeln*>(top); c && c->isVisible())
            charts = c;
    QVERIFY(charts);
    charts->resize(900, 700);
    QTest::qWait(200);
    QVERIFY(charts->grab().save(folder + QStringLiteral("/tafeln.png")));
    delete charts;
}

// Supplies main with a QApplication, which the widgets need. The moc output is included because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstTherapieinformationen)
#include "tst_therapieinformationen.moc"
