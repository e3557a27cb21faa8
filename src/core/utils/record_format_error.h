// The error a record's fromMap() raises when a map lacks what identifies the record or
// holds a value of the wrong kind where the record's format allows only one.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvello {

// Raised for the keys a record cannot exist without (its id and the like) and, where a
// record's reader is strict, for a value of the wrong kind (a text under a numeric key);
// every other key reads leniently with a fallback. what() names the record and the key.
class RecordFormatError : public std::runtime_error
{
public:
    explicit RecordFormatError(const std::string &message)
        : std::runtime_error(message)
    { }
};

} // namespace tarvello
