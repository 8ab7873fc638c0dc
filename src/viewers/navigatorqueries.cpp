/*
 * Looks up single record ids in the practice database. Each lookup builds a SELECT limited to one
 * row and passes it to a shared helper, which runs its own query and keeps nothing between calls.
 */
#include "viewers/navigatorqueries.h"

#include "platform/dataset.h"

namespace {

int readFirstInteger(const QSqlDatabase& db, const QString& sql, const QString& column,
                     const QList<QPair<QString, QVariant>>& params)
{
    TDataSet query;
    query.SetDatabase(db);
    query.SetSQL(sql);
    query.SetReadOnly(true);
    for (const auto& [name, value] : params)
        query.SetParam(name, value);
    query.Open();
    // No row gives 0, and so does a null or non-numeric value.
    const int result = query.IsEmpty() ? 0 : query.FieldValue(column).toInt();
    query.Close();
    return result;
}

} // namespace

namespace Yeno::Navigator {

// A flagBit other than 2 counts as 1. With flagBit 2, a Flag of 3 gives 3 / 2 = 1, which is odd
// and matches; a Flag of 1 gives 0 and is skipped. A start exactly at the given time is excluded.
int NextAppointment(const QSqlDatabase& practice, int flagBit, TDateTime date, TDateTime time)
{
    // The flag test as integer division, so that any set of flags can be asked for.
    const QString sql =
        QStringLiteral(
            "SELECT Einzeltermine.EinzelterminID FROM Einzeltermine WHERE "
            "((CAST(Einzeltermine.Flag AS INTEGER) / %1) %% 2) <> 0 AND Einzeltermine.PatientenID > 0 "
            "AND (Einzeltermine.BeginnDatum=:BeginnDatum AND Einzeltermine.BeginnUhrzeit>:BeginnUhrzeit "
            "OR Einzeltermine.BeginnDatum>:BeginnDatum) "
            "ORDER BY Einzeltermine.BeginnDatum, Einzeltermine.BeginnUhrzeit LIMIT 1")
            .arg(flagBit == 2 ? 2 : 1)
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    return readFirstInteger(practice, sql, QStringLiteral("EinzelterminID"),
                            {{QStringLiteral("BeginnDatum"), date}, {QStringLiteral("BeginnUhrzeit"), time}});
}

int FirstSelectedPatient(const QSqlDatabase& practice)
{
    // Nothing to bind here, as the selection number is fixed in the statement.
    return readFirstInteger(
        practice,
        QStringLiteral("SELECT Patientenauswahlen.PatientenID FROM Patientenauswahlen WHERE "
                       "Patientenauswahlen.Auswahl=2 LIMIT 1"),
        QStringLiteral("PatientenID"), {});
}

} // namespace Yeno::Navigator
