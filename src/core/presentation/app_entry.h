// The application entry: what the desktop runner calls once Qt is up and its window exists.
#pragma once

#include <QtCore/QStringList>

class QMainWindow;

namespace tarvello {

// Runs the start-up sequence and puts the root view into `window` (as its central
// widget). `entryArguments` are the command-line arguments after the program path;
// the application takes none and ignores them. Never throws: a start-up failure
// shows the recovery screen in the window instead.
void runAppEntry(QMainWindow &window, const QStringList &entryArguments);

} // namespace tarvello
