/*
 * Lays one child label per captioned dataset row over a scaled picture and tracks which label the
 * mouse is on. CreateLabels turns picture coordinates into widget coordinates and installs this
 * object as event filter on each label; eventFilter passes mouse and menu events to entered(),
 * which reports only a change of point. CreateLabels just appends, so a rebuild needs DeleteLabels
 * first.
 */
#include "tcm/tafellabels.h"

#include "platform/datafield.h"
#include "platform/dataset.h"
#include "tcm/avltreeview.h"
#include "tcm/scrollimage.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <cmath>

TTafelLabel::TTafelLabel(int id, const QString& caption, QWidget* parent) : QLabel(caption, parent), FID(id)
{
    setObjectName(QStringLiteral("laPunkt%1").arg(id));
}

TTafelLabels::TTafelLabels(TScrollImage* image, QMenu* popupMenu, QObject* parent)
    : QObject(parent), FImage(image), FPopupMenu(popupMenu)
{
}

TTafelLabels::~TTafelLabels()
{
    // The labels are children of the picture's content widget, not of this object, so they have to
    // be deleted here, while that widget still exists.
    DeleteLabels();
}

int TTafelLabels::ScaledFontSize(double scale) const
{
    // With the base size 8, a scale of 0.25 gives 2 and so 3, and a scale of 0.05 rounds to 0 and
    // so gives 1.
    const long size = std::lrint(scale * FontSize);
    // Size 2 is unreadable in every face; 3 is the smallest that still shows the code.
    if (size <= 0)
        return 1;
    return size == 2 ? 3 : int(size);
}

void TTafelLabels::CreateLabels(TDataSet& points)
{
    const QImage& picture = FImage->Picture();
    if (picture.isNull())
        return;
    const QRect image = FImage->Image()->geometry();
    const double sx = double(image.width()) / picture.width();
    const double sy = double(image.height()) / picture.height();
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(ScaledFontSize(std::min(sx, sy)));
    // The caption is placed by the size the picture's own font gives it, as it is drawn.
    const QFontMetrics canvas(FImage->Image()->font());

    const bool wasOpen = points.Active();
    if (!wasOpen)
        points.Open();
    TField* id = points.FieldByName(QStringLiteral("ID"));
    TField* textX = points.FieldByName(QStringLiteral("TextX"));
    TField* textY = points.FieldByName(QStringLiteral("TextY"));
    TField* caption = points.FieldByName(QStringLiteral("Caption"));
    for (points.First(); !points.Eof(); points.Next()) {
        const QString text = caption->AsString();
        // A point without a code has its marker but nothing to point at it by.
        if (text.isEmpty())
            continue;
        auto* label = new TTafelLabel(id->AsInteger(), text, FImage->Content());
        label->setFont(font);
        label->setAutoFillBackground(!Transparent);
        label->setBackgroundRole(QPalette::Base);
        label->setCursor(Yeno::HelpCursor());
        label->setContextMenuPolicy(Qt::DefaultContextMenu);
        label->adjustSize();
        // Half the text width is taken off in picture units, before scaling: TextX 201, width 30,
        // sx 0.5 and image left 10 give 186 * 0.5 + 10 = 103.
        const int left = int(std::lrint((textX->AsInteger() - canvas.horizontalAdvance(text) / 2) * sx));
        const int top = int(std::lrint((textY->AsInteger() - canvas.height() / 2) * sy));
        label->move(left + image.left(), top + image.top());
        label->installEventFilter(this);
        label->show();
        FLabels.append(label);
    }
    if (!wasOpen)
        points.Close();
}

void TTafelLabels::DeleteLabels()
{
    // The list is emptied before the deletion, so eventFilter no longer finds a label that is
    // being destroyed.
    const QList<TTafelLabel*> labels = std::exchange(FLabels, {});
    qDeleteAll(labels);
}

void TTafelLabels::entered(TTafelLabel* label)
{
    if (label->ID() == FID)
        return;
    // Set before the callback, so a handler that reads ID() gets the new point.
    FID = label->ID();
    if (OnMouseMove)
        OnMouseMove(*label);
}

bool TTafelLabels::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<TTafelLabel*>(watched);
    if (label && FLabels.contains(label)) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            entered(label);
            break;
        case QEvent::ContextMenu:
            // The menu concerns the label it opened on.
            entered(label);
            if (FPopupMenu)
                FPopupMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            // The event ends here even without a menu; Enter and MouseMove still go on to the
            // label.
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
