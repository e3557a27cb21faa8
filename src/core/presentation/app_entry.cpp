// The application entry. For now it only gives the window an empty root view.
#include "core/presentation/app_entry.h"

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QWidget>

namespace tarvello {

void runAppEntry(QMainWindow &window, const QStringList &entryArguments)
{
    Q_UNUSED(entryArguments);
    auto *root = new QWidget(&window);
    root->setObjectName(QStringLiteral("rootWidget"));
    window.setCentralWidget(root);
}

} // namespace tarvello
