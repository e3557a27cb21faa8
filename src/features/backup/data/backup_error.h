// The failure of a backup or sync step, with the text form the backup screens show.
#pragma once

#include <QtCore/QString>

#include <exception>
#include <stdexcept>
#include <utility>

namespace tarvello {

// what() is the message alone; textForm() is what a screen or a status line shows: the
// message behind the prefix of its kind. Plain failures read "Exception: …", state
// failures (nobody signed in, nothing confirmed) "Bad state: …"; failures that describe
// themselves (a time-out, a network failure) have no prefix. Other kinds (the Drive
// sign-in's, say) derive and pass their own prefix.
//
// Described failures the sign-in and Drive steps raise for a wait that ran out start
// their message with "TimeoutException: ".
class BackupError : public std::runtime_error
{
public:
    static BackupError plain(const QString &message) { return BackupError(QStringLiteral("Exception: "), message); }
    static BackupError state(const QString &message) { return BackupError(QStringLiteral("Bad state: "), message); }
    static BackupError described(const QString &message) { return BackupError(QString(), message); }
    // The vault no longer accepts the account's sign-in (or there is none): nothing but
    // signing in again lets an upload through.
    static BackupError needingSignIn(BackupError error)
    {
        error._needsSignIn = true;
        return error;
    }

    QString message() const { return QString::fromUtf8(what()); }
    // Kinds that add more to their text form (the Drive sign-in's cause) override this.
    virtual QString textForm() const { return _prefix + message(); }
    bool isStateError() const { return _prefix == QLatin1String("Bad state: "); }
    bool needsSignIn() const { return _needsSignIn; }

protected:
    BackupError(QString prefix, const QString &message)
        : std::runtime_error(message.toStdString())
        , _prefix(std::move(prefix))
    { }

private:
    QString _prefix;
    bool _needsSignIn = false;
};

// The text form of any failure a backup step may pass on: a BackupError's own, else the
// failure's description (what()), else "Unknown error".
QString backupFailureText(const std::exception_ptr &failure);
// True when `failure` is a BackupError that only signing in again can mend.
bool backupFailureNeedsSignIn(const std::exception_ptr &failure);

} // namespace tarvello
