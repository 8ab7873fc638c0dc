// Time from process start to the main window shown and connected, for the program on a
// copy of the built data folder and for an empty main window built the same way. The
// goal is a ratio below 3. Runs without a display (offscreen).
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The folder lives until the process ends and is then removed with its content.
QTemporaryDir& programFolder()
{
    static QTemporaryDir dir;
    // Initialising a static runs the copying once, at the first call; later calls only return the
    // folder.
    static const bool ready = [] {
        QFile::copy(QStringLiteral(YENO_PROGRAM), dir.filePath(QStringLiteral("yenoprofessional")));
        const QString from = QStringLiteral(YENO_BUILT_DATA_DIR);
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = dir.filePath(QStringLiteral("Daten/") + QDir(from).relativeFilePath(file));
            // QFile::copy creates no directories, so the target's folder has to exist first. A
            // file sub/x in the source ends up as Daten/sub/x.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
        }
        return true;
    }();
    Q_UNUSED(ready);
    return dir;
}

void startUntilReady(benchmark::State& state, const QString& program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // This call also triggers the copying if it has not happened yet, so it falls before the loop
    // and outside the measured time for both programs.
    env.insert(QStringLiteral("YENO_AUTOMATION"), programFolder().filePath(QStringLiteral("report.json")));
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(program, {});
        // Ends once a whole line has arrived, or when waiting fails because 30 seconds pass
        // without output or the process has ended.
        while (!process.canReadLine() && process.waitForReadyRead(30000)) {
        }
        // Taken before the line is read and checked. The library expects seconds, hence the
        // division of the nanoseconds.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // A timeout or an early exit leaves no such line and so counts as an error too.
        if (process.readLine().trimmed() != "ready")
            state.SkipWithError("the program did not report its main window");
        // Closing down is not timed, but it is waited for, so that it does not overlap with the
        // next start.
        process.waitForFinished(30000);
    }
}

void BM_ProgramStart(benchmark::State& state)
{
    startUntilReady(state, programFolder().filePath(QStringLiteral("yenoprofessional")));
}

void BM_EmptyMainWindowStart(benchmark::State& state)
{
    startUntilReady(state, QStringLiteral(YENO_BASELINE));
}

} // namespace

// Manual time makes the library use the value set in the loop. The count is fixed because each
// iteration starts a whole process.
BENCHMARK(BM_EmptyMainWindowStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProgramStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    // The windows belong to the child processes, so an application object without a GUI is enough
    // here.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
