#include "tcm/chartselection.h"

#include "platform/dataerror.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"

namespace {

// The chart lists by request; the third column names the parameter of the point query.
const QString kChartsOfTerm = QStringLiteral(
    "SELECT DISTINCT Akupunkturtafeln.BildID, Akupunkturtafelpunkte.AkupunkturtafelID, "
    "AkupunkturpunktTCMBegriffe.TCMBegriffsID FROM (Akupunkturtafeln INNER JOIN Akupunkturtafelpunkte ON "
    "Akupunkturtafeln.AkupunkturtafelID=Akupunkturtafelpunkte.AkupunkturtafelID) INNER JOIN "
    "AkupunkturpunktTCMBegriffe ON Akupunkturtafelpunkte.PunktID=AkupunkturpunktTCMBegriffe.PunktID "
    "WHERE AkupunkturpunktTCMBegriffe.TCMBegriffsID=:TCMBegriffsgliederungsID "
    "ORDER BY Akupunkturtafelpunkte.AkupunkturtafelID");
const QString kChartsOfCombination = QStringLiteral(
    "SELECT DISTINCT Akupunkturtafeln.BildID, Akupunkturtafelpunkte.AkupunkturtafelID, "
    "TCMBegriffsbehandlungspunkte.TCMBegriffsID FROM (Akupunkturtafeln INNER JOIN Akupunkturtafelpunkte ON "
    "Akupunkturtafeln.AkupunkturtafelID=Akupunkturtafelpunkte.AkupunkturtafelID) INNER JOIN "
    "TCMBegriffsbehandlungspunkte ON Akupunkturtafelpunkte.PunktID=TCMBegriffsbehandlungspunkte.PunktID "
    "WHERE TCMBegriffsbehandlungspunkte.TCMBegriffsID = :TCMBegriffsgliederungsID "
    "ORDER BY Akupunkturtafelpunkte.AkupunkturtafelID");
const QString kChartsOfPoint = QStringLiteral(
    "SELECT DISTINCT Akupunkturtafeln.BildID, Akupunkturtafelpunkte.AkupunkturtafelID, "
    "Akupunkturtafelpunkte.PunktID FROM Akupunkturtafeln INNER JOIN Akupunkturtafelpunkte ON "
    "Akupunkturtafeln.AkupunkturtafelID=Akupunkturtafelpunkte.AkupunkturtafelID "
    "WHERE Akupunkturtafelpunkte.PunktID=:PunktID ORDER BY Akupunkturtafelpunkte.AkupunkturtafelID");
const QString kChartsOfSelection =
    QStringLiteral("SELECT DISTINCT Akupunkturtafeln.BildID, Akupunkturtafelpunkte.AkupunkturtafelID FROM "
                   "(Akupunkturtafeln INNER JOIN Akupunkturtafelpunkte ON "
                   "Akupunkturtafeln.AkupunkturtafelID=Akupunkturtafelpunkte.AkupunkturtafelID) INNER JOIN "
                   "Akupunkturpunktauswahl ON Akupunkturtafelpunkte.PunktID=Akupunkturpunktauswahl.PunktID "
                   "ORDER BY Akupunkturtafelpunkte.AkupunkturtafelID");

const QString kPointColumns =
    QStringLiteral("SELECT DISTINCT Akupunkturtafelpunkte.PunktID AS ID, Akupunkturtafelpunkte.TextX, "
                   "Akupunkturtafelpunkte.TextY, Akupunkturtafelpunkte.PunktX, Akupunkturtafelpunkte.PunktY, "
                   "Akupunkturtafelpunkte.PunktCol FROM Akupunkturtafelpunkte ");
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
const QString kPointOnChart =
    kPointColumns + QStringLiteral("WHERE Akupunkturtafelpunkte.AkupunkturtafelID=:AkupunkturtafelID AND "
                                   "Akupunkturtafelpunkte.PunktID=:PunktID");
const QString kPointsOfChart =
    kPointColumns + QStringLiteral("WHERE Akupunkturtafelpunkte.AkupunkturtafelID=:AkupunkturtafelID");
const QString kPointsOfSelection =
    kPointColumns + QStringLiteral("INNER JOIN Akupunkturpunktauswahl ON "
                                   "Akupunkturtafelpunkte.PunktID=Akupunkturpunktauswahl.PunktID WHERE "
                                   "Akupunkturtafelpunkte.AkupunkturtafelID=:AkupunkturtafelID");

const QString kPictures = QStringLiteral("SELECT Bilder.Bild FROM Bilder WHERE Bilder.BildID=:BildID OR "
                                         "Bilder.ParentID=:BildID ORDER BY Bilder.BildID");

} // namespace

namespace Yeno::ChartSelection {

namespace {

void clear(const QSqlDatabase& practice)
{
    Yeno::RunStatement(practice, QStringLiteral("DELETE FROM Akupunkturpunktauswahl"));
}

void add(const QSqlDatabase& practice, int punktID)
{
    Yeno::RunStatement(practice, QStringLiteral("INSERT INTO Akupunkturpunktauswahl (PunktID) SELECT ?"),
                       {punktID});
}

void commit(TTransaction& transaction)
{
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
}

} // namespace

void Replace(const QSqlDatabase& practice, const QList<int>& punktIDs)
{
    TTransaction transaction(practice);
    clear(practice);
    for (int id : punktIDs)
        add(practice, id);
    commit(transaction);
}

void SelectAllPlaced(const QSqlDatabase& practice)
{
    // One statement and one transaction: a row per point would wait for the disk each time.
    TTransaction transaction(practice);
    clear(practice);
    Yeno::RunStatement(practice,
                       QStringLiteral("INSERT INTO Akupunkturpunktauswahl (PunktID) SELECT DISTINCT "
                                      "Akupunkturtafelpunkte.PunktID FROM Akupunkturtafelpunkte"));
    commit(transaction);
}

void Clear(const QSqlDatabase& practice)
{
    TTransaction transaction(practice);
    clear(practice);
    commit(transaction);
}

void Add(const QSqlDatabase& practice, int punktID)
{
    TTransaction transaction(practice);
    add(practice, punktID);
    commit(transaction);
}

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
