#pragma once

#include "foundation/varavltree.h"
#include "foundation/yenoerror.h"
#include "platform/localizable.h"
#include "platform/messages.h"
#include "shell/displayadaptable.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTabBar;
class TYenoForm;

// A window that cannot be built as designed (a control registered twice for scaling).
class EFormError : public EYenoError {
public:
    using EYenoError::EYenoError;
};

// Where a search field sits, so that the search dialog can bring it into view.
struct TSearchFieldData {
    TYenoForm* Form = nullptr;
    QTabBar* TabSet = nullptr;
    int TabIndex = -1;
    int TextNumber = 0; // localization renames the field to this numbered text
};

struct TSearchItem {
    QString Text;
    QPointer<QWidget> Control;
    TSearchFieldData Data;
};

// The base of every window of the program but the main window: the message
// protocol, scaling of registered controls with the window size, locks, search
// items and the link to the assistant.
//
// Creation runs in steps, as a designed window is created: the constructor builds
// the controls, Initialize() then stores the caption, loads the placement, runs
// FormCreate() (the window's own creation handler) and the steps after it. Create
// windows with CreateForm<T>(...), which does both.
class TYenoForm : public QWidget, public TMessageReceiver, public TLocalizable, public TDisplayAdaptable {
    Q_OBJECT
public:
    explicit TYenoForm(QWidget* owner = nullptr);
    ~TYenoForm() override;

    void Initialize();

    // Sends the message to every form of the application (depth-first over owners);
    // the result is 1 AND all results.
    qintptr BroadcastMessage(quint32 msg, quintptr wParam, qintptr lParam, bool includeSelf);

    using TFormFactory = std::function<TYenoForm*(TYenoForm* owner)>;
    // Creates a window owned by this form, lets onBeforeShow prepare it, sends it
    // WM_FORMCOMMAND (param, id), shows it modally and frees it. Returns its result.
    int CreateModalForm(const TFormFactory& instanceClass, quintptr param, qintptr id,
                        const std::function<void(TYenoForm*)>& onBeforeShow = {});
    // Shows the window modally until it closes; returns ModalResult().
    int ShowModal();
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int result);
    // A seam for tests: receives a window about to be shown modally instead of the loop.
    static std::function<void(TYenoForm&)> ModalInterceptor;

    void AddSearchItem(const QString& text, QWidget* control, int tag, int tabIndex, QTabBar* tabSet);
    static void AddToRegion(QList<TSearchItem>& regionFields, const TYenoForm* form);
    const QList<TSearchItem>& SearchItems() const { return FSearchItems; }

    void Lock(const QObject* component);
    void Unlock(const QObject* component);
    bool Locked(const QObject* component) const;
    void LockKey(quintptr msgKey);
    void UnlockKey(quintptr msgKey);
    bool KeyLocked(quintptr msgKey) const;

    void SetAutoAlign(int width, int height, QWidget* container, bool recurs, bool clear);
    void SetContainerControl(int left, int top, int width, int height, QWidget* control);
    void RealignContainerControls();
    void ResizeContainerControls();

    bool Autoscale() const { return FAutoscale; }
    void SetAutoscale(bool value);
    double MinScale() const { return FMinScale; }
    void SetMinScale(double value) { FMinScale = value; }
    double XScale() const { return FXScale; }
    double YScale() const { return FYScale; }
    QAction* AutoscaleItem() const { return FAutoscaleItem; }

    QString StoredCaption() const { return FCaption; }
    void SetStoredCaption(const QString& caption) { FCaption = caption; }

    // The form's context menu, created on first use.
    QMenu* PopupMenu();

    // Re-equips the window for the current display size.
    void ApplyDisplaySettings();
    virtual void RefreshData() {}

    void WndProc(TMessage& message) override;
    // The handler of WM_FORMCOMMAND; hosts and docked forms relay through it.
    virtual void DispatchCommand(TMessage& message);

    // The form activated last (by the mouse), for the assistant.
    static TYenoForm* LastActivated();
    static void SetLastActivated(TYenoForm* form);

protected:
    // The window's own creation handler.
    virtual void FormCreate() {}
    // Steps around it, for the framework's subclasses.
    virtual void BeforeFormCreate() {}
    virtual void AfterFormCreate() {}

    virtual void DoNotify(TMessage&) {}
    virtual void RecordDeleted(TMessage&) {}
    virtual void RecordInserted(TMessage&) {}
    virtual void RecordChanged(TMessage&) {}
    virtual void ShowAssistance(TMessage&) {}
    virtual void ShowRecord(TMessage&) {}
    virtual void NewRecord(TMessage&) {}
    virtual int GetAssistanceID(TMessage&) { return 0; }

    void ApplyLocalizedTexts(const QString& caption, const QString& hint) override;
    void AfterLocalization() override;
    bool ApplyDisplaySize(const TBilderModule&, double) override { return false; }
    void AfterDisplaySize(const TBilderModule& images, double magnification) override;

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // Asks for a hint once the user has finished moving or sizing the window.
    void requestAssistanceLater();

private:
    struct TChildEntry;
    struct TContainerEntry;
    void handleAssistance(TMessage& message);
    void registerChildren(TContainerEntry& entry, bool recurs);
    TContainerEntry* findContainer(const QString& name) const;

    bool FAutoscale = false;
    QAction* FAutoscaleItem = nullptr;
    double FMinScale = 1.0;
    double FXScale = 1.0;
    double FYScale = 1.0;
    QString FCaption;
    std::unique_ptr<TVarAVLTree> FContainerIdx;
    QList<TContainerEntry*> FContainerOrder; // creation order, for realigning
    std::unique_ptr<TVarAVLTree> FLockedIdx;
    std::unique_ptr<TVarAVLTree> FLockedKeyIdx;
    QList<TSearchItem> FSearchItems;
    QMenu* FPopupMenu = nullptr;
    QTimer FMoveSizeTimer;
    int FModalResult = 0;
    bool FInModalLoop = false;
    bool FInitialized = false;
};

// Constructs a window and runs its creation steps.
// A window whose creation fails is freed, and the failure goes on to the caller.
template <typename T, typename... Args> T* CreateForm(Args&&... args)
{
    std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
    form->Initialize();
    return form.release();
}
