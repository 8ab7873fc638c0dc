/*
 * Puts the symptom and diagnosis pages of a consultation on top of the record page that
 * TfmInformationenvorlage supplies. The record's SymptomIDList field is decoded into the symptom
 * tree and its index FIdx, and the diagnosis list and the circles display are then counted from
 * that index, so symptoms have to be loaded before diagnoses. Two flags, FSymptomsLoaded and
 * FDiagnosesLoaded, put this work off until a page that needs it is in front. Changes by dialog,
 * takeover or drop first call EditRecord, then write the field and bring the diagnoses up to date.
 * FormCreate has to run before anything can be loaded, because it creates the index.
 */
#include "patients/befundinformationen.h"

#include "data/adodatenmodule.h"
#include "output/messagedialog.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platformwidgets/copydrop.h"
#include "platformwidgets/dbnavigator.h"
#include "platformwidgets/treeindex.h"
#include "shell/bildermodule.h"
#include "shell/busycursor.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/localization.h"
#include "tcm/avltreeview.h"
#include "tcm/bulkupdate.h"
#include "tcm/idlist.h"
#include "tcm/katalog.h"
#include "tcm/nodeimages.h"
#include "tcm/punktinformationen.h"
#include "tcm/punktrecherche.h"
#include "tcm/tcmdiagnostik.h"
#include "tcm/tcmdiagnostiklist.h"
#include "tcm/tcmpopup.h"
#include "tcm/tcmprinting.h"
#include "tcm/tcmrecords.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

using Yeno::TBulkUpdate;

constexpr int kAnsichtImage = 15;
constexpr int kKatalogImage = 3;
constexpr int kUebernehmenImage = 4;
constexpr int kRechercheImage = 2;
constexpr int kSymptomIndexBase = 14;
constexpr int kCircleHeight = 34;
// GetAssistanceID hands this number out and CarryOutHint recognises it again, so both have to use
// the same constant.
constexpr int kAssistanceSymptoms = 10;

// Field of the consultation record with the encoded symptom list. currentSymptomList reads it;
// EditSymptoms, TakeOverSymptoms and DropSymptom write it.
const QString SymptomIDList = QStringLiteral("SymptomIDList");

} // namespace

// Evaluated as an argument of the base constructor, before the members of this window exist, so
// nothing in here may depend on the object's state.
TInformationenKind TfmBefundinformationen::ConsultationKind()
{
    TInformationenKind kind;
    kind.RecordTable = QStringLiteral("Befragungen");
    kind.KeyField = QStringLiteral("BefragungsID");
    kind.HeadingTable = QStringLiteral("Befunde");
    kind.HeadingText = QStringLiteral("Befund");
    kind.Store = Yeno::AppointmentRecords::Befragungsbefunde();
    kind.AppointmentKey = mkConsultationAppointment;
    kind.IDKey = mkConsultationID;
    kind.RecordKey = mkConsultation;
    kind.ItemKey = mkFinding;
    kind.Flag = 1;
    kind.IdTyp = 1;
    kind.DeleteQuestion = 17;
    kind.DescriptionOption = QStringLiteral("Diagnose");
    kind.MemoHint = QStringLiteral("|Befund zur Befragung");
    kind.PrintHint = QStringLiteral("|Befragung und Diagnose zum Patienten drucken");
    // The hints go by position: first, previous, next, last, insert, delete, an empty place, save,
    // cancel. The empty seventh entry keeps the last two in eighth and ninth place; ItemHints
    // below follows the same order.
    kind.RecordHints = {QStringLiteral("|Erster Diagnosetermin"),
                        QStringLiteral("|Vorheriger Diagnosetermin"),
                        QStringLiteral("|Nächster Diagnosetermin"),
                        QStringLiteral("|Letzter Diagnosetermin"),
                        QStringLiteral("|Diagnosetermin einfügen"),
                        QStringLiteral("|Diagnosetermin löschen"),
                        QString(),
                        QStringLiteral("|Bearbeiteten Diagnosetermin speichern"),
                        QStringLiteral("|Bearbeitung des Diagnosetermins abbrechen")};
    kind.ItemHints = {QStringLiteral("|Erster Befund"),
                      QStringLiteral("|Vorheriger Befund"),
                      QStringLiteral("|Nächster Befund"),
                      QStringLiteral("|Letzter Befund"),
                      QStringLiteral("|Befund einfügen"),
                      QStringLiteral("|Befund löschen"),
                      QString(),
                      QStringLiteral("|Bearbeiteten Befund speichern"),
                      QStringLiteral("|Bearbeitung des Befundes abbrechen")};
    kind.CounterHint = 6;
    kind.RecordStatusHint = 90;
    kind.ItemStatusHint = 89;
    return kind;
}

// Builds the widgets only. FIdx stays null until FormCreate, and loadSymptoms returns at once
// while it is.
TfmBefundinformationen::TfmBefundinformationen(QWidget* owner, THostPageControl* dockHost,
                                               QWidget* controlPanel)
    : TfmInformationenvorlage(owner, dockHost, controlPanel, ConsultationKind())
{
    setObjectName(QStringLiteral("fmBefundinformationen"));
    setWindowTitle(QStringLiteral("Befragung und Diagnose"));
    buildPages();
}

// The child widgets are deleted later, by the QWidget base destructor, when the members of this
// class are already gone. Signals that a dying list still sends must therefore be cut off here,
// while everything they touch exists.
TfmBefundinformationen::~TfmBefundinformationen()
{
    // The list empties itself when it goes; the buttons are gone by then.
    lvTCMDiagnostik->disconnect(this);
    lvTCMDiagnostik->disconnect(tbtnRecherche);
    // The index goes before the tree it points into; the entries belong to the catalog.
    if (FIdx)
        FIdx->Clear();
    FIdx.reset();
}

// Creates the widgets of both pages and their connections between BeginPages and EndPages. It
// loads no data and needs no catalog.
void TfmBefundinformationen::buildPages()
{
    QVBoxLayout* layout = BeginPages();

    QWidget* symptome = NewPage("pnlSymptome");
    const TToolBarParts symptomBar = BuildToolBar(
        symptome, QStringLiteral("Symptome"), QStringLiteral("Symptome"),
        {{TToolBarEntry::tkExpandButton, QStringLiteral("tbtnAnsicht"), QStringLiteral("|Ansicht umschalten"),
          kAnsichtImage},
         {TToolBarEntry::tkSeparator},
         {TToolBarEntry::tkButton, QStringLiteral("tbtnSymptomKatalog"), QStringLiteral("|Symptom-Katalog"),
          kKatalogImage},
         {TToolBarEntry::tkButton, QStringLiteral("tbtnUebernehmen"),
          QStringLiteral("|Symptome der vorangehenden Befragung übernehmen"), kUebernehmenImage}});
    // Button() counts buttons and passes over the separator: the catalog button is the third entry
    // of the bar but has number 1, the takeover button is the fourth and has number 2.
    tbtnAnsicht = symptomBar.Button<TExpandTreeViewButton>(0);
    tbtnSymptomKatalog = symptomBar.Button(1);
    tbtnUebernehmen = symptomBar.Button(2);
    connect(tbtnSymptomKatalog, &QToolButton::clicked, this,
            [this] { Yeno::RunUserAction([this] { EditSymptoms(); }); });
    connect(tbtnUebernehmen, &QToolButton::clicked, this,
            [this] { Yeno::RunUserAction([this] { TakeOverSymptoms(); }); });
    lblSymptomHinweis = new QLabel(symptome);
    lblSymptomHinweis->setObjectName(QStringLiteral("lblSymptomHinweis"));
    lblSymptomHinweis->setWordWrap(true);
    lblSymptomHinweis->setMargin(4);
    lblSymptomHinweis->setStyleSheet(QStringLiteral("QLabel { background: #fff3c4; color: #5a4500; }"));
    // Stays hidden until loadSymptoms finds a damaged list or symptoms the catalog no longer has.
    lblSymptomHinweis->hide();
    trvSymptome = new TSymptomTree(symptome);
    trvSymptome->setObjectName(QStringLiteral("trvSymptome"));
    trvSymptome->SetIndexBase(kSymptomIndexBase);
    Yeno::SetHint(trvSymptome, QStringLiteral("|Übersicht der Symptome zum Diagnosetermin"));
    tbtnAnsicht->SetControl(trvSymptome);
    tbtnSymptomKatalog->SetControl(trvSymptome);
    symptome->layout()->addWidget(symptomBar.Host);
    symptome->layout()->addWidget(lblSymptomHinweis);
    // QLayout::addWidget takes no stretch factor, hence the cast, which relies on NewPage having
    // given the page a QVBoxLayout. The factor 1 leaves the remaining height to the tree.
    static_cast<QVBoxLayout*>(symptome->layout())->addWidget(trvSymptome, 1);

    QWidget* diagnostik = NewPage("pnlDiagnostik");
    const TToolBarParts diagnosisBar =
        BuildToolBar(diagnostik, QStringLiteral("Diagnostik"), QStringLiteral("Diagnostik"),
                     {{TToolBarEntry::tkButton, QStringLiteral("tbtnRecherche"),
                       QStringLiteral("|Markierte TCM-Diagnosen in eine neue Punktrecherche übernehmen"),
                       kRechercheImage}});
    tbtnRecherche = diagnosisBar.Button(0);
    connect(tbtnRecherche, &QToolButton::clicked, this,
            [this] { Yeno::RunUserAction([this] { LoadRecherche(); }); });
    auto* circles = new QWidget(diagnostik);
    auto* circlesLayout = new QVBoxLayout(circles);
    circlesLayout->setContentsMargins(2, 2, 2, 2);
    circlesLayout->setSpacing(2);
    auto* label = new QLabel(QStringLiteral("Funktions&kreise:"), circles);
    label->setObjectName(QStringLiteral("lblFunktionskreise"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    pnlFunktionskreise = new TFunktionskreisAnzeige(circles);
    pnlFunktionskreise->setObjectName(QStringLiteral("pnlFunktionskreise"));
    lvTCMDiagnostik = new TTCMDiagnostikList(circles);
    lvTCMDiagnostik->setObjectName(QStringLiteral("lvTCMDiagnostik"));
    Yeno::SetHint(lvTCMDiagnostik, QStringLiteral("|TCM-Diagnosen entsprechend der gewählten Symptome"));
    // Several diagnoses can be marked at once; MarkedDiagnoses collects them for the point
    // research.
    lvTCMDiagnostik->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvTCMDiagnostik->setDragEnabled(true);
    // The buddy makes the label's shortcut, Alt+K from "Funktions&kreise", move the focus to the
    // list.
    label->setBuddy(lvTCMDiagnostik);
    circlesLayout->addWidget(label);
    circlesLayout->addWidget(pnlFunktionskreise);
    circlesLayout->addWidget(lvTCMDiagnostik, 1);
    diagnostik->layout()->addWidget(diagnosisBar.Host);
    static_cast<QVBoxLayout*>(diagnostik->layout())->addWidget(circles, 1);
    pnlRegister->addWidget(diagnostik);
    // The button is the context object of this connection, so disconnecting the list from this
    // window does not end it; the destructor cuts it separately.
    connect(lvTCMDiagnostik, &QTreeWidget::itemSelectionChanged, tbtnRecherche,
            [this] { tbtnRecherche->setEnabled(!lvTCMDiagnostik->selectedItems().isEmpty()); });
    // The captions must stand in the order of tabBefragungen, tabSymptome and tabDiagnostik,
    // because reload compares the current tab index with these constants.
    EndPages(layout, QStringLiteral("|Register zu Befragung und Diagnose"),
             {QStringLiteral("Befragungen"), QStringLiteral("Symptome"), QStringLiteral("Diagnostik")});
}

// The index and the catalogs of the ranking are set before the base class's FormCreate and
// SetActiveTab run, since from then on a change of record or tab may call reload, which needs
// them.
void TfmBefundinformationen::FormCreate()
{
    FIdx = std::make_unique<TTreeIndex>(trvSymptome);
    TTCMRanking& ranking = lvTCMDiagnostik->Ranking();
    ranking.SetTCMKatalog(TfmKatalog::Catalog(TCatalogState::csTCMDiagnosen));
    ranking.SetSymptomkatalog(TfmKatalog::Catalog(TCatalogState::csSymptome));

    // A significance changed in another symptom tree: the same symptom here shows it too.
    trvSymptome->OnSetRelevance = [this](TSymptomTree& sender) {
        trvSymptome->ApplyRelevance(sender.ActiveID());
    };
    // The symptoms themselves are unchanged, so only the diagnoses are marked as stale. They are
    // counted again at once when their tab is in front, otherwise when it is next opened.
    lvTCMDiagnostik->OnRelevanceChange = [this](TSymptomTree&) {
        Yeno::RunUserAction([this] { reload(false, true); });
    };

    // "Symptom-Zugehörigkeit" and a separator head the list's menu.
    QMenu* menu = lvTCMDiagnostik->PopupMenu();
    const QList<QAction*> existing = menu->actions();
    // Both insertions go before the old first entry, which gives item, separator, old entries. In
    // an empty menu Before is null and Qt appends instead, so the order holds there too.
    QAction* before = existing.isEmpty() ? nullptr : existing.first();
    itmSymptomZugehoerigkeit = new QAction(LoadText(100), menu);
    itmSymptomZugehoerigkeit->setObjectName(QStringLiteral("itmSymptomZugehoerigkeit"));
    // Disabled until OnPopup decides, each time the menu opens, for the diagnosis that is active
    // then.
    itmSymptomZugehoerigkeit->setEnabled(false);
    connect(itmSymptomZugehoerigkeit, &QAction::triggered, this,
            [this] { Yeno::RunUserAction([this] { openZugehoerigkeit(); }); });
    menu->insertAction(before, itmSymptomZugehoerigkeit);
    menu->insertSeparator(before);
    lvTCMDiagnostik->OnPopup = [this](TAVLListView& list) {
        Yeno::TCMPopup::EnableDockingItem(itmSymptomZugehoerigkeit, mkOutline, list.ActiveID());
    };

    // Symptoms dragged in from other symptom trees.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{trvSymptome, lvTCMDiagnostik}) {
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        // Qt delivers drag and drop events of a scroll area to its viewport, so the filter for
        // drops has to sit there and not on the view.
        view->viewport()->installEventFilter(this);
    }
    // The tree itself is watched as well, because the focus event that eventFilter looks for goes
    // to the view and not to its viewport.
    trvSymptome->installEventFilter(this);

    AddSearchItem(LoadText(11), RecordPage(), 11, tabBefragungen, tbsRegister);
    AddSearchItem(LoadText(97), trvSymptome, 97, tabSymptome, tbsRegister);
    AddSearchItem(LoadText(24), lvTCMDiagnostik, 24, tabDiagnostik, tbsRegister);
    TfmInformationenvorlage::FormCreate();
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance())
        Yeno::SetComponents(*module, this);
    SetActiveTab(tabBefragungen);
}

// Loads what is stale for the page just opened. For the diagnoses a message follows with 1 as its
// first parameter, the value GetAssistanceID tests; the reload comes first so that the test sees
// the current symptom tree.
void TfmBefundinformationen::TabActivated(int tab)
{
    reload(false, false);
    if (tab == tabDiagnostik)
        Yeno::PostMessage(this, WM_ASSISTANCE, 1, 0);
}

// Empty bytes stand for a closed data set, no record or no stored list alike. While the first
// record is being inserted the set may still count as empty although it has a row to read, hence
// the test for dsInsert.
QByteArray TfmBefundinformationen::currentSymptomList() const
{
    if (!Records()->Active() || (Records()->IsEmpty() && Records()->State() != TDataSetState::dsInsert))
        return {};
    return Records()->FieldByName(SymptomIDList)->Value().toByteArray();
}

QString TfmBefundinformationen::SymptomNotice() const
{
    // isHidden, unlike isVisible, asks about the label alone. The notice is therefore also
    // returned while another tab covers its page.
    return lblSymptomHinweis->isHidden() ? QString() : lblSymptomHinweis->text();
}

// The parameters mark contents as stale; loading happens only as far as the current tab needs it.
// Example: reload(true, true) on the symptom tab loads the symptoms and leaves the diagnoses
// marked until their tab is opened, while on the record tab it loads nothing.
void TfmBefundinformationen::reload(bool symptoms, bool diagnoses)
{
    if (symptoms)
        FSymptomsLoaded = false;
    if (diagnoses)
        FDiagnosesLoaded = false;
    // Without the tab bar the record tab is assumed, and that one loads nothing.
    const int tab = tbsRegister ? tbsRegister->currentIndex() : tabBefragungen;
    // Holds for the diagnosis tab too: loadDiagnoses counts from FIdx, so the symptoms must be
    // filled in first. This relies on tabDiagnostik being greater than tabSymptome.
    if (tab >= tabSymptome && !FSymptomsLoaded)
        loadSymptoms();
    if (tab == tabDiagnostik && !FDiagnosesLoaded)
        loadDiagnoses();
}

// Rebuilds the tree and FIdx from the record's field without writing to it. With a closed data set
// or an empty list the old contents are merely cleared, which RecordSelected uses.
void TfmBefundinformationen::loadSymptoms()
{
    if (!FIdx)
        return;
    lblSymptomHinweis->hide();
    {
        const TBulkUpdate bulk(trvSymptome);
        // The index points at items of the tree, so it is emptied before clear() deletes them.
        FIdx->Clear();
        trvSymptome->clear();
    }
    // Set before the list is read, so that an empty or damaged one counts as loaded too and is not
    // decoded again at each change of tab.
    FSymptomsLoaded = true;
    TCatalog* symptoms = TfmKatalog::Catalog(TCatalogState::csSymptome);
    const QByteArray bytes = currentSymptomList();
    if (!symptoms || bytes.isEmpty())
        return;
    QList<qint32> ids;
    try {
        ids = Yeno::IDList::Decode(bytes);
    } catch (const EConvertError&) {
        // The stored list stays as it is until the user chooses symptoms anew.
        lblSymptomHinweis->setText(QStringLiteral(
            "Die gespeicherte Symptomliste dieser Befragung ist beschädigt und kann nicht gelesen "
            "werden. Beschreibung und Befunde sind davon nicht betroffen; wählen Sie die Symptome "
            "im Symptom-Katalog neu, um die Liste zu ersetzen."));
        lblSymptomHinweis->show();
        return;
    }
    const TTreeIndex* master = symptoms->TreeIndex();
    // Counts the stored IDs that the catalog's index does not know; without an index each one
    // counts. With five stored IDs of which two are unknown, missing is 2 and the notice speaks of
    // "2 gespeicherte Symptome"; the singular text is kept for exactly one.
    int missing = 0;
    for (qint32 id : std::as_const(ids))
        if (!master || !master->GetTreeNode(id))
            ++missing;
    symptoms->LoadTreeFromBytes(bytes, FIdx.get());
    if (missing > 0) {
        lblSymptomHinweis->setText(
            missing == 1
                ? QStringLiteral("Ein gespeichertes Symptom dieser Befragung gibt es im Symptom-Katalog "
                                 "nicht mehr; es wird nicht angezeigt.")
                : QStringLiteral("%1 gespeicherte Symptome dieser Befragung gibt es im Symptom-Katalog "
                                 "nicht mehr; sie werden nicht angezeigt.")
                      .arg(missing));
        lblSymptomHinweis->show();
    }
    trvSymptome->SortTree();
    trvSymptome->expandAll();
    if (trvSymptome->topLevelItemCount() > 0)
        trvSymptome->scrollToItem(trvSymptome->topLevelItem(0));
}

// Counts the diagnoses from FIdx and not from the record's field, so the index must already hold
// the current symptoms.
void TfmBefundinformationen::loadDiagnoses()
{
    // Set before counting: after a fault the count is not repeated until something marks the
    // diagnoses as stale again.
    FDiagnosesLoaded = true;
    const Yeno::TBusyCursor wait;
    try {
        // The guard lives in the try block, so the bulk update has ended before UpdateItems runs,
        // after success as well as after a fault.
        const TBulkUpdate bulk(lvTCMDiagnostik);
        lvTCMDiagnostik->Clear();
        lvTCMDiagnostik->AddItemsFromIndex(FIdx.get());
    } catch (...) {
        // What was counted before the fault is shown all the same.
        lvTCMDiagnostik->UpdateItems();
        refreshCircles();
        throw;
    }
    lvTCMDiagnostik->UpdateItems();
    refreshCircles();
    tbtnRecherche->setEnabled(!lvTCMDiagnostik->selectedItems().isEmpty());
}

void TfmBefundinformationen::refreshCircles()
{
    pnlFunktionskreise->SetFunktionskreise(lvTCMDiagnostik->Funktionskreise());
}

// Marks both pages as stale when another record becomes current. For a closed data set they are
// emptied at once, whichever tab is in front, so that no contents of the previous record remain.
void TfmBefundinformationen::RecordSelected()
{
    if (!tbsRegister)
        return;
    FSymptomsLoaded = false;
    FDiagnosesLoaded = false;
    if (!Records()->Active()) {
        // Closed: nothing to show, and nothing left to load.
        loadSymptoms();
        lvTCMDiagnostik->Clear();
        lvTCMDiagnostik->UpdateItems();
        refreshCircles();
        FDiagnosesLoaded = true;
        return;
    }
    Yeno::RunUserAction([this] { reload(true, true); });
}

void TfmBefundinformationen::UpdateButtons()
{
    TfmInformationenvorlage::UpdateButtons();
    // Without this button the pages do not exist yet, and the widgets used below would be null.
    if (!tbtnSymptomKatalog)
        return;
    const bool open = Records()->Active();
    tbtnSymptomKatalog->setEnabled(open);
    bool previous = false;
    // Takeover is offered only when the database holds an earlier list for the patient, which
    // takes a query each time the buttons are updated. If it fails, the button is disabled and the
    // error is not passed on.
    if (open && EinzelterminID() > 0) {
        try {
            previous = !Yeno::AppointmentRecords::LatestSymptomList(Database(), EinzelterminID()).isEmpty();
        } catch (const EYenoError&) {
            previous = false;
        }
    }
    tbtnUebernehmen->setEnabled(previous);
    tbtnRecherche->setEnabled(!lvTCMDiagnostik->selectedItems().isEmpty());
}

std::function<void(int id)> TfmBefundinformationen::Printer() const
{
    return Yeno::TCMPrinting::ConsultationPrinter();
}

// Lets the user choose in the catalog dialog. The callback changes tree and record; what follows
// brings the display into line.
void TfmBefundinformationen::EditSymptoms()
{
    if (!Records()->Active())
        return;
    TCatalog* symptoms = TfmKatalog::Catalog(TCatalogState::csSymptome);
    const bool chosen = TfmKatalog::ChooseSelection(
        TCatalogState::csSymptome, FIdx.get(), this,
        [this, symptoms](TfmKatalog& dialog, TTreeIndex* selection) {
            const Yeno::TBusyCursor wait;
            // The record is put into edit state before the tree is touched: if that throws, tree
            // and field still agree.
            EditRecord();
            {
                const TBulkUpdate bulk(trvSymptome);
                dialog.BuildTreeFromSelection(TCatalogState::csSymptome, FIdx.get(), selection);
            }
            // Writes the list from the index just rebuilt, so this has to follow
            // BuildTreeFromSelection.
            if (symptoms)
                symptoms->SaveTreeToBlob(Records()->FieldByName(SymptomIDList), FIdx.get());
        });
    if (chosen) {
        lblSymptomHinweis->hide();
        trvSymptome->SortTree();
        // The tree was built straight from the selection and already matches the field, so it need
        // not be loaded from there again.
        FSymptomsLoaded = true;
        trvSymptome->expandAll();
        if (trvSymptome->topLevelItemCount() > 0)
            trvSymptome->scrollToItem(trvSymptome->topLevelItem(0));
    }
    FDiagnosesLoaded = false;
    loadDiagnoses();
}

// Asks the database again and does not go by the button's state, which may be out of date by the
// time of the click. Nothing is changed without a list or without a Yes.
void TfmBefundinformationen::TakeOverSymptoms()
{
    if (!Records()->Active())
        return;
    const QByteArray list = Yeno::AppointmentRecords::LatestSymptomList(Database(), EinzelterminID());
    if (list.isEmpty())
        return;
    if (MessageDialog(LoadText(98), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    EditRecord();
    // The stored bytes as they are: the list is the patient's, not this window's reading of it.
    Records()->FieldByName(SymptomIDList)->SetValue(list);
    // Only the field has changed so far. Both flags must be lowered, or the tree and the diagnoses
    // would go on showing the old symptoms.
    reload(true, true);
}

// Gives the IDs in the order of the list from top to bottom, not in the order of marking. Items
// without a ranking record are passed over.
QList<int> TfmBefundinformationen::MarkedDiagnoses() const
{
    QList<int> ids;
    for (int i = 0; i < lvTCMDiagnostik->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvTCMDiagnostik->topLevelItem(i);
        if (item->isSelected())
            if (const TTCMRankingRecord* record = TTCMDiagnostikList::Record(item))
                ids.append(record->ID);
    }
    return ids;
}

void TfmBefundinformationen::LoadRecherche()
{
    // A handler set from outside replaces the whole default below, including the check that
    // something is marked.
    if (OnLoadRecherche) {
        OnLoadRecherche(*this);
        return;
    }
    const QList<int> ids = MarkedDiagnoses();
    if (ids.isEmpty())
        return;
    const Yeno::FormRegistry::TFactory factory =
        Yeno::FormRegistry::WindowClasses().Factory(wcPunktrecherche);
    if (!factory)
        return;
    // The factory returns a window of a general type; the cast makes sure it is a point research
    // before its own methods are called.
    auto* research = qobject_cast<TfmPunktrecherche*>(factory(nullptr));
    if (!research)
        return;
    // Init comes before the diagnoses are added, and the window is shown once all of them are in.
    research->Init();
    for (int id : ids)
        research->AddToHeaderCol(id);
    research->show();
    research->raise();
}

// Decides both while a drag hovers and again at the drop. What counts is the current item of the
// source tree: it must have a selectable entry, the source must not be this window's own tree, and
// a record set must be open.
bool TfmBefundinformationen::AcceptsDragFrom(const QObject* source) const
{
    const auto* tree = qobject_cast<const TSymptomTree*>(source);
    if (!tree || tree == trvSymptome || !Records()->Active())
        return false;
    const QTreeWidgetItem* node = tree->currentItem();
    const CatalogEntry* entry = node ? TCatalog::Entry(node) : nullptr;
    return entry && entry->Selectable;
}

// Adds the dragged symptom to tree and record. The result is true only when it was added, so a
// symptom chosen before gives false although it is then selected and scrolled to.
bool TfmBefundinformationen::DropSymptom(const QObject* source)
{
    if (!AcceptsDragFrom(source))
        return false;
    // The cast needs no check, since AcceptsDragFrom has just confirmed the type and that the
    // current item has an entry.
    const QTreeWidgetItem* node = qobject_cast<const TSymptomTree*>(source)->currentItem();
    const CatalogEntry* entry = TCatalog::Entry(node);
    TCatalog* symptoms = TfmKatalog::Catalog(TCatalogState::csSymptome);
    // The source may be any other symptom tree, so the node is looked up by ID in the catalog's
    // own index; AddPath copies from there. A symptom unknown to it is refused.
    QTreeWidgetItem* masterNode =
        symptoms && symptoms->TreeIndex() ? symptoms->TreeIndex()->GetTreeNode(entry->ID) : nullptr;
    if (!masterNode)
        return false;
    reload(false, false);
    // The stored symptoms must be in the index whichever tab is in front: SaveTreeToBlob below
    // writes the whole list from it, and with an unloaded index the dropped symptom would replace
    // the others.
    if (!FSymptomsLoaded)
        loadSymptoms();
    // Already chosen: counting its diagnoses again would weigh one symptom twice.
    if (QTreeWidgetItem* own = FIdx->GetTreeNode(entry->ID); own && trvSymptome->IsItemNode(own)) {
        // A node that is in the index but is not an item node does not get here and can still be
        // added.
        trvSymptome->setCurrentItem(own);
        trvSymptome->scrollToItem(own);
        return false;
    }
    EditRecord();
    QTreeWidgetItem* copy = nullptr;
    {
        const TBulkUpdate bulk(trvSymptome);
        copy = symptoms->AddPath(FIdx.get(), masterNode);
        const int image = Yeno::ImageIndex(masterNode);
        Yeno::SetImageIndex(copy, image);
        Yeno::SetSelectedIndex(copy, image);
        // The overlay follows from the significance by 2 * n - 1: 1 gives 1, 2 gives 3, 3 gives 5.
        // A significance of 0 would give -1.
        Yeno::SetOverlayIndex(copy, 2 * entry->Bedeutung - 1);
    }
    trvSymptome->SortTree();
    trvSymptome->scrollToItem(copy);
    // The dropped symptom belongs to the consultation as a chosen one does.
    symptoms->SaveTreeToBlob(Records()->FieldByName(SymptomIDList), FIdx.get());
    // The index has changed, so the count is made anew right away and does not wait for the
    // diagnosis tab as reload would.
    FDiagnosesLoaded = false;
    loadDiagnoses();
    return true;
}

void TfmBefundinformationen::openZugehoerigkeit()
{
    TGliederungData data;
    data.Params = {lvTCMDiagnostik->ActiveID()};
    data.ParamCount = 1;
    data.Context = lvTCMDiagnostik->ActiveText();
    data.Gliederung = gtTCMDiagnoseSymptome;
    // Only the symptoms of this consultation; the outline may outlive the window.
    QPointer<TfmBefundinformationen> self(this);
    // Asked for single nodes of the outline. The answer is no when this window is gone, when its
    // index lacks the symptom, or when the node found is not an item node.
    data.OnLoadNode = [self](QObject*, int id, bool& canLoad) {
        const QTreeWidgetItem* node = self && self->FIdx ? self->FIdx->GetTreeNode(id) : nullptr;
        canLoad = node && self->trvSymptome->IsItemNode(node);
    };
    Yeno::FormRegistry::OpenDocking(mkOutline, &data);
}

// Offers help only when a record set is open and no symptom is shown. Only the low byte of the
// parameter counts: 0x101 passes the test as 1 does, 0x102 does not.
int TfmBefundinformationen::GetAssistanceID(TMessage& message)
{
    if ((message.WParam & 0xFF) == 1 && Records()->Active() && trvSymptome->topLevelItemCount() == 0)
        return kAssistanceSymptoms;
    return 0;
}

void TfmBefundinformationen::CarryOutHint(int hint)
{
    if (hint != kAssistanceSymptoms)
        return;
    // The symptom page comes to the front first, which also loads the stored symptoms, so the
    // dialog starts from a filled index.
    SetActiveTab(tabSymptome);
    EditSymptoms();
}

void TfmBefundinformationen::ApplySizes()
{
    TfmInformationenvorlage::ApplySizes();
    // This panel is created after the four buttons used below, so once it exists they do too.
    if (!pnlFunktionskreise)
        return;
    pnlFunktionskreise->setFixedHeight(TBilderModule::ScaledNow(kCircleHeight));
    // The cast gives all elements of the list one type, without which the loop would not compile.
    // Each button gets its own image index again, so the numbers do not change.
    for (TLinkedButton* button :
         {static_cast<TLinkedButton*>(tbtnAnsicht), tbtnSymptomKatalog, tbtnUebernehmen, tbtnRecherche})
        button->SetImageIndex(button->ImageIndex());
}

// The focus event is noted but not consumed, so the tree still handles it. A drag or drop event
// that HandleCopyDrop has dealt with ends here; everything else goes on to the base class.
bool TfmBefundinformationen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == trvSymptome && event->type() == QEvent::FocusIn)
        SetShowsHeadings(false);
    if (trvSymptome && (watched == trvSymptome->viewport() || watched == lvTCMDiagnostik->viewport())) {
        if (Yeno::HandleCopyDrop(
                event, [this](const QObject* source) { return AcceptsDragFrom(source); },
                [this](const QObject* source) {
                    Yeno::RunUserAction([this, source] { DropSymptom(source); });
                }))
            return true;
    }
    return TfmInformationenvorlage::eventFilter(watched, event);
}
