#pragma once

// The main() of benchmarks that need widgets: an offscreen application around the run.

#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

// BeforeExit frees what the benchmarks kept (widgets, connections) while the
// application object still exists.
inline int RunGuiBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}
