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
    if (catalog < 0 || catalog > 15)
        return false;
    terminateFlag |= quint16(1u << catalog);
    if ((terminateFlag & 0x7) != 0x7)
        return false;
    terminateFlag = 0;
    return true;
}

bool LanguageChecked(int itemLanguage, int currentLanguage)
{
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
    return {hasSelection && modifiable, hasSelection, clipboardHasText && modifiable,
            hasSelection && modifiable};
}

TProgressPhase::TProgressPhase(int items) : FFactor(items > 0 ? 99.0 / items : 0.0) {}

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

bool RunImport(const QString& programFolder, const QString& settingsFile,
               const std::function<void()>& whileWaiting)
{
    const QString program = ImportProgram(programFolder);
    if (!QFileInfo(program).isFile())
        return false;
    TStdRegistry settings(settingsFile);
    // Anything but a readable false counts as true.
    const bool autoImport = kAutoImport.Read(settings);
    bool started = false;
    if (autoImport) {
        QProcess process;
        process.setProgram(program);
        process.setArguments({QFileInfo(settingsFile).absoluteFilePath()});
        process.start();
        started = process.waitForStarted();
        while (started && process.state() != QProcess::NotRunning)
            if (!process.waitForFinished(100) && whileWaiting)
                whileWaiting();
    }
    kAutoImport.Write(settings, false);
    return started;
}

} // namespace Yeno::Anwendung
