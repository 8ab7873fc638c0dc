#pragma once

// The records of the chart window: the point selection it shows on request "selection"
// (table Akupunkturpunktauswahl, a scratch list filled by whoever opens the charts) and the
// statements of its chart, point, picture and code lists.

#include "tcm/tcmrecords.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace Yeno::ChartSelection {

// Replaces the selection by these points in one transaction: the charts show all of them or,
// when they cannot be stored, the selection as it was. Throws EDataSetError.
void Replace(const QSqlDatabase& practice, const QList<int>& punktIDs);
// Every point that is placed on a chart, in one transaction.
void SelectAllPlaced(const QSqlDatabase& practice);
void Clear(const QSqlDatabase& practice);
void Add(const QSqlDatabase& practice, int punktID);

// The statements of one kind of request: the charts (BildID, AkupunkturtafelID and the
// request's parameter) and the points of the current chart with their places (ID, TextX,
// TextY, PunktX, PunktY, PunktCol). False for a kind the window does not know.
struct TChartStatements {
    QString Charts;
    QString Points;
};
bool StatementsOf(TAkupunkturtafelTyp kind, TChartStatements& statements);
// The layers of a chart (picture database), skin first: the chart's own picture has the lowest ID.
QString PicturesStatement();
// The codes of all points (language database).
QString CodesStatement();

} // namespace Yeno::ChartSelection
