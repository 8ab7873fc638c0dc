/*
 * Reads, creates, moves, pastes and deletes the rows of the table Einzeltermine, and words the
 * German refusals shown when a change is not possible. A period is kept as two pairs of whole day
 * and fraction of a day; the period functions add each pair up, calculate, and split the sum
 * again. Rows become records by column name through one mapping, whatever they are read from.
 * Because several workstations write to the same file, Move and Delete match the row against the
 * period the caller saw, and Paste and Delete check references again inside their write
 * transaction. MoveRefusal belongs after a Move that returned false.
 */
#include "data/appointments.h"

#include "data/adodatenmodule.h"
#include "foundation/setting.h"
#include "foundation/settingsections.h"
#include "foundation/stdregistry.h"
#include "foundation/yenoerror.h"
#include "platform/dataerror.h"
#include "platform/datetimecodec.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>

namespace Yeno::Appointments {

namespace {

// Terminfarbe and SetTerminfarbe share this definition, so section, key and default are the same
// for reading and writing.
const TSetting<int> kTerminfarbe{Yeno::Section::Parameter, QStringLiteral("Terminfarbe"), DefaultTerminfarbe};

// Quarter hours in a day, 24 * 4. A time of day is a fraction of a day, so time * 96 is its
// quarter hour and 1 / 96 the length of one.
constexpr double kQuarterHours = 96;

const QString selEinzeltermin = QStringLiteral(
    "SELECT Einzeltermine.* FROM Einzeltermine WHERE Einzeltermine.EinzelterminID=:EinzelterminID");
// Selects by overlap, not by begin: an appointment from day 10 to day 12 is found for the range 11
// to 11, since 12 >= 11 and 10 <= 11. A row with an empty begin or end date fails the comparison
// and is left out.
const QString selEinzeltermine =
    QStringLiteral("SELECT Einzeltermine.* FROM Einzeltermine\n"
                   "WHERE Einzeltermine.Enddatum>=:Beginndatum AND Einzeltermine.Beginndatum<=:Enddatum\n"
                   "ORDER BY Einzeltermine.BeginnDatum, Einzeltermine.BeginnUhrzeit");
// Nothing refers to a new appointment yet: its reference bits are 0, never empty.
const QString insEinzeltermin = QStringLiteral(
    "INSERT INTO Einzeltermine (PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, EndUhrzeit, Farbe, Flag, "
    "Notiz, Referenziert) VALUES (:PatientenID, :BeginnDatum, :BeginnUhrzeit, :EndDatum, :EndUhrzeit, "
    ":Farbe, :Flag, :Notiz, 0)");
// The copy keeps patient, colour, flags, note and length; what refers to the original does
// not refer to the copy.
const QString insEinzelterminClone = QStringLiteral(
    "INSERT INTO Einzeltermine (PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, EndUhrzeit, Farbe, Flag, "
    "Notiz, Referenziert) SELECT Einzeltermine.PatientenID, :BeginnDatum, :BeginnUhrzeit, :EndDatum, "
    ":EndUhrzeit, Einzeltermine.Farbe, Einzeltermine.Flag, Einzeltermine.Notiz, 0 FROM Einzeltermine "
    "WHERE Einzeltermine.EinzelterminID=:EinzelterminID");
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
// Matches by number alone. Paste may do so because it has read and checked the row earlier in the
// same write transaction.
const QString delEinzeltermin =
    QStringLiteral("DELETE FROM Einzeltermine WHERE Einzeltermine.EinzelterminID=:EinzelterminID");
// Deletes the row only while patient and period are still those shown. Times are floating point,
// so they are compared with a tolerance of 0.000001 day, about 0.09 seconds. An empty field counts
// as 0, which also matches an appointment without a patient, stored as Null by BindToQuery.
const QString delEinzelterminGeprueft =
    QStringLiteral("DELETE FROM Einzeltermine WHERE Einzeltermine.EinzelterminID=:EinzelterminID "
                   "AND IFNULL(Einzeltermine.PatientenID, 0)=:PatientenID "
                   "AND ABS(IFNULL(Einzeltermine.BeginnDatum, 0) - :BeginnDatum) < 0.000001 "
                   "AND ABS(IFNULL(Einzeltermine.BeginnUhrzeit, 0) - :BeginnUhrzeit) < 0.000001 "
                   "AND ABS(IFNULL(Einzeltermine.EndDatum, 0) - :EndDatum) < 0.000001 "
                   "AND ABS(IFNULL(Einzeltermine.EndUhrzeit, 0) - :EndUhrzeit) < 0.000001");
// Touches invoiced positions only. Open ones have no RechnungsID and are left to DeletionRefusal,
// which stops the deletion because of them.
const QString unlinkInvoiced = QStringLiteral("UPDATE Rechnungspositionen SET EinzelterminID=Null WHERE "
                                              "Rechnungspositionen.RechnungsID IS NOT NULL AND "
                                              "Rechnungspositionen.EinzelterminID=:EinzelterminID");

using TValues = std::array<QVariant, kColumns.size()>;

// The one mapping of columns to the record, in the order of kColumns.
TEinzelterminData fromValues(const TValues& v)
{
    // The indexes below are positions in kColumns: reordering or inserting a column there means
    // changing them here too.
    TEinzelterminData data;
    data.EinzelterminID = Yeno::SQL::IntOf(v[0]);
    data.PatientenID = Yeno::SQL::IntOf(v[1]);
    data.BeginnDatum = Yeno::SQL::DoubleOf(v[2]);
    data.BeginnUhrzeit = Yeno::SQL::DoubleOf(v[3]);
    data.EndDatum = Yeno::SQL::DoubleOf(v[4]);
    data.EndUhrzeit = Yeno::SQL::DoubleOf(v[5]);
    data.Farbe = Yeno::SQL::IntOf(v[6]);
    data.Flag = Yeno::SQL::IntOf(v[7]);
    data.Notiz = Yeno::SQL::TextOf(v[8]);
    // Turned round: 0 gives true, any other value false. MoveRefusal relies on this to tell a
    // referenced appointment from a changed one.
    data.Enabled = Yeno::SQL::IntOf(v[9]) == 0;
    return data;
}

// The names must match the placeholders of the insert, clone and update statements, which all take
// the new period from here.
QList<QPair<QString, QVariant>> periodParams(const TPeriod& period)
{
    return {{QStringLiteral("BeginnDatum"), period.BeginnDatum},
            {QStringLiteral("BeginnUhrzeit"), period.BeginnUhrzeit},
            {QStringLiteral("EndDatum"), period.EndDatum},
            {QStringLiteral("EndUhrzeit"), period.EndUhrzeit}};
}

// The statement has to use the placeholder :EinzelterminID and give its number in the first
// column. No row counts as 0.
int count(const QSqlDatabase& db, const QString& sql, int id)
{
    QSqlQuery query = Yeno::RunNamedStatement(db, sql, {{QStringLiteral("EinzelterminID"), id}});
    return query.next() ? Yeno::SQL::IntOf(query.value(0)) : 0;
}

int consultations(const QSqlDatabase& db, int id)
{
    return count(
        db,
        QStringLiteral("SELECT count(*) FROM Befragungen WHERE Befragungen.EinzelterminID=:EinzelterminID"),
        id);
}

int treatments(const QSqlDatabase& db, int id)
{
    return count(
        db,
        QStringLiteral("SELECT count(*) FROM Behandlungen WHERE Behandlungen.EinzelterminID=:EinzelterminID"),
        id);
}

} // namespace

// --- the period

TPeriod PeriodOf(const TEinzelterminData& data)
{
    return {data.BeginnDatum, data.BeginnUhrzeit, data.EndDatum, data.EndUhrzeit};
}

void Split(double when, TDateTime& date, TDateTime& time)
{
    // The nudge of 1e-9 day, under a tenth of a millisecond, absorbs rounding errors in sums.
    // 45000.9999999999 becomes day 45001; without it the result would be day 45000 with a time
    // just short of 24:00. The difference is then slightly negative, so the time is held at 0.
    date = std::floor(when + 1e-9);
    time = std::max(0.0, when - date);
    // The same tolerance on the other side: a sum a hair above midnight gives exactly 0.
    if (time < 1e-9)
        time = 0;
}

// The end may fall on a later day: date 45000, time 0.75 and length 0.5 give 45001.25, so the end
// is day 45001 at 0.25 (6:00).
TPeriod SlotPeriod(TDateTime date, TDateTime time, double slotLength)
{
    TPeriod period;
    const double begin = date + time;
    Split(begin, period.BeginnDatum, period.BeginnUhrzeit);
    Split(begin + slotLength, period.EndDatum, period.EndUhrzeit);
    // The begin day is the one passed in, not the one Split derived from the sum; the end day
    // still comes from the sum.
    period.BeginnDatum = date;
    return period;
}

TPeriod PastedPeriod(const TPeriod& original, TDateTime date, TDateTime time)
{
    // The length in days and time of day, with an end past midnight on the next day.
    const double length =
        (original.EndDatum + original.EndUhrzeit) - (original.BeginnDatum + original.BeginnUhrzeit);
    // The begin is taken over as passed, only the end is calculated. An original from 45000 at
    // 22:30 to 45001 at 1:30 has length 0.125; pasted on 45010 at 12:00 it ends on 45010 at 0.625,
    // 15:00. An original that ends before it begins counts as length 0, so the copy ends where it
    // begins.
    TPeriod period{date, time, 0, 0};
    Split(date + time + std::max(0.0, length), period.EndDatum, period.EndUhrzeit);
    return period;
}

// Rounds to the nearest quarter hour, not down: 10:07 is slot 40.47 and gives 10:00, 10:08 is slot
// 40.53 and gives 10:15. On a tie the even slot wins: 0:07:30 (0.5) gives 0:00, 0:22:30 (1.5)
// gives 0:30.
TPeriod AutomaticPeriod(const QDateTime& now)
{
    const TDateTime today = DateTimeCodec::FromDate(now.date());
    // Ties to even, as the quarter hour of an appointment always was.
    double slot = std::nearbyint(DateTimeCodec::FromTime(now.time()) * kQuarterHours);
    // From 23:52:30 on the rounding reaches slot 96, which is tomorrow. It is held at 95, 23:45,
    // with the end at 0:00 of the next day. With slot 96 SlotPeriod would return a begin at 0:00
    // today.
    if (slot >= kQuarterHours)
        slot = kQuarterHours - 1;
    return SlotPeriod(today, slot / kQuarterHours, 1 / kQuarterHours);
}

// --- the colour

int Terminfarbe()
{
    // A colour is returned in every case shown here: without a module, or when the settings raise
    // an EYenoError, it is the default.
    const TADODatenModule* module = TADODatenModule::Instance();
    if (!module)
        return DefaultTerminfarbe;
    try {
        // The temporary store lives until the end of this statement, long enough for the read.
        return kTerminfarbe.Read(*module->OpenSettings());
    } catch (const EYenoError&) {
        return DefaultTerminfarbe;
    }
}

void SetTerminfarbe(int colour)
{
    const TADODatenModule* module = TADODatenModule::Instance();
    if (!module)
        return;
    // Unlike in Terminfarbe, errors are not caught here: a caller that saves the colour has to
    // expect an exception. Without a module nothing is written and nothing is reported.
    std::unique_ptr<TStdRegistry> settings = module->OpenSettings();
    kTerminfarbe.Write(*settings, colour);
}

// --- the row

TEinzelterminData InitFromValues(const std::function<QVariant(const QString& column)>& valueOf)
{
    // Asks valueOf once per column of kColumns, by name, so a source other than a query can supply
    // the row.
    TValues values;
    for (size_t i = 0; i < kColumns.size(); ++i)
        values[i] = valueOf(QLatin1String(kColumns[i]));
    return fromValues(values);
}

// Looks the positions up once, so that reading many rows needs no search by name for each. A
// column the query lacks gets index -1.
TRowReader::TRowReader(const QSqlRecord& columns)
{
    for (size_t i = 0; i < kColumns.size(); ++i)
        FIndex[i] = columns.indexOf(QLatin1String(kColumns[i]));
}

// The query must stand on a row and have the columns the reader was built from. A column with
// index -1 leaves its value an invalid QVariant, which is converted like the others.
TEinzelterminData TRowReader::Read(const QSqlQuery& query) const
{
    TValues values;
    for (size_t i = 0; i < kColumns.size(); ++i)
        if (FIndex[i] >= 0)
            values[i] = query.value(FIndex[i]);
    return fromValues(values);
}

// Builds a reader for a single row; for a loop over rows, create one TRowReader first, as InDays
// does.
TEinzelterminData InitFromQuery(const QSqlQuery& query)
{
    return TRowReader(query.record()).Read(query);
}

// Matches the placeholders of insEinzeltermin. A patient number of 0 or less and an empty note are
// stored as Null. The appointment's own number and Enabled are not in the list: the file assigns
// the first, and the statement writes the reference bits as 0.
QList<QPair<QString, QVariant>> BindToQuery(const TEinzelterminData& data)
{
    auto values = periodParams(PeriodOf(data));
    values.append(
        {{QStringLiteral("PatientenID"), data.PatientenID > 0 ? QVariant(data.PatientenID) : QVariant()},
         {QStringLiteral("Farbe"), data.Farbe},
         {QStringLiteral("Flag"), data.Flag},
         {QStringLiteral("Notiz"), data.Notiz.isEmpty() ? QVariant() : QVariant(data.Notiz)}});
    return values;
}

// The caller has to bind :EinzelterminID.
QString OneAppointmentStatement()
{
    return selEinzeltermin;
}

// Both days are included, and an appointment that merely reaches into the range is returned too,
// ordered by begin.
QList<TEinzelterminData> InDays(const QSqlDatabase& db, TDateTime first, TDateTime last)
{
    QSqlQuery query = Yeno::RunNamedStatement(
        db, selEinzeltermine, {{QStringLiteral("Beginndatum"), first}, {QStringLiteral("Enddatum"), last}});
    const TRowReader reader(query.record());
    QList<TEinzelterminData> rows;
    while (query.next())
        rows.append(reader.Read(query));
    return rows;
}

std::optional<TEinzelterminData> Read(const QSqlDatabase& db, int id)
{
    QSqlQuery query = Yeno::RunNamedStatement(db, selEinzeltermin, {{QStringLiteral("EinzelterminID"), id}});
    if (!query.next())
        return std::nullopt;
    return InitFromQuery(query);
}

// --- what is held at an appointment

QString HeldAt(const QSqlDatabase& db, int id, bool openOnly)
{
    // One entry per kind, with the count and its wording for one and for several. With openOnly,
    // positions already on an invoice are not counted. Belongs depends on the singular texts
    // beginning with "eine ".
    const struct {
        int Count;
        const char* One;
        const char* Many;
    } parts[] = {
        {consultations(db, id), "eine Befragung", "%1 Befragungen"},
        {treatments(db, id), "eine Behandlung", "%1 Behandlungen"},
        {count(db,
               QStringLiteral("SELECT count(*) FROM Rechnungspositionen WHERE ") +
                   (openOnly ? QStringLiteral("Rechnungspositionen.RechnungsID IS NULL AND ") : QString()) +
                   QStringLiteral("Rechnungspositionen.EinzelterminID=:EinzelterminID"),
               id),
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
    // The last part is joined with "und", those before it with commas: "eine Befragung, 2
    // Behandlungen und eine Rechnungsposition". An empty result means nothing is held, and the
    // callers test for just that.
    const QString last = texts.takeLast();
    return texts.isEmpty() ? last : texts.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

// Counts invoiced positions as well, because cutting removes the original row and the copy takes
// over no references.
QString ReferencesOf(const QSqlDatabase& db, int id)
{
    return HeldAt(db, id, false);
}

// Leaves invoiced positions out, because Delete detaches them itself.
QString DeletionBlockers(const QSqlDatabase& db, int id)
{
    return HeldAt(db, id, true);
}

// Invoice positions are not included.
int RecordCount(const QSqlDatabase& db, int id)
{
    return consultations(db, id) + treatments(db, id);
}

QString Belongs(const QString& what)
{
    // Chooses the verb from the wording of HeldAt: "eine Befragung" gives "Eine Befragung gehört",
    // while "2 Behandlungen" and "eine Befragung und eine Behandlung" give "gehören". Commas need
    // no test, since a list with commas also contains " und ".
    const bool one = what.startsWith(QLatin1String("eine ")) && !what.contains(QLatin1String(" und "));
    return what.left(1).toUpper() + what.mid(1) +
           (one ? QStringLiteral(" gehört") : QStringLiteral(" gehören"));
}

QString CutRefusal(const QSqlDatabase& db, int id)
{
    // A cut appointment goes when it is pasted; what refers to it would point at nothing.
    const QString references = ReferencesOf(db, id);
    // Empty means the appointment may be cut. That holds for this moment only, so Paste checks the
    // references again.
    if (references.isEmpty())
        return {};
    return QStringLiteral("Der Termin kann nicht ausgeschnitten werden: %1 zu ihm. Kopieren "
                          "Sie ihn, oder verschieben Sie ihn mit der Maus.")
        .arg(Belongs(references));
}

// An empty result permits the deletion. Delete calls this again in its transaction, so an earlier
// answer is no guarantee.
QString DeletionRefusal(const QSqlDatabase& db, int id)
{
    const QString blockers = DeletionBlockers(db, id);
    if (blockers.isEmpty())
        return {};
    return QStringLiteral("Der Termin kann nicht gelöscht werden: %1 zu ihm. Löschen Sie das "
                          "zuerst.")
        .arg(Belongs(blockers));
}

// --- writes

int Insert(const QSqlDatabase& db, const TPeriod& period, int farbe, int patientenId, int flag)
{
    // Goes through the record so that BindToQuery applies its Null rules here too.
    TEinzelterminData row;
    row.PatientenID = patientenId;
    row.BeginnDatum = period.BeginnDatum;
    row.BeginnUhrzeit = period.BeginnUhrzeit;
    row.EndDatum = period.EndDatum;
    row.EndUhrzeit = period.EndUhrzeit;
    row.Farbe = farbe;
    row.Flag = flag;
    QSqlQuery insert = Yeno::RunNamedStatement(db, insEinzeltermin, BindToQuery(row));
    // The row just inserted by this connection, not the newest of the file: another
    // workstation may insert at the same time.
    const int id = insert.lastInsertId().toInt();
    if (id <= 0)
        throw EDataSetError(QStringLiteral("Der Termin konnte nicht angelegt werden."));
    return id;
}

// The period in from must be the one the caller last read, not a recalculated one. False means
// that no row matched: the appointment is gone, has another period, or is referenced by now.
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

QString MoveRefusal(const QSqlDatabase& db, int id)
{
    // Reads the row again to find out why Move matched nothing. The order matters: the last text
    // is what remains once a missing and a referenced row are ruled out, so it would be wrong
    // without a failed Move before it.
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
    // Taken for writing from the start, before the first read. Both refusals below return before
    // anything has been written.
    TTransaction transaction(db, TTransaction::TWrite);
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
    // Filled in before the reference check, so the caller has the original's data even when the
    // cut is refused.
    result.Original = *original;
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
    // Has to run before the deletion: the statement copies patient, colour, flags and note out of
    // the original row.
    const int id = Yeno::RunNamedStatement(db, insEinzelterminClone, params).lastInsertId().toInt();
    if (cut)
        Yeno::RunNamedStatement(db, delEinzeltermin, {{QStringLiteral("EinzelterminID"), clipped}});
    if (!transaction.Commit())
        throw EDataSetError(transaction.ErrorText());
    // Set after the commit, so a number in the result belongs to a stored appointment.
    result.ID = id;
    return result;
}

// The text in refusal is set for Held, Changed and Gone and left untouched for Deleted; a null
// pointer is allowed. Failures of the transaction itself are thrown, not returned.
TDeletion Delete(const QSqlDatabase& db, const TEinzelterminData& shown, QString* refusal)
{
    const auto refuse = [refusal](TDeletion why, const QString& text) {
        if (refusal)
            *refusal = text;
        return why;
    };
    const int id = shown.EinzelterminID;
    {
        // The inner block ends the transaction's lifetime before the final Read looks at the file
        // again.
        TTransaction transaction(db, TTransaction::TWrite);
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
        // Commits only if the row was really deleted, so detaching the invoiced positions is
        // confirmed together with the deletion or not at all.
        if (del.numRowsAffected() > 0) {
            if (!transaction.Commit())
                throw EDataSetError(transaction.ErrorText());
            return TDeletion::Deleted;
        }
    }
    // No row matched the appointment as shown. If the number still exists, patient or period
    // differ; otherwise it was deleted elsewhere.
    if (Read(db, id))
        return refuse(
            TDeletion::Changed,
            QStringLiteral("Der Termin wurde inzwischen an einem anderen Arbeitsplatz geändert und "
                           "nicht gelöscht. Die Übersicht zeigt ihn jetzt, wie er gespeichert ist."));
    return refuse(TDeletion::Gone, QStringLiteral("Der Termin ist nicht mehr vorhanden."));
}

} // namespace Yeno::Appointments
