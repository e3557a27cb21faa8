// On-device text recognition of a photo, which the desktop build does not have.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QString>

#include <stdexcept>

namespace tarvello {

// An operation this build does not offer. what() is "Unsupported operation: " followed by
// message().
class UnsupportedOperationError : public std::runtime_error
{
public:
    explicit UnsupportedOperationError(const QString &message)
        : std::runtime_error(QString(QStringLiteral("Unsupported operation: ") + message).toStdString())
        , _message(message)
    { }
    const QString &message() const { return _message; }

private:
    QString _message;
};

// Always fails at once, without reading `imageBytes`, with UnsupportedOperationError
// "Local OCR is currently supported on Web platform.". Callers take their other road (the
// AI service).
QFuture<QString> recognizeImageText(const QByteArray &imageBytes);

} // namespace tarvello
