/*
 * Builds the SQL texts for a chart window's lists and keeps named sets of points in two temporary
 * tables of the caller's connection. A set is one row in the key table plus any number of rows in
 * the point table that carry its key. Create and CreateAllPlaced make a set and return the key,
 * which is then passed to the other functions and serves as the parameter of the selection
 * queries. StatementsOf pairs a query for the charts with a query for the points on one chart. The
 * helpers in the unnamed namespace run bare statements, so the transactions are opened by the
 * public functions that need several steps to hold together.
 */
#include "tcm/chartselection.h"

#include "platform/dataerror.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"

#include <QSqlQuery>

namespace {

// The chart lists by request; the third column names the parameter of the point query.
const QString kChartsOfTerm = QStringLiteral(
    "SELECT DISTINCT Akupunkturtafeln.BildID, Akupunkturtafelpunkte.AkupunkturtafelID, "
    "AkupunkturpunktTCMBegriffe.TCMBegriffsID FROM (Akupunkturtafeln INNER JOIN Akupunkturtafelpunkte ON "
    "Akupunkturtafeln.AkupunkturtafelID=Akupunkturtafelpunkte.AkupunkturtafelID) INNER JOIN "
    "AkupunkturpunktTCMBegriffe ON Akupunkturtafelpunkte.PunktID=AkupunkturpunktTCMBegriffe.PunktID "
    "WHERE AkupunkturpunktTCMBegriffe.TCMBegriffsID=:TCMBegriffsgliederungsID "
    "ORDER BY Akupunkturtafelpunkte.AkupunkturtafelID");
// DISTINCT folds the join: a chart on which three points of the combination are placed comes out
// as one row, not three.
const QString kChartsOfCombination = QStringLiteral(
    "SELECT DISTINCT Akupunkturtafeln.BildID, Akupunkturtafelpunkte.AkupunkturtafelID, "
    "TCMBegriffsbehandlungspunkte.TCMBegriffsID FROM (Akupunkturtafeln INNER JOIN Akupunkturtafelpunkte ON "
    "Akupunkturtafeln.AkupunkturtafelID=Akupunkturtafelpunkte.AkupunkturtafelID) INNER JOIN "
    "TCMBegriffsbehandlungspunkte ON Akupunkturtafelpunkte.PunktID=TCMBegriffsbehandlungspunkte.PunktID "
    "WHERE TCMBegriffsbehandlungspunkte.TCMBegriffsID = :TCMBegriffsgliederungsID "
    "ORDER BY Akupunkturtafelpunkte.AkupunkturtafelID");
// Serves two kinds of request, which differ only in their point query: kPointOnChart keeps to the
// requested point, kPointsOfChart takes all points of the chart.
const QString kChartsOfPoint = QStringLiteral(
    "SELECT DISTINCT Akupunkturtafeln.BildID, Akupunkturtafelpunkte.AkupunkturtafelID, "
    "Akupunkturtafelpunkte.PunktID FROM Akupunkturtafeln INNER JOIN Akupunkturtafelpunkte ON "
    "Akupunkturtafeln.AkupunkturtafelID=Akupunkturtafelpunkte.AkupunkturtafelID "
    "WHERE Akupunkturtafelpunkte.PunktID=:PunktID ORDER BY Akupunkturtafelpunkte.AkupunkturtafelID");
// Cannot be run on a connection without the temporary tables, so Create or Prepare has to come
// first.
const QString kChartsOfSelection = QStringLiteral(
    "SELECT DISTINCT Akupunkturtafeln.BildID, Akupunkturtafelpunkte.AkupunkturtafelID, "
    "Tafelauswahlpunkte.AuswahlID FROM (Akupunkturtafeln INNER JOIN Akupunkturtafelpunkte ON "
    "Akupunkturtafeln.AkupunkturtafelID=Akupunkturtafelpunkte.AkupunkturtafelID) INNER JOIN "
    "temp.Tafelauswahlpunkte ON Akupunkturtafelpunkte.PunktID=Tafelauswahlpunkte.PunktID "
    "WHERE Tafelauswahlpunkte.AuswahlID=:AuswahlID ORDER BY Akupunkturtafelpunkte.AkupunkturtafelID");

// The trailing blank is needed because the point queries append their JOIN or WHERE directly. This
// constant must also stay above them: they are built from it during static initialisation, which
// runs from top to bottom within a file.
const QString kPointColumns =
    QStringLiteral("SELECT DISTINCT Akupunkturtafelpunkte.PunktID AS ID, Akupunkturtafelpunkte.TextX, "
                   "Akupunkturtafelpunkte.TextY, Akupunkturtafelpunkte.PunktX, Akupunkturtafelpunkte.PunktY, "
                   "Akupunkturtafelpunkte.PunktCol FROM Akupunkturtafelpunkte ");
// The two parameters bear the names of the second and third column of kChartsOfTerm, so an alias
// changed there has to be changed here too.
const QString kPointsOfTerm =
    kPointColumns + QStringLiteral("INNER JOIN AkupunkturpunktTCMBegriffe ON "
                                   "Akupunkturtafelpunkte.PunktID=AkupunkturpunktTCMBegriffe.PunktID WHERE "
                                   "Akupunkturtafelpunkte.AkupunkturtafelID=:AkupunkturtafelID AND "
                                   "AkupunkturpunktTCMBegriffe.TCMBegriffsID=:TCMBegriffsID");
const QString kPointsOfCombination =
    kPointColumns + QStringLiteral("INNER JOIN TCMBegriffsbehandlungspunkte ON "
                                   "Akupunkturtafelpunkte.PunktID=TCMBegriffsbehandlungspunkte.PunktID WHERE "
                                   "Akupunkturtafelpunkte.AkupunkturtafelID=:AkupunkturtafelID AND "
                                   "TCMBegriffsbehandlungspunkte.TCMBegriffsID=:TCMBegriffsID");
// DISTINCT covers the coordinates as well, so a point placed at two spots of the same chart still
// gives two rows.
const QString kPointOnChart =
    kPointColumns + QStringLiteral("WHERE Akupunkturtafelpunkte.AkupunkturtafelID=:AkupunkturtafelID AND "
                                   "Akupunkturtafelpunkte.PunktID=:PunktID");
const QString kPointsOfChart =
    kPointColumns + QStringLiteral("WHERE Akupunkturtafelpunkte.AkupunkturtafelID=:AkupunkturtafelID");
// A point added to the selection twice is shown once, since both join rows are equal and DISTINCT
// merges them.
const QString kPointsOfSelection =
    kPointColumns + QStringLiteral("INNER JOIN temp.Tafelauswahlpunkte ON "
                                   "Akupunkturtafelpunkte.PunktID=Tafelauswahlpunkte.PunktID WHERE "
                                   "Akupunkturtafelpunkte.AkupunkturtafelID=:AkupunkturtafelID AND "
                                   "Tafelauswahlpunkte.AuswahlID=:AuswahlID");

// One parameter fills both places: for BildID 10 with the child pictures 11 and 12 the rows are
// 10, 11, 12.
const QString kPictures = QStringLiteral("SELECT Bilder.Bild FROM Bilder WHERE Bilder.BildID=:BildID OR "
                                         "Bilder.ParentID=:BildID ORDER BY Bilder.BildID");

} // namespace

namespace Yeno::ChartSelection {

namespace {

// A key is a row of its own, so a selection without points keeps its key from the next one.
const QString kCreateKeys = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS Tafelauswahlen (AuswahlID INTEGER PRIMARY KEY AUTOINCREMENT)");
// No uniqueness is imposed, so the same point may be stored repeatedly under one key; the implicit
// rowid keeps the order of insertion that Points reads back.
const QString kCreatePoints = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS Tafelauswahlpunkte (AuswahlID INTEGER NOT NULL, PunktID INTEGER)");

// AUTOINCREMENT numbers the keys from 1 upwards and does not reuse one whose row was deleted, so a
// key still held after Drop cannot come to mean another selection.
int newKey(const QSqlDatabase& practice)
{
    Prepare(practice);
    return Yeno::RunStatement(practice, QStringLiteral("INSERT INTO temp.Tafelauswahlen DEFAULT VALUES"))
        .lastInsertId()
        .toInt();
}

// Only the points go; the key's row stays, and the selection can be filled again under the same
// key.
void clear(const QSqlDatabase& practice, int key)
{
    Yeno::RunStatement(practice, QStringLiteral("DELETE FROM temp.Tafelauswahlpunkte WHERE AuswahlID = ?"),
                       {key});
}

void add(const QSqlDatabase& practice, int key, int punktID)
{
    Yeno::RunStatement(practice,
                       QStringLiteral("INSERT INTO temp.Tafelauswahlpunkte (AuswahlID, PunktID) SELECT ?, ?"),
                       {key, punktID});
}

// Turns a failed commit into the exception the callers already handle, so that Create does not
// return a key for rows that were not kept.
void commit(TTransaction& transaction)
{
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
}

} // namespace

// Both statements do nothing when the tables exist, so it may be repeated at will, also inside an
// open transaction.
void Prepare(const QSqlDatabase& practice)
{
    Yeno::RunStatement(practice, kCreateKeys);
    Yeno::RunStatement(practice, kCreatePoints);
}

// The points 5, 9, 5 become three rows and come back from Points in that order. An empty list
// still yields a valid key with no points. An exception from any step leaves before the commit.
int Create(const QSqlDatabase& practice, const QList<int>& punktIDs)
{
    // The selection lives in the connection's own temporary tables: the practice file is only
    // read, so opening a chart never waits for another workstation's save.
    TTransaction transaction(practice, TTransaction::TRead);
    const int key = newKey(practice);
    for (int id : punktIDs)
        add(practice, key, id);
    commit(transaction);
    return key;
}

int CreateAllPlaced(const QSqlDatabase& practice)
{
    // One statement and one transaction; only the connection's temporary tables are written.
    TTransaction transaction(practice, TTransaction::TRead);
    const int key = newKey(practice);
    // The key is a constant column of the SELECT, so DISTINCT acts on the point alone: one placed
    // on three charts is stored once.
    Yeno::RunStatement(
        practice,
        QStringLiteral("INSERT INTO temp.Tafelauswahlpunkte (AuswahlID, PunktID) SELECT DISTINCT "
                       "?, Akupunkturtafelpunkte.PunktID FROM Akupunkturtafelpunkte"),
        {key});
    commit(transaction);
    return key;
}

// Prepare comes first because the connection may not have seen a selection yet; the DELETE would
// then fail for want of its table.
void Clear(const QSqlDatabase& practice, int key)
{
    Prepare(practice);
    clear(practice, key);
}

void Add(const QSqlDatabase& practice, int key, int punktID)
{
    Prepare(practice);
    add(practice, key, punktID);
}

void Drop(const QSqlDatabase& practice, int key) noexcept
{
    // Keys start at 1, so anything lower means that no selection was made.
    if (key < 1 || !practice.isOpen())
        return;
    try {
        // The points and the key row go in one transaction, so a failure between the two deletions
        // does not leave half a selection. The exception has to end in this function, as leaving a
        // noexcept function would terminate the program.
        TTransaction transaction(practice, TTransaction::TRead);
        Prepare(practice);
        clear(practice, key);
        Yeno::RunStatement(practice, QStringLiteral("DELETE FROM temp.Tafelauswahlen WHERE AuswahlID = ?"),
                           {key});
        commit(transaction);
    } catch (const EDataSetError&) {
        // Left behind in the connection's own tables, it is gone when the connection closes.
    }
}

// An unknown or emptied key gives an empty list, not an error.
QList<int> Points(const QSqlDatabase& practice, int key)
{
    Prepare(practice);
    QSqlQuery points = Yeno::RunStatement(
        practice,
        QStringLiteral("SELECT PunktID FROM temp.Tafelauswahlpunkte WHERE AuswahlID = ? ORDER BY rowid"),
        {key});
    QList<int> result;
    while (points.next())
        result.append(points.value(0).toInt());
    return result;
}

// Without a default branch, a kind outside the listed ones reaches the final return and leaves the
// caller's statements unchanged.
bool StatementsOf(TAkupunkturtafelTyp kind, TChartStatements& statements)
{
    switch (kind) {
    case atTCMPunkte:
        statements = {kChartsOfTerm, kPointsOfTerm};
        return true;
    case atPunktkombinationPunkte:
        statements = {kChartsOfCombination, kPointsOfCombination};
        return true;
    case atAkupunkturpunkt:
        statements = {kChartsOfPoint, kPointOnChart};
        return true;
    case atAkupunkturpunktPunkte:
        statements = {kChartsOfPoint, kPointsOfChart};
        return true;
    case atAuswahlPunkte:
        statements = {kChartsOfSelection, kPointsOfSelection};
        return true;
    }
    return false;
}

QString PicturesStatement()
{
    return kPictures;
}

QString CodesStatement()
{
    return QStringLiteral("SELECT Akupunkturpunktangaben.PunktID, Akupunkturpunktangaben.Kodierung FROM "
                          "Akupunkturpunktangaben");
}

} // namespace Yeno::ChartSelection
