#pragma once

// Turns the schema and the content files into a complete data folder: the practice, picture
// and workgroup files and one language file per language folder of the content.

#include <QString>
#include <QStringList>

namespace Yeno::DataBuilder {

// The workgroup password of a standard installation (setting "Kennwort").
inline const QString DefaultPassword = QStringLiteral("MOZK");

struct TBuildResult {
    // True when the data folder's practice file holds patients and was left as it was.
    bool PracticeKept = false;
    // What the builder wants the developer to know (files kept, files written).
    QStringList Notes;
};

// Reads and checks the content folder without writing anything. Throws EContentError for
// the first fault found.
// picturesDir holds the rendered chart layers that picture/Bilder.tsv names (see --pictures).
void CheckContent(const QString& contentDir, const QString& picturesDir = {});

// Checks the content and builds the data folder: every file is made in a temporary folder
// inside DataDir and then moved into place, so a failed build leaves the folder as it was.
// A practice file that holds rows in Patienten is never replaced. Throws EContentError for
// faults of the content and EDatabaseError for faults of the files.
TBuildResult Build(const QString& contentDir, const QString& dataDir,
                   const QString& password = DefaultPassword, const QString& picturesDir = {});

} // namespace Yeno::DataBuilder
