/*
 * Converts an engine project into a tree of layer groups. A conversion opens the project, makes
 * one group per layer and turns the layer's linked surface into a mesh, then goes through all
 * records once and puts free points and lines into the group of their layer. The surfaces come
 * first because they collect the records that the second pass must leave out. Lines are assembled
 * from segments by a small collector that alternates polylines and arcs. The public entry points
 * convert and read_layers catch and log failures, while convert_project lets them through.
 */
#include "cad/pro/ProReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "cad/model/Primitives.h"
#include "cad/model/Visitors.h"
#include "cad/palette/Palette.h"
#include "foundation/text/Utf.h"
#include "geo2/operations/Transform.h"
#include "platform/cad_engine/CadEngine.h"
#include "survey_lines/project/TMProjectFile.h"

namespace Orv::cad::pro {

namespace {

constexpr tag idnr_tag = make_tag("idnr");
constexpr tag lcol_tag = make_tag("lcol");
constexpr tag fncl_tag = make_tag("fncl");
constexpr tag text_tag = make_tag("text");
constexpr tag info_tag = make_tag("info");
constexpr tag hlnk_tag = make_tag("hlnk");
constexpr tag rad1_tag = make_tag("rad1");
constexpr tag rad2_tag = make_tag("rad2");
constexpr tag kga1_tag = make_tag("kga1");
constexpr tag kga2_tag = make_tag("kga2");
constexpr tag lpox_tag = make_tag("lpox");
constexpr tag icid_tag = make_tag("icid");
constexpr tag vxmp_tag = make_tag("vxmp");

// The record types that convert_records turns into primitives; records of other types are passed
// over.
constexpr int point_type = 1;
constexpr int pline_type = 3;
constexpr int set_type = 5;

using point = vertex3d<double, double>;

// Six decimals, so 1.5 becomes "1.500000"; text longer than the buffer is cut at 63 characters.
std::string real(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// The text of a fixed engine buffer, up to its terminator or its end.
template <std::size_t N>
std::string text_of(const char (&buffer)[N]) {
    return std::string(buffer, strnlen(buffer, N));
}

// A layer's display colour: the EGA colour of the colour number's remainder
// by 16; a negative number (no EGA colour) counts as 0.
color layer_color(std::int32_t number) { return ega_color(number < 0 ? 0u : unsigned(number % 16)); }

point apply(const geo2::transform& t, double x, double y, double z) {
    vertex<double> out;
    t.apply(out, {x, y, z});
    return {out.x, out.y, out.z};
}

// The project through the engine; a path that names no file is refused
// before the project object would make a new project there.
std::unique_ptr<CTMProjectFile> open_project(reader& r, const std::string& name) {
    // With an error code the file test answers false on a failing path instead of throwing, so a
    // bad path, a missing file and an engine failure all end in the one logged message and
    // exception below.
    std::error_code ec;
    std::unique_ptr<CTMProjectFile> project;
    // Shorter names would have the project object open its template instead.
    if (name.size() >= 4 && std::filesystem::is_regular_file(name, ec)) {
        project = std::make_unique<CTMProjectFile>(name.c_str(), true, false, true);
        if (project->m_lastStatus == 0) return project;
    }
    r.log("CTMProjectFile " + name + " cannot be read");
    throw std::runtime_error(name + " cannot be read");
}

// The description of layer i, cleared when it cannot be read.
TMLayerInfo layer_info(CTMProjectFile& project, int i) {
    TMLayerInfo info;
    info.index = i;
    if (!project.GetLayerInfo(info)) {
        // Clearing also wipes the index, which convert_surface uses as the layer number, so it is
        // set again.
        info = TMLayerInfo{};
        info.index = i;
    }
    return info;
}

// The caller may hold on to the returned group: convert_project keeps its address while it adds
// the groups of later layers.
group& add_layer_group(group& out, int i, const TMLayerInfo& info) {
    group& g = out.add_group();
    g.int_attributes[idnr_tag] = i;
    g.text_attributes[name_tag] = latin1_to_utf8(text_of(info.name));
    g.color_attributes[lcol_tag] = layer_color(info.colour);
    return g;
}

// Zero and numbers outside 1 to 15 mean that the record gets no colour attribute of its own.
bool record_color(std::int32_t number) { return number >= 1 && number <= 15; }

// One entry of a SET's or PLINE's segment list, in the SET segment's terms.
struct segment {
    point from, to;
    double kp_from = 0, kp_to = 0, radius = 0, attr1 = 0, attr2 = 0;
};

segment as_segment(const TMLineSegment& s) {
    return {{s.fromX, s.fromY, s.fromZ}, {s.toX, s.toY, s.toZ}, s.kpFrom, s.kpTo, s.radius1, s.attr1, s.attr2};
}

// A PLINE segment brings no radius and no attributes; the zero radius makes the walk treat it as
// straight.
segment as_segment(const TMPlineSegment& s) {
    return {{s.x1, s.y1, s.height1}, {s.x2, s.y2, s.height2}, s.s1, s.s2, 0.0, 0.0, 0.0};
}

// The polyline being collected and the parts it goes into.
class segment_walk {
public:
    // Line, transform and vertices are held by reference and must outlive the walk. Call finish
    // after walk, or the polyline still in the buffer never reaches the line.
    segment_walk(line& l, const geo2::transform& t, const std::vector<TMPointAttributes>& vertices)
        : line_(l), transform_(t), vertices_(vertices) {}

    void walk(const std::vector<segment>& segments) {
        const std::size_t m = segments.size();
        // A chain of m segments has m + 1 vertices, so with 3 segments and 4 vertices segment k
        // takes its end attributes from vertices k and k + 1. With any other count the pairing is
        // unknown, and both ends take the segment's own values.
        const bool per_vertex = vertices_.size() == m + 1;
        for (std::size_t k = 0; k < m; ++k) {
            const segment& s = segments[k];
            // Segments whose x and y are all zero are skipped whatever their heights. The counter
            // k still advances, so later segments keep their vertices.
            if (s.from.x == 0 && s.from.y == 0 && s.to.x == 0 && s.to.y == 0) continue;
            const point p0 = apply(transform_, s.from.x, s.from.y, s.from.z);
            const point p1 = apply(transform_, s.to.x, s.to.y, s.to.z);
            end e0{s.kp_from * 1000, s.attr1, s.attr2};
            end e1{s.kp_to * 1000, s.attr1, s.attr2};
            if (per_vertex) {
                e0.a1 = vertices_[k].attr1, e0.a2 = vertices_[k].attr2;
                e1.a1 = vertices_[k + 1].attr1, e1.a2 = vertices_[k + 1].attr2;
            }
            if (s.radius == 0) {
                // A start equal to the last point, or to the end of the arc just stored, is not
                // stored again. Straight A-B, arc B-C and straight C-D thus give a polyline
                // holding A, the arc from B to C, and a polyline holding D.
                const std::optional<point> prev = previous();
                if (!prev || *prev != p0) append(p0, e0);
                append(p1, e1);
            } else if (p0 != p1) {
                // The arc holds its own start point, so the same point is taken off the polyline
                // before that is closed. The flush must precede the arc to keep the parts in
                // drawing order. An arc whose ends coincide is dropped; a negative radius is
                // passed on with its sign.
                if (!buffer_.points.empty() && buffer_.points.back() == p0) drop_last();
                flush();
                // The unique_ptr frees the arc if filling its value lists throws.
                auto arc = std::make_unique<geom::arc_3d>(p0, p1, s.radius);
                arc->double_values[vxmp_tag] = {e0.s, e1.s};
                arc->double_values[kga1_tag] = {e0.a1, e1.a1};
                arc->double_values[kga2_tag] = {e0.a2, e1.a2};
                line_.parts.push_back(arc.release());
            }
        }
    }

    // The polyline left at the end goes into the parts.
    void finish() { flush(); }

private:
    struct end {
        double s, a1, a2;
    };

    std::optional<point> previous() const {
        if (!buffer_.points.empty()) return buffer_.points.back();
        // The buffer is empty either at the start of the line or right after an arc, because only
        // an arc or finish flushes it.
        if (!line_.parts.empty()) {
            if (const auto* arc = dynamic_cast<const geom::arc_3d*>(&line_.parts.back())) return arc->end_point;
        }
        return std::nullopt;
    }
    // Adds one value to each list for each point, so position i in a list belongs to point i.
    void append(const point& p, const end& e) {
        buffer_.points.push_back(p);
        buffer_.double_values[vxmp_tag].push_back(e.s);
        buffer_.double_values[kga1_tag].push_back(e.a1);
        buffer_.double_values[kga2_tag].push_back(e.a2);
    }
    void drop_last() {
        buffer_.points.pop_back();
        // The value lists shrink with the points; otherwise later values would belong to the wrong
        // point.
        for (auto& entry : buffer_.double_values) {
            if (!entry.second.empty()) entry.second.pop_back();
        }
    }
    void flush() {
        // An empty buffer adds no part, so a line that begins with an arc has no empty polyline
        // before it. The reset gives the moved-from buffer a defined state for the next points.
        if (!buffer_.points.empty()) line_.parts.push_back(new geom::line_3d(std::move(buffer_)));
        buffer_ = geom::line_3d();
    }

    line& line_;
    const geo2::transform& transform_;
    const std::vector<TMPointAttributes>& vertices_;
    geom::line_3d buffer_;
};

// A point's neighbours by increasing angle about it.
using neighbours = std::vector<std::pair<int, double>>;

bool joined(const neighbours& list, int q) {
    return std::any_of(list.begin(), list.end(), [q](const auto& e) { return e.first == q; });
}

}  // namespace

reader::~reader() {
    if (log_file_.is_open()) {
        // Closing can raise because log turns stream exceptions on, and an exception leaving a
        // destructor would end the program.
        try {
            log_file_.close();
        } catch (...) {
        }
    }
}

void reader::log(const std::string& line) {
    // Console and message buffer come first, so trouble with the file does not lose the line
    // there.
    std::cout << line << '\n';
    messages_ << line << '\n';
    if (!log_to_file) return;
    try {
        if (!log_file_.is_open()) {
            // Clears the fail state of an earlier attempt. Exceptions are enabled only after a
            // successful open, so a file that does not open leads to the quiet return below and
            // not to the catch.
            log_file_.clear();
            log_file_.open(path.string() + ".log", std::ios::out | std::ios::trunc);
            if (!log_file_.is_open()) return;
            // A failed write raises, and ends the logging to the file.
            log_file_.exceptions(std::ios::badbit | std::ios::failbit);
        }
        // Flushed line by line: the file tells how far a conversion came.
        log_file_ << line << '\n' << std::flush;
    } catch (...) {
        log_to_file = false;
    }
}

void reader::read_layers(const std::filesystem::path& file, group& out) {
    // Set before the first log call, which builds the log file's name from it.
    path = file;
    const std::string name = file.string();
    log("Reading PRO file to layers " + name);
    try {
        const auto project = open_project(*this, name);
        const int n = project->GetNumLayers();
        for (int i = 0; i < n; ++i) {
            if (!accepts(i)) continue;
            // The group keeps the project's layer number as its id even when the filter leaves out
            // layers before it.
            add_layer_group(out, i, layer_info(*project, i));
        }
        if (fill_ids) {
            fill_unassigned_ids ids(0);
            out.accept(ids);
        }
    } catch (const std::exception& e) {
        log("Error reading layers from file " + name + " error " + e.what());
        std::cerr << "Error reading file " << name << " error " << e.what() << '\n';
    } catch (...) {
        log("Error reading layers from file " + name + " unknown error");
        std::cerr << "Error reading file " << name << " unknown error " << '\n';
    }
    log("Reading layers finished");
}

void reader::convert(const std::filesystem::path& file, group& out, const geo2::transform& transform,
                     const std::vector<std::string>& keep) {
    path = file;
    const std::string name = file.string();
    log("Converting PRO file to cad::group " + name);
    try {
        // If this throws, the keep list is not applied and all groups built so far stay.
        convert_project(file, out, transform);
        if (!keep.empty()) {
            // The names compared are the UTF-8 ones that add_layer_group stored, so the keep list
            // must be UTF-8 too. A child without a name counts as an empty string and stays only
            // if the list holds one.
            out.children.erase_if([&keep](const primitive& child) {
                const auto it = child.text_attributes.find(name_tag);
                const std::string own = it == child.text_attributes.end() ? std::string() : it->second;
                return std::find(keep.begin(), keep.end(), own) == keep.end();
            });
        }
    } catch (const std::exception& e) {
        const std::string line = "Error reading file " + name + " error " + e.what();
        log(line);
        std::cerr << line << '\n';
    } catch (...) {
        log("Error reading file " + name + " unknown error");
        std::cerr << "Error reading file " << name << " unknown error " << '\n';
    }
    log("Conversion finished");
    messages_.flush();
    // Taken after the last line is logged, so the text includes the closing message, also after a
    // failure.
    log_text = messages_.str();
}

void reader::convert_project(const std::filesystem::path& file, group& out, const geo2::transform& transform) {
    path = file;
    const std::string name = file.string();
    // This line goes to an already open log file only, not to the console or log_text.
    if (log_file_.is_open()) {
        try {
            log_file_ << "CTMProjectFile ctor\n" << std::flush;
        } catch (...) {
            log_to_file = false;
        }
    }
    log("CTMProjectFile " + name);
    const auto project = open_project(*this, name);
    const int n = project->GetNumLayers();
    log("Number of layers " + std::to_string(n));
    // Every layer gets a group, whatever the filter says, because convert_records uses a record's
    // layer number as the position in this list.
    std::vector<group*> layer_groups;
    std::vector<int> consumed;
    for (int i = 0; i < n; ++i) {
        const TMLayerInfo info = layer_info(*project, i);
        log("Layer " + std::to_string(i) + " name " + text_of(info.name));
        group& g = add_layer_group(out, i, info);
        layer_groups.push_back(&g);
        convert_surface(*project, info, n, g, transform, consumed);
    }
    // Must follow the loop: it needs the groups of all layers and the complete list of records
    // used by the surfaces.
    convert_records(*project, layer_groups, transform, std::move(consumed));
    if (fill_ids) {
        fill_unassigned_ids ids(0);
        out.accept(ids);
    }
}

void reader::convert_surface(CTMProjectFile& project, const TMLayerInfo& info, int layers, group& layer_group,
                             const geo2::transform& transform, std::vector<int>& consumed) {
    const int layer = info.index;
    const std::string name = text_of(info.name);
    int a = 0, b = 0, state = 0, handle = -1;
    // Asks for the link state and for a point number of the surface, from which the search below
    // starts.
    TM_CheckDtm(layer, &a, &handle, &b, &state);
    bool linked = state != 0;
    log("Reading layer (" + std::to_string(layer + 1) + "/" + std::to_string(layers) + ")");
    log(" name: '" + name + "', color: " + std::to_string(info.colour) + (linked ? " [linked]" : " [not linked]"));
    // An unlinked layer is linked only when the caller gave a distance; a status of 0 from the
    // link call makes the handle usable.
    if (!linked && link_distance > 0) {
        log("Linking layer using distance " + real(link_distance) + " angle " + real(link_angle));
        set_link_settings(link_distance, link_angle);
        linked = TM_DtmLink(layer, &handle) == 0;
    }
    if (!linked) return;

    // The edge graph from the handle's point, each point asked once.
    std::map<int, neighbours> graph;
    std::deque<int> queue{handle};
    while (!queue.empty()) {
        const int p = queue.front();
        queue.pop_front();
        // A point can be queued by several neighbours before its turn comes, so repeats are
        // dropped here.
        if (graph.count(p) != 0) continue;
        int count = 0;
        neighbours list;
        if (TM_NumLinksAtPnt(p, &count) == 0 && count > 0) {
            int p_record = 0;
            // Links speak of point numbers while the project reads points by record number, so
            // each number is translated first.
            TM_PtNum2PtRec(p, &p_record);
            TMPointInfo at;
            project.GetPoint(p_record, at);
            for (int k = 1; k <= count; ++k) {
                int q = 0, q_record = 0;
                TM_LinkPnt(p, k, &q);
                TM_PtNum2PtRec(q, &q_record);
                // A neighbour reported twice would put a zero-angle pair into the list and break
                // the walk over consecutive neighbours.
                if (joined(list, q)) continue;
                TMPointInfo other;
                project.GetPoint(q_record, other);
                // Angles use the project's own coordinates; the transform touches only the mesh
                // vertices.
                list.emplace_back(q, std::atan2(other.y - at.y, other.x - at.x));
                if (graph.count(q) == 0) queue.push_back(q);
            }
        }
        if (!list.empty()) {
            std::sort(list.begin(), list.end(), [](const auto& l, const auto& r) { return l.second < r.second; });
            graph.emplace(p, std::move(list));
        }
    }
    if (graph.empty()) return;

    triangle_mesh& mesh = layer_group.add_triangle_mesh();
    mesh.color_attributes[lcol_tag] = layer_group.color_attributes[lcol_tag];
    mesh.text_attributes[name_tag] = layer_group.text_attributes[name_tag];
    mesh.text_attributes[text_tag] = layer_group.text_attributes[name_tag];
    std::unordered_map<int, std::uint32_t> index;
    index.reserve(graph.size());
    mesh.vertices.reserve(graph.size());
    // The map runs by ascending point number, so points 4, 7 and 9 become vertices 0, 1 and 2. The
    // separate index is needed because the graph is emptied while the triangles are made.
    for (const auto& entry : graph) {
        const int key = entry.first;
        index.emplace(key, static_cast<std::uint32_t>(mesh.vertices.size()));
        int record = 0;
        TM_PtNum2PtRec(key, &record);
        TMRecordInfo ri;
        // A point without a name, or whose record cannot be read, lives on only in the mesh. A
        // named one is not listed and may also become a point of its own in convert_records.
        if (!project.GetRecord(record, ri) || ri.name[0] == '\0') consumed.push_back(record);
        TMPointInfo pt;
        project.GetPoint(record, pt);
        mesh.vertices.push_back(apply(transform, pt.x, pt.y, pt.z));
    }
    // Consecutive neighbours (a, b) of p that are joined make a triangle
    // when b lies less than half a turn counter-clockwise from a: the pair
    // that spans the outside at a boundary point does not. Each point leaves
    // the graph once done, so no triangle comes again from another corner.
    for (auto it = graph.begin(); it != graph.end(); it = graph.erase(it)) {
        const neighbours& list = it->second;
        const std::size_t n = list.size();
        for (std::size_t k = 0; k < n; ++k) {
            const auto& [a, angle_a] = list[k];
            const auto& [b, angle_b] = list[(k + 1) % n];
            double turn = angle_b - angle_a;
            // The last neighbour pairs with the first across the jump of atan2 at half a turn:
            // from 3.0 to -3.0 the difference is -6.0, and adding a full turn gives about 0.28.
            if (k + 1 == n) turn += 2 * std::numbers::pi;
            if (!(turn < std::numbers::pi) || a == b) continue;
            // Points already done are missing from the graph, so a triangle is made at its lowest
            // point number: 1, 2, 3 comes up at point 1, and at point 2 the lookup of 1 fails.
            const auto ga = graph.find(a);
            if (ga == graph.end() || graph.count(b) == 0 || !joined(ga->second, b)) continue;
            mesh.add_triangle(index[it->first], index[a], index[b]);
        }
    }
    log("Read trianglemesh. Triangles: " + std::to_string(mesh.triangles.size()));
}

void reader::convert_records(CTMProjectFile& project, const std::vector<group*>& layer_groups,
                             const geo2::transform& transform, std::vector<int> consumed) {
    // The binary search in the loop needs sorted numbers.
    std::sort(consumed.begin(), consumed.end());
    consumed.erase(std::unique(consumed.begin(), consumed.end()), consumed.end());
    const int count = project.GetObjectCount();
    // The engine numbers records from 1, so the count itself is a valid number.
    for (int r = 1; r <= count; ++r) {
        if (std::binary_search(consumed.begin(), consumed.end(), r)) continue;
        TMRecordInfo info;
        if (!project.GetRecord(r, info)) continue;
        // A record with its fifth value set is left out.
        if (!accepts(info.layer) || info.values[4] != 0) continue;
        // Protects the index into the groups. The filter runs earlier and can therefore be asked
        // about layer numbers the project does not have.
        if (info.layer < 0 || std::size_t(info.layer) >= layer_groups.size()) continue;
        group& g = *layer_groups[std::size_t(info.layer)];
        if (info.type == point_type) {
            TMPointInfo pt;
            project.GetPoint(r, pt);
            // Only free points become points of their own; those tied to a set record or marked as
            // a radius point are left out.
            if (pt.attributes.setrec != 0 || pt.radiusPoint != 0) continue;
            point_3d& p = g.add_point_3d();
            p.position = apply(transform, pt.x, pt.y, pt.z);
            const TMPointAttributes& at = pt.attributes;
            // Values that say nothing are not stored: radii must be above 0, while the two
            // attributes may be negative and are left out only at 0.
            if (at.radius1 > 0) p.double_attributes[rad1_tag] = at.radius1;
            if (at.radius2 > 0) p.double_attributes[rad2_tag] = at.radius2;
            if (at.attr1 != 0) p.double_attributes[kga1_tag] = at.attr1;
            if (at.attr2 != 0) p.double_attributes[kga2_tag] = at.attr2;
            p.double_attributes[lpox_tag] = 0.0015;
            p.int_attributes[icid_tag] = 1;
            copy_record_attributes(p, info);
        } else if (info.type == pline_type || info.type == set_type) {
            line& l = g.add_line();
            if (record_color(info.values[0])) l.color_attributes[lcol_tag] = ega_color(unsigned(info.values[0]));
            std::vector<TMPointAttributes> vertices;
            if (info.type == set_type) {
                for (int j = 1; j <= info.count; ++j) {
                    TMPointInfo v;
                    // Radius points are no vertices of the chain; leaving them out lets the count
                    // match the m + 1 that segment_walk expects. For a PLINE the list stays empty,
                    // and the segments' own values apply.
                    if (project.GetSetPoint(r, v, j) && v.radiusPoint == 0) vertices.push_back(v.attributes);
                }
            }
            copy_record_attributes(l, info);
            std::vector<segment> segments;
            if (info.type == set_type) {
                std::vector<TMLineSegment> list;
                project.GetLinePoints(r, list);
                for (const auto& s : list) segments.push_back(as_segment(s));
            } else {
                std::vector<TMPlineSegment> list;
                project.GetPlineSegments(r, list);
                for (const auto& s : list) segments.push_back(as_segment(s));
            }
            segment_walk walk(l, transform, vertices);
            walk.walk(segments);
            walk.finish();
            // Without usable segments the line is removed again. It is still the group's last
            // child, as nothing was added to the group since, and l must not be used afterwards.
            if (l.parts.empty()) g.children.pop_back();
        }
    }
}

int set_link_settings(double distance, double angle) {
    double reals[3] = {};
    int ints[10] = {};
    char texts[4][TM_SETTINGS_TEXT_SIZE] = {};
    const int status = TM_GetLinkSettings(reals, ints, texts);
    // Returning here keeps the zeroed arrays from being written over the engine's settings.
    if (status != 0) return status;
    if (angle > 0) reals[0] = angle;
    if (distance > 0) reals[1] = distance;
    return TM_SetLinkSettings(reals, ints, texts);
}

void copy_record_attributes(primitive& p, const TMRecordInfo& info) {
    p.int_attributes[idnr_tag] = info.record;
    const std::string name = text_of(info.name);
    // Empty texts leave their attribute unset, so its absence means the record had none. The name
    // is stored twice, as name and as text.
    if (!name.empty()) {
        const std::string utf8 = latin1_to_utf8(name);
        p.text_attributes[name_tag] = utf8;
        p.text_attributes[text_tag] = utf8;
    }
    const std::string comment = text_of(info.comment);
    if (!comment.empty()) p.text_attributes[info_tag] = latin1_to_utf8(comment);
    const std::string link = text_of(info.hyperlink);
    if (!link.empty()) p.text_attributes[hlnk_tag] = latin1_to_utf8(link);
    // One record colour serves both colour attributes; outside 1 to 15 neither is set.
    if (record_color(info.values[0])) {
        const color c = ega_color(unsigned(info.values[0]));
        p.color_attributes[lcol_tag] = c;
        p.color_attributes[fncl_tag] = c;
    }
}

}  // namespace Orv::cad::pro
