#pragma once

// What the calendar writes to the appointments of the practice file (table Einzeltermine),
// without a window: new appointments, drags, pasted copies and cuts, deletions, and the
// refusals when records or invoice positions are held at an appointment. SQL failures throw
// EDataSetError; refusals come back as German texts for the user.

#include "data/records.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>

namespace Yeno::AppointmentWrites {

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

// The appointment as the file holds it (Teilnehmer stays empty); nothing when it is gone.
std::optional<TEinzelterminData> Read(const QSqlDatabase& db, int id);

// What is held at an appointment, as a German list ("eine Befragung und 2 Rechnungspositionen"):
// consultations, treatments and invoice positions (with openOnly those not yet on an invoice).
// Empty when there is nothing.
QString HeldAt(const QSqlDatabase& db, int id, bool openOnly);
// What keeps an appointment from being cut: everything that refers to it.
QString ReferencesOf(const QSqlDatabase& db, int id);
// What keeps it from being deleted: records and open positions; positions already on an invoice
// are unlinked when it goes.
QString DeletionBlockers(const QSqlDatabase& db, int id);
// "Eine Befragung gehört", "2 Befragungen gehören", "Eine Befragung und eine Behandlung gehören".
QString Belongs(const QString& what);

// Why the appointment cannot be cut or deleted; empty when it can.
QString CutRefusal(const QSqlDatabase& db, int id);
QString DeletionRefusal(const QSqlDatabase& db, int id);

// A new appointment without patient in the colour given; returns its ID (0 when the file gave
// none back).
int Insert(const QSqlDatabase& db, const TPeriod& period, int farbe);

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

} // namespace Yeno::AppointmentWrites
