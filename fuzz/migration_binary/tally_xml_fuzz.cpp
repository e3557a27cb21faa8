// Fuzzes the Tally XML extractor, which promises never to throw for content.
#include "more/data/tally_xml_extractor.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TallyXmlExtractionResult result = extractTallyXml(text, QStringLiteral("tally.xml"));
    for (const auto &[type, records] : result.recordGroups.groups()) {
        for (const auto &record : records)
            (void)record.dump(-1, ' ', false, JsonMap::error_handler_t::strict);
    }
    return 0;
}
