#pragma once

#include "tcm/avllistview.h"
#include "tcm/tcmranking.h"

#include <QHash>

class QAction;
class QActionGroup;
class QKeyEvent;
class QMouseEvent;
class TTreeIndex;

// The ranked TCM diagnoses of a set of symptoms: one item per diagnosis with how often
// the symptoms name it ("3x Name"), how many listed diagnoses have it as root and as
// branch, its significance as image and its relation to the selected diagnosis as state
// image (5 root, 6 branch, 7 both). The user orders it by the column headers or from the
// context menu, which also remembers the order.
class TTCMDiagnostikList : public TTCMList {
    Q_OBJECT
public:
    // SettingsFile: where the sort order is kept; empty for the program's settings.
    explicit TTCMDiagnostikList(QWidget* parent = nullptr, const QString& settingsFile = QString());
    ~TTCMDiagnostikList() override;

    // The catalogs and database the ranking reads (see TTCMRanking).
    TTCMRanking& Ranking() { return FRanking; }
    const TTCMRanking& Ranking() const { return FRanking; }

    // As TTCMRanking; items appear at the end until UpdateItems orders them. Callers add
    // inside one bulk update and call UpdateItems once afterwards.
    void AddItem(qint32 id, qint32 relevance) { FRanking.AddItem(id, relevance); }
    // The diagnoses a symptom names: a node of any symptom tree, or the selected node
    // of a symptom tree.
    void AddItems(const QTreeWidgetItem* symptomNode);
    void AddItems(const QTreeWidget* symptomTree);
    // AddItems for every item node of Index, in the order Iterate visits them.
    void AddItemsFromIndex(const TTreeIndex* index) { FRanking.AddItems(Symptoms(index)); }
    // The entries of the item nodes (image index above the tree's base) of a symptom
    // tree's index, in the order Iterate visits them.
    static QList<const CatalogEntry*> Symptoms(const TTreeIndex* index);
    // Wurzel, Zweig and the function circles, the order, and the relation markers.
    void UpdateItems();
    void Clear();

    TSortOrder SortOrder() const { return FRanking.SortOrder(); }
    // Stores the order in the settings and sorts.
    void SetSortOrder(TSortOrder order);
    TFunktionskreise Funktionskreise() const { return FRanking.Funktionskreise(); }

    // The record an item shows; none for an item of no record.
    static TTCMRankingRecord* Record(const QTreeWidgetItem* item);
    // The item that shows the diagnosis with the catalog ID; none when it is not listed.
    QTreeWidgetItem* Item(qint32 id) const { return FItemByID.value(id); }
    // The relation marker an item shows (5, 6, 7), or -1 for none.
    static int StateIndex(const QTreeWidgetItem* item);
    // Sets each item's marker relative to the selected item; nothing without one.
    void RefreshMarkers();

    // The diagnosis' caption without its count: what the reference windows show.
    QString ItemText(const QTreeWidgetItem* item) const override;
    bool LessThan(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const override;

    QAction* itmHaeufigkeit() const { return FSortItems[0]; }
    QAction* itmBedeutung() const { return FSortItems[1]; }
    QAction* itmWurzeln() const { return FSortItems[2]; }
    QAction* itmZweigen() const { return FSortItems[3]; }

    static TSortOrder ReadSortOrder(const QString& settingsFile);

protected:
    void UpdatePopupItems() override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void itemAdded(TTCMRankingRecord& record);
    void itemCounted(TTCMRankingRecord& record);
    void headerClicked(int column);
    void selectionChanged();
    void applySortOrder(TSortOrder order);
    void setupColumns();

    QString FSettingsFile;
    TTCMRanking FRanking;
    // The item of each ranked diagnosis by its ID; emptied with the list.
    QHash<qint32, QTreeWidgetItem*> FItemByID;
    QActionGroup* FSortGroup = nullptr;
    QAction* FSortItems[4] = {};
    // Set while the list reorders itself, which moves the selection about.
    bool FUpdating = false;
};
