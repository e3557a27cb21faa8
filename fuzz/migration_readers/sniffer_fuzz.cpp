// Fuzzes format sniffing and the ZIP expansion budget.
#include "more/data/migration_generic_extractor_internal.h"

#include <cstdlib>

// Sniffs the same bytes under several file names, each of which must yield a label, then checks
// the ZIP budget's figures if one is returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *name : { "export.bin", "a.json", "a.xml", "noext", "a.csv" }) {
        const QString label = sniffMigrationFormat(bytes, QString::fromLatin1(name));
        if (label.isEmpty())
            std::abort();
    }
    if (const auto budget = _zipExpansionBudget(bytes)) {
        // Fewer names than entries is accepted: 2 names for 3 entries passes, 3 for 2 aborts.
        if (budget->entryCount < 0 || budget->entryCount > 65534 || budget->entryNames.size() > budget->entryCount)
            std::abort();
    }
    return 0;
}
