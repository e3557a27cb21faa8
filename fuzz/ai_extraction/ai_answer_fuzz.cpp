// Fuzzes the readers of AI answers: a gateway body, a generateContent answer of any status,
// and the model's answer text wrapped in one. Every line that reads must survive its JSON
// form unchanged in what that form keeps, and become a product with finite numbers only.
#include "core/models/smart_extracted_item.h"
#include "core/services/ai/ai_answer_reader.h"
#include "core/services/ai/ai_provider.h"
#include "core/utils/record_format_error.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

namespace {

using tarvello::AISmartExtractionPackage;
using tarvello::SmartExtractedItem;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkLines(const AISmartExtractionPackage &package)
{
    for (const SmartExtractedItem &line : package.items) {
        check(line.sku == line.barcode);
        check(!line.id.isEmpty() && !line.name.isEmpty() && !line.unit.isEmpty());
        check(std::isfinite(line.quantity) && std::isfinite(line.confidence));
        const SmartExtractedItem again = SmartExtractedItem::fromJson(line.toJson());
        check(again.id == line.id && again.name == line.name && again.quantity == line.quantity);
        check(again.purchasePrice == line.purchasePrice && again.sellingPrice == line.sellingPrice);
        check(again.mrp == line.mrp && again.taxRate == line.taxRate);
        const tarvello::Product product = line.toProduct();
        for (const double value : { product.purchasePrice, product.sellingPrice, product.mrp, product.taxRate,
                 product.currentStock, product.conversionRate })
            check(std::isfinite(value));
        (void)line.formattedTaxDisplay();
    }
}

template<typename Read> void readAnswer(Read read)
{
    try {
        checkLines(read());
    } catch (const tarvello::AiExtractionError &) {
    } catch (const tarvello::RecordFormatError &) { }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    readAnswer([&] { return tarvello::ai::readGatewayAnswer(input); });
    readAnswer([&] { return tarvello::ai::parseGeminiPackage(200, input); });
    readAnswer([&] { return tarvello::ai::parseGeminiPackage(500, input); });

    // The input as the model's answer text.
    const nlohmann::ordered_json wrapped = { { "candidates",
        nlohmann::ordered_json::array({ { { "content",
            { { "parts",
                nlohmann::ordered_json::array({ { { "text", std::string(input.constData(), size) } } }) } } } } }) } };
    const std::string answer = wrapped.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    readAnswer([&] { return tarvello::ai::parseGeminiPackage(200, QByteArray::fromStdString(answer)); });
    (void)tarvello::ai::gatewayFailureMessage(input);
    return 0;
}
