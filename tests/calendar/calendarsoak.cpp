// The worker and the checker of the calendar crash soak (scripts/soak-patients takes it as its
// worker).
//
//   yeno_calendarsoak create FILE       a fresh practice file with a few patients and an invoice
//   yeno_calendarsoak run FILE LOG      inserts, moves, pastes (copies and cuts) and deletes
//                                       appointments through the appointment module, and holds
//                                       consultations, treatments and invoice positions at some,
//                                       until it is killed
//   yeno_calendarsoak verify FILE LOG   exit 0 when the file is sound and holds what the log says
//
// Before each action the worker appends an intent line to LOG and fsyncs it: the action, the
// appointment as the file held it just then ("seen") and the action's values. After the action
// it appends an acknowledgement with the outcome (done, or which refusal). The checker replays
// the log on a model of the file: every seen state must be what the model holds, every outcome
// what the rules give for the seen state (a refused action changes nothing), and at the end the
// file must be the model. Only the last action of a killed run may have had either outcome.

#include "data/adodatenmodule.h"
#include "data/appointments.h"
#include "data/schema.h"
#include "platform/dataerror.h"
#include "platform/datetimecodec.h"
#include "platform/sqlstatement.h"
#include "platform/transaction.h"
#include "soakworker.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

namespace Writes = Yeno::Appointments;

constexpr double kSlot = 15.0 / 1440;

struct TAppt {
    int Patient = 0;
    double BD = 0, BU = 0, ED = 0, EU = 0;
    int Farbe = 0, Flag = 0;
    QString Notiz;
    int Ref = 0;

    Writes::TPeriod Period() const { return {BD, BU, ED, EU}; }
    void SetPeriod(const Writes::TPeriod& p)
    {
        BD = p.BeginnDatum;
        BU = p.BeginnUhrzeit;
        ED = p.EndDatum;
        EU = p.EndUhrzeit;
    }
    // Times compare to well below a second: the checker works their values out on its own.
    bool operator==(const TAppt& o) const
    {
        const auto near = [](double a, double b) { return std::abs(a - b) < 1e-7; };
        return Patient == o.Patient && near(BD, o.BD) && near(BU, o.BU) && near(ED, o.ED) && near(EU, o.EU) &&
               Farbe == o.Farbe && Flag == o.Flag && Notiz == o.Notiz && Ref == o.Ref;
    }
    QString Encoded() const
    {
        return QStringList{QString::number(Patient),     QString::number(BD, 'g', 17),
                           QString::number(BU, 'g', 17), QString::number(ED, 'g', 17),
                           QString::number(EU, 'g', 17), QString::number(Farbe),
                           QString::number(Flag),        QString::fromLatin1(QUrl::toPercentEncoding(Notiz)),
                           QString::number(Ref)}
            .join(QLatin1Char(';'));
    }
    static TAppt Decoded(const QString& text)
    {
        const QStringList p = text.split(QLatin1Char(';'));
        TAppt a;
        a.Patient = p.value(0).toInt();
        a.BD = p.value(1).toDouble();
        a.BU = p.value(2).toDouble();
        a.ED = p.value(3).toDouble();
        a.EU = p.value(4).toDouble();
        a.Farbe = p.value(5).toInt();
        a.Flag = p.value(6).toInt();
        a.Notiz = QUrl::fromPercentEncoding(p.value(7).toLatin1());
        a.Ref = p.value(8).toInt();
        return a;
    }
};

// What is held at an appointment: consultations, treatments, open and invoiced positions.
struct THolds {
    int C = 0, T = 0, Open = 0, Invoiced = 0;
    bool operator==(const THolds&) const = default;
    bool Any() const { return C + T + Open + Invoiced > 0; }
};

// An appointment and what is held at it; no appointment: deleted (or never there).
struct TState {
    std::optional<TAppt> Appt;
    THolds Holds;
    bool operator==(const TState&) const = default;
    QString Encoded() const
    {
        return (Appt ? Appt->Encoded() : QStringLiteral("-")) +
               QStringLiteral("|%1,%2,%3,%4").arg(Holds.C).arg(Holds.T).arg(Holds.Open).arg(Holds.Invoiced);
    }
    static TState Decoded(const QString& text)
    {
        const QStringList parts = text.split(QLatin1Char('|'));
        TState s;
        if (parts.value(0) != QLatin1String("-"))
            s.Appt = TAppt::Decoded(parts.value(0));
        const QStringList h = parts.value(1).split(QLatin1Char(','));
        s.Holds = {h.value(0).toInt(), h.value(1).toInt(), h.value(2).toInt(), h.value(3).toInt()};
        return s;
    }
};

// The program's own runner, so that a soak sees the texts the windows would show.
QSqlQuery sql(const QSqlDatabase& db, const QString& text, const QVariantList& values = {})
{
    return Yeno::RunStatement(db, text, values);
}

// The appointment and its holds as the file has them, read here and not through the unit.
TState readState(const QSqlDatabase& db, int id)
{
    TState s;
    QSqlQuery q =
        sql(db,
            QStringLiteral("SELECT PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, EndUhrzeit, Farbe, "
                           "Flag, Notiz, Referenziert FROM Einzeltermine WHERE EinzelterminID=?"),
            {id});
    if (q.next())
        s.Appt = TAppt{q.value(0).toInt(),    q.value(1).toDouble(), q.value(2).toDouble(),
                       q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toInt(),
                       q.value(6).toInt(),    q.value(7).toString(), q.value(8).toInt()};
    const auto count = [&](const char* text) {
        QSqlQuery c = sql(db, QString::fromLatin1(text), {id});
        return c.next() ? c.value(0).toInt() : 0;
    };
    s.Holds.C = count("SELECT count(*) FROM Befragungen WHERE EinzelterminID=?");
    s.Holds.T = count("SELECT count(*) FROM Behandlungen WHERE EinzelterminID=?");
    s.Holds.Open =
        count("SELECT count(*) FROM Rechnungspositionen WHERE RechnungsID IS NULL AND EinzelterminID=?");
    s.Holds.Invoiced =
        count("SELECT count(*) FROM Rechnungspositionen WHERE RechnungsID IS NOT NULL AND EinzelterminID=?");
    return s;
}

QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// A day in the two months the soak plans in and a time of day on the quarter hour.
double randomDay(QRandomGenerator& random)
{
    return Yeno::DateTimeCodec::FromDate(QDate(2026, 3, 1).addDays(random.bounded(60)));
}

double randomTime(QRandomGenerator& random)
{
    return random.bounded(96) * kSlot;
}

int run(const QString& file, const QString& logPath)
{
    QSqlDatabase db = OpenSoakPractice(file);
    TSoakLog log(logPath);
    log.EndTornLine();
    QRandomGenerator random(QRandomGenerator::system()->generate());
    QList<int> deleted; // for pastes of an appointment gone meanwhile
    static const QStringList notes = {
        QString(), QStringLiteral("Erstgespräch"), QStringLiteral("Akupunktur; Moxa"),
        QStringLiteral("Rückruf \"bitte\" 'heute'\tTab"), QString(255, QChar(u'ö'))};
    for (;;) {
        const QString token = QString::number(random.generate64());
        QSqlQuery pick = sql(db, QStringLiteral("SELECT count(*) FROM Einzeltermine"));
        const int count = pick.next() ? pick.value(0).toInt() : 0;
        pick = sql(db, QStringLiteral("SELECT EinzelterminID FROM Einzeltermine ORDER BY random() LIMIT 1"));
        const int id = pick.next() ? pick.value(0).toInt() : 0;
        const TState seen = readState(db, id);
        const int r = random.bounded(100);
        if (count < 8 || (r < 25 && count < 200)) {
            // A double click: one slot of 15, 30 or 60 minutes, past midnight at the day's end.
            const double date = randomDay(random), time = randomTime(random);
            const double length = QList<double>{kSlot, 2 * kSlot, 4 * kSlot}[random.bounded(3)];
            const int farbe = int(random.bounded(0x1000000));
            log.Write({QStringLiteral("I"), token, QStringLiteral("insert"), QStringLiteral("0"),
                       number(date), number(time), number(length), QString::number(farbe)});
            const int newId = Writes::Insert(db, Writes::SlotPeriod(date, time, length), farbe);
            log.Write({QStringLiteral("A"), token, QString::number(newId)});
        } else if (r < 35) {
            // What the assistant gives an appointment: patient, flags, colour, note.
            TAppt values = *seen.Appt;
            values.Patient = random.bounded(6); // 0: none
            values.Flag = random.bounded(8);
            values.Farbe = int(random.bounded(0x1000000));
            values.Notiz = notes[random.bounded(notes.size())];
            log.Write({QStringLiteral("I"), token, QStringLiteral("assign"), QString::number(id),
                       seen.Encoded(), values.Encoded()});
            sql(db,
                QStringLiteral("UPDATE Einzeltermine SET PatientenID=?, Flag=?, Farbe=?, Notiz=? WHERE "
                               "EinzelterminID=?"),
                {values.Patient ? QVariant(values.Patient) : QVariant(QMetaType(QMetaType::Int)), values.Flag,
                 values.Farbe, values.Notiz.isNull() ? QVariant(QMetaType(QMetaType::QString)) : values.Notiz,
                 id});
            log.Write({QStringLiteral("A"), token});
        } else if (r < 50) {
            // A consultation, a treatment or an invoice position (open or invoiced) at it, with
            // the reference mark the consultation and treatment windows keep.
            const int k = random.bounded(10);
            const QString kind = k < 2   ? QStringLiteral("c")
                                 : k < 3 ? QStringLiteral("t")
                                 : k < 6 ? QStringLiteral("o")
                                         : QStringLiteral("i");
            log.Write({QStringLiteral("I"), token, QStringLiteral("hold"), QString::number(id),
                       seen.Encoded(), kind});
            TTransaction transaction(db, TTransaction::TRequire);
            if (kind == QLatin1String("c"))
                sql(db,
                    QStringLiteral("INSERT INTO Befragungen (EinzelterminID, Beschreibung) VALUES (?, 'B')"),
                    {id});
            else if (kind == QLatin1String("t"))
                sql(db,
                    QStringLiteral("INSERT INTO Behandlungen (EinzelterminID, Beschreibung) VALUES (?, 'T')"),
                    {id});
            else
                sql(db,
                    QStringLiteral(
                        "INSERT INTO Rechnungspositionen (RechnungsID, EinzelterminID, Beschreibung) "
                        "VALUES (?, ?, 'P')"),
                    {kind == QLatin1String("i") ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)), id});
            sql(db,
                QStringLiteral(
                    "UPDATE Einzeltermine SET Referenziert=(SELECT count(*) > 0 FROM Befragungen WHERE "
                    "EinzelterminID=?) + 2 * (SELECT count(*) > 0 FROM Behandlungen WHERE "
                    "EinzelterminID=?) WHERE EinzelterminID=?"),
                {id, id, id});
            if (!transaction.Commit())
                throw EDataSetError(transaction.ErrorText());
            log.Write({QStringLiteral("A"), token});
        } else if (r < 65) {
            // A drag to another day or time, its length changed at times; now and then begun on a
            // view read before a change elsewhere, so that the file refuses it.
            const Writes::TPeriod current = seen.Appt->Period();
            Writes::TPeriod from = current;
            if (random.bounded(5) == 0)
                from.BeginnUhrzeit = std::fmod(from.BeginnUhrzeit + kSlot, 1.0);
            const double length = random.bounded(3) == 0 ? (1 + random.bounded(200)) * kSlot
                                                         : (current.EndDatum + current.EndUhrzeit) -
                                                               (current.BeginnDatum + current.BeginnUhrzeit);
            const double begin = randomDay(random) + randomTime(random);
            Writes::TPeriod to;
            Writes::Split(begin, to.BeginnDatum, to.BeginnUhrzeit);
            Writes::Split(begin + std::max(0.0, length), to.EndDatum, to.EndUhrzeit);
            log.Write({QStringLiteral("I"), token, QStringLiteral("move"), QString::number(id),
                       seen.Encoded(), number(from.BeginnDatum), number(from.BeginnUhrzeit),
                       number(from.EndDatum), number(from.EndUhrzeit), number(to.BeginnDatum),
                       number(to.BeginnUhrzeit), number(to.EndDatum), number(to.EndUhrzeit)});
            const bool moved = Writes::Move(db, id, from, to);
            log.Write(
                {QStringLiteral("A"), token, moved ? QStringLiteral("done") : QStringLiteral("refused")});
        } else if (r < 85) {
            // A paste of a copy or a cut; now and then of one deleted since it was clipped.
            const int clipped =
                !deleted.isEmpty() && random.bounded(10) == 0 ? deleted[random.bounded(deleted.size())] : id;
            const TState clippedSeen = clipped == id ? seen : readState(db, clipped);
            const bool cut = random.bounded(5) < 2;
            const double date = randomDay(random), time = randomTime(random);
            log.Write({QStringLiteral("I"), token, QStringLiteral("paste"), QString::number(clipped),
                       clippedSeen.Encoded(), cut ? QStringLiteral("1") : QStringLiteral("0"), number(date),
                       number(time)});
            const Writes::TPasteResult pasted = Writes::Paste(db, clipped, date, time, cut);
            log.Write({QStringLiteral("A"), token,
                       pasted.Gone         ? QStringLiteral("gone")
                       : pasted.Referenced ? QStringLiteral("referenced")
                                           : QString::number(pasted.ID)});
            if (pasted.ID > 0 && cut)
                deleted.append(clipped);
        } else {
            // A deletion of the appointment as shown; now and then shown before a change elsewhere.
            TEinzelterminData shown;
            shown.EinzelterminID = id;
            shown.PatientenID = seen.Appt->Patient;
            shown.BeginnDatum = seen.Appt->BD;
            shown.BeginnUhrzeit = seen.Appt->BU;
            shown.EndDatum = seen.Appt->ED;
            shown.EndUhrzeit = seen.Appt->EU;
            if (random.bounded(6) == 0)
                shown.PatientenID = shown.PatientenID == 1 ? 2 : 1;
            log.Write({QStringLiteral("I"), token, QStringLiteral("delete"), QString::number(id),
                       seen.Encoded(), QString::number(shown.PatientenID)});
            const Writes::TDeletion result = Writes::Delete(db, shown);
            static const char* const outcomes[] = {"done", "held", "changed", "gone"};
            log.Write({QStringLiteral("A"), token, QString::fromLatin1(outcomes[int(result)])});
            if (result == Writes::TDeletion::Deleted)
                deleted.append(id);
        }
    }
}

// --- the checker

struct TChecker {
    QHash<int, TState> Model;            // every appointment the log has seen or made
    QHash<int, QList<TState>> MayBe;     // states an action cut short may have left
    QList<TAppt> MayBeInserted;          // rows an insert or paste cut short may have left
    int Unlinked = 0, UnlinkedMayBe = 0; // invoiced positions a deletion unlinked
    int Acknowledged = 0, Refused = 0;
    QString Error;

    bool Fail(const QString& text)
    {
        if (Error.isEmpty())
            Error = text;
        return false;
    }

    // The state an intent saw must be what the model holds, or what an action cut short may
    // have left; then it is the model's.
    bool See(int id, const TState& seen, const QString& token)
    {
        const auto it = Model.find(id);
        if (it != Model.end()) {
            if (*it == seen || MayBe.value(id).contains(seen)) {
                *it = seen;
                MayBe.remove(id);
                return true;
            }
            return Fail(QStringLiteral("%1: appointment %2 seen as %3, expected %4")
                            .arg(token)
                            .arg(id)
                            .arg(seen.Encoded(), it->Encoded()));
        }
        if (!seen.Appt && !seen.Holds.Any())
            return Model.insert(id, seen), true;
        const qsizetype at = seen.Appt && !seen.Holds.Any() ? MayBeInserted.indexOf(*seen.Appt) : -1;
        if (at < 0)
            return Fail(QStringLiteral("%1: appointment %2 seen as %3 was never made")
                            .arg(token)
                            .arg(id)
                            .arg(seen.Encoded()));
        MayBeInserted.removeAt(at);
        Model.insert(id, seen);
        return true;
    }
};

// What the rules give for an action on what it saw: the outcome and the states it leaves.
struct TOutcome {
    QString Ack;                    // done, refused, held, changed, gone, referenced, or "new"
    QList<QPair<int, TState>> Sets; // states of known appointments afterwards
    std::optional<TAppt> Made;      // a new row
    int Unlinked = 0;
};

TOutcome predict(const QStringList& parts, const TChecker& checker)
{
    TOutcome out;
    const QString kind = parts.value(2);
    const int id = parts.value(3).toInt();
    if (kind == QLatin1String("insert")) {
        const double date = parts.value(4).toDouble(), time = parts.value(5).toDouble();
        const double end = date + time + parts.value(6).toDouble();
        TAppt a;
        a.BD = date;
        a.BU = time;
        a.ED = std::floor(end + 1e-9);
        a.EU = std::max(0.0, end - a.ED);
        a.Farbe = parts.value(7).toInt();
        out.Ack = QStringLiteral("new");
        out.Made = a;
        return out;
    }
    TState state = checker.Model.value(id);
    if (kind == QLatin1String("assign")) {
        const TAppt values = TAppt::Decoded(parts.value(5));
        state.Appt = values;
        out.Ack = QString();
        out.Sets.append({id, state});
    } else if (kind == QLatin1String("hold")) {
        const QString what = parts.value(5);
        THolds& h = state.Holds;
        (what == QLatin1String("c")   ? h.C
         : what == QLatin1String("t") ? h.T
         : what == QLatin1String("o") ? h.Open
                                      : h.Invoiced)++;
        state.Appt->Ref = (h.C > 0 ? 1 : 0) + (h.T > 0 ? 2 : 0);
        out.Ack = QString();
        out.Sets.append({id, state});
    } else if (kind == QLatin1String("move")) {
        const Writes::TPeriod from{parts.value(5).toDouble(), parts.value(6).toDouble(),
                                   parts.value(7).toDouble(), parts.value(8).toDouble()};
        const Writes::TPeriod to{parts.value(9).toDouble(), parts.value(10).toDouble(),
                                 parts.value(11).toDouble(), parts.value(12).toDouble()};
        TAppt fromAppt = *state.Appt;
        fromAppt.SetPeriod(from);
        if (fromAppt == *state.Appt && state.Appt->Ref == 0) {
            state.Appt->SetPeriod(to);
            out.Ack = QStringLiteral("done");
            out.Sets.append({id, state});
        } else {
            out.Ack = QStringLiteral("refused");
        }
    } else if (kind == QLatin1String("paste")) {
        const bool cut = parts.value(5) == QLatin1String("1");
        if (!state.Appt) {
            out.Ack = QStringLiteral("gone");
        } else if (cut && state.Holds.Any()) {
            out.Ack = QStringLiteral("referenced");
        } else {
            // The copy: the original's values at the new begin, its length kept.
            TAppt copy = *state.Appt;
            const double date = parts.value(6).toDouble(), time = parts.value(7).toDouble();
            const double end = date + time + std::max(0.0, (copy.ED + copy.EU) - (copy.BD + copy.BU));
            copy.BD = date;
            copy.BU = time;
            copy.ED = std::floor(end + 1e-9);
            copy.EU = std::max(0.0, end - copy.ED);
            if (copy.EU < 1e-9)
                copy.EU = 0;
            copy.Ref = 0;
            out.Ack = QStringLiteral("new");
            out.Made = copy;
            if (cut)
                out.Sets.append({id, TState{}});
        }
    } else if (kind == QLatin1String("delete")) {
        const int shownPatient = parts.value(5).toInt();
        if (!state.Appt) {
            out.Ack = QStringLiteral("gone");
        } else if (state.Holds.C + state.Holds.T + state.Holds.Open > 0) {
            out.Ack = QStringLiteral("held");
        } else if (shownPatient != state.Appt->Patient) {
            out.Ack = QStringLiteral("changed");
        } else {
            out.Ack = QStringLiteral("done");
            out.Unlinked = state.Holds.Invoiced;
            out.Sets.append({id, TState{}});
        }
    }
    return out;
}

int verify(const QString& file, const QString& logPath)
{
    QFile logFile(logPath);
    if (!logFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "no log\n");
        return 1;
    }
    TChecker checker;
    std::optional<QStringList> pending;
    std::optional<TOutcome> pendingOutcome;
    // An action whose acknowledgement never came may or may not have reached the file.
    const auto cutShort = [&] {
        if (!pending)
            return;
        for (const auto& [id, state] : pendingOutcome->Sets)
            checker.MayBe[id].append(state);
        if (pendingOutcome->Made)
            checker.MayBeInserted.append(*pendingOutcome->Made);
        checker.UnlinkedMayBe += pendingOutcome->Unlinked;
        pending.reset();
        pendingOutcome.reset();
    };
    for (const QString& line : QString::fromUtf8(logFile.readAll()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.value(0) == QLatin1String("I")) {
            cutShort();
            if (parts.value(2) != QLatin1String("insert") &&
                !checker.See(parts.value(3).toInt(), TState::Decoded(parts.value(4)), parts.value(1)))
                break;
            pending = parts;
            pendingOutcome = predict(parts, checker);
        } else if (parts.value(0) == QLatin1String("A") && pending && parts.value(1) == pending->value(1)) {
            const TOutcome& out = *pendingOutcome;
            const QString ack = parts.value(2);
            const bool made = out.Ack == QLatin1String("new");
            if (made ? ack.toInt() <= 0 : ack != out.Ack) {
                checker.Fail(QStringLiteral("%1: %2 of appointment %3 answered %4, the rules give %5")
                                 .arg(parts.value(1), pending->value(2), pending->value(3), ack, out.Ack));
                break;
            }
            for (const auto& [id, state] : out.Sets) {
                checker.Model[id] = state;
                checker.MayBe.remove(id);
            }
            if (out.Made) {
                const int id = ack.toInt();
                if (checker.Model.value(id).Appt) {
                    checker.Fail(QStringLiteral("%1: new appointment %2 took a living one's number")
                                     .arg(parts.value(1))
                                     .arg(id));
                    break;
                }
                checker.Model[id] = TState{out.Made, {}};
                checker.MayBe.remove(id);
            }
            checker.Unlinked += out.Unlinked;
            if (out.Sets.isEmpty() && !out.Made)
                ++checker.Refused;
            ++checker.Acknowledged;
            pending.reset();
            pendingOutcome.reset();
        }
    }
    if (!checker.Error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(checker.Error));
        return 1;
    }
    cutShort();

    QSqlDatabase db = OpenSoakPractice(file);
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA integrity_check"));
    if (!q.next() || q.value(0).toString() != QLatin1String("ok")) {
        std::fprintf(stderr, "integrity check failed: %s\n", qPrintable(q.value(0).toString()));
        return 1;
    }
    for (const char* check :
         {"SELECT COUNT(*) FROM Befragungen WHERE EinzelterminID NOT IN (SELECT EinzelterminID FROM "
          "Einzeltermine)",
          "SELECT COUNT(*) FROM Behandlungen WHERE EinzelterminID NOT IN (SELECT EinzelterminID FROM "
          "Einzeltermine)",
          "SELECT COUNT(*) FROM Rechnungspositionen WHERE EinzelterminID IS NOT NULL AND EinzelterminID NOT "
          "IN "
          "(SELECT EinzelterminID FROM Einzeltermine)",
          "SELECT COUNT(*) FROM Rechnungspositionen WHERE EinzelterminID IS NULL AND RechnungsID IS NULL",
          // Every stored period is a day and a time of day below midnight.
          "SELECT COUNT(*) FROM Einzeltermine WHERE BeginnDatum <> round(BeginnDatum) OR EndDatum <> "
          "round(EndDatum) "
          "OR BeginnUhrzeit < 0 OR BeginnUhrzeit >= 1 OR EndUhrzeit < 0 OR EndUhrzeit >= 1 "
          "OR EndDatum + EndUhrzeit < BeginnDatum + BeginnUhrzeit - 0.000001"}) {
        if (!q.exec(QString::fromLatin1(check)) || !q.next() || q.value(0).toInt() != 0) {
            std::fprintf(stderr, "rows point at nothing or are malformed: %s\n", check);
            return 1;
        }
    }
    q.exec(QStringLiteral("SELECT COUNT(*) FROM Rechnungspositionen WHERE EinzelterminID IS NULL"));
    const int unlinked = q.next() ? q.value(0).toInt() : -1;
    if (unlinked < checker.Unlinked || unlinked > checker.Unlinked + checker.UnlinkedMayBe) {
        std::fprintf(stderr, "%d invoiced positions without appointment, the log gives %d (+%d)\n", unlinked,
                     checker.Unlinked, checker.UnlinkedMayBe);
        return 1;
    }
    QList<int> stored;
    q.exec(QStringLiteral("SELECT EinzelterminID FROM Einzeltermine"));
    while (q.next())
        stored.append(q.value(0).toInt());
    for (auto it = checker.Model.cbegin(); it != checker.Model.cend(); ++it) {
        const TState found = readState(db, it.key());
        if (found != it.value() && !checker.MayBe.value(it.key()).contains(found)) {
            std::fprintf(stderr, "appointment %d: the log gives %s, the file has %s\n", it.key(),
                         qPrintable(it.value().Encoded()), qPrintable(found.Encoded()));
            return 1;
        }
    }
    for (const int id : stored) {
        if (checker.Model.contains(id))
            continue;
        const TState found = readState(db, id);
        const qsizetype at = found.Holds.Any() ? -1 : checker.MayBeInserted.indexOf(*found.Appt);
        if (at < 0) {
            std::fprintf(stderr, "appointment %d is in the file but was never made: %s\n", id,
                         qPrintable(found.Encoded()));
            return 1;
        }
        checker.MayBeInserted.removeAt(at);
    }
    std::printf("%d acknowledged actions (%d refused), %d appointments\n", checker.Acknowledged,
                checker.Refused, int(stored.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 3 && args[1] == QLatin1String("create")) {
            CreateSoakPractice(args[2]);
            const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("soak"));
            for (int i = 1; i <= 5; ++i)
                sql(db, QStringLiteral("INSERT INTO Patienten (PatientenID, Nachname) VALUES (?, ?)"),
                    {i, QStringLiteral("Patient %1").arg(i)});
            sql(db, QStringLiteral("INSERT INTO Rechnungen (RechnungsID, PatientenID) VALUES (1, 1)"));
            return 0;
        }
        if (args.size() == 4 && args[1] == QLatin1String("run"))
            return run(args[2], args[3]);
        if (args.size() == 4 && args[1] == QLatin1String("verify"))
            return verify(args[2], args[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: yeno_calendarsoak create FILE | run FILE LOG | verify FILE LOG\n");
    return 2;
}
