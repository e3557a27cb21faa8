// Safe reader settings, the attribute filter and the element tree.
#include "libs/office_formats/office_xml.h"

#include "libs/office_formats/office_format_error.h"

namespace tarvello {

// Call before the first readNext. Without namespace processing a prefix needs no declaration, and
// names keep it as written. The limit of 0 makes the expansion of a declared entity an error.
void prepareOfficeXmlReader(QXmlStreamReader &xml)
{
    xml.setNamespaceProcessing(false);
    xml.setEntityExpansionLimit(0);
}

// The reader lists the declarations only while it stands on the DTD token, so the check has to run
// right there. A DOCTYPE without entities passes.
void refuseXmlEntityDeclarations(const QXmlStreamReader &xml)
{
    if (!xml.entityDeclarations().isEmpty())
        throw OfficeFormatError(QStringLiteral("XML documents that declare entities are not read."));
}

QString officeXmlAttributeLimitWarning()
{
    return QStringLiteral("An XML element had more than ") + QString::number(kOfficeXmlAttributeLimit)
        + QStringLiteral(" attributes; only the first ") + QString::number(kOfficeXmlAttributeLimit)
        + QStringLiteral(" were read.");
}

// Takes one character and tells whether it stays in the output. It follows just enough XML to know
// when a quote belongs to an attribute; comments, CDATA, instructions and declarations pass
// through whole, so quotes in them are not counted. All state lives in the members, so the text
// may be cut between any two characters.
bool OfficeXmlAttributeFilter::step(QChar c)
{
    switch (_state) {
    case State::text:
        if (c == QLatin1Char('<'))
            _state = State::tagOpen;
        return true;
    case State::tagOpen:
        if (c == QLatin1Char('!')) {
            _state = State::bang;
            _bang.clear();
        } else if (c == QLatin1Char('?')) {
            _state = State::instruction;
            // The opening question mark does not count towards the closing one.
            _afterQuestion = false;
        } else if (c == QLatin1Char('/')) {
            _state = State::endTag;
        } else {
            _state = State::startTag;
            _attributes = 0;
            _quote = QChar();
        }
        return true;
    // Collects characters until they settle which construct this is. A lone "-" or "[CD" can still
    // become a comment or a CDATA section, so the state waits.
    case State::bang: {
        _bang += c;
        static const QString cdataOpen = QStringLiteral("[CDATA[");
        if (_bang == QLatin1String("--")) {
            _state = State::comment;
            _run = 0;
        } else if (_bang == cdataOpen) {
            _state = State::cdata;
            _run = 0;
        } else if (!QStringLiteral("--").startsWith(_bang) && !cdataOpen.startsWith(_bang)) {
            // A declaration (DOCTYPE and its kin): the characters read so far are part of it.
            _state = State::declaration;
            _run = 0;
            _quote = QChar();
            // The replay lets the declaration state see brackets, quotes or a ">" already
            // consumed; without it a ">" directly after the "!" would not end the declaration. The
            // inner results can be ignored because declarations are kept in full.
            const QString seen = _bang;
            for (const QChar d : seen)
                step(d);
        }
        return true;
    }
    // _run counts the dashes just before this character and starts at 0, so the two opening dashes
    // cannot help to close the comment. Three dashes before ">" close it too.
    case State::comment:
        if (c == QLatin1Char('>') && _run >= 2)
            _state = State::text;
        _run = c == QLatin1Char('-') ? _run + 1 : 0;
        return true;
    case State::cdata:
        if (c == QLatin1Char('>') && _run >= 2)
            _state = State::text;
        _run = c == QLatin1Char(']') ? _run + 1 : 0;
        return true;
    case State::instruction:
        if (c == QLatin1Char('>') && _afterQuestion)
            _state = State::text;
        _afterQuestion = c == QLatin1Char('?');
        return true;
    // _run is the depth of open square brackets. A ">" within a DOCTYPE's bracketed part ends only
    // an inner declaration, as _run is 1 there; the ">" after the closing bracket finds 0 and ends
    // the whole. Brackets and ">" in quotes do not count.
    case State::declaration:
        if (!_quote.isNull()) {
            if (c == _quote)
                _quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            _quote = c;
        } else if (c == QLatin1Char('[')) {
            ++_run;
        } else if (c == QLatin1Char(']')) {
            --_run;
        } else if (c == QLatin1Char('>') && _run <= 0) {
            _state = State::text;
        }
        return true;
    case State::endTag:
        if (c == QLatin1Char('>'))
            _state = State::text;
        return true;
    case State::startTag:
        if (!_quote.isNull()) {
            if (c == _quote) {
                _quote = QChar();
                // An attribute is counted at its closing quote, which is still kept. Were the
                // limit 3, the quote closing the third value would switch to dropping, and a
                // fourth attribute would vanish from the space before its name onwards.
                if (++_attributes == kOfficeXmlAttributeLimit) {
                    _state = State::dropping;
                    _slash = false;
                }
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            _quote = c;
        } else if (c == QLatin1Char('>')) {
            _state = State::text;
        }
        return true;
    case State::dropping:
        // Within a dropped value a ">" or "/" is plain text and must not end the tag.
        if (!_quote.isNull()) {
            if (c == _quote)
                _quote = QChar();
            _slash = false;
            _capped = true;
            return false;
        }
        if (c == QLatin1Char('>')) {
            _state = State::text;
            return true;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            _quote = c;
            _slash = false;
        } else if (c == QLatin1Char('/')) {
            _slash = true;
            return true; // kept for now: a self-closing tag ends "/>"
        } else if (!c.isSpace()) {
            _slash = false;
        }
        // Dropped white space alone does not count as a cut, so a tag with exactly the limit and a
        // space before its ">" leaves the document uncapped.
        if (!c.isSpace())
            _capped = true;
        return false;
    }
    return true;
}

// Successive pieces of one document must go through the same filter in order, since a piece may
// end inside a tag or a value.
QString OfficeXmlAttributeFilter::filter(QStringView piece)
{
    QString out;
    out.reserve(piece.size());
    for (const QChar c : piece) {
        if (step(c))
            out += c;
    }
    return out;
}

std::optional<QString> OfficeXmlAttributeFilter::filtered(const QString &text)
{
    // A first pass only looks; most documents need no copy.
    OfficeXmlAttributeFilter probe;
    for (const QChar c : text) {
        probe.step(c);
        if (probe.capped())
            break;
    }
    if (!probe.capped())
        return std::nullopt;
    // Starts afresh, because the probe stopped in the middle of a tag. No result means that the
    // caller parses the text as it is.
    OfficeXmlAttributeFilter filter;
    return filter.filter(text);
}

QString xmlLocalName(const QString &qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(QLatin1Char(':'));
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

// Keeps document order and skips text nodes. The pointers are borrowed from this node and last
// only as long as its tree.
std::vector<const OfficeXmlNode *> OfficeXmlNode::childElements() const
{
    std::vector<const OfficeXmlNode *> elements;
    for (const auto &child : children) {
        if (child->isElement)
            elements.push_back(child.get());
    }
    return elements;
}

QString OfficeXmlNode::innerText() const
{
    if (!isElement)
        return text;
    QString joined;
    // An explicit stack replaces recursion. Children are pushed last to first so that the first is
    // popped first: text "a", an element holding "b" and text "c" are pushed as c, element, a and
    // join to "abc".
    std::vector<const OfficeXmlNode *> stack { this };
    while (!stack.empty()) {
        const OfficeXmlNode *node = stack.back();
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

void OfficeXmlTreeBuilder::startElement(const QXmlStreamReader &xml)
{
    auto node = std::make_unique<OfficeXmlNode>();
    node->qualifiedName = xml.qualifiedName().toString();
    node->localName = xmlLocalName(node->qualifiedName);
    const QXmlStreamAttributes attributes = xml.attributes();
    node->attributes.reserve(std::size_t(attributes.size()));
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QString name = attribute.qualifiedName().toString();
        node->attributes.push_back({ name, xmlLocalName(name), attribute.value().toString() });
    }
    if (_open.empty())
        _nodes = 0;
    // Counts the element and its attributes, so an element with two attributes adds 3. The count
    // restarts with each new root.
    _nodes += 1 + qint64(attributes.size());
    // Taken before the move below empties node. _open only borrows: _root and the children lists
    // own the nodes, whose addresses stay the same when those lists grow.
    OfficeXmlNode *raw = node.get();
    if (_open.empty())
        _root = std::move(node);
    else
        _open.back()->children.push_back(std::move(node));
    _open.push_back(raw);
}

void OfficeXmlTreeBuilder::characters(const QXmlStreamReader &xml)
{
    if (_open.empty())
        return;
    // Adjacent text (split by comments or CDATA sections) joins one node, so the text nodes
    // are never more than the elements and the count of elements and attributes bounds the tree.
    auto &children = _open.back()->children;
    if (!children.empty() && !children.back()->isElement) {
        children.back()->text += xml.text();
        return;
    }
    auto node = std::make_unique<OfficeXmlNode>();
    node->isElement = false;
    node->text = xml.text().toString();
    children.push_back(std::move(node));
}

// Gives null for inner end tags and the whole tree when the root closes. Moving _root out leaves
// the builder empty and ready for another root.
std::unique_ptr<OfficeXmlNode> OfficeXmlTreeBuilder::endElement()
{
    if (_open.empty())
        return nullptr;
    _open.pop_back();
    if (!_open.empty())
        return nullptr;
    return std::move(_root);
}

void OfficeXmlTreeBuilder::discard()
{
    // The open pointers refer to nodes under _root, so both have to go together.
    _open.clear();
    _root.reset();
    _nodes = 0;
}

std::unique_ptr<OfficeXmlNode> parseOfficeXmlDocument(const QString &text, bool *attributesCapped)
{
    const std::optional<QString> capped = OfficeXmlAttributeFilter::filtered(text);
    // Set before parsing, so the caller has the answer even when the parse throws.
    if (attributesCapped)
        *attributesCapped = capped.has_value();
    QXmlStreamReader xml(capped ? *capped : text);
    prepareOfficeXmlReader(xml);
    OfficeXmlTreeBuilder builder;
    std::unique_ptr<OfficeXmlNode> root;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            refuseXmlEntityDeclarations(xml);
            break;
        case QXmlStreamReader::StartElement:
            // Tested before the element is added, hence >= where isWellFormedOfficeXml, which
            // counts first, uses >.
            if (builder.depth() >= kOfficeXmlMaxDepth)
                throw OfficeFormatError(QStringLiteral("XML nesting exceeds the safe depth (128)."));
            builder.startElement(xml);
            sawRoot = true;
            break;
        case QXmlStreamReader::EndElement:
            if (auto done = builder.endElement())
                root = std::move(done);
            break;
        case QXmlStreamReader::Characters:
            builder.characters(xml);
            break;
        default:
            break;
        }
    }
    checkOfficeXmlEnd(xml, sawRoot);
    return root;
}

// Call once the read loop has ended. Empty text, or a prolog alone, gives the plain
// std::runtime_error; any other reader error, before or after the root, becomes an
// OfficeFormatError with the reader's own text.
void checkOfficeXmlEnd(const QXmlStreamReader &xml, bool sawRoot)
{
    if (!sawRoot && (!xml.hasError() || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError))
        throw std::runtime_error("The XML document has no root element.");
    if (xml.hasError())
        throw OfficeFormatError(xml.errorString());
}

// Makes the same checks as parseOfficeXmlDocument but builds no tree and answers false instead of
// throwing. The verdict is on the capped text, so too many attributes alone do not fail a
// document.
bool isWellFormedOfficeXml(const QString &text)
{
    const std::optional<QString> capped = OfficeXmlAttributeFilter::filtered(text);
    QXmlStreamReader xml(capped ? *capped : text);
    prepareOfficeXmlReader(xml);
    std::size_t depth = 0;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            if (!xml.entityDeclarations().isEmpty())
                return false;
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > kOfficeXmlMaxDepth)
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
