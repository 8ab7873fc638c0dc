#pragma once

// A catalog read from real practice and language files, as the catalog dialog wires it:
// the two data sets of one catalog and the master tree a TCatalog fills from them.

#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "platformwidgets/treeindex.h"
#include "tcm/catalog.h"
#include "tcm/nodeimages.h"
#include "tcm/tcmranking.h"

#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

QString uniqueName(const char* prefix)
{
    static int counter = 0;
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++counter);
}

// The two data sets of one catalog on a practice and a language file.
class CatalogDatabase {
public:
    explicit CatalogDatabase(TCatalogState state, const QString& dataFolder = {})
        : FPractice(uniqueName("tst-practice")), FLanguage(uniqueName("tst-language"))
    {
        QString folder = dataFolder;
        if (folder.isEmpty()) {
            using K = Yeno::Schema::TDatabaseKind;
            folder = FFolder.Daten();
            DataFolderFixture::MakeDatabase(folder + QStringLiteral("YenoData.mdb"), K::Practice);
            DataFolderFixture::MakeDatabase(folder + QStringLiteral("Deutsch/YenoLng.mdb"), K::Language);
        }
        FPractice.SetFiles(folder + QStringLiteral("/YenoData.mdb"), {});
        FLanguage.SetFiles(folder + QStringLiteral("/Deutsch/YenoLng.mdb"), {});
        if (!FPractice.Open() || !FLanguage.Open())
            qFatal("cannot open the catalog files");
        const TCatalogQueries queries = CatalogQueries(state);
        DataSet.SetDatabase(FPractice.Database());
        DataSet.SetSQL(queries.DataSet);
        Details.SetDatabase(FLanguage.Database());
        Details.SetSQL(queries.Details);
    }

    // A symptom row and its text.
    void AddSymptom(int id, int parentId, bool item, int bedeutung, const QString& text,
                    bool westlich = false)
    {
        QSqlQuery q(FPractice.Database());
        q.prepare(QStringLiteral(
            "INSERT INTO Symptomgliederung (SymptomgliederungsID, ParentID, Symptom, Bedeutung, "
            "TCMIDList, Westlich) VALUES (?, ?, ?, ?, ?, ?)"));
        q.addBindValue(id);
        q.addBindValue(parentId);
        q.addBindValue(item ? 1 : 0);
        q.addBindValue(bedeutung);
        q.addBindValue(item ? QStringLiteral("4\r5") : QString());
        q.addBindValue(westlich ? 1 : 0);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QSqlQuery t(FLanguage.Database());
        t.prepare(QStringLiteral(
            "INSERT INTO Symptomgliederungsangaben (SymptomgliederungsID, Text) VALUES (?, ?)"));
        t.addBindValue(id);
        t.addBindValue(text);
        QVERIFY2(t.exec(), qPrintable(t.lastError().text()));
    }

    // Items 1 .. count captioned "S<ID>", each under the one before when chained, else
    // at the top level; one statement per file keeps large fixtures quick.
    void AddNumbered(int count, bool chained)
    {
        const QString numbers =
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < %1) ")
                .arg(count);
        QSqlQuery q(FPractice.Database());
        QVERIFY2(
            q.exec(numbers + QStringLiteral("INSERT INTO Symptomgliederung (SymptomgliederungsID, ParentID, "
                                            "Symptom, Bedeutung, Westlich) SELECT i, %1, 1, 0, 0 FROM n")
                                 .arg(chained ? QStringLiteral("i - 1") : QStringLiteral("0"))),
            qPrintable(q.lastError().text()));
        QSqlQuery t(FLanguage.Database());
        QVERIFY2(t.exec(numbers +
                        QStringLiteral("INSERT INTO Symptomgliederungsangaben (SymptomgliederungsID, Text) "
                                       "SELECT i, 'S' || i FROM n")),
                 qPrintable(t.lastError().text()));
    }

    QSqlDatabase Practice() const { return FPractice.Database(); }
    QSqlDatabase Language() const { return FLanguage.Database(); }

private:
    DataFolderFixture FFolder;
    TADOConnection FPractice;
    TADOConnection FLanguage;

public:
    // Declared after the connections, so that they are destroyed first.
    TDataSet DataSet;
    TDataSet Details;
};

// A catalog with its master tree, wired as the catalog dialog wires it.
struct Catalog {
    explicit Catalog(CatalogDatabase& db, int indexBase = 14)
    {
        Yeno::SetIndexBase(&Tree, indexBase);
        Cat = std::make_unique<TCatalog>();
        Cat->SetTreeView(&Tree);
        Cat->SetDataSet(&db.DataSet);
        Cat->SetDetails(&db.Details);
        Cat->OnTerminate = [this](TCatalog&) { ++Terminated; };
    }
    ~Catalog() { Cat.reset(); }

    QTreeWidgetItem* Node(int id) const { return Cat->TreeIndex()->GetTreeNode(id); }

    QTreeWidget Tree;
    std::unique_ptr<TCatalog> Cat;
    int Terminated = 0;
};

// The TCM and the symptom catalog of one data folder, both loaded.
struct DiagnosisCatalogs {
    explicit DiagnosisCatalogs(const QString& folder)
        : TCMDb(TCatalogState::csTCMDiagnosen, folder), SymptomDb(TCatalogState::csSymptome, folder),
          TCM(TCMDb, 3), Symptoms(SymptomDb, 14)
    {
        // Both readers at once, as the program starts them.
        TCM.Cat->LoadTree();
        Symptoms.Cat->LoadTree();
        TCM.Cat->WaitFor();
        Symptoms.Cat->WaitFor();
    }

    // A ranking over these catalogs and the folder's practice database.
    void Wire(TTCMRanking& ranking)
    {
        ranking.SetTCMKatalog(TCM.Cat.get());
        ranking.SetSymptomkatalog(Symptoms.Cat.get());
        ranking.SetDatabase(TCMDb.Practice());
    }

    CatalogDatabase TCMDb;
    CatalogDatabase SymptomDb;
    Catalog TCM;
    Catalog Symptoms;
};

} // namespace
