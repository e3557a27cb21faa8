// The refusal of a migration store: a state that the requested operation cannot proceed from.
#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace tarvello {

// what() reads "Bad state: " followed by the English sentence; that text form is what run
// warnings and screens show. message() is the sentence alone.
class MigrationStateError : public std::runtime_error
{
public:
    explicit MigrationStateError(const QString &message)
        : std::runtime_error(QString(QStringLiteral("Bad state: ") + message).toStdString())
        , _message(message)
    { }

    const QString &message() const { return _message; }

private:
    QString _message;
};

} // namespace tarvello
