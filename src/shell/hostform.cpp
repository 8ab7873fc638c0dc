#include "shell/hostform.h"

#include "data/adodatenmodule.h"
#include "foundation/stdregistry.h"
#include "platform/application.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "shell/dockform.h"
#include "shell/formmessages.h"
#include "shell/hostpagecontrol.h"
#include "shell/placement.h"
#include "shell/shellsettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <cmath>

namespace {
// Set on a splitter the user dragged.
constexpr char kMovedByUser[] = "yenoMovedByUser";
} // namespace

THostForm::THostForm(QWidget* owner) : TSearchForm(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    FDataIdx.OnDeletion = [this](void* data) { FreeData(data); };
}

THostForm::~THostForm()
{
    // Placement and data blocks went when the window closed, while the class that stores
    // and frees them still existed; a subclass is gone by now.
    FDataIdx.OnDeletion = nullptr;
}

QWidget* THostForm::WindowFrame() const
{
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    return frame ? static_cast<QWidget*>(frame) : const_cast<THostForm*>(this);
}

void THostForm::LoadPlacement()
{
    WindowFrame()->resize(DefaultWidth, DefaultHeight);
    for (QObject* c : Yeno::OwnedComponents(this))
        if (c->objectName() == QLatin1String("SearchDialog") && dynamic_cast<TSearchDialogRunner*>(c))
            FSearchDialog = c;
    if (FSearchDialog && !FSearchItem) {
        FSearchItem = new QAction(QStringLiteral("Suchen"), this);
        FSearchItem->setObjectName(TADODatenModule::MakeComponentName(FSearchItem->text()));
        connect(FSearchItem, &QAction::triggered, this, &THostForm::runSearch);
        QMenu* menu = PopupMenu();
        const QList<QAction*> existing = menu->actions();
        menu->insertAction(existing.isEmpty() ? nullptr : existing.first(), FSearchItem);
    }
    FRegistryKey = Yeno::Section::Placement(StoredCaption());
    QWidget* frame = WindowFrame();
    // A minimized or maximized frame does not show where the window belongs; the last
    // normal placement is kept for that.
    if (frame != this)
        frame->installEventFilter(this);
    FNormalGeometry = frame->geometry();
    TStdRegistry settings(Yeno::Settings::ProgramSettingsFile());
    if (!settings.OpenKey(FRegistryKey, false))
        return;
    frame->move(Yeno::Settings::Links.Read(settings, frame->x()),
                Yeno::Settings::Oben.Read(settings, frame->y()));
    FPendingState = qBound(0, Yeno::Settings::Status.Read(settings), 2);
    SetAutoscale(Yeno::Settings::Autoskalieren.Read(settings, Autoscale()));
}

void THostForm::AfterFormCreate()
{
    TStdRegistry settings(Yeno::Settings::ProgramSettingsFile());
    if (settings.OpenKey(FRegistryKey, false)) {
        QWidget* frame = WindowFrame();
        QRect rect(frame->pos(), QSize(Yeno::Settings::Breite.Read(settings, frame->width()),
                                       Yeno::Settings::Hoehe.Read(settings, frame->height())));
        // Inside a multi-document frame the position is relative to the frame.
        if (frame->isWindow())
            rect = Yeno::FitOnScreen(rect);
        else
            rect.setSize(rect.size().boundedTo(QSize(10000, 10000)).expandedTo(QSize(50, 50)));
        frame->setGeometry(rect);
        FNormalGeometry = frame->geometry();
        for (QSplitter* splitter : findChildren<QSplitter*>())
            Yeno::SetSplitterPosition(splitter,
                                      Yeno::Settings::Splitposition(splitter->objectName()).Read(settings));
    }
    for (QSplitter* splitter : findChildren<QSplitter*>())
        connect(splitter, &QSplitter::splitterMoved, splitter,
                [splitter] { splitter->setProperty(kMovedByUser, true); });
    Yeno::SendMessage(Yeno::MainWindow(), WM_APPNOTIFY, 2, reinterpret_cast<qintptr>(this));
}

void THostForm::SavePlacement()
{
    TStdRegistry settings(Yeno::Settings::ProgramSettingsFile());
    if (!settings.OpenKey(FRegistryKey, true))
        return;
    QWidget* frame = WindowFrame();
    const Qt::WindowStates state = frame->windowState();
    if (!(state & Qt::WindowMaximized)) {
        // Minimized, the frame is an icon bar: the window comes back where it was before.
        // A window of its own knows its normal geometry; a frame in the area is watched for it.
        const QRect last = frame->isWindow() ? frame->normalGeometry() : FNormalGeometry;
        const QRect normal = (state & Qt::WindowMinimized) && last.isValid() ? last : frame->geometry();
        Yeno::Settings::WriteGeometry(settings, normal);
    }
    // Also a maximized window, so that it reopens maximized.
    Yeno::Settings::Status.Write(settings, state & Qt::WindowMinimized   ? 1
                                           : state & Qt::WindowMaximized ? 2
                                                                         : 0);
    Yeno::Settings::Autoskalieren.Write(settings, Autoscale());
    for (QSplitter* splitter : findChildren<QSplitter*>()) {
        // A splitter on a hidden page holds the squeeze of a layout the user may never have
        // seen, not a place chosen: unless dragged, the stored one stays.
        if (!splitter->isVisible() && !splitter->property(kMovedByUser).toBool())
            continue;
        const int position = Yeno::SplitterPosition(splitter);
        if (position >= 0 && !splitter->objectName().isEmpty())
            Yeno::Settings::Splitposition(splitter->objectName()).Write(settings, position);
    }
    // Open at the end of the program; a window the user closed is no longer.
    Yeno::Settings::Aktiv.Write(settings, Yeno::Terminating());
}

void THostForm::AddData(int key, void* data)
{
    FDataIdx.Add(key, data);
}

void* THostForm::GetData(int key) const
{
    const TVarAVLNode* node = FDataIdx.GetAVLNode(key);
    return node ? node->Data() : nullptr;
}

TSearchFieldData THostForm::SearchData(QTabBar* tabSet, int tabIndex, int textNumber)
{
    return TSearchFieldData{this, tabSet, tabIndex, textNumber};
}

QList<TDockForm*> THostForm::DockForms() const
{
    QList<TDockForm*> out;
    for (TDockForm* form : findChildren<TDockForm*>())
        if (form->HostForm() == this)
            out.append(form);
    return out;
}

void THostForm::RelayCommand(TMessage& message)
{
    for (TDockForm* form : DockForms())
        if (form->DockHost())
            form->DispatchCommand(message);
}

void THostForm::WndProc(TMessage& message)
{
    if (message.Msg == WM_HOSTCOMMAND) {
        message.Result = 0;
        RelayCommand(message);
        return;
    }
    TSearchForm::WndProc(message);
}

bool THostForm::ApplyDisplaySize(const TBilderModule&, double magnification)
{
    QWidget* frame = WindowFrame();
    const Qt::WindowStates state = frame->windowState();
    frame->setWindowState(Qt::WindowNoState);
    frame->resize(static_cast<int>(std::ceil(DefaultWidth * magnification - 1e-9)),
                  static_cast<int>(std::ceil(DefaultHeight * magnification - 1e-9)));
    frame->setWindowState(state);
    return false;
}

void THostForm::closeEvent(QCloseEvent* event)
{
    // The docked windows go with the host whatever they answer to their own close, so what
    // they hold unsaved is saved first.
    for (TDockForm* form : DockForms())
        if (!form->SaveBeforeClose()) {
            event->ignore();
            return;
        }
    TSearchForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    // A settings file that cannot be written is reported; the window closes all the same.
    Yeno::RunUserAction([this] { SavePlacement(); });
    for (TDockForm* form : DockForms())
        form->CloseForGood();
    Yeno::SendMessage(Yeno::MainWindow(), WM_APPNOTIFY, 1, reinterpret_cast<qintptr>(this));
    // The subclass frees its blocks now: by the time the window is destroyed it is gone.
    FDataIdx.Clear();
}

bool THostForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const auto* frame = static_cast<QWidget*>(watched);
        if (!(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            FNormalGeometry = frame->geometry();
    }
    return TSearchForm::eventFilter(watched, event);
}

void THostForm::showEvent(QShowEvent* event)
{
    TSearchForm::showEvent(event);
    if (FPendingState >= 0) {
        const int state = FPendingState;
        FPendingState = -1;
        QWidget* frame = WindowFrame();
        if (state == 1)
            frame->showMinimized();
        else if (state == 2)
            frame->showMaximized();
    }
    if (!WindowFrame()->isMinimized())
        showDockForms(true);
}

void THostForm::hideEvent(QHideEvent* event)
{
    TSearchForm::hideEvent(event);
    showDockForms(false);
}

void THostForm::changeEvent(QEvent* event)
{
    TSearchForm::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        showDockForms(!WindowFrame()->isMinimized());
}

void THostForm::resizeEvent(QResizeEvent* event)
{
    TSearchForm::resizeEvent(event);
    for (THostPageControl* pages : findChildren<THostPageControl*>())
        if (pages->HostForm() == this)
            pages->HostResized();
}

void THostForm::showDockForms(bool visible)
{
    // Docked pages follow their host anyway; floating ones are windows of their own.
    for (TDockForm* form : DockForms())
        if (form->Floating() && form->isWindow())
            form->setVisible(visible);
}

void THostForm::runSearch()
{
    auto* dialog = dynamic_cast<TSearchDialogRunner*>(FSearchDialog.data());
    if (!dialog)
        return;
    SetState(TSearchFormState::sfSearch);
    dialog->Execute();
    SetState(TSearchFormState::sfBrowse);
}
