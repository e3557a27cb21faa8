// Fuzzes the streaming XML element reader with the generic and the Tally record names.
#include "fuzz_file.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    const QString path = fuzz::writeInput(data, size);
    const std::pair<const char *, qint64> runs[] = {{"Duruda", 0}, {"Tally", 1}};
    for (const auto &[source, start] : runs) {
        try {
            (void)extractXmlRecordElements(fuzz::checkingPersist(),
                                           migrationXmlRecordElementNames(QString::fromLatin1(source)),
                                           QStringLiteral("a.xml"), path, start);
        } catch (const std::exception &) {
        }
    }
    return 0;
}
