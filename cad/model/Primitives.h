#pragma once
// The CAD model: a tree of primitives (groups, lines, areas, 3-D points, point
// clouds and triangle meshes), each with typed attributes and an id.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/flat_map.hpp>
#include <boost/ptr_container/ptr_vector.hpp>

#include "cad/model/GeometryParts.h"
#include "cad/model/PlainGeometry.h"
#include "cad/model/Tags.h"
#include "foundation/geometry/DrawingValues.h"

namespace Orv::cad {

class visitor;
class modifying_visitor;

// Sorted by the unsigned key; indexing a missing key inserts the zero value
// at its place.
template <class Value>
using tag_map = boost::container::flat_map<tag, Value>;

class primitive {
public:
    tag_map<std::int32_t> int_attributes;
    tag_map<double> double_attributes;
    tag_map<color> color_attributes;
    tag_map<std::string> text_attributes;
    boost::container::flat_map<std::string, std::string> custom_attributes;
    // Unique in its tree once the ids are fixed; 0 is unassigned.
    std::uint32_t id = 0;

    virtual ~primitive() = default;
    virtual std::unique_ptr<primitive> clone() const = 0;
    virtual void accept(visitor& v) const = 0;
    virtual void accept(modifying_visitor& v) = 0;
    virtual int type_id() const { return 0; }

    bool has_text_attribute(tag key, std::string_view text) const;

protected:
    primitive() = default;
    // Copies carry the same id until the ids are fixed.
    primitive(const primitive&) = default;
    primitive& operator=(const primitive&) = default;
};

// The ptr_vector copy of children clones them.
inline primitive* new_clone(const primitive& p) { return p.clone().release(); }

class point_3d;
class line;
class triangle_mesh;

class group : public primitive {
public:
    group() = default;
    // Reads a kgf drawing into a tree (cad/kgf/DrawingReader.h); the
    // reader's errors pass on.
    explicit group(const std::filesystem::path& file);
    // The grup chunks of the chunk stream whose signature lies at start
    // (length 0: up to the stream's end).
    group(std::istream& stream, std::int32_t start, std::int64_t length);

    // Owned, in order; adding a null pointer throws boost::bad_pointer.
    boost::ptr_vector<primitive> children;

    std::unique_ptr<primitive> clone() const override;
    // enter, the children in order, leave; enter answering false skips both.
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type_id() const override { return 1; }

    // Each appends a new empty child and returns it.
    point_3d& add_point_3d();
    group& add_group();
    line& add_line();
    triangle_mesh& add_triangle_mesh();
};

class point_3d : public primitive {
public:
    vertex3d<double, double> position;

    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type_id() const override { return 2; }
};

class line : public primitive {
public:
    geom::primitive_vector parts;

    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type_id() const override { return 3; }
    // The first and last non-empty parts meet exactly: in x and y for 2-D
    // parts, in x, y and z for 3-D parts; a 2-D and a 3-D end never meet.
    virtual bool is_closed() const;
};

// One closed ring, its parts joined end to end.
struct area_edge {
    geom::primitive_vector parts;
    bool hole = false;
};

class area : public primitive {
public:
    std::list<area_edge> edges;

    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type_id() const override { return 4; }
};

// Per-point arrays keyed by tag.
class point_cloud : public primitive {
public:
    std::vector<vertex3d<double, double>> points;
    tag_map<std::vector<std::uint8_t>> byte_values;
    tag_map<std::vector<std::int32_t>> int_values;
    tag_map<std::vector<float>> float_values;
    tag_map<std::vector<double>> double_values;
    tag_map<std::vector<std::string>> text_values;

    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type_id() const override { return 5; }
};

class triangle_mesh : public primitive, public cg::triangle_mesh {
public:
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type_id() const override { return 6; }
};

// Replaces what the owner held by a new zero point.
point_3d& make_point_3d(std::unique_ptr<primitive>& owner);

// Shared empty results.
const area& empty_area();
const group& empty_group();
const triangle_mesh& empty_triangle_mesh();

}  // namespace Orv::cad
