// YenoProfessional: start-up. Creates the modules in their order, all owned by the
// application object, then the main window, and runs until the main window closes.

#include "data/adodatenmodule.h"
#include "data/dmyenooptions.h"
#include "foundation/stdregistry.h"
#include "output/messagedialog.h"
#include "platform/application.h"
#include "platform/errorbox.h"
#include "shell/anwendung.h"
#include "shell/bildermodule.h"
#include "shell/info.h"
#include "shell/willkommen.h"
#include "tcm/katalog.h"
#include "tcm/tcmwindows.h"
#include "viewers/viewerwindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// For the end-to-end test and the start-time measurement, the environment value
// YENO_AUTOMATION names a report file: message boxes are answered with their default
// button and listed, and once the main window is up the program writes what it shows
// (connection, enabled commands) to the file and closes through its close command.
class TAutomation {
public:
    explicit TAutomation(const QString& reportFile) : FReportFile(reportFile)
    {
        TMessageForm::Interceptor = [this](TMessageForm& box) {
            FMessages.append(box.Text());
            QPushButton* button = box.DefaultButton() ? box.DefaultButton() : box.CancelButton();
            if (button)
                button->click();
            else
                box.reject();
        };
    }

    // The practice file the program runs on, for the report.
    void SetDaten(TADODatenModule* daten) { FDaten = daten; }

    void Finish(TfmAnwendung& window)
    {
        if (const QString shot = qEnvironmentVariable("YENO_SCREENSHOT"); !shot.isEmpty())
            window.grab().save(shot);
        QJsonObject report;
        report.insert(QStringLiteral("connected"), window.Connected());
        QJsonArray enabled;
        for (QAction* action : window.findChildren<QAction*>())
            if (action->isEnabled() && !action->objectName().isEmpty())
                enabled.append(action->objectName());
        report.insert(QStringLiteral("enabled"), enabled);
        report.insert(QStringLiteral("messages"), QJsonArray::fromStringList(FMessages));
        report.insert(QStringLiteral("catalogReports"), FCatalogReports);
        report.insert(QStringLiteral("catalogsLoaded"), window.CatalogsLoaded());
        report.insert(QStringLiteral("title"), window.windowTitle());
        report.insert(QStringLiteral("practiceFile"), FDaten && FDaten->ADOCYenoDaten().Connected()
                                                          ? FDaten->ADOCYenoDaten().DatabaseFile()
                                                          : QString());
        QFile file(FReportFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QJsonDocument(report).toJson());
        file.close();
        // The start-time measurement waits for this line.
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        window.Command(QStringLiteral("itmBeenden"))->trigger();
    }

    // Each completion as [catalog, all loaded, patient command enabled].
    void RecordCatalog(TfmAnwendung& window, int catalog, bool allLoaded)
    {
        QAction* patients = window.Command(QStringLiteral("itmPatienten"));
        FCatalogReports.append(
            QJsonArray{catalog, allLoaded, window.CatalogsLoaded(), patients && patients->isEnabled()});
    }

private:
    QString FReportFile;
    QPointer<TADODatenModule> FDaten;
    QStringList FMessages;
    QJsonArray FCatalogReports;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("YenoProfessional 3.1"));
    QApplication::setApplicationDisplayName(QStringLiteral("YenoProfessional 3.1"));
    Yeno::InstallErrorBox();

    std::unique_ptr<TAutomation> automation;
    if (const QString report = qEnvironmentVariable("YENO_AUTOMATION"); !report.isEmpty())
        automation = std::make_unique<TAutomation>(report);

    QString settingsFile = TStdRegistry::SettingsFileName(QCoreApplication::applicationFilePath());
    // A settings file we cannot read or create must not stop the program: it runs on defaults.
    auto guarded = [](auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            MessageDialog(QString::fromLocal8Bit(e.what()), TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
        }
    };

    // A settings file that cannot be replaced is read on (the configured databases and
    // password stay in force) and this run's changes are kept in memory; the user hears of
    // it once. A write that fails later in the run (a full disk) is told once as well.
    QTemporaryDir fallback;
    if (const QString cause = TStdRegistry::PrepareSettingsFile(settingsFile); !cause.isEmpty())
        MessageDialog(QStringLiteral("Die Einstellungsdatei %1 kann nicht gespeichert werden.")
                              .arg(QDir::toNativeSeparators(settingsFile)) +
                          QChar(13) + cause + QChar(13) +
                          QStringLiteral("Änderungen an den Einstellungen gelten nur bis zum Programmende."),
                      TMsgDlgType::mtWarning, Btn(TMsgDlgBtn::mbOK));
    TIniFile::SetWriteFailureHandler([](const EFileError& error) {
        MessageDialog(
            QStringLiteral("Die Einstellungen können nicht gespeichert werden.") + QChar(13) +
                QDir::toNativeSeparators(error.FileName()) + QStringLiteral(": ") + error.Message() +
                QChar(13) +
                QStringLiteral(
                    "Diese und weitere Änderungen an den Einstellungen gehen möglicherweise verloren."),
            TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
    });

    std::unique_ptr<TfmWillkommen> welcome;
    guarded([&] { welcome = std::make_unique<TfmWillkommen>(settingsFile); });
    if (welcome) {
        welcome->show();
        welcome->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    QObject* owner = Yeno::ApplicationObject();
    TDataModuleConfig config;
    config.SettingsFile = settingsFile;
    config.ShowError = [](const QString& message) {
        MessageDialog(message, TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
    };
    TADODatenModule* daten = nullptr;
    TdmYenoOptions* options = nullptr;
    TBilderModule* bilder = nullptr;
    guarded([&] { daten = new TADODatenModule(owner, config); });
    if (!daten) // the frame still needs one, without databases
        daten = new TADODatenModule(owner, TDataModuleConfig{fallback.filePath(QStringLiteral("none")),
                                                             fallback.filePath(QStringLiteral("x.ini")),
                                                             {}});
    if (automation)
        automation->SetDaten(daten);
    guarded([&] { options = new TdmYenoOptions(*daten, owner); });
    guarded([&] { bilder = new TBilderModule(owner, settingsFile); });

    // Window classes the main window offers when it decides its commands.
    Yeno::RegisterViewerWindows();
    TfmAnwendung* anwendung = nullptr;
    guarded([&] {
        anwendung = new TfmAnwendung(TAnwendungContext{daten, options, bilder, QString(), settingsFile});
    });
    if (!anwendung)
        return 1;
    Yeno::RegisterApplicationComponent(anwendung);
    // The holder of the three catalogs; the main window starts their loading once shown.
    QPointer<TfmKatalog> katalog;
    guarded([&] { katalog = CreateForm<TfmKatalog>(daten); });
    if (katalog) {
        Yeno::RegisterApplicationComponent(katalog);
        anwendung->SetCatalogLoaders({[katalog] {
                                          if (katalog)
                                              katalog->StartLoading();
                                      },
                                      [katalog] {
                                          if (katalog)
                                              katalog->StopLoading();
                                      }});
    }
    // The reference windows the TCM controls' menus open; they read the catalogs above.
    Yeno::RegisterTCMWindows();
    auto* info = new TfmInfo(daten, anwendung);
    info->hide();
    QObject::connect(anwendung->Command(QStringLiteral("itmInfo")), &QAction::triggered, info,
                     &QDialog::exec);

    welcome.reset();
    anwendung->showMaximized();
    // Without a window manager (a bare X server) maximizing leaves Qt's default size of two
    // thirds of the screen, though the window reports itself maximized: then it fills the
    // screen itself. A window manager has long maximized it by then.
    QTimer::singleShot(200, anwendung, [anwendung] {
        const QScreen* screen = anwendung->screen();
        if (screen && anwendung->width() < screen->availableGeometry().width() * 9 / 10)
            anwendung->setGeometry(screen->availableGeometry());
    });
    if (automation) {
        // A screenshot waits until the window manager has laid the frame out; a connected
        // start also waits for the three catalogs (at most half a minute).
        const int delay = qEnvironmentVariableIsSet("YENO_SCREENSHOT") ? 500 : 0;
        auto finished = std::make_shared<bool>(false);
        auto finish = [&, delay, finished] {
            if (*finished)
                return;
            *finished = true;
            QTimer::singleShot(delay, anwendung, [&] { automation->Finish(*anwendung); });
        };
        QObject::connect(anwendung, &TfmAnwendung::CatalogReported, anwendung,
                         [&, finish](int catalog, bool allLoaded) {
                             automation->RecordCatalog(*anwendung, catalog, allLoaded);
                             if (allLoaded)
                                 finish();
                         });
        if (!anwendung->Connected() || !katalog)
            finish();
        else
            QTimer::singleShot(30000, anwendung, finish);
    }
    const int result = QApplication::exec();
    // Windows still open store their state now ("Aktiv" true) as the frame goes.
    delete anwendung;
    // Stops loaders still running before the catalogs go.
    delete katalog;
    return result;
}
