// Fuzzes the restore's streaming JSON walker, fed in small pieces as a ZIP entry arrives:
// any bytes are walked or refused with a format error, never a crash; and a text that
// nlohmann's parser takes is walked to the same keys and values, whatever the piece size.
#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/json_stream_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using tarvello::backup::BackupFormatError;
using tarvello::backup::JsonStreamReader;

// Hands out `text` `piece` bytes at a time.
JsonStreamReader streamReaderOf(std::string_view text, qint64 piece, qsizetype cap)
{
    auto offset = std::make_shared<std::size_t>(0);
    return JsonStreamReader(
        [text, piece, offset](char *into, qint64 room) -> qint64 {
            const std::size_t left = text.size() - *offset;
            const std::size_t take = std::size_t(std::min<qint64>({ piece, room, qint64(left) }));
            std::memcpy(into, text.data() + *offset, take);
            *offset += take;
            return qint64(take);
        },
        QStringLiteral("fuzz.json"), cap);
}

// Walks the value ahead; takes leaves whole (read back by nlohmann) or skips them as the
// choice bytes say. Null when a leaf taken is not JSON to nlohmann.
nlohmann::json walkStream(JsonStreamReader &reader, std::string_view choices, std::size_t &step, bool &complete)
{
    const auto skipNext = [&] { return !choices.empty() && (choices[step++ % choices.size()] & 1); };
    const char first = reader.peek();
    if (first == '{') {
        reader.enterObject();
        nlohmann::json object = nlohmann::json::object();
        while (const std::optional<std::string> key = reader.nextKey())
            object[*key] = walkStream(reader, choices, step, complete);
        return object;
    }
    if (first == '[') {
        reader.enterArray();
        nlohmann::json array = nlohmann::json::array();
        while (reader.nextElement())
            array.push_back(walkStream(reader, choices, step, complete));
        return array;
    }
    if (skipNext()) {
        reader.skip();
        complete = false;
        return nullptr;
    }
    const QByteArrayView leaf = reader.value();
    nlohmann::json parsed = nlohmann::json::parse(leaf.begin(), leaf.end(), nullptr, false);
    if (parsed.is_discarded()) {
        complete = false;
        return nullptr;
    }
    return parsed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qint64 piece = 1 + data[0] % 13;
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    // nlohmann's parser ends its input at a NUL byte; the walker, like the restore, reads
    // the whole entry and refuses what follows. Texts with one are only walked.
    const bool comparable = text.find('\0') == std::string_view::npos;
    const nlohmann::json expected = comparable ? nlohmann::json::parse(text.begin(), text.end(), nullptr, false)
                                               : nlohmann::json(nlohmann::json::value_t::discarded);

    // Every leaf taken, with a cap no value can pass: what nlohmann reads, the walk reads.
    try {
        JsonStreamReader reader = streamReaderOf(text, piece, qsizetype(text.size()) + 1);
        std::size_t step = 0;
        bool complete = true;
        const nlohmann::json walked = walkStream(reader, {}, step, complete);
        reader.finish();
        if (!expected.is_discarded() && (!complete || walked != expected)) {
            std::fprintf(stderr, "walked differently from nlohmann: %s\n", walked.dump().c_str());
            std::abort();
        }
    } catch (const BackupFormatError &) {
        if (!expected.is_discarded()) {
            std::fprintf(stderr, "refused a text nlohmann reads\n");
            std::abort();
        }
    }

    // Leaves skipped or taken as the text's own bytes choose, under a small cap: refused
    // with a sentence or walked, nothing else.
    try {
        JsonStreamReader reader = streamReaderOf(text, piece, 16);
        std::size_t step = 0;
        bool complete = true;
        walkStream(reader, text, step, complete);
        reader.finish();
    } catch (const BackupFormatError &) { }
    return 0;
}
