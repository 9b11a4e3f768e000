// Views, drawing through the engine's graphic callbacks, the colour table,
// display, grid and undo settings of CTMProjectFile.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "foundation/system/SystemInfo.h"
#include "platform/IniFile.h"
#include "platform/cad_engine/CadEngine.h"
#include "platform/ui/DrawSink.h"
#include "platform/ui/MessageBox.h"
#include "survey_lines/project/ModuleFolder.h"
#include "survey_lines/project/TMProjectFile.h"

namespace {

using Orv::Platform::DrawRect;
using Orv::Platform::IDrawSink;

// Red sits in the low byte, as PaletteEntry packs it, so 0xAA0000 is blue and 0x0000AA is red.
constexpr std::array<std::uint32_t, 16> kEga = {
    0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA, 0x0055AA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

// The sixteen colours repeat four times: index 17 starts out the same as index 1.
std::array<std::uint32_t, 64> EgaTable() {
    std::array<std::uint32_t, 64> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = kEga[i % 16];
    return table;
}

// One table for the whole process, built on first use and shared by every project object.
// LoadColorTable and ResetColorTable change it; SetPenColor and GetTableColor read it.
std::array<std::uint32_t, 64>& Table() {
    static std::array<std::uint32_t, 64> table = EgaTable();
    return table;
}

// The sink of the draw call running; null otherwise.
IDrawSink*& CurrentSink() {
    static IDrawSink* sink = nullptr;
    return sink;
}

// The indices of the table: 16-bit, 64 and above read as 63.
std::size_t TableIndex(int index) { return std::min<std::size_t>(static_cast<std::uint16_t>(index), 63); }

// A pixel size as the window keeps it: int, then 16-bit.
std::int32_t To16(double value) {
    // The clamp has to come before the cast, because converting a double outside the int range is
    // undefined. The 16-bit step then wraps: 40000 becomes -25536.
    if (!std::isfinite(value)) return 0;
    const double v = std::clamp(value, -2147483648.0, 2147483647.0);
    return static_cast<std::int16_t>(static_cast<std::int32_t>(v));
}

// Rounds toward zero, so both 0.9 and -0.9 give 0. Infinities and NaN also give 0, and larger
// values stop at the limits of int.
int TruncatedInt(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// A decimal integer filling the text (blanks around it allowed).
std::optional<long long> Integer(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars does not accept a leading plus sign, so it is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "12a" is refused, as are an empty text and a value
    // too large for long long.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string IniPath() { return Orv::SurveyLines::GetModuleFolder() + kEngineSettingsFile; }

// The callbacks as last registered.
struct CallbackSlots {
    TmPenColourCallback penColour = nullptr;
    TmPixelCallback moveTo = nullptr, lineTo = nullptr, point = nullptr;
} g_slots;

// "r g b": r and g each up to the next blank with the blanks after it
// skipped, b the rest; each kept to 8 bits, and three zeros read as white.
std::uint32_t PaletteEntry(const std::string& text, int j) {
    // For "255  128 0" the first call yields "255" and moves past both blanks to "128"; the result
    // is 0x0080FF.
    std::size_t at = 0;
    auto field = [&]() {
        const std::size_t blank = text.find(' ', at);
        std::string_view f = std::string_view(text).substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        at = blank == std::string::npos ? text.size() : text.find_first_not_of(' ', blank);
        // With nothing but blanks left, the position is set to the end, because substr would throw
        // for a position beyond the text.
        if (at == std::string::npos) at = text.size();
        return f;
    };
    const std::string_view rt = field(), gt = field(), bt = std::string_view(text).substr(at);
    const auto r = Integer(rt), g = Integer(gt), b = Integer(bt);
    if (!r || !g || !b) throw std::invalid_argument("palette entry " + std::to_string(j) + " is not three numbers");
    // Tested before the values are cut to 8 bits: "0 0 0" gives white, while "256 0 0" passes this
    // test and ends up as black.
    if (*r == 0 && *g == 0 && *b == 0) return 0xFFFFFF;
    return static_cast<std::uint32_t>(*r & 0xFF) | static_cast<std::uint32_t>(*g & 0xFF) << 8 |
           static_cast<std::uint32_t>(*b & 0xFF) << 16;
}

}  // namespace

// ---------------------------------------------------------------- graphic callbacks

void SetPenColor(int index) {
    // Selecting the new pen hands back the previous one, which is then deleted, so a draw holds
    // one pen of its own at a time. The caller's pen is not at risk, since BeginDraw has already
    // swapped it for a black one.
    IDrawSink* sink = CurrentSink();
    if (!sink) return;
    const int pen = sink->CreateSolidPen(Table()[TableIndex(index)], 0);
    sink->DeletePen(sink->SelectPen(pen));
}

void MoveToPixel(int x, int y) {
    // The engine keeps this callback after a draw has ended, when there is no sink; the call then
    // does nothing.
    if (IDrawSink* sink = CurrentSink()) sink->MoveTo(x, y);
}

void LineToPixel(int x, int y) {
    if (IDrawSink* sink = CurrentSink()) sink->LineTo(x, y);
}

// On a sink that leaves out the end pixel of a line, as GDI does, going from x to x + 1 paints a
// single pixel.
void DrawPointDot(int x, int y) {
    if (!CurrentSink()) return;
    MoveToPixel(x, y);
    LineToPixel(x + 1, y);
}

// The far ends are at +2 because the end pixel is left out: x - 1 to x + 2 paints three pixels,
// centred on x. The vertical stroke works the same way.
void DrawPointCross(int x, int y) {
    if (!CurrentSink()) return;
    MoveToPixel(x - 1, y);
    LineToPixel(x + 2, y);
    MoveToPixel(x, y - 1);
    LineToPixel(x, y + 2);
}

// The dot is also the choice when the display settings cannot be read, which agrees with
// GetPointStyle returning 1 then. Styles 2 and 3 both draw the cross. m_lastStatus is not touched.
void CTMProjectFile::RegisterGraphicCallbacks() {
    double real = 0;
    int ints[14] = {};
    const bool dot = TM_GetDisplaySettings(&real, ints) != 0 || ints[10] == 1;
    g_slots = {SetPenColor, MoveToPixel, LineToPixel, dot ? DrawPointDot : DrawPointCross};
    P3RegisterCallbacksGraphic(g_slots.penColour, g_slots.moveTo, g_slots.lineTo, g_slots.point, nullptr);
}

// ---------------------------------------------------------------- display, grid, undo

int CTMProjectFile::GetPointStyle() {
    double real = 0;
    int ints[14] = {};
    m_lastStatus = TM_GetDisplaySettings(&real, ints);
    return Ok() ? ints[10] : 1;
}

// Out-of-range styles are pulled in, so 0 becomes 1 and 7 becomes 3. The settings are read first
// because the engine takes the whole block back. The callbacks must be registered again after a
// change, since the choice between dot and cross is made there and not at drawing time.
bool CTMProjectFile::SetPointStyle(int style) {
    style = std::clamp(style, 1, 3);
    double real = 0;
    int ints[14] = {};
    m_lastStatus = TM_GetDisplaySettings(&real, ints);
    if (!Ok() || ints[10] == style) return Ok();
    ints[10] = style;
    m_lastStatus = TM_SetDisplaySettings(real, ints);
    if (Ok()) RegisterGraphicCallbacks();
    return Ok();
}

bool CTMProjectFile::GetGridSettings(bool& on, double& real1, double& real2, int& int1, int& int2) {
    double reals[4] = {};
    int flag = 0;
    m_lastStatus = TM_GetGridSettings(m_currentView, reals, &flag, &int1, &int2);
    on = flag == 1;
    real1 = reals[0], real2 = reals[1];
    return Ok();
}

int CTMProjectFile::SetGridSettings(bool on, double real1, double real2, int int1, int int2) {
    // The engine takes all four reals at once, so the current ones are fetched first and the last
    // two go back unchanged. The status of that read is not kept; the result is that of the write.
    double reals[4] = {};
    int flag = 0, a = 0, b = 0;
    TM_GetGridSettings(m_currentView, reals, &flag, &a, &b);
    reals[0] = real1, reals[1] = real2;
    m_lastStatus = TM_SetGridSettings(m_currentView, reals, on ? 1 : 0, int1, int2);
    return m_lastStatus;
}

int CTMProjectFile::UndoInit(int n) { return m_lastStatus = TM_UndoInit(n); }

int CTMProjectFile::SetUndoPoint() {
    m_lastStatus = TM_SetUndoCmd(0, &m_undoCommand);
    m_undoAvailable = 1;
    return m_lastStatus;
}

// The result tells whether there is more to undo, not whether this step worked; that is in
// m_lastStatus. The records are counted again after the undo because it changes what is left.
bool CTMProjectFile::Undo() {
    int count = 0;
    m_lastStatus = TM_SelectUndoRecs(0, &count);
    if (count > 0) m_lastStatus = TM_UndoCommand(0);
    count = 0;
    TM_SelectUndoRecs(0, &count);
    m_undoAvailable = count > 0 ? 1 : 0;
    return m_undoAvailable != 0;
}

// ---------------------------------------------------------------- the view window

void CTMProjectFile::ComputeViewExtents(double zoom) {
    // worldRect holds left, bottom, right and top, with y growing upward. A zoom of 0 starts
    // afresh from the engine's extents; another value scales the current window about its centre,
    // so 2 shows twice the width and 0.5 half of it.
    double* w = m_viewData.worldRect;
    double factor = zoom;
    if (zoom == 0) {
        m_lastStatus = TM_GetViewExtents(m_currentView, &w[0], &w[1], &w[2], &w[3], &m_viewData.aspect,
                                         &m_viewData.extentsValid);
        const double width = w[2] - w[0], height = w[3] - w[1];
        const double cx = (w[0] + w[2]) / 2, cy = (w[1] + w[3]) / 2;
        // The shorter side grows to make a square about the same centre. Extents of x 0 to 100 and
        // y 0 to 40 become y -30 to 70, and the factor 1.2 then gives x -10 to 110 and y -40 to
        // 80.
        if (width > height)
            w[1] = cy - width / 2, w[3] = cy + width / 2;
        else
            w[0] = cx - height / 2, w[2] = cx + height / 2;
        factor = 1.2;
    }
    for (int axis = 0; axis < 2; ++axis) {
        double& lo = w[axis];
        double& hi = w[axis + 2];
        double side = hi - lo;
        // Extents of a single point have sides of 0, which later divisions by the window size
        // could not use. They count as 5 instead, giving a window 6 units wide at factor 1.2.
        if (std::abs(side) < 5) side = 5;
        const double centre = (lo + hi) / 2, half = side * factor / 2;
        lo = centre - half, hi = centre + half;
    }
}

// Directions 0 to 3 move the window up, down, left and right by the given fraction of its size;
// another number leaves it in place. Both edges move by the same amount, so the scale stays.
void CTMProjectFile::PanView(int direction, double fraction) {
    double* w = m_viewData.worldRect;
    const double dy = fraction * (w[3] - w[1]), dx = fraction * (w[2] - w[0]);
    switch (direction) {
    case 0: w[1] += dy, w[3] += dy; break;
    case 1: w[1] -= dy, w[3] -= dy; break;
    case 2: w[0] -= dx, w[2] -= dx; break;
    case 3: w[0] += dx, w[2] += dx; break;
    default: break;
    }
}

void CTMProjectFile::CenterView(double x, double y) {
    double* w = m_viewData.worldRect;
    const double hw = (w[2] - w[0]) / 2, hh = (w[3] - w[1]) / 2;
    w[0] = x - hw, w[2] = x + hw, w[1] = y - hh, w[3] = y + hh;
}

// Takes two opposite corners in whichever order they come, and sorts them so that left stays below
// right and bottom below top.
void CTMProjectFile::SetViewWindow(double x1, double y1, double x2, double y2) {
    double* w = m_viewData.worldRect;
    w[0] = std::min(x1, x2), w[2] = std::max(x1, x2), w[1] = std::min(y1, y2), w[3] = std::max(y1, y2);
}

void CTMProjectFile::PushView() { m_viewHistory.push_back(TMViewPort{m_viewData}); }

// The whole view data comes back, including the pixel size and the validity of the extents, not
// just the world rectangle. With an empty history the current view stays.
bool CTMProjectFile::PopView() {
    if (m_viewHistory.empty()) return false;
    m_viewData = m_viewHistory.back().window;
    m_viewHistory.pop_back();
    return true;
}

// BeginDraw fills in the pixel size. While either side is 0 there is no scale: the two conversions
// return 0, and DrawView fits the window to the extents first.
bool CTMProjectFile::IsViewSizeUnset() const { return m_viewData.pixelWidth == 0 || m_viewData.pixelHeight == 0; }

double CTMProjectFile::GetViewAspect() const {
    const double* w = m_viewData.worldRect;
    return w[3] == w[1] ? 0 : (w[2] - w[0]) / (w[3] - w[1]);
}

void CTMProjectFile::PixelToWorld(int px, int py, double& x, double& y) const {
    const double* w = m_viewData.worldRect;
    if (IsViewSizeUnset()) {
        x = y = 0;
        return;
    }
    // Pixel rows count down from the top, hence the subtraction for y. With a world of 0 to 100 by
    // 0 to 50 on 200 by 100 pixels, pixel (50, 25) is the point (25, 37.5), and WorldToPixel takes
    // that back to (50, 25).
    x = (w[2] - w[0]) * px / m_viewData.pixelWidth + w[0];
    y = w[3] - py * (w[3] - w[1]) / m_viewData.pixelHeight;
}

void CTMProjectFile::WorldToPixel(double x, double y, int& px, int& py) const {
    const double* w = m_viewData.worldRect;
    if (IsViewSizeUnset() || w[2] == w[0] || w[3] == w[1]) {
        px = py = 0;
        return;
    }
    px = TruncatedInt((x - w[0]) * m_viewData.pixelWidth / (w[2] - w[0]));
    py = TruncatedInt((w[3] - y) * m_viewData.pixelHeight / (w[3] - w[1]));
}

// ---------------------------------------------------------------- drawing

int CTMProjectFile::BeginDraw(IDrawSink& dc, const DrawRect* rect, bool keepAspect) {
    const DrawRect r = rect ? *rect : dc.PaintRect();
    // This has to be set before the engine plots, because the callbacks get no sink as an
    // argument. Draws must not be nested: the inner one would replace the sink and leave it null
    // for the rest of the outer one.
    CurrentSink() = &dc;
    const int before = dc.SelectPen(dc.CreateSolidPen(0x000000, 0));
    TM_SetClip(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    TMViewData& v = m_viewData;
    v.pixelWidth = r.right - r.left;
    v.pixelHeight = r.bottom - r.top;
    v.drawCleared[0] = v.drawCleared[1] = 0;
    if (keepAspect) {
        const double* w = v.worldRect;
        const double ww = w[2] - w[0], wh = w[3] - w[1];
        // Shrinks whichever pixel side is too long for the world rectangle; the test is the ratio
        // comparison multiplied out. For a world of 100 by 50 at aspect 1, 300 by 300 pixels
        // become 300 by 150, and 400 by 100 become 200 by 100.
        if (v.pixelHeight * ww > wh * v.aspect * v.pixelWidth)
            v.pixelHeight = To16(std::ceil(wh / ww * v.aspect * v.pixelWidth));
        else
            v.pixelWidth = To16(std::ceil(ww / wh / v.aspect * v.pixelHeight));
    }
    return before;
}

namespace {

// Selects back the pen from before the draw, deletes the last one and ends
// the draw, also when the engine throws.
class DrawEnd {
public:
    DrawEnd(IDrawSink& dc, int before) : dc_(dc), before_(before) {}
    ~DrawEnd() {
        dc_.DeletePen(dc_.SelectPen(before_));
        CurrentSink() = nullptr;
    }
    DrawEnd(const DrawEnd&) = delete;
    DrawEnd& operator=(const DrawEnd&) = delete;

private:
    IDrawSink& dc_;
    int before_;
};

}  // namespace

bool CTMProjectFile::DrawView(IDrawSink& dc, const DrawRect* rect, bool keepAspect) {
    // The fit happens just while no size is known; later draws keep the window that panning and
    // zooming have left. Returning on invalid extents comes before BeginDraw, so no pen has to be
    // put back.
    if (IsViewSizeUnset()) ComputeViewExtents(0);
    if (!m_viewData.extentsValid) return false;
    const DrawRect r = rect ? *rect : dc.PaintRect();
    // Built before the engine is called, so that the caller's pen returns on every way out.
    DrawEnd end(dc, BeginDraw(dc, &r, keepAspect));
    const TMViewData& v = m_viewData;
    const double* w = v.worldRect;
    TM_SetViewport(0, 0, v.pixelWidth, v.pixelHeight);
    // The corners go in as top left and bottom right, which matches the viewport's origin at the
    // top and turns y over.
    TM_SetWorld(w[0], w[3], w[2], w[1]);
    // Converts the edges of the full rectangle, not of the shrunken viewport. In the 300 by 300
    // example the height is now 150, so row 300 lies two window heights down and the plot also
    // fills the area below the viewport.
    auto xAt = [&](int p) { return w[0] + static_cast<double>(p) / v.pixelWidth * (w[2] - w[0]); };
    auto yAt = [&](int q) { return w[3] - static_cast<double>(q) / v.pixelHeight * (w[3] - w[1]); };
    m_lastStatus = TM_PlotWindow(xAt(r.left), yAt(r.bottom), xAt(r.right), yAt(r.top), 0, m_currentView, 0, 0, -1, 4,
                                 0, 0, 0, 1, 0);
    return Ok();
}

bool CTMProjectFile::DrawViewFixed(IDrawSink& dc, const DrawRect* rect, bool keepAspect, int n) {
    DrawEnd end(dc, BeginDraw(dc, rect, keepAspect));
    const double* w = m_viewData.worldRect;
    // Unlike DrawView, this neither fits nor checks the extents. The world rectangle serves as the
    // viewport, and n sets the size of the world: 2 gives 6 by 8, while 0 would leave it without a
    // size.
    TM_SetViewport(TruncatedInt(-w[0]), TruncatedInt(w[1]), TruncatedInt(-w[2]), TruncatedInt(w[3]));
    TM_SetWorld(3.0 * n, 4.0 * n, 0, 0);
    m_lastStatus = TM_PlotWindow(-99999, -99999, 99999, 99999, 0, m_currentView, 0, 0, -1, 4, 0, 0, 0, 1, 0);
    return Ok();
}

// ---------------------------------------------------------------- module helpers

std::uint32_t GetTableColor(int index) { return Table()[TableIndex(index)]; }

// Reads the fixed colours, whatever LoadColorTable has put in the table. Negative indices give
// black and 17 wraps to 1, whereas GetTableColor turns both -1 and 64 into 63.
std::uint32_t EgaColor(int index) {
    if (index < 0) return 0;
    return kEga[static_cast<std::size_t>(index) % 16];
}

void ResetColorTable() { Table() = EgaTable(); }

// The result is false for an empty value as well as for a missing one without a fallback. The
// value is overwritten in both cases, so callers that ignore the result do not see an old text.
bool ReadIniValue(const std::string& section, const std::string& key, std::string& value,
                  const std::string& fallback) {
    char buffer[260] = {};
    const std::size_t n = Orv::Platform::ReadIniString(section, key, fallback, buffer, sizeof buffer, IniPath());
    value.assign(buffer, n);
    return n > 0;
}

// A table colour is found in two steps: the colour map gives a palette index, and the palette
// gives the colour. Both are read in full before the shared table is changed, so a malformed
// number throws with the table still intact. A missing file, or a size that is absent or not
// positive, leaves the colours as they are.
void LoadColorTable() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(IniPath(), ec)) return;
    std::string text;
    auto number = [&](const std::string& section, const std::string& key) {
        ReadIniValue(section, key, text, "");
        return Integer(text);
    };

    std::string mapName, paletteName;
    ReadIniValue("Colormaps", "CurrentColormap", mapName, "");
    const std::string mapSection = "Colormap." + mapName;
    const long long n = number(mapSection, "ColormapSize").value_or(0);
    if (n <= 0) return;
    // Only map entries 0 to 63 are ever used, however many the file claims.
    std::vector<long long> map(static_cast<std::size_t>(std::min<long long>(n, 64)));
    for (std::size_t i = 0; i < map.size(); ++i) {
        const auto v = number(mapSection, std::to_string(i));
        if (!v) throw std::invalid_argument("colour map entry " + std::to_string(i) + " is not a number");
        map[i] = *v;
    }

    ReadIniValue("Palettes", "CurrentPalette", paletteName, "");
    const std::string paletteSection = "Palette." + paletteName;
    const long long m = number(paletteSection, "PaletteSize").value_or(0);
    if (m <= 0) return;
    const std::size_t used = static_cast<std::size_t>(std::min<long long>(m, 64));
    std::vector<std::uint32_t> palette(used);
    for (std::size_t j = 0; j < used; ++j) {
        ReadIniValue(paletteSection, std::to_string(j), text, "");
        palette[j] = PaletteEntry(text, static_cast<int>(j));
    }
    for (std::size_t j = 0; j < used; ++j) {
        // A map shorter than the palette repeats: with 16 map entries, colour 20 uses entry 4.
        // With more than 64 claimed, j stays below 64 and so inside the shortened map.
        const long long v = map[j % static_cast<std::size_t>(n)];
        // Checked against the entries actually read: with a palette size of 256 just 64 are held,
        // so a map value of 64 throws.
        if (v < 0 || static_cast<unsigned long long>(v) >= used)
            throw std::invalid_argument("colour map value " + std::to_string(v) + " is outside the palette");
        Table()[j] = palette[static_cast<std::size_t>(v)];
    }
}

void GetModuleFolder(std::string& path, bool folderOnly, bool withSeparator) {
    const std::string folder = Orv::SurveyLines::GetModuleFolder();
    // In this mode the result is the folder followed by the program's file name, and withSeparator
    // has no effect.
    if (!folderOnly) {
        path = folder + std::filesystem::path(GetExePath(false)).filename().string();
        return;
    }
    path = folder;
    if (!withSeparator && !path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
}

bool ConfirmLineDatabaseSize(const std::string& path) {
    using namespace Orv::Platform;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return true;
    const auto size = std::filesystem::file_size(path, ec);
    // The limit is 2.5 * 1024 * 1024 bytes, and a file of exactly that size passes without a
    // question. A missing file or an unreadable size also counts as confirmed.
    if (ec || size <= 2621440) return true;
    const std::string text = "The filesize of the selected linedatabase file " + path +
                             "\nis larger than the recommended maximum filesize (2.5 MB)\nSelect OK if you want to "
                             "continue...";
    return ShowMessageBox(text, "", MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING) == IDOK;
}
