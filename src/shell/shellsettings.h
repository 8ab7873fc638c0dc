#pragma once

// The settings of the application shell: the main window's display and hints, and the
// placement every window of the form framework keeps in its own section.

#include "foundation/setting.h"
#include "foundation/settingsections.h"
#include "foundation/stdregistry.h"
#include "platform/application.h"

#include <QCoreApplication>
#include <QRect>

namespace Yeno::Settings {

inline const TSetting<bool> Symbolleiste{Section::TippsUndDarstellung, QStringLiteral("Symbolleiste"), true};
inline const TSetting<bool> Screentipps{Section::TippsUndDarstellung, QStringLiteral("Screentipps"), true};
// Display size: 1 small, 2 medium, 3 large.
inline const TSetting<int> Komponenten{Section::TippsUndDarstellung, QStringLiteral("Komponenten"), 1};

// Placement, in Section::Placement or Section::DockPlacement of the window. Position and
// size default to what the window has at the moment.
inline const TSettingValue<int> Links{QStringLiteral("Links"), 0};
inline const TSettingValue<int> Oben{QStringLiteral("Oben"), 0};
inline const TSettingValue<int> Hoehe{QStringLiteral("Hoehe"), 0};
inline const TSettingValue<int> Breite{QStringLiteral("Breite"), 0};
// Of a host window: 0 normal, 1 minimized, 2 maximized.
inline const TSettingValue<int> Status{QStringLiteral("Status"), 0};
inline const TSettingValue<bool> Autoskalieren{QStringLiteral("Autoskalieren"), false};
// The host window was open when the program ended.
inline const TSettingValue<bool> Aktiv{QStringLiteral("Aktiv"), false};
// A dock form floats (true) or docks.
inline const TSettingValue<bool> Plazierbar{QStringLiteral("Plazierbar"), false};

// The position of a host window's splitter, stored under the splitter's name.
inline TSettingValue<int> Splitposition(const QString& splitterName)
{
    return {splitterName + QStringLiteral("_Splitposition"), 205};
}

// Position and size of a free window, in the order the file has always kept them.
inline void WriteGeometry(TStdRegistry& store, const QRect& geometry)
{
    Links.Write(store, geometry.x());
    Oben.Write(store, geometry.y());
    Hoehe.Write(store, geometry.height());
    Breite.Write(store, geometry.width());
}

// The settings file the program runs on: the one beside the program, or the file it fell
// back to for this run. Windows keep their placement there.
inline QString ProgramSettingsFile()
{
    const QString chosen = Yeno::SettingsFile();
    return chosen.isEmpty() ? TStdRegistry::SettingsFileName(QCoreApplication::applicationFilePath())
                            : chosen;
}

} // namespace Yeno::Settings
