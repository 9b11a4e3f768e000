#pragma once
// For tests: a draw sink that records every call as a line of text
// ("pen 1 0000ff 0", "select 1", "delete 1", "move 3 4", "line 5 6") and keeps
// the pens it gave out, so that a test sees what was drawn and that no pen
// leaked. Its paint rectangle is the one it is given.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/DrawSink.h"

namespace Orv::Platform {

class DrawSinkRecorder : public IDrawSink {
public:
    explicit DrawSinkRecorder(DrawRect paint = {}, int stockPen = 1) : paint_(paint), selected_(stockPen) {
        pens_[stockPen] = 0;
        next_ = stockPen + 1;
    }

    int CreateSolidPen(std::uint32_t colour, int width) override {
        const int pen = next_++;
        pens_[pen] = colour;
        char text[64];
        std::snprintf(text, sizeof text, "pen %d %06x %d", pen, colour, width);
        calls.emplace_back(text);
        return pen;
    }
    int SelectPen(int pen) override {
        calls.push_back("select " + std::to_string(pen));
        const int previous = selected_;
        selected_ = pen;
        return previous;
    }
    void DeletePen(int pen) override {
        calls.push_back("delete " + std::to_string(pen));
        pens_.erase(pen);
    }
    void MoveTo(int x, int y) override { calls.push_back("move " + std::to_string(x) + " " + std::to_string(y)); }
    void LineTo(int x, int y) override { calls.push_back("line " + std::to_string(x) + " " + std::to_string(y)); }
    DrawRect PaintRect() const override { return paint_; }

    int Selected() const { return selected_; }
    // Pens created and not deleted, the stock pen included.
    std::size_t LivePens() const { return pens_.size(); }
    std::uint32_t ColourOf(int pen) const {
        auto it = pens_.find(pen);
        return it == pens_.end() ? 0xFFFFFFFFu : it->second;
    }

    std::vector<std::string> calls;

private:
    DrawRect paint_;
    int selected_;
    int next_;
    std::map<int, std::uint32_t> pens_;
};

}  // namespace Orv::Platform
