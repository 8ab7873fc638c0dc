#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QVBoxLayout;

// A captioned box of radio buttons, one per item, with the checked item's index.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const { return FItems; }
    // Keeps the checked index when it still exists.
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);

Q_SIGNALS:
    void ItemIndexChanged(int index);

private:
    QStringList FItems;
    QButtonGroup* FGroup;
    QVBoxLayout* FLayout;
};
