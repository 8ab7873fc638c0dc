/*
 * Builds a fixed-size dialog in code: a painted picture, three wrapped texts and an OK button in
 * one column. The German texts are set first and serve as the fallback; with a connected data
 * module, a last pass replaces those that have an entry. That pass relies on the object names, so
 * they are set before it runs.
 */
#include "info.h"

#include "data/adodatenmodule.h"
#include "platform/components.h"
#include "shell/localization.h"
#include "shell/willkommen.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Paints the picture anew over its whole area. It adds no signals or slots and so does without
// Q_OBJECT.
class TTitlePicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PaintTitlePicture(painter, rect());
    }
};

} // namespace

TfmInfo::TfmInfo(TADODatenModule* daten, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmInfo"));
    // Its labels are localized as "fmInfo\" + name.
    Yeno::MarkAsOwner(this);
    setWindowTitle(QStringLiteral("Info"));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new TTitlePicture(this);
    picture->setObjectName(QStringLiteral("imgInfo"));
    picture->setFixedSize(360, 300);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    // The dialog is each label's parent and deletes it, so the public label pointers end with the
    // dialog.
    auto label = [this, layout](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignHCenter);
        layout->addWidget(l);
        return l;
    };
    laProgramm =
        label("laProgramm", QStringLiteral("YenoProfessional 3.1 – Praxisverwaltung und Nachschlagewerk "
                                           "für Traditionelle Chinesische Medizin"));
    laCopyright = label("laCopyright", QStringLiteral("Copyright © die Entwickler von YenoProfessional. "
                                                      "Alle Rechte vorbehalten."));
    laHinweis =
        label("laHinweis", QStringLiteral("Die Inhalte ersetzen keine ärztliche Diagnose oder Behandlung. "
                                          "Dieses Programm nutzt Qt (LGPL v3)."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The dialog follows the layout's size hint, so it adapts when localized texts are longer or
    // shorter, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (daten && daten->Connected())
        Yeno::SetComponents(*daten, this);
}
