// Reading the AI answers (the gateway's and Gemini's) into extracted lines and a bill
// header, and writing the request bodies. Pure functions: no network, no state.
#pragma once

#include "core/models/smart_extracted_item.h"
#include "core/utils/json_map.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace tarvello::ai {

// The model every Gemini call names.
inline const QString kGeminiModel = QStringLiteral("gemini-3.1-flash-lite");

// The bill header of an answer object: nothing when "supplier" and "invoice" are both
// absent or null. A value of the wrong kind (a supplier that is no object, an amount that
// is no number) raises RecordFormatError; non-finite amounts and unreadable dates are absent.
std::optional<DocxInvoiceMetadata> readBillHeader(const JsonMap &answer);

// A gateway answer of status 200: its "items" (missing or null: none) read with
// SmartExtractedItem::fromJson, and its header. Throws AiExtractionError when the body is
// not a JSON object, RecordFormatError when a value has the wrong kind.
AISmartExtractionPackage readGatewayAnswer(const QByteArray &body);

// The text of a failure body of the gateway: its "message" when the body is a JSON object
// that has one, else nothing.
std::optional<QString> gatewayFailureMessage(const QByteArray &body);

// A Gemini generateContent answer read into a package, or an AiExtractionError with the
// sentence the user sees: the answer's error message, "API error: " + status, "No output
// returned by AI provider.", "Empty response content from AI provider.", "No inventory
// items could be found in the document/image." or "Failed to parse AI extraction output: "
// followed by the reason.
AISmartExtractionPackage parseGeminiPackage(int status, const QByteArray &body);

// The model's answer text without a surrounding code fence ("```json … ```" or "``` … ```").
QString stripCodeFence(const QString &text);

// {"imageBase64": <bytes in standard Base64>, "mimeType": <mimeType>}, written straight
// into one buffer of the final size.
QByteArray gatewayRequestBody(const QByteArray &bytes, const QString &mimeType);

// The generateContent body for a photo or PDF, and for document text.
QByteArray geminiImageRequestBody(const QByteArray &bytes, const QString &mimeType);
QByteArray geminiTextRequestBody(const QString &text);

// The extraction instruction both Gemini calls send (81 lines, ending with a line break).
const QString &extractionInstruction();

} // namespace tarvello::ai
