/*
 * Lets the user link terms in a grid and shows the acupuncture points that follow from it. Terms
 * enter through AddToHeaderCol, from a drop, the catalog dialog or a ShowRecord message. FGrid
 * holds the links; FGridView is only a picture of it, so a change to FGrid must be followed by
 * syncGrid. ShowPage evaluates FGrid when the result page opens and fills the tree, and
 * selectPoint passes the chosen point to the embedded information form. FGrid and FTermIdx name
 * the same terms and must be filled and cleared together.
 */
#include "tcm/punktrecherche.h"

#include "data/adodatenmodule.h"
#include "output/messagedialog.h"
#include "platform/application.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/messages.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/busycursor.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/localization.h"
#include "tcm/akupunkturtafeln.h"
#include "tcm/avllistview.h"
#include "tcm/avltreeview.h"
#include "tcm/bulkupdate.h"
#include "tcm/catalog.h"
#include "tcm/chartselection.h"
#include "tcm/katalog.h"
#include "tcm/nodeimages.h"
#include "tcm/punktinformationen.h"
#include "tcm/tcmprinting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kKatalogImage = 2;
constexpr int kVereinigungImage = 9;
constexpr int kSchnittImage = 10;
constexpr int kTafelnImage = 12;
constexpr int kAnsichtImage = 15;
constexpr int kDruckenImage = 17;
// Score groups take the image one below this base (8), the meridian nodes the base itself (9).
// Points do not use it: they copy the image of their master node.
constexpr int kPointIndexBase = 9;

// Also measured in applyLayout, where it sets the least width of column 0.
const QString kTCMAuswahl = QStringLiteral("TCM-Auswahl");
const QString kVerknuepftePunkte = QStringLiteral("Verknüpfte Punkte");

// May be null. The helpers below then fall back to a 16 by 16 size, an empty pixmap and a factor
// of 1, so painting and layout work without the image module.
const TBilderModule* images()
{
    return TBilderModule::Instance();
}

QSize miscSize()
{
    const TBilderModule* module = images();
    const TImageList* list = module ? module->MiscImages() : nullptr;
    return list ? list->Size() : QSize(16, 16);
}

QPixmap imageOf(TImageCategory category, int index)
{
    const TBilderModule* module = images();
    const TImageList* list = module ? module->Images(category) : nullptr;
    return list ? list->Pixmap(index) : QPixmap();
}

// Scaling 1000 instead of 1 keeps three decimals of the factor: a scaled value of 1250 gives 1.25.
double magnification()
{
    const TBilderModule* module = images();
    return module ? module->Scaled(1000) / 1000.0 : 1.0;
}

// Draws the cells as the research shows them; the grid keeps the texts.
class TGridDelegate : public QStyledItemDelegate {
public:
    // The grid is also the QObject parent, so the delegate is deleted along with it and FGrid
    // needs no null check.
    explicit TGridDelegate(TRechercheGridView* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    // Row 0 and column 0 serve as headers, which leaves four cases: corner, column header, term
    // caption and link cell. The option's state is not looked at, so a selected cell looks like
    // the others.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        // The header branch changes the font and moves and turns the coordinate system; without
        // save and restore the cells painted next would be displaced.
        painter->save();
        painter->fillRect(r,
                          FGrid->palette().color(index.row() == 0 || index.column() == 0 ? QPalette::Button
                                                                                         : QPalette::Base));
        const QString text = index.data().toString();
        const int column = index.column();
        const int row = index.row();
        if (column == 0 && row == 0) {
            // QRect::right() is the last pixel inside the cell, hence the + 1. In a cell from 0 to
            // 99 a 16 pixel image starts at 99 - 2 - 16 + 1 = 82 and ends at 97, which leaves two
            // pixels free.
            const QPixmap image = imageOf(TImageCategory::Action, 7);
            painter->drawPixmap(r.right() - 2 - image.width() + 1, r.top() + 2, image);
            painter->drawText(QRect(r.left() + 2, r.top(), r.width() - 2, r.height() - 2),
                              Qt::AlignLeft | Qt::AlignBottom, text);
        } else if (row == 0) {
            const QPixmap image = imageOf(TImageCategory::Action, 8);
            painter->drawPixmap(r.left() + (r.width() - image.width()) / 2, r.top() + 2, image);
            if (!text.isEmpty()) {
                painter->setFont(FGrid->VerticalFont);
                const QFontMetrics metrics(FGrid->VerticalFont);
                // After the turn by -90 degrees the text runs upwards from the bottom of the cell
                // and its ascent points left. With a width of 20 and an ascent of 12 the baseline
                // lies at 16, so the letters fill 4 to 16 and stand centred.
                painter->translate(r.left() + (r.width() + metrics.ascent()) / 2, r.bottom() - 2);
                painter->rotate(-90);
                painter->drawText(0, 0, text);
            }
        } else if (column == 0) {
            const QPixmap image = imageOf(TImageCategory::View, 4);
            painter->drawPixmap(r.left() + 2, r.top() + 1, image);
            const int left = r.left() + 2 + image.width() + 1;
            painter->drawText(QRect(left, r.top(), r.right() - left, r.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, text);
        } else if (text == QLatin1String("1") || text == QLatin1String("2")) {
            // Only the states 1 and 2 have a picture; a cell with other content stays blank.
            // Without the image list the digit itself is drawn, so that the links remain readable.
            const QPixmap image = imageOf(TImageCategory::Misc, text == QLatin1String("1") ? 0 : 6);
            if (image.isNull())
                painter->drawText(r, Qt::AlignCenter, text);
            else
                painter->drawPixmap(r.left() + (r.width() - image.width()) / 2,
                                    r.top() + (r.height() - image.height()) / 2, image);
        }
        painter->restore();
    }

private:
    TRechercheGridView* FGrid;
};

// The model index of a tree item, for the view's measures.
QModelIndex IndexOf(const QTreeWidgetItem* item)
{
    // An invalid index stands for the model's root. The recursion over the parents therefore ends
    // properly at a top-level item, whose parent is null.
    if (!item || !item->treeWidget())
        return {};
    const QTreeWidgetItem* parent = item->parent();
    const int row = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(item))
                           : item->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    return item->treeWidget()->model()->index(row, 0, IndexOf(parent));
}

// Higher score first, then by caption.
void sortChildren(QTreeWidgetItem* parent)
{
    // The children are taken out, sorted as a plain list and put back. Items taken out lose their
    // expanded state, which is why evaluate expands the tree only after sorting.
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    // Stable, so entries that compare equal keep the order in which evaluate added them, that is
    // by ascending point number.
    std::stable_sort(children.begin(), children.end(),
                     [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                         return Yeno::Recherche::ResultLess(a->text(0), b->text(0));
                     });
    parent->addChildren(children);
    for (QTreeWidgetItem* child : children)
        sortChildren(child);
}

} // namespace

TRechercheGridView::TRechercheGridView(QWidget* parent) : QTableWidget(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    // Move events are needed without a pressed button too, since mouseMoveEvent changes the cursor
    // over the caption cells.
    setMouseTracking(true);
    // The view's own headers stay hidden because row 0 and column 0 take their part. That is also
    // why the moving of columns is done by the mouse handlers here and not by QHeaderView.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setItemDelegate(new TGridDelegate(this));
}

void TRechercheGridView::dragEnterEvent(QDragEnterEvent* event)
{
    // The drag's mime data is not read; the source widget alone decides. Without a DropTermID
    // function, or with an ID of 0, the drop is refused.
    if (DropTermID && DropTermID(event->source()) > 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TRechercheGridView::dragMoveEvent(QDragMoveEvent* event)
{
    if (DropTermID && DropTermID(event->source()) > 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TRechercheGridView::dropEvent(QDropEvent* event)
{
    // The term is asked for again at the drop, because the answers given during the drag are not
    // kept.
    const int id = DropTermID ? DropTermID(event->source()) : 0;
    if (id <= 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (OnDropTerm)
        OnDropTerm(id);
}

int TRechercheGridView::moveTarget(int x) const
{
    const int last = lastLinkColumn();
    // columnAt gives -1 outside the cells; x is then compared with the start of column 1 to tell
    // left from right. With link columns 1 to 3, a pointer over the terms gives 1, and one beyond
    // column 3 gives 3.
    const int column = columnAt(x);
    if (column >= 1 && column <= last)
        return column;
    // Left of the link columns (over the terms) or right of them (the placeholder, or past it).
    return column == 0 || (column < 0 && x < columnViewportPosition(1)) ? 1 : last;
}

void TRechercheGridView::mousePressEvent(QMouseEvent* event)
{
    // FMoveFrom doubles as the flag for a held header press: 0 means none, as column 0 cannot be
    // moved. The press is not handed to the base class, so a header cell does not reach ClickCell
    // through cellClicked.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() == 0 && index.column() >= 1 &&
        index.column() <= lastLinkColumn()) {
        // A header cell: the start of moving its column; a click there changes nothing.
        FMoveFrom = FMoveTo = index.column();
        FMoving = false;
        FPressPos = event->position().toPoint();
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void TRechercheGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (FMoveFrom > 0) {
        // The state is copied and reset before OnMoveColumn is called, because that call rebuilds
        // the table and the view must no longer count as moving by then.
        const int from = FMoveFrom, to = FMoveTo;
        const bool moved = FMoving;
        FMoveFrom = FMoveTo = 0;
        FMoving = false;
        viewport()->unsetCursor();
        viewport()->update();
        event->accept();
        if (moved && from != to && OnMoveColumn)
            OnMoveColumn(from, to);
        return;
    }
    QTableWidget::mouseReleaseEvent(event);
}

void TRechercheGridView::paintEvent(QPaintEvent* event)
{
    // The base class paints first; the marker would otherwise be covered by the cells.
    QTableWidget::paintEvent(event);
    if (!FMoving || FMoveTo < 1)
        return;
    // Where the column will go: before the target when it moves left, after it when right.
    const int left = columnViewportPosition(FMoveTo);
    // With columns 20 wide, moving 1 to 3 where column 3 starts at 140 gives x = 159, and the bar
    // covers 158 to 160. Moving 3 to 1 where column 1 starts at 100 gives x = 100, and the bar
    // covers 99 to 101.
    const int x = FMoveTo > FMoveFrom ? left + columnWidth(FMoveTo) - 1 : left;
    // The bar ends at the last row or at the edge of the viewport, whichever comes first. There is
    // at least one row here, since a move starts on a cell of row 0.
    int bottom = rowViewportPosition(rowCount() - 1) + rowHeight(rowCount() - 1);
    bottom = std::min(bottom, viewport()->height());
    QPainter painter(viewport());
    painter.fillRect(QRect(x - 1, 0, 3, bottom), palette().color(QPalette::Highlight));
}

void TRechercheGridView::mouseMoveEvent(QMouseEvent* event)
{
    if (FMoveFrom > 0) {
        const QPoint pos = event->position().toPoint();
        // Below the drag distance the press still counts as a click. Once passed, FMoving stays
        // set until the release, even if the pointer comes back; from and to are then equal and
        // nothing is moved.
        if (!FMoving && (pos - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
            FMoving = true;
            viewport()->setCursor(Qt::ClosedHandCursor);
        }
        if (FMoving) {
            const int target = moveTarget(pos.x());
            // Repainting only on a new target keeps the marker from being redrawn at each mouse
            // event.
            if (target != FMoveTo) {
                FMoveTo = target;
                viewport()->update();
            }
        }
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // The caption cells have a context menu.
    if (index.isValid() && index.column() == 0 && index.row() >= 1)
        viewport()->setCursor(Yeno::HelpCursor());
    else
        viewport()->unsetCursor();
    QTableWidget::mouseMoveEvent(event);
}

TfmPunktrecherche::TfmPunktrecherche(QWidget* owner) : TDockForm(owner)
{
    construct();
}

TfmPunktrecherche::TfmPunktrecherche(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel)
    : TDockForm(owner, dockHost, controlPanel)
{
    construct();
}

void TfmPunktrecherche::construct()
{
    setObjectName(QStringLiteral("fmPunktrecherche"));
    setWindowTitle(QStringLiteral("Punktrecherche"));
    setProperty("HelpContext", 248);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The terms' master nodes: the catalog dialog prefills its selection from them.
    const TCatalog* terms = TfmKatalog::Catalog(TCatalogState::csTCMDiagnosen);
    // Without a catalog the index has no tree. AddToHeaderCol then finds no master node and adds
    // nothing, so the index stays empty.
    FTermIdx = std::make_unique<TTreeIndex>(terms ? terms->TreeView() : nullptr);
    buildControls();
    resize(370, 312);
}

// Defaulted here, where treeindex.h is included, so that the smart pointer FTermIdx deletes a
// complete type.
TfmPunktrecherche::~TfmPunktrecherche() = default;

void TfmPunktrecherche::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("tabsPunktrecherche"));
    Yeno::SetHint(FTabs, QStringLiteral("Register zur Punktrecherche"));
    FTabs->addTab(QStringLiteral("Verknüpfung"));
    FTabs->addTab(QStringLiteral("Ergebnis"));
    layout->addWidget(FTabs);
    FPages = new QStackedWidget(this);
    layout->addWidget(FPages, 1);

    // Page 0: the link grid.
    auto* links = new QWidget(FPages);
    links->setObjectName(QStringLiteral("pnlVerknuepfung"));
    auto* linksLayout = new QVBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->setSpacing(0);
    const TToolBarParts linkBar = BuildToolBar(
        links, QStringLiteral("Verknüpfung"), QStringLiteral("Verknüpfung"),
        {{TToolBarEntry::tkButton, QStringLiteral("tbtnKatalog"), QStringLiteral("|TCM-Katalog"),
          kKatalogImage},
         {TToolBarEntry::tkSeparator},
         {TToolBarEntry::tkButton, QStringLiteral("tbtnVereinigung"),
          QStringLiteral("|Verknüpfungen für größte Ergebnismenge vorbereiten"), kVereinigungImage},
         {TToolBarEntry::tkButton, QStringLiteral("tbtnSchnitt"),
          QStringLiteral("|Verknüpfungen für kleinste Ergebnismenge vorbereiten"), kSchnittImage}});
    FLinkBar = linkBar.Bar;
    // The numbers count the buttons only: the separator between the first and the second entry has
    // none.
    FKatalog = linkBar.Button(0);
    FVereinigung = linkBar.Button(1);
    FSchnitt = linkBar.Button(2);
    connect(FKatalog, &QToolButton::clicked, this, [this] { Yeno::RunUserAction([this] { EditTerms(); }); });
    connect(FVereinigung, &QToolButton::clicked, this, [this] { PrepareUnion(); });
    connect(FSchnitt, &QToolButton::clicked, this, [this] { PrepareIntersection(); });
    linksLayout->addWidget(linkBar.Host);
    FGridView = new TRechercheGridView(links);
    FGridView->setObjectName(QStringLiteral("sgVerknuepfung"));
    Yeno::SetHint(FGridView, QStringLiteral("|Verknüpfung von TCM-Diagnosen und TCM-Begriffen"));
    // The view knows nothing of catalogs or terms. It asks through these functions, and the form
    // alone changes FGrid.
    FGridView->DropTermID = [this](QObject* source) { return DropTermID(source); };
    FGridView->OnDropTerm = [this](int id) { Yeno::RunUserAction([this, id] { AddToHeaderCol(id); }); };
    // Qt reports row before column, while ClickCell and the FGrid methods take the column first.
    connect(FGridView, &QTableWidget::cellClicked, this,
            [this](int row, int column) { ClickCell(column, row); });
    FGridView->OnMoveColumn = [this](int from, int to) { MoveColumn(from, to); };
    FGridView->setContextMenuPolicy(Qt::CustomContextMenu);
    FGridMenu = new QMenu(this);
    FGridMenu->setObjectName(QStringLiteral("pmnVerknuepfung"));
    FItmTafeln = FGridMenu->addAction(QStringLiteral("&Akupunkturtafeln"));
    FItmTafeln->setObjectName(QStringLiteral("itmAkupunkturtafeln"));
    FItmInformationen = FGridMenu->addAction(QStringLiteral("TCM-&Informationen"));
    FItmInformationen->setObjectName(QStringLiteral("itmTCMInformationen"));
    // PrepareGridMenu must run before the menu appears: it stores the term under the pointer and
    // enables the entries. popup returns at once, so the term is kept in FMenuTermID until one of
    // the actions is triggered.
    connect(FGridView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PrepareGridMenu(pos);
        FGridMenu->popup(FGridView->viewport()->mapToGlobal(pos));
    });
    connect(FItmTafeln, &QAction::triggered, this, [this] {
        TAkupunkturtafelData data;
        data.ID = FMenuTermID;
        // Only a starting value, since a right click need not have made its row current. The loop
        // replaces it with the caption of the row that holds the menu's term. Row 1 exists, as the
        // entry is enabled only when a term was found.
        data.Context = FGrid.Row(FGridView->currentRow() > 0 ? FGridView->currentRow() : 1).Caption;
        for (int r = 1; r <= FGrid.RowCount(); ++r)
            if (FGrid.Row(r).TermID == FMenuTermID)
                data.Context = FGrid.Row(r).Caption;
        data.Tafel = atTCMPunkte;
        Yeno::FormRegistry::OpenDocking(mkCharts, &data);
    });
    connect(FItmInformationen, &QAction::triggered, this, [this] {
        TInformationenData data;
        data.ID = FMenuTermID;
        for (int r = 1; r <= FGrid.RowCount(); ++r)
            if (FGrid.Row(r).TermID == FMenuTermID)
                data.Context = FGrid.Row(r).Caption;
        Yeno::FormRegistry::OpenDocking(mkInformation, &data);
    });
    linksLayout->addWidget(FGridView, 1);
    FAusgelassen = new QLabel(links);
    FAusgelassen->setObjectName(QStringLiteral("laAusgelassen"));
    FAusgelassen->setWordWrap(true);
    FAusgelassen->hide();
    linksLayout->addWidget(FAusgelassen);
    FPages->addWidget(links);

    // Page 1: the result.
    auto* result = new QWidget(FPages);
    result->setObjectName(QStringLiteral("pnlErgebnis"));
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(0);
    const TToolBarParts resultBar =
        BuildToolBar(result, QStringLiteral("Ergebnis"), QStringLiteral("Ergebnis"),
                     {{TToolBarEntry::tkExpandButton, QStringLiteral("tbtnAnsicht"),
                       QStringLiteral("|Ansicht umschalten"), kAnsichtImage},
                      {TToolBarEntry::tkSeparator},
                      {TToolBarEntry::tkButton, QStringLiteral("tbtnTafeln"),
                       QStringLiteral("|Akupunkturtafeln der recherchierten Akupunkturpunkte"), kTafelnImage},
                      {TToolBarEntry::tkSeparator},
                      {TToolBarEntry::tkButton, QStringLiteral("tbtnDrucken"),
                       QStringLiteral("|Punktinformationen der diagnostizierten Akupunkturpunkte drucken"),
                       kDruckenImage}});
    FResultBar = resultBar.Bar;
    FAnsicht = resultBar.Button<TExpandTreeViewButton>(0);
    FTafeln = resultBar.Button(1);
    FDrucken = resultBar.Button(2);
    // Stays off until ShowPage has found at least one point.
    FTafeln->setEnabled(false);
    // Enabled with a result that the report module can print.
    FDrucken->setEnabled(false);
    connect(FDrucken, &QToolButton::clicked, this, [this] { Print(); });
    connect(FTafeln, &QToolButton::clicked, this, [this] { Yeno::RunUserAction([this] { OpenTafeln(); }); });
    FAnzahl = new QLabel(QStringLiteral("0"), resultBar.Bar);
    FAnzahl->setObjectName(QStringLiteral("laAnzahl"));
    Yeno::SetHint(FAnzahl, QStringLiteral("Anzahl der Akupunkturpunkte"));
    FAnzahl->setMinimumWidth(30);
    resultBar.Bar->addWidget(FAnzahl);
    resultBar.Bar->addSeparator();
    FPunkt = new QLabel(resultBar.Bar);
    FPunkt->setObjectName(QStringLiteral("laPunkt"));
    Yeno::SetHint(FPunkt, QStringLiteral("Aktueller Akupunkturpunkt"));
    FPunkt->setMinimumWidth(60);
    resultBar.Bar->addWidget(FPunkt);
    resultLayout->addWidget(resultBar.Host);

    auto* splitter = new QSplitter(Qt::Horizontal, result);
    FTree = new TAkupunkturTree(splitter);
    FTree->setObjectName(QStringLiteral("trvAkupunkturpunkte"));
    FTree->SetIndexBase(kPointIndexBase);
    Yeno::SetHint(FTree, QStringLiteral("|Übersicht der recherchierten Akupunkturpunkte"));
    FTree->setSortingEnabled(false);
    FAnsicht->SetControl(FTree);
    FAnsicht->SetExpanded(true);
    // Both signals are needed: itemActivated covers the choice by keyboard. Group and meridian
    // nodes arrive here too, and selectPoint passes over them.
    connect(FTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { selectPoint(node); });
    connect(FTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* node) { selectPoint(node); });
    if (QMenu* menu = FTree->PopupMenu()) {
        // New entries go before the first existing one, which gives the new action, a separator
        // and then the tree's own entries. In an empty menu value(0) is null and Qt appends
        // instead.
        QAction* first = menu->actions().value(0);
        FItmZugehoerigkeit = new QAction(QStringLiteral("TCM-&Zugehörigkeit"), menu);
        FItmZugehoerigkeit->setObjectName(QStringLiteral("itmZugehoerigkeit"));
        menu->insertAction(first, FItmZugehoerigkeit);
        menu->insertSeparator(first);
        connect(FItmZugehoerigkeit, &QAction::triggered, this,
                [this] { Yeno::RunUserAction([this] { openOutline(); }); });
    }
    // openOutline passes the active ID on as its parameter, so the entry needs a positive one. The
    // action is missing when the tree has no menu, hence the check.
    FTree->OnPopup = [this](TAVLTreeView& tree) {
        if (FItmZugehoerigkeit)
            FItmZugehoerigkeit->setEnabled(tree.ActiveID() > 0);
    };
    // Created without an owner, then made a child of the splitter. Qt::Widget takes off the window
    // flags, so that the form is embedded instead of floating as a window. setParent hides a
    // widget, which is why show follows below.
    FInfo = CreateForm<TfmPunktinformationen>(nullptr);
    FInfo->setParent(splitter, Qt::Widget);
    FInfo->setObjectName(QStringLiteral("fmPunktinformationen"));
    splitter->addWidget(FTree);
    splitter->addWidget(FInfo);
    // The indexes rely on the two addWidget calls: 0 is the tree, 1 the information. Extra width
    // goes to the information and the tree keeps its own.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Neither side may vanish by dragging the splitter: the tree holds the result.
    splitter->setChildrenCollapsible(false);
    FInfo->show();
    resultLayout->addWidget(splitter, 1);
    FPages->addWidget(result);

    // Connected last, because the tab bar already sends this signal when its first tab is added,
    // before the pages and the tree exist. The handler acts when the tab has run ahead of the
    // page, and ShowPage brings the page along.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index != FPages->currentIndex())
            Yeno::RunUserAction([this, index] { ShowPage(index); });
    });
    applyLayout();
}

void TfmPunktrecherche::FormCreate()
{
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance())
        Yeno::SetComponents(*module, this);
    applyLayout();
}

// The parameters go to the base class only; applyLayout asks for the magnification itself, so it
// can also be called where none is at hand.
void TfmPunktrecherche::AfterDisplaySize(const TBilderModule& images, double magnification)
{
    TDockForm::AfterDisplaySize(images, magnification);
    applyLayout();
}

void TfmPunktrecherche::DoNotify(TMessage& message)
{
    if (message.WParam == nfDisplay)
        applyLayout();
}

int TfmPunktrecherche::Page() const
{
    return FPages->currentIndex();
}

void TfmPunktrecherche::Init()
{
    // Grid and index are emptied together. A term left in the index would be preselected in the
    // catalog dialog and let through by the outline's filter without having a row.
    FGrid.Clear();
    FTermIdx->Clear();
    syncGrid();
    // Changing the tab may already run ShowPage through the tab signal. For this page that only
    // switches and evaluates nothing.
    FTabs->setCurrentIndex(pgVerknuepfung);
    FPages->setCurrentIndex(pgVerknuepfung);
}

// True only if the term was new and found in the catalog. An ID of 0 or less, a term that already
// has a row, an unknown ID or a missing catalog gives false and leaves FGrid as it is. Callers can
// use the result to decide whether to set links.
bool TfmPunktrecherche::AddToHeaderCol(int id)
{
    TCatalog* catalog = TfmKatalog::Catalog(TCatalogState::csTCMDiagnosen);
    QTreeWidgetItem* master = nullptr;
    if (catalog && id > 0 && !FGrid.HasTerm(id)) {
        // Has to come before the lookup, so that GetTreeNode searches the finished tree and does
        // not miss a term.
        catalog->WaitFor();
        master = catalog->TreeIndex()->GetTreeNode(id);
    }
    if (master) {
        TRechercheGrid::TRow row;
        row.TermID = id;
        row.Caption = master->text(0);
        // Without a connected database the term still gets its row, only with no points read for
        // it.
        if (TADODatenModule* module = TADODatenModule::ConnectedInstance())
            row.Points = Yeno::Recherche::TermPoints(module->ADOCYenoDaten().Database(), id, &row.Skipped);
        // The row is moved from and not used afterwards; the index entry below takes id and master
        // instead.
        FGrid.AddRow(std::move(row));
        FTermIdx->Add(id, master);
    }
    syncGrid();
    return master != nullptr;
}

// Adds up the counts of the single rows, which run from 1. A skipped point that is linked with two
// terms therefore counts twice.
int TfmPunktrecherche::SkippedPoints() const
{
    int skipped = 0;
    for (int r = 1; r <= FGrid.RowCount(); ++r)
        skipped += FGrid.Row(r).Skipped;
    return skipped;
}

// Rebuilds the whole view from FGrid, then lays it out. Items, current cell and sizes do not
// survive as such, so a caller that needs the current cell must set it again, as ClickCell does.
void TfmPunktrecherche::syncGrid()
{
    const bool empty = FGrid.IsEmpty();
    // Removes the items but leaves the row and column counts, which are set next.
    FGridView->clear();
    // One more row and column than FGrid has, for the headers: three terms in two columns give 4
    // rows and 3 columns. An empty grid gets no cells at all, not even the corner.
    FGridView->setRowCount(empty ? 0 : FGrid.RowCount() + 1);
    FGridView->setColumnCount(empty ? 0 : FGrid.ColumnCount() + 1);
    if (!empty) {
        FGridView->setItem(0, 0, new QTableWidgetItem(kTCMAuswahl));
        // View and grid share the numbers from 1 on, but setItem takes the row first and
        // FGrid.Cell the column first.
        for (int r = 1; r <= FGrid.RowCount(); ++r) {
            FGridView->setItem(r, 0, new QTableWidgetItem(FGrid.Row(r).Caption));
            for (int c = 1; c <= FGrid.ColumnCount(); ++c)
                FGridView->setItem(r, c, new QTableWidgetItem(QString(QChar::fromLatin1(FGrid.Cell(c, r)))));
        }
        for (int c = 1; c <= FGrid.ColumnCount(); ++c)
            FGridView->setItem(0, c, new QTableWidgetItem());
    }
    const int skipped = SkippedPoints();
    // For a count of 0 the plural text is set as well, but the label is hidden below.
    FAusgelassen->setText(skipped == 1
                              ? QStringLiteral("1 verknüpfter Punkt liegt außerhalb des Punktkatalogs "
                                               "(Nummer über 448) und wird nicht berücksichtigt.")
                              : QStringLiteral("%1 verknüpfte Punkte liegen außerhalb des Punktkatalogs "
                                               "(Nummer über 448) und werden nicht berücksichtigt.")
                                    .arg(skipped));
    FAusgelassen->setVisible(skipped > 0);
    applyLayout();
}

// Sets colours, button states and sizes from FGrid and the current fonts. It can be repeated at
// will, and it reads the header item from the view, so syncGrid fills the cells before calling it.
void TfmPunktrecherche::applyLayout()
{
    // Covers a call that arrives before buildControls has made the controls.
    if (!FGridView)
        return;
    const double m = magnification();
    QFont vertical(QStringLiteral("Tahoma"));
    // Rounded up, so the font does not fall below the scaled size: 14 at a factor of 1.25 is 17.5
    // and becomes 18.
    vertical.setPixelSize(int(std::ceil(14 * m)));
    vertical.setWeight(QFont::Normal);
    vertical.setStyleStrategy(QFont::PreferOutline);
    FGridView->VerticalFont = vertical;
    const bool empty = FGrid.IsEmpty();
    QPalette palette = FGridView->palette();
    // An empty grid takes the button colour and so merges with its surroundings. The colour is
    // read from the application's palette, not the view's, because the view's own was overwritten
    // by an earlier call.
    palette.setColor(QPalette::Base,
                     QApplication::palette().color(empty ? QPalette::Button : QPalette::Base));
    FGridView->setPalette(palette);
    FVereinigung->setEnabled(!empty);
    FSchnitt->setEnabled(!empty);
    fitResultBar(m);
    fitResultTree();
    if (auto* splitter = qobject_cast<QSplitter*>(FTree->parentWidget())) {
        // fitResultTree must have run, as its minimum width counts here. At a factor of 1.25 the
        // wish is 163 pixels; with a minimum of 180 the tree gets 180, and a splitter of 500
        // leaves 320 for the information. The limit of 1 covers a splitter that is still narrower
        // than the tree.
        const int treeWidth = std::max(int(std::ceil(130 * m)), FTree->minimumWidth());
        splitter->setSizes({treeWidth, std::max(1, splitter->width() - treeWidth)});
    }
    // The rest measures rows and columns, which an empty grid does not have.
    if (empty)
        return;
    const QSize misc = miscSize();
    const QFontMetrics metrics(FGridView->font());
    // Room for the text, the picture beside it and 4 pixels of spacing; the widest caption
    // decides.
    int width = metrics.horizontalAdvance(kTCMAuswahl) + misc.height() + 4;
    for (int r = 1; r <= FGrid.RowCount(); ++r)
        width = std::max(width, metrics.horizontalAdvance(FGrid.Row(r).Caption) + misc.height() + 4);
    FGridView->setColumnWidth(0, width);
    const QFontMetrics verticalMetrics(vertical);
    // Header text is drawn upwards, so its length goes into the row's height, not the column's
    // width. Without text the row is just as high as the picture needs.
    const QTableWidgetItem* header = FGridView->item(0, 1);
    FGridView->setRowHeight(0, verticalMetrics.horizontalAdvance(header ? header->text() : QString()) +
                                   misc.width() + 4);
    // Pictures of 16 by 16 give link cells of 20 by 20 pixels.
    for (int r = 1; r <= FGrid.RowCount(); ++r)
        FGridView->setRowHeight(r, misc.width() + 4);
    for (int c = 1; c <= FGrid.ColumnCount(); ++c)
        FGridView->setColumnWidth(c, misc.height() + 4);
}

void TfmPunktrecherche::fitResultBar(double magnification)
{
    // The two labels must never go to the tool bar's overflow menu, also in a narrow window:
    // the bar keeps the room for all its parts.
    FPunkt->setMinimumWidth(int(std::ceil(60 * magnification)));
    // The old minimum is taken off first, so the bar can become narrower again after a point with
    // a long name.
    FResultBar->setMinimumWidth(0);
    FResultBar->setMinimumWidth(FResultBar->sizeHint().width());
}

void TfmPunktrecherche::fitResultTree()
{
    // A point sits below its score group and its meridian: the tree stays wide enough for
    // the code of every point at its depth, also when the window is made small.
    const int decorated = FTree->rootIsDecorated() ? 1 : 0;
    // What the tree needs besides its items: the frame on both sides, the vertical scroll bar,
    // counted even while hidden, and a little spare room.
    const int margins = 2 * FTree->frameWidth() + FTree->verticalScrollBar()->sizeHint().width() + 4;
    // Before the first result: a code of usual length two levels down.
    const QFontMetrics metrics(FTree->font());
    // With an indentation of 20, icons of 16 and a decorated root this is 3 * 20 + 16 + 8 = 84
    // pixels plus the text. It is also the lower limit when a result has only short codes.
    int width = (2 + decorated) * FTree->indentation() + FTree->iconSize().width() + 8 +
                metrics.horizontalAdvance(QStringLiteral("Dü 19"));
    for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
        // Group and meridian nodes carry no catalog entry. They do not count here, so a long
        // meridian name may be cut off.
        if (!TCatalog::Entry(*it))
            continue;
        // A point below meridian and group has two parents; with the root decoration that makes 3
        // levels of indentation. The size hint covers only the item itself, so the indentation is
        // added by hand.
        int depth = decorated;
        for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        width = std::max(width, depth * FTree->indentation() + FTree->sizeHintForIndex(IndexOf(*it)).width());
    }
    FTree->setMinimumWidth(width + margins);
}

void TfmPunktrecherche::ClickCell(int column, int row)
{
    if (FGrid.IsEmpty())
        return;
    // FGrid decides what a click at this place means; the view only passes the position on.
    FGrid.Click(column, row);
    syncGrid();
    // syncGrid has cleared the table and with it the current cell. The column is limited in case
    // the grid has fewer columns after the click. Setting the cell sends no cellClicked, so this
    // does not lead back here.
    FGridView->setCurrentCell(row, std::min(column, FGrid.ColumnCount()));
}

void TfmPunktrecherche::MoveColumn(int from, int to)
{
    // The result does not change (the columns are united), but the printed condition
    // lists the columns in their new order.
    if (FGrid.MoveColumn(from, to))
        syncGrid();
}

void TfmPunktrecherche::PrepareUnion()
{
    // The button is disabled for an empty grid, but CarryOutHint calls this method directly.
    if (FGrid.IsEmpty())
        return;
    FGrid.PrepareUnion();
    syncGrid();
}

void TfmPunktrecherche::PrepareIntersection()
{
    if (FGrid.IsEmpty())
        return;
    FGrid.PrepareIntersection();
    syncGrid();
}

void TfmPunktrecherche::PrepareGridMenu(const QPoint& pos)
{
    // The position is in viewport coordinates, as Qt delivers it for a scroll area; indexAt
    // expects the same.
    const QModelIndex index = FGridView->indexAt(pos);
    // Reset first, so that a right click beside the captions does not act on the term of the
    // previous menu. Both entries are then disabled.
    FMenuTermID = 0;
    if (index.isValid() && index.column() == 0 && index.row() >= 1 && index.row() <= FGrid.RowCount())
        FMenuTermID = FGrid.Row(index.row()).TermID;
    FItmTafeln->setEnabled(FMenuTermID > 0 && Yeno::FormRegistry::DockingWindows().IsRegistered(mkCharts));
    FItmInformationen->setEnabled(FMenuTermID > 0 &&
                                  Yeno::FormRegistry::DockingWindows().IsRegistered(mkInformation));
}

// The ID of the term that the source would drop, or 0 if it cannot be added. The view calls it
// during the whole drag as well as at the drop, so it must not change anything.
int TfmPunktrecherche::DropTermID(QObject* source) const
{
    int id = 0;
    if (auto* tree = qobject_cast<TAVLTreeView*>(source)) {
        // A TCM tree: its selected entry must be one the user can choose.
        if (tree->IndexBase() != 3)
            return 0;
        const CatalogEntry* entry = TCatalog::Entry(tree->currentItem());
        if (entry && entry->Selectable)
            id = entry->ID;
    } else if (auto* list = qobject_cast<TAVLListView*>(source)) {
        QTreeWidgetItem* item = list->currentItem();
        if (!item)
            return 0;
        id = TAVLListView::ItemID(item);
        // A TCM list names catalog entries; the ranked list's items are terms by themselves.
        if (qobject_cast<TTCMList*>(list) && !list->inherits("TTCMDiagnostikList")) {
            // The list gives only an ID, so the catalog has to tell whether the term may be
            // chosen. Without a catalog, or when the ID is not found, the drop is refused.
            const TCatalog* catalog = TfmKatalog::Catalog(TCatalogState::csTCMDiagnosen);
            const QTreeWidgetItem* master =
                catalog ? const_cast<TCatalog*>(catalog)->TreeIndex()->GetTreeNode(id) : nullptr;
            const CatalogEntry* entry = master ? TCatalog::Entry(master) : nullptr;
            if (!entry || !entry->Selectable)
                return 0;
        }
    }
    // A term that already has a row is refused here, so the pointer shows it during the drag.
    return id > 0 && !FGrid.HasTerm(id) ? id : 0;
}

void TfmPunktrecherche::EditTerms()
{
    // The IDs are gathered first and used only after the dialog is done. The dialog reads FTermIdx
    // for its preselection, and Init empties that index. On cancel the grid stays untouched.
    QList<int> ids;
    const bool chosen = TfmKatalog::ChooseSelection(
        TCatalogState::csTCMDiagnosen, FTermIdx.get(), this, [&ids](TfmKatalog&, TTreeIndex* selection) {
            if (!selection)
                return;
            const auto* tree = qobject_cast<const TAVLTreeView*>(selection->TreeView());
            selection->Iterate(
                [&ids, tree](void*, TVarAVLNode* node) {
                    auto* item = static_cast<QTreeWidgetItem*>(node->Data());
                    const CatalogEntry* entry = TCatalog::Entry(item);
                    // Only item nodes become terms; the headings that group them are left out. The
                    // order of the iteration becomes the order of the rows.
                    if (entry && (!tree || tree->IsItemNode(item)))
                        ids.append(entry->ID);
                },
                nullptr);
        });
    if (!chosen)
        return;
    // The grid starts anew, so links set before are lost even for terms that were chosen again.
    Init();
    for (int id : ids)
        AddToHeaderCol(id);
}

void TfmPunktrecherche::evaluate()
{
    // One score for each point number. The numbers start at 1, so element 0 is not read.
    const auto scores = FGrid.Evaluate();
    // Lives to the end of the method and so spans clearing, filling, sorting and expanding.
    const Yeno::TBulkUpdate bulk(FTree);
    FTree->clear();
    TCatalog* catalog = TfmKatalog::Catalog(TCatalogState::csAkupunkturpunkte);
    int added = 0;
    if (catalog) {
        catalog->WaitFor();
        TTreeIndex* index = catalog->TreeIndex();
        // Holds two kinds of nodes: score groups under their caption, and meridian nodes under the
        // caption followed by the meridian's ID. The same meridian thus gets a node of its own in
        // each score group where it has points.
        QHash<QString, QTreeWidgetItem*> groups;
        for (int p = 1; p <= TBitBlockArray::BitCount; ++p) {
            // A score of 0 means that the point does not belong to the result.
            if (scores[size_t(p)] <= 0)
                continue;
            // A number without an entry in the point catalog is passed over and does not count in
            // the total.
            QTreeWidgetItem* master = index->GetTreeNode(p);
            CatalogEntry* entry = master ? TCatalog::Entry(master) : nullptr;
            if (!entry)
                continue;
            const QString groupKey = Yeno::Recherche::GroupCaption(scores[size_t(p)]);
            QTreeWidgetItem*& group = groups[groupKey];
            if (!group) {
                group = new QTreeWidgetItem(FTree);
                group->setText(0, groupKey);
                Yeno::SetImageIndex(group, kPointIndexBase - 1);
                Yeno::SetSelectedIndex(group, kPointIndexBase - 1);
            }
            // Used as it is when the catalog has no node for the entry's parent; the point then
            // hangs directly below its score group.
            QTreeWidgetItem* parent = group;
            if (QTreeWidgetItem* meridian = index->GetTreeNode(entry->ParentID)) {
                QTreeWidgetItem*& node = groups[groupKey + QString::number(entry->ParentID)];
                if (!node) {
                    node = new QTreeWidgetItem(group);
                    node->setText(0, meridian->text(0));
                    Yeno::SetImageIndex(node, kPointIndexBase);
                    Yeno::SetSelectedIndex(node, kPointIndexBase);
                }
                parent = node;
            }
            auto* point = new QTreeWidgetItem(parent);
            point->setText(0, master->text(0));
            // The entry is what marks a node as a point. selectPoint, fitResultTree and OpenTafeln
            // tell points from group nodes by it.
            Yeno::SetNodeData(point, entry);
            Yeno::SetImageIndex(point, Yeno::ImageIndex(master));
            Yeno::SetSelectedIndex(point, Yeno::ImageIndex(master));
            // Maps the values 1, 2 and 3 to the overlays 1, 3 and 5.
            Yeno::SetOverlayIndex(point, 2 * entry->Bedeutung - 1);
            ++added;
        }
    }
    FAnzahl->setText(QString::number(added));
    // Starting at the invisible root sorts the score groups, then the meridians in them, then the
    // points.
    sortChildren(FTree->invisibleRootItem());
    fitResultTree();
    FTree->expandAll();
}

// The result is computed anew whenever its page is shown through here, so changes to the grid need
// not be tracked. The link page is merely switched to.
void TfmPunktrecherche::ShowPage(int page)
{
    if (page == pgErgebnis) {
        {
            const Yeno::TBusyCursor wait;
            evaluate();
            // Following the first child down leads to the first point of the first meridian in the
            // highest score group, since evaluate has sorted the tree.
            QTreeWidgetItem* leaf = FTree->topLevelItem(0);
            while (leaf && leaf->childCount() > 0)
                leaf = leaf->child(0);
            if (leaf) {
                FTree->scrollToItem(leaf);
                FTree->setCurrentItem(leaf);
                // Called directly, because setCurrentItem sends neither itemClicked nor
                // itemActivated.
                selectPoint(leaf);
                FPunkt->setText(leaf->text(0));
                FTafeln->setEnabled(true);
            } else {
                FPunkt->clear();
                FTafeln->setEnabled(false);
                // No result, so no point is current any more.
                FPunktID = 0;
            }
            // Printing takes the charts button's state.
            FDrucken->setEnabled(FTafeln->isEnabled() && bool(Yeno::TCMPrinting::ResearchPrinter()));
        }
    }
    FTabs->setCurrentIndex(page);
    FPages->setCurrentIndex(page);
}

void TfmPunktrecherche::Print()
{
    // Empty when no printer function is set; then nothing happens.
    const Yeno::TCMPrinting::TResearchPrinter& printer = Yeno::TCMPrinting::ResearchPrinter();
    if (!printer || !FDrucken->isEnabled())
        return;
    // Off while printing, so a second call in the meantime returns at the check above. It can be
    // switched on again without a condition, as this point is reached only from the enabled state.
    FDrucken->setEnabled(false);
    Yeno::RunUserAction([this, &printer] { printer(FGrid, FTree); });
    FDrucken->setEnabled(true);
}

void TfmPunktrecherche::selectPoint(QTreeWidgetItem* node)
{
    // A group node, or no node, leaves the point shown so far in place.
    const CatalogEntry* entry = node ? TCatalog::Entry(node) : nullptr;
    if (!entry)
        return;
    FPunktID = entry->ID;
    FPunkt->setText(node->text(0));
    // The new name may need more room than the old one.
    fitResultBar(magnification());
    if (FInfo) {
        // Lives on the stack while the message carries its address, so the pointer is good only
        // for the duration of the SendMessage call.
        TInformationenData data;
        data.ID = entry->ID;
        data.Context = node->text(0);
        Yeno::SendMessage(FInfo, WM_FORMCOMMAND, FormCommand(mkInformation, fcShowRecord),
                          reinterpret_cast<qintptr>(&data));
    }
}

void TfmPunktrecherche::OpenTafeln()
{
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    if (!module)
        return;
    const QSqlDatabase practice = module->ADOCYenoDaten().Database();
    QList<int> points;
    // Collects the points in the order of the tree, highest score first; group nodes have no entry
    // and drop out.
    for (QTreeWidgetItemIterator it(FTree); *it; ++it)
        if (const CatalogEntry* entry = TCatalog::Entry(*it))
            points.append(entry->ID);
    // A selection of the new window's own: no other chart window shows it or changes it.
    const int key = Yeno::ChartSelection::Create(practice, points);
    TAkupunkturtafelData data;
    data.ID = key;
    data.Context = kVerknuepftePunkte;
    data.Tafel = atAuswahlPunkte;
    // The selection is stored before the window opens, because the window gets only its key. If no
    // window comes up, nobody else would remove the selection, so it is dropped here.
    if (QWidget* window = Yeno::FormRegistry::OpenDocking(mkCharts, &data))
        window->raise();
    else
        Yeno::ChartSelection::Drop(practice, key);
}

void TfmPunktrecherche::openOutline()
{
    TGliederungData data;
    data.Params = {FTree->ActiveID()};
    data.ParamCount = 1;
    data.Context = FTree->ActiveText();
    data.Gliederung = gtAkupunkturpunktTCMDiagnosen;
    // Only the researched terms; the outline may outlive the window.
    QPointer<TfmPunktrecherche> self(this);
    // Asked for each node when it is loaded, against the terms present at that moment, not those
    // at the time of opening. Once this window is gone, no node passes.
    data.OnLoadNode = [self](QObject*, int id, bool& canLoad) {
        canLoad = self && self->FTermIdx->GetTreeNode(id) != nullptr;
    };
    Yeno::FormRegistry::OpenDocking(mkOutline, &data);
}

// Names the next useful step: 6 with no terms, 7 with fewer than two columns, 8 when the tree
// holds no result, 0 when there is nothing to suggest. The checks run in the order of the work,
// and CarryOutHint must know the same numbers.
int TfmPunktrecherche::AssistanceHint() const
{
    if (FGrid.IsEmpty())
        return 6;
    if (FGrid.ColumnCount() < 2)
        return 7;
    if (FTree->topLevelItemCount() == 0)
        return 8;
    return 0;
}

int TfmPunktrecherche::GetAssistanceID(TMessage&)
{
    return AssistanceHint();
}

void TfmPunktrecherche::CarryOutHint(int hint)
{
    switch (hint) {
    case 6:
        ShowPage(pgVerknuepfung);
        EditTerms();
        break;
    case 7:
        // The links have to be set before ShowPage, which evaluates the grid as it finds it.
        PrepareIntersection();
        ShowPage(pgErgebnis);
        break;
    case 8:
        PrepareUnion();
        ShowPage(pgErgebnis);
        break;
    default:
        break;
    }
}

void TfmPunktrecherche::closeEvent(QCloseEvent* event)
{
    // The embedded point information goes with this window: a note typed there is stored
    // first, and one that cannot be stored keeps the window open with the typed text.
    if (FInfo && !FInfo->SaveNote() && !Yeno::Terminating()) {
        // While the program is terminating this is skipped, so a note that cannot be stored does
        // not hold up the end.
        event->ignore();
        return;
    }
    // Tool bars left floating go home first: a floating bar is a window of its own that would
    // go with this one, or, with this window docked in a host, stay behind with no home.
    for (TDockControlBar* bar : {FLinkBar, FResultBar})
        if (bar && bar->Floating())
            bar->Dock();
    TDockForm::closeEvent(event);
}

void TfmPunktrecherche::UpdateCaption()
{
    // A stored caption of Punktrecherche and a context of Shu give "Punktrecherche: Shu"; without
    // a context the caption stands alone.
    setWindowTitle(FContext.isEmpty() ? StoredCaption() : StoredCaption() + QStringLiteral(": ") + FContext);
}

void TfmPunktrecherche::ShowRecord(TMessage& message)
{
    // The shift drops the low eight bits of the key and leaves the kind of window. Messages for
    // another kind, or without data, are ignored.
    if ((KeyOf(message.WParam) >> 8) != mkPointResearch || !message.LParam)
        return;
    // Copied at once, so the steps below do not depend on the sender's memory.
    const TTCMBegriffData data = *reinterpret_cast<const TTCMBegriffData*>(message.LParam);
    FContext = data.Context;
    UpdateCaption();
    Init();
    if (AddToHeaderCol(data.ID)) {
        // After Init the term is the only one and sits in row 1. It gets a link in column 1, so
        // the result page can be opened without further input. AddToHeaderCol drew the grid before
        // this change, hence the second syncGrid.
        FGrid.AppendColumn();
        FGrid.SetCell(1, 1, '1');
        syncGrid();
    }
}
