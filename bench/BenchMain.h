#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <functional>
#include <memory>

// The entry of a benchmark program: the Qt application (a screen-less GUI
// one when the benchmarks draw), every benchmark, then the program's own
// clean-up while the application still exists.
inline int BenchmarksAusfuehren(int argc, char** argv, bool gui, const std::function<void()>& aufraeumen = {})
{
    std::unique_ptr<QCoreApplication> app;
    if (gui) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (aufraeumen)
        aufraeumen();
    benchmark::Shutdown();
    return 0;
}
