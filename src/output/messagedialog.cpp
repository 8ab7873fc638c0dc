/*
 * Turns a text, a type and a bit mask of buttons into a fixed-size modal box, and the way the user
 * leaves it into a TModalResult. The constructor creates the labels and buttons, picks the default
 * and cancel buttons from those present, and calls the layout last, because that measures the
 * finished texts. Enter and Escape click a button, so they share its handler, while the close box
 * ends the dialog directly. MessageDialog runs the box in its modal loop, or hands it to
 * Interceptor when one is set.
 */
#include "output/messagedialog.h"

#include "data/adodatenmodule.h"
#include "platformwidgets/dialogplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cmath>

std::function<void(int)> TMessageForm::ShowHelp;
std::function<void(TMessageForm&)> TMessageForm::Interceptor;

namespace {

struct ButtonKind {
    TMsgDlgBtn Button;
    int TextNumber; // 0: no caption
    int Result;     // -1: the help button, which leaves the box open
};

// The constructor walks this table from top to bottom, so the row order is the order of the
// buttons in the box, whatever order the caller combined the bits in.
const ButtonKind kButtonKinds[] = {
    {TMsgDlgBtn::mbYes, 61, mrYes},         {TMsgDlgBtn::mbNo, 56, mrNo},
    {TMsgDlgBtn::mbOK, 58, mrOk},           {TMsgDlgBtn::mbCancel, 48, mrCancel},
    {TMsgDlgBtn::mbAbort, 46, mrAbort},     {TMsgDlgBtn::mbRetry, 59, mrRetry},
    {TMsgDlgBtn::mbIgnore, 54, mrIgnore},   {TMsgDlgBtn::mbAll, 47, mrAll},
    {TMsgDlgBtn::mbNoToAll, 57, mrNoToAll}, {TMsgDlgBtn::mbYesToAll, 62, mrYesToAll},
    {TMsgDlgBtn::mbHelp, 51, -1},           {TMsgDlgBtn::mbClose, 0, mrNone},
};

// Caption widths per button kind, measured when a kind is first shown.
QHash<TMsgDlgBtn, int>& captionWidths()
{
    // Kept for the whole run and keyed by button kind alone: a width stays as measured with the
    // font and caption of the first box that showed the kind.
    static QHash<TMsgDlgBtn, int> widths;
    return widths;
}

int titleNumber(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return 60;
    case TMsgDlgType::mtError:
        return 50;
    case TMsgDlgType::mtInformation:
        return 55;
    case TMsgDlgType::mtConfirmation:
        return 49;
    case TMsgDlgType::mtCustom:
        break;
    }
    return 0;
}

QString captionText(int number)
{
    return number > 0 ? LoadText(number) : QString();
}

// Gives the caption as drawn, for measuring. The control character shelters a literal ampersand
// while the markers go: "A && &B" becomes "A \x01 &B", then "A \x01 B", then "A & B".
QString withoutAccelerators(QString caption)
{
    caption.replace(QLatin1String("&&"), QLatin1String("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

} // namespace

TMessageForm::TMessageForm(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      FType(type), FHelpContext(helpContext)
{
    setObjectName(QStringLiteral("MessageForm"));
    setModal(true);
    setWindowTitle(type == TMsgDlgType::mtCustom ? QGuiApplication::applicationDisplayName()
                                                 : LoadText(titleNumber(type)));
    setFont(QApplication::font("QMessageBox"));

    if (type != TMsgDlgType::mtCustom) {
        // Indexed by the numeric value of the type, so the order must follow TMsgDlgType from
        // mtWarning (0) to mtConfirmation (3); mtCustom (4) would read past the end and is kept
        // out by the condition.
        static const QStyle::StandardPixmap icons[] = {
            QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
            QStyle::SP_MessageBoxQuestion};
        FIcon = new QLabel(this);
        FIcon->setObjectName(QStringLiteral("Image"));
        FIcon->setPixmap(style()->standardIcon(icons[static_cast<int>(type)]).pixmap(32, 32));
    }

    // A lone carriage return breaks the line, as it does in every message of the program.
    QString message = text;
    // The pairs go first; otherwise the next replacement would turn "\r\n" into two line breaks.
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FMessage = new QLabel(message, this);
    FMessage->setObjectName(QStringLiteral("Message"));
    FMessage->setTextFormat(Qt::PlainText);
    FMessage->setWordWrap(true);
    FMessage->setTextInteractionFlags(Qt::NoTextInteraction);

    for (const ButtonKind& kind : kButtonKinds) {
        if (!(buttons & Btn(kind.Button)))
            continue;
        auto* button = new QPushButton(captionText(kind.TextNumber), this);
        // Buttons in a dialog are auto-default unless told otherwise, and would take over the
        // default mark when focused.
        button->setAutoDefault(false);
        FButtons.append(button);
        FButtonOf.insert(kind.Button, button);
        const int result = kind.Result;
        connect(button, &QPushButton::clicked, this, [this, result] {
            // Only a negative result keeps the box open; mrNone (0) of mbClose still ends it.
            if (result < 0) {
                if (ShowHelp)
                    ShowHelp(FHelpContext);
                return;
            }
            done(result);
        });
    }

    // OK goes before Yes, and Yes before Retry. A box with none of them has no default button, and
    // Enter then needs a focused one.
    FDefault = Button(TMsgDlgBtn::mbOK);
    if (!FDefault)
        FDefault = Button(TMsgDlgBtn::mbYes);
    if (!FDefault)
        FDefault = Button(TMsgDlgBtn::mbRetry);
    if (FDefault) {
        FDefault->setDefault(true);
        FDefault->setFocus();
    }
    // Yes and No make No the cancel button; a lone OK is both default and cancel. Abort, Retry and
    // Ignore leave it null.
    FCancel = Button(TMsgDlgBtn::mbCancel);
    if (!FCancel)
        FCancel = Button(TMsgDlgBtn::mbNo);
    if (!FCancel)
        FCancel = Button(TMsgDlgBtn::mbOK);

    layoutBox();
}

QString TMessageForm::Text() const
{
    return FMessage->text();
}

void TMessageForm::layoutBox()
{
    // Sizes in dialog units of the message font.
    const QFontMetrics fm(font());
    // A horizontal unit is a quarter of the average letter width, a vertical one an eighth of the
    // line height. With an average of 7 pixels, hu(50) is 87.5, rounded to 88.
    const int averageWidth =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int lineHeight = fm.height();
    auto hu = [&](int units) { return static_cast<int>(std::lround(units * averageWidth / 4.0)); };
    auto vu = [&](int units) { return static_cast<int>(std::lround(units * lineHeight / 8.0)); };

    const int hMargin = hu(8);
    const int vMargin = vu(8);
    const int hSpacing = hu(10);
    const int vSpacing = vu(10);
    const int buttonHeight = vu(14);
    const int buttonSpacing = hu(4);

    // All buttons share one width: at least 50 units, or the widest caption plus 8 pixels.
    int buttonWidth = hu(50);
    for (auto it = FButtonOf.cbegin(); it != FButtonOf.cend(); ++it) {
        auto& widths = captionWidths();
        if (!widths.contains(it.key()))
            widths.insert(it.key(), fm.horizontalAdvance(withoutAccelerators(it.value()->text())));
        buttonWidth = qMax(buttonWidth, widths.value(it.key()) + 8);
    }

    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    // Text wraps at half the screen width; the zero height does not limit the measured rectangle.
    const QRect textRect =
        fm.boundingRect(QRect(0, 0, qMax(1, screenWidth / 2), 0),
                        Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, FMessage->text());
    const int textWidth = textRect.width();
    const int textHeight = textRect.height();

    const int iconSize = 32;
    const int blockWidth = FIcon ? textWidth + iconSize + hSpacing : textWidth;
    const int blockHeight = FIcon ? qMax(textHeight, iconSize) : textHeight;
    const int buttonCount = static_cast<int>(FButtons.size());
    const int buttonRowWidth =
        buttonCount > 0 ? buttonCount * buttonWidth + (buttonCount - 1) * buttonSpacing : 0;
    const int clientWidth = qMax(blockWidth, buttonRowWidth) + 2 * hMargin;
    const int clientHeight = blockHeight + vSpacing + buttonHeight + 2 * vMargin;

    const QRect client(0, 0, clientWidth, clientHeight);
    int textLeft = hMargin;
    if (FIcon) {
        // Positions are computed from left to right, and visualRect mirrors them for right-to-left
        // layouts.
        FIcon->setGeometry(
            QStyle::visualRect(layoutDirection(), client, QRect(hMargin, vMargin, iconSize, iconSize)));
        textLeft += iconSize + hSpacing;
    }
    FMessage->setGeometry(
        QStyle::visualRect(layoutDirection(), client, QRect(textLeft, vMargin, textWidth + 1, textHeight)));
    int x = (clientWidth - buttonRowWidth) / 2;
    const int y = vMargin + blockHeight + vSpacing;
    for (QPushButton* button : FButtons) {
        button->setGeometry(
            QStyle::visualRect(layoutDirection(), client, QRect(x, y, buttonWidth, buttonHeight)));
        x += buttonWidth + buttonSpacing;
    }
    setFixedSize(clientWidth, clientHeight);
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter presses the focused button, else the default one.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* target = focused && FButtons.contains(focused) ? focused : FDefault;
        if (target)
            target->click();
        return;
    }
    case Qt::Key_Escape:
        // Without a cancel button Escape is swallowed; passed on to QDialog, it would reject the
        // box.
        if (FCancel)
            FCancel->click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TMessageForm::closeEvent(QCloseEvent* event)
{
    // The close box answers as Cancel does.
    done(mrCancel);
    event->accept();
}

int MessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext)
{
    // The box belongs to the window the user works in, and shows above it.
    QWidget* owner = Yeno::DialogOwner();
    TMessageForm box(text, type, buttons, helpContext, owner);
    Yeno::PlaceAbove(&box, owner);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box.move(screen->geometry().center() - QPoint(box.width() / 2, box.height() / 2));
    // No modal loop runs here, so Interceptor must answer the box before it returns; unanswered,
    // the result is still mrNone.
    if (TMessageForm::Interceptor) {
        box.show();
        TMessageForm::Interceptor(box);
        const int result = box.result();
        box.hide();
        return result;
    }
    return box.exec();
}
