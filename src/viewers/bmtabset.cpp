/*
 * Keeps a row of tabs whose integer keys sit in Qt's tab data, loads them from a settings section
 * and, with RegistryKey set, writes them back after a key is added or deleted. The selection that
 * counts is FTabIndex, and Qt's current index follows it: mouse, wheel and key input end in
 * SetTabIndex, which asks OnChange before it moves. Tabs are inserted, removed and selected here
 * with signals blocked, so listeners to Qt's own signals hear nothing of it. RegistryKey and the
 * handlers have to be in place before SetTabs runs.
 */
#include "bmtabset.h"

#include "foundation/settingsections.h"
#include "foundation/stdregistry.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStringList>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QWheelEvent>

namespace {

// Bookmarks live in the tab data as plain keys; a tab and its bookmark go together.
TBookmark bookmarkOf(const QTabBar& bar, int index)
{
    // A tab without data would read as key 0, so appendTab stores the key right after adding the
    // tab.
    return TBookmark{bar.tabData(index).toInt()};
}

} // namespace

TBMTabSet::TBMTabSet(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
    setDocumentMode(true);
}

void TBMTabSet::mousePressEvent(QMouseEvent* event)
{
    // A click goes through the tab-change event first; a refusal keeps the old tab.
    if (event->button() == Qt::LeftButton) {
        const int index = tabAt(event->position().toPoint());
        if (index >= 0) {
            // The base class does not see left clicks, so its click signal has to be sent from
            // here.
            Q_EMIT tabBarClicked(index);
            SetTabIndex(index);
        }
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TBMTabSet::throughChangeEvent(const std::function<void()>& handle)
{
    // With tab 1 current, a wheel step to 2 gives before 1 and wanted 2; the bar goes back to 1,
    // and SetTabIndex(2) moves it only if OnChange agrees.
    const int before = currentIndex();
    {
        const QSignalBlocker block(this);
        handle();
    }
    const int wanted = currentIndex();
    if (wanted == before)
        return;
    {
        const QSignalBlocker block(this);
        setCurrentIndex(before);
    }
    SetTabIndex(wanted);
}

void TBMTabSet::wheelEvent(QWheelEvent* event)
{
    throughChangeEvent([this, event] { QTabBar::wheelEvent(event); });
}

void TBMTabSet::keyPressEvent(QKeyEvent* event)
{
    throughChangeEvent([this, event] { QTabBar::keyPressEvent(event); });
}

void TBMTabSet::paintEvent(QPaintEvent* event)
{
    if (FTabIndex >= 0) {
        QTabBar::paintEvent(event);
        return;
    }
    // Qt's tab bar always marks a tab as chosen; with no current bookmark none may look so.
    // Every tab is drawn, as Qt does: a style may draw a tab a little beyond its rectangle.
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        // Otherwise the neighbours of Qt's current tab could still be drawn as lying beside a
        // selected one.
        option.selectedPosition = QStyleOptionTab::NotAdjacent;
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
}

TBMTabSet::~TBMTabSet() = default;

QString TBMTabSet::settingsFile() const
{
    return SettingsFile.isEmpty() ? TStdRegistry::SettingsFileName(QCoreApplication::applicationFilePath())
                                  : SettingsFile;
}

bool TBMTabSet::openSection(TStdRegistry& reg) const
{
    // Opened one after the other, as the store has no nesting: the last key is the section.
    return reg.OpenKey(Yeno::Section::Software, true) &&
           reg.OpenKey(QCoreApplication::applicationName(), true) &&
           reg.OpenKey(Yeno::Section::Bookmarks, true) && reg.OpenKey(RegistryKey, true);
}

bool TBMTabSet::tabText(int key, QString& text)
{
    // The number is the caption when no handler is set or the handler leaves the text alone.
    text = QString::number(key);
    bool cancel = false;
    if (OnGetTab)
        OnGetTab(this, key, text, cancel);
    return !cancel;
}

int TBMTabSet::appendTab(int key, const QString& text)
{
    // Qt selects the first tab added to an empty bar and would signal that, though OnChange was
    // never asked.
    const QSignalBlocker block(this);
    const int index = addTab(text);
    setTabData(index, key);
    return index;
}

void TBMTabSet::SetTabs()
{
    if (RegistryKey.isEmpty())
        return;
    TStdRegistry reg(settingsFile());
    if (!openSection(reg))
        return;
    QStringList names;
    reg.GetValueNames(names);
    for (const QString& name : names) {
        bool ok = false;
        int key = reg.ReadStringDef(name, QString()).trimmed().toInt(&ok);
        // A value that is no integer still goes to OnGetTab, as key -1, and the handler may refuse
        // it.
        if (!ok)
            key = -1;
        QString text;
        if (tabText(key, text))
            appendTab(key, text);
    }
    if (count() > 0)
        SetTabIndex(0);
}

// Gives the first match when a key occurs twice, and -1 when it does not occur.
int TBMTabSet::Index(int key) const
{
    for (int i = 0; i < count(); ++i)
        if (bookmarkOf(*this, i).Key == key)
            return i;
    return -1;
}

int TBMTabSet::Key(int index) const
{
    return index >= 0 && index < count() ? bookmarkOf(*this, index).Key : -1;
}

// Returns the new tab's index without selecting it, or -1 if OnGetTab refused the key.
int TBMTabSet::AddKey(int key)
{
    QString text;
    if (!tabText(key, text))
        return -1;
    const int index = appendTab(key, text);
    if (!RegistryKey.isEmpty())
        storeBookmarks();
    return index;
}

void TBMTabSet::DeleteKey(int key)
{
    const int index = Index(key);
    if (index < 0)
        return;
    bool allow = true;
    if (OnChange)
        OnChange(this, -1, allow);
    if (!allow)
        return;
    {
        // Qt picks another current tab when its current one goes; that choice stays silent and
        // does not count, as FTabIndex becomes -1.
        const QSignalBlocker block(this);
        removeTab(index);
    }
    FTabIndex = -1;
    if (!RegistryKey.isEmpty())
        storeBookmarks();
}

QString TBMTabSet::Text(int index) const
{
    return index >= 0 && index < count() ? QTabBar::tabText(index) : QString();
}

void TBMTabSet::SetText(int index, const QString& text)
{
    if (index >= 0 && index < count())
        setTabText(index, text);
}

void TBMTabSet::SetTabIndex(int index)
{
    // Choosing the tab that is already current does not ask OnChange again.
    if (index == FTabIndex || index < -1 || index >= count())
        return;
    bool allow = true;
    if (OnChange)
        OnChange(this, index, allow);
    if (!allow)
        return;
    FTabIndex = index;
    // For -1 Qt's current index stays where it is, and paintEvent hides it.
    if (index >= 0) {
        const QSignalBlocker block(this);
        setCurrentIndex(index);
    }
}

void TBMTabSet::storeBookmarks()
{
    TStdRegistry reg(settingsFile());
    if (!openSection(reg))
        return;
    for (int i = 0; i < count(); ++i)
        reg.WriteInteger(QString::number(i + 1), Key(i));
    // Values left over from a longer row go, so the section mirrors the tabs.
    QStringList names;
    reg.GetValueNames(names);
    for (const QString& name : names) {
        bool ok = false;
        const int n = name.toInt(&ok);
        // With three tabs, the names "4" and "x" meet this test, while "1" to "3" stay.
        if (!ok || n > count())
            reg.DeleteKey(name);
    }
}
