#pragma once

#include "shell/dockform.h"
// Complete types for the dock form's guarded host pointers.
#include "platform/dataset.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "tcm/akupunkturtafel.h"
#include "tcm/tcmrecords.h"

#include <array>
#include <memory>

class QLabel;
class QMenu;
class QScrollBar;
class QSqlDatabase;
class TDataSource;
class TDBNavigator;
class TDockControlBar;
class THostControlBar;
class TLinkedButton;
class TScrollImage;
class TTafelLabel;
class TTafelLabels;

// The acupuncture charts that carry the points of one request (a TCM term's points, a
// diagnosis's point combination, one point, all points of a point's charts, or the free
// selection), one chart a page. Four sliders mix the chart's layers; the point labels tell
// which point is under the mouse and open its information.
class TfmAkupunkturtafeln : public TDockForm {
    Q_OBJECT
public:
    enum TSlider { slHaut, slMuskeln, slKnochen, slOrgane };

    explicit TfmAkupunkturtafeln(QWidget* owner = nullptr);
    ~TfmAkupunkturtafeln() override;

    // The free selection that atAuswahlPunkte shows: the opener makes one with
    // Yeno::ChartSelection::Create and requests the charts with its key as the ID; from then on
    // the window owns it and drops it when it closes or shows another request.
    static void AddToSelection(const QSqlDatabase& practice, int key, int punktID);
    static void DeleteSelection(const QSqlDatabase& practice, int key);
    // The key of the selection the window shows, 0 while it shows another request.
    int SelectionKey() const { return FData.Tafel == atAuswahlPunkte ? FData.ID : 0; }
    // Every chart with all its points: what the window shows when opened without a request.
    void ShowAllCharts();

    const QString& Context() const { return FContext; }
    QScrollBar* Slider(TSlider slider) const { return FSliders[size_t(slider)]; }
    TScrollImage* imgTafel() const { return FImage; }
    TTafelLabels* Labels() const { return FLabels.get(); }
    const TAkupunkturtafel& Tafel() const { return FTafel; }
    QLabel* laSeite() const { return FSeite; }
    QLabel* laPunkt() const { return FPunkt; }
    TLinkedButton* tbtnDrucken() const { return FDrucken; }
    // Prints the chart shown, mixed as shown, through the report module.
    void Print();
    TDBNavigator* dbnTafeln() const { return FNavigator; }
    QAction* itmPunktinformationen() const { return FPunktinformationen; }
    // The chart list and the points of the current chart.
    TDataSet& Tafeln() { return FTafeln; }
    TDataSet& Punkte() { return FPunkte; }
    int Page() const { return FPage; }
    // The four weights of the sliders' positions: top full, bottom none.
    std::array<quint8, 4> Weights() const;

    void UpdateCaption() override;
    void RefreshData() override;

protected:
    void FormCreate() override;
    void ShowRecord(TMessage& message) override;
    void DoNotify(TMessage& message) override;
    void closeEvent(QCloseEvent* event) override;
    void AfterDisplaySize(const TBilderModule& images, double magnification) override;

private:
    void buildControls();
    void openChartList();
    void showPage();
    void loadChart(int bildID);
    void mixAndDraw();
    void sliderChanged(TSlider slider);
    void navigated(int button);
    void openPunktinformationen();
    void applyDisplaySizes();
    void dropSelection();

    TAkupunkturtafelData FData;
    QString FContext;
    TAkupunkturtafel FTafel;
    TDataSet FTafeln;
    TDataSet FPunkte;
    TDataSet FKodierung;
    TDataSet FBilder;
    TDataSource* FTafelnSource = nullptr;
    std::array<QScrollBar*, 4> FSliders{};
    TScrollImage* FImage = nullptr;
    std::unique_ptr<TTafelLabels> FLabels;
    QMenu* FLabelMenu = nullptr;
    QAction* FPunktinformationen = nullptr;
    THostControlBar* FBarHost = nullptr;
    TDockControlBar* FBar = nullptr;
    TLinkedButton* FDrucken = nullptr;
    QLabel* FSeite = nullptr;
    QLabel* FPunkt = nullptr;
    TDBNavigator* FNavigator = nullptr;
    int FPage = 0;
    int FBildID = 0; // the picture of the chart shown
    bool FLoadingSettings = false;
};
