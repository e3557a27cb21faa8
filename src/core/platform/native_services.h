// The native services the desktop runner provides to the application: file selection,
// printing and preview, sharing and URL launching (the secure store is in secure_store.h).
//
// Each is a small interface; the runner registers the desktop implementations
// (core/platform/gui), and until it does the recording stand-ins below answer, which is
// what tests use.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace tarvello {

class FileSelector
{
public:
    virtual ~FileSelector() = default;
    // `filters` like "Spreadsheets (*.xlsx *.xls)". Nothing when the user cancels.
    virtual std::optional<QString> openFile(const QString &title, const QStringList &filters) = 0;
    virtual std::optional<QStringList> openFiles(const QString &title, const QStringList &filters) = 0;
    virtual std::optional<QString> saveFile(
        const QString &title, const QString &suggestedName, const QStringList &filters)
        = 0;
    virtual std::optional<QString> selectFolder(const QString &title) = 0;
};

// The paper a print dialog proposes for a document, in points.
struct PrintPageFormat
{
    enum class Paper { a4Portrait, a5Landscape, roll80mm, roll58mm };
    Paper paper = Paper::a4Portrait;
    double width = 595.28;
    double height = 841.89; // 0 for a roll: as long as the document's page
    double margin = 56.69; // on every side

    static PrintPageFormat a4Portrait() { return {}; }
    static PrintPageFormat a5Landscape() { return { Paper::a5Landscape, 595.28, 419.53, 56.69 }; }
    static PrintPageFormat roll80mm() { return { Paper::roll80mm, 226.77, 0.0, 14.17 }; }
    static PrintPageFormat roll58mm() { return { Paper::roll58mm, 164.41, 0.0, 14.17 }; }
    bool operator==(const PrintPageFormat &) const = default;
};

// How a print job ended: printed, cancelled by the user, or failed (the document did
// not load, no printer answered or the print service refused the job, the file could not
// be written, painting failed).
enum class PrintResult { printed, cancelled, failed };

class PrintingService
{
public:
    virtual ~PrintingService() = default;
    // Hands a PDF document to the system print dialog. False when nothing was printed.
    virtual bool printPdf(const QByteArray &pdf, const QString &jobName) = 0;
    // Shows the PDF in the print preview dialog, from which it can be printed.
    virtual bool previewPdf(const QByteArray &pdf, const QString &title) = 0;
    // Opens the print and preview dialog for a job of that name with `format` as the
    // suggested paper; the pages it prints are those of `pdf`, whatever paper is chosen.
    // Returns when the dialog closes.
    virtual PrintResult printDocument(const QByteArray &pdf, const QString &jobName, const PrintPageFormat &format) = 0;
};

class SharingService
{
public:
    virtual ~SharingService() = default;
    virtual bool shareText(const QString &text, const QString &subject) = 0;
    virtual bool shareFiles(const QStringList &paths, const QString &text) = 0;
};

class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // Only web, mail, telephone, UPI and WhatsApp links are opened; anything else
    // (file:, javascript:, custom handlers) is refused.
    static bool isAllowed(const QUrl &url);
    virtual bool launch(const QUrl &url) = 0;
};

// Stand-ins that record what they were asked and answer as told (tests pre-answer).
class FakeFileSelector final : public FileSelector
{
public:
    void setNextOpen(std::optional<QString> path) { _nextOpen = std::move(path); }
    void setNextOpenMany(std::optional<QStringList> paths) { _nextOpenMany = std::move(paths); }
    void setNextSave(std::optional<QString> path) { _nextSave = std::move(path); }
    void setNextFolder(std::optional<QString> path) { _nextFolder = std::move(path); }
    QStringList titles() const { return _titles; }

    std::optional<QString> openFile(const QString &title, const QStringList &) override;
    std::optional<QStringList> openFiles(const QString &title, const QStringList &) override;
    std::optional<QString> saveFile(const QString &title, const QString &, const QStringList &) override;
    std::optional<QString> selectFolder(const QString &title) override;

private:
    std::optional<QString> _nextOpen, _nextSave, _nextFolder;
    std::optional<QStringList> _nextOpenMany;
    QStringList _titles;
};

class FakePrintingService final : public PrintingService
{
public:
    struct Job
    {
        QByteArray pdf;
        QString name;
        bool preview;
        std::optional<PrintPageFormat> format; // set by printDocument
    };
    bool printPdf(const QByteArray &pdf, const QString &jobName) override;
    bool previewPdf(const QByteArray &pdf, const QString &title) override;
    PrintResult printDocument(const QByteArray &pdf, const QString &jobName, const PrintPageFormat &format) override;
    QList<Job> jobs() const;
    void setAnswer(bool answer) { _answer = answer; }
    void setDocumentAnswer(PrintResult answer) { _documentAnswer = answer; }

private:
    mutable QMutex _mutex;
    QList<Job> _jobs;
    bool _answer = true;
    PrintResult _documentAnswer = PrintResult::printed;
};

class FakeSharingService final : public SharingService
{
public:
    bool shareText(const QString &text, const QString &subject) override;
    bool shareFiles(const QStringList &paths, const QString &text) override;
    QStringList sharedTexts() const { return _texts; }
    QStringList sharedFiles() const { return _files; }

private:
    QStringList _texts, _files;
};

class FakeUrlLauncher final : public UrlLauncher
{
public:
    bool launch(const QUrl &url) override;
    QList<QUrl> launched() const { return _launched; }
    // Refusing, it opens nothing, as a system without a handler for the link.
    void setRefusing(bool refusing) { _refusing = refusing; }

private:
    QList<QUrl> _launched;
    bool _refusing = false;
};

} // namespace tarvello
