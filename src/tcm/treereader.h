#pragma once

#include "tcm/catalogrows.h"

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariantHash>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <optional>

class QTreeWidget;
class TDataSet;
class TTreeIndex;

// Reads a catalog in the background: walks the structure query and the text query
// in step, on a connection of its own, and hands each record to the GUI thread,
// which alone adds the node and its index entry. Each hand-off blocks until the GUI
// thread has served it, so the reader never runs ahead of the tree.
class TTreeReader : public QThread {
    Q_OBJECT
public:
    explicit TTreeReader(QObject* parent = nullptr);
    ~TTreeReader() override;

    // Non-zero: IDs are stored as (ID * 16) | IDTag, so that catalogs can share one index.
    quint8 IDTag() const { return FIDTag; }
    void SetIDTag(quint8 tag) { FIDTag = tag; }

    // GUI thread. Takes the statements, parameters and database files of the two
    // data sets (the data set objects themselves stay untouched) and starts.
    void Load(TDataSet* dataSet, TDataSet* details, TTreeIndex* idx);

    // GUI thread: blocks until the thread has ended, serving its hand-offs (and the
    // finish handler) meanwhile.
    void WaitServing();

    // Runs on the GUI thread as the reader's last hand-off, after the tree's bulk
    // update has ended.
    std::function<void()> OnTerminate;

    // Why reading stopped early; empty after a complete or stopped read.
    QString Error() const;

protected:
    void run() override;

private:
    using TSource = Yeno::CatalogRows::TSource;
    static TSource sourceOf(const TDataSet* dataSet);
    void handOff(const std::function<void()>& work);
    // GUI thread: runs the hand-off in waiting, if any, and releases the reader.
    void serve();
    void addNode(CatalogEntry* entry, const QString& caption, int imageKind);

    quint8 FIDTag = 0;
    TSource FDataSet;
    TSource FDetails;
    TTreeIndex* FIdx = nullptr;
    QPointer<QTreeWidget> FTree;
    bool FTreeUpdates = true;
    int FIndexBase = 0;

    mutable QMutex FMutex;
    QWaitCondition FPosted;
    QWaitCondition FServed;
    // Written under FMutex; read without it by the side that spins before it sleeps.
    std::atomic<const std::function<void()>*> FWork{nullptr};
    std::atomic<bool> FWorkDone{false};
    // A wake-up for the event loop is on its way; one is enough.
    std::atomic<bool> FWakePosted{false};
    QString FError;
};
