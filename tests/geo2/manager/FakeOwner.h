/*
 * Stands in for an operation owner in tests: a test sets the operation to be found, runs the code
 * that searches, then reads back the arguments. All six searches end in the two three-argument
 * overloads, which do the recording. The conversions always refuse, and the policy setters act on
 * two policies held here.
 */
#pragma once
// An owner that answers its searches from one operation and records what it
// was asked.

#include <cstdint>
#include <string>

#include "geo2/grids/ErrorPolicy.h"
#include "geo2/manager/OperationOwner.h"
#include "geo2/operations/Operation.h"

namespace OrvTest {

class fake_owner : public Orv::geo2::operation_owner {
public:
    using operation = Orv::geo2::operation;
    using position_item = Orv::geo2::position_item;

    // The operation every search answers with (null: none).
    operation* found = nullptr;
    // Stays -1 also after a search that names no type, so it does not tell such a search from none
    // at all.
    std::int32_t asked_type = -1;
    std::uint16_t asked_kind = 0;
    std::int32_t asked_id = -1;
    std::string asked_name;

    operation* find_operation(std::int32_t type, std::uint16_t kind, std::int32_t datum_index) override {
        asked_type = type;
        asked_kind = kind;
        asked_id = datum_index;
        return found;
    }
    // Leaves asked_id as it was, just as the search by index leaves asked_name, so values from an
    // earlier search can remain.
    operation* find_operation(std::int32_t type, std::uint16_t kind, const std::string& datum_name) override {
        asked_type = type;
        asked_kind = kind;
        asked_name = datum_name;
        return found;
    }
    operation* find_operation(std::uint16_t kind, std::int32_t datum_index) override {
        return find_operation(-1, kind, datum_index);
    }
    operation* find_operation(std::uint16_t kind, const std::string& datum_name) override {
        return find_operation(-1, kind, datum_name);
    }
    operation* find_operation_of_type(std::int32_t type, std::int32_t datum_index) override {
        // A search by type alone is recorded with kind 0, which is also the initial value.
        return find_operation(type, 0, datum_index);
    }
    operation* find_operation_of_type(std::int32_t type, const std::string& datum_name) override {
        return find_operation(type, 0, datum_name);
    }
    bool convert_to(position_item&, std::int32_t, std::uint16_t) override { return false; }
    bool convert_to(position_item&, const std::string&, std::uint16_t) override { return false; }
    void set_coverage_policy(std::int32_t mode) override { coverage.set_mode(mode); }
    Orv::geo2::error_policy& coverage_policy() override { return coverage; }
    void set_input_policy(std::int32_t mode) override { input.set_mode(mode); }
    Orv::geo2::error_policy& input_policy() override { return input; }

    Orv::geo2::error_policy coverage{0};
    Orv::geo2::error_policy input{0};
};

}  // namespace OrvTest
