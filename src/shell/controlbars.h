#pragma once

#include "platform/dataset.h"
#include "platformwidgets/dbnavigator.h"
#include "shell/displayadaptable.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <functional>

class QHBoxLayout;
class QLabel;
class QTreeView;
class TDockControlBar;

// The strip at the bottom of a host window that holds its tool bar.
class THostControlBar : public QWidget, public TDisplayAdaptable {
    Q_OBJECT
public:
    explicit THostControlBar(QWidget* parent = nullptr);

    // Takes only a tool bar that belongs here.
    bool DockBar(TDockControlBar* bar);
    // The bar's own re-layout, run after a change of display size.
    std::function<void()> OnResize;

    bool ApplyDisplaySize(const TBilderModule&, double) override { return false; }
    void AfterWindowDisplaySize() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* FLayout;
};

// A window's tool bar: it lives in its host control bar and may be dragged off to
// float; shown again while floating, it docks back.
class TDockControlBar : public QToolBar, public TDisplayAdaptable {
    Q_OBJECT
public:
    explicit TDockControlBar(THostControlBar* dockHost = nullptr);

    THostControlBar* DockHost() const { return FDockHost; }
    void SetDockHost(THostControlBar* host) { FDockHost = host; }
    bool Floating() const { return isWindow(); }
    void Float(const QPoint& globalPos);
    void Dock();

    bool ApplyDisplaySize(const TBilderModule& images, double magnification) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<THostControlBar> FDockHost;
    QPoint FPressPos;
    bool FPressed = false;
};

// A tool button that acts on another control.
class TLinkedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TLinkedButton(QWidget* parent = nullptr) : QToolButton(parent) {}
    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* control) { FControl = control; }
    // The button's image in the action images.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);

private:
    QPointer<QWidget> FControl;
    int FImageIndex = -1;
};

// Expands or collapses a whole tree; its image alternates between two neighbours.
class TExpandTreeViewButton : public TLinkedButton {
    Q_OBJECT
public:
    explicit TExpandTreeViewButton(QWidget* parent = nullptr);
    bool Expanded() const { return FIndex == 1; }
    // Changes only the state, not the tree.
    void SetExpanded(bool expanded) { FIndex = expanded ? 1 : -1; }
    QTreeView* TreeView() const;
    void Click();

private:
    int FIndex = -1;
};

// One entry of a window's tool bar, from the left.
struct TToolBarEntry {
    enum TKind { tkButton, tkExpandButton, tkSeparator };
    TKind Kind = tkButton;
    QString Name{}; // the button's component name; none when empty
    QString Hint{};
    int ImageIndex = -1; // in the action images; -1 leaves it to the window
};

// The parts BuildToolBar makes.
struct TToolBarParts {
    THostControlBar* Host = nullptr;
    TDockControlBar* Bar = nullptr;
    QList<TLinkedButton*> Buttons; // one a button entry, in their order

    template <class T = TLinkedButton> T* Button(int index) const
    {
        return qobject_cast<T*>(Buttons.at(index));
    }
};

// A window's tool bar: a host control bar under parent with its bar docked in it and a
// raised button for each entry. A name, when given, names the parts hcb<name> and
// dcb<name>; the title is the bar's own.
TToolBarParts BuildToolBar(QWidget* parent, const QString& name, const QString& title,
                           const QList<TToolBarEntry>& entries);

// What a window's record bar shows and whose ways its navigator takes.
struct TRecordBarSetup {
    QString Name{};                // the navigator is nv<Name>
    TDataSource* Source = nullptr; // none leaves it to the window
    QList<TNavigateBtn> Buttons{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior,  TNavigateBtn::nbNext,
                                TNavigateBtn::nbLast,  TNavigateBtn::nbInsert, TNavigateBtn::nbDelete,
                                TNavigateBtn::nbPost,  TNavigateBtn::nbCancel};
    QStringList Hints{};  // the navigator's, one a button from nbFirst on; none when empty
    QString CounterTip{}; // tool tips; none when empty
    QString StatusTip{};
    // The window's own ways, taken instead of the data set's (saving with its checks, deleting
    // with what belongs to the record, dropping pending input); an empty one leaves the button to
    // the data set.
    std::function<void()> Post{};
    std::function<void()> Delete{};
    std::function<void()> Cancel{};
    // The window's check before any button; it aborts what it refuses.
    std::function<void(TNavigateBtn)> Before{};
    // After the navigator moved to the first, prior, next or last record.
    std::function<void()> Moved{};
};

// The parts BuildRecordBar makes: the record counter, the status text and the navigator.
struct TRecordBarParts {
    QLabel* Counter = nullptr; // lblAnzahl
    QLabel* Status = nullptr;  // lblStatus, stretching
    TDBNavigator* Navigator = nullptr;
};

// A record bar under parent, for the window to place.
TRecordBarParts BuildRecordBar(QWidget* parent, const TRecordBarSetup& setup);
// A record bar in a window's tool bar after its buttons; the bar then takes the whole strip, so that
// the status text can take what the buttons leave.
TRecordBarParts BuildRecordBar(const TToolBarParts& toolBar, const TRecordBarSetup& setup);

// A tool bar gives every control a button's size: the record bar's counter is 26 design pixels
// wide instead and the status text takes what is left, both as high as a button. For a record bar
// in a tool bar, at each display size.
void ApplyRecordBarSize(const TRecordBarParts& parts);

// The status text of a record's state: "Anzeigen", "Bearbeiten", newText while inserting, "Geschlossen".
QString RecordStateText(TDataSetState state, const QString& newText);
// The same for a data set, unless the data module holds a caption of its own for it.
QString RecordStatus(const TDataSet& dataSet, const QString& newText);
