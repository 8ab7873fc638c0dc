#pragma once

// Image lists: numbered pictures of one size, as the trees, lists, tool bars and grids
// of the program address them by index. Each picture comes in the normal look and in
// the disabled look (grey, blended into the background) that tool buttons and
// disabled controls show. A list can register some of its pictures as overlays, drawn
// on top of another picture of the same list (significance and selection marks of the
// catalog trees).

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>

class QPainter;

class TImageList : public QObject {
    Q_OBJECT
public:
    // Overlay slots 0 .. MaxOverlays - 1; stored overlay numbers stay within them.
    static constexpr int MaxOverlays = 15;

    // Name is the list's component name ("pnglAction24x24").
    TImageList(const QString& name, int width, int height, QObject* owner = nullptr);

    QString Name() const { return objectName(); }
    int Width() const { return FSize.width(); }
    int Height() const { return FSize.height(); }
    QSize Size() const { return FSize; }
    int Count() const { return int(FNormal.size()); }

    // Appends a picture and returns its index. A picture of another size is scaled to
    // the list's size; a null image becomes a transparent picture, so that the
    // indexes of the pictures after it stay where the windows expect them.
    int Add(const QImage& image);
    void Clear();

    // Normal and disabled look; a null icon or pixmap for an index out of range.
    QIcon Icon(int index) const;
    QPixmap Pixmap(int index, QIcon::Mode mode = QIcon::Normal) const;

    // Registers picture ImageIndex as overlay OverlayIndex; false when either is out
    // of range. Overlay returns the picture index of a slot, or -1.
    bool SetOverlay(int overlayIndex, int imageIndex);
    int Overlay(int overlayIndex) const;

    // Picture ImageIndex with the overlay drawn on top; the plain picture when the
    // overlay slot is empty or out of range (trees pass -1 for "no overlay").
    QPixmap Overlaid(int imageIndex, int overlayIndex, QIcon::Mode mode = QIcon::Normal) const;
    // The same as an icon with both looks; cached, since trees ask for it per node.
    QIcon OverlaidIcon(int imageIndex, int overlayIndex) const;

    // Draws picture Index with its top left corner at (x, y), as grids and owner-drawn
    // cells do.
    void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;

private:
    QSize FSize;
    QList<QPixmap> FNormal;
    QList<QPixmap> FDisabled;
    int FOverlays[MaxOverlays];
    mutable QHash<quint64, QIcon> FOverlaidIcons;
};

namespace Yeno {

// The disabled look of a picture: grey, lightened, and half transparent, so that it
// reads as unavailable on any background. Used for the lists and for the glyph
// pictures rendered at build time.
QImage DisabledImage(const QImage& image);

// Which image list a tree or list view shows. Views do not own lists: they carry the
// list's name in the dynamic property "imageList" (small images) and
// "stateImageList" (state images), which is what the image module reads to hand them
// the list of the same category at the current display size. A view "has images"
// when the property holds a name. Setting a list through its pointer also keeps the
// pointer (property "imageListObject" / "stateImageListObject") for painting and,
// for small images, sets an item view's icon size to the list's size.
void SetImageList(QObject* view, const QString& listName);
void SetImageList(QObject* view, TImageList* list);
QString ImageListName(const QObject* view);
TImageList* ImageList(const QObject* view);

void SetStateImageList(QObject* view, const QString& listName);
void SetStateImageList(QObject* view, TImageList* list);
QString StateImageListName(const QObject* view);
TImageList* StateImageList(const QObject* view);

} // namespace Yeno
