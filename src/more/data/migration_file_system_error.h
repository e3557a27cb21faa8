// The failure of a file operation of the migration stores: what failed, on which path, and why.
#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace tarvello {

// what() reads the sentence, then the path and the system's reason when there are any:
// "Cannot write the copy, path = '/…/x.bin.partial' (No space left on device)".
class MigrationFileSystemError : public std::runtime_error
{
public:
    MigrationFileSystemError(
        const QString &message, const QString &path = {}, const QString &reason = {}, bool outOfSpace = false)
        : std::runtime_error(describe(message, path, reason).toStdString())
        , _message(message)
        , _path(path)
        , _outOfSpace(outOfSpace)
    { }

    const QString &message() const { return _message; }
    const QString &path() const { return _path; }
    // The disk or the user's quota is full.
    bool isOutOfSpace() const { return _outOfSpace; }

private:
    static QString describe(const QString &message, const QString &path, const QString &reason)
    {
        QString text = message;
        if (!path.isEmpty())
            text += QStringLiteral(", path = '") + path + QStringLiteral("'");
        if (!reason.isEmpty())
            text += QStringLiteral(" (") + reason + QStringLiteral(")");
        return text;
    }

    QString _message;
    QString _path;
    bool _outOfSpace;
};

} // namespace tarvello
