// Fuzzes the compound-file and BIFF8 reader and the legacy workbook adapter.
#include "libs/legacy_xls/src/xls_reader_base.h"
#include "more/data/migration_generic_extractor_internal.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    using namespace tarvello::legacy_xls;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Only the reader's own format and range errors may come out; anything else is a bug.
    try {
        Ole2Reader ole;
        ole.openBytes(bytes);
        for (const DirectoryEntry &entry : ole.directory())
            (void)ole.readEntry(entry);
    } catch (const XlsFormatError &) {
    } catch (const XlsRangeError &) { }
    try {
        const XlsReader reader = XlsReader::fromBytes(bytes);
        for (int i = 0; i < reader.sheetCount() && i < 100; ++i)
            (void)reader.sheet(i).toString();
    } catch (const XlsFormatError &) {
    } catch (const XlsRangeError &) { }
    const GenericMigrationExtractionResult result = _extractOleOrPreserve(QStringLiteral("/in/book.xls"), bytes);
    if (result.format != QLatin1String("XLS") && !result.records.empty())
        std::abort();
    for (const auto &record : result.records)
        (void)record.dump(-1, ' ', false, JsonMap::error_handler_t::strict);
    return 0;
}
