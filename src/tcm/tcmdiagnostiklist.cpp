/*
 * Shows ranked TCM diagnoses in a three-column list that mirrors FRanking, which owns the records
 * and does the counting. While symptoms are added, the ranking's two callbacks create an item for
 * a new diagnosis or relabel the one already there, and nothing is ordered yet. UpdateItems then
 * brings relations, count columns, order and markers up to date, and selecting an item runs it
 * again. Items hold bare pointers to the ranking's records, so they have to be removed before the
 * records are. FUpdating is set around clearing and sorting, because both disturb the selection
 * and would otherwise start another update.
 */
#include "tcm/tcmdiagnostiklist.h"

#include "data/adodatenmodule.h"
#include "foundation/setting.h"
#include "foundation/settingsections.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/shellsettings.h"
#include "tcm/bulkupdate.h"
#include "tcm/catalog.h"
#include "tcm/nodeimages.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <utility>

namespace {

// Clear of the node data, image and watch roles of the other catalog views.
constexpr int kStateRole = Qt::UserRole + 0x4E70;

const TSetting<int> kSortOrder{Yeno::Section::Parameter, QStringLiteral("TCMDiagnostik-Sortierreihenfolge"),
                               0};

// Pictures of the shared view list: the header marks of the Wurzel and Zweig columns.
constexpr int kWurzelImage = 5;
constexpr int kZweigImage = 6;

// The first store that applies is used: a file named by the caller, then the settings of the data
// module, and without a module the program's settings file. The caller owns the result, so each
// read or write of the order opens the store anew.
std::unique_ptr<TStdRegistry> openSettings(const QString& settingsFile)
{
    if (!settingsFile.isEmpty())
        return std::make_unique<TStdRegistry>(settingsFile);
    if (const TADODatenModule* module = TADODatenModule::Instance())
        return module->OpenSettings();
    return std::make_unique<TStdRegistry>(Yeno::Settings::ProgramSettingsFile());
}

// Draws an item's state image in a strip of its own left of the caption's image, as
// report lists with state images do; the strip stays clear of the selection colour.
class TStateImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The delegate's parent is the list it was created for, and that is where the state images
        // are found. Other columns, and lists without state images, are drawn in the ordinary way.
        const TImageList* states = index.column() == 0 ? Yeno::StateImageList(parent()) : nullptr;
        if (!states) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QVariant state = index.data(kStateRole);
        if (state.isValid()) {
            // Centres the image in the row: one 16 pixels high in a row of 20 starts (20 - 16) / 2
            // = 2 pixels below the top.
            const int y = option.rect.top() + (option.rect.height() - states->Height()) / 2;
            states->Draw(*painter, option.rect.left(), y, state.toInt());
        }
        // The strip is taken off the caption's rectangle even when the item has no marker, so
        // captions stay aligned and do not jump when the selection changes the markers.
        QStyleOptionViewItem rest(option);
        rest.rect.setLeft(option.rect.left() + states->Width());
        QStyledItemDelegate::paint(painter, rest, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Has to ask for the same strip that paint takes away, or captions in column 0 would be
        // cut short by the width of the state image. The row is also kept at least as high as that
        // image.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (const TImageList* states = index.column() == 0 ? Yeno::StateImageList(parent()) : nullptr)
            size = QSize(size.width() + states->Width(), std::max(size.height(), states->Height()));
        return size;
    }
};

} // namespace

TTCMDiagnostikList::TTCMDiagnostikList(QWidget* parent, const QString& settingsFile)
    : TTCMList(parent), FSettingsFile(settingsFile)
{
    setObjectName(QStringLiteral("lvTCMDiagnostik"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No hot tracking; the help cursor over items still needs the mouse moves.
    viewport()->setAttribute(Qt::WA_Hover, false);
    setItemDelegate(new TStateImageDelegate(this));
    // One picture list serves both purposes, so the significance images and the relation markers
    // are indexes into the same pictures.
    if (const TBilderModule* images = TBilderModule::Instance()) {
        TImageList* view16 = images->Images(TImageCategory::View, dn16x16);
        Yeno::SetImageList(this, view16);
        Yeno::SetStateImageList(this, view16);
    }
    // Has to follow SetImageList, because the header pictures are taken from the list's own
    // images.
    setupColumns();

    FRanking.OnItemAdded = [this](TTCMRankingRecord& record) { itemAdded(record); };
    FRanking.OnItemCounted = [this](TTCMRankingRecord& record) { itemCounted(record); };
    connect(this, &QTreeWidget::itemSelectionChanged, this, &TTCMDiagnostikList::selectionChanged);
    connect(header(), &QHeaderView::sectionClicked, this, &TTCMDiagnostikList::headerClicked);

    AddMenuSeparator();
    FSortGroup = new QActionGroup(this);
    FSortGroup->setExclusive(true);
    const QString captions[4] = {
        QStringLiteral("Sortiert nach &Häufigkeit"), QStringLiteral("Sortiert nach &Bedeutung"),
        QStringLiteral("Sortiert nach &Wurzeln"), QStringLiteral("Sortiert nach &Zweigen")};
    // The loop index doubles as the TSortOrder value, so the captions must keep the order of that
    // enumeration. UpdatePopupItems finds the action of an order by the same index.
    for (int i = 0; i < 4; ++i) {
        const auto order = TSortOrder(i);
        FSortItems[i] = AddMenuItem(captions[i], [this, order] { SetSortOrder(order); });
        FSortItems[i]->setCheckable(true);
        FSortItems[i]->setEnabled(true);
        FSortGroup->addAction(FSortItems[i]);
    }

    // Sets the ranking directly; SetSortOrder would write the value just read back to the
    // settings.
    FRanking.SetSortOrder(ReadSortOrder(FSettingsFile));
}

TTCMDiagnostikList::~TTCMDiagnostikList()
{
    // The items point to the records: they go first, and nothing reacts to it any more.
    disconnect(this, &QTreeWidget::itemSelectionChanged, this, &TTCMDiagnostikList::selectionChanged);
    FUpdating = true;
    // Done by hand because FRanking is destroyed after this body but before the base class that
    // owns the items, which would leave them pointing to dead records in between.
    clear();
}

void TTCMDiagnostikList::setupColumns()
{
    setColumnCount(3);
    QTreeWidgetItem* titles = headerItem();
    titles->setText(0, QStringLiteral("TCM-Diagnose"));
    titles->setText(1, QString());
    titles->setText(2, QString());
    if (const TImageList* images = Yeno::ImageList(this)) {
        titles->setIcon(1, images->Icon(kWurzelImage));
        titles->setIcon(2, images->Icon(kZweigImage));
    }
    // The two narrow headers show only pictures: their names come as tool tips.
    titles->setToolTip(1, QStringLiteral("Wurzel"));
    titles->setToolTip(2, QStringLiteral("Zweig"));
    titles->setTextAlignment(1, Qt::AlignCenter);
    titles->setTextAlignment(2, Qt::AlignCenter);
    QHeaderView* head = header();
    head->setSectionsClickable(true);
    head->setSectionsMovable(false);
    head->setStretchLastSection(false);
    head->setSectionResizeMode(0, QHeaderView::Stretch);
    // Narrow: room for "99x" or the header picture, whichever is wider.
    const int narrow =
        std::max(fontMetrics().horizontalAdvance(QStringLiteral("99x")), iconSize().width()) + 16;
    for (int column : {1, 2}) {
        head->setSectionResizeMode(column, QHeaderView::Fixed);
        setColumnWidth(column, narrow);
    }
}

TSortOrder TTCMDiagnostikList::ReadSortOrder(const QString& settingsFile)
{
    int value = 0;
    try {
        auto settings = openSettings(settingsFile);
        value = kSortOrder.Read(*settings);
    } catch (const EFileError&) {
        // An unreadable settings file leaves the default order.
    }
    // A stored 7 or -1 names no order and would also index outside FSortItems in UpdatePopupItems,
    // so anything beyond 0 to 3 becomes soHaeufigkeit.
    return value >= 0 && value <= 3 ? TSortOrder(value) : TSortOrder::soHaeufigkeit;
}

TTCMRankingRecord* TTCMDiagnostikList::Record(const QTreeWidgetItem* item)
{
    return item ? Yeno::NodeDataAs<TTCMRankingRecord>(item) : nullptr;
}

int TTCMDiagnostikList::StateIndex(const QTreeWidgetItem* item)
{
    const QVariant state = item ? item->data(0, kStateRole) : QVariant();
    return state.isValid() ? state.toInt() : -1;
}

void TTCMDiagnostikList::AddItems(const QTreeWidgetItem* symptomNode)
{
    FRanking.AddItems(symptomNode ? TCatalog::Entry(symptomNode) : nullptr);
}

void TTCMDiagnostikList::AddItems(const QTreeWidget* symptomTree)
{
    if (symptomTree)
        AddItems(symptomTree->currentItem());
}

QList<const CatalogEntry*> TTCMDiagnostikList::Symptoms(const TTreeIndex* index)
{
    QList<const CatalogEntry*> symptoms;
    if (!index)
        return symptoms;
    const int base = Yeno::IndexBase(index->TreeView());
    index->Iterate(
        [&](void*, TVarAVLNode* node) {
            // Nodes at or below the base are not symptoms and are left out: with a base of 14,
            // image 14 is skipped and image 15 is taken.
            const auto* item = static_cast<const QTreeWidgetItem*>(node->Data());
            if (item && Yeno::ImageIndex(item) > base)
                symptoms.append(TCatalog::Entry(item));
        },
        nullptr);
    return symptoms;
}

void TTCMDiagnostikList::itemAdded(TTCMRankingRecord& record)
{
    auto* item = new QTreeWidgetItem(QStringList{TTCMRanking::ItemCaption(record)});
    // The item keeps the address of the record, not a copy, so the record must stay where it is
    // for as long as the item exists.
    Yeno::SetNodeData(item, &record);
    FItemByID.insert(record.ID, item);
    addTopLevelItem(item);
    Yeno::SetImageIndex(item, TTCMRanking::ImageOf(record.Bedeutung));
}

void TTCMDiagnostikList::itemCounted(TTCMRankingRecord& record)
{
    QTreeWidgetItem* item = Item(record.ID);
    if (!item)
        return;
    // Another naming of the diagnosis changes the count in the caption and possibly the
    // significance. The item stays in its old place until UpdateItems sorts.
    item->setText(0, TTCMRanking::ItemCaption(record));
    const int image = TTCMRanking::ImageOf(record.Bedeutung);
    if (Yeno::ImageIndex(item) != image)
        Yeno::SetImageIndex(item, image);
}

void TTCMDiagnostikList::UpdateItems()
{
    const Yeno::TBulkUpdate bulk(this);
    // The former value is restored at the end instead of false, so that a call made while the flag
    // is already set does not lift the guard of its caller.
    const bool updating = std::exchange(FUpdating, true);
    // Comes before the columns are filled, since they show the Wurzel and Zweig counts it leaves
    // in the records.
    FRanking.UpdateRelations();
    for (const TTCMRankingRecord* record : FRanking.Items()) {
        if (QTreeWidgetItem* item = Item(record->ID)) {
            item->setText(1, TTCMRanking::CountText(record->Wurzel));
            item->setText(2, TTCMRanking::CountText(record->Zweig));
        }
    }
    SortItems();
    RefreshMarkers();
    FUpdating = updating;
}

void TTCMDiagnostikList::Clear()
{
    // Items go first, then the ID map, then the records, so that no item outlives its record and
    // Item cannot return a deleted item. The flag keeps the lost selection from starting
    // UpdateItems half way.
    const bool updating = std::exchange(FUpdating, true);
    clear();
    FItemByID.clear();
    FRanking.Clear();
    FUpdating = updating;
}

void TTCMDiagnostikList::applySortOrder(TSortOrder order)
{
    // Sorting asks the ranking to compare, so the ranking must know the new order first. The
    // records themselves do not change, and no counts are worked out again.
    FRanking.SetSortOrder(order);
    const bool updating = std::exchange(FUpdating, true);
    SortItems();
    FUpdating = updating;
    if (QTreeWidgetItem* item = currentItem())
        scrollToItem(item);
}

void TTCMDiagnostikList::SetSortOrder(TSortOrder order)
{
    // The list is sorted before the settings are opened, so a failure to store the order still
    // leaves it sorted as asked.
    applySortOrder(order);
    auto settings = openSettings(FSettingsFile);
    kSortOrder.Write(*settings, int(order));
}

void TTCMDiagnostikList::headerClicked(int column)
{
    // Column 0 toggles between the two counts of the symptoms; the order is not stored.
    switch (column) {
    case 0:
        // Coming from soWurzel or soZweig, the first click gives soHaeufigkeit and the second
        // soBedeutung.
        applySortOrder(SortOrder() == TSortOrder::soHaeufigkeit ? TSortOrder::soBedeutung
                                                                : TSortOrder::soHaeufigkeit);
        break;
    case 1:
        applySortOrder(TSortOrder::soWurzel);
        break;
    case 2:
        applySortOrder(TSortOrder::soZweig);
        break;
    default:
        break;
    }
}

void TTCMDiagnostikList::selectionChanged()
{
    if (FUpdating)
        return;
    // The signal also comes when the selection is emptied, and the current item may then be
    // unselected; only a selected item starts the update.
    QTreeWidgetItem* item = currentItem();
    if (item && item->isSelected())
        UpdateItems();
}

void TTCMDiagnostikList::RefreshMarkers()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    const TTCMRankingRecord* s = Record(selected.first());
    for (int i = 0, count = topLevelItemCount(); i < count; ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const TTCMRankingRecord* record = Record(item);
        const int marker = record ? TTCMRanking::RelationMarker(*record, s) : 0;
        // RelationMarker says 0 for no relation where StateIndex says -1, so 0 is translated
        // before comparing. An item going from 6 to no relation compares 6 with -1 and gets an
        // invalid value, which paint takes as no image. Items whose marker stays the same are not
        // touched.
        if (StateIndex(item) != (marker ? marker : -1))
            item->setData(0, kStateRole, marker ? QVariant(marker) : QVariant());
    }
}

QString TTCMDiagnostikList::ItemText(const QTreeWidgetItem* item) const
{
    if (const TTCMRankingRecord* record = Record(item))
        return record->Text;
    return TTCMList::ItemText(item);
}

bool TTCMDiagnostikList::LessThan(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const
{
    const TTCMRankingRecord* ra = Record(a);
    const TTCMRankingRecord* rb = Record(b);
    if (ra && rb)
        return FRanking.Compare(*ra, *rb) < 0;
    return TTCMList::LessThan(a, b);
}

void TTCMDiagnostikList::UpdatePopupItems()
{
    TTCMList::UpdatePopupItems();
    // Clicks on the header change the order without going through the menu, so the check mark is
    // set each time the menu is prepared; the exclusive group clears the former one.
    FSortItems[int(SortOrder())]->setChecked(true);
}

void TTCMDiagnostikList::mousePressEvent(QMouseEvent* event)
{
    TTCMList::mousePressEvent(event);
    // A press on the item already selected sends no selection signal, so the markers are refreshed
    // here as well; keyReleaseEvent does the same for the keyboard.
    if (event->button() == Qt::LeftButton)
        RefreshMarkers();
}

void TTCMDiagnostikList::keyReleaseEvent(QKeyEvent* event)
{
    TTCMList::keyReleaseEvent(event);
    RefreshMarkers();
}
