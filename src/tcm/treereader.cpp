#include "tcm/treereader.h"

#include "platform/dataset.h"
#include "platform/nodedata.h"
#include "platform/treeindex.h"
#include "tcm/captions.h"
#include "tcm/nodeimages.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

QString uniqueConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("catalogreader-%1").arg(++counter);
}

// A read-only connection owned by the reader thread, removed when reading ends.
class TReaderConnection {
public:
    explicit TReaderConnection(const QString& file) : FName(uniqueConnectionName())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            throw std::runtime_error(
                QString(file + QStringLiteral(": ") + db.lastError().text()).toStdString());
    }
    ~TReaderConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(FName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }
    TReaderConnection(const TReaderConnection&) = delete;
    TReaderConnection& operator=(const TReaderConnection&) = delete;
    QSqlDatabase Database() const { return QSqlDatabase::database(FName, false); }

private:
    QString FName;
};

void execute(QSqlQuery& query, const QString& sql, const QVariantHash& params)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw std::runtime_error(query.lastError().text().toStdString());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

// A step that ends the rows for an error rather than for their end.
void checkStep(const QSqlQuery& query)
{
    if (query.lastError().isValid())
        throw std::runtime_error(query.lastError().text().toStdString());
}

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
    struct TRelease {
        TTreeReader* Reader;
        ~TRelease()
        {
            QMutexLocker lock(&Reader->FMutex);
            Reader->FWorkDone = true;
            Reader->FServed.wakeAll();
        }
    } release{this};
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
        TReaderConnection dataConnection(FDataSet.File);
        TReaderConnection detailsConnection(FDetails.File);
        {
            QSqlQuery dataSet(dataConnection.Database());
            QSqlQuery details(detailsConnection.Database());
            execute(dataSet, FDataSet.SQL, FDataSet.Params);
            execute(details, FDetails.SQL, FDetails.Params);
            const int columns = dataSet.record().count();
            bool haveDetails = details.next();
            checkStep(details);
            while (!isInterruptionRequested() && dataSet.next()) {
                auto entry = std::make_unique<CatalogEntry>();
                entry->ID = dataSet.value(0).toInt();
                entry->ParentID = dataSet.value(1).toInt();
                entry->Selectable = dataSet.value(3).toInt() != 0 ? 1 : 0;
                entry->Bedeutung = dataSet.value(4).toInt();
                if (columns > 5) {
                    const QVariant list = dataSet.value(5);
                    if (!list.isNull() && !list.toString().isEmpty())
                        entry->IDList = list.toString();
                }
                const int imageKind = columns > 6 ? dataSet.value(6).toInt() : 0;
                if (columns >= 8)
                    entry->Reihenfolge = dataSet.value(7).toInt();
                if (FIDTag != 0) {
                    entry->ID = entry->ID * 16 | FIDTag;
                    entry->ParentID = entry->ParentID * 16 | FIDTag;
                }
                // Paired by position: a missing text row leaves the caption empty.
                const QString caption = haveDetails ? details.value(1).toString() : QString();
                entry->CaptionKey = Yeno::CaptionKey(caption);
                entry->KeyCaption = caption;
                CatalogEntry* raw = entry.release();
                handOff([this, raw, &caption, imageKind] { addNode(raw, caption, imageKind); });
                if (haveDetails) {
                    haveDetails = details.next();
                    checkStep(details);
                }
            }
            checkStep(dataSet);
        }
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
