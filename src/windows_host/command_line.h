// The runner's command line: the arguments after the program path, as UTF-8.
#pragma once

#include <QtCore/QByteArrayList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello::host {

// UTF-8 of a text; nothing (or text with an unpaired surrogate) gives the empty text.
QByteArray toUtf8(const std::optional<QString> &text);

// Every argument after the first (the program path), in order, each through toUtf8.
QByteArrayList readCommandLineArguments(const QStringList &processArguments);

} // namespace tarvello::host
