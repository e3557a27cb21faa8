// Small helpers shared by the invoice tests.
#pragma once

#include "core/utils/json_map.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tarvello::test {

// The keys of a map form in their stored order.
inline std::vector<std::string> keyList(const JsonMap &map)
{
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace tarvello::test
