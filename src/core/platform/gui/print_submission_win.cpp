// Windows printers take pages painted through the system's own driver, not PDF.
#include "core/platform/gui/print_submission.h"

namespace tarvello::print_submission {

JobOptions jobOptions(const QPrinter &)
{
    return {};
}

Submission submit(const QByteArray &, const QString &, const JobOptions &, const QString &)
{
    return Submission::unsupported;
}

} // namespace tarvello::print_submission
