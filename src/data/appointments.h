#pragma once

// The appointments of the practice file (table Einzeltermine) and what is held at them: the one
// place that reads and writes an appointment row. New appointments (from the calendar, the
// assistant and a consultation or treatment started without one), drags, pasted copies and cuts,
// deletions, and the refusals when records or invoice positions are held at an appointment.
// Failures of the file throw EDataSetError; refusals come back as German texts for the user.

#include "data/records.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

namespace Yeno::Appointments {

// --- the period

// Begin and end as the file keeps them: each a day and a time of day.
struct TPeriod {
    TDateTime BeginnDatum = 0;
    TDateTime BeginnUhrzeit = 0;
    TDateTime EndDatum = 0;
    TDateTime EndUhrzeit = 0;

    bool operator==(const TPeriod&) const = default;
};

TPeriod PeriodOf(const TEinzelterminData& data);

// A day and a time of day from a point in time, the time kept below midnight.
void Split(double when, TDateTime& date, TDateTime& time);
// A new appointment of one slot from a day and a time of day; an end at or past midnight falls
// on the next day.
TPeriod SlotPeriod(TDateTime date, TDateTime time, double slotLength);
// Where a copy of an appointment pasted at a day and a time of day ends: the original's length
// kept, an end past midnight on the day it falls on.
TPeriod PastedPeriod(const TPeriod& original, TDateTime date, TDateTime time);
// The quarter hour nearest to Now (a time exactly between two takes the even one), fifteen
// minutes long. A time of day is never 24:00: from 23:52:30 on the appointment is the last
// quarter hour of the day, and an end at midnight is 00:00 of the next day, so the calendar can
// place both ends.
TPeriod AutomaticPeriod(const QDateTime& now);

// --- the colour of new appointments (settings value "Terminfarbe" under "Parameter")

constexpr int DefaultTerminfarbe = 15780518;
// The default while no settings can be read.
int Terminfarbe();
// Nothing happens while no data module is there to keep it.
void SetTerminfarbe(int colour);

// --- the row

// The columns of an appointment row, in the order the table has them.
constexpr std::array<const char*, 10> kColumns = {
    "EinzelterminID", "PatientenID", "BeginnDatum", "BeginnUhrzeit", "EndDatum",
    "EndUhrzeit",     "Farbe",       "Flag",        "Notiz",         "Referenziert"};

// An appointment from its column values by name; an empty cell reads as 0 or an empty text,
// and Teilnehmer stays empty.
TEinzelterminData InitFromValues(const std::function<QVariant(const QString& column)>& valueOf);

// Reads the rows of a statement over Einzeltermine: where its columns stand is found once.
class TRowReader {
public:
    explicit TRowReader(const QSqlRecord& columns);
    // The row the query stands on.
    TEinzelterminData Read(const QSqlQuery& query) const;

private:
    std::array<int, kColumns.size()> FIndex{};
};

// The row the query stands on.
TEinzelterminData InitFromQuery(const QSqlQuery& query);
// The values an appointment writes, by column name for a statement with ":Name" parameters:
// patient (NULL without one), period, colour, flags and note (NULL when empty).
QList<QPair<QString, QVariant>> BindToQuery(const TEinzelterminData& data);

// The statement of the assistant's data set: the appointment with :EinzelterminID, every column.
QString OneAppointmentStatement();
// The appointments that touch the days first..last, by begin (Teilnehmer stays empty).
QList<TEinzelterminData> InDays(const QSqlDatabase& db, TDateTime first, TDateTime last);
// The appointment as the file holds it (Teilnehmer stays empty); nothing when it is gone.
std::optional<TEinzelterminData> Read(const QSqlDatabase& db, int id);

// --- what is held at an appointment

// What is held at an appointment, as a German list ("eine Befragung und 2 Rechnungspositionen"):
// consultations, treatments and invoice positions (with openOnly those not yet on an invoice).
// Empty when there is nothing.
QString HeldAt(const QSqlDatabase& db, int id, bool openOnly);
// What keeps an appointment from being cut: everything that refers to it.
QString ReferencesOf(const QSqlDatabase& db, int id);
// What keeps it from being deleted: records and open positions; positions already on an invoice
// are unlinked when it goes.
QString DeletionBlockers(const QSqlDatabase& db, int id);
// The consultations and treatments held at the appointment.
int RecordCount(const QSqlDatabase& db, int id);
// "Eine Befragung gehört", "2 Befragungen gehören", "Eine Befragung und eine Behandlung gehören".
QString Belongs(const QString& what);

// Why the appointment cannot be cut or deleted; empty when it can. The calendar and the assistant
// refuse a deletion with this one text.
QString CutRefusal(const QSqlDatabase& db, int id);
QString DeletionRefusal(const QSqlDatabase& db, int id);

// --- writes

// A new appointment in the colour given, of the patient given (none for 0), with the flags given;
// nothing refers to it yet. Returns its ID.
int Insert(const QSqlDatabase& db, const TPeriod& period, int farbe, int patientenId = 0, int flag = 0);

// Moves the appointment to the period given, only while it still holds the period the move
// began with and nothing refers to it. False when it was not written.
bool Move(const QSqlDatabase& db, int id, const TPeriod& from, const TPeriod& to);
// Why a move was not written, read from the file as it is now.
QString MoveRefusal(const QSqlDatabase& db, int id);

struct TPasteResult {
    int ID = 0;                 // the copy; 0 when refused
    TEinzelterminData Original; // as read before the paste (cut: what went)
    bool Gone = false;          // the appointment in the clipboard is no longer there
    bool Referenced = false;    // a cut refused: something refers to it by now
    QString Refusal;            // empty when pasted
};
// Pastes a copy of the appointment at a day and a time of day; a cut takes the original away
// in the same transaction, refused when something refers to it.
TPasteResult Paste(const QSqlDatabase& db, int clipped, TDateTime date, TDateTime time, bool cut);

enum class TDeletion { Deleted, Held, Changed, Gone };
// Deletes the appointment as it was shown: positions already on an invoice lose their link to
// it, and it goes only while it still holds patient and period shown and nothing else is held
// at it. The refusal text says why it stayed.
TDeletion Delete(const QSqlDatabase& db, const TEinzelterminData& shown, QString* refusal = nullptr);

} // namespace Yeno::Appointments
