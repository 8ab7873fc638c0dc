#include "tcm/treereader.h"

#include "platform/dataset.h"
#include "platformwidgets/nodedata.h"
#include "platformwidgets/treeindex.h"
#include "tcm/captions.h"
#include "tcm/catalogrows.h"
#include "tcm/nodeimages.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QUrl>
#include <memory>
#include <utility>

namespace {

// Yields before a hand-off side goes to sleep.
constexpr int kSpins = 200;

} // namespace

TTreeReader::TTreeReader(QObject* parent) : QThread(parent) {}

TTreeReader::~TTreeReader()
{
    requestInterruption();
    WaitServing();
}

TTreeReader::TSource TTreeReader::sourceOf(const TDataSet* dataSet)
{
    TSource source;
    // The program's connections name their file as a "file:" URI with an access mode.
    const QString name = dataSet->Database().databaseName();
    source.File = name.startsWith(QLatin1String("file:")) ? QUrl(name).toLocalFile() : name;
    source.SQL = dataSet->SQL();
    for (const QString& param : dataSet->ParamNames())
        source.Params.insert(param, dataSet->Param(param));
    return source;
}

void TTreeReader::Load(TDataSet* dataSet, TDataSet* details, TTreeIndex* idx)
{
    FDataSet = sourceOf(dataSet);
    FDetails = sourceOf(details);
    FIdx = idx;
    FTree = idx->TreeView();
    FIndexBase = Yeno::IndexBase(FTree);
    // The bulk update of the tree: one repaint when the catalog is complete.
    FTreeUpdates = FTree->updatesEnabled();
    FTree->setUpdatesEnabled(false);
    start();
}

QString TTreeReader::Error() const
{
    QMutexLocker lock(&FMutex);
    return FError;
}

// The record waits in FWork until the GUI thread has served it: from its event loop
// through a queued wake-up, or directly while it waits for the reader in WaitServing.
// Serving directly keeps a long wait from scanning the event queue once per record.
void TTreeReader::handOff(const std::function<void()>& work)
{
    {
        QMutexLocker lock(&FMutex);
        FWorkDone = false;
        FWork = &work;
        FPosted.wakeAll();
    }
    if (!FWakePosted.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                FWakePosted = false;
                serve();
            },
            Qt::QueuedConnection);
    // A GUI thread busy in WaitServing answers within microseconds: a short spin saves
    // the two sleeps and wake-ups per record that dominate a load.
    for (int i = 0; i < kSpins && !FWorkDone; ++i)
        QThread::yieldCurrentThread();
    QMutexLocker lock(&FMutex);
    while (!FWorkDone)
        FServed.wait(&FMutex);
}

void TTreeReader::serve()
{
    if (!FWork)
        return;
    const std::function<void()>* work = nullptr;
    {
        QMutexLocker lock(&FMutex);
        work = FWork.exchange(nullptr);
    }
    if (!work)
        return;
    // Released whatever the work does, or the reader would wait for ever.
    const auto release = qScopeGuard([this] {
        QMutexLocker lock(&FMutex);
        FWorkDone = true;
        FServed.wakeAll();
    });
    (*work)();
}

void TTreeReader::WaitServing()
{
    if (QThread::currentThread() == this)
        return;
    while (isRunning() && !isFinished()) {
        serve();
        for (int i = 0; i < kSpins && !FWork && !isFinished(); ++i)
            QThread::yieldCurrentThread();
        QMutexLocker lock(&FMutex);
        if (!FWork)
            FPosted.wait(&FMutex, 2);
    }
    wait();
}

void TTreeReader::run()
{
    try {
        Yeno::CatalogRows::Read(
            FDataSet, FDetails,
            [this](std::unique_ptr<CatalogEntry>& entry, const QString& caption, int imageKind) {
                if (isInterruptionRequested())
                    return false;
                if (FIDTag != 0) {
                    entry->ID = entry->ID * 16 | FIDTag;
                    entry->ParentID = entry->ParentID * 16 | FIDTag;
                }
                entry->CaptionKey = Yeno::CaptionKey(caption);
                entry->KeyCaption = caption;
                CatalogEntry* raw = entry.release();
                handOff([this, raw, &caption, imageKind] { addNode(raw, caption, imageKind); });
                return true;
            });
    } catch (const std::exception& e) {
        QMutexLocker lock(&FMutex);
        FError = QString::fromStdString(e.what());
    }
    handOff([this] {
        if (FTree)
            FTree->setUpdatesEnabled(FTreeUpdates);
        if (OnTerminate)
            OnTerminate();
    });
}

void TTreeReader::addNode(CatalogEntry* entry, const QString& caption, int imageKind)
{
    std::unique_ptr<CatalogEntry> owned(entry);
    // The tree went away under a running load: stop rather than touch its index.
    if (!FTree) {
        requestInterruption();
        return;
    }
    // Keys are unique in the catalog tables; a repeated one would orphan its entry.
    if (FIdx->GetAVLNode(entry->ID))
        return;
    // Numbers first, while the node is outside the tree: no change signals per field.
    auto* node = new QTreeWidgetItem(QStringList{caption});
    Yeno::SetNodeData(node, owned.release());
    const int image = FIndexBase + (imageKind + 1) * entry->Selectable;
    Yeno::SetImageIndex(node, image);
    Yeno::SetSelectedIndex(node, image);
    Yeno::SetOverlayIndex(node, 2 * entry->Bedeutung - 1);
    if (QTreeWidgetItem* parent = FIdx->GetTreeNode(entry->ParentID))
        parent->addChild(node);
    else
        FTree->addTopLevelItem(node);
    Yeno::RefreshNodeIcon(node);
    FIdx->Add(entry->ID, node);
}
