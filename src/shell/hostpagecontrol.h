#pragma once

#include "shell/displayadaptable.h"

#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

class TDockForm;
class THostForm;

// The tab bar of a host page control: owner-drawn tabs with gradients and an accent
// strip on the active tab; a tab dragged away floats its page.
class THostTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit THostTabBar(QWidget* parent = nullptr);

    // Draws one tab; the default drawing is used when unset.
    std::function<void(QPainter& painter, int index, const QRect& rect, bool active)> OnDrawTab;

    static void DrawDefaultTab(QPainter& painter, const QRect& rect, bool active,
                               QTabWidget::TabPosition position, const QString& text, const QPalette& palette,
                               const QFont& font);

Q_SIGNALS:
    void TabDraggedOut(int index, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize tabSizeHint(int index) const override;

private:
    int FPressedIndex = -1;
    QPoint FPressPos;
};

// The page control of a host window: it takes the host's dock forms as pages and
// manages the width of the panel beside it.
class THostPageControl : public QTabWidget, public TDisplayAdaptable {
    Q_OBJECT
public:
    static constexpr int HostMargin = 48;

    explicit THostPageControl(QWidget* parent = nullptr);

    QWidget* PageControlPanel() const { return FPanel; }
    // The panel's design width is taken now.
    void SetPageControlPanel(QWidget* panel);
    int PanelWidth() const { return FPanelWidth; }
    void SetPanelWidth(int width);

    THostForm* HostForm() const;
    THostTabBar* HostTabBar() const { return FTabBar; }

    // Takes a dock form as a page: only one whose dock host is this control.
    bool DockForm(TDockForm* form);
    void UndockForm(TDockForm* form);
    QList<TDockForm*> DockedForms() const;

    // After the host window's own resize handling.
    void HostResized();

    bool ApplyDisplaySize(const TBilderModule& images, double magnification) override;
    // The panel beside it decides the width; an empty control may shrink to nothing.
    QSize minimumSizeHint() const override { return {0, 0}; }

private Q_SLOTS:
    void pageTitleChanged(const QString& title);

private:
    void setPanelWidthNow(int width);
    int hostWidth() const;

    THostTabBar* FTabBar;
    QPointer<QWidget> FPanel;
    int FPanelWidth = 0;
};
