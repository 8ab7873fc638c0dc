/*
 * Builds the patient window on top of a base class that supplies the patient tree, adding a
 * consultation page and a treatment page, each with its own tree beside docked data windows. Both
 * page trees have the patient on level 0, appointments on level 1 and records on level 2. Choosing
 * a patient rebuilds both trees from the database, and a click on a node sends the appointment and
 * record ids on as host commands. Broadcasts about changed or deleted data then patch the trees in
 * place. Lookups go through three id indexes per page, so nodes and index entries have to be added
 * and removed together.
 */
#include "patients/patienten.h"

#include "data/adodatenmodule.h"
#include "data/records.h"
#include "data/sharedqueries.h"
#include "patients/befundinformationen.h"
#include "patients/patientendaten.h"
#include "patients/patientrecords.h"
#include "patients/symptomverlauf.h"
#include "patients/therapieinformationen.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/datetimecodec.h"
#include "platform/messages.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/nodedata.h"
#include "shell/anwendung.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/hostpagecontrol.h"
#include "tcm/punktinformationen.h"
#include "tcm/punktrecherche.h"
#include "tcm/srchtrvedit.h"
#include "viewers/bmtabset.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Set in FormCreate rather than in the constructor, so Instance returns null until then. The
// QPointer turns null by itself when the window is destroyed.
QPointer<TfmPatienten> gInstance;

// Action images of the tool bars.
constexpr int kBookmarkImage = 0; // 1 while a bookmark tab is selected
constexpr int kAnsichtImage = 15;
constexpr int kWordImage = 11;
constexpr int kCalendarImage = 27;

// Patient images.
constexpr int kAppointmentImage = 5;

// Where a node keeps what the trees sort and paint by.
constexpr int kImageRole = Qt::UserRole + 1;
// For an appointment the begin as one number of days with the time of day as its fraction; the
// page menu reads it back to open the calendar on that day. Records hold 0.0, which leaves their
// order to the id.
constexpr int kSortRole = Qt::UserRole + 2;
// Kept on the node so that refreshImages can choose the picture without reading the description
// again.
constexpr int kDescribedRole = Qt::UserRole + 3; // a record with a description of its own

// Level 0 by text without regard to case, level 1 by begin, level 2 by record id.
class TPageItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // A node counts as level 0 while it has no parent, so sorting gives the intended order only
    // after the nodes are attached. Begins of 45000.5 and 45000.75 are decided by the sort key;
    // two appointments beginning at 45000.5 fall through to the smaller id, as records do with
    // their equal keys.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        if (!parent())
            return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
        const double a = data(0, kSortRole).toDouble();
        const double b = other.data(0, kSortRole).toDouble();
        if (a != b)
            return a < b;
        return TfmPatienten::NodeID(this) < TfmPatienten::NodeID(&other);
    }
};

// Without the image module or its list the result is an empty icon, so the trees can be built
// without pictures.
QIcon patientIcon(int image)
{
    const TBilderModule* images = TBilderModule::Instance();
    return images && images->PatientImages() ? images->PatientImages()->Icon(image) : QIcon();
}

// The index is stored beside the icon because DoNotify fetches the icons again after a display
// change and has only the node to learn the index from.
void setNodeImage(QTreeWidgetItem* node, int image)
{
    node->setData(0, kImageRole, image);
    node->setIcon(0, patientIcon(image));
}

// Null while there is no connected data module; callers have to test the result.
TSharedQueries* sharedQueries()
{
    TADODatenModule* module = TADODatenModule::ConnectedInstance();
    return module ? &TSharedQueries::Of(*module) : nullptr;
}

// Answers the image module's billing question for one patient's records from three reads
// made beforehand, instead of a read per node; the sex still comes from the program's source.
class TPrefetchedImageSource : public TPatientImageSource {
public:
    TPrefetchedImageSource(const QSqlDatabase& db, int patientenId, TPatientImageSource* fallback)
        : FFallback(fallback)
    {
        if (!fallback)
            return; // nothing counts as billed
        // Read once here, so the answers are a snapshot. An instance is meant for one build of a
        // tree and not for keeping.
        FBilled = Yeno::Patients::BilledRecords(db, patientenId);
    }
    int References(int id, int idTyp) override
    {
        // A record type found in the map is answered from its set alone, a missing type goes to
        // the fallback. With the ids 7 and 9 stored for type 1, id 7 gives 1 and id 8 gives 0,
        // neither with a read. The 1 says that the record is billed, not how often.
        if (FBilled.contains(idTyp))
            return FBilled[idTyp].contains(id) ? 1 : 0;
        return FFallback ? FFallback->References(id, idTyp) : 0;
    }
    std::optional<int> Geschlecht(int patientId) override
    {
        return FFallback ? FFallback->Geschlecht(patientId) : std::nullopt;
    }

private:
    // Borrowed from the image module, not owned; it has to outlive this object.
    TPatientImageSource* FFallback;
    QHash<int, QSet<int>> FBilled;
};

// Puts a source in place for as long as it lives.
class TImageSourceScope {
public:
    // Remembers the source in place so that the destructor can put it back, also when the building
    // of a tree ends in an exception. Without an image module both ends do nothing.
    TImageSourceScope(TBilderModule* images, TPatientImageSource* source)
        : FImages(images), FPrevious(images ? images->PatientImageSource() : nullptr)
    {
        if (FImages)
            FImages->SetPatientImageSource(source);
    }
    ~TImageSourceScope()
    {
        if (FImages)
            FImages->SetPatientImageSource(FPrevious);
    }
    // A copy would restore the previous source when it dies, while the first scope still needs its
    // own.
    TImageSourceScope(const TImageSourceScope&) = delete;
    TImageSourceScope& operator=(const TImageSourceScope&) = delete;

private:
    TBilderModule* FImages;
    TPatientImageSource* FPrevious;
};

} // namespace

TfmPatienten::TfmPatienten(QWidget* owner) : TfmPatientenvorlage(owner)
{
    setObjectName(QStringLiteral("fmPatienten"));
    const struct {
        const char* Table;
        const char* Name;
        int Bit;
        quintptr AppointmentKey;
        quintptr RecordKey;
    } pages[] = {{"Befragungen", "Diagnosen", 1, mkConsultationAppointment, mkConsultationID},
                 {"Behandlungen", "Therapien", 2, mkTreatmentAppointment, mkTreatmentID}};
    // The bit in FlagBit marks in an appointment's flag that it belongs to the page: 1 for
    // consultations, 2 for treatments, 3 for an appointment on both pages.
    for (int slot = 0; slot < 2; ++slot) {
        auto data = std::make_unique<TPageTreeData>();
        data->RecordTable = QString::fromLatin1(pages[slot].Table);
        data->AppointmentName = QString::fromLatin1(pages[slot].Name);
        data->FlagBit = pages[slot].Bit;
        // Shifted to leave the low eight bits for the command: PageTreeClick combines the key with
        // fcShowRecord by a bitwise or, and the receivers compare KeyOf of the message with the
        // key shifted the same way. A key of 3 would be stored as 768.
        data->AppointmentKey = pages[slot].AppointmentKey << 8;
        data->RecordKey = pages[slot].RecordKey << 8;
        FTreeData[slot] = std::move(data);
    }

    // The tree data must be filled before this call, since buildPage takes the names from it and
    // puts the indexes into it.
    tsDiagnosen = buildPage(pgDiagnosen);
    tsTherapien = buildPage(pgTherapien);
    // The page constants are also used as tab indexes, for instance in setTabVisible and
    // setCurrentIndex, so the order of the tabs has to match them.
    pgcSeiten->addTab(tsDiagnosen, QStringLiteral("&Diagnosen"));
    pgcSeiten->addTab(tsTherapien, QStringLiteral("&Therapien"));
    // The filter waits for the Show event of a sheet to place the focus, see eventFilter.
    tsDiagnosen->installEventFilter(this);
    tsTherapien->installEventFilter(this);
    // Visible once there is a patient.
    pgcSeiten->setTabVisible(pgDiagnosen, false);
    pgcSeiten->setTabVisible(pgTherapien, false);

    // The bookmark button and the mail merge on the patient tree's bar.
    if (auto* bar = findChild<TDockControlBar*>(QStringLiteral("dcbPatienten"))) {
        bar->addSeparator();
        // Both buttons exist only if the bar was found, which is why the other methods test the
        // pointers before they use them.
        tbtnBMPatienten = new TLinkedButton(bar);
        tbtnBMPatienten->setObjectName(QStringLiteral("tbtnBMPatienten"));
        tbtnBMPatienten->setAutoRaise(true);
        Yeno::SetHint(tbtnBMPatienten, QStringLiteral("|Lesezeichen setzen"));
        tbtnBMPatienten->SetImageIndex(kBookmarkImage);
        tbtnBMPatienten->setEnabled(false);
        bar->addWidget(tbtnBMPatienten);
        connect(tbtnBMPatienten, &QToolButton::clicked, this, [this] { ToggleBookmark(); });
        tbtnWord = new TLinkedButton(bar);
        tbtnWord->setObjectName(QStringLiteral("tbtnWord"));
        tbtnWord->setAutoRaise(true);
        Yeno::SetHint(tbtnWord, QStringLiteral("|Alle Patienten mit MS Word veröffentlichen"));
        tbtnWord->SetImageIndex(kWordImage);
        tbtnWord->setPopupMode(QToolButton::InstantPopup);
        tbtnWord->setMenu(new QMenu(tbtnWord));
        // Mail merges need the word-processor documents, which are not part of the program
        // yet; until then the button stays off rather than pretending.
        tbtnWord->setEnabled(false);
        bar->addWidget(tbtnWord);
    }

    // The bookmarks of patients under the patient tree, on a panel the display size sets to
    // their height.
    auto* pnlBMPatienten = new QWidget(pnlPatienten);
    pnlBMPatienten->setObjectName(QStringLiteral("pnlBMPatienten"));
    auto* bookmarks = new QVBoxLayout(pnlBMPatienten);
    bookmarks->setContentsMargins(0, 0, 0, 0);
    bmtsBMPatienten = new TBMTabSet(pnlBMPatienten);
    bookmarks->addWidget(bmtsBMPatienten);
    bmtsBMPatienten->setObjectName(QStringLiteral("bmtsBMPatienten"));
    bmtsBMPatienten->RegistryKey = QStringLiteral("Patienten");
    bmtsBMPatienten->OnGetTab = [this](QObject*, int key, QString& tab, bool& cancel) {
        // A patient that no longer exists is dropped.
        const QTreeWidgetItem* node = PatientNode(key);
        if (node)
            tab = node->text(0);
        else
            cancel = true;
    };
    bmtsBMPatienten->OnChange = [this](QObject*, int newTab, bool& allowChange) {
        bookmarkTabChanged(newTab, allowChange);
    };
    // The base class must have given the panel a QVBoxLayout, as the cast does not check it.
    static_cast<QVBoxLayout*>(pnlPatienten->layout())->addWidget(pnlBMPatienten);

    // The context menus of the patient tree and of the page trees.
    popmnuPatienten = new QMenu(this);
    popmnuPatienten->setObjectName(QStringLiteral("popmnuPatienten"));
    itmTerminkalender = popmnuPatienten->addAction(QStringLiteral("&Terminkalender"));
    itmTerminkalender->setObjectName(QStringLiteral("itmTerminkalender"));
    Yeno::SetHint(itmTerminkalender, QStringLiteral("Terminkalender"));
    itmRechnungswesen = popmnuPatienten->addAction(QStringLiteral("&Rechnungswesen"));
    itmRechnungswesen->setObjectName(QStringLiteral("itmRechnungswesen"));
    Yeno::SetHint(itmRechnungswesen, QStringLiteral("Rechnungswesen"));
    connect(itmTerminkalender, &QAction::triggered, this, [this] { OpenCalendar(QDate()); });
    connect(itmRechnungswesen, &QAction::triggered, this, [this] { OpenAccounting(SelectedPatientID()); });
    // Worked out each time the menu opens, because the selected patient may have changed since the
    // last time.
    connect(popmnuPatienten, &QMenu::aboutToShow, this, [this] { updateCommands(); });
    trvPatienten->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(trvPatienten, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        popmnuPatienten->popup(trvPatienten->viewport()->mapToGlobal(pos));
    });

    popmnuSeiten = new QMenu(this);
    popmnuSeiten->setObjectName(QStringLiteral("popmnuSeiten"));
    itmSeiteTerminkalender = popmnuSeiten->addAction(QStringLiteral("&Terminkalender"));
    itmSeiteTerminkalender->setObjectName(QStringLiteral("itmSeiteTerminkalender"));
    itmSeiteRechnungswesen = popmnuSeiten->addAction(QStringLiteral("&Rechnungswesen"));
    itmSeiteRechnungswesen->setObjectName(QStringLiteral("itmSeiteRechnungswesen"));
    connect(itmSeiteTerminkalender, &QAction::triggered, this, [this] {
        // The clicked appointment's begin day; today for the patient node.
        QDate day;
        if (FSelectedNode && NodeLevel(FSelectedNode) == 1)
            day = Yeno::DateTimeCodec::ToDate(FSelectedNode->data(0, kSortRole).toDouble());
        OpenCalendar(day);
    });
    connect(itmSeiteRechnungswesen, &QAction::triggered, this, [this] {
        // Only on level 0 is the node's id a patient id; further down it would be the id of an
        // appointment or a record.
        if (FSelectedNode && NodeLevel(FSelectedNode) == 0)
            OpenAccounting(NodeID(FSelectedNode));
    });
    if (const TBilderModule* images = TBilderModule::Instance())
        if (const TImageList* actions = images->ActionImages())
            for (QAction* item : {itmTerminkalender, itmSeiteTerminkalender})
                item->setIcon(actions->Icon(kCalendarImage));
}

TfmPatienten::~TfmPatienten()
{
    // The trees' owned ids go with the indexes, before the trees.
    for (auto& data : FTreeData) {
        data->RecordIdx->Clear();
        data->AppointmentIdx->Clear();
        data->PatientIdx->Clear();
    }
    // Page data was handed over in FormCreate, one object for each of the two pages.
    FreeData(GetPageData(pgDiagnosen));
    FreeData(GetPageData(pgTherapien));
}

TfmPatienten* TfmPatienten::Instance()
{
    return gInstance;
}

// Object names are a prefix plus the page's name, for example "pnl" and "Diagnosen" for
// pnlDiagnosen. createDockForms finds the panels and DoNotify the view buttons by these names, so
// a change of the pattern has to be made there too.
QWidget* TfmPatienten::buildPage(int page)
{
    TPageTreeData& data = treeData(page);
    const QString name = data.AppointmentName;
    auto* sheet = new QWidget(pgcSeiten);
    sheet->setObjectName(QStringLiteral("ts") + name);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* splitter = new QSplitter(sheet);
    splitter->setObjectName(QStringLiteral("spl") + name);
    auto* panel = new QWidget(splitter);
    panel->setObjectName(QStringLiteral("pnl") + name);
    auto* left = new QVBoxLayout(panel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    auto* tree = new QTreeWidget(panel);
    tree->setObjectName(QStringLiteral("trv") + name);
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setToolTip(page == pgDiagnosen ? QStringLiteral("Übersicht der Diagnosetermine des Patienten")
                                         : QStringLiteral("Übersicht der Therapietermine des Patienten"));
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter treat Return, Enter and Space in the tree like a click.
    tree->installEventFilter(this);
    left->addWidget(tree, 1);
    // The search field on a panel of its own, which the display size sets to its height.
    auto* searchPanel = new QWidget(panel);
    searchPanel->setObjectName(QStringLiteral("pnlSuchen") + name);
    auto* searchLayout = new QVBoxLayout(searchPanel);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    auto* search = new TSrchAVLTrvEdit(searchPanel);
    search->setObjectName(QStringLiteral("edtSuchen") + name);
    search->setToolTip(
        page == pgDiagnosen
            ? QStringLiteral("Suchbegriff für eine Suche innerhalb der Diagnosen ausgewählter Patienten")
            : QStringLiteral("Suchbegriff für eine Suche innerhalb der Therapien ausgewählter Patienten"));
    search->SetSearchTreeView(tree);
    searchLayout->addWidget(search);
    left->addWidget(searchPanel);

    TToolBarParts bar = BuildToolBar(sheet, name, name,
                                     {{TToolBarEntry::tkExpandButton, QStringLiteral("tbtnAnsicht") + name,
                                       QStringLiteral("|Ansicht umschalten"), kAnsichtImage}});
    bar.Button<TExpandTreeViewButton>(0)->SetControl(tree);
    layout->addWidget(bar.Host);
    layout->addWidget(splitter, 1);

    auto* host = new THostPageControl(splitter);
    host->setObjectName(name + QStringLiteral("_1"));
    host->setTabPosition(QTabWidget::East);
    // This order puts the tree on the left and the docked windows on the right; the stretch
    // factors and sizes below go by it. The tree keeps its width when the window grows and the
    // host takes the rest.
    splitter->addWidget(panel);
    splitter->addWidget(host);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    panel->resize(205, panel->height());
    splitter->setSizes({205, 432});

    if (page == pgDiagnosen) {
        trvDiagnosen = tree;
        Diagnosen_1 = host;
    } else {
        trvTherapien = tree;
        Therapien_1 = host;
    }
    data.RecordIdx = std::make_unique<TTreeIndex>(tree);
    data.AppointmentIdx = std::make_unique<TTreeIndex>(tree);
    data.PatientIdx = std::make_unique<TTreeIndex>(tree);
    // Each node carries its id in an int made with new, and the index frees that int when the
    // entry goes. So a node has to be entered in one of the indexes, and its entry has to be
    // removed before the node itself.
    for (TTreeIndex* idx : {data.RecordIdx.get(), data.AppointmentIdx.get(), data.PatientIdx.get()})
        idx->OnDeletion = [](void* d) { delete static_cast<int*>(d); };

    connect(tree, &QTreeWidget::itemClicked, this, [this, page] { PageTreeClick(page); });
    // The menu is for the node under the mouse, which need not be the current one; over empty
    // space it is null. It is prepared before it pops up so that its items are enabled to suit
    // that node.
    connect(tree, &QWidget::customContextMenuRequested, this, [this, page, tree](const QPoint& pos) {
        PreparePageMenu(page, tree->itemAt(pos));
        popmnuSeiten->popup(tree->viewport()->mapToGlobal(pos));
    });
    return sheet;
}

void TfmPatienten::FormCreate()
{
    gInstance = this;
    for (int page : {pgDiagnosen, pgTherapien}) {
        auto* pageData = new TPageData;
        pageData->ControlList.append(page == pgDiagnosen ? tsDiagnosen : tsTherapien);
        pageData->TreeView = PageTree(page);
        // Must come before createDockForms, which adds the floating windows to the control list of
        // this page data.
        AddPageData(page, pageData);
    }
    createDockForms();
    // updatePageVisibility below counts the patients in the tree of the base, so the base has to
    // be done first.
    TfmPatientenvorlage::FormCreate();
    updatePageVisibility();
    // Comes after the base has set up the patient tree, because OnGetTab drops a bookmark whose
    // patient has no node there.
    bmtsBMPatienten->SetTabs();
    updateBookmarkButton();
    updateCommands();
}

// The data windows of the two pages, in their order. The treatment and billing windows take
// their places here as they come.
void TfmPatienten::createDockForms()
{
    // Diagnosen: consultations, billing of consultations, symptom progression.
    QWidget* pnlDiagnosen = findChild<QWidget*>(QStringLiteral("pnlDiagnosen"));
    FBefundinformationen = CreateForm<TfmBefundinformationen>(this, Diagnosen_1, pnlDiagnosen);
    // The one direct link between the two pages: diagnoses marked on the consultation page are
    // handed to the point research on the treatment page.
    FBefundinformationen->OnLoadRecherche = [this](TfmBefundinformationen& sender) {
        LoadRecherche(sender.MarkedDiagnoses());
    };
    FSymptomverlauf = CreateForm<TfmSymptomverlauf>(this, Diagnosen_1, pnlDiagnosen);
    // Therapien: treatments, billing of treatments, point research.
    QWidget* pnlTherapien = findChild<QWidget*>(QStringLiteral("pnlTherapien"));
    FTherapieinformationen = CreateForm<TfmTherapieinformationen>(this, Therapien_1, pnlTherapien);
    FPunktrecherche = CreateForm<TfmPunktrecherche>(this, Therapien_1, pnlTherapien);
    for (TDockForm* form : {static_cast<TDockForm*>(FBefundinformationen.data()),
                            static_cast<TDockForm*>(FSymptomverlauf.data()),
                            static_cast<TDockForm*>(FTherapieinformationen.data()),
                            static_cast<TDockForm*>(FPunktrecherche.data())}) {
        // The page follows from the host the window belongs to. A docked window is covered by the
        // sheet that is already in the control list; a floating one lies outside the sheet and
        // needs an entry of its own.
        const int page = form->DockHost() == Diagnosen_1 ? pgDiagnosen : pgTherapien;
        if (form->Floating())
            GetPageData(page)->ControlList.append(form);
    }
}

// Any value other than pgTherapien gives the consultation page, here and in PageHost.
QTreeWidget* TfmPatienten::PageTree(int page) const
{
    return page == pgTherapien ? trvTherapien : trvDiagnosen;
}

THostPageControl* TfmPatienten::PageHost(int page) const
{
    return page == pgTherapien ? Therapien_1 : Diagnosen_1;
}

bool TfmPatienten::PageVisible(int page) const
{
    return pgcSeiten->isTabVisible(page);
}

TfmBefundinformationen* TfmPatienten::Befundinformationen() const
{
    return FBefundinformationen;
}

TfmSymptomverlauf* TfmPatienten::Symptomverlauf() const
{
    return FSymptomverlauf;
}

TfmPunktrecherche* TfmPatienten::Punktrecherche() const
{
    return FPunktrecherche;
}

TfmTherapieinformationen* TfmPatienten::Therapieinformationen() const
{
    return FTherapieinformationen;
}

QToolButton* TfmPatienten::BookmarkButton() const
{
    return tbtnBMPatienten;
}

// Leaves out windows that are gone and windows that belong to another host by now. Floating
// windows stay in the result as long as their host is this page's, which ShowPage needs to find
// the ones it has to dock.
QList<TDockForm*> TfmPatienten::PageDockForms(int page) const
{
    // In the order they were created, which is the order of their tabs.
    const QList<TDockForm*> created =
        page == pgTherapien ? QList<TDockForm*>{FTherapieinformationen.data(), FPunktrecherche.data()}
                            : QList<TDockForm*>{FBefundinformationen.data(), FSymptomverlauf.data()};
    QList<TDockForm*> out;
    for (TDockForm* form : created)
        if (form && form->DockHost() == PageHost(page))
            out.append(form);
    return out;
}

// Counts the ancestors: 0 for the patient, 1 for an appointment, 2 for a record. Null gives 0 as
// well, so callers must test the node before they take 0 for a patient.
int TfmPatienten::NodeLevel(const QTreeWidgetItem* node)
{
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

// Gives 0 for a null node and for a node without data, the value that stands for no selection
// elsewhere.
int TfmPatienten::NodeID(const QTreeWidgetItem* node)
{
    const int* id = node ? Yeno::NodeDataAs<int>(node) : nullptr;
    return id ? *id : 0;
}

// --- choosing a patient

void TfmPatienten::ChoosePatient()
{
    // The base goes first, because the bookmark button and RebuildPage ask it for the chosen
    // patient.
    TfmPatientenvorlage::ChoosePatient();
    updateBookmarkButton();
    for (int page : {pgDiagnosen, pgTherapien}) {
        // The ids belong to the patient shown before. With 0 in place RebuildPage falls back to
        // the first appointment of the new one.
        treeData(page).SelectedRecordID = 0;
        treeData(page).SelectedAppointmentID = 0;
        Yeno::RunUserAction([this, page] { RebuildPage(page); });
    }
}

void TfmPatienten::updateBookmarkButton()
{
    const int id = SelectedPatientID();
    if (tbtnBMPatienten)
        tbtnBMPatienten->setEnabled(id != 0);
    const int tab = id != 0 ? bmtsBMPatienten->Index(id) : -1;
    // Left alone when the right tab is set already. When the user picks a patient by a bookmark,
    // this ends the round trip from tab to patient and back to the tab.
    if (tab != bmtsBMPatienten->TabIndex())
        bmtsBMPatienten->SetTabIndex(tab);
    // Taken from the tab set as it is now and not from the tab asked for, so the picture matches
    // what is shown even if the change did not take place.
    if (tbtnBMPatienten)
        tbtnBMPatienten->SetImageIndex(bmtsBMPatienten->TabIndex() >= 0 ? kBookmarkImage + 1
                                                                        : kBookmarkImage);
}

void TfmPatienten::ToggleBookmark()
{
    const int id = SelectedPatientID();
    if (id == 0)
        return;
    if (bmtsBMPatienten->Index(id) >= 0) {
        bmtsBMPatienten->DeleteKey(id);
    } else {
        // A negative result means there is no tab to select; updateBookmarkButton then sets the
        // picture to fit.
        const int tab = bmtsBMPatienten->AddKey(id);
        if (tab >= 0)
            bmtsBMPatienten->SetTabIndex(tab);
    }
    updateBookmarkButton();
}

// Runs while the tab set is still changing: it sets the button's picture at once and leaves the
// choice of the patient to a queued call. The change itself is not refused.
void TfmPatienten::bookmarkTabChanged(int newTab, bool& allowChange)
{
    allowChange = true;
    if (tbtnBMPatienten)
        tbtnBMPatienten->SetImageIndex(newTab >= 0 ? kBookmarkImage + 1 : kBookmarkImage);
    const int key = bmtsBMPatienten->Key(newTab);
    // Nothing is queued for the patient already chosen, as when updateBookmarkButton moved the
    // tab, nor for one missing from the tree. The queued call carries the patient's key, since a
    // tab's position may have shifted by the time it runs.
    if (newTab >= 0 && key != SelectedPatientID() && PatientNode(key))
        // After the tab has changed: choosing runs the tab set's own update again.
        QMetaObject::invokeMethod(
            this, [this, key] { SelectPatient(key, true); }, Qt::QueuedConnection);
}

// --- the page trees

QTreeWidgetItem* TfmPatienten::patientPageNode(int page)
{
    const int id = PatientenID();
    QTreeWidgetItem* node = treeData(page).PatientIdx->GetTreeNode(id);
    // Null while the page does not show the chosen patient; refreshRecordNode then leaves the tree
    // alone.
    return node && NodeLevel(node) == 0 ? node : nullptr;
}

// The last argument to the image module is the kind of record the id belongs to: 4 for a patient
// here, 3 for an appointment, 1 and 2 for consultations and treatments in the two methods below.
// Without the module the given index is used as it is.
int TfmPatienten::patientImage(int patientenId, int index) const
{
    const TBilderModule* images = TBilderModule::Instance();
    return images ? images->PatientImageIndex(index, patientenId, 4) : index;
}

// The picture of a referenced appointment directly follows the plain one. Without the image module
// that gives 5, or 6 when referenced.
int TfmPatienten::appointmentImage(int id, bool referenced) const
{
    const TBilderModule* images = TBilderModule::Instance();
    return (images ? images->PatientImageIndex(kAppointmentImage, id, 3) : kAppointmentImage) +
           (referenced ? 1 : 0);
}

// The image module gets 1 or 0 for a record with or without a description and works out the
// picture itself. Without it the pictures are fixed: 11 or 9 for consultations, 12 or 10 for
// treatments.
int TfmPatienten::recordImage(int page, int id, bool described) const
{
    const TBilderModule* images = TBilderModule::Instance();
    const int idTyp = page == pgDiagnosen ? 1 : 2;
    if (images)
        return images->PatientImageIndex(described ? 1 : 0, id, idTyp);
    return page == pgDiagnosen ? (described ? 11 : 9) : (described ? 12 : 10);
}

// Throws the page's tree away and builds it from the database, then selects a node as if the user
// had clicked it. If the chosen patient has no node in the patient tree, the page stays as it is.
void TfmPatienten::RebuildPage(int page)
{
    const int patientenId = PatientenID();
    QTreeWidgetItem* patientNode = PatientNode(patientenId);
    if (!patientNode)
        return;
    TPageTreeData& data = treeData(page);
    QTreeWidget* tree = PageTree(page);
    QTreeWidgetItem* root = nullptr;
    {
        // The flag and the stopped painting are both undone when the block is left, also by an
        // exception from the database reads.
        const QScopedValueRollback<bool> building(FBuilding, true);
        tree->setUpdatesEnabled(false);
        const auto updates = qScopeGuard([tree] { tree->setUpdatesEnabled(true); });
        // The node of the context menu is about to be deleted with the tree, so the pointer goes
        // first. The indexes follow before tree->clear() because they free the ids the nodes refer
        // to.
        FSelectedNode = nullptr;
        data.RecordIdx->Clear();
        data.AppointmentIdx->Clear();
        data.PatientIdx->Clear();
        tree->clear();
        buildPageTree(page, patientenId);
        sortPage(page);
        root = data.PatientIdx->GetTreeNode(patientenId);
        if (root)
            root->setExpanded(true);
    }
    // Prefers the appointment that was selected before, if it is still there. Otherwise the first
    // child is taken, which after the sort is the appointment with the earliest begin, and the
    // patient node when there are no appointments.
    QTreeWidgetItem* select = data.SelectedAppointmentID > 0
                                  ? data.AppointmentIdx->GetTreeNode(data.SelectedAppointmentID)
                                  : nullptr;
    if (!select && root)
        select = root->childCount() > 0 ? root->child(0) : root;
    // Called even without a node: the click then sends 0 for appointment and record, so the
    // previous ids do not remain in force.
    selectPageNode(page, select, true);
}

void TfmPatienten::buildPageTree(int page, int patientenId)
{
    TPageTreeData& data = treeData(page);
    QTreeWidgetItem* patientNode = PatientNode(patientenId);
    if (!patientNode)
        return;
    // A root that is already there is used again, and nodes found in the indexes are skipped
    // below, so the method can also add to a tree that is not empty.
    QTreeWidgetItem* root = data.PatientIdx->GetTreeNode(patientenId);
    if (!root) {
        root = new TPageItem(QStringList{patientNode->text(0)});
        Yeno::SetNodeData(root, new int(patientenId));
        setNodeImage(root, patientImage(patientenId, patientNode->data(0, kImageRole).toInt()));
        PageTree(page)->addTopLevelItem(root);
        data.PatientIdx->Add(patientenId, root);
    }
    const QSqlDatabase db = Database();
    TBilderModule* images = TBilderModule::Instance();
    TPrefetchedImageSource billed(db, patientenId, images ? images->PatientImageSource() : nullptr);
    // Declared after billed and therefore destroyed before it: the image module has its former
    // source back before the temporary one goes away. Swapping the two lines would leave it
    // pointing to a dead object for a moment.
    const TImageSourceScope scope(images, &billed);
    QList<QTreeWidgetItem*> added;
    for (const Yeno::Patients::TPageAppointment& row :
         Yeno::Patients::PageAppointments(db, patientenId, data.FlagBit, data.RecordTable)) {
        const TEinzelterminData& appointment = row.Appointment;
        const int id = appointment.EinzelterminID;
        // An appointment that comes twice gets one node, because the index knows it from the first
        // time on.
        if (data.AppointmentIdx->GetTreeNode(id))
            continue;
        const double beginDate = appointment.BeginnDatum;
        const double beginTime = appointment.BeginnUhrzeit;
        const QString text =
            AppointmentPeriodText(beginDate, beginTime, appointment.EndDatum, appointment.EndUhrzeit);
        const int image = appointmentImage(id, row.Referenced);
        // Only the fraction of the time is added to the date, as the stored time may carry a day
        // part of its own. A date of 45000 with a time of 2.25 gives 45000.25, not 45002.25.
        added.append(
            addAppointmentNode(page, nullptr, id, text, image, beginDate + beginTime - int(beginTime)));
    }
    // The nodes were made without a parent and join the tree in one step, which spares the view a
    // notice for each of them. The records are gathered by appointment below for the same reason.
    root->addChildren(added);
    QHash<QTreeWidgetItem*, QList<QTreeWidgetItem*>> children;
    for (const Yeno::Patients::TPageRecord& record : Yeno::Patients::PageRecords(
             db, patientenId, data.RecordTable,
             page == pgDiagnosen ? QStringLiteral("BefragungsID") : QStringLiteral("BehandlungsID"))) {
        QTreeWidgetItem* appointment = data.AppointmentIdx->GetTreeNode(record.EinzelterminID);
        // A record is left out when its appointment is not on this page or when the record has a
        // node already.
        if (!appointment || data.RecordIdx->GetTreeNode(record.ID))
            continue;
        children[appointment].append(addRecordNode(page, nullptr, record.ID, record.Beschreibung));
    }
    for (auto it = children.begin(); it != children.end(); ++it)
        it.key()->addChildren(it.value());
}

// With a null parent the caller has to attach the node itself. It is entered in the index either
// way, so it can be found by id before it is part of the tree. Sorting is left to the caller, who
// can do it once for many nodes.
QTreeWidgetItem* TfmPatienten::addAppointmentNode(int page, QTreeWidgetItem* parent, int id,
                                                  const QString& text, int image, double sortKey)
{
    auto* node = new TPageItem(QStringList{text});
    Yeno::SetNodeData(node, new int(id));
    node->setData(0, kSortRole, sortKey);
    setNodeImage(node, image);
    if (parent)
        parent->addChild(node);
    treeData(page).AppointmentIdx->Add(id, node);
    return node;
}

// Works like addAppointmentNode, with the index of the records. Whether the record counts as
// described is decided by the description as stored, before CheckText turns it into the text of
// the node.
QTreeWidgetItem* TfmPatienten::addRecordNode(int page, QTreeWidgetItem* parent, int id,
                                             const QString& beschreibung)
{
    auto* node = new TPageItem(QStringList{TSharedQueries::CheckText(beschreibung)});
    Yeno::SetNodeData(node, new int(id));
    node->setData(0, kSortRole, 0.0);
    node->setData(0, kDescribedRole, !beschreibung.isEmpty());
    setNodeImage(node, recordImage(page, id, !beschreibung.isEmpty()));
    if (parent)
        parent->addChild(node);
    treeData(page).RecordIdx->Add(id, node);
    return node;
}

void TfmPatienten::sortPage(int page)
{
    // Sorts all levels at once through the comparison in TPageItem. The tree does not keep itself
    // sorted, so this has to follow when nodes are added or sort keys change.
    PageTree(page)->sortItems(0, Qt::AscendingOrder);
}

// Setting the current item in code does not raise itemClicked, so with click set the handler is
// called here by hand. Null clears the selection.
void TfmPatienten::selectPageNode(int page, QTreeWidgetItem* node, bool click)
{
    QTreeWidget* tree = PageTree(page);
    if (node) {
        tree->scrollToItem(node);
        tree->setCurrentItem(node);
    } else {
        tree->setCurrentItem(nullptr);
    }
    if (click)
        PageTreeClick(page);
}

// Works out both selected ids from the current node and sends them on. The clicks of the mouse,
// the keys handled in eventFilter and the selections made in code all end here.
void TfmPatienten::PageTreeClick(int page)
{
    TPageTreeData& data = treeData(page);
    data.SelectedRecordID = 0;
    data.SelectedAppointmentID = 0;
    QTreeWidgetItem* node = PageTree(page)->currentItem();
    // A record selects its appointment too. Record 31 under appointment 12 sends 12 and then 31,
    // the appointment itself sends 12 and 0, and the patient node sends 0 and 0.
    if (node && NodeLevel(node) == 2) {
        data.SelectedRecordID = NodeID(node);
        node = node->parent();
    }
    if (node && NodeLevel(node) == 1)
        data.SelectedAppointmentID = NodeID(node);
    // The appointment goes out before the record that belongs to it. A 0 is sent as well, to say
    // that nothing is selected on that level.
    Yeno::SendMessage(this, WM_HOSTCOMMAND, data.AppointmentKey | fcShowRecord, data.SelectedAppointmentID);
    Yeno::SendMessage(this, WM_HOSTCOMMAND, data.RecordKey | fcShowRecord, data.SelectedRecordID);
}

// Takes null, so callers can pass the result of an index lookup without testing it. Removes the
// node with all nodes below it and then reports the new selection.
void TfmPatienten::removePageNode(int page, QTreeWidgetItem* node)
{
    if (!node)
        return;
    TPageTreeData& data = treeData(page);
    QTreeWidget* tree = PageTree(page);
    tree->setUpdatesEnabled(false);
    // Works from the leaves up while the nodes are still in the tree, because the level, which
    // decides the index, is counted from the parents. The id is copied first, since deleting the
    // entry frees the int it is read from.
    const std::function<void(QTreeWidgetItem*)> unindex = [&](QTreeWidgetItem* n) {
        for (int i = 0; i < n->childCount(); ++i)
            unindex(n->child(i));
        const int id = NodeID(n);
        switch (NodeLevel(n)) {
        case 0:
            data.PatientIdx->Delete(id);
            break;
        case 1:
            data.AppointmentIdx->Delete(id);
            break;
        default:
            data.RecordIdx->Delete(id);
            break;
        }
    };
    unindex(node);
    if (FSelectedNode == node || (FSelectedNode && node->isSelected()))
        FSelectedNode = nullptr;
    // Also covers a menu node somewhere below the removed one, which the delete would leave
    // dangling.
    for (QTreeWidgetItem* p = FSelectedNode; p; p = p->parent())
        if (p == node)
            FSelectedNode = nullptr;
    delete node;
    tree->setUpdatesEnabled(true);
    // Another node may have become current through the removal, so the ids are worked out again
    // and sent.
    PageTreeClick(page);
}

// Brings one record's node up to date after a broadcast, or adds it. A known record keeps the
// selection as it is; a new one is selected and reported like a click.
void TfmPatienten::refreshRecordNode(int page, int einzelterminId, int id)
{
    TPageTreeData& data = treeData(page);
    TSharedQueries* queries = sharedQueries();
    if (!queries)
        return;
    const QString beschreibung = queries->Beschreibung(id, page);
    if (QTreeWidgetItem* node = data.RecordIdx->GetTreeNode(id)) {
        node->setText(0, TSharedQueries::CheckText(beschreibung));
        node->setData(0, kDescribedRole, !beschreibung.isEmpty());
        setNodeImage(node, recordImage(page, id, !beschreibung.isEmpty()));
        sortPage(page);
        return;
    }
    QTreeWidgetItem* appointment = data.AppointmentIdx->GetTreeNode(einzelterminId);
    if (!appointment) {
        // Not announced (yet): a new appointment of the chosen patient comes along.
        TEinzelterminData termin;
        // Read from the database, because the record's broadcast carries only the appointment's
        // id. An appointment that does not exist or belongs to another patient ends it here, as
        // does a page that does not show the patient.
        queries->SetEinzelterminData(einzelterminId, termin);
        if (termin.EinzelterminID == 0 || termin.PatientenID != PatientenID() || !patientPageNode(page))
            return;
        termin.Flag |= data.FlagBit; // it holds a record of the page now
        appointmentChanged(termin);
        appointment = data.AppointmentIdx->GetTreeNode(einzelterminId);
        // Looked up afresh because appointmentChanged puts the node into the index without
        // returning it, and may have decided against adding one.
        if (!appointment || data.RecordIdx->GetTreeNode(id))
            return;
    }
    QTreeWidgetItem* node = addRecordNode(page, appointment, id, beschreibung);
    sortPage(page);
    appointment->setExpanded(true);
    // Sorting comes before this, so that the tree scrolls to the place where the new node finally
    // stands.
    selectPageNode(page, node, true);
}

// Brings both pages in line with one appointment: updates its node, removes it or adds it. If the
// flag goes from 1 to 2, the node leaves the consultation page, unless it holds records there, and
// appears on the treatment page.
void TfmPatienten::appointmentChanged(const TEinzelterminData& termin)
{
    for (int page : {pgDiagnosen, pgTherapien}) {
        TPageTreeData& data = treeData(page);
        QTreeWidgetItem* node = data.AppointmentIdx->GetTreeNode(termin.EinzelterminID);
        QTreeWidgetItem* patient = data.PatientIdx->GetTreeNode(termin.PatientenID);
        // An appointment that holds records of the page stays, with or without the bit.
        const bool belongs = (termin.Flag & data.FlagBit) != 0 || (node && node->childCount() > 0);
        const QString text = AppointmentPeriodText(termin.BeginnDatum, termin.BeginnUhrzeit, termin.EndDatum,
                                                   termin.EndUhrzeit);
        const double sortKey = termin.BeginnDatum + termin.BeginnUhrzeit - int(termin.BeginnUhrzeit);
        TSharedQueries* queries = sharedQueries();
        // The answer of the query has a bit for each page, so an appointment referenced only by a
        // treatment keeps the plain picture among the consultations. Without a connection it
        // counts as not referenced.
        const bool referenced =
            ((queries ? queries->EinzelterminReferenziert(termin.EinzelterminID) : 0) & data.FlagBit) != 0;
        if (node) {
            // An appointment that was moved to another patient still has its node under the old
            // one; the test of the parent sends it to removal. The patient is null when the page
            // does not show the appointment's patient.
            if (belongs && patient && node->parent() == patient) {
                node->setText(0, text);
                node->setData(0, kSortRole, sortKey);
                setNodeImage(node, appointmentImage(termin.EinzelterminID, referenced));
                sortPage(page);
            } else {
                removePageNode(page, node);
            }
        } else if (belongs && patient) {
            node = addAppointmentNode(page, patient, termin.EinzelterminID, text,
                                      appointmentImage(termin.EinzelterminID, !termin.Enabled || referenced),
                                      sortKey);
            sortPage(page);
            // Only scrolled into view: the selection stays where the user left it.
            PageTree(page)->scrollToItem(node);
        }
    }
}

// Works out the pictures of all nodes again without touching texts, order or selection, for
// changes in billing that do not say which nodes they concern.
void TfmPatienten::refreshImages(int page)
{
    TPageTreeData& data = treeData(page);
    QTreeWidget* tree = PageTree(page);
    TSharedQueries* queries = sharedQueries();
    for (int p = 0; p < tree->topLevelItemCount(); ++p) {
        QTreeWidgetItem* patient = tree->topLevelItem(p);
        const QTreeWidgetItem* master = PatientNode(NodeID(patient));
        // The picture starts from the index held by the patient's node in the patient tree, or
        // from -1 if there is none.
        setNodeImage(patient,
                     patientImage(NodeID(patient), master ? master->data(0, kImageRole).toInt() : -1));
        for (int a = 0; a < patient->childCount(); ++a) {
            QTreeWidgetItem* appointment = patient->child(a);
            const int id = NodeID(appointment);
            // Asked for each appointment in turn, as the answers read ahead in buildPageTree last
            // only for that build.
            const bool referenced =
                ((queries ? queries->EinzelterminReferenziert(id) : 0) & data.FlagBit) != 0;
            setNodeImage(appointment, appointmentImage(id, referenced));
            for (int r = 0; r < appointment->childCount(); ++r) {
                QTreeWidgetItem* record = appointment->child(r);
                const bool described = record->data(0, kDescribedRole).toBool();
                setNodeImage(record, recordImage(page, NodeID(record), described));
            }
        }
    }
}

void TfmPatienten::ShowPage(int page, bool visible)
{
    // Floating windows are docked before their page is hidden; otherwise they would stay on the
    // screen without the page they belong to.
    if (!visible)
        for (TDockForm* form : PageDockForms(page))
            if (form->Floating())
                form->ManualDock();
    pgcSeiten->setTabVisible(page, visible);
}

// The pages appear with the first patient and go with the last. Only a page whose state differs is
// touched, so the windows are not docked without need.
void TfmPatienten::updatePageVisibility()
{
    const bool any = trvPatienten->topLevelItemCount() > 0;
    for (int page : {pgDiagnosen, pgTherapien})
        if (PageVisible(page) != any)
            ShowPage(page, any);
}

// The calendar needs no patient, accounting does. Both stay off while their window class is not
// registered.
void TfmPatienten::updateCommands()
{
    const bool calendar = Yeno::FormRegistry::WindowClasses().IsRegistered(wcTerminplanung);
    const bool accounting = Yeno::FormRegistry::WindowClasses().IsRegistered(wcRechnungswesen);
    itmTerminkalender->setEnabled(calendar);
    itmRechnungswesen->setEnabled(accounting && SelectedPatientID() != 0);
}

// Remembers the node for the menu's actions, which run after this method has returned. Over empty
// space the level is -1 and both items are off; they are off on a record too, while an appointment
// offers just the calendar.
void TfmPatienten::PreparePageMenu(int /*page*/, QTreeWidgetItem* node)
{
    FSelectedNode = node;
    const int level = node ? NodeLevel(node) : -1;
    const bool calendar = Yeno::FormRegistry::WindowClasses().IsRegistered(wcTerminplanung);
    const bool accounting = Yeno::FormRegistry::WindowClasses().IsRegistered(wcRechnungswesen);
    itmSeiteTerminkalender->setEnabled(calendar && (level == 0 || level == 1));
    itmSeiteRechnungswesen->setEnabled(accounting && level == 0);
}

void TfmPatienten::OpenCalendar(const QDate& date)
{
    QObject* main = Yeno::MainWindow();
    if (!main || !Yeno::FormRegistry::WindowClasses().IsRegistered(wcTerminplanung))
        return;
    // The message opens the window; OpenWindow below then gives the pointer needed to send it the
    // day. If the main window is not a TfmAnwendung, there is no pointer and the method ends
    // without sending a day.
    Yeno::SendMessage(main, WM_OPENFORM, wcTerminplanung, 0);
    auto* anwendung = qobject_cast<TfmAnwendung*>(main);
    QWidget* calendar = anwendung ? anwendung->OpenWindow(wcTerminplanung) : nullptr;
    if (!calendar)
        return;
    // The payload lives for the call.
    TDateTime day = Yeno::DateTimeCodec::FromDate(date.isValid() ? date : Yeno::Clock::Today());
    // Passes the address of a local variable, so this has to stay a sent message: a posted one
    // would arrive after the variable is gone.
    Yeno::SendMessage(calendar, WM_FORMCOMMAND, FormCommand(mkDate, fcShowRecord),
                      reinterpret_cast<qintptr>(&day));
}

// Follows the steps of OpenCalendar, but the patient's id travels in the message itself and not by
// address. With id 0 nothing is opened.
void TfmPatienten::OpenAccounting(int patientenId)
{
    QObject* main = Yeno::MainWindow();
    if (patientenId == 0 || !main || !Yeno::FormRegistry::WindowClasses().IsRegistered(wcRechnungswesen))
        return;
    Yeno::SendMessage(main, WM_OPENFORM, wcRechnungswesen, 0);
    auto* anwendung = qobject_cast<TfmAnwendung*>(main);
    if (QWidget* accounting = anwendung ? anwendung->OpenWindow(wcRechnungswesen) : nullptr)
        Yeno::SendMessage(accounting, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), patientenId);
}

void TfmPatienten::LoadRecherche(const QList<int>& diagnosisIds)
{
    TfmPunktrecherche* research = FPunktrecherche;
    if (!research)
        return;
    // The page is brought to the front first, so that the points and the research are shown on a
    // visible page.
    pgcSeiten->setCurrentIndex(pgTherapien);
    // The treatment window shows its points beside the research.
    if (FTherapieinformationen)
        FTherapieinformationen->SetActiveTab(TfmTherapieinformationen::tabAkupunktur);
    research->Init();
    for (int id : diagnosisIds)
        research->AddToHeaderCol(id);
    // A window that floats already keeps the place the user gave it and is only brought to the
    // front.
    if (research->Floating()) {
        research->raise();
        return;
    }
    // Floated beside the patient file: centred on its bottom right corner, inside the main
    // window's client edges.
    const QSize size = research->UndockSize();
    const QRect window(WindowFrame()->mapToGlobal(QPoint(0, 0)), WindowFrame()->size());
    // Half the size is taken off so that the corner becomes the centre. For a frame at 100, 100 of
    // 800 by 600 and a window of 400 by 300, left is 900 - 200 = 700 and top is 700 - 150 = 550.
    QRect rect(window.left() + window.width() - size.width() / 2,
               window.top() + window.height() - size.height() / 2, size.width(), size.height());
    if (auto* main = qobject_cast<QWidget*>(Yeno::MainWindow())) {
        const QRect frame = main->geometry();
        // Moving keeps the size. With a right edge of 1000 for the main window, a rectangle from
        // 700 to 1099 is shifted to end at 994 and then starts at 595.
        if (rect.right() > frame.right() - 6)
            rect.moveRight(frame.right() - 6);
        if (rect.bottom() > frame.bottom() - 25)
            rect.moveBottom(frame.bottom() - 25);
    }
    research->ManualFloat(rect);
}

// --- notifications

void TfmPatienten::DoNotify(TMessage& message)
{
    TfmPatientenvorlage::DoNotify(message);
    if (message.LParam != nfDisplay)
        return;
    // The nodes keep their picture index, so a change of the display needs no database read, just
    // the icon fetched again from the image list.
    for (int page : {pgDiagnosen, pgTherapien}) {
        QTreeWidget* tree = PageTree(page);
        QTreeWidgetItemIterator it(tree);
        for (; *it; ++it)
            (*it)->setIcon(0, patientIcon((*it)->data(0, kImageRole).toInt()));
        // Assigning the index it already has is meant to make the button take its picture anew.
        // The same is done for the two buttons of the patient bar below.
        if (auto* button = findChild<TExpandTreeViewButton*>(QStringLiteral("tbtnAnsicht") +
                                                             treeData(page).AppointmentName))
            button->SetImageIndex(button->ImageIndex());
    }
    for (TLinkedButton* button : {tbtnBMPatienten, tbtnWord})
        if (button)
            button->SetImageIndex(button->ImageIndex());
}

void TfmPatienten::RecordDeleted(TMessage& message)
{
    // The base goes first, because updatePageVisibility below counts the patients that are left in
    // its tree.
    TfmPatientenvorlage::RecordDeleted(message);
    // Takes the command off, so the key can be compared with the shifted constants. In the
    // branches that read it, LParam is the address of a data record whose type depends on the key,
    // which is why key and cast must match.
    const quintptr key = KeyOf(message.WParam);
    if (key == (mkPatient << 8) && message.LParam) {
        const auto* data = reinterpret_cast<const TPatientenData*>(message.LParam);
        bmtsBMPatienten->DeleteKey(data->PatientenID);
        for (int page : {pgDiagnosen, pgTherapien})
            removePageNode(page, treeData(page).PatientIdx->GetTreeNode(data->PatientenID));
        updatePageVisibility();
        updateBookmarkButton();
    } else if (key == (mkAppointment << 8) && message.LParam) {
        const auto* data = reinterpret_cast<const TEinzelterminData*>(message.LParam);
        for (int page : {pgDiagnosen, pgTherapien})
            removePageNode(page, treeData(page).AppointmentIdx->GetTreeNode(data->EinzelterminID));
    } else if (key == (mkConsultation << 8) && message.LParam) {
        const auto* data = reinterpret_cast<const TBefragungsData*>(message.LParam);
        removePageNode(pgDiagnosen, treeData(pgDiagnosen).RecordIdx->GetTreeNode(data->BefragungsID));
    } else if (key == (mkTreatment << 8) && message.LParam) {
        const auto* data = reinterpret_cast<const TBehandlungsData*>(message.LParam);
        removePageNode(pgTherapien, treeData(pgTherapien).RecordIdx->GetTreeNode(data->BehandlungsID));
    } else if (key == (mkInvoicePosition << 8) || key == (mkInvoice << 8)) {
        // Not tested for null like the other payloads, because invoicePositionChanged does not
        // read it.
        invoicePositionChanged(message.LParam);
    }
}

void TfmPatienten::RecordInserted(TMessage& message)
{
    // Goes straight to the handling of a change, since refreshRecordNode and appointmentChanged
    // add what they do not find. The visibility matters here because a first patient makes the
    // pages appear.
    RecordChanged(message);
    updatePageVisibility();
}

void TfmPatienten::RecordChanged(TMessage& message)
{
    // The patient tree's own handling (the base's RecordInserted leads here too).
    TfmPatientenvorlage::RecordChanged(message);
    const quintptr key = KeyOf(message.WParam);
    if (key == (mkPatient << 8) && message.LParam) {
        const auto* data = reinterpret_cast<const TPatientenData*>(message.LParam);
        const int tab = bmtsBMPatienten->Index(data->PatientenID);
        if (tab >= 0)
            bmtsBMPatienten->SetText(tab, PatientDisplayName(data->Nachname, data->Vorname));
        for (int page : {pgDiagnosen, pgTherapien}) {
            // A node exists only for the patient the page shows. Any other patient with a node in
            // the patient tree is chosen instead, which builds the pages for it.
            if (QTreeWidgetItem* node = treeData(page).PatientIdx->GetTreeNode(data->PatientenID)) {
                node->setText(0, PatientDisplayName(data->Nachname, data->Vorname));
                setNodeImage(node, patientImage(data->PatientenID, data->ImageIndex));
            } else if (PatientNode(data->PatientenID)) {
                // A patient new to the pages (a new one, say): it becomes the chosen one.
                SelectPatient(data->PatientenID, true);
                // Choosing the patient has rebuilt both pages, so there is nothing left to do for
                // the second one.
                break;
            }
        }
    } else if (key == (mkAppointment << 8) && message.LParam) {
        appointmentChanged(*reinterpret_cast<const TEinzelterminData*>(message.LParam));
    } else if (key == (mkConsultation << 8) && message.LParam) {
        const auto* data = reinterpret_cast<const TBefragungsData*>(message.LParam);
        refreshRecordNode(pgDiagnosen, data->EinzelterminID, data->BefragungsID);
    } else if (key == (mkTreatment << 8) && message.LParam) {
        const auto* data = reinterpret_cast<const TBehandlungsData*>(message.LParam);
        refreshRecordNode(pgTherapien, data->EinzelterminID, data->BehandlungsID);
    } else if (key == (mkInvoicePosition << 8) || key == (mkInvoice << 8)) {
        invoicePositionChanged(message.LParam);
    }
}

// A billed or unbilled record changes its picture. The payload's record types belong to
// accounting; every picture of the chosen patient is worked out again instead, which
// gives the same pictures.
void TfmPatienten::invoicePositionChanged(qintptr)
{
    for (int page : {pgDiagnosen, pgTherapien})
        refreshImages(page);
}

void TfmPatienten::ShowRecord(TMessage& message)
{
    TfmPatientenvorlage::ShowRecord(message);
    const quintptr key = KeyOf(message.WParam);
    if (key == (mkPatientID << 8)) {
        // Chosen with the pages unless they show the patient already (the master data window
        // reports the patient it went to).
        const int id = static_cast<int>(message.LParam);
        // Asking one page is enough, since ChoosePatient rebuilds both for the same patient.
        if (PatientNode(id) && !treeData(pgDiagnosen).PatientIdx->GetTreeNode(id))
            SelectPatient(id, true);
        else
            updateBookmarkButton();
    } else if (key == (mkConsultationID << 8) || key == (mkTreatmentID << 8)) {
        const int page = key == (mkConsultationID << 8) ? pgDiagnosen : pgTherapien;
        if (QTreeWidgetItem* node = treeData(page).RecordIdx->GetTreeNode(static_cast<int>(message.LParam)))
            selectPageNode(page, node, true);
    } else if (key == (mkConsultationAppointment << 8) || key == (mkTreatmentAppointment << 8)) {
        const int page = key == (mkConsultationAppointment << 8) ? pgDiagnosen : pgTherapien;
        const int id = static_cast<int>(message.LParam);
        // The appointment may belong to a patient who is not shown. That patient is then chosen by
        // a message the window sends to itself; it is handled before the call returns, so the
        // lookup below works on the rebuilt trees.
        const int patientenId = Yeno::Patients::PatientOfAppointment(Database(), id);
        if (patientenId > 0 && patientenId != PatientenID())
            Yeno::SendMessage(this, WM_FORMCOMMAND, FormCommand(mkPatientID, fcShowRecord), patientenId);
        if (QTreeWidgetItem* node = treeData(page).AppointmentIdx->GetTreeNode(id)) {
            // A node that is already current is not clicked again, which would send the same ids
            // once more. The page is brought to the front in both cases.
            if (PageTree(page)->currentItem() != node)
                selectPageNode(page, node, true);
            pgcSeiten->setCurrentIndex(page);
        }
    } else if (key == (mkPatient << 8) && message.LParam) {
        // Only the bookmark's text follows the data here; the names in the page trees are updated
        // in RecordChanged.
        const auto* data = reinterpret_cast<const TPatientenData*>(message.LParam);
        const int tab = bmtsBMPatienten->Index(data->PatientenID);
        if (tab >= 0)
            bmtsBMPatienten->SetText(tab, PatientDisplayName(data->Nachname, data->Vorname));
    }
}

void TfmPatienten::NewRecord(TMessage& message)
{
    if (KeyOf(message.WParam) != (mkPatient << 8))
        return;
    // The patient page is shown before the command goes on as a host command with the same key and
    // payload. Requests for other kinds of records are ignored above.
    pgcSeiten->setCurrentIndex(pgPatienten);
    Yeno::SendMessage(this, WM_HOSTCOMMAND, message.WParam, message.LParam);
}

bool TfmPatienten::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && (watched == tsDiagnosen || watched == tsTherapien)) {
        // A page coming up without a place of the user's in it starts at its tree. Qt would
        // hand the focus on to the first control of the docked windows, a finding memo, which
        // turns the consultation navigator to the findings and takes its insert command away.
        auto* page = static_cast<QWidget*>(watched);
        if (!page->focusWidget())
            PageTree(watched == tsDiagnosen ? pgDiagnosen : pgTherapien)->setFocus();
    }
    // Moving through the tree with the arrow keys raises no itemClicked, so these keys let the
    // user load the current node. The event counts as handled, which keeps the tree from acting on
    // the key as well.
    if (event->type() == QEvent::KeyPress && (watched == trvDiagnosen || watched == trvTherapien)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            PageTreeClick(watched == trvDiagnosen ? pgDiagnosen : pgTherapien);
            return true;
        }
    }
    // The Show event is passed on too: setting the focus above does not use it up.
    return TfmPatientenvorlage::eventFilter(watched, event);
}
