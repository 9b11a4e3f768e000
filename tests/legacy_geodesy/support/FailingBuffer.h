#pragma once
// A stream buffer that gives its text, then fails as a device error would:
// a stream over it reads the text and then goes bad.

#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

namespace LegacyTest {

class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override { throw std::runtime_error("read error"); }

private:
    std::string text_;
};

}  // namespace LegacyTest
