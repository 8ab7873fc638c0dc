/*
 * Puts the text of a stored option into whichever kind of control it is given, choosing the
 * conversion by the control's class: plain text, lines, a picture file or a check state.
 */
#include "shell/optioncontrols.h"

#include "data/dmyenooptions.h"
#include "platform/components.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace Yeno {

void ReadOption(TdmYenoOptions& options, QObject* dest, const QVariant& key)
{
    QString value;
    if (!dest || !options.ReadOption(value, key))
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(dest)) {
        edit->setText(value);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(dest)) {
        memo->setPlainText(SplitLines(value).join(QLatin1Char('\n')));
    } else if (auto* rich = qobject_cast<QTextEdit*>(dest)) {
        rich->setPlainText(SplitLines(value).join(QLatin1Char('\n')));
    } else if (auto* image = qobject_cast<QLabel*>(dest)) {
        const QString file = options.ResolveFile(value);
        QPixmap picture;
        // A value that resolves to no file, or a file that doesn't load, leaves the label's
        // present picture in place.
        if (!file.isEmpty() && picture.load(file))
            image->setPixmap(picture);
    } else if (auto* check = qobject_cast<QCheckBox*>(dest)) {
        // Text that is no number converts to 0 and so unchecks the box. 2 gives the partial state,
        // and numbers other than 1 and 2 also uncheck it.
        const int state = value.trimmed().toInt();
        if (state == 2) {
            check->setTristate(true);
            check->setCheckState(Qt::PartiallyChecked);
        } else {
            check->setCheckState(state == 1 ? Qt::Checked : Qt::Unchecked);
        }
    } else if (auto* radio = qobject_cast<QRadioButton*>(dest)) {
        radio->setChecked(value.trimmed().toInt() != 0);
    }
}

} // namespace Yeno
