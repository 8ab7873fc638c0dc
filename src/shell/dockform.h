#pragma once

#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "shell/yenoform.h"

#include <QPointer>
#include <QSize>

// A window that docks as a page into a host window's page control, or floats as a
// window of its own. Closing it while it floats docks it back.
class TDockForm : public TYenoForm {
    Q_OBJECT
public:
    // A free window.
    explicit TDockForm(QWidget* owner = nullptr);
    // A window that docks into dockHost, whose page control manages controlPanel.
    TDockForm(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel);
    ~TDockForm() override;

    THostPageControl* DockHost() const { return FDockHost; }
    // Another page control: the placement is loaded anew.
    void SetDockHost(THostPageControl* dockHost);
    THostForm* HostForm() const { return FHostForm; }
    const QString& RegistryKey() const { return FRegistryKey; }
    bool Floating() const { return !FDocked; }
    QSize UndockSize() const { return FUndockSize; }
    void SetUndockSize(const QSize& size) { FUndockSize = size; }

    // Docks into the dock host as a page; false when there is none.
    bool ManualDock();
    // Floats as its own window at the rectangle (screen coordinates).
    void ManualFloat(const QRect& rect);
    // Closes for good, also while floating (its host closes).
    void CloseForGood();

    virtual void LoadPlacement();
    virtual void SavePlacement();
    // Windows set their caption to the stored caption, ": " and the current context.
    virtual void UpdateCaption() {}
    void RestoreCaption();
    virtual void RelayCommand(TMessage& message);
    // Saves what is being typed before the window goes with its host. False keeps the host
    // open: the save failed or the user chose to go on editing.
    virtual bool SaveBeforeClose() { return true; }

    void WndProc(TMessage& message) override;
    void DispatchCommand(TMessage& message) override;

protected:
    void BeforeFormCreate() override { LoadPlacement(); }
    bool ApplyDisplaySize(const TBilderModule& images, double magnification) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    friend class THostPageControl;
    void setDocked(bool docked) { FDocked = docked; }
    void dropIfOverHost();
    // Where a free window opens that has no stored place: staggered on the main window.
    QPoint defaultPosition() const;
    QRect placeFree(const QRect& wanted) const;
    void placeFrame(const QRect& rect);
    static constexpr int kStagger = 24;

    QPointer<THostPageControl> FDockHost;
    QPointer<THostForm> FHostForm;
    QString FRegistryKey;
    QSize FUndockSize{386, 350};
    bool FDocked = false;
    bool FKeepLoadedSize = false;
    bool FForceClose = false;
    QTimer FDropTimer;
};
