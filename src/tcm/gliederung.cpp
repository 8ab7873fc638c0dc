#include "tcm/gliederung.h"

#include "data/adodatenmodule.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/localization.h"
#include "tcm/avltreeview.h"
#include "tcm/katalog.h"
#include "tcm/tcmqueries.h"
#include "tcm/tcmrecords.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace {

// The expand button's first picture (action images); it starts on "collapse".
constexpr int kAnsichtImage = 16;

struct TGliederungsQuery {
    const char* Name;
    // The catalog that the IDs returned by the query belong to.
    TCatalogState Catalog;
};

// By TGliederungsTyp: what the outline lists and from which catalog.
const TGliederungsQuery kQueries[3] = {
    {"selTCMDiagnoseSymptome", TCatalogState::csSymptome},
    {"selSymptomTCMDiagnosen", TCatalogState::csTCMDiagnosen},
    {"selAkupunkturpunktTCMDiagnosen", TCatalogState::csTCMDiagnosen},
};

} // namespace

TfmGliederung::TfmGliederung(QWidget* owner) : TDockForm(owner)
{
    setObjectName(QStringLiteral("fmGliederung"));
    setWindowTitle(QStringLiteral("Übersicht"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TToolBarParts bar = BuildToolBar(this, QStringLiteral("Uebersicht"), QStringLiteral("Übersicht"),
                                           {{TToolBarEntry::tkExpandButton, QStringLiteral("tbtnAnsicht"),
                                             QStringLiteral("|Ansicht umschalten"), kAnsichtImage}});
    FBarHost = bar.Host;
    FBar = bar.Bar;
    FAnsicht = bar.Button<TExpandTreeViewButton>(0);
    // The trees are loaded fully expanded.
    FAnsicht->SetExpanded(true);
    layout->addWidget(FBarHost);

    FTCMDiagnosen = new TTCMTree(this);
    FTCMDiagnosen->setObjectName(QStringLiteral("trvTCMDiagnosen"));
    FTCMDiagnosen->SetIndexBase(3);
    Yeno::SetHint(FTCMDiagnosen, QStringLiteral("Übersicht über die TCM-Diagnosen"));
    FSymptome = new TSymptomTree(this);
    FSymptome->setObjectName(QStringLiteral("trvSymptome"));
    FSymptome->SetIndexBase(14);
    Yeno::SetHint(FSymptome, QStringLiteral("Übersicht über die Symptome"));
    FAkupunkturpunkte = new TAkupunkturTree(this);
    FAkupunkturpunkte->setObjectName(QStringLiteral("trvAkupunkturpunkte"));
    FAkupunkturpunkte->SetIndexBase(9);
    FAkupunkturpunkte->setRootIsDecorated(false);
    Yeno::SetHint(FAkupunkturpunkte, QStringLiteral("Übersicht über die Akupunkturpunkte"));
    for (TAVLTreeView* tree :
         std::initializer_list<TAVLTreeView*>{FTCMDiagnosen, FSymptome, FAkupunkturpunkte}) {
        tree->hide();
        tree->setEnabled(false);
        layout->addWidget(tree, 1);
    }
    for (size_t i = 0; i < FQueries.size(); ++i) {
        FQueries[i] = new TDataSet(this);
        FQueries[i]->setObjectName(QLatin1String(kQueries[i].Name));
        FQueries[i]->SetSQL(Yeno::TCMQueries::OutlineOf(TGliederungsTyp(i)));
    }
    // As designed: the diagnoses until a request chooses otherwise.
    activate(FTCMDiagnosen);
    resize(315, 353);
}

void TfmGliederung::FormCreate()
{
    // A significance changed elsewhere: the listed symptom shows it too.
    FSymptome->OnSetRelevance = [this](TSymptomTree& sender) {
        FSymptome->ApplyRelevance(sender.ActiveID());
    };
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance())
        Yeno::SetComponents(*module, this);
}

// Swaps the visible tree. It needs the expand button to exist already, which is why the
// constructor calls it after building the tool bar.
void TfmGliederung::activate(TAVLTreeView* tree)
{
    // Repeated requests for the same tree leave its visibility and the button's target alone.
    if (tree == FActive)
        return;
    // On the first call there is no earlier tree to hide.
    if (FActive) {
        FActive->hide();
        FActive->setEnabled(false);
    }
    FActive = tree;
    FActive->show();
    FActive->setEnabled(true);
    FAnsicht->SetControl(FActive);
}

void TfmGliederung::UpdateCaption()
{
    // With the context "Husten" and the stored caption "Übersicht" the title reads "Übersicht:
    // Husten"; without a context there is no colon.
    setWindowTitle(FContext.isEmpty() ? StoredCaption() : StoredCaption() + QStringLiteral(": ") + FContext);
}

void TfmGliederung::ShowRecord(TMessage& message)
{
    // The message kind sits above the low eight bits of the key. A zero LParam has no request data
    // behind it.
    if ((KeyOf(message.WParam) >> 8) != mkOutline || !message.LParam)
        return;
    // The sender's structure is read during this call, and no pointer to it is kept.
    const auto* data = reinterpret_cast<const TGliederungData*>(message.LParam);
    // Read as a number: a request from outside may carry any value, and one the outline
    // does not know leaves the window as it was.
    const int gliederung = static_cast<int>(data->Gliederung);
    if (gliederung < 0 || gliederung >= int(FQueries.size()))
        return;
    FContext = data->Context;
    // Types 1 and 2 share the diagnoses tree because both of their queries return diagnosis IDs.
    TAVLTreeView* trees[3] = {FSymptome, FTCMDiagnosen, FTCMDiagnosen};
    TAVLTreeView* tree = trees[gliederung];
    activate(tree);
    // Set before LoadTree so that it applies to this load, and it replaces the handler of the
    // previous request.
    tree->OnLoadNode = data->OnLoadNode;

    TDataSet* query = FQueries[size_t(gliederung)];
    // The connection is fetched again for each request; without a data module the query keeps the
    // one it had.
    if (TADODatenModule* module = TADODatenModule::Instance())
        query->SetDatabase(module->ADOCYenoDaten().Database());
    // By position; a parameter the request leaves out matches nothing.
    const QStringList names = query->ParamNames();
    // The sender's count is clamped to the array: -1 becomes 0, and a count beyond the array
    // becomes its size.
    const int given = std::min<int>(std::max(data->ParamCount, 0), int(data->Params.size()));
    // Each parameter is written, so no value from an earlier request stays behind.
    for (int i = 0; i < names.size(); ++i)
        query->SetParam(names[i], i < given ? QVariant(data->Params[i]) : QVariant());

    // Without a catalog window, LoadTree is still called, with a null catalog.
    TfmKatalog* holder = TfmKatalog::Instance();
    TCatalog* catalog = holder ? holder->GetKatalog(kQueries[gliederung].Catalog) : nullptr;
    Yeno::RunUserAction([&] { tree->LoadTree(nullptr, catalog, QString(), query); });
    // LoadTree unfolds the tree: the button offers to fold it again.
    FAnsicht->SetExpanded(true);
    FAnsicht->SetImageIndex(kAnsichtImage);
}

void TfmGliederung::DoNotify(TMessage& message)
{
    // The button is given its own picture index again: the number stays, and just the setter's
    // work is repeated.
    if (message.LParam == nfDisplay)
        FAnsicht->SetImageIndex(FAnsicht->ImageIndex());
}

void TfmGliederung::closeEvent(QCloseEvent* event)
{
    // A tool bar left floating goes home before the window goes.
    if (FBar->Floating())
        FBar->Dock();
    // The base class handles the event last, once the bar is docked.
    TDockForm::closeEvent(event);
}
