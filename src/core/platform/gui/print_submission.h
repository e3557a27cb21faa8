// Hands a PDF straight to the system's print service, where that service takes PDF.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

class QPrinter;

namespace tarvello::print_submission {

enum class Submission {
    // The print service queued the job.
    accepted,
    // The print service answered and refused it, or could not be reached.
    refused,
    // This platform's print service takes no PDF: the pages must be painted.
    unsupported,
};

using JobOptions = QList<QPair<QByteArray, QByteArray>>;

// The job options the print dialog chose for `printer`, as the print service names them:
// copies, collation, page ranges, sides, colour and the paper.
JobOptions jobOptions(const QPrinter &printer);

// Sends `pdf` unchanged to the print service's printer `printerName` (an instance after
// "/" is left out) as one job named `jobName` with `options`. Waits at most 30 s for the
// service to answer.
Submission submit(const QByteArray &pdf, const QString &printerName, const JobOptions &options, const QString &jobName);

} // namespace tarvello::print_submission
