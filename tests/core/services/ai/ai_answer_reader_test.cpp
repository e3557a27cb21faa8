// Reading Gemini's and the gateway's answers, the bill header, and the request bodies.
#include "ai_test_support.h"

#include "core/services/ai/ai_answer_reader.h"
#include "core/services/ai/ai_provider.h"
#include "core/utils/record_format_error.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace tarvello;
using namespace tarvello::test;
using Json = nlohmann::ordered_json;

namespace {

// One answer shared by the Gemini and gateway tests, since both senders use the same supplier,
// invoice and items shape. The first item's unit "10's" is there to exercise the pack reading, and
// the second item has no unit.
const char *kTwoLines = R"({"supplier":{"name":"Navrang","gstin":"27AAPFN4821K1Z3","phone":"98220"},
  "invoice":{"billNumber":"B1","billDate":"2026-04-15","taxableAmount":100,"cgstAmount":6,"sgstAmount":6,"totalAmount":112},
  "items":[{"name":"Dolo 650","quantity":2,"unit":"10's"},{"name":"Volini","quantity":1}]})";

// Only AiExtractionError is caught, so a parser that lets some other exception out fails the
// calling test instead of returning a text. The marker for a successful parse matches none of the
// expected sentences, so an answer that unexpectedly reads shows up in the comparison.
QString geminiFailure(int status, const std::string &body)
{
    try {
        ai::parseGeminiPackage(status, QByteArray::fromStdString(body));
    } catch (const AiExtractionError &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

TEST(AiAnswerReaderTest, GeminiAnswerTextsThatRead)
{
    struct Case
    {
        const char *label;
        std::string text;
        int lines;
        bool header;
    };
    const std::string object = kTwoLines;
    // The header flag is true when the answer has a supplier or an invoice object; one of the two
    // is enough. A bare list has no place for either, so its package comes back with items and no
    // metadata.
    const Case cases[] = {
        { "plain", object, 2, true },
        { "json fence", "```json\n" + object + "\n```", 2, true },
        { "bare fence", "```\n" + object + "\n```", 2, true },
        { "spaces round the fence", "  \n```json" + object + "```  \n", 2, true },
        { "bare list", R"([{"name":"Dolo 650","quantity":2},{"name":"Volini"},{"name":"ORS"}])", 3, false },
        { "only invoice", R"({"invoice":{"billNumber":"B9"},"items":[{"name":"Dolo 650"}]})", 1, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // geminiAnswer puts the text inside the candidates envelope as a JSON string, so the bill
        // is parsed in two stages: first the envelope, then the text found in it, once its fence
        // is gone.
        const AISmartExtractionPackage package
            = ai::parseGeminiPackage(200, QByteArray::fromStdString(geminiAnswer(c.text)));
        EXPECT_EQ(package.items.size(), c.lines);
        EXPECT_EQ(package.metadata.has_value(), c.header);
    }

    const AISmartExtractionPackage full = ai::parseGeminiPackage(200, QByteArray::fromStdString(geminiAnswer(object)));
    // "10's" is split into a unit and a pack size: the line becomes a strip with a conversion rate
    // of 10.
    EXPECT_EQ(full.items[0].unit, q("strip"));
    EXPECT_EQ(full.items[0].conversionRate, 10.0);
    ASSERT_TRUE(full.metadata);
    EXPECT_EQ(full.metadata->supplierName, q("Navrang"));
    EXPECT_EQ(full.metadata->supplierGstin, q("27AAPFN4821K1Z3"));
    EXPECT_EQ(full.metadata->billNumber, q("B1"));
    ASSERT_TRUE(full.metadata->billDate);
    // The ISO text 2026-04-15 must give that calendar day; only the date part is compared.
    EXPECT_EQ(full.metadata->billDate->date(), QDate(2026, 4, 15));
    EXPECT_EQ(full.metadata->totalAmount, 112.0);

    const AISmartExtractionPackage invoiceOnly = ai::parseGeminiPackage(
        200, QByteArray::fromStdString(geminiAnswer(R"({"invoice":{"billNumber":"B9"},"items":[{"name":"Dolo"}]})")));
    ASSERT_TRUE(invoiceOnly.metadata);
    // A missing supplier object leaves its fields unset rather than set to empty text, so a caller
    // can tell "not on the bill" from "blank".
    EXPECT_EQ(invoiceOnly.metadata->supplierName, std::nullopt);
    EXPECT_EQ(invoiceOnly.metadata->supplierGstin, std::nullopt);
    EXPECT_EQ(invoiceOnly.metadata->billNumber, q("B9"));
}

TEST(AiAnswerReaderTest, GeminiAnswersThatFailWithTheirSentence)
{
    struct Case
    {
        const char *label;
        int status;
        std::string body;
        const char *failure; // exact, or a prefix when it ends with "*"
    };
    // The sentence depends on where reading stops. With status 200, a good envelope with unusable
    // text gives the "items" or "Failed to parse" sentence, and an envelope without text gives its
    // own. With an error status, error.message wins, then "API error: N" when the body is an
    // object with no message. A body or error of another type gives "Failed to communicate". A
    // body that is not JSON at all passes on the parser's own text, as the 502 case shows.
    const Case cases[] = {
        { "empty items", 200, geminiAnswer(R"({"items":[]})"),
            "No inventory items could be found in the document/image." },
        { "items not a list", 200, geminiAnswer(R"({"items":{"name":"x"}})"),
            "No inventory items could be found in the document/image." },
        { "a bare number", 200, geminiAnswer("42"), "No inventory items could be found in the document/image." },
        { "not JSON", 200, geminiAnswer("Sorry, I cannot read this bill."), "Failed to parse AI extraction output: *" },
        { "a text sellingPrice", 200, geminiAnswer(R"({"items":[{"name":"Dolo","sellingPrice":"60"}]})"),
            "Failed to parse AI extraction output: *" },
        { "a supplier that is text", 200, geminiAnswer(R"({"supplier":"Navrang","items":[{"name":"Dolo"}]})"),
            "Failed to parse AI extraction output: *" },
        { "blank text", 200, geminiAnswer("   "), "Failed to parse AI extraction output: *" },
        { "no candidates", 200, R"({"candidates":[]})", "No output returned by AI provider." },
        { "candidates missing", 200, R"({"promptFeedback":{}})", "No output returned by AI provider." },
        { "no parts", 200, R"({"candidates":[{"content":{"parts":[]}}]})", "Empty response content from AI provider." },
        { "no content", 200, R"({"candidates":[{"finishReason":"SAFETY"}]})",
            "Empty response content from AI provider." },
        { "error message", 429, R"({"error":{"code":429,"message":"Quota exceeded for this key."}})",
            "Quota exceeded for this key." },
        { "error without message", 500, R"({"error":{"code":500}})", "API error: 500" },
        { "no error object", 503, R"({})", "API error: 503" },
        { "error that is text", 500, R"({"error":"boom"})", "Failed to communicate with Gemini API: 500" },
        { "a list body", 500, R"([1,2])", "Failed to communicate with Gemini API: 500" },
        { "a text body", 500, R"("down")", "Failed to communicate with Gemini API: 500" },
        { "HTML 502", 502, "<html><body>Bad Gateway</body></html>", "[json.exception.parse_error*" },
        { "a number too large", 200, geminiAnswer(R"({"items":[{"name":"Dolo","mrp":1e400}]})"),
            "Failed to parse AI extraction output: *" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString failure = geminiFailure(c.status, c.body);
        const QString expected = q(c.failure);
        // A trailing star asks for a prefix match, because the rest of those messages comes from
        // the JSON library and varies with the input. chopped(1) drops the star itself before
        // comparing.
        if (expected.endsWith(QLatin1Char('*')))
            EXPECT_TRUE(failure.startsWith(expected.chopped(1))) << failure.toStdString();
        else
            EXPECT_EQ(failure, expected);
    }
    // The table above compares only the start of this message. The field name must be in it too,
    // or nobody could tell which value had the wrong type.
    EXPECT_TRUE(geminiFailure(200, geminiAnswer(R"({"items":[{"name":"Dolo","sellingPrice":"60"}]})"))
                    .contains(QLatin1String("sellingPrice")));
}

TEST(AiAnswerReaderTest, CodeFences)
{
    // Both the opening fence with its language word and the closing fence go, along with the line
    // breaks next to them, leaving text the JSON parser can take.
    EXPECT_EQ(ai::stripCodeFence(q("```json\n[1]\n```")), q("[1]"));
    EXPECT_EQ(ai::stripCodeFence(q("```\n{}\n```")), q("{}"));
    EXPECT_EQ(ai::stripCodeFence(q("{}")), q("{}"));
    // This sample also has no closing fence: the opening one is still removed, so an answer cut
    // off before its end does not keep the backticks.
    EXPECT_EQ(ai::stripCodeFence(q("```JSON\n{}")), q("JSON\n{}")); // the word is matched as written
}

TEST(AiAnswerReaderTest, GatewayAnswers)
{
    // The gateway sends the bill object as the whole body, with no candidates envelope round it,
    // so the same constant is passed in bare.
    const AISmartExtractionPackage full = ai::readGatewayAnswer(QByteArray(kTwoLines));
    EXPECT_EQ(full.items.size(), 2);
    ASSERT_TRUE(full.metadata);
    EXPECT_EQ(full.metadata->supplierPhone, q("98220"));

    // Null counts as absent for all three fields. No items is a valid gateway answer here, whereas
    // parseGeminiPackage throws for an empty list.
    const AISmartExtractionPackage empty = ai::readGatewayAnswer(R"({"items":null,"supplier":null,"invoice":null})");
    EXPECT_TRUE(empty.items.isEmpty());
    EXPECT_FALSE(empty.metadata);

    // The exception type tells the two kinds of failure apart: a body that is not a JSON object
    // gives AiExtractionError, while an object with a field of the wrong type gives
    // RecordFormatError. Callers catching just one of them would miss the other.
    EXPECT_THROW(ai::readGatewayAnswer("<html>"), AiExtractionError);
    EXPECT_THROW(ai::readGatewayAnswer("[]"), AiExtractionError);
    EXPECT_THROW(ai::readGatewayAnswer(R"({"items":"none"})"), RecordFormatError);
    EXPECT_THROW(ai::readGatewayAnswer(R"({"items":["Dolo"]})"), RecordFormatError);
    EXPECT_THROW(ai::readGatewayAnswer(R"({"invoice":{"totalAmount":"112"}})"), RecordFormatError);
    EXPECT_THROW(ai::readGatewayAnswer(R"({"invoice":[1]})"), RecordFormatError);

    EXPECT_EQ(ai::gatewayFailureMessage(R"({"message":"Bill unreadable"})"), q("Bill unreadable"));
    // A null message and a body that is not JSON both give no value instead of throwing, so this
    // can be called on whatever an error response holds and the caller can put its own sentence in
    // place.
    EXPECT_EQ(ai::gatewayFailureMessage(R"({"message":null})"), std::nullopt);
    EXPECT_EQ(ai::gatewayFailureMessage("<html>"), std::nullopt);
}

TEST(AiAnswerReaderTest, BillHeaderAmountsAndDates)
{
    // A bill number sent as a JSON number is kept as its digits, 4512 becoming "4512". The date
    // 15/04/2026 is not in the ISO form read elsewhere, so it is dropped without failing the rest
    // of the header.
    Json answer = Json::parse(R"({"invoice":{"billNumber":4512,"billDate":"15/04/2026","cgstAmount":null}})");
    // JSON text has no way to write infinity, so the value is set on the parsed document instead
    // of in the literal.
    answer["invoice"]["taxableAmount"] = std::numeric_limits<double>::infinity();
    const auto header = ai::readBillHeader(answer);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->billNumber, q("4512"));
    EXPECT_EQ(header->billDate, std::nullopt);
    EXPECT_EQ(header->taxableAmount, std::nullopt); // not finite
    EXPECT_EQ(header->cgstAmount, std::nullopt);
    // With neither supplier nor invoice present there is no header at all.
    EXPECT_FALSE(ai::readBillHeader(Json::parse(R"({"items":[]})")));
    // An empty supplier object still counts as a header, one equal to a default-built record with
    // nothing filled in. Presence of the object decides, not its content.
    const auto emptySupplier = ai::readBillHeader(Json::parse(R"({"supplier":{}})"));
    ASSERT_TRUE(emptySupplier);
    EXPECT_EQ(*emptySupplier, DocxInvoiceMetadata {});
}

TEST(AiAnswerReaderTest, RequestBodiesCarryTheBytesInStandardBase64)
{
    // Lengths 0 to 3 cover each padding case: "a" gives YQ==, "ab" gives YWI= and "abc" gives
    // YWJj. The last sample begins with the bytes 00 ff fe, which encode to AP/+, so a URL-safe
    // alphabet, with - and _ in place of + and /, would fail here. Its explicit length keeps the
    // leading zero byte from ending the string.
    for (const QByteArray &bytes : { QByteArray(), QByteArray("a"), QByteArray("ab"), QByteArray("abc"),
             QByteArray("\x00\xff\xfe\x01 binary", 12) }) {
        const Json gateway = Json::parse(ai::gatewayRequestBody(bytes, q("application/pdf")).toStdString());
        EXPECT_EQ(gateway["imageBase64"].get<std::string>(), bytes.toBase64().toStdString());
        EXPECT_EQ(gateway["mimeType"], "application/pdf");
        // Exactly these two fields go out; adding one to the gateway request must be a deliberate
        // change here too.
        EXPECT_EQ(gateway.size(), 2U);
    }

    const QByteArray photo("\x89PNG\r\n", 6);
    const Json image = Json::parse(ai::geminiImageRequestBody(photo, q("image/png")).toStdString());
    // The long instruction travels in system_instruction, apart from the user's turn, so the
    // contents below hold just the short request and the photo.
    EXPECT_EQ(
        image["system_instruction"]["parts"][0]["text"].get<std::string>(), ai::extractionInstruction().toStdString());
    EXPECT_EQ(image["contents"][0]["role"], "user");
    // The order of the parts is fixed: the request text first, then the image as inline data.
    EXPECT_EQ(image["contents"][0]["parts"][0]["text"],
        "Please analyze this purchase bill/invoice photo, extract the supplier/wholesaler details, invoice header, and "
        "all inventory items into structured JSON.");
    EXPECT_EQ(image["contents"][0]["parts"][1]["inline_data"]["mime_type"], "image/png");
    EXPECT_EQ(image["contents"][0]["parts"][1]["inline_data"]["data"], photo.toBase64().toStdString());
    EXPECT_EQ(image["generationConfig"]["responseMimeType"], "application/json");
    EXPECT_DOUBLE_EQ(image["generationConfig"]["temperature"].get<double>(), 0.1);

    // The newline and the quotes in the document must be escaped when the body is built. Parsing
    // it back gives the same characters, which shows that nothing was lost or broke the JSON.
    const Json text = Json::parse(ai::geminiTextRequestBody(q("Dolo 650 x 2\n\"Volini\"")).toStdString());
    EXPECT_EQ(text["contents"][0]["parts"].size(), 1U);
    EXPECT_EQ(text["contents"][0]["parts"][0]["text"],
        "Please extract all inventory items and bill details from the following document content:\n\nDolo 650 x 2\n"
        "\"Volini\"");
}

TEST(AiAnswerReaderTest, TheInstructionHasItsEightyOneLines)
{
    const QString instruction = ai::extractionInstruction();
    EXPECT_TRUE(instruction.endsWith(QLatin1Char('\n')));
    // The final newline is taken off before splitting; left in place, it would add an empty last
    // entry and the count would be 82.
    const QStringList lines = instruction.chopped(1).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 81);
    EXPECT_EQ(
        lines.first(), q("You are the core AI inventory and purchase invoice extraction engine for Tarvello ERP."));
    EXPECT_EQ(lines.last(),
        q("Do not include any introductory or concluding conversational text. Return only the JSON object."));
    EXPECT_TRUE(
        lines.contains(q("   - mrp: Printed Maximum Retail Price per primary unit (Float, null if not visible).")));
    // The template is valid JSON once its "or null" samples are read as numbers.
    const qsizetype open = instruction.indexOf(q("\n{\n"));
    // Each search finds the newline before a brace standing alone on its line: the first such
    // opening brace and the last such closing one, so nested objects stay inside the sample.
    const qsizetype close = instruction.lastIndexOf(q("\n}\n"));
    // Both positions point at the newline before the brace. With open at 10 and close at 50 the
    // braces are at 11 and 51, and mid(11, 41) takes both of them in.
    QString sample = instruction.mid(open + 1, close - open + 1);
    sample.replace(q(" or null"), QString());
    const Json parsed = Json::parse(sample.toStdString());
    // The sample item lists 13 fields; a field added to the instruction or dropped from it has to
    // be matched here.
    EXPECT_EQ(parsed["items"][0].size(), 13U);
}

} // namespace
