#pragma once

// An acupuncture chart: a body picture in four layers (skin, muscles, bones, organs) that
// are mixed by four weights, and the markers and captions of the points drawn on it.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <array>

class QIODevice;
class QPainter;
class TDataSet;

class TAkupunkturtafel {
public:
    static constexpr int LayerCount = 4;

    // Fills the four layers from the column "Bild" of the first four records: a record
    // whose picture is empty or no JPEG gives an empty layer; past the last record the
    // last one is used again. Layers of a size other than the first are scaled to it.
    void LoadLayer(TDataSet& pictures);
    // The same from the pictures themselves, in layer order.
    void LoadLayer(const QList<QByteArray>& pictures);
    void Clear();

    const QImage& Layer(int index) const { return FLayers[size_t(index)]; }

    // The mix of the layers: every channel (w0 L0 + w1 L1 + w2 L2 + w3 L3) / (w0 + w1 + w2 + w3),
    // a half rounded to the even neighbour; 192 everywhere when all weights are 0. An empty
    // layer takes no part. Empty when the skin layer is empty.
    QImage Mix(quint8 haut, quint8 muskeln, quint8 knochen, quint8 organe) const;
    // Writes the mixed picture to the stream as a bitmap (BMP); false when there is none.
    bool LayerToStream(QIODevice& stream, quint8 haut, quint8 muskeln, quint8 knochen, quint8 organe) const;

    // The markers of the rows of Lines (ID, TextX, TextY, PunktX, PunktY, PunktCol, Caption):
    // a grey dotted leader from the caption's centre to the point that spares the caption,
    // and a circle filled with the point's colour. Lines is opened when it is closed and
    // closed again afterwards.
    static void RenderLines(QImage& bitmap, TDataSet& lines);
    // The captions of the rows, bold Arial 8, centred on (TextX, TextY).
    static void RenderLabels(QImage& bitmap, TDataSet& labels);

    // A colour of the column PunktCol: blue in the high byte, red in the low byte.
    static QColor PointColour(quint32 value);
    // Weight of a slider at position 0 (top, full) to 15 (bottom, none).
    static quint8 SliderWeight(int position);
    // Numerator / denominator to the nearest integer, a half to the even neighbour.
    static int RoundHalfEven(qint64 numerator, qint64 denominator);

private:
    std::array<QImage, LayerCount> FLayers;
};
