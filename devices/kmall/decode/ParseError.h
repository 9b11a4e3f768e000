#pragma once
// The one exception of the KMALL datagram readers: an element that does not
// fit into the bytes of its datagram.

#include <stdexcept>
#include <string>

namespace Orv::Decode::Kongsberg::KMALL {

class ParseError : public std::runtime_error {
public:
    explicit ParseError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Orv::Decode::Kongsberg::KMALL
