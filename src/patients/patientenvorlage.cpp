#include "patients/patientenvorlage.h"

#include "data/adodatenmodule.h"
#include "data/records.h"
#include "data/sharedqueries.h"
#include "output/messagedialog.h"
#include "patients/patientendaten.h"
#include "patients/patientrecords.h"
#include "platform/dataerror.h"
#include "platform/formats.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/nodedata.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/hostpagecontrol.h"
#include "tcm/srchtrvedit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QIcon patientIcon(int image)
{
    const TBilderModule* images = TBilderModule::Instance();
    return images && images->PatientImages() ? images->PatientImages()->Icon(image) : QIcon();
}

// A letter group: the closed folder, the open one while selected.
QIcon groupIcon()
{
    const TBilderModule* images = TBilderModule::Instance();
    const TImageList* list = images ? images->PatientImages() : nullptr;
    if (!list)
        return QIcon();
    QIcon icon;
    icon.addPixmap(list->Pixmap(0, QIcon::Normal), QIcon::Normal);
    icon.addPixmap(list->Pixmap(1, QIcon::Normal), QIcon::Selected);
    return icon;
}

// The picture of a node in the patient images, also readable as the role below.
constexpr int kImageRole = Qt::UserRole + 1;

// Group and patient nodes sort by text without regard to case. A node keeps the number of
// its picture and hands out the picture only when the view draws it: tens of thousands of
// patients need not carry one each, and a new display size needs no walk over them.
// The key names sort by, as a German dictionary orders them: letters with marks beside their
// base letter ("Ö" with "O", "Ç" with "C"), "ß" as "ss", case ignored.
QString sortFold(const QString& text)
{
    QString key;
    key.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            key.append(c.toLower());
        } else if (c == QChar(0x00DF) || c == QChar(0x1E9E)) {
            key.append(QStringLiteral("ss"));
        } else if (c.decompositionTag() == QChar::Canonical) {
            key.append(c.decomposition().at(0).toLower());
        } else {
            key.append(c.toLower());
        }
    }
    return key;
}

class TPatientItem : public QTreeWidgetItem {
public:
    TPatientItem(const QString& text, int image) : QTreeWidgetItem(QStringList{text}), FImage(image) {}
    // In the order of a German dictionary: "Özdemir" beside "Ostermann", not after "Zander";
    // among equal keys the marked letter after the plain one.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto* item = dynamic_cast<const TPatientItem*>(&other);
        if (!item)
            return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
        const int order = sortKey().compare(item->sortKey());
        return order != 0 ? order < 0 : text(0) < item->text(0);
    }
    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == Qt::DecorationRole)
            return parent() ? patientIcon(FImage) : groupIcon();
        if (column == 0 && role == kImageRole)
            return FImage;
        return QTreeWidgetItem::data(column, role);
    }
    void SetImage(int image)
    {
        if (image == FImage)
            return;
        FImage = image;
        emitDataChanged();
    }

private:
    // Kept with the text it was made of; a rename makes it anew.
    const QString& sortKey() const
    {
        const QString current = text(0);
        if (FSortKey.isNull() || current != FSortText) {
            FSortText = current;
            FSortKey = sortFold(current);
        }
        return FSortKey;
    }

    int FImage;
    mutable QString FSortText;
    mutable QString FSortKey;
};

// The expand button's picture while the tree is collapsed (the next one while expanded), and
// the picture of the patient file among the program's pictures.
constexpr int kAnsichtImage = 15;
constexpr int kPatientenaktImage = 6;

} // namespace

TfmPatientenvorlage::TfmPatientenvorlage(QWidget* owner) : THostForm(owner)
{
    setObjectName(QStringLiteral("fmPatientenvorlage"));
    setWindowTitle(QStringLiteral("Patienten"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splLinks = new QSplitter(this);
    splLinks->setObjectName(QStringLiteral("splLinks"));
    layout->addWidget(splLinks, 1);

    pnlPatienten = new QWidget(splLinks);
    pnlPatienten->setObjectName(QStringLiteral("pnlPatienten"));
    auto* left = new QVBoxLayout(pnlPatienten);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    trvPatienten = new QTreeWidget(pnlPatienten);
    trvPatienten->setObjectName(QStringLiteral("trvPatienten"));
    trvPatienten->setHeaderHidden(true);
    trvPatienten->setToolTip(QStringLiteral("Übersicht der Patienten"));
    trvPatienten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvPatienten->installEventFilter(this);
    left->addWidget(trvPatienten, 1);
    // The search field sits on a panel of its own, which the display size sets to its height.
    auto* pnlSuchen = new QWidget(pnlPatienten);
    pnlSuchen->setObjectName(QStringLiteral("pnlSuchen"));
    auto* search = new QVBoxLayout(pnlSuchen);
    search->setContentsMargins(0, 0, 0, 0);
    edtSuchen = new TSrchAVLTrvEdit(pnlSuchen);
    edtSuchen->setObjectName(QStringLiteral("edtSuchen"));
    edtSuchen->setToolTip(QStringLiteral("Suchbegriff für eine Suche nach einem Patienten"));
    edtSuchen->SetSearchTreeView(trvPatienten);
    search->addWidget(edtSuchen);
    left->addWidget(pnlSuchen);

    pgcSeiten = new QTabWidget(splLinks);
    pgcSeiten->setObjectName(QStringLiteral("pgcSeiten"));
    tsPatienten = new QWidget(pgcSeiten);
    tsPatienten->setObjectName(QStringLiteral("tsPatienten"));
    auto* page = new QVBoxLayout(tsPatienten);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    TToolBarParts bar = BuildToolBar(tsPatienten, QStringLiteral("Patienten"), QStringLiteral("Patienten"),
                                     {{TToolBarEntry::tkExpandButton, QStringLiteral("tbtnAnsicht"),
                                       QStringLiteral("Ansicht umschalten"), kAnsichtImage}});
    tbtnAnsicht = bar.Button<TExpandTreeViewButton>(0);
    tbtnAnsicht->SetControl(trvPatienten);
    page->addWidget(bar.Host);
    Daten = new THostPageControl(tsPatienten);
    Daten->setObjectName(QStringLiteral("Daten"));
    page->addWidget(Daten, 1);
    pgcSeiten->addTab(tsPatienten, QStringLiteral("&Patienten"));

    splLinks->addWidget(pnlPatienten);
    splLinks->addWidget(pgcSeiten);
    splLinks->setStretchFactor(0, 0);
    splLinks->setStretchFactor(1, 1);
    splLinks->setSizes({200, 437});

    // Patient nodes own their id; group nodes own nothing.
    FIdx = std::make_unique<TTreeIndex>(trvPatienten);
    FParentIdx = std::make_unique<TTreeIndex>(trvPatienten);
    FIdx->OnDeletion = [](void* data) { delete static_cast<int*>(data); };

    connect(trvPatienten, &QTreeWidget::itemClicked, this, [this] { ChoosePatient(); });
}

TfmPatientenvorlage::~TfmPatientenvorlage()
{
    FreeData(GetPageData(0));
    FIdx->Clear();
    FParentIdx->Clear();
}

void TfmPatientenvorlage::FormCreate()
{
    auto* pageData = new TPageData;
    pageData->ControlList.append(tsPatienten);
    pageData->TreeView = trvPatienten;
    AddPageData(0, pageData);
    FPatientendaten = CreateForm<TfmPatientendaten>(this, Daten, pnlPatienten);
    if (FPatientendaten->Floating())
        pageData->ControlList.append(FPatientendaten.data());
    LoadPatients();
    applyWindowIcon();
}

// The frame shows the program's picture of the patient file, not the toolkit's default.
void TfmPatientenvorlage::applyWindowIcon()
{
    const TBilderModule* images = TBilderModule::Instance();
    const QIcon icon = images && images->ApplicationImages()
                           ? images->ApplicationImages()->Icon(kPatientenaktImage)
                           : QIcon();
    if (icon.isNull())
        return;
    setWindowIcon(icon);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->setWindowIcon(icon);
}

TfmPatientendaten* TfmPatientenvorlage::Patientendaten() const
{
    return FPatientendaten;
}

TPageData* TfmPatientenvorlage::GetPageData(int key) const
{
    return static_cast<TPageData*>(GetData(key));
}

void TfmPatientenvorlage::AddPageData(int key, TPageData* pageData)
{
    AddData(key, pageData);
}

void TfmPatientenvorlage::FreeData(void* data)
{
    delete static_cast<TPageData*>(data);
}

QSqlDatabase TfmPatientenvorlage::Database() const
{
    TADODatenModule* module = TADODatenModule::Instance();
    return module ? module->ADOCYenoDaten().Database() : QSqlDatabase();
}

QString TfmPatientenvorlage::GroupKey(const QString& nachname)
{
    return nachname.left(1).toUpper();
}

int TfmPatientenvorlage::NodePatientID(const QTreeWidgetItem* node)
{
    const int* id = node && node->parent() ? Yeno::NodeDataAs<int>(node) : nullptr;
    return id ? *id : 0;
}

int TfmPatientenvorlage::SelectedPatientID() const
{
    const QList<QTreeWidgetItem*> selected = trvPatienten->selectedItems();
    return selected.size() == 1 ? NodePatientID(selected.first()) : 0;
}

QTreeWidgetItem* TfmPatientenvorlage::getGroupNode(const QString& nachname)
{
    // The rows come by surname: most follow a patient of the same first letter.
    if (FLastGroup && !nachname.isEmpty() && nachname.front() == FLastInitial)
        return FLastGroup;
    const QString key = GroupKey(nachname);
    QTreeWidgetItem* group = FParentIdx->GetTreeNode(key);
    if (!group)
        group = newGroupNode(key);
    FLastGroup = FLoadingGroups ? group : nullptr;
    FLastInitial = nachname.isEmpty() ? QChar() : nachname.front();
    return group;
}

QTreeWidgetItem* TfmPatientenvorlage::newGroupNode(const QString& key)
{
    auto* group = new TPatientItem(key, 0);
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    // While the tree is rebuilt, groups are filled apart from the view and added at the end:
    // a view told of every single row would make the rebuild grow faster than the rows.
    if (FLoadingGroups)
        FLoadingGroups->append(group);
    else
        trvPatienten->addTopLevelItem(group);
    FParentIdx->Add(key, group);
    return group;
}

void TfmPatientenvorlage::setPatientImage(QTreeWidgetItem* node, int image)
{
    static_cast<TPatientItem*>(node)->SetImage(image);
}

QTreeWidgetItem* TfmPatientenvorlage::AddPatientNode(int id, const QString& nachname, int image,
                                                     const QString& vorname)
{
    QTreeWidgetItem* group = getGroupNode(nachname);
    auto* node = new TPatientItem(PatientDisplayName(nachname, vorname), image);
    Yeno::SetNodeData(node, new int(id));
    group->addChild(node);
    FIdx->Add(id, node);
    return node;
}

void TfmPatientenvorlage::LoadPatients()
{
    const QSqlDatabase db = Database();
    if (!db.isOpen())
        return;
    trvPatienten->setUpdatesEnabled(false);
    FIdx->Clear();
    FParentIdx->Clear();
    // Children taken out at once: deleted one by one, each would search its place among the
    // group's others.
    for (int i = 0; i < trvPatienten->topLevelItemCount(); ++i)
        qDeleteAll(trvPatienten->topLevelItem(i)->takeChildren());
    trvPatienten->clear();
    int first = 0;
    QList<Yeno::Patients::TPatientListEntry> patients;
    try {
        patients = Yeno::Patients::PatientList(db);
    } catch (...) {
        trvPatienten->setUpdatesEnabled(true);
        throw;
    }
    QList<QTreeWidgetItem*> groups;
    FLoadingGroups = &groups;
    for (const Yeno::Patients::TPatientListEntry& patient : std::as_const(patients)) {
        const int id = patient.PatientenID;
        if (first == 0)
            first = id;
        const QVariant& geschlecht = patient.Geschlecht;
        AddPatientNode(id, patient.Nachname, (geschlecht.isNull() ? -1 : geschlecht.toInt()) + 3,
                       patient.Vorname);
    }
    FLoadingGroups = nullptr;
    FLastGroup = nullptr;
    // The file orders by code points; the tree as a German dictionary ("Ö" beside "O"). Sorted
    // before the view holds them, which costs far less than sorting in the view.
    const auto sorted = [](QList<QTreeWidgetItem*> items) {
        std::vector<std::pair<QString, QTreeWidgetItem*>> keyed;
        keyed.reserve(std::size_t(items.size()));
        for (QTreeWidgetItem* item : items)
            keyed.emplace_back(sortFold(item->text(0)), item);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            const int order = a.first.compare(b.first);
            return order != 0 ? order < 0 : a.second->text(0) < b.second->text(0);
        });
        for (qsizetype i = 0; i < items.size(); ++i)
            items[i] = keyed[std::size_t(i)].second;
        return items;
    };
    groups = sorted(groups);
    for (QTreeWidgetItem* group : groups)
        group->addChildren(sorted(group->takeChildren()));
    trvPatienten->addTopLevelItems(groups);
    trvPatienten->setUpdatesEnabled(true);
    if (first != 0)
        SelectPatient(first, true);
}

void TfmPatientenvorlage::sortTree()
{
    trvPatienten->sortItems(0, Qt::AscendingOrder);
}

void TfmPatientenvorlage::removeIfEmpty(QTreeWidgetItem* group)
{
    if (!group || group->childCount() > 0)
        return;
    FParentIdx->Delete(group->text(0));
    delete group;
}

bool TfmPatientenvorlage::SelectPatient(int id, bool choose)
{
    QTreeWidgetItem* node = FIdx->GetTreeNode(id);
    if (!node)
        return false;
    trvPatienten->scrollToItem(node);
    trvPatienten->setCurrentItem(node);
    if (choose)
        ChoosePatient();
    return true;
}

void TfmPatientenvorlage::ChoosePatient()
{
    const int id = SelectedPatientID();
    if (id == 0)
        return;
    FPatientenID = id;
    Yeno::SendMessage(this, WM_HOSTCOMMAND, FormCommand(mkPatientID, fcShowRecord), id);
}

bool TfmPatientenvorlage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == trvPatienten && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            ChoosePatient();
            return true;
        }
    }
    return THostForm::eventFilter(watched, event);
}

void TfmPatientenvorlage::showEvent(QShowEvent* event)
{
    THostForm::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    // Now inside its frame.
    applyWindowIcon();
    // The tree keeps the panel width of the display size; the page takes the rest.
    const TBilderModule* images = TBilderModule::Instance();
    const int panel =
        qMin(images ? images->Scaled(205) : 205, qMax(0, width() - THostPageControl::HostMargin));
    splLinks->setSizes({panel, qMax(0, splLinks->width() - panel)});
}

void TfmPatientenvorlage::RefreshData()
{
    // The search engine of the program hooks in here once it exists.
}

void TfmPatientenvorlage::DoNotify(TMessage& message)
{
    if (message.LParam != nfDisplay)
        return;
    // The pictures of the new display size.
    tbtnAnsicht->SetImageIndex(tbtnAnsicht->ImageIndex());
    applyWindowIcon();
    // The nodes draw the pictures of the current size; the rows take their new height.
    trvPatienten->doItemsLayout();
    trvPatienten->viewport()->update();
}

void TfmPatientenvorlage::RecordDeleted(TMessage& message)
{
    if (KeyOf(message.WParam) != (mkPatient << 8) || !message.LParam)
        return;
    const auto* data = reinterpret_cast<const TPatientenData*>(message.LParam);
    QTreeWidgetItem* node = FIdx->GetTreeNode(data->PatientenID);
    if (!node)
        return;
    QTreeWidgetItem* group = node->parent();
    FIdx->Delete(data->PatientenID);
    delete node;
    removeIfEmpty(group);
    if (FPatientenID == data->PatientenID)
        FPatientenID = 0;
}

void TfmPatientenvorlage::RecordInserted(TMessage& message)
{
    RecordChanged(message);
}

void TfmPatientenvorlage::RecordChanged(TMessage& message)
{
    if (KeyOf(message.WParam) != (mkPatient << 8) || !message.LParam)
        return;
    const auto* data = reinterpret_cast<const TPatientenData*>(message.LParam);
    QTreeWidgetItem* node = FIdx->GetTreeNode(data->PatientenID);
    if (node) {
        node->setText(0, PatientDisplayName(data->Nachname, data->Vorname));
        setPatientImage(node, data->ImageIndex);
        QTreeWidgetItem* oldGroup = node->parent();
        if (oldGroup->text(0) != GroupKey(data->Nachname)) {
            const bool wasCurrent = trvPatienten->currentItem() == node;
            oldGroup->removeChild(node);
            getGroupNode(data->Nachname)->addChild(node);
            removeIfEmpty(oldGroup);
            if (wasCurrent)
                trvPatienten->setCurrentItem(node);
        }
    } else {
        node = AddPatientNode(data->PatientenID, data->Nachname, data->ImageIndex, data->Vorname);
    }
    sortTree();
    const int shown = FPatientendaten ? FPatientendaten->PatientenID() : FPatientenID;
    if (data->PatientenID == shown)
        SelectPatient(data->PatientenID, true);
}

void TfmPatientenvorlage::ShowRecord(TMessage& message)
{
    if (KeyOf(message.WParam) == (mkPatientID << 8)) {
        const int id = static_cast<int>(message.LParam);
        SelectPatient(id, false);
        if (FIdx->GetTreeNode(id))
            FPatientenID = id;
    } else if (KeyOf(message.WParam) == (mkPatient << 8) && message.LParam) {
        // Typed in the master data: the tree shows the new name and picture at once.
        const auto* data = reinterpret_cast<const TPatientenData*>(message.LParam);
        if (QTreeWidgetItem* node = FIdx->GetTreeNode(data->PatientenID)) {
            node->setText(0, PatientDisplayName(data->Nachname, data->Vorname));
            setPatientImage(node, data->ImageIndex);
        }
    }
}

// --- the chooser

namespace {
QPointer<TfmPatientenDlg> gChooser;
}

TfmPatientenDlg::TfmPatientenDlg(QWidget* owner) : TfmPatientenvorlage(owner)
{
    setObjectName(QStringLiteral("fmPatientenDlg"));
    setWindowTitle(QStringLiteral("Patient"));
    const TDialogButtons bar = BuildDialogButtons(this);
    pnlButtons = bar.Bar;
    pnlButtonPanel = bar.Panel;
    btnOk = bar.Ok;
    btnAbbrechen = bar.Abbrechen;
    btnHilfe = bar.Hilfe;
    static_cast<QVBoxLayout*>(layout())->addWidget(pnlButtons);
    connect(btnOk, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnAbbrechen, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    if (!gChooser)
        gChooser = this;
}

TfmPatientenDlg::~TfmPatientenDlg() = default;

TfmPatientenDlg* TfmPatientenDlg::Instance()
{
    if (!gChooser)
        gChooser = CreateForm<TfmPatientenDlg>();
    return gChooser;
}

bool TfmPatientenDlg::ApplyDisplaySize(const TBilderModule& images, double magnification)
{
    PlaceDialogButtons(pnlButtons, pnlButtonPanel, {btnHilfe, btnAbbrechen, btnOk}, &images);
    return TfmPatientenvorlage::ApplyDisplaySize(images, magnification);
}

int TfmPatientenDlg::ShowModal(int& patientenID)
{
    raise();
    if (patientenID > 0)
        SelectPatient(patientenID, true);
    const int result = ShowModal();
    if (Patientendaten())
        Patientendaten()->PostPending();
    if (result == mrOk)
        patientenID = SelectedPatientID();
    return result;
}
