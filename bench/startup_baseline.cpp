// The yardstick for the program's start: an empty main window built the same way. It
// prints "ready" once shown, as the program does under YENO_AUTOMATION, and closes.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.showMaximized();
    QTimer::singleShot(0, &window, [&window] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        window.close();
    });
    return QApplication::exec();
}
