#pragma once

#include "platform/datasource.h"
#include "platform/localizable.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>

class QToolButton;

enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel };

// The record bar of a data set: first, prior, next, last, insert, delete, edit, post and
// cancel, enabled by the data set's state. Its localized hint gives the button hints,
// one line per button in this order.
class TDBNavigator : public QWidget, public TLocalizable {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget* parent = nullptr);

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return FSource; }

    void SetVisibleButtons(const QList<TNavigateBtn>& buttons);
    QList<TNavigateBtn> VisibleButtons() const;
    QToolButton* Button(TNavigateBtn button) const;
    // Hints "short|long", one per button from nbFirst on.
    void SetHints(const QStringList& hints);
    QStringList Hints() const { return FHints; }

    // Asks before deleting; windows that ask themselves turn it off.
    bool ConfirmDelete = true;
    // The question; the program routes it to its message box. Without it a Qt box asks.
    static std::function<bool(const QString& question)> ConfirmDeleteQuestion;

    // Runs before the action; throwing (Yeno::Abort()) cancels it.
    std::function<void(TNavigateBtn button)> BeforeAction;
    // Runs after the action.
    std::function<void(TNavigateBtn button)> OnClick;
    // Presses a button as the user would: errors go to the error box.
    void BtnClick(TNavigateBtn button);

    // Display size: the size of one button and the glyph set (0 small, 1 medium, 2 large).
    void SetButtonSize(const QSize& size);
    QSize ButtonSize() const { return FButtonSize; }
    void SetDimension(int dimension);
    int Dimension() const { return FDimension; }

    void ApplyLocalizedTexts(const QString& caption, const QString& hint) override;

    // Enables the buttons for the data set's state (also called on every change).
    void UpdateButtons();

private:
    void loadGlyphs();
    void relayout();

    QPointer<TDataSource> FSource;
    QList<QToolButton*> FButtons;
    QStringList FHints;
    QSize FButtonSize{23, 22};
    int FDimension = 0;
};
