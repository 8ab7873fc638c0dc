#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

class QSqlQuery;
class TDataSet;

// The acupuncture points of a treatment (table Behandlungspunkte), one row a point with the
// mode it is needled in. Every write joins a transaction the caller holds, so that a treatment
// is saved with its points as one unit; each statement throws EDataSetError when the file
// refuses it.
namespace Yeno::TreatmentPoints {

struct TTreatmentPoint {
    int PunktID = 0;
    // The stored mode; NULL for none. A value the program does not know is kept as it is.
    QVariant Status;

    // The row mapping: the columns PunktID and Status of a read, and the values of an insert.
    static TTreatmentPoint FromQuery(const QSqlQuery& query);
    QVariantList InsertValues(int behandlungsId) const;
};

// A point without a mode.
QVariant NoStatus();

QList<TTreatmentPoint> Read(const QSqlDatabase& db, int behandlungsId);
// Points the data set at the treatment's points (for a tree that loads from a data set); it is
// not opened.
void SetPointsOf(TDataSet& points, const QSqlDatabase& db, int behandlungsId);
// The treatment's points become these, in one transaction.
void Replace(const QSqlDatabase& db, int behandlungsId, const QList<TTreatmentPoint>& points);
void Add(const QSqlDatabase& db, int behandlungsId, const TTreatmentPoint& point);
// Sets the mode of one point. False when the treatment no longer has the point (it was
// removed in another window or at another workstation): nothing was stored.
bool SetStatus(const QSqlDatabase& db, int behandlungsId, int punktId, const QVariant& status);

} // namespace Yeno::TreatmentPoints
