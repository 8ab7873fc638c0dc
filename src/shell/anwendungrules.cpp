/*
 * Answers small questions of the shell from plain values passed in: which menu items are checked
 * or enabled, what a key does, how far a progress bar stands, what the clock shows. Most functions
 * keep nothing between calls; CatalogFinished works on flags its caller holds, and TProgressPhase
 * counts in its own fields. RunImport is the exception that reaches outside: it finds the program
 * through ImportProgram, runs it as a child process and records the outcome in the settings file.
 */
#include "anwendungrules.h"

#include "foundation/setting.h"
#include "foundation/settingsections.h"
#include "foundation/yenodbindex.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cmath>

namespace {

// Run the import program once at the next start.
const TSetting<bool> kAutoImport{Yeno::Section::Software, QStringLiteral("AutoImport"), true};

} // namespace

namespace Yeno::Anwendung {

bool CatalogFinished(quint16& terminateFlag, qintptr catalog)
{
    // Keeps the shift inside the 16 flag bits; numbers 3 to 15 are accepted but do not count
    // towards completion.
    if (catalog < 0 || catalog > 15)
        return false;
    terminateFlag |= quint16(1u << catalog);
    // Order and repeats do not matter: with 0 and 1 in, the flags are 0x3, and 2 makes them 0x7.
    if ((terminateFlag & 0x7) != 0x7)
        return false;
    terminateFlag = 0;
    return true;
}

bool LanguageChecked(int itemLanguage, int currentLanguage)
{
    // The low 10 bits hold the primary language: item 7 matches current 1031 (0x407), as 0x407 &
    // 0x3FF is 7, while item 1031 matches only 1031.
    return itemLanguage == currentLanguage ||
           ((itemLanguage >> 10) == 0 && itemLanguage == (currentLanguage & 0x3FF));
}

QList<TLanguageItem> LanguageItems(const TYenoDBIndex& index)
{
    QList<TLanguageItem> items;
    index.Iterate(
        [&items](void*, TVarAVLNode* node) {
            const auto* data = static_cast<const TYenoDBData*>(node->Data());
            items.append({node->Key().toInt(), data ? data->LanguageName : QString()});
        },
        nullptr);
    return items;
}

bool ResizeEnabled(bool hasActiveChild, QSize frameSize)
{
    return hasActiveChild && frameSize != QSize(637, 409);
}

TKeyAction FilterKey(int key, bool focusInModifiableDateTimeField)
{
    switch (key) {
    case Qt::Key_F5:
        return focusInModifiableDateTimeField ? TKeyAction::SetToday : TKeyAction::Beep;
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
        return TKeyAction::Beep;
    default:
        return TKeyAction::Pass;
    }
}

TClipboardState ClipboardState(bool editable, bool hasSelection, bool modifiable, bool clipboardHasText)
{
    if (!editable)
        return {};
    // Filled by position as Cut, Copy, Paste, Clear; copying alone works in a read-only field.
    return {hasSelection && modifiable, hasSelection, clipboardHasText && modifiable,
            hasSelection && modifiable};
}

TProgressPhase::TProgressPhase(int items) : FFactor(items > 0 ? 99.0 / items : 0.0) {}

// Compares before counting and moves at most one position per call. With 198 items the factor is
// 0.5, so the first four calls return 0, 0, 1, 2.
int TProgressPhase::Step()
{
    // Rounded half to even, as the bar's steps were counted from the start.
    if (std::nearbyint(FCounter * FFactor) > FPosition)
        ++FPosition;
    ++FCounter;
    return FPosition;
}

QString ClockText(const QLocale& locale, const QTime& time)
{
    // Drops the zone letters outside quoted text and the blanks they leave behind.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        // Quote marks are kept, so literal text stays literal; "HH:mm:ss t" ends up as "HH:mm:ss".
        if (quoted || c != u't')
            kept.append(c);
    }
    return locale.toString(time, kept.simplified());
}

QString ImportProgram(const QString& programFolder)
{
#ifdef Q_OS_WIN
    return QDir(programFolder).filePath(QStringLiteral("Import.exe"));
#else
    return QDir(programFolder).filePath(QStringLiteral("Import"));
#endif
}

TImportResult RunImport(const QString& programFolder, const QString& settingsFile,
                        const std::function<void()>& whileWaiting)
{
    TImportResult result;
    const QString program = ImportProgram(programFolder);
    // Returns before the settings are touched, so "AutoImport" keeps its value until a program is
    // there.
    if (!QFileInfo(program).isFile())
        return result;
    TStdRegistry settings(settingsFile);
    // Anything but a readable false counts as true.
    if (kAutoImport.Read(settings)) {
        QProcess process;
        process.setProgram(program);
        process.setArguments({QFileInfo(settingsFile).absoluteFilePath()});
        process.start();
        result.Started = process.waitForStarted();
        // Waits in slices of 100 ms; each one that times out gives whileWaiting a turn.
        while (result.Started && process.state() != QProcess::NotRunning)
            if (!process.waitForFinished(100) && whileWaiting)
                whileWaiting();
        const QString retry = QStringLiteral(" Der Import wird beim nächsten Programmstart erneut versucht.");
        if (!result.Started) {
            result.Error = QStringLiteral("Das Importprogramm \"%1\" konnte nicht gestartet werden: %2.")
                               .arg(QDir::toNativeSeparators(program), process.errorString()) +
                           retry;
        } else if (process.exitStatus() != QProcess::NormalExit) {
            // Tested before the exit code, which means nothing after a crash.
            result.Error = QStringLiteral("Das Importprogramm \"%1\" wurde unerwartet beendet.")
                               .arg(QDir::toNativeSeparators(program)) +
                           retry;
        } else if (process.exitCode() != 0) {
            result.Error = QStringLiteral("Das Importprogramm \"%1\" hat mit dem Fehlercode %2 geendet.")
                               .arg(QDir::toNativeSeparators(program))
                               .arg(process.exitCode()) +
                           retry;
        }
        // Marked as done only when it was; a failed import runs again at the next start.
        if (!result.Error.isEmpty())
            return result;
    }
    // Also reached when the import was skipped; Started is true only if it ran.
    kAutoImport.Write(settings, false);
    return result;
}

} // namespace Yeno::Anwendung
