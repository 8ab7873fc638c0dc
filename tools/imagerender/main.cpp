// yeno-imagerender: turns the SVG sources of the program's pictures into the PNG files
// that are compiled into the program.
//
//   yeno-imagerender --all <source folder> <output folder>
//       Renders every <Category>/<name>.svg of the source folder at 16, 24 and 32 px.
//       Numbered pictures "NN-role.svg" (members of an image list) become
//       <Category>/<size>/NN.png. Named glyphs ("FIRST.svg") become
//       <Category>/<size>/FIRST.png and FIRST_disabled.png, since buttons that show them
//       need both looks as files. A source "<stem>@<size>.svg" beside "<stem>.svg" is
//       drawn for that size instead of scaling the small one.
//   yeno-imagerender <file.svg> <size> <out.png>
//       Renders one picture, for looking at it.
//   yeno-imagerender --sheet <source folder> <out.png> [zoom]
//       A contact sheet of every picture at the three sizes (and the disabled look at
//       16 px), each enlarged by zoom without smoothing so single pixels can be judged.

#include "common/toolmain.h"
#include "platformwidgets/imagelist.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace {

using Yeno::Tool::Fail;

constexpr int kSizes[] = {16, 24, 32};

QImage Render(const QString& svgFile, int size)
{
    QSvgRenderer renderer(svgFile);
    if (!renderer.isValid())
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The source of a picture at a size: the size's own drawing when there is one.
QString SourceFor(const QFileInfo& base, int size)
{
    const QString special =
        base.dir().filePath(base.completeBaseName() + QStringLiteral("@%1.svg").arg(size));
    return QFileInfo::exists(special) ? special : base.filePath();
}

struct Picture {
    QString category;
    QFileInfo source;
    QString outputName; // "05" or "FIRST"
    bool glyph = false; // also rendered in the disabled look
};

QList<Picture> Pictures(const QString& root)
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d\\d)-[A-Za-z0-9-]+$"));
    static const QRegularExpression glyphName(QStringLiteral("^[A-Za-z0-9_]+$"));
    QList<Picture> result;
    const QDir rootDir(root);
    for (const QString& category : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir dir(rootDir.filePath(category));
        for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
            const QString stem = file.completeBaseName();
            if (stem.contains(u'@'))
                continue; // a size variant, found through its base
            Picture picture{category, file, QString(), false};
            if (const auto match = numbered.match(stem); match.hasMatch()) {
                picture.outputName = match.captured(1);
            } else if (glyphName.match(stem).hasMatch()) {
                picture.outputName = stem;
                picture.glyph = true;
            } else {
                Fail(QStringLiteral("skipped %1: not \"NN-role.svg\" nor a glyph name").arg(file.filePath()));
                continue;
            }
            result.append(picture);
        }
    }
    return result;
}

bool Save(const QImage& image, const QString& file)
{
    QDir().mkpath(QFileInfo(file).path());
    if (!image.save(file, "PNG")) {
        Fail(QStringLiteral("cannot write %1").arg(file));
        return false;
    }
    return true;
}

int RenderAll(const QString& root, const QString& out)
{
    const QList<Picture> pictures = Pictures(root);
    if (pictures.isEmpty()) {
        Fail(QStringLiteral("no pictures in %1").arg(root));
        return 1;
    }
    for (const Picture& picture : pictures) {
        for (int size : kSizes) {
            const QString source = SourceFor(picture.source, size);
            const QImage image = Render(source, size);
            if (image.isNull()) {
                Fail(QStringLiteral("cannot render %1").arg(source));
                return 1;
            }
            const QString folder = QStringLiteral("%1/%2/%3/").arg(out, picture.category).arg(size);
            if (!Save(image, folder + picture.outputName + QStringLiteral(".png")))
                return 1;
            if (picture.glyph && !Save(Yeno::DisabledImage(image),
                                       folder + picture.outputName + QStringLiteral("_disabled.png")))
                return 1;
        }
    }
    return 0;
}

int RenderOne(const QString& svg, int size, const QString& out)
{
    const QImage image = Render(svg, size);
    if (image.isNull()) {
        Fail(QStringLiteral("cannot render %1").arg(svg));
        return 1;
    }
    return Save(image, out) ? 0 : 1;
}

int Sheet(const QString& root, const QString& out, int zoom)
{
    const QList<Picture> pictures = Pictures(root);
    // One row per category; each picture takes a cell with the three sizes and the
    // disabled look side by side.
    QList<QString> categories;
    int widest = 0;
    QHash<QString, int> perCategory;
    for (const Picture& picture : pictures) {
        if (!categories.contains(picture.category))
            categories.append(picture.category);
        widest = std::max(widest, ++perCategory[picture.category]);
    }
    const int gap = 4 * zoom;
    const int cellWidth = (16 + 24 + 32 + 16) * zoom + 5 * gap;
    const int cellHeight = 32 * zoom + 2 * gap;
    // Narrow enough for an image viewer to show it without shrinking.
    const int columns = std::max(1, 1500 / cellWidth);
    int rows = 0;
    for (const QString& category : categories)
        rows += (perCategory[category] + columns - 1) / columns;
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int row = 0;
    for (const QString& category : categories) {
        int index = 0;
        for (const Picture& picture : pictures) {
            if (picture.category != category)
                continue;
            const int x0 = (index % columns) * cellWidth;
            const int y0 = (row + index / columns) * cellHeight;
            // Alternate backgrounds show pictures that rely on a light background.
            painter.fillRect(x0, y0, cellWidth, cellHeight,
                             (index + row) % 2 ? QColor(0xf2, 0xf2, 0xf2) : QColor(0xe4, 0xe8, 0xee));
            int x = x0 + gap;
            for (int size : kSizes) {
                const QImage image = Render(SourceFor(picture.source, size), size);
                painter.drawImage(QRect(x, y0 + gap, size * zoom, size * zoom), image);
                x += size * zoom + gap;
            }
            const QImage disabled = Yeno::DisabledImage(Render(picture.source.filePath(), 16));
            painter.drawImage(QRect(x, y0 + gap, 16 * zoom, 16 * zoom), disabled);
            ++index;
        }
        row += (index + columns - 1) / columns;
    }
    painter.end();
    return Save(sheet, out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Yeno::Tool::RunWithoutScreen();
    QGuiApplication app(argc, argv);
    const QString usage = QStringLiteral("usage: yeno-imagerender --all <source folder> <output folder>\n"
                                         "       yeno-imagerender <file.svg> <size> <out.png>\n"
                                         "       yeno-imagerender --sheet <source folder> <out.png> [zoom]");
    return Yeno::Tool::RunCommand(
        app.arguments(), usage,
        {{QStringLiteral("--all"), 2, 2, [](const QStringList& args) { return RenderAll(args[0], args[1]); }},
         {QStringLiteral("--sheet"), 2, 3,
          [](const QStringList& args) {
              return Sheet(args[0], args[1], args.size() == 3 ? std::max(1, args[2].toInt()) : 1);
          }},
         {QString(), 3, 3, [&usage](const QStringList& args) {
              bool ok = false;
              const int size = args[1].toInt(&ok);
              if (!args[0].endsWith(QLatin1String(".svg")) || !ok || size <= 0 || size > 1024)
                  return Yeno::Tool::Usage(usage);
              return RenderOne(args[0], size, args[2]);
          }}});
}
