// The elements of an array entry read ahead on a thread of their own.
#include "features/backup/data/json_element_feed.h"

#include "features/backup/data/backup_restore_errors.h"

#include <utility>

namespace tarvello::backup {

namespace {

// A batch holds up to a mebibyte of elements (or one larger element) and a thousand of
// them; four batches keep both threads busy without holding much of the entry.
constexpr std::size_t kBatchBytes = std::size_t(1) << 20;
constexpr std::size_t kBatchElements = 1024;
constexpr int kBatches = 4;
// No element's tape holds more nodes (20 MiB of them): a sale of ten thousand lines stays
// below it, while four batches of crafted elements near the byte cap would take gigabytes.
constexpr std::uint32_t kLargestNodes = std::uint32_t(1) << 19;

} // namespace

JsonElementFeed::JsonElementFeed(JsonArrayElements::Source source, const QString &entry)
{
    for (int i = 0; i < kBatches; ++i) {
        _batches.push_back(std::make_unique<Batch>());
        _free.push_back(_batches.back().get());
    }
    _reader = std::thread([this, source = std::move(source), entry]() mutable { read(std::move(source), entry); });
}

JsonElementFeed::~JsonElementFeed()
{
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _reader.join();
}

JsonElementFeed::Batch *JsonElementFeed::takeFree()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [this] { return _stopping || !_free.empty(); });
    if (_stopping)
        return nullptr;
    Batch *batch = _free.front();
    _free.pop_front();
    batch->text.clear();
    if (batch->text.capacity() < kBatchBytes)
        batch->text.reserve(kBatchBytes);
    batch->count = 0;
    batch->error = nullptr;
    batch->last = false;
    return batch;
}

void JsonElementFeed::hand(Batch *batch)
{
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _full.push_back(batch);
    }
    _changed.notify_all();
}

void JsonElementFeed::read(JsonArrayElements::Source source, const QString &entry)
{
    Batch *batch = takeFree();
    if (!batch)
        return;
    try {
        JsonArrayElements elements(std::move(source), entry);
        while (const std::optional<QByteArrayView> element = elements.next()) {
            const std::size_t size = std::size_t(element->size());
            // The tapes see the batch's bytes, so the bytes never move while it fills.
            if (batch->count == kBatchElements
                || (batch->count > 0 && batch->text.size() + size > batch->text.capacity())) {
                hand(batch);
                batch = takeFree();
                if (!batch)
                    return;
            }
            if (batch->text.capacity() < size)
                batch->text.reserve(size);
            const std::size_t at = batch->text.size();
            batch->text.append(element->data(), size);
            if (batch->tapes.size() <= batch->count) {
                batch->tapes.emplace_back();
                batch->valid.push_back(0);
            }
            JsonTape &tape = batch->tapes[batch->count];
            batch->valid[batch->count] = tape.read(std::string_view(batch->text).substr(at));
            if (batch->valid[batch->count] && tape.size() > kLargestNodes)
                throw BackupFormatError(QStringLiteral("The backup file cannot be restored: element %1 of %2 holds "
                                                       "more than %3 values.")
                                            .arg(elements.count())
                                            .arg(entry)
                                            .arg(kLargestNodes));
            ++batch->count;
        }
    } catch (...) {
        batch->error = std::current_exception();
    }
    batch->last = true;
    hand(batch);
}

std::optional<JsonElementFeed::Element> JsonElementFeed::next()
{
    for (;;) {
        if (_current && _at < _current->count) {
            const std::size_t i = _at++;
            return Element { &_current->tapes[i], _current->valid[i] != 0, _index++ };
        }
        if (_current) {
            if (_current->last) {
                if (_current->error)
                    std::rethrow_exception(std::exchange(_current->error, nullptr));
                return std::nullopt;
            }
            {
                const std::lock_guard<std::mutex> lock(_mutex);
                _free.push_back(_current);
            }
            _changed.notify_all();
            _current = nullptr;
        }
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return !_full.empty(); });
        _current = _full.front();
        _full.pop_front();
        _at = 0;
    }
}

} // namespace tarvello::backup
