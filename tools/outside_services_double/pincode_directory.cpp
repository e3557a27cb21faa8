// The PIN-code directory of the loopback double.
#include "pincode_directory.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tarvello::test {

namespace {

// The keys of one post office as the postal service sends them, in its order.
const char *const kReplyKeys[] = { "Name", "Description", "BranchType", "DeliveryStatus", "Circle", "District",
    "Division", "Region", "Block", "State", "Country", "Pincode" };

// Empty fields are kept, so a line with n tabs gives n + 1 fields: "a\t\tb" becomes "a", "" and
// "b", and an empty line gives one empty field. The column check in `load` relies on this.
std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Reads a plain or gzip-compressed text file line by line (zlib reads both).
class LineReader
{
public:
    explicit LineReader(const std::string &path)
        : _file(gzopen(path.c_str(), "rb"), &gzclose)
    {
        if (!_file)
            throw std::runtime_error("cannot open the PIN-code directory " + path);
    }

    // Returns false only at the end of the file. A blank line gives true with `line` empty, so
    // callers must tell the two apart.
    bool next(std::string &line)
    {
        line.clear();
        char buffer[4096];
        // One call takes at most 4095 characters, so a longer line is put together over several
        // passes; a 5000-character one needs two.
        while (gzgets(_file.get(), buffer, sizeof buffer)) {
            line += buffer;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                // With CRLF endings the "\r" would otherwise stick to the last column, and a last
                // header "Pincode" would not be found.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
        }
        // `gzgets` returns null at the end of the file and on a read error alike; `gzerror` tells
        // them apart.
        int error = Z_OK;
        gzerror(_file.get(), &error);
        if (error != Z_OK && error != Z_STREAM_END)
            throw std::runtime_error("the PIN-code directory is damaged");
        // A last line without a newline still counts; the call after it finds nothing and returns
        // false.
        return !line.empty();
    }

private:
    std::unique_ptr<gzFile_s, int (*)(gzFile)> _file;
};

} // namespace

PincodeDirectory PincodeDirectory::load(const std::string &path)
{
    LineReader reader(path);
    PincodeDirectory directory;
    std::string line;
    if (!reader.next(line))
        throw std::runtime_error("the PIN-code directory " + path + " is empty");
    directory._columns = splitTabs(line);
    const auto pinColumn = std::find(directory._columns.begin(), directory._columns.end(), "Pincode");
    if (pinColumn == directory._columns.end())
        throw std::runtime_error("the PIN-code directory " + path + " has no Pincode column");
    const size_t pinIndex = static_cast<size_t>(pinColumn - directory._columns.begin());
    size_t lineNumber = 1;
    while (reader.next(line)) {
        ++lineNumber;
        if (line.empty())
            continue;
        const std::vector<std::string> fields = splitTabs(line);
        // Equal counts keep `pinIndex` here, and the column indexes in `postOffices`, within every
        // stored line.
        if (fields.size() != directory._columns.size())
            throw std::runtime_error("line " + std::to_string(lineNumber) + " of the PIN-code directory has "
                + std::to_string(fields.size()) + " fields, not " + std::to_string(directory._columns.size()));
        // The raw line is kept and split again at each lookup; offices sharing a PIN stay in file
        // order.
        directory._offices[fields[pinIndex]].push_back(line);
        ++directory._officeCount;
    }
    return directory;
}

PincodeDirectory::Json PincodeDirectory::postOffices(const std::string &pin) const
{
    Json offices = Json::array();
    const auto found = _offices.find(pin);
    if (found == _offices.end())
        return offices;
    for (const std::string &line : found->second) {
        const std::vector<std::string> fields = splitTabs(line);
        Json office = Json::object();
        for (const char *key : kReplyKeys) {
            const auto column = std::find(_columns.begin(), _columns.end(), key);
            const size_t index = static_cast<size_t>(column - _columns.begin());
            // The missing column is tested first, since its index would be one past the last
            // field.
            if (column == _columns.end() || fields[index].empty())
                office[key] = nullptr;
            else
                office[key] = fields[index];
        }
        offices.push_back(std::move(office));
    }
    return offices;
}

} // namespace tarvello::test
