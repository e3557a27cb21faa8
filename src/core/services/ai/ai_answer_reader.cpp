// Reading the gateway's and Gemini's answers and writing their request bodies.
#include "core/services/ai/ai_answer_reader.h"

#include "core/models/record_fields.h"
#include "core/services/ai/ai_provider.h"
#include "core/utils/record_format_error.h"

#include <QtCore/QFile>

#include <nlohmann/json.hpp>

// The resource lives in a static library, so its registration has to be referenced by name
// or the linker leaves it out; Q_INIT_RESOURCE may only be used outside every namespace.
static void registerAiResources()
{
    Q_INIT_RESOURCE(ai_service);
}

namespace tarvello::ai {

namespace {

constexpr const char *kBillHeaderRecord = "bill header";

// Where the Base64 text goes in a body written around it; never part of a real body.
constexpr const char *kBase64Placeholder = "\x01tarvello-base64\x01";

// The result points into `answer` and is usable only while that object lives. Null means the part
// is missing, while a part of the wrong kind raises an error, so readBillHeader can tell "no
// header" from "bad header".
const JsonMap *headerPart(const JsonMap &answer, const char *key)
{
    const JsonMap *part = fields::valueOf(answer, key);
    if (part && !part->is_object()) {
        throw RecordFormatError(
            QStringLiteral("The bill header's \"%1\" is not an object.").arg(QLatin1String(key)).toStdString());
    }
    return part;
}

// Both callers check that `lines` is an array first, because this loop would also walk the values
// of a plain object. If one line cannot be read, its error ends the whole read and no partial list
// comes back.
QList<SmartExtractedItem> readLines(const JsonMap &lines)
{
    QList<SmartExtractedItem> items;
    items.reserve(qsizetype(lines.size()));
    for (const JsonMap &line : lines)
        items.append(SmartExtractedItem::fromJson(line));
    return items;
}

// Standard Base64 of `bytes`, written at `out` (4 * ceil(n / 3) characters).
void writeBase64(const QByteArray &bytes, char *out)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    // Three bytes make 24 bits, cut into four 6-bit indexes into the alphabet. "Man" is 0x4D616E,
    // which gives 19, 22, 5 and 46, written as "TWFu".
    for (; i + 2 < size; i += 3) {
        const unsigned int triple = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | unsigned(in[i + 2]);
        *out++ = alphabet[(triple >> 18) & 0x3F];
        *out++ = alphabet[(triple >> 12) & 0x3F];
        *out++ = alphabet[(triple >> 6) & 0x3F];
        *out++ = alphabet[triple & 0x3F];
    }
    // One or two bytes are left over. The missing low bytes count as zero and '=' fills the group
    // up to four characters, so a lone "M" becomes "TQ==".
    if (i < size) {
        const bool two = i + 1 < size;
        const unsigned int triple = (unsigned(in[i]) << 16) | (two ? unsigned(in[i + 1]) << 8 : 0U);
        *out++ = alphabet[(triple >> 18) & 0x3F];
        *out++ = alphabet[(triple >> 12) & 0x3F];
        *out++ = two ? alphabet[(triple >> 6) & 0x3F] : '=';
        *out++ = '=';
    }
}

// `document` as JSON text with the Base64 of `bytes` in place of the placeholder string,
// written once into a buffer of the final size: a large file is never copied as text.
QByteArray withBase64(const JsonMap &document, const QByteArray &bytes)
{
    // The document is dumped with the short placeholder still in it, so only this small text
    // passes through the JSON writer and not the encoded file.
    const std::string text = document.dump();
    const std::string placeholder = JsonMap(kBase64Placeholder).dump(); // as it appears, escaped
    const std::size_t at = text.find(placeholder);
    Q_ASSERT(at != std::string::npos);
    // Whole groups of four characters, rounded up: 4 bytes give 4 * (6 / 3) = 8, and no bytes give
    // 0.
    const qsizetype encoded = 4 * ((bytes.size() + 2) / 3);
    const std::size_t after = at + placeholder.size();
    QByteArray body;
    // The match included both quotes, which are written back below, hence the 2. A gateway body
    // for 4 bytes of image/png dumps to 68 characters, 29 of them placeholder, so the size is 39 +
    // 8 + 2 = 49. The new bytes start out uninitialised, so the copies below must add up to
    // exactly this size.
    body.resize(qsizetype(text.size() - placeholder.size()) + encoded + 2);
    char *out = body.data();
    std::memcpy(out, text.data(), at);
    out += at;
    *out++ = '"';
    writeBase64(bytes, out);
    out += encoded;
    *out++ = '"';
    std::memcpy(out, text.data() + after, text.size() - after);
    return body;
}

// Wraps the parts of one user turn with the instruction and the settings that the photo and text
// requests share. The lists are built with JsonMap::array because a braced list of
// string-and-value pairs would turn into an object.
JsonMap geminiRequest(JsonMap userParts)
{
    JsonMap request = JsonMap::object();
    request["system_instruction"]
        = JsonMap { { "parts", JsonMap::array({ JsonMap { { "text", toStdString(extractionInstruction()) } } }) } };
    request["contents"] = JsonMap::array({ JsonMap { { "role", "user" }, { "parts", std::move(userParts) } } });
    // Asks for the answer as JSON and for little variation between runs. parseGeminiPackage still
    // removes a code fence in case the model adds one.
    request["generationConfig"] = JsonMap { { "responseMimeType", "application/json" }, { "temperature", 0.1 } };
    return request;
}

// Being noreturn, it lets the checks in geminiAnswerText end here without an else, and the code
// after each check may rely on the kind just tested.
[[noreturn]] void unexpectedShape()
{
    throw AiExtractionError(QStringLiteral("The AI provider's answer has an unexpected shape."));
}

// The answer text of a generateContent answer of status 200.
QString geminiAnswerText(const QByteArray &body)
{
    JsonMap answer;
    try {
        answer = JsonMap::parse(body.constBegin(), body.constEnd());
    } catch (const JsonMap::exception &error) {
        throw AiExtractionError(QString::fromUtf8(error.what()));
    }
    if (!answer.is_object())
        unexpectedShape();
    const JsonMap *candidates = fields::valueOf(answer, "candidates");
    if (candidates && !candidates->is_array())
        unexpectedShape();
    // A missing or empty list of candidates means the model gave no output, which gets its own
    // sentence. A value of the wrong kind was already refused above.
    if (!candidates || candidates->empty())
        throw AiExtractionError(QStringLiteral("No output returned by AI provider."));
    // Only the first candidate and, further down, its first part are read. A candidate that is no
    // object counts as having no content and ends in the "Empty response content" error.
    const JsonMap &first = candidates->front();
    const JsonMap *content = first.is_object() ? fields::valueOf(first, "content") : nullptr;
    if (content && !content->is_object())
        unexpectedShape();
    const JsonMap *parts = content ? fields::valueOf(*content, "parts") : nullptr;
    if (parts && !parts->is_array())
        unexpectedShape();
    if (!parts || parts->empty())
        throw AiExtractionError(QStringLiteral("Empty response content from AI provider."));
    const JsonMap &part = parts->front();
    if (!part.is_object())
        unexpectedShape();
    // A part without text gives an empty string here. It then fails as JSON in parseGeminiPackage,
    // so the user gets the "Failed to parse" sentence.
    const JsonMap *text = fields::valueOf(part, "text");
    if (!text)
        return {};
    if (!text->is_string())
        unexpectedShape();
    return fromStdString(text->get_ref<const std::string &>());
}

} // namespace

// One of the two parts is enough for a header; the fields of the other stay as DocxInvoiceMetadata
// sets them. An empty "supplier" object therefore still yields a header.
std::optional<DocxInvoiceMetadata> readBillHeader(const JsonMap &answer)
{
    const JsonMap *supplier = headerPart(answer, "supplier");
    const JsonMap *invoice = headerPart(answer, "invoice");
    if (!supplier && !invoice)
        return std::nullopt;
    DocxInvoiceMetadata header;
    if (supplier) {
        header.supplierName = fields::text(*supplier, "name");
        header.supplierGstin = fields::text(*supplier, "gstin");
        header.supplierPhone = fields::text(*supplier, "phone");
    }
    if (invoice) {
        header.billNumber = fields::text(*invoice, "billNumber");
        header.billDate = fields::isoDateTime(*invoice, "billDate");
        header.taxableAmount = fields::strictNumber(*invoice, "taxableAmount", kBillHeaderRecord);
        header.cgstAmount = fields::strictNumber(*invoice, "cgstAmount", kBillHeaderRecord);
        header.sgstAmount = fields::strictNumber(*invoice, "sgstAmount", kBillHeaderRecord);
        header.totalAmount = fields::strictNumber(*invoice, "totalAmount", kBillHeaderRecord);
    }
    return header;
}

AISmartExtractionPackage readGatewayAnswer(const QByteArray &body)
{
    // The last argument turns parse exceptions off, so a malformed body comes back as a discarded
    // value and shares the error below with a body that is no object.
    const JsonMap answer = JsonMap::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        throw AiExtractionError(QStringLiteral("The AI gateway's answer is not a JSON object."));
    AISmartExtractionPackage package;
    // An answer without items is not an error here: the package comes back with no lines and
    // whatever header there is. parseGeminiPackage, by contrast, refuses an empty list.
    if (const JsonMap *lines = fields::valueOf(answer, "items")) {
        if (!lines->is_array())
            throw RecordFormatError("The AI gateway's \"items\" is not a list.");
        package.items = readLines(*lines);
    }
    package.metadata = readBillHeader(answer);
    return package;
}

std::optional<QString> gatewayFailureMessage(const QByteArray &body)
{
    // A failure body may be anything, such as an HTML page from a proxy, so it is parsed without
    // exceptions. No result tells gatewayCall that the gateway gave no reason.
    const JsonMap answer = JsonMap::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        return std::nullopt;
    return fields::text(answer, "message");
}

AISmartExtractionPackage parseGeminiPackage(int status, const QByteArray &body)
{
    // Every path through this branch throws. For status 429, an error object with a message gives
    // that message, {} gives "API error: 429", [] gives "Failed to communicate with Gemini API:
    // 429", and a body that is not JSON gives the parser's own text.
    if (status != 200) {
        JsonMap answer;
        try {
            answer = JsonMap::parse(body.constBegin(), body.constEnd());
        } catch (const JsonMap::exception &error) {
            throw AiExtractionError(QString::fromUtf8(error.what()));
        }
        const QString communication = QStringLiteral("Failed to communicate with Gemini API: %1").arg(status);
        if (!answer.is_object())
            throw AiExtractionError(communication);
        const JsonMap *error = fields::valueOf(answer, "error");
        if (error && !error->is_object())
            throw AiExtractionError(communication);
        const std::optional<QString> message = error ? fields::text(*error, "message") : std::nullopt;
        throw AiExtractionError(message ? *message : QStringLiteral("API error: %1").arg(status));
    }

    // The text is trimmed first because stripCodeFence looks for the fence at the very start and
    // end; a leading line break would hide it.
    const QString text = stripCodeFence(geminiAnswerText(body).trimmed());
    JsonMap lines;
    JsonMap answer;
    try {
        const QByteArray utf8 = text.toUtf8();
        answer = JsonMap::parse(utf8.constBegin(), utf8.constEnd());
        // The model may answer with an object holding "items" or with the bare list. With any
        // other JSON, `lines` stays null and is refused below as having no items.
        if (answer.is_object() && answer.contains("items") && answer["items"].is_array())
            lines = answer["items"];
        else if (answer.is_array())
            lines = answer;
    } catch (const std::exception &error) {
        throw AiExtractionError(
            QStringLiteral("Failed to parse AI extraction output: ") + QString::fromUtf8(error.what()));
    }
    if (!lines.is_array() || lines.empty())
        throw AiExtractionError(QStringLiteral("No inventory items could be found in the document/image."));
    // A value of the wrong kind in a line or the header becomes an AiExtractionError here, whereas
    // readGatewayAnswer lets such errors pass unchanged.
    try {
        AISmartExtractionPackage package;
        package.items = readLines(lines);
        // A bare list has no place for a header, so its metadata is left unset.
        if (answer.is_object())
            package.metadata = readBillHeader(answer);
        return package;
    } catch (const std::exception &error) {
        throw AiExtractionError(
            QStringLiteral("Failed to parse AI extraction output: ") + QString::fromUtf8(error.what()));
    }
}

QString stripCodeFence(const QString &text)
{
    QString answer = text;
    // The longer fence is tested first; otherwise "json" would stay in front of the answer. A
    // fenced "[1]" loses 7 characters at the start and 3 at the end, and the final trim drops the
    // line breaks.
    if (answer.startsWith(QLatin1String("```json")))
        answer.remove(0, 7);
    else if (answer.startsWith(QLatin1String("```")))
        answer.remove(0, 3);
    // Tested apart from the opening fence, so an answer with only one of the two still loses it.
    if (answer.endsWith(QLatin1String("```")))
        answer.chop(3);
    return answer.trimmed();
}

QByteArray gatewayRequestBody(const QByteArray &bytes, const QString &mimeType)
{
    JsonMap document = JsonMap::object();
    // The placeholder must stand as a complete string value, since withBase64 replaces it together
    // with its quotes.
    document["imageBase64"] = kBase64Placeholder;
    document["mimeType"] = toStdString(mimeType);
    return withBase64(document, bytes);
}

QByteArray geminiImageRequestBody(const QByteArray &bytes, const QString &mimeType)
{
    JsonMap parts = JsonMap::array();
    parts.push_back(JsonMap { { "text",
        "Please analyze this purchase bill/invoice photo, extract the supplier/wholesaler details, invoice header, "
        "and all inventory items into structured JSON." } });
    parts.push_back(JsonMap {
        { "inline_data", JsonMap { { "mime_type", toStdString(mimeType) }, { "data", kBase64Placeholder } } } });
    return withBase64(geminiRequest(std::move(parts)), bytes);
}

QByteArray geminiTextRequestBody(const QString &text)
{
    JsonMap parts = JsonMap::array();
    parts.push_back(JsonMap { { "text",
        toStdString(QStringLiteral("Please extract all inventory items and bill details from the following document "
                                   "content:\n\n")
            + text) } });
    return QByteArray::fromStdString(geminiRequest(std::move(parts)).dump());
}

const QString &extractionInstruction()
{
    // Read once, at the first call, and kept for the life of the process; the language makes this
    // initialisation thread-safe. The resource has to be registered before the file is opened, and
    // a missing one ends the program.
    static const QString instruction = [] {
        registerAiResources();
        QFile file(QStringLiteral(":/ai/extraction_instruction.txt"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The extraction instruction resource is missing from this build.");
        return QString::fromUtf8(file.readAll());
    }();
    return instruction;
}

} // namespace tarvello::ai
