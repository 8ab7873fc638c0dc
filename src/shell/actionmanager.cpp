/*
 * Keeps a window's commands under their object names and builds menus and tool bars from lists of
 * those names. Register fills a hash for the lookup and a list for the order. The two fill methods
 * look up each ID through Action, so the commands must be registered first.
 */
#include "shell/actionmanager.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

bool TActionManager::Register(QAction* action)
{
    if (!action || action->objectName().isEmpty() || FById.value(action->objectName()))
        return false;
    const QString id = action->objectName();
    // An ID whose action was destroyed still stands in the order list, so a new action of that
    // name takes over the old place and is not listed twice.
    if (!FById.contains(id))
        FOrder.append(id);
    FById.insert(id, action);
    return true;
}

QAction* TActionManager::Action(const QString& id) const
{
    return FById.value(id);
}

QList<QAction*> TActionManager::Actions() const
{
    QList<QAction*> actions;
    for (const QString& id : FOrder)
        if (QAction* action = FById.value(id))
            actions.append(action);
    return actions;
}

void TActionManager::FillMenu(QMenu* menu, const QStringList& ids) const
{
    for (const QString& id : ids) {
        if (id == Separator)
            menu->addSeparator();
        else if (QAction* action = Action(id))
            menu->addAction(action);
    }
}

void TActionManager::FillToolBar(QToolBar* toolBar, const QStringList& ids) const
{
    for (const QString& id : ids) {
        if (id == Separator) {
            toolBar->addSeparator();
        } else if (QAction* action = Action(id)) {
            toolBar->addAction(action);
            toolBar->widgetForAction(action)->setObjectName(ButtonName(id));
        }
    }
}

QString TActionManager::ButtonName(const QString& id)
{
    if (id.startsWith(QLatin1String("itm")))
        return QStringLiteral("tbtn") + id.mid(3);
    return id;
}
