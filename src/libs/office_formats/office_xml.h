// XML reading shared by the office and migration readers: safe reader settings and a small
// element tree.
#pragma once

#include <QtCore/QString>
#include <QtCore/QXmlStreamReader>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvello {

// Names as written (no namespace processing), and no entity expansion beyond the predefined
// entities and character references.
void prepareOfficeXmlReader(QXmlStreamReader &xml);
// Called at a DTD token: throws OfficeFormatError when the document declares entities,
// so that no internal, external or recursive entity is ever expanded.
void refuseXmlEntityDeclarations(const QXmlStreamReader &xml);

// The warning of a reader that left attributes out.
QString officeXmlAttributeLimitWarning();

// Elements open at once, the document's own included; deeper documents are refused.
inline constexpr std::size_t kOfficeXmlMaxDepth = 128;

// Attributes read per element. The XML parser checks each attribute of a tag against every
// earlier one, so a tag of 40,000 attributes costs seconds before any reader sees it.
inline constexpr int kOfficeXmlAttributeLimit = 512;

// Drops the attributes past the 512th of every start tag from XML text before the parser sees
// it (the tag keeps its name, its first 512 attributes and its end). Fed piece by piece, it
// carries its place in the markup (comments, CDATA, processing instructions, declarations,
// quoted values) from one piece to the next.
class OfficeXmlAttributeFilter
{
public:
    // The piece with excess attributes left out.
    QString filter(QStringView piece);
    // True once an attribute was left out.
    bool capped() const { return _capped; }
    // The text with excess attributes left out, or nothing when no tag has too many (no copy).
    static std::optional<QString> filtered(const QString &text);

private:
    enum class State { text, tagOpen, bang, comment, cdata, instruction, declaration, endTag, startTag, dropping };
    // Follows one character; false when it is left out.
    bool step(QChar c);

    State _state = State::text;
    QString _bang; // the characters after "<!" while it is not known what they open
    int _run = 0; // dashes of a comment's end, brackets of a CDATA end, or a declaration's depth
    QChar _quote; // the quote of the value being read inside a tag, or none
    bool _afterQuestion = false;
    int _attributes = 0;
    bool _slash = false; // the dropped part ended "/" (a self-closing tag)
    bool _capped = false;
};

// The local name of a qualified name (the part after the first colon).
QString xmlLocalName(const QString &qualifiedName);

// One node of a parsed document: an element with attributes and children, or a text node
// (character data or CDATA).
struct OfficeXmlNode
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
    QString text; // text nodes only
    std::vector<std::unique_ptr<OfficeXmlNode>> children;

    // Child elements in document order.
    std::vector<const OfficeXmlNode *> childElements() const;
    // All descendant text joined.
    QString innerText() const;
};

// Builds element trees from a reader's events, one subtree at a time, and counts the elements
// and attributes it makes.
class OfficeXmlTreeBuilder
{
public:
    // At a StartElement: opens a new element, as the subtree's root when none is open.
    void startElement(const QXmlStreamReader &xml);
    // At Characters: adds a text node to the innermost open element (nothing when none is open).
    void characters(const QXmlStreamReader &xml);
    // At an EndElement: closes the innermost element. Returns the subtree once its root closed.
    std::unique_ptr<OfficeXmlNode> endElement();

    bool isOpen() const { return !_open.empty(); }
    std::size_t depth() const { return _open.size(); }
    // Elements and attributes of the subtree being built, or of the one last returned.
    qint64 nodes() const { return _nodes; }
    // Drops the subtree being built.
    void discard();

private:
    std::unique_ptr<OfficeXmlNode> _root;
    std::vector<OfficeXmlNode *> _open;
    qint64 _nodes = 0;
};

// Parses a whole document. Throws OfficeFormatError for malformed XML, entity declarations
// or nesting deeper than 128 elements, and std::runtime_error for a document without a root.
// At the end of a document: throws std::runtime_error when it had no root element, else
// OfficeFormatError with the parser's error, if any.
void checkOfficeXmlEnd(const QXmlStreamReader &xml, bool sawRoot);

// Attributes past the 512th of an element are left out; `attributesCapped`, when given, tells
// whether any were.
std::unique_ptr<OfficeXmlNode> parseOfficeXmlDocument(const QString &text, bool *attributesCapped = nullptr);

// True when `text` is a well-formed XML document (the same rules as above); never throws.
bool isWellFormedOfficeXml(const QString &text);

} // namespace tarvello
