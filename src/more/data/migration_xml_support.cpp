// XML reading shared by the migration readers: safe reader settings and a small element tree.
#include "more/data/migration_xml_support.h"

#include "more/data/migration_reader_errors.h"

namespace tarvello {

namespace {
// Both readers below use this limit, so the validity check and the parser accept the same depths.
// The figure is also spelled out in the parser's error text, which has to change with it.
constexpr std::size_t kMaxDepth = 128;
}

void prepareMigrationXmlReader(QXmlStreamReader &xml)
{
    // With namespace processing off, a prefix that was never declared is not an error, and names
    // keep their prefix. That is why callers split names with xmlLocalName.
    xml.setNamespaceProcessing(false);
    xml.setEntityExpansionLimit(0);
}

void refuseXmlEntityDeclarations(const QXmlStreamReader &xml)
{
    if (!xml.entityDeclarations().isEmpty())
        throw MigrationFormatError(QStringLiteral("XML documents that declare entities are not read."));
}

QString xmlLocalName(const QString &qualifiedName)
{
    // Without a colon the whole name comes back. Only the first colon splits, so "a:b:c" gives
    // "b:c".
    const qsizetype colon = qualifiedName.indexOf(QLatin1Char(':'));
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

std::vector<const MigrationXmlNode *> MigrationXmlNode::childElements() const
{
    // The pointers are borrowed from `children`, so they are valid only while this node keeps
    // those children.
    std::vector<const MigrationXmlNode *> elements;
    for (const auto &child : children) {
        if (child->isElement)
            elements.push_back(child.get());
    }
    return elements;
}

QString MigrationXmlNode::innerText() const
{
    if (!isElement)
        return text;
    QString joined;
    // An explicit stack replaces recursion. Children are pushed last to first so that the first is
    // popped first: "a", an element holding "c", then "d" gives "acd".
    std::vector<const MigrationXmlNode *> stack{this};
    while (!stack.empty()) {
        const MigrationXmlNode *node = stack.back();
        stack.pop_back();
        if (!node->isElement) {
            joined += node->text;
            continue;
        }
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return joined;
}

std::unique_ptr<MigrationXmlNode> parseMigrationXmlDocument(const QString &text)
{
    QXmlStreamReader xml(text);
    prepareMigrationXmlReader(xml);
    std::unique_ptr<MigrationXmlNode> root;
    // The chain of elements not yet closed, innermost last. It holds plain pointers because
    // ownership lies with `root` and each parent's `children`; the nodes live on the heap, so a
    // growing vector does not move them.
    std::vector<MigrationXmlNode *> open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            refuseXmlEntityDeclarations(xml);
            break;
        case QXmlStreamReader::StartElement: {
            // Tested before the push: the 128th nested element is accepted and the 129th throws.
            if (open.size() >= kMaxDepth)
                throw MigrationFormatError(QStringLiteral("XML nesting exceeds the safe depth (128)."));
            auto node = std::make_unique<MigrationXmlNode>();
            node->qualifiedName = xml.qualifiedName().toString();
            node->localName = xmlLocalName(node->qualifiedName);
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                const QString name = attribute.qualifiedName().toString();
                node->attributes.push_back({name, xmlLocalName(name), attribute.value().toString()});
            }
            // Taken before the move, which leaves `node` empty.
            MigrationXmlNode *raw = node.get();
            if (open.empty())
                root = std::move(node);
            else
                open.back()->children.push_back(std::move(node));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text outside the root element has no parent and is dropped.
            if (!open.empty()) {
                auto node = std::make_unique<MigrationXmlNode>();
                node->isElement = false;
                node->text = xml.text().toString();
                open.back()->children.push_back(std::move(node));
            }
            break;
        default:
            break;
        }
    }
    // Input that simply ends before a root appears gets the runtime_error. Input cut off after the
    // root opened, such as an unclosed element, has a root and falls through to
    // MigrationFormatError.
    if (!root && (!xml.hasError() || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError))
        throw std::runtime_error("The XML document has no root element.");
    if (xml.hasError())
        throw MigrationFormatError(xml.errorString());
    return root;
}

bool isWellFormedMigrationXml(const QString &text)
{
    QXmlStreamReader xml(text);
    prepareMigrationXmlReader(xml);
    std::size_t depth = 0;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            if (!xml.entityDeclarations().isEmpty())
                return false;
            break;
        case QXmlStreamReader::StartElement:
            // Counts before comparing, which gives the same boundary as the parser: depth 128
            // passes and 129 fails.
            if (++depth > kMaxDepth)
                return false;
            sawRoot = true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return !xml.hasError() && sawRoot;
}

} // namespace tarvello
