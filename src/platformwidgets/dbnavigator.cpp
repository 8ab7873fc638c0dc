/*
 * Builds a row of nine tool buttons that move through and edit one data set. The constructor
 * creates the buttons in TNavigateBtn order, and the name tables, icons, hints and FButtons share
 * that index. Change signals of the data source lead to UpdateButtons, which enables the buttons
 * from the data set's state. A click goes through BtnClick, which runs the hooks and the action as
 * one user action and then refreshes the buttons. Changes of button size or visibility end in
 * relayout, which fixes the bar's own size.
 */
#include "platformwidgets/dbnavigator.h"

#include "platform/components.h"
#include "platform/dataerror.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QStyle>
#include <QToolButton>

std::function<bool(const QString& question)> TDBNavigator::ConfirmDeleteQuestion;

namespace {

// The order must match TNavigateBtn, and kButtonCount the number of entries. The names also select
// the glyph files and form object names such as nbFIRST.
const char* const kButtonNames[] = {"FIRST",  "PRIOR", "NEXT", "LAST",  "INSERT",
                                    "DELETE", "EDIT",  "POST", "CANCEL"};
const char* const kDefaultHints[] = {"First record", "Prior record",  "Next record",
                                     "Last record",  "Insert record", "Delete record",
                                     "Edit record",  "Post edit",     "Cancel edit"};
constexpr int kButtonCount = 9;

QStyle::StandardPixmap fallbackIcon(int button)
{
    static const QStyle::StandardPixmap icons[] = {
        QStyle::SP_MediaSkipBackward,      QStyle::SP_ArrowLeft,         QStyle::SP_ArrowRight,
        QStyle::SP_MediaSkipForward,       QStyle::SP_FileIcon,          QStyle::SP_TrashIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogApplyButton, QStyle::SP_DialogCancelButton,
    };
    return icons[button];
}

} // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        // A click leaves the focus in the control being edited, so the press itself does not set
        // off that control's focus-out handling.
        button->setFocusPolicy(Qt::NoFocus);
        button->setObjectName(QStringLiteral("nb") + QString::fromLatin1(kButtonNames[i]));
        const auto which = static_cast<TNavigateBtn>(i);
        connect(button, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
        layout->addWidget(button);
        FButtons.append(button);
        FHints.append(QString::fromLatin1(kDefaultHints[i]));
    }
    // These calls index FButtons, so they come after the loop. With no source set yet,
    // UpdateButtons disables every button.
    SetHints(FHints);
    loadGlyphs();
    relayout();
    UpdateButtons();
}

void TDBNavigator::SetDataSource(TDataSource* source)
{
    // Without this the old source would go on refreshing the bar, and setting the same source
    // again would double its connections.
    if (FSource)
        disconnect(FSource, nullptr, this, nullptr);
    FSource = source;
    if (source) {
        connect(source, &TDataSource::StateChange, this, &TDBNavigator::UpdateButtons);
        connect(source, &TDataSource::DataChange, this, &TDBNavigator::UpdateButtons);
        connect(source, &TDataSource::LayoutChange, this, &TDBNavigator::UpdateButtons);
    }
    UpdateButtons();
}

QToolButton* TDBNavigator::Button(TNavigateBtn button) const
{
    return FButtons.value(static_cast<int>(button));
}

void TDBNavigator::SetVisibleButtons(const QList<TNavigateBtn>& buttons)
{
    for (int i = 0; i < kButtonCount; ++i)
        FButtons[i]->setVisible(buttons.contains(static_cast<TNavigateBtn>(i)));
    relayout();
}

QList<TNavigateBtn> TDBNavigator::VisibleButtons() const
{
    QList<TNavigateBtn> visible;
    // isHidden reports an explicit hide; isVisible would also be false for every button while the
    // window is not yet shown.
    for (int i = 0; i < kButtonCount; ++i)
        if (!FButtons[i]->isHidden())
            visible.append(static_cast<TNavigateBtn>(i));
    return visible;
}

void TDBNavigator::SetHints(const QStringList& hints)
{
    // A shorter list leaves the remaining hints as they were, and surplus entries are ignored.
    for (int i = 0; i < kButtonCount && i < hints.size(); ++i) {
        FHints[i] = hints[i];
        Yeno::SetHint(FButtons[i], hints[i]);
    }
}

void TDBNavigator::ApplyLocalizedTexts(const QString& /*caption*/, const QString& hint)
{
    // Pairs are replaced before lone carriage returns, so A, CR, LF, B gives two lines. The other
    // way round it would give A, an empty line and B, and B would land on the third button.
    QString text = hint;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    SetHints(text.split(QLatin1Char('\n')));
}

void TDBNavigator::SetButtonSize(const QSize& size)
{
    FButtonSize = size;
    relayout();
}

void TDBNavigator::SetDimension(int dimension)
{
    // Out-of-range values are clamped, so 5 gives index 2 and 32-pixel glyphs. The button size
    // stays as it is; SetButtonSize changes that.
    FDimension = qBound(0, dimension, 2);
    loadGlyphs();
}

void TDBNavigator::loadGlyphs()
{
    static const int sizes[] = {16, 24, 32};
    const int pixels = sizes[FDimension];
    for (int i = 0; i < kButtonCount; ++i) {
        const QString base =
            QStringLiteral(":/images/Navigator/%1/%2").arg(pixels).arg(QLatin1String(kButtonNames[i]));
        QIcon icon;
        // At dimension 0 the first button looks for :/images/Navigator/16/FIRST.png. The disabled
        // picture is optional; without it Qt derives the grey look from the normal one.
        if (QFile::exists(base + QStringLiteral(".png"))) {
            icon.addFile(base + QStringLiteral(".png"), QSize(), QIcon::Normal);
            if (QFile::exists(base + QStringLiteral("_disabled.png")))
                icon.addFile(base + QStringLiteral("_disabled.png"), QSize(), QIcon::Disabled);
        } else {
            icon = style()->standardIcon(fallbackIcon(i));
        }
        FButtons[i]->setIcon(icon);
        FButtons[i]->setIconSize(QSize(pixels, pixels));
    }
}

void TDBNavigator::relayout()
{
    int visible = 0;
    for (QToolButton* button : FButtons) {
        button->setFixedSize(FButtonSize);
        if (!button->isHidden())
            ++visible;
    }
    // Nine visible buttons of 23 by 22 give a bar of 207 by 22.
    setFixedSize(visible * FButtonSize.width(), FButtonSize.height());
}

void TDBNavigator::UpdateButtons()
{
    TDataSet* dataSet = FSource ? FSource->DataSet() : nullptr;
    // The later tests depend on active, which keeps a null or closed data set from being queried
    // and leaves all buttons disabled then.
    const bool active = dataSet && FSource->Enabled() && dataSet->Active();
    const TDataSetState state = active ? dataSet->State() : TDataSetState::dsInactive;
    const bool editing = state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
    const bool canModify = active && !dataSet->ReadOnly();
    const bool empty = !active || dataSet->IsEmpty();
    auto enable = [this](TNavigateBtn b, bool on) { Button(b)->setEnabled(on); };
    enable(TNavigateBtn::nbFirst, active && !dataSet->Bof());
    enable(TNavigateBtn::nbPrior, active && !dataSet->Bof());
    enable(TNavigateBtn::nbNext, active && !dataSet->Eof());
    enable(TNavigateBtn::nbLast, active && !dataSet->Eof());
    enable(TNavigateBtn::nbInsert, canModify);
    enable(TNavigateBtn::nbDelete, canModify && !empty);
    // While a writable data set is browsed, Edit is on and Post and Cancel are off; dsEdit and
    // dsInsert turn this round.
    enable(TNavigateBtn::nbEdit, canModify && !editing);
    enable(TNavigateBtn::nbPost, canModify && editing);
    enable(TNavigateBtn::nbCancel, canModify && editing);
}

void TDBNavigator::BtnClick(TNavigateBtn button)
{
    TDataSet* dataSet = FSource ? FSource->DataSet() : nullptr;
    if (!dataSet)
        return;
    Yeno::RunUserAction([&] {
        if (BeforeAction)
            BeforeAction(button);
        switch (button) {
        case TNavigateBtn::nbFirst:
            dataSet->First();
            break;
        case TNavigateBtn::nbPrior:
            dataSet->Prior();
            break;
        case TNavigateBtn::nbNext:
            dataSet->Next();
            break;
        case TNavigateBtn::nbLast:
            dataSet->Last();
            break;
        case TNavigateBtn::nbInsert:
            dataSet->Insert();
            break;
        case TNavigateBtn::nbDelete: {
            if (ConfirmDelete) {
                const QString question = QStringLiteral("Delete record?");
                const bool yes =
                    ConfirmDeleteQuestion
                        ? ConfirmDeleteQuestion(question)
                        : QMessageBox::question(this, QApplication::applicationName(), question,
                                                QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
                // Abort leaves the lambda by an exception, so a refused question skips both the
                // deletion and OnClick.
                if (!yes)
                    Yeno::Abort();
            }
            dataSet->Delete();
            break;
        }
        case TNavigateBtn::nbEdit:
            dataSet->Edit();
            break;
        case TNavigateBtn::nbPost:
            dataSet->Post();
            break;
        case TNavigateBtn::nbCancel:
            dataSet->Cancel();
            break;
        }
        if (OnClick)
            OnClick(button);
    });
    // Stands outside the user action, so the buttons are also refreshed after an action that
    // failed or was cancelled.
    UpdateButtons();
}
