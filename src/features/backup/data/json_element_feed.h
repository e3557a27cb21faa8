// The elements of an array entry read ahead on a thread of their own: inflating the entry,
// finding each element and reading it into a tape happen there while the caller writes
// rows. Elements go over in batches of plain bytes and tapes that come back to be filled
// again, so nothing is made on one thread and let go on the other while it runs.
#pragma once

#include "features/backup/data/json_array_elements.h"
#include "features/backup/data/json_tape.h"

#include <QtCore/QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvello::backup {

class JsonElementFeed
{
public:
    struct Element
    {
        const JsonTape *tape; // its nodes when `valid`
        bool valid; // false when the element is no valid JSON
        qint64 index; // from 0
    };

    // Starts reading `source` (an array entry named `entry` in errors).
    JsonElementFeed(JsonArrayElements::Source source, const QString &entry);
    // Stops the reading and waits for it.
    ~JsonElementFeed();
    JsonElementFeed(const JsonElementFeed &) = delete;
    JsonElementFeed &operator=(const JsonElementFeed &) = delete;

    // The next element, lasting until the next call; nothing after the last. Throws, in
    // its place among the elements, what walking the entry threw (BackupFormatError).
    std::optional<Element> next();

private:
    struct Batch
    {
        std::string text; // the elements' bytes back to back; never grows while filled
        std::vector<JsonTape> tapes;
        std::vector<char> valid;
        std::size_t count = 0;
        std::exception_ptr error; // thrown after the elements above
        bool last = false;
    };

    void read(JsonArrayElements::Source source, const QString &entry);
    Batch *takeFree();
    void hand(Batch *batch);

    std::vector<std::unique_ptr<Batch>> _batches;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Batch *> _free;
    std::deque<Batch *> _full;
    bool _stopping = false;
    Batch *_current = nullptr;
    std::size_t _at = 0;
    qint64 _index = 0;
    std::thread _reader;
};

} // namespace tarvello::backup
