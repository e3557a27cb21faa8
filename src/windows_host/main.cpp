// Entry point of the desktop runner: starts Qt and shows the main window.
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Rurireva VAR"));
    window.resize(1280, 720);
    window.show();
    return application.exec();
}
