/*
 * Carries out compare-then-write edits of a symptom's significance and a term's point combination,
 * and reads the stored values back. Both setters take the same path: open a write transaction,
 * read the current state through the matching Stored function on the same connection, compare,
 * write, commit. The comparison must stay inside that transaction, or another writer could change
 * the rows between the check and the write. Failures leave as exceptions before the setter
 * returns.
 */
#include "data/catalogedits.h"

#include "data/adodatenmodule.h"
#include "platform/dataerror.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"

#include <QSqlQuery>
#include <algorithm>

namespace Yeno {

namespace {

// Turns a failed commit into an exception, so that a setter cannot return normally when its
// changes were not stored.
void commit(TTransaction& transaction)
{
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
}

// Takes the list by value, so the caller's own order stays untouched.
QList<int> sorted(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

void SetSymptomBedeutung(TADODatenModule* module, int symptomgliederungsID, int read, int bedeutung)
{
    if (!module)
        throw EDataSetError(QStringLiteral("Keine Verbindung zur Praxisdatenbank."));
    const QSqlDatabase practice = module->ADOCYenoDaten().Database();
    TTransaction transaction(practice, TTransaction::TWrite);
    if (!transaction.IsActive())
        throw EDataSetError(transaction.ErrorText());
    const std::optional<int> stored = StoredSymptomBedeutung(practice, symptomgliederungsID);
    // No row means there is nothing to update: the UPDATE below would match no rows and the loss
    // would go unnoticed.
    if (!stored)
        throw ERecordChangedError(QStringLiteral("Das Symptom ist nicht mehr im Katalog vorhanden; seine "
                                                 "Bedeutung wurde nicht gespeichert."));
    // The same choice made elsewhere loses nobody's save.
    if (*stored != read && *stored != bedeutung)
        throw ERecordChangedError(QStringLiteral(
            "Die Bedeutung des Symptoms ist inzwischen an einem anderen Arbeitsplatz geändert worden und "
            "wurde nicht gespeichert. Der Katalog zeigt sie jetzt, wie sie gespeichert ist; wählen Sie "
            "erneut, um sie zu ersetzen."));
    Yeno::RunStatement(practice,
                       QStringLiteral("UPDATE Symptomgliederung SET Bedeutung = ? WHERE "
                                      "Symptomgliederung.SymptomgliederungsID = ?"),
                       {bedeutung, symptomgliederungsID});
    commit(transaction);
}

std::optional<int> StoredSymptomBedeutung(const QSqlDatabase& practice, int symptomgliederungsID)
{
    QSqlQuery stored = Yeno::RunStatement(practice,
                                          QStringLiteral("SELECT Bedeutung FROM Symptomgliederung WHERE "
                                                         "Symptomgliederung.SymptomgliederungsID = ?"),
                                          {symptomgliederungsID});
    if (!stored.next())
        return std::nullopt;
    // A NULL Bedeutung converts to 0 and so compares equal to a stored 0; only a missing row gives
    // nullopt.
    return stored.value(0).toInt();
}

void SetPunktkombination(const QSqlDatabase& practice, int tcmBegriffsID, const QList<int>& read,
                         const QList<int>& punktIDs)
{
    TTransaction transaction(practice, TTransaction::TWrite);
    if (!transaction.IsActive())
        throw EDataSetError(transaction.ErrorText());
    const QList<int> stored = StoredPunktkombination(practice, tcmBegriffsID);
    // The stored points come in ascending order, so both lists are sorted before comparing: read
    // {7, 3} matches stored {3, 7}. Duplicates count, so {3, 3, 7} would not match. A term without
    // points reads as an empty list and matches an empty read.
    if (stored != sorted(read) && stored != sorted(punktIDs))
        throw ERecordChangedError(QStringLiteral(
            "Die Punktkombination ist inzwischen an einem anderen Arbeitsplatz geändert worden und wurde "
            "nicht gespeichert. Ihre Auswahl steht weiter im Fenster; bearbeiten Sie sie erneut, um die "
            "andere Punktkombination damit zu ersetzen."));
    // The combination is replaced as a whole, so the old rows go first; with an empty punktIDs the
    // term is left without points.
    Yeno::RunStatement(practice,
                       QStringLiteral("DELETE FROM TCMBegriffsbehandlungspunkte WHERE "
                                      "TCMBegriffsbehandlungspunkte.TCMBegriffsID = ?"),
                       {tcmBegriffsID});
    // An insert that throws skips the commit, which keeps the deletion above from being stored
    // without its replacement.
    for (int punktID : punktIDs)
        Yeno::RunStatement(practice,
                           QStringLiteral("INSERT INTO TCMBegriffsbehandlungspunkte (TCMBegriffsID, PunktID) "
                                          "SELECT ?, ?"),
                           {tcmBegriffsID, punktID});
    commit(transaction);
}

QList<int> StoredPunktkombination(const QSqlDatabase& practice, int tcmBegriffsID)
{
    QSqlQuery stored =
        Yeno::RunStatement(practice,
                           QStringLiteral("SELECT PunktID FROM TCMBegriffsbehandlungspunkte WHERE "
                                          "TCMBegriffsbehandlungspunkte.TCMBegriffsID = ? "
                                          "ORDER BY PunktID"),
                           {tcmBegriffsID});
    QList<int> ids;
    while (stored.next())
        ids.append(stored.value(0).toInt());
    return ids;
}

std::optional<QVariant> StoredNote(const QSqlDatabase& db, const QString& table, const QString& keyField,
                                   const QVariant& key, const QString& column)
{
    QSqlQuery stored = Yeno::RunStatement(db, Yeno::SQL::SelectRowStatement(table, keyField), {key});
    if (!stored.next())
        return std::nullopt;
    // An existing row with an empty cell gives an optional holding a NULL value, distinct from the
    // nullopt of a missing row.
    return stored.value(column);
}

} // namespace Yeno
