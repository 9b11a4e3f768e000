#pragma once
// The two file errors shared by the file readers of the geodesy and CAD
// libraries: the message names the file, and the file name is kept apart.

#include <stdexcept>
#include <string>

namespace Orv {

// The base of the two file errors: the message and the file it names.
class file_error : public std::runtime_error {
public:
    file_error(const std::string& message, const std::string& file_name)
        : std::runtime_error(message + file_name), file_name_(file_name) {}
    ~file_error() override;
    const std::string& file_name() const { return file_name_; }

private:
    std::string file_name_;
};

class file_open_error : public file_error {
public:
    explicit file_open_error(const std::string& file_name) : file_error("cannot open ", file_name) {}
};

// Also a file shorter than its header promises.
class file_read_error : public file_error {
public:
    explicit file_read_error(const std::string& file_name) : file_error("cannot read from ", file_name) {}
};

}  // namespace Orv
