// The point and TCM information windows on a copy of the shipped data folder, with the
// program's catalog holder loading all three catalogs.

#include "copyfolder.h"
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "output/messagedialog.h"
#include "platform/dataerror.h"
#include "platformwidgets/dbcontrols.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/akupunkturtafeln.h"
#include "tcm/avllistview.h"
#include "tcm/avltreeview.h"
#include "tcm/katalog.h"
#include "tcm/punktinformationen.h"
#include "tcm/tafellabels.h"
#include "tcm/tcmdiagnostik.h"
#include "tcm/tcminformationen.h"
#include "tcm/tcmwindows.h"
#include "tcmwindowfixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTest>
#include <memory>

namespace {

// The tests read and write this connection directly, past the windows, so a check compares a
// window with the rows themselves. Points, notes, relations and combinations are here; the
// descriptive texts come from language().
QSqlDatabase practice()
{
    return TADODatenModule::Instance()->ADOCYenoDaten().Database();
}

QSqlDatabase language()
{
    return TADODatenModule::Instance()->ADOCYenoLng().Database();
}

// Binds the values to the question marks in order and returns the first column of every row.
// Failing SQL ends the whole run through qFatal, so an empty list means that no row matched. Many
// callers take first() unchecked: they need a query that yields at least one row. MIN and MAX do
// so even without matching rows, where the NULL then becomes 0 in toInt().
QList<QVariant> column(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    QList<QVariant> result;
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    while (q.next())
        result.append(q.value(0));
    return result;
}

// NULL and values that are not numbers become 0. Order and duplicates stay as the query returned
// them.
QList<int> ids(const QList<QVariant>& values)
{
    QList<int> result;
    for (const QVariant& v : values)
        result.append(v.toInt());
    return result;
}

// For changes made behind a window's back. What it writes outlives the test, since cleanup()
// closes windows but restores no rows; a test that changes shared rows has to put them right
// itself.
void exec(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(practice());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

TCatalog* katalog(TCatalogState state)
{
    return TfmKatalog::Instance()->GetKatalog(state);
}

// An empty index list asks for all pages, a filled one for just those pages. The data sits on the
// stack and goes over as a pointer, so it is valid only during the call. The result is null if the
// registry returns nothing or a window of another class, which is why the tests check it first.
template <typename T>
T* open(quintptr key, int id, const QList<qint32>& indexes = {}, const QString& context = {})
{
    TInformationenData data;
    data.ID = id;
    data.Context = context;
    data.Indexes = indexes;
    data.IndexCount = int(indexes.size());
    return qobject_cast<T*>(Yeno::FormRegistry::OpenDocking(key, &data));
}

TfmPunktinformationen* openPoint(int id, const QList<qint32>& indexes = {}, const QString& context = {})
{
    return open<TfmPunktinformationen>(Yeno::FormRegistry::dkPointInformation, id, indexes, context);
}

TfmTCMInformationen* openTCM(int id, const QList<qint32>& indexes = {}, const QString& context = {})
{
    return open<TfmTCMInformationen>(mkInformation, id, indexes, context);
}

// Sends real key events, so the memo sees an edit by the user and not a text set by the program.
// The selection makes the first key replace the old note. An empty text would send no key and
// leave the old note standing.
void typeNote(TDBMemo* memo, const QString& text)
{
    memo->setFocus();
    memo->selectAll();
    QTest::keyClicks(memo, text);
}

// Walks all levels of the tree, headings included, and skips nodes without a catalog entry. As the
// result is a set, an ID that occurs twice counts once and the order is lost.
QSet<int> treeIDs(QTreeWidget* tree)
{
    QSet<int> result;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const CatalogEntry* entry = TCatalog::Entry(*it))
            result.insert(entry->ID);
    return result;
}

// Sorted, because the list shows its rows in an order of its own while the queries compared with
// it use ORDER BY. Duplicates are kept, so a row listed twice would be noticed.
QList<int> listIDs(QTreeWidget* list)
{
    QList<int> result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result.append(TAVLListView::ItemID(list->topLevelItem(i)));
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

// Each test opens windows through the form registry, works on them as a user would and compares
// them with rows read by SQL. Qt Test runs the slots in the order declared here, all on one copy
// of the data, so notes written by one test are still there for the next. FErrors collects the
// messages the program would show: a test that expects one must check and clear it, or cleanup()
// fails. QObject has to stay the first base, as moc demands.
class TstInformationen : public QObject, protected TcmWindowFixture {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void pointTexts();
    void pointPagesByIndex();
    void functionCircles_data();
    void functionCircles();
    void pointNoteSaved();
    void pointNoteSavedOnCloseAll();
    void longNoteKeptWhole();
    void noteChangedElsewhereIsNotOverwritten();

    void tcmPages();
    void rootsAndBranchesHistory();
    void catalogButtonWhileDialogOpen();
    void storePunktkombination();
    void punktkombinationChangedElsewhere();
    void tcmNoteAndCharts();
    void menusOpenTheWindows();
    void screenshots_data();
    void screenshots();

private:
    // Smallest ID among the rows with Punkt = 1. The note tests use FPoint up to FPoint + 4, one
    // or two each, so that their notes do not mix; those following IDs must exist in
    // Akupunkturpunkte too.
    int FPoint = 0;
};

// The start must come before the query, since practice() needs the data module to be there.
void TstInformationen::initTestCase()
{
    QVERIFY(StartTcmWindows(true));
    FPoint = column(practice(), QStringLiteral("SELECT MIN(PunktID) FROM Akupunkturpunkte WHERE Punkt = 1"))
                 .first()
                 .toInt();
}

// The data module goes last, after the catalog holder and the images. Nothing may call practice(),
// language() or katalog() after this.
void TstInformationen::cleanupTestCase()
{
    FKatalog.reset();
    FImages.reset();
    FModule.reset();
}

// Runs after each test and each data row, also after a failed one.
void TstInformationen::cleanup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TDockForm*>(w))
            form->CloseForGood();
    // Windows marked with deleteLater() would live on until an event loop handles them. Deleting
    // them here keeps them out of topLevelWidgets(), which later tests search for the window they
    // have just opened.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The interceptors capture local variables of the test by reference; left in place, the next
    // modal form would call one whose variables are gone.
    TYenoForm::ModalInterceptor = nullptr;
    // A message no test expected counts as a failure, even if all checks of the test itself
    // passed.
    QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join(QLatin1Char('\n'))));
}

void TstInformationen::pointTexts()
{
    TfmPunktinformationen* window = openPoint(FPoint, {}, QStringLiteral("Lu 1"));
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Punktinformationen: Lu 1"));
    QSqlQuery texts(language());
    texts.prepare(
        QStringLiteral("SELECT Name, Lage, Funktion, Indikation, Qualifikation, Erlaeuterung, Nadelung "
                       "FROM Akupunkturpunktangaben WHERE PunktID = ?"));
    texts.addBindValue(FPoint);
    QVERIFY(texts.exec() && texts.next());
    QCOMPARE(window->Name()->toPlainText(), texts.value(0).toString());
    QCOMPARE(window->Lage()->toPlainText(), texts.value(1).toString());
    // Without this, two empty texts would pass the comparison above.
    QVERIFY(!window->Name()->toPlainText().isEmpty());
    // The query lists Name and Lage first, so page n belongs to column 2 + n: page 0 is Funktion
    // in column 2, page 4 is Nadelung in column 6. The note is left out, as it is stored in the
    // practice database.
    for (int page = 0; page < 5; ++page) {
        QCOMPARE(window->Text(page)->toPlainText(), texts.value(2 + page).toString());
        QVERIFY(window->Text(page)->isReadOnly());
    }
    QVERIFY(!window->Text(TfmPunktinformationen::pgNotiz)->isReadOnly());

    // Each tab shows exactly its page; every text can be found.
    for (int tab = 0; tab < TfmPunktinformationen::PageCount; ++tab) {
        window->tabsPunktinformationen()->setCurrentIndex(tab);
        for (int page = 0; page < TfmPunktinformationen::PageCount; ++page)
            QCOMPARE(window->Page(page)->isVisible(), page == tab);
    }
    // Two items come before the six pages, hence eight. Item 2 is therefore page 0, Funktion, and
    // item 7 is the last page with tab index 5.
    QCOMPARE(window->SearchItems().size(), 8);
    QCOMPARE(window->SearchItems()[2].Text, QStringLiteral("Funktion"));
    QCOMPARE(window->SearchItems()[7].Data.TabIndex, 5);
}

void TstInformationen::pointPagesByIndex()
{
    // Index 1 is the Indikation page. The other pages must stay empty, and the note's query must
    // not even be opened.
    TfmPunktinformationen* window = openPoint(FPoint, {1});
    QVERIFY(window);
    QVERIFY(!window->Text(TfmPunktinformationen::pgIndikation)->toPlainText().isEmpty());
    QVERIFY(window->Text(TfmPunktinformationen::pgFunktion)->toPlainText().isEmpty());
    QVERIFY(!window->Notiz().Active());
    // Name and location always.
    QVERIFY(!window->Name()->toPlainText().isEmpty());
}

// The lit texts have to be listed in panel order, because the test collects them from panel 0 to
// panel 9 and compares the lists as a whole.
void TstInformationen::functionCircles_data()
{
    QTest::addColumn<QList<int>>("headings");
    QTest::addColumn<QStringList>("lit");
    QTest::newRow("none") << QList<int>{} << QStringList{};
    QTest::newRow("heart and stomach") << QList<int>{30, 55} << QStringList{"He", "Ma"};
    // -1: a term that is no function-circle heading.
    QTest::newRow("gall bladder and another term") << QList<int>{27, -1} << QStringList{"Gbl"};
}

// Replaces the point's terms with those of the data row, opens the window and looks at which
// panels are lit.
void TstInformationen::functionCircles()
{
    QFETCH(QList<int>, headings);
    QFETCH(QStringList, lit);
    // Kept so that the shipped terms of the point can be put back below.
    const QList<QVariant> before = column(
        practice(), QStringLiteral("SELECT TCMBegriffsID FROM AkupunkturpunktTCMBegriffe WHERE PunktID=?"),
        {FPoint});
    exec(QStringLiteral("DELETE FROM AkupunkturpunktTCMBegriffe WHERE PunktID=?"), {FPoint});
    // Stands in for the -1 of the data row. The function-circle headings go no higher than 70, so
    // the smallest ID above that is a valid term that must light no panel: {27, -1} stores two
    // terms but only Gbl lights up.
    const int other =
        column(practice(), QStringLiteral("SELECT MIN(TCMBegriffsgliederungsID) FROM "
                                          "TCMBegriffsgliederung WHERE TCMBegriffsgliederungsID > 70"))
            .first()
            .toInt();
    for (int h : headings)
        exec(QStringLiteral("INSERT INTO AkupunkturpunktTCMBegriffe (PunktID, TCMBegriffsID) VALUES (?, ?)"),
             {FPoint, h < 0 ? other : h});
    TfmPunktinformationen* window = openPoint(FPoint);
    // The old terms come back before the first check, because a failing QVERIFY or QCOMPARE leaves
    // the function at once and would skip this. The window has already read its terms when opened,
    // so the change no longer affects it.
    exec(QStringLiteral("DELETE FROM AkupunkturpunktTCMBegriffe WHERE PunktID=?"), {FPoint});
    for (const QVariant& h : before)
        exec(QStringLiteral("INSERT INTO AkupunkturpunktTCMBegriffe (PunktID, TCMBegriffsID) VALUES (?, ?)"),
             {FPoint, h});
    QVERIFY(window);
    QStringList shown;
    for (int i = 0; i < 10; ++i) {
        QLabel* panel = window->pnlFunktionskreise()->Panel(TFunktionskreis(i));
        const bool on = window->pnlFunktionskreise()->Funktionskreise().Contains(TFunktionskreis(i));
        // The set of circles and the colour must agree on each panel: black text for a circle in
        // the set, gray for the others.
        QCOMPARE(panel->palette().color(QPalette::WindowText), on ? QColor(Qt::black) : QColor(Qt::gray));
        if (on)
            shown.append(panel->text());
    }
    QCOMPARE(shown, lit);
}

// Covers two ways of leaving a note: moving the window on to another record and closing the
// window.
void TstInformationen::pointNoteSaved()
{
    const int other = FPoint + 1;
    TfmPunktinformationen* window = openPoint(FPoint, {}, QStringLiteral("A"));
    QVERIFY(window);
    window->SetActiveTab(TfmPunktinformationen::pgNotiz);
    typeNote(window->Text(TfmPunktinformationen::pgNotiz), QStringLiteral("Vorsicht bei Schwangeren"));
    // Showing another point in the same window stores the first one's note.
    TInformationenData data;
    data.ID = other;
    // The record travels as a plain pointer to a local variable, and the query below runs straight
    // afterwards. Both rely on the message being handled before SendMessage returns.
    Yeno::SendMessage(window, WM_FORMCOMMAND, FormCommand(mkInformation, fcShowRecord),
                      reinterpret_cast<qintptr>(&data));
    QCOMPARE(
        column(practice(), QStringLiteral("SELECT Notiz FROM Akupunkturpunkte WHERE PunktID=?"), {FPoint})
            .first()
            .toString(),
        QStringLiteral("Vorsicht bei Schwangeren"));
    // The memo must have moved on to the other point; if it still held the typed text, that text
    // could end up stored for the wrong point.
    QVERIFY(window->Text(TfmPunktinformationen::pgNotiz)->toPlainText() !=
            QStringLiteral("Vorsicht bei Schwangeren"));

    // Typed and closed: stored, and there when the point is shown again.
    typeNote(window->Text(TfmPunktinformationen::pgNotiz), QStringLiteral("gut bei Kopfschmerz"));
    // The guard turns null when the window is destroyed. That happens only once events are
    // processed, so QTRY_VERIFY keeps the event loop running until then. Opening the point
    // afterwards therefore shows the stored note and not the old window.
    QPointer<TfmPunktinformationen> guard(window);
    window->close();
    QTRY_VERIFY(!guard);
    TfmPunktinformationen* again = openPoint(other);
    QCOMPARE(again->Text(TfmPunktinformationen::pgNotiz)->toPlainText(),
             QStringLiteral("gut bei Kopfschmerz"));
}

void TstInformationen::pointNoteSavedOnCloseAll()
{
    TfmPunktinformationen* window = openPoint(FPoint + 2);
    QVERIFY(window);
    typeNote(window->Text(TfmPunktinformationen::pgNotiz), QStringLiteral("beim Schließen aller Fenster"));
    // What the main window's close-all does to every docking window.
    window->CloseForGood();
    // Read without processing events in between: the note has to be stored by the time
    // CloseForGood returns.
    QCOMPARE(
        column(practice(), QStringLiteral("SELECT Notiz FROM Akupunkturpunkte WHERE PunktID=?"), {FPoint + 2})
            .first()
            .toString(),
        QStringLiteral("beim Schließen aller Fenster"));
}

void TstInformationen::longNoteKeptWhole()
{
    // Far beyond what a note usually holds: stored whole, nothing cut off.
    TfmPunktinformationen* window = openPoint(FPoint + 3);
    QVERIFY(window);
    TDBMemo* memo = window->Text(TfmPunktinformationen::pgNotiz);
    // One typed key starts the edit the way a user does; the long text then replaces it in one go
    // instead of through 70000 key events.
    typeNote(memo, QStringLiteral("x"));
    const QString text = QString(70000, QLatin1Char('y'));
    memo->setPlainText(text);
    // Two outcomes are allowed, stored or refused with a message. Failing without a message is
    // not, as the user would never learn of the loss.
    QVERIFY(window->SaveNote() || !FErrors.isEmpty());
    const QString stored =
        column(practice(), QStringLiteral("SELECT Notiz FROM Akupunkturpunkte WHERE PunktID=?"), {FPoint + 3})
            .first()
            .toString();
    if (FErrors.isEmpty()) {
        QCOMPARE(stored.size(), text.size());
    } else {
        // Refused with a message: the typed text stays in the window.
        QCOMPARE(memo->toPlainText().size(), text.size());
        // The refused edit has to be dropped in the query as well as in the memo. Otherwise
        // closing the window in cleanup() would try to store it again, and the new message would
        // fail the test.
        FErrors.clear();
        window->Notiz().Cancel();
        memo->DataLink().Modified = false;
    }
}

// A conflict is refused once: the first close reports it and keeps the window open, the second one
// stores the typed note over the other.
void TstInformationen::noteChangedElsewhereIsNotOverwritten()
{
    const int point = FPoint + 4;
    TfmPunktinformationen* window = openPoint(point);
    QVERIFY(window);
    typeNote(window->Text(TfmPunktinformationen::pgNotiz), QStringLiteral("meine Notiz"));
    // Another workstation stores its note for the point meanwhile.
    exec(QStringLiteral("UPDATE Akupunkturpunkte SET Notiz = 'fremde Notiz' WHERE PunktID=?"), {point});
    QPointer<TfmPunktinformationen> guard(window);
    window->close();
    // Refused with a message; the window stays with the typed text, the other note stays stored.
    QCOMPARE(FErrors.size(), 1);
    // Cleared so that the second close is judged by itself: a further message would be found by
    // cleanup().
    FErrors.clear();
    QVERIFY(guard && window->isVisible());
    QCOMPARE(window->Text(TfmPunktinformationen::pgNotiz)->toPlainText(), QStringLiteral("meine Notiz"));
    QCOMPARE(column(practice(), QStringLiteral("SELECT Notiz FROM Akupunkturpunkte WHERE PunktID=?"), {point})
                 .first()
                 .toString(),
             QStringLiteral("fremde Notiz"));
    // Closed again, knowing: the typed note replaces the other one.
    window->close();
    QTRY_VERIFY(!guard);
    QCOMPARE(column(practice(), QStringLiteral("SELECT Notiz FROM Akupunkturpunkte WHERE PunktID=?"), {point})
                 .first()
                 .toString(),
             QStringLiteral("meine Notiz"));
}

void TstInformationen::tcmPages()
{
    // A diagnosis with symptoms, causes, roots or branches and a point combination.
    const QList<int> candidates = ids(column(
        practice(),
        QStringLiteral(
            "SELECT t.TCMBegriffsID FROM TCMBegriffsbehandlungspunkte t WHERE EXISTS (SELECT 1 FROM "
            "SymptomTCMBegriffe s WHERE s.TCMBegriffsID = t.TCMBegriffsID) AND EXISTS (SELECT 1 FROM "
            "TCMBegriffsrelationen r WHERE r.TCMBegriffsgliederungsID = t.TCMBegriffsID OR r.ParentID = "
            "t.TCMBegriffsID) GROUP BY t.TCMBegriffsID ORDER BY t.TCMBegriffsID LIMIT 1")));
    QVERIFY(!candidates.isEmpty());
    const int id = candidates.first();
    TfmTCMInformationen* window = openTCM(id, {}, QStringLiteral("Diagnose"));
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("TCM-Informationen: Diagnose"));

    // Only symptoms with a node in the catalog can be shown, so the others are not expected. The
    // tree may hold more nodes than these, such as headings, which is why the check asks for
    // containment and not equality.
    QSet<int> symptoms;
    for (int s :
         ids(column(practice(),
                    QStringLiteral("SELECT SymptomID FROM SymptomTCMBegriffe WHERE TCMBegriffsID=?"), {id})))
        if (katalog(TCatalogState::csSymptome)->TreeIndex()->GetTreeNode(s))
            symptoms.insert(s);
    QVERIFY(!symptoms.isEmpty());
    QVERIFY(treeIDs(window->trvSymptome()).contains(symptoms));

    QSqlQuery texts(language());
    texts.prepare(QStringLiteral("SELECT Ursachen, Therapiehinweise FROM TCMBegriffsgliederungsangaben WHERE "
                                 "TCMBegriffsgliederungsID=?"));
    texts.addBindValue(id);
    QVERIFY(texts.exec() && texts.next());
    QCOMPARE(window->Ursachen()->toPlainText(), texts.value(0).toString());
    QCOMPARE(window->Therapiehinweise()->toPlainText(), texts.value(1).toString());

    QCOMPARE(window->laDiagnose()->text(), katalog(TCatalogState::csTCMDiagnosen)->Text(id));
    // One table gives both lists: roots are the parents in rows where this diagnosis is the child,
    // branches the children in rows where it is the parent.
    QCOMPARE(listIDs(window->lvWurzel()),
             ids(column(practice(),
                        QStringLiteral("SELECT ParentID FROM TCMBegriffsrelationen WHERE "
                                       "TCMBegriffsgliederungsID=? ORDER BY ParentID"),
                        {id})));
    QCOMPARE(listIDs(window->lvZweig()),
             ids(column(practice(),
                        QStringLiteral("SELECT TCMBegriffsgliederungsID FROM TCMBegriffsrelationen "
                                       "WHERE ParentID=? ORDER BY TCMBegriffsgliederungsID"),
                        {id})));
    // The combination as stored, each point the catalog holds.
    const QSet<int> points = treeIDs(window->trvPunktkombination());
    for (int p : ids(column(practice(),
                            QStringLiteral("SELECT PunktID FROM TCMBegriffsbehandlungspunkte WHERE "
                                           "TCMBegriffsID=?"),
                            {id})))
        if (katalog(TCatalogState::csAkupunkturpunkte)->TreeIndex()->GetTreeNode(p))
            QVERIFY(points.contains(p));
    // The loop above would pass without a single check if the catalog knew none of the stored
    // points.
    QVERIFY(!points.isEmpty());
    QVERIFY(window->tbtnKatalog()->isEnabled());
    QVERIFY(window->tbtnTafeln()->isEnabled());
    for (int tab = 0; tab < TfmTCMInformationen::PageCount; ++tab) {
        window->SetActiveTab(tab);
        for (int page = 0; page < TfmTCMInformationen::PageCount; ++page)
            QCOMPARE(window->Page(page)->isVisible(), page == tab);
    }
    QCOMPARE(window->SearchItems().size(), 6);
    // Texts changed: the caption follows the catalog, the pages are filled again.
    window->RefreshData();
    QCOMPARE(window->windowTitle(),
             QStringLiteral("TCM-Informationen: ") + katalog(TCatalogState::csTCMDiagnosen)->Text(id));
    QCOMPARE(window->Ursachen()->toPlainText(), texts.value(0).toString());

    // Only the pages asked for: the causes page alone loads no symptoms.
    TfmTCMInformationen* causes = openTCM(id, {1});
    QCOMPARE(causes->trvSymptome()->topLevelItemCount(), 0);
    QCOMPARE(causes->Ursachen()->toPlainText(), texts.value(0).toString());
    QVERIFY(!causes->NotizQuery().Active());
}

void TstInformationen::rootsAndBranchesHistory()
{
    // A root with a branch that has a branch in turn.
    const QList<QVariant> chain =
        column(practice(),
               QStringLiteral("SELECT a.ParentID || ',' || a.TCMBegriffsgliederungsID || ',' || "
                              "b.TCMBegriffsgliederungsID FROM TCMBegriffsrelationen a JOIN "
                              "TCMBegriffsrelationen b ON b.ParentID = a.TCMBegriffsgliederungsID ORDER BY "
                              "a.ParentID LIMIT 1"));
    QVERIFY(!chain.isEmpty());
    const QStringList parts = chain.first().toString().split(QLatin1Char(','));
    const int first = parts[0].toInt();
    const int second = parts[1].toInt();
    const int third = parts[2].toInt();
    TfmTCMInformationen* window = openTCM(first);
    QVERIFY(window);
    window->SetActiveTab(TfmTCMInformationen::pgWurzelZweig);
    // Returns null if the diagnosis is not in the list. Items have to be looked up afresh after
    // each step, as browsing fills the lists anew.
    auto itemOf = [](TTCMList* list, int id) -> QTreeWidgetItem* {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (TAVLListView::ItemID(list->topLevelItem(i)) == id)
                return list->topLevelItem(i);
        return nullptr;
    };
    QCOMPARE(window->History(), QList<int>{first});
    QVERIFY(!window->udHistory()->isEnabled());

    // Down the branches twice by double-click.
    QTreeWidgetItem* item = itemOf(window->lvZweig(), second);
    QVERIFY(item);
    // The item's rectangle is reliable only once the window is on screen and laid out. It is given
    // in viewport coordinates, so the clicks go to the viewport and not to the list itself.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    // A double-click as the mouse makes it: a click, then the second press.
    QTest::mouseClick(window->lvZweig()->viewport(), Qt::LeftButton, {},
                      window->lvZweig()->visualItemRect(item).center());
    QTest::mouseDClick(window->lvZweig()->viewport(), Qt::LeftButton, {},
                       window->lvZweig()->visualItemRect(item).center());
    QCOMPARE(window->History(), (QList<int>{first, second}));
    QVERIFY(window->udHistory()->isEnabled());
    window->BrowseTo(itemOf(window->lvZweig(), third));
    QCOMPARE(window->History(), (QList<int>{first, second, third}));
    // Position 0 is the newest entry and older ones count downwards, so the minimum is one less
    // than the number of entries, negated: three entries give -2.
    QCOMPARE(window->udHistory()->Min(), -2);

    // Back two steps shows the first diagnosis again, without changing the history.
    window->udHistory()->Down()->click();
    window->udHistory()->Down()->click();
    QCOMPARE(window->udHistory()->Position(), -2);
    QCOMPARE(window->laDiagnose()->text(), katalog(TCatalogState::csTCMDiagnosen)->Text(first));
    QCOMPARE(window->History().size(), 3);
    // A double-click there drops the two newer entries.
    window->BrowseTo(itemOf(window->lvZweig(), second));
    QCOMPARE(window->History(), (QList<int>{first, second}));
    QCOMPARE(window->udHistory()->Position(), 0);
    QCOMPARE(window->udHistory()->Min(), -1);
}

// Opening the catalog from a window needs the one shared dialog, so the button must be off if that
// dialog is already showing.
void TstInformationen::catalogButtonWhileDialogOpen()
{
    const int id =
        column(practice(), QStringLiteral("SELECT MIN(TCMBegriffsID) FROM TCMBegriffsbehandlungspunkte"))
            .first()
            .toInt();
    // The dialog is visible only while the window opens. The button is still disabled after
    // hide(), so its state comes from the moment of opening.
    FKatalog->show();
    TfmTCMInformationen* window = openTCM(id);
    FKatalog->hide();
    QVERIFY(window);
    QVERIFY(!window->tbtnKatalog()->isEnabled());
    QVERIFY(window->tbtnTafeln()->isEnabled());
    // No diagnosis: neither.
    TfmTCMInformationen* none = openTCM(0);
    QVERIFY(!none->tbtnKatalog()->isEnabled());
    QVERIFY(!none->tbtnTafeln()->isEnabled());
}

void TstInformationen::storePunktkombination()
{
    // Two points under one meridian heading, for a diagnosis without a combination.
    const QList<QVariant> pair = column(
        practice(),
        QStringLiteral("SELECT a.PunktID || ',' || b.PunktID || ',' || a.ParentID FROM Akupunkturpunkte a "
                       "JOIN Akupunkturpunkte b ON a.ParentID = b.ParentID AND a.PunktID < b.PunktID "
                       "WHERE a.Punkt = 1 AND b.Punkt = 1 ORDER BY a.PunktID LIMIT 1"));
    const QStringList parts = pair.first().toString().split(QLatin1Char(','));
    const int p1 = parts[0].toInt();
    const int p2 = parts[1].toInt();
    const int meridian = parts[2].toInt();
    const int id = column(practice(), QStringLiteral("SELECT MAX(TCMBegriffsgliederungsID) FROM "
                                                     "TCMBegriffsgliederung WHERE TCMBegriff = 1"))
                       .first()
                       .toInt();
    // MAX over no rows gives NULL, which arrives here as 0.
    QVERIFY(id > 0);
    // Makes sure that the diagnosis starts without a combination, whatever the data or an earlier
    // test left there.
    exec(QStringLiteral("DELETE FROM TCMBegriffsbehandlungspunkte WHERE TCMBegriffsID=?"), {id});
    TfmTCMInformationen* window = openTCM(id);
    QVERIFY(window);
    QCOMPARE(window->trvPunktkombination()->topLevelItemCount(), 0);
    window->SetActiveTab(TfmTCMInformationen::pgPunktkombination);
    QTreeWidgetItem* master1 = katalog(TCatalogState::csAkupunkturpunkte)->TreeIndex()->GetTreeNode(p1);
    QTreeWidgetItem* master2 = katalog(TCatalogState::csAkupunkturpunkte)->TreeIndex()->GetTreeNode(p2);
    // Runs in place of the modal dialog, which would otherwise wait for a user. The cast relies on
    // the catalog being the only modal form opened in this test. It includes both points and
    // confirms with mrOk, so click() below returns with the choice already made and stored.
    TYenoForm::ModalInterceptor = [&](TYenoForm& form) {
        auto& dialog = static_cast<TfmKatalog&>(form);
        dialog.MoveEntry(master1, TSelectionEvts::nInclude);
        dialog.MoveEntry(master2, TSelectionEvts::nInclude);
        dialog.SetModalResult(mrOk);
    };
    window->tbtnKatalog()->click();
    // The dialog is shared, so its selection must be empty again; leftover points would turn up in
    // the next diagnosis.
    QCOMPARE(FKatalog->GetSelection(TCatalogState::csAkupunkturpunkte)->Count(), 0);
    const QList<int> stored = ids(
        column(practice(),
               QStringLiteral(
                   "SELECT PunktID FROM TCMBegriffsbehandlungspunkte WHERE TCMBegriffsID=? ORDER BY PunktID"),
               {id}));
    // Every node, the meridian heading too, so that the tree comes back as it was.
    QList<int> nodes;
    for (QTreeWidgetItemIterator it(window->trvPunktkombination()); *it; ++it)
        nodes.append(TCatalog::Entry(*it)->ID);
    // Sorted to match the ORDER BY of the query. Both are lists, so a heading stored twice would
    // show up as a difference.
    std::sort(nodes.begin(), nodes.end());
    QCOMPARE(stored, nodes);
    QVERIFY(stored.contains(p1) && stored.contains(p2) && stored.contains(meridian));
    const QSet<int> shown = treeIDs(window->trvPunktkombination());
    TfmTCMInformationen* reopened = openTCM(id);
    QCOMPARE(treeIDs(reopened->trvPunktkombination()), shown);
    // Reached only if all checks passed. punktkombinationChangedElsewhere() works on the same
    // diagnosis and therefore deletes its rows at the start as well.
    exec(QStringLiteral("DELETE FROM TCMBegriffsbehandlungspunkte WHERE TCMBegriffsID=?"), {id});
}

// Another workstation stored a combination after the window read it: the choice made here
// does not overwrite it, stays in the tree and, chosen again, replaces it.
void TstInformationen::punktkombinationChangedElsewhere()
{
    const QList<QVariant> points = column(
        practice(),
        QStringLiteral("SELECT PunktID FROM Akupunkturpunkte WHERE Punkt = 1 ORDER BY PunktID LIMIT 2"));
    QCOMPARE(points.size(), 2);
    const int ours = points[0].toInt();
    const int theirs = points[1].toInt();
    const int id = column(practice(), QStringLiteral("SELECT MAX(TCMBegriffsgliederungsID) FROM "
                                                     "TCMBegriffsgliederung WHERE TCMBegriff = 1"))
                       .first()
                       .toInt();
    exec(QStringLiteral("DELETE FROM TCMBegriffsbehandlungspunkte WHERE TCMBegriffsID=?"), {id});
    TfmTCMInformationen* window = openTCM(id);
    QVERIFY(window);
    window->SetActiveTab(TfmTCMInformationen::pgPunktkombination);
    // Comes after the window has opened, so the window still believes that the combination is
    // empty.
    exec(QStringLiteral("INSERT INTO TCMBegriffsbehandlungspunkte (TCMBegriffsID, PunktID) VALUES (?, ?)"),
         {id, theirs});
    // Asks the database afresh on each call, as it is needed before and after the second choice.
    const auto stored = [&] {
        return ids(column(
            practice(),
            QStringLiteral("SELECT PunktID FROM TCMBegriffsbehandlungspunkte WHERE TCMBegriffsID=?"), {id}));
    };
    QTreeWidgetItem* master = katalog(TCatalogState::csAkupunkturpunkte)->TreeIndex()->GetTreeNode(ours);
    // Serves both clicks below. Each one includes the same point and confirms, so the two rounds
    // differ only in what the window knows about the stored rows.
    TYenoForm::ModalInterceptor = [&](TYenoForm& form) {
        auto& dialog = static_cast<TfmKatalog&>(form);
        dialog.MoveEntry(master, TSelectionEvts::nInclude);
        dialog.SetModalResult(mrOk);
    };
    window->tbtnKatalog()->click();
    QCOMPARE(FErrors.size(), 1);
    QVERIFY(FErrors.first().contains(QStringLiteral("Punktkombination ist inzwischen")));
    FErrors.clear();
    // Refused as a whole: neither our point nor its heading may have been added to the other
    // combination.
    QCOMPARE(stored(), QList<int>{theirs});
    QVERIFY(treeIDs(window->trvPunktkombination()).contains(ours));
    QVERIFY(!treeIDs(window->trvPunktkombination()).contains(theirs));

    // Having reported the conflict once, the window now replaces the stored rows. Only containment
    // is checked, since the heading of the point may be stored with it.
    window->tbtnKatalog()->click();
    QVERIFY(FErrors.isEmpty());
    QVERIFY(stored().contains(ours));
    QVERIFY(!stored().contains(theirs));
    exec(QStringLiteral("DELETE FROM TCMBegriffsbehandlungspunkte WHERE TCMBegriffsID=?"), {id});
}

void TstInformationen::tcmNoteAndCharts()
{
    // A diagnosis from this table has treatment points, which the charts button further down
    // needs.
    const int id =
        column(practice(), QStringLiteral("SELECT MIN(TCMBegriffsID) FROM TCMBegriffsbehandlungspunkte"))
            .first()
            .toInt();
    TfmTCMInformationen* window = openTCM(id);
    QVERIFY(window);
    typeNote(window->Notiz(), QStringLiteral("Zunge beachten"));
    window->CloseForGood();
    QCOMPARE(
        column(practice(),
               QStringLiteral("SELECT Notiz FROM TCMBegriffsgliederung WHERE TCMBegriffsgliederungsID=?"),
               {id})
            .first()
            .toString(),
        QStringLiteral("Zunge beachten"));
    TfmTCMInformationen* again = openTCM(id);
    QCOMPARE(again->Notiz()->toPlainText(), QStringLiteral("Zunge beachten"));

    // The charts of the combination.
    again->tbtnTafeln()->click();
    TfmAkupunkturtafeln* charts = nullptr;
    // cleanup() has destroyed the windows of earlier tests, so a chart window found here was
    // opened by the click.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TfmAkupunkturtafeln*>(w))
            charts = c;
    QVERIFY(charts);
    QCOMPARE(charts->windowTitle(), QStringLiteral("Akupunkturtafeln: Punktkombination"));
    QVERIFY(charts->laSeite()->text().startsWith(QStringLiteral("1/")));
}

// Follows the user's path from a point in the tree to its information, to its charts and from the
// label there back to the information.
void TstInformationen::menusOpenTheWindows()
{
    // The point tree's entries and the TCM entries are enabled now that the windows exist.
    const int id =
        column(practice(), QStringLiteral("SELECT MIN(TCMBegriffsID) FROM TCMBegriffsbehandlungspunkte"))
            .first()
            .toInt();
    TfmTCMInformationen* window = openTCM(id);
    TAkupunkturTree* tree = window->trvPunktkombination();
    window->SetActiveTab(TfmTCMInformationen::pgPunktkombination);
    window->show();
    QTreeWidgetItem* point = nullptr;
    // Headings are passed over, as the entries concern a point. The loop runs on, so the last
    // point in the tree is used.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (tree->IsItemNode(*it))
            point = *it;
    QVERIFY(point);
    // Scrolling also opens collapsed parents. Without it the item could have no visible rectangle
    // and the popup position would hit nothing.
    tree->scrollToItem(point);
    // Sets up the menu for the item at this position without showing it, so the entries can be
    // checked and triggered directly. It is repeated before the charts entry for the same reason.
    tree->PreparePopup(tree->visualItemRect(point).center());
    QVERIFY(tree->itmPunktinformationen()->isEnabled());
    QVERIFY(tree->itmAkupunkturtafeln()->isEnabled());
    tree->itmPunktinformationen()->trigger();
    TfmPunktinformationen* info = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TfmPunktinformationen*>(w))
            info = c;
    QVERIFY(info);
    QCOMPARE(info->PunktID(), TCatalog::Entry(point)->ID);

    // The charts of that point, and from its label the point information again.
    tree->PreparePopup(tree->visualItemRect(point).center());
    tree->itmAkupunkturtafeln()->trigger();
    TfmAkupunkturtafeln* charts = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TfmAkupunkturtafeln*>(w))
            charts = c;
    QVERIFY(charts);
    // The charts were opened for a single point, not for the whole combination, so there is one
    // label.
    QCOMPARE(charts->Labels()->Labels().size(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(charts));
    TTafelLabel* label = charts->Labels()->Labels().first();
    // Made by hand, because the test moves no real mouse. Entering the label makes its text appear
    // in laPunkt, and the menu entry below then acts on this label.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(label, &enter);
    QCOMPARE(charts->laPunkt()->text(), label->text());
    // Emitted directly, so that the entries are updated without a menu opening and waiting for
    // input.
    Q_EMIT charts->Labels()->PopupMenu()->aboutToShow();
    QVERIFY(charts->itmPunktinformationen()->isEnabled());
    // The count must rise, and the window found must differ from info. Together they show that the
    // label opened a window of its own and did not just reuse the one from the tree.
    const int before = int(QApplication::topLevelWidgets().size());
    charts->itmPunktinformationen()->trigger();
    TfmPunktinformationen* fromLabel = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TfmPunktinformationen*>(w); c && c != info)
            fromLabel = c;
    QVERIFY(fromLabel);
    QVERIFY(int(QApplication::topLevelWidgets().size()) > before);
    QCOMPARE(fromLabel->PunktID(), TCatalog::Entry(point)->ID);
    QCOMPARE(fromLabel->windowTitle(), QStringLiteral("Punktinformationen: ") + label->text());
}

void TstInformationen::screenshots_data()
{
    QTest::addColumn<int>("dimension");
    QTest::newRow("small") << int(dn16x16);
    QTest::newRow("large") << int(dn32x32);
}

void TstInformationen::screenshots()
{
    QFETCH(int, dimension);
    // Set before the windows are opened, so that they are built in this size, and before
    // Magnification() is read, which the window sizes below depend on.
    FImages->SetDimension(TDimension(dimension));
    const double m = FImages->Magnification();
    // A point with function circles; a diagnosis with roots and branches.
    const int point =
        column(practice(), QStringLiteral("SELECT MIN(PunktID) FROM AkupunkturpunktTCMBegriffe WHERE "
                                          "TCMBegriffsID IN (30, 63, 47, 70, 39, 23, 55, 18, 14, 27)"))
            .first()
            .toInt();
    // The parent with the most relation rows, which fills the branch list as far as the data
    // allows.
    const int diagnosis =
        column(practice(), QStringLiteral("SELECT ParentID FROM TCMBegriffsrelationen GROUP BY "
                                          "ParentID ORDER BY COUNT(*) DESC LIMIT 1"))
            .first()
            .toInt();
    TfmPunktinformationen* info = openPoint(point, {}, QStringLiteral("Punkt"));
    TfmTCMInformationen* tcm =
        openTCM(diagnosis, {}, katalog(TCatalogState::csTCMDiagnosen)->Text(diagnosis));
    QVERIFY(info && tcm);
    // Base sizes times the magnification, cut to whole pixels: a factor of 1.5 turns 301 x 353
    // into 451 x 529.
    info->resize(int(301 * m), int(353 * m));
    tcm->resize(int(370 * m), int(312 * m));
    QVERIFY(QTest::qWaitForWindowExposed(info));
    QVERIFY(QTest::qWaitForWindowExposed(tcm));
    QList<QPixmap> shots;
    info->SetActiveTab(TfmPunktinformationen::pgIndikation);
    QApplication::processEvents();
    shots.append(info->grab());
    for (int page : {TfmTCMInformationen::pgSymptome, TfmTCMInformationen::pgWurzelZweig,
                     TfmTCMInformationen::pgPunktkombination}) {
        // The page change has to be processed before grab(), so that the picture shows the new
        // page fully laid out.
        tcm->SetActiveTab(page);
        QApplication::processEvents();
        shots.append(tcm->grab());
    }
    // The image holder is shared by all tests, so it goes back to the small size. The pixmaps
    // already taken are not affected.
    FImages->SetDimension(dn16x16);
    int width = 0;
    int height = 0;
    // Shots stand side by side with 8 pixels after each one, and the tallest sets the height.
    // Widths of 100 and 120 make a sheet of 236, with the second shot at x = 108.
    for (const QPixmap& shot : shots) {
        width += shot.width() + 8;
        height = std::max(height, shot.height());
    }
    QImage sheet(width, height, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = 0;
    for (const QPixmap& shot : shots) {
        painter.drawPixmap(x, 0, shot);
        x += shot.width() + 8;
    }
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // The name carries the tag of the data row, so small and large end up in separate files; a
    // later run replaces them.
    QVERIFY(sheet.save(folder + QStringLiteral("/informationen-%1.png").arg(QTest::currentDataTag())));
}

// Creates the QApplication the widgets need and runs the slots. The moc output has to be included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TstInformationen)
#include "tst_informationen.moc"
