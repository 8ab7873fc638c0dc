#pragma once

// The appointment calendar as the user opens it: a month calendar to choose the day, day
// bookmarks, and the calendar window docked beside them.

#include "calendar/termine.h"
#include "shell/hostform.h"

#include <QDate>
#include <QPointer>

class QCalendarWidget;
class QTabWidget;
class TBMTabSet;
class THostPageControl;
class TLinkedButton;

class TfmTerminplanung : public THostForm {
    Q_OBJECT
public:
    explicit TfmTerminplanung(QWidget* owner = nullptr);
    ~TfmTerminplanung() override;

    TfmTermine* Termine() const { return FTermine; }
    QCalendarWidget* MonthCalendar() const { return mcTerminkalender; }
    TBMTabSet* Bookmarks() const { return bmtsBMTerminkalender; }
    TLinkedButton* BookmarkButton() const { return tbtnBMTerminkalender; }
    THostPageControl* DockHost() const { return Terminkalender; }

    // The month calendar's day goes to the calendar window, as a click on it does.
    void ShowChosenDay();
    // "|Lesezeichen setzen": bookmarks the chosen day, or removes its bookmark.
    void ToggleBookmark();

    // A bookmark's key: the day number of the date.
    static int DayKey(const QDate& date);

protected:
    void FormCreate() override;
    void DoNotify(TMessage& message) override;
    void ShowRecord(TMessage& message) override;
    bool ApplyDisplaySize(const TBilderModule& images, double magnification) override;

private:
    void bookmarkTabChanged(int newTab, bool& allowChange);
    void updateBookmarkButton();

    QTabWidget* pgcSeiten = nullptr;
    QWidget* pnlLinks = nullptr;
    QCalendarWidget* mcTerminkalender = nullptr;
    TLinkedButton* tbtnBMTerminkalender = nullptr;
    THostPageControl* Terminkalender = nullptr;
    TBMTabSet* bmtsBMTerminkalender = nullptr;
    QPointer<TfmTermine> FTermine;
    bool FShowing = false;
};
