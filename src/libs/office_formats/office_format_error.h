// The error the office readers raise for content they cannot read safely.
#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace tarvello {

// Content that is malformed or breaks a safety limit. what() is the plain-English sentence.
class OfficeFormatError : public std::runtime_error
{
public:
    explicit OfficeFormatError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace tarvello
