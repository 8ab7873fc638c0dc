#include "data/catalogedits.h"
#include "platform/dataerror.h"
#include "sharedqueriesfixture.h"

#include <QTest>

// The practitioner's own edits of the reference catalogs, on a practice file of the schema.

class TstCatalogEdits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FDb = std::make_unique<ConnectedModule>();
        QVERIFY2(FDb->Module->ConnectDBs(), qPrintable(FDb->Errors.join('\n')));
        FDb->Practice(
            {"INSERT INTO TCMBegriffsgliederung (TCMBegriffsgliederungsID, TCMBegriff, Notiz) "
             "VALUES (7, 1, 'eigene Notiz')",
             "INSERT INTO Akupunkturpunkte (PunktID, Punkt) VALUES (101, 1), (102, 1), (103, 1)",
             "INSERT INTO TCMBegriffsbehandlungspunkte (TCMBegriffsID, PunktID) VALUES (7, 101)",
             "INSERT INTO Symptomgliederung (SymptomgliederungsID, Symptom, Bedeutung) VALUES (5, 1, 0)"});
        // The other workstation: a connection of its own on the same file.
        FOther = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("andererArbeitsplatz"));
        FOther.setDatabaseName(FDb->Module->ADOCYenoDaten().Database().databaseName());
        QVERIFY(FOther.open());
    }
    void cleanup()
    {
        FOther.close();
        FOther = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("andererArbeitsplatz"));
        FDb.reset();
    }

    // The combination is one unit: stored whole, or, with a point the file does not hold,
    // refused whole with the old combination kept.
    void punktkombination_data()
    {
        QTest::addColumn<QList<int>>("points");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("after");
        QTest::newRow("replaced") << QList<int>{102, 103} << true << "102,103";
        QTest::newRow("emptied") << QList<int>{} << true << "";
        QTest::newRow("unknown point refuses all") << QList<int>{102, 999} << false << "101";
    }
    void punktkombination()
    {
        QFETCH(QList<int>, points);
        QFETCH(bool, stored);
        QFETCH(QString, after);
        const QSqlDatabase practice = FDb->Module->ADOCYenoDaten().Database();
        bool threw = false;
        try {
            Yeno::SetPunktkombination(practice, 7, {101}, points);
        } catch (const EDataSetError&) {
            threw = true;
        }
        QCOMPARE(threw, !stored);
        QCOMPARE(FDb->PracticeScalar("SELECT IFNULL(group_concat(PunktID), '') FROM (SELECT PunktID FROM "
                                     "TCMBegriffsbehandlungspunkte WHERE TCMBegriffsID = 7 ORDER BY PunktID)")
                     .toString(),
                 after);
    }

    // A combination changed at another workstation after the window read it is not
    // overwritten; compared with what is stored now, it is replaced.
    void punktkombinationChangedElsewhere_data()
    {
        QTest::addColumn<QList<int>>("theirs");
        QTest::newRow("replaced") << QList<int>{102};
        QTest::newRow("grown") << QList<int>{101, 102};
        QTest::newRow("emptied") << QList<int>{};
    }
    void punktkombinationChangedElsewhere()
    {
        QFETCH(QList<int>, theirs);
        const QSqlDatabase practice = FDb->Module->ADOCYenoDaten().Database();
        const QList<int> read = Yeno::StoredPunktkombination(practice, 7);
        QCOMPARE(read, QList<int>{101});
        Yeno::SetPunktkombination(FOther, 7, read, theirs);
        QVERIFY_THROWS_EXCEPTION(ERecordChangedError, Yeno::SetPunktkombination(practice, 7, read, {103}));
        QCOMPARE(Yeno::StoredPunktkombination(practice, 7), theirs);
        // The same points chosen elsewhere: nothing is lost, so nothing is refused.
        Yeno::SetPunktkombination(practice, 7, read, theirs);
        Yeno::SetPunktkombination(practice, 7, Yeno::StoredPunktkombination(practice, 7), {103, 101});
        QCOMPARE(Yeno::StoredPunktkombination(FOther, 7), (QList<int>{101, 103}));
    }

    // A significance is stored where the file still holds the value the window read; changed
    // at another workstation or gone, it is refused and the stored one stays.
    void symptomBedeutung_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("theirs"); // set at the other workstation first, -1 for none
        QTest::addColumn<int>("ours");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("after");
        QTest::newRow("as read") << 5 << -1 << 1 << true << 1;
        QTest::newRow("changed elsewhere") << 5 << 1 << 0 << false << 1;
        QTest::newRow("same choice elsewhere") << 5 << 1 << 1 << true << 1;
        QTest::newRow("set back elsewhere") << 5 << 0 << 1 << true << 1;
        QTest::newRow("no such symptom") << 6 << -1 << 1 << false << -1;
    }
    void symptomBedeutung()
    {
        QFETCH(int, id);
        QFETCH(int, theirs);
        QFETCH(int, ours);
        QFETCH(bool, stored);
        QFETCH(int, after);
        const QSqlDatabase practice = FDb->Module->ADOCYenoDaten().Database();
        const int read = Yeno::StoredSymptomBedeutung(practice, id).value_or(0);
        if (theirs >= 0)
            ConnectedModule::Run(FOther, {QStringLiteral("UPDATE Symptomgliederung SET Bedeutung = %1 WHERE "
                                                         "SymptomgliederungsID = %2")
                                              .arg(theirs)
                                              .arg(id)});
        bool refused = false;
        try {
            Yeno::SetSymptomBedeutung(FDb->Module.get(), id, read, ours);
        } catch (const ERecordChangedError&) {
            refused = true;
        }
        QCOMPARE(refused, !stored);
        QCOMPARE(Yeno::StoredSymptomBedeutung(FOther, id).value_or(-1), after);
        QVERIFY_THROWS_EXCEPTION(EDataSetError, Yeno::SetSymptomBedeutung(nullptr, 5, 0, 1));
    }

    // The other workstation holding the file as a writer: the write waits, then says so and
    // stores nothing.
    void writeWaitsForTheOtherWorkstation()
    {
        const QSqlDatabase practice = FDb->Module->ADOCYenoDaten().Database();
        ConnectedModule::Run(FOther,
                             {QStringLiteral("PRAGMA busy_timeout = 0"), QStringLiteral("BEGIN IMMEDIATE")});
        ConnectedModule::Run(practice, {QStringLiteral("PRAGMA busy_timeout = 50")});
        QVERIFY_THROWS_EXCEPTION(EDataSetError, Yeno::SetPunktkombination(practice, 7, {101}, {102}));
        ConnectedModule::Run(FOther, {QStringLiteral("ROLLBACK")});
        QCOMPARE(Yeno::StoredPunktkombination(practice, 7), QList<int>{101});
    }

    void storedNote()
    {
        const QSqlDatabase practice = FDb->Module->ADOCYenoDaten().Database();
        const auto note =
            Yeno::StoredNote(practice, "TCMBegriffsgliederung", "TCMBegriffsgliederungsID", 7, "Notiz");
        QVERIFY(note);
        QCOMPARE(note->toString(), QString("eigene Notiz"));
        QVERIFY(!Yeno::StoredNote(practice, "TCMBegriffsgliederung", "TCMBegriffsgliederungsID", 8, "Notiz"));
        QVERIFY_THROWS_EXCEPTION(EDataSetError,
                                 Yeno::StoredNote(practice, "Fehlt", "TCMBegriffsgliederungsID", 7, "Notiz"));
    }

private:
    std::unique_ptr<ConnectedModule> FDb;
    QSqlDatabase FOther;
};

QTEST_GUILESS_MAIN(TstCatalogEdits)
#include "tst_catalogedits.moc"
