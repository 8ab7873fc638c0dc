#pragma once

// Brings the reference tables of a practice file (catalogs, their links, the charts and the
// outlines of help and theory) to the content a newer program version ships, keeping the patient
// tables and the practitioner's own edits in the reference tables.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Yeno::ContentRefresh {

// The practice tables that hold shipped reference content, in the order they are replaced.
const QStringList& Tables();

// The content revision a practice file holds (table Inhaltsstand); 0 when none is recorded.
// Schema is "main" or the name of an attached file. Throws EDatabaseError.
int ContentRevision(const QSqlDatabase& db, const QString& schema = QStringLiteral("main"));

struct TResult {
    int From = 0;
    int To = 0;
    bool Refreshed = false;
};

// Attaches the shipped practice file and, when its content revision is newer than the open file's,
// replaces the reference tables with the shipped rows in one transaction and records the new
// revision. A missing shipped file, or the open file itself, brings nothing. The open file must be
// at the program's schema revision (run the upgrade first). Throws EDatabaseError with a German
// message when the shipped file does not fit or a statement fails; the open file is then as it was.
TResult Refresh(QSqlDatabase& db, const QString& shippedFile);

} // namespace Yeno::ContentRefresh
