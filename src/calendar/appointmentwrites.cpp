/*
 * Reads and changes single rows of the table Einzeltermine through SQL with named parameters, and
 * keeps no state between calls. Days and times of day are held as doubles whose sum is a point in
 * time, so periods are worked out by adding and splitting. Counts of referring rows become a
 * German list, and that list becomes the text of a refusal. Move and Delete put the values the
 * caller last saw into the WHERE clause, so the number of affected rows tells whether the row was
 * still the same. Paste and Delete run their checks and writes within one transaction, and a
 * refusal leaves it without a commit.
 */
#include "calendar/appointmentwrites.h"

#include "platform/dataerror.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace Yeno::AppointmentWrites {

namespace {

// Written only while the row still holds the period the drag began with and nothing refers to
// it: a change made elsewhere meanwhile is not overwritten.
const QString updEinzeltermin = QStringLiteral(
    "UPDATE Einzeltermine SET BeginnDatum=:BeginnDatum, BeginnUhrzeit=:BeginnUhrzeit, "
    "EndDatum=:EndDatum, EndUhrzeit=:EndUhrzeit WHERE Einzeltermine.EinzelterminID=:EinzelterminID "
    "AND ABS(IFNULL(Einzeltermine.BeginnDatum, 0) - :AltBeginnDatum) < 0.000001 "
    "AND ABS(IFNULL(Einzeltermine.BeginnUhrzeit, 0) - :AltBeginnUhrzeit) < 0.000001 "
    "AND ABS(IFNULL(Einzeltermine.EndDatum, 0) - :AltEndDatum) < 0.000001 "
    "AND ABS(IFNULL(Einzeltermine.EndUhrzeit, 0) - :AltEndUhrzeit) < 0.000001 "
    "AND IFNULL(Einzeltermine.Referenziert, 0) = 0");
// Asks for nothing but the ID. Paste may use it because it has read the row and found no
// references earlier in the same transaction.
const QString delEinzeltermin =
    QStringLiteral("DELETE FROM Einzeltermine WHERE Einzeltermine.EinzelterminID=:EinzelterminID");
// Patient and period must still match. IFNULL turns a missing patient into 0, which is also what
// Read puts into PatientenID for a null, so an appointment without a patient can be matched. The
// tolerance of 0.000001 days is about 0.09 seconds and absorbs rounding in the stored doubles.
const QString delEinzelterminGeprueft =
    QStringLiteral("DELETE FROM Einzeltermine WHERE Einzeltermine.EinzelterminID=:EinzelterminID "
                   "AND IFNULL(Einzeltermine.PatientenID, 0)=:PatientenID "
                   "AND ABS(IFNULL(Einzeltermine.BeginnDatum, 0) - :BeginnDatum) < 0.000001 "
                   "AND ABS(IFNULL(Einzeltermine.BeginnUhrzeit, 0) - :BeginnUhrzeit) < 0.000001 "
                   "AND ABS(IFNULL(Einzeltermine.EndDatum, 0) - :EndDatum) < 0.000001 "
                   "AND ABS(IFNULL(Einzeltermine.EndUhrzeit, 0) - :EndUhrzeit) < 0.000001");
// Positions without an invoice are left alone here. Delete has already refused when there are such
// positions, so none should be left pointing at a deleted row.
const QString unlinkInvoiced = QStringLiteral("UPDATE Rechnungspositionen SET EinzelterminID=Null WHERE "
                                              "Rechnungspositionen.RechnungsID IS NOT NULL AND "
                                              "Rechnungspositionen.EinzelterminID=:EinzelterminID");
// Referenziert starts at 0, the value the UPDATE for a move asks for, so a new appointment can be
// dragged at once.
const QString insEinzeltermin = QStringLiteral(
    "INSERT INTO Einzeltermine (BeginnDatum, BeginnUhrzeit, EndDatum, EndUhrzeit, Farbe, Flag, "
    "Referenziert) VALUES (:BeginnDatum, :BeginnUhrzeit, :EndDatum, :EndUhrzeit, :Farbe, 0, 0)");
// The copy keeps patient, colour, flags, note and length; what refers to the original does
// not refer to the copy.
const QString insEinzelterminClone = QStringLiteral(
    "INSERT INTO Einzeltermine (PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, EndUhrzeit, Farbe, Flag, "
    "Notiz, Referenziert) SELECT Einzeltermine.PatientenID, :BeginnDatum, :BeginnUhrzeit, :EndDatum, "
    ":EndUhrzeit, Einzeltermine.Farbe, Einzeltermine.Flag, Einzeltermine.Notiz, 0 FROM Einzeltermine "
    "WHERE Einzeltermine.EinzelterminID=:EinzelterminID");
// Read fetches these columns by position, 0 to 9. A column added or moved here shifts the numbers
// there.
const QString selEinzeltermin = QStringLiteral(
    "SELECT Einzeltermine.EinzelterminID, Einzeltermine.PatientenID, Einzeltermine.BeginnDatum, "
    "Einzeltermine.BeginnUhrzeit, Einzeltermine.EndDatum, Einzeltermine.EndUhrzeit, Einzeltermine.Farbe, "
    "Einzeltermine.Flag, Einzeltermine.Notiz, Einzeltermine.Referenziert FROM Einzeltermine "
    "WHERE Einzeltermine.EinzelterminID=:EinzelterminID");

// The names are those of the placeholders shared by the UPDATE and both INSERT statements. Insert,
// Move and Paste append what their own statement needs beyond the period.
QList<QPair<QString, QVariant>> periodParams(const TPeriod& period)
{
    return {{QStringLiteral("BeginnDatum"), period.BeginnDatum},
            {QStringLiteral("BeginnUhrzeit"), period.BeginnUhrzeit},
            {QStringLiteral("EndDatum"), period.EndDatum},
            {QStringLiteral("EndUhrzeit"), period.EndUhrzeit}};
}

} // namespace

TPeriod PeriodOf(const TEinzelterminData& data)
{
    return {data.BeginnDatum, data.BeginnUhrzeit, data.EndDatum, data.EndUhrzeit};
}

void Split(double when, TDateTime& date, TDateTime& time)
{
    // The small addition lifts a sum that rounding left just under midnight onto the next day:
    // 45000.9999999999 becomes day 45001, not day 45000 with a time of almost 1.
    date = std::floor(when + 1e-9);
    // After such a lift the difference is slightly negative, here about -0.0000000001, and is
    // raised to 0.
    time = std::max(0.0, when - date);
    if (time < 1e-9)
        time = 0;
}

TPeriod SlotPeriod(TDateTime date, TDateTime time, double slotLength)
{
    TPeriod period;
    const double begin = date + time;
    Split(begin, period.BeginnDatum, period.BeginnUhrzeit);
    Split(begin + slotLength, period.EndDatum, period.EndUhrzeit);
    period.BeginnDatum = date;
    return period;
}

// An original from day 45000 at 23:00 to day 45001 at 01:00 is two hours long. Pasted on day 45010
// at 12:00 it ends that day at 14:00; pasted at 23:00 it ends on day 45011 at 01:00.
TPeriod PastedPeriod(const TPeriod& original, TDateTime date, TDateTime time)
{
    // The length in days and time of day, with an end past midnight on the next day.
    const double length =
        (original.EndDatum + original.EndUhrzeit) - (original.BeginnDatum + original.BeginnUhrzeit);
    TPeriod period{date, time, 0, 0};
    // A stored end that lies before its begin counts as length 0, so the copy then ends where it
    // begins instead of earlier.
    Split(date + time + std::max(0.0, length), period.EndDatum, period.EndUhrzeit);
    return period;
}

std::optional<TEinzelterminData> Read(const QSqlDatabase& db, int id)
{
    QSqlQuery query = Yeno::RunNamedStatement(db, selEinzeltermin, {{QStringLiteral("EinzelterminID"), id}});
    if (!query.next())
        return std::nullopt;
    // Null numbers arrive as 0 through toInt, so a missing patient and a patient ID of 0 look the
    // same to the callers.
    TEinzelterminData data;
    data.EinzelterminID = query.value(0).toInt();
    data.PatientenID = query.value(1).toInt();
    data.BeginnDatum = Yeno::SQL::DoubleOf(query.value(2));
    data.BeginnUhrzeit = Yeno::SQL::DoubleOf(query.value(3));
    data.EndDatum = Yeno::SQL::DoubleOf(query.value(4));
    data.EndUhrzeit = Yeno::SQL::DoubleOf(query.value(5));
    data.Farbe = query.value(6).toInt();
    data.Flag = query.value(7).toInt();
    data.Notiz = query.value(8).toString();
    // One set bit in Referenziert is enough to clear Enabled. MoveRefusal relies on this being the
    // same condition that stops the UPDATE in Move.
    data.Enabled = query.value(9).toInt() == 0;
    return data;
}

// Runs one count for each referring table and joins the results that are not zero. Counts of 1, 0
// and 2 give "eine Befragung und 2 Rechnungspositionen".
QString HeldAt(const QSqlDatabase& db, int id, bool openOnly)
{
    const auto count = [&](const QString& sql) {
        QSqlQuery query = Yeno::RunNamedStatement(db, sql, {{QStringLiteral("EinzelterminID"), id}});
        return query.next() ? query.value(0).toInt() : 0;
    };
    // The order of the entries is the order in the text. Belongs recognises a single item by the
    // leading "eine ", so the singular wordings have to keep it.
    const struct {
        int Count;
        const char* One;
        const char* Many;
    } parts[] = {
        {count(QStringLiteral(
             "SELECT count(*) FROM Befragungen WHERE Befragungen.EinzelterminID=:EinzelterminID")),
         "eine Befragung", "%1 Befragungen"},
        {count(QStringLiteral(
             "SELECT count(*) FROM Behandlungen WHERE Behandlungen.EinzelterminID=:EinzelterminID")),
         "eine Behandlung", "%1 Behandlungen"},
        {count(QStringLiteral("SELECT count(*) FROM Rechnungspositionen WHERE ") +
               (openOnly ? QStringLiteral("Rechnungspositionen.RechnungsID IS NULL AND ") : QString()) +
               QStringLiteral("Rechnungspositionen.EinzelterminID=:EinzelterminID")),
         openOnly ? "eine noch nicht abgerechnete Rechnungsposition" : "eine Rechnungsposition",
         openOnly ? "%1 noch nicht abgerechnete Rechnungspositionen" : "%1 Rechnungspositionen"},
    };
    QStringList texts;
    for (const auto& part : parts)
        if (part.Count == 1)
            texts.append(QString::fromUtf8(part.One));
        else if (part.Count > 1)
            texts.append(QString::fromUtf8(part.Many).arg(part.Count));
    if (texts.isEmpty())
        return {};
    // The last text is taken off before joining, so that three parts read "a, b und c" and a
    // single part stands without "und".
    const QString last = texts.takeLast();
    return texts.isEmpty() ? last : texts.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

// Positions already on an invoice count here too, because a cut in Paste deletes the original
// without unlinking them.
QString ReferencesOf(const QSqlDatabase& db, int id)
{
    return HeldAt(db, id, false);
}

// Positions on an invoice are left out, because Delete unlinks them itself.
QString DeletionBlockers(const QSqlDatabase& db, int id)
{
    return HeldAt(db, id, true);
}

QString Belongs(const QString& what)
{
    // Singular needs one entry with a count of one: "eine Befragung" gets "gehört", while "2
    // Befragungen" and "eine Befragung und eine Behandlung" get "gehören".
    const bool one = what.startsWith(QLatin1String("eine ")) && !what.contains(QLatin1String(" und "));
    return what.left(1).toUpper() + what.mid(1) +
           (one ? QStringLiteral(" gehört") : QStringLiteral(" gehören"));
}

QString CutRefusal(const QSqlDatabase& db, int id)
{
    // A cut appointment goes when it is pasted; what refers to it would point at nothing.
    const QString references = ReferencesOf(db, id);
    if (references.isEmpty())
        return {};
    return QStringLiteral("Der Termin kann nicht ausgeschnitten werden: %1 zu ihm. Kopieren "
                          "Sie ihn, oder verschieben Sie ihn mit der Maus.")
        .arg(Belongs(references));
}

// Delete calls this again inside its transaction, so an empty answer given earlier, before the
// user was asked, does not decide the deletion.
QString DeletionRefusal(const QSqlDatabase& db, int id)
{
    const QString blockers = DeletionBlockers(db, id);
    if (blockers.isEmpty())
        return {};
    return QStringLiteral("Der Termin kann nicht gelöscht werden: %1 zu ihm. Löschen Sie das "
                          "zuerst.")
        .arg(Belongs(blockers));
}

int Insert(const QSqlDatabase& db, const TPeriod& period, int farbe)
{
    auto params = periodParams(period);
    params.append({QStringLiteral("Farbe"), farbe});
    QSqlQuery insert = Yeno::RunNamedStatement(db, insEinzeltermin, params);
    // The row just inserted by this connection, not the newest of the file: another
    // workstation may insert at the same time.
    return insert.lastInsertId().toInt();
}

// Check and write are a single UPDATE, so nothing can come between them. False does not tell a
// missing row from a changed or referenced one; MoveRefusal works that out afterwards.
bool Move(const QSqlDatabase& db, int id, const TPeriod& from, const TPeriod& to)
{
    auto params = periodParams(to);
    params.append({{QStringLiteral("EinzelterminID"), id},
                   {QStringLiteral("AltBeginnDatum"), from.BeginnDatum},
                   {QStringLiteral("AltBeginnUhrzeit"), from.BeginnUhrzeit},
                   {QStringLiteral("AltEndDatum"), from.EndDatum},
                   {QStringLiteral("AltEndUhrzeit"), from.EndUhrzeit}});
    return Yeno::RunNamedStatement(db, updEinzeltermin, params).numRowsAffected() > 0;
}

// Meant for the moment after Move returned false, since it does not test whether a move failed.
// The last text is reached by elimination: the row exists and nothing refers to it, so its period
// must have differed.
QString MoveRefusal(const QSqlDatabase& db, int id)
{
    const std::optional<TEinzelterminData> stored = Read(db, id);
    if (!stored)
        return QStringLiteral("Der Termin ist nicht mehr vorhanden.");
    if (!stored->Enabled)
        return QStringLiteral("Der Termin kann nicht verschoben werden: Inzwischen gehört eine "
                              "Befragung, Behandlung oder Rechnungsposition zu ihm.");
    return QStringLiteral("Der Termin wurde inzwischen an einem anderen Arbeitsplatz geändert. "
                          "Die Übersicht zeigt ihn jetzt, wie er gespeichert ist.");
}

TPasteResult Paste(const QSqlDatabase& db, int clipped, TDateTime date, TDateTime time, bool cut)
{
    TPasteResult result;
    TTransaction transaction(db, TTransaction::TRequire);
    if (!transaction.IsActive())
        throw EDataSetError(transaction.ErrorText());
    // Read, checked and written in one transaction: what refers to a cut original cannot come
    // between the check and its deletion.
    const std::optional<TEinzelterminData> original = Read(db, clipped);
    if (!original) {
        result.Gone = true;
        result.Refusal = QStringLiteral("Der Termin in der Zwischenablage ist nicht mehr vorhanden.");
        return result;
    }
    result.Original = *original;
    // A plain copy skips this check, because the original stays and whatever refers to it still
    // finds it.
    if (cut) {
        const QString references = ReferencesOf(db, clipped);
        if (!references.isEmpty()) {
            result.Referenced = true;
            result.Refusal = QStringLiteral("Der ausgeschnittene Termin kann nicht verschoben werden: %1 "
                                            "inzwischen zu ihm. Er bleibt, wo er ist, und kann als Kopie "
                                            "eingefügt werden.")
                                 .arg(Belongs(references));
            return result;
        }
    }
    auto params = periodParams(PastedPeriod(PeriodOf(*original), date, time));
    params.append({QStringLiteral("EinzelterminID"), clipped});
    // The copy is selected from the original's row, so this has to run before the deletion below.
    const int id = Yeno::RunNamedStatement(db, insEinzelterminClone, params).lastInsertId().toInt();
    if (cut)
        Yeno::RunNamedStatement(db, delEinzeltermin, {{QStringLiteral("EinzelterminID"), clipped}});
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
    // Set after the commit, so an ID other than 0 stands for a copy that has been committed.
    result.ID = id;
    return result;
}

// Held comes from the check before any write. Changed and Gone both start from a deletion that hit
// no row and are told apart by reading the row once more.
TDeletion Delete(const QSqlDatabase& db, const TEinzelterminData& shown, QString* refusal)
{
    const auto refuse = [refusal](TDeletion why, const QString& text) {
        if (refusal)
            *refusal = text;
        return why;
    };
    const int id = shown.EinzelterminID;
    {
        TTransaction transaction(db, TTransaction::TRequire);
        if (!transaction.IsActive())
            throw EDataSetError(transaction.ErrorText());
        // Checked again inside the transaction: an open position added while the user was asked
        // would otherwise point at nothing.
        const QString held = DeletionRefusal(db, id);
        if (!held.isEmpty())
            return refuse(TDeletion::Held, held);
        // Positions already on an invoice keep their text but no longer point at the appointment.
        Yeno::RunNamedStatement(db, unlinkInvoiced, {{QStringLiteral("EinzelterminID"), id}});
        // Only the appointment as shown: one moved or given to another patient elsewhere meanwhile
        // stays.
        QSqlQuery del = Yeno::RunNamedStatement(db, delEinzelterminGeprueft,
                                                {{QStringLiteral("EinzelterminID"), id},
                                                 {QStringLiteral("PatientenID"), shown.PatientenID},
                                                 {QStringLiteral("BeginnDatum"), shown.BeginnDatum},
                                                 {QStringLiteral("BeginnUhrzeit"), shown.BeginnUhrzeit},
                                                 {QStringLiteral("EndDatum"), shown.EndDatum},
                                                 {QStringLiteral("EndUhrzeit"), shown.EndUhrzeit}});
        // When no row was deleted the commit is skipped as well, so the unlinking above is not
        // committed on its own. Leaving the block ends the transaction object before the row is
        // read again.
        if (del.numRowsAffected() > 0) {
            if (!transaction.Commit())
                throw EDataSetError(transaction.ErrorText());
            return TDeletion::Deleted;
        }
    }
    // The row is still there although nothing was deleted, so its patient or period is no longer
    // the one shown.
    if (Read(db, id))
        return refuse(
            TDeletion::Changed,
            QStringLiteral("Der Termin wurde inzwischen an einem anderen Arbeitsplatz geändert und "
                           "nicht gelöscht. Die Übersicht zeigt ihn jetzt, wie er gespeichert ist."));
    return refuse(TDeletion::Gone, QStringLiteral("Der Termin ist nicht mehr vorhanden."));
}

} // namespace Yeno::AppointmentWrites
