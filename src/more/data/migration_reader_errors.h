// The errors that migration readers raise: a format error for content they cannot read
// safely, and an invalid-argument error for a caller's mistake.
#pragma once

#include "libs/office_formats/office_format_error.h"

#include <QtCore/QString>

#include <stdexcept>
#include <string>

namespace tarvello {

// Content that is malformed or breaks a safety limit (the office readers' error).
using MigrationFormatError = OfficeFormatError;

// A caller passed an argument that the reader refuses. what() reads
// "Invalid argument (<name>): <value>. <message>".
class MigrationArgumentError : public std::invalid_argument
{
public:
    MigrationArgumentError(const QString &argumentName, const QString &value, const QString &message)
        : std::invalid_argument(QString(QStringLiteral("Invalid argument (") + argumentName + QStringLiteral("): ")
            + value + QStringLiteral(". ") + message)
                                    .toStdString())
        , _argumentName(argumentName)
        , _value(value)
        , _message(message)
    { }

    const QString &argumentName() const { return _argumentName; }
    const QString &value() const { return _value; }
    const QString &message() const { return _message; }

private:
    QString _argumentName;
    QString _value;
    QString _message;
};

} // namespace tarvello
