#pragma once
// Text lines of a model or source file, read as a bounded line buffer reads
// them: at most `limit` - 1 characters each; the line feed (and a carriage
// return before it) is not part of the line.

#include "project/file/BinaryFile.h"

#include <algorithm>
#include <cstddef>
#include <string>

class TextFileLines {
public:
    TextFileLines(Orv::Project::BinaryFile& file, int limit)
        : file_(file), limit_(static_cast<std::size_t>(std::max(limit, 2))) {}

    // False at the end of the file; `consumed` counts the characters taken.
    bool Next(std::string& line, std::size_t& consumed) {
        line.clear();
        consumed = 0;
        bool any = false;
        while (line.size() + 1 < limit_) {
            if (pos_ == end_ && !Fill()) break;
            const char c = buffer_[pos_++];
            ++consumed;
            any = true;
            if (c == '\n') break;
            line += c;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return any;
    }

    bool Next(std::string& line) {
        std::size_t consumed = 0;
        return Next(line, consumed);
    }

    void Rewind() {
        file_.SeekToBegin();
        pos_ = end_ = 0;
    }

    // The rest of the file as one text.
    std::string Rest() {
        std::string out(buffer_ + pos_, buffer_ + end_);
        pos_ = end_;
        while (Fill()) {
            out.append(buffer_, end_);
            pos_ = end_;
        }
        return out;
    }

private:
    bool Fill() {
        end_ = file_.Read(buffer_, sizeof buffer_);
        pos_ = 0;
        return end_ > 0;
    }

    Orv::Project::BinaryFile& file_;
    std::size_t limit_;
    char buffer_[4096] = {};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};
