#include "shell/dockform.h"

#include "foundation/stdregistry.h"
#include "platform/application.h"
#include "shell/formmessages.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "shell/placement.h"
#include "shell/shellsettings.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <cmath>

namespace {
THostForm* hostFormOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* host = qobject_cast<THostForm*>(w))
            return host;
    return nullptr;
}
} // namespace

TDockForm::TDockForm(QWidget* owner) : TYenoForm(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (owner)
        setWindowFlag(Qt::Window, true);
    FDropTimer.setSingleShot(true);
    FDropTimer.setInterval(250);
    connect(&FDropTimer, &QTimer::timeout, this, &TDockForm::dropIfOverHost);
}

TDockForm::TDockForm(QWidget* owner, THostPageControl* dockHost, QWidget* controlPanel) : TDockForm(owner)
{
    FHostForm = hostFormOf(dockHost);
    FDockHost = dockHost;
    if (dockHost)
        dockHost->SetPageControlPanel(controlPanel);
}

TDockForm::~TDockForm()
{
    // A failed write was told by the settings store; a destructor must not throw it on.
    if ((Yeno::Terminating() || !FHostForm) && !FPlacementSaved)
        try {
            SavePlacement();
        } catch (const EFileError&) {
        }
}

void TDockForm::SetDockHost(THostPageControl* dockHost)
{
    if (dockHost == FDockHost)
        return;
    if (FDocked && FDockHost)
        FDockHost->UndockForm(this);
    FDockHost = dockHost;
    FHostForm = hostFormOf(dockHost);
    LoadPlacement();
}

void TDockForm::LoadPlacement()
{
    if (FHostForm && FDockHost)
        FRegistryKey =
            Yeno::Section::DockPlacement(FHostForm->RegistryKey(), FDockHost->objectName(), StoredCaption());
    else
        FRegistryKey = Yeno::Section::Placement(StoredCaption());

    TStdRegistry settings;
    settings.OpenKey(FRegistryKey, true);
    const bool docked = !Yeno::Settings::Plazierbar.Read(settings);
    const QRect current = geometry();
    QStringList stored;
    settings.GetValueNames(stored);
    FKeepLoadedSize = stored.contains(Yeno::Settings::Breite.Name(), Qt::CaseInsensitive);
    const QRect rect = Yeno::FitOnScreen(QRect(Yeno::Settings::Links.Read(settings, current.x()),
                                               Yeno::Settings::Oben.Read(settings, current.y()),
                                               Yeno::Settings::Breite.Read(settings, current.width()),
                                               Yeno::Settings::Hoehe.Read(settings, current.height())));
    SetAutoscale(Yeno::Settings::Autoskalieren.Read(settings, Autoscale()));

    if (FDockHost) {
        if (FHostForm)
            setWindowIcon(FHostForm->windowIcon());
        if (docked) {
            FDockHost->DockForm(this);
        } else {
            FDocked = false;
            setParent(FHostForm ? static_cast<QWidget*>(FHostForm) : parentWidget(), Qt::Window);
            setGeometry(rect);
            UpdateCaption();
        }
    } else {
        setGeometry(rect);
    }
}

void TDockForm::SavePlacement()
{
    TStdRegistry settings;
    if (!settings.OpenKey(FRegistryKey, true))
        return;
    Yeno::Settings::Plazierbar.Write(settings, Floating());
    if (Floating())
        Yeno::Settings::WriteGeometry(settings, geometry());
    Yeno::Settings::Autoskalieren.Write(settings, Autoscale());
    FPlacementSaved = true;
}

void TDockForm::RestoreCaption()
{
    setWindowTitle(StoredCaption());
}

bool TDockForm::ManualDock()
{
    return FDockHost && FDockHost->DockForm(this);
}

void TDockForm::ManualFloat(const QRect& rect)
{
    if (FDocked && FDockHost)
        FDockHost->UndockForm(this);
    FDocked = false;
    setParent(FHostForm ? static_cast<QWidget*>(FHostForm) : parentWidget(), Qt::Window);
    setGeometry(Yeno::FitOnScreen(rect.isValid() ? rect : QRect(geometry().topLeft(), FUndockSize)));
    show();
    Yeno::PostMessage(this, WM_ASSISTANCE, 1, 0);
}

void TDockForm::CloseForGood()
{
    FForceClose = true;
    close();
}

void TDockForm::RelayCommand(TMessage& message)
{
    if (FHostForm)
        FHostForm->DispatchCommand(message);
}

void TDockForm::WndProc(TMessage& message)
{
    if (message.Msg == WM_HOSTCOMMAND) {
        message.Result = 1;
        RelayCommand(message);
        return;
    }
    TYenoForm::WndProc(message);
}

void TDockForm::DispatchCommand(TMessage& message)
{
    TYenoForm::DispatchCommand(message);
    if (Floating())
        UpdateCaption();
}

bool TDockForm::ApplyDisplaySize(const TBilderModule&, double magnification)
{
    const QSize size(static_cast<int>(std::ceil(386 * magnification - 1e-9)),
                     static_cast<int>(std::ceil(350 * magnification - 1e-9)));
    FUndockSize = size;
    // A stored size wins over the default when the window is created.
    if (Floating() && !FKeepLoadedSize)
        resize(size);
    FKeepLoadedSize = false;
    return false;
}

void TDockForm::closeEvent(QCloseEvent* event)
{
    if (Floating() && FDockHost && !FForceClose && !Yeno::Terminating()) {
        // A floating page goes back into its host instead of closing.
        if (isMinimized()) {
            hide();
            showNormal();
        }
        FDockHost->DockForm(this);
        FDockHost->setCurrentWidget(this);
        show();
        event->ignore();
        return;
    }
    SavePlacement();
    TYenoForm::closeEvent(event);
}

void TDockForm::moveEvent(QMoveEvent* event)
{
    TYenoForm::moveEvent(event);
    if (Floating() && FDockHost && isVisible())
        FDropTimer.start();
}

void TDockForm::dropIfOverHost()
{
    // The user let the window go over its host's page control: it docks there.
    if (!Floating() || !FDockHost || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const QRect hostRect(FDockHost->mapToGlobal(QPoint(0, 0)), FDockHost->size());
    if (hostRect.contains(QCursor::pos()) && FDockHost->isVisible())
        FDockHost->DockForm(this);
}
