#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QStackedWidget;
class QTabBar;
class QWidget;

// A window's pages with the tab set that chooses them: one page shows at a time, the page of
// the current tab (pages and tabs pair by their order). The window places the stack and the
// tab set in its own layout; the tab set is shaped for the bottom edge and made after the pages,
// so that it follows them in the focus chain.
class TTabPages : public QObject {
    Q_OBJECT
public:
    // The stack under parent, named stackName.
    TTabPages(QWidget* parent, const QString& stackName);

    QStackedWidget* Stack() const { return FStack; }
    QTabBar* Tabs() const { return FTabs; } // none before AddTabs
    int Count() const;
    QWidget* Page(int tab) const;

    // A page of its own: a column without margins.
    QWidget* NewPage(const QString& name);
    void AddPage(QWidget* page);
    // The tab set under the parent, named name, with its hint (none when empty) and the tab
    // texts in the pages' order.
    QTabBar* AddTabs(const QString& name, const QString& hint, const QStringList& tabs);

    // Shows the page and makes its tab current; a change of the tab set by the user comes here
    // too. OnActivated then runs once.
    void SetActive(int tab);
    int Active() const;
    std::function<void(int tab)> OnActivated;

private:
    QStackedWidget* FStack;
    QTabBar* FTabs = nullptr;
};
