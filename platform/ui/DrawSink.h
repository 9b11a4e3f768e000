#pragma once
// Where a view is drawn: the part of a Windows device context that the
// engine's drawing callbacks use (solid pens, move to, line to) and the
// rectangle to paint. Pens are handles the sink gives out; 0 is no pen.
// Colours are 0x00BBGGRR.

#include <cstdint>

namespace Orv::Platform {

struct DrawRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const DrawRect&) const = default;
};

class IDrawSink {
public:
    virtual ~IDrawSink() = default;
    virtual int CreateSolidPen(std::uint32_t colour, int width) = 0;
    // Selects the pen; the one selected before it (0 when none).
    virtual int SelectPen(int pen) = 0;
    virtual void DeletePen(int pen) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual DrawRect PaintRect() const = 0;
};

}  // namespace Orv::Platform
