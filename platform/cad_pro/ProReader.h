#pragma once
// Reads projects of the CAD/DTM engine into CAD trees: one group per layer
// (int attribute "idnr" the layer index, text "name" the layer name) holding
// the layer's surface as a triangle mesh. This stand-in does not open
// project files: it serves the projects registered under their paths
// (stand_in below), and any other path is a project that cannot be read.
// A layer registered without triangles is linked here when the link
// distance is positive: a Delaunay triangulation of its points without the
// triangles that have an edge longer than the distance.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cad/model/PlainGeometry.h"
#include "cad/model/Primitives.h"

namespace Orv::cad::pro {

struct project_layer {
    std::string name;
    std::vector<vertex3d<double, double>> points;
    std::vector<cg::triangle> triangles;
};

struct project {
    std::vector<project_layer> layers;
};

namespace stand_in {
// The project read from `path` from now on (paths compared after lexical
// normalisation).
void add_project(const std::filesystem::path& path, project p);
void remove_project(const std::filesystem::path& path);
void clear();
// The log of the last read, and the link settings it was given.
std::string last_log();
double last_link_distance();
double last_link_angle();
}  // namespace stand_in

class reader {
public:
    virtual ~reader() = default;

    // Appends one child group per layer to `out`, then numbers the
    // unassigned ids when fill_ids is set. Never throws: a project that
    // cannot be read is logged, and what was built stays.
    void read(const std::filesystem::path& file, group& out);
    // The line and a newline to standard output and to the message buffer.
    void log(const std::string& line);

    std::filesystem::path path;
    bool fill_ids = true;
    // Used only for layers without triangles; a value not above 0 links
    // nothing.
    double link_distance = 0.0;
    double link_angle = 0.0;
    // After read: every line logged by this reader so far.
    std::string log_text;

private:
    std::ostringstream messages_;
};

}  // namespace Orv::cad::pro
