#pragma once

// The settings of the database module: where the databases are, the workgroup password
// and the current language.

#include "foundation/setting.h"
#include "foundation/settingsections.h"

namespace Yeno::Settings {

// Database files, each named after its shipped file; missing or empty means the shipped
// file in the data folder.
inline const TSetting<QString> SystemMdw{Section::Datenbanken, QStringLiteral("System.mdw"), QString()};
inline const TSetting<QString> YenoPictureMdb{Section::Datenbanken, QStringLiteral("YenoPicture.mdb"),
                                              QString()};
inline const TSetting<QString> YenoDataMdb{Section::Datenbanken, QStringLiteral("YenoData.mdb"), QString()};
inline const TSetting<QString> Kennwort{Section::Datenbanken, QStringLiteral("Kennwort"),
                                        QStringLiteral("MOZK")};

// The current language; its default is the user's own language, known only at run time.
inline const TSetting<int> SpracheID{Section::Parameter, QStringLiteral("SpracheID"), 0};
// Translators of the current language, shown by the welcome window.
inline const TSetting<QString> Uebersetzer{Section::Parameter, QStringLiteral("Uebersetzer"), QString()};

} // namespace Yeno::Settings
