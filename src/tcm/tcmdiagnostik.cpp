/*
 * Shows the evaluation of TCM symptoms in a docking window with two tabs: a ranking of diagnoses
 * under ten function circle panels, and the tree of the symptoms that were counted. A symptom
 * arrives by message, by drag and drop or through the catalog dialog; its diagnoses are counted
 * into the ranking, the circles are lit from the result, and the symptom joins the tree by way of
 * FSymptomIdx. That index is the record of what has been evaluated: the duplicate check, the
 * window caption, the outline's filter and a rebuilt ranking all read it. It points into the
 * symptom tree, so the two must be emptied and filled together. FormCreate has to run before the
 * first symptom comes in, because it creates the index and gives the ranking its catalogs.
 */
#include "tcm/tcmdiagnostik.h"

#include "data/adodatenmodule.h"
#include "output/messagedialog.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platformwidgets/copydrop.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/busycursor.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/localization.h"
#include "shell/tabpages.h"
#include "tcm/avltreeview.h"
#include "tcm/bulkupdate.h"
#include "tcm/katalog.h"
#include "tcm/nodeimages.h"
#include "tcm/tcmdiagnostiklist.h"
#include "tcm/tcmpopup.h"
#include "tcm/tcmrecords.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

using Yeno::TBulkUpdate;

// The colours of the lit panels, in bit order (He, Mi, Lu, Ni, Le, Dü, Ma, Di, Bl, Gbl).
constexpr QRgb kKreisFarben[10] = {0xFF5353, 0xA4A400, 0x808080, 0x6853FF, 0x008040,
                                   0xFF8484, 0xFFFF00, 0xA5A5A5, 0x538BFF, 0x00A251};
// Component names; "Dü" is spelt without the umlaut, as component names are plain.
const char* const kKreisNamen[10] = {"pnlHe",  "pnlMi", "pnlLu", "pnlNi", "pnlLe",
                                     "pnlDue", "pnlMa", "pnlDi", "pnlBl", "pnlGbl"};

// Images of the tool bar (action images).
constexpr int kAnsichtImage = 15;
constexpr int kKatalogImage = 3;

} // namespace

// --- TFunktionskreisAnzeige ---------------------------------------------------------------

TFunktionskreisAnzeige::TFunktionskreisAnzeige(QWidget* parent) : QWidget(parent)
{
    // A row's position in this table is also the circle's enum value and its place in FPanels,
    // kKreisNamen and kKreisFarben. Reordering one of them without the others puts a wrong name or
    // colour on a panel.
    const auto& table = FunktionskreisTable();
    for (size_t i = 0; i < table.size(); ++i) {
        auto* panel = new QLabel(QString::fromUtf16(table[i].Abbreviation), this);
        panel->setObjectName(QLatin1String(kKreisNamen[i]));
        panel->setAlignment(Qt::AlignCenter);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setAutoFillBackground(true);
        Yeno::SetHint(panel, QString::fromUtf16(table[i].Hint));
        FPanels[i] = panel;
    }
    // The panels are placed by hand, without a layout that could supply a minimum. Two pixels
    // leave one for each row, since layoutPanels gives the first row height() / 2.
    setMinimumHeight(2);
    // The empty set paints every panel unlit, so no panel keeps the default look until the first
    // result.
    SetFunktionskreise({});
}

QColor TFunktionskreisAnzeige::Colour(TFunktionskreis circle)
{
    return QColor(kKreisFarben[size_t(circle)]);
}

// Repaints all ten panels, not just the changed ones, so the display depends only on the set
// passed in and not on what was lit before.
void TFunktionskreisAnzeige::SetFunktionskreise(TFunktionskreise circles)
{
    FCircles = circles;
    for (size_t i = 0; i < FPanels.size(); ++i) {
        const auto circle = TFunktionskreis(i);
        // Starting from the panel's own palette keeps its other roles, such as the shades of the
        // raised frame; only background and text colour are replaced.
        QPalette palette = FPanels[i]->palette();
        if (circles.Contains(circle)) {
            palette.setColor(QPalette::Window, Colour(circle));
            palette.setColor(QPalette::WindowText, Qt::black);
        } else {
            // The background is read from the application palette on each call, so a change of
            // that palette reaches the unlit panels with the next call.
            palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
            palette.setColor(QPalette::WindowText, Qt::gray);
        }
        FPanels[i]->setPalette(palette);
    }
}

void TFunktionskreisAnzeige::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

void TFunktionskreisAnzeige::layoutPanels()
{
    // Two rows of five equal panels; the first row takes half the height, the second the rest.
    const int first = height() / 2;
    // Integer division: at a width of 334 each panel gets 66 pixels and the last 4 on the right
    // stay empty. Heights lose nothing, because the second row takes the remainder: 35 splits into
    // 17 and 18.
    const int panelWidth = width() / 5;
    for (size_t i = 0; i < FPanels.size(); ++i) {
        const int column = int(i % 5);
        const bool second = i >= 5;
        FPanels[i]->setGeometry(column * panelWidth, second ? first : 0, panelWidth,
                                second ? height() - first : first);
    }
}

// --- TfmTCMDiagnostik ------------------------------------------------------------------------

TfmTCMDiagnostik::TfmTCMDiagnostik(QWidget* owner) : TDockForm(owner)
{
    setObjectName(QStringLiteral("fmTCMDiagnostik"));
    setWindowTitle(QStringLiteral("TCM-Diagnostik"));
    setProperty("HelpContext", 269);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    buildControls();
    resize(334, 344);
}

TfmTCMDiagnostik::~TfmTCMDiagnostik()
{
    // The index goes before the tree it points into; the entries belong to the catalog.
    if (FSymptomIdx)
        FSymptomIdx->Clear();
    FSymptomIdx.reset();
}

void TfmTCMDiagnostik::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FPages = new TTabPages(this, QStringLiteral("pnlSeiten"));

    // Tab 0: the function circles above the ranking.
    auto* diagnostik = new QWidget(this);
    diagnostik->setObjectName(QStringLiteral("pnlDiagnostik"));
    auto* diagnostikLayout = new QVBoxLayout(diagnostik);
    diagnostikLayout->setContentsMargins(2, 2, 2, 2);
    diagnostikLayout->setSpacing(2);
    auto* label = new QLabel(QStringLiteral("Funktions&kreise:"), diagnostik);
    label->setObjectName(QStringLiteral("laFunktionskreise"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    FKreise = new TFunktionskreisAnzeige(diagnostik);
    FKreise->setObjectName(QStringLiteral("pnlFunktionskreise"));
    FDiagnostik = new TTCMDiagnostikList(diagnostik);
    Yeno::SetHint(FDiagnostik, QStringLiteral("|Übersicht der Diagnoseauswertung"));
    // The label stands above the circles, but its shortcut Alt+K moves the focus to the ranking,
    // as the panels are plain labels.
    label->setBuddy(FDiagnostik);
    diagnostikLayout->addWidget(label);
    diagnostikLayout->addWidget(FKreise);
    diagnostikLayout->addWidget(FDiagnostik, 1);

    // Tab 1: the tool bar above the symptom tree.
    auto* symptome = new QWidget(this);
    symptome->setObjectName(QStringLiteral("pnlSymptome"));
    auto* symptomeLayout = new QVBoxLayout(symptome);
    symptomeLayout->setContentsMargins(0, 0, 0, 0);
    symptomeLayout->setSpacing(0);
    const TToolBarParts bar = BuildToolBar(symptome, QStringLiteral("Symptome"), QStringLiteral("Symptome"),
                                           {{TToolBarEntry::tkExpandButton, QStringLiteral("tbtnAnsicht"),
                                             QStringLiteral("|Ansicht umschalten"), kAnsichtImage},
                                            {TToolBarEntry::tkSeparator},
                                            {TToolBarEntry::tkButton, QStringLiteral("tbtnSymptomKatalog"),
                                             QStringLiteral("|Symptom-Katalog"), kKatalogImage}});
    FBarHost = bar.Host;
    FBar = bar.Bar;
    // Buttons are fetched by their position among the buttons; the separator does not count, so
    // the catalog button is 1 although it is the third entry.
    FAnsicht = bar.Button<TExpandTreeViewButton>(0);
    FKatalogButton = bar.Button(1);
    connect(FKatalogButton, &QToolButton::clicked, this,
            [this] { Yeno::RunUserAction([this] { EditSymptoms(); }); });

    FSymptome = new TSymptomTree(symptome);
    FSymptome->setObjectName(QStringLiteral("trvSymptome"));
    FSymptome->SetIndexBase(14);
    Yeno::SetHint(FSymptome, QStringLiteral("|Übersicht der Symptome zur TCM-Diagnose"));
    // The tool bar is built before the tree, so its buttons can be tied to the tree only here.
    FAnsicht->SetControl(FSymptome);
    FKatalogButton->SetControl(FSymptome);
    symptomeLayout->addWidget(FBarHost);
    symptomeLayout->addWidget(FSymptome, 1);

    // The order of the pages sets their tab numbers and must match the captions passed to AddTabs
    // below: 0 is the ranking, 1 the symptoms.
    FPages->AddPage(diagnostik);
    FPages->AddPage(symptome);
    layout->addWidget(FPages->Stack(), 1);

    // The tab set below the pages, on a panel of its own that the display size heightens.
    auto* register_ = new QWidget(this);
    register_->setObjectName(QStringLiteral("pnlRegister"));
    auto* registerLayout = new QHBoxLayout(register_);
    registerLayout->setContentsMargins(0, 0, 0, 0);
    FTabs =
        FPages->AddTabs(QStringLiteral("tabsTCMDiagnostik"), QStringLiteral("|Register zur TCM-Diagnostik"),
                        {QStringLiteral("Diagnostik"), QStringLiteral("Symptome")});
    registerLayout->addWidget(FTabs);
    registerLayout->addStretch(1);
    layout->addWidget(register_);
    SetActiveTab(0);
}

void TfmTCMDiagnostik::FormCreate()
{
    // Made first, because the handlers installed below use the index without testing the pointer.
    FSymptomIdx = std::make_unique<TTreeIndex>(FSymptome);
    wireCatalogs();

    // A significance changed in another window: the chosen mark stays, the overlay follows.
    FSymptome->OnSetRelevance = [this](TSymptomTree& sender) {
        // The change may concern a symptom this window does not hold; the lookup then gives no
        // node and nothing happens.
        if (QTreeWidgetItem* node = FSymptomIdx->GetTreeNode(sender.ActiveID()))
            if (const CatalogEntry* entry = TCatalog::Entry(node))
                Yeno::SetOverlayIndex(
                    node, TSymptomTree::RelevanceOverlay(Yeno::OverlayIndex(node), entry->Bedeutung));
    };
    // A new significance alters what has already been counted, so the ranking is computed again
    // from the index instead of being corrected in place.
    FDiagnostik->OnRelevanceChange = [this](TSymptomTree&) {
        Yeno::RunUserAction([this] { RebuildRanking(); });
    };

    // "Symptom-Zugehörigkeit" and a separator head the ranking's menu. Made here rather than
    // appended and moved: moving an entry within a menu cuts the menu's connections to it.
    QMenu* menu = FDiagnostik->PopupMenu();
    const QList<QAction*> existing = menu->actions();
    // In an empty menu this is null, and inserting before null appends. The entry and its
    // separator therefore end up in the right order either way.
    QAction* before = existing.isEmpty() ? nullptr : existing.first();
    FZugehoerigkeit = new QAction(QStringLiteral("Symptom-&Zugehörigkeit"), menu);
    FZugehoerigkeit->setObjectName(QStringLiteral("itm") +
                                   TADODatenModule::MakeComponentName(FZugehoerigkeit->text()));
    // Disabled until the menu opens: OnPopup then decides by the diagnosis that is active at that
    // moment.
    FZugehoerigkeit->setEnabled(false);
    connect(FZugehoerigkeit, &QAction::triggered, this,
            [this] { Yeno::RunUserAction([this] { openZugehoerigkeit(); }); });
    menu->insertAction(before, FZugehoerigkeit);
    menu->insertSeparator(before);
    FDiagnostik->OnPopup = [this](TAVLListView& list) {
        Yeno::TCMPopup::EnableDockingItem(FZugehoerigkeit, mkOutline, list.ActiveID());
    };

    // Symptoms dragged in from other symptom trees.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{FSymptome, FDiagnostik}) {
        // An item view receives drag and drop events through its viewport, so the viewport is what
        // eventFilter has to watch.
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }

    AddSearchItem(LoadText(24), FDiagnostik, 24, 0, FTabs);
    AddSearchItem(LoadText(97), FSymptome, 97, 1, FTabs);
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance())
        Yeno::SetComponents(*module, this);
    applyDisplaySizes();
}

void TfmTCMDiagnostik::wireCatalogs()
{
    TTCMRanking& ranking = FDiagnostik->Ranking();
    ranking.SetTCMKatalog(TfmKatalog::Catalog(TCatalogState::csTCMDiagnosen));
    ranking.SetSymptomkatalog(TfmKatalog::Catalog(TCatalogState::csSymptome));
}

QWidget* TfmTCMDiagnostik::Page(int tab) const
{
    return FPages->Page(tab);
}

void TfmTCMDiagnostik::SetActiveTab(int tab)
{
    FPages->SetActive(tab);
}

void TfmTCMDiagnostik::UpdateCaption()
{
    // Built from the stored caption each time, so an earlier context is replaced, not added to. A
    // context of "3 Symptome" follows the caption after a colon.
    setWindowTitle(FContext.isEmpty() ? StoredCaption() : StoredCaption() + QStringLiteral(": ") + FContext);
}

void TfmTCMDiagnostik::ShowRecord(TMessage& message)
{
    // The low eight bits of the key are shifted out, so they play no part in the choice; what
    // remains must equal mkDiagnostics. LParam carries the address of a TTCMDiagnostikData, so a
    // null one is turned away before the cast.
    if ((KeyOf(message.WParam) >> 8) != mkDiagnostics || !message.LParam)
        return;
    const auto* data = reinterpret_cast<const TTCMDiagnostikData*>(message.LParam);
    FContext = data->Context;
    const QTreeWidgetItem* node = data->TreeNode;
    FDiagnostik->Clear();
    // A symptom whose list cannot be read still joins the tree, so the user sees which one it was.
    Yeno::RunUserAction([this, node] { addDiagnoses(node); });
    {
        const TBulkUpdate bulk(FSymptome);
        // The index goes first, as its entries point to the nodes that the next call deletes.
        FSymptomIdx->Clear();
        FSymptome->clear();
    }
    // addSymptom looks the symptom up in the catalog's index and silently adds nothing when it is
    // not found, so the catalog must be complete by then.
    if (TCatalog* symptoms = TfmKatalog::Catalog(TCatalogState::csSymptome))
        symptoms->WaitFor();
    addSymptom(node);
}

void TfmTCMDiagnostik::addDiagnoses(const QTreeWidgetItem* node)
{
    rank([this, node] { FDiagnostik->AddItems(node); });
}

// Runs one change of the ranking as a single bulk update, then refreshes the list and the circles
// from it. ShowRecord, DropSymptom and RebuildRanking all come through here, so list and circles
// stay in step.
void TfmTCMDiagnostik::rank(const std::function<void()>& add)
{
    try {
        // Scoped to the try block: the bulk update has ended before UpdateItems runs, on the
        // normal path and, through unwinding, in the handler too.
        const TBulkUpdate bulk(FDiagnostik);
        add();
    } catch (...) {
        // What was counted before the fault is shown all the same.
        FDiagnostik->UpdateItems();
        refreshCircles();
        // Passed on so that the RunUserAction around the caller learns of the failure.
        throw;
    }
    FDiagnostik->UpdateItems();
    refreshCircles();
}

// Adds the symptom to the tree and the index, without touching the ranking. A missing node, an
// entry that is not selectable or an ID the catalog does not know leaves both unchanged.
void TfmTCMDiagnostik::addSymptom(const QTreeWidgetItem* node)
{
    const CatalogEntry* entry = node ? TCatalog::Entry(node) : nullptr;
    TCatalog* symptoms = TfmKatalog::Catalog(TCatalogState::csSymptome);
    if (!entry || !entry->Selectable || !symptoms)
        return;
    const TTreeIndex* master = symptoms->TreeIndex();
    // The node passed in may belong to another window's tree, so only its ID is used and the path
    // is taken from the catalog's own node.
    QTreeWidgetItem* masterNode = master ? master->GetTreeNode(entry->ID) : nullptr;
    if (!masterNode)
        return;
    QTreeWidgetItem* copy = nullptr;
    {
        const TBulkUpdate bulk(FSymptome);
        copy = symptoms->AddPath(FSymptomIdx.get(), masterNode);
        // The catalog's item picture: a node from a tree without pictures must still count as a symptom.
        const int image = Yeno::ImageIndex(masterNode);
        Yeno::SetImageIndex(copy, image);
        Yeno::SetSelectedIndex(copy, image);
        // Maps the significance to odd overlay numbers: 1 gives 1, 2 gives 3, 3 gives 5.
        Yeno::SetOverlayIndex(copy, 2 * entry->Bedeutung - 1);
    }
    FSymptome->SortTree();
    // Scrolling comes after the sort, which may have moved the new node.
    FSymptome->scrollToItem(copy);
}

// Names the context by what the tree holds now: nothing for no symptom, the symptom's own text for
// one, and for four "4 Symptome".
void TfmTCMDiagnostik::captionFromSymptoms()
{
    QList<const QTreeWidgetItem*> items;
    FSymptomIdx->Iterate(
        [this, &items](void*, TVarAVLNode* entry) {
            const auto* node = static_cast<const QTreeWidgetItem*>(entry->Data());
            // The index also holds the parent nodes of the paths; counting those would make the
            // number too high.
            if (FSymptome->IsItemNode(node))
                items.append(node);
        },
        nullptr);
    if (items.isEmpty())
        FContext.clear();
    else if (items.size() == 1)
        FContext = FSymptome->NodeText(items.first());
    else
        FContext = QStringLiteral("%1 Symptome").arg(items.size());
    UpdateCaption();
}

void TfmTCMDiagnostik::refreshCircles()
{
    FKreise->SetFunktionskreise(FDiagnostik->Funktionskreise());
}

bool TfmTCMDiagnostik::AcceptsDragFrom(const QObject* source) const
{
    const auto* tree = qobject_cast<const TSymptomTree*>(source);
    // Symptoms from this window's own tree are already evaluated, so dragging within it is
    // refused.
    if (!tree || tree == FSymptome)
        return false;
    const QTreeWidgetItem* node = tree->currentItem();
    const CatalogEntry* entry = node ? TCatalog::Entry(node) : nullptr;
    return entry && entry->Selectable;
}

// Returns true only when the diagnoses were counted. False covers a refused source, a symptom
// already present and a failed count; after a failed count the symptom is still in the tree.
bool TfmTCMDiagnostik::DropSymptom(const QObject* source)
{
    if (!AcceptsDragFrom(source))
        return false;
    const QTreeWidgetItem* node = qobject_cast<const TSymptomTree*>(source)->currentItem();
    const CatalogEntry* entry = TCatalog::Entry(node);
    // Already evaluated: counting its diagnoses again would weigh one symptom twice.
    if (QTreeWidgetItem* own = FSymptomIdx->GetTreeNode(entry->ID); own && FSymptome->IsItemNode(own)) {
        FSymptome->setCurrentItem(own);
        FSymptome->scrollToItem(own);
        return false;
    }
    const bool ranked = Yeno::RunUserAction([this, node] { addDiagnoses(node); });
    addSymptom(node);
    captionFromSymptoms();
    return ranked;
}

bool TfmTCMDiagnostik::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FSymptome->viewport() || watched == FDiagnostik->viewport()) {
        if (Yeno::HandleCopyDrop(
                event, [this](const QObject* source) { return AcceptsDragFrom(source); },
                [this](const QObject* source) { DropSymptom(source); }))
            return true;
    }
    return TDockForm::eventFilter(watched, event);
}

void TfmTCMDiagnostik::RebuildRanking()
{
    const Yeno::TBusyCursor wait;
    // Clearing happens inside the same bulk update as the refill. If the refill fails halfway,
    // rank still shows the part that was counted.
    rank([this] {
        FDiagnostik->Clear();
        FDiagnostik->AddItemsFromIndex(FSymptomIdx.get());
    });
}

void TfmTCMDiagnostik::EditSymptoms()
{
    // The dialog starts from the present index. The callback rebuilds tree and index from the new
    // selection while the dialog still exists; without a choice the function leaves tree, caption
    // and ranking as they were.
    const bool chosen = TfmKatalog::ChooseSelection(
        TCatalogState::csSymptome, FSymptomIdx.get(), this,
        [this](TfmKatalog& dialog, TTreeIndex* selection) {
            const Yeno::TBusyCursor wait;
            const TBulkUpdate bulk(FSymptome);
            dialog.BuildTreeFromSelection(TCatalogState::csSymptome, FSymptomIdx.get(), selection);
        });
    if (!chosen)
        return;
    FSymptome->SortTree();
    FSymptome->expandAll();
    if (FSymptome->topLevelItemCount() > 0)
        FSymptome->scrollToItem(FSymptome->topLevelItem(0));
    // Both read the index, so they must follow the rebuild of the tree. The caption comes first
    // and is therefore right even if the ranking fails.
    captionFromSymptoms();
    RebuildRanking();
}

void TfmTCMDiagnostik::openZugehoerigkeit()
{
    TGliederungData data;
    data.Params = {FDiagnostik->ActiveID()};
    data.ParamCount = 1;
    data.Context = FDiagnostik->ActiveText();
    data.Gliederung = gtTCMDiagnoseSymptome;
    // Only the symptoms of this evaluation; the outline may outlive the window.
    QPointer<TfmTCMDiagnostik> self(this);
    // Both tests are needed: the window may be gone, or be in its destructor, where the index is
    // reset while the guarded pointer is still set. In either case no node is loaded.
    data.OnLoadNode = [self](QObject*, int id, bool& canLoad) {
        const QTreeWidgetItem* node =
            self && self->FSymptomIdx ? self->FSymptomIdx->GetTreeNode(id) : nullptr;
        canLoad = node && self->FSymptome->IsItemNode(node);
    };
    Yeno::FormRegistry::OpenDocking(mkOutline, &data);
}

// Brings the texts up to date after a change of the data. The ranking is not counted again; its
// records keep their values and only their captions are rewritten.
void TfmTCMDiagnostik::RefreshData()
{
    if (TCatalog* symptoms = TfmKatalog::Catalog(TCatalogState::csSymptome)) {
        symptoms->RefreshTreeFromIdx(FSymptomIdx.get());
        FSymptome->SortTree();
        // Sorting may have carried the current node out of view.
        if (QTreeWidgetItem* current = FSymptome->currentItem())
            FSymptome->scrollToItem(current);
    }
    const TCatalog* terms = TfmKatalog::Catalog(TCatalogState::csTCMDiagnosen);
    const TBulkUpdate bulk(FDiagnostik);
    for (int i = 0, count = FDiagnostik->topLevelItemCount(); i < count; ++i) {
        QTreeWidgetItem* item = FDiagnostik->topLevelItem(i);
        TTCMRankingRecord* record = TTCMDiagnostikList::Record(item);
        if (!record)
            continue;
        if (terms) {
            const QString text = terms->Text(record->ID);
            // An empty text from the catalog leaves the old one standing, so a diagnosis the
            // catalog has no text for keeps a readable caption.
            if (!text.isEmpty())
                record->Text = text;
        }
        item->setText(0, TTCMRanking::ItemCaption(*record));
    }
}

void TfmTCMDiagnostik::DoNotify(TMessage& message)
{
    // Other notifications need nothing here; a new display size changes the panel height and the
    // button pictures.
    if (message.LParam == nfDisplay)
        applyDisplaySizes();
}

void TfmTCMDiagnostik::applyDisplaySizes()
{
    // Unscaled, 34 pixels make two rows of 17.
    FKreise->setFixedHeight(TBilderModule::ScaledNow(34));
    // The tool bar's pictures of the current size.
    FAnsicht->SetImageIndex(FAnsicht->ImageIndex());
    FKatalogButton->SetImageIndex(FKatalogButton->ImageIndex());
}
