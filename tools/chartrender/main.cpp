// yeno-chartrender: turns the vector sources of the acupuncture charts into their picture
// layers, and mixes a chart the way the charts window does so that it can be reviewed.
//
//   yeno-chartrender --all <chart folder> <output folder>
//       Renders every <stem>.svg of the chart folder into <stem>-haut.jpg, -muskeln.jpg,
//       -knochen.jpg and -organe.jpg: the skin, muscle, bone and organ layers, each the
//       size the drawing declares.
//   yeno-chartrender --review <chart.svg> <out.png> [--weights h,m,k,o]
//                    [--points <Akupunkturtafelpunkte.tsv> <Akupunkturpunktangaben.tsv> <chart ID>]
//       Mixes the four layers with the weights (0 to 1 each, default 1,0,0,0: skin only)
//       as the charts window does and, with --points, marks the chart's points with dot,
//       leader line and code as the window and the printed chart show them.
//
// A drawing holds its layers as top-level groups <g id="haut">, <g id="muskeln">,
// <g id="knochen"> and <g id="organe">; what lies outside them is drawn on every layer.

#include "common/toolmain.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextStream>
#include <array>
#include <cmath>

namespace {

using Yeno::Tool::Fail;

const std::array<QString, 4> kLayers = {QStringLiteral("haut"), QStringLiteral("muskeln"),
                                        QStringLiteral("knochen"), QStringLiteral("organe")};

// The drawing with every layer group but one switched off.
QByteArray LayerSource(const QByteArray& svg, int layer)
{
    QByteArray result = svg;
    for (int i = 0; i < int(kLayers.size()); ++i) {
        if (i == layer)
            continue;
        const QByteArray open = "<g id=\"" + kLayers[i].toLatin1() + '"';
        result.replace(open, QByteArray(open + " display=\"none\""));
    }
    return result;
}

// Renders one layer on white, as the JPEG will hold it. Null when the drawing is broken or
// lacks the layer.
QImage RenderLayer(const QByteArray& svg, int layer, QString* error)
{
    if (!svg.contains(QByteArray("<g id=\"" + kLayers[layer].toLatin1() + '"'))) {
        *error = QStringLiteral("the layer group \"%1\" is missing").arg(kLayers[layer]);
        return QImage();
    }
    QSvgRenderer renderer(LayerSource(svg, layer));
    if (!renderer.isValid()) {
        *error = QStringLiteral("not a valid SVG drawing");
        return QImage();
    }
    const QSize size = renderer.defaultSize();
    if (size.isEmpty() || size.width() > 4000 || size.height() > 4000) {
        *error = QStringLiteral("the drawing declares no usable size");
        return QImage();
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

bool ReadFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("cannot read %1").arg(path));
        return false;
    }
    *bytes = file.readAll();
    return true;
}

bool RenderLayers(const QString& svgPath, std::array<QImage, 4>* layers)
{
    QByteArray svg;
    if (!ReadFile(svgPath, &svg))
        return false;
    for (int i = 0; i < 4; ++i) {
        QString error;
        (*layers)[i] = RenderLayer(svg, i, &error);
        if ((*layers)[i].isNull()) {
            Fail(QStringLiteral("%1: %2").arg(svgPath, error));
            return false;
        }
    }
    return true;
}

int RenderAll(const QString& source, const QString& out)
{
    const QFileInfoList charts =
        QDir(source).entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    if (charts.isEmpty()) {
        Fail(QStringLiteral("no chart drawings in %1").arg(source));
        return 1;
    }
    if (!QDir().mkpath(out)) {
        Fail(QStringLiteral("cannot create %1").arg(out));
        return 1;
    }
    // Layers of drawings that are gone would still be found by the data builder.
    QStringList current;
    for (const QFileInfo& chart : charts) {
        for (const QString& layer : kLayers)
            current.append(QStringLiteral("%1-%2.jpg").arg(chart.completeBaseName(), layer));
    }
    for (const QString& file : QDir(out).entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        if (!current.contains(file))
            QFile::remove(QDir(out).filePath(file));
    }
    for (const QFileInfo& chart : charts) {
        std::array<QImage, 4> layers;
        if (!RenderLayers(chart.filePath(), &layers))
            return 1;
        for (int i = 0; i < 4; ++i) {
            const QString file =
                QDir(out).filePath(QStringLiteral("%1-%2.jpg").arg(chart.completeBaseName(), kLayers[i]));
            if (!layers[i].save(file, "JPEG", 90)) {
                Fail(QStringLiteral("cannot write %1").arg(file));
                return 1;
            }
        }
    }
    return 0;
}

// Half goes to the even neighbour, as in the charts window.
int RoundHalfEven(double value)
{
    return int(std::nearbyint(value));
}

// Each channel is the weighted mean of the layers; no weight at all gives a light grey.
QImage Mix(const std::array<QImage, 4>& layers, const std::array<int, 4>& weights)
{
    QImage result(layers[0].size(), QImage::Format_RGB32);
    const int sum = weights[0] + weights[1] + weights[2] + weights[3];
    if (sum == 0) {
        result.fill(QColor(192, 192, 192));
        return result;
    }
    for (int y = 0; y < result.height(); ++y) {
        auto* target = reinterpret_cast<QRgb*>(result.scanLine(y));
        std::array<const QRgb*, 4> source;
        for (int i = 0; i < 4; ++i)
            source[i] = reinterpret_cast<const QRgb*>(layers[i].constScanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            double r = 0, g = 0, b = 0;
            for (int i = 0; i < 4; ++i) {
                r += weights[i] * qRed(source[i][x]);
                g += weights[i] * qGreen(source[i][x]);
                b += weights[i] * qBlue(source[i][x]);
            }
            target[x] = qRgb(RoundHalfEven(r / sum), RoundHalfEven(g / sum), RoundHalfEven(b / sum));
        }
    }
    return result;
}

struct Mark {
    QString code;
    QPoint point;
    QPoint text;
    QColor colour;
};

// The rows of a content TSV file as column -> value maps (comments and blank lines skipped).
QList<QHash<QString, QString>> ReadTsv(const QString& path, bool* ok)
{
    QList<QHash<QString, QString>> rows;
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!*ok) {
        Fail(QStringLiteral("cannot read %1").arg(path));
        return rows;
    }
    QTextStream in(&file);
    QStringList header;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (header.isEmpty()) {
            header = fields;
            continue;
        }
        QHash<QString, QString> row;
        for (int i = 0; i < header.size() && i < fields.size(); ++i)
            row.insert(header[i], fields[i]);
        rows.append(row);
    }
    return rows;
}

bool ReadMarks(const QString& placements, const QString& codes, int chart, QList<Mark>* marks)
{
    bool ok = false;
    QHash<QString, QString> codeOf;
    for (const auto& row : ReadTsv(codes, &ok))
        codeOf.insert(row.value(QStringLiteral("PunktID")), row.value(QStringLiteral("Kodierung")));
    if (!ok)
        return false;
    for (const auto& row : ReadTsv(placements, &ok)) {
        if (row.value(QStringLiteral("AkupunkturtafelID")).toInt() != chart)
            continue;
        // PunktCol keeps red in the low byte, blue in the high one.
        const quint32 colour = row.value(QStringLiteral("PunktCol")).toUInt();
        marks->append(
            {codeOf.value(row.value(QStringLiteral("PunktID"))),
             QPoint(row.value(QStringLiteral("PunktX")).toInt(), row.value(QStringLiteral("PunktY")).toInt()),
             QPoint(row.value(QStringLiteral("TextX")).toInt(), row.value(QStringLiteral("TextY")).toInt()),
             QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)});
    }
    return ok;
}

// Dot, dotted leader that stops short of the caption, and the caption centred on its spot.
void DrawMarks(QImage* image, const QList<Mark>& marks)
{
    QPainter painter(image);
    QFont font(QStringLiteral("Arial"), 8);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (const Mark& mark : marks) {
        const int w = metrics.horizontalAdvance(mark.code) / 2;
        const int h = metrics.height() / 2;
        QPainterPath outside;
        outside.addRect(QRectF(image->rect()));
        QPainterPath caption;
        caption.addRect(QRectF(mark.text.x() - w - 2, mark.text.y() - h - 2, 2 * w + 4, 2 * h + 4));
        painter.save();
        painter.setClipPath(outside.subtracted(caption));
        painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        painter.drawLine(mark.text, mark.point);
        painter.restore();
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(mark.colour);
        painter.drawEllipse(QRect(mark.point.x() - 4, mark.point.y() - 4, 8, 8));
    }
    painter.setPen(Qt::black);
    for (const Mark& mark : marks) {
        const QRect bounds = metrics.boundingRect(mark.code);
        painter.drawText(QRect(mark.text.x() - bounds.width() / 2, mark.text.y() - metrics.height() / 2,
                               bounds.width() + 2, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, mark.code);
    }
}

int Review(const QStringList& args)
{
    // args: svg out [--weights h,m,k,o] [--points placements codes chart]
    const QString svg = args[0];
    const QString out = args[1];
    std::array<int, 4> weights = {255, 0, 0, 0};
    QList<Mark> marks;
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--weights") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char(','));
            if (parts.size() != 4) {
                Fail(QStringLiteral("--weights needs four values"));
                return 2;
            }
            for (int k = 0; k < 4; ++k) {
                bool ok = false;
                const double value = parts[k].toDouble(&ok);
                if (!ok || value < 0 || value > 1) {
                    Fail(QStringLiteral("weight \"%1\" is not between 0 and 1").arg(parts[k]));
                    return 2;
                }
                weights[k] = RoundHalfEven(value * 255);
            }
        } else if (args[i] == QLatin1String("--points") && i + 3 < args.size()) {
            if (!ReadMarks(args[i + 1], args[i + 2], args[i + 3].toInt(), &marks))
                return 1;
            i += 3;
        } else {
            Fail(QStringLiteral("unknown argument %1").arg(args[i]));
            return 2;
        }
    }
    std::array<QImage, 4> layers;
    if (!RenderLayers(svg, &layers))
        return 1;
    // The window mixes what it loaded, so review what the JPEGs hold.
    for (QImage& layer : layers) {
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            layer.save(&buffer, "JPEG", 90);
        }
        layer = QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
    }
    QImage mixed = Mix(layers, weights);
    DrawMarks(&mixed, marks);
    if (!mixed.save(out, "PNG")) {
        Fail(QStringLiteral("cannot write %1").arg(out));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Yeno::Tool::RunWithoutScreen();
    QGuiApplication app(argc, argv);
    return Yeno::Tool::RunCommand(
        app.arguments(),
        QStringLiteral("usage: yeno-chartrender --all <chart folder> <output folder>\n"
                       "       yeno-chartrender --review <chart.svg> <out.png> [--weights h,m,k,o]\n"
                       "                        [--points <placements.tsv> <codes.tsv> <chart ID>]"),
        {{QStringLiteral("--all"), 2, 2, [](const QStringList& args) { return RenderAll(args[0], args[1]); }},
         {QStringLiteral("--review"), 2, Yeno::Tool::TCommand::kNoLimit, Review}});
}
