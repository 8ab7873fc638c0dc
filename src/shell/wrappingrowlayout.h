#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in one row while everything fits; in a narrow window the last item takes a row
// of its own below (the record bar's navigator, the description's combo), so that nothing runs out of
// the window or shrinks past use. The stretching item gives up its width first.
class TWrappingRowLayout : public QLayout {
public:
    // StretchRoom: the width the stretching item keeps in one row.
    TWrappingRowLayout(QWidget* parent, int stretchRoom);
    ~TWrappingRowLayout() override;
    TWrappingRowLayout(const TWrappingRowLayout&) = delete;
    TWrappingRowLayout& operator=(const TWrappingRowLayout&) = delete;

    void addItem(QLayoutItem* item) override { FItems.append(item); }
    int count() const override { return int(FItems.size()); }
    QLayoutItem* itemAt(int index) const override { return FItems.value(index); }
    QLayoutItem* takeAt(int index) override;
    // The item that yields its width; the others keep theirs.
    void SetStretchItem(QWidget* widget) { FStretch = widget; }

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    bool stretches(int index) const;
    int fixedWidth(int index) const;
    int oneRowWidth() const;
    bool fitsOneRow(int width) const { return width >= oneRowWidth(); }
    int rowHeight(int from, int to) const;
    void placeRow(int from, int to, int left, int top, int width, int height);

    QList<QLayoutItem*> FItems;
    QWidget* FStretch = nullptr;
    int FStretchRoom;
};
