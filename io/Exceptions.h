#pragma once
// Failures the providers report to their creator. Errors on an io thread are
// never thrown: they are logged or become Error events.

#include <stdexcept>
#include <string>

namespace Orv::IO::Exceptions {

class InvalidHostName : public std::runtime_error {
public:
    explicit InvalidHostName(const std::string& text) : std::runtime_error(text) {}
    explicit InvalidHostName(const char* text) : std::runtime_error(text) {}
};

class ProgrammingError : public std::runtime_error {
public:
    explicit ProgrammingError(const std::string& text) : std::runtime_error(text) {}
    explicit ProgrammingError(const char* text) : std::runtime_error(text) {}
};

}  // namespace Orv::IO::Exceptions

class CUdpInterfaceCreationFailedException : public std::runtime_error {
public:
    explicit CUdpInterfaceCreationFailedException(const std::string& text) : std::runtime_error(text) {}
    explicit CUdpInterfaceCreationFailedException(const char* text) : std::runtime_error(text) {}
};
