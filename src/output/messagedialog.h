#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;

// The program's message box. Every question and error report goes through it.

enum class TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// One bit per button, in the order the box shows them.
enum class TMsgDlgBtn {
    mbYes = 0,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons Btn(TMsgDlgBtn b)
{
    return 1u << static_cast<unsigned>(b);
}
constexpr TMsgDlgButtons mbOKCancel = Btn(TMsgDlgBtn::mbOK) | Btn(TMsgDlgBtn::mbCancel);
constexpr TMsgDlgButtons mbYesNo = Btn(TMsgDlgBtn::mbYes) | Btn(TMsgDlgBtn::mbNo);

// Results of the buttons.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    TMessageForm(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
                 QWidget* parent = nullptr);

    QString Text() const;
    TMsgDlgType Type() const { return FType; }
    bool HasIcon() const { return FIcon != nullptr; }
    // The buttons left to right, and the one that Enter and Escape press.
    QList<QPushButton*> Buttons() const { return FButtons; }
    QPushButton* Button(TMsgDlgBtn button) const { return FButtonOf.value(button); }
    QPushButton* DefaultButton() const { return FDefault; }
    QPushButton* CancelButton() const { return FCancel; }

    // Opens the help topic of a box's help context; set by the help viewer.
    static std::function<void(int helpContext)> ShowHelp;
    // A seam for tests: when set, it receives the shown box instead of the modal loop
    // and answers it as a user would (a click, a key, the close box).
    static std::function<void(TMessageForm& box)> Interceptor;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutBox();

    TMsgDlgType FType;
    int FHelpContext;
    QLabel* FIcon = nullptr;
    QLabel* FMessage = nullptr;
    QList<QPushButton*> FButtons;
    QHash<TMsgDlgBtn, QPushButton*> FButtonOf;
    QPushButton* FDefault = nullptr;
    QPushButton* FCancel = nullptr;
};

// Shows the box modally, centred on the screen; returns the result of the pressed button.
int MessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
