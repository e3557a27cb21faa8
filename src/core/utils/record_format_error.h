// The error a record's fromMap() raises when a map lacks what identifies the record.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvello {

// Raised only for the keys a record cannot exist without (its id and the like); every
// other key reads leniently with a fallback. what() names the record and the key.
class RecordFormatError : public std::runtime_error
{
public:
    explicit RecordFormatError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace tarvello
