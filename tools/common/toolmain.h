#pragma once

// What the build's tools share around their work: messages on the console, the usage on a
// wrong call, and picking the way a tool was called from its first argument.

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <limits>

namespace Yeno::Tool {

// The exit code of a call the tool cannot take.
constexpr int kWrongCall = 2;

// One line, in the console's encoding.
inline void Print(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", qPrintable(text));
}

// A message on stderr behind the tool's name, so that a build log says who failed.
inline void Fail(const QString& message)
{
    Print(stderr, QCoreApplication::applicationName() + QStringLiteral(": ") + message);
}

inline int Usage(const QString& text)
{
    Print(stderr, text);
    return kWrongCall;
}

// Rendering needs no screen, and the build may run without one; a platform the caller
// chose stays.
inline void RunWithoutScreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// One way to call a tool: the first argument and how many arguments follow it. A command
// without a flag takes the whole call (one that starts with a file).
struct TCommand {
    static constexpr qsizetype kNoLimit = std::numeric_limits<qsizetype>::max();

    QString Flag{};
    qsizetype MinArgs = 0;
    qsizetype MaxArgs = 0;
    std::function<int(const QStringList& args)> Run{}; // the arguments after the flag
};

// Runs the first command that fits the program's arguments and returns its exit code; the
// usage when none does.
inline int RunCommand(const QStringList& arguments, const QString& usage, const QList<TCommand>& commands)
{
    const QStringList args = arguments.mid(1);
    for (const TCommand& command : commands) {
        const bool flagged = !command.Flag.isEmpty();
        if (flagged && (args.isEmpty() || args.first() != command.Flag))
            continue;
        const QStringList rest = flagged ? args.mid(1) : args;
        if (rest.size() >= command.MinArgs && rest.size() <= command.MaxArgs)
            return command.Run(rest);
    }
    return Usage(usage);
}

} // namespace Yeno::Tool
