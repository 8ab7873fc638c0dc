#pragma once

#include "platform/datetimecodec.h"
#include "shell/formregistry.h"
#include "shell/hostform.h"
#include "viewers/navigatorqueries.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTimer>

class QScrollArea;
class QSqlDatabase;
class QToolButton;

// A blue link of the navigator: purple and underlined while the mouse is over it.
class TNavigatorLink : public QLabel {
    Q_OBJECT
public:
    TNavigatorLink(const QString& name, const QString& caption, QWidget* parent);

    void SetMarked(bool marked);
    bool Marked() const { return FMarked; }
    // The window class the link opens; wcNone for a link that needs no window class.
    TWindowClass WindowClass = wcNone;

Q_SIGNALS:
    void Clicked();
    void Hovered();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyStyle();
    bool FMarked = false;
};

// The program's map of its work areas: the theory side (theory books, tutorial) and the
// practice side (patient file, calendar, accounting, further commands). A link opens its
// area's window through the main window and then tells it what to show. It floats above
// the main window or docks into one of the main window's dock sites, where it shows a
// single column.
class TfmNavigator : public THostForm {
    Q_OBJECT
public:
    static constexpr int Width = 495;
    static constexpr int Height = 352;
    static constexpr int OverviewBorder = 5;

    explicit TfmNavigator(QWidget* owner = nullptr);
    ~TfmNavigator() override;

    // The one instance, or none.
    static TfmNavigator* Instance();

    bool Docked() const { return !FHost.isNull(); }
    // The dock site the navigator sits in, or none.
    QWidget* Host() const { return FHost; }
    // Docks into a dock site of the main window; false when it is none.
    bool DockInto(QWidget* site);
    // Floats above the main window at the rectangle (screen coordinates; the stored floating
    // place when it is not valid).
    void Float(const QRect& rect = QRect());

    TNavigatorLink* Link(const QString& name) const;
    QList<TNavigatorLink*> Links() const { return FLinks; }
    TNavigatorLink* SelectedLabel() const { return FSelectedLabel; }
    QWidget* Panel(const QString& name) const;

    // The link actions, as a click runs them.
    void LabelClick(TNavigatorLink* link);
    // Lays out one items panel.
    void PanelResize(QWidget* itemsPanel);
    // The link states: a link whose window is not there yet is disabled, and so are the
    // three links whose record is missing.
    void UpdateLinkStates();

    void SavePlacement() override;

protected:
    void FormCreate() override;
    void DoNotify(TMessage& message) override;
    void RecordDeleted(TMessage& message) override;
    void RecordInserted(TMessage& message) override;
    void RecordChanged(TMessage& message) override;
    bool ApplyDisplaySize(const TBilderModule& images, double magnification) override;

    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TSection;
    void buildControls();
    TSection& addSection(QWidget* column, const QString& area, const QString& title);
    void addLink(TSection& section, const char* name, const char* caption, const char* status,
                 TWindowClass windowClass);
    void picturesAndTitleFonts();
    void dockStateLayout();
    void layoutPass();
    // Lays out a column's sections from the top; their height.
    int layoutColumn(QWidget* column, QWidget* title, const QList<TSection*>& sections, bool showTitle);
    // Lays out the content for a form of the size; the height it needs.
    int layoutContent(int formWidth, int formHeight);
    void layoutSection(TSection& section, int width);
    void markLink(TNavigatorLink* link);
    void openWindow(TWindowClass windowClass, quintptr command = 0, qintptr lParam = 0);
    void dropIfOverSite();
    void writeHost();
    int nextAppointment(int flagBit) const;

    QScrollArea* FScroll = nullptr;
    QWidget* FForm = nullptr;
    QWidget* FOverview = nullptr;
    QLabel* FTitle = nullptr;
    QWidget* FTheorie = nullptr;
    QWidget* FPraxis = nullptr;
    QLabel* FTheorieTitle = nullptr;
    QLabel* FPraxisTitle = nullptr;
    QWidget* FGrabber = nullptr;
    QLabel* FGrabberCaption = nullptr;
    QToolButton* FGrabberClose = nullptr;
    QList<TSection*> FTheorieSections;
    QList<TSection*> FPraxisSections;
    TSection* FSonstiges = nullptr;
    QList<TNavigatorLink*> FLinks;
    QPointer<TNavigatorLink> FSelectedLabel;
    QPointer<QWidget> FHost;
    QString FHostName;
    QRect FFloatingGeometry;
    QPoint FGrabStart;
    QTimer FDropTimer;
    int FTitleHeight = 46;
    int FColumnTitleHeight = 46;
    bool FLayingOut = false;
};
