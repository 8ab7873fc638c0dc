/*
 * Checks the TCM tree and list controls against databases created in a fresh folder, comparing
 * menu states, overlays, stored values and the messages that reach other windows. Practice writes
 * the rows, Catalog reads them into a master tree, and LoadedSymptomTree copies chosen entries
 * into a second tree whose nodes share the catalog's entries. Rows therefore have to be inserted
 * before a Catalog is built, because its constructor loads them. Most tests call PreparePopup at a
 * row or an empty spot, which sets the active node, then trigger a menu action and look at the
 * effects. The registered windows, their log and the popup interceptors are global, and cleanup()
 * resets them between tests.
 */
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/messages.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/yenoform.h"
#include "tcm/avllistview.h"
#include "tcm/avltreeview.h"
#include "tcm/catalog.h"
#include "tcm/nodeimages.h"
#include "tcm/tcmrecords.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

using K = Yeno::Schema::TDatabaseKind;

// --- a connected database module on a fresh folder, with catalog rows ------------------

class Practice {
public:
    Practice()
    {
        // The folder is filled before the module is built, because the module's databases are used
        // as soon as the constructor returns.
        FFolder.MakeComplete();
        TDataModuleConfig config;
        config.ProgramFolder = FFolder.ProgramFolder();
        config.SettingsFile = FFolder.SettingsFile();
        config.ShowError = [](const QString& message) { qWarning("%s", qPrintable(message)); };
        Module = std::make_unique<TADODatenModule>(nullptr, config);
        // qFatal ends the whole test program, not just the current test. If another module were
        // the instance, values read back through Module could come from a different database than
        // the one the program works on.
        if (TADODatenModule::Instance() != Module.get())
            qFatal("another database module is the program's instance");
    }

    // A catalog is split in two: IDs, parents and flags are in this database, captions in the
    // language database. Each Add method below therefore writes one row to both under the same ID.
    QSqlDatabase PracticeDB() const { return Module->ADOCYenoDaten().Database(); }
    QSqlDatabase LanguageDB() const { return Module->ADOCYenoLng().Database(); }

    // Binds the values in the order of the question marks in the statement; an empty list is fine
    // for SQL without any. A failure ends the program, since QVERIFY here would just return from
    // this helper and the test would go on without its rows.
    static void Run(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
    {
        QSqlQuery q(db);
        if (!q.prepare(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }

    // The files check their references: a top-level entry has no parent (Null).
    static QVariant parentOf(int parentId) { return parentId == 0 ? QVariant() : QVariant(parentId); }

    // item tells a symptom (true) from a heading (false). The parent's row must already exist, so
    // callers insert from the top down: heading 1, then heading 2 below it, then symptom 3 below
    // that.
    void AddSymptom(int id, int parentId, bool item, int bedeutung, const QString& text)
    {
        Run(PracticeDB(),
            QStringLiteral(
                "INSERT INTO Symptomgliederung (SymptomgliederungsID, ParentID, Symptom, Bedeutung, "
                "TCMIDList, Westlich) VALUES (?, ?, ?, ?, ?, 0)"),
            {id, parentOf(parentId), item ? 1 : 0, bedeutung, QVariant()});
        Run(LanguageDB(),
            QStringLiteral(
                "INSERT INTO Symptomgliederungsangaben (SymptomgliederungsID, Text) VALUES (?, ?)"),
            {id, text});
    }

    // Terms have tables of their own, so their IDs may repeat those of symptoms or points. Several
    // tests use 1 and 2 for both terms and points at the same time.
    void AddTerm(int id, int parentId, bool item, const QString& text)
    {
        Run(PracticeDB(),
            QStringLiteral(
                "INSERT INTO TCMBegriffsgliederung (TCMBegriffsgliederungsID, ParentID, TCMBegriff, "
                "Bedeutung) VALUES (?, ?, ?, 0)"),
            {id, parentOf(parentId), item ? 1 : 0});
        Run(LanguageDB(),
            QStringLiteral(
                "INSERT INTO TCMBegriffsgliederungsangaben (TCMBegriffsgliederungsID, Text) VALUES (?, ?)"),
            {id, text});
    }

    // reihenfolge is the value the point tree sorts by before it looks at the caption. It may
    // repeat among siblings, and then kodierung, the caption, decides.
    void AddPoint(int id, int parentId, bool item, int reihenfolge, const QString& kodierung)
    {
        Run(PracticeDB(),
            QStringLiteral(
                "INSERT INTO Akupunkturpunkte (PunktID, ParentID, Punkt, ImageIndex, OverlayIndex, "
                "Reihenfolge) VALUES (?, ?, ?, 0, -1, ?)"),
            {id, parentOf(parentId), item ? 1 : 0, reihenfolge});
        Run(LanguageDB(),
            QStringLiteral("INSERT INTO Akupunkturpunktangaben (PunktID, Kodierung) VALUES (?, ?)"),
            {id, kodierung});
    }

    // Reads the value from the database with a new query, so a change made only in the catalog's
    // memory does not show up here. -99 stands for a failed query or a missing row; the tests
    // expect 0 or 1, so either case makes the comparison fail.
    int StoredBedeutung(int id) const
    {
        QSqlQuery q(PracticeDB());
        q.prepare(QStringLiteral("SELECT Bedeutung FROM Symptomgliederung WHERE SymptomgliederungsID = ?"));
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            return -99;
        return q.value(0).toInt();
    }

    // A query on the practice database for LoadTree.
    std::unique_ptr<TDataSet> Query(const QString& sql) const
    {
        // The caller owns the result and must keep it until LoadTree returns. LoadTree leaves it
        // inactive afterwards, which loadTreeSkipsMissingAndRefusedIDs checks.
        auto query = std::make_unique<TDataSet>();
        query->SetDatabase(PracticeDB());
        query->SetSQL(sql);
        return query;
    }

private:
    // Declared before Module on purpose: members are destroyed in reverse order, so the module is
    // gone before the folder object that holds its files.
    DataFolderFixture FFolder;

public:
    std::unique_ptr<TADODatenModule> Module;
};

// A catalog whose master tree is one of the TCM tree controls, wired as the catalog dialog does.
template <typename Tree> struct Catalog {
    // Everything the load depends on is set before LoadTree: the two queries, the image base and
    // the sort order. WaitFor comes last so that the nodes are there when the constructor returns.
    // practice feeds the structure query and language the captions.
    Catalog(TCatalogState state, const QSqlDatabase& practice, const QSqlDatabase& language, int indexBase)
    {
        const TCatalogQueries queries = CatalogQueries(state);
        DataSet.SetDatabase(practice);
        DataSet.SetSQL(queries.DataSet);
        Details.SetDatabase(language);
        Details.SetSQL(queries.Details);
        Master.SetIndexBase(indexBase);
        Cat.SetTreeView(&Master);
        // Takes the sort order from the control type, so the same rows can come out differently: a
        // TAkupunkturTree goes by Reihenfolge first, a plain TAVLTreeView by caption alone.
        Cat.SetRank(Master.Rank());
        Cat.SetDataSet(&DataSet);
        Cat.SetDetails(&Details);
        Cat.LoadTree();
        Cat.WaitFor();
    }
    // Gives the master tree's own node, not one of the copies in a loaded tree. The result is null
    // for an ID the catalog does not hold.
    QTreeWidgetItem* Node(int id) { return Cat.TreeIndex()->GetTreeNode(id); }

    // Cat is declared last because it keeps pointers to the three members before it; it is built
    // after them and destroyed first.
    TDataSet DataSet;
    TDataSet Details;
    Tree Master;
    TCatalog Cat;
};

// --- a stand-in for the reference windows: records what arrives with fcShowRecord --------

struct Received {
    // One logged message. Tafel and IndexCount start at -1 so that a 0 found in the log must have
    // come from a payload and cannot be a field nobody filled.
    quintptr DockingKey = 0;
    quintptr WParam = 0;
    int ID = 0;
    QString Context;
    int Tafel = -1;
    int IndexCount = -1;
    QList<qint32> Indexes;
    QTreeWidgetItem* TreeNode = nullptr;
};

// Stands in for the five reference windows at once. The registry creates one per opened docking
// key, and ShowRecord turns the message into a Received entry that the tests can inspect after the
// sender's payload is gone.
class TFakeReferenceWindow : public TYenoForm {
    Q_OBJECT
public:
    explicit TFakeReferenceWindow(QWidget* owner) : TYenoForm(owner) { resize(200, 100); }

    // Shared by all instances, so the order of the entries is the order in which the messages
    // arrived, whichever window got them.
    static inline QList<Received> Log;
    // QPointer turns null when a window is deleted elsewhere, so unregisterFakeWindows can delete
    // what is left without freeing a window twice.
    static inline QList<QPointer<TFakeReferenceWindow>> Windows;
    quintptr DockingKey = 0;

protected:
    void ShowRecord(TMessage& message) override
    {
        // The payload is valid only during the call: copy it.
        Received r;
        r.DockingKey = DockingKey;
        r.WParam = message.WParam;
        // The payload type is chosen by the key in the message, not by DockingKey. The point
        // information window is registered under dkPointInformation but receives mkInformation, so
        // it takes the same branch as the TCM information window.
        switch (KeyOf(message.WParam) >> 8) {
        case mkPointResearch: {
            const auto* data = reinterpret_cast<const TTCMBegriffData*>(message.LParam);
            r.ID = data->ID;
            r.Context = data->Context;
            break;
        }
        case mkCharts: {
            const auto* data = reinterpret_cast<const TAkupunkturtafelData*>(message.LParam);
            r.ID = data->ID;
            r.Context = data->Context;
            r.Tafel = data->Tafel;
            break;
        }
        case mkInformation: {
            const auto* data = reinterpret_cast<const TInformationenData*>(message.LParam);
            r.ID = data->ID;
            r.Context = data->Context;
            r.IndexCount = data->IndexCount;
            r.Indexes = data->Indexes;
            break;
        }
        // Diagnostics is sent a tree node instead of an ID, so ID keeps its 0 here. The pointer is
        // stored for comparison; it stays usable only as long as the sender's tree keeps the node.
        case mkDiagnostics: {
            const auto* data = reinterpret_cast<const TTCMDiagnostikData*>(message.LParam);
            r.TreeNode = data->TreeNode;
            r.Context = data->Context;
            break;
        }
        // A message with any other key is still logged with its DockingKey and WParam, so an
        // unexpected one shows up in the size of the log.
        default:
            break;
        }
        Log.append(r);
    }
};

// mkOutline is left out deliberately: payloadsReachTheRegisteredWindows uses it as the key without
// a window.
constexpr quintptr kDockingKeys[] = {mkPointResearch, mkCharts, mkInformation,
                                     Yeno::FormRegistry::dkPointInformation, mkDiagnostics};

void registerFakeWindows()
{
    // This stores factories and creates no window yet; a window comes into being when a menu entry
    // opens its key. Each lambda captures key by value because it outlives the loop.
    for (const quintptr key : kDockingKeys)
        Yeno::FormRegistry::DockingWindows().Register(key, [key](QWidget* owner) -> QWidget* {
            auto* window = CreateForm<TFakeReferenceWindow>(owner);
            // Set straight after creation, before the window can receive its first message,
            // because ShowRecord copies DockingKey into the log.
            window->DockingKey = key;
            TFakeReferenceWindow::Windows.append(window);
            return window;
        });
}

// Runs after each test through cleanup(), so it also has to cope with keys that were not
// registered and with an empty window list. The factories go first, so no new window can appear
// while the old ones are deleted.
void unregisterFakeWindows()
{
    for (const quintptr key : kDockingKeys)
        Yeno::FormRegistry::DockingWindows().Unregister(key);
    for (const QPointer<TFakeReferenceWindow>& window : std::as_const(TFakeReferenceWindow::Windows)) {
        delete window.data();
    }
    TFakeReferenceWindow::Windows.clear();
}

// Shows a control so that item geometry exists.
void showControl(QWidget& control)
{
    // The size leaves free room below the few rows of the test trees, which emptySpace() relies
    // on.
    control.resize(320, 420);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
}

// Returns a point in viewport coordinates, as PreparePopup and the mouse events expect. The item
// must be shown and its parents expanded, otherwise it has no rectangle. Scrolling comes first, so
// a point taken earlier may be out of date after a call for another item.
QPoint centerOf(QTreeWidget& tree, QTreeWidgetItem* item)
{
    tree.scrollToItem(item);
    return tree.visualItemRect(item).center();
}

// A point of the viewport below the last row.
QPoint emptySpace(QTreeWidget& tree)
{
    // Four pixels above the lower edge. This is empty only while the rows do not fill the
    // viewport, so a test that adds many rows cannot use it.
    return QPoint(10, tree.viewport()->height() - 4);
}

// Leaves out separators, so the result has one value per real entry: the TCM menu has four
// actions, one of them a separator, and gives three values.
QList<bool> enabledStates(const QMenu* menu)
{
    QList<bool> states;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            states.append(action->isEnabled());
    return states;
}

// Unlike enabledStates, this keeps separators as "-", and it keeps the ampersands in the texts.
// Moving a separator or changing a shortcut letter therefore makes the comparison fail.
QStringList captions(const QMenu* menu)
{
    QStringList list;
    for (const QAction* action : menu->actions())
        list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// Lists direct children in display order, which is how the tests check sorting. Passing a tree's
// invisibleRootItem() gives the top-level captions.
QStringList childCaptions(const QTreeWidgetItem* parent)
{
    QStringList list;
    for (int i = 0; i < parent->childCount(); ++i)
        list.append(parent->child(i)->text(0));
    return list;
}

// The symptoms of most tests:
//   1 Atmung (heading)
//     2 Husten (heading)
//       3 trockener Husten (Bedeutung 0)
//     4 Atemnot (Bedeutung 1)
//   5 Kopf (heading)
//     6 Kopfschmerz (Bedeutung 0)
void addSymptoms(Practice& p)
{
    // Parents come before their children because the database checks the reference. Symptom 4 is
    // the one that starts with Bedeutung 1, so it carries overlay 1 from the beginning while 3 and
    // 6 carry none (-1).
    p.AddSymptom(1, 0, false, 0, QStringLiteral("Atmung"));
    p.AddSymptom(2, 1, false, 0, QStringLiteral("Husten"));
    p.AddSymptom(3, 2, true, 0, QStringLiteral("trockener Husten"));
    p.AddSymptom(4, 1, true, 1, QStringLiteral("Atemnot"));
    p.AddSymptom(5, 0, false, 0, QStringLiteral("Kopf"));
    p.AddSymptom(6, 5, true, 0, QStringLiteral("Kopfschmerz"));
}

// A symptom tree filled with LoadTree, as the windows fill theirs.
struct LoadedSymptomTree {
    // ids is placed as text into the IN list and names symptoms only; LoadTree adds the headings
    // above them. "3, 4, 6" gives six nodes with headings 1, 2 and 5, while "3, 6" gives five. The
    // catalog must outlive this object, since the nodes refer to its entries.
    LoadedSymptomTree(Catalog<TSymptomTree>& catalog, Practice& p,
                      const QString& ids = QStringLiteral("3, 4, 6"))
        : Idx(&Tree)
    {
        // With base 14 a heading gets image 14 and a symptom 15. It is set before LoadTree, which
        // assigns the images.
        Tree.SetIndexBase(14);
        auto query = p.Query(
            QStringLiteral(
                "SELECT SymptomgliederungsID FROM Symptomgliederung WHERE SymptomgliederungsID IN (%1)")
                .arg(ids));
        Tree.LoadTree(&Idx, &catalog.Cat, QStringLiteral("SymptomgliederungsID"), query.get());
    }
    QTreeWidgetItem* Node(int id) const { return Idx.GetTreeNode(id); }

    // Idx is constructed on &Tree, so Tree has to be declared first; it is then also destroyed
    // after the index that points into it.
    TSymptomTree Tree;
    TTreeIndex Idx;
};

} // namespace

class TstTCMControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void defaultsAndMenus();
    void headingOrEmptySpaceDisablesItemEnables();
    void unregisteredWindowStaysDisabled();
    void listEnablesForAnyItem();
    void symptomActiveTextIsThePath();
    void relevanceChecksFollowTheActiveSymptom();
    void relevanceReachesEveryOpenView();
    void relevanceWithoutDatabaseReportsAndKeepsGoing();
    void relevanceChangedElsewhereIsRefused();
    void loadTreeSkipsMissingAndRefusedIDs();
    void pointsByReihenfolgeThenCaption();
    void payloadsReachTheRegisteredWindows();
    void contextMenuEventShowsThePreparedMenu();
    void helpCursorOverItems();
    void deletedActiveNodeIsForgotten();
    void dragCarriesCaptionsAndIDs();
    void sortKeepsExpansionAndCurrent();
    void screenshotOfTheShippedSymptomTree();
};

// Qt Test calls this slot after each test function, also after a failed one. The interceptors set
// by a test capture its local variables by reference, so they must be gone before another test
// opens a menu.
void TstTCMControls::cleanup()
{
    unregisterFakeWindows();
    TFakeReferenceWindow::Log.clear();
    TAVLTreeView::PopupInterceptor = nullptr;
    TAVLListView::PopupInterceptor = nullptr;
}

void TstTCMControls::defaultsAndMenus()
{
    TTCMTree tcm;
    TSymptomTree symptoms;
    TAkupunkturTree points;
    TTCMList list;
    // The four controls come from different classes, so their shared view settings are checked
    // through the common Qt base class.
    for (QAbstractItemView* view :
         std::initializer_list<QAbstractItemView*>{&tcm, &symptoms, &points, &list}) {
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(view->dragEnabled());
        QVERIFY(view->hasMouseTracking());
    }
    QCOMPARE(tcm.IndexBase(), 0);
    // The base set through the member is read back through the free function, which proves that
    // both use the same stored value.
    tcm.SetIndexBase(3);
    QCOMPARE(Yeno::IndexBase(&tcm), 3);
    QVERIFY(tcm.Sorted());
    QVERIFY(list.Sorted());
    QCOMPARE(tcm.ActiveID(), 0);
    QCOMPARE(tcm.ActiveNode(), nullptr);
    QCOMPARE(tcm.ActiveText(), QString());
    QCOMPARE(list.ActiveText(), QString());

    const QStringList tcmEntries{QStringLiteral("Punkt&recherche"), QStringLiteral("-"),
                                 QStringLiteral("&Akupunkturtafeln"), QStringLiteral("TCM-&Informationen")};
    QCOMPARE(captions(tcm.PopupMenu()), tcmEntries);
    QCOMPARE(captions(list.PopupMenu()), tcmEntries);
    QCOMPARE(captions(symptoms.PopupMenu()),
             (QStringList{QStringLiteral("TCM-&Diagnostik"), QStringLiteral("-"), QStringLiteral("&wichtig"),
                          QStringLiteral("&sehr wichtig")}));
    QCOMPARE(captions(points.PopupMenu()),
             (QStringList{QStringLiteral("&Akupunkturtafeln"), QStringLiteral("Punkt&informationen")}));
    QVERIFY(symptoms.itmWichtig()->isCheckable());
    QVERIFY(symptoms.itmSehrWichtig()->isCheckable());
    // Nothing is active before the first popup: every entry is disabled.
    for (const QMenu* menu : {tcm.PopupMenu(), symptoms.PopupMenu(), points.PopupMenu(), list.PopupMenu()})
        for (bool enabled : enabledStates(menu))
            QVERIFY(!enabled);
    QCOMPARE(tcm.itmPunktrecherche()->objectName(), QStringLiteral("itmPunktrecherche"));

    // The help cursor: an arrow with a question mark, hot spot at the tip.
    const QCursor& help = Yeno::HelpCursor();
    QCOMPARE(help.shape(), Qt::BitmapCursor);
    QCOMPARE(help.hotSpot(), QPoint(0, 0));
    QVERIFY(!help.pixmap().isNull());
    // Compares addresses: repeated calls return the same cursor object and not an equal copy.
    QCOMPARE(&Yeno::HelpCursor(), &help);
}

// Puts the three tree classes through the same sequence of heading, item and empty space, and
// expects that only an item enables the menu.
void TstTCMControls::headingOrEmptySpaceDisablesItemEnables()
{
    Practice p;
    addSymptoms(p);
    p.AddTerm(1, 0, false, QStringLiteral("Herz"));
    p.AddTerm(2, 1, true, QStringLiteral("Herz-Qi-Mangel"));
    p.AddPoint(1, 0, false, 0, QStringLiteral("Lunge"));
    p.AddPoint(2, 1, true, 1, QStringLiteral("Lu 1"));
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    Catalog<TTCMTree> terms(TCatalogState::csTCMDiagnosen, p.PracticeDB(), p.LanguageDB(), 3);
    Catalog<TAkupunkturTree> points(TCatalogState::csAkupunkturpunkte, p.PracticeDB(), p.LanguageDB(), 9);
    // Without registered windows the entries that open one would stay disabled over an item as
    // well, and the check for enabled entries below could not hold.
    registerFakeWindows();

    int popups = 0;
    // Starts at -1 so that a handler that did not run can be told from one that saw ActiveID 0.
    int activeAtPopup = -1;
    symptoms.Master.OnPopup = [&](TAVLTreeView& sender) {
        ++popups;
        activeAtPopup = sender.ActiveID();
    };

    struct Case {
        TAVLTreeView* Tree;
        int Heading;
        int Item;
    };
    for (const Case& c :
         {Case{&symptoms.Master, 1, 3}, Case{&terms.Master, 1, 2}, Case{&points.Master, 1, 2}}) {
        TAVLTreeView& tree = *c.Tree;
        // Symptom 3 lies two levels down, and rows below a collapsed heading have no geometry to
        // click on.
        tree.expandAll();
        showControl(tree);
        QTreeWidgetItem* heading = tree.topLevelItem(0);
        QVERIFY(heading);
        QCOMPARE(TCatalog::Entry(heading)->ID, c.Heading);

        tree.PreparePopup(centerOf(tree, heading));
        QCOMPARE(tree.ActiveNode(), heading);
        // The heading's entry does have an ID, checked just above, but ActiveID reports 0 for it.
        // Code that uses ActiveID can therefore take 0 as "no item", whether the click hit a
        // heading or nothing.
        QCOMPARE(tree.ActiveID(), 0);
        for (bool enabled : enabledStates(tree.PopupMenu()))
            QVERIFY(!enabled);

        QTreeWidgetItem* item = tree.FindNode(c.Item);
        QVERIFY(item);
        tree.PreparePopup(centerOf(tree, item));
        QCOMPARE(tree.ActiveNode(), item);
        QCOMPARE(tree.ActiveID(), c.Item);
        for (bool enabled : enabledStates(tree.PopupMenu()))
            QVERIFY(enabled);

        tree.PreparePopup(emptySpace(tree));
        QCOMPARE(tree.ActiveNode(), nullptr);
        QCOMPARE(tree.ActiveID(), 0);
        QCOMPARE(tree.ActiveText(), QString());
        for (bool enabled : enabledStates(tree.PopupMenu()))
            QVERIFY(!enabled);
        tree.hide();
    }
    // OnPopup runs after ActiveID is set, once per opening.
    QCOMPARE(popups, 3);
    QCOMPARE(activeAtPopup, 0);
}

// Shows that an entry which opens a window needs both an active item and a registered window,
// while the two significance entries need just the item. No fake windows are registered here.
void TstTCMControls::unregisteredWindowStaysDisabled()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    TSymptomTree& tree = symptoms.Master;
    tree.expandAll();
    showControl(tree);
    // No reference window exists yet: the diagnostics entry stays off, the significance
    // entries (no window) follow the item.
    tree.PreparePopup(centerOf(tree, symptoms.Node(3)));
    QCOMPARE(tree.ActiveID(), 3);
    QVERIFY(!tree.itmTCMDiagnostik()->isEnabled());
    QVERIFY(tree.itmWichtig()->isEnabled());
    QVERIFY(tree.itmSehrWichtig()->isEnabled());

    // Only the point information window: charts stay off in the point tree.
    Yeno::FormRegistry::DockingWindows().Register(
        Yeno::FormRegistry::dkPointInformation,
        [](QWidget* owner) -> QWidget* { return new QWidget(owner); });
    TAkupunkturTree points;
    points.SetIndexBase(9);
    auto* node = new QTreeWidgetItem(&points, QStringList{QStringLiteral("Lu 1")});
    // The node is built to look like a point the catalog loaded: an entry with an ID, marked
    // selectable, and the item image, base 9 + 1 = 10.
    CatalogEntry entry;
    entry.ID = 12;
    entry.Selectable = 1;
    Yeno::SetNodeData(node, &entry);
    Yeno::SetImageIndex(node, 10);
    showControl(points);
    points.PreparePopup(centerOf(points, node));
    QCOMPARE(points.ActiveID(), 12);
    QVERIFY(!points.itmAkupunkturtafeln()->isEnabled());
    QVERIFY(points.itmPunktinformationen()->isEnabled());
    // The TCM information window is another one: mkInformation alone does not enable it.
    QVERIFY(!Yeno::FormRegistry::DockingWindows().IsRegistered(mkInformation));
    // Taking the window away has an effect at the next PreparePopup, so the states are worked out
    // anew at each opening and not remembered.
    Yeno::FormRegistry::DockingWindows().Unregister(Yeno::FormRegistry::dkPointInformation);
    points.PreparePopup(centerOf(points, node));
    QVERIFY(!points.itmPunktinformationen()->isEnabled());
    // entry was declared after points and is destroyed before it, so the node that was given its
    // address is removed while the entry still exists.
    points.clear();
}

void TstTCMControls::listEnablesForAnyItem()
{
    registerFakeWindows();
    TTCMList list;
    list.setHeaderLabels({QStringLiteral("TCM-Zweig")});
    CatalogEntry a;
    a.ID = 41;
    CatalogEntry b;
    b.ID = 7;
    auto* itemA = new QTreeWidgetItem(&list, QStringList{QStringLiteral("Yang-Mangel")});
    Yeno::SetNodeData(itemA, &a);
    auto* itemB = new QTreeWidgetItem(&list, QStringList{QStringLiteral("blut-Stase")});
    Yeno::SetNodeData(itemB, &b);
    // An item without data counts as an item too, with ID 0. Sorted without regard to case.
    auto* bare = new QTreeWidgetItem(&list, QStringList{QStringLiteral("Abwehr-Qi")});
    // The expected order is Abwehr-Qi, blut-Stase, Yang-Mangel. A comparison by character code
    // would put the lower-case "blut-Stase" last, so this also proves that case is ignored.
    list.SortItems();
    QCOMPARE(list.topLevelItem(0), bare);
    QCOMPARE(list.topLevelItem(1), itemB);
    QCOMPARE(list.topLevelItem(2), itemA);
    showControl(list);

    int popups = 0;
    list.OnPopup = [&](TAVLListView& sender) {
        ++popups;
        QCOMPARE(sender.ActiveItem(), itemA);
    };
    list.PreparePopup(centerOf(list, itemA));
    QCOMPARE(popups, 1);
    QCOMPARE(list.ActiveID(), 41);
    QCOMPARE(list.ActiveText(), QStringLiteral("Yang-Mangel"));
    QCOMPARE(enabledStates(list.PopupMenu()), (QList<bool>{true, true, true}));
    // The handler insists on itemA as the active item, and the following popups open on other
    // rows.
    list.OnPopup = nullptr;

    // The item without data becomes the active one, yet its ID of 0 leaves the three entries
    // disabled. Enabling thus depends on the ID and not merely on an item being under the mouse.
    list.PreparePopup(centerOf(list, bare));
    QCOMPARE(list.ActiveItem(), bare);
    QCOMPARE(list.ActiveID(), 0);
    QCOMPARE(enabledStates(list.PopupMenu()), (QList<bool>{false, false, false}));

    list.PreparePopup(emptySpace(list));
    QCOMPARE(list.ActiveItem(), nullptr);
    QCOMPARE(list.ActiveID(), 0);
    QCOMPARE(enabledStates(list.PopupMenu()), (QList<bool>{false, false, false}));

    // The entries send the list's active ID and text.
    list.PreparePopup(centerOf(list, itemB));
    // trigger() does what a click on the entry would do. It works on the item the last
    // PreparePopup made active, here itemB with ID 7.
    list.itmTCMInformationen()->trigger();
    QCOMPARE(TFakeReferenceWindow::Log.size(), 1);
    QCOMPARE(TFakeReferenceWindow::Log[0].ID, 7);
    QCOMPARE(TFakeReferenceWindow::Log[0].Context, QStringLiteral("blut-Stase"));
    QCOMPARE(TFakeReferenceWindow::Log[0].WParam, FormCommand(mkInformation, fcShowRecord));
}

void TstTCMControls::symptomActiveTextIsThePath()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    LoadedSymptomTree loaded(symptoms, p);
    showControl(loaded.Tree);
    loaded.Tree.PreparePopup(centerOf(loaded.Tree, loaded.Node(3)));
    QCOMPARE(loaded.Tree.ActiveID(), 3);
    // The path runs from the top-level heading down to the node, joined by single backslashes
    // (doubled here for C++). For symptom 3 that is 1, 2, 3 in captions.
    QCOMPARE(loaded.Tree.ActiveText(), QStringLiteral("Atmung\\Husten\\trockener Husten"));
    // NodeText works for any node, active or not, and returns an empty string for null.
    QCOMPARE(loaded.Tree.NodeText(loaded.Node(4)), QStringLiteral("Atmung\\Atemnot"));
    QCOMPARE(loaded.Tree.NodeText(nullptr), QString());
    // A heading is active too, with its path, but has no ID.
    loaded.Tree.PreparePopup(centerOf(loaded.Tree, loaded.Node(2)));
    QCOMPARE(loaded.Tree.ActiveID(), 0);
    QCOMPARE(loaded.Tree.ActiveText(), QStringLiteral("Atmung\\Husten"));

    // The other trees give the caption alone.
    TTCMTree plain;
    auto* parent = new QTreeWidgetItem(&plain, QStringList{QStringLiteral("Herz")});
    auto* child = new QTreeWidgetItem(parent, QStringList{QStringLiteral("Herz-Blut-Mangel")});
    QCOMPARE(plain.NodeText(child), QStringLiteral("Herz-Blut-Mangel"));
}

// Bedeutung 1 checks "sehr wichtig" and 0 checks "wichtig". The marks are set again at each popup,
// so they follow the symptom clicked last.
void TstTCMControls::relevanceChecksFollowTheActiveSymptom()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    LoadedSymptomTree loaded(symptoms, p);
    TSymptomTree& tree = loaded.Tree;
    showControl(tree);
    tree.PreparePopup(centerOf(tree, loaded.Node(4)));
    QVERIFY(!tree.itmWichtig()->isChecked());
    QVERIFY(tree.itmSehrWichtig()->isChecked());
    tree.PreparePopup(centerOf(tree, loaded.Node(6)));
    QVERIFY(tree.itmWichtig()->isChecked());
    QVERIFY(!tree.itmSehrWichtig()->isChecked());
    // A heading or empty space: both lose the mark.
    tree.PreparePopup(centerOf(tree, loaded.Node(1)));
    QVERIFY(!tree.itmWichtig()->isChecked());
    QVERIFY(!tree.itmSehrWichtig()->isChecked());
    QVERIFY(!tree.itmWichtig()->isEnabled());
    // Opens on symptom 4 first so that a mark is set again. Without this step the marks would
    // already be gone from the heading, and the check on empty space would prove nothing.
    tree.PreparePopup(centerOf(tree, loaded.Node(4)));
    tree.PreparePopup(emptySpace(tree));
    QVERIFY(!tree.itmWichtig()->isChecked());
    QVERIFY(!tree.itmSehrWichtig()->isChecked());
}

// Follows one change of significance from the menu to the shared entry, the database, the other
// trees and the ranked lists, then changes it back from another tree. The trees and lists differ
// in whether they have a handler, and that decides who is told.
void TstTCMControls::relevanceReachesEveryOpenView()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    // The catalog dialog holds symptom 3 chosen: its master overlay is even.
    Yeno::SetOverlayIndex(symptoms.Node(3), 0);
    LoadedSymptomTree a(symptoms, p);
    LoadedSymptomTree b(symptoms, p, QStringLiteral("3, 6"));
    // A window whose tree does not listen.
    LoadedSymptomTree deaf(symptoms, p);
    // This window is not shown at any point. Its tree and list must still be reached, so being
    // told does not depend on being visible.
    QWidget window;
    auto* inWindow = new TSymptomTree(&window);
    auto* ranking = new TTCMList(&window);
    auto* plainList = new TTCMList(&window);
    Q_UNUSED(plainList);

    // Each handler adds its name here. The order of notification is not fixed by the test, so the
    // checks below count names instead of comparing the list.
    QList<QString> events;
    // This handler exists to prove that it does not run: a is the sender in the first half and
    // must not be told of its own change.
    a.Tree.OnSetRelevance = [&](TSymptomTree&) { events.append(QStringLiteral("a")); };
    // The handler is given the sending tree and finds the changed symptom through its ActiveID. It
    // must update its own tree itself; ApplyRelevance has to return true because b holds symptom 3
    // too.
    b.Tree.OnSetRelevance = [&](TSymptomTree& sender) {
        events.append(QStringLiteral("b"));
        QCOMPARE(&sender, &a.Tree);
        QVERIFY(b.Tree.ApplyRelevance(sender.ActiveID()));
    };
    symptoms.Master.OnSetRelevance = [&](TSymptomTree& sender) {
        events.append(QStringLiteral("master"));
        QVERIFY(symptoms.Master.ApplyRelevance(sender.ActiveID()));
    };
    inWindow->OnSetRelevance = [&](TSymptomTree& sender) {
        events.append(QStringLiteral("window"));
        QCOMPARE(sender.ActiveID(), 3);
    };
    // A variable and not a fixed tree, because the handler on the ranked list stays in place for
    // the second half, where b is the sender.
    TSymptomTree* expectedSender = &a.Tree;
    ranking->OnRelevanceChange = [&](TSymptomTree& sender) {
        events.append(QStringLiteral("ranking"));
        QCOMPARE(&sender, expectedSender);
    };

    showControl(a.Tree);
    a.Tree.PreparePopup(centerOf(a.Tree, a.Node(3)));
    // The starting state, so that the checks after the trigger prove a change: symptom 3 has no
    // mark in either tree and 0 in the database.
    QCOMPARE(a.Tree.ActiveID(), 3);
    QCOMPARE(Yeno::OverlayIndex(a.Node(3)), -1);
    QCOMPARE(Yeno::OverlayIndex(b.Node(3)), -1);
    QCOMPARE(p.StoredBedeutung(3), 0);
    QVERIFY(a.Tree.itmSehrWichtig()->isEnabled());
    a.Tree.itmSehrWichtig()->trigger();

    // The shared entry, this tree, the other trees (without reloading) and the database.
    QCOMPARE(TCatalog::Entry(symptoms.Node(3))->Bedeutung, 1);
    QCOMPARE(TCatalog::Entry(b.Node(3))->Bedeutung, 1);
    QCOMPARE(Yeno::OverlayIndex(a.Node(3)), 1);
    QCOMPARE(Yeno::OverlayIndex(b.Node(3)), 1);
    // The chosen mark of the catalog dialog stays: 2 × 1.
    QCOMPARE(Yeno::OverlayIndex(symptoms.Node(3)), 2);
    // A tree without a handler keeps its overlay until it is reloaded.
    QCOMPARE(Yeno::OverlayIndex(deaf.Node(3)), -1);
    // One row changes and no other: symptom 6 started at 0 as well and must still be there.
    QCOMPARE(p.StoredBedeutung(3), 1);
    QCOMPARE(p.StoredBedeutung(6), 0);
    // Every other symptom tree with a handler and every ranked list; not the sender.
    QVERIFY(!events.contains(QStringLiteral("a")));
    QCOMPARE(events.count(QStringLiteral("b")), 1);
    QCOMPARE(events.count(QStringLiteral("master")), 1);
    QCOMPARE(events.count(QStringLiteral("window")), 1);
    QCOMPARE(events.count(QStringLiteral("ranking")), 1);
    // Four events: b, master, window and ranking. deaf and plainList have no handler and add
    // nothing, and the sender a is missing from the list.
    QCOMPARE(events.size(), 4);
    // The next popup shows the new significance.
    a.Tree.PreparePopup(centerOf(a.Tree, a.Node(3)));
    QVERIFY(a.Tree.itmSehrWichtig()->isChecked());
    QVERIFY(!a.Tree.itmWichtig()->isChecked());
    // And a reload reads it from the database.
    Catalog<TSymptomTree> reloaded(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    // A second catalog reads the rows anew and has entries of its own, so this 1 can only come
    // from the database.
    QCOMPARE(TCatalog::Entry(reloaded.Node(3))->Bedeutung, 1);
    QCOMPARE(Yeno::OverlayIndex(reloaded.Node(3)), 1);

    // Back to "wichtig" from the other tree.
    events.clear();
    // The roles are swapped: b now sends and merely records, while a updates its overlay. The
    // handlers of the master tree, the window and the ranked list stay as they were.
    b.Tree.OnSetRelevance = [&](TSymptomTree&) { events.append(QStringLiteral("b")); };
    a.Tree.OnSetRelevance = [&](TSymptomTree& sender) {
        events.append(QStringLiteral("a"));
        QVERIFY(a.Tree.ApplyRelevance(sender.ActiveID()));
    };
    expectedSender = &b.Tree;
    showControl(b.Tree);
    b.Tree.PreparePopup(centerOf(b.Tree, b.Node(3)));
    b.Tree.itmWichtig()->trigger();
    QCOMPARE(p.StoredBedeutung(3), 0);
    QCOMPARE(Yeno::OverlayIndex(a.Node(3)), -1);
    QCOMPARE(Yeno::OverlayIndex(b.Node(3)), -1);
    // The chosen mark survives the way back as well: the master overlay goes from 2 to 0, while
    // the copies go from 1 to -1.
    QCOMPARE(Yeno::OverlayIndex(symptoms.Node(3)), 0);
    QVERIFY(!events.contains(QStringLiteral("b")));
    QVERIFY(events.contains(QStringLiteral("a")));
    QCOMPARE(events.count(QStringLiteral("ranking")), 1);

    // The arguments are the present overlay and the new Bedeutung. An even overlay means chosen
    // and gives 2 × Bedeutung, so 0 or 2; any other gives 1 for Bedeutung 1 and -1 for 0. The four
    // calls cover both directions of both kinds.
    QCOMPARE(TSymptomTree::RelevanceOverlay(-1, 1), 1);
    QCOMPARE(TSymptomTree::RelevanceOverlay(1, 0), -1);
    QCOMPARE(TSymptomTree::RelevanceOverlay(0, 1), 2);
    QCOMPARE(TSymptomTree::RelevanceOverlay(2, 0), 0);
}

// Stores to a closed connection and expects one message, no notification and no change in memory.
// The database is written before the shared entry changes, so a failed write leaves nothing to
// undo.
void TstTCMControls::relevanceWithoutDatabaseReportsAndKeepsGoing()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    LoadedSymptomTree a(symptoms, p);
    int notified = 0;
    symptoms.Master.OnSetRelevance = [&](TSymptomTree&) { ++notified; };
    QStringList errors;
    Yeno::SetErrorBox([&](const QString& message) { errors.append(message); });
    showControl(a.Tree);
    a.Tree.PreparePopup(centerOf(a.Tree, a.Node(6)));
    // Both values are taken before the connection closes, to compare with after the failed action.
    const int overlay = Yeno::OverlayIndex(a.Node(6));
    const int bedeutung = TCatalog::Entry(a.Node(6))->Bedeutung;
    p.Module->ADOCYenoDaten().Close();
    // The user action ends in the error box; the program goes on.
    a.Tree.itmSehrWichtig()->trigger();
    Yeno::SetErrorBox(nullptr);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(notified, 0);
    // Nothing was stored, so nothing changed in memory either: the shared value and the mark.
    QCOMPARE(TCatalog::Entry(a.Node(6))->Bedeutung, bedeutung);
    QCOMPARE(Yeno::OverlayIndex(a.Node(6)), overlay);
    // Nothing is active: nothing happens.
    a.Tree.PreparePopup(emptySpace(a.Tree));
    // The connection is still closed, so an attempt to store would fail. Returning quietly shows
    // that SetRelevance stops before it reaches the database when no symptom is active.
    a.Tree.SetRelevance(1);
    QCOMPARE(notified, 0);
}

// Another workstation made the symptom "sehr wichtig" after this program read it: "wichtig"
// chosen here does not overwrite it; the trees show the stored value, chosen again it counts.
void TstTCMControls::relevanceChangedElsewhereIsRefused()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    LoadedSymptomTree a(symptoms, p);
    int notified = 0;
    symptoms.Master.OnSetRelevance = [&](TSymptomTree& sender) {
        ++notified;
        QVERIFY(symptoms.Master.ApplyRelevance(sender.ActiveID()));
    };
    QStringList errors;
    Yeno::SetErrorBox([&](const QString& message) { errors.append(message); });
    showControl(a.Tree);
    a.Tree.PreparePopup(centerOf(a.Tree, a.Node(6)));
    QCOMPARE(TCatalog::Entry(a.Node(6))->Bedeutung, 0);
    // Plays the other workstation: the row becomes 1 behind the program's back while the entry in
    // memory still says 0.
    Practice::Run(p.PracticeDB(),
                  QStringLiteral("UPDATE Symptomgliederung SET Bedeutung = 1 WHERE SymptomgliederungsID = 6"),
                  {});
    // Memory says 0, the row says 1 and the user picks 0. The change is refused with one message,
    // and the entry and the marks take over the stored 1. RunUserAction is what brings the error
    // to the error box, since SetRelevance is called here without the menu.
    Yeno::RunUserAction([&] { a.Tree.SetRelevance(0); });
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(QStringLiteral("an einem anderen Arbeitsplatz geändert")));
    QCOMPARE(p.StoredBedeutung(6), 1);
    QCOMPARE(TCatalog::Entry(a.Node(6))->Bedeutung, 1);
    QCOMPARE(Yeno::OverlayIndex(a.Node(6)), 1);
    QCOMPARE(Yeno::OverlayIndex(symptoms.Node(6)), 1);
    // The refusal is passed on to the other trees too, because the value they show has changed. A
    // failed write, as in the test before, notifies nobody.
    QCOMPARE(notified, 1);

    // Now memory and row agree on 1, so the same choice goes through: the row becomes 0, the mark
    // disappears and the number of errors stays at one.
    Yeno::RunUserAction([&] { a.Tree.SetRelevance(0); });
    Yeno::SetErrorBox(nullptr);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(p.StoredBedeutung(6), 0);
    QCOMPARE(Yeno::OverlayIndex(a.Node(6)), -1);
}

void TstTCMControls::loadTreeSkipsMissingAndRefusedIDs()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    // A symptom list that names an ID the catalog lacks (99), in the second column.
    auto query = p.Query(QStringLiteral("SELECT 'x' AS Name, 6 AS SymptomID UNION ALL SELECT 'y', 99 "
                                        "UNION ALL SELECT 'z', 3"));
    TSymptomTree tree;
    tree.SetIndexBase(14);
    TTreeIndex idx(&tree);
    // Something from before goes.
    new QTreeWidgetItem(&tree, QStringList{QStringLiteral("alt")});
    QList<int> asked;
    // Called once for each row of the query, with canLoad already true; the handler sets it to
    // false to refuse an ID.
    tree.OnLoadNode = [&](QObject* sender, int id, bool& canLoad) {
        QCOMPARE(sender, &tree);
        asked.append(id);
        QVERIFY(canLoad);
    };
    tree.LoadTree(&idx, &symptoms.Cat, QStringLiteral("SymptomID"), query.get());
    // The order is that of the query. 99 is among them, so the handler is asked before the catalog
    // turns out to lack the ID.
    QCOMPARE(asked, (QList<int>{6, 99, 3}));
    QVERIFY(!idx.GetTreeNode(99));
    QVERIFY(idx.GetTreeNode(3));
    QVERIFY(idx.GetTreeNode(6));
    // With their headings, sorted and fully expanded: 2 copies of items, 3 headings.
    QCOMPARE(idx.Count(), 5);
    QCOMPARE(childCaptions(tree.invisibleRootItem()),
             (QStringList{QStringLiteral("Atmung"), QStringLiteral("Kopf")}));
    QVERIFY(idx.GetTreeNode(2)->isExpanded());
    // Base 14 + 1 for a symptom, and the base itself for a heading. The selected image equals the
    // normal one, so selecting a row does not change its picture.
    QCOMPARE(Yeno::ImageIndex(idx.GetTreeNode(3)), 15);
    QCOMPARE(Yeno::SelectedIndex(idx.GetTreeNode(3)), 15);
    QCOMPARE(Yeno::ImageIndex(idx.GetTreeNode(2)), 14);
    QCOMPARE(Yeno::OverlayIndex(idx.GetTreeNode(6)), -1);
    // Compares pointers: the copy and the master node share one entry. That is why a new
    // significance reaches the entry behind every copy at once and just the overlays need
    // updating.
    QCOMPARE(TCatalog::Entry(idx.GetTreeNode(3)), TCatalog::Entry(symptoms.Node(3)));
    QVERIFY(!query->Active());

    // The filter refuses 3; the first column when no name is given; no index of its own.
    tree.OnLoadNode = [](QObject*, int id, bool& canLoad) { canLoad = id != 3; };
    auto ids =
        p.Query(QStringLiteral("SELECT SymptomgliederungsID FROM Symptomgliederung WHERE Symptom <> 0"));
    // The query gives 3, 4 and 6. With 3 refused, heading 2 has nothing below it and is not
    // created, so "Atmung" is left with "Atemnot" alone.
    tree.LoadTree(nullptr, &symptoms.Cat, QString(), ids.get());
    QCOMPARE(childCaptions(tree.invisibleRootItem()),
             (QStringList{QStringLiteral("Atmung"), QStringLiteral("Kopf")}));
    QCOMPARE(childCaptions(tree.topLevelItem(0)), (QStringList{QStringLiteral("Atemnot")}));
    QCOMPARE(Yeno::OverlayIndex(tree.topLevelItem(0)->child(0)), 1);

    // Without a catalog or a query nothing changes.
    tree.LoadTree(&idx, nullptr, QString(), ids.get());
    // Both calls return without clearing, so the two headings of the previous load are still
    // there.
    tree.LoadTree(&idx, &symptoms.Cat, QString(), nullptr);
    QCOMPARE(tree.topLevelItemCount(), 2);
    tree.ClearTree();
    QCOMPARE(tree.topLevelItemCount(), 0);
    // Guards against a load or a clearing that switches repainting off and leaves it off, after
    // which the tree would look frozen.
    QVERIFY(tree.updatesEnabled());
}

void TstTCMControls::pointsByReihenfolgeThenCaption()
{
    Practice p;
    // The values are chosen so that the two orders differ. By Reihenfolge, "a" and "B2" share 1
    // and "b" has 2, giving a, B2, b; by caption alone it is a, b, B2.
    p.AddPoint(1, 0, false, 0, QStringLiteral("Lunge"));
    p.AddPoint(2, 1, true, 2, QStringLiteral("b"));
    p.AddPoint(3, 1, true, 1, QStringLiteral("B2"));
    p.AddPoint(4, 1, true, 1, QStringLiteral("a"));
    // The master tree of the point catalog sorts with the control's order after loading.
    Catalog<TAkupunkturTree> points(TCatalogState::csAkupunkturpunkte, p.PracticeDB(), p.LanguageDB(), 9);
    QCOMPARE(childCaptions(points.Node(1)),
             (QStringList{QStringLiteral("a"), QStringLiteral("B2"), QStringLiteral("b")}));
    // A plain tree sorts by caption alone.
    Catalog<TAVLTreeView> byCaption(TCatalogState::csAkupunkturpunkte, p.PracticeDB(), p.LanguageDB(), 9);
    QCOMPARE(childCaptions(byCaption.Node(1)),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B2")}));

    // A loaded point tree too.
    TAkupunkturTree tree;
    tree.SetIndexBase(9);
    TTreeIndex idx(&tree);
    auto query =
        p.Query(QStringLiteral("SELECT PunktID FROM Akupunkturpunkte WHERE Punkt <> 0 ORDER BY PunktID"));
    tree.LoadTree(&idx, &points.Cat, QStringLiteral("PunktID"), query.get());
    QCOMPARE(childCaptions(tree.topLevelItem(0)),
             (QStringList{QStringLiteral("a"), QStringLiteral("B2"), QStringLiteral("b")}));
    // Base 9 + 1, the image of a point as opposed to that of a heading.
    QCOMPARE(Yeno::ImageIndex(idx.GetTreeNode(4)), 10);

    // The order as a comparison for any catalog.
    TCatalog other;
    other.SetCompare(&TAkupunkturTree::PointLessThan);
    // Points 4 and 3 share Reihenfolge 1, so the caption decides and "a" precedes "B2" regardless
    // of case. In the next line point 2 has Reihenfolge 2 and comes after point 3, although "b"
    // would sort before "B2".
    QVERIFY(TAkupunkturTree::PointLessThan(idx.GetTreeNode(4), idx.GetTreeNode(3)));
    QVERIFY(!TAkupunkturTree::PointLessThan(idx.GetTreeNode(2), idx.GetTreeNode(3)));
}

// Triggers each menu entry that opens a window and checks which window got the message, under
// which key and with what payload. The log grows through the whole test, so the index of an entry
// depends on the order of the triggers.
void TstTCMControls::payloadsReachTheRegisteredWindows()
{
    Practice p;
    addSymptoms(p);
    p.AddTerm(1, 0, false, QStringLiteral("Herz"));
    p.AddTerm(2, 1, true, QStringLiteral("Herz-Qi-Mangel"));
    p.AddPoint(1, 0, false, 0, QStringLiteral("Lunge"));
    p.AddPoint(2, 1, true, 1, QStringLiteral("Lu 1"));
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    Catalog<TTCMTree> terms(TCatalogState::csTCMDiagnosen, p.PracticeDB(), p.LanguageDB(), 3);
    Catalog<TAkupunkturTree> points(TCatalogState::csAkupunkturpunkte, p.PracticeDB(), p.LanguageDB(), 9);
    registerFakeWindows();
    // A reference to the shared log, so entries added by later triggers show up in it.
    auto& log = TFakeReferenceWindow::Log;

    TTCMTree& tcm = terms.Master;
    tcm.expandAll();
    showControl(tcm);
    tcm.PreparePopup(centerOf(tcm, terms.Node(2)));
    tcm.itmPunktrecherche()->trigger();
    tcm.itmAkupunkturtafeln()->trigger();
    tcm.itmTCMInformationen()->trigger();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0].DockingKey, mkPointResearch);
    QCOMPARE(log[0].WParam, FormCommand(mkPointResearch, fcShowRecord));
    QCOMPARE(log[0].ID, 2);
    QCOMPARE(log[0].Context, QStringLiteral("Herz-Qi-Mangel"));
    QCOMPARE(log[1].WParam, FormCommand(mkCharts, fcShowRecord));
    QCOMPARE(log[1].ID, 2);
    QCOMPARE(log[1].Tafel, int(atTCMPunkte));
    QCOMPARE(log[2].DockingKey, mkInformation);
    QCOMPARE(log[2].WParam, FormCommand(mkInformation, fcShowRecord));
    // 0 and not the initial -1, so the payload was really read and it asks for no particular
    // index.
    QCOMPARE(log[2].IndexCount, 0);
    QVERIFY(log[2].Indexes.isEmpty());
    // Each entry opened a window of its own and showed it.
    QCOMPARE(TFakeReferenceWindow::Windows.size(), 3);
    for (const auto& window : std::as_const(TFakeReferenceWindow::Windows))
        QVERIFY(window && window->isVisible());

    TSymptomTree& symptomTree = symptoms.Master;
    symptomTree.expandAll();
    showControl(symptomTree);
    symptomTree.PreparePopup(centerOf(symptomTree, symptoms.Node(3)));
    symptomTree.itmTCMDiagnostik()->trigger();
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[3].WParam, FormCommand(mkDiagnostics, fcShowRecord));
    // The master tree's node itself is passed, not its ID. A receiver must not keep the pointer
    // beyond the call, as the tree may delete the node.
    QCOMPARE(log[3].TreeNode, symptoms.Node(3));
    QCOMPARE(log[3].Context, QStringLiteral("Atmung\\Husten\\trockener Husten"));

    TAkupunkturTree& pointTree = points.Master;
    pointTree.expandAll();
    showControl(pointTree);
    pointTree.PreparePopup(centerOf(pointTree, points.Node(2)));
    pointTree.itmAkupunkturtafeln()->trigger();
    pointTree.itmPunktinformationen()->trigger();
    QCOMPARE(log.size(), 6);
    QCOMPARE(log[4].WParam, FormCommand(mkCharts, fcShowRecord));
    QCOMPARE(log[4].Tafel, int(atAkupunkturpunkt));
    QCOMPARE(log[4].ID, 2);
    QCOMPARE(log[4].Context, QStringLiteral("Lu 1"));
    // The point information window takes mkInformation too, but is registered apart.
    QCOMPARE(log[5].DockingKey, Yeno::FormRegistry::dkPointInformation);
    // Same message key as log[2] but a different docking key. WParam alone would not tell the two
    // information windows apart, hence the check of DockingKey as well.
    QCOMPARE(log[5].WParam, FormCommand(mkInformation, fcShowRecord));
    QCOMPARE(log[5].ID, 2);
    QCOMPARE(log[5].IndexCount, 0);

    // Without a registered window nothing opens.
    QVERIFY(Yeno::FormRegistry::DockingWindows().IsRegistered(mkDiagnostics));
    QVERIFY(!Yeno::FormRegistry::DockingWindows().IsRegistered(mkOutline));
    // Opening a key without a registered factory returns null, so callers have to test the result.
    QCOMPARE(Yeno::FormRegistry::OpenDocking(mkOutline, nullptr), nullptr);
    QCOMPARE(Yeno::FormRegistry::MessageKeyOf(Yeno::FormRegistry::dkPointInformation), mkInformation);
}

void TstTCMControls::contextMenuEventShowsThePreparedMenu()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    registerFakeWindows();
    LoadedSymptomTree loaded(symptoms, p);
    TSymptomTree& tree = loaded.Tree;
    showControl(tree);
    // Recorded at the moment the menu would appear, which proves that the states are ready before
    // it is shown and not corrected afterwards.
    QList<bool> statesAtShow;
    QPoint shownAt;
    TAVLTreeView::PopupInterceptor = [&](QMenu& menu, const QPoint& globalPos) {
        statesAtShow = enabledStates(&menu);
        shownAt = globalPos;
    };
    const QPoint pos = centerOf(tree, loaded.Node(4));
    // The event goes to the viewport, as a real right click would, with the position in viewport
    // and in screen coordinates. sendEvent returns after the handling is complete, so the results
    // can be read at once.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(tree.viewport(), &event);
    QCOMPARE(tree.ActiveID(), 4);
    QCOMPARE(statesAtShow, (QList<bool>{true, true, true}));
    QCOMPARE(shownAt, tree.viewport()->mapToGlobal(pos));

    TTCMList list;
    auto* item = new QTreeWidgetItem(&list, QStringList{QStringLiteral("Qi-Stagnation")});
    CatalogEntry entry;
    entry.ID = 5;
    Yeno::SetNodeData(item, &entry);
    showControl(list);
    // The list has an interceptor of its own; the one set for the trees above does not catch its
    // menu.
    TAVLListView::PopupInterceptor = [&](QMenu& menu, const QPoint&) { statesAtShow = enabledStates(&menu); };
    const QPoint at = centerOf(list, item);
    QContextMenuEvent listEvent(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &listEvent);
    QCOMPARE(list.ActiveID(), 5);
    QCOMPARE(statesAtShow, (QList<bool>{true, true, true}));
}

void TstTCMControls::helpCursorOverItems()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    LoadedSymptomTree loaded(symptoms, p);
    TSymptomTree& tree = loaded.Tree;
    showControl(tree);
    // Sends a move with no button pressed straight to the viewport, so the test does not depend on
    // where the real mouse pointer is.
    auto moveTo = [&](QWidget* viewport, const QPoint& pos) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    moveTo(tree.viewport(), centerOf(tree, loaded.Node(3)));
    // Qt sets this attribute when a widget gets a cursor of its own and clears it when that is
    // taken back. It tells "own cursor" from "inherited cursor", which the shape alone does not.
    QVERIFY(tree.viewport()->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(tree.viewport()->cursor().shape(), Qt::BitmapCursor);
    moveTo(tree.viewport(), centerOf(tree, loaded.Node(2)));
    QVERIFY(!tree.viewport()->testAttribute(Qt::WA_SetCursor));
    // Returns to a symptom so that the help cursor is set again before empty space has to remove
    // it.
    moveTo(tree.viewport(), centerOf(tree, loaded.Node(6)));
    QCOMPARE(tree.viewport()->cursor().shape(), Qt::BitmapCursor);
    moveTo(tree.viewport(), emptySpace(tree));
    QVERIFY(!tree.viewport()->testAttribute(Qt::WA_SetCursor));

    // An item image without data is no entry.
    auto* bare = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("ohne Daten")});
    Yeno::SetImageIndex(bare, 15);
    // Called directly with a position. The row has the item image 15 but no entry, so the image
    // alone is not enough for the help cursor.
    tree.UpdateCursor(centerOf(tree, bare));
    QVERIFY(!tree.viewport()->testAttribute(Qt::WA_SetCursor));

    // The list: any item.
    TTCMList list;
    auto* item = new QTreeWidgetItem(&list, QStringList{QStringLiteral("Qi-Mangel")});
    showControl(list);
    moveTo(list.viewport(), centerOf(list, item));
    QCOMPARE(list.viewport()->cursor().shape(), Qt::BitmapCursor);
    moveTo(list.viewport(), emptySpace(list));
    QVERIFY(!list.viewport()->testAttribute(Qt::WA_SetCursor));
}

// The active node is remembered between popups while the tree may change. These steps cover a
// sort, which must keep it, and a delete and a clear, which must drop it so that no pointer to a
// freed node is used.
void TstTCMControls::deletedActiveNodeIsForgotten()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    LoadedSymptomTree loaded(symptoms, p);
    TSymptomTree& tree = loaded.Tree;
    showControl(tree);
    tree.PreparePopup(centerOf(tree, loaded.Node(3)));
    QCOMPARE(tree.ActiveNode(), loaded.Node(3));
    // Sorting moves nodes but keeps them.
    tree.SortTree();
    QCOMPARE(tree.ActiveNode(), loaded.Node(3));
    // Deleting the node's parent deletes it.
    loaded.Idx.Clear();
    // Removes "Atmung" and with it nodes 2, 3 and 4. The index was emptied just before, so it
    // holds no pointers to deleted nodes. "Kopf" becomes the first top-level row, which the next
    // popup uses.
    delete loaded.Tree.topLevelItem(0);
    QCOMPARE(tree.ActiveNode(), nullptr);
    QCOMPARE(tree.ActiveText(), QString());
    tree.PreparePopup(centerOf(tree, tree.topLevelItem(0)->child(0)));
    QVERIFY(tree.ActiveNode());
    // Clearing the whole tree must forget the active node just like deleting a single one; a new
    // node is made active first so that the check means something.
    tree.ClearTree();
    QCOMPARE(tree.ActiveNode(), nullptr);

    TTCMList list;
    auto* item = new QTreeWidgetItem(&list, QStringList{QStringLiteral("Qi-Mangel")});
    showControl(list);
    list.PreparePopup(centerOf(list, item));
    QCOMPARE(list.ActiveItem(), item);
    list.clear();
    QCOMPARE(list.ActiveItem(), nullptr);
}

void TstTCMControls::dragCarriesCaptionsAndIDs()
{
    Practice p;
    addSymptoms(p);
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, p.PracticeDB(), p.LanguageDB(), 14);
    LoadedSymptomTree loaded(symptoms, p);
    showControl(loaded.Tree);
    // The active node carries a mark in its data: it must not end up in the drag.
    loaded.Tree.PreparePopup(centerOf(loaded.Tree, loaded.Node(3)));
    // Qt prints this warning when it has to stream a data type it cannot save. From here on such a
    // warning fails the test, so a private mark in the item data cannot slip into the drag
    // unnoticed.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QVariant::save")));
    QAbstractItemModel* model = loaded.Tree.model();
    const QModelIndex atmung = model->index(0, 0);
    // "Atemnot" sorts before "Husten".
    const QModelIndex husten = model->index(1, 0, atmung);
    // Symptom 3, the only child of "Husten". The rows follow the sorted order, so changing a
    // caption in addSymptoms can shift these indexes.
    const QModelIndex trocken = model->index(0, 0, husten);
    // In display order, whatever the order of the request.
    std::unique_ptr<QMimeData> data(model->mimeData({trocken, husten}));
    QVERIFY(data);
    // The IDs are separated by line breaks, in the same order as the paths in the text. A heading
    // is carried too: 2 is "Husten". It comes first although the request named symptom 3 first.
    QCOMPARE(data->data(QLatin1String(Yeno::TCMPopup::kCatalogIDsMimeType)), QByteArray("2\n3"));
    QCOMPARE(data->text(), QStringLiteral("Atmung\\Husten\nAtmung\\Husten\\trockener Husten"));

    TTCMList list;
    CatalogEntry entry;
    entry.ID = 77;
    auto* item = new QTreeWidgetItem(&list, QStringList{QStringLiteral("Qi-Mangel")});
    Yeno::SetNodeData(item, &entry);
    // The caller owns the object that mimeData returns, hence the unique_ptr. A list gives the
    // caption alone as text, with no path.
    std::unique_ptr<QMimeData> listData(list.model()->mimeData({list.model()->index(0, 0)}));
    QCOMPARE(listData->data(QLatin1String(Yeno::TCMPopup::kCatalogIDsMimeType)), QByteArray("77"));
    QCOMPARE(listData->text(), QStringLiteral("Qi-Mangel"));
}

// zeta and Alpha change places, and so do y and X below zeta. Moving nodes must cost neither the
// expanded state nor the current and selected row.
void TstTCMControls::sortKeepsExpansionAndCurrent()
{
    TAVLTreeView tree;
    auto* z = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("zeta")});
    auto* a = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Alpha")});
    auto* zChild2 = new QTreeWidgetItem(z, QStringList{QStringLiteral("y")});
    auto* zChild1 = new QTreeWidgetItem(z, QStringList{QStringLiteral("X")});
    new QTreeWidgetItem(a, QStringList{QStringLiteral("a1")});
    // Only zeta is expanded. Alpha stays collapsed although it has a child, so a sort that simply
    // expanded everything would be noticed.
    z->setExpanded(true);
    tree.setCurrentItem(zChild2);
    tree.SortTree();
    QCOMPARE(tree.topLevelItem(0), a);
    QCOMPARE(z->child(0), zChild1);
    QVERIFY(z->isExpanded());
    QVERIFY(!a->isExpanded());
    QCOMPARE(tree.currentItem(), zChild2);
    QVERIFY(zChild2->isSelected());
    // Unsorted: the order stays.
    tree.SetSorted(false);
    new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Beta")});
    tree.SortTree();
    // A sort would have moved "Beta" between "Alpha" and "zeta". It stays third, where it was
    // added.
    QCOMPARE(tree.topLevelItem(2)->text(0), QStringLiteral("Beta"));
}

void TstTCMControls::screenshotOfTheShippedSymptomTree()
{
    // The symptom catalog as shipped, in a symptom tree with the program's view images.
    DataFolderFixture folder;
    // Copied before the module is created, so that the module opens the shipped data and works on
    // a copy instead of the built files.
    CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), folder.Daten());
    TDataModuleConfig config;
    config.ProgramFolder = folder.ProgramFolder();
    config.SettingsFile = folder.SettingsFile();
    config.ShowError = [](const QString& message) { qWarning("%s", qPrintable(message)); };
    TADODatenModule module(nullptr, config);
    QVERIFY(module.Connected());
    // Declared before the tree that uses its image list, so it is destroyed after that tree.
    TBilderModule images(nullptr, folder.SettingsFile());
    Catalog<TSymptomTree> symptoms(TCatalogState::csSymptome, module.ADOCYenoDaten().Database(),
                                   module.ADOCYenoLng().Database(), 14);
    QVERIFY(symptoms.Cat.TreeIndex()->Count() > 500);
    registerFakeWindows();

    TSymptomTree tree;
    tree.setObjectName(QStringLiteral("trvSymptome"));
    tree.SetIndexBase(14);
    Yeno::SetImageList(&tree, images.ViewImages());
    TTreeIndex idx(&tree);
    TDataSet query;
    query.SetDatabase(module.ADOCYenoDaten().Database());
    // The symptoms of two body systems and the western findings.
    query.SetSQL(QStringLiteral("SELECT SymptomgliederungsID FROM Symptomgliederung WHERE Symptom <> 0 AND "
                                "ParentID IN (1, 3) AND SymptomgliederungsID % 3 = 0"));
    tree.LoadTree(&idx, &symptoms.Cat, QStringLiteral("SymptomgliederungsID"), &query);
    QVERIFY(idx.Count() > 5);
    tree.resize(360, 430);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));

    // A very important symptom and the menu over it.
    QTreeWidgetItem* important = nullptr;
    // Walks the tree from the top and takes the first symptom marked as very important. Headings
    // are skipped by IsItemNode before their entry is looked at.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if (tree.IsItemNode(*it) && TCatalog::Entry(*it)->Bedeutung == 1) {
            important = *it;
            break;
        }
    QVERIFY(important);
    QCOMPARE(Yeno::OverlayIndex(important), 1);
    tree.setCurrentItem(important);
    const QPoint pos = centerOf(tree, important);
    QMenu* shown = nullptr;
    TAVLTreeView::PopupInterceptor = [&](QMenu& menu, const QPoint& globalPos) {
        // popup() returns at once and leaves the menu open, so the test can wait for it and take
        // its picture. exec() would wait for a user to choose.
        menu.popup(globalPos);
        shown = &menu;
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(tree.viewport(), &event);
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QCOMPARE(tree.ActiveID(), TCatalog::Entry(important)->ID);
    QCOMPARE(enabledStates(shown), (QList<bool>{true, true, true}));
    QVERIFY(tree.itmSehrWichtig()->isChecked());
    QVERIFY(!tree.itmWichtig()->isChecked());
    QVERIFY(tree.ActiveText().startsWith(symptoms.Cat.Text(TCatalog::Entry(important)->ParentID) +
                                         QLatin1Char('\\')));

    // Tree and menu side by side, the menu beside the row it was opened on.
    const QPixmap treePicture = tree.grab();
    const QPixmap menuPicture = shown->grab();
    // The menu is drawn at the height of the clicked row, so the sheet must reach from there to
    // the menu's end even if that is lower than the tree. The extra 8 pixels are the gap between
    // the pictures and the lower margin.
    QImage sheet(treePicture.width() + menuPicture.width() + 8,
                 qMax(treePicture.height(), pos.y() + menuPicture.height() + 8), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawPixmap(0, 0, treePicture);
    painter.drawPixmap(treePicture.width() + 8, tree.viewport()->mapTo(&tree, pos).y(), menuPicture);
    // The help cursor where the mouse was.
    painter.drawPixmap(tree.viewport()->mapTo(&tree, pos), Yeno::HelpCursor().pixmap());
    // And four times enlarged below the menu, on grey, to judge its drawing.
    const QPixmap cursorPicture = Yeno::HelpCursor().pixmap();
    // Placed in the lower right part of the sheet, 8 pixels above its edge. A cursor picture 32
    // pixels wide would take 128 here.
    const QRect inset(treePicture.width() + 8, sheet.height() - 4 * cursorPicture.height() - 8,
                      4 * cursorPicture.width(), 4 * cursorPicture.height());
    painter.fillRect(inset, QColor(0xa0, 0xa8, 0xb0));
    painter.drawPixmap(inset, cursorPicture);
    // The painter has to be finished before the image is saved, as it still works on the sheet
    // until then.
    painter.end();
    shown->hide();
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/symptom-tree-menu.png");
    // The picture is meant to be looked at. The test checks that it could be written next to the
    // program, not what it shows.
    QVERIFY(sheet.save(file));
}

// Creates the QApplication that the widgets need and runs the test slots. The include that follows
// brings in the generated code for the Q_OBJECT classes, which are defined in a source file and
// not in a header.
QTEST_MAIN(TstTCMControls)
#include "tst_tcmcontrols.moc"
