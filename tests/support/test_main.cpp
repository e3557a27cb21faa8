// Shared main of the test executables: a headless QApplication, then GoogleTest.
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t ownServer = 0;

void stopOwnServer()
{
    if (ownServer > 0) {
        kill(ownServer, SIGTERM);
        waitpid(ownServer, nullptr, 0);
        ownServer = 0;
    }
}

// With the xcb platform and no display (the display tier of make test, make screenshots),
// runs this test under an X server of its own, so that parallel tests never take each
// other's keyboard focus. The server picks a free display itself and names it on a pipe,
// so parallel starts never race for a number; it ends with this process.
void runUnderOwnDisplayIfAsked()
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || !qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int named[2];
    if (pipe(named) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t parent = getpid();
    ownServer = fork();
    if (ownServer < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (ownServer == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        close(named[0]);
        const std::string fd = std::to_string(named[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
            static_cast<char *>(nullptr));
        std::perror("Xvfb");
        _exit(127);
    }
    close(named[1]);
    std::string display;
    char c = 0;
    while (read(named[0], &c, 1) == 1 && c != '\n')
        display.push_back(c);
    close(named[0]);
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        stopOwnServer();
        std::exit(1);
    }
    qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(display));
    std::atexit(stopOwnServer);
}

// "--on-own-display" (the display tier of make test) runs on the xcb platform under an X
// server of this test's own, whatever the caller's platform and display; it is taken off
// the command line before GoogleTest reads it.
void takeDisplayTierArgument(int &argc, char **argv)
{
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "--on-own-display") != 0)
            continue;
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("DISPLAY");
        for (int rest = n; rest < argc; ++rest)
            argv[rest] = argv[rest + 1];
        --argc;
        return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    takeDisplayTierArgument(argc, argv);
    // Test discovery runs the executables outside ctest's environment too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    runUnderOwnDisplayIfAsked();
    int status = 0;
    {
        QApplication application(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("TarvelloTests"));
        QCoreApplication::setApplicationName(QStringLiteral("TarvelloTests"));
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    stopOwnServer();
    return status;
}
