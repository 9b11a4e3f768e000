#pragma once
// The geodesy library's errors; each carries its message as its text.

#include <stdexcept>
#include <string>

namespace Orv::geo2 {

class geo_error : public std::runtime_error {
public:
    explicit geo_error(const std::string& message) : std::runtime_error(message) {}
};

class file_not_found : public geo_error {
public:
    explicit file_not_found(const std::string& name)
        : geo_error("geo2::error: file '" + name + "' cannot be found"), name_(name) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

}  // namespace Orv::geo2
