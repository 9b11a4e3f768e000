#pragma once
// What an operation sees of the chain that owns it (the coordinate manager):
// the searches for its sibling operations, the conversion of a position to
// another datum, and the chain's policies, which take precedence over an
// operation's own when their mode is not 0.

#include <cstdint>
#include <string>

namespace Orv::geo2 {

class error_policy;
class operation;
class position_item;

class operation_owner {
public:
    virtual ~operation_owner() = default;

    // The first operation of the type with a side matching (datum, kind).
    virtual operation* find_operation(std::int32_t type, std::uint16_t kind, std::int32_t datum_index) = 0;
    virtual operation* find_operation(std::int32_t type, std::uint16_t kind, const std::string& datum_name) = 0;
    // The same over operations of any type.
    virtual operation* find_operation(std::uint16_t kind, std::int32_t datum_index) = 0;
    virtual operation* find_operation(std::uint16_t kind, const std::string& datum_name) = 0;
    // The operation of the type whose source (else target) is the datum.
    virtual operation* find_operation_of_type(std::int32_t type, std::int32_t datum_index) = 0;
    virtual operation* find_operation_of_type(std::int32_t type, const std::string& datum_name) = 0;
    virtual bool convert_to(position_item& p, std::int32_t datum_index, std::uint16_t kind) = 0;
    virtual bool convert_to(position_item& p, const std::string& datum_name, std::uint16_t kind) = 0;
    virtual void set_coverage_policy(std::int32_t mode) = 0;
    virtual error_policy& coverage_policy() = 0;
    virtual void set_input_policy(std::int32_t mode) = 0;
    virtual error_policy& input_policy() = 0;

protected:
    operation_owner() = default;
    operation_owner(const operation_owner&) = default;
    operation_owner& operator=(const operation_owner&) = default;
};

}  // namespace Orv::geo2
