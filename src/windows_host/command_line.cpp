// The runner's command line.
#include "windows_host/command_line.h"

namespace tarvello::host {

namespace {

// Converts the process arguments to UTF-8, first screening each for surrogates without a partner,
// which have no valid UTF-8 form.
bool hasUnpairedSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            // Steps over the low half of the matched pair; otherwise the next pass would report it
            // as unpaired.
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

QByteArray toUtf8(const std::optional<QString> &text)
{
    if (!text || text->isEmpty() || hasUnpairedSurrogate(*text))
        return {};
    return text->toUtf8();
}

QByteArrayList readCommandLineArguments(const QStringList &processArguments)
{
    QByteArrayList arguments;
    // Rejected arguments stay as empty entries, so later positions do not shift.
    for (qsizetype i = 1; i < processArguments.size(); ++i)
        arguments.append(toUtf8(processArguments.at(i)));
    return arguments;
}

} // namespace tarvello::host
