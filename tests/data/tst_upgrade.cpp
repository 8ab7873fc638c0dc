// Upgrades of a practice file: the ladder of revision steps with its copy, its refusals and its
// single transaction, and the refresh of the shipped reference content that keeps patients and the
// practitioner's own edits.

#include "data/contentrefresh.h"
#include "data/databaseerror.h"
#include "data/schemaupgrade.h"
#include "datafolderfixture.h"
#include "platform/clock.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>

using K = Yeno::Schema::TDatabaseKind;
namespace Upgrade = Yeno::SchemaUpgrade;
namespace Refresh = Yeno::ContentRefresh;

namespace {

// The folder comes from the build as a macro. Tests copy YenoData.mdb out of it and work on the
// copy, so the built file stays as it was for the next test.
const QString Built = QStringLiteral(YENO_BUILT_DATA_DIR);

// The tables that hold patients and their records.
const QStringList PatientTables = {"Patienten",         "Einzeltermine",
                                   "Befragungen",       "Befragungsbefunde",
                                   "Behandlungen",      "BehandlungsInformationen",
                                   "Behandlungspunkte", "Patientenauswahlen",
                                   "Rechnungen",        "Rechnungspositionen",
                                   "Optionen"};

// Every row of a table as text, sorted, for comparing whole tables.
QStringList Rows(QSqlDatabase& db, const QString& table)
{
    // The table name goes into the statement as a quoted identifier, because SQL binds values and
    // not names.
    QSqlQuery query(db);
    // A failed SELECT throws instead of giving an empty list. Two empty lists compare equal, so a
    // missing table would otherwise pass as unchanged.
    if (!query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
        throw std::runtime_error(query.lastError().text().toStdString());
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // Null is written as \N to differ from an empty text. A blob and a text of the same UTF-8
        // bytes come out alike, so a changed storage type does not show here and needs a check of
        // its own. The values keep the order of the columns, so a moved column does show.
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.isNull(i) ? QStringLiteral("\\N") : query.value(i).toString());
        rows.append(values.join(QLatin1Char('\t')));
    }
    // Without ORDER BY, SQLite promises no row order, and a rebuilt table may return its rows
    // differently. Sorting takes that out of the comparison, while duplicate rows stay in the list
    // and still count.
    rows.sort();
    return rows;
}

QMap<QString, QStringList> Dump(const QString& path, const QStringList& tables)
{
    // The rows are keyed by table name, so two dumps taken with the same table list are equal just
    // when each table holds the same rows in both files.
    QMap<QString, QStringList> dump;
    DataFolderFixture::Exec(path, [&](QSqlDatabase& db) {
        for (const QString& table : tables)
            dump.insert(table, Rows(db, table));
    });
    return dump;
}

// Gives the first column of the first row. A failed statement and an empty result both leave the
// QVariant invalid, which reads as 0 through toInt() and as an empty text through toString().
QVariant Value(const QString& path, const QString& sql)
{
    QVariant value;
    DataFolderFixture::Exec(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (query.exec(sql) && query.next())
            value = query.value(0);
    });
    return value;
}

// Runs the work on an open connection to the file, the way the program holds it.
template <typename F> void OnFile(const QString& path, F&& work)
{
    // A failing QCOMPARE or QVERIFY inside the work returns from the lambda only. The test
    // function goes on after this call, so later checks may report follow-up failures.
    DataFolderFixture::Exec(path, [&](QSqlDatabase& db) { work(db); });
}

// Befragungen.SymptomIDList as the files of revisions 1 and 2 declare it: a text column.
const QStringList SymptomListAsText = {
    "ALTER TABLE Befragungen DROP COLUMN SymptomIDList",
    "ALTER TABLE Befragungen ADD COLUMN SymptomIDList TEXT COLLATE NOCASE",
};

// A practice file as the program wrote it before the content stamp came: today's built file without
// the table Inhaltsstand, at revision 1.
void MakeRevisionOne(const QString& path)
{
    // Dropping the column SymptomIDList discards its values, so this has to run before any
    // consultation is inserted. The column added again stands last in the table.
    DataFolderFixture::Sql(path, QStringList{"DROP TABLE Inhaltsstand"} + SymptomListAsText +
                                     QStringList{"PRAGMA user_version = 1"});
}

QString DeclaredType(const QString& path, const QString& table, const QString& column)
{
    return Value(path, QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = '%2'")
                           .arg(table, column))
        .toString();
}

// What a practitioner does with the program: patients with their appointments, consultations,
// treatments and invoices, a changed option.
const QStringList PatientWork = {
    "INSERT INTO Patienten (PatientenID, Vorname, Nachname, Geburtsdatum, Geschlecht, Abrechnungsfaktor) "
    "VALUES (1, 'Anna', 'Abel', 25000.0, 1, 1.5)",
    "INSERT INTO Patienten (PatientenID, Nachname, SonstigesNotizen) VALUES (2, 'Brandt', 'Allergie: "
    "Pflaster')",
    "INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, BeginnUhrzeit, EndDatum, "
    "EndUhrzeit, "
    "Flag, Notiz, Referenziert) VALUES (1, 1, 46000.0, 0.375, 46000.0, 0.4166, 1, 'Erstgespräch', 3)",
    "INSERT INTO Einzeltermine (EinzelterminID, PatientenID, BeginnDatum, BeginnUhrzeit, Flag) "
    "VALUES (2, 2, 46001.0, 0.5, 2)",
    "INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung, SymptomIDList) "
    "VALUES (1, 1, 'Schlaflosigkeit', X'31003000300031000000')",
    "INSERT INTO Befragungsbefunde (BefragungsID, RubrikID, Befund) VALUES (1, 1, 'Zunge rot')",
    "INSERT INTO Behandlungen (BehandlungsID, EinzelterminID, Beschreibung) VALUES (1, 1, 'Nadelung')",
    "INSERT INTO BehandlungsInformationen (BehandlungsID, RubrikID, Information) VALUES (1, 1, 'gut "
    "vertragen')",
    "INSERT INTO Behandlungspunkte (BehandlungsID, PunktID, Status) VALUES (1, 105, 2)",
    "INSERT INTO Patientenauswahlen (Auswahl, PatientenID) VALUES (2, 1)",
    "INSERT INTO Rechnungen (RechnungsID, PatientenID, Rechnungsnummer, Betrag, MwSt) "
    "VALUES (1, 1, '2026-001', 80.0, 0.0)",
    "INSERT INTO Rechnungspositionen (PositionsID, RechnungsID, PatientenID, BehandlungsID, Verweis, Faktor, "
    "Betrag) VALUES (1, 1, 1, 1, '1.1', 1.0, 80.0)",
    "UPDATE Optionen SET Value = 'Praxis am Markt' WHERE OptionsID = (SELECT min(OptionsID) FROM Optionen)",
};

// The practitioner's own edits of the reference: they apply unchanged to the shipped content as well,
// which gives the tables the refresh must end with.
const QStringList OwnEdits = {
    "UPDATE Akupunkturpunkte SET Notiz = 'bei mir stets mit Moxa' WHERE PunktID = 105",
    "UPDATE Symptomgliederung SET Bedeutung = 1 - Bedeutung WHERE SymptomgliederungsID = "
    "(SELECT min(SymptomgliederungsID) FROM Symptomgliederung WHERE Symptom = 1)",
    "UPDATE TCMBegriffsgliederung SET Notiz = 'Puls beachten' WHERE TCMBegriffsgliederungsID = 1401",
    "DELETE FROM TCMBegriffsbehandlungspunkte WHERE TCMBegriffsID = 1401 AND PunktID = 102",
    "INSERT INTO TCMBegriffsbehandlungspunkte (TCMBegriffsID, PunktID) VALUES (1401, 21)",
};

// Better catalogs of a newer program version: a help page renamed, a point moved, a diagnosis and a
// symptom added (with their links), a note the content now ships, the content revision raised.
const QStringList NewerContent = {
    "UPDATE Inhaltsstand SET Revision = Revision + 1",
    "UPDATE Hilfegliederung SET URL = '\\programm\\hauptfenster-neu.htm' WHERE HilfegliederungsID = 119",
    "UPDATE Akupunkturpunkte SET Reihenfolge = Reihenfolge + 100 WHERE PunktID = 106",
    "UPDATE Akupunkturpunkte SET Notiz = 'mitgelieferte Notiz' WHERE PunktID = 107",
    "INSERT INTO TCMBegriffsgliederung (TCMBegriffsgliederungsID, ParentID, TCMBegriff, Bedeutung) "
    "VALUES (1499, 14, 1, 0)",
    "INSERT INTO TCMBegriffsbehandlungspunkte (TCMBegriffsID, PunktID) VALUES (1499, 105)",
    "INSERT INTO Symptomgliederung (SymptomgliederungsID, ParentID, Symptom, Bedeutung, TCMIDList) "
    "VALUES (9999, 1, 1, 1, '1499' || char(13))",
    "INSERT INTO SymptomTCMBegriffe (SymptomID, TCMBegriffsID) VALUES (9999, 1499)",
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests build their own files in a temporary folder, let the upgrade or
// the refresh work on them through one connection, and then read the file again to compare. They
// share only the program clock, which is set before and reset after each run, so their order does
// not matter.
class TstUpgrade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The day ends up in the name of the backup copy. With the clock fixed, the tests can expect
    // the literal 2026-12-15 in it.
    void init() { Yeno::Clock::Set(QDateTime(QDate(2026, 12, 15), QTime(9, 30))); }
    // Qt Test calls this after a failed test too, so a fixed clock does not leak into the next
    // one.
    void cleanup() { Yeno::Clock::Reset(); }

    void upgradeKeepsPatientsAndOwnEdits();
    void symptomListsBecomeBlobs();
    void orphansAreKeptAndReported();
    void ladderAppliesItsSteps();
    void copyNeverOverwrites();
    void refusedRevisions_data();
    void refusedRevisions();
    void failingStepChangesNothing();
    void failedRefreshChangesNothing_data();
    void failedRefreshChangesNothing();
};

// The result is reached by two routes that must meet. The practice file goes back to revision 1,
// gets patients and own edits, and is then upgraded and refreshed. The expected file is the newer
// shipped content with the same own edits applied directly. The reference tables of both must be
// equal, and the patient tables must equal their state before the upgrade.
void TstUpgrade::upgradeKeepsPatientsAndOwnEdits()
{
    QTemporaryDir dir;
    const QString practice = dir.filePath(QStringLiteral("Praxis/YenoData.mdb"));
    const QString shipped = dir.filePath(QStringLiteral("Daten/YenoData.mdb"));
    const QString expected = dir.filePath(QStringLiteral("erwartet.mdb"));
    // QFile::copy creates no folders, so both must exist before the files are copied.
    QDir().mkpath(dir.filePath(QStringLiteral("Praxis")));
    QDir().mkpath(dir.filePath(QStringLiteral("Daten")));
    QVERIFY2(QFile::copy(Built + QStringLiteral("/YenoData.mdb"), practice),
             "the build made no practice file");
    // Copied before the practice file is set back, so the shipped file keeps the current tables
    // and its content stamp.
    QVERIFY(QFile::copy(practice, shipped));
    MakeRevisionOne(practice);
    // This follows MakeRevisionOne, which would discard the symptom list PatientWork inserts. That
    // list is a blob literal, and SQLite keeps a blob as a blob even in a text column.
    DataFolderFixture::Sql(practice, PatientWork + OwnEdits);
    DataFolderFixture::Sql(shipped, NewerContent);
    // Read from the file after NewerContent has raised it, so the test holds whatever content
    // revision the build carries.
    const int shippedRevision = Value(shipped, QStringLiteral("SELECT Revision FROM Inhaltsstand")).toInt();
    // Taken once the newer content is in and before the own edits, which are then applied to this
    // copy alone. The shipped file itself must stay free of them.
    QVERIFY(QFile::copy(shipped, expected));
    DataFolderFixture::Sql(expected, OwnEdits);
    // Taken at revision 1 with the patients already in, so it serves as the measure for both the
    // upgraded file and the backup copy.
    const auto patientsBefore = Dump(practice, PatientTables);

    OnFile(practice, [&](QSqlDatabase& db) {
        const Upgrade::TResult upgrade = Upgrade::Upgrade(db, practice);
        QCOMPARE(upgrade.From, 1);
        QCOMPARE(upgrade.To, Yeno::Schema::Revision);
        // The copy lies beside the practice file, and its name carries the revision the file had
        // before the upgrade: r1 here, not the revision reached.
        QCOMPARE(upgrade.BackupFile, dir.filePath(QStringLiteral("Praxis/YenoData-r1-2026-12-15.mdb")));
        const Refresh::TResult refresh = Refresh::Refresh(db, shipped);
        QVERIFY(refresh.Refreshed);
        // The practice file came without the table Inhaltsstand, and the refresh reports such a
        // file as content revision 0.
        QCOMPARE(refresh.From, 0);
        QCOMPARE(refresh.To, shippedRevision);
        // Once brought, the same content is not brought again.
        QVERIFY(!Refresh::Refresh(db, shipped).Refreshed);
    });

    QCOMPARE(Dump(practice, PatientTables), patientsBefore);
    // This covers both directions: newer content that did not arrive and own edits that were lost
    // would each make a table differ.
    QCOMPARE(Dump(practice, Refresh::Tables()), Dump(expected, Refresh::Tables()));
    QCOMPARE(Value(practice, QStringLiteral("SELECT Revision FROM Inhaltsstand")).toInt(), shippedRevision);
    QCOMPARE(Value(practice, QStringLiteral("PRAGMA user_version")).toInt(), Yeno::Schema::Revision);
    QCOMPARE(Value(practice, QStringLiteral("PRAGMA foreign_key_check")), QVariant());
    QCOMPARE(DeclaredType(practice, QStringLiteral("Befragungen"), QStringLiteral("SymptomIDList")),
             QStringLiteral("BLOB"));
    // The spot checks say in words what the table comparison holds.
    QCOMPARE(
        Value(practice, QStringLiteral("SELECT Notiz FROM Akupunkturpunkte WHERE PunktID = 105")).toString(),
        QStringLiteral("bei mir stets mit Moxa"));
    // The practitioner wrote no note at point 107, so the shipped one comes through, whereas at
    // point 105 the own note stands.
    QCOMPARE(
        Value(practice, QStringLiteral("SELECT Notiz FROM Akupunkturpunkte WHERE PunktID = 107")).toString(),
        QStringLiteral("mitgelieferte Notiz"));
    // OwnEdits removes point 102 from term 1401 and adds point 21. Of the two, only 21 may be
    // left, which makes the count 1.
    QCOMPARE(Value(practice, QStringLiteral("SELECT count(*) FROM TCMBegriffsbehandlungspunkte "
                                            "WHERE TCMBegriffsID = 1401 AND PunktID IN (21, 102)"))
                 .toInt(),
             1);
    QCOMPARE(Value(practice, QStringLiteral("SELECT URL FROM Hilfegliederung WHERE HilfegliederungsID = 119"))
                 .toString(),
             QStringLiteral("\\programm\\hauptfenster-neu.htm"));

    // The copy is the file as it was: the old revision, its patients, no content stamp.
    const QString backup = dir.filePath(QStringLiteral("Praxis/YenoData-r1-2026-12-15.mdb"));
    // SQLite answers with the single row "ok" when the file is sound, so the copy is a complete
    // database and not a torn one.
    QCOMPARE(Value(backup, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(Value(backup, QStringLiteral("PRAGMA user_version")).toInt(), 1);
    QCOMPARE(Value(backup, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Inhaltsstand'"))
                 .toInt(),
             0);
    QCOMPARE(Dump(backup, PatientTables), patientsBefore);
}

// The consultation's symptom list becomes a blob column in its place. A list that went through a
// text field (its UTF-16 bytes read as UTF-8) and one written as decimal text get their bytes; a
// stored blob and Null stay.
void TstUpgrade::symptomListsBecomeBlobs()
{
    DataFolderFixture folder;
    const QString practice = folder.Daten() + QStringLiteral("YenoData.mdb");
    DataFolderFixture::MakeDatabase(practice, K::Practice);
    // The files are made at the current revision, so the text column is put back first and the
    // revision is then lowered to 2 to match it.
    DataFolderFixture::Sql(practice, SymptomListAsText + QStringList{"PRAGMA user_version = 2"});
    // Each character takes two bytes, the low byte first: 31 00 is "1", 32 00 is "2", 0d 00 is CR,
    // 37 00 is "7" and 00 00 is the closing NUL.
    const QByteArray list = QByteArray::fromHex("310032000d0037000000"); // 12, CR, 7, NUL
    // Row 1 holds the ten bytes read as UTF-8. They all lie below 0x80, so they become ten
    // characters, with NULs in between. Row 2 is plain decimal text that ends in CR instead of
    // NUL.
    const QList<QPair<int, QVariant>> stored = {
        {1, QString::fromUtf8(list)},
        {2, QStringLiteral("12\r7\r")},
        {3, list},
        {4, QVariant()},
    };
    OnFile(practice, [&](QSqlDatabase& db) {
        {
            // The inner block ends both queries before the upgrade starts. The SELECT below still
            // stands on its row, and an open statement can keep SQLite from changing the table.
            QSqlQuery insert(db);
            // Bound values keep their type and their embedded NULs: a QString is stored as text, a
            // QByteArray as a blob and an invalid QVariant as Null.
            insert.prepare(
                QStringLiteral("INSERT INTO Befragungen (BefragungsID, Beschreibung, SymptomIDList) "
                               "VALUES (?, 'Befragung', ?)"));
            for (const auto& [id, value] : stored) {
                insert.addBindValue(id);
                insert.addBindValue(value);
                QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
            }
            // Held as text, as a text column takes what a text field hands it.
            QSqlQuery text(db);
            QVERIFY(
                text.exec(QStringLiteral("SELECT SymptomIDList FROM Befragungen WHERE BefragungsID = 1")) &&
                text.next());
            // Makes sure of the starting point. Were row 1 already a blob, it would only repeat
            // the case of row 3 and the conversion would go untested.
            QCOMPARE(text.value(0).typeId(), QMetaType::QString);
        }
        // No ladder is passed, so the program's own steps run, starting from revision 2.
        const Upgrade::TResult result = Upgrade::Upgrade(db, practice);
        QCOMPARE(result.From, 2);
        QCOMPARE(result.To, Yeno::Schema::Revision);
    });

    QCOMPARE(DeclaredType(practice, QStringLiteral("Befragungen"), QStringLiteral("SymptomIDList")),
             QStringLiteral("BLOB"));
    // cid counts from 0, so the list must be the fourth column. Together with the count of 4
    // below, this shows that the change left no extra column behind.
    QCOMPARE(
        Value(practice, QStringLiteral("SELECT name FROM pragma_table_info('Befragungen') WHERE cid = 3"))
            .toString(),
        QStringLiteral("SymptomIDList"));
    QCOMPARE(Value(practice, QStringLiteral("SELECT count(*) FROM pragma_table_info('Befragungen')")).toInt(),
             4);
    // The text "12\r7\r" with two bytes for each character. The last CR stays as 0d 00, and no NUL
    // is added.
    const QByteArray decimalText = QByteArray::fromHex("310032000d0037000d00");
    const QList<QPair<int, QVariant>> expected = {{1, list}, {2, decimalText}, {3, list}, {4, QVariant()}};
    for (const auto& [id, bytes] : expected) {
        const QVariant value =
            Value(practice,
                  QStringLiteral("SELECT SymptomIDList FROM Befragungen WHERE BefragungsID = %1").arg(id));
        // Null is compared first, because row 4 must stay Null and not turn into an empty blob.
        QCOMPARE(value.isNull(), bytes.isNull());
        if (!bytes.isNull()) {
            // toByteArray() would also convert a text, so without the type check a value still
            // held as text could pass.
            QCOMPARE(value.typeId(), QMetaType::QByteArray);
            QCOMPARE(value.toByteArray(), bytes.toByteArray());
        }
        QCOMPARE(Value(practice,
                       QStringLiteral("SELECT Beschreibung FROM Befragungen WHERE BefragungsID = %1").arg(id))
                     .toString(),
                 QStringLiteral("Befragung"));
    }
}

namespace {

// The names of the file's triggers, sorted.
QStringList Triggers(const QString& path)
{
    // The names serve two ends: dropping the triggers of a new file to make an older one, and
    // comparing an upgraded file with a new one. The bodies of the triggers are not compared.
    QStringList names;
    DataFolderFixture::Exec(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"));
        while (query.next())
            names.append(query.value(0).toString());
    });
    return names;
}

} // namespace

// A file of revision 4 holds rows an older program left pointing at nothing. The upgrade reports
// them once, by table and count, to the practitioner and the log, and keeps them readable and
// editable; from then on the file refuses a new one.
void TstUpgrade::orphansAreKeptAndReported()
{
    DataFolderFixture folder;
    const QString practice = folder.Daten() + QStringLiteral("YenoData.mdb");
    // This second file is never upgraded. It only shows which triggers a newly made file has.
    const QString current = folder.Daten() + QStringLiteral("Neu.mdb");
    DataFolderFixture::MakeDatabase(practice, K::Practice);
    DataFolderFixture::MakeDatabase(current, K::Practice);
    // The triggers of the current revision refuse rows that point at nothing. They are dropped
    // first, so that the orphans below can be inserted at all.
    QStringList revisionFour;
    for (const QString& trigger : Triggers(practice))
        revisionFour.append(QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger));
    // The order counts: the one guard a file of revision 4 has, then the revision number, then the
    // rows, valid ones and orphans mixed.
    revisionFour += QStringList{
        "CREATE TRIGGER Einzeltermine_referenziert BEFORE DELETE ON Einzeltermine WHEN EXISTS (SELECT 1 FROM "
        "Befragungen WHERE Befragungen.EinzelterminID = OLD.EinzelterminID) OR EXISTS (SELECT 1 FROM "
        "Behandlungen WHERE Behandlungen.EinzelterminID = OLD.EinzelterminID) BEGIN SELECT RAISE(ABORT, "
        "'Der Termin kann nicht gelöscht werden: Befragungen oder Behandlungen gehören zu ihm.'); END",
        "PRAGMA user_version = 4",
        "INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Abel')",
        "INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (1, 1), (2, 7), (3, NULL), (4, 0)",
        "INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung) VALUES (1, 1, 'da'), "
        "(2, 9, 'verwaist')",
        "INSERT INTO Befragungsbefunde (BefragungsID, RubrikID, Befund) VALUES (1, 1, 'a'), (5, 1, 'b'), "
        "(5, 2, 'c')",
        "INSERT INTO Rechnungspositionen (PositionsID, PatientenID, BehandlungsID) VALUES (1, 1, 4)",
    };
    DataFolderFixture::Sql(practice, revisionFour);
    const auto before = Dump(practice, PatientTables);
    // Of the four appointments, only number 2 counts, as it names the missing patient 7. Null and
    // 0 mean no patient and are not orphans. Consultation 2 names the missing appointment 9, two
    // findings name the missing consultation 5, and the invoice item names the missing treatment
    // 4. The wording changes between "Eintrag" and "Einträge" with the count.
    const QString expected = QStringLiteral("- Einzeltermine: 1 Eintrag ohne zugehörigen Patienten\n"
                                            "- Befragungen: 1 Eintrag ohne zugehörigen Termin\n"
                                            "- Befragungsbefunde: 2 Einträge ohne zugehörige Befragung\n"
                                            "- Rechnungspositionen: 1 Eintrag ohne zugehörige Behandlung\n");

    OnFile(practice, [&](QSqlDatabase& db) {
        // Set before the call that logs. It also acts as a check, since Qt Test fails the test if
        // the announced warning does not appear.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^YenoData\\.mdb: Die Praxisdatei "
                                                               "enthält Einträge")));
        const Upgrade::TResult result = Upgrade::Upgrade(db, practice);
        QCOMPARE(result.From, 4);
        QCOMPARE(result.To, Yeno::Schema::Revision);
        // All four tables share one notice, so the practitioner gets a single message and not one
        // for each table.
        QCOMPARE(result.Notices.size(), 1);
        QVERIFY2(result.Notices.first().contains(expected), qPrintable(result.Notices.first()));
        QVERIFY(result.Notices.first().contains(QStringLiteral("bleiben unverändert erhalten")));
        // Once: the current file is told nothing more.
        QVERIFY(Upgrade::Upgrade(db, practice).Notices.isEmpty());
    });

    QCOMPARE(Dump(practice, PatientTables), before);
    // The upgraded file must have the same trigger names as a new one, with no old trigger left
    // over.
    QCOMPARE(Triggers(practice), Triggers(current));
    QString error;
    DataFolderFixture::Exec(practice, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        // An orphan is still edited where it does not change what it points at.
        QVERIFY2(query.exec(QStringLiteral("UPDATE Befragungen SET Beschreibung = 'gelesen' WHERE "
                                           "BefragungsID = 2")),
                 qPrintable(query.lastError().text()));
        QVERIFY(!query.exec(QStringLiteral("INSERT INTO Befragungen (EinzelterminID) VALUES (9)")));
        // Read at once, because the next exec on the same query replaces the error.
        error = query.lastError().text();
        // The appointment's own guard lives on in the new ones.
        QVERIFY(!query.exec(QStringLiteral("DELETE FROM Einzeltermine WHERE EinzelterminID = 1")));
    });
    QVERIFY2(
        error.contains(QStringLiteral("Die Befragung kann nicht gespeichert werden: Der zugehörige Termin "
                                      "ist nicht mehr vorhanden.")),
        qPrintable(error));
    // The refused insert left no row, so the two consultations from the start are still the only
    // ones.
    QCOMPARE(Value(practice, QStringLiteral("SELECT count(*) FROM Befragungen")).toInt(), 2);
}

void TstUpgrade::ladderAppliesItsSteps()
{
    DataFolderFixture folder;
    const QString practice = folder.Daten() + QStringLiteral("YenoData.mdb");
    DataFolderFixture::MakeDatabase(practice, K::Practice);
    DataFolderFixture::Sql(practice, {"INSERT INTO Patienten (Nachname) VALUES ('Abel')"});

    // The ladder starts where a newly made file stands, so only the two steps below run and none
    // of the program's own.
    const int base = Yeno::Schema::Revision;
    // The first member is the revision the first step starts from, and each step raises it by one:
    // base to base + 1, then to base + 2. The second step fills the column the first one adds, so
    // it can only work if they run in this order.
    Upgrade::TLadder ladder{
        base,
        {[](QSqlDatabase& db, QStringList&) {
             QSqlQuery(db).exec(QStringLiteral("ALTER TABLE Patienten ADD COLUMN Beruf TEXT"));
         },
         [](QSqlDatabase& db, QStringList&) {
             QSqlQuery(db).exec(QStringLiteral("UPDATE Patienten SET Beruf = 'unbekannt'"));
         }}};
    OnFile(practice, [&](QSqlDatabase& db) {
        const Upgrade::TResult result = Upgrade::Upgrade(db, practice, ladder);
        QCOMPARE(result.From, base);
        QCOMPARE(result.To, base + 2);
        // Asks the file itself, so the new number must be stored and not merely reported in the
        // result.
        QCOMPARE(Upgrade::ReadRevision(db), base + 2);
        // A current file is left alone and copied no more.
        QVERIFY(Upgrade::Upgrade(db, practice, ladder).BackupFile.isEmpty());
    });
    QCOMPARE(Value(practice, QStringLiteral("SELECT Beruf FROM Patienten")).toString(),
             QStringLiteral("unbekannt"));
    // Exactly one copy lies beside the file. A second one from the repeated call would appear here
    // with a number at its end.
    QCOMPARE(QDir(folder.Daten()).entryList(QDir::Files, QDir::Name),
             QStringList({"YenoData-r" + QString::number(base) + "-2026-12-15.mdb", "YenoData.mdb"}));
}

void TstUpgrade::copyNeverOverwrites()
{
    // Only names are worked out here, so YenoData.mdb itself need not exist. The day is passed in
    // and does not come from the clock.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("YenoData.mdb"));
    const QDate day(2026, 12, 15);
    QCOMPARE(Upgrade::BackupFileName(file, 3, day),
             dir.filePath(QStringLiteral("YenoData-r3-2026-12-15.mdb")));
    // Empty files are enough to occupy a name. With the plain name and -2 both taken, the next
    // free one is -3; there is no -1, as the first copy carries no number.
    for (const char* taken : {"YenoData-r3-2026-12-15.mdb", "YenoData-r3-2026-12-15-2.mdb"}) {
        QFile f(dir.filePath(QString::fromLatin1(taken)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(Upgrade::BackupFileName(file, 3, day),
             dir.filePath(QStringLiteral("YenoData-r3-2026-12-15-3.mdb")));
}

void TstUpgrade::refusedRevisions_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("message");
    const int next = Yeno::Schema::Revision + 1;
    QTest::newRow("newer than the program")
        << next
        << QStringLiteral(
               "Die Datei stammt von einer neueren Programmversion (Datenstand %1, dieses Programm kennt "
               "höchstens %2). Bitte verwenden Sie die neuere Programmversion.")
               .arg(next)
               .arg(Yeno::Schema::Revision);
    // SQLite reports user_version 0 for a file in which it was never set, so this is also what a
    // foreign database would show.
    QTest::newRow("older than any upgrade")
        << 0
        << QStringLiteral("Die Datei hat den Datenstand 0, den dieses Programm nicht aktualisieren kann.");
}

void TstUpgrade::refusedRevisions()
{
    QFETCH(int, revision);
    QFETCH(QString, message);
    DataFolderFixture folder;
    const QString practice = folder.Daten() + QStringLiteral("YenoData.mdb");
    DataFolderFixture::MakeDatabase(practice, K::Practice);
    DataFolderFixture::Sql(practice, {QStringLiteral("PRAGMA user_version = %1").arg(revision)});
    const QByteArray before = DataFolderFixture::Bytes(practice);

    OnFile(practice, [&](QSqlDatabase& db) {
        try {
            Upgrade::Upgrade(db, practice);
            // Reached only if no exception came. Without it, an accepted file would leave the test
            // green, as the comparison of the message is in the catch branch.
            QFAIL("the file was accepted");
        } catch (const EDatabaseError& error) {
            QCOMPARE(error.Message(), message);
        }
    });
    // Compares the bytes and not the rows, so even a write that leaves the data the same would be
    // noticed.
    QCOMPARE(DataFolderFixture::Bytes(practice), before);
    // No copy lies beside the file: a refused revision is turned down before a backup is made.
    QCOMPARE(QDir(folder.Daten()).entryList(QDir::Files), QStringList{"YenoData.mdb"});
}

// The first step does real damage by adding a column and deleting all patients, and the second
// throws. The file can only match its former bytes if the work of the finished step is undone as
// well.
void TstUpgrade::failingStepChangesNothing()
{
    DataFolderFixture folder;
    const QString practice = folder.Daten() + QStringLiteral("YenoData.mdb");
    DataFolderFixture::MakeDatabase(practice, K::Practice);
    DataFolderFixture::Sql(practice, {"INSERT INTO Patienten (Nachname) VALUES ('Abel')"});
    const QByteArray before = DataFolderFixture::Bytes(practice);

    const int base = Yeno::Schema::Revision;
    Upgrade::TLadder ladder{
        base,
        {[](QSqlDatabase& db, QStringList&) {
             QSqlQuery(db).exec(QStringLiteral("ALTER TABLE Patienten ADD COLUMN Beruf TEXT"));
             QSqlQuery(db).exec(QStringLiteral("DELETE FROM Patienten"));
         },
         [](QSqlDatabase&, QStringList&) { throw EDatabaseError(QStringLiteral("Schritt misslungen")); }}};
    OnFile(practice, [&](QSqlDatabase& db) {
        try {
            Upgrade::Upgrade(db, practice, ladder);
            QFAIL("the failing step went unnoticed");
        } catch (const EDatabaseError& error) {
            // The message names the start and the goal of the whole ladder, base and base + 2, and
            // not the step that failed. The text of the step's own error follows the colon.
            QCOMPARE(error.Message(),
                     QStringLiteral(
                         "Die Datei konnte nicht vom Datenstand %1 auf %2 aktualisiert werden und bleibt "
                         "unverändert: Schritt misslungen")
                         .arg(base)
                         .arg(base + 2));
        }
    });
    QCOMPARE(DataFolderFixture::Bytes(practice), before);
}

void TstUpgrade::failedRefreshChangesNothing_data()
{
    // These statements run on the shipped file after NewerContent. Each row raises the content
    // revision, so the refresh has something newer to bring and does not stop early as up to date.
    QTest::addColumn<QStringList>("shippedChange");
    QTest::addColumn<QString>("reason");
    // Written with the relations unchecked, as a faulty build could leave it.
    QTest::newRow("combination naming a missing point")
        << QStringList{"UPDATE Inhaltsstand SET Revision = Revision + 1",
                       "INSERT INTO TCMBegriffsbehandlungspunkte (TCMBegriffsID, PunktID) VALUES (1499, "
                       "4444)"}
        << QStringLiteral("FOREIGN KEY constraint failed");
    // The content is newer, but the revision of its tables is not the one the program knows, so
    // its columns cannot be relied on to match.
    QTest::newRow("other revision of the tables")
        << QStringList{"UPDATE Inhaltsstand SET Revision = Revision + 1", "PRAGMA user_version = 99"}
        << QStringLiteral("Die mitgelieferte Datei hat den Datenstand 99");
    QTest::newRow("not a practice file")
        << QStringList{"UPDATE Inhaltsstand SET Revision = Revision + 1",
                       "UPDATE ZuvSysDB SET Bezeichnung = 'YENOLNG.MDB'"}
        << QStringLiteral("Die mitgelieferte Datei ist keine Praxisdatenbank.");
}

void TstUpgrade::failedRefreshChangesNothing()
{
    QFETCH(QStringList, shippedChange);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString practice = dir.filePath(QStringLiteral("YenoData.mdb"));
    const QString shipped = dir.filePath(QStringLiteral("Lieferung.mdb"));
    // The practice file stays at the current revision here, so the refresh is tested without an
    // upgrade before it.
    QVERIFY(QFile::copy(Built + QStringLiteral("/YenoData.mdb"), practice));
    QVERIFY(QFile::copy(practice, shipped));
    DataFolderFixture::Sql(practice, PatientWork + OwnEdits);
    DataFolderFixture::Sql(shipped, NewerContent + shippedChange);
    // The content stamp is compared as well. If it rose although the refresh failed, the next
    // refresh would take the content for already brought and skip it.
    const QStringList tables = PatientTables + Refresh::Tables() + QStringList{"Inhaltsstand"};
    const auto before = Dump(practice, tables);

    OnFile(practice, [&](QSqlDatabase& db) {
        try {
            Refresh::Refresh(db, shipped);
            QFAIL("the faulty content was taken");
        } catch (const EDatabaseError& error) {
            // The message opens with the same words in each case, and the cause from the data row
            // must appear somewhere in it.
            QVERIFY2(error.Message().startsWith(QStringLiteral("Die Nachschlagedaten")),
                     qPrintable(error.Message()));
            QVERIFY2(error.Message().contains(reason), qPrintable(error.Message()));
        }
        // Nothing stays attached.
        QSqlQuery list(db);
        // Column 1 of this list is the name under which a database is attached. SQLite refuses to
        // attach a second one under a name in use, so a leftover would block the next refresh on
        // this connection.
        QVERIFY(list.exec(QStringLiteral("PRAGMA database_list")));
        while (list.next())
            QVERIFY(list.value(1).toString() != QStringLiteral("Lieferung"));
    });
    QCOMPARE(Dump(practice, tables), before);
}

// Runs the tests with a QCoreApplication and without a window system. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
