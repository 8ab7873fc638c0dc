#include "platform/dataerror.h"
#include "platform/datafield.h"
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
             "INSERT INTO Akupunkturtafeln (AkupunkturtafelID, BildID) VALUES (1, 1), (2, 2)",
             "INSERT INTO Akupunkturtafelpunkte (AkupunkturtafelID, PunktID) VALUES (1, 102), (1, 103), "
             "(2, 101)"});
    }
    void cleanup() { FDb.reset(); }

    // A selection is made whole: a point that cannot be stored leaves no selection behind.
    void selectionIsMadeWhole()
    {
        const QSqlDatabase practice = FDb->Module->ADOCYenoDaten().Database();
        const int first = Yeno::ChartSelection::Create(practice, {101, 102});
        QCOMPARE(Yeno::ChartSelection::Points(practice, first), (QList<int>{101, 102}));
        FDb->Practice({"CREATE TEMP TRIGGER refuse BEFORE INSERT ON Tafelauswahlpunkte WHEN NEW.PunktID = "
                       "999 BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END"});
        QVERIFY_THROWS_EXCEPTION(EDataSetError, Yeno::ChartSelection::Create(practice, {103, 999}));
        QCOMPARE(FDb->PracticeScalar("SELECT COUNT(*) FROM Tafelauswahlpunkte WHERE PunktID = 103").toInt(),
                 0);
        const int all = Yeno::ChartSelection::CreateAllPlaced(practice);
        QVERIFY(all != first);
        QCOMPARE(Yeno::ChartSelection::Points(practice, all).size(), 3);
        Yeno::ChartSelection::Clear(practice, first);
        Yeno::ChartSelection::Add(practice, first, 103);
        QCOMPARE(Yeno::ChartSelection::Points(practice, first), QList<int>{103});
        QCOMPARE(Yeno::ChartSelection::Points(practice, all).size(), 3);
    }

    // Two programs on one file, and two chart windows in one program, each show their own
    // selection: the charts of one never list another's points, and dropping one leaves the
    // others. Nothing of them reaches the practice file.
    void selectionsAreTheirOwn()
    {
        const QSqlDatabase a = FDb->Module->ADOCYenoDaten().Database();
        const QString other = QStringLiteral("zweites Programm");
        {
            QSqlDatabase b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
            b.setDatabaseName(a.databaseName());
            QVERIFY(b.open());
            const int treated = Yeno::ChartSelection::Create(a, {101});
            const int allOfB = Yeno::ChartSelection::CreateAllPlaced(b);
            QCOMPARE(charts(a, treated), QList<int>{2});
            QCOMPARE(points(a, treated, 2), QList<int>{101});
            QCOMPARE(charts(b, allOfB), (QList<int>{1, 2}));

            // A second window of the first program.
            const int research = Yeno::ChartSelection::Create(a, {102});
            QCOMPARE(charts(a, research), QList<int>{1});
            QCOMPARE(points(a, research, 1), QList<int>{102});
            QCOMPARE(charts(a, treated), QList<int>{2});
            Yeno::ChartSelection::Drop(a, research);
            QVERIFY(charts(a, research).isEmpty());
            QCOMPARE(points(a, treated, 2), QList<int>{101});
            // A key is never handed out twice, so a dropped window's key shows nothing new.
            QVERIFY(Yeno::ChartSelection::Create(a, {103}) > research);
            QVERIFY(charts(a, research).isEmpty());

            // The selections are the connections' own tables, never tables of the file.
            QCOMPARE(
                ConnectedModule::Scalar(b, QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE "
                                                          "name LIKE 'Tafelauswahl%'"))
                    .toInt(),
                0);
            QCOMPARE(ConnectedModule::Scalar(b, QStringLiteral("SELECT COUNT(DISTINCT AuswahlID) FROM "
                                                               "temp.Tafelauswahlpunkte"))
                         .toInt(),
                     1);
            b.close();
        }
        QSqlDatabase::removeDatabase(other);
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
        // The selection's tables are the connection's own, made before its first selection.
        Yeno::ChartSelection::Prepare(module.ADOCYenoDaten().Database());
        TDataSet query;
        query.SetDatabase(database == 0   ? module.ADOCYenoDaten().Database()
                          : database == 1 ? module.ADOCYenoLng().Database()
                                          : module.ADOCYenoBilder().Database());
        query.SetSQL(sql);
        query.Open();
        QVERIFY(query.Active());
    }

private:
    // The charts (AkupunkturtafelID) of a selection, and the points of one of them, as the
    // chart window reads them.
    static QList<int> charts(const QSqlDatabase& db, int key)
    {
        Yeno::ChartSelection::TChartStatements s;
        Yeno::ChartSelection::StatementsOf(atAuswahlPunkte, s);
        return column(db, s.Charts, {{QStringLiteral("AuswahlID"), key}},
                      QStringLiteral("AkupunkturtafelID"));
    }
    static QList<int> points(const QSqlDatabase& db, int key, int chart)
    {
        Yeno::ChartSelection::TChartStatements s;
        Yeno::ChartSelection::StatementsOf(atAuswahlPunkte, s);
        return column(db, s.Points,
                      {{QStringLiteral("AuswahlID"), key}, {QStringLiteral("AkupunkturtafelID"), chart}},
                      QStringLiteral("ID"));
    }
    static QList<int> column(const QSqlDatabase& db, const QString& sql,
                             const QList<QPair<QString, QVariant>>& params, const QString& name)
    {
        TDataSet query;
        query.SetDatabase(db);
        query.SetSQL(sql);
        for (const auto& [param, value] : params)
            query.SetParam(param, value);
        query.Open();
        QList<int> ids;
        for (query.First(); !query.Eof(); query.Next())
            ids.append(query.FieldByName(name)->AsInteger());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::unique_ptr<ConnectedModule> FDb;
};

QTEST_GUILESS_MAIN(TstTCMRecords)
#include "tst_tcmrecords.moc"
