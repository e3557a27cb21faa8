// Fuzzes the restore's JSON tape against nlohmann's parser: any bytes are taken or refused
// by both, and read to the same values. Then walks the text as an entry's array, as the
// restore does, so the element walker sees the same bytes.
#include "backup_json/json_tape_check.h"

#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/json_array_elements.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarvello::backup;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (const std::string differs = check::disagreement(text); !differs.empty()) {
        std::fprintf(stderr, "%s\n", differs.c_str());
        std::abort();
    }
    try {
        JsonArrayElements elements(QByteArrayView(text.data(), qsizetype(text.size())), QStringLiteral("fuzz.json"));
        while (const std::optional<QByteArrayView> element = elements.next()) {
            const std::string_view part(element->data(), std::size_t(element->size()));
            if (const std::string differs = check::disagreement(part); !differs.empty()) {
                std::fprintf(stderr, "element: %s\n", differs.c_str());
                std::abort();
            }
        }
    } catch (const BackupFormatError &) { }
    return 0;
}
