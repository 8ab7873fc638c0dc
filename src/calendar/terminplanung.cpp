/*
 * Keeps three ways of choosing a day in step: the month calendar, the strip of bookmark tabs and
 * day messages from other windows. They meet in ShowChosenDay, which takes the calendar's selected
 * date as the truth, selects the matching bookmark and relays the day through the host. FShowing
 * is set while the code itself moves a selection, so that the change handlers do not take it for
 * the user's choice. The constructor builds the widgets, and FormCreate then docks the appointment
 * form into them and shows today.
 */
#include "calendar/terminplanung.h"

#include "calendar/termine.h"
#include "platform/clock.h"
#include "platform/components.h"
#include "platform/dataerror.h"
#include "platform/datetimecodec.h"
#include "platformwidgets/imagelist.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formmessages.h"
#include "shell/hostpagecontrol.h"
#include "viewers/bmtabset.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <cmath>

using namespace Yeno::DateTimeCodec;

namespace {

constexpr int kBookmarkImage = 0; // 1 while a bookmark tab is selected
constexpr int kCalendarImage = 7; // application images: the calendar

} // namespace

TfmTerminplanung::TfmTerminplanung(QWidget* owner) : THostForm(owner)
{
    setObjectName(QStringLiteral("fmTerminplanung"));
    setWindowTitle(QStringLiteral("Terminkalender"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pgcSeiten = new QTabWidget(this);
    pgcSeiten->setObjectName(QStringLiteral("pgcSeiten"));
    auto* page = new QWidget(pgcSeiten);
    page->setObjectName(QStringLiteral("tsTerminkalender"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    auto* splitter = new QSplitter(page);
    splitter->setObjectName(QStringLiteral("splTerminkalender"));

    pnlLinks = new QWidget(splitter);
    pnlLinks->setObjectName(QStringLiteral("pnlLinks"));
    auto* left = new QVBoxLayout(pnlLinks);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    TToolBarParts bar =
        BuildToolBar(pnlLinks, QStringLiteral("Terminkalender"), QStringLiteral("Terminkalender"),
                     {{TToolBarEntry::tkButton, QStringLiteral("tbtnBMTerminkalender"),
                       QStringLiteral("|Lesezeichen setzen"), kBookmarkImage}});
    // The index is the position in the entry list above; an entry put before this one would shift
    // it.
    tbtnBMTerminkalender = bar.Button(0);
    connect(tbtnBMTerminkalender, &QToolButton::clicked, this, [this] { ToggleBookmark(); });
    left->addWidget(bar.Host);
    mcTerminkalender = new QCalendarWidget(pnlLinks);
    mcTerminkalender->setObjectName(QStringLiteral("mcTerminkalender"));
    Yeno::SetHint(mcTerminkalender, QStringLiteral("|Kalender"));
    mcTerminkalender->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    mcTerminkalender->setGridVisible(false);
    mcTerminkalender->setLocale(QLocale());
    mcTerminkalender->setFirstDayOfWeek(Qt::Monday);
    mcTerminkalender->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    left->addWidget(mcTerminkalender);
    left->addStretch(1);
    // A click on the day already selected raises no selectionChanged, so this connection is what
    // shows that day again. A click on another day can reach ShowChosenDay through both signals.
    connect(mcTerminkalender, &QCalendarWidget::clicked, this,
            [this] { Yeno::RunUserAction([this] { ShowChosenDay(); }); });
    connect(mcTerminkalender, &QCalendarWidget::activated, this,
            [this] { Yeno::RunUserAction([this] { ShowChosenDay(); }); });
    // Keys and the month buttons move the selection too.
    connect(mcTerminkalender, &QCalendarWidget::selectionChanged, this, [this] {
        // While FShowing is set, the code that moved the selection takes care of showing the day
        // itself.
        if (!FShowing)
            Yeno::RunUserAction([this] { ShowChosenDay(); });
    });

    Terminkalender = new THostPageControl(splitter);
    Terminkalender->setObjectName(QStringLiteral("Terminkalender"));
    Terminkalender->setTabPosition(QTabWidget::East);
    splitter->addWidget(pnlLinks);
    splitter->addWidget(Terminkalender);
    // When the window widens, the extra width goes to the page control and the left column keeps
    // its own.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 437});
    pageLayout->addWidget(splitter, 1);

    // The bookmarks on a panel of their own, which the display size sets to their height.
    auto* pnlBMTerminkalender = new QWidget(page);
    pnlBMTerminkalender->setObjectName(QStringLiteral("pnlBMTerminkalender"));
    auto* bookmarks = new QVBoxLayout(pnlBMTerminkalender);
    bookmarks->setContentsMargins(0, 0, 0, 0);
    bmtsBMTerminkalender = new TBMTabSet(pnlBMTerminkalender);
    bookmarks->addWidget(bmtsBMTerminkalender);
    bmtsBMTerminkalender->setObjectName(QStringLiteral("bmtsBMTerminkalender"));
    bmtsBMTerminkalender->setShape(QTabBar::RoundedSouth);
    bmtsBMTerminkalender->RegistryKey = QStringLiteral("Diagnosen");
    // Bookmarks are stored as day numbers from DayKey. The label is formatted from the number, and
    // a key that is not positive or gives no valid date sets cancel instead.
    bmtsBMTerminkalender->OnGetTab = [](QObject*, int key, QString& tab, bool& cancel) {
        const QDate date = ToDate(key);
        if (key <= 0 || !date.isValid()) {
            cancel = true;
            return;
        }
        tab = QLocale().toString(date, QLocale::ShortFormat);
    };
    bmtsBMTerminkalender->OnChange = [this](QObject*, int newTab, bool& allowChange) {
        bookmarkTabChanged(newTab, allowChange);
    };
    pageLayout->addWidget(pnlBMTerminkalender);
    pgcSeiten->addTab(page, QStringLiteral("Termin&kalender"));
    layout->addWidget(pgcSeiten, 1);
}

TfmTerminplanung::~TfmTerminplanung() = default;

// The day number used as bookmark key; ToDate turns it back into the date. The small addend
// protects floor from rounding: 44999.999999999999 would otherwise give 44999 instead of 45000.
int TfmTerminplanung::DayKey(const QDate& date)
{
    return int(std::floor(FromDate(date) + 1e-9));
}

void TfmTerminplanung::FormCreate()
{
    FTermine = CreateForm<TfmTermine>(this, Terminkalender, pnlLinks);
    FTermine->SetView(vsDaily);
    // The bookmarks first: loading them must not take the calendar away from today.
    {
        // The guard covers both steps: a tab selected while loading must not queue a change of
        // date, and selecting today must not already show the day.
        const QScopedValueRollback<bool> showing(FShowing, true);
        bmtsBMTerminkalender->SetTabs();
        mcTerminkalender->setSelectedDate(Yeno::Clock::Today());
    }
    // Called explicitly because the guard silenced the handler, and because selecting a date the
    // calendar already has raises no signal.
    ShowChosenDay();
    updateBookmarkButton();
}

// Works from the calendar's selection, so callers must set the date there first. An invalid date
// changes nothing.
void TfmTerminplanung::ShowChosenDay()
{
    const QDate date = mcTerminkalender->selectedDate();
    if (!date.isValid())
        return;
    {
        const QScopedValueRollback<bool> showing(FShowing, true);
        // Index is negative for a day without a bookmark, which leaves no tab selected. The guard
        // keeps bookmarkTabChanged from answering this change with another change of date.
        bmtsBMTerminkalender->SetTabIndex(bmtsBMTerminkalender->Index(DayKey(date)));
    }
    updateBookmarkButton();
    // Sent after the calendar has its new date: if the message comes back to this form, ShowRecord
    // finds the day already selected and stops, so no loop arises.
    RelayShownDate(*this, date);
}

// The calendar's date decides, not the selected tab: a day that has a bookmark loses it, another
// one gets it.
void TfmTerminplanung::ToggleBookmark()
{
    const int key = DayKey(mcTerminkalender->selectedDate());
    if (bmtsBMTerminkalender->Index(key) >= 0) {
        bmtsBMTerminkalender->DeleteKey(key);
        const QScopedValueRollback<bool> showing(FShowing, true);
        // The shown day has no bookmark any more, so no tab may stay selected as if it belonged to
        // that day.
        bmtsBMTerminkalender->SetTabIndex(-1);
    } else {
        const int tab = bmtsBMTerminkalender->AddKey(key);
        // A negative result means there is no new tab to select; the selection then stays as it
        // was.
        if (tab >= 0) {
            const QScopedValueRollback<bool> showing(FShowing, true);
            bmtsBMTerminkalender->SetTabIndex(tab);
        }
    }
    updateBookmarkButton();
}

// The second picture stands for a selected tab. Since ShowChosenDay selects a tab only for a
// bookmarked day, it tells whether the shown day is bookmarked.
void TfmTerminplanung::updateBookmarkButton()
{
    tbtnBMTerminkalender->SetImageIndex(bmtsBMTerminkalender->TabIndex() >= 0 ? kBookmarkImage + 1
                                                                              : kBookmarkImage);
}

// Runs while the tab set is still changing and never refuses the change. The picture is therefore
// chosen from newTab, not from TabIndex(), which updateBookmarkButton would read.
void TfmTerminplanung::bookmarkTabChanged(int newTab, bool& allowChange)
{
    allowChange = true;
    tbtnBMTerminkalender->SetImageIndex(newTab >= 0 ? kBookmarkImage + 1 : kBookmarkImage);
    // Stops when the code itself selected the tab or when no tab is left selected; only a tab the
    // user picks leads to a new day.
    if (FShowing || newTab < 0)
        return;
    const QDate date = ToDate(bmtsBMTerminkalender->Key(newTab));
    if (!date.isValid() || date == mcTerminkalender->selectedDate())
        return;
    // After the tab has changed: showing the day selects the tab set's tab again.
    QMetaObject::invokeMethod(
        this,
        [this, date] {
            {
                // Keeps selectionChanged from showing the day as well; the call below does it
                // once.
                const QScopedValueRollback<bool> showing(FShowing, true);
                mcTerminkalender->setSelectedDate(date);
            }
            Yeno::RunUserAction([this] { ShowChosenDay(); });
        },
        Qt::QueuedConnection);
}

void TfmTerminplanung::DoNotify(TMessage& message)
{
    if (message.LParam == nfDisplay) {
        updateBookmarkButton();
        return;
    }
    // The range check makes the cast below valid. The codes equal the enumerators of
    // TTermineStates, so 2 becomes vsWorkingWeekly; reordering that enum would switch to the wrong
    // views.
    if (!FTermine || message.LParam < 0 || message.LParam > 4)
        return;
    // The navigator's view codes: 1 day, 2 working week, 3 week, 4 month; 0 none.
    FTermine->SetView(message.LParam == 0 ? vsInvalid : static_cast<TTermineStates>(message.LParam));
}

// Takes a day sent by another window. ShownDate gives an invalid date for other messages, which
// leave here with their Result untouched.
void TfmTerminplanung::ShowRecord(TMessage& message)
{
    const QDate date = ShownDate(message);
    if (!date.isValid())
        return;
    // Answered even if the day is already shown, since RelayShownDate returns this value to the
    // sender.
    message.Result = 1;
    // Ends the round trip of a day that ShowChosenDay relayed itself.
    if (date == mcTerminkalender->selectedDate())
        return;
    {
        const QScopedValueRollback<bool> showing(FShowing, true);
        mcTerminkalender->setSelectedDate(date);
    }
    ShowChosenDay();
}

bool TfmTerminplanung::ApplyDisplaySize(const TBilderModule& images, double magnification)
{
    tbtnBMTerminkalender->SetImageIndex(tbtnBMTerminkalender->ImageIndex());
    // Without an image list the window keeps the icon it has.
    if (const TImageList* list = images.ApplicationImages())
        setWindowIcon(list->Icon(kCalendarImage));
    return THostForm::ApplyDisplaySize(images, magnification);
}
