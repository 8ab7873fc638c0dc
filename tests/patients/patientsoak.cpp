// The worker and the checker of the patient crash soak (scripts/soak-patients).
//
//   yeno_patientsoak create FILE       a fresh practice file
//   yeno_patientsoak run FILE LOG      posts, edits and deletes patients, consultations (with
//                                      description, findings and symptoms) and treatments (with
//                                      description, information and points) until it is killed
//   yeno_patientsoak verify FILE LOG   exit 0 when the file is sound and holds every
//                                      acknowledged post
//
// The worker goes through the program's own data set and deletion rule. Before each action it
// appends an intent line to LOG and fsyncs it, after the action returned an acknowledgement
// line: only the last action of a killed run may have neither or both outcomes.

#include "data/adodatenmodule.h"
#include "data/schema.h"
#include "data/sharedqueries.h"
#include "patients/appointmentrecords.h"
#include "patients/patientrecords.h"
#include "patients/treatmentpoints.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/datetimecodec.h"
#include "platform/transaction.h"
#include "soakworker.h"
#include "tcm/idlist.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUrl>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// The patient columns the soak writes and checks. run builds a TValues at random, logs it and
// posts it; verify rebuilds it once from the log and once from the Patienten table and compares
// the two.
struct TValues {
    QString Nachname, Vorname, Wohnort;
    double Abrechnungsfaktor = 0;
    double Geburtsdatum = 0;

    // Compares the two doubles exactly, without a tolerance, so both the log and the database have
    // to give back the same bits that were posted.
    bool operator==(const TValues&) const = default;
    QStringList Encoded() const
    {
        // Percent-encoding leaves plain ASCII without tabs or line feeds, the two characters
        // verify splits the log at. 17 significant digits bring a double back unchanged; with
        // fewer, a factor such as 1.87 could come back as its neighbour and fail the exact
        // comparison.
        return {QString::fromLatin1(QUrl::toPercentEncoding(Nachname)),
                QString::fromLatin1(QUrl::toPercentEncoding(Vorname)),
                QString::fromLatin1(QUrl::toPercentEncoding(Wohnort)),
                QString::number(Abrechnungsfaktor, 'g', 17), QString::number(Geburtsdatum, 'g', 17)};
    }
    // from is the index of the first of the five fields: 3 in an insert line, 4 in an edit line,
    // where the id comes first. parts.value gives an empty string beyond the end, so a line that
    // was cut off decodes to empty texts and zeros instead of reading out of range.
    static TValues Decoded(const QStringList& parts, int from)
    {
        TValues v;
        v.Nachname = QUrl::fromPercentEncoding(parts.value(from).toLatin1());
        v.Vorname = QUrl::fromPercentEncoding(parts.value(from + 1).toLatin1());
        v.Wohnort = QUrl::fromPercentEncoding(parts.value(from + 2).toLatin1());
        v.Abrechnungsfaktor = parts.value(from + 3).toDouble();
        v.Geburtsdatum = parts.value(from + 4).toDouble();
        return v;
    }
};

// A consultation as the consultation window saves it: description, symptom list and the six
// findings (empty: no row). A treatment the same way: its points (recordAction) in place of the
// symptoms, its information texts in place of the findings.
struct TConsultation {
    QString Beschreibung;
    // For a consultation the bytes of IDList::Encode, for a treatment the text that randomPoints
    // builds.
    QByteArray Symptome;
    // Six entries: index i holds the text of heading (RubrikID) i + 1.
    QStringList Befunde;

    bool operator==(const TConsultation&) const = default;
    // Gives eight fields: the description, the symptom bytes in hex, then the six texts. Hex keeps
    // raw bytes from being taken for a tab or a line feed in the log.
    QStringList Encoded() const
    {
        QStringList parts{QString::fromLatin1(QUrl::toPercentEncoding(Beschreibung)),
                          QString::fromLatin1(Symptome.toHex())};
        for (const QString& befund : Befunde)
            parts.append(QString::fromLatin1(QUrl::toPercentEncoding(befund)));
        return parts;
    }
    static TConsultation Decoded(const QStringList& parts, int from)
    {
        TConsultation c;
        c.Beschreibung = QUrl::fromPercentEncoding(parts.value(from).toLatin1());
        c.Symptome = QByteArray::fromHex(parts.value(from + 1).toLatin1());
        // Takes six texts whatever the line holds, missing ones as empty. readRecords also fills
        // its list to six, and lists of different lengths would never compare equal. A null and an
        // empty QString do compare equal.
        for (int i = 0; i < 6; ++i)
            c.Befunde.append(QUrl::fromPercentEncoding(parts.value(from + 2 + i).toLatin1()));
        return c;
    }
};

TValues randomValues(QRandomGenerator& random)
{
    // Names beyond Latin-1 and at the column's limit of 30 characters among them.
    static const QStringList surnames = {
        QStringLiteral("Müller"), QStringLiteral("Çelik"),   QStringLiteral("Nguyễn"),
        QStringLiteral("Øre"),    QStringLiteral("Schmidt"), QStringLiteral("Łukasiewicz-Ströbele-Haßl"),
        QString(30, QChar(u'ß'))};
    static const QStringList places = {QStringLiteral("Zürich"), QStringLiteral("Wien"),
                                       QStringLiteral("Görlitz"), QStringLiteral("Bozen 'Süd'")};
    TValues v;
    // 24 characters of the surname and up to five digits (0 to 99999) make at most 29, which stays
    // within the column's 30. The digits also make it unlikely that two patients get equal values,
    // which helps verify when it matches rows by value.
    v.Nachname = surnames[random.bounded(surnames.size())].left(24) + QString::number(random.bounded(100000));
    v.Nachname = v.Nachname.left(30);
    v.Vorname = QStringLiteral("V%1").arg(random.bounded(1000));
    v.Wohnort = places[random.bounded(places.size())] + QString::number(random.bounded(1000));
    // 0.50 to 4.49 in steps of a hundredth; a draw of 137 gives 1.87. Most of these have no exact
    // binary form, which is what puts the 17 digits of the log to the test.
    v.Abrechnungsfaktor = 0.5 + random.bounded(400) / 100.0;
    // Birthdays from 1 January 1920 to 18 February 2002 (29999 days later), as the floating-point
    // date the column takes.
    v.Geburtsdatum = Yeno::DateTimeCodec::FromDate(QDate(1920, 1, 1).addDays(random.bounded(30000)));
    return v;
}

// Fills the current record of ds. The caller has to call Append or Edit before and Post after it.
void setValues(TDataSet& ds, const TValues& v)
{
    ds.FieldByName(QStringLiteral("Nachname"))->SetAsString(v.Nachname);
    ds.FieldByName(QStringLiteral("Vorname"))->SetAsString(v.Vorname);
    ds.FieldByName(QStringLiteral("Wohnort"))->SetAsString(v.Wohnort);
    ds.FieldByName(QStringLiteral("Abrechnungsfaktor"))->SetAsFloat(v.Abrechnungsfaktor);
    ds.FieldByName(QStringLiteral("Geburtsdatum"))->SetAsFloat(v.Geburtsdatum);
}

TConsultation randomConsultation(QRandomGenerator& random)
{
    // Trailing blanks, a line break, blanks alone, a character beyond Latin-1 and no text at all:
    // the cases in which the typed and the stored form may differ or an encoding may go wrong.
    static const QStringList texts = {QStringLiteral("Kopfschmerz"),
                                      QStringLiteral("Zunge: rot, gelber Belag  "),
                                      QStringLiteral("Puls schlüpfrig\nund schnell"),
                                      QStringLiteral("   "),
                                      QStringLiteral("Ödeme; ≥ 3 Wochen"),
                                      QString()};
    TConsultation c;
    c.Beschreibung = QStringLiteral("Befragung %1").arg(random.bounded(1000));
    QList<qint32> ids;
    // Zero to seven ids between 1 and 400, in no order and possibly repeated. With zero the list
    // is encoded empty.
    for (int i = random.bounded(8); i > 0; --i)
        ids.append(1 + random.bounded(400));
    c.Symptome = Yeno::IDList::Encode(ids);
    for (int i = 0; i < 6; ++i) {
        QString text = texts[random.bounded(texts.size())];
        // About one text in twenty becomes a long one of 3000 to 5999 characters, each of them two
        // bytes in UTF-8.
        if (random.bounded(20) == 0)
            text = QString(3000 + random.bounded(3000), QChar(u'ä'));
        c.Befunde.append(text);
    }
    return c;
}

// What the file keeps of a typed consultation.
TConsultation storedForm(TConsultation c)
{
    // Only the six texts go through StoredText, the description and the symptoms are compared as
    // typed. The log has to hold this form, because verify compares it with what it reads from the
    // tables.
    for (QString& befund : c.Befunde)
        befund = Yeno::AppointmentRecords::StoredText(befund);
    return c;
}

// A history for the patient, so that deletions have appointments, consultations and treatments
// to take along.
void addHistory(const QSqlDatabase& db, int patientenId)
{
    // One transaction for the appointment and its two records, so that they are committed
    // together. Nothing here is logged: verify lets such rows pass because they have neither texts
    // nor symptoms or points.
    TTransaction transaction(db, TTransaction::TRequire);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Einzeltermine (PatientenID, Flag) VALUES (?, 3)"));
    q.addBindValue(patientenId);
    q.exec();
    // Fetched before q is prepared again: both inserts below point at this appointment, and each
    // of them has a row id of its own.
    const QVariant termin = q.lastInsertId();
    for (const char* sql :
         {"INSERT INTO Befragungen (EinzelterminID, Beschreibung) VALUES (?, 'Befragung')",
          "INSERT INTO Behandlungen (EinzelterminID, Beschreibung) VALUES (?, 'Behandlung')"}) {
        q.prepare(QString::fromLatin1(sql));
        q.addBindValue(termin);
        q.exec();
    }
    (void)transaction.Commit();
}

// What tells consultations and treatments apart in the soak: their tables, the rows saved with
// them (a consultation's symptom list in its row, a treatment's points in their own table) and
// the letter of their log lines.
struct TRecordKind {
    QChar Letter; // 'c' consultation, 't' treatment
    QString Table, Key;
    // Names the table and the text column of the six texts. Held as a reference, so the store has
    // to outlive the kind.
    const Yeno::AppointmentRecords::THeadingStore& Store;
};

// Built at the first call and the same object ever after, so verify may keep its address. The
// letter is put before the action in the log: "cinsert", "cedit", "cdelete".
const TRecordKind& consultations()
{
    static const TRecordKind kind{QLatin1Char('c'), QStringLiteral("Befragungen"),
                                  QStringLiteral("BefragungsID"),
                                  Yeno::AppointmentRecords::Befragungsbefunde()};
    return kind;
}

// The counterpart for treatments, with "tinsert", "tedit" and "tdelete" in the log.
const TRecordKind& treatments()
{
    static const TRecordKind kind{QLatin1Char('t'), QStringLiteral("Behandlungen"),
                                  QStringLiteral("BehandlungsID"),
                                  Yeno::AppointmentRecords::BehandlungsInformationen()};
    return kind;
}

// A treatment's points as the soak keeps them in TConsultation::Symptome: "id:status" pairs in
// file order, status empty for a neutral point.
QByteArray randomPoints(QRandomGenerator& random)
{
    // Builds for example "12:;340:2": point 12 without a status, then point 340 with status 2.
    // readRecords joins the table's rows to the same text, so any change to this format has to be
    // made there and in writePoints too.
    QStringList points;
    // Zero to eleven points with ids from 1 to 448; the same id may come up more than once.
    for (int i = random.bounded(12); i > 0; --i) {
        const int status = random.bounded(4);
        points.append(QStringLiteral("%1:%2")
                          .arg(1 + random.bounded(448))
                          .arg(status == 0 ? QString() : QString::number(status)));
    }
    return points.join(QLatin1Char(';')).toUtf8();
}

// Turns the text of randomPoints back into rows and puts them in place of the treatment's present
// ones. "12:;340:2" becomes {12, NoStatus()} and {340, 2}.
void writePoints(const QSqlDatabase& db, int behandlungsId, const QByteArray& points)
{
    QList<Yeno::TreatmentPoints::TTreatmentPoint> rows;
    // Without SkipEmptyParts a treatment without points would yield one empty part, and from it a
    // row for point 0.
    for (const QString& point : QString::fromUtf8(points).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = point.split(QLatin1Char(':'));
        rows.append({parts.value(0).toInt(), parts.value(1).isEmpty() ? Yeno::TreatmentPoints::NoStatus()
                                                                      : QVariant(parts.value(1).toInt())});
    }
    // Replace takes both the rows stored now and the new ones, so the stored ones are read right
    // before the call.
    Yeno::TreatmentPoints::Replace(db, behandlungsId, Yeno::TreatmentPoints::Read(db, behandlungsId), rows);
}

// Inserts, edits or deletes a consultation or a treatment through the unit its window saves with.
int recordAction(const QSqlDatabase& db, const TRecordKind& kind, QRandomGenerator& random, TSoakLog& log,
                 const QString& token)
{
    // Picks any appointment and works on its records of this kind. Without an appointment it
    // returns before the first log line, so nothing is left open and run simply goes on.
    QSqlQuery pick(db);
    pick.exec(
        QStringLiteral("SELECT EinzelterminID, PatientenID FROM Einzeltermine ORDER BY random() LIMIT 1"));
    if (!pick.next())
        return 0;
    const int termin = pick.value(0).toInt();
    // Logged with every action, so that verify can tell a record that went with its patient from
    // one that was lost.
    const QString patient = pick.value(1).toString();
    const bool treatment = kind.Letter == QLatin1Char('t');
    TDataSet ds;
    ds.SetDatabase(db);
    // The data set holds this appointment's records alone; the statement and its parameter have to
    // be set before Open.
    Yeno::AppointmentRecords::SetRecordsOf(ds, kind.Store);
    ds.SetParam(QStringLiteral("EinzelterminID"), termin);
    ds.Open();
    // Shared by insert and edit: ds has to be in Append or Edit already. It fills the fields, then
    // hands record, texts and points to SaveUnit together and returns what that returns, which the
    // insert branch logs as the new id.
    const auto save = [&](const TConsultation& c) {
        ds.FieldByName(QStringLiteral("Beschreibung"))->SetAsString(c.Beschreibung);
        // An empty symptom list is saved as null; readRecords gets an empty byte array from it,
        // which equals the logged one. Treatments have their points in a table of their own.
        if (!treatment)
            ds.FieldByName(QStringLiteral("SymptomIDList"))
                ->SetValue(c.Symptome.isEmpty() ? QVariant() : QVariant(c.Symptome));
        QList<Yeno::AppointmentRecords::THeadingChange> changes;
        const auto read =
            Yeno::AppointmentRecords::ReadHeadingTexts(db, kind.Store, ds.FieldByName(kind.Key)->AsInteger());
        // Each change carries the heading number, the new text and the text stored so far.
        // Headings count from 1, the list from 0.
        for (int i = 0; i < 6; ++i)
            changes.append({i + 1, c.Befunde[i], read.value(i + 1)});
        // A treatment's points are written with it, as the treatment window does.
        std::function<void(int)> points;
        // Passed as a function of the id, because a new treatment has none before its row is
        // written. It refers to c, which outlives the SaveUnit call. For consultations the
        // function stays empty.
        if (treatment)
            points = [&db, &c](int id) { writePoints(db, id, c.Symptome); };
        return Yeno::AppointmentRecords::SaveUnit(ds, kind.Key, kind.Store, changes, points);
    };
    // For a treatment the six random texts are kept as information texts; description and symptoms
    // are replaced by a treatment's own.
    const auto random_ = [&] {
        TConsultation c = randomConsultation(random);
        if (treatment) {
            c.Beschreibung = QStringLiteral("Behandlung %1").arg(random.bounded(1000));
            c.Symptome = randomPoints(random);
        }
        return c;
    };
    // 0 to 3 inserts, 4 to 7 edits, 8 and 9 delete. An appointment without records of this kind
    // gets an insert whatever was drawn.
    const int r = random.bounded(10);
    if (ds.IsEmpty() || r < 4) {
        const TConsultation c = random_();
        // Written before ds is touched: if the kill comes after the save but before the
        // acknowledgement, verify still knows what the new row may look like. There is no id yet,
        // so the patient is field 3 and the values start at field 4.
        log.Write(QStringList{QStringLiteral("I"), token, kind.Letter + QStringLiteral("insert"), patient} +
                  storedForm(c).Encoded());
        ds.Append();
        ds.FieldByName(QStringLiteral("EinzelterminID"))->SetAsInteger(termin);
        const int id = save(c);
        // Only after save has returned, as from here on verify demands the row. The id comes with
        // the acknowledgement, since the intent could not name it.
        log.Write({QStringLiteral("A"), token, QString::number(id)});
        return 0;
    }
    // Record numbers start at 1, hence the 1 + on a draw from 0 to RecordCount() - 1.
    ds.SetRecNo(1 + random.bounded(ds.RecordCount()));
    const int id = ds.FieldByName(kind.Key)->AsInteger();
    if (r < 8) {
        const TConsultation c = random_();
        // With an id the fields move by one: id in 3, patient in 4, values from 5.
        log.Write(QStringList{QStringLiteral("I"), token, kind.Letter + QStringLiteral("edit"),
                              QString::number(id), patient} +
                  storedForm(c).Encoded());
        ds.Edit();
        save(c);
    } else {
        log.Write({QStringLiteral("I"), token, kind.Letter + QStringLiteral("delete"), QString::number(id),
                   patient});
        // The function deletes the current record of ds, so ds must not be moved between SetRecNo
        // and this call, or the row deleted would not be the one logged.
        Yeno::AppointmentRecords::DeleteUnit(db, kind.Store, id, {}, [&ds] { ds.Delete(); }, {});
    }
    // Edits and deletions are acknowledged without an id; verify takes it from the open intent.
    log.Write({QStringLiteral("A"), token});
    return 0;
}

int run(const QString& file, const QString& logPath)
{
    QSqlDatabase db = OpenSoakPractice(file);
    TSoakLog log(logPath);
    // The log of a killed run may stop in the middle of a line. That line has to be ended before
    // the first Write, or the next intent would run on in it and verify would not recognise it.
    log.EndTornLine();
    // Seeded from the system, so each run takes a different course and cannot be repeated; the log
    // is the only record of what it did.
    QRandomGenerator random(QRandomGenerator::system()->generate());
    TDataSet ds;
    ds.SetDatabase(db);
    ds.SetSQL(
        QStringLiteral("SELECT Patienten.* FROM Patienten ORDER BY Patienten.Nachname, Patienten.Vorname, "
                       "Patienten.Postleitzahl"));
    ds.Open();
    // Left only by a failed action or an exception; the normal end is the kill.
    for (;;) {
        // Ties an acknowledgement to its intent; verify ignores one whose token is not that of the
        // open intent.
        const QString token = QString::number(random.generate64());
        const int count = ds.RecordCount();
        // With five patients or more, half of the rounds go to recordAction. In the others 0 to 3
        // insert, 4 to 7 edit, 8 and 9 delete. Below five patients it is always an insert, and
        // from 300 on 0 to 3 edit as well, which keeps the file from growing without end.
        const int r = random.bounded(10);
        if (count >= 5 && random.bounded(2) == 0) {
            if (recordAction(db, random.bounded(2) == 0 ? consultations() : treatments(), random, log,
                             token) != 0)
                return 1;
            continue;
        }
        if (count < 5 || (r < 4 && count < 300)) {
            const TValues v = randomValues(random);
            log.Write(QStringList{QStringLiteral("I"), token, QStringLiteral("insert")} + v.Encoded());
            ds.Append();
            setValues(ds, v);
            ds.Post();
            // Read after Post, when the row has been written: verify looks the patient up under
            // this id.
            const int id = ds.FieldByName(QStringLiteral("PatientenID"))->AsInteger();
            log.Write({QStringLiteral("A"), token, QString::number(id)});
            // About every third new patient gets an appointment, which is what recordAction picks
            // from. It comes after the acknowledgement and has no log line of its own.
            if (random.bounded(3) == 0)
                addHistory(db, id);
        } else if (r < 8) {
            ds.SetRecNo(1 + random.bounded(count));
            const int id = ds.FieldByName(QStringLiteral("PatientenID"))->AsInteger();
            const TValues v = randomValues(random);
            log.Write(QStringList{QStringLiteral("I"), token, QStringLiteral("edit"), QString::number(id)} +
                      v.Encoded());
            ds.Edit();
            setValues(ds, v);
            ds.Post();
            log.Write({QStringLiteral("A"), token});
        } else {
            ds.SetRecNo(1 + random.bounded(count));
            const int id = ds.FieldByName(QStringLiteral("PatientenID"))->AsInteger();
            log.Write({QStringLiteral("I"), token, QStringLiteral("delete"), QString::number(id)});
            // Gets what hangs on the patient and a function that deletes the current row of ds.
            // The records that go along are not logged one by one; verify concludes their deletion
            // from the missing patient.
            const Yeno::Patients::TPatientDeletion deletion = Yeno::Patients::DeletePatient(
                db, id, Yeno::Patients::PatientDependents(db, id), [&ds] { ds.Delete(); });
            // The intent stays without an acknowledgement here, so verify accepts the patient both
            // as kept and as deleted.
            if (deletion.Outcome != Yeno::Patients::TPatientDeletion::Deleted) {
                std::fprintf(stderr, "deleting %d failed: %s\n", id, qPrintable(deletion.Message));
                return 1;
            }
            log.Write({QStringLiteral("A"), token});
        }
        // Now and then the list is read anew from the file. Rounds that went to recordAction skip
        // this through the continue above.
        if (random.bounded(50) == 0)
            ds.Refresh();
    }
}

// Replays the log into the states the file must or may hold, then checks the file itself:
// soundness, rows without a parent, patients, and last the records, which need the patients found.
// Ends with 1 at the first difference.
int verify(const QString& file, const QString& logPath)
{
    QFile logFile(logPath);
    if (!logFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "no log\n");
        return 1;
    }
    struct TIntent {
        QString Token, Kind;
        int Id = 0;
        TValues Values;
    };
    QHash<int, std::optional<TValues>> expected; // nullopt: deleted
    // What an action cut short by a kill may have done: its intent came, its acknowledgement
    // did not. Per patient the states such actions after its last acknowledged one may have
    // left, and the values of inserts that may have reached the file.
    QHash<int, QList<std::optional<TValues>>> mayBe;
    QList<TValues> mayBeInserted;
    // One is enough: the worker finishes an action before it logs the next intent, so at most one
    // is open at a time.
    std::optional<TIntent> pending;
    // Consultations and treatments: the same bookkeeping, each kind on its own, and the patient
    // each belongs to (a deleted patient takes its records along).
    struct TConsultationIntent {
        QString Token, Kind;
        int Id = 0;
        int Patient = 0;
        TConsultation Values;
    };
    struct TRecordBook {
        QHash<int, std::optional<TConsultation>> Expected;
        QHash<int, QList<std::optional<TConsultation>>> MayBe;
        QList<TConsultation> MayBeInserted;
        QHash<int, int> PatientOf;
    };
    // Keyed by the letter of the kind. The keys also serve to recognise a record's log line below.
    QHash<QChar, TRecordBook> books{{QLatin1Char('c'), {}}, {QLatin1Char('t'), {}}};
    std::optional<TConsultationIntent> pendingC;
    // Files the open intent as something that may have happened. The expected state is left as it
    // is, because the action may just as well have had no effect.
    const auto cutShortC = [&] {
        if (!pendingC)
            return;
        // The first letter selects the book, the rest is the action: "cedit" gives 'c' and "edit".
        TRecordBook& book = books[pendingC->Kind.at(0)];
        const QString kind = pendingC->Kind.mid(1);
        if (kind == QLatin1String("insert"))
            book.MayBeInserted.append(pendingC->Values);
        else if (kind == QLatin1String("edit"))
            book.MayBe[pendingC->Id].append(pendingC->Values);
        else
            book.MayBe[pendingC->Id].append(std::nullopt);
        pendingC.reset();
    };
    // Closes whichever intent is open, record or patient. Called when a new intent follows one
    // without an acknowledgement, and at the end of the log.
    const auto cutShort = [&] {
        cutShortC();
        if (!pending)
            return;
        if (pending->Kind == QLatin1String("insert"))
            mayBeInserted.append(pending->Values);
        else if (pending->Kind == QLatin1String("edit"))
            mayBe[pending->Id].append(pending->Values);
        else
            mayBe[pending->Id].append(std::nullopt);
        pending.reset();
    };
    int acknowledged = 0;
    for (const QString& line : QString::fromUtf8(logFile.readAll()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        const QString action = parts.value(2);
        // The patient actions begin with i, e or d and so never with a letter of the books. An
        // acknowledgement has an id or nothing in this field.
        const bool record = action.size() > 1 && books.contains(action.at(0));
        if (parts.value(0) == QLatin1String("I") && record) {
            cutShort();
            TConsultationIntent intent{parts.value(1), action, 0, 0, {}};
            if (action.mid(1) == QLatin1String("insert")) {
                intent.Patient = parts.value(3).toInt();
                intent.Values = TConsultation::Decoded(parts, 4);
            } else {
                intent.Id = parts.value(3).toInt();
                intent.Patient = parts.value(4).toInt();
                if (action.mid(1) == QLatin1String("edit"))
                    intent.Values = TConsultation::Decoded(parts, 5);
            }
            pendingC = intent;
        } else if (parts.value(0) == QLatin1String("A") && pendingC && parts.value(1) == pendingC->Token) {
            TRecordBook& book = books[pendingC->Kind.at(0)];
            const QString kind = pendingC->Kind.mid(1);
            int id = pendingC->Id;
            if (kind == QLatin1String("insert")) {
                id = parts.value(2).toInt();
                book.Expected[id] = pendingC->Values;
            } else if (kind == QLatin1String("edit")) {
                book.Expected[id] = pendingC->Values;
            } else {
                book.Expected[id] = std::nullopt;
            }
            book.PatientOf[id] = pendingC->Patient;
            // The acknowledged state came after every cut-short action on this record, so their
            // outcomes no longer count. After a cut-short edit to X and an acknowledged edit to Y,
            // only Y will do.
            book.MayBe.remove(id);
            pendingC.reset();
            ++acknowledged;
        } else if (parts.value(0) == QLatin1String("I")) {
            cutShort();
            TIntent intent{parts.value(1), parts.value(2), 0, {}};
            if (intent.Kind == QLatin1String("insert")) {
                intent.Values = TValues::Decoded(parts, 3);
            } else {
                intent.Id = parts.value(3).toInt();
                if (intent.Kind == QLatin1String("edit"))
                    intent.Values = TValues::Decoded(parts, 4);
            }
            pending = intent;
        } else if (parts.value(0) == QLatin1String("A") && pending && parts.value(1) == pending->Token) {
            int id = pending->Id;
            if (pending->Kind == QLatin1String("insert")) {
                id = parts.value(2).toInt();
                expected[id] = pending->Values;
            } else if (pending->Kind == QLatin1String("edit")) {
                expected[id] = pending->Values;
            } else {
                expected[id] = std::nullopt;
            }
            mayBe.remove(id);
            pending.reset();
            ++acknowledged;
        }
    }
    // The last run was killed too: its last intent may still be open.
    cutShort();

    QSqlDatabase db = OpenSoakPractice(file);
    QSqlQuery q(db);
    // SQLite answers with the single row "ok" when it finds nothing wrong, otherwise with
    // descriptions of the damage.
    q.exec(QStringLiteral("PRAGMA integrity_check"));
    if (!q.next() || q.value(0).toString() != QLatin1String("ok")) {
        std::fprintf(stderr, "integrity check failed: %s\n", qPrintable(q.value(0).toString()));
        return 1;
    }
    // Each statement counts children whose parent row is gone and has to give 0. A statement that
    // cannot be run fails the check as well.
    for (const char* sql :
         {"SELECT COUNT(*) FROM Einzeltermine WHERE PatientenID NOT IN (SELECT PatientenID FROM Patienten)",
          "SELECT COUNT(*) FROM Befragungen WHERE EinzelterminID NOT IN (SELECT EinzelterminID FROM "
          "Einzeltermine)",
          "SELECT COUNT(*) FROM Behandlungen WHERE EinzelterminID NOT IN (SELECT EinzelterminID FROM "
          "Einzeltermine)",
          "SELECT COUNT(*) FROM Befragungsbefunde WHERE BefragungsID NOT IN (SELECT BefragungsID FROM "
          "Befragungen)",
          "SELECT COUNT(*) FROM BehandlungsInformationen WHERE BehandlungsID NOT IN (SELECT BehandlungsID "
          "FROM "
          "Behandlungen)",
          "SELECT COUNT(*) FROM Behandlungspunkte WHERE BehandlungsID NOT IN (SELECT BehandlungsID FROM "
          "Behandlungen)"}) {
        if (!q.exec(QString::fromLatin1(sql)) || !q.next() || q.value(0).toInt() != 0) {
            std::fprintf(stderr, "rows point at nothing: %s\n", sql);
            return 1;
        }
    }
    QHash<int, TValues> stored;
    q.exec(
        QStringLiteral("SELECT PatientenID, Nachname, Vorname, Wohnort, Abrechnungsfaktor, Geburtsdatum FROM "
                       "Patienten"));
    while (q.next())
        stored.insert(q.value(0).toInt(),
                      TValues{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                              q.value(4).toDouble(), q.value(5).toDouble()});

    const auto describe = [](const std::optional<TValues>& v) {
        return v ? v->Encoded().join(QLatin1Char(' ')) : QStringLiteral("deleted");
    };
    // From the log to the file: each patient has to be in the last acknowledged state or in one
    // left by a later cut-short action. After an acknowledged edit to A and a cut-short deletion,
    // both A and a missing row pass.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const int id = it.key();
        const std::optional<TValues> found =
            stored.contains(id) ? std::optional<TValues>(stored[id]) : std::nullopt;
        if (found != it.value() && !mayBe.value(id).contains(found)) {
            std::fprintf(stderr, "patient %d: acknowledged %s, found %s\n", id,
                         qPrintable(describe(it.value())), qPrintable(describe(found)));
            return 1;
        }
    }
    // From the file to the log: a row without an acknowledged insert needs an explanation.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (expected.contains(it.key()))
            continue;
        // Only an insert a kill cut short may have reached the file without its acknowledgement.
        // An edit cut short may have changed such a row since.
        const qsizetype at = mayBeInserted.indexOf(it.value());
        if (at < 0 && mayBe.value(it.key()).contains(std::optional<TValues>(it.value())))
            continue;
        if (at < 0) {
            std::fprintf(stderr, "patient %d is in the file but was never posted\n", it.key());
            return 1;
        }
        // One cut-short insert explains one row; a second row with the same values would be
        // reported.
        mayBeInserted.removeAt(at);
    }

    // Consultations and treatments: every acknowledged one as saved, unless its patient went since.
    const auto readRecords = [&q](const TRecordKind& kind) {
        QHash<int, TConsultation> records;
        const bool treatment = kind.Letter == QLatin1Char('t');
        q.exec(QStringLiteral("SELECT %1, Beschreibung%2 FROM %3")
                   .arg(kind.Key, treatment ? QString() : QStringLiteral(", SymptomIDList"), kind.Table));
        while (q.next())
            records.insert(q.value(0).toInt(),
                           TConsultation{q.value(1).toString(),
                                         treatment ? QByteArray() : q.value(2).toByteArray(),
                                         QStringList(6, QString())});
        // Headings without a row keep the empty text set above, matching the rule that an empty
        // text has no row. Numbers outside 1 to 6 are passed over, as they would fall outside the
        // list.
        q.exec(QStringLiteral("SELECT %1, RubrikID, %2 FROM %3")
                   .arg(kind.Key, kind.Store.TextColumn, kind.Store.Table));
        while (q.next()) {
            auto it = records.find(q.value(0).toInt());
            const int rubrik = q.value(1).toInt();
            if (it != records.end() && rubrik >= 1 && rubrik <= 6)
                it->Befunde[rubrik - 1] = q.value(2).toString();
        }
        if (treatment) {
            QHash<int, QStringList> points;
            // The order by rowid matters: the points are compared as one text, so the same points
            // in another order would count as a difference. A null status becomes the empty part
            // after the colon.
            q.exec(QStringLiteral(
                "SELECT BehandlungsID, PunktID, Status FROM Behandlungspunkte ORDER BY rowid"));
            while (q.next())
                points[q.value(0).toInt()].append(
                    QStringLiteral("%1:%2")
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).isNull() ? QString() : q.value(2).toString()));
            for (auto it = points.cbegin(); it != points.cend(); ++it)
                if (auto record = records.find(it.key()); record != records.end())
                    record->Symptome = it.value().join(QLatin1Char(';')).toUtf8();
        }
        return records;
    };
    const auto describeC = [](const std::optional<TConsultation>& c) {
        // Cut to 200 characters, because a single long text takes up to 36000 when
        // percent-encoded.
        return c ? c->Encoded().join(QLatin1Char(' ')).left(200) : QStringLiteral("deleted");
    };
    // Counts the rows in the file that have an acknowledged insert, edit or deletion in the log;
    // rows from addHistory that were never touched again are left out.
    QHash<QChar, int> acknowledgedRecords;
    for (const TRecordKind* kind : {&consultations(), &treatments()}) {
        const QHash<int, TConsultation> records = readRecords(*kind);
        TRecordBook& book = books[kind->Letter];
        const char* what = kind->Letter == QLatin1Char('c') ? "consultation" : "treatment";
        for (auto it = book.Expected.cbegin(); it != book.Expected.cend(); ++it) {
            const int id = it.key();
            const std::optional<TConsultation> found =
                records.contains(id) ? std::optional<TConsultation>(records[id]) : std::nullopt;
            if (found == it.value() || book.MayBe.value(id).contains(found))
                continue;
            // Deleting a patient does not change the books, so its records are still expected
            // there. The patient's own absence has been checked by now, which is why patients come
            // first.
            if (!found && !stored.contains(book.PatientOf.value(id)))
                continue; // went with its patient
            std::fprintf(stderr, "%s %d: acknowledged %s, found %s\n", what, id,
                         qPrintable(describeC(it.value())), qPrintable(describeC(found)));
            return 1;
        }
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            if (book.Expected.contains(it.key())) {
                ++acknowledgedRecords[kind->Letter];
                continue;
            }
            // Made with a patient's history, or an insert a kill cut short.
            if (it->Befunde == QStringList(6, QString()) && it->Symptome.isEmpty())
                continue;
            // The same reasoning as for patients: by value among the cut-short inserts, by id
            // among the cut-short edits.
            const qsizetype at = book.MayBeInserted.indexOf(it.value());
            if (at < 0 && book.MayBe.value(it.key()).contains(std::optional<TConsultation>(it.value())))
                continue;
            if (at < 0) {
                std::fprintf(stderr, "%s %d is in the file but was never saved\n", what, it.key());
                return 1;
            }
            book.MayBeInserted.removeAt(at);
        }
    }
    std::printf("%d acknowledged actions, %d patients, %d consultations, %d treatments\n", acknowledged,
                static_cast<int>(stored.size()), acknowledgedRecords.value(QLatin1Char('c')),
                acknowledgedRecords.value(QLatin1Char('t')));
    return 0;
}

} // namespace

// Exit codes: 0 for success, 1 for a failed check, action or exception, 2 for a wrong call.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Done before any of the three commands opens a practice file or a data set.
    Yeno::InstallSchemaColumnInfo();
    try {
        if (args.size() == 3 && args[1] == QLatin1String("create"))
            return CreateSoakPractice(args[2]);
        if (args.size() == 4 && args[1] == QLatin1String("run"))
            return run(args[2], args[3]);
        if (args.size() == 4 && args[1] == QLatin1String("verify"))
            return verify(args[2], args[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: yeno_patientsoak create FILE | run FILE LOG | verify FILE LOG\n");
    return 2;
}
