#pragma once

#include "platform/dataset.h"
#include "tcm/captions.h"
#include "tcm/tcmqueries.h"
#include "tcm/treereader.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTreeWidget>
#include <functional>
#include <memory>

class QTreeWidgetItem;
class TTreeIndex;
class TVarAVLTree;

// One catalog held as a master tree: filled in the background from the structure
// query (DataSet, practice database) and the text query (Details, language
// database), indexed by ID, and the source every other tree copies its catalog
// nodes from. The master index owns all CatalogEntry records; copies share them.
class TCatalog : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TCatalog& sender)>;
    // Strict "less than" between two siblings.
    using TNodeCompare = std::function<bool(const QTreeWidgetItem* a, const QTreeWidgetItem* b)>;

    explicit TCatalog(QObject* owner = nullptr);
    ~TCatalog() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet) { FDataSet = dataSet; }
    TDataSet* Details() const { return FDetails; }
    void SetDetails(TDataSet* details) { FDetails = details; }
    QTreeWidget* TreeView() const { return FTreeView; }
    void SetTreeView(QTreeWidget* treeView);
    // The sibling order applied once a load is complete: Compare when set, else by Rank
    // and then caption (the tree control's order, e.g. TAVLTreeView::Rank; TAkupunkturTree:
    // Reihenfolge), else by caption without case. Whoever sets the tree sets its order.
    void SetCompare(TNodeCompare compare) { FCompare = std::move(compare); }
    void SetRank(Yeno::TNodeRank rank) { FRank = std::move(rank); }

    // Fired on the GUI thread when a load has ended, completely or not.
    TNotifyEvent OnTerminate;

    // Starts a load; nothing while one runs or while a query or the tree is unset.
    void LoadTree();
    // Asks a running load to stop after the record in hand; returns at once.
    void Terminate();
    // Blocks (busy cursor) until a running load has ended; at once when none runs or
    // when called from the finish handler.
    void WaitFor();
    bool Loading() const { return FReader != nullptr; }
    // Why the last load ended early; empty when it read everything or was stopped.
    const QString& LoadError() const { return FLoadError; }

    // The master index, complete: waits for a running load.
    TTreeIndex* TreeIndex();
    // Caption of the master node with the ID, empty when there is none. Does not wait.
    QString Text(int id) const;

    // The copy of master node Node in Idx's tree, made with every missing ancestor.
    // New copies show the heading image of Idx's tree.
    QTreeWidgetItem* AddPath(TTreeIndex* idx, QTreeWidgetItem* node);
    // Selection editing between the master tree and a selection tree.
    void AddSubtree(TTreeIndex* idx, QTreeWidgetItem* node);
    QTreeWidgetItem* RemoveSubtree(TTreeIndex* idx, QTreeWidgetItem* node);
    void RemoveEmptyAncestors(TTreeIndex* idx, QTreeWidgetItem* node);

    // Stored selections. The field must keep bytes (a blob field); an empty
    // selection clears it. Reading throws EConvertError for a piece that is no number.
    void SaveTreeToBlob(TField* field, TTreeIndex* idx) const;
    void LoadTreeFromBlob(const TField* field, TTreeIndex* idx);
    void LoadListFromBlob(const TField* field, QList<QTreeWidgetItem*>& list, TVarAVLTree* idx);
    // The same on the stored bytes.
    static QByteArray SaveTreeToBytes(const TTreeIndex* idx);
    void LoadTreeFromBytes(const QByteArray& bytes, TTreeIndex* idx);
    void LoadListFromBytes(const QByteArray& bytes, QList<QTreeWidgetItem*>& list, TVarAVLTree* idx);

    // Gives every node of another indexed tree the caption of its master node.
    void RefreshTreeFromIdx(TTreeIndex* idx);

    static CatalogEntry* Entry(const QTreeWidgetItem* node);

private:
    void readerFinished(TTreeReader* reader);
    void sortTree();
    QTreeWidgetItem* masterNode(qint32 id) const;
    void loadTreeFromText(const QString& text, TTreeIndex* idx);
    void loadListFromText(const QString& text, QList<QTreeWidgetItem*>& list, TVarAVLTree* idx);
    void clearMasterIndex();

    QPointer<TDataSet> FDataSet;
    QPointer<TDataSet> FDetails;
    QPointer<QTreeWidget> FTreeView;
    TNodeCompare FCompare;
    Yeno::TNodeRank FRank;
    std::unique_ptr<TTreeIndex> FTreeIndex;
    TTreeReader* FReader = nullptr;
    bool FInTerminate = false;
    bool FDestroying = false;
    QString FLoadError;
};
