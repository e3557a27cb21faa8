/*
 * Finds package members by name, decodes their bytes as strict UTF-8 and walks XML text as a
 * stream of tags. The walk keeps just a depth counter and one tree builder: while the builder is
 * open, tags and text go into its tree, and otherwise the capture callback decides whether a start
 * tag opens a new one. The finished tree lives only for the visit call, so a visitor must copy
 * what it wants to keep.
 */
#include "libs/office_formats/office_package_reader.h"

#include "libs/office_formats/office_format_error.h"

#include <QtCore/QStringDecoder>
#include <QtCore/QXmlStreamReader>

namespace tarvello::office_package {

const MemoryZip::Entry *findMember(const MemoryZip &zip, const QString &name)
{
    for (const MemoryZip::Entry &entry : zip.entries()) {
        if (entry.isFile && QString(entry.name).replace(QLatin1Char('\\'), QLatin1Char('/')) == name)
            return &entry;
    }
    return nullptr;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of holding it
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {

QStringView localPart(QStringView qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(QLatin1Char(':'));
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

} // namespace

void streamElements(const QString &text, const std::function<bool(const OpenedElement &)> &capture,
    const std::function<void(const OfficeXmlNode &)> &visit, const std::function<void(std::size_t)> &closed)
{
    constexpr std::size_t kMaxDepth = 128;
    const std::optional<QString> capped = OfficeXmlAttributeFilter::filtered(text);
    QXmlStreamReader xml(capped ? *capped : text);
    prepareOfficeXmlReader(xml);
    std::size_t depth = 0;
    bool sawRoot = false;
    OfficeXmlTreeBuilder captured;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            refuseXmlEntityDeclarations(xml);
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                throw OfficeFormatError(QStringLiteral("XML nesting exceeds the safe depth (128)."));
            sawRoot = true;
            // The views in OpenedElement point into the reader's current token, so capture must
            // not keep them.
            if (captured.isOpen()
                || capture(OpenedElement { xml.qualifiedName(), localPart(xml.qualifiedName()), depth }))
                captured.startElement(xml);
            break;
        case QXmlStreamReader::EndElement:
            if (captured.isOpen()) {
                if (const auto done = captured.endElement())
                    visit(*done);
            } else if (closed) {
                // Runs before the decrement, so an end tag reports the same depth as its start
                // tag, 1 for the root.
                closed(depth);
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            captured.characters(xml);
            break;
        default:
            break;
        }
    }
    // The loop also ends on a parse error, so visit may already have run for earlier subtrees when
    // this throws.
    checkOfficeXmlEnd(xml, sawRoot);
}

std::optional<QString> attribute(const OfficeXmlNode &element, QLatin1String name)
{
    for (const auto &each : element.attributes) {
        if (each.qualifiedName == name)
            return each.value;
    }
    return std::nullopt;
}

} // namespace tarvello::office_package
