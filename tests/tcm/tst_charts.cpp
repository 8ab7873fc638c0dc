// The acupuncture charts of the built data folder: pictures in four layers of one size,
// every point of the catalog placed, and placements that fit the drawn figure.

#include "builtdata.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

struct TPlacement {
    int Chart = 0;
    QPoint Point;
    QPoint Text;
    quint32 Colour = 0;
};

} // namespace

class TstCharts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void chartsHaveFourLayersOfOneSize();
    void everyPointIsPlacedOnTheFigure();
    void knownPlaces_data();
    void knownPlaces();
    void oneColourPerChannel();

private:
    QSqlDatabase FPractice;
    QSqlDatabase FPicture;
    QHash<int, QList<QImage>> FLayers; // chart ID -> skin, muscles, bones, organs
    QHash<QString, int> FPointId;      // code -> PunktID
    QMultiHash<int, TPlacement> FPlaced;
};

void TstCharts::initTestCase()
{
    FPractice = OpenBuiltData(QStringLiteral("charts-practice"), QStringLiteral("YenoData.mdb"));
    FPicture = OpenBuiltData(QStringLiteral("charts-picture"), QStringLiteral("YenoPicture.mdb"));
    QSqlDatabase language =
        OpenBuiltData(QStringLiteral("charts-language"), QStringLiteral("Deutsch/YenoLng.mdb"));

    QSqlQuery charts(QStringLiteral("SELECT AkupunkturtafelID, BildID FROM Akupunkturtafeln"), FPractice);
    while (charts.next()) {
        // The picture query of the charts window; the layers come in the order of the rows.
        QSqlQuery pictures(FPicture);
        pictures.prepare(QStringLiteral(
            "SELECT Bilder.Bild FROM Bilder WHERE Bilder.BildID=:BildID OR Bilder.ParentID=:BildID"));
        pictures.bindValue(QStringLiteral(":BildID"), charts.value(1));
        QVERIFY(pictures.exec());
        QList<QImage>& layers = FLayers[charts.value(0).toInt()];
        while (pictures.next())
            layers.append(QImage::fromData(pictures.value(0).toByteArray(), "JPEG"));
    }
    QSqlQuery codes(QStringLiteral("SELECT PunktID, Kodierung FROM Akupunkturpunktangaben"), language);
    while (codes.next())
        FPointId.insert(codes.value(1).toString(), codes.value(0).toInt());
    QSqlQuery placed(
        QStringLiteral("SELECT AkupunkturtafelID, PunktID, PunktX, PunktY, TextX, TextY, PunktCol "
                       "FROM Akupunkturtafelpunkte"),
        FPractice);
    while (placed.next()) {
        FPlaced.insert(placed.value(1).toInt(),
                       {placed.value(0).toInt(), QPoint(placed.value(2).toInt(), placed.value(3).toInt()),
                        QPoint(placed.value(4).toInt(), placed.value(5).toInt()), placed.value(6).toUInt()});
    }
}

void TstCharts::chartsHaveFourLayersOfOneSize()
{
    // Front, back and side of the body, head front and side, arm, leg and their close-ups.
    QVERIFY2(FLayers.size() >= 7, qPrintable(QString::number(FLayers.size())));
    for (auto it = FLayers.cbegin(); it != FLayers.cend(); ++it) {
        const QList<QImage>& layers = it.value();
        QCOMPARE(layers.size(), 4);
        for (const QImage& layer : layers) {
            QVERIFY2(!layer.isNull(), qPrintable(QStringLiteral("chart %1").arg(it.key())));
            QCOMPARE(layer.size(), layers.first().size());
        }
        // Skin and muscles differ where the body is, and agree on the white around it.
        const QImage& skin = layers[0];
        QCOMPARE(skin.pixelColor(2, 2), layers[1].pixelColor(2, 2));
        QVERIFY(skin != layers[1]);
    }
}

void TstCharts::everyPointIsPlacedOnTheFigure()
{
    QSqlQuery missing(
        QStringLiteral("SELECT PunktID FROM Akupunkturpunkte WHERE Punkt = 1 AND PunktID NOT IN "
                       "(SELECT PunktID FROM Akupunkturtafelpunkte)"),
        FPractice);
    QVERIFY(!missing.next());
    QSqlQuery count(QStringLiteral("SELECT count(*) FROM Akupunkturpunkte WHERE Punkt = 1"), FPractice);
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 409);

    for (auto it = FPlaced.cbegin(); it != FPlaced.cend(); ++it) {
        const TPlacement& p = it.value();
        const QImage& skin = FLayers.value(p.Chart).value(0);
        QVERIFY(skin.rect().contains(p.Point) && skin.rect().contains(p.Text));
        // The dot lies on the drawn body, not on the white around it.
        const QColor under = skin.pixelColor(p.Point);
        QVERIFY2(under.red() < 245 || under.green() < 245 || under.blue() < 245,
                 qPrintable(QStringLiteral("point %1 on chart %2 at %3,%4 lies beside the figure")
                                .arg(it.key())
                                .arg(p.Chart)
                                .arg(p.Point.x())
                                .arg(p.Point.y())));
    }
}

void TstCharts::knownPlaces_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("chart");
    QTest::addColumn<QRectF>("region"); // fractions of the picture's width and height
    // The back of the hand is the right half of the hand chart, below the wrist.
    QTest::newRow("Di 4 on the back of the hand") << "Di 4" << 9 << QRectF(0.5, 0.1, 0.5, 0.5);
    // The outer leg stands on the left half, Ma 36 a little below the knee.
    QTest::newRow("Ma 36 below the knee") << "Ma 36" << 10 << QRectF(0.0, 0.5, 0.5, 0.2);
    // LG 20 at the top of the head in the side view.
    QTest::newRow("LG 20 at the vertex") << "LG 20" << 7 << QRectF(0.2, 0.0, 0.4, 0.2);
    QTest::newRow("KG 17 on the front midline") << "KG 17" << 1 << QRectF(0.45, 0.2, 0.1, 0.15);
    QTest::newRow("KG 17 on the trunk close-up") << "KG 17" << 2 << QRectF(0.45, 0.2, 0.1, 0.15);
    QTest::newRow("Bl 23 beside the lower spine") << "Bl 23" << 3 << QRectF(0.5, 0.35, 0.1, 0.15);
    QTest::newRow("Ni 1 on the sole") << "Ni 1" << 11 << QRectF(0.5, 0.2, 0.5, 0.4);
}

void TstCharts::knownPlaces()
{
    QFETCH(QString, code);
    QFETCH(int, chart);
    QFETCH(QRectF, region);
    QVERIFY(FPointId.contains(code));
    const QList<TPlacement> placements = FPlaced.values(FPointId.value(code));
    const auto it = std::find_if(placements.cbegin(), placements.cend(),
                                 [chart](const TPlacement& p) { return p.Chart == chart; });
    QVERIFY2(it != placements.cend(), qPrintable(code + QStringLiteral(" is not on chart %1").arg(chart)));
    const QSize size = FLayers.value(chart).value(0).size();
    const QPointF relative(double(it->Point.x()) / size.width(), double(it->Point.y()) / size.height());
    QVERIFY2(region.contains(relative),
             qPrintable(QStringLiteral("%1 at %2, %3").arg(code).arg(relative.x()).arg(relative.y())));
}

void TstCharts::oneColourPerChannel()
{
    const auto colour = [this](const QString& code) { return FPlaced.value(FPointId.value(code)).Colour; };
    QCOMPARE(colour(QStringLiteral("Ma 36")), colour(QStringLiteral("Ma 1")));
    QVERIFY(colour(QStringLiteral("Ma 36")) != colour(QStringLiteral("Gb 34")));
    // Red in the low byte: the stomach channel's yellow has full red and no blue.
    QCOMPARE(colour(QStringLiteral("Ma 36")) & 0xFF, 255u);
    QCOMPARE(colour(QStringLiteral("Ma 36")) >> 16, 0u);
}

QTEST_MAIN(TstCharts)
#include "tst_charts.moc"
