#pragma once

#include <QString>
#include <QTabBar>
#include <functional>

// One bookmark: the integer key its tab stands for.
struct TBookmark {
    qint32 Key = 0;
};

// Asked for the text of a tab for Key; may replace Tab and may set Cancel to refuse it.
using TGetTabEvent = std::function<void(QObject* sender, int key, QString& tab, bool& cancel)>;
// Fired before the current tab changes; NewTab -1 means no tab.
using TTabChangeEvent = std::function<void(QObject* sender, int newTab, bool& allowChange)>;

// A row of bookmark tabs, one integer key per tab, kept in the settings section
// RegistryKey (values "1", "2", ... in tab order). What a key means is the owner's business.
class TBMTabSet : public QTabBar {
    Q_OBJECT
public:
    explicit TBMTabSet(QWidget* parent = nullptr);
    ~TBMTabSet() override;

    QString RegistryKey;
    // The settings file; empty: the program's own.
    QString SettingsFile;
    TGetTabEvent OnGetTab;
    TTabChangeEvent OnChange;

    void SetTabs();
    int Index(int key) const;
    int Key(int index) const;
    int AddKey(int key);
    void DeleteKey(int key);
    QString Text(int index) const;
    void SetText(int index, const QString& text);

    // The current tab (-1: none), changed through the tab-change event. Qt's tab bar
    // always shows one tab selected once it has tabs; this is the tab that counts.
    int TabIndex() const { return FTabIndex; }
    void SetTabIndex(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Lets Qt's tab bar handle an event that may move its current tab, takes a move back and
    // asks for it through the tab-change event.
    void throughChangeEvent(const std::function<void()>& handle);
    bool tabText(int key, QString& text);
    int appendTab(int key, const QString& text);
    void storeBookmarks();
    bool openSection(class TStdRegistry& reg) const;
    QString settingsFile() const;

    int FTabIndex = -1;
};
