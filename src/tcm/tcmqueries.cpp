/*
 * Supplies the SQL for the catalogs, the terms and the acupuncture points, and looks up the roots
 * and branches of a term. Most functions only return text, and the caller binds the named
 * placeholder and runs it. TTermRelations goes further: it prepares its two statements once, then
 * runs them again for each ID and hands back the IDs found as a tree. Its database errors leave as
 * EDatabaseError.
 */
#include "tcm/tcmqueries.h"

#include "data/databaseerror.h"
#include "foundation/varavltree.h"

#include <QSqlError>

// Each pair holds the outline and its texts, both sorted by their first column, the ID. The
// outlines share the order of their first seven columns, with aliases filling the gaps, so a
// column must not be moved in one alone.
TCatalogQueries CatalogQueries(TCatalogState state)
{
    switch (state) {
    case TCatalogState::csTCMDiagnosen:
        return {QStringLiteral(
                    "SELECT TCMBegriffsgliederungsID, ParentID, '' AS Information, TCMBegriff, Bedeutung, "
                    "SymptomIDList, 0 AS ImageIndex FROM TCMBegriffsgliederung ORDER BY 1"),
                QStringLiteral(
                    "SELECT TCMBegriffsgliederungsID, Text FROM TCMBegriffsgliederungsangaben ORDER BY 1")};
    case TCatalogState::csSymptome:
        return {
            QStringLiteral("SELECT SymptomgliederungsID, ParentID, '' AS Information, Symptom, Bedeutung, "
                           "TCMIDList, Westlich AS ImageIndex FROM Symptomgliederung ORDER BY 1"),
            QStringLiteral("SELECT SymptomgliederungsID, Text FROM Symptomgliederungsangaben ORDER BY 1")};
    // Leaves the switch for the return below, so every path yields a pair.
    case TCatalogState::csAkupunkturpunkte:
        break;
    }
    // The points have no ID list, so 0 stands in for it. OverlayIndex is passed one higher as
    // Bedeutung, so 0 arrives as 1, and Reihenfolge follows as an eighth column.
    return {
        QStringLiteral("SELECT PunktID, ParentID, '' AS Information, Punkt, OverlayIndex + 1 AS Bedeutung, "
                       "0 AS IDList, ImageIndex, Reihenfolge FROM Akupunkturpunkte ORDER BY 1"),
        QStringLiteral("SELECT PunktID, Kodierung FROM Akupunkturpunktangaben ORDER BY 1")};
}

namespace Yeno::TCMQueries {

QString SymptomsOfTerm()
{
    return QStringLiteral("SELECT SymptomTCMBegriffe.SymptomID FROM SymptomTCMBegriffe WHERE "
                          "SymptomTCMBegriffe.TCMBegriffsID=:TCMBegriffsgliederungsID");
}

QString CombinationOfTerm()
{
    return QStringLiteral(
        "SELECT TCMBegriffsbehandlungspunkte.PunktID FROM TCMBegriffsbehandlungspunkte WHERE "
        "TCMBegriffsbehandlungspunkte.TCMBegriffsID = :TCMBegriffsgliederungsID");
}

// The term is matched as the child and the join picks its parent: a relation with ParentID 5 and
// child 9 gives 5 when asked for 9. Relations whose parent is not in TCMBegriffsgliederung drop
// out.
QString RootsOfTerm()
{
    return QStringLiteral(
        "SELECT TCMBegriffsgliederung.TCMBegriffsgliederungsID FROM TCMBegriffsgliederung INNER JOIN "
        "TCMBegriffsrelationen ON "
        "TCMBegriffsgliederung.TCMBegriffsgliederungsID=TCMBegriffsrelationen.ParentID "
        "WHERE TCMBegriffsrelationen.TCMBegriffsgliederungsID=:TCMBegriffsgliederungsID");
}

// The reverse of RootsOfTerm: the same relation gives 9 when asked for 5.
QString BranchesOfTerm()
{
    return QStringLiteral(
        "SELECT TCMBegriffsgliederung.TCMBegriffsgliederungsID FROM TCMBegriffsgliederung INNER JOIN "
        "TCMBegriffsrelationen ON "
        "TCMBegriffsgliederung.TCMBegriffsgliederungsID=TCMBegriffsrelationen.TCMBegriffsgliederungsID WHERE "
        "TCMBegriffsrelationen.ParentID=:TCMBegriffsgliederungsID");
}

QString TermTexts()
{
    return QStringLiteral(
        "SELECT TCMBegriffsgliederungsangaben.TCMBegriffsgliederungsID, "
        "TCMBegriffsgliederungsangaben.Ursachen, "
        "TCMBegriffsgliederungsangaben.Therapiehinweise FROM TCMBegriffsgliederungsangaben WHERE "
        "TCMBegriffsgliederungsangaben.TCMBegriffsgliederungsID=:TCMBegriffsgliederungsID");
}

QString TermNote()
{
    return QStringLiteral(
        "SELECT TCMBegriffsgliederung.TCMBegriffsgliederungsID, TCMBegriffsgliederung.Notiz FROM "
        "TCMBegriffsgliederung WHERE "
        "TCMBegriffsgliederung.TCMBegriffsgliederungsID=:TCMBegriffsgliederungsID");
}

// The placeholder changes with the kind (:TCMBegriffsgliederungsID, :SymptomID or :PunktID), so
// the caller must bind the matching name. Each statement returns a single ID column.
QString OutlineOf(TGliederungsTyp kind)
{
    switch (kind) {
    case gtTCMDiagnoseSymptome:
        return SymptomsOfTerm();
    case gtSymptomTCMDiagnosen:
        return QStringLiteral("SELECT SymptomTCMBegriffe.TCMBegriffsID FROM SymptomTCMBegriffe "
                              "WHERE SymptomTCMBegriffe.SymptomID=:SymptomID");
    case gtAkupunkturpunktTCMDiagnosen:
        return QStringLiteral(
            "SELECT AkupunkturpunktTCMBegriffe.TCMBegriffsID FROM AkupunkturpunktTCMBegriffe "
            "WHERE AkupunkturpunktTCMBegriffe.PunktID=:PunktID");
    }
    // A kind without a case above gets an empty string, not an exception.
    return {};
}

// Gives one row for each link between the point and one of the ten terms, with just the matching
// column true. A point linked to 30 and 63 gives two rows, one with FKHerz set and one with
// FKMilz, so a reader has to combine the rows. An ID must stand both in its column and in the In
// list, or its rows are filtered out.
QString PointCircles()
{
    return QStringLiteral(
        "SELECT TCMBegriffsID=30 AS FKHerz, TCMBegriffsID=63 AS FKMilz, TCMBegriffsID=47 AS FKLunge, "
        "TCMBegriffsID=70 AS FKNiere, TCMBegriffsID=39 AS FKLeber, TCMBegriffsID=23 AS FKDuenndarm, "
        "TCMBegriffsID=55 AS FKMagen, TCMBegriffsID=18 AS FKDickdarm, TCMBegriffsID=14 AS FKBlase, "
        "TCMBegriffsID=27 AS FKGallenblase FROM AkupunkturpunktTCMBegriffe WHERE "
        "AkupunkturpunktTCMBegriffe.TCMBegriffsID In (30, 63, 47, 70, 39, 23, 55, 18, 14, 27) AND "
        "AkupunkturpunktTCMBegriffe.PunktID=:PunktID");
}

QString PointNote()
{
    return QStringLiteral("SELECT Akupunkturpunkte.PunktID, Akupunkturpunkte.Notiz FROM Akupunkturpunkte "
                          "WHERE Akupunkturpunkte.PunktID=:PunktID");
}

// The names are put into the statement as they stand, so they must be columns of
// Akupunkturpunktangaben. They follow the four fixed columns in list order, the first at index 4;
// an empty list leaves just those four.
QString PointTexts(const QStringList& columns)
{
    QString more;
    for (const QString& column : columns)
        more += QStringLiteral(", ") + column;
    return QStringLiteral("SELECT PunktID, Kodierung, Name, Lage") + more +
           QStringLiteral(" FROM Akupunkturpunktangaben WHERE Akupunkturpunktangaben.PunktID=:PunktID");
}

namespace {

QSqlQuery preparedOnce(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    // Has to be set before the query runs; the rows are read once from front to back, so the
    // driver need not cache them.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw EDatabaseError(query.lastError().text());
    return query;
}

// Returns null, not an empty tree, when the term has no related rows, so callers must check the
// pointer.
std::unique_ptr<TVarAVLTree> readIDSet(QSqlQuery& query, qint32 id)
{
    query.bindValue(QStringLiteral(":TCMBegriffsgliederungsID"), id);
    if (!query.exec())
        throw EDatabaseError(query.lastError().text());
    std::unique_ptr<TVarAVLTree> set;
    while (query.next()) {
        if (!set)
            set = std::make_unique<TVarAVLTree>();
        set->Add(query.value(0).toInt(), nullptr);
    }
    // next() returns false at the end of the rows and also on a failure, so the error tells a
    // complete set from a broken read. It is copied first because finish() resets it.
    const QSqlError error = query.lastError();
    // Releases the result but keeps the statement prepared for the next ID; it comes before the
    // throw so that a failed read is released too.
    query.finish();
    if (error.isValid())
        throw EDatabaseError(error.text());
    return set;
}

} // namespace

// The roots of a term are the parents in its relation rows, its branches the children.
TTermRelations::TTermRelations(const QSqlDatabase& db)
    : FRoots(preparedOnce(db, RootsOfTerm())), FBranches(preparedOnce(db, BranchesOfTerm()))
{
}

std::unique_ptr<TVarAVLTree> TTermRelations::Roots(qint32 id)
{
    return readIDSet(FRoots, id);
}

std::unique_ptr<TVarAVLTree> TTermRelations::Branches(qint32 id)
{
    return readIDSet(FBranches, id);
}

} // namespace Yeno::TCMQueries
