// The one text form of instants in the staging database and of source modification times.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

class QFileInfo;

namespace tarvello {

// UTC ISO-8601 with milliseconds and a trailing Z: "2026-04-01T09:05:07.123Z"; empty for an
// unknown (invalid) instant.
QString migrationUtcText(const QDateTime &instant);
// The present instant in that form.
QString migrationUtcNowText();
// A file's last modification time in that form; empty when the time cannot be read. The scan
// records its files' times through migrationUtcText and Stage 2 compares them as text, so
// both must take them from here.
QString migrationModifiedAtUtcText(const QFileInfo &file);

} // namespace tarvello
