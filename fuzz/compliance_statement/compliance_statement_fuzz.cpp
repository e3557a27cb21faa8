// Fuzzes the supplier statement reader. The first byte picks the reader ("{" or "[" the
// JSON one, anything else CSV) and the whole input is the file. The reader may refuse a
// file only with a format error; every record it gives is an object that JSON can write
// back, and a CSV record's amounts are numbers or null.
#include "features/reports/services/compliance_export.h"

#include <nlohmann/json.hpp>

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
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool json = size > 0 && (data[0] == '{' || data[0] == '[');
    try {
        const tarvello::ComplianceReportExport::Rows records = tarvello::ComplianceReportExport::parseStatement(
            bytes, json ? QStringLiteral("statement.json") : QStringLiteral("statement.csv"));
        for (const tarvello::JsonMap &record : records) {
            check(record.is_object());
            (void)record.dump();
            if (json)
                continue;
            check(!record.empty());
            for (const char *amount : { "taxable_value", "total_tax" }) {
                const auto found = record.find(amount);
                check(found == record.end() || found->is_number() || found->is_null());
            }
            for (const auto &entry : record.items())
                check(entry.value().is_string() || entry.key() == "taxable_value" || entry.key() == "total_tax");
        }
        check(json || !records.empty());
    } catch (const tarvello::DatabaseFormatError &error) {
        check(!error.message().isEmpty());
    }
    return 0;
}
