// YenoProfessional: start-up. Creates the modules in their order, all owned by the
// application object, then the main window, and runs until the main window closes.

#include "calendar/calendarwindows.h"
#include "data/adodatenmodule.h"
#include "data/dmyenooptions.h"
#include "data/sharedqueries.h"
#include "foundation/stdregistry.h"
#include "output/messagedialog.h"
#include "patients/befundinformationen.h"
#include "patients/patienten.h"
#include "patients/patientendaten.h"
#include "patients/patientwindows.h"
#include "platform/application.h"
#include "platform/dataset.h"
#include "platform/formats.h"
#include "platformwidgets/dbcontrols.h"
#include "platformwidgets/dbnavigator.h"
#include "platformwidgets/errorbox.h"
#include "platformwidgets/yenoapplication.h"
#include "reports/dmberichte.h"
#include "shell/anwendung.h"
#include "shell/bildermodule.h"
#include "shell/controlbars.h"
#include "shell/formregistry.h"
#include "shell/info.h"
#include "shell/patientimagesource.h"
#include "shell/willkommen.h"
#include "tcm/avltreeview.h"
#include "tcm/katalog.h"
#include "tcm/srchtrvedit.h"
#include "tcm/tcmrecords.h"
#include "tcm/tcmwindows.h"
#include "viewers/viewerwindows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <memory>

namespace {

QJsonObject geometryReport(const QWidget* window)
{
    const QRect r = window->geometry();
    return QJsonObject{{QStringLiteral("x"), r.x()},
                       {QStringLiteral("y"), r.y()},
                       {QStringLiteral("width"), r.width()},
                       {QStringLiteral("height"), r.height()},
                       {QStringLiteral("minimized"), window->isMinimized()},
                       {QStringLiteral("maximized"), window->isMaximized()}};
}

// For the end-to-end test and the start-time measurement, the environment value
// YENO_AUTOMATION names a report file: message boxes are answered with their default
// button and listed, and once the main window is up the program writes what it shows
// (connection, enabled commands) to the file and closes through its close command.
// YENO_AUTOMATION_HOST = "x,y,width,height" opens the calendar (unless it reopened by itself)
// and puts its frame there before closing;
// YENO_AUTOMATION_MINIMIZE then minimizes it; YENO_AUTOMATION_DOCK opens a diagnostics
// window, which must not keep the program alive once the main window is closed;
// YENO_AUTOMATION_COMMAND names a command of the "Ansicht" menu to choose before closing.
// YENO_AUTOMATION_PATIENT = "Nachname,Vorname" opens the patient file with the main window's
// command and, when the patient is not in its tree, types it into the master data as a new
// patient and saves it; the report lists the tree's patients.
class TAutomation {
public:
    explicit TAutomation(const QString& reportFile) : FReportFile(reportFile)
    {
        TMessageForm::Interceptor = [this](TMessageForm& box) {
            if (!FShots.isEmpty()) {
                // A question of the screenshot tour: shown for a moment, then answered No.
                pause(800);
                shoot(QStringLiteral("frage-ueber-katalog.png"));
                if (QPushButton* no = box.Button(TMsgDlgBtn::mbNo)) {
                    no->click();
                    return;
                }
            }
            // Which windows the user could see when the box came.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String("fmWillkommen"))
                    FWelcomeAtMessage = true;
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
        report.insert(QStringLiteral("welcomeAtMessage"), FWelcomeAtMessage);
        if (const QWidget* host = window.OpenWindow(wcTerminplanung))
            report.insert(QStringLiteral("host"), geometryReport(host->parentWidget()));
        placeHost(window);
        if (!qEnvironmentVariableIsEmpty("YENO_AUTOMATION_DOCK"))
            report.insert(QStringLiteral("dockOpened"), openDiagnostics() != nullptr);
        if (const QString id = qEnvironmentVariable("YENO_AUTOMATION_COMMAND"); !id.isEmpty())
            report.insert(QStringLiteral("afterCommand"), runViewCommand(window, id));
        if (const QString patient = qEnvironmentVariable("YENO_AUTOMATION_PATIENT"); !patient.isEmpty())
            report.insert(QStringLiteral("patientFile"), patientFile(window, patient));
        if (!FShots.isEmpty())
            screenshotTour();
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
    void placeHost(TfmAnwendung& window)
    {
        const QStringList values = qEnvironmentVariable("YENO_AUTOMATION_HOST").split(u',');
        if (values.size() != 4)
            return;
        if (!window.OpenWindow(wcTerminplanung))
            window.Command(QStringLiteral("itmTerminplanung"))->trigger();
        QWidget* host = window.OpenWindow(wcTerminplanung);
        if (!host || !host->parentWidget())
            return;
        QWidget* frame = host->parentWidget();
        frame->showNormal();
        frame->setGeometry(values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt());
        if (!qEnvironmentVariableIsEmpty("YENO_AUTOMATION_MINIMIZE"))
            frame->showMinimized();
    }

    // YENO_AUTOMATION_SHOTS names a folder for pictures of the screen under a window
    // manager: two diagnostics windows opened one after the other, then the catalog dialog
    // of the first one and the search's question over it.
    void screenshotTour()
    {
        QPointer<QWidget> one = openDiagnostics();
        pause(800);
        QPointer<QWidget> two = openDiagnostics();
        pause(800);
        shoot(QStringLiteral("zwei-dockfenster.png"));
        if (two)
            two->close();
        pause(300);
        TYenoForm::ModalInterceptor = [this](TYenoForm&) {
            pause(800);
            shoot(QStringLiteral("katalog-ueber-diagnostik.png"));
            if (TfmKatalog* katalog = TfmKatalog::Instance()) {
                // A tool bar dragged off floats in a small window of its own.
                if (TDockControlBar* bar = katalog->findChildren<TDockControlBar*>().value(0)) {
                    const QPoint from(4, 4);
                    const QPoint to(120, -160);
                    QMouseEvent press(QEvent::MouseButtonPress, from, bar->mapToGlobal(from), Qt::LeftButton,
                                      Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(bar, &press);
                    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton,
                                     Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(bar, &move);
                    QMouseEvent release(QEvent::MouseButtonRelease, to, bar->mapToGlobal(to), Qt::LeftButton,
                                        Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(bar, &release);
                    pause(600);
                    shoot(QStringLiteral("katalog-werkzeugleiste.png"));
                }
                katalog->SrchOverview()->setText(QStringLiteral("zzzz"));
                katalog->SrchOverview()->Search();
                katalog->CancelButton()->click();
            }
        };
        if (one)
            if (auto* button = one->findChild<QAbstractButton*>(QStringLiteral("tbtnSymptomKatalog")))
                button->click();
        TYenoForm::ModalInterceptor = nullptr;
        pause(300);
    }

    // Chooses the command in the "Ansicht" menu as the user does; the titles of the windows
    // of their own then shown, or nothing when the menu does not offer it enabled.
    static QJsonArray runViewCommand(TfmAnwendung& window, const QString& id)
    {
        QJsonArray titles;
        QMenu* menu = window.Menu(QStringLiteral("mnuAnsicht"));
        QAction* command = window.Command(id);
        if (!menu || !command || !menu->actions().contains(command) || !command->isEnabled())
            return titles;
        command->trigger();
        pause(300);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &window && top->isVisible() && !top->windowTitle().isEmpty())
                titles.append(top->windowTitle());
        return titles;
    }

    QJsonObject patientFile(TfmAnwendung& window, const QString& patient)
    {
        QJsonObject out;
        QAction* command = window.Command(QStringLiteral("itmPatienten"));
        out.insert(QStringLiteral("commandEnabled"), command && command->isEnabled());
        if (command && command->isEnabled())
            command->trigger();
        pause(300);
        auto* file = qobject_cast<TfmPatienten*>(window.OpenWindow(wcPatienten));
        out.insert(QStringLiteral("opened"), file != nullptr);
        if (!file || !file->Patientendaten())
            return out;
        const QStringList name = patient.split(u',');
        const QString nachname = name.value(0).trimmed();
        const QString vorname = name.value(1).trimmed();
        const auto patients = [file] {
            QJsonArray names;
            QTreeWidget* tree = file->PatientTree();
            for (int g = 0; g < tree->topLevelItemCount(); ++g)
                for (int p = 0; p < tree->topLevelItem(g)->childCount(); ++p)
                    names.append(tree->topLevelItem(g)->child(p)->text(0));
            return names;
        };
        const bool present = patients().contains(QJsonValue(PatientDisplayName(nachname, vorname)));
        if (!present) {
            // As the user does: a new patient from the file, the names typed, saved.
            TfmPatientendaten* data = file->Patientendaten();
            Yeno::SendMessage(file, WM_FORMCOMMAND, FormCommand(mkPatient, fcNewRecord), 0);
            for (const auto& [field, text] : {std::pair{QStringLiteral("Nachname"), nachname},
                                              std::pair{QStringLiteral("Vorname"), vorname}})
                if (auto* edit = qobject_cast<QLineEdit*>(data->FieldControl(field))) {
                    edit->setFocus();
                    edit->insert(text);
                }
            data->Navigator()->BtnClick(TNavigateBtn::nbPost);
            pause(100);
        }
        out.insert(QStringLiteral("created"), !present);
        out.insert(QStringLiteral("patients"), patients());
        const QTreeWidgetItem* chosen = file->PatientTree()->currentItem();
        out.insert(QStringLiteral("chosen"), chosen ? chosen->text(0) : QString());
        out.insert(QStringLiteral("pagesVisible"), file->PageVisible(TfmPatienten::pgDiagnosen) &&
                                                       file->PageVisible(TfmPatienten::pgTherapien));
        out.insert(QStringLiteral("title"), file->windowTitle());
        if (const QString consultation = qEnvironmentVariable("YENO_AUTOMATION_CONSULTATION");
            !consultation.isEmpty())
            out.insert(QStringLiteral("consultation"), consultationPath(*file, consultation));
        return out;
    }

    // The first consultation node of the chosen patient's "&Diagnosen" page tree, or none.
    static QTreeWidgetItem* firstConsultationNode(TfmPatienten& file)
    {
        QTreeWidget* tree = file.PageTree(TfmPatienten::pgDiagnosen);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (TfmPatienten::NodeLevel(*it) == 2)
                return *it;
        return nullptr;
    }

    // A node of the page tree chosen as the user clicks it.
    static void clickPageNode(TfmPatienten& file, QTreeWidgetItem* node)
    {
        file.PageTree(TfmPatienten::pgDiagnosen)->setCurrentItem(node);
        file.PageTreeClick(TfmPatienten::pgDiagnosen);
        pause(100);
    }

    // On the "&Diagnosen" page: a patient without a consultation gets one as the user starts it
    // from the patient's node (the automatic appointment comes after its question), with the
    // description and the first finding typed and the first three symptoms of the catalog
    // chosen in the symptom catalog dialog, then saved. Reports the page's appointments with
    // their consultations and what the consultation window shows of the first one.
    QJsonObject consultationPath(TfmPatienten& file, const QString& texts)
    {
        QJsonObject out;
        const qsizetype earlier = FMessages.size();
        file.Pages()->setCurrentIndex(TfmPatienten::pgDiagnosen);
        pause(100);
        QTreeWidget* tree = file.PageTree(TfmPatienten::pgDiagnosen);
        TfmBefundinformationen* window = file.Befundinformationen();
        if (!window || tree->topLevelItemCount() == 0)
            return out;
        const bool create = firstConsultationNode(file) == nullptr;
        out.insert(QStringLiteral("created"), create);
        if (create) {
            clickPageNode(file, tree->topLevelItem(0));
            window->Navigator()->BtnClick(TNavigateBtn::nbInsert);
            const QStringList parts = texts.split(u'|');
            if (QLineEdit* description = window->DescriptionBox()->lineEdit()) {
                description->setFocus();
                description->insert(parts.value(0));
            }
            if (QPlainTextEdit* finding = window->HeadingMemo(window->HeadingIDs().value(0));
                finding && parts.size() > 1) {
                finding->setFocus();
                pause(50);
                finding->insertPlainText(parts.value(1));
            }
            window->SetActiveTab(TfmBefundinformationen::tabSymptome);
            // The catalog dialog runs its own modal loop; the choice is made in it.
            QTimer::singleShot(0, [] {
                TfmKatalog* katalog = TfmKatalog::Instance();
                if (!katalog)
                    return;
                TAVLTreeView* overview = katalog->OverviewTree(TCatalogState::csSymptome);
                int chosen = 0;
                for (QTreeWidgetItemIterator it(overview); *it && chosen < 3; ++it)
                    if (overview->IsItemNode(*it)) {
                        katalog->MoveEntry(*it, TSelectionEvts::nInclude);
                        ++chosen;
                    }
                katalog->OkButton()->click();
            });
            window->CatalogButton()->click();
            window->Navigator()->BtnClick(TNavigateBtn::nbPost);
            pause(100);
        }
        out.insert(QStringLiteral("messages"), QJsonArray::fromStringList(FMessages.mid(earlier)));
        QJsonArray appointments;
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i) {
            const QTreeWidgetItem* appointment = tree->topLevelItem(0)->child(i);
            QJsonArray records;
            for (int r = 0; r < appointment->childCount(); ++r)
                records.append(appointment->child(r)->text(0));
            appointments.append(QJsonObject{{QStringLiteral("id"), TfmPatienten::NodeID(appointment)},
                                            {QStringLiteral("consultations"), records}});
        }
        out.insert(QStringLiteral("appointments"), appointments);
        QTreeWidgetItem* node = firstConsultationNode(file);
        if (!node)
            return out;
        clickPageNode(file, node);
        out.insert(QStringLiteral("id"), window->RecordID());
        out.insert(QStringLiteral("appointment"), window->EinzelterminID());
        out.insert(QStringLiteral("description"), window->DescriptionBox()->currentText());
        if (const QPlainTextEdit* finding = window->HeadingMemo(window->HeadingIDs().value(0)))
            out.insert(QStringLiteral("finding"), finding->toPlainText());
        window->SetActiveTab(TfmBefundinformationen::tabSymptome);
        QJsonArray symptoms;
        TSymptomTree* shown = window->SymptomTree();
        for (QTreeWidgetItemIterator it(shown); *it; ++it)
            if (shown->IsItemNode(*it))
                symptoms.append(TCatalog::Entry(*it)->ID);
        out.insert(QStringLiteral("symptoms"), symptoms);
        return out;
    }

    static void pause(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    void shoot(const QString& name) const
    {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QDir(FShots).filePath(name));
    }

    // A diagnostics window for the first symptom of the catalog.
    static QWidget* openDiagnostics()
    {
        TfmKatalog* katalog = TfmKatalog::Instance();
        QTreeWidget* tree = katalog ? katalog->OverviewTree(TCatalogState::csSymptome) : nullptr;
        QTreeWidgetItem* node = tree ? tree->topLevelItem(0) : nullptr;
        while (node && node->childCount() > 0)
            node = node->child(0);
        if (!node)
            return nullptr;
        const TTCMDiagnostikData data{node, node->text(0)};
        return Yeno::FormRegistry::OpenDocking(mkDiagnostics, &data);
    }

    QString FReportFile;
    QPointer<TADODatenModule> FDaten;
    QStringList FMessages;
    QJsonArray FCatalogReports;
    bool FWelcomeAtMessage = false;
    const QString FShots = qEnvironmentVariable("YENO_AUTOMATION_SHOTS");
};

} // namespace

int main(int argc, char* argv[])
{
    TYenoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("YenoProfessional 3.1"));
    Yeno::InstallErrorBox();
    QLocale::setDefault(Yeno::ProgramLocale());

    std::unique_ptr<TAutomation> automation;
    if (const QString report = qEnvironmentVariable("YENO_AUTOMATION"); !report.isEmpty())
        automation = std::make_unique<TAutomation>(report);

    QString settingsFile = TStdRegistry::SettingsFileName(QCoreApplication::applicationFilePath());
    // The welcome window stays on top of everything: a message of a failed start behind it
    // would make the program look hung, so it goes before the first message.
    std::unique_ptr<TfmWillkommen> welcome;
    auto showError = [&welcome](const QString& message) {
        welcome.reset();
        MessageDialog(message, TMsgDlgType::mtError, Btn(TMsgDlgBtn::mbOK));
    };
    // A settings file we cannot read or create must not stop the program: it runs on defaults.
    auto guarded = [&showError](auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            showError(QString::fromLocal8Bit(e.what()));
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
    // Every window keeps its placement in the file this run works with.
    Yeno::SetSettingsFile(settingsFile);

    guarded([&] { welcome = std::make_unique<TfmWillkommen>(settingsFile); });
    if (welcome) {
        welcome->show();
        welcome->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    QObject* owner = Yeno::ApplicationObject();
    TDataModuleConfig config;
    config.SettingsFile = settingsFile;
    config.ShowError = showError;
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
    // The report module; windows reach it through TdmBerichte::Instance().
    if (options)
        guarded([&] { new TdmBerichte(*daten, *options, owner); });
    guarded([&] { bilder = new TBilderModule(owner, settingsFile); });
    // Patient, appointment and record pictures show whether invoice positions bill them.
    std::unique_ptr<TDatabasePatientImageSource> patientImages;
    if (bilder) {
        patientImages = std::make_unique<TDatabasePatientImageSource>(*daten);
        bilder->SetPatientImageSource(patientImages.get());
    }

    // Window classes the main window offers when it decides its commands.
    Yeno::RegisterViewerWindows();
    Yeno::RegisterCalendarWindows();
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
                                      },
                                      [katalog](const auto& beginPhase, const auto& step) {
                                          if (katalog)
                                              katalog->ReloadCaptions(beginPhase, step);
                                      }});
    }
    // The reference windows the TCM controls' menus open; they read the catalogs above.
    Yeno::RegisterTCMWindows();
    Yeno::RegisterPatientWindows();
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
    // The windows closed with the frame and stored their state; they go before it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete anwendung;
    // Stops loaders still running before the catalogs go.
    delete katalog;
    if (bilder)
        bilder->SetPatientImageSource(nullptr);
    return result;
}
