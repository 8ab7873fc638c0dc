#include "shell/localization.h"

#include "data/adodatenmodule.h"
#include "platform/components.h"
#include "platform/localizable.h"
#include "platformwidgets/radiogroup.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

namespace Yeno {
namespace {

// How an entry reaches each kind of component. Classes with their own meaning of
// caption and hint (data fields, data sets, navigator bars, selectors, forms)
// implement TLocalizable; the rest are Qt's widgets in the roles they play here:
//   menu item          QAction, or QMenu for a submenu   caption and hint
//   tab set            QTabBar                            tabs = lines of the caption
//   combo box          QComboBox                          items = lines, when there are any
//   radio group        TRadioGroup                        title = line 1, items = the rest
//   list view          QTreeView with a visible header    column captions = lines
//   edit field, memo   QLineEdit, QTextEdit, QPlainTextEdit, spin boxes: text unchanged
//   other controls     buttons, check boxes, labels, group boxes, tool bars, dock
//                      windows, tab pages, windows: caption = Caption
void applyEntry(QObject* component, const TComponentData& entry)
{
    if (auto* localizable = dynamic_cast<TLocalizable*>(component)) {
        localizable->ApplyLocalizedTexts(entry.Caption, entry.Hint);
        return;
    }
    if (auto* menu = qobject_cast<QMenu*>(component)) {
        menu->setTitle(entry.Caption);
        SetHint(menu->menuAction(), entry.Hint);
        return;
    }
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setText(entry.Caption);
        SetHint(action, entry.Hint);
        return;
    }
    auto* widget = qobject_cast<QWidget*>(component);
    if (!widget)
        return;
    SetHint(widget, entry.Hint);
    const QStringList lines = SplitLines(entry.Caption);

    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        while (tabs->count() > lines.size())
            tabs->removeTab(tabs->count() - 1);
        for (int i = 0; i < lines.size(); ++i) {
            if (i < tabs->count())
                tabs->setTabText(i, lines[i]);
            else
                tabs->addTab(lines[i]);
        }
        if (tabs->count() > 0)
            tabs->setCurrentIndex(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (!lines.isEmpty()) {
            combo->clear();
            combo->addItems(lines);
        }
    } else if (auto* group = qobject_cast<TRadioGroup*>(widget)) {
        group->setTitle(lines.value(0));
        if (lines.size() > 1)
            group->SetItems(lines.mid(1));
    } else if (auto* view = qobject_cast<QTreeView*>(widget)) {
        if (view->isHeaderHidden() || !view->model())
            return;
        auto* tree = qobject_cast<QTreeWidget*>(view);
        const int columns = view->model()->columnCount();
        for (int i = 0; i < columns && i < lines.size(); ++i) {
            if (tree)
                tree->headerItem()->setText(i, lines[i]);
            else
                view->model()->setHeaderData(i, Qt::Horizontal, lines[i]);
        }
    } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
               qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)) {
        // The text belongs to the user.
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(entry.Caption);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // Stored text is shown as it is: markup in a language file must not load pictures.
        label->setTextFormat(Qt::PlainText);
        label->setText(entry.Caption);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        box->setTitle(entry.Caption);
    } else if (qobject_cast<QToolBar*>(widget) || qobject_cast<QDockWidget*>(widget) || widget->isWindow()) {
        // A floating tool bar shows this title on its own window.
        widget->setWindowTitle(entry.Caption);
    } else if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget())) {
        if (auto* pages = qobject_cast<QTabWidget*>(stack->parentWidget()))
            pages->setTabText(pages->indexOf(widget), entry.Caption);
    }
}

} // namespace

void SetComponents(const TADODatenModule& module, QObject* component)
{
    if (!component)
        return;
    if (const TComponentData* entry = module.FindComponent(component))
        applyEntry(component, *entry);
    if (IsOwner(component))
        for (QObject* owned : OwnedComponents(component))
            if (module.FindComponent(owned))
                SetComponents(module, owned);
    if (auto* localizable = dynamic_cast<TLocalizable*>(component))
        localizable->AfterLocalization();
}

} // namespace Yeno
