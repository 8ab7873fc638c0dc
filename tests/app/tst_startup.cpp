#include "copyfolder.h"
#include "foundation/stdregistry.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The program as the user starts it: its own folder with "Daten" beside it.
class TstStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void startsConnectedAndClosesCleanly();
    void brokenPracticeDatabaseLeavesTheFrame_data();
    void brokenPracticeDatabaseLeavesTheFrame();
    void hostWindowComesBackWhereItWas();
    void diagnosticsFromTheViewMenu();
    void dockingWindowDoesNotKeepTheProgramRunning();
    void patientFileKeepsANewPatient();

private:
    // Runs the program until it closes itself; the report of what its main window showed.
    // Extra environment values steer the automation (see the program's start-up).
    QJsonObject run(const QHash<QString, QString>& extra = {});
    QStringList enabled(const QJsonObject& report) const
    {
        QStringList names;
        for (const QJsonValue& v : report.value(QStringLiteral("enabled")).toArray())
            names << v.toString();
        return names;
    }

    std::unique_ptr<QTemporaryDir> FDir;
    QString FProgram;
};

void TstStartup::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FProgram = FDir->filePath(QStringLiteral("yenoprofessional"));
    QVERIFY(QFile::copy(QStringLiteral(YENO_PROGRAM), FProgram));
    CopyFolder(QStringLiteral(YENO_BUILT_DATA_DIR), FDir->filePath(QStringLiteral("Daten")));
}

QJsonObject TstStartup::run(const QHash<QString, QString>& extra)
{
    const QString reportFile = FDir->filePath(QStringLiteral("report.json"));
    QFile::remove(reportFile);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("YENO_AUTOMATION"), reportFile);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(FProgram, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        qWarning("the program did not close");
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning("exit code %d", process.exitCode());
    QFile file(reportFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void TstStartup::startsConnectedAndClosesCleanly()
{
    const QJsonObject report = run();
    QVERIFY(!report.isEmpty());
    QCOMPARE(report.value(QStringLiteral("connected")).toBool(), true);
    QCOMPARE(report.value(QStringLiteral("title")).toString(), QStringLiteral("YenoProfessional"));
    QVERIFY(report.value(QStringLiteral("messages")).toArray().isEmpty());
    const QStringList commands = enabled(report);
    for (const char* name : {"mnuBearbeiten", "mnuFenster", "mnuHilfe", "itmBeenden", "itmSpracheBestimmen"})
        QVERIFY2(commands.contains(QLatin1String(name)), name);
    // The patient window exists; its command is on once the catalogs are loaded.
    QCOMPARE(commands.contains(QStringLiteral("itmPatienten")),
             report.value(QStringLiteral("catalogsLoaded")).toBool());

    // The three catalogs report one by one; the loaded state comes with the third.
    const QJsonArray reports = report.value(QStringLiteral("catalogReports")).toArray();
    QCOMPARE(reports.size(), 3);
    QSet<int> catalogs;
    for (int i = 0; i < 3; ++i) {
        const QJsonArray r = reports.at(i).toArray();
        catalogs.insert(r.at(0).toInt());
        const bool last = i == 2;
        QCOMPARE(r.at(1).toBool(), last);
        QCOMPARE(r.at(2).toBool(), last);
    }
    QCOMPARE(catalogs, (QSet<int>{0, 1, 2}));
    QVERIFY(report.value(QStringLiteral("catalogsLoaded")).toBool());

    TStdRegistry settings(FDir->filePath(QStringLiteral("yenoprofessional.ini")));
    QVERIFY(settings.OpenKey(QStringLiteral("Voreinstellungen\\Tipps und Darstellung"), false));
    QCOMPARE(settings.ReadStringDef(QStringLiteral("Symbolleiste"), {}), QStringLiteral("1"));
    QCOMPARE(settings.ReadStringDef(QStringLiteral("Screentipps"), {}), QStringLiteral("1"));
    QVERIFY(settings.OpenKey(QStringLiteral("Parameter"), false));
    QVERIFY(settings.ReadIntegerDef(QStringLiteral("SpracheID"), 0) != 0);

    // A second start on the settings it left runs the same way.
    QCOMPARE(run().value(QStringLiteral("connected")).toBool(), true);
}

void TstStartup::brokenPracticeDatabaseLeavesTheFrame_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("broken practice database") << "garbage";
    QTest::newRow("no data folder") << "no folder";
    QTest::newRow("unreadable settings file") << "settings";
}

void TstStartup::brokenPracticeDatabaseLeavesTheFrame()
{
    QFETCH(QString, damage);
    const QString daten = FDir->filePath(QStringLiteral("Daten"));
    bool connected = false;
    if (damage == QLatin1String("garbage")) {
        QFile file(daten + QStringLiteral("/YenoData.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
    } else if (damage == QLatin1String("no folder")) {
        QVERIFY(QDir(daten).removeRecursively());
    } else {
        // A folder where the settings file should be: nothing can read or write it.
        QVERIFY(QDir().mkpath(FDir->filePath(QStringLiteral("yenoprofessional.ini"))));
        connected = true;
    }
    const QJsonObject report = run();
    QVERIFY(!report.isEmpty());
    QCOMPARE(report.value(QStringLiteral("connected")).toBool(), connected);
    QVERIFY(!report.value(QStringLiteral("messages")).toArray().isEmpty());
    // The welcome window, always on top, was gone before the first message came.
    QCOMPARE(report.value(QStringLiteral("welcomeAtMessage")).toBool(), false);
    if (connected)
        return;
    QStringList commands = enabled(report);
    commands.removeIf([](const QString& n) { return !n.startsWith(QLatin1String("itm")); });
    commands.sort();
    QCOMPARE(commands, (QStringList{"itmBeenden", "itmGross", "itmHomePage", "itmInfo", "itmKlein",
                                    "itmMittel", "itmSchliessen", "itmSpracheBestimmen"}));
}

void TstStartup::hostWindowComesBackWhereItWas()
{
    // The first run opens a host window, moves and sizes it and ends with it open.
    const QHash<QString, QString> host{
        {QStringLiteral("YENO_AUTOMATION_HOST"), QStringLiteral("40,30,520,310")}};
    const QJsonObject first = run(host);
    QVERIFY(!first.isEmpty());
    QVERIFY(!first.contains(QStringLiteral("host")));
    // The next start reopens it at that place and size.
    const QJsonObject second = run(host);
    QVERIFY(second.contains(QStringLiteral("host")));
    const QJsonObject shown = second.value(QStringLiteral("host")).toObject();
    QCOMPARE(QRect(shown.value(QStringLiteral("x")).toInt(), shown.value(QStringLiteral("y")).toInt(),
                   shown.value(QStringLiteral("width")).toInt(),
                   shown.value(QStringLiteral("height")).toInt()),
             QRect(40, 30, 520, 310));
    QCOMPARE(shown.value(QStringLiteral("minimized")).toBool(), false);
    QCOMPARE(shown.value(QStringLiteral("maximized")).toBool(), false);
}

void TstStartup::diagnosticsFromTheViewMenu()
{
    // The reference is reachable from the main window: the menu opens an empty evaluation.
    const QJsonObject report =
        run({{QStringLiteral("YENO_AUTOMATION_COMMAND"), QStringLiteral("itmTCMDiagnostik")}});
    QVERIFY(!report.isEmpty());
    const QJsonArray titles = report.value(QStringLiteral("afterCommand")).toArray();
    QVERIFY2(titles.contains(QStringLiteral("TCM-Diagnostik")), QJsonDocument(titles).toJson().constData());
}

void TstStartup::dockingWindowDoesNotKeepTheProgramRunning()
{
    // run() fails when the program has not ended within a minute of its close command.
    const QJsonObject report = run({{QStringLiteral("YENO_AUTOMATION_DOCK"), QStringLiteral("1")}});
    QVERIFY(!report.isEmpty());
    QVERIFY(report.value(QStringLiteral("dockOpened")).toBool());
}

void TstStartup::patientFileKeepsANewPatient()
{
    // The first start opens the patient file from the main window, creates the patient and
    // records a consultation for it on the "Diagnosen" page.
    const QHash<QString, QString> patient{
        {QStringLiteral("YENO_AUTOMATION_PATIENT"), QStringLiteral("Lindner,Jana")},
        {QStringLiteral("YENO_AUTOMATION_CONSULTATION"), QStringLiteral("Erstbefragung|Schlafstörungen")}};
    const QJsonObject report = run(patient);
    const QJsonObject first = report.value(QStringLiteral("patientFile")).toObject();
    QVERIFY2(first.value(QStringLiteral("opened")).toBool(), QJsonDocument(first).toJson().constData());
    QVERIFY(first.value(QStringLiteral("created")).toBool());
    QVERIFY(first.value(QStringLiteral("patients")).toArray().contains(QStringLiteral("Lindner, Jana")));
    QCOMPARE(first.value(QStringLiteral("chosen")).toString(), QStringLiteral("Lindner, Jana"));
    QVERIFY(first.value(QStringLiteral("pagesVisible")).toBool());
    const QJsonObject made = first.value(QStringLiteral("consultation")).toObject();
    QVERIFY2(made.value(QStringLiteral("created")).toBool(), QJsonDocument(made).toJson().constData());
    // The only question was the one for the consultation's appointment.
    QCOMPARE(made.value(QStringLiteral("messages")).toArray().size(), 1);
    QVERIFY(made.value(QStringLiteral("id")).toInt() > 0);
    QCOMPARE(made.value(QStringLiteral("description")).toString(), QStringLiteral("Erstbefragung"));
    QCOMPARE(made.value(QStringLiteral("finding")).toString(), QStringLiteral("Schlafstörungen"));
    QCOMPARE(made.value(QStringLiteral("symptoms")).toArray().size(), 3);
    // One appointment, made for the consultation, holding it.
    const QJsonArray appointments = made.value(QStringLiteral("appointments")).toArray();
    QCOMPARE(appointments.size(), 1);
    QCOMPARE(appointments.at(0).toObject().value(QStringLiteral("id")).toInt(),
             made.value(QStringLiteral("appointment")).toInt());
    QCOMPARE(appointments.at(0).toObject().value(QStringLiteral("consultations")).toArray(),
             QJsonArray{QStringLiteral("Erstbefragung")});

    // The next start finds it all there, nothing made twice.
    const QJsonObject second = run(patient).value(QStringLiteral("patientFile")).toObject();
    QVERIFY2(second.value(QStringLiteral("opened")).toBool(), QJsonDocument(second).toJson().constData());
    QVERIFY(!second.value(QStringLiteral("created")).toBool());
    const QVariantList names = second.value(QStringLiteral("patients")).toArray().toVariantList();
    QCOMPARE(names.count(QVariant(QStringLiteral("Lindner, Jana"))), 1);
    QJsonObject found = second.value(QStringLiteral("consultation")).toObject();
    QVERIFY2(!found.value(QStringLiteral("created")).toBool(), QJsonDocument(found).toJson().constData());
    QVERIFY(found.value(QStringLiteral("messages")).toArray().isEmpty());
    QJsonObject expected = made;
    for (const QString& differing : {QStringLiteral("created"), QStringLiteral("messages")}) {
        found.remove(differing);
        expected.remove(differing);
    }
    QCOMPARE(found, expected);

    // The practice file holds the one appointment, marked for a consultation, and the one
    // consultation with its finding and a symptom list.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(report.value(QStringLiteral("practiceFile")).toString());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral(
            "SELECT Einzeltermine.EinzelterminID, CAST(Einzeltermine.Flag AS INTEGER) % 2, "
            "Befragungen.BefragungsID, length(Befragungen.SymptomIDList), "
            "(SELECT Befund FROM Befragungsbefunde WHERE "
            "Befragungsbefunde.BefragungsID=Befragungen.BefragungsID) "
            "FROM Patienten INNER JOIN Einzeltermine ON Einzeltermine.PatientenID=Patienten.PatientenID "
            "LEFT JOIN Befragungen ON Befragungen.EinzelterminID=Einzeltermine.EinzelterminID "
            "WHERE Patienten.Nachname='Lindner'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), made.value(QStringLiteral("appointment")).toInt());
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toInt(), made.value(QStringLiteral("id")).toInt());
        QVERIFY(q.value(3).toInt() > 0);
        QCOMPARE(q.value(4).toString(), QStringLiteral("Schlafstörungen"));
        QVERIFY(!q.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
