#pragma once
// The one exception of the S3 message classes: a message shorter than its
// layout needs.

#include <stdexcept>
#include <string>

namespace Orv::Decode::WASSP::S3 {

class ParseException : public std::runtime_error {
public:
    // messageName as the error text names the class, e.g. "RawBathyData".
    explicit ParseException(const std::string& messageName)
        : std::runtime_error("Invalid data size to parse " + messageName)
    {
    }
};

}  // namespace Orv::Decode::WASSP::S3
