// Configuration values: service base addresses, API keys and OAuth client values.
//
// Nothing secret lives in the source. A value comes from, in order: an override set
// in-process (the runner loads them from the preferences; tests set them), the
// environment variable TARVELLO_<KEY> (key upper-cased, '.' and '-' as '_'), then the
// caller's default.
#pragma once

#include <QtCore/QString>

namespace tarvello::config {

QString value(const QString &key, const QString &fallback = {});
void setOverride(const QString &key, const QString &value);
void clearOverrides();

// The environment variable that carries `key`.
QString environmentName(const QString &key);

} // namespace tarvello::config
