// The all-India PIN-code directory the loopback double answers postal lookups from: post
// offices read from a tab-separated file (plain or gzip-compressed) whose header line
// names the columns, "Pincode" among them.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace tarvello::test {

class PincodeDirectory
{
public:
    using Json = nlohmann::ordered_json;

    // Reads the file. Throws std::runtime_error when it cannot be read, has no
    // "Pincode" column, or holds a line with a different number of fields.
    static PincodeDirectory load(const std::string &path);

    size_t officeCount() const { return _officeCount; }
    size_t pincodeCount() const { return _offices.size(); }

    // The post offices of `pin` in the postal service's shape (its keys in its order;
    // a key the file lacks is null); an empty array when the code is unknown.
    Json postOffices(const std::string &pin) const;

private:
    std::vector<std::string> _columns;
    std::map<std::string, std::vector<std::string>> _offices; // PIN -> its offices' lines
    size_t _officeCount = 0;
};

} // namespace tarvello::test
