/*
 * Stands in for the operation owner in tests, with no database behind it. Each search first notes
 * its arguments and then goes through the held datums in the order they were added, ending at the
 * fallback. Overloads without a type pass on to the typed ones with type -1, so a call counts
 * once. Conversions are not counted or noted; they check the position's CRS first and then work
 * inside one held datum. The noted arguments, the fallback and both policies are public, so a test
 * can set and read them directly.
 */
#pragma once
// The owner of the operation tests: it holds geodetic datum operations for
// given CRS names and ids and answers its searches and conversions from
// them; a search none of them answers gets `found` (null: none). It records
// what it was asked last and counts the searches.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/grids/ErrorPolicy.h"
#include "geo2/items/Ellipsoid.h"
#include "geo2/manager/OperationOwner.h"
#include "geo2/operations/DatumOperations.h"
#include "geo2/operations/Operation.h"

namespace OrvTest {

class test_owner : public Orv::geo2::operation_owner {
public:
    using operation = Orv::geo2::operation;
    using position_item = Orv::geo2::position_item;

    // A geodetic datum operation of that name and id, its prime meridian at
    // that longitude in radians (Greenwich unless given).
    Orv::geo2::geodetic_datum_operation& add_datum(const std::string& name, std::int32_t crs_id,
                                                   const Orv::geo2::ellipsoid& e, double meridian = 0.0) {
        // The datums are held by pointer, so the returned reference stays valid when later calls
        // make the vector grow.
        datums_.push_back(std::make_unique<Orv::geo2::geodetic_datum_operation>(name, e.a(), e.e2(), meridian));
        datums_.back()->set_crs_id(crs_id);
        return *datums_.back();
    }

    // Not owned: what it points to has to outlive the searches.
    operation* found = nullptr;
    std::int32_t asked_type = -1;
    std::uint16_t asked_kind = 0;
    // A search sets either the id or the name; the other keeps its value from an earlier search.
    std::int32_t asked_id = -1;
    std::string asked_name;
    int searches = 0;

    operation* find_operation(std::int32_t type, std::uint16_t kind, std::int32_t datum_index) override {
        record(type, kind);
        asked_id = datum_index;
        // A negative type means any type and picks the overload of find without one.
        return held([&](operation& d) { return type < 0 ? d.find(kind, datum_index) : d.find(type, kind, datum_index); });
    }
    operation* find_operation(std::int32_t type, std::uint16_t kind, const std::string& datum_name) override {
        record(type, kind);
        asked_name = datum_name;
        return held([&](operation& d) { return type < 0 ? d.find(kind, datum_name) : d.find(type, kind, datum_name); });
    }
    operation* find_operation(std::uint16_t kind, std::int32_t datum_index) override {
        return find_operation(-1, kind, datum_index);
    }
    operation* find_operation(std::uint16_t kind, const std::string& datum_name) override {
        return find_operation(-1, kind, datum_name);
    }
    operation* find_operation_of_type(std::int32_t type, std::int32_t datum_index) override {
        // Kind 0 is noted here, as this search has none.
        record(type, 0);
        asked_id = datum_index;
        return held([&](operation& d) { return d.find_crs(type, datum_index); });
    }
    operation* find_operation_of_type(std::int32_t type, const std::string& datum_name) override {
        record(type, 0);
        asked_name = datum_name;
        return held([&](operation& d) { return d.type() == type && d.crs_name() == datum_name ? &d : nullptr; });
    }
    // Within one held datum only: geographic and geocentric, either way.
    bool convert_to(position_item& p, std::int32_t datum_index, std::uint16_t kind) override {
        return p.crs_id == datum_index && convert_within(p, kind);
    }
    bool convert_to(position_item& p, const std::string& datum_name, std::uint16_t kind) override {
        return p.crs_name == datum_name && convert_within(p, kind);
    }
    void set_coverage_policy(std::int32_t mode) override { coverage.set_mode(mode); }
    Orv::geo2::error_policy& coverage_policy() override { return coverage; }
    void set_input_policy(std::int32_t mode) override { input.set_mode(mode); }
    Orv::geo2::error_policy& input_policy() override { return input; }

    Orv::geo2::error_policy coverage{0};
    Orv::geo2::error_policy input{0};

private:
    void record(std::int32_t type, std::uint16_t kind) {
        ++searches;
        asked_type = type;
        asked_kind = kind;
    }
    template <class Match>
    operation* held(Match&& match) {
        // The first datum that answers wins, so of two with the same id the one added first is
        // found.
        for (const auto& d : datums_) {
            if (operation* op = match(*d)) return op;
        }
        return found;
    }
    bool convert_within(position_item& p, std::uint16_t kind) {
        // A position already of the wanted kind succeeds unchanged, even when no held datum knows
        // its CRS.
        if (p.kind == kind) return true;
        for (const auto& d : datums_) {
            // The same datum has to know both the present and the wanted kind, each by id or by
            // name.
            if (!d->has_position(p.crs_id, p.kind) && !d->has_position(p.crs_name, p.kind)) continue;
            if (!d->has_position(p.crs_id, kind) && !d->has_position(p.crs_name, kind)) continue;
            p.assign_values(d->convert(p));
            // The first datum that fits decides; no other is tried if its result holds no point.
            return p.holds_point();
        }
        return false;
    }

    std::vector<std::unique_ptr<Orv::geo2::geodetic_datum_operation>> datums_;
};

}  // namespace OrvTest
