// Reading the parts of a Word or spreadsheet package: members found by name and inflated
// under the archive limits, decoded strictly as UTF-8, and XML streamed with the safe reader
// settings so that only one small subtree is held at a time.
#pragma once

#include "core/zip/memory_zip.h"
#include "libs/office_formats/office_xml.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarvello::office_package {

// The first member whose name, with "\" read as "/", is `name`; nothing without one.
const MemoryZip::Entry *findMember(const MemoryZip &zip, const QString &name);

// The bytes as UTF-8 text, or nothing when they are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray &bytes);

// What the stream walker offers at each start tag: its qualified name and its depth (the
// root element is at depth 1).
struct OpenedElement
{
    QStringView qualifiedName;
    QStringView localName;
    std::size_t depth;
};

// Streams `text`. At every start tag outside a captured subtree `capture` decides whether the
// element is captured; a captured element is built into a tree and handed to `visit` when it
// closes (elements inside it are not offered). `closed`, when given, is told the depth of
// every end tag outside a captured subtree. Throws OfficeFormatError for malformed XML,
// entity declarations and nesting deeper than 128 elements.
void streamElements(const QString &text, const std::function<bool(const OpenedElement &)> &capture,
    const std::function<void(const OfficeXmlNode &)> &visit, const std::function<void(std::size_t)> &closed = {});

// The value of the attribute named `name` as written, or nothing.
std::optional<QString> attribute(const OfficeXmlNode &element, QLatin1String name);

} // namespace tarvello::office_package
