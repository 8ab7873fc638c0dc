/*
 * Shows and edits the acupuncture points of a treatment, next to the information pages run by the
 * base form. Choosing a treatment marks its points as not loaded, and they are read once the
 * points tab is open. The tree keeps each point's treatment mode in a data role, while FReadPoints
 * and FReadPointsOf remember what was read and for which treatment, so that a write can pass the
 * old state along with the new one. FUnknown and FOddStatus hold stored values that the tree
 * cannot express, and writing the points puts them back. FormCreate has to run before points can
 * be loaded, because it creates the index FIdx.
 */
#include "patients/therapieinformationen.h"

#include "data/adodatenmodule.h"
#include "output/messagedialog.h"
#include "patients/treatmentpoints.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platformwidgets/copydrop.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/busycursor.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/localization.h"
#include "tcm/akupunkturtafeln.h"
#include "tcm/avltreeview.h"
#include "tcm/bulkupdate.h"
#include "tcm/chartselection.h"
#include "tcm/katalog.h"
#include "tcm/nodeimages.h"
#include "tcm/punktinformationen.h"
#include "tcm/tcmprinting.h"
#include "tcm/tcmrecords.h"

#include <QActionGroup>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using Yeno::TBulkUpdate;

constexpr int kAnsichtImage = 15;
constexpr int kKatalogImage = 4;
constexpr int kTafelnImage = 12;
constexpr int kPointIndexBase = 9;
constexpr int kStateRole = Qt::UserRole + 0x4E80;
constexpr int kUnknownRole = Qt::UserRole + 0x4E81;

const QString PunktID = QStringLiteral("PunktID");

// Paints a node's state image (the treatment mode) in front of its picture.
class TStateImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int width = stateWidth();
        QStyleOptionViewItem shifted(option);
        // Text and picture move right by the width of a state image on every node, marked or not,
        // so that neutral points stay in line with the others.
        shifted.rect.adjust(width, 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
        const TImageList* states = list();
        // The mode serves directly as the index into the state image list; a value beyond the list
        // draws nothing.
        const int state = index.data(kStateRole).toInt();
        if (!states || state <= 0 || state >= states->Count())
            return; // neutral: no mark
        const QPixmap pixmap = states->Pixmap(state);
        // Measured in device-independent units, as the cell is: a 32-pixel picture for a screen
        // scale of 2 counts as 16, and in a row 20 high it starts 2 below the top.
        const QSize size = pixmap.deviceIndependentSize().toSize();
        painter->drawPixmap(option.rect.left(),
                            option.rect.top() + (option.rect.height() - size.height()) / 2, pixmap);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Has to add the same width by which paint shifts the contents, or the end of the text
        // would be cut off.
        size.rwidth() += stateWidth();
        if (const TImageList* states = list())
            size.setHeight(std::max(size.height(), states->Size().height()));
        return size;
    }

private:
    // The list set for the tree itself comes first, then the shared one. With neither, the width
    // is 0 and the nodes are painted unshifted.
    const TImageList* list() const
    {
        if (const TImageList* own = Yeno::StateImageList(parent()))
            return own;
        const TBilderModule* images = TBilderModule::Instance();
        return images ? images->ViewStatesImages() : nullptr;
    }
    int stateWidth() const
    {
        const TImageList* states = list();
        return states ? states->Size().width() : 0;
    }
};

} // namespace

// Called while the base class is being constructed, before this class has its own members, so it
// must not use them.
TInformationenKind TfmTherapieinformationen::TreatmentKind()
{
    TInformationenKind kind;
    kind.RecordTable = QStringLiteral("Behandlungen");
    kind.KeyField = QStringLiteral("BehandlungsID");
    kind.HeadingTable = QStringLiteral("Informationen");
    kind.HeadingText = QStringLiteral("Information");
    kind.Store = Yeno::AppointmentRecords::BehandlungsInformationen();
    kind.AppointmentKey = mkTreatmentAppointment;
    kind.IDKey = mkTreatmentID;
    kind.RecordKey = mkTreatment;
    kind.ItemKey = mkTreatmentInformation;
    kind.Flag = 2;
    kind.IdTyp = 2;
    kind.DeleteQuestion = 18;
    kind.DescriptionOption = QStringLiteral("Therapie");
    kind.MemoHint = QStringLiteral("|Information zur Therapie");
    kind.PrintHint = QStringLiteral("|Therapie des Patienten drucken");
    // The position of a text decides its button. The empty seventh entry keeps the texts for
    // saving and cancelling in eighth and ninth place; the item hints below follow the same order.
    kind.RecordHints = {QStringLiteral("|Erster Therapietermin"),
                        QStringLiteral("|Vorheriger Therapietermin"),
                        QStringLiteral("|Nächster Therapietermin"),
                        QStringLiteral("|Letzter Therapietermin"),
                        QStringLiteral("|Therapietermin einfügen"),
                        QStringLiteral("|Therapietermin löschen"),
                        QString(),
                        QStringLiteral("|Bearbeiteten Therapietermin speichern"),
                        QStringLiteral("|Bearbeitung des Therapietermins abbrechen")};
    kind.ItemHints = {QStringLiteral("|Erste Information"),
                      QStringLiteral("|Vorherige Information"),
                      QStringLiteral("|Nächste Information"),
                      QStringLiteral("|Letzte Information"),
                      QStringLiteral("|Information einfügen"),
                      QStringLiteral("|Information löschen"),
                      QString(),
                      QStringLiteral("|Bearbeitete Information speichern"),
                      QStringLiteral("|Bearbeitung der Information abbrechen")};
    kind.CounterHint = 9;
    kind.RecordStatusHint = 94;
    kind.ItemStatusHint = 91;
    return kind;
}

// Null, text that is no number and numbers outside the range from tmSedieren to tmMoxibustieren
// all count as neutral. What is lost that way is kept by loadPoints in FOddStatus.
int TfmTherapieinformationen::StateOf(const QVariant& status)
{
    if (status.isNull())
        return tmNeutral;
    bool ok = false;
    const int value = status.toInt(&ok);
    return ok && value >= tmSedieren && value <= tmMoxibustieren ? value : tmNeutral;
}

// Gives 0 both without a node and for a node that was never given a mode.
int TfmTherapieinformationen::StateImage(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kStateRole).toInt() : 0;
}

void TfmTherapieinformationen::SetStateImage(QTreeWidgetItem* node, int state)
{
    node->setData(0, kStateRole, state);
}

TfmTherapieinformationen::TfmTherapieinformationen(QWidget* owner, THostPageControl* dockHost,
                                                   QWidget* controlPanel)
    : TfmInformationenvorlage(owner, dockHost, controlPanel, TreatmentKind())
{
    setObjectName(QStringLiteral("fmTherapieinformationen"));
    setWindowTitle(QStringLiteral("Therapie"));
    FBehandlungspunkte = new TDataSet(this);
    FBehandlungspunkte->setObjectName(QStringLiteral("Behandlungspunkte"));
    buildPages();
}

TfmTherapieinformationen::~TfmTherapieinformationen()
{
    // The index goes before the tree it points into; the entries belong to the catalog.
    if (FIdx)
        FIdx->Clear();
    FIdx.reset();
}

void TfmTherapieinformationen::buildPages()
{
    QVBoxLayout* layout = BeginPages();

    QWidget* akupunktur = NewPage("pnlAkupunktur");
    const TToolBarParts bar = BuildToolBar(
        akupunktur, QStringLiteral("Akupunktur"), QStringLiteral("Akupunktur"),
        {{TToolBarEntry::tkExpandButton, QStringLiteral("tbtnAnsicht"), QStringLiteral("|Ansicht umschalten"),
          kAnsichtImage},
         {TToolBarEntry::tkSeparator},
         {TToolBarEntry::tkButton, QStringLiteral("tbtnKatalog"), QStringLiteral("|Akupunktur-Katalog"),
          kKatalogImage},
         {TToolBarEntry::tkButton, QStringLiteral("tbtnAkupunkturtafeln"),
          QStringLiteral("|Akupunkturtafeln der Akupunkturpunkte zum Therapietermin"), kTafelnImage}});
    // The number counts buttons only: the separator is skipped, so the catalog button, third in
    // the list, is number 1.
    tbtnAnsicht = bar.Button<TExpandTreeViewButton>(0);
    tbtnKatalog = bar.Button(1);
    tbtnTafeln = bar.Button(2);
    connect(tbtnKatalog, &QToolButton::clicked, this,
            [this] { Yeno::RunUserAction([this] { EditPoints(); }); });
    connect(tbtnTafeln, &QToolButton::clicked, this,
            [this] { Yeno::RunUserAction([this] { ShowCharts(); }); });

    splAkupunktur = new QSplitter(Qt::Horizontal, akupunktur);
    splAkupunktur->setObjectName(QStringLiteral("splAkupunktur"));
    trvAkupunkturpunkte = new TAkupunkturTree(splAkupunktur);
    trvAkupunkturpunkte->setObjectName(QStringLiteral("trvAkupunkturpunkte"));
    trvAkupunkturpunkte->SetIndexBase(kPointIndexBase);
    // The delegate looks for its image list at its parent, so the parent has to be the tree.
    trvAkupunkturpunkte->setItemDelegate(new TStateImageDelegate(trvAkupunkturpunkte));
    Yeno::SetStateImageList(trvAkupunkturpunkte, QStringLiteral("pnglViewStates"));
    Yeno::SetHint(trvAkupunkturpunkte, QStringLiteral("|Übersicht der Akupunkturpunkte zum Therapietermin"));
    tbtnAnsicht->SetControl(trvAkupunkturpunkte);
    tbtnKatalog->SetControl(trvAkupunkturpunkte);
    splAkupunktur->addWidget(trvAkupunkturpunkte);
    // The point information of the chosen point, docked beside the tree.
    FPunktinformationen = CreateForm<TfmPunktinformationen>(nullptr);
    // Made without a parent and then placed inside the splitter as a plain child, not a window. Qt
    // hides a widget when its parent changes, which is why show follows below.
    FPunktinformationen->setParent(splAkupunktur, Qt::Widget);
    FPunktinformationen->setObjectName(QStringLiteral("fmPunktinformationen"));
    splAkupunktur->addWidget(FPunktinformationen);
    // Extra width goes to the point information; the tree keeps its own.
    splAkupunktur->setStretchFactor(0, 0);
    splAkupunktur->setStretchFactor(1, 1);
    splAkupunktur->setChildrenCollapsible(false);
    FPunktinformationen->show();
    akupunktur->layout()->addWidget(bar.Host);
    static_cast<QVBoxLayout*>(akupunktur->layout())->addWidget(splAkupunktur, 1);
    connect(trvAkupunkturpunkte, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { ShowPointInformation(node); });
    connect(trvAkupunkturpunkte, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* node) { ShowPointInformation(node); });

    // The treatment modes follow the tree's own menu, as one group of radio items.
    QMenu* menu = trvAkupunkturpunkte->PopupMenu();
    menu->addSeparator();
    FModes = new QActionGroup(menu);
    FModes->setExclusive(true);
    const struct {
        const char* Name;
        const char* Caption;
        int State;
    } modes[] = {{"itmNeutral", "&Neutral behandeln", tmNeutral},
                 {"itmSedieren", "&Sedieren", tmSedieren},
                 {"itmTonisieren", "&Tonisieren", tmTonisieren},
                 {"itmMoxibustieren", "&Moxibustieren", tmMoxibustieren}};
    for (const auto& mode : modes) {
        auto* item = new QAction(QString::fromUtf8(mode.Caption), menu);
        item->setObjectName(QLatin1String(mode.Name));
        item->setCheckable(true);
        // The mode travels with the menu item, so that preparePopup can find the one to check
        // without relying on the order of the items.
        item->setData(mode.State);
        FModes->addAction(item);
        menu->addAction(item);
        FModeItems.append(item);
        // Copied for the lambda, because the table of modes is gone when this function ends.
        const int state = mode.State;
        connect(item, &QAction::triggered, this,
                [this, state] { Yeno::RunUserAction([this, state] { SetMode(state); }); });
    }
    // Enabled and checked states depend on the node under the menu, so they are set anew for each
    // opening.
    trvAkupunkturpunkte->OnPopup = [this](TAVLTreeView&) { preparePopup(); };

    EndPages(layout, QStringLiteral("|Register zur Therapie"),
             {QStringLiteral("Informationen"), QStringLiteral("Akupunktur")});
}

void TfmTherapieinformationen::FormCreate()
{
    // Created before the base form's FormCreate runs, since RecordSelected and loadPoints return
    // at once without it.
    FIdx = std::make_unique<TTreeIndex>(trvAkupunkturpunkte);
    // Points dragged in from other point trees.
    trvAkupunkturpunkte->setAcceptDrops(true);
    trvAkupunkturpunkte->viewport()->setAcceptDrops(true);
    // Drops arrive at the viewport, keys and focus at the tree itself, so the filter watches both.
    trvAkupunkturpunkte->viewport()->installEventFilter(this);
    trvAkupunkturpunkte->installEventFilter(this);

    AddSearchItem(LoadText(39), RecordPage(), 39, tabInformationen, tbsRegister);
    AddSearchItem(LoadText(2), trvAkupunkturpunkte, 2, tabAkupunktur, tbsRegister);
    TfmInformationenvorlage::FormCreate();
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance())
        Yeno::SetComponents(*module, this);
    SetActiveTab(tabInformationen);
}

void TfmTherapieinformationen::TabActivated(int)
{
    Yeno::RunUserAction([this] { reload(); });
}

// Reads the points only while their tab is open, and once per chosen treatment: FPointsLoaded
// stays set until RecordSelected or a failed write clears it.
void TfmTherapieinformationen::reload()
{
    if (tbsRegister && tbsRegister->currentIndex() == tabAkupunktur && !FPointsLoaded)
        loadPoints();
}

void TfmTherapieinformationen::loadPoints()
{
    if (!FIdx)
        return;
    const Yeno::TBusyCursor wait;
    {
        const TBulkUpdate bulk(trvAkupunkturpunkte);
        // The index points into the nodes, so it is emptied before the tree deletes them.
        FIdx->Clear();
        trvAkupunkturpunkte->clear();
    }
    FOddStatus.clear();
    FUnknown.clear();
    // Set before the reading. If that fails, FReadPoints stays empty and switching tabs does not
    // start another attempt; the next chosen treatment does.
    FPointsLoaded = true;
    FReadPoints.clear();
    FReadPointsOf = RecordID();
    TCatalog* points = TfmKatalog::Catalog(TCatalogState::csAkupunkturpunkte);
    // A treatment not yet saved has no id, and without the catalog no nodes can be built; in both
    // cases the tree stays empty.
    if (Records()->Active() && RecordID() > 0 && points) {
        Yeno::TreatmentPoints::SetPointsOf(*FBehandlungspunkte, Database(), RecordID());
        // Builds the nodes from the point ids in the data set. The modes are not part of that and
        // come from the separate read below.
        trvAkupunkturpunkte->LoadTree(FIdx.get(), points, PunktID, FBehandlungspunkte);
        const TTreeIndex* master = points->TreeIndex();
        FReadPoints = Yeno::TreatmentPoints::Read(Database(), RecordID());
        for (const Yeno::TreatmentPoints::TTreatmentPoint& point : std::as_const(FReadPoints)) {
            const int id = point.PunktID;
            const QVariant& value = point.Status;
            // Point ids missing from the catalog are set aside with their status, so that
            // writePoints can store them again unchanged.
            if (!master || !master->GetTreeNode(id)) {
                FUnknown.insert(id, value);
                continue;
            }
            if (QTreeWidgetItem* node = FIdx->GetTreeNode(id)) {
                SetStateImage(node, StateOf(value));
                // A stored value that StateOf cannot show as a mode. The point appears neutral,
                // but writePoints puts the old value back as long as the user sets no mode.
                if (!value.isNull() && StateOf(value) == tmNeutral)
                    FOddStatus.insert(id, value);
            }
        }
        addUnknownNodes();
    }
    pointsShown();
}

void TfmTherapieinformationen::addUnknownNodes()
{
    QList<int> ids = FUnknown.keys();
    // Sorted by number so that these rows come in a fixed order.
    std::sort(ids.begin(), ids.end());
    for (int id : std::as_const(ids)) {
        // Shown, but without a catalog entry: no mode, charts or information for it.
        auto* node = new QTreeWidgetItem(trvAkupunkturpunkte);
        node->setText(0, QStringLiteral("Unbekannter Punkt (Nr. %1)").arg(id));
        node->setData(0, kUnknownRole, id);
        node->setToolTip(0, QStringLiteral("Diesen Punkt gibt es im Akupunktur-Katalog nicht mehr; er bleibt "
                                           "bei der Behandlung gespeichert."));
        node->setForeground(0, trvAkupunkturpunkte->palette().brush(QPalette::Disabled, QPalette::Text));
        Yeno::SetImageIndex(node, kPointIndexBase);
    }
}

// Selects the first node and lets the charts button follow whether the tree has one. Every route
// that fills the tree anew has to end here or set the button itself.
void TfmTherapieinformationen::pointsShown()
{
    const bool any = trvAkupunkturpunkte->topLevelItemCount() > 0;
    if (any)
        trvAkupunkturpunkte->setCurrentItem(trvAkupunkturpunkte->topLevelItem(0));
    tbtnTafeln->setEnabled(any);
}

void TfmTherapieinformationen::RecordSelected()
{
    // Does nothing while the tabs or the index do not exist yet.
    if (!tbsRegister || !FIdx)
        return;
    FPointsLoaded = false;
    if (!Records()->Active()) {
        // Closed: nothing to show, and nothing left to load.
        const TBulkUpdate bulk(trvAkupunkturpunkte);
        FIdx->Clear();
        trvAkupunkturpunkte->clear();
        FUnknown.clear();
        FOddStatus.clear();
        // Counts as loaded, so that opening the points tab does not try to read from a closed
        // record set.
        FPointsLoaded = true;
        tbtnTafeln->setEnabled(false);
        return;
    }
    Yeno::RunUserAction([this] { reload(); });
}

void TfmTherapieinformationen::UpdateButtons()
{
    TfmInformationenvorlage::UpdateButtons();
    // Only the base form's part applies until the pages have been built.
    if (!tbtnKatalog)
        return;
    // An open record set is enough, because EditPoints starts a treatment itself if there is none.
    tbtnKatalog->setEnabled(Records()->Active());
    tbtnTafeln->setEnabled(trvAkupunkturpunkte->topLevelItemCount() > 0);
}

std::function<void(int id)> TfmTherapieinformationen::Printer() const
{
    return Yeno::TCMPrinting::TreatmentPrinter();
}

// Reads from the database, not from FReadPoints, so it gives what is stored now. Without a saved
// treatment the result is empty and every point counts as new.
QHash<int, QVariant> TfmTherapieinformationen::storedStatuses(int behandlungsId) const
{
    QHash<int, QVariant> statuses;
    if (behandlungsId <= 0)
        return statuses;
    for (const Yeno::TreatmentPoints::TTreatmentPoint& point :
         Yeno::TreatmentPoints::Read(Database(), behandlungsId))
        statuses.insert(point.PunktID, point.Status);
    return statuses;
}

// Turns the whole tree into the list of points to store and replaces the stored one with it. With
// points 12 and 30 in the tree, 30 neutral, and 77 in FUnknown, it writes three entries: 12 with
// its mode, 30 without one and 77 with its old status.
void TfmTherapieinformationen::writePoints(int behandlungsId)
{
    QList<Yeno::TreatmentPoints::TTreatmentPoint> points;
    for (QTreeWidgetItemIterator it(trvAkupunkturpunkte); *it; ++it) {
        QTreeWidgetItem* node = *it;
        // Group nodes and the rows for unknown points are passed over; the latter follow from
        // FUnknown after the loop.
        const CatalogEntry* entry = TCatalog::Entry(node);
        if (!entry || !trvAkupunkturpunkte->IsItemNode(node))
            continue;
        int state = StateImage(node);
        if (state < tmSedieren || state > tmMoxibustieren) {
            state = tmNeutral;
            SetStateImage(node, state);
        }
        // Neutral is stored as no status, unless FOddStatus still holds a value that could not be
        // shown.
        const QVariant status = state == tmNeutral
                                    ? FOddStatus.value(entry->ID, Yeno::TreatmentPoints::NoStatus())
                                    : QVariant(state);
        points.append({entry->ID, status});
    }
    // Points the catalog no longer has stay with the treatment.
    for (auto it = FUnknown.cbegin(); it != FUnknown.cend(); ++it)
        points.append({it.key(), it.value()});
    // A treatment the tree did not read (one saved just now) is compared as holding none.
    const QList<Yeno::TreatmentPoints::TTreatmentPoint> read =
        behandlungsId == FReadPointsOf ? FReadPoints : QList<Yeno::TreatmentPoints::TTreatmentPoint>{};
    // Gets the points as read besides the new ones, so the write can be measured against what the
    // tree was based on.
    Yeno::TreatmentPoints::Replace(Database(), behandlungsId, read, points);
    // Only after the write has succeeded; an error leaves the remembered points as they were.
    FReadPoints = points;
    FReadPointsOf = behandlungsId;
}

void TfmTherapieinformationen::EditPoints()
{
    if (!Records()->Active())
        return;
    // Whatever happens, the tree ends up showing what the file holds.
    const auto shown = qScopeGuard([this] {
        if (!FPointsLoaded)
            Yeno::RunUserAction([this] { loadPoints(); });
        pointsShown();
    });
    TfmKatalog::ChooseSelection(
        TCatalogState::csAkupunkturpunkte, FIdx.get(), this,
        [this](TfmKatalog& dialog, TTreeIndex* selection) {
            const Yeno::TBusyCursor wait;
            // The treatment first: the user may still decline the appointment it needs.
            if (RecordID() <= 0)
                EditRecord();
            // The dialog returns points without modes; these are fetched here so that points
            // chosen again keep theirs.
            const QHash<int, QVariant> stored = storedStatuses(RecordID());
            {
                const TBulkUpdate bulk(trvAkupunkturpunkte);
                FIdx->Clear();
                trvAkupunkturpunkte->clear();
                dialog.BuildTreeFromSelection(TCatalogState::csAkupunkturpunkte, FIdx.get(), selection);
                for (QTreeWidgetItemIterator it(trvAkupunkturpunkte); *it; ++it) {
                    const CatalogEntry* entry = TCatalog::Entry(*it);
                    if (!entry || !trvAkupunkturpunkte->IsItemNode(*it))
                        continue;
                    const QVariant status = stored.value(entry->ID);
                    // With 3 and 8 stored and 8 and 15 chosen, 8 keeps its mode, 15 starts neutral
                    // and 3 is gone from the tree.
                    SetStateImage(*it, stored.contains(entry->ID) ? StateOf(status) : tmNeutral);
                }
                // The tree was cleared above, so the rows for points without a catalog entry have
                // to be added again from FUnknown.
                addUnknownNodes();
            }
            trvAkupunkturpunkte->SortTree();
            trvAkupunkturpunkte->expandAll();
            // Tells the guard above that the new selection stands. A failed save takes this back,
            // and the guard then reads the stored points again.
            FPointsLoaded = true;
            try {
                // The id comes from the save, because a new treatment may get its own only there.
                SaveRecordWith([this](int id) { writePoints(id); });
            } catch (...) {
                // The file keeps what it had; the tree shows it again.
                FPointsLoaded = false;
                throw;
            }
        });
}

void TfmTherapieinformationen::preparePopup()
{
    QTreeWidgetItem* node = trvAkupunkturpunkte->ActiveNode();
    // A mode belongs to a single point; on a group, an unknown point or empty space all four items
    // are disabled.
    const bool point = trvAkupunkturpunkte->ActiveID() > 0 && node && trvAkupunkturpunkte->IsItemNode(node);
    // Unchecked first: an exclusive group keeps one item checked otherwise.
    FModes->setExclusive(false);
    for (QAction* item : std::as_const(FModeItems)) {
        item->setChecked(false);
        item->setEnabled(point);
    }
    FModes->setExclusive(true);
    if (!point)
        return;
    const int state = StateImage(node);
    for (QAction* item : std::as_const(FModeItems))
        if (item->data().toInt() == (state >= tmSedieren && state <= tmMoxibustieren ? state : tmNeutral))
            item->setChecked(true);
}

// Stores one point's mode at once, without saving the treatment as a whole. It needs a saved
// treatment and an item node, and changes the tree only after the database has taken the new
// value.
void TfmTherapieinformationen::SetMode(int state)
{
    QTreeWidgetItem* node = trvAkupunkturpunkte->ActiveNode();
    const int id = trvAkupunkturpunkte->ActiveID();
    if (!node || id <= 0 || !trvAkupunkturpunkte->IsItemNode(node) || RecordID() <= 0)
        return;
    const QVariant status = state == tmNeutral ? Yeno::TreatmentPoints::NoStatus() : QVariant(state);
    // The mode the tree read; a point it did not read is compared as having none.
    QVariant read = Yeno::TreatmentPoints::NoStatus();
    qsizetype at = -1;
    // The remembered points count only if they belong to the current treatment. The position is
    // kept so that the entry can be updated afterwards.
    if (FReadPointsOf == RecordID())
        for (qsizetype i = 0; i < FReadPoints.size(); ++i)
            if (FReadPoints.at(i).PunktID == id) {
                read = FReadPoints.at(i).Status;
                at = i;
                break;
            }
    const Yeno::TreatmentPoints::TStatusWrite written =
        Yeno::TreatmentPoints::SetStatus(Database(), RecordID(), id, read, status);
    if (written != Yeno::TreatmentPoints::TStatusWrite::Stored) {
        // Changed or removed meanwhile in another window or at another workstation: nothing was
        // stored, and the tree shows what the file holds.
        MessageDialog(
            written == Yeno::TreatmentPoints::TStatusWrite::Removed
                ? QStringLiteral("Der Punkt gehört inzwischen nicht mehr zu dieser Behandlung; er wurde an "
                                 "einem anderen Arbeitsplatz oder in einem anderen Fenster entfernt. Die "
                                 "Punkte der Behandlung werden neu angezeigt.")
                : QStringLiteral("Die Behandlungsart des Punktes wurde inzwischen an einem anderen "
                                 "Arbeitsplatz oder in einem anderen Fenster geändert; gespeichert wurde "
                                 "nichts. Die Punkte der Behandlung werden neu angezeigt; wählen Sie die "
                                 "Behandlungsart dann erneut."),
            TMsgDlgType::mtWarning, Btn(TMsgDlgBtn::mbOK));
        loadPoints();
        pointsShown();
        return;
    }
    if (at >= 0)
        FReadPoints[at].Status = status;
    SetStateImage(node, state);
    // The user has now chosen a mode, so writePoints must not bring the old unreadable value back.
    FOddStatus.remove(id);
    trvAkupunkturpunkte->viewport()->update();
}

// Takes a selectable entry from another acupuncture tree, provided a record set is open. It is
// asked during the drag and again on the drop.
bool TfmTherapieinformationen::AcceptsDragFrom(const QObject* source) const
{
    const auto* tree = qobject_cast<const TAkupunkturTree*>(source);
    if (!tree || tree == trvAkupunkturpunkte || !Records()->Active())
        return false;
    const QTreeWidgetItem* node = tree->currentItem();
    const CatalogEntry* entry = node ? TCatalog::Entry(node) : nullptr;
    if (!entry || !entry->Selectable)
        return false;
    const QTreeWidgetItem* own = FIdx ? FIdx->GetTreeNode(entry->ID) : nullptr;
    // A node that is here only as a group on the way to other points does not stand in the way; a
    // point already present does.
    return !own || !trvAkupunkturpunkte->IsItemNode(own);
}

bool TfmTherapieinformationen::DropPoint(const QObject* source)
{
    // Checked again, because the current node or the record may differ from when the drag was last
    // tested.
    if (!AcceptsDragFrom(source))
        return false;
    const CatalogEntry* entry = TCatalog::Entry(qobject_cast<const TAkupunkturTree*>(source)->currentItem());
    TCatalog* points = TfmKatalog::Catalog(TCatalogState::csAkupunkturpunkte);
    QTreeWidgetItem* masterNode =
        points && points->TreeIndex() ? points->TreeIndex()->GetTreeNode(entry->ID) : nullptr;
    // Given up before a treatment is started, so that a point without a catalog node leaves
    // nothing behind.
    if (!masterNode)
        return false;
    if (RecordID() <= 0) {
        if (MessageDialog(LoadText(68), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
            return false;
        // The new treatment (and its appointment) first: starting it shows its empty tree.
        EditRecord();
    }
    // The stored points have to be in the tree before the new one joins them, or it would show the
    // new point alone.
    if (!FPointsLoaded)
        loadPoints();
    const int id = entry->ID;
    QTreeWidgetItem* copy = nullptr;
    {
        const TBulkUpdate bulk(trvAkupunkturpunkte);
        // Copies the point together with the groups above it from the catalog, not from the tree
        // it was dragged from.
        copy = points->AddPath(FIdx.get(), masterNode);
        const int image = Yeno::ImageIndex(masterNode);
        Yeno::SetImageIndex(copy, image);
        Yeno::SetSelectedIndex(copy, image);
        // Bedeutung 1 gives overlay 1, 2 gives 3 and 3 gives 5; 0 gives -1.
        Yeno::SetOverlayIndex(copy, 2 * entry->Bedeutung - 1);
        SetStateImage(copy, tmNeutral);
    }
    try {
        SaveRecordWith([this, id](int behandlungsId) {
            // Adds this one point and leaves the stored others alone, unlike writePoints, which
            // replaces the whole list.
            Yeno::TreatmentPoints::Add(Database(), behandlungsId, {id, Yeno::TreatmentPoints::NoStatus()});
            // A treatment saved just now had none; one the tree did not read is not known to
            // it, and a later write of its points is refused.
            if (FReadPointsOf != behandlungsId) {
                FReadPoints.clear();
                FReadPointsOf = behandlungsId;
            }
            // Keeps the remembered points level with the file, so that a later change of mode or
            // selection is compared correctly.
            FReadPoints.append({id, Yeno::TreatmentPoints::NoStatus()});
        });
    } catch (...) {
        // Not stored: the tree shows what the file holds.
        FPointsLoaded = false;
        Yeno::RunUserAction([this] { loadPoints(); });
        throw;
    }
    trvAkupunkturpunkte->SortTree();
    trvAkupunkturpunkte->scrollToItem(copy);
    // A single root with at most one child means that this is the first point, and it becomes the
    // current one. Otherwise the user's choice stays.
    if (trvAkupunkturpunkte->topLevelItemCount() == 1 &&
        trvAkupunkturpunkte->topLevelItem(0)->childCount() <= 1)
        trvAkupunkturpunkte->setCurrentItem(copy);
    tbtnTafeln->setEnabled(true);
    return true;
}

void TfmTherapieinformationen::ShowCharts()
{
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    if (!module || trvAkupunkturpunkte->topLevelItemCount() == 0)
        return;
    const QSqlDatabase practice = module->ADOCYenoDaten().Database();
    // The whole selection in one transaction, so the charts never show half of it; the new
    // window's own, so no other chart window shows it or changes it.
    QList<int> points;
    // Nodes without a catalog entry are left out, so unknown points do not reach the charts.
    for (QTreeWidgetItemIterator it(trvAkupunkturpunkte); *it; ++it)
        if (const CatalogEntry* entry = TCatalog::Entry(*it))
            points.append(entry->ID);
    // Returns the key under which the selection is stored; the chart window receives it as its ID.
    const int key = Yeno::ChartSelection::Create(practice, points);
    TAkupunkturtafelData data;
    data.ID = key;
    data.Context = QStringLiteral("Therapierte Punkte");
    data.Tafel = atAuswahlPunkte;
    // If no window opens, nobody would use the selection, so it is dropped again.
    if (QWidget* window = Yeno::FormRegistry::OpenDocking(mkCharts, &data))
        window->raise();
    else
        Yeno::ChartSelection::Drop(practice, key);
}

void TfmTherapieinformationen::ShowPointInformation(QTreeWidgetItem* node)
{
    const CatalogEntry* entry = node ? TCatalog::Entry(node) : nullptr;
    // A node without a catalog entry leaves the panel showing the point it had.
    if (!entry || !FPunktinformationen)
        return;
    TInformationenData data;
    data.ID = entry->ID;
    data.Context = node->text(0);
    // The message carries the address of a local variable, so it has to be handled before this
    // function returns.
    Yeno::SendMessage(FPunktinformationen, WM_FORMCOMMAND, FormCommand(mkInformation, fcShowRecord),
                      reinterpret_cast<qintptr>(&data));
}

void TfmTherapieinformationen::ApplySizes()
{
    TfmInformationenvorlage::ApplySizes();
    if (!tbtnKatalog)
        return;
    // Each button is given its own image index again after the base form has applied the sizes;
    // the choice of picture does not change.
    for (TLinkedButton* button : {static_cast<TLinkedButton*>(tbtnAnsicht), tbtnKatalog, tbtnTafeln})
        button->SetImageIndex(button->ImageIndex());
}

bool TfmTherapieinformationen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == trvAkupunkturpunkte) {
        // Focus and key presses are only observed here and still go on to the base form's filter.
        if (event->type() == QEvent::FocusIn)
            SetShowsHeadings(false);
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Enter activates the node, which shows it already.
            if (key->key() == Qt::Key_Space)
                ShowPointInformation(trvAkupunkturpunkte->currentItem());
        }
    }
    if (trvAkupunkturpunkte && watched == trvAkupunkturpunkte->viewport()) {
        // True ends the handling of a drag or drop event here; other events of the viewport go on
        // to the base form.
        if (Yeno::HandleCopyDrop(
                event, [this](const QObject* source) { return AcceptsDragFrom(source); },
                [this](const QObject* source) {
                    Yeno::RunUserAction([this, source] { DropPoint(source); });
                }))
            return true;
    }
    return TfmInformationenvorlage::eventFilter(watched, event);
}
