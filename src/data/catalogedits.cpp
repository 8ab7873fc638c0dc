#include "data/catalogedits.h"

#include "data/adodatenmodule.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"

#include <QSqlQuery>

namespace Yeno {

void SetSymptomBedeutung(TADODatenModule* module, int symptomgliederungsID, int bedeutung)
{
    TDataSet update;
    update.setObjectName(QStringLiteral("updSymptomgliederung"));
    if (module)
        update.SetDatabase(module->ADOCYenoDaten().Database());
    update.SetSQL(QStringLiteral("UPDATE Symptomgliederung SET Bedeutung=:Bedeutung "
                                 "WHERE Symptomgliederung.SymptomgliederungsID=:SymptomgliederungsID"));
    update.SetParam(QStringLiteral("Bedeutung"), bedeutung);
    update.SetParam(QStringLiteral("SymptomgliederungsID"), symptomgliederungsID);
    update.ExecSQL();
}

void SetPunktkombination(const QSqlDatabase& practice, int tcmBegriffsID, const QList<int>& punktIDs)
{
    TTransaction transaction(practice);
    Yeno::RunStatement(practice,
                       QStringLiteral("DELETE FROM TCMBegriffsbehandlungspunkte WHERE "
                                      "TCMBegriffsbehandlungspunkte.TCMBegriffsID = ?"),
                       {tcmBegriffsID});
    for (int punktID : punktIDs)
        Yeno::RunStatement(practice,
                           QStringLiteral("INSERT INTO TCMBegriffsbehandlungspunkte (TCMBegriffsID, PunktID) "
                                          "SELECT ?, ?"),
                           {tcmBegriffsID, punktID});
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
}

std::optional<QVariant> StoredNote(const QSqlDatabase& db, const QString& table, const QString& keyField,
                                   const QVariant& key, const QString& column)
{
    QSqlQuery stored = Yeno::RunStatement(db, Yeno::SQL::SelectRowStatement(table, keyField), {key});
    if (!stored.next())
        return std::nullopt;
    return stored.value(column);
}

} // namespace Yeno
