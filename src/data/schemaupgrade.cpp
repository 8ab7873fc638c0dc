#include "data/schemaupgrade.h"

#include "data/databaseerror.h"
#include "platform/clock.h"
#include "platform/transaction.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

namespace Yeno::SchemaUpgrade {

namespace {

void Exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw EDatabaseError(query.lastError().text());
}

// Revision 2: the stamp of the reference content the file holds.
void AddContentStamp(QSqlDatabase& db, QStringList&)
{
    Schema::CreateTable(db, Schema::TDatabaseKind::Practice, QStringLiteral("Inhaltsstand"));
}

// The bytes of a consultation's symptom list held as text. A list written through a text
// field arrives as its UTF-16 bytes read as UTF-8: NULs between the digits, each character
// one of the original bytes. A list without NULs is a plain decimal list ("12\r7\r") and
// becomes its UTF-16 code units.
QByteArray IDListBytes(const QString& text)
{
    if (text.contains(QChar(u'\0')))
        return text.toUtf8();
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// Revision 3: Befragungen.SymptomIDList holds the catalog ID list, UTF-16 bytes. As a text
// column it was read back as UTF-8 and cut at the first NUL, so "12, 7" came back as 1. The
// column becomes a blob in its place (the last one) and lists stored as text get their bytes.
void SymptomListAsBlob(QSqlDatabase& db, QStringList&)
{
    Exec(db, QStringLiteral("ALTER TABLE Befragungen RENAME COLUMN SymptomIDList TO SymptomIDListAlt"));
    Exec(db, QStringLiteral("ALTER TABLE Befragungen ADD COLUMN SymptomIDList BLOB"));
    QList<QPair<QVariant, QByteArray>> lists;
    {
        QSqlQuery rows(db);
        rows.setForwardOnly(true);
        if (!rows.exec(QStringLiteral("SELECT BefragungsID, SymptomIDListAlt, typeof(SymptomIDListAlt) "
                                      "FROM Befragungen WHERE SymptomIDListAlt IS NOT NULL")))
            throw EDatabaseError(rows.lastError().text());
        while (rows.next()) {
            const bool blob = rows.value(2).toString() == QLatin1String("blob");
            lists.append(
                {rows.value(0), blob ? rows.value(1).toByteArray() : IDListBytes(rows.value(1).toString())});
        }
    }
    QSqlQuery update(db);
    update.prepare(
        QStringLiteral("UPDATE Befragungen SET SymptomIDList = :Liste WHERE BefragungsID = :BefragungsID"));
    for (const auto& [id, bytes] : lists) {
        update.bindValue(QStringLiteral(":Liste"), bytes);
        update.bindValue(QStringLiteral(":BefragungsID"), id);
        if (!update.exec())
            throw EDatabaseError(update.lastError().text());
    }
    Exec(db, QStringLiteral("ALTER TABLE Befragungen DROP COLUMN SymptomIDListAlt"));
}

// Revision 4: an appointment with consultations or treatments can no longer be deleted before
// them.
void AppointmentGuard(QSqlDatabase& db, QStringList&)
{
    Exec(db,
         QStringLiteral(
             "CREATE TRIGGER IF NOT EXISTS Einzeltermine_referenziert BEFORE DELETE ON Einzeltermine "
             "WHEN EXISTS (SELECT 1 FROM Befragungen WHERE Befragungen.EinzelterminID = OLD.EinzelterminID) "
             "OR EXISTS (SELECT 1 FROM Behandlungen WHERE Behandlungen.EinzelterminID = OLD.EinzelterminID) "
             "BEGIN SELECT RAISE(ABORT, 'Der Termin kann nicht gelöscht werden: Befragungen oder "
             "Behandlungen gehören zu ihm.'); END"));
}

// Revision 5: the file refuses a patient record that points at nothing. Rows an older program
// left so are counted first and reported; they stay as they are, since the guards check only
// what is written from now on, and no program decides for the practitioner what they were.
void RecordGuards(QSqlDatabase& db, QStringList& notices)
{
    const QList<Schema::TOrphans> orphans = Schema::FindOrphans(db);
    if (!orphans.isEmpty()) {
        QStringList lines;
        for (const Schema::TOrphans& entry : orphans)
            lines.append(QStringLiteral("- ") + Schema::DescribeOrphans(entry));
        notices.append(QStringLiteral("Die Praxisdatei enthält Einträge, die auf nicht mehr vorhandene "
                                      "Datensätze verweisen; eine ältere Programmversion hat sie so "
                                      "hinterlassen:\n%1\nSie bleiben unverändert erhalten und lesbar. "
                                      "Neue Einträge dieser Art weist die Praxisdatei von jetzt an zurück.")
                           .arg(lines.join(QLatin1Char('\n'))));
    }
    // The guards of the patient records include what the appointment's own trigger checked.
    Exec(db, QStringLiteral("DROP TRIGGER IF EXISTS Einzeltermine_referenziert"));
    Schema::CreateGuards(db, Schema::TDatabaseKind::Practice);
}

} // namespace

const TLadder& Ladder()
{
    static const TLadder ladder{1, {AddContentStamp, SymptomListAsBlob, AppointmentGuard, RecordGuards}};
    static_assert(Schema::Revision == 5, "a new revision needs its step in the ladder");
    return ladder;
}

int ReadRevision(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw EDatabaseError(query.lastError().text());
    return query.value(0).toInt();
}

QString BackupFileName(const QString& fileName, int revision, const QDate& date)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral("-r%1-%2").arg(revision).arg(date.toString(Qt::ISODate));
    QString candidate = stem + suffix;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + QStringLiteral("-%1").arg(n) + suffix;
    return candidate;
}

TResult Upgrade(QSqlDatabase& db, const QString& fileName, const TLadder& ladder)
{
    TResult result;
    result.From = ReadRevision(db);
    result.To = result.From;
    const int target = ladder.Target();
    if (result.From == target)
        return result;
    if (result.From > target)
        throw EDatabaseError(
            QStringLiteral("Die Datei stammt von einer neueren Programmversion (Datenstand %1, "
                           "dieses Programm kennt höchstens %2). Bitte verwenden Sie die "
                           "neuere Programmversion.")
                .arg(result.From)
                .arg(target));
    if (result.From < ladder.Base)
        throw EDatabaseError(QStringLiteral("Die Datei hat den Datenstand %1, den dieses Programm nicht "
                                            "aktualisieren kann.")
                                 .arg(result.From));

    // The copy is complete and consistent before the first step touches the file.
    result.BackupFile = BackupFileName(fileName, result.From, Clock::Today());
    {
        QSqlQuery vacuum(db);
        vacuum.prepare(QStringLiteral("VACUUM INTO :Datei"));
        vacuum.bindValue(QStringLiteral(":Datei"), result.BackupFile);
        if (!vacuum.exec())
            throw EDatabaseError(QStringLiteral("Vor der Aktualisierung konnte keine Sicherungskopie %1 "
                                                "angelegt werden: %2")
                                     .arg(result.BackupFile, vacuum.lastError().text()));
    }

    try {
        TTransaction transaction(db, TTransaction::TRequire);
        if (!transaction.IsActive())
            throw EDatabaseError(transaction.ErrorText());
        for (int revision = result.From; revision < target; ++revision)
            ladder.Steps.at(revision - ladder.Base)(db, result.Notices);
        Exec(db, QStringLiteral("PRAGMA user_version = %1").arg(target));
        if (!transaction.Commit())
            throw EDatabaseError(transaction.ErrorText());
    } catch (const EDatabaseError& error) {
        throw EDatabaseError(
            QStringLiteral("Die Datei konnte nicht vom Datenstand %1 auf %2 aktualisiert werden "
                           "und bleibt unverändert: %3")
                .arg(result.From)
                .arg(target)
                .arg(error.Message()));
    }
    result.To = target;
    for (const QString& notice : std::as_const(result.Notices))
        qWarning("%s: %s", qUtf8Printable(QFileInfo(fileName).fileName()), qUtf8Printable(notice));
    return result;
}

} // namespace Yeno::SchemaUpgrade
