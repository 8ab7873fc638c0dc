#pragma once

// The sections of the settings store, named once. Settings declare their section from
// here; the sections of window placements are computed by the functions below.

#include <QString>

namespace Yeno::Section {

inline const QString TippsUndDarstellung = QStringLiteral("Voreinstellungen\\Tipps und Darstellung");
inline const QString Datenbanken = QStringLiteral("Voreinstellungen\\Datenbanken");
inline const QString Parameter = QStringLiteral("Parameter");
inline const QString Software = QStringLiteral("Software");
// Opened after Software and before a bookmark set's key; as keys do not nest, the set's
// key is the section.
inline const QString Bookmarks = QStringLiteral("Bookmarks");

// The placement of a free window, by the caption it has when created.
inline QString Placement(const QString& caption)
{
    return QStringLiteral("Eigenschaften\\") + caption;
}

// The placement of a dockable window inside a host window; the site's name counts up to
// its first "_".
inline QString DockPlacement(const QString& hostSection, const QString& siteName, const QString& caption)
{
    return hostSection + QLatin1Char('\\') + siteName.section(QLatin1Char('_'), 0, 0) + QLatin1Char('\\') +
           caption;
}

} // namespace Yeno::Section
