// The in-memory JSON and JSON Lines readers of the generic migration dispatch. Both count as
// they go: past the review-record limit or the value budget the rest of the file is parsed and
// counted but not built, so a small file of many tiny values cannot make gigabytes of records.
#include "more/data/migration_generic_extractor_internal.h"

#include "more/data/migration_reader_errors.h"
#include "more/data/migration_stop_point.h"
#include "more/data/migration_streaming_support.h"

#include <iterator>
#include <unordered_map>

namespace tarvello {

namespace {

constexpr int kJsonMaxDepth = 128;

QString valueLimitWarning(const QString &format)
{
    return _buildLimitWarning(format, kMigrationInMemoryValueLimit, QStringLiteral("values"));
}

// Walks a JSON document with the SAX parser and builds only what becomes a record: the members
// of a top-level array, or of the arrays that a top-level object's keys hold. Everything else
// is parsed and passed over. A repeated top-level key replaces the earlier key's members at the
// earlier key's place, as a decoded document would hold them. Blocks are made only for arrays
// with members, so their number is bounded by the records.
class JsonMemberCollector
{
public:
    explicit JsonMemberCollector(MigrationBuildBudget limits)
        : _limits(limits)
    { }

    struct Block
    {
        std::optional<std::string> key; // none for the members of a top-level array
        std::vector<JsonMap> members;
        qint64 values = 0;
    };

    bool null() { return scalar(JsonMap(nullptr)); }
    bool boolean(bool v) { return scalar(JsonMap(v)); }
    bool number_integer(JsonMap::number_integer_t v) { return scalar(JsonMap(v)); }
    bool number_unsigned(JsonMap::number_unsigned_t v) { return scalar(JsonMap(v)); }
    bool number_float(JsonMap::number_float_t v, const std::string &) { return scalar(JsonMap(v)); }
    bool string(std::string &v) { return scalar(JsonMap(std::move(v))); }
    bool binary(JsonMap::binary_t &) { return false; }
    bool start_object(std::size_t n) { return open(false, n); }
    bool start_array(std::size_t n) { return open(true, n); }
    bool key(std::string &k)
    {
        if (_inMember)
            return forward([&](MigrationJsonBuilder &b) { return b.key(k); });
        if (_depth == 1)
            _key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
    {
        _error = error.what();
        return false;
    }

    const std::string &error() const { return _error; }
    std::vector<Block> &blocks() { return _blocks; }
    qint64 records() const { return _records; }
    qint64 values() const { return _values; }
    qint64 skipped() const { return _skipped; }
    bool recordLimitReached() const { return _recordLimitReached; }
    bool valueLimitReached() const { return _valueLimitReached; }

private:
    enum class Top { none, scalar, array, object };

    // Members live at depth 1 in a top-level array, at depth 2 in an array held by a top-level key.
    bool atMemberDepth() const
    {
        return (_top == Top::array && _depth == 1) || (_top == Top::object && _depth == 2 && _inKeyArray);
    }

    template<typename Event> bool forward(Event event)
    {
        if (!_builder)
            return true;
        if (!event(*_builder)) {
            _error = _builder->error();
            return false;
        }
        if (_values + _builder->values() > _limits.values) {
            // Over the budget: this member and every later one are counted, not built.
            _valueLimitReached = true;
            _builder.reset();
        }
        return true;
    }

    // False when the record limit is reached: nothing after it becomes a record, so the parse
    // ends there instead of walking (perhaps) millions of members only to count them.
    bool beginMember()
    {
        if (_records >= _limits.records) {
            _recordLimitReached = true;
            ++_skipped;
            return false;
        }
        if (!_valueLimitReached)
            _builder.emplace(kJsonMaxDepth);
        return true;
    }

    void endMember()
    {
        if (!_builder || !_builder->complete()) {
            ++_skipped;
            _builder.reset();
            return;
        }
        if (!_block) {
            _block = _blocks.size();
            _blocks.push_back(Block { _top == Top::object ? std::optional<std::string>(_key) : std::nullopt, {}, 0 });
            if (_top == Top::object)
                _blockOfKey.emplace(_key, *_block);
        }
        Block &block = _blocks[*_block];
        const qint64 values = _builder->values();
        block.values += values;
        _values += values;
        block.members.push_back(_builder->take());
        if ((++_records & 4095) == 0)
            migrationStopPoint();
        _builder.reset();
    }

    // A top-level key's value begins: a key seen before loses what its earlier value gave.
    void beginKey(bool isArray)
    {
        _inKeyArray = isArray;
        _block.reset();
        const auto found = _blockOfKey.find(_key);
        if (found == _blockOfKey.end())
            return;
        Block &block = _blocks[found->second];
        _records -= qint64(block.members.size());
        _values -= block.values;
        block.members.clear();
        block.values = 0;
        if (isArray)
            _block = found->second;
    }

    bool scalar(JsonMap value)
    {
        if (_inMember)
            return forward([&](MigrationJsonBuilder &b) { return b.value(std::move(value)); });
        if (_top == Top::none) {
            _top = Top::scalar;
        } else if (_top == Top::object && _depth == 1) {
            beginKey(false);
        } else if (atMemberDepth()) {
            // Wrapped as {"value": ...} in a top-level array, kept as it is in a key's array.
            if (_top == Top::array)
                value = JsonMap { { "value", std::move(value) } };
            if (!beginMember())
                return false;
            forward([&](MigrationJsonBuilder &b) { return b.value(std::move(value)); });
            endMember();
        }
        return true;
    }

    bool open(bool array, std::size_t n)
    {
        if (_depth >= kJsonMaxDepth) {
            _error = "JSON nesting exceeds the safe depth (" + std::to_string(kJsonMaxDepth) + ").";
            return false;
        }
        const auto start = [&](MigrationJsonBuilder &b) { return array ? b.start_array(n) : b.start_object(n); };
        if (_inMember) {
            ++_depth;
            return forward(start);
        }
        if (_top == Top::none) {
            _top = array ? Top::array : Top::object;
        } else if (_top == Top::object && _depth == 1) {
            beginKey(array);
        } else if (atMemberDepth()) {
            if (!beginMember())
                return false;
            _inMember = true;
            _memberDepth = ++_depth;
            return forward(start);
        }
        ++_depth;
        return true;
    }

    bool close()
    {
        if (_inMember) {
            if (!forward([](MigrationJsonBuilder &b) { return b.end_array(); }))
                return false;
            if (_depth == _memberDepth) {
                _inMember = false;
                endMember();
            }
        }
        --_depth;
        return true;
    }

    MigrationBuildBudget _limits;
    Top _top = Top::none;
    int _depth = 0;
    std::string _key;
    bool _inKeyArray = false;
    std::vector<Block> _blocks;
    std::unordered_map<std::string, std::size_t> _blockOfKey;
    std::optional<std::size_t> _block; // the block of the array being read, once it has a member
    qint64 _values = 0;
    qint64 _records = 0;
    qint64 _skipped = 0;
    bool _inMember = false;
    int _memberDepth = 0;
    std::optional<MigrationJsonBuilder> _builder;
    bool _recordLimitReached = false;
    bool _valueLimitReached = false;
    std::string _error;
};

// The bytes of a document read piece by piece, as the parser asks for them: `head`, then what
// the pull gives. Each piece is checked as UTF-8 when it arrives; a malformed one is the last
// the parser is given.
class PulledDocument
{
public:
    PulledDocument(QByteArrayView head, const MigrationBytePull &pull)
        : _pull(pull)
    {
        take(head);
    }

    // An input iterator over the document; the default one is its end.
    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char *;
        using reference = const char &;

        Iterator() = default;
        explicit Iterator(PulledDocument *document)
            : _document(document)
        { }
        // The parser only ever compares its position with the end.
        bool operator==(const Iterator &) const { return !_document || !_document->more(); }
        bool operator!=(const Iterator &other) const { return !(*this == other); }
        char operator*() const { return *_document->_at; }
        Iterator &operator++()
        {
            ++_document->_at;
            return *this;
        }

    private:
        PulledDocument *_document = nullptr;
    };

    Iterator begin() { return Iterator(this); }
    static Iterator end() { return Iterator(); }

    bool malformed() const { return _malformed; }
    // The document ended inside a character.
    bool cut() const { return _ended && _utf8.hasIncompleteTail(); }

private:
    static constexpr qint64 kPiece = 64 * 1024;

    bool more()
    {
        if (_at != _stop)
            return true;
        while (!_ended && !_malformed) {
            _piece.resize(kPiece);
            const qint64 got = _pull(_piece.data(), kPiece);
            if (got <= 0) {
                _ended = true;
                break;
            }
            _piece.resize(qsizetype(got));
            take(_piece);
            if (_at != _stop)
                return true;
        }
        return false;
    }

    void take(QByteArrayView piece)
    {
        _malformed = !_utf8.validate(piece);
        _at = piece.data();
        _stop = piece.data() + piece.size();
    }

    const MigrationBytePull &_pull;
    QByteArray _piece;
    const char *_at = nullptr;
    const char *_stop = nullptr;
    Utf8StreamDecoder _utf8;
    bool _malformed = false;
    bool _ended = false;
};

// The records the collector gathered, or, when it found no members to collect, the whole
// document as one record (read again through `wholeDocument`).
GenericMigrationExtractionResult collectedJson(JsonMemberCollector &collector, const QString &sourcePath,
    MigrationBuildBudget limits, const std::function<QByteArray()> &wholeDocument)
{
    const QString format = QStringLiteral("JSON");
    MigrationRecordList records;
    records.reserve(std::size_t(collector.records()));
    qint64 skipped = collector.skipped();
    for (auto &block : collector.blocks()) {
        const QString prefix = block.key ? QStringLiteral("$.") + fromStdString(*block.key) : QStringLiteral("$");
        for (std::size_t i = 0; i < block.members.size(); ++i) {
            // A map's header list is its own keys, which the record builder takes from it.
            records.push_back(
                _record(format, prefix + QStringLiteral("[%1]").arg(i), sourcePath, std::move(block.members[i])));
        }
        block.members.clear();
    }

    MigrationWarningList warnings;
    qint64 valuesBuilt = collector.values();
    if (records.empty() && skipped == 0 && limits.records <= 0) {
        warnings.add(_reviewRecordLimitWarning(format));
        skipped = 1;
    } else if (records.empty() && skipped == 0) {
        // Nothing to collect (a scalar, an object without arrays, only empty arrays): the whole
        // document is the one record, within the same value budget.
        std::string error;
        qint64 values = 0;
        const QByteArray document = wholeDocument();
        std::optional<JsonMap> value = parseJsonBounded(
            std::string(document.data(), std::size_t(document.size())), kJsonMaxDepth, &error, limits.values, &values);
        if (value) {
            valuesBuilt = values;
            JsonMap kept = value->is_structured() ? std::move(*value) : JsonMap { { "value", *value } };
            records.push_back(_record(format, QStringLiteral("$"), sourcePath, std::move(kept)));
        } else if (values > limits.values) {
            warnings.add(valueLimitWarning(format));
            skipped = 1;
        } else {
            throw MigrationFormatError(fromStdString(error));
        }
    }
    if (collector.recordLimitReached())
        warnings.add(_reviewRecordLimitWarning(format));
    if (collector.valueLimitReached())
        warnings.add(valueLimitWarning(format));
    const qint64 rowsRead = qint64(records.size()) + skipped;
    GenericMigrationExtractionResult result = _result(format, std::move(records), rowsRead, skipped, warnings.list());
    result.valuesBuilt = valuesBuilt;
    return result;
}

[[noreturn]] void throwJsonError(const JsonMemberCollector &collector)
{
    throw MigrationFormatError(
        fromStdString(collector.error().empty() ? std::string("invalid JSON") : collector.error()));
}

} // namespace

GenericMigrationExtractionResult _extractJson(
    const QString &sourcePath, QByteArrayView utf8Text, MigrationBuildBudget limits)
{
    JsonMemberCollector collector(limits);
    // A parse that the record limit ended is no error: what came before it stands.
    if (!JsonMap::sax_parse(utf8Text.begin(), utf8Text.end(), &collector, JsonMap::input_format_t::json, true)
        && !collector.recordLimitReached())
        throwJsonError(collector);
    return collectedJson(collector, sourcePath, limits,
        [utf8Text] { return QByteArray::fromRawData(utf8Text.data(), utf8Text.size()); });
}

GenericMigrationExtractionResult _extractPulledJson(const QString &sourcePath, QByteArrayView head,
    const MigrationBytePull &pull, const std::function<QByteArray()> &wholeDocument, MigrationBuildBudget limits)
{
    JsonMemberCollector collector(limits);
    PulledDocument document(head, pull);
    const bool parsed
        = JsonMap::sax_parse(document.begin(), PulledDocument::end(), &collector, JsonMap::input_format_t::json, true);
    // The texts of a document checked whole before its parse.
    if (document.malformed())
        throw MigrationFormatError(QStringLiteral("The file is not valid UTF-8 text."));
    if (document.cut())
        throw MigrationFormatError(QStringLiteral("The file is not valid UTF-8 text (it ends inside a character)."));
    if (!parsed && !collector.recordLimitReached())
        throwJsonError(collector);
    return collectedJson(collector, sourcePath, limits, wholeDocument);
}

GenericMigrationExtractionResult _extractJsonLines(
    const QString &sourcePath, const QString &text, MigrationBuildBudget limits)
{
    const QString format = QStringLiteral("JSON Lines");
    MigrationRecordList records;
    MigrationWarningList warnings;
    qint64 bad = 0;
    qint64 overLimits = 0;
    qint64 valuesLeft = limits.values;
    MigrationLineCursor lines(text);
    QStringView line;
    for (qint64 n = 1; lines.next(line); ++n) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (qint64(records.size()) >= limits.records || valuesLeft < 0) {
            // Past a limit the lines are counted, not parsed.
            ++overLimits;
            continue;
        }
        qint64 values = 0;
        std::optional<JsonMap> value
            = parseJsonBounded(trimmed.toString().toStdString(), kJsonMaxDepth, nullptr, valuesLeft, &values);
        if (!value && values > valuesLeft) {
            valuesLeft = -1;
            warnings.add(valueLimitWarning(format));
            ++overLimits;
            continue;
        }
        if (!value) {
            ++bad;
            continue;
        }
        valuesLeft -= values;
        records.push_back(_record(format, QStringLiteral("line:") + QString::number(n), sourcePath, std::move(*value)));
    }
    QStringList list;
    if (bad > 0)
        list << QString::number(bad) + QStringLiteral(" malformed JSON line(s) preserved as skipped evidence.");
    if (qint64(records.size()) >= limits.records && overLimits > 0)
        warnings.add(_reviewRecordLimitWarning(format));
    list += warnings.list();
    const qint64 rowsRead = qint64(records.size()) + bad + overLimits;
    GenericMigrationExtractionResult result = _result(format, std::move(records), rowsRead, bad + overLimits, list);
    result.valuesBuilt = valuesLeft < 0 ? limits.values : limits.values - valuesLeft;
    return result;
}

} // namespace tarvello
