// The URL allow-list and the recording stand-ins of the native services.
#include "core/platform/native_services.h"

#include <utility>

namespace tarvello {

// Compares the whole scheme, ignoring case, against a fixed list. A URL without a scheme, such as
// a relative path, is refused like an unlisted one.
bool UrlLauncher::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    static const QStringList schemes = { QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("mailto"),
        QStringLiteral("tel"), QStringLiteral("upi"), QStringLiteral("whatsapp") };
    return schemes.contains(url.scheme().toLower());
}

// exchange() hands over the preset answer and clears it, so a second call without a new answer
// counts as cancelled. Each kind of dialog has its own answer, but all share one list of titles.
std::optional<QString> FakeFileSelector::openFile(const QString &title, const QStringList &)
{
    _titles.append(title);
    return std::exchange(_nextOpen, std::nullopt);
}

std::optional<QStringList> FakeFileSelector::openFiles(const QString &title, const QStringList &)
{
    _titles.append(title);
    return std::exchange(_nextOpenMany, std::nullopt);
}

std::optional<QString> FakeFileSelector::saveFile(const QString &title, const QString &, const QStringList &)
{
    _titles.append(title);
    return std::exchange(_nextSave, std::nullopt);
}

std::optional<QString> FakeFileSelector::selectFolder(const QString &title)
{
    _titles.append(title);
    return std::exchange(_nextFolder, std::nullopt);
}

// Unlike the file selector's answers, the printing answers stay in force until they are changed.
bool FakePrintingService::printPdf(const QByteArray &pdf, const QString &jobName)
{
    QMutexLocker lock(&_mutex);
    _jobs.append({ pdf, jobName, false, std::nullopt });
    return _answer;
}

bool FakePrintingService::previewPdf(const QByteArray &pdf, const QString &title)
{
    QMutexLocker lock(&_mutex);
    _jobs.append({ pdf, title, true, std::nullopt });
    return _answer;
}

// Recorded as a preview, as this dialog also shows one; the format is what tells the job from a
// previewPdf() call.
PrintResult FakePrintingService::printDocument(
    const QByteArray &pdf, const QString &jobName, const PrintPageFormat &format)
{
    QMutexLocker lock(&_mutex);
    _jobs.append({ pdf, jobName, true, format });
    return _documentAnswer;
}

// Returns a copy made under the mutex, so jobs added later don't change it.
QList<FakePrintingService::Job> FakePrintingService::jobs() const
{
    QMutexLocker lock(&_mutex);
    return _jobs;
}

bool FakeSharingService::shareText(const QString &text, const QString &)
{
    _texts.append(text);
    return true;
}

// Paths of successive calls run together in one flat list.
bool FakeSharingService::shareFiles(const QStringList &paths, const QString &)
{
    _files.append(paths);
    return true;
}

bool FakeUrlLauncher::launch(const QUrl &url)
{
    // Refused links aren't recorded, so launched() holds only those that passed the allow-list.
    if (_refusing || !isAllowed(url))
        return false;
    _launched.append(url);
    return true;
}

} // namespace tarvello
