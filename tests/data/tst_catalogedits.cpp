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
        FDb->Practice({"INSERT INTO TCMBegriffsgliederung (TCMBegriffsgliederungsID, TCMBegriff, Notiz) "
                       "VALUES (7, 1, 'eigene Notiz')",
                       "INSERT INTO Akupunkturpunkte (PunktID, Punkt) VALUES (101, 1), (102, 1), (103, 1)",
                       "INSERT INTO TCMBegriffsbehandlungspunkte (TCMBegriffsID, PunktID) VALUES (7, 101)"});
    }
    void cleanup() { FDb.reset(); }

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
            Yeno::SetPunktkombination(practice, 7, points);
        } catch (const EDataSetError&) {
            threw = true;
        }
        QCOMPARE(threw, !stored);
        QCOMPARE(FDb->PracticeScalar("SELECT IFNULL(group_concat(PunktID), '') FROM (SELECT PunktID FROM "
                                     "TCMBegriffsbehandlungspunkte WHERE TCMBegriffsID = 7 ORDER BY PunktID)")
                     .toString(),
                 after);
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
};

QTEST_GUILESS_MAIN(TstCatalogEdits)
#include "tst_catalogedits.moc"
