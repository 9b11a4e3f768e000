/*
 * Implements the engine calls for terrain surfaces, contours, profiles, areas, settings, plotting,
 * undo and DXF exchange, on the shared state reached through E() and its open project, P().
 * TM_DtmLink stores one surface per layer with a snapshot of what it was built from; later surface
 * queries go through Linked(), which drops the surface once the layer's points or SETs differ.
 * Contours and profiles go back into the project as PLINE records. Plotting needs callbacks, world
 * and viewport set beforehand, and undo needs TM_SetUndoCmd called before the change it is to take
 * back.
 */
#include "platform/cad_engine/EngineState.h"

using namespace Orv::Platform::CadEngine;
using namespace Orv::Platform::CadEngine::detail;

// ---------------------------------------------------------------- settings

namespace {

// Comparing bit patterns makes a NaN equal to itself, so an odd coordinate does not look like a
// change on each check; in return 0.0 and -0.0 count as different.
std::uint64_t Bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The point numbers that a SET of the project names as radius points.
std::set<std::int32_t> RadiusPoints() {
    std::set<std::int32_t> numbers;
    // Scans the SETs of all layers, because a SET may take its radius point from another layer. A
    // radius point is stored as the negated number: vertex -12 means point 12.
    for (const auto& slot : P().slots)
        if (slot && slot->type == kSet)
            for (const std::int32_t v : slot->vertices)
                if (v < 0) numbers.insert(-v);
    return numbers;
}

// What a layer's surface is made of: its points (number, position, whether
// a SET takes it as a radius point) and its SETs, in record order.
std::vector<std::uint64_t> SurfaceInputs(int layer) {
    const std::set<std::int32_t> radius = RadiusPoints();
    std::vector<std::uint64_t> inputs;
    for (const auto& slot : P().slots) {
        if (!slot || slot->layer != layer) continue;
        if (slot->type == kPoint) {
            // The last word is 1 or 0 for radius use. Without it, a SET on another layer that
            // starts using this point as a centre would go unnoticed, although TM_DtmLink would
            // then leave the point out.
            inputs.insert(inputs.end(), {kPoint, static_cast<std::uint64_t>(slot->pointNumber), Bits(slot->x),
                                         Bits(slot->y), Bits(slot->z), radius.count(slot->pointNumber)});
        } else if (slot->type == kSet) {
            // The vertex count goes in front of the vertices, so that two different runs of
            // records cannot flatten into the same list.
            inputs.insert(inputs.end(), {kSet, slot->vertices.size()});
            // Going through 32 bits keeps the sign distinguishable: -5 is stored as 4294967291,
            // which no positive point number can equal.
            for (const std::int32_t v : slot->vertices) inputs.push_back(static_cast<std::uint32_t>(v));
        }
    }
    return inputs;
}

// The layer's surface while nothing it is made of changed; a change unlinks
// the layer. Null when the layer is not linked.
Engine::LinkedSurface* Linked(int layer) {
    Engine& e = E();
    auto it = e.surfaces.find(layer);
    if (it == e.surfaces.end()) return nullptr;
    Engine::LinkedSurface& linked = it->second;
    // An entry without a triangulated surface is a scripted one and stays linked whatever changes.
    // With an equal revision the scan of all slots is skipped.
    if (!linked.surface || linked.revision == e.revision) return &linked;
    if (SurfaceInputs(layer) != linked.inputs) {
        // Erasing destroys the surface, so a Surface pointer taken earlier for this layer must not
        // be used after another call of Linked() or SurfaceOf().
        e.surfaces.erase(it);
        return nullptr;
    }
    // The project changed, but not in what this surface is made of; taking over the revision makes
    // the next check cheap again.
    linked.revision = e.revision;
    return &linked;
}

// The triangulated surface of a linked layer (null for none or a scripted one).
const Surface* SurfaceOf(int layer) {
    // The pointer leads into the entry in e.surfaces and lives as long as that entry does; callers
    // use it at once and do not keep it.
    Engine::LinkedSurface* linked = Linked(layer);
    return linked && linked->surface ? &*linked->surface : nullptr;
}

// The surface that a point number belongs to: the one of the point's layer.
int SurfaceOfPoint(int pointNumber, const Surface*& surface) {
    // The number need not be a node of the triangulation: any point on the layer stands for the
    // surface, a radius point included. `surface` is left untouched when the point does not exist.
    const Record* pt = Point(pointNumber);
    if (!pt) return TM_NO_SUCH_POINT;
    surface = SurfaceOf(pt->layer);
    return surface ? TM_OK : TM_NO_SURFACE;
}

}  // namespace

int TM_CheckDtm(int layer, int* a, int* handle, int* b, int* state) {
    TM_ENTRY("TM_CheckDtm");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    const Engine::LinkedSurface* linked = Linked(l);
    Put(a, 0), Put(b, 0);
    Put(state, linked ? 1 : 0);
    // The handle is written for a linked layer only; otherwise the caller's variable keeps its old
    // value and `state` 0 tells the difference. Scripted surfaces count as linked here.
    if (linked) Put(handle, linked->handle);
    return TM_OK;
}

int TM_DtmLink(int layer, int* handle) {
    TM_ENTRY("TM_DtmLink");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!handle) return TM_BAD_ARGUMENT;
    // `handle` is read as well as written: -1 lets the engine choose the number, any other value
    // must be a point on this very layer.
    const int wanted = *handle;
    if (wanted != -1) {
        const Record* pt = Point(wanted);
        if (!pt || pt->layer != l) return TM_BAD_ARGUMENT;
    }
    // Radius points are centres of arcs, not measured ground, so they are kept out of the
    // triangulation.
    const std::set<std::int32_t> radius = RadiusPoints();
    std::vector<SurfacePoint> points;
    for (const auto& slot : P().slots)
        if (slot && slot->type == kPoint && slot->layer == l && !radius.count(slot->pointNumber))
            points.push_back({slot->pointNumber, slot->x, slot->y, slot->z});
    const Settings& settings = P().settings;
    std::optional<Surface> surface = Surface::Build(std::move(points), settings.linkReals[0], settings.linkReals[1]);
    // Returning before the map is touched leaves an earlier surface of the layer linked when the
    // new build fails.
    if (!surface) return TM_NO_SURFACE;
    // Must be read before the surface is moved into the map on the next line. With -1 the handle
    // becomes the number of the first point the surface holds.
    const int number = wanted != -1 ? wanted : surface->Points().front().number;
    // Replaces an earlier link of the layer. The inputs and the revision are taken together from
    // the same project state, which is what lets Linked() trust an equal revision.
    E().surfaces[l] = Engine::LinkedSurface{number, std::move(surface), SurfaceInputs(l), E().revision};
    *handle = number;
    return TM_OK;
}

int TM_GetDtmElevation(int handle, double x, double y, int* corner1, int* corner2, int* corner3, int* value,
                       int* found, double* z) {
    TM_ENTRY("TM_GetDtmElevation");
    TM_NEED_PROJECT();
    const Surface* surface = nullptr;
    TM_CHECK(SurfaceOfPoint(handle, surface));
    // A place outside the triangulation is not an error: the call returns TM_OK with `found` 0,
    // corners 0 and the height TM_NO_HEIGHT, so callers have to look at `found`.
    const auto hit = surface->Locate(x, y);
    Put(value, 0);
    Put(found, hit ? 1 : 0);
    Put(corner1, hit ? hit->corners[0] : 0), Put(corner2, hit ? hit->corners[1] : 0);
    Put(corner3, hit ? hit->corners[2] : 0);
    Put(z, hit ? hit->z : TM_NO_HEIGHT);
    return TM_OK;
}

int TM_NumLinksAtPnt(int pointNumber, int* count) {
    TM_ENTRY("TM_NumLinksAtPnt");
    TM_NEED_PROJECT();
    const Record* pt = Point(pointNumber);
    if (!pt) return TM_NO_SUCH_POINT;
    const Surface* surface = SurfaceOf(pt->layer);
    // A layer without a surface gives a count of 0 and TM_OK, whereas TM_LinkPnt answers
    // TM_NO_SURFACE for the same point.
    Put(count, surface ? static_cast<int>(surface->Links(pointNumber).size()) : 0);
    return TM_OK;
}

int TM_LinkPnt(int pointNumber, int k, int* other) {
    TM_ENTRY("TM_LinkPnt");
    TM_NEED_PROJECT();
    const Surface* surface = nullptr;
    TM_CHECK(SurfaceOfPoint(pointNumber, surface));
    const auto& links = surface->Links(pointNumber);
    // `k` counts from 1 up to the count of TM_NumLinksAtPnt. Zero has to be refused here, since k
    // - 1 would wrap to a huge index.
    if (k < 1 || static_cast<std::size_t>(k) > links.size()) return TM_BAD_ARGUMENT;
    Put(other, links[static_cast<std::size_t>(k - 1)]);
    return TM_OK;
}

int TM_DtmEdge(int layer, int k, int* pointNumber) {
    TM_ENTRY("TM_DtmEdge");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    const Surface* surface = SurfaceOf(l);
    if (!surface) return TM_NO_SURFACE;
    const auto& boundary = surface->Boundary();
    // Also counted from 1. No call here gives the boundary's size, so a caller can step k upward
    // until TM_BAD_ARGUMENT marks the end.
    if (k < 1 || static_cast<std::size_t>(k) > boundary.size()) return TM_BAD_ARGUMENT;
    Put(pointNumber, boundary[static_cast<std::size_t>(k - 1)]);
    return TM_OK;
}

namespace {

// N comes from the engine's array, not from the caller's buffer, which arrives as a bare pointer;
// the caller must provide room for N texts. A null pointer skips the group.
template <std::size_t N>
void TextsOut(const std::array<std::string, N>& from, char (*to)[TM_SETTINGS_TEXT_SIZE]) {
    if (to)
        for (std::size_t i = 0; i < N; ++i) CopyOut(from[i], to[i], TM_SETTINGS_TEXT_SIZE);
}

template <std::size_t N>
void TextsIn(std::array<std::string, N>& to, const char (*from)[TM_SETTINGS_TEXT_SIZE]) {
    // A null pointer leaves the stored texts as they are, so a setter can change one group of
    // settings without knowing the others.
    if (from)
        for (std::size_t i = 0; i < N; ++i) to[i] = CText(from[i], kSettingsTextMax);
}

template <typename T, std::size_t N>
void ArrayOut(const std::array<T, N>& from, T* to) {
    if (to) std::copy(from.begin(), from.end(), to);
}

template <typename T, std::size_t N>
void ArrayIn(std::array<T, N>& to, const T* from) {
    // Reads exactly N values from the caller, N being the size of the engine's array.
    if (from) std::copy(from, from + N, to.begin());
}

}  // namespace

int TM_GetLinkSettings(double reals[3], int ints[10], char texts[4][TM_SETTINGS_TEXT_SIZE]) {
    TM_ENTRY("TM_GetLinkSettings");
    TM_NEED_PROJECT();
    const Settings& s = P().settings;
    ArrayOut(s.linkReals, reals), ArrayOut(s.linkInts, ints), TextsOut(s.linkTexts, texts);
    return TM_OK;
}

int TM_SetLinkSettings(const double reals[3], const int ints[10], const char texts[4][TM_SETTINGS_TEXT_SIZE]) {
    TM_ENTRY("TM_SetLinkSettings");
    TM_NEED_PROJECT();
    Settings& s = P().settings;
    // The first two reals are read by TM_DtmLink when it builds. They are not among the surface
    // inputs, so a surface already linked keeps its old triangulation until it is linked again.
    ArrayIn(s.linkReals, reals), ArrayIn(s.linkInts, ints), TextsIn(s.linkTexts, texts);
    Changed();
    return TM_OK;
}

int TM_GetContourSettings(double reals[3], int ints[13], char texts[3][TM_SETTINGS_TEXT_SIZE]) {
    TM_ENTRY("TM_GetContourSettings");
    TM_NEED_PROJECT();
    const Settings& s = P().settings;
    ArrayOut(s.contourReals, reals), ArrayOut(s.contourInts, ints), TextsOut(s.contourTexts, texts);
    return TM_OK;
}

int TM_SetContourSettings(const double reals[3], const int ints[13], const char texts[3][TM_SETTINGS_TEXT_SIZE]) {
    TM_ENTRY("TM_SetContourSettings");
    TM_NEED_PROJECT();
    Settings& s = P().settings;
    // TM_GenerateContours reads reals[0] as the interval and reals[2] as the base level; the
    // values are stored unchecked here and tested there.
    ArrayIn(s.contourReals, reals), ArrayIn(s.contourInts, ints), TextsIn(s.contourTexts, texts);
    Changed();
    return TM_OK;
}

// ---------------------------------------------------------------- surfaces: contours, profiles, areas

int TM_GenerateContours(int a, int layer, int contourLayer, int d) {
    TM_ENTRY("TM_GenerateContours");
    (void)a, (void)d;
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer), target = LayerIndex(contourLayer);
    if (l < 0 || target < 0) return TM_NO_SUCH_LAYER;
    const Surface* surface = SurfaceOf(l);
    if (!surface) return TM_NO_SURFACE;
    const double interval = P().settings.contourReals[0], base = P().settings.contourReals[2];
    // Tested before any contour is computed, as an interval out of proportion to the surface would
    // ask for an unreasonable number of levels.
    if (!Surface::ContourLevelsReasonable(*surface, interval) || !std::isfinite(base)) return TM_BAD_ARGUMENT;
    // Copied out first: the new records change the project the surface is checked against.
    const std::vector<Surface::Contour> contours = surface->Contours(interval, base);
    // PLINE records are not surface inputs, so the surface stays linked even when the target is
    // its own layer. Nothing removes the contours of an earlier run; a second call adds them
    // again.
    for (const auto& contour : contours) {
        Record rec = NewPline(target, 0);
        rec.controlPoints = contour.points;
        // The level is kept in the header because control points are plan positions only;
        // TM_DwgOut reads it back as the height of the line.
        rec.plineHeader[2] = contour.level;
        AddRecord(std::move(rec));
    }
    return TM_OK;
}

int TM_QuickProfile(int a, const char* layers, double x1, double y1, double x2, double y2, int* value, int* made,
                    double* length) {
    TM_ENTRY("TM_QuickProfile");
    (void)a;
    TM_NEED_PROJECT();
    if (!layers) return TM_BAD_ARGUMENT;
    const double plan = std::hypot(x2 - x1, y2 - y1);
    // Written as a negated comparison so that NaN is refused along with zero length. A section
    // from (0, 0) to (3, 4) passes with a plan length of 5.
    if (!(plan > 0) || !std::isfinite(plan)) return TM_BAD_ARGUMENT;
    std::vector<int> wanted;
    if (std::string_view(layers) == "*") {
        // The layer numbers are collected first because SurfaceOf() may erase a changed layer's
        // entry, which would invalidate an iterator over the same map.
        for (const auto& [l, linked] : E().surfaces) wanted.push_back(l);
    } else {
        const int l = FindLayer(CText(layers, kLayerNameMax + 1));
        if (l < 0) return TM_NO_SUCH_LAYER;
        wanted.push_back(l);
    }
    int count = 0;
    for (const int l : wanted) {
        const Surface* surface = SurfaceOf(l);
        // Scripted or dropped surfaces are passed over without an error, so even a single named
        // layer can end in TM_OK with `made` 0.
        if (!surface) continue;
        const auto profile = surface->Profile(x1, y1, x2, y2);
        // A line needs two points; a section that misses the surface adds no record and is not
        // counted.
        if (profile.size() < 2) continue;
        Record rec = NewPline(l, 0);
        rec.controlPoints = profile;
        rec.values[5] = 0x80;
        AddRecord(std::move(rec));
        ++count;
    }
    Put(value, 0), Put(made, count), Put(length, plan);
    return TM_OK;
}

int TM_AreaOfPolyseg(int polyseg, double* area, int a, int b, double* length) {
    TM_ENTRY("TM_AreaOfPolyseg");
    (void)a, (void)b;
    const Engine::Polyseg* path = LivePolyseg(polyseg);
    if (!path) return TM_BAD_ARGUMENT;
    const auto& elements = path->elements;
    // Twice the signed area of the chords (about the first point, for the
    // digits of large coordinates) with the circular segments of the arcs;
    // the last point joins the first.
    double twice = 0, segments = 0, total = 0;
    if (!elements.empty()) {
        const double ox = elements.front().x1, oy = elements.front().y1;
        for (const auto& e : elements) {
            // Each element adds the cross product of its ends. A 2 by 3 rectangle from the origin
            // gives 0 + 6 + 6 + 0 = 12, twice its area. The closing chord of an open path ends at
            // the origin and would add 0, so it needs no step of its own; `total` does not include
            // it either.
            twice += (e.x1 - ox) * (e.y2 - oy) - (e.x2 - ox) * (e.y1 - oy);
            total += e.length;
            if (e.arc) {
                const double r = std::abs(e.radius), sweep = e.length / r;
                // The area between arc and chord. A half circle of radius 2 has length 2 pi, so
                // sweep pi, and gives 4 * (pi - 0) / 2 = 2 pi, half the disc.
                const double segment = r * r * (sweep - std::sin(sweep)) / 2;
                // Counterclockwise travel makes `twice` positive, with the inside on the left. A
                // clockwise arc bulges to the left, into that inside, and so takes area away.
                segments += e.radius > 0 ? -segment : segment;  // positive radius: clockwise
            }
        }
    }
    // The sign is dropped only at the end: chords and segments must be added with matching signs
    // first, then the direction of travel no longer matters.
    Put(area, std::abs(twice / 2 + segments)), Put(length, total);
    return TM_OK;
}

int TM_GetDisplaySettings(double* real, int ints[14]) {
    TM_ENTRY("TM_GetDisplaySettings");
    TM_NEED_PROJECT();
    Put(real, P().settings.displayReal);
    ArrayOut(P().settings.displayInts, ints);
    return TM_OK;
}

int TM_SetDisplaySettings(double real, const int ints[14]) {
    TM_ENTRY("TM_SetDisplaySettings");
    TM_NEED_PROJECT();
    // The real is passed by value and so is always replaced, while a null `ints` keeps the stored
    // integers.
    P().settings.displayReal = real;
    ArrayIn(P().settings.displayInts, ints);
    Changed();
    return TM_OK;
}

int TM_GetGridSettings(int view, double reals[4], int* on, int* a, int* b) {
    TM_ENTRY("TM_GetGridSettings");
    TM_NEED_PROJECT();
    // The view indexes the grids array directly, so this test has to come first.
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    const GridSettings& g = P().settings.grids[view];
    ArrayOut(g.reals, reals);
    Put(on, g.on), Put(a, g.ints[0]), Put(b, g.ints[1]);
    return TM_OK;
}

int TM_SetGridSettings(int view, const double reals[4], int on, int a, int b) {
    TM_ENTRY("TM_SetGridSettings");
    TM_NEED_PROJECT();
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    GridSettings& g = P().settings.grids[view];
    ArrayIn(g.reals, reals);
    // These three are replaced on every call; only the reals can be left alone, by passing null.
    g.on = on, g.ints = {a, b};
    Changed();
    return TM_OK;
}

int P3RegisterCallbacksGraphic(TmPenColourCallback penColour, TmPixelCallback moveTo, TmPixelCallback lineTo,
                               TmPixelCallback point, void* reserved) {
    TM_ENTRY("P3RegisterCallbacksGraphic");
    // The slot order pen, move, line, point is shared with TM_PlotWindow, which casts each slot
    // back to the same type. Passing null clears a slot, and plotting is then refused.
    E().callbacks[0] = reinterpret_cast<void*>(penColour);
    E().callbacks[1] = reinterpret_cast<void*>(moveTo);
    E().callbacks[2] = reinterpret_cast<void*>(lineTo);
    E().callbacks[3] = reinterpret_cast<void*>(point);
    return TM_OK;
}

// ---------------------------------------------------------------- views and drawing

namespace {

struct Box {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    // Tells an empty box from one at the origin. Without it the initial zeros would stretch a box
    // around (5000, 7000) down to (0, 0).
    bool any = false;
    void Add(double x, double y) {
        if (!any) {
            xmin = xmax = x, ymin = ymax = y, any = true;
            return;
        }
        xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
};

// The places a record is drawn through (POINT: one; SET: its vertices with
// arcs as chords; PLINE: its control points); false when a point is missing.
bool DrawnPlaces(const Record& rec, std::vector<std::array<double, 2>>& places) {
    // Callers reuse one vector for many records. Types not handled below leave it empty and still
    // return true.
    places.clear();
    if (rec.type == kPoint) {
        places.push_back({rec.x, rec.y});
    } else if (rec.type == kPline) {
        places.assign(rec.controlPoints.begin(), rec.controlPoints.end());
    } else if (rec.type == kSet) {
        // `previous` is the last real vertex and `centre` the radius point met since then;
        // together with the next vertex they make an arc.
        const Record* previous = nullptr;
        const Record* centre = nullptr;
        for (const std::int32_t v : rec.vertices) {
            const Record* pt = Point(std::abs(v));
            if (!pt) return false;
            if (v < 0) {
                // A radius point before the first vertex is ignored, and of several in a row the
                // first one counts.
                if (previous && !centre) centre = pt;
                continue;
            }
            if (!previous) places.push_back({pt->x, pt->y});
            if (previous && centre) {
                const PolysegElement e = Arc(*previous, *centre, *pt);
                if (e.arc) {
                    // Chords span at most 5 degrees: a sweep of 88 degrees gives ceil(17.6) = 18
                    // chords and 17 places between the ends. The minimum of 1 covers a vanishing
                    // sweep.
                    const int n = std::max(1, static_cast<int>(std::ceil(Sweep(e) / (std::numbers::pi / 36))));
                    const double turn = e.radius > 0 ? -1.0 : 1.0, r = std::abs(e.radius);
                    // The loop leaves out both ends, which come from the vertices themselves and
                    // so stay free of rounding from the angle functions. When Arc() yields no arc,
                    // the segment is drawn straight.
                    for (int k = 1; k < n; ++k) {
                        const double angle = StartAngle(e) + turn * Sweep(e) * k / n;
                        places.push_back({e.cx + r * std::cos(angle), e.cy + r * std::sin(angle)});
                    }
                }
            }
            if (previous) places.push_back({pt->x, pt->y});
            previous = pt;
            // A radius point serves one segment only; kept on, it would bend the next one as well.
            centre = nullptr;
        }
    }
    return true;
}

// The box of what a record places in the drawing (radius points included).
void AddToBox(const Record& rec, Box& box) {
    switch (rec.type) {
    case kPoint:
    case kText:
        box.Add(rec.x, rec.y);
        break;
    case kBlock:
        box.Add(rec.blockReals[0], rec.blockReals[1]);
        break;
    case kPline:
        for (const auto& cp : rec.controlPoints) box.Add(cp[0], cp[1]);
        break;
    case kSet:
        // A missing point is skipped here, where DrawnPlaces() would give up on the whole record,
        // so the extents still cover the rest of a damaged SET.
        for (const std::int32_t v : rec.vertices)
            if (const Record* pt = Point(std::abs(v))) box.Add(pt->x, pt->y);
        break;
    default:
        break;
    }
}

}  // namespace

int TM_GetViewExtents(int view, double* xmin, double* ymin, double* xmax, double* ymax, double* aspect,
                      int* valid) {
    TM_ENTRY("TM_GetViewExtents");
    TM_NEED_PROJECT();
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    Box box;
    for (const auto& slot : P().slots)
        if (slot && slot->view == view) AddToBox(*slot, box);
    Put(xmin, box.xmin), Put(ymin, box.ymin), Put(xmax, box.xmax), Put(ymax, box.ymax);
    // A view without anything to measure returns TM_OK with a box of zeros; `valid` is what tells
    // it from a real box.
    Put(aspect, box.any ? 1.0 : 0.0);
    Put(valid, box.any ? 1 : 0);
    return TM_OK;
}

int TM_SetClip(int left, int top, int right, int bottom) {
    TM_ENTRY("TM_SetClip");
    int* c = E().view.clip;
    c[0] = left, c[1] = top, c[2] = right, c[3] = bottom;
    return TM_OK;
}

int TM_SetViewport(int x1, int y1, int x2, int y2) {
    TM_ENTRY("TM_SetViewport");
    int* v = E().view.viewport;
    // The corners may be given in either order: a y1 greater than y2 makes the vertical scale
    // negative and turns the picture upright on devices whose rows count downward.
    v[0] = x1, v[1] = y1, v[2] = x2, v[3] = y2;
    return TM_OK;
}

int TM_SetWorld(double x1, double y1, double x2, double y2) {
    TM_ENTRY("TM_SetWorld");
    double* w = E().view.world;
    // Stored as given; a world of zero or non-finite width or height is refused later, by
    // TM_PlotWindow.
    w[0] = x1, w[1] = y1, w[2] = x2, w[3] = y2;
    return TM_OK;
}

int TM_PlotWindow(double x1, double y1, double x2, double y2, int a, int view, int b, int c, int d, int e, int f,
                  int g, int h, int i, int j) {
    TM_ENTRY("TM_PlotWindow");
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g, (void)h, (void)i, (void)j;
    TM_NEED_PROJECT();
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    const auto pen = reinterpret_cast<TmPenColourCallback>(E().callbacks[0]);
    const auto moveTo = reinterpret_cast<TmPixelCallback>(E().callbacks[1]);
    const auto lineTo = reinterpret_cast<TmPixelCallback>(E().callbacks[2]);
    const auto point = reinterpret_cast<TmPixelCallback>(E().callbacks[3]);
    // All four are required up front, since the drawing loop calls them without testing again.
    if (!pen || !moveTo || !lineTo || !point) return TM_BAD_ARGUMENT;
    const Testing::ViewState& vs = E().view;
    const double ww = vs.world[2] - vs.world[0], wh = vs.world[3] - vs.world[1];
    if (ww == 0 || wh == 0 || !std::isfinite(ww) || !std::isfinite(wh)) return TM_BAD_ARGUMENT;
    // Signed scales map world to pixels. World 0 to 100 on viewport rows 400 to 0 gives sy = -4,
    // so y = 25 lands on row 400 - 100 = 300.
    const double sx = (vs.viewport[2] - vs.viewport[0]) / ww, sy = (vs.viewport[3] - vs.viewport[1]) / wh;
    auto pixel = [&](double value, double origin, int start, double scale) {
        // Floor rather than a plain cast, which would round toward zero and put both -0.5 and 0.5
        // on pixel 0. The clamp comes before the cast because converting a double outside the int
        // range is undefined.
        const double p = std::floor(start + (value - origin) * scale);
        return static_cast<int>(std::clamp(p, -2147483648.0, 2147483647.0));
    };
    const double wx1 = std::min(x1, x2), wx2 = std::max(x1, x2), wy1 = std::min(y1, y2), wy2 = std::max(y1, y2);
    std::vector<std::array<double, 2>> places;
    int status = TM_OK;
    for (const auto& slot : P().slots) {
        if (!slot || slot->view != view || (slot->type != kPoint && slot->type != kSet && slot->type != kPline))
            continue;
        if (!DrawnPlaces(*slot, places)) {
            // A record with a missing point is left out but the others are still drawn, so this
            // status can come with a nearly complete picture.
            status = TM_NO_SUCH_POINT;
            continue;
        }
        if (places.empty()) continue;
        Box box;
        for (const auto& q : places) box.Add(q[0], q[1]);
        // Drops records whose box lies wholly outside the window. One that overlaps or touches it
        // is sent in full, so coordinates outside the viewport do reach the callbacks.
        if (box.xmax < wx1 || box.xmin > wx2 || box.ymax < wy1 || box.ymin > wy2) continue;
        pen(slot->values[0]);
        for (std::size_t k = 0; k < places.size(); ++k) {
            const int px = pixel(places[k][0], vs.world[0], vs.viewport[0], sx);
            const int py = pixel(places[k][1], vs.world[1], vs.viewport[1], sy);
            if (slot->type == kPoint)
                point(px, py);
            else if (k == 0)
                moveTo(px, py);
            else
                lineTo(px, py);
        }
    }
    return status;
}

// ---------------------------------------------------------------- undo

int TM_UndoInit(int n) {
    TM_ENTRY("TM_UndoInit");
    if (n < 0) return TM_BAD_ARGUMENT;
    // Zero switches the snapshots off. Changing the limit also discards those already taken.
    E().undoLimit = static_cast<std::size_t>(n);
    E().undo.clear();
    return TM_OK;
}

int TM_SetUndoCmd(int a, int* command) {
    TM_ENTRY("TM_SetUndoCmd");
    (void)a;
    TM_NEED_PROJECT();
    Engine& e = E();
    if (e.undoLimit > 0) {
        // Stores a copy of the whole project as it is now, so the call must come before the
        // command's changes. The oldest copies go first once the limit is passed.
        e.undo.push_back(P());
        while (e.undo.size() > e.undoLimit) e.undo.pop_front();
    }
    // The command number goes up even when undo is switched off and nothing was stored.
    Put(command, ++e.undoCommands);
    return TM_OK;
}

int TM_SelectUndoRecs(int a, int* count) {
    TM_ENTRY("TM_SelectUndoRecs");
    (void)a;
    TM_NEED_PROJECT();
    Put(count, static_cast<int>(E().undo.size()));
    return TM_OK;
}

int TM_UndoCommand(int a) {
    TM_ENTRY("TM_UndoCommand");
    (void)a;
    TM_NEED_PROJECT();
    Engine& e = E();
    if (e.undo.empty()) return TM_BAD_ARGUMENT;
    // The snapshot is moved out and removed, so the state being replaced is lost and there is no
    // redo. Surfaces belong to the engine, not to the snapshot.
    e.project = std::move(e.undo.back());
    e.undo.pop_back();
    // The selection runs parallel to the slots and is indexed by slot number, as in TM_DwgOut, so
    // it must be resized with them; what was selected before is forgotten.
    e.selection.assign(e.project->slots.size(), 0);
    e.creationMark = e.project->slots.size();
    // The index still describes the project just replaced; it has to be rebuilt before anything
    // looks up a point by number.
    IndexPoints();
    Changed();
    return TM_OK;
}

// ---------------------------------------------------------------- drawing exchange

namespace {

int NewPointRecord(int layer, int view, int colour, const std::array<double, 3>& p) {
    Record pt;
    pt.type = kPoint;
    pt.layer = layer;
    pt.view = view;
    pt.values[0] = colour;
    pt.pointNumber = NextPointNumber();
    pt.x = p[0], pt.y = p[1], pt.z = p[2];
    // Returns the point number, not the record number, because that is what a SET lists as its
    // vertices. It is saved before the record is moved away.
    const std::int32_t n = pt.pointNumber;
    AddRecord(std::move(pt));
    return n;
}

}  // namespace

int TM_DwgIn(int isDxf, int view, const char* path) {
    TM_ENTRY("TM_DwgIn");
    TM_NEED_PROJECT();
    if (!isDxf) return TM_NOT_SUPPORTED;
    if (!path || !ValidView(view)) return TM_BAD_ARGUMENT;
    std::string bytes, error;
    std::vector<DxfEntity> entities;
    // The file is read and parsed completely first, so an unreadable one leaves the project as it
    // was.
    if (!ReadFile(path, bytes) || !ReadDxf(bytes, entities, error)) return TM_FILE_ERROR;
    // Every layer name is checked before anything is added.
    for (const auto& e : entities)
        if (e.layer.empty() || e.layer.size() > kLayerNameMax) return TM_FILE_ERROR;
    for (const auto& e : entities) {
        int layer = FindLayer(e.layer);
        const int colour = e.colour >= 1 && e.colour <= 255 ? e.colour : -1;
        if (layer < 0) {
            Orv::Platform::CadEngine::Layer l;
            l.name = e.layer;
            // A new layer takes the colour of the first entity that names it, or 7 when that
            // entity has no colour of its own.
            const int c = colour > 0 ? colour : 7;
            l.ints = {c, c, 0, 0, 1, 0, 0, 0, 0};
            P().layers.push_back(std::move(l));
            layer = static_cast<int>(P().layers.size()) - 1;
        }
        // By layer (and by block) stays so on the record: 0, which goes out
        // as by layer again.
        const int recordColour = colour > 0 ? colour : 0;
        switch (e.kind) {
        case DxfEntity::kPoint:
            NewPointRecord(layer, view, recordColour, e.points[0]);
            break;
        case DxfEntity::kText: {
            Record t;
            t.type = kText;
            t.layer = layer;
            t.view = view;
            t.values[0] = recordColour;
            t.x = e.points[0][0], t.y = e.points[0][1], t.z = e.points[0][2];
            t.textReals[0] = e.height;
            t.text = e.text.substr(0, TM_RECORD_NAME_SIZE - 1);
            AddRecord(std::move(t));
            break;
        }
        case DxfEntity::kLine:
        case DxfEntity::kPolyline: {
            Record set;
            set.type = kSet;
            set.layer = layer;
            set.view = view;
            set.values[0] = recordColour;
            // The points are added before the SET that refers to them. Lines meeting at the same
            // place get separate points, since coordinates are not matched.
            for (const auto& q : e.points) set.vertices.push_back(NewPointRecord(layer, view, recordColour, q));
            // A closed line repeats its first point number instead of adding a point: a square
            // becomes 4 points and 5 vertices. TM_DwgOut recognises a closed line by this.
            if (e.closed) set.vertices.push_back(set.vertices.front());
            AddRecord(std::move(set));
            break;
        }
        }
    }
    return TM_OK;
}

int TM_DwgOut(double r1, double r2, double r3, int i1, int i2, int i3, int i4, int i5, int i6, int flag, int isDxf,
              int view, int i7, const char* path) {
    TM_ENTRY("TM_DwgOut");
    (void)r1, (void)r2, (void)r3, (void)i1, (void)i2, (void)i3, (void)i4, (void)i5, (void)i6, (void)flag, (void)i7;
    TM_NEED_PROJECT();
    if (!isDxf) return TM_NOT_SUPPORTED;
    if (!path || !*path || !ValidView(view)) return TM_BAD_ARGUMENT;
    std::vector<DxfEntity> entities;
    std::vector<std::array<double, 2>> places;
    const auto exported = [&](std::size_t i) {
        const auto& slot = P().slots[i];
        return slot && E().selection[i] && slot->view == view;
    };
    // The points of the lines written are their vertices, not points of
    // their own: written as POINTs too, every import of the file would add a
    // point per vertex again.
    std::set<std::int32_t> vertexPoints;
    // Needs its own pass, as a SET may stand after its points in the slots. The absolute value
    // covers radius points too, so they are not written as POINTs either.
    for (std::size_t i = 0; i < P().slots.size(); ++i)
        if (exported(i) && P().slots[i]->type == kSet)
            for (const std::int32_t v : P().slots[i]->vertices) vertexPoints.insert(std::abs(v));
    for (std::size_t i = 0; i < P().slots.size(); ++i) {
        if (!exported(i)) continue;
        const Record& rec = *P().slots[i];
        if (rec.type == kPoint && vertexPoints.count(rec.pointNumber)) continue;
        DxfEntity e;
        e.layer = P().layers[rec.layer].name;
        // In DXF, colour 256 means by layer, which TM_DwgIn turns back into 0.
        e.colour = rec.values[0] >= 1 && rec.values[0] <= 255 ? rec.values[0] : 256;
        if (rec.type == kPoint || rec.type == kText) {
            e.kind = rec.type == kPoint ? DxfEntity::kPoint : DxfEntity::kText;
            e.points = {{rec.x, rec.y, rec.z}};
            if (rec.type == kText) {
                e.text = rec.text;
                e.height = rec.textReals[0] > 0 ? rec.textReals[0] : 1;
            }
        } else if (rec.type == kSet) {
            std::vector<std::array<double, 3>> vertices;
            for (const std::int32_t v : rec.vertices)
                if (const Record* pt = Point(std::abs(v)); pt && v > 0) vertices.push_back({pt->x, pt->y, pt->z});
            // Records that cannot make a line, or that refer to a missing point, are left out
            // without changing the returned status.
            if (vertices.size() < 2 || !DrawnPlaces(rec, places)) continue;
            // Two vertices joined by an arc have more places than vertices and so go out as a
            // polyline, not as a straight line.
            if (vertices.size() == 2 && places.size() == 2) {
                e.kind = DxfEntity::kLine;
                e.points = vertices;
            } else if (places.size() == vertices.size()) {
                // No arcs: the vertices with their own heights.
                e.kind = DxfEntity::kPolyline;
                e.points = vertices;
            } else {
                // Arcs drawn as chords: the places between have no height
                // of their own, the line takes its first.
                e.kind = DxfEntity::kPolyline;
                for (const auto& q : places) e.points.push_back({q[0], q[1], vertices.front()[2]});
            }
            // A line back to its own first point goes out closed, so that it
            // comes back closed on that point.
            if (e.kind == DxfEntity::kPolyline && rec.vertices.size() > 3 && rec.vertices.front() == rec.vertices.back() &&
                e.points.size() > 3) {
                // Compares point numbers, not positions. A, B, C, A is written as three points and
                // the closed flag; A, B, A has too few vertices and stays open.
                e.points.pop_back();
                e.closed = true;
            }
        } else if (rec.type == kPline) {
            if (rec.controlPoints.size() < 2) continue;
            e.kind = DxfEntity::kPolyline;
            // A line without a height of its own is written at 0, so that the TM_NO_HEIGHT marker
            // does not end up in the file as a coordinate.
            const double z = rec.plineHeader[2] == TM_NO_HEIGHT ? 0 : rec.plineHeader[2];
            for (const auto& q : rec.controlPoints) e.points.push_back({q[0], q[1], z});
        } else {
            continue;
        }
        entities.push_back(std::move(e));
    }
    // The whole text is built before the file is opened, because opening it empties what was
    // there.
    const std::string bytes = WriteDxf(entities);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The flush belongs to the test: a full disk may show only when buffered bytes are written
    // out, and the destructor would not report it.
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
        return TM_FILE_ERROR;
    return TM_OK;
}

int TM_DgnIn(int view, int a, int b, int c, int d, const char* path, const char* second, int* value) {
    TM_ENTRY("TM_DgnIn");
    (void)view, (void)a, (void)b, (void)c, (void)d, (void)path, (void)second;
    // Set even though the call is refused, so the caller does not go on with an uninitialised
    // value; TM_DgnOut does the same.
    Put(value, 0);
    return TM_NOT_SUPPORTED;
}

int TM_DgnOut(int view, int a, const char* path, const char* second, const char* third, int* value) {
    TM_ENTRY("TM_DgnOut");
    (void)view, (void)a, (void)path, (void)second, (void)third;
    Put(value, 0);
    return TM_NOT_SUPPORTED;
}
