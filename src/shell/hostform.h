#pragma once

#include "shell/searchform.h"

#include <QPointer>
#include <QRect>

class QSplitter;
class TDockForm;

// A large window of the main frame that hosts dock forms as pages. It stores its
// placement, splitter positions and open state, and relays commands to its pages.
class THostForm : public TSearchForm {
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 637;
    static constexpr int DefaultHeight = 409;

    explicit THostForm(QWidget* owner = nullptr);
    ~THostForm() override;

    const QString& RegistryKey() const { return FRegistryKey; }
    virtual void LoadPlacement();
    virtual void SavePlacement();
    // Frees a data block of the data index.
    virtual void FreeData(void* /*data*/) {}
    void AddData(int key, void* data);
    void* GetData(int key) const;
    virtual void RelayCommand(TMessage& message);
    TSearchFieldData SearchData(QTabBar* tabSet, int tabIndex, int textNumber);

    // The dock forms that belong to this host (docked or floating).
    QList<TDockForm*> DockForms() const;
    // The window frame: the multi-document sub-window around the form, or the form.
    QWidget* WindowFrame() const;
    QAction* SearchItem() const { return FSearchItem; }

    void WndProc(TMessage& message) override;

protected:
    void BeforeFormCreate() override { LoadPlacement(); }
    void AfterFormCreate() override;
    bool ApplyDisplaySize(const TBilderModule& images, double magnification) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showDockForms(bool visible);
    void runSearch();

    QString FRegistryKey;
    TVarAVLTree FDataIdx;
    QPointer<QObject> FSearchDialog;
    QAction* FSearchItem = nullptr;
    int FPendingState = -1;
    QRect FNormalGeometry;
};
