/*
 * Fills a dock window with the symptoms, texts, related terms, point combination and note of one
 * TCM diagnosis, on six tabbed pages. A request arrives in ShowRecord, is copied, and goes to
 * showData, which first stores the open note and then loads just the pages the request names. The
 * page of roots and branches can be browsed on to other diagnoses with a history of its own, while
 * the other pages stay with the requested one. Point combinations are chosen in the shared catalog
 * dialog and stored as a whole against the rows last read. FormCreate must have run before a
 * record is shown, as it creates the note handler and the indexes the loading uses.
 */
#include "tcm/tcminformationen.h"

#include "data/adodatenmodule.h"
#include "data/catalogedits.h"
#include "output/messagedialog.h"
#include "platform/application.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/datafield.h"
#include "platform/datasource.h"
#include "platform/transaction.h"
#include "platformwidgets/dbcontrols.h"
#include "platformwidgets/imagelist.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/busycursor.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/localization.h"
#include "shell/tabpages.h"
#include "tcm/avllistview.h"
#include "tcm/avltreeview.h"
#include "tcm/bulkupdate.h"
#include "tcm/catalog.h"
#include "tcm/katalog.h"
#include "tcm/nodeimages.h"
#include "tcm/notiz.h"
#include "tcm/tcmqueries.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kAnsichtImage = 16;
constexpr int kKatalogImage = 4;
constexpr int kTafelnImage = 12;
constexpr int kDiagnoseImage = 4;

TDBMemo* readOnlyText(QWidget* parent, const QString& name, const QString& hint)
{
    auto* memo = new TDBMemo(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    Yeno::SetHint(memo, hint);
    return memo;
}

} // namespace

// --- TUpDown ---------------------------------------------------------------------------------

TUpDown::TUpDown(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FUp = new QToolButton(this);
    FUp->setObjectName(QStringLiteral("btnUp"));
    FUp->setArrowType(Qt::UpArrow);
    FDown = new QToolButton(this);
    FDown->setObjectName(QStringLiteral("btnDown"));
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {FUp, FDown}) {
        button->setAutoRaise(false);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        layout->addWidget(button, 1);
    }
    // Up raises the position and down lowers it. In the history the newest entry is at 0 and older
    // ones are negative, so up leads to newer diagnoses.
    connect(FUp, &QToolButton::clicked, this, [this] { Click(1); });
    connect(FDown, &QToolButton::clicked, this, [this] { Click(-1); });
    updateButtons();
}

void TUpDown::SetMin(int min)
{
    // std::clamp needs a lower bound that is not above the upper one, so a minimum beyond FMax is
    // cut to it. The position follows into the new range without a signal: with a maximum of 0,
    // raising the minimum from -3 to 0 moves a position of -2 to 0.
    FMin = std::min(min, FMax);
    FPosition = std::clamp(FPosition, FMin, FMax);
    updateButtons();
}

void TUpDown::SetPosition(int position)
{
    // Sends no Clicked, which is kept for the user's own clicks. Code that resets the position
    // therefore does not load a diagnosis by doing so.
    FPosition = std::clamp(position, FMin, FMax);
    updateButtons();
}

void TUpDown::Click(int step)
{
    const int next = std::clamp(FPosition + step, FMin, FMax);
    // At either end the clamped step leads back to the same position, and listeners hear nothing.
    if (next == FPosition)
        return;
    FPosition = next;
    updateButtons();
    Q_EMIT Clicked(FPosition);
}

void TUpDown::updateButtons()
{
    FUp->setEnabled(FPosition < FMax);
    FDown->setEnabled(FPosition > FMin);
}

// --- TfmTCMInformationen ---------------------------------------------------------------------

TfmTCMInformationen::TfmTCMInformationen(QWidget* owner) : TDockForm(owner)
{
    setObjectName(QStringLiteral("fmTCMInformationen"));
    setWindowTitle(QStringLiteral("TCM-Informationen"));
    setProperty("HelpContext", 241);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FSymptomQuery.setObjectName(QStringLiteral("qrySymptome"));
    FPunktQuery.setObjectName(QStringLiteral("qryPunktkombination"));
    // The reference texts are shipped content, never edited here.
    FTexte.SetReadOnly(true);
    FTexte.setObjectName(QStringLiteral("qryTCMBegriffsgliederungsangaben"));
    FNotizQuery.setObjectName(QStringLiteral("qryNotiz"));
    buildControls();
    resize(370, 312);
}

// The indexes are created in FormCreate, so both pointers are still null in a window that is
// destroyed before it has run.
TfmTCMInformationen::~TfmTCMInformationen()
{
    // The indexes go before the trees they point into; the entries belong to the catalogs.
    for (auto* idx : {FSymptomIdx.get(), FPunktIdx.get()})
        if (idx)
            idx->Clear();
    FSymptomIdx.reset();
    FPunktIdx.reset();
}

// The order of the NewPage calls fixes the page numbers. The tab captions at the end and the page
// constants used with showData must follow the same order, or a tab would open the wrong page.
void TfmTCMInformationen::buildControls()
{
    // Causes and therapy hints are two fields of one row and share a source. The note has its own
    // source because it comes from another query, one that is written back.
    FTexteSource = new TDataSource(this, &FTexte);
    FNotizSource = new TDataSource(this, &FNotizQuery);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FPages = new TTabPages(this, QStringLiteral("pnlSeiten"));

    // 0: the symptoms.
    QWidget* symptome = FPages->NewPage(QStringLiteral("pnlSymptome"));
    const TToolBarParts symptomBar =
        BuildToolBar(symptome, QStringLiteral("Symptome"), QStringLiteral("Symptome"),
                     {{TToolBarEntry::tkExpandButton, QStringLiteral("tbtnSymptomAnsicht"),
                       QStringLiteral("|Ansicht umschalten"), kAnsichtImage}});
    FSymptomAnsicht = symptomBar.Button<TExpandTreeViewButton>(0);
    FSymptome = new TSymptomTree(symptome);
    FSymptome->setObjectName(QStringLiteral("trvSymptome"));
    FSymptome->SetIndexBase(14);
    Yeno::SetHint(FSymptome, QStringLiteral("|Übersicht der Symptome zur TCM-Diagnose"));
    FSymptomAnsicht->SetControl(FSymptome);
    FSymptomAnsicht->SetExpanded(true);
    symptome->layout()->addWidget(symptomBar.Host);
    symptome->layout()->addWidget(FSymptome);

    // 1, 2: causes and therapy hints.
    QWidget* ursachen = FPages->NewPage(QStringLiteral("pnlUrsachen"));
    FUrsachen =
        readOnlyText(ursachen, QStringLiteral("Ursachen"), QStringLiteral("|Ursachen zur TCM-Diagnose"));
    FUrsachen->SetDataSource(FTexteSource);
    FUrsachen->SetDataField(QStringLiteral("Ursachen"));
    ursachen->layout()->addWidget(FUrsachen);
    QWidget* therapie = FPages->NewPage(QStringLiteral("pnlTherapiehinweise"));
    FTherapiehinweise = readOnlyText(therapie, QStringLiteral("Therapiehinweise"),
                                     QStringLiteral("|Therapiehinweise zur TCM-Diagnose"));
    FTherapiehinweise->SetDataSource(FTexteSource);
    FTherapiehinweise->SetDataField(QStringLiteral("Therapiehinweise"));
    therapie->layout()->addWidget(FTherapiehinweise);

    // 3: branches above, the diagnosis with its history in the middle, roots below.
    QWidget* wurzelZweig = FPages->NewPage(QStringLiteral("pnlWurzelZweig"));
    // Root and branch lists differ only in name, heading and hint. A double click in either goes
    // to BrowseTo, so both lead through the same history.
    auto makeList = [this, wurzelZweig](const char* name, const QString& column, const QString& hint) {
        auto* list = new TTCMList(wurzelZweig);
        list->setObjectName(QLatin1String(name));
        list->setHeaderLabels({column});
        list->setHeaderHidden(true);
        list->setRootIsDecorated(false);
        Yeno::SetHint(list, hint);
        connect(list, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem* item) { Yeno::RunUserAction([this, item] { BrowseTo(item); }); });
        return list;
    };
    auto* zweigLabel = new QLabel(QStringLiteral("&Zweig:"), wurzelZweig);
    FZweig = makeList("lvZweig", QStringLiteral("TCM-Zweig"), QStringLiteral("|Zweig der TCM-Diagnose"));
    zweigLabel->setBuddy(FZweig);
    FMitte = new QWidget(wurzelZweig);
    FMitte->setObjectName(QStringLiteral("pnlDiagnose"));
    auto* mitte = new QHBoxLayout(FMitte);
    mitte->setContentsMargins(2, 1, 0, 1);
    mitte->setSpacing(2);
    FDiagnose = new QLabel(FMitte);
    FDiagnose->setObjectName(QStringLiteral("laDiagnose"));
    QFont bold = FDiagnose->font();
    bold.setBold(true);
    FDiagnose->setFont(bold);
    FDiagnose->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    FDiagnose->setAutoFillBackground(true);
    FDiagnose->setBackgroundRole(QPalette::Midlight);
    Yeno::SetHint(FDiagnose, QStringLiteral("|TCM-Diagnose"));
    FHistoryUpDown = new TUpDown(FMitte);
    FHistoryUpDown->setObjectName(QStringLiteral("udHistory"));
    Yeno::SetHint(FHistoryUpDown,
                  QStringLiteral("|Innerhalb der aufeinanderfolgend ausgewählten TCM-Diagnosen navigieren"));
    // Stays off until BrowseTo has put a second diagnosis into the history.
    FHistoryUpDown->setEnabled(false);
    connect(FHistoryUpDown, &TUpDown::Clicked, this, [this](int position) { historyClicked(position); });
    mitte->addWidget(FDiagnose, 1);
    mitte->addWidget(FHistoryUpDown);
    auto* wurzelLabel = new QLabel(QStringLiteral("&Wurzel:"), wurzelZweig);
    FWurzel = makeList("lvWurzel", QStringLiteral("TCM-Wurzel"), QStringLiteral("|Wurzel der TCM-Diagnose"));
    wurzelLabel->setBuddy(FWurzel);
    // The cast relies on NewPage giving the page a QVBoxLayout. It is needed for the stretch
    // factors: both lists share the spare height equally, while the middle panel keeps the fixed
    // height set in applyDisplaySizes.
    auto* wzLayout = static_cast<QVBoxLayout*>(wurzelZweig->layout());
    wzLayout->addWidget(zweigLabel);
    wzLayout->addWidget(FZweig, 1);
    wzLayout->addWidget(FMitte);
    wzLayout->addWidget(wurzelLabel);
    wzLayout->addWidget(FWurzel, 1);

    // 4: the point combination.
    QWidget* punkte = FPages->NewPage(QStringLiteral("pnlPunktkombination"));
    const TToolBarParts punktBar =
        BuildToolBar(punkte, QStringLiteral("Punktkombinationen"), QStringLiteral("Punktkombinationen"),
                     {{TToolBarEntry::tkExpandButton, QStringLiteral("tbtnPunktAnsicht"),
                       QStringLiteral("|Ansicht umschalten"), kAnsichtImage},
                      {TToolBarEntry::tkSeparator},
                      {TToolBarEntry::tkButton, QStringLiteral("tbtnAkupunkturKatalog"),
                       QStringLiteral("|Akupunktur-Katalog"), kKatalogImage},
                      {TToolBarEntry::tkSeparator},
                      {TToolBarEntry::tkButton, QStringLiteral("tbtnAkupunkturtafeln"),
                       QStringLiteral("|Akupunkturtafeln zur Punktkombination"), kTafelnImage}});
    // Buttons are counted without the separators: the entries at positions 0, 2 and 4 of the list
    // above are buttons 0, 1 and 2.
    FPunktAnsicht = punktBar.Button<TExpandTreeViewButton>(0);
    FKatalog = punktBar.Button(1);
    FTafeln = punktBar.Button(2);
    // Neither button has anything to work on before a diagnosis is shown; showData enables them
    // according to its ID.
    FKatalog->setEnabled(false);
    FTafeln->setEnabled(false);
    connect(FKatalog, &QToolButton::clicked, this,
            [this] { Yeno::RunUserAction([this] { EditPunktkombination(); }); });
    connect(FTafeln, &QToolButton::clicked, this, [this] { Yeno::RunUserAction([this] { OpenTafeln(); }); });
    FPunkte = new TAkupunkturTree(punkte);
    FPunkte->setObjectName(QStringLiteral("trvPunktkombination"));
    FPunkte->SetIndexBase(9);
    // Every row of the combination as read, whether the catalog shows it or not.
    FPunkte->OnLoadNode = [this](QObject*, int id, bool&) { FKombinationRead.append(id); };
    Yeno::SetHint(FPunkte, QStringLiteral("|Übersicht der Punktkombination zur TCM-Diagnose"));
    FPunktAnsicht->SetControl(FPunkte);
    FPunktAnsicht->SetExpanded(true);
    FKatalog->SetControl(FPunkte);
    punkte->layout()->addWidget(punktBar.Host);
    punkte->layout()->addWidget(FPunkte);

    // 5: the note.
    QWidget* notiz = FPages->NewPage(QStringLiteral("pnlNotiz"));
    FNotiz = new TDBMemo(notiz);
    FNotiz->setObjectName(QStringLiteral("Notiz"));
    Yeno::SetHint(FNotiz, QStringLiteral("|Notiz zur TCM-Diagnose"));
    FNotiz->SetDataSource(FNotizSource);
    notiz->layout()->addWidget(FNotiz);

    layout->addWidget(FPages->Stack(), 1);

    FTabs = FPages->AddTabs(
        QStringLiteral("tabsTCMInformationen"), QStringLiteral("|Register zur TCM-Diagnose"),
        {QStringLiteral("Symptome"), QStringLiteral("Ursachen"), QStringLiteral("Therapiehinweise"),
         QStringLiteral("Wurzel und Zweig"), QStringLiteral("Punktkombination"), QStringLiteral("Notiz")});
    FTabs->setUsesScrollButtons(true);
    layout->addWidget(FTabs);
    SetActiveTab(0);
}

void TfmTCMInformationen::FormCreate()
{
    // SaveNote and closeNote use FNote without a check, so it must exist before the first record
    // is shown or the window is closed.
    FNote = std::make_unique<TNotiz>(FNotizQuery, *FNotiz);
    FSymptomIdx = std::make_unique<TTreeIndex>(FSymptome);
    FPunktIdx = std::make_unique<TTreeIndex>(FPunkte);
    // Symptoms, points and notes are read from the practice database, the reference texts from the
    // language database. Without a connected module the queries get no database, and showData then
    // leaves texts and note unopened.
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance()) {
        const QSqlDatabase practice = module->ADOCYenoDaten().Database();
        FSymptomQuery.SetDatabase(practice);
        FPunktQuery.SetDatabase(practice);
        FNotizQuery.SetDatabase(practice);
        FTexte.SetDatabase(module->ADOCYenoLng().Database());
    }
    FSymptomQuery.SetSQL(Yeno::TCMQueries::SymptomsOfTerm());
    FPunktQuery.SetSQL(Yeno::TCMQueries::CombinationOfTerm());
    FTexte.SetSQL(Yeno::TCMQueries::TermTexts());
    FNotizQuery.SetSQL(Yeno::TCMQueries::TermNote());
    // The note is the one query here whose edits go back through the data set, so it has to know
    // its table and key. The point combination is stored separately by storePunktkombination.
    FNotizQuery.SetUpdateTable(QLatin1String(Yeno::TCMQueries::TermNoteTable),
                               QLatin1String(Yeno::TCMQueries::TermNoteKey));

    // A significance changed elsewhere: the symptom keeps its chosen mark, the overlay follows.
    FSymptome->OnSetRelevance = [this](TSymptomTree& sender) {
        FSymptome->ApplyRelevance(sender.ActiveID());
    };

    AddSearchItem(LoadText(97), FSymptome, 97, pgSymptome, FTabs);
    AddSearchItem(LoadText(113), FUrsachen, 113, pgUrsachen, FTabs);
    AddSearchItem(LoadText(110), FTherapiehinweise, 110, pgTherapiehinweise, FTabs);
    // This page holds two lists and a label instead of one main control, so the page itself is
    // registered as the target.
    AddSearchItem(LoadText(117), FPages->Page(pgWurzelZweig), 117, pgWurzelZweig, FTabs);
    AddSearchItem(LoadText(78), FPunkte, 78, pgPunktkombination, FTabs);
    AddSearchItem(LoadText(69), FNotiz, 69, pgNotiz, FTabs);
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance())
        Yeno::SetComponents(*module, this);
    applyDisplaySizes();
}

QWidget* TfmTCMInformationen::Page(int page) const
{
    return FPages->Page(page);
}

void TfmTCMInformationen::SetActiveTab(int tab)
{
    FPages->SetActive(tab);
}

void TfmTCMInformationen::UpdateCaption()
{
    // Built from the stored caption each time and not from the present title, so a new context
    // replaces the former one instead of being added to it.
    setWindowTitle(FData.Context.isEmpty() ? StoredCaption()
                                           : StoredCaption() + QStringLiteral(": ") + FData.Context);
}

void TfmTCMInformationen::ShowRecord(TMessage& message)
{
    // The kind of the message is in the key above its lowest eight bits: a key of 0x0502 has kind
    // 5, whatever the low byte says. Other kinds and an empty payload are ignored.
    if ((KeyOf(message.WParam) >> 8) != mkInformation || !message.LParam)
        return;
    // Copied first: the payload belongs to the sender.
    const TInformationenData data = *reinterpret_cast<const TInformationenData*>(message.LParam);
    showData(data);
}

void TfmTCMInformationen::showData(const TInformationenData& data)
{
    // The note typed for the diagnosis shown so far is stored first; one that cannot be
    // stored keeps the window on that diagnosis.
    if (!SaveNote())
        return;
    FData = data;
    UpdateCaption();
    const int id = FData.ID;
    // A count of 0 asks for every page. Otherwise only the first IndexCount entries are valid:
    // with a count of 2 and the indexes 0, 5, 3, pages 0 and 5 are loaded and page 3 is not.
    const auto requested = [this](int page) {
        return FData.IndexCount == 0 || FData.Indexes.mid(0, FData.IndexCount).contains(page);
    };
    const TfmKatalog* holder = TfmKatalog::Instance();
    // The catalog dialog is one shared instance, so it is offered only if it exists and is not
    // already on the screen.
    FKatalog->setEnabled(id >= 1 && holder && !holder->isVisible());
    FTafeln->setEnabled(id > 0);

    if (requested(pgSymptome)) {
        FSymptomQuery.SetParam(QStringLiteral("TCMBegriffsgliederungsID"), id);
        Yeno::RunUserAction([this] {
            FSymptome->LoadTree(FSymptomIdx.get(), TfmKatalog::Catalog(TCatalogState::csSymptome),
                                QStringLiteral("SymptomID"), &FSymptomQuery);
        });
    }

    // Closed even when neither text page is requested; otherwise the memos would go on showing the
    // texts of the former diagnosis.
    FTexte.Close();
    // Both texts are in the same row, so a request for either page opens the query for both.
    if (requested(pgUrsachen) || requested(pgTherapiehinweise)) {
        FTexte.SetParam(QStringLiteral("TCMBegriffsgliederungsID"), id);
        Yeno::RunUserAction([this] {
            if (FTexte.Database().isOpen())
                FTexte.Open();
        });
    }

    if (requested(pgWurzelZweig)) {
        showDiagnosis(id);
        // A new request starts a new history. Its single entry is at position 0 with nothing older
        // to step to, hence the minimum of 0 and the disabled arrows.
        FHistory = {id};
        FHistoryUpDown->SetMin(0);
        FHistoryUpDown->SetPosition(0);
        FHistoryUpDown->setEnabled(false);
    }

    if (requested(pgPunktkombination)) {
        FPunktQuery.SetParam(QStringLiteral("TCMBegriffsgliederungsID"), id);
        // The tree's OnLoadNode handler appends to this list during the load below. Without
        // emptying it, rows of the former diagnosis would count as part of this combination when
        // it is stored.
        FKombinationRead.clear();
        Yeno::RunUserAction([this] {
            FPunkte->LoadTree(FPunktIdx.get(), TfmKatalog::Catalog(TCatalogState::csAkupunkturpunkte),
                              QStringLiteral("PunktID"), &FPunktQuery);
        });
    }

    // SaveNote has already succeeded at the top, so closing drops no typed text. The query must be
    // closed before it gets the ID of the new diagnosis.
    closeNote();
    if (requested(pgNotiz)) {
        FNotiz->SetDataField(QStringLiteral("Notiz"));
        FNotizQuery.SetParam(QStringLiteral("TCMBegriffsgliederungsID"), id);
        Yeno::RunUserAction([this] {
            if (FNotizQuery.Database().isOpen())
                FNotizQuery.Open();
        });
    } else {
        // With the note page not requested, the memo is unbound and emptied so that it does not
        // keep the text of another diagnosis.
        FNotiz->SetDataField(QString());
        FNotiz->clear();
    }
}

bool TfmTCMInformationen::showDiagnosis(int id)
{
    // Both lists are emptied before the catalog is asked, so a diagnosis it does not hold shows no
    // relations of the one before. The result false tells BrowseTo to add nothing to the history.
    FWurzel->clear();
    FZweig->clear();
    TCatalog* terms = TfmKatalog::Catalog(TCatalogState::csTCMDiagnosen);
    if (!terms)
        return false;
    // The index is fetched only after this wait, since a lookup in a catalog that is still loading
    // could miss the ID.
    terms->WaitFor();
    const TTreeIndex* master = terms->TreeIndex();
    if (!master || !master->GetTreeNode(id))
        return false;
    FDiagnose->setText(terms->Text(id));
    FCurrentDiagnosis = id;
    fillList(FWurzel, Yeno::TCMQueries::RootsOfTerm(), id);
    fillList(FZweig, Yeno::TCMQueries::BranchesOfTerm(), id);
    return true;
}

void TfmTCMInformationen::fillList(TTCMList* list, const QString& sql, int id)
{
    TCatalog* terms = TfmKatalog::Catalog(TCatalogState::csTCMDiagnosen);
    const TTreeIndex* master = terms ? terms->TreeIndex() : nullptr;
    if (!master)
        return;
    // Each filling uses a short-lived query of its own on the database of the symptoms. The items
    // keep all that is needed later, so the rows can go when the method ends.
    TDataSet query;
    query.SetDatabase(FSymptomQuery.Database());
    query.SetSQL(sql);
    query.SetParam(QStringLiteral("TCMBegriffsgliederungsID"), id);
    Yeno::RunUserAction([&] {
        query.Open();
        const Yeno::TBulkUpdate bulk(list);
        for (query.First(); !query.Eof(); query.Next()) {
            // Both statements must return the ID of the related term as their first column.
            const int related = query.Fields(0)->AsInteger();
            QTreeWidgetItem* node = master->GetTreeNode(related);
            CatalogEntry* entry = node ? TCatalog::Entry(node) : nullptr;
            if (!entry)
                continue;
            // Reached only with a catalog entry at hand: related IDs the catalog does not hold are
            // passed over, so each item in the list has an entry to browse to.
            auto* item = new QTreeWidgetItem(list, {terms->Text(related)});
            Yeno::SetImageIndex(item, kDiagnoseImage);
            // The item only points to the entry, which remains the catalog's; clearing the list
            // does not delete it.
            Yeno::SetNodeData(item, entry);
        }
    });
    list->SortItems();
}

void TfmTCMInformationen::BrowseTo(QTreeWidgetItem* item)
{
    // Read before anything else, because showDiagnosis clears both lists and with them deletes the
    // very item that was double-clicked.
    const int id = TAVLListView::ItemID(item);
    if (id <= 0)
        return;
    // Positions count back from the newest entry. With the history 7, 12, 30 and position -1,
    // diagnosis 12 is on show; browsing to 45 keeps the first 3 - 1 = 2 entries and appends, which
    // gives 7, 12, 45.
    const int position = FHistoryUpDown->Position();
    if (position < 0) {
        // Browsing on from an older entry forgets the newer ones.
        FHistory = FHistory.mid(0, FHistory.size() + position);
        FHistoryUpDown->SetPosition(0);
    }
    if (!showDiagnosis(id))
        return;
    // The number of older entries is also the distance to the first one. With two before the new
    // diagnosis the range is -2 to 0, and the new one is at 0.
    const int before = int(FHistory.size());
    FHistory.append(id);
    FHistoryUpDown->SetMin(-before);
    FHistoryUpDown->SetPosition(0);
    FHistoryUpDown->setEnabled(before > 0);
}

void TfmTCMInformationen::historyClicked(int position)
{
    // Turns the position into an index: with three entries, position 0 gives 2, the newest, and -2
    // gives 0, the oldest. The history itself is not changed, so the user can step back and forth
    // until BrowseTo cuts it.
    const int index = int(FHistory.size()) - 1 + position;
    if (index >= 0 && index < FHistory.size())
        Yeno::RunUserAction([this, index] { showDiagnosis(FHistory[index]); });
}

void TfmTCMInformationen::EditPunktkombination()
{
    if (FData.ID < 1)
        return;
    // The callback rebuilds the tree and its index from the dialog's selection, in one bulk
    // update. When no choice was made the method ends here, and nothing is sorted or stored.
    const bool chosen = TfmKatalog::ChooseSelection(
        TCatalogState::csAkupunkturpunkte, FPunktIdx.get(), this,
        [this](TfmKatalog& dialog, TTreeIndex* selection) {
            const Yeno::TBusyCursor wait;
            const Yeno::TBulkUpdate bulk(FPunkte);
            dialog.BuildTreeFromSelection(TCatalogState::csAkupunkturpunkte, FPunktIdx.get(), selection);
        });
    if (!chosen)
        return;
    // Sorted before storing, because storePunktkombination collects the IDs in the order of the
    // tree.
    FPunkte->SortTree();
    FPunkte->expandAll();
    storePunktkombination();
}

void TfmTCMInformationen::storePunktkombination()
{
    const QSqlDatabase db = FPunktQuery.Database();
    QList<int> ids;
    // The iterator goes through nested and collapsed nodes too, so what is stored does not depend
    // on what is unfolded. Nodes without a catalog entry are left out.
    for (QTreeWidgetItemIterator it(FPunkte); *it; ++it)
        if (const CatalogEntry* entry = TCatalog::Entry(*it))
            ids.append(entry->ID);
    // The combination is one unit: all of it is stored, or none; and only over the one read.
    try {
        // FKombinationRead says which rows this window believes are stored. If the database holds
        // others by now, the call throws ERecordChangedError instead of overwriting them.
        Yeno::SetPunktkombination(db, FData.ID, FKombinationRead, ids);
    } catch (const ERecordChangedError&) {
        // The tree keeps the user's choice; stored again, it replaces the other one.
        FKombinationRead = Yeno::StoredPunktkombination(db, FData.ID);
        // Passed on so that the user learns that nothing was stored this time.
        throw;
    }
    // What was just stored is the new basis for comparison. Without this line the next edit would
    // be held against the old rows and refused as changed elsewhere.
    FKombinationRead = ids;
}

void TfmTCMInformationen::OpenTafeln()
{
    TAkupunkturtafelData data;
    data.ID = FData.ID;
    data.Context = QStringLiteral("Punktkombination");
    data.Tafel = atPunktkombinationPunkte;
    // The data is a local variable and its address is valid only during this call, so the receiver
    // has to copy it at once, as ShowRecord does with its own payload.
    Yeno::FormRegistry::OpenDocking(mkCharts, &data);
}

bool TfmTCMInformationen::SaveNote()
{
    // False means the typed text is not stored. showData then stays with the present diagnosis,
    // and closeEvent keeps the window open.
    return FNote->Save();
}

void TfmTCMInformationen::closeNote()
{
    FNote->Close();
}

void TfmTCMInformationen::RefreshData()
{
    // The diagnosis may have been renamed, so the context is read from the catalog again. An empty
    // text, as for an ID without a caption, keeps the context the window was opened with.
    if (const TCatalog* terms = TfmKatalog::Catalog(TCatalogState::csTCMDiagnosen)) {
        const QString caption = terms->Text(FData.ID);
        if (!caption.isEmpty())
            FData.Context = caption;
    }
    const TInformationenData data = FData;
    // Goes the same way as a new request: the note is stored first, the pages of the last request
    // are loaded again, and the browsing history starts over.
    showData(data);
}

void TfmTCMInformationen::DoNotify(TMessage& message)
{
    if (message.LParam == nfDisplay)
        applyDisplaySizes();
}

void TfmTCMInformationen::applyDisplaySizes()
{
    // Each button is given its own index again so that its picture is fetched anew in the present
    // display size. The casts bring the two view buttons to the common type the list in the loop
    // needs.
    for (TLinkedButton* button : {static_cast<TLinkedButton*>(FSymptomAnsicht),
                                  static_cast<TLinkedButton*>(FPunktAnsicht), FKatalog, FTafeln})
        button->SetImageIndex(button->ImageIndex());
    // The height is 28 before scaling. It is fixed so that only the two lists grow with the
    // window.
    FMitte->setFixedHeight(TBilderModule::ScaledNow(28));
    // Lists without a header get no pictures from the display size; the diagnoses' picture
    // is the one of the views.
    if (const TBilderModule* images = TBilderModule::Instance())
        for (TTCMList* list : {FZweig, FWurzel})
            Yeno::SetImageList(list, images->ViewImages());
}

void TfmTCMInformationen::AfterDisplaySize(const TBilderModule& images, double magnification)
{
    // The base class goes first, so that the height and pictures set afterwards are the ones that
    // remain.
    TDockForm::AfterDisplaySize(images, magnification);
    applyDisplaySizes();
}

void TfmTCMInformationen::closeEvent(QCloseEvent* event)
{
    // A note that cannot be stored keeps the window open with the typed text (the program
    // ending closes it all the same, after the message).
    if (!SaveNote() && !Yeno::Terminating()) {
        event->ignore();
        return;
    }
    TDockForm::closeEvent(event);
    // The base class can still refuse to close. Note and texts are closed only once it has
    // accepted, so a window that stays open keeps its contents.
    if (!event->isAccepted())
        return;
    closeNote();
    FTexte.Close();
}
