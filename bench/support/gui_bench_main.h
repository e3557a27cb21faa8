// The main of a benchmark that builds or paints widgets.
#pragma once

#include "support/bench_main.h"

#include <QtWidgets/QApplication>

namespace tarvello::bench {

// Widgets draw offscreen unless a platform is chosen (a display for looking at them).
inline void drawOffscreenUnlessTold()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline int runWidgetBenchmarks(int argc, char **argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}

inline int runWidgetBookBenchmarks(int argc, char **argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    return runBookBenchmarks(argc, argv);
}

} // namespace tarvello::bench
