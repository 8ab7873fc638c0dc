/*
 * Builds one radio button per caption in a button group whose ids are the item indexes, so the
 * checked id is the index.
 */
#include "platformwidgets/radiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), FGroup(new QButtonGroup(this)), FLayout(new QVBoxLayout(this))
{
    FGroup->setExclusive(true);
    // A change toggles two buttons, the old one off and the new one on; the filter reports it
    // once.
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            Q_EMIT ItemIndexChanged(id);
    });
}

void TRadioGroup::SetItems(const QStringList& items)
{
    const int checked = ItemIndex();
    for (QAbstractButton* button : FGroup->buttons()) {
        FGroup->removeButton(button);
        delete button;
    }
    FItems = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        FGroup->addButton(button, i);
        FLayout->addWidget(button);
    }
    // The new buttons start unchecked, so a surviving index is signalled again.
    SetItemIndex(checked);
}

int TRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = FGroup->button(index))
        button->setChecked(true);
}
