// Entry point of the desktop runner: starts Qt, creates the main window, hands over to the app.
#include "core/presentation/app_entry.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Rurireva VAR"));
    window.resize(1280, 720);
    tarvello::runAppEntry(window, QApplication::arguments().mid(1));
    window.show();
    return application.exec();
}
