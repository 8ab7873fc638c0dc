#include "shell/dockform.h"

#include "foundation/stdregistry.h"
#include "platform/application.h"
#include "platform/dataerror.h"
#include "shell/formmessages.h"
#include "shell/hostform.h"
#include "shell/hostpagecontrol.h"
#include "shell/placement.h"
#include "shell/shellsettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QScreen>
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

// The placement was stored when the window closed: a destructor reaches only this class's
// version of it, and must not throw.
TDockForm::~TDockForm() = default;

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

    TStdRegistry settings(Yeno::Settings::ProgramSettingsFile());
    settings.OpenKey(FRegistryKey, true);
    const bool docked = !Yeno::Settings::Plazierbar.Read(settings);
    QStringList stored;
    settings.GetValueNames(stored);
    FKeepLoadedSize = stored.contains(Yeno::Settings::Breite.Name(), Qt::CaseInsensitive);
    const bool storedPosition = stored.contains(Yeno::Settings::Links.Name(), Qt::CaseInsensitive) &&
                                stored.contains(Yeno::Settings::Oben.Name(), Qt::CaseInsensitive);
    const QPoint position = storedPosition ? QPoint(Yeno::Settings::Links.Read(settings, 0),
                                                    Yeno::Settings::Oben.Read(settings, 0))
                                           : defaultPosition();
    const QRect rect = placeFree(QRect(position, QSize(Yeno::Settings::Breite.Read(settings, width()),
                                                       Yeno::Settings::Hoehe.Read(settings, height()))));
    SetAutoscale(Yeno::Settings::Autoskalieren.Read(settings, Autoscale()));

    if (FDockHost) {
        if (FHostForm)
            setWindowIcon(FHostForm->windowIcon());
        if (docked) {
            FDockHost->DockForm(this);
        } else {
            FDocked = false;
            setParent(FHostForm ? static_cast<QWidget*>(FHostForm) : parentWidget(), Qt::Window);
            placeFrame(rect);
            UpdateCaption();
        }
    } else {
        placeFrame(rect);
    }
}

QPoint TDockForm::defaultPosition() const
{
    // On the main window's work area, clear of its menu and tool bar and of a docked navigator.
    if (auto* main = qobject_cast<QMainWindow*>(Yeno::MainWindow()); main && main->centralWidget()) {
        if (const auto* area = main->findChild<QMdiArea*>(); area && area->isVisible())
            return area->mapToGlobal(QPoint(kStagger, kStagger));
        return main->centralWidget()->mapToGlobal(QPoint(kStagger, kStagger));
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().topLeft() + QPoint(kStagger, kStagger);
    return {kStagger, kStagger};
}

QRect TDockForm::placeFree(const QRect& wanted) const
{
    // A second window of the same kind does not hide the first: each one that already sits
    // on the spot moves the new one a step down and to the right.
    QRect rect = Yeno::FitOnScreen(wanted);
    for (int step = 0; step < 32; ++step) {
        bool taken = false;
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != this && other->isVisible() && qobject_cast<TDockForm*>(other) &&
                (other->pos() - rect.topLeft()).manhattanLength() < kStagger / 2)
                taken = true;
        if (!taken)
            break;
        rect = Yeno::FitOnScreen(rect.translated(kStagger, kStagger));
    }
    return rect;
}

void TDockForm::placeFrame(const QRect& rect)
{
    // Position is that of the frame, title bar included, so that it stays on the screen;
    // the size is that of the window's contents.
    resize(rect.size());
    move(rect.topLeft());
}

void TDockForm::SavePlacement()
{
    TStdRegistry settings(Yeno::Settings::ProgramSettingsFile());
    if (!settings.OpenKey(FRegistryKey, true))
        return;
    Yeno::Settings::Plazierbar.Write(settings, Floating());
    if (Floating()) {
        // A minimized window comes back where it was shown normally.
        const QRect normal = isMinimized() && normalGeometry().isValid() ? normalGeometry() : geometry();
        Yeno::Settings::WriteGeometry(settings,
                                      QRect(isMinimized() ? normal.topLeft() : pos(), normal.size()));
    }
    Yeno::Settings::Autoskalieren.Write(settings, Autoscale());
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
    placeFrame(Yeno::FitOnScreen(rect.isValid() ? rect : QRect(pos(), FUndockSize)));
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
    // A settings file that cannot be written is reported; the window closes all the same.
    Yeno::RunUserAction([this] { SavePlacement(); });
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
