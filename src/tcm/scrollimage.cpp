/*
 * Shows one picture in a scroll area in three ways: fitted with its proportions kept, at its own
 * size with scroll bars, or stretched over the whole viewport. A new picture, a mode change and a
 * resize all end in applyMode, which places the image control inside the content widget and then
 * reports through OnResize. A left click switches between the fitted and the original size. The
 * image control paints from the scroll area's own picture by reference, so it must be told when
 * that picture changes.
 */
#include "tcm/scrollimage.h"

#include "shell/busycursor.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

namespace {

QCursor* makeMagnifierCursor()
{
    // 32 × 32, hot spot in the middle of the lens: a lens with a white halo and a handle.
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined contents, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The lens spans 2.5 to 17.5 both ways, which puts its centre at the hot spot (10, 10).
    const QRectF lens(2.5, 2.5, 15.0, 15.0);
    // The white strokes come first and are wider: 5 against 3 on the handle leaves a rim of 1
    // pixel on each side.
    p.setPen(QPen(Qt::white, 5.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15.5, 15.5), QPointF(24.0, 24.0));
    p.drawEllipse(lens);
    p.setPen(QPen(Qt::black, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15.5, 15.5), QPointF(24.0, 24.0));
    p.setPen(QPen(Qt::black, 1.6));
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(lens);
    p.end();
    return new QCursor(pixmap, 10, 10);
}

// The picture, drawn over the whole control; the scaled copy is kept until the size changes.
class TImageControl : public QWidget {
public:
    // Keeps a reference, not a copy: the image must outlive the painting, and assigning to it must
    // be followed by Changed.
    TImageControl(const QImage& picture, QWidget* parent) : QWidget(parent), FPicture(picture) {}

    void Changed()
    {
        // paintEvent compares sizes only, so without this a new picture in a control of unchanged
        // size would still show the old one.
        FScaled = QPixmap();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (FPicture.isNull())
            return;
        if (FScaled.size() != size())
            FScaled =
                QPixmap::fromImage(size() == FPicture.size() ? FPicture
                                                             : FPicture.scaled(size(), Qt::IgnoreAspectRatio,
                                                                               Qt::SmoothTransformation));
        QPainter painter(this);
        painter.drawPixmap(0, 0, FScaled);
    }

private:
    const QImage& FPicture;
    QPixmap FScaled;
};

} // namespace

namespace Yeno {

const QCursor& MagnifierCursor()
{
    // Made on first use (a cursor needs the GUI application) and kept for the whole run.
    static QCursor* cursor = makeMagnifierCursor();
    return *cursor;
}

} // namespace Yeno

TScrollImage::TScrollImage(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pnlTafel"));
    FImage = new TImageControl(FPicture, content);
    FImage->setObjectName(QStringLiteral("Image"));
    FImage->installEventFilter(this);
    setWidget(content);
    viewport()->setAutoFillBackground(true);

    FMenu = new QMenu(this);
    auto* group = new QActionGroup(FMenu);
    // The index of a caption is cast to TDisplayMode, so the order here must follow the enum's
    // values.
    const char* const captions[3] = {"&Relative Größe", "&Originalgröße", "&Proportionalgröße"};
    for (int mode = 0; mode < 3; ++mode) {
        QAction* item = FMenu->addAction(QString::fromUtf8(captions[mode]));
        item->setCheckable(true);
        item->setActionGroup(group);
        connect(item, &QAction::triggered, this, [this, mode] { SetDisplayMode(TDisplayMode(mode)); });
        FModeItems[mode] = item;
    }
    FModeItems[dmRelativ]->setChecked(true);
    SetPicture({});
}

void TScrollImage::SetPicture(const QImage& picture)
{
    FPicture = picture;
    static_cast<TImageControl*>(FImage)->Changed();
    QPalette palette = viewport()->palette();
    // The margins take the colour of the picture's top left pixel; the null test also keeps
    // pixel() from reading an empty image.
    const QColor background =
        FPicture.isNull() ? QApplication::palette().color(QPalette::Button) : QColor(FPicture.pixel(0, 0));
    palette.setColor(QPalette::Window, background);
    viewport()->setPalette(palette);
    widget()->setPalette(palette);
    applyMode();
}

void TScrollImage::SetDisplayMode(TDisplayMode mode)
{
    const Yeno::TBusyCursor wait;
    FMode = mode;
    // Keeps the menu in step when the mode is set from code; setChecked does not emit triggered,
    // so this does not call itself again.
    FModeItems[mode]->setChecked(true);
    applyMode();
}

void TScrollImage::applyMode()
{
    // Changing the scroll bars below can resize the viewport, and resizeEvent calls back into this
    // method.
    if (FApplying)
        return;
    {
        const QScopedValueRollback<bool> applying(FApplying, true);
        // Scroll bars only where the picture is shown at its own size.
        const Qt::ScrollBarPolicy bars = FMode == dmOriginal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        setHorizontalScrollBarPolicy(bars);
        setVerticalScrollBarPolicy(bars);
        QWidget* content = widget();
        // The size without any scroll bars, so the result does not depend on the bars shown at the
        // moment.
        const QSize client = maximumViewportSize();
        const QSize picture = FPicture.isNull() ? QSize(0, 0) : FPicture.size();
        QRect image;
        QSize area = client;
        switch (FMode) {
        case dmRelativ:
            if (!picture.isEmpty() && !client.isEmpty()) {
                // Relatively wider than the client: full width, centred vertically; else full height.
                if (qint64(picture.width()) * client.height() > qint64(client.width()) * picture.height()) {
                    const int h =
                        int(std::lrint(double(picture.height()) * client.width() / picture.width()));
                    image = QRect(0, (client.height() - h) / 2, client.width(), h);
                } else {
                    const int w =
                        int(std::lrint(double(picture.width()) * client.height() / picture.height()));
                    image = QRect((client.width() - w) / 2, 0, w, client.height());
                }
            }
            break;
        case dmOriginal: {
            // A scroll bar takes room from the other direction, which may need one in turn.
            QSize view = client;
            const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            bool wide = picture.width() > view.width();
            bool tall = picture.height() > view.height();
            for (int pass = 0; pass < 2; ++pass) {
                // With a client of 400 × 400, bars of 16 and a picture of 600 × 390, the first
                // pass finds only the width too large; the view shrinks to 400 × 384, now 390 is
                // too tall as well, and the second pass gives 384 × 384.
                view = client - QSize(tall ? bar : 0, wide ? bar : 0);
                wide = picture.width() > view.width();
                tall = picture.height() > view.height();
            }
            // At least as large as the view, so that a smaller picture can be centred in it.
            area = QSize(std::max(view.width(), picture.width()), std::max(view.height(), picture.height()));
            image =
                QRect(QPoint((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2),
                      picture);
            break;
        }
        case dmProportional:
            image = QRect(QPoint(0, 0), client);
            break;
        }
        content->resize(area);
        FImage->setGeometry(image);
        FImage->setCursor(FMode == dmProportional ? QCursor() : Yeno::MagnifierCursor());
    }
    // Called after the guard is released, so a handler that changes the mode or picture gets a
    // full new layout.
    if (OnResize)
        OnResize(*this);
}

void TScrollImage::ClickAt(QPoint contentPos)
{
    if (FPicture.isNull())
        return;
    if (FMode == dmOriginal) {
        SetDisplayMode(dmRelativ);
        return;
    }
    if (FMode != dmRelativ)
        return;
    // Must be read before the mode changes, since that moves and resizes the image.
    const QRect old = FImage->geometry();
    if (old.width() <= 0 || old.height() <= 0)
        return;
    SetDisplayMode(dmOriginal);
    const QRect now = FImage->geometry();
    const QSize client = viewport()->size();
    // The clicked place keeps its relative position: range = 2 × image left + image width.
    const int rangeX = 2 * now.left() + now.width();
    const int rangeY = 2 * now.top() + now.height();
    // A click at 100 on an image 400 wide, with a range of 800 and a viewport of 384, scrolls to
    // 416 × 100 / 400 = 104. A picture narrower than the viewport gives 0.
    const int x =
        int(std::lrint(double(rangeX - client.width()) * (contentPos.x() - old.left()) / old.width()));
    const int y =
        int(std::lrint(double(rangeY - client.height()) * (contentPos.y() - old.top()) / old.height()));
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

void TScrollImage::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    applyMode();
}

bool TScrollImage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FImage) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // The event's position is relative to the image, while ClickAt expects content
                // coordinates.
                ClickAt(FImage->mapTo(widget(), mouse->position().toPoint()));
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            return true;
        } else if (event->type() == QEvent::ContextMenu) {
            FMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    // QScrollArea itself filters its widget's events to update the scroll bars, so the rest must
    // be passed on.
    return QScrollArea::eventFilter(watched, event);
}
