#pragma once

#include "shell/displayadaptable.h"

#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

class QHBoxLayout;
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
