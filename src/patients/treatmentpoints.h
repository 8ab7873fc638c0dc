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
// The treatment's points become these, in one transaction, once the file is found still
// holding the points read (in any order): ERecordChangedError otherwise, when another window
// or workstation changed them meanwhile; nothing is written then.
void Replace(const QSqlDatabase& db, int behandlungsId, const QList<TTreatmentPoint>& read,
             const QList<TTreatmentPoint>& points);
void Add(const QSqlDatabase& db, int behandlungsId, const TTreatmentPoint& point);

enum class TStatusWrite {
    Stored,
    Removed, // the treatment no longer has the point
    Changed  // the point has another mode than the one read
};
// Sets the mode of one point that was read with the mode Read; nothing is stored unless it
// still has that mode (another window or workstation changed or removed it meanwhile).
TStatusWrite SetStatus(const QSqlDatabase& db, int behandlungsId, int punktId, const QVariant& read,
                       const QVariant& status);

} // namespace Yeno::TreatmentPoints
