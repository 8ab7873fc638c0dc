#pragma once

#include <QApplication>

// The program's application object. Every user action reaches the program through an
// event; an exception that leaves a handler ends that action only and is shown in the
// standard error box (an abort silently), instead of ending the program.
class TYenoApplication : public QApplication {
    Q_OBJECT
public:
    TYenoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
