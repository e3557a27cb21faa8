// Shared main of the test executables: a headless QApplication, then GoogleTest.
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// With the xcb platform and no display (make screenshots), runs this test under an X
// server of its own, so that parallel tests never take each other's keyboard focus.
void runUnderOwnDisplayIfAsked(char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || !qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    std::vector<char *> command { const_cast<char *>("xvfb-run"), const_cast<char *>("--auto-servernum"),
        const_cast<char *>("--server-args=-screen 0 1920x1080x24 -nolisten tcp") };
    for (char **argument = argv; *argument; ++argument)
        command.push_back(*argument);
    command.push_back(nullptr);
    execvp(command.front(), command.data());
    std::perror("xvfb-run");
}

} // namespace

int main(int argc, char **argv)
{
    // Test discovery runs the executables outside ctest's environment too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    runUnderOwnDisplayIfAsked(argv);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TarvelloTests"));
    QCoreApplication::setApplicationName(QStringLiteral("TarvelloTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
