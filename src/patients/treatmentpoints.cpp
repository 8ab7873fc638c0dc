/*
 * Reads and writes the rows of Behandlungspunkte for one BehandlungsID. TTreatmentPoint carries a
 * row in both directions: FromQuery builds it for Read, and InsertValues supplies the parameters
 * for Replace and Add. Changes to existing points are optimistic: the caller hands back what it
 * read earlier, and Replace and SetStatus compare that with the table inside their own transaction
 * before the change counts. Replace reports a difference by exception, SetStatus by its return
 * value.
 */
#include "patients/treatmentpoints.h"

#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"

#include <QSqlQuery>
#include <algorithm>

namespace Yeno::TreatmentPoints {

namespace {

const QString SelectPoints =
    QStringLiteral("SELECT * FROM Behandlungspunkte WHERE Behandlungspunkte.BehandlungsID=:BehandlungsID");
// The column order must match the list InsertValues returns, since the placeholders are bound by
// position.
const QString InsertPoint =
    QStringLiteral("INSERT INTO Behandlungspunkte (BehandlungsID, PunktID, Status) SELECT ?, ?, ?");

} // namespace

TTreatmentPoint TTreatmentPoint::FromQuery(const QSqlQuery& query)
{
    return {Yeno::SQL::IntOf(query, QStringLiteral("PunktID")), query.value(QStringLiteral("Status"))};
}

QVariantList TTreatmentPoint::InsertValues(int behandlungsId) const
{
    return {behandlungsId, PunktID, Status};
}

// A null QVariant that still has the type int, so isNull() holds and it is bound as NULL, not as
// 0.
QVariant NoStatus()
{
    return QVariant(QMetaType(QMetaType::Int));
}

QList<TTreatmentPoint> Read(const QSqlDatabase& db, int behandlungsId)
{
    QSqlQuery query =
        Yeno::RunNamedStatement(db, SelectPoints, {{QStringLiteral("BehandlungsID"), behandlungsId}});
    QList<TTreatmentPoint> points;
    while (query.next())
        points.append(TTreatmentPoint::FromQuery(query));
    return points;
}

void SetPointsOf(TDataSet& points, const QSqlDatabase& db, int behandlungsId)
{
    points.SetSQL(SelectPoints);
    points.SetDatabase(db);
    points.SetParam(QStringLiteral("BehandlungsID"), behandlungsId);
}

namespace {

// The points in an order of their own, so that two reads of one set compare equal.
QList<QPair<int, QString>> comparable(const QList<TTreatmentPoint>& points)
{
    // Read has no ORDER BY, so rows may come back in any order. Statuses are compared as text, so
    // the same number held in different integer types still matches: (12, 1), (5, NULL) becomes
    // (5, ""), (12, "1").
    QList<QPair<int, QString>> keys;
    for (const TTreatmentPoint& point : points)
        keys.append({point.PunktID, point.Status.isNull() ? QString() : point.Status.toString()});
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

void Replace(const QSqlDatabase& db, int behandlungsId, const QList<TTreatmentPoint>& read,
             const QList<TTreatmentPoint>& points)
{
    TTransaction transaction(db);
    // Must come before the DELETE, which removes every row of the treatment, including points the
    // caller never saw.
    if (comparable(Read(db, behandlungsId)) != comparable(read))
        throw ERecordChangedError(QStringLiteral(
            "Die Punkte der Behandlung wurden inzwischen an einem anderen Arbeitsplatz oder in "
            "einem anderen Fenster geändert. Gespeichert wurde nichts; die Behandlung zeigt "
            "wieder die gespeicherten Punkte. Wählen Sie Ihre Punkte dann erneut."));
    Yeno::RunStatement(
        db, QStringLiteral("DELETE FROM Behandlungspunkte WHERE Behandlungspunkte.BehandlungsID = ?"),
        {behandlungsId});
    // An empty list leaves the treatment without points.
    for (const TTreatmentPoint& point : points)
        Yeno::RunStatement(db, InsertPoint, point.InsertValues(behandlungsId));
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
}

void Add(const QSqlDatabase& db, int behandlungsId, const TTreatmentPoint& point)
{
    Yeno::RunStatement(db, InsertPoint, point.InsertValues(behandlungsId));
}

TStatusWrite SetStatus(const QSqlDatabase& db, int behandlungsId, int punktId, const QVariant& read,
                       const QVariant& status)
{
    TTransaction transaction(db, TTransaction::TWrite);
    if (!transaction.IsActive())
        throw EDataSetError(transaction.ErrorText());
    // IS also matches NULL with NULL; with = a point read without a mode would never be found.
    const int stored = Yeno::RunStatement(db,
                                          QStringLiteral("UPDATE Behandlungspunkte SET Status=? WHERE "
                                                         "Behandlungspunkte.BehandlungsID=? and "
                                                         "Behandlungspunkte.PunktID=? and Status IS ?"),
                                          {status, behandlungsId, punktId, read})
                           .numRowsAffected();
    TStatusWrite result = TStatusWrite::Stored;
    // No row matched, so a second query in the same transaction tells why. If the mode read was 2
    // and the row now holds 3, the row is found and the result is Changed; if the row is gone, it
    // is Removed.
    if (stored == 0)
        result = Yeno::RunStatement(db,
                                    QStringLiteral("SELECT 1 FROM Behandlungspunkte WHERE "
                                                   "Behandlungspunkte.BehandlungsID=? and "
                                                   "Behandlungspunkte.PunktID=?"),
                                    {behandlungsId, punktId})
                         .next()
                     ? TStatusWrite::Changed
                     : TStatusWrite::Removed;
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
    return result;
}

} // namespace Yeno::TreatmentPoints
