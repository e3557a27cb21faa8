// What the installer hand-over needs of the operating system: verifying the installer's
// code signature, starting the script host, and ending this process.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tarvello {

class SignatureVerifier
{
public:
    virtual ~SignatureVerifier() = default;
    // True only when `filePath` carries a valid signature the system trusts, issued to
    // `publisher`. `why` receives the reason for a refusal.
    virtual bool verify(const QString &filePath, const QString &publisher, QString *why) = 0;
};

class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // Starts `program` without waiting for it; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

class ApplicationExit
{
public:
    virtual ~ApplicationExit() = default;
    // Ends this process at once with `code`.
    virtual void exitNow(int code) = 0;
};

// This platform has no code-signature store for Windows installers, so nothing passes:
// an unverified installer is never started.
class UntrustingSignatureVerifier final : public SignatureVerifier
{
public:
    bool verify(const QString &filePath, const QString &publisher, QString *why) override;
};

class SystemProcessLauncher final : public ProcessLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
};

class SystemApplicationExit final : public ApplicationExit
{
public:
    void exitNow(int code) override;
};

} // namespace tarvello
