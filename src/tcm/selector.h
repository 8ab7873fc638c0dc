#pragma once

#include "platform/localizable.h"

#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <functional>

class QTreeWidgetItem;

enum class TSelectionBtn { nbInclude, nbIncludeAll, nbExclude, nbExcludeAll };
enum class TSelectionEvts { nInclude, nIncludeAll, nExclude, nExcludeAll };

// A set of TSelectionBtn, bit i = button i.
using TSelectionBtns = unsigned;
constexpr TSelectionBtns SelectionBtn(TSelectionBtn button)
{
    return 1u << unsigned(button);
}
constexpr TSelectionBtns AllSelectionBtns = 0xF;

class TSelector;

// A selector button: draws the selector's focus mark while the selector has the focus.
class TSelectionButton : public QToolButton {
    Q_OBJECT
public:
    TSelectionButton(TSelector* selector, TSelectionBtn kind);
    TSelectionBtn Kind() const { return FKind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TSelector* FSelector;
    TSelectionBtn FKind;
};

// A column of four buttons (include, include all, exclude, exclude all) that moves
// entries between two lists. The selector keeps one focused button that Space
// presses and Up/Down move, so it works without a mouse.
class TSelector : public QWidget, public TLocalizable {
    Q_OBJECT
public:
    explicit TSelector(QWidget* parent = nullptr);

    TSelectionBtns VisibleButtons() const { return FVisible; }
    void SetVisibleButtons(TSelectionBtns buttons);
    bool FlatButtons() const { return FFlat; }
    void SetFlatButtons(bool flat);
    // Line i is the hint of button i.
    const QStringList& Hints() const { return FHints; }
    void SetHints(const QStringList& hints);

    TSelectionButton* Button(TSelectionBtn button) const { return FButtons[size_t(button)]; }
    TSelectionBtn FocusedButton() const { return FFocused; }

    using EOnSelClick = std::function<void(TSelector& sender, TSelectionBtn button)>;
    EOnSelClick OnSelClick;

    // Performs the button's action, then reports the click.
    virtual void BtnClick(TSelectionBtn button);
    // Recomputes which buttons are enabled.
    virtual void SetButtons();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The first line of the hint is the selector's own; further lines are the buttons'.
    void ApplyLocalizedTexts(const QString& caption, const QString& hint) override;

protected:
    virtual void DoAction(TSelectionBtn) {}
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutButtons();
    void buttonClicked(TSelectionBtn button);

    std::array<TSelectionButton*, 4> FButtons{};
    TSelectionBtns FVisible = AllSelectionBtns;
    bool FFlat = false;
    QStringList FHints;
    TSelectionBtn FFocused = TSelectionBtn::nbInclude;
};

// A selector between two trees: the source shows what can be chosen, the destination
// what is chosen. It hooks into both trees (click, drag and drop between them) and
// leaves the trees' own handling in place for everything else.
class TTreeViewSelector : public TSelector {
    Q_OBJECT
public:
    explicit TTreeViewSelector(QWidget* parent = nullptr);
    ~TTreeViewSelector() override;

    QTreeWidget* SourceTreeView() const { return FSource; }
    void SetSourceTreeView(QTreeWidget* tree);
    QTreeWidget* DestinationTreeView() const { return FDestination; }
    void SetDestinationTreeView(QTreeWidget* tree);
    // Above 0, the side cannot receive entries (include or exclude is refused).
    int MaxSourceEntries() const { return FMaxSource; }
    void SetMaxSourceEntries(int value);
    int MaxDestinationEntries() const { return FMaxDestination; }
    void SetMaxDestinationEntries(int value);

    using EOnMove =
        std::function<void(TTreeViewSelector& sender, QTreeWidgetItem* item, TSelectionEvts event)>;
    EOnMove OnMove;

    void SetButtons() override;

    // Drag and drop between the two trees, as the mouse drives it.
    bool AcceptsDrop(const QTreeWidget* target, const QObject* dragSource) const;
    bool DropOn(const QTreeWidget* target, const QObject* dragSource);

protected:
    void DoAction(TSelectionBtn button) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind(QPointer<QTreeWidget>& slot, QTreeWidget* tree);
    void unbind(QTreeWidget* tree);
    QTreeWidget* treeOfViewport(QObject* watched) const;
    void move(QTreeWidgetItem* item, TSelectionEvts event);
    void moveAll(QTreeWidget* tree, TSelectionEvts event);

    QPointer<QTreeWidget> FSource;
    QPointer<QTreeWidget> FDestination;
    int FMaxSource = 0;
    int FMaxDestination = 0;
    QPoint FPressPos;
    QPointer<QTreeWidget> FPressTree;
};
