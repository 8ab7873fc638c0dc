// The workers and the checker of the crash soak with two writers (scripts/soak-two-writers).
//
//   yeno_twowritersoak create FILE              a fresh practice file
//   yeno_twowritersoak run FILE LOG TAG         one workstation (TAG a or b): posts, edits and
//                                               deletes patients, appointments, consultations
//                                               with findings and treatments with points until
//                                               it is killed
//   yeno_twowritersoak verify FILE LOG...       exit 0 when the file is sound and holds what
//                                               the logs acknowledged, and no write failed
//   yeno_twowritersoak probe FILE SECONDS ROLE  the mixed writers: ROLE deleter deletes patients
//                                               with their records (and posts new ones), ROLE
//                                               saver saves consultations for them meanwhile
//   yeno_twowritersoak check FILE               exit 0 when the file is sound
//
// Two workers run at once on one file, each through the program's record modules as the
// windows write. Each changes only its own rows (its patients' first names begin with its tag,
// its records' descriptions too; an appointment is its patient's worker's), so every row has
// one writer and the checker knows what it must hold. Before each action the worker appends an
// intent to its log and fsyncs it: the row as the file held it just then ("seen") and the row
// as the action writes it; then the outcome: acknowledged, refused (the program's own German
// refusal) or failed (a text the program should never show). The checker replays both logs:
// every seen state must be what the log acknowledged last (a row changed behind its writer's
// back was overwritten unseen), and at the end the file must hold it. Only the last action of
// a killed run may have either outcome.

#include "data/adodatenmodule.h"
#include "data/appointments.h"
#include "data/schema.h"
#include "data/sharedqueries.h"
#include "patients/appointmentrecords.h"
#include "patients/patientrecords.h"
#include "patients/treatmentpoints.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/datetimecodec.h"
#include "platform/sqlstatement.h"
#include "soakworker.h"
#include "tcm/idlist.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

namespace Records = Yeno::AppointmentRecords;
using TState = std::optional<QString>; // a row as one text; none: no row

// A quarter of an hour as a fraction of a day, which is how the file keeps times: slot 36 gives 36
// * 15 / 1440 = 0.375, nine in the morning.
constexpr double kSlot = 15.0 / 1440;

// Percent-encoding leaves no '|', tab or line break in a text, so a field can neither break the
// state's '|' separators nor the tab-separated log line. "Bozen 'Süd'" becomes
// Bozen%20%27S%C3%BCd%27. A null and an empty text both come out empty.
QString enc(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Seventeen significant digits bring a double back exactly, so two states compare equal as text
// when the file returned the very number that was written. Fewer digits could hide a small change.
QString num(double value)
{
    return QString::number(value, 'g', 17);
}

// The program's own runner, so that a soak sees the texts the windows would show.
QSqlQuery sql(const QSqlDatabase& db, const QString& text, const QVariantList& values = {})
{
    return Yeno::RunStatement(db, text, values);
}

// The first column of every row. The list is complete and the query gone when this returns, so
// callers can write without a read still open on the file.
QList<int> ids(const QSqlDatabase& db, const QString& text, const QVariantList& values = {})
{
    QSqlQuery q = sql(db, text, values);
    QList<int> result;
    while (q.next())
        result.append(q.value(0).toInt());
    return result;
}

// --- the rows as one text each, read from the file and made from what a write stores

// Keys: "p:ID" patient, "e:ID" appointment, "c:ID" consultation, "t:ID" treatment.
QString key(QChar kind, int id)
{
    // An id of 0 stands for a row still to be inserted; the checker fills in the real id from the
    // acknowledgement.
    return QStringLiteral("%1:%2").arg(kind).arg(id);
}

// The patient columns the soak watches. The set must agree in Encoded, readPatient and setPatient:
// a column written but missing from the state would go unchecked.
struct TPatient {
    QString Nachname, Vorname, Wohnort;
    double Abrechnungsfaktor = 0;
    QString Encoded() const
    {
        return QStringList{enc(Nachname), enc(Vorname), enc(Wohnort), num(Abrechnungsfaktor)}.join(
            QLatin1Char('|'));
    }
};

// The patient's id must stay the first field, because parentOf reads it from there to learn whose
// appointment this is.
QString appointmentState(int patient, const Yeno::Appointments::TPeriod& p, int farbe, int flag)
{
    return QStringList{QString::number(patient), num(p.BeginnDatum), num(p.BeginnUhrzeit),
                       num(p.EndDatum),          num(p.EndUhrzeit),  QString::number(farbe),
                       QString::number(flag)}
        .join(QLatin1Char('|'));
}

// A consultation or a treatment: appointment, description, symptom list (consultation) or
// points (treatment, "id:status" sorted), the six heading texts as stored.
struct TRecord {
    // The appointment's id; first in the encoded state, where parentOf and recordAction read it
    // back.
    int Termin = 0;
    QString Beschreibung;
    // For a consultation the bytes of the symptom list as hex, for a treatment the text of
    // pointsText.
    QString Extra;
    // Index 0 holds heading 1, index 5 heading 6. Encoded writes as many texts as there are, so
    // both sides must fill exactly six or equal records would compare as different.
    QStringList Texts;
    QString Encoded() const
    {
        // Extra goes in unencoded: it holds only hex digits, or numbers with ':' and ';', and so
        // no '|'.
        QStringList parts{QString::number(Termin), enc(Beschreibung), Extra};
        for (const QString& text : Texts)
            parts.append(enc(text));
        return parts.join(QLatin1Char('|'));
    }
};

// What tells a consultation from a treatment, so that one set of functions serves both. Letter is
// also the kind letter of the row's key and decides whether Extra means symptoms or points.
struct TKind {
    QChar Letter;
    QString Table, Key;
    const Records::THeadingStore& Store;
    bool Treatment() const { return Letter == QLatin1Char('t'); }
};

const TKind& consultations()
{
    static const TKind kind{QLatin1Char('c'), QStringLiteral("Befragungen"), QStringLiteral("BefragungsID"),
                            Records::Befragungsbefunde()};
    return kind;
}

const TKind& treatments()
{
    static const TKind kind{QLatin1Char('t'), QStringLiteral("Behandlungen"), QStringLiteral("BehandlungsID"),
                            Records::BehandlungsInformationen()};
    return kind;
}

// A point without a status keeps its colon: point 17 without one and point 5 with status 2 give
// "17:;5:2". The sort is by text, not by number, which is enough as long as both sides of a
// comparison come through here. A point listed twice stays in twice.
QString pointsText(const QList<Yeno::TreatmentPoints::TTreatmentPoint>& points)
{
    QStringList parts;
    for (const auto& point : points)
        parts.append(QStringLiteral("%1:%2")
                         .arg(point.PunktID)
                         .arg(point.Status.isNull() ? QString() : QString::number(point.Status.toInt())));
    // The file keeps no order of a treatment's points.
    parts.sort();
    return parts.join(QLatin1Char(';'));
}

// Reads straight from the file, not through a data set, so the state is what is stored now; no row
// gives an empty optional.
TState readPatient(const QSqlDatabase& db, int id)
{
    QSqlQuery q =
        sql(db,
            QStringLiteral(
                "SELECT Nachname, Vorname, Wohnort, Abrechnungsfaktor FROM Patienten WHERE PatientenID=?"),
            {id});
    if (!q.next())
        return std::nullopt;
    return TPatient{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toDouble()}
        .Encoded();
}

TState readAppointment(const QSqlDatabase& db, int id)
{
    QSqlQuery q = sql(db,
                      QStringLiteral("SELECT PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, EndUhrzeit, "
                                     "Farbe, Flag FROM Einzeltermine WHERE EinzelterminID=?"),
                      {id});
    if (!q.next())
        return std::nullopt;
    return appointmentState(
        q.value(0).toInt(),
        {q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(), q.value(4).toDouble()},
        q.value(5).toInt(), q.value(6).toInt());
}

TState readRecord(const QSqlDatabase& db, const TKind& kind, int id)
{
    // Only a consultation has the third column, so value(2) may be read for that kind alone.
    QSqlQuery q =
        sql(db,
            QStringLiteral("SELECT EinzelterminID, Beschreibung%1 FROM %2 WHERE %3=?")
                .arg(kind.Treatment() ? QString() : QStringLiteral(", SymptomIDList"), kind.Table, kind.Key),
            {id});
    if (!q.next())
        return std::nullopt;
    TRecord r{q.value(0).toInt(), q.value(1).toString(), {}, QStringList(6, QString())};
    if (kind.Treatment())
        r.Extra = pointsText(Yeno::TreatmentPoints::Read(db, id));
    else
        r.Extra = QString::fromLatin1(q.value(2).toByteArray().toHex());
    // Headings without a stored text keep the empty string set above, so a missing text and an
    // empty one give the same state.
    const QHash<int, QString> texts = Records::ReadHeadingTexts(db, kind.Store, id);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // A heading number outside 1 to 6 must not index Texts. The text returned instead equals
        // no state a worker logs, so the checker reports the row.
        if (it.key() < 1 || it.key() > 6)
            return QStringLiteral("heading %1 out of range").arg(it.key());
        r.Texts[it.key() - 1] = it.value();
    }
    return r.Encoded();
}

TState readState(const QSqlDatabase& db, const QString& k)
{
    // The id starts after the kind letter and the colon: "e:57" gives 57.
    const int id = k.mid(2).toInt();
    switch (k.at(0).unicode()) {
    case 'p':
        return readPatient(db, id);
    case 'e':
        return readAppointment(db, id);
    case 'c':
        return readRecord(db, consultations(), id);
    default:
        return readRecord(db, treatments(), id);
    }
}

// The row a state hangs on: an appointment's patient, a record's appointment.
QString parentOf(const QString& k, const QString& state)
{
    // The parent's id is the first field: "e:5" with a state starting "12|" hangs on "p:12", and
    // "c:9" with "5|" on "e:5". A patient hangs on nothing and gives an empty text.
    const QString first = state.section(QLatin1Char('|'), 0, 0);
    if (k.startsWith(QLatin1Char('e')))
        return key(QLatin1Char('p'), first.toInt());
    if (k.startsWith(QLatin1Char('c')) || k.startsWith(QLatin1Char('t')))
        return key(QLatin1Char('e'), first.toInt());
    return {};
}

// --- the worker

TPatient randomPatient(QRandomGenerator& random, const QString& tag)
{
    // Some of these letters lie outside Latin-1, and one place name below holds apostrophes; a
    // write that lost or mangled one would show as a state that differs from the logged one.
    static const QStringList surnames = {QStringLiteral("Müller"), QStringLiteral("Çelik"),
                                         QStringLiteral("Nguyễn"), QStringLiteral("Øre"),
                                         QStringLiteral("Łukasiewicz-Ströbele-Haß")};
    static const QStringList places = {QStringLiteral("Zürich"), QStringLiteral("Wien"),
                                       QStringLiteral("Bozen 'Süd'")};
    TPatient p;
    // The longest surname has 24 letters and takes at most 5 digits, 29 in all, so the cut at 30
    // leaves the present names whole and bounds longer ones.
    p.Nachname =
        (surnames[random.bounded(surnames.size())] + QString::number(random.bounded(100000))).left(30);
    // The tag and the dash mark the row's owner: ownPatients searches for exactly this start. An
    // edit draws a new name with the same tag, so the patient stays with its worker.
    p.Vorname = QStringLiteral("%1-%2").arg(tag).arg(random.bounded(100000));
    p.Wohnort = places[random.bounded(places.size())] + QString::number(random.bounded(1000));
    // From 0.50 to 4.49 in steps of a hundredth; many of these have no exact binary form, hence
    // the full digits in num.
    p.Abrechnungsfaktor = 0.5 + random.bounded(400) / 100.0;
    return p;
}

Yeno::Appointments::TPeriod randomPeriod(QRandomGenerator& random)
{
    // One of 60 days, 1 March to 29 April 2026.
    const double day = Yeno::DateTimeCodec::FromDate(QDate(2026, 3, 1).addDays(random.bounded(60)));
    // The last start is slot 89 (22:15) and the longest appointment has four slots, so the latest
    // end is slot 93 (23:15). Begin and end can thus share one day.
    const int slot = random.bounded(90);
    // Slot 36 with a draw of 1 runs from 36 to 38 slots, 9:00 to 9:30. The same doubles go to the
    // write and into the logged state.
    return {day, slot * kSlot, day, (slot + 1 + random.bounded(4)) * kSlot};
}

TRecord randomRecord(QRandomGenerator& random, const TKind& kind, const QString& tag, int termin)
{
    // Trailing blanks, a text of blanks only, a line break and an empty text: what is typed here
    // may differ from what is kept, so a caller passes the record through stored before logging it
    // as the expected state.
    static const QStringList texts = {QStringLiteral("Kopfschmerz"),
                                      QStringLiteral("Zunge: rot, gelber Belag  "),
                                      QStringLiteral("Puls schlüpfrig\nund schnell"),
                                      QStringLiteral("   "),
                                      QStringLiteral("Ödeme; ≥ 3 Wochen"),
                                      QString()};
    TRecord r;
    r.Termin = termin;
    // The description begins with the tag and a blank, the start recordAction searches for to find
    // its own records.
    r.Beschreibung =
        QStringLiteral("%1 %2 %3")
            .arg(tag, kind.Treatment() ? QStringLiteral("Behandlung") : QStringLiteral("Befragung"))
            .arg(random.bounded(1000));
    if (kind.Treatment()) {
        QList<Yeno::TreatmentPoints::TTreatmentPoint> points;
        // None to nine points, numbered 1 to 448. The same point may be drawn twice, and the
        // expected state then lists it twice.
        for (int i = random.bounded(10); i > 0; --i) {
            // A draw of 0 means no status; 1 to 3 are stored as they are.
            const int status = random.bounded(4);
            points.append({1 + random.bounded(448),
                           status == 0 ? Yeno::TreatmentPoints::NoStatus() : QVariant(status)});
        }
        r.Extra = pointsText(points);
    } else {
        // None to five symptoms; an empty list is a case of its own in saveRecord, which stores
        // null for an empty byte array.
        QList<qint32> symptoms;
        for (int i = random.bounded(6); i > 0; --i)
            symptoms.append(1 + random.bounded(400));
        r.Extra = QString::fromLatin1(Yeno::IDList::Encode(symptoms).toHex());
    }
    for (int i = 0; i < 6; ++i)
        r.Texts.append(texts[random.bounded(texts.size())]);
    return r;
}

// A typed record as the file keeps it.
TRecord stored(TRecord r)
{
    // Only the heading texts are converted. Description and Extra are expected back exactly as
    // written.
    for (QString& text : r.Texts)
        text = Records::StoredText(text);
    return r;
}

// The reverse of pointsText: "17:;5:2" gives point 17 without a status and point 5 with status 2.
// Skipping empty parts makes an empty text mean no points, rather than one point with id 0.
QList<Yeno::TreatmentPoints::TTreatmentPoint> pointsOf(const QString& text)
{
    QList<Yeno::TreatmentPoints::TTreatmentPoint> points;
    for (const QString& point : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString status = point.section(QLatin1Char(':'), 1);
        points.append({point.section(QLatin1Char(':'), 0, 0).toInt(),
                       status.isEmpty() ? Yeno::TreatmentPoints::NoStatus() : QVariant(status.toInt())});
    }
    return points;
}

// Saves a record as its window does: the row, its heading texts and (a treatment) its points as
// one unit.
int saveRecord(TDataSet& ds, const TKind& kind, const TRecord& r)
{
    // The data set must already be in edit or insert mode, and for a new row the caller has set
    // the appointment.
    ds.FieldByName(QStringLiteral("Beschreibung"))->SetAsString(r.Beschreibung);
    if (!kind.Treatment()) {
        // An empty list is stored as null. readRecord turns a null back into an empty Extra, so
        // both sides still agree.
        const QByteArray symptoms = QByteArray::fromHex(r.Extra.toLatin1());
        ds.FieldByName(QStringLiteral("SymptomIDList"))
            ->SetValue(symptoms.isEmpty() ? QVariant() : QVariant(symptoms));
    }
    // What the window shows is what it read: the texts and points stored now.
    const QSqlDatabase db = ds.Database();
    // The key of the current row; within this function the name hides the function stored.
    const int stored = ds.FieldByName(kind.Key)->AsInteger();
    // Texts read before the save travel with each change as its former value, so SaveUnit gets
    // both what the user saw and what is to be written.
    const auto read = Records::ReadHeadingTexts(db, kind.Store, stored);
    QList<Records::THeadingChange> changes;
    // Heading numbers count from 1, the list from 0: Texts[0] belongs to heading 1. A heading with
    // nothing stored gets an empty former text.
    for (int i = 0; i < 6; ++i)
        changes.append({i + 1, r.Texts[i], read.value(i + 1)});
    // Stays empty for a consultation, which has no points to save.
    std::function<void(int)> points;
    if (kind.Treatment()) {
        const auto readPoints = Yeno::TreatmentPoints::Read(db, stored);
        // Everything is captured by value, so the function stands on its own copies. The
        // treatment's id comes from SaveUnit as an argument, not from the key read above.
        points = [db, readPoints, text = r.Extra](int id) {
            Yeno::TreatmentPoints::Replace(db, id, readPoints, pointsOf(text));
        };
    }
    return Records::SaveUnit(ds, kind.Key, kind.Store, changes, points);
}

// One workstation: Run draws an action per pass, the action methods choose a row and build its
// states, and attempt logs and performs the write. A pass makes at most one attempt; when no
// fitting row is found it makes none and logs nothing. The rows to work on are looked up in the
// file each time, so a restarted worker carries on with what its tag left there.
class TWorker {
public:
    TWorker(const QString& file, const QString& logPath, const QString& tag)
        : FDb(OpenSoakPractice(file)), FLog(logPath), FTag(tag),
          FRandom(QRandomGenerator::system()->generate())
    {
        // Must come before the first intent. An intent glued to the rest of a line cut off by a
        // kill would not begin with "I", and the checker would pass over it.
        FLog.EndTornLine();
        Yeno::Patients::SetAllPatientsOf(FPatients);
        FPatients.SetDatabase(FDb);
        FPatients.Open();
    }

    // Leaves the loop only by an exception thrown outside the guarded write in attempt, for
    // instance while choosing a row or writing the log; main then reports it and ends with 1.
    [[noreturn]] void Run()
    {
        for (;;) {
            // A new token for each pass ties an outcome to its intent. Being 64 random bits, it
            // also keeps apart the runs that share one log.
            FToken = QString::number(FRandom.generate64());
            const QList<int> own = ownPatients();
            const int r = FRandom.bounded(100);
            // Below four patients the worker inserts, so own is not empty in the branches that
            // pick from it. Otherwise r shares out the work of 100 draws: 12 insert a patient, 10
            // edit and 5 delete one, 15 insert an appointment, 5 move and 5 delete one, 48 go to
            // records. From 60 patients on, the 12 inserts become edits.
            if (own.size() < 4 || (r < 12 && own.size() < 60))
                insertPatient();
            else if (r < 22)
                editPatient(own[FRandom.bounded(own.size())]);
            else if (r < 27)
                deletePatient(own[FRandom.bounded(own.size())]);
            else if (r < 42)
                insertAppointment(own[FRandom.bounded(own.size())]);
            else if (r < 52)
                changeAppointment(r < 47);
            else
                recordAction(FRandom.bounded(2) == 0 ? consultations() : treatments());
        }
    }

private:
    // SQLite's LIKE ignores the case of ASCII letters and reads '%' and '_' as wildcards, so two
    // workers' tags must differ in more than case and hold neither sign. Otherwise they would
    // change each other's rows.
    QList<int> ownPatients()
    {
        return ids(FDb, QStringLiteral("SELECT PatientenID FROM Patienten WHERE Vorname LIKE ?"),
                   {FTag + QStringLiteral("-%")});
    }
    // An appointment carries no tag itself, so ownership comes through its patient's first name.
    QList<int> ownAppointments()
    {
        return ids(
            FDb,
            QStringLiteral("SELECT EinzelterminID FROM Einzeltermine JOIN Patienten ON "
                           "Patienten.PatientenID=Einzeltermine.PatientenID WHERE Patienten.Vorname LIKE ?"),
            {FTag + QStringLiteral("-%")});
    }

    // Logs the intent, runs the write and logs its outcome; Write returns the new key of an
    // insert (0 otherwise) or refuses with a text of its own. An insert under a row (Parent)
    // logs that row as seen too, so that the checker knows what the new row hangs on.
    void attempt(const QString& action, const QString& k, const TState& seen, const TState& next,
                 const std::function<int(QString* refusal)>& write, const QString& parent = {})
    {
        // The checker reads these fields by position: 2 action, 3 key, 4 seen, 5 next, and for an
        // insert under a row 6 parent and 7 its state. "-" means no row; an encoded state contains
        // '|' and cannot be mistaken for it.
        QStringList intent{QStringLiteral("I"),
                           FToken,
                           action,
                           k,
                           seen ? *seen : QStringLiteral("-"),
                           next ? *next : QStringLiteral("-")};
        if (!parent.isEmpty()) {
            // Read as late as possible, just before the intent is written; "-" says the parent is
            // already gone.
            const TState parentSeen = readState(FDb, parent);
            intent << parent << (parentSeen ? *parentSeen : QStringLiteral("-"));
        }
        // Must be in the log before the write begins. If a kill falls between the two, the checker
        // finds an intent without an outcome and accepts either result; the other way round, a
        // finished write could be missing from the log.
        FLog.Write(intent);
        QString refusal;
        try {
            const int id = write(&refusal);
            // An empty refusal counts as acknowledged, so a write that changed nothing has to
            // leave a text or throw.
            if (refusal.isEmpty())
                FLog.Write({QStringLiteral("A"), FToken, QString::number(id)});
            else
                outcome(refusal, false);
        } catch (const ERecordChangedError& e) {
            // Caught apart from EYenoError because IsRefusal is told that the row had changed. A
            // handler for a base class placed ahead of this one would take the exception and pass
            // false.
            outcome(e.Message(), true);
            // The next action should start from the file's rows again. An exception from this
            // refresh is not caught by the handlers beside it and ends the run.
            FPatients.Refresh();
        } catch (const EYenoError& e) {
            outcome(e.Message(), false);
            FPatients.Refresh();
        } catch (const std::exception& e) {
            outcome(QString::fromUtf8(e.what()), false);
            FPatients.Refresh();
        }
    }
    void outcome(const QString& message, bool rowChanged)
    {
        QString text = message;
        // Tabs and line breaks would split the log line into wrong fields. Only the logged copy is
        // altered; IsRefusal below judges the message as it was.
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
        FLog.Write(
            {IsRefusal(message, rowChanged) ? QStringLiteral("R") : QStringLiteral("F"), FToken, text});
    }

    bool locatePatient(int id)
    {
        // The open data set may not know the row yet, so one refresh and a second try follow. When
        // that fails too, the caller drops the action before anything is logged.
        if (FPatients.Locate(QStringLiteral("PatientenID"), id))
            return true;
        FPatients.Refresh();
        return FPatients.Locate(QStringLiteral("PatientenID"), id);
    }
    // Writes exactly the columns TPatient encodes; the data set must be in edit or insert mode.
    void setPatient(const TPatient& p)
    {
        FPatients.FieldByName(QStringLiteral("Nachname"))->SetAsString(p.Nachname);
        FPatients.FieldByName(QStringLiteral("Vorname"))->SetAsString(p.Vorname);
        FPatients.FieldByName(QStringLiteral("Wohnort"))->SetAsString(p.Wohnort);
        FPatients.FieldByName(QStringLiteral("Abrechnungsfaktor"))->SetAsFloat(p.Abrechnungsfaktor);
    }

    void insertPatient()
    {
        const TPatient p = randomPatient(FRandom, FTag);
        // Key "p:0", as the id is not known before the write. The id returned after Post goes into
        // the acknowledgement, from which the checker makes the real key.
        attempt(QStringLiteral("insert"), key(QLatin1Char('p'), 0), std::nullopt, p.Encoded(), [&](QString*) {
            FPatients.Append();
            setPatient(p);
            FPatients.Post();
            return FPatients.FieldByName(QStringLiteral("PatientenID"))->AsInteger();
        });
    }
    void editPatient(int id)
    {
        // Edit and Post work on the current row of FPatients, so it has to be the right one before
        // the attempt starts.
        if (!locatePatient(id))
            return;
        TPatient p = randomPatient(FRandom, FTag);
        const QString k = key(QLatin1Char('p'), id);
        // The seen state is read from the file, not taken from FPatients, whose copy may be older.
        // That is how the checker can notice a change made by someone else.
        attempt(QStringLiteral("edit"), k, readState(FDb, k), p.Encoded(), [&](QString*) {
            FPatients.Edit();
            setPatient(p);
            FPatients.Post();
            return 0;
        });
    }
    void deletePatient(int id)
    {
        // FPatients.Delete below removes the current row, so the data set must stand on this
        // patient.
        if (!locatePatient(id))
            return;
        const QString k = key(QLatin1Char('p'), id);
        const TState seen = readState(FDb, k);
        // As the window asks first: what goes with the patient.
        const Yeno::Patients::TPatientDependents named = Yeno::Patients::PatientDependents(FDb, id);
        (void)Yeno::Patients::DeletionQuestion(named);
        attempt(QStringLiteral("delete"), k, seen, std::nullopt, [&](QString* refusal) {
            // DeletePatient gets the dependents found above and, as a callback, the deletion of
            // the patient's own row through the open data set.
            const Yeno::Patients::TPatientDeletion deletion =
                Yeno::Patients::DeletePatient(FDb, id, named, [this] { FPatients.Delete(); });
            // The fallback text matters: with an empty refusal attempt would log the deletion as
            // acknowledged, and the checker would expect the patient and everything under it to be
            // gone.
            if (deletion.Outcome != Yeno::Patients::TPatientDeletion::Deleted) {
                *refusal = deletion.Message.isEmpty() ? QStringLiteral("deletion refused without a reason")
                                                      : deletion.Message;
                FPatients.Refresh();
            }
            return 0;
        });
    }
    void insertAppointment(int patient)
    {
        const auto period = randomPeriod(FRandom);
        // Any value of 24 bits; the flag below is 0 to 3. Both are part of the state and so are
        // checked too.
        const int farbe = int(FRandom.bounded(0x1000000));
        const int flag = FRandom.bounded(4);
        // The patient is logged as the parent, which lets the checker see whether it was still as
        // its writer left it.
        attempt(
            QStringLiteral("insert"), key(QLatin1Char('e'), 0), std::nullopt,
            appointmentState(patient, period, farbe, flag),
            [&](QString*) { return Yeno::Appointments::Insert(FDb, period, farbe, patient, flag); },
            key(QLatin1Char('p'), patient));
    }
    void changeAppointment(bool move)
    {
        const QList<int> own = ownAppointments();
        if (own.isEmpty())
            return;
        const int id = own[FRandom.bounded(own.size())];
        const QString k = key(QLatin1Char('e'), id);
        // The appointment as a window would show it. Its period goes to Move and the whole of it
        // to Delete, as the version the user decided on.
        const std::optional<TEinzelterminData> shown = Yeno::Appointments::Read(FDb, id);
        if (!shown)
            return;
        const TState seen = readState(FDb, k);
        if (move) {
            // Only the period changes; patient, colour and flag are carried over from what was
            // read, in the write as in the expected state.
            const auto to = randomPeriod(FRandom);
            attempt(QStringLiteral("move"), k, seen,
                    appointmentState(shown->PatientenID, to, shown->Farbe, shown->Flag),
                    [&](QString* refusal) {
                        if (!Yeno::Appointments::Move(FDb, id, Yeno::Appointments::PeriodOf(*shown), to))
                            *refusal = Yeno::Appointments::MoveRefusal(FDb, id);
                        return 0;
                    });
        } else {
            attempt(QStringLiteral("delete"), k, seen, std::nullopt, [&](QString* refusal) {
                QString why;
                if (Yeno::Appointments::Delete(FDb, *shown, &why) != Yeno::Appointments::TDeletion::Deleted)
                    *refusal = why;
                return 0;
            });
        }
    }
    void recordAction(const TKind& kind)
    {
        // Drawn once for the whole choice: 0 to 44 insert, 45 to 84 edit, 85 to 99 delete. With no
        // record of its own the worker inserts whatever the draw.
        const int r = FRandom.bounded(100);
        const QList<int> own =
            ids(FDb, QStringLiteral("SELECT %1 FROM %2 WHERE Beschreibung LIKE ?").arg(kind.Key, kind.Table),
                {FTag + QStringLiteral(" %")});
        if (own.isEmpty() || r < 45) {
            const QList<int> appointments = ownAppointments();
            if (appointments.isEmpty())
                return;
            const int termin = appointments[FRandom.bounded(appointments.size())];
            const TRecord typed = randomRecord(FRandom, kind, FTag, termin);
            // A data set for this one appointment's records; the parameter has to be set before
            // Open. The write captures it by reference, which holds because attempt runs the write
            // before it returns.
            TDataSet ds;
            ds.SetDatabase(FDb);
            Records::SetRecordsOf(ds, kind.Store);
            ds.SetParam(QStringLiteral("EinzelterminID"), termin);
            ds.Open();
            // The log gets the record as the file should keep it, while saveRecord gets it as
            // typed. A difference between StoredText and what the save really stores therefore
            // shows up in the check.
            attempt(
                QStringLiteral("insert"), key(kind.Letter, 0), std::nullopt, stored(typed).Encoded(),
                [&](QString*) {
                    ds.Append();
                    ds.FieldByName(QStringLiteral("EinzelterminID"))->SetAsInteger(termin);
                    return saveRecord(ds, kind, typed);
                },
                key(QLatin1Char('e'), termin));
            return;
        }
        const int id = own[FRandom.bounded(own.size())];
        const QString k = key(kind.Letter, id);
        // The state serves twice: as the seen state of the intent and, through its first field, as
        // the source of the appointment whose records are opened.
        const TState seen = readState(FDb, k);
        if (!seen)
            return;
        const int termin = seen->section(QLatin1Char('|'), 0, 0).toInt();
        TDataSet ds;
        ds.SetDatabase(FDb);
        Records::SetRecordsOf(ds, kind.Store);
        ds.SetParam(QStringLiteral("EinzelterminID"), termin);
        ds.Open();
        if (!ds.Locate(kind.Key, id))
            return;
        if (r < 85) {
            // The new contents keep the record's appointment, so an edit does not move it to
            // another parent.
            const TRecord typed = randomRecord(FRandom, kind, FTag, termin);
            attempt(QStringLiteral("edit"), k, seen, stored(typed).Encoded(), [&](QString*) {
                ds.Edit();
                saveRecord(ds, kind, typed);
                return 0;
            });
        } else {
            attempt(QStringLiteral("delete"), k, seen, std::nullopt, [&](QString* refusal) {
                *refusal = Records::DeletionRefusal(FDb, kind.Store, id);
                // A reason not to delete stops here and becomes the logged refusal; only without
                // one is the record deleted, with its row removed through the data set.
                if (refusal->isEmpty())
                    Records::DeleteUnit(FDb, kind.Store, id, {}, [&ds] { ds.Delete(); }, {});
                return 0;
            });
        }
    }

    // Declared ahead of FPatients, which works on it, so it is opened earlier and destroyed later.
    QSqlDatabase FDb;
    TSoakLog FLog;
    QString FTag;
    QRandomGenerator FRandom;
    TDataSet FPatients;
    // Set by Run at the start of each pass; the intent and its outcome both carry it.
    QString FToken;
};

// --- the checker

// The refusal of a write that found the file still in use after the busy timeout.
bool isBusy(const QString& refusal)
{
    // Recognised by a piece of the German message. If that wording changes, such refusals still
    // count as refused but no longer as busy.
    return refusal.contains(QStringLiteral("in Gebrauch"));
}

// What the file should hold according to the logs. Replay is called once for each log and Compare
// once after the last. As a row has a single writer, the logs need no common order in time and can
// be replayed one after the other. An acknowledged action changes the expected state, a refused or
// failed one does not, and one without an outcome adds a second permitted state.
class TModel {
public:
    // The first fault found; empty means none.
    QString Fault;
    // Busy writes are counted in Refused as well.
    int Acknowledged = 0, Refused = 0, Busy = 0, Failed = 0;
    // The texts of the first ten failed writes; Failed counts them all.
    QStringList Failures;

    void Replay(const QString& logText)
    {
        // The last intent still waiting for its outcome.
        std::optional<QStringList> pending;
        for (const QString& line : logText.split(QLatin1Char('\n'))) {
            const QStringList parts = line.split(QLatin1Char('\t'));
            // value() gives an empty text for a missing field, so an empty or torn line matches
            // none of the cases below.
            const QString what = parts.value(0);
            if (what == QLatin1String("I")) {
                // A new intent while one is waiting means a kill came between and the worker was
                // started again. The old one must be settled first, since the new intent's seen
                // state may already show its result.
                if (pending)
                    cutShort(*pending);
                pending = parts;
                // Field 3 is the action's own key and field 6 the parent's, each followed by the
                // state seen; an intent without a parent has only six fields, so 6 is skipped.
                // seenAsExpected stands ahead of the test of Fault because it also updates the
                // model, which must go on after a first fault.
                for (const int at : {3, 6})
                    if (parts.size() > at + 1 && !seenAsExpected(parts[at], parts[at + 1]) && Fault.isEmpty())
                        Fault = QStringLiteral("%1 overwritten unseen: its writer found %2, it had left %3")
                                    .arg(parts[at], parts[at + 1], describe(FExpected.value(parts[at])));
            } else if (pending && parts.value(1) == pending->value(1) &&
                       (what == QLatin1String("A") || what == QLatin1String("R") ||
                        what == QLatin1String("F"))) {
                if (what == QLatin1String("A")) {
                    acknowledge(*pending, parts.value(2).toInt());
                    ++Acknowledged;
                } else if (what == QLatin1String("R")) {
                    // The model stays as it was: after a refusal, as after a failure, the file has
                    // to hold the former state.
                    ++Refused;
                    if (isBusy(parts.value(2)))
                        ++Busy;
                } else {
                    ++Failed;
                    if (Failures.size() < 10)
                        Failures.append(QStringLiteral("%1 %2: %3")
                                            .arg(pending->value(2), pending->value(3), parts.value(2)));
                }
                // An outcome is used once; a second line with the same token finds nothing
                // waiting.
                pending.reset();
            }
        }
        // The log ended on an intent: the action the last kill interrupted.
        if (pending)
            cutShort(*pending);
    }

    // Compares the file with the model; sets Fault.
    void Compare(const QSqlDatabase& db)
    {
        if (!Fault.isEmpty())
            return;
        // Every row of the four tables by key. No worker may write meanwhile, as each id just
        // listed is expected to have its row when its state is read.
        QHash<QString, QString> file;
        const auto readAll = [&](QChar kind, const QString& table, const QString& column) {
            for (const int id : ids(db, QStringLiteral("SELECT %1 FROM %2").arg(column, table))) {
                const QString k = key(kind, id);
                file.insert(k, *readState(db, k));
            }
        };
        readAll(QLatin1Char('p'), QStringLiteral("Patienten"), QStringLiteral("PatientenID"));
        readAll(QLatin1Char('e'), QStringLiteral("Einzeltermine"), QStringLiteral("EinzelterminID"));
        readAll(QLatin1Char('c'), QStringLiteral("Befragungen"), QStringLiteral("BefragungsID"));
        readAll(QLatin1Char('t'), QStringLiteral("Behandlungen"), QStringLiteral("BehandlungsID"));
        // First direction: what the logs expect must be in the file. A key whose expected state is
        // "no row" must be missing there, so a deleted row that came back is found as well.
        for (auto it = FExpected.cbegin(); it != FExpected.cend(); ++it) {
            const TState found = file.contains(it.key()) ? TState(file[it.key()]) : std::nullopt;
            if (found != it.value() && !FMayBe.value(it.key()).contains(found)) {
                Fault = QStringLiteral("%1: acknowledged %2, found %3")
                            .arg(it.key(), describe(it.value()), describe(found));
                return;
            }
        }
        // Second direction: what the file holds must come from the logs. Known keys were compared
        // above; a row no log mentions is a fault, so the soak has to start with these tables
        // empty.
        for (auto it = file.cbegin(); it != file.cend(); ++it) {
            if (FExpected.contains(it.key()) || FMayBe.value(it.key()).contains(TState(it.value())))
                continue;
            // Only an insert a kill cut short may be in the file without its acknowledgement.
            const QString kind = it.key().left(1);
            // The id of an unacknowledged insert is unknown, so the row is recognised by its kind
            // and full contents.
            const qsizetype at = FMayBeInserted.indexOf(kind + it.value());
            if (at < 0) {
                Fault = QStringLiteral("%1 is in the file but was never written: %2")
                            .arg(it.key(), it.value().left(200));
                return;
            }
            // One interrupted insert explains one row; a second row with the same contents is a
            // fault.
            FMayBeInserted.removeAt(at);
        }
        // Reached only when both directions agree.
        Rows = file.size();
    }
    qsizetype Rows = 0;

private:
    static QString describe(const TState& state)
    {
        return state ? state->left(200) : QStringLiteral("no row");
    }
    static TState decoded(const QString& field)
    {
        return field == QLatin1String("-") ? std::nullopt : TState(field);
    }

    // The seen state of an intent is what the model holds; a cut-short action it shows done
    // becomes the model.
    bool seenAsExpected(const QString& k, const QString& seenField)
    {
        // An insert has no earlier row to compare. The colon matters: "p:10" ends in 0 too, but
        // not in ":0".
        if (k.endsWith(QLatin1String(":0")))
            return true;
        const TState seen = decoded(seenField);
        // contains is needed because value gives "no row" for an unknown key, which would equal a
        // seen "-" and let a row the model never heard of pass.
        if (FExpected.contains(k) && FExpected.value(k) == seen)
            return true;
        // The interrupted action turns out to have been done. From here on its result is the only
        // expected state.
        if (FMayBe.value(k).contains(seen)) {
            set(k, seen);
            return true;
        }
        // A row under an id the log does not know may be an interrupted insert. Matching contents
        // give it its key now, and its entry is used up.
        if (!FExpected.contains(k) && seen) {
            const qsizetype at = FMayBeInserted.indexOf(k.left(1) + *seen);
            if (at >= 0) {
                FMayBeInserted.removeAt(at);
                set(k, seen);
                return true;
            }
        }
        return false;
    }
    void set(const QString& k, const TState& state)
    {
        // From now on this is the only state permitted, so the alternatives left by earlier kills
        // go. A row set to "no row" keeps its place under its parent; when the parent is deleted
        // later it is set to "no row" once more, which changes nothing.
        FExpected[k] = state;
        FMayBe.remove(k);
        if (state)
            setParent(k, parentOf(k, *state));
    }
    // The rows that hang on k, at any depth.
    QStringList descendants(const QString& k) const
    {
        // Two levels reach everything: with e:4 under p:1 and c:9 under e:4, p:1 gives e:4 and
        // c:9. Nothing hangs on a consultation or a treatment.
        QStringList result;
        for (const QString& child : FChildren.value(k)) {
            result.append(child);
            for (const QString& grandchild : FChildren.value(child))
                result.append(grandchild);
        }
        return result;
    }
    void setParent(const QString& k, const QString& parent)
    {
        // FParent and FChildren say the same in both directions and are changed only here, so the
        // row has to leave its old parent's set before it joins the new one.
        const QString old = FParent.value(k);
        if (old == parent)
            return;
        if (!old.isEmpty())
            FChildren[old].remove(k);
        FParent[k] = parent;
        if (!parent.isEmpty())
            FChildren[parent].insert(k);
    }
    void acknowledge(const QStringList& intent, int newId)
    {
        const QString action = intent.value(2);
        QString k = intent.value(3);
        // left(2) keeps the letter and the colon: "e:0" acknowledged with 57 becomes "e:57".
        if (action == QLatin1String("insert"))
            k = k.left(2) + QString::number(newId);
        const TState next = decoded(intent.value(5));
        // Deleting a row takes with it what hangs on it: after an acknowledged deletion of a
        // patient, its appointments and their records must be gone from the file too.
        if (!next)
            for (const QString& child : descendants(k))
                set(child, std::nullopt);
        set(k, next);
    }
    void cutShort(const QStringList& intent)
    {
        const QString action = intent.value(2);
        const QString k = intent.value(3);
        const TState next = decoded(intent.value(5));
        // Without an acknowledgement there is no id, so the kind letter and the contents are kept
        // until an intent or the file shows the row.
        if (action == QLatin1String("insert")) {
            FMayBeInserted.append(k.left(1) + *next);
            return;
        }
        // The expected state stays and the intended one is permitted beside it. An interrupted
        // deletion extends this to all that hangs on the row.
        FMayBe[k].append(next);
        if (!next)
            for (const QString& child : descendants(k))
                FMayBe[child].append(std::nullopt);
    }

    // Three cases: a state the row must have, an empty optional for a row that must be missing,
    // and no entry for a key the logs have not settled.
    QHash<QString, TState> FExpected;
    // Further states a row may have because a kill left an action's outcome open; set clears them.
    QHash<QString, QList<TState>> FMayBe;
    QStringList FMayBeInserted; // kind letter and state
    QHash<QString, QString> FParent;
    QHash<QString, QSet<QString>> FChildren;
};

int verify(const QString& file, const QStringList& logs)
{
    TModel model;
    // A log that cannot be opened adds nothing to the model, and rows its worker wrote then appear
    // as never written.
    for (const QString& path : logs) {
        QFile log(path);
        if (log.open(QIODevice::ReadOnly | QIODevice::Text))
            model.Replay(QString::fromUtf8(log.readAll()));
    }
    QSqlDatabase db = OpenSoakPractice(file);
    // The file's own soundness is judged before its contents are compared with the logs.
    if (const QString fault = SoakFileFault(db); !fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(fault));
        return 1;
    }
    model.Compare(db);
    if (!model.Fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(model.Fault));
        return 1;
    }
    std::printf("%d acknowledged, %d refused (%d of them busy), %d failed writes; %lld rows\n",
                model.Acknowledged, model.Refused, model.Busy, model.Failed,
                static_cast<long long>(model.Rows));
    // Failed writes end in 1 even when every row is as expected, because a text the program should
    // not show is a fault in itself.
    if (model.Failed > 0) {
        std::fprintf(stderr, "writes failed:\n%s\n", qPrintable(model.Failures.join(QLatin1Char('\n'))));
        return 1;
    }
    return 0;
}

// --- the probe of mixed writers

int probe(const QString& file, int seconds, const QString& role)
{
    QSqlDatabase db = OpenSoakPractice(file);
    QRandomGenerator random(QRandomGenerator::system()->generate());
    int writes = 0, acknowledged = 0, refused = 0, busy = 0, failed = 0;
    QStringList failures;
    // Sorts outcomes as the worker's attempt does but keeps no log, so the probe counts results
    // and cannot say which rows the file must hold.
    const auto count = [&](const std::function<QString()>& write) {
        ++writes;
        QString refusal;
        bool changed = false;
        try {
            refusal = write();
        } catch (const ERecordChangedError& e) {
            refusal = e.Message();
            changed = true;
        } catch (const EYenoError& e) {
            refusal = e.Message();
        } catch (const std::exception& e) {
            refusal = QString::fromUtf8(e.what());
        }
        if (refusal.isEmpty()) {
            ++acknowledged;
        } else if (IsRefusal(refusal, changed)) {
            ++refused;
            if (isBusy(refusal))
                ++busy;
        } else {
            ++failed;
            if (failures.size() < 5)
                failures.append(refusal);
        }
    };
    TDataSet patients;
    Yeno::Patients::SetAllPatientsOf(patients);
    patients.SetDatabase(db);
    patients.Open();
    QElapsedTimer clock;
    clock.start();
    // The time is looked at between rounds, so a write under way at the end is finished. Any role
    // other than "deleter" works as the saver.
    while (clock.elapsed() < seconds * 1000) {
        if (role == QLatin1String("deleter")) {
            const QList<int> all = ids(db, QStringLiteral("SELECT PatientenID FROM Patienten"));
            // Below 20 patients a round only adds one with two appointments, so the saver keeps
            // finding something to write under; deletions begin once 20 are there.
            if (all.size() < 20) {
                const TPatient p = randomPatient(random, QStringLiteral("p"));
                // Stays 0 when the insert throws, and then no appointments are tried for it.
                int id = 0;
                count([&] {
                    patients.Append();
                    patients.FieldByName(QStringLiteral("Nachname"))->SetAsString(p.Nachname);
                    patients.FieldByName(QStringLiteral("Vorname"))->SetAsString(p.Vorname);
                    patients.Post();
                    id = patients.FieldByName(QStringLiteral("PatientenID"))->AsInteger();
                    return QString();
                });
                if (id > 0)
                    for (int i = 0; i < 2; ++i)
                        count([&] {
                            Yeno::Appointments::Insert(db, randomPeriod(random), 0, id, 3);
                            return QString();
                        });
                continue;
            }
            const int id = all[random.bounded(all.size())];
            const Yeno::Patients::TPatientDependents named = Yeno::Patients::PatientDependents(db, id);
            (void)Yeno::Patients::DeletionQuestion(named);
            count([&] {
                const Yeno::Patients::TPatientDeletion deletion =
                    Yeno::Patients::DeletePatient(db, id, named);
                if (deletion.Outcome == Yeno::Patients::TPatientDeletion::Deleted)
                    return QString();
                // As in the worker, an empty text would be counted as acknowledged, so a refusal
                // without a reason gets one.
                return deletion.Message.isEmpty() ? QStringLiteral("deletion refused without a reason")
                                                  : deletion.Message;
            });
            // This deletion went past the data set, with no callback to delete through it, so its
            // rows have to be read again.
            patients.Refresh();
        } else {
            const QList<int> appointments =
                ids(db, QStringLiteral("SELECT EinzelterminID FROM Einzeltermine"));
            // Nothing to save under yet; the saver keeps looking until the deleter has made
            // appointments or the time is up.
            if (appointments.isEmpty())
                continue;
            const int termin = appointments[random.bounded(appointments.size())];
            const TKind& kind = random.bounded(2) == 0 ? consultations() : treatments();
            const TRecord typed = randomRecord(random, kind, QStringLiteral("p"), termin);
            TDataSet ds;
            ds.SetDatabase(db);
            Records::SetRecordsOf(ds, kind.Store);
            ds.SetParam(QStringLiteral("EinzelterminID"), termin);
            // Open belongs to the counted part, so an error in reading the records is sorted like
            // one in saving them. The appointment may have been deleted since it was chosen.
            count([&] {
                ds.Open();
                // Without a record there is nothing to edit, so one is added; otherwise an even
                // draw decides between a new record and the row the data set stands on after
                // opening.
                if (ds.IsEmpty() || random.bounded(2) == 0) {
                    ds.Append();
                    ds.FieldByName(QStringLiteral("EinzelterminID"))->SetAsInteger(termin);
                } else {
                    ds.Edit();
                }
                saveRecord(ds, kind, typed);
                return QString();
            });
        }
    }
    std::printf("%s: %d writes, %d acknowledged, %d refused (%d of them busy), %d failed\n", qPrintable(role),
                writes, acknowledged, refused, busy, failed);
    for (const QString& failure : failures)
        std::printf("  failed: %s\n", qPrintable(failure));
    // Refusals, busy ones included, are normal with two writers on one file; only failed writes
    // give 1.
    return failed > 0 ? 1 : 0;
}

// Whether the file itself refuses a consultation under an appointment that is gone (a key or
// a trigger).
bool refusesOrphans(const QSqlDatabase& db)
{
    // Counting is enough: a single foreign key or a single trigger on the table makes the answer
    // true.
    QSqlQuery keys = sql(db, QStringLiteral("SELECT count(*) FROM pragma_foreign_key_list('Befragungen')"));
    QSqlQuery triggers = sql(
        db,
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='trigger' AND tbl_name='Befragungen'"));
    return (keys.next() && keys.value(0).toInt() > 0) || (triggers.next() && triggers.value(0).toInt() > 0);
}

// The file after the probe. A record saved under an appointment deleted meanwhile is an orphan
// the record modules do not yet prevent; it fails the check once the file refuses orphans (then
// such a save must be refused instead).
int check(const QString& file)
{
    QSqlDatabase db = OpenSoakPractice(file);
    const QString fault = SoakFileFault(db);
    if (fault.isEmpty())
        return 0;
    // Faults whose text starts with "integrity" fail in any case, which ties this test to the
    // wording of SoakFileFault. Others fail only if the file could have refused the orphan; until
    // then they are printed and the result is 0.
    if (fault.startsWith(QLatin1String("integrity")) || refusesOrphans(db)) {
        std::fprintf(stderr, "%s\n", qPrintable(fault));
        return 1;
    }
    std::printf("not yet refused by the file: %s\n", qPrintable(fault));
    return 0;
}

} // namespace

// Exit codes: 0 for success, 1 for a fault or an exception, 2 for arguments that fit no mode.
int main(int argc, char** argv)
{
    // Qt needs the application object before it loads a database driver, so it comes ahead of
    // every mode.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Yeno::InstallSchemaColumnInfo();
    try {
        if (args.size() == 3 && args[1] == QLatin1String("create"))
            return CreateSoakPractice(args[2]);
        // Run does not return, so control does not reach the tests below.
        if (args.size() == 5 && args[1] == QLatin1String("run"))
            TWorker(args[2], args[3], args[4]).Run();
        // Everything after the file name is a log, and at least one is required.
        if (args.size() >= 4 && args[1] == QLatin1String("verify"))
            return verify(args[2], args.mid(3));
        if (args.size() == 5 && args[1] == QLatin1String("probe"))
            return probe(args[2], args[3].toInt(), args[4]);
        if (args.size() == 3 && args[1] == QLatin1String("check"))
            return check(args[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: yeno_twowritersoak create FILE | run FILE LOG TAG | verify FILE LOG... | "
                         "probe FILE SECONDS deleter|saver | check FILE\n");
    return 2;
}
