// Which addresses the application's outside calls may go to.
#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace tarvello::config {

// The configuration value that lets plain http reach this machine's loopback ("true");
// tests set it for the doubles they start on 127.0.0.1. Production leaves it unset.
inline const QString kAllowLoopbackHttpKey = QStringLiteral("network.allow-loopback-http");

// True for an https address with a host, and for an http one to a loopback host
// (127.0.0.0/8, ::1, localhost) while "network.allow-loopback-http" is "true".
bool isSecureServiceAddress(const QUrl &url);

// The configuration value `key` as a base address with its trailing slashes dropped;
// empty when it is unset or isSecureServiceAddress refuses it (the refusal is logged).
QString secureBaseUrl(const QString &key);

} // namespace tarvello::config
