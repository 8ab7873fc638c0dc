/*
 * Holds numbered pictures of one size in a normal and a grey look, and lets views point to such a
 * list through dynamic properties. Add fits a picture to the list's size, derives its disabled
 * version and appends both, so one index serves both looks. Overlay slots hold indexes into the
 * same list; Overlaid composes the pair, and OverlaidIcon caches the result until pictures or
 * slots change.
 */
#include "platformwidgets/imagelist.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPointer>
#include <QVariant>
#include <algorithm>

namespace {
constexpr char kImageList[] = "imageList";
constexpr char kImageListObject[] = "imageListObject";
constexpr char kStateImageList[] = "stateImageList";
constexpr char kStateImageListObject[] = "stateImageListObject";

QPixmap Composed(const QPixmap& base, const QPixmap& overlay)
{
    // The copy shares its pixels until the painter opens on it, so base itself stays unchanged.
    QPixmap result = base;
    QPainter painter(&result);
    painter.drawPixmap(0, 0, overlay);
    return result;
}

void StoreList(QObject* view, const char* nameProperty, const char* objectProperty, const QString& name,
               TImageList* list)
{
    if (!view)
        return;
    // An invalid QVariant removes a dynamic property, so an empty name or a null list leaves none
    // behind. The QPointer reads as null once the list is destroyed.
    view->setProperty(nameProperty, name.isEmpty() ? QVariant() : QVariant(name));
    view->setProperty(objectProperty, list ? QVariant::fromValue(QPointer<TImageList>(list)) : QVariant());
}

TImageList* StoredList(const QObject* view, const char* objectProperty)
{
    return view ? view->property(objectProperty).value<QPointer<TImageList>>().data() : nullptr;
}
} // namespace

TImageList::TImageList(const QString& name, int width, int height, QObject* owner)
    : QObject(owner), FSize(width, height)
{
    setObjectName(name);
    // -1 marks an empty slot, as 0 is a valid picture index.
    std::fill(std::begin(FOverlays), std::end(FOverlays), -1);
}

int TImageList::Add(const QImage& image)
{
    QImage picture;
    if (image.isNull()) {
        picture = QImage(FSize, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
    } else if (image.size() != FSize) {
        // The aspect ratio is given up: in a 16 by 16 list, a 32 by 16 picture is squeezed to half
        // its width.
        picture = image.scaled(FSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        picture = image;
    }
    FNormal.append(QPixmap::fromImage(picture));
    FDisabled.append(QPixmap::fromImage(Yeno::DisabledImage(picture)));
    // OverlaidIcon also caches empty icons for indexes out of range, and this picture may make one
    // of them valid.
    FOverlaidIcons.clear();
    return Count() - 1;
}

void TImageList::Clear()
{
    FNormal.clear();
    FDisabled.clear();
    // Slots refer to pictures by index, so kept values would point at nothing or at unrelated
    // pictures added later.
    std::fill(std::begin(FOverlays), std::end(FOverlays), -1);
    FOverlaidIcons.clear();
}

QIcon TImageList::Icon(int index) const
{
    if (index < 0 || index >= Count())
        return QIcon();
    QIcon icon;
    icon.addPixmap(FNormal[index], QIcon::Normal);
    icon.addPixmap(FDisabled[index], QIcon::Disabled);
    return icon;
}

QPixmap TImageList::Pixmap(int index, QIcon::Mode mode) const
{
    if (index < 0 || index >= Count())
        return QPixmap();
    // Active and Selected also get the normal look.
    return mode == QIcon::Disabled ? FDisabled[index] : FNormal[index];
}

bool TImageList::SetOverlay(int overlayIndex, int imageIndex)
{
    // A refused call leaves the slot as it was. A stored index stays valid, since pictures are
    // only appended until Clear empties the slots too.
    if (overlayIndex < 0 || overlayIndex >= MaxOverlays || imageIndex < 0 || imageIndex >= Count())
        return false;
    FOverlays[overlayIndex] = imageIndex;
    FOverlaidIcons.clear();
    return true;
}

int TImageList::Overlay(int overlayIndex) const
{
    return overlayIndex >= 0 && overlayIndex < MaxOverlays ? FOverlays[overlayIndex] : -1;
}

QPixmap TImageList::Overlaid(int imageIndex, int overlayIndex, QIcon::Mode mode) const
{
    const QPixmap base = Pixmap(imageIndex, mode);
    const int overlay = Overlay(overlayIndex);
    if (base.isNull() || overlay < 0)
        return base;
    return Composed(base, Pixmap(overlay, mode));
}

QIcon TImageList::OverlaidIcon(int imageIndex, int overlayIndex) const
{
    if (Overlay(overlayIndex) < 0)
        return Icon(imageIndex);
    // The picture index fills the upper 32 bits and the slot the lower: picture 3 with overlay 2
    // gives 12884901890.
    const quint64 key = (quint64(quint32(imageIndex)) << 32) | quint32(overlayIndex);
    auto it = FOverlaidIcons.constFind(key);
    if (it != FOverlaidIcons.constEnd())
        return *it;
    QIcon icon;
    const QPixmap normal = Overlaid(imageIndex, overlayIndex, QIcon::Normal);
    if (!normal.isNull()) {
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(Overlaid(imageIndex, overlayIndex, QIcon::Disabled), QIcon::Disabled);
    }
    FOverlaidIcons.insert(key, icon);
    return icon;
}

void TImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const
{
    const QPixmap pixmap = Pixmap(index, enabled ? QIcon::Normal : QIcon::Disabled);
    if (!pixmap.isNull())
        painter.drawPixmap(x, y, pixmap);
}

namespace Yeno {

QImage DisabledImage(const QImage& image)
{
    // Unpremultiplied 32-bit pixels are needed, because the loop reads whole QRgb values and
    // weighs the colour apart from the alpha.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = line[x];
            // Luminance lifted towards light grey keeps the shapes apart without colour;
            // the alpha is lowered so the picture sinks into any background.
            const int lum = (qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) / 32;
            // Grey runs from 80 for black to 239 for white. Opaque red has lum 87, so it becomes
            // grey 134 with alpha 153.
            const int grey = 80 + lum * 5 / 8;
            line[x] = qRgba(grey, grey, grey, qAlpha(p) * 3 / 5);
        }
    }
    return result;
}

void SetImageList(QObject* view, const QString& listName)
{
    // Passing no list also drops a pointer stored earlier, so ImageList returns null until a list
    // is set by pointer.
    StoreList(view, kImageList, kImageListObject, listName, nullptr);
}

void SetImageList(QObject* view, TImageList* list)
{
    StoreList(view, kImageList, kImageListObject, list ? list->Name() : QString(), list);
    if (auto* itemView = qobject_cast<QAbstractItemView*>(view); itemView && list)
        itemView->setIconSize(list->Size());
}

QString ImageListName(const QObject* view)
{
    return view ? view->property(kImageList).toString() : QString();
}

TImageList* ImageList(const QObject* view)
{
    return StoredList(view, kImageListObject);
}

void SetStateImageList(QObject* view, const QString& listName)
{
    StoreList(view, kStateImageList, kStateImageListObject, listName, nullptr);
}

void SetStateImageList(QObject* view, TImageList* list)
{
    // Unlike SetImageList, this leaves the view's icon size alone.
    StoreList(view, kStateImageList, kStateImageListObject, list ? list->Name() : QString(), list);
}

QString StateImageListName(const QObject* view)
{
    return view ? view->property(kStateImageList).toString() : QString();
}

TImageList* StateImageList(const QObject* view)
{
    return StoredList(view, kStateImageListObject);
}

} // namespace Yeno
