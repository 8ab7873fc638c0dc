/*
 * Draws the title picture and builds the frameless welcome window that shows it. PaintTitlePicture
 * derives its measures from the rectangle it is given, so windows of other sizes can use it too.
 * The constructor fixes the window size first, because both the centring and the label's place
 * depend on it, and paintEvent then draws the picture behind the label.
 */
#include "willkommen.h"

#include "data/datasettings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

void PaintTitlePicture(QPainter& painter, const QRect& rect)
{
    // Paired with restore() below, so the caller's pen, brush, font and render hints come back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(rect.topLeft(), rect.bottomLeft());
    background.setColorAt(0, QColor(0x2f, 0x6d, 0xb5));
    background.setColorAt(1, QColor(0x1b, 0x3a, 0x5e));
    painter.fillRect(rect, background);

    // The two halves of the day, the program's sign.
    const int d = qMin(rect.width(), rect.height()) * 2 / 5;
    // In a rectangle of 600 by 500, d is 200 and the circle runs from 62.5 to 262.5 below the top
    // edge.
    const QRectF circle(rect.center().x() - d / 2.0, rect.top() + rect.height() / 8.0, d, d);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    QPainterPath dark;
    dark.moveTo(circle.center().x(), circle.top());
    // Qt counts angles counterclockwise from three o'clock. This arc runs from the top over the
    // left side to the bottom. The next one returns to the centre by bulging right, and the last
    // one, with its negative sweep, curves left up to the top and so cuts the upper lobe out of
    // the dark shape.
    dark.arcTo(circle, 90, 180);
    dark.arcTo(QRectF(circle.center().x() - d / 4.0, circle.center().y(), d / 2.0, d / 2.0), 270, 180);
    dark.arcTo(QRectF(circle.center().x() - d / 4.0, circle.top(), d / 2.0, d / 2.0), 270, -180);
    painter.setBrush(QColor(0x2e, 0x3a, 0x46));
    painter.setPen(Qt::NoPen);
    painter.drawPath(dark);
    const double dot = d / 10.0;
    // The dark brush is still set here, which puts a dark dot in the white upper lobe; the white
    // one goes into the dark lower lobe.
    painter.drawEllipse(QPointF(circle.center().x(), circle.top() + d / 4.0), dot, dot);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(circle.center().x(), circle.bottom() - d / 4.0), dot, dot);

    QFont title = painter.font();
    title.setPixelSize(qMax(14, rect.height() / 14));
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    const QRectF titleRect(rect.left(), circle.bottom() + rect.height() / 20.0, rect.width(),
                           rect.height() / 8.0);
    painter.drawText(titleRect, Qt::AlignCenter, QStringLiteral("YenoProfessional 3.1"));
    QFont subtitle = painter.font();
    subtitle.setPixelSize(qMax(10, rect.height() / 32));
    subtitle.setBold(false);
    painter.setFont(subtitle);
    // Moving the title's rectangle down by 0.6 of its height keeps the subtitle centred under it:
    // 37.5 pixels at a height of 500.
    painter.drawText(titleRect.translated(0, titleRect.height() * 0.6), Qt::AlignCenter,
                     QStringLiteral("Traditionelle Chinesische Medizin in der Praxis"));
    painter.restore();
}

TfmWillkommen::TfmWillkommen(const QString& settingsFile, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmWillkommen"));
    setFixedSize(600, 500);
    // rect() already has the fixed size, so subtracting its centre turns the screen's centre into
    // the window's top left corner.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    laUebersetzer = new QLabel(this);
    laUebersetzer->setObjectName(QStringLiteral("laUebersetzer"));
    laUebersetzer->setStyleSheet(QStringLiteral("color: white"));
    // The credits come from a language file anyone may write: never markup that loads pictures.
    laUebersetzer->setTextFormat(Qt::PlainText);
    // Without a given file, a default TStdRegistry is made just to learn its file name.
    TStdRegistry settings(settingsFile.isEmpty() ? TStdRegistry().FileName() : settingsFile);
    if (settings.OpenKey(Yeno::Settings::Uebersetzer.Section(), false)) {
        laUebersetzer->setWordWrap(true);
        laUebersetzer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        laUebersetzer->setText(Yeno::Settings::Uebersetzer.Read(settings));
        laUebersetzer->setFixedWidth(570);
        // heightForWidth can answer -1, which is no valid fixed height, so 0 replaces it. A text
        // 45 high then starts at 380 + 30 = 410.
        const int height = laUebersetzer->heightForWidth(570) > 0 ? laUebersetzer->heightForWidth(570) : 0;
        laUebersetzer->setFixedHeight(height);
        // Centred in the band from 380 to 485; integer division truncates toward zero.
        laUebersetzer->move(15, 380 + (105 - height) / 2);
    } else {
        laUebersetzer->hide();
    }
}

void TfmWillkommen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTitlePicture(painter, rect());
}
