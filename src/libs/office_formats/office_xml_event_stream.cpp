// The XML event stream over expat.
#include "libs/office_formats/office_xml_event_stream.h"

#include "libs/office_formats/office_format_error.h"
#include "libs/office_formats/office_xml.h"

#include <QtCore/QString>

#include <expat.h>

#include <new>
#include <utility>

namespace tarvello {

namespace {

bool isContinuationByte(char c)
{
    return (quint8(c) & 0xC0) == 0x80;
}

// Where a piece can be cut without changing how its UTF-8 decodes: before a sequence that may
// still be waiting for bytes of the next piece. A cut before any byte that starts a sequence
// leaves the decoding of both sides as it was.
qsizetype safeCut(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype i = size - 1; i >= 0 && i >= size - 4; --i) {
        if (isContinuationByte(bytes[i]))
            continue;
        return quint8(bytes[i]) >= 0xC0 ? i : size;
    }
    return size;
}

} // namespace

OfficeXmlEventStream::OfficeXmlEventStream(OfficeXmlEventHandler &handler)
    : _handler(handler)
    // The encoding given here overrides the document's declaration, as reading it into a
    // QString first did.
    , _parser(XML_ParserCreate("UTF-8"))
{
    if (!_parser)
        throw std::bad_alloc();
    XML_SetUserData(_parser, this);
    XML_SetElementHandler(_parser, &onStart, &onEnd);
    XML_SetCharacterDataHandler(_parser, &onCharacters);
    XML_SetEntityDeclHandler(_parser, &onEntityDeclaration);
}

OfficeXmlEventStream::~OfficeXmlEventStream()
{
    XML_ParserFree(_parser);
}

void OfficeXmlEventStream::onStart(void *self, const char *name, const char **attributes)
{
    auto &stream = *static_cast<OfficeXmlEventStream *>(self);
    if (stream._failure)
        return;
    if (++stream._depth > kOfficeXmlMaxDepth) {
        stream.stop(
            std::make_exception_ptr(OfficeFormatError(QStringLiteral("XML nesting exceeds the safe depth (128)."))));
        return;
    }
    int count = 0;
    while (count < kOfficeXmlAttributeLimit && attributes[2 * count])
        ++count;
    try {
        stream._handler.startElement(name, OfficeXmlAttributes { attributes, count });
    } catch (...) {
        stream.stop(std::current_exception());
    }
}

void OfficeXmlEventStream::onEnd(void *self, const char *)
{
    auto &stream = *static_cast<OfficeXmlEventStream *>(self);
    if (stream._failure)
        return;
    --stream._depth;
    try {
        stream._handler.endElement();
    } catch (...) {
        stream.stop(std::current_exception());
    }
}

void OfficeXmlEventStream::onCharacters(void *self, const char *text, int length)
{
    auto &stream = *static_cast<OfficeXmlEventStream *>(self);
    if (stream._failure)
        return;
    try {
        stream._handler.characters(std::string_view(text, std::size_t(length)));
    } catch (...) {
        stream.stop(std::current_exception());
    }
}

void OfficeXmlEventStream::onEntityDeclaration(
    void *self, const char *, int, const char *, int, const char *, const char *, const char *, const char *)
{
    auto &stream = *static_cast<OfficeXmlEventStream *>(self);
    if (!stream._failure)
        stream.stop(std::make_exception_ptr(
            OfficeFormatError(QStringLiteral("XML documents that declare entities are not read."))));
}

void OfficeXmlEventStream::stop(std::exception_ptr failure)
{
    _failure = std::move(failure);
    XML_StopParser(_parser, XML_FALSE);
}

void OfficeXmlEventStream::parse(QByteArrayView bytes, bool final)
{
    if (_failure)
        std::rethrow_exception(_failure);
    // Malformed UTF-8 is rare: only then is the text decoded and encoded again, which puts a
    // replacement character where each bad sequence was.
    QByteArray repaired;
    if (!bytes.isValidUtf8()) {
        repaired = QString::fromUtf8(bytes).toUtf8();
        bytes = repaired;
    }
    if (XML_Parse(_parser, bytes.data(), int(bytes.size()), final) == XML_STATUS_OK)
        return;
    if (!_failure) {
        const XML_Error code = XML_GetErrorCode(_parser);
        _failure = std::make_exception_ptr(
            OfficeFormatError(QString::fromUtf8(XML_ErrorString(code)) + QStringLiteral(" at line ")
                + QString::number(XML_GetCurrentLineNumber(_parser)) + QStringLiteral(", column ")
                + QString::number(XML_GetCurrentColumnNumber(_parser) + 1) + QLatin1Char('.')));
    }
    std::rethrow_exception(_failure);
}

void OfficeXmlEventStream::feed(QByteArrayView piece)
{
    // Pieces up to 1 GiB keep their length within the parser's int.
    QByteArrayView bytes = piece;
    if (!_carry.isEmpty()) {
        _joined.clear();
        _joined.append(_carry).append(piece);
        _carry.clear();
        bytes = _joined;
    } else if (piece.isValidUtf8()) {
        parse(piece, false);
        return;
    }
    const qsizetype cut = safeCut(bytes);
    _carry = bytes.sliced(cut).toByteArray();
    parse(bytes.first(cut), false);
}

void OfficeXmlEventStream::finish()
{
    const QByteArray rest = std::exchange(_carry, QByteArray());
    parse(rest, true);
}

} // namespace tarvello
