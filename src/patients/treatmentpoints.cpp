#include "patients/treatmentpoints.h"

#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"

#include <QSqlQuery>

namespace Yeno::TreatmentPoints {

namespace {

const QString SelectPoints =
    QStringLiteral("SELECT * FROM Behandlungspunkte WHERE Behandlungspunkte.BehandlungsID=:BehandlungsID");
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

void Replace(const QSqlDatabase& db, int behandlungsId, const QList<TTreatmentPoint>& points)
{
    TTransaction transaction(db);
    Yeno::RunStatement(
        db, QStringLiteral("DELETE FROM Behandlungspunkte WHERE Behandlungspunkte.BehandlungsID = ?"),
        {behandlungsId});
    for (const TTreatmentPoint& point : points)
        Yeno::RunStatement(db, InsertPoint, point.InsertValues(behandlungsId));
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
}

void Add(const QSqlDatabase& db, int behandlungsId, const TTreatmentPoint& point)
{
    Yeno::RunStatement(db, InsertPoint, point.InsertValues(behandlungsId));
}

bool SetStatus(const QSqlDatabase& db, int behandlungsId, int punktId, const QVariant& status)
{
    return Yeno::RunStatement(
               db,
               QStringLiteral("UPDATE Behandlungspunkte SET Status=? WHERE "
                              "Behandlungspunkte.BehandlungsID=? and Behandlungspunkte.PunktID=?"),
               {status, behandlungsId, punktId})
               .numRowsAffected() > 0;
}

} // namespace Yeno::TreatmentPoints
