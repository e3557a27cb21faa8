// CUPS takes PDF and renders it at the printer's own resolution: the document is sent
// as it is, in one job, over a connection of our own with a time-out.
#include "core/platform/gui/print_submission.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QPageLayout>
#include <QtGui/QPageRanges>
#include <QtGui/QPageSize>
#include <QtPrintSupport/QPrinter>

#include <cups/cups.h>

#include <memory>

namespace tarvello::print_submission {

namespace {

// Translates the dialog's settings into CUPS options and sends the PDF to the print service as one
// job. jobOptions() reads the QPrinter, and submit() needs only the resulting list and the
// printer's name. The CUPS calls depend on their order: connect, create the job, start the
// document, write it, finish it, and cancel the job if the document did not get through. The
// connection belongs to one submit() call and closes on every return.
Q_LOGGING_CATEGORY(lcSubmission, "tarvello.platform.printing")

constexpr int kConnectTimeoutMs = 30000;
constexpr double kServiceTimeoutSeconds = 30.0;

QByteArray number(double value)
{
    // Two decimals with a point whatever the user's locale, so 80 becomes "80.00".
    return QByteArray::number(value, 'f', 2);
}

QByteArray mediaName(const QPageLayout &layout)
{
    // A page size carries no orientation: A5 landscape gives "A5" as well.
    const QPageSize size = layout.pageSize();
    switch (size.id()) {
    case QPageSize::A4:
        return "A4";
    case QPageSize::A5:
        return "A5";
    case QPageSize::Letter:
        return "Letter";
    case QPageSize::Legal:
        return "Legal";
    default:
        break;
    }
    // A roll as long as the receipt, or any other size the dialog was given.
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // A roll of 80 by 200 mm becomes "Custom.80.00x200.00mm".
    return "Custom." + number(mm.width()) + 'x' + number(mm.height()) + "mm";
}

QByteArray sides(const QPrinter &printer)
{
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide:
        return "two-sided-long-edge";
    case QPrinter::DuplexShortSide:
        return "two-sided-short-edge";
    case QPrinter::DuplexAuto:
        // The option has to name an edge, so the automatic setting is resolved here from the
        // page's orientation.
        return printer.pageLayout().orientation() == QPageLayout::Landscape ? "two-sided-short-edge"
                                                                            : "two-sided-long-edge";
    case QPrinter::DuplexNone:
        break;
    }
    return "one-sided";
}

struct HttpClose
{
    // unique_ptr calls this only for a non-null connection.
    void operator()(http_t *http) const { httpClose(http); }
};

} // namespace

JobOptions jobOptions(const QPrinter &printer)
{
    JobOptions options;
    // At least one copy is requested, even if the printer reports a count of 0.
    options.append({ "copies", QByteArray::number(std::max(1, printer.copyCount())) });
    options.append({ "collate", QByteArray(printer.collateCopies() ? "true" : "false") });
    // Left out when no range was chosen, which makes CUPS print every page. Pages count from 1, as
    // in "2-3,5".
    if (printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty())
        options.append({ "page-ranges", printer.pageRanges().toString().toLatin1() });
    options.append({ "sides", sides(printer) });
    options.append(
        { "print-color-mode", QByteArray(printer.colorMode() == QPrinter::GrayScale ? "monochrome" : "color") });
    options.append({ "media", mediaName(printer.pageLayout()) });
    return options;
}

Submission submit(const QByteArray &pdf, const QString &printerName, const JobOptions &options, const QString &jobName)
{
    // "office/draft" is sent to "office"; a name with nothing before the slash ends up empty and
    // is refused.
    const QByteArray destination = printerName.section(QLatin1Char('/'), 0, 0).toUtf8();
    if (destination.isEmpty()) {
        qCDebug(lcSubmission) << "print_submission::submit: no printer was chosen";
        return Submission::refused;
    }
    std::unique_ptr<http_t, HttpClose> http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs, nullptr));
    if (!http) {
        qCDebug(lcSubmission) << "print_submission::submit: the print service did not answer";
        return Submission::refused;
    }
    // Covers waits after connecting, in seconds where the connect call takes milliseconds. With no
    // callback to ask for more time, a timeout fails the request.
    httpSetTimeout(http.get(), kServiceTimeoutSeconds, nullptr, nullptr);

    cups_option_t *cupsOptions = nullptr;
    int optionCount = 0;
    for (const auto &[name, value] : options)
        optionCount = cupsAddOption(name.constData(), value.constData(), optionCount, &cupsOptions);
    const QByteArray title = jobName.toUtf8();
    const int job = cupsCreateJob(http.get(), destination.constData(), title.constData(), optionCount, cupsOptions);
    // CUPS has used the options by now; freeing them before the check covers both outcomes.
    cupsFreeOptions(optionCount, cupsOptions);
    // Job numbers are positive; 0 reports a failure.
    if (job <= 0) {
        qCDebug(lcSubmission) << "print_submission::submit: the job was refused:" << cupsLastErrorString();
        return Submission::refused;
    }
    // The final 1 marks this as the job's last document, so the service waits for no more.
    const bool started
        = cupsStartDocument(http.get(), destination.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1)
        == HTTP_STATUS_CONTINUE;
    const bool written
        = started && cupsWriteRequestData(http.get(), pdf.constData(), size_t(pdf.size())) == HTTP_STATUS_CONTINUE;
    // The document must be finished once started, written or not, or the connection stays
    // in the middle of a request.
    const bool finished
        = started && cupsFinishDocument(http.get(), destination.constData()) <= IPP_STATUS_OK_CONFLICTING;
    // The job already exists at this point, so a failed transfer cancels it instead of leaving it
    // queued without its document.
    if (!written || !finished) {
        qCDebug(lcSubmission) << "print_submission::submit: the document was not taken:" << cupsLastErrorString();
        cupsCancelJob2(http.get(), destination.constData(), job, 0);
        return Submission::refused;
    }
    return Submission::accepted;
}

} // namespace tarvello::print_submission
