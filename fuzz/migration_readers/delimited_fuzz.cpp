// Fuzzes the streaming delimited text reader, from the start and from a resume offset.
#include "fuzz_file.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    const QString path = fuzz::writeInput(data, size);
    const QString delimiter = size > 0 && (data[0] == ';' || data[0] == '\t' || data[0] == '|')
        ? QString(QLatin1Char(char(data[0])))
        : QStringLiteral(",");
    for (const qint64 start : {qint64(0), qint64(3)}) {
        try {
            (void)extractDelimitedTextFile(delimiter, fuzz::checkingPersist(), QStringLiteral("a.csv"), path, start);
        } catch (const std::exception &) {
        }
    }
    return 0;
}
