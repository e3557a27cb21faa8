// The in-memory generic XML reader of the migration dispatch. The document is walked as a
// stream: only one child of the root is held as a tree at a time, and records stop at the
// review-record limit and the node budget, so a small file of many tiny elements cannot make
// gigabytes of records.
#include "more/data/migration_generic_extractor_internal.h"

#include "libs/office_formats/office_xml.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_support.h"

#include <QtCore/QHash>
#include <QtCore/QXmlStreamReader>

#include <algorithm>

namespace tarvello {

namespace {

struct _LocatedValue
{
    QString path;
    JsonMap value;
    std::optional<QString> elementName;
};

JsonMap _xmlToValue(const OfficeXmlNode &element)
{
    // Entries go straight into the map's ordered storage (its own insert searches linearly);
    // a repeated local attribute name keeps its first position and takes the later value.
    // The storage is sized before it is filled: growing it would copy every value it holds.
    const std::vector<const OfficeXmlNode *> children = element.childElements();
    // Groups by local name, in order of first appearance.
    std::vector<std::pair<QString, std::vector<JsonMap>>> groups;
    QHash<QString, std::size_t> index;
    for (const OfficeXmlNode *child : children) {
        auto found = index.constFind(child->localName);
        if (found == index.cend()) {
            found = index.insert(child->localName, groups.size());
            groups.push_back({ child->localName, {} });
        }
        groups[*found].second.push_back(_xmlToValue(*child));
    }
    JsonMap value = JsonMap::object();
    auto &storage = static_cast<JsonMap::object_t::Container &>(value.get_ref<JsonMap::object_t &>());
    storage.reserve(element.attributes.size() + std::max<std::size_t>(groups.size(), 1));
    QHash<QString, std::size_t> attributeIndex;
    for (const auto &attribute : element.attributes) {
        const QString key = QStringLiteral("@") + attribute.localName;
        const auto found = attributeIndex.constFind(key);
        if (found != attributeIndex.cend()) {
            storage[*found].second = utf8(attribute.value);
            continue;
        }
        attributeIndex.insert(key, storage.size());
        storage.emplace_back(utf8(key), utf8(attribute.value));
    }
    if (!children.empty()) {
        for (auto &[name, members] : groups) {
            JsonMap groupValue;
            if (members.size() == 1) {
                groupValue = std::move(members.front());
            } else {
                groupValue = JsonMap::array();
                groupValue.get_ref<JsonMap::array_t &>().reserve(members.size());
                for (auto &member : members)
                    groupValue.push_back(std::move(member));
            }
            // Local names never begin with "@", so they meet no attribute key.
            storage.emplace_back(utf8(name), std::move(groupValue));
        }
        return value;
    }
    const QString text = element.innerText().trimmed();
    if (element.attributes.empty())
        return utf8(text);
    value["#text"] = utf8(text);
    return value;
}

void _collectXmlRows(const OfficeXmlNode &element, const QString &path, std::vector<_LocatedValue> &out)
{
    const std::vector<const OfficeXmlNode *> children = element.childElements();
    if (children.empty()) {
        out.push_back({ path, _xmlToValue(element), element.localName });
        return;
    }
    QHash<QString, int> counters;
    for (const OfficeXmlNode *child : children) {
        const int index = counters[child->localName]++;
        const QString childPath = path + QLatin1Char('/') + child->localName + QStringLiteral("[%1]").arg(index);
        if (child->childElements().size() >= 2)
            out.push_back({ childPath, _xmlToValue(*child), child->localName });
        else
            _collectXmlRows(*child, childPath, out);
    }
}

} // namespace

GenericMigrationExtractionResult _extractXml(
    const QString &sourcePath, const QString &text, MigrationBuildBudget limits)
{
    constexpr std::size_t kMaxDepth = 128;
    const QString format = QStringLiteral("XML");
    const std::optional<QString> capped = OfficeXmlAttributeFilter::filtered(text);
    QXmlStreamReader xml(capped ? *capped : text);
    prepareOfficeXmlReader(xml);

    // Every child element of the root gives exactly one record (the first element down its
    // chain of only children that has none or several), so one child's tree is built at a time.
    OfficeXmlTreeBuilder child;
    std::unique_ptr<OfficeXmlNode> root; // the root element itself, without its children
    QString rootPath;
    QString rootText; // kept only while the root has no child element
    bool rootHasChildren = false;
    bool building = false;
    std::size_t depth = 0;
    QHash<QString, int> counters;
    MigrationRecordList records;
    qint64 skipped = 0;
    qint64 nodes = 0;
    bool recordLimitReached = false;
    bool nodeLimitReached = false;
    const qint64 nodeLimit = limits.values / kMigrationValuesPerXmlNode;

    const auto finishChild = [&](std::unique_ptr<OfficeXmlNode> done) {
        nodes += child.nodes();
        const int index = counters[done->localName]++;
        const QString path = rootPath + QLatin1Char('/') + done->localName + QStringLiteral("[%1]").arg(index);
        std::vector<_LocatedValue> located;
        if (done->childElements().size() >= 2)
            located.push_back({ path, _xmlToValue(*done), done->localName });
        else
            _collectXmlRows(*done, path, located);
        for (auto &item : located)
            records.push_back(_record(format, item.path, sourcePath, std::move(item.value), item.elementName));
    };

    const auto checkBudget = [&] {
        if (!building || nodes + child.nodes() <= nodeLimit)
            return;
        // Over the budget: this child and every later one are counted, not built.
        nodeLimitReached = true;
        building = false;
        child.discard();
        ++skipped;
    };

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            refuseXmlEntityDeclarations(xml);
            break;
        case QXmlStreamReader::StartElement:
            if (depth >= kMaxDepth)
                throw MigrationFormatError(QStringLiteral("XML nesting exceeds the safe depth (128)."));
            ++depth;
            if (depth == 1) {
                OfficeXmlTreeBuilder rootOnly;
                rootOnly.startElement(xml);
                root = rootOnly.endElement();
                rootPath = QLatin1Char('/') + root->qualifiedName;
            } else if (depth == 2) {
                rootHasChildren = true;
                rootText.clear();
                if (qint64(records.size()) >= limits.records)
                    recordLimitReached = true;
                building = !recordLimitReached && !nodeLimitReached;
                if (building)
                    child.startElement(xml);
                else
                    ++skipped;
            } else if (building) {
                child.startElement(xml);
            }
            checkBudget();
            break;
        case QXmlStreamReader::EndElement:
            if (building) {
                if (auto done = child.endElement()) {
                    building = false;
                    finishChild(std::move(done));
                }
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (building) {
                child.characters(xml);
                checkBudget();
            } else if (depth == 1 && !rootHasChildren)
                rootText += xml.text();
            break;
        default:
            break;
        }
    }
    checkOfficeXmlEnd(xml, root != nullptr);
    if (!rootHasChildren && limits.records <= 0) {
        recordLimitReached = true;
        ++skipped;
    } else if (!rootHasChildren) {
        // A root without child elements is the one record.
        auto textNode = std::make_unique<OfficeXmlNode>();
        textNode->isElement = false;
        textNode->text = rootText;
        root->children.push_back(std::move(textNode));
        records.push_back(_record(format, rootPath, sourcePath, _xmlToValue(*root), root->localName));
    }

    MigrationWarningList warnings;
    if (capped)
        warnings.add(officeXmlAttributeLimitWarning());
    if (recordLimitReached)
        warnings.add(_reviewRecordLimitWarning(format));
    if (nodeLimitReached)
        warnings.add(_buildLimitWarning(format, kMigrationXmlNodeLimit, QStringLiteral("nodes")));
    const qint64 rowsRead = qint64(records.size()) + skipped;
    GenericMigrationExtractionResult result = _result(format, std::move(records), rowsRead, skipped, warnings.list());
    result.valuesBuilt = nodes * kMigrationValuesPerXmlNode;
    return result;
}

} // namespace tarvello
