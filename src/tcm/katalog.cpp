/*
 * Runs the modal dialog in which the user picks entries from one of three catalogs, and owns the
 * loaded catalogs that other windows look up. Each catalog state has an overview tree with the
 * whole catalog, a selection tree with copies of the chosen entries, an index over that selection
 * and a TCatalog with two datasets. StartLoading sets the connections and starts the loads; each
 * load reports its end through OnTerminate. ShowModal fills the selection from the caller's index,
 * marks the chosen entries in the overview and waits for the user, whose moves go through
 * MoveEntry. The caller reads GetSelection afterwards and then calls ClearSelection, which
 * ChooseSelection does for it. Image indexes above a tree's base stand for chosen items, and even
 * overlay indexes mark them in the overview.
 */
#include "tcm/katalog.h"

#include "data/adodatenmodule.h"
#include "output/messagedialog.h"
#include "platform/application.h"
#include "platform/components.h"
#include "platform/dataset.h"
#include "platform/messages.h"
#include "platformwidgets/dialogplacement.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "tcm/avltreeview.h"
#include "tcm/bulkupdate.h"
#include "tcm/nodeimages.h"
#include "tcm/srchtrvedit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The form constructed last; it turns null by itself when the form is destroyed.
QPointer<TfmKatalog> gInstance;

int scaled(double value, double magnification)
{
    return int(std::ceil(value * magnification));
}

// An item node that is marked chosen carries an even overlay (2 × Bedeutung).
bool markedChosen(const QTreeWidgetItem* node)
{
    // With Bedeutung 3 a chosen node carries 6 and any other 5; with Bedeutung 0 the values are 0
    // and -1, so 0 counts as chosen and -1 does not.
    return Yeno::OverlayIndex(node) >= 0 && Yeno::OverlayIndex(node) % 2 == 0;
}

// Qt's setExpanded opens a single level, hence the recursion through the children.
void expandWithDescendants(QTreeWidgetItem* node)
{
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i)
        expandWithDescendants(node->child(i));
}

QLabel* boldLabel(const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TfmKatalog::TfmKatalog(TADODatenModule* daten, QWidget* owner) : TYenoForm(owner), FDaten(daten)
{
    setObjectName(QStringLiteral("fmKatalog"));
    setWindowTitle(QStringLiteral("Katalog"));
    setProperty("HelpContext", 231);
    // A widget with a parent would otherwise be embedded in it; the flag keeps the dialog a window
    // of its own.
    if (owner)
        setWindowFlag(Qt::Window, true);
    buildControls();
    // Published only after the controls exist, because the static accessors hand out the catalogs
    // that buildControls creates.
    gInstance = this;
}

// The loads are ended first, since they work for catalogs and trees this form owns. The selection
// indexes are emptied while their trees still stand: the child widgets are destroyed only later,
// by the base class.
TfmKatalog::~TfmKatalog()
{
    StopLoading();
    for (TStateData& state : FStates)
        if (state.SelectionIdx)
            state.SelectionIdx->Clear();
    if (gInstance == this)
        gInstance = nullptr;
}

TfmKatalog* TfmKatalog::Instance()
{
    return gInstance;
}

TCatalog* TfmKatalog::Catalog(TCatalogState state)
{
    return gInstance ? gInstance->GetKatalog(state) : nullptr;
}

// Shows the dialog and passes the selection to take only after OK. The index handed over is
// emptied as soon as this function ends, so take has to copy what it wants to keep. False means
// cancelled, no form, or a form destroyed while it was showing.
bool TfmKatalog::ChooseSelection(TCatalogState state, TTreeIndex* refIdx, QWidget* opener,
                                 const std::function<void(TfmKatalog&, TTreeIndex*)>& take)
{
    // A guarded pointer, because the modal loop runs arbitrary events and the form may be gone
    // when it returns.
    QPointer<TfmKatalog> holder = gInstance;
    if (!holder)
        return false;
    // Set up before the dialog opens, so the selection is emptied on every way out from here:
    // after OK, after Cancel and when take throws.
    const auto clearSelection = qScopeGuard([&holder, state] {
        if (holder)
            holder->ClearSelection(state);
    });
    if (holder->ShowModal(state, refIdx, opener) != mrOk || !holder)
        return false;
    take(*holder, holder->GetSelection(state));
    return true;
}

// The order matters: activate at the end binds the selector, the search fields and the expand
// buttons to the trees, so all of them have to exist by then.
void TfmKatalog::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FCatalogPanel = new QWidget(this);
    auto* catalogLayout = new QHBoxLayout(FCatalogPanel);
    catalogLayout->setContentsMargins(4, 4, 4, 0);
    catalogLayout->setSpacing(2);
    layout->addWidget(FCatalogPanel, 1);

    // The pointers are references to the form's members, so one call creates a whole side and
    // fills its members.
    auto makePanel = [this](const QString& caption, QWidget*& panel, TSrchAVLTrvEdit*& search,
                            THostControlBar*& barHost, TDockControlBar*& bar, TExpandTreeViewButton*& expand,
                            const QString& barName, const QString& searchHint) {
        panel = new QWidget(FCatalogPanel);
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        panelLayout->setSpacing(2);
        auto* label = boldLabel(caption, panel);
        // In the first call panel is FOverviewPanel itself, so the comparison holds; in the second
        // that member already points to the other panel. The overview must therefore be built
        // first. activate finds the labels again by these names.
        label->setObjectName(panel == FOverviewPanel ? QStringLiteral("laUebersicht")
                                                     : QStringLiteral("laAuswahl"));
        panelLayout->addWidget(label);
        // The three trees of a side are added here by setupState.
        // The search field sits in a panel of its own, which the display size sets the height of.
        auto* searchPanel = new QWidget(panel);
        auto* searchLayout = new QVBoxLayout(searchPanel);
        searchLayout->setContentsMargins(0, 0, 0, 0);
        search = new TSrchAVLTrvEdit(searchPanel);
        searchLayout->addWidget(search);
        Yeno::SetHint(search, searchHint);
        const TToolBarParts parts =
            BuildToolBar(panel, QString(), barName,
                         {{TToolBarEntry::tkExpandButton, QString(), QStringLiteral("|Ansicht umschalten")}});
        barHost = parts.Host;
        bar = parts.Bar;
        expand = parts.Button<TExpandTreeViewButton>(0);
        panelLayout->addWidget(searchPanel);
        panelLayout->addWidget(barHost);
    };
    makePanel(QStringLiteral("Ü&bersicht"), FOverviewPanel, FSrchOverview, FOverviewBarHost, FOverviewBar,
              FOverviewExpand, QStringLiteral("Übersicht"),
              QStringLiteral("|Suchbegriff für eine Suche innerhalb des Kataloges"));
    makePanel(QStringLiteral("&Auswahl"), FSelectionPanel, FSrchSelection, FSelectionBarHost, FSelectionBar,
              FSelectionExpand, QStringLiteral("Auswahl"),
              QStringLiteral("|Suchbegriff für eine Suche innerhalb der Auswahl aus dem Katalog"));
    FSrchOverview->setObjectName(QStringLiteral("SrchOverview"));
    FSrchSelection->setObjectName(QStringLiteral("SrchSelection"));
    // The whole catalog starts unfolded; the selection's button starts on "expand".
    FOverviewExpand->SetImageIndex(16);
    FOverviewExpand->SetExpanded(true);
    FSelectionExpand->SetImageIndex(15);

    FSelectorColumn = new QWidget(FCatalogPanel);
    auto* selectorLayout = new QVBoxLayout(FSelectorColumn);
    selectorLayout->setContentsMargins(0, 0, 0, 0);
    FSelector = new TTreeViewSelector(FSelectorColumn);
    FSelector->setObjectName(QStringLiteral("trvSelCatalog"));
    FSelector->SetFlatButtons(true);
    FSelector->SetVisibleButtons(SelectionBtn(TSelectionBtn::nbInclude) |
                                 SelectionBtn(TSelectionBtn::nbExclude) |
                                 SelectionBtn(TSelectionBtn::nbExcludeAll));
    // The hints go by button position; the empty one belongs to the button left out of the visible
    // set above.
    FSelector->SetHints(
        {QStringLiteral("Aktuellen Eintrag der Übersicht auswählen"), QString(),
         QStringLiteral("Aktuellen Eintrag aus der Auswahl entfernen"),
         QStringLiteral("Alle selektierbaren Einträge des aktuellen Eintrages aus der Auswahl entfernen")});
    FSelector->setFixedSize(24, 104);
    selectorLayout->addStretch(1);
    selectorLayout->addWidget(FSelector);
    selectorLayout->addStretch(1);
    FSelector->OnMove = [this](TTreeViewSelector&, QTreeWidgetItem* item, TSelectionEvts event) {
        MoveEntry(item, event);
    };

    catalogLayout->addWidget(FOverviewPanel, 1);
    catalogLayout->addWidget(FSelectorColumn, 0);
    catalogLayout->addWidget(FSelectionPanel, 1);

    FButtonBar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(FButtonBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addStretch(1);
    FButtonPanel = new QWidget(FButtonBar);
    barLayout->addWidget(FButtonPanel);
    layout->addWidget(FButtonBar);
    FOk = new QPushButton(QStringLiteral("Ok"), FButtonPanel);
    FOk->setObjectName(QStringLiteral("btnOk"));
    FOk->setDefault(true);
    Yeno::SetHint(FOk, QStringLiteral("Änderungen übernehmen"));
    FCancel = new QPushButton(QStringLiteral("Abbrechen"), FButtonPanel);
    FCancel->setObjectName(QStringLiteral("btnAbbrechen"));
    Yeno::SetHint(FCancel, QStringLiteral("Änderungen nicht übernehmen"));
    FHelp = new QPushButton(QStringLiteral("&Hilfe"), FButtonPanel);
    FHelp->setObjectName(QStringLiteral("btnHilfe"));
    Yeno::SetHint(FHelp, QStringLiteral("Allgemeine Hilfe zur Bedienung des Formulars"));
    connect(FOk, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(FCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(FHelp, &QPushButton::clicked, this, [this] {
        // The help hook may be unset; the button then does nothing.
        if (TMessageForm::ShowHelp)
            TMessageForm::ShowHelp(property("HelpContext").toInt());
    });

    auto* tcm = new TTCMTree(FOverviewPanel);
    auto* tcmSel = new TTCMTree(FSelectionPanel);
    auto* symptoms = new TSymptomTree(FOverviewPanel);
    auto* symptomsSel = new TSymptomTree(FSelectionPanel);
    auto* points = new TAkupunkturTree(FOverviewPanel);
    auto* pointsSel = new TAkupunkturTree(FSelectionPanel);
    tcm->setObjectName(QStringLiteral("trvTCMKatalog"));
    tcmSel->setObjectName(QStringLiteral("trvSelTCMKatalog"));
    symptoms->setObjectName(QStringLiteral("trvSymptomKatalog"));
    symptomsSel->setObjectName(QStringLiteral("trvSelSymptomKatalog"));
    points->setObjectName(QStringLiteral("trvAkupunkturKatalog"));
    pointsSel->setObjectName(QStringLiteral("trvSelAkupunkturKatalog"));
    setupState(TCatalogState::csTCMDiagnosen, tcm, tcmSel, QStringLiteral("TCM-Katalog"),
               QStringLiteral("Auswahl aus dem TCM-Katalog"), 234);
    setupState(TCatalogState::csSymptome, symptoms, symptomsSel, QStringLiteral("Symptom-Katalog"),
               QStringLiteral("Auswahl aus dem Symptom-Katalog"), 233);
    setupState(TCatalogState::csAkupunkturpunkte, points, pointsSel, QStringLiteral("Akupunktur-Katalog"),
               QStringLiteral("Auswahl aus dem Akupunktur-Katalog"), 232);
    data(TCatalogState::csTCMDiagnosen).Catalog->setObjectName(QStringLiteral("TCMKatalog"));
    data(TCatalogState::csSymptome).Catalog->setObjectName(QStringLiteral("Symptomkatalog"));
    data(TCatalogState::csAkupunkturpunkte).Catalog->setObjectName(QStringLiteral("Akupunkturkatalog"));

    // A significance changed elsewhere: the chosen mark stays, the significance follows.
    symptoms->OnSetRelevance = [this](TSymptomTree& sender) { relevanceChanged(sender, true); };
    symptomsSel->OnSetRelevance = [this](TSymptomTree& sender) { relevanceChanged(sender, false); };

    // Placed into their panels above the search fields.
    for (TStateData& state : FStates) {
        // Position 1 is directly below the caption label. The trees of all three states share the
        // place, and activate shows one pair at a time.
        static_cast<QVBoxLayout*>(FOverviewPanel->layout())->insertWidget(1, state.Overview, 1);
        static_cast<QVBoxLayout*>(FSelectionPanel->layout())->insertWidget(1, state.Selection, 1);
        state.Overview->hide();
        state.Selection->hide();
        state.Overview->setEnabled(false);
        state.Selection->setEnabled(false);
    }
    // Gives the selector and the search fields a pair of trees before the first showing.
    activate(TCatalogState::csTCMDiagnosen);
    resize(523, 375);
}

// Wires one state: the two trees, the index over the selection and the catalog with its structure
// and text datasets. The catalog belongs to the form and the datasets to the catalog, so Qt
// deletes them with their owners; the index is held by the state itself.
void TfmKatalog::setupState(TCatalogState state, TAVLTreeView* overview, TAVLTreeView* selection,
                            const QString& overviewHint, const QString& selectionHint, int helpContext)
{
    // In the order of TCatalogState. Only image indexes above the base count as chosen items when
    // a selection is read: in the first catalog 4 counts, 3 does not.
    static constexpr int kIndexBase[3] = {3, 14, 9};
    TStateData& d = data(state);
    d.Overview = overview;
    d.Selection = selection;
    for (TAVLTreeView* tree : {overview, selection}) {
        tree->SetIndexBase(kIndexBase[int(state)]);
        tree->setProperty("HelpContext", helpContext);
        // Both are watched because key presses arrive at the tree and tool tip requests at its
        // viewport.
        tree->installEventFilter(this);
        tree->viewport()->installEventFilter(this);
    }
    Yeno::SetHint(overview, QStringLiteral("|") + overviewHint);
    Yeno::SetHint(selection, QStringLiteral("|") + selectionHint);
    d.SelectionIdx = std::make_unique<TTreeIndex>(selection);

    d.Catalog = new TCatalog(this);
    d.Catalog->SetTreeView(overview);
    d.Catalog->SetRank(overview->Rank());
    d.DataSet = new TDataSet(d.Catalog);
    d.Details = new TDataSet(d.Catalog);
    const TCatalogQueries queries = CatalogQueries(state);
    d.DataSet->SetSQL(queries.DataSet);
    d.Details->SetSQL(queries.Details);
    d.Catalog->SetDataSet(d.DataSet);
    d.Catalog->SetDetails(d.Details);
    const int number = int(state);
    // Captures just the number; the catalog comes in as the argument, so the handler depends on no
    // pointer to the form.
    d.Catalog->OnTerminate = [number](TCatalog& catalog) {
        // A catalog that stopped early is incomplete: said once, and never counted as loaded,
        // so that the windows that need all of it stay closed.
        if (!catalog.LoadError().isEmpty()) {
            static const int names[] = {103, 99, 3}; // TCM, symptom and acupuncture catalog
            MessageDialog(LoadText(names[number]) +
                              QStringLiteral(" konnte nicht vollständig geladen werden.") + QChar(13) +
                              catalog.LoadError(),
                          TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
            return;
        }
        // The main window enables the patient file and the tutorial once all three report.
        if (QObject* main = Yeno::MainWindow())
            Yeno::SendMessage(main, WM_APPNOTIFY, 3, number);
    };
}

// Without a data module there are no connections and nothing is loaded. The databases are set anew
// before each load, so it can be called again after a reconnection.
void TfmKatalog::StartLoading()
{
    if (!FDaten)
        return;
    for (TStateData& d : FStates) {
        // A reconnection may have replaced the connections.
        d.DataSet->SetDatabase(FDaten->ADOCYenoDaten().Database());
        d.Details->SetDatabase(FDaten->ADOCYenoLng().Database());
        d.Catalog->LoadTree();
    }
}

// All loads are told to end before the first wait, so they wind down side by side and the wait is
// about as long as the slowest one, not the sum of the three.
void TfmKatalog::StopLoading()
{
    for (TStateData& d : FStates)
        if (d.Catalog)
            d.Catalog->Terminate();
    for (TStateData& d : FStates)
        if (d.Catalog)
            d.Catalog->WaitFor();
}

TCatalog* TfmKatalog::GetKatalog(TCatalogState state) const
{
    return data(state).Catalog;
}

// The index stays the form's property and is emptied by ClearSelection; callers must not delete it
// or keep its nodes.
TTreeIndex* TfmKatalog::GetSelection(TCatalogState state) const
{
    return data(state).SelectionIdx.get();
}

TAVLTreeView* TfmKatalog::OverviewTree(TCatalogState state) const
{
    return data(state).Overview;
}

TAVLTreeView* TfmKatalog::SelectionTree(TCatalogState state) const
{
    return data(state).Selection;
}

void TfmKatalog::activate(TCatalogState state)
{
    // FActivated singles out the first call, when FActive does not yet stand for a pair that is
    // bound and visible.
    if (FActivated && state == FActive)
        return;
    if (FActivated) {
        TStateData& old = data(FActive);
        for (TAVLTreeView* tree : {old.Overview, old.Selection}) {
            tree->hide();
            tree->setEnabled(false);
        }
    }
    FActive = state;
    FActivated = true;
    TStateData& d = data(state);
    // Everything that acts on a tree is moved to the new pair together; one left behind would go
    // on working on the hidden trees.
    FSelector->SetSourceTreeView(d.Overview);
    FSelector->SetDestinationTreeView(d.Selection);
    FSrchOverview->SetSearchTreeView(d.Overview);
    FOverviewExpand->SetControl(d.Overview);
    FSrchSelection->SetSearchTreeView(d.Selection);
    FSelectionExpand->SetControl(d.Selection);
    for (TAVLTreeView* tree : {d.Overview, d.Selection}) {
        tree->show();
        tree->setEnabled(true);
    }
    // The captions' access keys lead to the trees on show.
    if (auto* label = FOverviewPanel->findChild<QLabel*>(QStringLiteral("laUebersicht")))
        label->setBuddy(d.Overview);
    if (auto* label = FSelectionPanel->findChild<QLabel*>(QStringLiteral("laAuswahl")))
        label->setBuddy(d.Selection);
}

// Prepares the state, runs the dialog and returns its modal result. The selection is left filled
// so that the caller can read it; emptying it is the caller's task.
int TfmKatalog::ShowModal(TCatalogState state, TTreeIndex* refIdx, QWidget* opener)
{
    activate(state);
    // The title names the catalog the user picks from.
    static const int kCatalogText[3] = {103, 99, 3};
    // Built from the stored caption, not from the current title, so the catalog names do not pile
    // up from one showing to the next.
    setWindowTitle(StoredCaption() + QStringLiteral(": ") + LoadText(kCatalogText[int(state)]));
    TStateData& d = data(state);
    // The index's former content is dropped here; a null refIdx starts the dialog with an empty
    // selection.
    BuildTreeFromSelection(state, d.SelectionIdx.get(), refIdx);
    d.Selection->SortTree();
    // Has to follow the build, because the marks are worked out from what the selection index
    // holds.
    markMasterNodes(state);
    {
        Yeno::TBulkUpdate bulk(d.Selection);
        d.Selection->expandAll();
        if (d.Selection->topLevelItemCount() > 0)
            d.Selection->scrollToItem(d.Selection->topLevelItem(0));
    }
    // The trees were filled without the selector's part, so its buttons are brought up to date by
    // hand.
    FSelector->SetButtons();
    ApplyDisplaySettings();
    const TBilderModule* images = TBilderModule::Instance();
    // Without the image module the designed sizes apply unscaled.
    layoutForDisplay(images ? images->Magnification() : 1.0);
    Yeno::PlaceAbove(this, opener);
    const int result = ShowModal();
    // OK and Cancel end the dialog without its close path: tool bars go home here too.
    dockToolBars();
    // Lets the events pending from the dialog's end run before the caller goes on. They may
    // destroy the form, so only the local result is used from here on.
    QCoreApplication::processEvents();
    return result;
}

// Bars already in place are skipped, so it does no harm that both ShowModal and closeEvent call
// it.
void TfmKatalog::dockToolBars()
{
    for (TDockControlBar* bar : {FOverviewBar, FSelectionBar})
        if (bar && bar->Floating())
            bar->Dock();
}

// Replaces the captions of the loaded master nodes with the texts of the current language
// database, leaving the structure and the nodes themselves as they are. Both callbacks may be
// empty.
void TfmKatalog::ReloadCaptions(const std::function<void(int)>& beginPhase, const std::function<void()>& step)
{
    for (TStateData& d : FStates) {
        TTreeIndex* master = d.Catalog->TreeIndex(); // waits for a load still running
        d.Details->Close();
        if (FDaten)
            d.Details->SetDatabase(FDaten->ADOCYenoLng().Database());
        // A catalog without a connection keeps its captions and reports no phase.
        if (!d.Details->Database().isValid())
            continue;
        d.Details->Open();
        if (beginPhase)
            beginPhase(d.Details->RecordCount());
        for (d.Details->First(); !d.Details->Eof(); d.Details->Next()) {
            // Column 0 is the entry's ID, column 1 its caption. A text whose ID has no node is
            // passed over.
            if (master)
                if (QTreeWidgetItem* node =
                        master->GetTreeNode(TVarKey(d.Details->Fields(0)->Value().toInt())))
                    node->setText(0, d.Details->Fields(1)->Value().toString());
            // Called for every record, also those without a node, so that the steps add up to the
            // count given to beginPhase.
            if (step)
                step();
        }
        d.Details->Close();
    }
}

// Recomputes the overlay of every master node from the selection index, which also wipes the marks
// left by an earlier showing.
void TfmKatalog::markMasterNodes(TCatalogState state)
{
    TStateData& d = data(state);
    TTreeIndex* master = d.Catalog->TreeIndex();
    if (!master)
        return;
    const int base = d.Selection->IndexBase();
    TTreeIndex* selection = d.SelectionIdx.get();
    master->Iterate(
        [selection, base](void*, TVarAVLNode* entry) {
            auto* node = static_cast<QTreeWidgetItem*>(entry->Data());
            const CatalogEntry* catalogEntry = TCatalog::Entry(node);
            if (!catalogEntry)
                return;
            QTreeWidgetItem* chosen = selection->GetTreeNode(entry->Key());
            // Being in the selection is not enough: a heading is there too when it is the ancestor
            // of a chosen item, and its image index does not exceed the base.
            const bool isChosen = chosen && Yeno::ImageIndex(chosen) > base;
            // For Bedeutung 3 this gives 6 when chosen and 5 when not, the parity that
            // markedChosen tests.
            Yeno::SetOverlayIndex(node, 2 * catalogEntry->Bedeutung - (isChosen ? 0 : 1));
        },
        nullptr);
}

// Rebuilds the tree of idx from the chosen items of refIdx. The nodes are not copied from the
// caller's tree: each is looked up by ID in the master and added along with its path, so the
// headings above it come from the catalog.
void TfmKatalog::BuildTreeFromSelection(TCatalogState state, TTreeIndex* idx, TTreeIndex* refIdx)
{
    if (!idx)
        return;
    TCatalog* catalog = data(state).Catalog;
    QTreeWidget* tree = idx->TreeView();
    {
        Yeno::TBulkUpdate bulk(tree);
        // The index goes first, because its entries point to the nodes that clearing the tree
        // deletes.
        idx->Clear();
        tree->clear();
    }
    if (!refIdx || !refIdx->TreeView())
        return;
    // Taken from the caller's tree, since that tree's image indexes are the ones compared with it.
    const int refBase = Yeno::IndexBase(refIdx->TreeView());
    TTreeIndex* master = catalog->TreeIndex();
    if (!master)
        return;
    // Collected first: AddPath may insert into RefIdx when it is Idx's own tree.
    QList<QTreeWidgetItem*> items;
    refIdx->Iterate(
        [&items, refBase](void*, TVarAVLNode* entry) {
            // Headings are left out here; AddPath brings in those that are needed.
            auto* node = static_cast<QTreeWidgetItem*>(entry->Data());
            if (node && Yeno::ImageIndex(node) > refBase)
                items.append(node);
        },
        nullptr);
    Yeno::TBulkUpdate bulk(tree);
    for (QTreeWidgetItem* node : items) {
        const CatalogEntry* entry = TCatalog::Entry(node);
        if (!entry)
            continue;
        // An ID that the loaded catalog does not contain is dropped from the selection without a
        // message.
        QTreeWidgetItem* masterNode = master->GetTreeNode(TVarKey(entry->ID));
        if (!masterNode)
            continue;
        QTreeWidgetItem* copy = catalog->AddPath(idx, masterNode);
        // The image comes from the caller's node, not from the master, so the state it shows there
        // is carried into the dialog.
        Yeno::SetImageIndex(copy, Yeno::ImageIndex(node));
        Yeno::SetSelectedIndex(copy, Yeno::ImageIndex(node));
        // Copies in the selection tree get the odd value, which shows the significance without the
        // chosen mark; that mark belongs to the overview.
        Yeno::SetOverlayIndex(copy, 2 * TCatalog::Entry(masterNode)->Bedeutung - 1);
    }
}

// The marks in the overview are not reset here; markMasterNodes renews them at the next showing.
void TfmKatalog::ClearSelection(TCatalogState state)
{
    TStateData& d = data(state);
    Yeno::TBulkUpdate bulk(d.Selection);
    d.SelectionIdx->Clear();
    d.Selection->clear();
    FSelector->SetButtons();
}

// Carries out a move of the selector on the active state. For the include events item is a node of
// the overview, for the exclude events one of the selection tree.
void TfmKatalog::MoveEntry(QTreeWidgetItem* item, TSelectionEvts event)
{
    if (!item)
        return;
    TStateData& d = data(FActive);
    Yeno::TBulkUpdate bulk(d.Selection);
    switch (event) {
    // Both events do the same: the item is added with its ancestors and its whole subtree, so
    // including a heading takes in everything below it.
    case TSelectionEvts::nInclude:
    case TSelectionEvts::nIncludeAll: {
        const CatalogEntry* entry = TCatalog::Entry(item);
        QTreeWidgetItem* copy = d.Catalog->AddPath(d.SelectionIdx.get(), item);
        Yeno::SetImageIndex(copy, Yeno::ImageIndex(item));
        Yeno::SetSelectedIndex(copy, Yeno::ImageIndex(item));
        Yeno::SetOverlayIndex(copy, 2 * (entry ? entry->Bedeutung : 0) - 1);
        d.Selection->scrollToItem(copy);
        d.Catalog->AddSubtree(d.SelectionIdx.get(), item);
        expandWithDescendants(copy);
        // Only an item the user can choose gets the even overlay; a heading included for its
        // children stays unmarked itself.
        if (entry && entry->Selectable)
            Yeno::SetOverlayIndex(item, 2 * entry->Bedeutung);
        // Copies are added one by one, so the display order is restored after the last of them.
        d.Selection->SortTree();
        break;
    }
    case TSelectionEvts::nExclude:
    case TSelectionEvts::nExcludeAll: {
        // The removal yields the parent so that headings left without content can be cleared
        // upwards from there; item must not be used after this call.
        QTreeWidgetItem* parent = d.Catalog->RemoveSubtree(d.SelectionIdx.get(), item);
        d.Catalog->RemoveEmptyAncestors(d.SelectionIdx.get(), parent);
        break;
    }
    }
}

// Works on the symptom state whichever catalog is active. The cast holds because buildControls
// puts two TSymptomTree objects there.
void TfmKatalog::relevanceChanged(TSymptomTree& sender, bool inOverview)
{
    TStateData& d = data(TCatalogState::csSymptome);
    auto* tree = static_cast<TSymptomTree*>(inOverview ? d.Overview : d.Selection);
    tree->ApplyRelevance(sender.ActiveID());
}

bool TfmKatalog::eventFilter(QObject* watched, QEvent* event)
{
    // The parent test picks out the viewport of a tree; a tool tip event for the tree itself goes
    // on to the base class.
    if (event->type() == QEvent::ToolTip)
        if (auto* tree = qobject_cast<QTreeWidget*>(watched->parent()); tree && watched == tree->viewport()) {
            // A name cut at the tree's edge shows in full as a tool tip.
            const QPoint at = static_cast<QHelpEvent*>(event)->pos();
            if (QTreeWidgetItem* item = tree->itemAt(at)) {
                const QRect shown = tree->visualItemRect(item);
                // Caption, icon and 8 pixels of allowance. An item starting at 40 with a caption
                // 180 wide and a 16 pixel icon needs 244, so it gets a tip in a viewport 240 wide.
                const int needed =
                    tree->fontMetrics().horizontalAdvance(item->text(0)) + tree->iconSize().width() + 8;
                if (shown.left() + needed > tree->viewport()->width()) {
                    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), item->text(0), tree);
                    return true;
                }
            }
            // Removes a tip still showing from another item; the event counts as handled, so no
            // other tip takes its place.
            QToolTip::hideText();
            return true;
        }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            const TStateData& d = data(FActive);
            // Only the active pair is compared. Handling the key here keeps it from the tree and
            // from the dialog's default button.
            if (watched == d.Overview) {
                treeKey(d.Overview, true);
                return true;
            }
            // In the selection tree the keys remove an entry only in the TCM catalog; in the other
            // two they take their usual course.
            if (watched == d.Selection && FActive == TCatalogState::csTCMDiagnosen) {
                treeKey(d.Selection, false);
                return true;
            }
        }
    }
    return TYenoForm::eventFilter(watched, event);
}

// In the overview the key acts as a switch: it includes an item not yet chosen and excludes one
// that is. Both go through the selector's buttons, as a mouse click does.
void TfmKatalog::treeKey(TAVLTreeView* tree, bool overview)
{
    if (!overview) {
        FSelector->BtnClick(TSelectionBtn::nbExclude);
        return;
    }
    QTreeWidgetItem* node = tree->currentItem();
    const CatalogEntry* entry = TCatalog::Entry(node);
    // Headings do not react to the key, although the include button accepts them.
    if (!entry || !entry->Selectable)
        return;
    TStateData& d = data(FActive);
    if (markedChosen(node)) {
        if (QTreeWidgetItem* copy = d.SelectionIdx->GetTreeNode(TVarKey(entry->ID))) {
            // The exclude button works on the selection tree, so the copy has to become the
            // current item there before the click.
            d.Selection->setCurrentItem(copy);
            FSelector->BtnClick(TSelectionBtn::nbExclude);
        }
        // Returns even when no copy was found, so a marked node is not included a second time.
        return;
    }
    FSelector->BtnClick(TSelectionBtn::nbInclude);
}

void TfmKatalog::layoutForDisplay(double m)
{
    // The user's size and place are kept from one showing to the next; the designed size
    // (scaled) is the least, and the first showing and a new display size centre it.
    const QSize least(scaled(523, m), scaled(375, m));
    // Also true when the display size has changed since the last showing, not just the first time.
    const bool first = FShownMagnification != m;
    FShownMagnification = m;
    setMinimumSize(least);
    // Each dimension is raised to the minimum on its own: a window of 700 by 300 with the least
    // size 523 by 375 becomes 700 by 375.
    resize(first ? least : size().expandedTo(least));
    FButtonBar->setFixedHeight(scaled(30, m));
    const int panelWidth = scaled(249, m);
    FButtonPanel->setFixedSize(panelWidth, scaled(30, m));
    const QSize button(scaled(75, m), scaled(22, m));
    const int top = (FButtonPanel->height() - button.height()) / 2;
    // Placed from the right edge leftwards, hence the reversed list. At magnification 1 Help
    // starts at 249 - 2 - 75 = 172, Cancel at 172 - 6 - 75 = 91 and OK at 10.
    int left = panelWidth - scaled(2, m) - button.width();
    for (QPushButton* b : {FHelp, FCancel, FOk}) {
        b->setGeometry(left, top, button.width(), button.height());
        left -= scaled(6, m) + button.width();
    }
    if (!first)
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Read after the resize, so the new size is what gets centred. ShowModal calls PlaceAbove
        // afterwards, which has the last word on the position.
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfmKatalog::closeEvent(QCloseEvent* event)
{
    // A tool bar left floating goes back to its place.
    dockToolBars();
    TYenoForm::closeEvent(event);
}
