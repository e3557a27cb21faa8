// XML reading shared by the migration readers: safe reader settings and a small element tree.
#pragma once

#include <QtCore/QString>
#include <QtCore/QXmlStreamReader>

#include <memory>
#include <utility>
#include <vector>

namespace tarvello {

// Names as written (no namespace processing), and no entity expansion beyond the predefined
// entities and character references.
void prepareMigrationXmlReader(QXmlStreamReader &xml);
// Called at a DTD token: throws MigrationFormatError when the document declares entities,
// so that no internal, external or recursive entity is ever expanded.
void refuseXmlEntityDeclarations(const QXmlStreamReader &xml);

// The local name of a qualified name (the part after the first colon).
QString xmlLocalName(const QString &qualifiedName);

// One node of a parsed document: an element with attributes and children, or a text node
// (character data or CDATA).
struct MigrationXmlNode
{
    struct Attribute
    {
        QString qualifiedName;
        QString localName;
        QString value;
    };

    bool isElement = true;
    QString qualifiedName;
    QString localName;
    std::vector<Attribute> attributes;
    QString text;   // text nodes only
    std::vector<std::unique_ptr<MigrationXmlNode>> children;

    // Child elements in document order.
    std::vector<const MigrationXmlNode *> childElements() const;
    // All descendant text joined.
    QString innerText() const;
};

// Parses a whole document. Throws MigrationFormatError for malformed XML, entity declarations
// or nesting deeper than 128 elements, and std::runtime_error for a document without a root.
std::unique_ptr<MigrationXmlNode> parseMigrationXmlDocument(const QString &text);

// True when `text` is a well-formed XML document (the same rules as above); never throws.
bool isWellFormedMigrationXml(const QString &text);

} // namespace tarvello
