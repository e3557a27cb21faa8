// Fuzzes the assistant's last-resort PDF text reader on any bytes: it never fails, and what
// it gives is trimmed, one non-empty trimmed line per shown string or array.
#include "features/assistant/services/pdf_text_fallback.h"

#include <QtCore/QStringList>

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = tarvello::extractTextFromPdfBytes(bytes);
    check(text == text.trimmed());
    check(text.size() <= bytes.size());
    if (!text.isEmpty()) {
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            check(!line.isEmpty());
            check(line == line.trimmed());
        }
    }
    return 0;
}
