/*
 * Implements the engine calls that create, read and edit plines, texts, block inserts and record
 * attributes, plus the polysegs that link plines and sets. Records are addressed by number, and
 * calls answer with a status code, handing results back through pointers. TM_ComputePolysegRec
 * turns a set or pline into a path kept in the shared engine state under a handle; the path can
 * then be stationed, offset or queried, and TM_PolysegToRec turns it back into a record. Such
 * handles last until TM_DeletePolyseg takes them out. Edits of plines, texts and block inserts in
 * place end with Changed().
 */
#include "platform/cad_engine/EngineState.h"

using namespace Orv::Platform::CadEngine;
using namespace Orv::Platform::CadEngine::detail;

// ---------------------------------------------------------------- PLINEs

int TM_NewPlineRec(int layer, int view, int count, const double* xy, int* record) {
    // Expects xy as packed pairs, so it must hold 2 * count doubles: with count 2 the points are
    // (xy[0], xy[1]) and (xy[2], xy[3]). The record is built locally and added only once it is
    // complete, so a rejected argument leaves the project as it was.
    TM_ENTRY("TM_NewPlineRec");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!ValidView(view) || count < 1 || !xy) return TM_BAD_ARGUMENT;
    Record rec = NewPline(l, view);
    for (int i = 0; i < count; ++i) rec.controlPoints.push_back({xy[2 * i], xy[2 * i + 1]});
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

// Control point indexes are 1-based for callers and 0-based in the vector, hence the index - 1
// here and in the move and delete calls. ControlPoint must succeed first, since it is what sets
// rec.
int TM_PlineGetCp(int record, int index, double* x, double* y) {
    TM_ENTRY("TM_PlineGetCp");
    Record* rec = nullptr;
    TM_CHECK(ControlPoint(record, index, rec));
    Put(x, rec->controlPoints[index - 1][0]);
    Put(y, rec->controlPoints[index - 1][1]);
    return TM_OK;
}

int TM_PlineMoveCp(int record, int index, double x, double y) {
    TM_ENTRY("TM_PlineMoveCp");
    Record* rec = nullptr;
    TM_CHECK(ControlPoint(record, index, rec));
    rec->controlPoints[index - 1] = {x, y};
    Changed();
    return TM_OK;
}

// Inserts before the point that now has this index. Unlike its neighbours it checks just the
// record type and not the index, because an index outside the list is pulled to the nearest end.
int TM_PlineAddCp(int record, int index, double x, double y) {
    TM_ENTRY("TM_PlineAddCp");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPline, rec));
    auto& cps = rec->controlPoints;
    // With 3 points, index 2 gives offset 1, between the first and second, while index 9 gives
    // min(8, 3) = 3 and appends. Indexes of 1 or less are settled before the cast, as a negative
    // value would become a huge unsigned one.
    const std::size_t at = index <= 1 ? 0 : std::min(static_cast<std::size_t>(index) - 1, cps.size());
    cps.insert(cps.begin() + static_cast<std::ptrdiff_t>(at), {x, y});
    Changed();
    return TM_OK;
}

int TM_PlineDeleteCp(int record, int index) {
    TM_ENTRY("TM_PlineDeleteCp");
    Record* rec = nullptr;
    TM_CHECK(ControlPoint(record, index, rec));
    rec->controlPoints.erase(rec->controlPoints.begin() + (index - 1));
    Changed();
    return TM_OK;
}

int TM_PlineReverse(int record, int first, int last) {
    TM_ENTRY("TM_PlineReverse");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPline, rec));
    if (!ValidRange(first, last, rec->controlPoints.size())) return TM_BAD_ARGUMENT;
    // Both ends of the range are included: first - 1 is the offset of the first point, and last
    // serves as the exclusive end iterator. With first 2 and last 4, points 2 and 4 change places
    // and point 3 stays.
    std::reverse(rec->controlPoints.begin() + (first - 1), rec->controlPoints.begin() + last);
    Changed();
    return TM_OK;
}

int TM_PlineGetHeader(int record, double header[TM_PLINE_HEADER_SIZE]) {
    TM_ENTRY("TM_PlineGetHeader");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPline, rec));
    if (!header) return TM_BAD_ARGUMENT;
    std::copy(rec->plineHeader.begin(), rec->plineHeader.end(), header);
    return TM_OK;
}

// Replaces the whole header at once, so a caller who wants to change one value reads it with
// TM_PlineGetHeader first. Elsewhere in this code entry 0 is used as the begin station and entry 2
// as the height of the pline.
int TM_PlineSetHeader(int record, const double header[TM_PLINE_HEADER_SIZE]) {
    TM_ENTRY("TM_PlineSetHeader");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPline, rec));
    if (!header) return TM_BAD_ARGUMENT;
    std::copy(header, header + TM_PLINE_HEADER_SIZE, rec->plineHeader.begin());
    Changed();
    return TM_OK;
}

// Approximates the circle by chords between points that lie on it. Sine goes to x and cosine to y,
// so the points start at (x, y + radius) and run clockwise.
int TM_CreatePlineCircle(double x, double y, double radius, int view, int layer, int* record) {
    TM_ENTRY("TM_CreatePlineCircle");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    // Written as !(radius > 0) so that NaN is refused along with zero and negative values;
    // infinity needs its own test.
    if (!ValidView(view) || !(radius > 0) || !std::isfinite(radius)) return TM_BAD_ARGUMENT;
    Record rec = NewPline(l, view);
    constexpr int kSteps = 72;  // 5 degrees
    for (int i = 0; i < kSteps; ++i) {
        const double angle = i * (2 * std::numbers::pi / kSteps);
        rec.controlPoints.push_back({x + radius * std::sin(angle), y + radius * std::cos(angle)});
    }
    // Copies the first point instead of computing the one at 360 degrees, whose rounding could
    // differ. TM_IsPolysegClosed compares coordinates exactly, so the ends must be identical. The
    // pline ends up with 73 points.
    rec.controlPoints.push_back(rec.controlPoints.front());
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

// Replaces a pline by a set whose vertices are newly created points, one for each control point. A
// control point repeated to close the pline gets a point number of its own. The checks come before
// the first AddRecord, so a refused call creates nothing.
int TM_ConvertRec(int record, int type, int value, int a, int layer) {
    TM_ENTRY("TM_ConvertRec");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPline, rec));
    if (type != kSet) return TM_NOT_SUPPORTED;
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (rec->controlPoints.empty()) return TM_BAD_ARGUMENT;
    // Works from a copy because the loop adds records while it reads the control points, and rec
    // points into engine storage.
    const Record pline = *rec;
    Record set;
    set.type = kSet;
    set.layer = l;
    // The first free number is fetched once and counted up locally. From 41, three control points
    // become points 41, 42 and 43, and the set lists them in that order.
    std::int32_t next = NextPointNumber();
    for (const auto& cp : pline.controlPoints) {
        Record pt;
        pt.type = kPoint;
        pt.layer = l;
        pt.pointNumber = next++;
        // Control points carry no height, so each point takes the pline's single height from the
        // header.
        pt.x = cp[0], pt.y = cp[1], pt.z = pline.plineHeader[2];
        set.vertices.push_back(pt.pointNumber);
        AddRecord(std::move(pt));
    }
    AddRecord(std::move(set));
    // The source goes last, after its points and the set have been added.
    RemoveRecord(record);
    return TM_OK;
}

// Gives the bearing in degrees from the y axis, clockwise towards x, in the range 0 up to but not
// including 360. It needs no project. Coinciding points give bearing 0 and distance 0.
int TM_Inverse(double x1, double y1, double x2, double y2, double* bearing, double* distance) {
    TM_ENTRY("TM_Inverse");
    const double dx = x2 - x1, dy = y2 - y1;
    // The arguments are dx, dy rather than the usual dy, dx, which makes the y axis the zero
    // direction. A step of (1, 0) gives 90; a step of (-1, 0) gives -90 and becomes 270 below.
    double degrees = std::atan2(dx, dy) * 180.0 / std::numbers::pi;
    if (degrees < 0) degrees += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which has to be reported as 0.
    if (degrees >= 360.0) degrees -= 360.0;
    Put(bearing, degrees);
    Put(distance, std::hypot(dx, dy));
    return TM_OK;
}

// ---------------------------------------------------------------- polysegments

int TM_ComputePolysegRec(int record, int mode, double value, double* beginStation, double* length, double* elements,
                         int* polyseg) {
    // Builds the path from a set's signed point numbers or a pline's control points. In a set a
    // positive number is a point on the path and a negative one the centre of the arc to the next
    // point: 1, -2, 3 is an arc from 1 to 3 about 2, whereas 1, 3 is a straight line. Fewer than
    // two path points still yield a handle, with no elements and length 0.
    TM_ENTRY("TM_ComputePolysegRec");
    TM_NEED_PROJECT();
    const Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    std::vector<PolysegElement> path;
    double begin = 0;
    if (rec->type == kSet) {
        begin = rec->begStation;
        const Record* previous = nullptr;
        const Record* centre = nullptr;
        for (const std::int32_t v : rec->vertices) {
            const Record* pt = Point(std::abs(v));
            if (!pt) return TM_NO_SUCH_POINT;
            if (v < 0) {
                // Only the first centre after a path point counts. A centre before the first path
                // point has no arc to belong to and is passed over, though its point must still
                // exist.
                if (previous && !centre) centre = pt;
                continue;
            }
            if (previous)
                path.push_back(centre ? Arc(*previous, *centre, *pt)
                                      : Line(previous->x, previous->y, previous->z, pt->x, pt->y, pt->z));
            previous = pt;
            // Clearing the centre keeps it from bending the next piece as well.
            centre = nullptr;
        }
    } else if (rec->type == kPline) {
        begin = rec->plineHeader[0];
        const double z = rec->plineHeader[2];
        for (std::size_t i = 1; i < rec->controlPoints.size(); ++i) {
            const auto& a = rec->controlPoints[i - 1];
            const auto& b = rec->controlPoints[i];
            path.push_back(Line(a[0], a[1], z, b[0], b[1], z));
        }
    } else {
        return TM_WRONG_RECORD_TYPE;
    }
    double total = 0;
    for (const auto& e : path) total += e.length;
    // The element count must be read here, because the next line moves path into the engine.
    Put(beginStation, begin), Put(length, total), Put(elements, static_cast<double>(path.size()));
    Put(polyseg, NewHandle(std::move(path), begin));
    return TM_OK;
}

// Asks for exact equality of start and end, height included. The closed tests in TM_OffsetPolyseg
// and TM_PolysegToRec differ: they use SamePlace on x and y alone and need more than one element.
int TM_IsPolysegClosed(int polyseg, int* closed) {
    TM_ENTRY("TM_IsPolysegClosed");
    auto it = E().polysegs.find(polyseg);
    if (it == E().polysegs.end()) return TM_BAD_ARGUMENT;
    const auto& path = it->second.elements;
    const bool same = !path.empty() && path.front().x1 == path.back().x2 && path.front().y1 == path.back().y2 &&
                      path.front().z1 == path.back().z2;
    Put(closed, same ? 1 : 0);
    return TM_OK;
}

int TM_DeletePolyseg(int polyseg) {
    TM_ENTRY("TM_DeletePolyseg");
    // erase returns the number of entries removed, so an unknown or already deleted handle gives 0
    // and is reported as a bad argument.
    return E().polysegs.erase(polyseg) == 1 ? TM_OK : TM_BAD_ARGUMENT;
}

// Shifts each piece on its own, then joins the neighbours again. The source path is left as it is
// and the result gets a new handle with the same begin station. If one piece can't be offset the
// whole call fails, so no partial path is stored.
int TM_OffsetPolyseg(int polyseg, double offset, int* newPolyseg) {
    TM_ENTRY("TM_OffsetPolyseg");
    const Engine::Polyseg* source = LivePolyseg(polyseg);
    if (!source || !std::isfinite(offset)) return TM_BAD_ARGUMENT;
    std::vector<PolysegElement> shifted;
    for (const auto& e : source->elements) {
        if (e.length <= 0) continue;  // a piece without length has no side
        auto o = OffsetElement(e, offset);
        if (!o) return TM_BAD_ARGUMENT;
        shifted.push_back(*o);
    }
    if (shifted.empty()) return TM_BAD_ARGUMENT;
    const auto& src = source->elements;
    // Closure is judged on the source, since the shifted pieces need not meet before they are
    // joined.
    const bool closed = src.size() > 1 && SamePlace(src.front().x1, src.front().y1, src.back().x2, src.back().y2);
    std::vector<PolysegElement> path;
    for (std::size_t i = 0; i < shifted.size(); ++i) {
        // Where Mitre can't join two neighbours, a straight line bridges the gap from the end of
        // one to the start of the next. The piece is appended after this step, so the copy in path
        // is the one Mitre has already seen.
        if (i > 0 && !Mitre(path.back(), shifted[i]))
            path.push_back(Line(path.back().x2, path.back().y2, path.back().z2, shifted[i].x1, shifted[i].y1,
                                shifted[i].z1));
        path.push_back(shifted[i]);
    }
    // The joint between last and first piece waits until the loop is done, when both are in path.
    if (closed && path.size() > 1 && !Mitre(path.back(), path.front()))
        path.push_back(
            Line(path.back().x2, path.back().y2, path.back().z2, path.front().x1, path.front().y1, path.front().z1));
    Put(newPolyseg, NewHandle(std::move(path), source->begin));
    return TM_OK;
}

int TM_NewPolyseg(int* polyseg) {
    TM_ENTRY("TM_NewPolyseg");
    Put(polyseg, NewHandle({}, 0.0));
    return TM_OK;
}

// Appends a line without comparing its start with the end of the previous one; connecting the
// pieces is up to the caller. All coordinates are checked first, so one NaN or infinity leaves the
// path unchanged.
int TM_AddLine2Polyseg(int polyseg, int a, int b, double x1, double y1, double z1, double x2, double y2, double z2) {
    TM_ENTRY("TM_AddLine2Polyseg");
    (void)a, (void)b;
    Engine::Polyseg* path = LivePolyseg(polyseg);
    if (!path) return TM_BAD_ARGUMENT;
    for (const double v : {x1, y1, z1, x2, y2, z2})
        if (!std::isfinite(v)) return TM_BAD_ARGUMENT;
    path->elements.push_back(Line(x1, y1, z1, x2, y2, z2));
    return TM_OK;
}

// Stores a new begin station and reports the end: a path of length 15 begun at 100 ends at 115.
// The elements themselves don't change, but TM_LocateStationOnPolyseg measures from the new value.
int TM_StationPolyseg(double beginStation, int mode, int polyseg, double* endStation) {
    TM_ENTRY("TM_StationPolyseg");
    (void)mode;
    Engine::Polyseg* path = LivePolyseg(polyseg);
    if (!path || !std::isfinite(beginStation)) return TM_BAD_ARGUMENT;
    path->begin = beginStation;
    double total = 0;
    for (const auto& e : path->elements) total += e.length;
    Put(endStation, beginStation + total);
    return TM_OK;
}

// Walks along the elements, using up their lengths, until the one holding the station is found,
// then interpolates in it. The sine and cosine returned describe the direction of travel measured
// from the y axis, as in TM_Inverse.
int TM_LocateStationOnPolyseg(int polyseg, double station, double* x, double* y, double* z, double* sine,
                              double* cosine) {
    TM_ENTRY("TM_LocateStationOnPolyseg");
    const Engine::Polyseg* path = LivePolyseg(polyseg);
    if (!path || !std::isfinite(station)) return TM_BAD_ARGUMENT;
    double total = 0;
    for (const auto& e : path->elements) total += e.length;
    // Lets a station miss either end by a rounding error. The margin grows with the path: 1e-9 up
    // to length 1, and 5e-6 at length 5000. The clamp below then brings such a station back onto
    // the path.
    const double eps = 1e-9 * std::max(1.0, total);
    double d = station - path->begin;
    if (d < -eps || d > total + eps) return TM_BAD_ARGUMENT;
    d = std::clamp(d, 0.0, total);
    for (std::size_t i = 0; i < path->elements.size(); ++i) {
        const auto& e = path->elements[i];
        // With lengths 10 and 5, begin 100 and station 112, d starts at 12, drops to 2 after the
        // first element and gives t = 0.4 in the second. A station right on a joint stays with the
        // earlier element, as d must exceed the length to go on. Elements without length are
        // skipped, which also keeps the division below from dividing by zero.
        if (e.length <= 0 || (d > e.length && i + 1 < path->elements.size())) {
            d -= e.length;
            continue;
        }
        // Subtracting lengths one by one can leave d slightly above the last length, so t is
        // capped at the element's end.
        const double t = std::min(d / e.length, 1.0);
        Put(z, e.z1 + t * (e.z2 - e.z1));
        if (!e.arc) {
            Put(x, e.x1 + t * (e.x2 - e.x1)), Put(y, e.y1 + t * (e.y2 - e.y1));
            Put(sine, (e.x2 - e.x1) / e.length), Put(cosine, (e.y2 - e.y1) / e.length);
            return TM_OK;
        }
        const double r = std::abs(e.radius), turn = e.radius > 0 ? -1.0 : 1.0;  // clockwise: angle falls
        // Angles here are the mathematical kind, counter-clockwise from the x axis, and a positive
        // radius means a clockwise arc.
        const double angle = StartAngle(e) + turn * t * Sweep(e);
        Put(x, e.cx + r * std::cos(angle)), Put(y, e.cy + r * std::sin(angle));
        // The tangent of travel: the radius turned by a quarter against the turn.
        Put(sine, -turn * std::sin(angle)), Put(cosine, turn * std::cos(angle));
        return TM_OK;
    }
    return TM_BAD_ARGUMENT;  // no element with length
}

// Writes a path as a pline, with arcs cut into chords, or as a set, where arcs survive through
// their centre points. The set form also creates point records; the pline form creates just the
// one record.
int TM_PolysegToRec(int polyseg, int a, int b, int c, int templateRecord, int d, int type, int fifth, int layer,
                    int colour, int second, int* record) {
    TM_ENTRY("TM_PolysegToRec");
    (void)a, (void)b, (void)c, (void)d;
    TM_NEED_PROJECT();
    // Cleared before the remaining checks, so that a failure past this point leaves 0 instead of
    // an old record number.
    Put(record, 0);
    const Engine::Polyseg* path = LivePolyseg(polyseg);
    if (!path || path->elements.empty()) return TM_BAD_ARGUMENT;
    if (type != kSet && type != kPline) return TM_WRONG_RECORD_TYPE;
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    Record made;
    if (templateRecord != 0) {
        const Record* t = Rec(templateRecord);
        if (!t) return TM_NO_SUCH_RECORD;
        made.values = t->values;
        made.name = t->name;
    }
    made.type = type;
    made.layer = l;
    // Must follow the template copy, since these arguments take precedence over the template's
    // values in the same slots.
    made.values[0] = colour, made.values[1] = second, made.values[4] = fifth;
    const auto& elements = path->elements;
    const auto& first = elements.front();
    const bool closed = elements.size() > 1 && SamePlace(first.x1, first.y1, elements.back().x2, elements.back().y2);
    if (type == kPline) {
        made.controlPoints.push_back({first.x1, first.y1});
        for (const auto& e : elements) {
            if (e.arc) {  // chords of at most 5 degrees
                // An arc of 12 degrees gives ceil(12 / 5) = 3 chords, so the loop adds points at 4
                // and 8 degrees and the arc's own end is pushed afterwards. The max keeps at least
                // one chord for a very small sweep.
                const int n = std::max(1, static_cast<int>(std::ceil(Sweep(e) / (std::numbers::pi / 36))));
                const double turn = e.radius > 0 ? -1.0 : 1.0, r = std::abs(e.radius);
                for (int k = 1; k < n; ++k) {
                    const double angle = StartAngle(e) + turn * Sweep(e) * k / n;
                    made.controlPoints.push_back({e.cx + r * std::cos(angle), e.cy + r * std::sin(angle)});
                }
            }
            made.controlPoints.push_back({e.x2, e.y2});
        }
        // SamePlace decides closure, so the end is overwritten with the start to make both exactly
        // equal.
        if (closed) made.controlPoints.back() = made.controlPoints.front();
        // Fills the slots that TM_ComputePolysegRec reads back: begin station in 0, height in 2. A
        // pline has one height, so that of the path's start stands for all points.
        made.plineHeader = {path->begin, 0.0, first.z1, 0.0};
        Put(record, AddRecord(std::move(made)));
        return TM_OK;
    }
    // Adds a point record and returns its number for the vertex list. The next free number is
    // asked for each time, after the previous point has been added, so the numbers don't collide.
    auto newPoint = [&](double x, double y, double z) {
        Record pt;
        pt.type = kPoint;
        pt.layer = l;
        pt.pointNumber = NextPointNumber();
        pt.x = x, pt.y = y, pt.z = z;
        const std::int32_t n = pt.pointNumber;
        AddRecord(std::move(pt));
        return n;
    };
    made.vertices.push_back(newPoint(first.x1, first.y1, first.z1));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& e = elements[i];
        // The centre goes in negated and ahead of the arc's end point, the order in which
        // TM_ComputePolysegRec expects it.
        if (e.arc) made.vertices.push_back(-newPoint(e.cx, e.cy, e.z1));
        // A closed path ends on the first vertex number again instead of on a second point in the
        // same place: a triangle becomes a, b, c, a.
        if (closed && i + 1 == elements.size())
            made.vertices.push_back(made.vertices.front());
        else
            made.vertices.push_back(newPoint(e.x2, e.y2, e.z2));
    }
    made.begStation = path->begin;
    Put(record, AddRecord(std::move(made)));
    return TM_OK;
}

// ---------------------------------------------------------------- texts and block inserts

int TM_NewTextRec(double x, double y, double z, double r1, double r2, double r3, double r4, int i1, int layer,
                  int i2, int view, int i3, int i4, int i5, int i6, int length, const char* text, int* record) {
    TM_ENTRY("TM_NewTextRec");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!ValidView(view) || length < 0 || (length > 0 && !text)) return TM_BAD_ARGUMENT;
    Record rec;
    rec.type = kText;
    rec.layer = l;
    rec.view = view;
    rec.x = x, rec.y = y, rec.z = z;
    rec.textReals = {r1, r2, r3, r4};
    rec.textInts = {i1, i2, i3, i4, i5, i6};
    rec.text = Bytes(text, length);
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

int TM_GetTextRec(int record, int size, int ints[4], double* x, double* y, double* z, double reals[4],
                  char* text) {
    TM_ENTRY("TM_GetTextRec");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kText, rec));
    if (size <= 0 || !text) return TM_BAD_ARGUMENT;
    // Returns the first four of the six stored integers; ints and reals may be null when the
    // caller doesn't want them, but a text buffer of positive size is required.
    if (ints) std::copy(rec->textInts.begin(), rec->textInts.begin() + 4, ints);
    Put(x, rec->x), Put(y, rec->y), Put(z, rec->z);
    if (reals) std::copy(rec->textReals.begin(), rec->textReals.end(), reals);
    CopyOut(rec->text, text, static_cast<std::size_t>(size));
    return TM_OK;
}

int TM_ModifyTextRec(int record, const int ints[4], double x, double y, double z, const double reals[4], int length,
                     const char* text) {
    TM_ENTRY("TM_ModifyTextRec");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kText, rec));
    if (length < 0 || (length > 0 && !text)) return TM_BAD_ARGUMENT;
    // Replaces four integers and leaves the last two as they were set on creation. A null ints or
    // reals keeps the old values, while position and text are replaced on each successful call.
    if (ints) std::copy(ints, ints + 4, rec->textInts.begin());
    rec->x = x, rec->y = y, rec->z = z;
    if (reals) std::copy(reals, reals + 4, rec->textReals.begin());
    rec->text = Bytes(text, length);
    Changed();
    return TM_OK;
}

// Colour and fifth go to the same value slots, 0 and 4, that TM_PolysegToRec uses. The arrays are
// copied, so the caller keeps ownership of them.
int TM_NewBlockInsert(int fifth, const char* name, int layer, int colour, const int ints[5], const double reals[8],
                      int* record) {
    TM_ENTRY("TM_NewBlockInsert");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!name || !ints || !reals) return TM_BAD_ARGUMENT;
    Record rec;
    rec.type = kBlock;
    rec.layer = l;
    rec.values[0] = colour;
    rec.values[4] = fifth;
    rec.blockName = name;
    std::copy(ints, ints + 5, rec.blockInts.begin());
    std::copy(reals, reals + 8, rec.blockReals.begin());
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

int TM_GetBlockInsert(int record, char name[TM_RECORD_NAME_SIZE], int ints[5], double reals[8]) {
    TM_ENTRY("TM_GetBlockInsert");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kBlock, rec));
    CopyOut(rec->blockName, name, TM_RECORD_NAME_SIZE);
    if (ints) std::copy(rec->blockInts.begin(), rec->blockInts.end(), ints);
    if (reals) std::copy(rec->blockReals.begin(), rec->blockReals.end(), reals);
    return TM_OK;
}

// Replaces name, integers and reals together, so none of them may be null. Layer, colour and fifth
// keep their values.
int TM_ModifyBlockInsert(int record, const char* name, const int ints[5], const double reals[8]) {
    TM_ENTRY("TM_ModifyBlockInsert");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kBlock, rec));
    if (!name || !ints || !reals) return TM_BAD_ARGUMENT;
    rec->blockName = name;
    std::copy(ints, ints + 5, rec->blockInts.begin());
    std::copy(reals, reals + 8, rec->blockReals.begin());
    Changed();
    return TM_OK;
}

// ---------------------------------------------------------------- attributes

int TM_LoadAttribDefFile(const char* path) {
    TM_ENTRY("TM_LoadAttribDefFile");
    if (!path) return TM_BAD_ARGUMENT;
    std::string text;
    if (!ReadFile(path, text)) return TM_FILE_ERROR;
    std::vector<AttributeSetDefinition> sets;
    std::string error;
    if (!ParseAttributeDefinitions(text, sets, error)) return TM_FILE_ERROR;
    // The new definitions replace the old ones rather than adding to them. Parsing goes into a
    // local list first, so a file that can't be read or parsed leaves the loaded definitions in
    // force.
    E().definitions = std::move(sets);
    return TM_OK;
}

int TM_GetNumAttribDefs(int* count) {
    TM_ENTRY("TM_GetNumAttribDefs");
    Put(count, static_cast<int>(E().definitions.size()));
    return TM_OK;
}

int TM_AttribIndexName(int index, char name[TM_ATTRIB_NAME_SIZE]) {
    TM_ENTRY("TM_AttribIndexName");
    const AttributeSetDefinition* def = SetDefinition(index);
    if (!def) return TM_BAD_ARGUMENT;
    CopyOut(def->name, name, TM_ATTRIB_NAME_SIZE);
    return TM_OK;
}

int TM_RecHasAttribute(int set, int record, int* has) {
    TM_ENTRY("TM_RecHasAttribute");
    TM_NEED_PROJECT();
    const AttributeSetDefinition* def = SetDefinition(set);
    if (!def) return TM_BAD_ARGUMENT;
    const Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    // Records keep their attributes under the set's name, not its index, so the index is
    // translated through the loaded definitions first.
    Put(has, rec->attributes.count(def->name) ? 1 : 0);
    return TM_OK;
}

// An attribute with no stored value reads as 0.0 with TM_OK, so the result alone doesn't tell it
// from a stored zero. The integer and string calls do the same with 0 and an empty text.
int TM_GetDblAttrib(int set, const char* name, int record, int count, double* value) {
    TM_ENTRY("TM_GetDblAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kDouble, def, values));
    const AttributeValue* stored = StoredAttribute(values, *def);
    Put(value, stored ? stored->real : 0.0);
    return TM_OK;
}

// NamedAttribute checks set, name, record and kind and fills def; only then is WritableAttribute
// asked for the place to write to.
int TM_PutDblAttrib(int set, const char* name, int record, int count, double value) {
    TM_ENTRY("TM_PutDblAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kDouble, def, values));
    WritableAttribute(set, record, *def).real = value;
    return TM_OK;
}

int TM_GetIntAttrib(int set, const char* name, int record, int count, int* value) {
    TM_ENTRY("TM_GetIntAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kInt, def, values));
    const AttributeValue* stored = StoredAttribute(values, *def);
    Put(value, stored ? stored->integer : 0);
    return TM_OK;
}

int TM_PutIntAttrib(int set, const char* name, int record, int count, int value) {
    TM_ENTRY("TM_PutIntAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kInt, def, values));
    WritableAttribute(set, record, *def).integer = value;
    return TM_OK;
}

int TM_GetStringAttrib(int set, const char* name, int record, int count, int size, char* text) {
    TM_ENTRY("TM_GetStringAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kString, def, values));
    if (size <= 0 || !text) return TM_BAD_ARGUMENT;
    const AttributeValue* stored = StoredAttribute(values, *def);
    CopyOut(stored ? stored->text : std::string(), text, static_cast<std::size_t>(size));
    return TM_OK;
}

int TM_PutStringAttrib(int set, const char* name, int record, int count, int size, const char* text) {
    TM_ENTRY("TM_PutStringAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kString, def, values));
    if (size <= 0 || !text) return TM_BAD_ARGUMENT;
    // The smaller of the caller's size and the defined size wins, less one for the terminator:
    // size 20 against a defined 8 keeps at most 7 characters.
    const std::size_t max = static_cast<std::size_t>(std::min(size, def->size)) - 1;
    WritableAttribute(set, record, *def).text = CText(text, max);
    return TM_OK;
}

// Serves only sets defined as raw, whose data is one block of bytes instead of named values.
int TM_GetAttribBuffer(int set, int record, int count, int size, void* buffer) {
    TM_ENTRY("TM_GetAttribBuffer");
    TM_NEED_PROJECT();
    const AttributeSetDefinition* def = SetDefinition(set);
    if (!def || !def->raw || size < 0 || (size > 0 && !buffer)) return TM_BAD_ARGUMENT;
    const Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    // Zeroing first settles the bytes the copy doesn't reach: with size 10 and 6 bytes stored, the
    // last 4 are zero. A record without this set yields all zeros and TM_OK, and stored data
    // longer than size is cut off.
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    auto it = rec->attributes.find(def->name);
    if (it != rec->attributes.end() && it->second.raw)
        std::memcpy(buffer, it->second.buffer.data(), std::min<std::size_t>(size, it->second.buffer.size()));
    return TM_OK;
}
