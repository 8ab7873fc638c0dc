// Two workstations on one practice file: each holds its own connection, reads a consultation or a
// treatment, and saves what its window shows. A save that would go over the other's, or under a
// record the other deleted, is refused and writes nothing.

#include "data/adodatenmodule.h"
#include "data/sharedqueries.h"
#include "datafolderfixture.h"
#include "patients/appointmentrecords.h"
#include "patients/treatmentpoints.h"
#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "platform/sqlstatement.h"

#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <memory>

using Yeno::AppointmentRecords::THeadingChange;
using Yeno::AppointmentRecords::THeadingStore;
using Yeno::TreatmentPoints::TTreatmentPoint;

namespace {

struct TKind {
    const THeadingStore* Store;
    QString Key;
};

// One workstation: its connection and the record it shows, as its window reads it.
struct TWorkstation {
    QString Name;
    QSqlDatabase Db;
    std::unique_ptr<TDataSet> Records;
    QHash<int, QString> Read;

    TWorkstation(const QString& name, const QString& file) : Name(name)
    {
        Db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        Db.setDatabaseName(file);
        Db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        Db.open();
        // As the program opens the practice file (WAL): a reader does not stop a writer.
        Yeno::PreparePracticeConnection(Db, file);
    }
    ~TWorkstation()
    {
        Records.reset();
        Db.close();
        Db = QSqlDatabase();
        QSqlDatabase::removeDatabase(Name);
    }
    void Show(const TKind& kind, int id)
    {
        Records = std::make_unique<TDataSet>();
        Records->SetDatabase(Db);
        Yeno::AppointmentRecords::SetRecordsOf(*Records, *kind.Store);
        Records->SetParam(QStringLiteral("EinzelterminID"), 10);
        Records->Open();
        QVERIFY(Records->Locate(kind.Key, id));
        Read = Yeno::AppointmentRecords::ReadHeadingTexts(Db, *kind.Store, id);
    }
    // Saves the typed text under heading 1 with the record, as the window does. Empty when it
    // was stored, else the refusal.
    QString Save(const TKind& kind, const QString& text, const std::function<void(int)>& also = {})
    {
        Records->Edit();
        try {
            Yeno::AppointmentRecords::SaveUnit(*Records, kind.Key, *kind.Store, {{1, text, Read.value(1)}},
                                               also);
        } catch (const ERecordChangedError& e) {
            return e.Message();
        }
        Read.insert(1, text);
        return {};
    }
};

} // namespace

class TstRecordConflicts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void textSavedMeanwhile_data();
    void textSavedMeanwhile();
    void recordDeletedMeanwhile_data();
    void recordDeletedMeanwhile();
    void newRecordUnderADeletedAppointment_data();
    void newRecordUnderADeletedAppointment();
    void removingAText_data();
    void removingAText();
    void pointsChangedMeanwhile();
    void symptomListSavedMeanwhile();

private:
    int count(const QString& sql);
    void kinds();
    TKind kind();

    QTemporaryDir FDir;
    QString FFile;
    std::unique_ptr<TWorkstation> FA;
    std::unique_ptr<TWorkstation> FB;
};

void TstRecordConflicts::initTestCase()
{
    Yeno::InstallSchemaColumnInfo();
}

void TstRecordConflicts::init()
{
    FFile = FDir.filePath(
        QStringLiteral("%1-%2/YenoData.mdb")
            .arg(QString::fromLatin1(QTest::currentTestFunction()),
                 QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    QFile::remove(FFile);
    DataFolderFixture::MakeDatabase(FFile, Yeno::Schema::TDatabaseKind::Practice);
    FA = std::make_unique<TWorkstation>(QStringLiteral("a"), FFile);
    FB = std::make_unique<TWorkstation>(QStringLiteral("b"), FFile);
    QSqlQuery q(FA->Db);
    for (const char* sql :
         {"INSERT INTO Patienten (PatientenID, Nachname) VALUES (1, 'Müller')",
          "INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (10, 1)",
          "INSERT INTO Befragungen (BefragungsID, EinzelterminID, Beschreibung) VALUES (100, 10, "
          "'Erstbefragung')",
          "INSERT INTO Befragungsbefunde (BefragungsID, RubrikID, Befund) VALUES (100, 1, 'Kopfschmerz')",
          "INSERT INTO Behandlungen (BehandlungsID, EinzelterminID, Beschreibung) VALUES (100, 10, "
          "'Akupunktur')",
          "INSERT INTO BehandlungsInformationen (BehandlungsID, RubrikID, Information) VALUES (100, 1, "
          "'Kopfschmerz')",
          "INSERT INTO Behandlungspunkte (BehandlungsID, PunktID) VALUES (100, 5)"})
        QVERIFY2(q.exec(QString::fromUtf8(sql)), sql);
}

void TstRecordConflicts::cleanup()
{
    FA.reset();
    FB.reset();
}

int TstRecordConflicts::count(const QString& sql)
{
    QSqlQuery q(FA->Db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

void TstRecordConflicts::kinds()
{
    QTest::addColumn<bool>("treatment");
    QTest::newRow("consultation") << false;
    QTest::newRow("treatment") << true;
}

TKind TstRecordConflicts::kind()
{
    QFETCH(bool, treatment);
    return treatment
               ? TKind{&Yeno::AppointmentRecords::BehandlungsInformationen(), QStringLiteral("BehandlungsID")}
               : TKind{&Yeno::AppointmentRecords::Befragungsbefunde(), QStringLiteral("BefragungsID")};
}

void TstRecordConflicts::textSavedMeanwhile_data()
{
    kinds();
}

// A appends and saves; B, showing the old text, appends too: B's save is refused, A's text
// stays, and B's record keeps its input pending. Once B shows the stored text, its save goes.
void TstRecordConflicts::textSavedMeanwhile()
{
    const TKind k = kind();
    FA->Show(k, 100);
    FB->Show(k, 100);
    QCOMPARE(FA->Save(k, QStringLiteral("Kopfschmerz, besser")), QString());
    FB->Records->Edit();
    FB->Records->FieldByName(QStringLiteral("Beschreibung"))->SetAsString(QStringLiteral("Kontrolle"));
    const QString refusal = FB->Save(k, QStringLiteral("Kopfschmerz, Schwindel"));
    QVERIFY2(refusal.contains(QStringLiteral("anderen Arbeitsplatz")) &&
                 refusal.contains(QStringLiteral("geändert")),
             qPrintable(refusal));
    QCOMPARE(Yeno::AppointmentRecords::ReadHeadingTexts(FA->Db, *k.Store, 100).value(1),
             QStringLiteral("Kopfschmerz, besser"));
    // Nothing of the unit was written, and B still holds its input.
    QCOMPARE(FB->Records->State(), TDataSetState::dsEdit);
    QCOMPARE(FB->Records->FieldByName(QStringLiteral("Beschreibung"))->AsString(),
             QStringLiteral("Kontrolle"));
    QSqlQuery q(FA->Db);
    QVERIFY(
        q.exec(QStringLiteral("SELECT Beschreibung FROM %1 WHERE %2=100").arg(k.Store->RecordTable, k.Key)) &&
        q.next());
    QVERIFY(q.value(0).toString() != QStringLiteral("Kontrolle"));
    q.finish(); // an open read would keep A on the file as it is now

    FB->Records->Cancel();
    FB->Show(k, 100);
    QCOMPARE(FB->Save(k, QStringLiteral("Kopfschmerz, besser, Schwindel")), QString());
    QCOMPARE(Yeno::AppointmentRecords::ReadHeadingTexts(FA->Db, *k.Store, 100).value(1),
             QStringLiteral("Kopfschmerz, besser, Schwindel"));
}

void TstRecordConflicts::recordDeletedMeanwhile_data()
{
    kinds();
}

// A deletes the record B shows; B types a finding (and, for a treatment, its points go with the
// unit): refused, and nothing is written under the deleted record.
void TstRecordConflicts::recordDeletedMeanwhile()
{
    const TKind k = kind();
    FB->Show(k, 100);
    Yeno::AppointmentRecords::DeleteUnit(FA->Db, *k.Store, 100, {}, {}, {});
    bool alsoRan = false;
    const QString refusal = FB->Save(k, QStringLiteral("Kopfschmerz, Schwindel"), [&](int id) {
        alsoRan = true;
        Yeno::TreatmentPoints::Add(FB->Db, id, {7, Yeno::TreatmentPoints::NoStatus()});
    });
    QVERIFY2(refusal.contains(QStringLiteral("gelöscht")), qPrintable(refusal));
    QVERIFY(!alsoRan);
    QCOMPARE(FB->Records->State(), TDataSetState::dsEdit);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1").arg(k.Store->Table)), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Behandlungspunkte WHERE BehandlungsID NOT IN (SELECT "
                                  "BehandlungsID FROM Behandlungen)")),
             0);
}

void TstRecordConflicts::newRecordUnderADeletedAppointment_data()
{
    kinds();
}

// B starts a record at an appointment; A deletes the appointment before B saves: refused in
// German with the input kept, nothing written. Past that check, the file's own guard refuses
// in German too, without the driver's English words.
void TstRecordConflicts::newRecordUnderADeletedAppointment()
{
    const TKind k = kind();
    QSqlQuery q(FA->Db);
    QVERIFY(q.exec(QStringLiteral("INSERT INTO Einzeltermine (EinzelterminID, PatientenID) VALUES (11, 1)")));
    TDataSet records;
    records.SetDatabase(FB->Db);
    Yeno::AppointmentRecords::SetRecordsOf(records, *k.Store);
    records.SetParam(QStringLiteral("EinzelterminID"), 11);
    records.Open();
    records.Insert();
    records.FieldByName(QStringLiteral("EinzelterminID"))->SetAsInteger(11);
    records.FieldByName(QStringLiteral("Beschreibung"))->SetAsString(QStringLiteral("Kontrolle"));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM Einzeltermine WHERE EinzelterminID=11")));
    QString refusal;
    try {
        Yeno::AppointmentRecords::SaveUnit(records, k.Key, *k.Store, {{1, QStringLiteral("Schwindel"), {}}},
                                           {});
    } catch (const ERecordChangedError& e) {
        refusal = e.Message();
    }
    QCOMPARE(refusal, Yeno::AppointmentRecords::AppointmentGoneMessage(*k.Store));
    QCOMPARE(records.State(), TDataSetState::dsInsert);
    QCOMPARE(records.FieldByName(QStringLiteral("Beschreibung"))->AsString(), QStringLiteral("Kontrolle"));
    QCOMPARE(
        count(QStringLiteral("SELECT count(*) FROM %1 WHERE EinzelterminID=11").arg(k.Store->RecordTable)),
        0);
    records.Cancel();

    // Posted past that check (as an older program would), the file's guard refuses it.
    records.Insert();
    records.FieldByName(QStringLiteral("EinzelterminID"))->SetAsInteger(11);
    try {
        records.Post();
        QFAIL("the file took a record under a deleted appointment");
    } catch (const EDataSetError& e) {
        QVERIFY2(e.Message().contains(QStringLiteral("nicht mehr vorhanden")), qPrintable(e.Message()));
        QVERIFY2(!e.Message().contains(QStringLiteral("Unable")), qPrintable(e.Message()));
    }
}

void TstRecordConflicts::removingAText_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("left");
    QTest::newRow("unchanged: removed") << QString() << true << QString() << QString();
    QTest::newRow("saved meanwhile: refused")
        << QStringLiteral("UPDATE Befragungsbefunde SET Befund='Kopfschmerz, besser'") << false
        << QStringLiteral("geändert") << QStringLiteral("Kopfschmerz, besser");
    QTest::newRow("removed meanwhile: refused") << QStringLiteral("DELETE FROM Befragungsbefunde") << false
                                                << QStringLiteral("geändert") << QString();
    // With its findings first, as the file demands.
    QTest::newRow("record deleted meanwhile: refused")
        << QStringLiteral("DELETE FROM Befragungsbefunde; DELETE FROM Befragungen") << false
        << QStringLiteral("gelöscht") << QString();
}

// B removes the text it shows; a save or deletion of A came between.
void TstRecordConflicts::removingAText()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, removed);
    QFETCH(QString, refusal);
    QFETCH(QString, left);
    const auto& store = Yeno::AppointmentRecords::Befragungsbefunde();
    const QString read = Yeno::AppointmentRecords::ReadHeadingTexts(FB->Db, store, 100).value(1);
    if (!meanwhile.isEmpty()) {
        QSqlQuery q(FA->Db);
        for (const QString& sql : meanwhile.split(QStringLiteral("; ")))
            QVERIFY(q.exec(sql));
    }
    QString thrown;
    try {
        Yeno::AppointmentRecords::RemoveHeadingText(FB->Db, store, 100, 1, read);
    } catch (const ERecordChangedError& e) {
        thrown = e.Message();
    }
    QCOMPARE(thrown.isEmpty(), removed);
    QVERIFY2(thrown.contains(refusal), qPrintable(thrown));
    QSqlQuery q(FA->Db);
    QVERIFY(
        q.exec(QStringLiteral("SELECT Befund FROM Befragungsbefunde WHERE BefragungsID=100 AND RubrikID=1")));
    QCOMPARE(q.next() ? q.value(0).toString() : QString(), left);
}

// The points of a treatment: a replacement or a mode over points another workstation changed
// is refused; what that one stored stays.
void TstRecordConflicts::pointsChangedMeanwhile()
{
    using namespace Yeno::TreatmentPoints;
    const QList<TTreatmentPoint> readByB = Read(FB->Db, 100);
    const QList<TTreatmentPoint> readByA = Read(FA->Db, 100);
    Replace(FA->Db, 100, readByA, {{5, 2}, {7, NoStatus()}});
    QVERIFY_THROWS_EXCEPTION(ERecordChangedError, Replace(FB->Db, 100, readByB, {{5, NoStatus()}, {9, 1}}));
    QCOMPARE(SetStatus(FB->Db, 100, 5, NoStatus(), 3), TStatusWrite::Changed);
    QCOMPARE(SetStatus(FB->Db, 100, 8, NoStatus(), 3), TStatusWrite::Removed);
    QSqlQuery q(FA->Db);
    QVERIFY(q.exec(QStringLiteral(
                "SELECT group_concat(PunktID || ':' || ifnull(Status, '-'), ' ') FROM (SELECT * "
                "FROM Behandlungspunkte ORDER BY PunktID)")) &&
            q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("5:2 7:-"));
    // Read in another order, the same points: B's write goes.
    QList<TTreatmentPoint> reread = Read(FB->Db, 100);
    std::reverse(reread.begin(), reread.end());
    Replace(FB->Db, 100, reread, {{5, 2}, {9, 1}});
    QCOMPARE(SetStatus(FB->Db, 100, 5, 2, 3), TStatusWrite::Stored);
    QCOMPARE(Read(FA->Db, 100).size(), 2);
}

// The symptom list is a column of the consultation: a list saved meanwhile refuses another.
void TstRecordConflicts::symptomListSavedMeanwhile()
{
    const TKind k{&Yeno::AppointmentRecords::Befragungsbefunde(), QStringLiteral("BefragungsID")};
    FA->Show(k, 100);
    FB->Show(k, 100);
    const auto saveList = [&k](TWorkstation& w, const QByteArray& list) {
        w.Records->Edit();
        w.Records->FieldByName(QStringLiteral("SymptomIDList"))->SetValue(list);
        Yeno::AppointmentRecords::SaveUnit(*w.Records, k.Key, *k.Store, {}, {});
    };
    saveList(*FA, QByteArray("\x01\x02", 2));
    QVERIFY_THROWS_EXCEPTION(ERecordChangedError, saveList(*FB, QByteArray("\x03", 1)));
    QSqlQuery q(FA->Db);
    QVERIFY(q.exec(QStringLiteral("SELECT SymptomIDList FROM Befragungen WHERE BefragungsID=100")) &&
            q.next());
    QCOMPARE(q.value(0).toByteArray(), QByteArray("\x01\x02", 2));
}

QTEST_GUILESS_MAIN(TstRecordConflicts)
#include "tst_recordconflicts.moc"
