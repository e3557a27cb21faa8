// The main of a benchmark that builds or paints widgets.
#pragma once

#include "support/bench_main.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace tarvello::bench {

// Widgets draw offscreen unless a platform is chosen (a display for looking at them).
inline void drawOffscreenUnlessTold()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the event loop until `done` holds (checked every millisecond).
template<typename Done> void waitUntil(Done done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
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
