// The catalog dialog: composing a selection, handing it back to the caller's tree, and
// the reports of the three catalogs to the main window.

#include "catalogfixture.h"
#include "data/adodatenmodule.h"
#include "output/messagedialog.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "tcm/avltreeview.h"
#include "tcm/katalog.h"
#include "tcm/nodeimages.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolTip>
#include <QWindow>

namespace {

// Kopf (1): Kopfschmerz (11), Schwindel (12, very important); Bauch (2): Übelkeit (21), Völlegefühl (22).
void addSymptoms(CatalogDatabase& db)
{
    // The arguments run ID, parent ID, selectable or not, significance, text. Parent 0 makes a top
    // heading, and the headings are not selectable. The IDs matter to the tests below, which look
    // the entries up by number.
    db.AddSymptom(1, 0, false, 0, QStringLiteral("Kopf"));
    db.AddSymptom(11, 1, true, 0, QStringLiteral("Kopfschmerz"));
    db.AddSymptom(12, 1, true, 1, QStringLiteral("Schwindel"));
    db.AddSymptom(2, 0, false, 0, QStringLiteral("Bauch"));
    db.AddSymptom(21, 2, true, 0, QStringLiteral("Übelkeit"));
    db.AddSymptom(22, 2, true, 0, QStringLiteral("Völlegefühl"));
}

// Loads one catalog of the dialog from the database of a fixture.
void load(TfmKatalog& katalog, TCatalogState state, CatalogDatabase& db)
{
    // The structure of the tree is read from the practice database and its texts from the language
    // database, so both connections have to be set before LoadTree. WaitFor then holds the test
    // until the tree is complete, because the callers read it straight afterwards.
    TCatalog* catalog = katalog.GetKatalog(state);
    catalog->DataSet()->SetDatabase(db.Practice());
    catalog->Details()->SetDatabase(db.Language());
    catalog->LoadTree();
    catalog->WaitFor();
}

// Lists the tree from top to bottom, an item under a heading indented by two blanks, so that one
// string list shows order and nesting together. The indent only tells top items from the rest: a
// third level would look like the second. The const_cast is there because the iterator takes a
// non-const tree; nothing is changed.
QStringList captions(const QTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        out << QString((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0);
    return out;
}

// Receives what the catalogs report to the main window.
class TMainWindowStandIn : public QObject, public TMessageReceiver {
public:
    // Keeps the WParam and LParam of each WM_APPNOTIFY and drops other messages without a further
    // handler.
    void WndProc(TMessage& message) override
    {
        if (message.Msg == WM_APPNOTIFY)
            Reports.append({int(message.WParam), int(message.LParam)});
    }
    // In the order of arrival, which the test compares along with the values.
    QList<QPair<int, int>> Reports;
};

} // namespace

// Each test gets a fresh database, dialog and caller tree from init. The dialog is modal, so a
// test sets TYenoForm::ModalInterceptor before ShowModal: the lambda plays the user while the
// dialog is up and ends it with a click on OK or Cancel, whose result ShowModal returns. A failing
// QVERIFY or QCOMPARE inside such a lambda returns from the lambda only, not from the test
// function.
class TstKatalog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The database has to be filled before the dialog loads from it, and the caller's tree has
        // to exist before the index that is built on it.
        FDb = std::make_unique<CatalogDatabase>(TCatalogState::csSymptome);
        addSymptoms(*FDb);
        FKatalog.reset(CreateForm<TfmKatalog>(nullptr));
        load(*FKatalog, TCatalogState::csSymptome, *FDb);
        FCaller = std::make_unique<TSymptomTree>();
        FCallerIdx = std::make_unique<TTreeIndex>(FCaller.get());
        FCaller->SetIndexBase(14);
    }

    void cleanup()
    {
        // The interceptor is shared by all forms, and its lambda holds references to locals of the
        // finished test, so it is taken out first. Then each object goes before the one it depends
        // on: the index before its tree, the dialog before the database its catalog reads.
        TYenoForm::ModalInterceptor = nullptr;
        FCallerIdx.reset();
        FCaller.reset();
        FKatalog.reset();
        FDb.reset();
    }

    void showingMarksOnlyTheCallersItems()
    {
        // Two showings of one dialog: the first leaves a chosen mark on Übelkeit, the second has
        // to show only what the caller's tree holds. The dialog lives on between showings, so old
        // marks could otherwise carry over.
        TAVLTreeView* overview = FKatalog->OverviewTree(TCatalogState::csSymptome);
        // A first showing in which Übelkeit was chosen and then cancelled.
        TYenoForm::ModalInterceptor = [&](TYenoForm&) {
            overview->setCurrentItem(masterNode(21));
            FKatalog->Selector()->BtnClick(TSelectionBtn::nbInclude);
            QVERIFY(chosen(masterNode(21)));
            QTest::mouseClick(FKatalog->CancelButton(), Qt::LeftButton);
        };
        QCOMPARE(FKatalog->ShowModal(TCatalogState::csSymptome, FCallerIdx.get()), int(mrCancel));
        // Clearing is left to the caller and comes after ShowModal, on Cancel as well. Here it has
        // to take the mark off item 21 before the next showing.
        FKatalog->ClearSelection(TCatalogState::csSymptome);

        callerHolds({11, 12});
        TYenoForm::ModalInterceptor = [&](TYenoForm&) {
            QVERIFY(FKatalog->SelectionTree(TCatalogState::csSymptome)->isVisible());
            // ShowModal was asked for the symptoms, so the tree of another catalog must not be on
            // view.
            QVERIFY(!FKatalog->OverviewTree(TCatalogState::csTCMDiagnosen)->isVisible());
            // The caller holds only the two items by ID, yet the heading Kopf has to appear above
            // them.
            QCOMPARE(captions(FKatalog->SelectionTree(TCatalogState::csSymptome)),
                     (QStringList{"Kopf", "  Kopfschmerz", "  Schwindel"}));
            QVERIFY(chosen(masterNode(11)));
            QVERIFY(chosen(masterNode(12)));
            QVERIFY(!chosen(masterNode(21)));
            QVERIFY(!chosen(masterNode(22)));
            // The significance stays visible beside the chosen mark.
            QCOMPARE(Yeno::OverlayIndex(masterNode(12)), 2);
            // Völlegefühl has significance 0 and is not chosen: 2 * 0 - 1 = -1. Schwindel above
            // has significance 1 and is chosen: 2 * 1 = 2.
            QCOMPARE(Yeno::OverlayIndex(masterNode(22)), -1);
            QTest::mouseClick(FKatalog->CancelButton(), Qt::LeftButton);
        };
        QCOMPARE(FKatalog->ShowModal(TCatalogState::csSymptome, FCallerIdx.get()), int(mrCancel));
    }

    void okHandsTheSelectionBack()
    {
        callerHolds({11});
        TYenoForm::ModalInterceptor = [&](TYenoForm&) {
            // Including the heading takes its items along, each marked chosen.
            FKatalog->OverviewTree(TCatalogState::csSymptome)->setCurrentItem(masterNode(2));
            // Button clicks act on the current item of the tree, so the item is set first. Heading
            // 2 is not selectable itself, but its items 21 and 22 are.
            FKatalog->Selector()->BtnClick(TSelectionBtn::nbInclude);
            QVERIFY(chosen(masterNode(21)));
            QVERIFY(chosen(masterNode(22)));
            QTest::mouseClick(FKatalog->OkButton(), Qt::LeftButton);
        };
        QCOMPARE(FKatalog->ShowModal(TCatalogState::csSymptome, FCallerIdx.get()), int(mrOk));
        // ShowModal only reports mrOk; the test then does the caller's part and rebuilds its tree
        // from the selection. This has to come before ClearSelection, which empties the very index
        // that is read here.
        FKatalog->BuildTreeFromSelection(TCatalogState::csSymptome, FCallerIdx.get(),
                                         FKatalog->GetSelection(TCatalogState::csSymptome));
        // Kopf was in the caller's tree first and Bauch joined it later. Sorting puts them in the
        // alphabetical order expected below.
        FCaller->SortTree();
        QCOMPARE(captions(FCaller.get()),
                 (QStringList{"Bauch", "  Übelkeit", "  Völlegefühl", "Kopf", "  Kopfschmerz"}));
        FKatalog->ClearSelection(TCatalogState::csSymptome);
        // The visible tree and the ID index over it have to be emptied together; an index left
        // filled would still answer for items that are gone.
        QCOMPARE(FKatalog->SelectionTree(TCatalogState::csSymptome)->topLevelItemCount(), 0);
        QCOMPARE(FKatalog->GetSelection(TCatalogState::csSymptome)->Count(), 0);
    }

    void cancelLeavesTheCallerAlone()
    {
        callerHolds({11, 21});
        // Taken as strings before the dialog opens, so the comparison at the end does not depend
        // on the tree items themselves.
        const QStringList before = captions(FCaller.get());
        TYenoForm::ModalInterceptor = [&](TYenoForm&) {
            TAVLTreeView* selection = FKatalog->SelectionTree(TCatalogState::csSymptome);
            // Empties the dialog's selection while the caller's tree holds the same two symptoms.
            // The selection consists of copies, so after Cancel the caller still has both.
            FKatalog->Selector()->BtnClick(TSelectionBtn::nbExcludeAll);
            QCOMPARE(selection->topLevelItemCount(), 0);
            QTest::mouseClick(FKatalog->CancelButton(), Qt::LeftButton);
        };
        QCOMPARE(FKatalog->ShowModal(TCatalogState::csSymptome, FCallerIdx.get()), int(mrCancel));
        FKatalog->ClearSelection(TCatalogState::csSymptome);
        QCOMPARE(captions(FCaller.get()), before);
    }

    void excludingTheLastItemTakesTheHeading()
    {
        callerHolds({11, 21});
        TYenoForm::ModalInterceptor = [&](TYenoForm&) {
            TAVLTreeView* selection = FKatalog->SelectionTree(TCatalogState::csSymptome);
            // The selection tree has items of its own. The node therefore comes from the
            // selection's index; masterNode(21) would give the item of the overview, which is in
            // another tree.
            selection->setCurrentItem(FKatalog->GetSelection(TCatalogState::csSymptome)->GetTreeNode(21));
            FKatalog->Selector()->BtnClick(TSelectionBtn::nbExclude);
            // Item 21 was the only one under Bauch, so the heading goes with it. Kopf keeps item
            // 11 and stays.
            QCOMPARE(captions(selection), (QStringList{"Kopf", "  Kopfschmerz"}));
            QTest::mouseClick(FKatalog->OkButton(), Qt::LeftButton);
        };
        QCOMPARE(FKatalog->ShowModal(TCatalogState::csSymptome, FCallerIdx.get()), int(mrOk));
    }

    void enterTogglesAnOverviewItem()
    {
        // The caller's tree is left empty here, so the selection starts empty and holds only what
        // the keys put there.
        TYenoForm::ModalInterceptor = [&](TYenoForm&) {
            TAVLTreeView* overview = FKatalog->OverviewTree(TCatalogState::csSymptome);
            TAVLTreeView* selection = FKatalog->SelectionTree(TCatalogState::csSymptome);
            overview->setCurrentItem(masterNode(12));
            QTest::keyClick(overview, Qt::Key_Return);
            QCOMPARE(captions(selection), (QStringList{"Kopf", "  Schwindel"}));
            // Space acts on the same item that Return has just chosen and takes it out again,
            // together with the heading Kopf, which has nothing left under it. Item 12 has to lose
            // its mark in the overview too.
            QTest::keyClick(overview, Qt::Key_Space);
            QCOMPARE(selection->topLevelItemCount(), 0);
            QVERIFY(!chosen(masterNode(12)));
            // Headings are not chosen by key.
            overview->setCurrentItem(masterNode(1));
            // This differs from the include button, which accepts a heading and takes its items
            // along.
            QTest::keyClick(overview, Qt::Key_Return);
            QCOMPARE(selection->topLevelItemCount(), 0);
            QTest::mouseClick(FKatalog->CancelButton(), Qt::LeftButton);
        };
        FKatalog->ShowModal(TCatalogState::csSymptome, FCallerIdx.get());
    }

    void catalogsReportToTheMainWindow()
    {
        TMainWindowStandIn main;
        QObject* previous = Yeno::MainWindow();
        Yeno::SetMainWindow(&main);
        CatalogDatabase tcm(TCatalogState::csTCMDiagnosen);
        CatalogDatabase points(TCatalogState::csAkupunkturpunkte);
        load(*FKatalog, TCatalogState::csTCMDiagnosen, tcm);
        load(*FKatalog, TCatalogState::csAkupunkturpunkte, points);
        load(*FKatalog, TCatalogState::csSymptome, *FDb);
        Yeno::SetMainWindow(previous);
        QCOMPARE(main.Reports, (QList<QPair<int, int>>{{3, 0}, {3, 2}, {3, 1}}));
    }

    // As in the program: the module's connections, all three catalogs loading at once, and a
    // significance changed in another window while the dialog shows.
    void loadsThroughTheModuleAndFollowsSignificanceChanges()
    {
        DataFolderFixture folder;
        // The test changes a stored significance further down, so it works on a copy and leaves
        // the built data as it was.
        CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), folder.Daten());
        TDataModuleConfig config;
        config.ProgramFolder = folder.ProgramFolder();
        config.SettingsFile = folder.SettingsFile();
        // A database error goes to the test log as a warning.
        config.ShowError = [](const QString& message) { qWarning("%s", qPrintable(message)); };
        TADODatenModule module(nullptr, config);
        QVERIFY(module.Connected());
        // Declared after the module and the folder, so the dialog is destroyed first, then the
        // module whose connections it uses, and the copied files last.
        std::unique_ptr<TfmKatalog> katalog(CreateForm<TfmKatalog>(&module));
        // Starts all three catalogs. The test does not call WaitFor, so the index must be complete
        // when it is asked for its count just below.
        katalog->StartLoading();
        for (TCatalogState state :
             {TCatalogState::csTCMDiagnosen, TCatalogState::csSymptome, TCatalogState::csAkupunkturpunkte})
            QVERIFY(katalog->GetKatalog(state)->TreeIndex()->Count() > 100);

        TCatalog* symptoms = katalog->GetKatalog(TCatalogState::csSymptome);
        // The first item under the first heading. The shipped data decides which one that is, so
        // the check below makes sure that it is a selectable entry.
        QTreeWidgetItem* master = katalog->OverviewTree(TCatalogState::csSymptome)->topLevelItem(0)->child(0);
        CatalogEntry* entry = TCatalog::Entry(master);
        QVERIFY(entry && entry->Selectable);
        // Turns 0 into 1 and 1 into 0. The result differs from the old value in any case, so a
        // change that was not carried out cannot pass unnoticed.
        const int changed = 1 - entry->Bedeutung;
        // AddPath copies the item with its headings and returns the copy. The picture index is set
        // on the copy afterwards.
        QTreeWidgetItem* callerCopy = symptoms->AddPath(FCallerIdx.get(), master);
        Yeno::SetImageIndex(callerCopy, Yeno::ImageIndex(master));

        TYenoForm::ModalInterceptor = [&](TYenoForm&) {
            // The same symptom now exists as the overview's master item, as this copy in the
            // selection and as the caller's copy. They are matched by the entry's ID.
            QTreeWidgetItem* selected =
                katalog->GetSelection(TCatalogState::csSymptome)->GetTreeNode(entry->ID);
            QVERIFY(selected);
            // Stands for a tree in another window that shows the same symptom. It gets the plain
            // overlay for the present significance: -1 for 0, 1 for 1.
            TSymptomTree other;
            other.SetIndexBase(14);
            TTreeIndex otherIdx(&other);
            QTreeWidgetItem* copy = symptoms->AddPath(&otherIdx, master);
            Yeno::SetImageIndex(copy, Yeno::ImageIndex(master));
            Yeno::SetOverlayIndex(copy, 2 * entry->Bedeutung - 1);
            other.resize(320, 200);
            // The tree has to be on screen before the item's rectangle is asked for, because
            // PreparePopup finds its item by a position in the tree.
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
            other.scrollToItem(copy);
            other.PreparePopup(other.visualItemRect(copy).center());
            (changed ? other.itmSehrWichtig() : other.itmWichtig())->trigger();
            // The action was triggered in the other tree, but the entry checked here belongs to
            // the master item of the catalog.
            QCOMPARE(entry->Bedeutung, changed);
            // The overview keeps the chosen mark, the selection its plain one.
            QCOMPARE(Yeno::OverlayIndex(master), 2 * changed);
            QCOMPARE(Yeno::OverlayIndex(selected), 2 * changed - 1);
            QTest::mouseClick(katalog->CancelButton(), Qt::LeftButton);
        };
        katalog->ShowModal(TCatalogState::csSymptome, FCallerIdx.get());
        katalog->ClearSelection(TCatalogState::csSymptome);
        // Asks the database itself, since the checks so far only saw the values held in memory.
        QSqlQuery stored(module.ADOCYenoDaten().Database());
        QVERIFY(stored.exec(
            QStringLiteral("SELECT Bedeutung FROM Symptomgliederung WHERE SymptomgliederungsID = %1")
                .arg(entry->ID)));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toInt(), changed);
        // FCaller outlives the local dialog whose catalog the copy came from, so it is emptied
        // here. The index goes first and does not point at deleted items in between.
        FCallerIdx->Clear();
        FCaller->clear();
    }

    // After a language switch the master trees carry the texts of the new language file.
    void languageSwitchRenamesTheCatalog()
    {
        // The tree was loaded in init and still shows the old text. Only the language database
        // changes here, so the new name can come from nowhere but ReloadCaptions.
        QSqlQuery rename(FDb->Language());
        QVERIFY(rename.exec(QStringLiteral(
            "UPDATE Symptomgliederungsangaben SET Text = 'Nausea' WHERE SymptomgliederungsID = 21")));
        QList<int> phases;
        int steps = 0;
        // The first callback gets the number of steps ahead, the second is called once for each
        // step, as a progress display needs it. Two headings and four items make one phase of 6
        // and six steps.
        FKatalog->ReloadCaptions([&phases](int count) { phases << count; }, [&steps] { ++steps; });
        QCOMPARE(masterNode(21)->text(0), QStringLiteral("Nausea"));
        QCOMPARE(masterNode(22)->text(0), QStringLiteral("Völlegefühl"));
        // Only the symptoms have a language file in this fixture.
        QCOMPARE(phases, QList<int>{6});
        QCOMPARE(steps, 6);
    }

    // A name cut at the tree's edge can be read in full in its tool tip.
    void cutNamesShowInFull()
    {
        const QString full = QStringLiteral(
            "Übelkeit mit Erbrechen nach dem Essen, besonders nach fetten, kalten und rohen Speisen");
        TYenoForm::ModalInterceptor = [&](TYenoForm&) {
            TAVLTreeView* overview = FKatalog->OverviewTree(TCatalogState::csSymptome);
            QTreeWidgetItem* node = masterNode(21);
            node->setText(0, full);
            // An item under a closed heading has no rectangle to point at, so the tree is opened
            // and scrolled before the position is taken.
            overview->expandAll();
            overview->scrollToItem(node);
            const QPoint at = overview->visualItemRect(node).center();
            // Sent by hand instead of letting the mouse rest over the item. The event takes the
            // position twice, in the viewport's coordinates and on the screen.
            QHelpEvent help(QEvent::ToolTip, at, overview->viewport()->mapToGlobal(at));
            QApplication::sendEvent(overview->viewport(), &help);
            QCOMPARE(QToolTip::text(), full);
            // The tip is a window of its own and would otherwise stay up after the dialog.
            QToolTip::hideText();
            QTest::mouseClick(FKatalog->CancelButton(), Qt::LeftButton);
        };
        FKatalog->ShowModal(TCatalogState::csSymptome, FCallerIdx.get());
    }

    // Opened from a window that stays on top (the diagnostics window), the dialog belongs to
    // it and shows above it; it names its catalog, keeps the size and place the user gave
    // it, and a tool bar dragged off comes home when the dialog ends with OK.
    void dialogOpensAboveItsOpenerAndKeepsItsPlace()
    {
        QWidget opener;
        opener.setWindowFlag(Qt::WindowStaysOnTopHint);
        opener.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opener));
        // value(0) gives null when the dialog has no such bar, which the check below reports.
        TDockControlBar* bar = FKatalog->findChildren<TDockControlBar*>().value(0);
        QVERIFY(bar);
        // Filled during the first showing and compared in the second, so they live outside both
        // lambdas.
        QSize size;
        QPoint place;
        TYenoForm::ModalInterceptor = [&](TYenoForm& dialog) {
            QVERIFY(dialog.windowHandle());
            QCOMPARE(dialog.windowHandle()->transientParent(), opener.windowHandle());
            // Without this flag the dialog would open behind an opener that stays on top.
            QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Katalog: Symptom-Katalog"));
            // Changed relative to the present size and place, so the test does not rest on any
            // default and the new values surely differ from the old ones.
            dialog.resize(dialog.size() + QSize(60, 40));
            dialog.move(dialog.pos() + QPoint(-30, 20));
            size = dialog.size();
            place = dialog.pos();
            dragOff(bar);
            QVERIFY(bar->Floating());
            QTest::mouseClick(FKatalog->OkButton(), Qt::LeftButton);
        };
        QCOMPARE(FKatalog->ShowModal(TCatalogState::csSymptome, FCallerIdx.get(), &opener), int(mrOk));
        QVERIFY(!bar->Floating());
        FKatalog->ClearSelection(TCatalogState::csSymptome);

        // The second showing changes nothing and only compares. The values must have survived the
        // end of the first one.
        TYenoForm::ModalInterceptor = [&](TYenoForm& dialog) {
            QCOMPARE(dialog.size(), size);
            QCOMPARE(dialog.pos(), place);
            QTest::mouseClick(FKatalog->CancelButton(), Qt::LeftButton);
        };
        FKatalog->ShowModal(TCatalogState::csSymptome, FCallerIdx.get(), &opener);
    }

    // The dialog on the shipped catalogs, one picture per catalog with a selection.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("YENO_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("YENO_SCREENSHOTS names no folder");
        TBilderModule images;
        // Replaces the dialog from init by one created while the picture module exists, which init
        // does without.
        FKatalog.reset(CreateForm<TfmKatalog>(nullptr));
        // Include lists the IDs to choose. The symptoms have none and are picked by their place in
        // the tree instead.
        const struct {
            TCatalogState State;
            const char* File;
            QList<int> Include;
        } shots[] = {{TCatalogState::csTCMDiagnosen, "katalog-tcm.png", {3901, 3903}},
                     {TCatalogState::csSymptome, "katalog-symptome.png", {}},
                     {TCatalogState::csAkupunkturpunkte, "katalog-punkte.png", {35, 56}}};
        for (const auto& shot : shots) {
            CatalogDatabase db(shot.State, QStringLiteral(YENO_BUILT_DATA_DIR));
            load(*FKatalog, shot.State, db);
            TYenoForm::ModalInterceptor = [&](TYenoForm&) {
                TAVLTreeView* overview = FKatalog->OverviewTree(shot.State);
                // An ID that the shipped catalog does not hold is passed over. The check before
                // the picture is taken still demands that something was chosen.
                for (int id : shot.Include)
                    if (QTreeWidgetItem* node =
                            FKatalog->GetKatalog(shot.State)->TreeIndex()->GetTreeNode(id)) {
                        overview->setCurrentItem(node);
                        FKatalog->Selector()->BtnClick(TSelectionBtn::nbInclude);
                    }
                if (shot.State == TCatalogState::csSymptome) { // two symptoms of the second heading
                    overview->setCurrentItem(overview->topLevelItem(1)->child(0));
                    FKatalog->Selector()->BtnClick(TSelectionBtn::nbInclude);
                    overview->setCurrentItem(overview->topLevelItem(1)->child(1));
                    FKatalog->Selector()->BtnClick(TSelectionBtn::nbInclude);
                }
                QVERIFY(FKatalog->SelectionTree(shot.State)->topLevelItemCount() > 0);
                QVERIFY(FKatalog->grab().save(QDir(folder).filePath(QLatin1String(shot.File))));
                QTest::mouseClick(FKatalog->CancelButton(), Qt::LeftButton);
            };
            // There is no caller's tree behind these pictures, so no index is handed over and the
            // selection is made by the lambda alone.
            FKatalog->ShowModal(shot.State, nullptr);
            FKatalog->ClearSelection(shot.State);
        }
    }

private:
    // The user drags a tool bar off its place and lets it go.
    static void dragOff(QWidget* bar)
    {
        // Press, move and release are sent straight to the bar, each with its local and its global
        // position. The pointer goes from (4, 4) to (84, 64), far enough to count as a drag.
        const QPoint from(4, 4);
        const QPoint to = from + QPoint(80, 60);
        QMouseEvent press(QEvent::MouseButtonPress, from, bar->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        // A move has no button of its own, so the button is NoButton, while the held left button
        // stands in the button state.
        QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        // mapToGlobal is worked out after the move: once the bar has followed the pointer, the
        // grabbed point (4, 4) lies under it again.
        QMouseEvent release(QEvent::MouseButtonRelease, from, bar->mapToGlobal(from), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
        // Lets posted events run, so that the caller can ask for the bar's state straight away.
        QCoreApplication::processEvents();
    }

    // The item of the overview tree for an ID, not one of the copies in the selection or in the
    // caller's tree.
    QTreeWidgetItem* masterNode(int id) const
    {
        return FKatalog->GetKatalog(TCatalogState::csSymptome)->TreeIndex()->GetTreeNode(id);
    }
    // The overlay is twice the significance for a chosen item and one less for a plain one. Chosen
    // items thus have 0 or 2 and plain ones -1 or 1; in C++ -1 % 2 is -1, so the plain ones fail
    // the test for 0.
    static bool chosen(const QTreeWidgetItem* node) { return Yeno::OverlayIndex(node) % 2 == 0; }

    // The caller's own tree holds these symptoms with their headings.
    void callerHolds(const QList<int>& ids)
    {
        TCatalog* catalog = FKatalog->GetKatalog(TCatalogState::csSymptome);
        for (int id : ids) {
            QTreeWidgetItem* master = masterNode(id);
            // AddPath adds the missing headings through the caller's index, so 11 and 12 share one
            // Kopf. The items become copies in the caller's tree and the master items stay where
            // they are.
            QTreeWidgetItem* copy = catalog->AddPath(FCallerIdx.get(), master);
            Yeno::SetImageIndex(copy, Yeno::ImageIndex(master));
        }
    }

    // Declared in the order in which they depend on each other. Destruction runs backwards and so
    // matches the order in cleanup.
    std::unique_ptr<CatalogDatabase> FDb;
    std::unique_ptr<TfmKatalog> FKatalog;
    std::unique_ptr<TSymptomTree> FCaller;
    std::unique_ptr<TTreeIndex> FCallerIdx;
};

QTEST_MAIN(TstKatalog)
#include "tst_katalog.moc"
