/*
 * Gives a window its creation sequence, message handling, modal loop, locks and proportional
 * scaling of its controls. Form commands go from WndProc to DispatchCommand, where a locked key
 * stops them, and WM_ASSISTANCE goes to handleAssistance. SetAutoAlign records the design geometry
 * of a container's controls; RealignContainerControls computes their places from that record and
 * not from the last result, so rounding errors do not pile up. Moving or resizing a visible window
 * also restarts a timer that requests assistance.
 */
#include "shell/yenoform.h"

#include "data/adodatenmodule.h"
#include "platform/application.h"
#include "platform/components.h"
#include "platformwidgets/dialogplacement.h"
#include "platformwidgets/radiogroup.h"
#include "shell/actor.h"
#include "shell/bildermodule.h"
#include "shell/formmessages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <cmath>

std::function<void(TYenoForm&)> TYenoForm::ModalInterceptor;

namespace {

QPointer<TYenoForm> gLastActivated;

// Rounds halves to the even number under the default rounding mode: 12.5 gives 12, 13.5 gives 14.
int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

int ceilInt(double value)
{
    // Guards against 9.0000001 from float arithmetic becoming 10.
    return static_cast<int>(std::ceil(value - 1e-9));
}

// Compares the exact class name, so a subclass with its own Q_OBJECT is a panel only if it has the
// property yenoPanel or is a TRadioGroup.
bool isPanel(const QWidget* w)
{
    const char* cls = w->metaObject()->className();
    return qstrcmp(cls, "QWidget") == 0 || qstrcmp(cls, "QFrame") == 0 || w->property("yenoPanel").toBool() ||
           qobject_cast<const TRadioGroup*>(w);
}

bool isPicture(const QWidget* w)
{
    if (w->property("yenoPicture").toBool())
        return true;
    const auto* label = qobject_cast<const QLabel*>(w);
    return label && !label->pixmap().isNull();
}

bool sizesItself(const QWidget* w)
{
    if (w->property("autoSize").isValid())
        return w->property("autoSize").toBool();
    const auto* label = qobject_cast<const QLabel*>(w);
    return label && !isPicture(w) && !label->wordWrap();
}

bool isDataGrid(const QWidget* w)
{
    return w->property("yenoDataGrid").toBool();
}

QString alignError(const QString& name)
{
    return QStringLiteral("TYenoForm.SetAutoAlign: Steuerelement <") + name +
           QStringLiteral("> bereits vorhanden");
}

// Every component of the owner and, depth-first, of the owners among them.
void forEachOwned(const QObject* owner, const std::function<void(QObject*)>& visit)
{
    for (QObject* c : Yeno::OwnedComponents(owner)) {
        visit(c);
        if (Yeno::IsOwner(c))
            forEachOwned(c, visit);
    }
}

} // namespace

// Position, size and font size as recorded at registration, the unscaled base of later
// calculations. Control turns null when the widget is destroyed, and the entry is then skipped.
struct TYenoForm::TChildEntry {
    int Left, Top, Height, Width;
    double FontSize;
    QPointer<QWidget> Control;
};

struct TYenoForm::TContainerEntry {
    int DesignHeight, DesignWidth;
    QPointer<QWidget> Container;
    TVarAVLTree Children;
    QList<TChildEntry*> ChildOrder;

    TContainerEntry()
    {
        Children.OnDeletion = [](void* d) { delete static_cast<TChildEntry*>(d); };
    }
    ~TContainerEntry() { Children.Clear(); }
};

TYenoForm::TYenoForm(QWidget* owner) : QWidget(owner)
{
    Yeno::MarkAsOwner(this);
    // A window without owner belongs to the application.
    if (!owner)
        Yeno::RegisterApplicationComponent(this);
    // Further moves and resizes restart the timer, so a continuous drag posts one WM_ASSISTANCE,
    // 400 ms after its last event.
    FMoveSizeTimer.setSingleShot(true);
    FMoveSizeTimer.setInterval(400);
    connect(&FMoveSizeTimer, &QTimer::timeout, this,
            [this] { Yeno::PostMessage(this, WM_ASSISTANCE, 1, 0); });
}

TYenoForm::~TYenoForm()
{
    if (FContainerIdx)
        FContainerIdx->Clear();
    if (gLastActivated == this)
        gLastActivated = nullptr;
}

void TYenoForm::Initialize()
{
    if (FInitialized)
        return;
    // Set before the hooks run, so a hook that calls Initialize again returns at once.
    FInitialized = true;
    FCaption = windowTitle();
    BeforeFormCreate();
    FormCreate();
    ApplyDisplaySettings();
    AfterFormCreate();
}

// Visits the application's components and, depth-first, what they own, and sends to those that are
// a TYenoForm. The answers are combined with AND, so a single 0, for instance from a form that has
// the command's key locked, makes the result 0. With no receiver it is 1.
qintptr TYenoForm::BroadcastMessage(quint32 msg, quintptr wParam, qintptr lParam, bool includeSelf)
{
    qintptr result = 1;
    auto deliver = [&](QObject* c) {
        auto* form = qobject_cast<TYenoForm*>(c);
        if (form && (form != this || includeSelf))
            result &= Yeno::SendMessage(form, msg, wParam, lParam);
    };
    for (QObject* c : Yeno::ApplicationComponents()) {
        deliver(c);
        if (Yeno::IsOwner(c))
            forEachOwned(c, deliver);
    }
    return result & 1;
}

// The new form gets onBeforeShow first, then its WM_FORMCOMMAND, and only then appears, so it can
// be filled before it is seen. The unique_ptr deletes it after the dialog ends; a factory that
// returns null gives the result 0.
int TYenoForm::CreateModalForm(const TFormFactory& instanceClass, quintptr param, qintptr id,
                               const std::function<void(TYenoForm*)>& onBeforeShow)
{
    std::unique_ptr<TYenoForm> form(instanceClass(this));
    if (!form)
        return 0;
    if (onBeforeShow)
        onBeforeShow(form.get());
    Yeno::SendMessage(form.get(), WM_FORMCOMMAND, param, id);
    return form->ShowModal();
}

int TYenoForm::ShowModal()
{
    FModalResult = 0;
    setWindowFlag(Qt::Window, true);
    setWindowModality(Qt::ApplicationModal);
    // A dialog of a window that stays on top must not open behind it.
    if (parentWidget())
        Yeno::PlaceAbove(this, parentWidget());
    // A set interceptor stands in for the event loop and runs while the form is visible.
    // FInModalLoop stays false here, so SetModalResult does not hide the form; the hide below
    // does.
    if (ModalInterceptor) {
        show();
        ModalInterceptor(*this);
        hide();
        return FModalResult;
    }
    show();
    {
        QEventLoop loop;
        const QScopedValueRollback<bool> inModalLoop(FInModalLoop, true);
        QMetaObject::Connection quit = connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        while (FModalResult == 0 && isVisible())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        disconnect(quit);
    }
    hide();
    return FModalResult;
}

void TYenoForm::SetModalResult(int result)
{
    FModalResult = result;
    if (result != 0 && FInModalLoop)
        hide();
}

void TYenoForm::AddSearchItem(const QString& text, QWidget* control, int tag, int tabIndex, QTabBar* tabSet)
{
    FSearchItems.append(TSearchItem{text, control, TSearchFieldData{this, tabSet, tabIndex, tag}});
}

void TYenoForm::AddToRegion(QList<TSearchItem>& regionFields, const TYenoForm* form)
{
    if (form)
        regionFields.append(form->FSearchItems);
}

// Locks are kept under the object name, so they cover every component of that name, and renaming a
// locked component loses its lock. The tree exists only while something is locked.
void TYenoForm::Lock(const QObject* component)
{
    if (!component)
        return;
    if (!FLockedIdx)
        FLockedIdx = std::make_unique<TVarAVLTree>();
    FLockedIdx->Add(component->objectName(), nullptr);
}

void TYenoForm::Unlock(const QObject* component)
{
    if (!component || !FLockedIdx)
        return;
    FLockedIdx->Delete(component->objectName());
    if (FLockedIdx->Count() == 0)
        FLockedIdx.reset();
}

bool TYenoForm::Locked(const QObject* component) const
{
    return component && FLockedIdx && FLockedIdx->GetAVLNode(component->objectName());
}

// The key is cut to its low 32 bits; UnlockKey and KeyLocked must use the same cast or they would
// miss the lock.
void TYenoForm::LockKey(quintptr msgKey)
{
    if (!FLockedKeyIdx)
        FLockedKeyIdx = std::make_unique<TVarAVLTree>();
    FLockedKeyIdx->Add(static_cast<qint32>(msgKey), nullptr);
}

void TYenoForm::UnlockKey(quintptr msgKey)
{
    if (!FLockedKeyIdx)
        return;
    FLockedKeyIdx->Delete(static_cast<qint32>(msgKey));
    if (FLockedKeyIdx->Count() == 0)
        FLockedKeyIdx.reset();
}

bool TYenoForm::KeyLocked(quintptr msgKey) const
{
    return FLockedKeyIdx && FLockedKeyIdx->GetAVLNode(static_cast<qint32>(msgKey));
}

TYenoForm::TContainerEntry* TYenoForm::findContainer(const QString& name) const
{
    if (!FContainerIdx)
        return nullptr;
    const TVarAVLNode* node = FContainerIdx->GetAVLNode(name);
    return node ? static_cast<TContainerEntry*>(node->Data()) : nullptr;
}

// Registers a container with its design size and the present geometry of its controls, so call it
// while they stand at their design positions. Register an outer container before one nested in it:
// realigning follows this order, and the outer pass sets the size by which the inner one is
// scaled. A container name that is already registered throws EFormError unless clear empties the
// index first.
void TYenoForm::SetAutoAlign(int width, int height, QWidget* container, bool recurs, bool clear)
{
    if (!container)
        return;
    if (FContainerIdx) {
        if (clear) {
            // The index deletes its entries through OnDeletion; the order list holds bare pointers
            // to them and must be emptied along with it.
            FContainerIdx->Clear();
            FContainerOrder.clear();
        }
        if (findContainer(container->objectName()))
            throw EFormError(alignError(container->objectName()));
    } else {
        FContainerIdx = std::make_unique<TVarAVLTree>();
        FContainerIdx->OnDeletion = [](void* d) { delete static_cast<TContainerEntry*>(d); };
        FAutoscaleItem = new QAction(QStringLiteral("Automatisch skalieren"), this);
        FAutoscaleItem->setObjectName(TADODatenModule::MakeComponentName(FAutoscaleItem->text()));
        FAutoscaleItem->setCheckable(true);
        FAutoscaleItem->setChecked(FAutoscale);
        connect(FAutoscaleItem, &QAction::triggered, this, [this] { SetAutoscale(!FAutoscale); });
        QMenu* menu = PopupMenu();
        const QList<QAction*> existing = menu->actions();
        menu->insertAction(existing.isEmpty() ? nullptr : existing.first(), FAutoscaleItem);
    }
    auto* entry = new TContainerEntry;
    entry->DesignHeight = height;
    entry->DesignWidth = width;
    entry->Container = container;
    FContainerIdx->Add(container->objectName(), entry);
    FContainerOrder.append(entry);
    registerChildren(*entry, recurs);
}

void TYenoForm::registerChildren(TContainerEntry& entry, bool recurs)
{
    QWidget* container = entry.Container;
    forEachOwned(this, [&](QObject* c) {
        auto* w = qobject_cast<QWidget*>(c);
        if (!w || w->objectName().isEmpty() || w == container)
            return;
        const bool inside = recurs ? container->isAncestorOf(w) : w->parentWidget() == container;
        if (!inside)
            return;
        if (entry.Children.GetAVLNode(w->objectName()))
            throw EFormError(alignError(w->objectName()));
        const QFont f = w->font();
        // A font set in pixels has no point size; its pixels are converted at 96 dpi, so 16 px
        // counts as 12 pt.
        auto* child = new TChildEntry{w->x(),
                                      w->y(),
                                      w->height(),
                                      w->width(),
                                      f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75,
                                      w};
        entry.Children.Add(w->objectName(), child);
        entry.ChildOrder.append(child);
    });
}

void TYenoForm::RealignContainerControls()
{
    if (!FContainerIdx)
        return;
    // Only the form's own switch is restored: updatesEnabled() is also false while a parent
    // holds its updates, and storing that would freeze the form for good.
    const bool updates = !testAttribute(Qt::WA_ForceUpdatesDisabled);
    setUpdatesEnabled(false);
    for (TContainerEntry* entry : std::as_const(FContainerOrder)) {
        QWidget* container = entry->Container;
        if (!container || !container->isVisible() || entry->DesignWidth <= 0 || entry->DesignHeight <= 0)
            continue;
        const double dpiX = container->logicalDpiX() > 0 ? container->logicalDpiX() : 96.0;
        const double dpiY = container->logicalDpiY() > 0 ? container->logicalDpiY() : 96.0;
        // The size ratio is raised to at least FMinScale and then related to 96 dpi. With
        // FMinScale 1, a container designed 800 wide and now 1000 wide gives 1.25 at 96 dpi, but
        // 1.0 at 120 dpi.
        FXScale = qMax(double(container->width()) / entry->DesignWidth, FMinScale) * 96.0 / dpiX;
        FYScale = qMax(double(container->height()) / entry->DesignHeight, FMinScale) * 96.0 / dpiY;
        for (TChildEntry* child : std::as_const(entry->ChildOrder)) {
            QWidget* w = child->Control;
            if (!w)
                continue;
            double fx = FXScale;
            double fy = FYScale;
            const bool picture = isPicture(w);
            // Without autoscaling, controls other than panels take their height from FMinScale and
            // still widen with the container, while pictures take their width from FMinScale too.
            // With it, a picture uses the smaller factor both ways and so keeps its proportions.
            if (!FAutoscale) {
                if (!isPanel(w))
                    fy = FMinScale;
                if (picture)
                    fx = FMinScale;
            } else if (picture) {
                fx = fy = qMin(fx, fy);
            }
            // Positions follow the container's factors even where the size does not. At 1.25 a
            // left of 10 becomes 12.5 and rounds to 12, while a width of 101 becomes 126.25 and is
            // raised to 127.
            const int left = roundHalfEven(child->Left * FXScale);
            const int top = roundHalfEven(child->Top * FYScale);
            if (sizesItself(w)) {
                w->move(left, top);
                w->adjustSize();
            } else {
                w->setGeometry(left, top, ceilInt(child->Width * fx), ceilInt(child->Height * fy));
            }
            if (!isDataGrid(w) && child->FontSize > 0) {
                QFont f = w->font();
                // The smaller factor sets the font, so the text follows the tighter direction; the
                // lower limit of 1 is there because QFont does not accept a point size of 0.
                f.setPointSize(qMax(1, roundHalfEven(child->FontSize * qMin(fx, fy))));
                w->setFont(f);
            }
        }
    }
    setUpdatesEnabled(updates);
}

// Labels that size themselves get a new natural size when their text changes; it is stored in
// their entries as the new base.
void TYenoForm::ResizeContainerControls()
{
    for (TContainerEntry* entry : std::as_const(FContainerOrder))
        for (TChildEntry* child : std::as_const(entry->ChildOrder))
            if (child->Control && qobject_cast<QLabel*>(child->Control.data()) &&
                sizesItself(child->Control)) {
                child->Control->adjustSize();
                child->Height = child->Control->height();
                child->Width = child->Control->width();
            }
}

// Takes the rectangle in design coordinates, not in scaled pixels, since it replaces the recorded
// values and is scaled afterwards. A control in no registered container is ignored.
void TYenoForm::SetContainerControl(int left, int top, int width, int height, QWidget* control)
{
    if (!FContainerIdx || !control)
        return;
    // Containers in index order: each before its left and right sub-trees.
    TChildEntry* found = nullptr;
    std::function<void(const TVarAVLNode*)> search = [&](const TVarAVLNode* node) {
        if (!node || found)
            return;
        auto* entry = static_cast<TContainerEntry*>(node->Data());
        if (const TVarAVLNode* c = entry->Children.GetAVLNode(control->objectName()))
            if (static_cast<TChildEntry*>(c->Data())->Control == control)
                found = static_cast<TChildEntry*>(c->Data());
        search(node->LeftNode());
        search(node->RightNode());
    };
    search(FContainerIdx->Root());
    if (!found)
        return;
    found->Left = left;
    found->Top = top;
    found->Width = width;
    found->Height = height;
    RealignContainerControls();
}

// setChecked does not emit triggered, so this does not call itself through the menu item.
void TYenoForm::SetAutoscale(bool value)
{
    FAutoscale = value;
    if (FAutoscaleItem)
        FAutoscaleItem->setChecked(value);
    RealignContainerControls();
}

QMenu* TYenoForm::PopupMenu()
{
    if (!FPopupMenu) {
        FPopupMenu = new QMenu(this);
        FPopupMenu->setObjectName(QStringLiteral("popmnuForm"));
    }
    return FPopupMenu;
}

void TYenoForm::ApplyDisplaySettings()
{
    if (TBilderModule* images = TBilderModule::Instance())
        images->SetComponents(this, 8);
}

TYenoForm* TYenoForm::LastActivated()
{
    return gLastActivated;
}

void TYenoForm::SetLastActivated(TYenoForm* form)
{
    gLastActivated = form;
}

void TYenoForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_FORMCOMMAND:
        // A command counts as accepted unless a locked key or a handler changes the result, which
        // BroadcastMessage then passes on.
        message.Result = 1;
        DispatchCommand(message);
        break;
    case WM_ASSISTANCE:
        handleAssistance(message);
        break;
    default:
        break;
    }
}

void TYenoForm::DispatchCommand(TMessage& message)
{
    if (KeyLocked(KeyOf(message.WParam))) {
        message.Result = 0;
        return;
    }
    switch (CommandOf(message.WParam)) {
    case fcNotify:
        if (message.LParam == nfDisplay)
            ApplyDisplaySettings();
        DoNotify(message);
        break;
    case fcShowRecord:
        ShowRecord(message);
        break;
    case fcNewRecord:
        NewRecord(message);
        break;
    case fcDeleted:
        RecordDeleted(message);
        break;
    case fcInserted:
        RecordInserted(message);
        break;
    case fcChanged:
        RecordChanged(message);
        break;
    default:
        break;
    }
}

// Acts only when the low byte of WParam is 1. A positive id that the actor does not already hold
// for this form goes to ShowAssistance, which reports success by a Result above 0; otherwise
// OnHide is emitted for that attempt.
void TYenoForm::handleAssistance(TMessage& message)
{
    message.Result = 0;
    TActor* actor = TActor::Instance();
    if (!actor || actor->Processing())
        return;
    // Turns away requests that arrive while ShowAssistance or the signal receivers are still
    // running.
    actor->SetProcessing(true);
    if ((message.WParam & 0xFF) == 1) {
        const int id = GetAssistanceID(message);
        bool shown = false;
        if (id > 0 && !(actor->LinkedForm() == this && actor->AssistanceID() == id)) {
            message.LParam = id;
            message.Result = 0;
            ShowAssistance(message);
            shown = message.Result > 0;
            if (!shown)
                Q_EMIT actor->OnHide(this);
        }
        // Linking comes before OnShow, so receivers of that signal run with the link made. It also
        // happens when nothing was shown.
        actor->Link(this, id);
        if (shown)
            Q_EMIT actor->OnShow(this);
    }
    actor->SetProcessing(false);
}

void TYenoForm::ApplyLocalizedTexts(const QString& caption, const QString& hint)
{
    setWindowTitle(caption);
    FCaption = caption;
    Yeno::SetHint(this, hint);
}

// Labels are measured first, because the new texts change their size; the nfTexts handlers then
// run with that done. An owned component named SearchDialog is told last, if it is a TLocalizable.
void TYenoForm::AfterLocalization()
{
    ResizeContainerControls();
    Yeno::SendMessage(this, WM_FORMCOMMAND, FormCommand(0, fcNotify), nfTexts);
    for (QObject* c : Yeno::OwnedComponents(this))
        if (c->objectName() == QLatin1String("SearchDialog"))
            if (auto* dialog = dynamic_cast<TLocalizable*>(c))
                dialog->AfterLocalization();
}

void TYenoForm::AfterDisplaySize(const TBilderModule&, double magnification)
{
    SetMinScale(magnification);
    RealignContainerControls();
}

bool TYenoForm::event(QEvent* event)
{
    if (Yeno::DispatchMessageEvent(this, event))
        return true;
    return QWidget::event(event);
}

void TYenoForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Needed because realigning passes over containers that are not visible, so resizes before the
    // first show had no effect on them.
    RealignContainerControls();
}

void TYenoForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RealignContainerControls();
    if (isWindow() && isVisible())
        requestAssistanceLater();
}

void TYenoForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isWindow() && isVisible())
        requestAssistanceLater();
}

void TYenoForm::requestAssistanceLater()
{
    FMoveSizeTimer.start();
}

void TYenoForm::contextMenuEvent(QContextMenuEvent* event)
{
    // FPopupMenu is read directly, since PopupMenu would create an empty menu; without entries the
    // event goes to the base class.
    if (FPopupMenu && !FPopupMenu->actions().isEmpty()) {
        FPopupMenu->exec(event->globalPos());
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

void TYenoForm::closeEvent(QCloseEvent* event)
{
    // A result that is already set stays, so closing the dialog after its answer does not turn it
    // into Cancel.
    if (FInModalLoop && FModalResult == 0)
        FModalResult = 2; // the close box answers as Cancel
    QWidget::closeEvent(event);
}
