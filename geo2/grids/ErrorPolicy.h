#pragma once
// What becomes of a point that cannot be converted: passed unchanged (1),
// made not-a-number (2) or thrown as a geo_error (3); 0 leaves the choice
// to whoever holds a policy of its own.

#include <cstdint>
#include <limits>
#include <string>

#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

class position_item;
class operation;

// No point: all three coordinates quiet NaN; a NaN height alone marks a
// missing height.
inline constexpr vertex<double> null_point{std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::quiet_NaN()};

class error_policy {
public:
    // An owner's policy in this mode defers to the operation's own.
    static constexpr std::int32_t policy_unset = 0;
    static constexpr std::int32_t policy_pass = 1;
    static constexpr std::int32_t policy_null = 2;
    static constexpr std::int32_t policy_throw = 3;

    explicit error_policy(std::int32_t mode = policy_unset) : mode_(mode) {}
    virtual ~error_policy() = default;
    error_policy(const error_policy&) = default;
    error_policy& operator=(const error_policy&) = default;

    // Empties the message as well.
    void set_mode(std::int32_t mode);
    std::int32_t mode() const { return mode_; }
    const std::string& message() const { return message_; }
    void set_message(const std::string& message) { message_ = message; }

    void set_invalid_input(const position_item& input, const position_item& expected, const operation& op);
    // out = in, then the mode: quiet NaN in z only (height_only) or the null
    // point; or throws with the message, "Unknown error" when there is none.
    // Any other mode passes.
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in, bool height_only) const;

private:
    std::int32_t mode_;
    std::string message_;
};

}  // namespace Orv::geo2
