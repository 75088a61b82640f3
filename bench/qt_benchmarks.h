#pragma once

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

// The main of a benchmark program that needs a Qt application: offscreen unless the caller
// chose a platform, the registered benchmarks run inside the application's lifetime.
inline int runQtBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
