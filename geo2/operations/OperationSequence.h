#pragma once
// The ordered lists of operations that a coordinate manager keeps: the
// conversions within one datum (geographic to geocentric, to projected, to
// local grid, to a vertical datum's height) and the transformations along a
// path from one datum to another, and the two maps that hold them by CRS id
// and by source datum index. A list never owns its operations; their
// builders do.

#include <cstdint>
#include <map>
#include <vector>

#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

// The kind bits an operation adds in its forward direction, among 0x3c:
// 0x04 a map projection, 0x08 an engineering datum, 0x20 a vertical datum.
std::uint16_t added_kind_bits(const operation& op);
// Whether op's forward (reverse) direction takes current towards wanted.
bool can_step_up(std::uint16_t current, std::uint16_t wanted, const operation* op);
bool can_step_down(std::uint16_t current, std::uint16_t wanted, const operation* op);
// (b − a) in the low kind bits when the two differ there, else in 0xf0.
int kind_level_difference(std::uint16_t a, std::uint16_t b);

class operation_sequence_container {
public:
    operation_sequence_container() = default;
    // Copies leave out null entries.
    operation_sequence_container(const operation_sequence_container& other);
    operation_sequence_container& operator=(const operation_sequence_container& other);
    virtual ~operation_sequence_container() = default;

    virtual void clear() { operations_.clear(); }
    void push_back(operation* op) { operations_.push_back(op); }
    // Null outside the list.
    operation* at(int index) const;
    std::size_t size() const { return operations_.size(); }
    bool empty() const { return operations_.empty(); }
    const std::vector<operation*>& operations() const { return operations_; }

    // The first operation of the type whose CRS id is crs_id.
    operation* find_operation(std::int32_t type, std::int32_t crs_id) const;
    // The first answer of the operations' own searches.
    operation* find(std::int32_t type, std::uint16_t kind, std::int32_t crs_id) const;
    operation* find(std::uint16_t kind, std::int32_t crs_id) const;
    // Every operation's cached points.
    void clear_points();

protected:
    std::vector<operation*> operations_;
};

class datum_conversion : public operation_sequence_container {
public:
    explicit datum_conversion(std::int32_t crs_id = -1) : crs_id_(crs_id) {}

    std::int32_t crs_id() const { return crs_id_; }
    void set_crs_id(std::int32_t id) { crs_id_ = id; }

    // A position (no name) of the point, converted to wanted_kind.
    position_item make_position(const vertex<double>& point, std::int32_t crs_id, std::uint16_t kind,
                                std::uint16_t wanted_kind);
    // Up or down the kinds of the datum by the operations whose added kind
    // bits lead there; a geocentric position is left as it is.
    void convert_to_kind(position_item& p, std::uint16_t wanted_kind);
    void convert_up(position_item& p, std::uint16_t wanted_kind);
    void convert_down(position_item& p, std::uint16_t wanted_kind);

    // For a position of this datum: every operation clears its points and
    // takes the position on the side it matches.
    void set_point(const vertex<double>& point, std::int32_t crs_id, std::uint16_t kind);
    void set_position(const position_item& p);

    // Checks that neighbours share a position and inserts the missing
    // geographic datum operation or map projection of the list; throws
    // invalid_sequence when neighbours cannot be joined.
    void link();
    // link, then numbers the nodes from 0; false when no node was numbered.
    bool prepare();
    // Each operation's two nodes in order from 0; the next free number.
    std::int32_t number_nodes();

private:
    bool reached(const position_item& p, std::uint16_t wanted) const { return p.matches(crs_id_, wanted); }

    std::int32_t crs_id_;
};

class datum_transformation : public operation_sequence_container {
public:
    datum_transformation(std::int32_t source_datum = -1, std::int32_t target_datum = -1)
        : source_datum_(source_datum), target_datum_(target_datum) {}

    std::int32_t source_datum() const { return source_datum_; }
    std::int32_t target_datum() const { return target_datum_; }

    // Along the path until an operation holds a valid result of (crs_id,
    // kind), or, for a kind that is not geocentric, of (crs_id, 0x112).
    void run(position_item& p, std::int32_t crs_id, std::uint16_t kind);
    // A position of the first operation's source system with the point and
    // kind, run to (crs_id, wanted_kind); undefined_result for an empty path.
    position_item position_at(const vertex<double>& point, std::uint16_t kind, std::int32_t crs_id,
                              std::uint16_t wanted_kind);

private:
    std::int32_t source_datum_;
    std::int32_t target_datum_;
};

// The datum conversions by CRS id.
class datum_conversion_map {
public:
    // Ignored for a negative id or a null operation.
    void add_operation(std::int32_t crs_id, operation* op);
    datum_conversion* conversion(std::int32_t crs_id);
    const datum_conversion* conversion(std::int32_t crs_id) const;

    operation* find(std::uint16_t kind, std::int32_t crs_id) const;
    operation* find_operation(std::int32_t type, std::int32_t crs_id) const;
    operation* find(std::int32_t type, std::uint16_t kind, std::int32_t crs_id) const;
    void set_point(const vertex<double>& point, std::int32_t crs_id, std::uint16_t kind);
    void set_position(const position_item& p);
    void convert_to_kind(position_item& p, std::uint16_t wanted_kind);
    // Every conversion in id order; false at the first empty one or one
    // that numbers no node.
    bool prepare();
    void clear_points();
    void clear();
    std::size_t size() const { return conversions_.size(); }

private:
    std::map<std::int32_t, datum_conversion> conversions_;
};

// The datum transformations by source datum index.
class datum_transformation_map {
public:
    // Ignored for a negative source.
    void add(std::int32_t source_datum, const datum_transformation& path);
    // The first path from source to target; null for negative indices.
    datum_transformation* find(std::int32_t source_datum, std::int32_t target_datum);
    void clear();
    std::size_t size() const { return paths_.size(); }

private:
    std::map<std::int32_t, std::vector<datum_transformation>> paths_;
};

}  // namespace Orv::geo2
