/*
 * Shows acupuncture charts page by page in a docked window, mixing each picture from four layers
 * by slider weights. ShowRecord takes a command, sets the chart and point statements and hands
 * over to openChartList, which opens the list and passes the first chart to loadChart. That method
 * reads the layers and points, and mixAndDraw turns them into the picture; moving a slider repeats
 * only this last step. The chart query's current row, FPage and FBildID describe the same chart
 * and have to change together. A temporary point selection shown here belongs to the window, which
 * drops it when it is replaced, closed or destroyed.
 */
#include "tcm/akupunkturtafeln.h"

#include "data/adodatenmodule.h"
#include "foundation/setting.h"
#include "foundation/settingsections.h"
#include "foundation/stdregistry.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/datafield.h"
#include "platform/datasource.h"
#include "platform/transaction.h"
#include "platformwidgets/dbnavigator.h"
#include "shell/bildermodule.h"
#include "shell/busycursor.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/formregistry.h"
#include "shell/localization.h"
#include "shell/shellsettings.h"
#include "tcm/chartselection.h"
#include "tcm/scrollimage.h"
#include "tcm/tafellabels.h"
#include "tcm/tcmprinting.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Slider positions in the settings: top (0) is full weight, bottom (15) none; by default
// only the skin shows.
const TSetting<int> kSliderSettings[4] = {{Yeno::Section::Parameter, QStringLiteral("Haut"), 0},
                                          {Yeno::Section::Parameter, QStringLiteral("Muskeln"), 15},
                                          {Yeno::Section::Parameter, QStringLiteral("Knochen"), 15},
                                          {Yeno::Section::Parameter, QStringLiteral("Organe"), 15}};
// These names, the hints and kSliderSettings are parallel arrays: index i must mean the same layer
// in all three, in FSliders and in TSlider, and follow the argument order of
// TAkupunkturtafel::Mix.
const char* const kSliderNames[4] = {"scbHaut", "scbMuskeln", "scbKnochen", "scbOrgane"};
const char* const kSliderHints[4] = {"|Regler Haut: Bestimmt den Hautanteil der Akupunkturtafeln",
                                     "|Regler Muskulatur: Bestimmt den Muskelanteil der Akupunkturtafeln",
                                     "|Regler Knochen: Bestimmt den Knochenanteil der Akupunkturtafeln",
                                     "|Regler Organe: Bestimmt den Organanteil der Akupunkturtafeln"};

constexpr int kDruckenImage = 17;

// Uses the data module's settings when a module exists and the program settings file otherwise, so
// the sliders can be read and stored without a data module. Each call opens the settings anew, and
// the caller owns the result.
std::unique_ptr<TStdRegistry> openSettings()
{
    if (const TADODatenModule* module = TADODatenModule::Instance())
        return module->OpenSettings();
    return std::make_unique<TStdRegistry>(Yeno::Settings::ProgramSettingsFile());
}

} // namespace

TfmAkupunkturtafeln::TfmAkupunkturtafeln(QWidget* owner) : TDockForm(owner)
{
    setObjectName(QStringLiteral("fmAkupunkturtafeln"));
    setWindowTitle(QStringLiteral("Akupunkturtafeln"));
    setProperty("HelpContext", 267);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FTafeln.setObjectName(QStringLiteral("qryAkupunkturtafeln"));
    FPunkte.setObjectName(QStringLiteral("qryAkupunkturtafelpunkte"));
    FKodierung.setObjectName(QStringLiteral("qryKodierung"));
    FBilder.setObjectName(QStringLiteral("qryBilder"));
    buildControls();
    resize(370, 312);
}

TfmAkupunkturtafeln::~TfmAkupunkturtafeln()
{
    // Covers a window that is freed without having been closed. The chart query is a member and
    // still exists here, so its database can be used for the drop.
    dropSelection();
    // The labels go before the picture control they sit on.
    FLabels.reset();
}

// Builds the controls without touching the database; statements and connections follow in
// FormCreate and ShowRecord. The order matters at the end, where the labels need both the picture
// control and the context menu.
void TfmAkupunkturtafeln::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TToolBarParts bar =
        BuildToolBar(this, QStringLiteral("Tafel"), QStringLiteral("Tafel"),
                     {{TToolBarEntry::tkButton, QStringLiteral("tbtnDrucken"),
                       QStringLiteral("Drucken|Druckt die Akupunkturtafel"), kDruckenImage}});
    FBarHost = bar.Host;
    FBar = bar.Bar;
    FDrucken = bar.Button(0);
    // Enabled while a chart is shown and the report module can print it.
    FDrucken->setEnabled(false);
    connect(FDrucken, &QToolButton::clicked, this, [this] { Print(); });
    FBar->addSeparator();
    FSeite = new QLabel(QStringLiteral("0/0"), FBar);
    FSeite->setObjectName(QStringLiteral("laSeite"));
    FSeite->setAlignment(Qt::AlignCenter);
    Yeno::SetHint(FSeite, QStringLiteral("Anzahl Akupunkturtafeln"));
    FBar->addWidget(FSeite);
    FBar->addSeparator();
    FNavigator = new TDBNavigator(FBar);
    FNavigator->setObjectName(QStringLiteral("dbnTafeln"));
    // Just the four moves that navigated() handles; any further button would fall into its default
    // branch and leave page and picture as they are.
    FNavigator->SetVisibleButtons(
        {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast});
    FNavigator->SetHints({QStringLiteral("Erste Seite"), QStringLiteral("Vorherige Seite"),
                          QStringLiteral("Nächste Seite"), QStringLiteral("Letzte Seite")});
    // The navigator moves FTafeln through this source, while navigated() only follows with the
    // page number and the picture.
    FTafelnSource = new TDataSource(this, &FTafeln);
    FNavigator->SetDataSource(FTafelnSource);
    FNavigator->OnClick = [this](TNavigateBtn button) { navigated(int(button)); };
    FBar->addWidget(FNavigator);
    FBar->addSeparator();
    FPunkt = new QLabel(FBar);
    FPunkt->setObjectName(QStringLiteral("laPunkt"));
    FPunkt->setMinimumWidth(40);
    Yeno::SetHint(
        FPunkt, QStringLiteral("Akupunkturpunkt, zu dem Informationen über das Kontext-Menü verfügbar sind"));
    FBar->addWidget(FPunkt);
    layout->addWidget(FBarHost);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    auto* column = new QWidget(body);
    column->setObjectName(QStringLiteral("pnlRegler"));
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        auto* slider = new QScrollBar(Qt::Vertical, column);
        slider->setObjectName(QLatin1String(kSliderNames[i]));
        slider->setRange(0, 15);
        slider->setSingleStep(2);
        slider->setPageStep(4);
        Yeno::SetHint(slider, QString::fromUtf8(kSliderHints[i]));
        // Connected after the range is set, and the loop index serves as TSlider, so the handler
        // finds its setting and its scroll bar under the same number.
        connect(slider, &QScrollBar::valueChanged, this, [this, i] { sliderChanged(TSlider(i)); });
        columnLayout->addWidget(slider, 1);
        FSliders[size_t(i)] = slider;
    }
    bodyLayout->addWidget(column);

    FImage = new TScrollImage(body);
    FImage->setObjectName(QStringLiteral("imgTafel"));
    Yeno::SetHint(FImage, QStringLiteral("|Akupunkturtafel"));
    bodyLayout->addWidget(FImage, 1);
    layout->addWidget(body, 1);

    FLabelMenu = new QMenu(this);
    FLabelMenu->setObjectName(QStringLiteral("pmnLabels"));
    FPunktinformationen = FLabelMenu->addAction(QStringLiteral("Punkt&informationen"));
    FPunktinformationen->setObjectName(QStringLiteral("itmPunktinformationen"));
    Yeno::SetHint(FPunktinformationen, QStringLiteral("Punktinformationen"));
    connect(FPunktinformationen, &QAction::triggered, this,
            [this] { Yeno::RunUserAction([this] { openPunktinformationen(); }); });
    // Decided each time the menu opens, because the chosen point changes while the window is in
    // use. The entry needs a point ID above 0 and a registered window to show it.
    connect(FLabelMenu, &QMenu::aboutToShow, this, [this] {
        FPunktinformationen->setEnabled(
            FLabels->ID() > 0 &&
            Yeno::FormRegistry::DockingWindows().IsRegistered(Yeno::FormRegistry::dkPointInformation));
    });

    // Created last, from the finished picture control and menu. The menu handler above reads
    // FLabels only when it runs, so connecting it earlier does no harm.
    FLabels = std::make_unique<TTafelLabels>(FImage, FLabelMenu);
    // The text under the mouse stays in FPunkt after the mouse has left the label, and
    // openPunktinformationen passes it on as the context.
    FLabels->OnMouseMove = [this](TTafelLabel& label) { FPunkt->setText(label.text()); };
    // Labels are rebuilt from the point query rather than moved. With the query closed, as during
    // a change of chart, the old ones just go.
    FImage->OnResize = [this](TScrollImage&) {
        FLabels->DeleteLabels();
        if (FPunkte.Active())
            FLabels->CreateLabels(FPunkte);
    };
}

// Runs from Initialize(), after the constructor has built the controls. Only the picture and code
// queries get their statements here; those for charts and points depend on the kind of chart and
// are set in ShowRecord.
void TfmAkupunkturtafeln::FormCreate()
{
    if (TADODatenModule* module = TADODatenModule::ConnectedInstance()) {
        // Points and codes come over separate connections; the lookup field added in loadChart
        // brings them together.
        FTafeln.SetDatabase(module->ADOCYenoDaten().Database());
        FPunkte.SetDatabase(module->ADOCYenoDaten().Database());
        FBilder.SetDatabase(module->ADOCYenoBilder().Database());
        FKodierung.SetDatabase(module->ADOCYenoLng().Database());
    }
    FBilder.SetSQL(Yeno::ChartSelection::PicturesStatement());
    FKodierung.SetSQL(Yeno::ChartSelection::CodesStatement());

    // The sliders where the user left them; from now on each stores its changes.
    {
        // While the flag is set, sliderChanged returns at once; otherwise restoring the positions
        // would write them back and mix a picture for each slider that moves. A stored value
        // outside the range is clamped, so 20 becomes 15.
        const QScopedValueRollback<bool> loading(FLoadingSettings, true);
        const auto settings = openSettings();
        for (int i = 0; i < 4; ++i)
            FSliders[size_t(i)]->setValue(std::clamp(kSliderSettings[i].Read(*settings), 0, 15));
    }

    if (TADODatenModule* module = TADODatenModule::ConnectedInstance())
        Yeno::SetComponents(*module, this);
    applyDisplaySizes();
}

void TfmAkupunkturtafeln::AddToSelection(const QSqlDatabase& practice, int key, int punktID)
{
    Yeno::ChartSelection::Add(practice, key, punktID);
}

void TfmAkupunkturtafeln::DeleteSelection(const QSqlDatabase& practice, int key)
{
    Yeno::ChartSelection::Clear(practice, key);
}

// Does nothing when no selection is shown. Clearing the ID keeps FData from naming a selection
// that has been dropped.
void TfmAkupunkturtafeln::dropSelection()
{
    if (const int key = SelectionKey()) {
        Yeno::ChartSelection::Drop(FTafeln.Database(), key);
        FData.ID = 0;
    }
}

// Creates a selection of all placed points and shows it through the same command that other
// callers send, so ShowRecord remains the one way in.
void TfmAkupunkturtafeln::ShowAllCharts()
{
    const QSqlDatabase practice = FTafeln.Database();
    if (!practice.isOpen())
        return;
    // Stays 0 when the creation yields no key, and the charts shown so far are then left alone.
    int key = 0;
    Yeno::RunUserAction([&] { key = Yeno::ChartSelection::CreateAllPlaced(practice); });
    if (key < 1)
        return;
    TAkupunkturtafelData data;
    data.ID = key;
    data.Context = QStringLiteral("Alle Punkte");
    data.Tafel = atAuswahlPunkte;
    // The message carries the address of a local variable, so it has to be handled before this
    // method returns. ShowRecord copies the data and does not keep the pointer.
    Yeno::SendMessage(this, WM_FORMCOMMAND, FormCommand(mkCharts, fcShowRecord),
                      reinterpret_cast<qintptr>(&data));
}

// Turns positions into weights, which run the other way: position 0 gives 255, 5 gives 10 × 255 /
// 15 = 170, and 15 gives 0.
std::array<quint8, 4> TfmAkupunkturtafeln::Weights() const
{
    std::array<quint8, 4> weights{};
    for (size_t i = 0; i < 4; ++i)
        weights[i] = TAkupunkturtafel::SliderWeight(FSliders[i]->value());
    return weights;
}

// Starts from the stored caption and not from the current title, so repeated calls do not pile up
// contexts.
void TfmAkupunkturtafeln::UpdateCaption()
{
    setWindowTitle(FContext.isEmpty() ? StoredCaption() : StoredCaption() + QStringLiteral(": ") + FContext);
}

// Ignores commands meant for another kind of record and those without data. LParam must point to a
// TAkupunkturtafelData.
void TfmAkupunkturtafeln::ShowRecord(TMessage& message)
{
    if ((KeyOf(message.WParam) >> 8) != mkCharts || !message.LParam)
        return;
    const auto* data = reinterpret_cast<const TAkupunkturtafelData*>(message.LParam);
    // The selection shown so far is of no use to anyone else.
    if (SelectionKey() != (data->Tafel == atAuswahlPunkte ? data->ID : 0))
        dropSelection();
    // Copied only after the old selection is dealt with, since dropSelection works on the old
    // FData and clears its ID. With the order reversed, the new ID would be at risk.
    FData = *data;
    FContext = data->Context;
    UpdateCaption();
    FPunkt->clear();
    FLabels->SetID(0);
    FTafeln.Close();

    Yeno::ChartSelection::TChartStatements statements;
    if (!Yeno::ChartSelection::StatementsOf(FData.Tafel, statements))
        return;
    FTafeln.SetSQL(statements.Charts);
    FPunkte.SetSQL(statements.Points);
    // Statements without a parameter open as they are; otherwise the first parameter takes the
    // record's ID.
    if (!FTafeln.ParamNames().isEmpty())
        FTafeln.SetParam(FTafeln.ParamNames().first(), FData.ID);
    openChartList();
}

// Also the path of RefreshData, which relies on the statements and the parameter that ShowRecord
// has set.
void TfmAkupunkturtafeln::openChartList()
{
    FPunkte.Close();
    FLabels->DeleteLabels();
    Yeno::RunUserAction([this] {
        if (FTafeln.Database().isOpen()) {
            if (FData.Tafel == atAuswahlPunkte)
                Yeno::ChartSelection::Prepare(FTafeln.Database());
            // A selection must be prepared before this opens. The codes are opened once and stay
            // open across charts, as the captions of the points are looked up in them.
            FTafeln.Open();
            if (!FKodierung.Active() && FKodierung.Database().isOpen())
                FKodierung.Open();
        }
    });
    // If the list is empty or did not open, page 0 and picture 0 lead loadChart to clear the
    // window.
    FPage = FTafeln.Active() && FTafeln.RecordCount() > 0 ? 1 : 0;
    showPage();
    loadChart(FPage > 0 ? FTafeln.FieldByName(QStringLiteral("BildID"))->AsInteger() : 0);
}

void TfmAkupunkturtafeln::showPage()
{
    const int count = FTafeln.Active() ? FTafeln.RecordCount() : 0;
    FSeite->setText(QStringLiteral("%1/%2").arg(FPage).arg(count));
}

void TfmAkupunkturtafeln::Print()
{
    const Yeno::TCMPrinting::TChartPrinter& printer = Yeno::TCMPrinting::ChartPrinter();
    if (!printer || FBildID < 1)
        return;
    // Disabled for the duration of the print, so a second click cannot start another on the same
    // queries.
    FDrucken->setEnabled(false);
    Yeno::RunUserAction([this, &printer] {
        FBilder.SetParam(QStringLiteral("BildID"), FBildID);
        FBilder.Open();
        const std::array<quint8, 4> w = Weights();
        printer(FBilder, FPunkte, FPunkte, w[0], w[1], w[2], w[3]);
    });
    // Stands outside the action, so closing the pictures does not depend on the printer reaching
    // its end; loadChart needs the same query with another parameter.
    FBilder.Close();
    FDrucken->setEnabled(FBildID > 0);
}

// Expects FTafeln to stand on the row of this picture, because the point query takes its
// parameters from there. An ID below 1 empties the window.
void TfmAkupunkturtafeln::loadChart(int bildID)
{
    FLabels->DeleteLabels();
    FPunkte.Close();
    FTafel.Clear();
    FBildID = bildID;
    FDrucken->setEnabled(bildID > 0 && bool(Yeno::TCMPrinting::ChartPrinter()));
    if (bildID < 1) {
        FImage->SetPicture({});
        return;
    }
    const Yeno::TBusyCursor wait;
    Yeno::RunUserAction([this, bildID] {
        FBilder.SetParam(QStringLiteral("BildID"), bildID);
        FBilder.Open();
        FTafel.LoadLayer(FBilder);
        FBilder.Close();

        // The point query takes its parameters from the same-named columns of the chart.
        if (FPunkte.FieldCount() == 0) {
            // Fields are defined only while there are none, so later charts reuse them. Caption is
            // not a column of the query: the point's ID is looked up as PunktID in the codes,
            // which gives Kodierung.
            for (const char* name : {"ID", "TextX", "TextY", "PunktX", "PunktY", "PunktCol"})
                FPunkte.AddField(QLatin1String(name));
            FPunkte.AddLookupField(QStringLiteral("Caption"), TFieldType::ftString, QStringLiteral("ID"),
                                   &FKodierung, QStringLiteral("PunktID"), QStringLiteral("Kodierung"));
        }
        for (const QString& name : FPunkte.ParamNames())
            if (TField* column = FTafeln.FindField(name))
                FPunkte.SetParam(name, column->Value());
        // Has to come before mixAndDraw, which leaves out the lines and markers while the points
        // are closed.
        FPunkte.Open();
    });
    mixAndDraw();
    // Places the picture anew, which re-creates the labels.
    FImage->SetDisplayMode(FImage->DisplayMode());
}

// Works from the layers held in FTafel, so no picture is read again. Without a skin layer the mix
// is null and the picture control is emptied.
void TfmAkupunkturtafeln::mixAndDraw()
{
    const std::array<quint8, 4> w = Weights();
    QImage mixed = FTafel.Mix(w[0], w[1], w[2], w[3]);
    // The mix may share its pixels with a stored layer when one layer alone has weight; painting
    // detaches the copy, so the markers do not end up in the layer.
    if (!mixed.isNull() && FPunkte.Active())
        TAkupunkturtafel::RenderLines(mixed, FPunkte);
    FImage->SetPicture(mixed);
}

void TfmAkupunkturtafeln::sliderChanged(TSlider slider)
{
    if (FLoadingSettings)
        return;
    Yeno::RunUserAction([this, slider] {
        const auto settings = openSettings();
        kSliderSettings[slider].Write(*settings, FSliders[size_t(slider)]->value());
    });
    mixAndDraw();
}

// Runs after a click and reads the picture ID from the row the navigator has moved to. The page is
// counted alongside and held within the list: on page 3 of 3, the next button leaves it at 3.
void TfmAkupunkturtafeln::navigated(int button)
{
    if (!FTafeln.Active())
        return;
    const int count = FTafeln.RecordCount();
    switch (TNavigateBtn(button)) {
    case TNavigateBtn::nbFirst:
        FPage = count > 0 ? 1 : 0;
        break;
    case TNavigateBtn::nbPrior:
        if (FPage > 1)
            --FPage;
        break;
    case TNavigateBtn::nbNext:
        if (FPage < count)
            ++FPage;
        break;
    case TNavigateBtn::nbLast:
        FPage = count;
        break;
    default:
        return;
    }
    showPage();
    FPunkt->clear();
    loadChart(count > 0 ? FTafeln.FieldByName(QStringLiteral("BildID"))->AsInteger() : 0);
}

// The menu entry is enabled only for an ID above 0, so a point has been chosen by the time this
// runs.
void TfmAkupunkturtafeln::openPunktinformationen()
{
    TInformationenData data;
    data.ID = FLabels->ID();
    data.Context = FPunkt->text();
    Yeno::FormRegistry::OpenDocking(Yeno::FormRegistry::dkPointInformation, &data);
}

// Closes the codes as well, so changed captions are read anew. The list reopens on its first
// chart, whichever page was shown before.
void TfmAkupunkturtafeln::RefreshData()
{
    if (!FTafeln.Active())
        return;
    FTafeln.Close();
    FKodierung.Close();
    FPunkt->clear();
    FLabels->SetID(0);
    openChartList();
}

void TfmAkupunkturtafeln::DoNotify(TMessage& message)
{
    if (message.LParam == nfDisplay)
        applyDisplaySizes();
}

void TfmAkupunkturtafeln::applyDisplaySizes()
{
    FDrucken->SetImageIndex(FDrucken->ImageIndex());
    const TBilderModule* images = TBilderModule::Instance();
    // Without the image module the buttons count as 22 high, so the labels still get a size.
    const int height = images ? images->ButtonHeight() : 22;
    // The tool bar gives every widget on it a button's size; the labels and the navigator
    // take their own.
    FSeite->setFixedSize(TBilderModule::ScaledNow(39), height);
    // Equal minimum and maximum heights fix the height, while the open maximum width lets the
    // label grow with the bar.
    FPunkt->setMinimumSize(TBilderModule::ScaledNow(60), height);
    FPunkt->setMaximumSize(QWIDGETSIZE_MAX, height);
    if (images) {
        FNavigator->SetButtonSize(QSize(images->ButtonWidth(), images->ButtonHeight()));
        FNavigator->SetDimension(int(images->Dimension()));
    }
    for (QScrollBar* slider : FSliders)
        slider->setFixedWidth(TBilderModule::ScaledNow(16));
    // The bar takes the whole width, so that the point label is seen in a narrow window.
    if (auto* host = qobject_cast<QBoxLayout*>(FBarHost->layout()))
        for (int i = 0; i < host->count(); ++i)
            host->setStretch(i, host->itemAt(i)->widget() == FBar ? 1 : 0);
    // Drops the layout's cached sizes, so the bar is laid out with the ones just set.
    FBar->layout()->invalidate();
    FBar->updateGeometry();
}

void TfmAkupunkturtafeln::AfterDisplaySize(const TBilderModule& images, double magnification)
{
    // The base class goes first; the window's own sizes must be set last to hold.
    TDockForm::AfterDisplaySize(images, magnification);
    applyDisplaySizes();
}

void TfmAkupunkturtafeln::closeEvent(QCloseEvent* event)
{
    // The base class decides whether the window may close. If it refuses, the charts and the
    // selection stay usable.
    TDockForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    FLabels->DeleteLabels();
    FTafeln.Close();
    FPunkte.Close();
    FKodierung.Close();
    // Comes after the queries are closed, so none of them is still open on the selection being
    // dropped.
    dropSelection();
}
