// Whether a JSON tape reads a text as nlohmann's parser does: the same texts accepted, and
// for those the same values (kinds, numbers to the bit, decoded strings, members with the
// last of equal keys kept). Shared by the fuzz harness and the tape's test.
#pragma once

#include "features/backup/data/json_tape.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <deque>
#include <string>
#include <string_view>

namespace tarvello::backup::check {

inline bool sameValue(const JsonTape &tape, std::uint32_t index, const nlohmann::json &tree)
{
    const JsonNode &node = tape[index];
    using Type = nlohmann::json::value_t;
    switch (node.kind) {
    case JsonKind::Null:
        return tree.type() == Type::null;
    case JsonKind::True:
    case JsonKind::False:
        return tree.type() == Type::boolean && tree.get<bool>() == (node.kind == JsonKind::True);
    case JsonKind::Integer:
        return tree.type() == Type::number_integer && tree.get<qint64>() == node.integer;
    case JsonKind::Unsigned:
        return tree.type() == Type::number_unsigned && tree.get<quint64>() == node.whole;
    case JsonKind::Float: {
        if (tree.type() != Type::number_float)
            return false;
        const double expected = tree.get<double>();
        return std::memcmp(&expected, &node.real, sizeof expected) == 0;
    }
    case JsonKind::String: {
        std::deque<std::string> storage;
        return tree.type() == Type::string && JsonTape::decoded(node, storage) == tree.get_ref<const std::string &>();
    }
    case JsonKind::Array: {
        if (tree.type() != Type::array)
            return false;
        std::size_t at = 0;
        bool same = true;
        tape.forEachElement(index, [&](std::uint32_t element) {
            same = same && at < tree.size() && sameValue(tape, element, tree[at]);
            ++at;
        });
        return same && at == tree.size();
    }
    case JsonKind::Object: {
        if (tree.type() != Type::object)
            return false;
        JsonMembers members;
        members.read(tape, index);
        if (members.size() != tree.size())
            return false;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const auto found = tree.find(std::string(members.key(i)));
            if (found == tree.end() || !sameValue(tape, members.value(i), *found))
                return false;
        }
        return true;
    }
    }
    return false;
}

// Empty when the tape agrees with nlohmann's parser on `text`, else what differs.
inline std::string disagreement(std::string_view text)
{
    JsonTape tape;
    const bool read = tape.read(text);
    const nlohmann::json tree = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (read != !tree.is_discarded())
        return read ? "the tape reads a text nlohmann refuses" : "the tape refuses a text nlohmann reads";
    if (read && !sameValue(tape, 0, tree))
        return "the tape reads other values than nlohmann";
    return {};
}

} // namespace tarvello::backup::check
