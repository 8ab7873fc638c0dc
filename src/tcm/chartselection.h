#pragma once

// The records of the chart window: the point selections it shows on request "selection" and
// the statements of its chart, point, picture and code lists.
//
// Each chart window owns a selection of its own, named by a key the opener gets from Create
// and hands over as the request's ID; the window drops it when it closes. The selections live
// in tables of the connection itself (TEMP), so no other window's and no other workstation's
// points ever show under a window's title, and nothing of them is left in the practice file.

#include "tcm/tcmrecords.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace Yeno::ChartSelection {

// A new selection holding these points, made in one transaction; its key, never handed out
// before on this connection. When a point cannot be stored there is no new selection.
// Throws EDataSetError.
int Create(const QSqlDatabase& practice, const QList<int>& punktIDs);
// A new selection of every point that is placed on a chart, in one transaction.
int CreateAllPlaced(const QSqlDatabase& practice);
// Empties one selection, or adds a point to it.
void Clear(const QSqlDatabase& practice, int key);
void Add(const QSqlDatabase& practice, int key, int punktID);
// Forgets a selection; never throws (a connection already closed has forgotten it).
void Drop(const QSqlDatabase& practice, int key) noexcept;
// The points of a selection in the order they were added.
QList<int> Points(const QSqlDatabase& practice, int key);
// Makes the selection tables of this connection, so that the statements of a selection run
// even before any was created on it.
void Prepare(const QSqlDatabase& practice);

// The statements of one kind of request: the charts (BildID, AkupunkturtafelID and the
// request's parameter: for a selection its key) and the points of the current chart with their places (ID,
// TextX, TextY, PunktX, PunktY, PunktCol). False for a kind the window does not know.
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
