// Connecting and localizing: ConnectDBs + LoadResources on the built data folder,
// against the bare QtSql calls that read the same tables; and SetComponents over a
// window of 500 components with a 20,000-row component table.
#include "benchmain.h"
#include "data/adodatenmodule.h"
#include "datafolderfixture.h"
#include "platform/components.h"
#include "shell/localization.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

// Times three jobs on a throwaway copy of the data folder. A Folder copies the built files into a
// temporary directory on construction and hands out a module configured for that copy, so inserted
// rows never reach the built data. The connect benchmark and the bare QtSql loop read the copy as
// it is. The component benchmark first fills the language file, then opens the module and builds a
// form whose object names match part of the inserted rows.
struct Folder {
    QTemporaryDir Dir;
    QString Daten() const { return Dir.path() + QStringLiteral("/Daten/"); }
    QString Settings() const { return Dir.path() + QStringLiteral("/bench.ini"); }

    Folder() { CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), Daten()); }

    std::unique_ptr<TADODatenModule> Module() const
    {
        TDataModuleConfig config;
        config.ProgramFolder = Dir.path();
        config.SettingsFile = Settings();
        return std::make_unique<TADODatenModule>(nullptr, config);
    }
};

void BM_ConnectDBsAndLoadResources(benchmark::State& state)
{
    Folder folder;
    auto module = folder.Module();
    // No ConnectDBs call has been made yet, so this relies on the constructor having connected.
    // Without the check, a folder that fails to open would be timed as if it worked.
    if (!module->Connected()) {
        state.SkipWithError("data folder does not connect");
        return;
    }
    for (auto _ : state) {
        module->ConnectDBs();
        module->LoadResources();
        benchmark::DoNotOptimize(module->Connected());
    }
}
BENCHMARK(BM_ConnectDBsAndLoadResources)->Unit(benchmark::kMillisecond);

// The same files opened and read with nothing but QtSql.
void BM_BareQtSqlCalls(benchmark::State& state)
{
    Folder folder;
    const QStringList files{folder.Daten() + "YenoPicture.mdb", folder.Daten() + "YenoData.mdb",
                            folder.Daten() + "Deutsch/YenoLng.mdb"};
    for (auto _ : state) {
        for (int i = 0; i < files.size(); ++i) {
            const QString name = QStringLiteral("bare%1").arg(i);
            {
                // The inner block ends the life of db and q before removeDatabase runs. Qt warns
                // that a connection is still in use, and its queries stop working, if a handle
                // outlives the removal.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(files[i]);
                db.open();
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT ZuvSysDB.* FROM ZuvSysDB"));
                while (q.next())
                    benchmark::DoNotOptimize(q.value(0));
                // Index 2 is the language file, the one of the three that is asked for Komponenten
                // and Texte.
                if (i == 2) {
                    q.exec(QStringLiteral("SELECT Component, Caption, Hint FROM Komponenten"));
                    while (q.next())
                        benchmark::DoNotOptimize(q.value(1));
                    q.exec(QStringLiteral("SELECT * FROM Texte"));
                    while (q.next())
                        benchmark::DoNotOptimize(q.value(2));
                }
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
}
BENCHMARK(BM_BareQtSqlCalls)->Unit(benchmark::kMillisecond);

void BM_SetComponents500(benchmark::State& state)
{
    Folder folder;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(folder.Daten() + "Deutsch/YenoLng.mdb");
        db.open();
        // One transaction spans the 20,000 inserts; otherwise SQLite would commit after each row.
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO Komponenten (Component, Caption, Hint) VALUES (?, ?, ?)"));
        for (int f = 0; f < 40; ++f)
            for (int c = 0; c < 500; ++c) {
                // The key is form name, one backslash, component name. For f = 7 and c = 12 it is
                // fmFenster7\btnKnopf12, with the caption "Knopf 12".
                q.addBindValue(QStringLiteral("fmFenster%1\\btnKnopf%2").arg(f).arg(c));
                q.addBindValue(QStringLiteral("Knopf %1").arg(c));
                q.addBindValue(QStringLiteral("Kurz|Lange Erklärung %1").arg(c));
                q.exec();
            }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    // Opened only after the rows are committed and the filling connection is gone.
    auto module = folder.Module();

    QWidget form;
    // The form takes the name used for f = 7, so 500 of the 20,000 rows belong to it.
    form.setObjectName(QStringLiteral("fmFenster7"));
    Yeno::MarkAsOwner(&form);
    for (int c = 0; c < 500; ++c) {
        QObject* component = nullptr;
        // Gives 167 buttons, 167 labels and 166 actions. They share the btnKnopf prefix whatever
        // their class, because the inserted rows know no other name.
        switch (c % 3) {
        case 0:
            component = new QPushButton(&form);
            break;
        case 1:
            component = new QLabel(&form);
            break;
        default:
            component = new QAction(&form);
        }
        component->setObjectName(QStringLiteral("btnKnopf%1").arg(c));
    }
    for (auto _ : state)
        Yeno::SetComponents(*module, &form);
    state.counters["components"] = 500;
}
BENCHMARK(BM_SetComponents500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // No cleanup callback is passed: the folders, modules and the form are locals of the benchmark
    // functions and are gone when those return.
    return RunGuiBenchmarks(argc, argv);
}
