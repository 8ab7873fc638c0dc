/*
 * Keeps a stacked widget and a tab bar on the same index. SetActive serves both sources of change:
 * a click arrives through the bar's currentChanged signal, while a call from code moves the bar
 * first and lets that signal finish the work. Pages and tabs are paired by position alone, so the
 * order of adding them decides which page a tab shows.
 */
#include "shell/tabpages.h"

#include "platform/components.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

TTabPages::TTabPages(QWidget* parent, const QString& stackName)
    : QObject(parent), FStack(new QStackedWidget(parent))
{
    FStack->setObjectName(stackName);
}

int TTabPages::Count() const
{
    return FStack->count();
}

QWidget* TTabPages::Page(int tab) const
{
    return FStack->widget(tab);
}

QWidget* TTabPages::NewPage(const QString& name)
{
    auto* page = new QWidget(FStack);
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AddPage(page);
    return page;
}

void TTabPages::AddPage(QWidget* page)
{
    FStack->addWidget(page);
}

QTabBar* TTabPages::AddTabs(const QString& name, const QString& hint, const QStringList& tabs)
{
    FTabs = new QTabBar(FStack->parentWidget());
    FTabs->setObjectName(name);
    FTabs->setShape(QTabBar::RoundedSouth);
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    if (!hint.isEmpty())
        Yeno::SetHint(FTabs, hint);
    for (const QString& tab : tabs)
        FTabs->addTab(tab);
    // Connected after the tabs are in, because adding the first tab already makes it current and
    // would otherwise run OnActivated during setup.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int tab) { SetActive(tab); });
    return FTabs;
}

void TTabPages::SetActive(int tab)
{
    // A change of the tab set comes back here through its signal, which does the rest once.
    if (FTabs && FTabs->currentIndex() != tab) {
        FTabs->setCurrentIndex(tab);
        return;
    }
    FStack->setCurrentIndex(tab);
    if (OnActivated)
        OnActivated(tab);
}

int TTabPages::Active() const
{
    return FStack->currentIndex();
}
