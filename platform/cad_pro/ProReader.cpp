/*
 * Turns registered projects into CAD groups and logs each read. Projects sit in one process-wide
 * table keyed by normalised path; the stand_in functions fill, empty and query it, and
 * reader::read copies a project out of it. Each layer becomes a group, and a layer that came
 * without triangles has its points triangulated first when the link distance is positive. One
 * mutex guards the table together with the settings and log of the latest read. It is not
 * recursive, so nothing that runs under it may call a stand_in function.
 */
#include "platform/cad_pro/ProReader.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "cad/model/Visitors.h"
#include "platform/delaunay/Delaunay.h"

namespace Orv::cad::pro {

namespace {

struct registry {
    std::mutex mutex;
    std::map<std::string, project> projects;
    std::string last_log;
    double last_distance = 0.0;
    double last_angle = 0.0;
};

// The function-local static is built on first use, so registering a project during static
// initialisation works in whatever order the program's files are initialised.
registry& projects() {
    static registry r;
    return r;
}

// Purely textual, without touching the disk: "a/./b/../c" and "a/c" give the same key, but a
// relative and an absolute path to one file do not.
std::string key(const std::filesystem::path& p) { return p.lexically_normal().string(); }

std::string real(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// The triangles of a Delaunay triangulation whose edges are all no longer
// than the distance; none when the points cannot be triangulated.
std::vector<cg::triangle> link_points(const std::vector<vertex3d<double, double>>& points, double distance) {
    std::vector<double> coords;
    coords.reserve(2 * points.size());
    for (const auto& p : points) {
        coords.push_back(p.x);
        coords.push_back(p.y);
    }
    std::vector<std::size_t> indices;
    try {
        indices = Platform::triangulate_2d(coords);
    } catch (const std::runtime_error&) {
        return {};
    }
    // Compared squared to avoid a root. The test is strict, so an edge as long as the distance
    // stays: with distance 5, an edge of 3 by 4 gives 25 > 25, which is false.
    const double limit = distance * distance;
    const auto longer = [&](std::size_t a, std::size_t b) {
        const double dx = points[a].x - points[b].x, dy = points[a].y - points[b].y;
        return dx * dx + dy * dy > limit;
    };
    std::vector<cg::triangle> result;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::size_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (longer(a, b) || longer(b, c) || longer(c, a)) continue;
        // The indices refer to the caller's points in their given order, so read can use the
        // layer's points unchanged as mesh vertices.
        result.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(c)});
    }
    return result;
}

}  // namespace

namespace stand_in {

void add_project(const std::filesystem::path& path, project p) {
    auto& r = projects();
    std::lock_guard lock(r.mutex);
    r.projects[key(path)] = std::move(p);
}

void remove_project(const std::filesystem::path& path) {
    auto& r = projects();
    std::lock_guard lock(r.mutex);
    r.projects.erase(key(path));
}

void clear() {
    auto& r = projects();
    std::lock_guard lock(r.mutex);
    r.projects.clear();
    r.last_log.clear();
    r.last_distance = r.last_angle = 0.0;
}

std::string last_log() {
    auto& r = projects();
    std::lock_guard lock(r.mutex);
    return r.last_log;
}

double last_link_distance() {
    auto& r = projects();
    std::lock_guard lock(r.mutex);
    return r.last_distance;
}

double last_link_angle() {
    auto& r = projects();
    std::lock_guard lock(r.mutex);
    return r.last_angle;
}

}  // namespace stand_in

// Must not lock the registry, because read calls it while holding that mutex.
void reader::log(const std::string& line) {
    std::cout << line << '\n';
    messages_ << line << '\n';
}

void reader::read(const std::filesystem::path& file, group& out) {
    path = file;
    const std::string name = file.string();
    log("Converting PRO file to cad::group " + name);
    try {
        // A copy, so the lock is held for the lookup alone and the conversion works on data other
        // threads cannot change.
        project p;
        {
            auto& r = projects();
            std::lock_guard lock(r.mutex);
            // Stored before the lookup, so a read that fails also updates them.
            r.last_distance = link_distance;
            r.last_angle = link_angle;
            const auto it = r.projects.find(key(file));
            if (it == r.projects.end()) {
                log("CTMProjectFile " + name + " cannot be read");
                throw std::runtime_error(name + " cannot be read");
            }
            p = it->second;
        }
        const std::size_t n = p.layers.size();
        for (std::size_t i = 0; i < n; ++i) {
            const project_layer& layer = p.layers[i];
            auto layer_group = std::make_unique<group>();
            // Zero-based, while the log counts from one: the first of three layers has idnr 0 and
            // logs as (1/3).
            layer_group->int_attributes[make_tag("idnr")] = static_cast<std::int32_t>(i);
            layer_group->text_attributes[name_tag] = layer.name;
            bool linked = !layer.triangles.empty();
            log("Reading layer (" + std::to_string(i + 1) + "/" + std::to_string(n) + ")");
            log(" name: '" + layer.name + "', color: 0" + (linked ? " [linked]" : " [not linked]"));
            std::vector<cg::triangle> triangles = layer.triangles;
            if (!linked && link_distance > 0.0) {
                log("Linking layer using distance " + real(link_distance) + " angle " + real(link_angle));
                triangles = link_points(layer.points, link_distance);
                linked = !triangles.empty();
            }
            if (linked) {
                auto mesh = std::make_unique<triangle_mesh>();
                mesh->text_attributes[name_tag] = layer.name;
                mesh->text_attributes[make_tag("text")] = layer.name;
                mesh->vertices = layer.points;
                mesh->triangles = std::move(triangles);
                // Counted before release(), which leaves mesh null.
                const std::size_t count = mesh->triangles.size();
                layer_group->children.push_back(mesh.release());
                log("Read trianglemesh. Triangles: " + std::to_string(count));
            }
            // Appended only once complete, even without a mesh, so groups match layers one to one.
            // If a later layer throws, the groups already appended stay and the unfinished one is
            // freed.
            out.children.push_back(layer_group.release());
        }
        if (fill_ids) {
            fill_unassigned_ids ids(0);
            out.accept(ids);
        }
    } catch (const std::exception& e) {
        log("Error reading file " + name + " error " + e.what());
        std::cerr << "Error reading file " << name << " error " << e.what() << '\n';
    }
    log("Conversion finished");
    log_text = messages_.str();
    auto& r = projects();
    // The lock taken for the lookup ended with its block, also when the throw left it, so locking
    // again cannot deadlock.
    std::lock_guard lock(r.mutex);
    r.last_log = log_text;
}

}  // namespace Orv::cad::pro
