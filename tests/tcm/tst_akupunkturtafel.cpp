// The chart renderer: layers from picture blobs, the weighted mix with its rounding, and the
// markers drawn for the points.

#include "platform/dataset.h"
#include "tcm/akupunkturtafel.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QTest>

namespace {

QImage solid(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage noise(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFF);
    }
    return image;
}

// A JPEG of maximal quality; what it decodes to is what the layer holds.
QByteArray jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    return bytes;
}

// The mix of one channel as written down: per channel, weighted sum over the weights' sum.
QImage referenceMix(const QList<QImage>& layers, const QList<int>& weights)
{
    int sum = 0;
    for (int w : weights)
        sum += w;
    QImage result(layers[0].size(), QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            int channel[3] = {};
            for (int c = 0; c < 3; ++c) {
                qint64 num = 0;
                for (int k = 0; k < 4; ++k) {
                    const QRgb p = layers[k].pixel(x, y);
                    num += qint64(weights[k]) * (c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p));
                }
                channel[c] = sum == 0 ? 192 : TAkupunkturtafel::RoundHalfEven(num, sum);
            }
            result.setPixel(x, y, qRgb(channel[0], channel[1], channel[2]));
        }
    return result;
}

} // namespace

class TstAkupunkturtafel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sliderWeights();
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void mixMatchesTheFormula_data();
    void mixMatchesTheFormula();
    void sliderMixes_data();
    void sliderMixes();
    void badLayers_data();
    void badLayers();
    void layerToStream();
    void renderLines();

private:
    QSqlDatabase FDb;
};

void TstAkupunkturtafel::initTestCase()
{
    FDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tafel"));
    FDb.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(FDb.open());
}

void TstAkupunkturtafel::sliderWeights()
{
    // Top is full weight, bottom none; position 8 gives 7/15 of 255.
    QCOMPARE(TAkupunkturtafel::SliderWeight(0), quint8(255));
    QCOMPARE(TAkupunkturtafel::SliderWeight(8), quint8(119));
    QCOMPARE(TAkupunkturtafel::SliderWeight(15), quint8(0));
    QCOMPARE(TAkupunkturtafel::SliderWeight(99), quint8(0));
}

void TstAkupunkturtafel::roundsHalfToEven_data()
{
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("expected");
    QTest::newRow("2.5 gives 2") << 5 << 2 << 2;
    QTest::newRow("3.5 gives 4") << 7 << 2 << 4;
    QTest::newRow("below half") << 49 << 100 << 0;
    QTest::newRow("above half") << 51 << 100 << 1;
    QTest::newRow("254.5 gives 254") << 509 << 2 << 254;
}

void TstAkupunkturtafel::roundsHalfToEven()
{
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(int, expected);
    QCOMPARE(TAkupunkturtafel::RoundHalfEven(numerator, denominator), expected);
}

void TstAkupunkturtafel::mixMatchesTheFormula_data()
{
    QTest::addColumn<QList<int>>("weights");
    QTest::newRow("all four") << QList<int>{255, 119, 34, 17};
    QTest::newRow("largest sum") << QList<int>{255, 255, 255, 255};
    QTest::newRow("two layers, halves") << QList<int>{1, 1, 0, 0};
    QTest::newRow("three layers") << QList<int>{0, 3, 5, 7};
    QTest::newRow("one weight of 1") << QList<int>{0, 0, 1, 0};
    QTest::newRow("none") << QList<int>{0, 0, 0, 0};
}

void TstAkupunkturtafel::mixMatchesTheFormula()
{
    QFETCH(QList<int>, weights);
    // An odd width, so that no line ends on a convenient boundary.
    const QSize size(37, 23);
    QList<QByteArray> blobs;
    for (quint32 k = 0; k < 4; ++k)
        blobs.append(jpeg(noise(size, 11 + k)));
    TAkupunkturtafel tafel;
    tafel.LoadLayer(blobs);
    const QList<QImage> layers{tafel.Layer(0), tafel.Layer(1), tafel.Layer(2), tafel.Layer(3)};
    const QImage mixed =
        tafel.Mix(quint8(weights[0]), quint8(weights[1]), quint8(weights[2]), quint8(weights[3]));
    QCOMPARE(mixed.convertToFormat(QImage::Format_RGB32), referenceMix(layers, weights));
}

void TstAkupunkturtafel::sliderMixes_data()
{
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QRgb>("expected");
    // Skin 200, muscles 100, bones 50, organs 10 in every channel.
    QTest::newRow("all at the bottom: grey") << QList<int>{15, 15, 15, 15} << qRgb(192, 192, 192);
    QTest::newRow("default: the skin alone") << QList<int>{0, 15, 15, 15} << qRgb(200, 200, 200);
    // (255 * 200 + 119 * 100) / 374 = 168.18...
    QTest::newRow("skin top, muscles at 8") << QList<int>{0, 8, 15, 15} << qRgb(168, 168, 168);
    QTest::newRow("organs alone") << QList<int>{15, 15, 15, 0} << qRgb(10, 10, 10);
}

void TstAkupunkturtafel::sliderMixes()
{
    QFETCH(QList<int>, positions);
    QFETCH(QRgb, expected);
    TAkupunkturtafel tafel;
    // Plain grey JPEGs decode to exactly their value.
    tafel.LoadLayer(
        {jpeg(solid(QSize(16, 16), qRgb(200, 200, 200))), jpeg(solid(QSize(16, 16), qRgb(100, 100, 100))),
         jpeg(solid(QSize(16, 16), qRgb(50, 50, 50))), jpeg(solid(QSize(16, 16), qRgb(10, 10, 10)))});
    const QImage mixed =
        tafel.Mix(TAkupunkturtafel::SliderWeight(positions[0]), TAkupunkturtafel::SliderWeight(positions[1]),
                  TAkupunkturtafel::SliderWeight(positions[2]), TAkupunkturtafel::SliderWeight(positions[3]));
    QCOMPARE(mixed.size(), QSize(16, 16));
    for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 16; x += 5)
            QCOMPARE(mixed.pixel(x, y), expected);
}

void TstAkupunkturtafel::badLayers_data()
{
    QTest::addColumn<QList<QByteArray>>("blobs");
    QTest::addColumn<QList<bool>>("present");
    QTest::addColumn<QSize>("mixedSize");
    const QByteArray skin = jpeg(solid(QSize(20, 10), qRgb(200, 0, 0)));
    const QByteArray muscle = jpeg(solid(QSize(20, 10), qRgb(0, 200, 0)));
    QTest::newRow("no pictures") << QList<QByteArray>{} << QList<bool>{false, false, false, false}
                                 << QSize(0, 0);
    QTest::newRow("empty skin") << QList<QByteArray>{QByteArray(), muscle, muscle, muscle}
                                << QList<bool>{false, true, true, true} << QSize(0, 0);
    QTest::newRow("skin not a JPEG") << QList<QByteArray>{QByteArray("GIF89a\x01\x00"), muscle}
                                     << QList<bool>{false, true, true, true} << QSize(0, 0);
    // Past the last record the last one is used again.
    QTest::newRow("two records") << QList<QByteArray>{skin, muscle} << QList<bool>{true, true, true, true}
                                 << QSize(20, 10);
    QTest::newRow("empty muscles") << QList<QByteArray>{skin, QByteArray(), muscle, muscle}
                                   << QList<bool>{true, false, true, true} << QSize(20, 10);
    // A PNG is a picture, but not the JPEG a chart layer is.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    solid(QSize(20, 10), qRgb(1, 2, 3)).save(&buffer, "PNG");
    QTest::newRow("bones a PNG") << QList<QByteArray>{skin, muscle, png, muscle}
                                 << QList<bool>{true, true, false, true} << QSize(20, 10);
}

void TstAkupunkturtafel::badLayers()
{
    QFETCH(QList<QByteArray>, blobs);
    QFETCH(QList<bool>, present);
    QFETCH(QSize, mixedSize);
    TAkupunkturtafel tafel;
    tafel.LoadLayer(blobs);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(!tafel.Layer(i).isNull(), present[i]);
    // Every weight on: an empty layer takes no part, an empty skin gives no picture.
    const QImage mixed = tafel.Mix(255, 255, 255, 255);
    QCOMPARE(mixed.size(), mixedSize);
    if (!mixed.isNull() && !present[1]) {
        // Skin and the two green layers: neither darkened by the missing one nor grey.
        const QRgb p = mixed.pixel(5, 5);
        QVERIFY2(qRed(p) > 60 && qGreen(p) > 120, qPrintable(QString::number(p, 16)));
    }
}

void TstAkupunkturtafel::layerToStream()
{
    TAkupunkturtafel tafel;
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    // No picture: nothing written.
    QVERIFY(!tafel.LayerToStream(buffer, 255, 0, 0, 0));
    QVERIFY(written.isEmpty());

    // A muscle layer of another size is fitted to the skin's at load.
    tafel.LoadLayer(
        {jpeg(solid(QSize(30, 20), qRgb(100, 100, 100))), jpeg(solid(QSize(60, 10), qRgb(0, 0, 0)))});
    QCOMPARE(tafel.Layer(1).size(), QSize(30, 20));
    QVERIFY(tafel.LayerToStream(buffer, 255, 255, 0, 0));
    const QImage read = QImage::fromData(written, "BMP");
    QCOMPARE(read.size(), QSize(30, 20));
    QCOMPARE(read.pixel(7, 7), qRgb(50, 50, 50));
}

void TstAkupunkturtafel::renderLines()
{
    // Two points: one inside, one placed outside the picture (drawn clipped, no fault).
    TDataSet lines;
    lines.SetDatabase(FDb);
    lines.SetSQL(QStringLiteral(
        "SELECT 5 AS ID, 60 AS TextX, 20 AS TextY, 20 AS PunktX, 60 AS PunktY, 16711680 AS PunktCol, "
        "'Lu 1' AS Caption UNION ALL SELECT 6, 500, -40, 900, 900, 255, 'Di 4'"));
    QImage bitmap = solid(QSize(100, 100), qRgb(255, 255, 255));
    TAkupunkturtafel::RenderLines(bitmap, lines);
    // Closed before, closed after.
    QVERIFY(!lines.Active());
    // The circle is filled with the colour of the high byte: blue.
    QCOMPARE(bitmap.pixel(20, 60), qRgb(0, 0, 255));
    QCOMPARE(bitmap.pixel(20, 56), qRgb(0, 0, 0));
    // The leader spares the caption: no grey at the caption's centre, grey half way.
    QCOMPARE(bitmap.pixel(60, 20), qRgb(255, 255, 255));
    bool grey = false;
    for (int d = -1; d <= 1; ++d)
        grey = grey || bitmap.pixel(40 + d, 40 - d) != qRgb(255, 255, 255) ||
               bitmap.pixel(40, 40 + d) != qRgb(255, 255, 255);
    QVERIFY(grey);

    // The captions are written centred on their place.
    QImage labels = solid(QSize(100, 100), qRgb(255, 255, 255));
    lines.Open();
    TAkupunkturtafel::RenderLabels(labels, lines);
    QVERIFY(lines.Active());
    int dark = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 45; x < 75; ++x)
            dark += qGray(labels.pixel(x, y)) < 128;
    QVERIFY(dark > 10);
    QCOMPARE(labels.pixel(10, 90), qRgb(255, 255, 255));
}

QTEST_MAIN(TstAkupunkturtafel)
#include "tst_akupunkturtafel.moc"
