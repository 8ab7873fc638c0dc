#pragma once

#include "patients/informationenvorlage.h"
#include "patients/treatmentpoints.h"

#include <QHash>
#include <QVariant>
#include <memory>

class QAction;
class QActionGroup;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTreeWidgetItem;
class TAkupunkturTree;
class TExpandTreeViewButton;
class TfmPunktinformationen;
class TTreeIndex;

// "Therapie": the treatments given at one appointment of a patient, with the information under
// their headings and the acupuncture points treated, each with its mode. Docked in the patient
// file's "&Therapien" page.
class TfmTherapieinformationen : public TfmInformationenvorlage {
    Q_OBJECT
public:
    enum TTab { tabInformationen, tabAkupunktur };
    // The stored Status of a point and the state image of its node; a point without a mode
    // (Status NULL) shows state 4, which has no picture.
    enum TMode { tmSedieren = 1, tmTonisieren = 2, tmMoxibustieren = 3, tmNeutral = 4 };

    TfmTherapieinformationen(QWidget* owner = nullptr, THostPageControl* dockHost = nullptr,
                             QWidget* controlPanel = nullptr);
    ~TfmTherapieinformationen() override;

    static TInformationenKind TreatmentKind();
    // The state image of a stored Status: 1 to 3 as they are, anything else neutral.
    static int StateOf(const QVariant& status);
    // A node's state image; 0 for none.
    static int StateImage(const QTreeWidgetItem* node);
    static void SetStateImage(QTreeWidgetItem* node, int state);

    TAkupunkturTree* PointTree() const { return trvAkupunkturpunkte; }
    TTreeIndex* PointIndex() const { return FIdx.get(); }
    TfmPunktinformationen* Punktinformationen() const { return FPunktinformationen; }
    TExpandTreeViewButton* ViewButton() const { return tbtnAnsicht; }
    TLinkedButton* CatalogButton() const { return tbtnKatalog; }
    TLinkedButton* ChartsButton() const { return tbtnTafeln; }
    // The mode items of the tree's menu: neutral, sedate, tonify, moxibustion.
    QList<QAction*> ModeItems() const { return FModeItems; }
    bool PointsLoaded() const { return FPointsLoaded; }
    // The stored points that the catalog does not know (shown as unknown, kept in the file).
    QList<int> UnknownPoints() const { return FUnknown.keys(); }

    // The point catalog on the treatment's points; on OK they become its points.
    void EditPoints();
    // Sets the mode of the tree's active point (the menu items).
    void SetMode(int state);
    // Whether a drag from Source may drop here: another point tree's chosen point not yet here.
    bool AcceptsDragFrom(const QObject* source) const;
    bool DropPoint(const QObject* source);
    // The charts with the treated points.
    void ShowCharts();
    // The point information window shows the node's point.
    void ShowPointInformation(QTreeWidgetItem* node);

protected:
    void FormCreate() override;
    void RecordSelected() override;
    void TabActivated(int tab) override;
    void UpdateButtons() override;
    std::function<void(int id)> Printer() const override;
    void ApplySizes() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void reload();
    void loadPoints();
    void addUnknownNodes();
    void pointsShown();
    void preparePopup();
    // Rewrites the stored points of the treatment from the tree, in tree order.
    void writePoints(int behandlungsId);
    QHash<int, QVariant> storedStatuses(int behandlungsId) const;

    QSplitter* splAkupunktur = nullptr;
    TAkupunkturTree* trvAkupunkturpunkte = nullptr;
    TfmPunktinformationen* FPunktinformationen = nullptr;
    TExpandTreeViewButton* tbtnAnsicht = nullptr;
    TLinkedButton* tbtnKatalog = nullptr;
    TLinkedButton* tbtnTafeln = nullptr;
    QActionGroup* FModes = nullptr;
    QList<QAction*> FModeItems;
    TDataSet* FBehandlungspunkte = nullptr;
    std::unique_ptr<TTreeIndex> FIdx;
    // Stored Status values the menu has no item for, by point: kept as they are until the
    // user gives the point a mode.
    QHash<int, QVariant> FOddStatus;
    // Stored points the catalog lacks, with their Status.
    QHash<int, QVariant> FUnknown;
    bool FPointsLoaded = false;
    // The points as the file held them when the tree last read or wrote them, and the
    // treatment they belong to: a write compares the file with them.
    QList<Yeno::TreatmentPoints::TTreatmentPoint> FReadPoints;
    int FReadPointsOf = 0;
};
