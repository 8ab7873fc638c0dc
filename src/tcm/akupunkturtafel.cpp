#include "tcm/akupunkturtafel.h"

#include "platform/datafield.h"
#include "platform/dataset.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <cmath>

namespace {

// The grey of a chart when every weight is 0.
constexpr QRgb kNoLayerGrey = 0xFFC0C0C0;

// One scan line of N layers, on the channel bytes alike (the opaque alpha of every layer
// mixes to itself). Every product and sum is an integer below 2^24, exact in float; the
// division is correctly rounded, so a quotient that is exactly k + 0.5 stays exactly that
// and any other lies at least 1 / (2 × 1020) from a half, far beyond the division's error.
// Adding and taking away 1.5 × 2^23 then rounds to the nearest integer, a half to the even
// one, as the processor rounds by default.
template <int N>
void mixLine(uchar* __restrict dst, const uchar* const* src, const float* w, int count, float sum)
{
    const uchar* __restrict s0 = src[0];
    const uchar* __restrict s1 = src[1];
    const uchar* __restrict s2 = N > 2 ? src[2] : nullptr;
    const uchar* __restrict s3 = N > 3 ? src[3] : nullptr;
    const float w0 = w[0];
    const float w1 = w[1];
    const float w2 = N > 2 ? w[2] : 0.0f;
    const float w3 = N > 3 ? w[3] : 0.0f;
    constexpr float kRound = 12582912.0f;
    for (int i = 0; i < count; ++i) {
        float num = w0 * float(s0[i]) + w1 * float(s1[i]);
        if constexpr (N > 2)
            num += w2 * float(s2[i]);
        if constexpr (N > 3)
            num += w3 * float(s3[i]);
        const float q = (num / sum + kRound) - kRound;
        dst[i] = uchar(int(q));
    }
}

QImage decodeLayer(const QByteArray& blob)
{
    if (blob.isEmpty())
        return {};
    QImage image;
    if (!image.loadFromData(blob, "JPEG"))
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

void TAkupunkturtafel::Clear()
{
    for (QImage& layer : FLayers)
        layer = QImage();
}

void TAkupunkturtafel::LoadLayer(TDataSet& pictures)
{
    QList<QByteArray> blobs;
    if (pictures.Active()) {
        TField* bild = pictures.FieldByName(QStringLiteral("Bild"));
        pictures.First();
        for (int i = 0; i < LayerCount && !pictures.Eof(); ++i, pictures.Next())
            blobs.append(bild->Value().toByteArray());
    }
    LoadLayer(blobs);
}

void TAkupunkturtafel::LoadLayer(const QList<QByteArray>& pictures)
{
    Clear();
    if (pictures.isEmpty())
        return;
    for (int i = 0; i < LayerCount; ++i)
        FLayers[size_t(i)] = decodeLayer(pictures[std::min<qsizetype>(i, pictures.size() - 1)]);
    // The mix needs every layer in the skin's size; one scaled now costs nothing per mix.
    const QSize size = FLayers[0].size();
    for (int i = 1; i < LayerCount; ++i) {
        QImage& layer = FLayers[size_t(i)];
        if (!layer.isNull() && !size.isEmpty() && layer.size() != size)
            layer = layer.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB32);
    }
}

QImage TAkupunkturtafel::Mix(quint8 haut, quint8 muskeln, quint8 knochen, quint8 organe) const
{
    const QImage& skin = FLayers[0];
    if (skin.isNull())
        return {};
    const quint8 weights[LayerCount] = {haut, muskeln, knochen, organe};
    const uchar* src[LayerCount] = {};
    float w[LayerCount] = {};
    int n = 0;
    quint32 sum = 0;
    for (int i = 0; i < LayerCount; ++i) {
        const QImage& layer = FLayers[size_t(i)];
        if (weights[i] == 0 || layer.isNull())
            continue;
        src[n] = layer.constBits();
        w[n] = float(weights[i]);
        sum += weights[i];
        ++n;
    }
    if (n == 0) {
        QImage grey(skin.size(), QImage::Format_RGB32);
        grey.fill(kNoLayerGrey);
        return grey;
    }
    if (n == 1) {
        // One layer alone is that layer; the copy shares its pixels until written to.
        for (const QImage& layer : FLayers)
            if (layer.constBits() == src[0])
                return layer;
    }
    QImage result(skin.size(), QImage::Format_RGB32);
    const int lineBytes = skin.width() * 4;
    const qsizetype stride = skin.bytesPerLine();
    const uchar* line[LayerCount] = {};
    for (int y = 0; y < skin.height(); ++y) {
        for (int k = 0; k < n; ++k)
            line[k] = src[k] + y * stride;
        uchar* dst = result.scanLine(y);
        switch (n) {
        case 2:
            mixLine<2>(dst, line, w, lineBytes, float(sum));
            break;
        case 3:
            mixLine<3>(dst, line, w, lineBytes, float(sum));
            break;
        default:
            mixLine<4>(dst, line, w, lineBytes, float(sum));
            break;
        }
    }
    return result;
}

bool TAkupunkturtafel::LayerToStream(QIODevice& stream, quint8 haut, quint8 muskeln, quint8 knochen,
                                     quint8 organe) const
{
    const QImage mixed = Mix(haut, muskeln, knochen, organe);
    return !mixed.isNull() && mixed.save(&stream, "BMP");
}

QColor TAkupunkturtafel::PointColour(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint8 TAkupunkturtafel::SliderWeight(int position)
{
    const int p = std::clamp(position, 0, 15);
    return quint8(RoundHalfEven(qint64(15 - p) * 255, 15));
}

int TAkupunkturtafel::RoundHalfEven(qint64 numerator, qint64 denominator)
{
    return int(std::lrint(double(numerator) / double(denominator)));
}

namespace {

// Runs Draw over the rows of the data set, opening it for the time when it is closed.
template <typename Draw> void eachRow(TDataSet& rows, const Draw& draw)
{
    const bool wasOpen = rows.Active();
    if (!wasOpen)
        rows.Open();
    TField* textX = rows.FieldByName(QStringLiteral("TextX"));
    TField* textY = rows.FieldByName(QStringLiteral("TextY"));
    TField* punktX = rows.FieldByName(QStringLiteral("PunktX"));
    TField* punktY = rows.FieldByName(QStringLiteral("PunktY"));
    TField* colour = rows.FieldByName(QStringLiteral("PunktCol"));
    TField* caption = rows.FieldByName(QStringLiteral("Caption"));
    for (rows.First(); !rows.Eof(); rows.Next())
        draw(QPoint(textX->AsInteger(), textY->AsInteger()), QPoint(punktX->AsInteger(), punktY->AsInteger()),
             quint32(colour->Value().toLongLong()), caption->AsString());
    if (!wasOpen)
        rows.Close();
}

} // namespace

void TAkupunkturtafel::RenderLines(QImage& bitmap, TDataSet& lines)
{
    if (bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    const QFontMetrics metrics(painter.font());
    const QRegion whole(bitmap.rect());
    eachRow(lines, [&](QPoint text, QPoint point, quint32 colour, const QString& caption) {
        const int w = metrics.horizontalAdvance(caption) / 2;
        const int h = metrics.height() / 2;
        painter.setClipRegion(whole.subtracted(
            QRect(QPoint(text.x() - w - 2, text.y() - h - 2), QPoint(text.x() + w + 2, text.y() + h + 2))));
        painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        painter.drawLine(text, point);
        painter.setClipping(false);
        painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        painter.setBrush(PointColour(colour));
        painter.drawEllipse(QRect(point.x() - 4, point.y() - 4, 8, 8));
    });
}

void TAkupunkturtafel::RenderLabels(QImage& bitmap, TDataSet& labels)
{
    if (bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    QFont font(QStringLiteral("Arial"), 8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    eachRow(labels, [&](QPoint text, QPoint, quint32, const QString& caption) {
        const int width = metrics.horizontalAdvance(caption);
        const int height = metrics.height();
        painter.drawText(QRect(text.x() - width / 2, text.y() - height / 2, width, height),
                         Qt::AlignLeft | Qt::AlignTop, caption);
    });
}
