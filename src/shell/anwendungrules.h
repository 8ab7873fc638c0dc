#pragma once

#include <QList>
#include <QLocale>
#include <QSize>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <functional>

class TYenoDBIndex;

// The main window's decisions that need no window, so that they can be checked alone.
namespace Yeno::Anwendung {

// The three catalogs report completion one by one; true (and the flags cleared) when
// the last of TCM diagnoses (0), symptoms (1) and acupuncture points (2) came in.
bool CatalogFinished(quint16& terminateFlag, qintptr catalog);

// A language item is checked for the current language, and a primary-language item
// also for every regional variant of it.
bool LanguageChecked(int itemLanguage, int currentLanguage);

struct TLanguageItem {
    int LangID = 0;
    QString Caption;
};
// The registered languages in the order of the language index's walk (post-order).
QList<TLanguageItem> LanguageItems(const TYenoDBIndex& index);

// Restore size is offered unless there is no active child, or it has the default size.
bool ResizeEnabled(bool hasActiveChild, QSize frameSize);

// Function keys F5 to F8 never reach a control: F5 in a date-and-time field that can be
// changed sets today's date, every other case beeps.
enum class TKeyAction { Pass, SetToday, Beep };
TKeyAction FilterKey(int key, bool focusInModifiableDateTimeField);

struct TClipboardState {
    bool Cut = false;
    bool Copy = false;
    bool Paste = false;
    bool Clear = false;
    bool operator==(const TClipboardState&) const = default;
};
TClipboardState ClipboardState(bool editable, bool hasSelection, bool modifiable, bool clipboardHasText);

// Progress of one phase of n items on a bar from 0 to 99: the positions after each item.
class TProgressPhase {
public:
    explicit TProgressPhase(int items);
    // The position after one more item.
    int Step();
    int Position() const { return FPosition; }

private:
    double FFactor = 0;
    int FCounter = 0;
    int FPosition = 0;
};

// The status bar clock: the time in the locale's own time format with seconds, without
// the time zone that the long format adds (and with its AM/PM where the locale has one).
QString ClockText(const QLocale& locale, const QTime& time);

// The one-time import: the program "Import" beside ours ("Import.exe" on Windows).
QString ImportProgram(const QString& programFolder);
struct TImportResult {
    bool Started = false;
    // Why the import did not succeed, for the user; empty after a success or when it did not run.
    QString Error;
};

// Runs the import when it is present and "AutoImport" in "Software" is true or missing and
// waits for it (calling whileWaiting now and then, so the window can show it is busy).
// "AutoImport" becomes false once the import has ended successfully, or when it was false
// already; an import that cannot start, crashes or ends with an error code is tried again at
// the next start.
TImportResult RunImport(const QString& programFolder, const QString& settingsFile,
                        const std::function<void()>& whileWaiting = {});

} // namespace Yeno::Anwendung
