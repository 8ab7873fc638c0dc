#include "platform/dataerror.h"
#include "platform/dataset.h"
#include "sharedqueriesfixture.h"
#include "tcm/chartselection.h"
#include "tcm/tcmqueries.h"

#include <QTest>

// The records of the TCM windows on files of the schema: the chart selection and the
// statements the windows' data sets run.

class TstTCMRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FDb = std::make_unique<ConnectedModule>();
        QVERIFY2(FDb->Module->ConnectDBs(), qPrintable(FDb->Errors.join('\n')));
        FDb->Practice(
            {"INSERT INTO Akupunkturpunkte (PunktID, Punkt) VALUES (101, 1), (102, 1), (103, 1)",
             "INSERT INTO Akupunkturtafeln (AkupunkturtafelID, BildID) VALUES (1, 1)",
             "INSERT INTO Akupunkturtafelpunkte (AkupunkturtafelID, PunktID) VALUES (1, 102), (1, 103)"});
    }
    void cleanup() { FDb.reset(); }

    // The selection is replaced whole; a point that cannot be stored leaves it as it was.
    void selectionIsReplacedWhole()
    {
        const QSqlDatabase practice = FDb->Module->ADOCYenoDaten().Database();
        Yeno::ChartSelection::Replace(practice, {101, 102});
        QCOMPARE(selection(), QString("101,102"));
        FDb->Practice(
            {"CREATE TEMP TRIGGER refuse BEFORE INSERT ON Akupunkturpunktauswahl WHEN NEW.PunktID = "
             "999 BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END"});
        QVERIFY_THROWS_EXCEPTION(EDataSetError, Yeno::ChartSelection::Replace(practice, {103, 999}));
        QCOMPARE(selection(), QString("101,102"));
        Yeno::ChartSelection::SelectAllPlaced(practice);
        QCOMPARE(selection(), QString("102,103"));
        Yeno::ChartSelection::Clear(practice);
        Yeno::ChartSelection::Add(practice, 101);
        QCOMPARE(selection(), QString("101"));
    }

    // Every statement of the windows runs on a file of the schema, its parameters unbound.
    void statementsRun_data()
    {
        QTest::addColumn<int>("database"); // 0 practice, 1 language, 2 pictures
        QTest::addColumn<QString>("sql");
        for (int kind = atTCMPunkte; kind <= atAuswahlPunkte; ++kind) {
            Yeno::ChartSelection::TChartStatements s;
            QVERIFY(Yeno::ChartSelection::StatementsOf(TAkupunkturtafelTyp(kind), s));
            QTest::addRow("charts %d", kind) << 0 << s.Charts;
            QTest::addRow("chart points %d", kind) << 0 << s.Points;
        }
        QTest::newRow("chart pictures") << 2 << Yeno::ChartSelection::PicturesStatement();
        QTest::newRow("point codes") << 1 << Yeno::ChartSelection::CodesStatement();
        for (auto state :
             {TCatalogState::csTCMDiagnosen, TCatalogState::csSymptome, TCatalogState::csAkupunkturpunkte}) {
            QTest::addRow("catalog %d", int(state)) << 0 << CatalogQueries(state).DataSet;
            QTest::addRow("catalog texts %d", int(state)) << 1 << CatalogQueries(state).Details;
        }
        for (int kind = gtTCMDiagnoseSymptome; kind <= gtAkupunkturpunktTCMDiagnosen; ++kind)
            QTest::addRow("outline %d", kind) << 0 << Yeno::TCMQueries::OutlineOf(TGliederungsTyp(kind));
        QTest::newRow("symptoms of a term") << 0 << Yeno::TCMQueries::SymptomsOfTerm();
        QTest::newRow("combination of a term") << 0 << Yeno::TCMQueries::CombinationOfTerm();
        QTest::newRow("roots") << 0 << Yeno::TCMQueries::RootsOfTerm();
        QTest::newRow("branches") << 0 << Yeno::TCMQueries::BranchesOfTerm();
        QTest::newRow("term texts") << 1 << Yeno::TCMQueries::TermTexts();
        QTest::newRow("term note") << 0 << Yeno::TCMQueries::TermNote();
        QTest::newRow("point circles") << 0 << Yeno::TCMQueries::PointCircles();
        QTest::newRow("point note") << 0 << Yeno::TCMQueries::PointNote();
        QTest::newRow("point texts") << 1
                                     << Yeno::TCMQueries::PointTexts({"Funktion", "Indikation",
                                                                      "Qualifikation", "Erlaeuterung",
                                                                      "Nadelung"});
    }
    void statementsRun()
    {
        QFETCH(int, database);
        QFETCH(QString, sql);
        TADODatenModule& module = *FDb->Module;
        TDataSet query;
        query.SetDatabase(database == 0   ? module.ADOCYenoDaten().Database()
                          : database == 1 ? module.ADOCYenoLng().Database()
                                          : module.ADOCYenoBilder().Database());
        query.SetSQL(sql);
        query.Open();
        QVERIFY(query.Active());
    }

private:
    QString selection() const
    {
        return FDb
            ->PracticeScalar("SELECT IFNULL(group_concat(PunktID), '') FROM (SELECT PunktID FROM "
                             "Akupunkturpunktauswahl ORDER BY PunktID)")
            .toString();
    }

    std::unique_ptr<ConnectedModule> FDb;
};

QTEST_GUILESS_MAIN(TstTCMRecords)
#include "tst_tcmrecords.moc"
