#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QToolBar;

// The commands of a window by ID: each action is registered once under its ID, its
// component name ("itmBeenden"), and menus and tool bars are built from lists of IDs.
// The actions keep their owner (the window), so that their component paths and texts
// stay those of the window's components.
class TActionManager {
public:
    // In a list of IDs, the entry that stands for a separator.
    static constexpr QLatin1String Separator{"-"};

    // Registers the action under its object name; false (and nothing registered) when the
    // name is empty or already taken.
    bool Register(QAction* action);
    QAction* Action(const QString& id) const;
    // The registered actions that still exist, in the order of registration.
    QList<QAction*> Actions() const;

    // Appends the commands to the menu; an ID that is not registered is skipped.
    void FillMenu(QMenu* menu, const QStringList& ids) const;
    // Appends the commands to the tool bar; each button is named after its command
    // (ButtonName), so that localization and tests find it.
    void FillToolBar(QToolBar* toolBar, const QStringList& ids) const;

    // The component name of a command's tool bar button: "itmBeenden" gives "tbtnBeenden";
    // a command that exists only as a button ("tbtn...") keeps its ID.
    static QString ButtonName(const QString& id);

private:
    QHash<QString, QPointer<QAction>> FById;
    QStringList FOrder;
};
