/*
 * Crosses a patient's consultations with the symptoms recorded in them and draws the result as a
 * grid. A form message brings a patient or a changed record; ShowRecord, RecordDeleted and
 * RecordChanged decide whether it concerns the patient on show and then call build. build reads
 * the history, fills the cells and leaves the sizes to layOut, and the delegate paints from the
 * texts of the cells. FIdx holds the appointments that have a column and FGridIdx leads from a
 * symptom id to its row, so both have to be emptied together with the grid, as clear does.
 */
#include "patients/symptomverlauf.h"

#include "data/adodatenmodule.h"
#include "data/records.h"
#include "data/sharedqueries.h"
#include "patients/patientrecords.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/datetimecodec.h"
#include "platform/messages.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "tcm/catalog.h"
#include "tcm/idlist.h"
#include "tcm/katalog.h"
#include "tcm/tcmdiagnostik.h"
#include "tcm/tcmrecords.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <cmath>

namespace {

// One role with two meanings: in row 0 it holds the consultation's QDate, in column 0 the symptom
// id. ColumnDate and RowSymptomID read it back and must keep to their own row or column.
constexpr int kDateRole = Qt::UserRole + 1;
constexpr int kPresentImage = 0;  // misc images: the mark of a recorded symptom
constexpr int kSymptomImage = 15; // view images: a symptom
// The cell text is itself the data: build writes it and the delegate compares with it. Other text
// outside the first row and column would not be drawn.
const QString kMark = QStringLiteral("x");

// Used for the corner cell and again in layOut as the least width of the first column, so both
// have to take the same text.
QString headerText()
{
    return LoadText(96);
}

// Draws every cell itself: turned dates in the header, the symptom picture beside its text,
// a picture for each mark.
class TProgressionDelegate : public QStyledItemDelegate {
public:
    // The font is kept by pointer, so a new font assigned to the same object shows at the next
    // painting without a new delegate.
    TProgressionDelegate(QObject* parent, const QFont* headerFont)
        : QStyledItemDelegate(parent), FHeaderFont(headerFont)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect rect = option.rect;
        // The table's own headers are hidden, so row 0 and column 0 play their part and take the
        // button colour.
        const bool fixed = index.row() == 0 || index.column() == 0;
        painter->fillRect(rect, fixed ? option.palette.button() : option.palette.base());
        painter->setPen(option.palette.color(QPalette::Mid));
        // Each cell draws only its bottom and right edge; the other two come from its neighbours,
        // which keeps the lines one pixel wide.
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->setPen(option.palette.color(QPalette::Text));
        const QString text = index.data().toString();
        const TBilderModule* images = TBilderModule::Instance();
        if (index.row() == 0 && index.column() == 0) {
            painter->setFont(option.font);
            painter->drawText(rect.adjusted(2, 0, 0, -2), Qt::AlignLeft | Qt::AlignBottom, text);
        } else if (index.row() == 0) {
            // Written bottom to top, 2 pixels above the bottom, centred across.
            painter->save();
            painter->setFont(*FHeaderFont);
            const QFontMetrics metrics(*FHeaderFont);
            // After the turn the letters reach their ascent to the left of this point and their
            // descent to the right. With width 20, ascent 13 and descent 3 the offset is 15, so
            // the text covers 2 to 18 and stands centred.
            painter->translate(rect.left() + (rect.width() + metrics.ascent() - metrics.descent()) / 2,
                               rect.bottom() - 2);
            painter->rotate(-90);
            painter->drawText(0, 0, text);
            painter->restore();
        } else if (index.column() == 0) {
            int left = rect.left() + 2;
            // Without the image list the text simply starts 2 pixels from the left edge.
            if (images && images->ViewImages()) {
                const QPixmap picture =
                    images->ViewImages()
                        ->Icon(kSymptomImage)
                        .pixmap(images->ViewImages()->Width(), images->ViewImages()->Height());
                painter->drawPixmap(left, rect.top() + 1, picture);
                left += picture.width() + 1;
            }
            painter->setFont(option.font);
            painter->drawText(QRect(left, rect.top(), rect.right() - left, rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, text);
        } else if (text == kMark) {
            // Without pictures the mark appears as its letter, so a recorded symptom stays
            // visible.
            if (images && images->MiscImages()) {
                const TImageList* misc = images->MiscImages();
                const QPixmap picture = misc->Icon(kPresentImage).pixmap(misc->Width(), misc->Height());
                painter->drawPixmap(rect.left() + (rect.width() - picture.width()) / 2,
                                    rect.top() + (rect.height() - picture.height()) / 2, picture);
            } else {
                painter->drawText(rect, Qt::AlignCenter, text);
            }
        }
    }

private:
    const QFont* FHeaderFont;
};

} // namespace

TfmSymptomverlauf::TfmSymptomverlauf(QWidget* owner) : TfmSymptomverlauf(owner, nullptr, nullptr) {}

TfmSymptomverlauf::TfmSymptomverlauf(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel)
    : TDockForm(owner, dockHost, controlPanel)
{
    setObjectName(QStringLiteral("fmSymptomverlauf"));
    setWindowTitle(QStringLiteral("Symptomverlauf"));
    // build allocates a TRowData for each row, and the index frees it through this function. The
    // nodes inside belong to the catalog and are not deleted with it.
    FGridIdx.OnDeletion = [](void* data) { delete static_cast<TRowData*>(data); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    sgSymptomverlauf = new QTableWidget(this);
    sgSymptomverlauf->setObjectName(QStringLiteral("sgSymptomverlauf"));
    sgSymptomverlauf->setProperty("yenoDataGrid", true);
    Yeno::SetHint(sgSymptomverlauf, QStringLiteral("|Übersicht aller Symptome der Befragungen zum Patient"));
    sgSymptomverlauf->horizontalHeader()->hide();
    sgSymptomverlauf->verticalHeader()->hide();
    sgSymptomverlauf->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgSymptomverlauf->setSelectionMode(QAbstractItemView::NoSelection);
    sgSymptomverlauf->setShowGrid(false);
    sgSymptomverlauf->setFocusPolicy(Qt::NoFocus);
    // Without tracking, mouse moves would arrive only while a button is held, and eventFilter
    // could not set cursor and hint.
    sgSymptomverlauf->setMouseTracking(true);
    sgSymptomverlauf->setItemDelegate(new TProgressionDelegate(sgSymptomverlauf, &FFixedFont));
    sgSymptomverlauf->viewport()->installEventFilter(this);
    sgSymptomverlauf->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(sgSymptomverlauf);

    popmnuSymptomverlauf = new QMenu(this);
    popmnuSymptomverlauf->setObjectName(QStringLiteral("popmnuSymptomverlauf"));
    itmTCMDiagnostik = popmnuSymptomverlauf->addAction(QStringLiteral("TCM-&Diagnostik"));
    itmTCMDiagnostik->setObjectName(QStringLiteral("itmTCMDiagnostik"));
    connect(itmTCMDiagnostik, &QAction::triggered, this,
            [this] { Yeno::RunUserAction([this] { OpenDiagnostik(); }); });
    connect(sgSymptomverlauf, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu is prepared before it opens, so that FSymptomID and the enabled state belong to
        // the cell just clicked.
        PrepareMenu(pos);
        popmnuSymptomverlauf->popup(sgSymptomverlauf->viewport()->mapToGlobal(pos));
    });
    // The font comes first because layOut measures with it. With no patient yet, layOut then
    // shrinks the grid to one cell of no size.
    createHeaderFont();
    clear();
    layOut();
}

TfmSymptomverlauf::~TfmSymptomverlauf()
{
    FIdx.Clear();
    FGridIdx.Clear();
}

// Empty for a cell without an item. build sets items only where a symptom was recorded, so an
// empty text inside the grid means that the consultation does not hold it.
QString TfmSymptomverlauf::Cell(int column, int row) const
{
    const QTableWidgetItem* item = sgSymptomverlauf->item(row, column);
    return item ? item->text() : QString();
}

QDate TfmSymptomverlauf::ColumnDate(int column) const
{
    const QTableWidgetItem* item = sgSymptomverlauf->item(0, column);
    return item ? item->data(kDateRole).toDate() : QDate();
}

// Row 0 is ruled out because it holds dates, not symptoms; a row beyond the grid has no item and
// gives 0 as well.
int TfmSymptomverlauf::RowSymptomID(int row) const
{
    const QTableWidgetItem* item = row > 0 ? sgSymptomverlauf->item(row, 0) : nullptr;
    return item ? item->data(kDateRole).toInt() : 0;
}

// Runs again when the display changes, since the pixel size depends on the scale at the time of
// the call.
void TfmSymptomverlauf::createHeaderFont()
{
    FFixedFont = QFont(QStringLiteral("Tahoma"));
    FFixedFont.setWeight(QFont::Normal);
    FFixedFont.setPixelSize(TBilderModule::ScaledNow(14));
}

// The header cells are ordinary items and go with the contents, so the corner text is set anew.
// Emptying FGridIdx also frees its row data.
void TfmSymptomverlauf::clear()
{
    FIdx.Clear();
    FGridIdx.Clear();
    sgSymptomverlauf->clearContents();
    sgSymptomverlauf->setColumnCount(1);
    sgSymptomverlauf->setRowCount(1);
    sgSymptomverlauf->setItem(0, 0, new QTableWidgetItem(headerText()));
}

void TfmSymptomverlauf::Rebuild()
{
    if (FPatientenID > 0)
        build();
}

// Columns follow the order of the history, rows the order in which a symptom first turns up. The
// catalog is waited for first, because its nodes supply the names of the rows.
void TfmSymptomverlauf::build()
{
    TCatalog* catalog = TfmKatalog::Catalog(TCatalogState::csSymptome);
    if (catalog)
        catalog->WaitFor();
    TTreeIndex* master = catalog ? catalog->TreeIndex() : nullptr;
    // Updates stay off while the grid is filled; each way out, the early return and the error
    // included, has to turn them on again.
    sgSymptomverlauf->setUpdatesEnabled(false);
    clear();
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    // Without a connection the grid is left empty and does not go on showing the earlier contents.
    if (!module) {
        layOut();
        sgSymptomverlauf->setUpdatesEnabled(true);
        return;
    }
    QList<Yeno::Patients::TSymptomEntry> history;
    try {
        history = Yeno::Patients::SymptomHistory(module->ADOCYenoDaten().Database(), FPatientenID);
    } catch (...) {
        sgSymptomverlauf->setUpdatesEnabled(true);
        throw;
    }
    for (const Yeno::Patients::TSymptomEntry& consultation : std::as_const(history)) {
        const int einzelterminId = consultation.EinzelterminID;
        // Only the key matters here, so no data is stored. An appointment that occurs twice in the
        // history gets two columns but one key.
        if (!FIdx.GetAVLNode(einzelterminId))
            FIdx.Add(einzelterminId, nullptr);
        const int column = sgSymptomverlauf->columnCount();
        sgSymptomverlauf->setColumnCount(column + 1);
        const QDate date = Yeno::DateTimeCodec::ToDate(consultation.Datum);
        auto* header = new QTableWidgetItem(date.toString(QStringLiteral("dd.MM.yy")));
        // The text has a two-digit year; the full date is kept beside it for ColumnDate.
        header->setData(kDateRole, date);
        sgSymptomverlauf->setItem(0, column, header);
        QList<qint32> ids;
        try {
            ids = Yeno::IDList::Decode(consultation.SymptomIDList);
        } catch (const EConvertError&) {
            // A damaged list shows what could not be read as no symptoms.
        }
        // With a first consultation holding 5 and 7 and a second holding 7 and 9, column 1 creates
        // rows 1 and 2, while column 2 marks row 2 and creates row 3 for 9.
        for (qint32 id : ids) {
            const TVarAVLNode* known = FGridIdx.GetAVLNode(id);
            int row = 0;
            if (known) {
                row = static_cast<const TRowData*>(known->Data())->Row;
            } else {
                // Without a catalog index no symptom gets a row; the grid keeps its header row
                // alone and layOut then hides it.
                QTreeWidgetItem* node = master ? master->GetTreeNode(id) : nullptr;
                if (!node)
                    continue; // a symptom the catalog does not know
                row = sgSymptomverlauf->rowCount();
                sgSymptomverlauf->setRowCount(row + 1);
                auto* first = new QTableWidgetItem(node->text(0));
                first->setData(kDateRole, id);
                sgSymptomverlauf->setItem(row, 0, first);
                FGridIdx.Add(id, new TRowData(node, row));
            }
            sgSymptomverlauf->setItem(row, column, new QTableWidgetItem(kMark));
        }
    }
    layOut();
    sgSymptomverlauf->setUpdatesEnabled(true);
}

void TfmSymptomverlauf::layOut()
{
    QTableWidget* grid = sgSymptomverlauf;
    // One row means no known symptom, one column no consultation. FIdx keeps its appointments even
    // when their columns are dropped here, so a later change to one of them still leads to build.
    if (grid->rowCount() < 2 || grid->columnCount() < 2) {
        // Nothing to show: one empty cell of no size.
        grid->setRowCount(1);
        grid->setColumnCount(1);
        grid->setRowHeight(0, 0);
        grid->setColumnWidth(0, 0);
        grid->setStyleSheet(QStringLiteral("QTableWidget { background: palette(button); }"));
        return;
    }
    grid->setStyleSheet(QString());
    const TBilderModule* images = TBilderModule::Instance();
    const int imageWidth = images && images->MiscImages() ? images->MiscImages()->Width() : 16;
    const int imageHeight = images && images->MiscImages() ? images->MiscImages()->Height() : 16;
    const QFontMetrics header(FFixedFont);
    // The dates are turned, so their width becomes the row's height. All have the same format, and
    // the first one is measured for all columns.
    grid->setRowHeight(0, header.horizontalAdvance(Cell(1, 0)) + 4);
    for (int row = 1; row < grid->rowCount(); ++row)
        grid->setRowHeight(row, imageWidth + 4);
    const QFontMetrics text(grid->font());
    int widest = text.horizontalAdvance(headerText()) + 4;
    for (int row = 1; row < grid->rowCount(); ++row)
        widest = qMax(widest, text.horizontalAdvance(Cell(0, row)));
    // The picture stands before the text and needs its own room: with 16-pixel pictures and a
    // widest text of 120 the column becomes 141 wide.
    grid->setColumnWidth(0, imageHeight + widest + 4 + 1);
    for (int column = 1; column < grid->columnCount(); ++column)
        grid->setColumnWidth(column, imageHeight + 4);
}

// Gives 0 without a connection, which cannot match, as RecordChanged returns early when no patient
// is chosen.
int TfmSymptomverlauf::appointmentPatient(int einzelterminId) const
{
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    return module ? TSharedQueries::Of(*module).EinzelterminPatientenID(einzelterminId) : 0;
}

void TfmSymptomverlauf::ShowRecord(TMessage& message)
{
    if (KeyOf(message.WParam) != (mkPatientID << 8))
        return;
    const int id = static_cast<int>(message.LParam);
    if (id == FPatientenID)
        return;
    // No patient chosen: what is shown stays.
    if (id > 0) {
        // Set before build, which reads the history for FPatientenID.
        FPatientenID = id;
        build();
    }
    // With id 0 the grid stays but the patient is forgotten: later record messages are ignored,
    // and choosing the same patient again builds the grid afresh.
    FPatientenID = id;
}

void TfmSymptomverlauf::RecordDeleted(TMessage& message)
{
    // The key decides which record type LParam points to, so it has to be compared before the
    // cast.
    const quintptr key = KeyOf(message.WParam);
    if (FPatientenID <= 0 || !message.LParam)
        return;
    if (key == (mkPatient << 8)) {
        if (reinterpret_cast<const TPatientenData*>(message.LParam)->PatientenID == FPatientenID)
            build();
    } else if (key == (mkAppointment << 8)) {
        const auto* data = reinterpret_cast<const TEinzelterminData*>(message.LParam);
        if (data->PatientenID == FPatientenID || FIdx.GetAVLNode(data->EinzelterminID))
            build();
    } else if (key == (mkConsultation << 8)) {
        // A deleted consultation counts only if its appointment has a column here; the database is
        // not asked.
        if (FIdx.GetAVLNode(reinterpret_cast<const TBefragungsData*>(message.LParam)->EinzelterminID))
            build();
    }
}

void TfmSymptomverlauf::RecordChanged(TMessage& message)
{
    const quintptr key = KeyOf(message.WParam);
    if (FPatientenID <= 0 || !message.LParam)
        return;
    if (key == (mkAppointment << 8)) {
        const auto* data = reinterpret_cast<const TEinzelterminData*>(message.LParam);
        // Two tests, because an appointment can change its patient: moved from patient 3 to
        // patient 5, it is found through FIdx while 3 is shown and through PatientenID while 5 is
        // shown.
        if (FIdx.GetAVLNode(data->EinzelterminID) || data->PatientenID == FPatientenID)
            build();
    } else if (key == (mkConsultation << 8)) {
        // Also when a consultation alone is announced: its symptoms may have changed.
        const auto* data = reinterpret_cast<const TBefragungsData*>(message.LParam);
        // The database is asked only when the appointment has no column yet, as with its first
        // consultation.
        if (FIdx.GetAVLNode(data->EinzelterminID) || appointmentPatient(data->EinzelterminID) == FPatientenID)
            build();
    }
}

void TfmSymptomverlauf::DoNotify(TMessage& message)
{
    if (message.LParam != nfDisplay)
        return;
    // The font is renewed before layOut measures with it; the repaint then brings it to the
    // header.
    createHeaderFont();
    layOut();
    sgSymptomverlauf->viewport()->update();
}

void TfmSymptomverlauf::UpdateCaption()
{
    if (!Floating())
        return;
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    const QString name =
        module && FPatientenID > 0 ? TSharedQueries::Of(*module).PatientName(FPatientenID) : QString();
    setWindowTitle(StoredCaption() + QStringLiteral(": ") + name);
}

void TfmSymptomverlauf::PrepareMenu(const QPoint& pos)
{
    const QModelIndex index = sgSymptomverlauf->indexAt(pos);
    // Remembered for OpenDiagnostik. Only the symptom column counts; elsewhere 0 disables the menu
    // item.
    FSymptomID = index.isValid() && index.column() == 0 ? RowSymptomID(index.row()) : 0;
    itmTCMDiagnostik->setEnabled(FSymptomID > 0 &&
                                 Yeno::FormRegistry::DockingWindows().IsRegistered(mkDiagnostics));
}

void TfmSymptomverlauf::OpenDiagnostik()
{
    // Looked up again, since the grid may have been rebuilt while the menu was open. A symptom
    // without a row by then opens nothing.
    const TVarAVLNode* row = FSymptomID > 0 ? FGridIdx.GetAVLNode(FSymptomID) : nullptr;
    if (!row)
        return;
    QTreeWidgetItem* node = static_cast<const TRowData*>(row->Data())->Node;
    // Lives only until OpenDocking returns.
    TTCMDiagnostikData data{node, node->text(0)};
    Yeno::FormRegistry::OpenDocking(mkDiagnostics, &data);
}

bool TfmSymptomverlauf::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sgSymptomverlauf->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = sgSymptomverlauf->indexAt(pos);
        const int symptom = index.isValid() && index.column() == 0 ? RowSymptomID(index.row()) : 0;
        // The corner cell gives 0 too, so cursor and hint are taken back there, as over the marks
        // and outside the cells.
        if (symptom > 0) {
            sgSymptomverlauf->viewport()->setCursor(Qt::WhatsThisCursor);
            sgSymptomverlauf->viewport()->setToolTip(Cell(0, index.row()));
        } else {
            sgSymptomverlauf->viewport()->unsetCursor();
            sgSymptomverlauf->viewport()->setToolTip(QString());
        }
    }
    return TDockForm::eventFilter(watched, event);
}
