#pragma once
// What becomes of a point that cannot be converted: passed unchanged (1),
// made not-a-number (2) or thrown as a geo_error (3); 0 leaves the choice
// to whoever holds a policy of its own.

#include <cstdint>
#include <string>

#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

class position_item;
class operation;

class error_policy {
public:
    explicit error_policy(std::int32_t mode = 0) : mode_(mode) {}

    // Empties the message as well.
    void set_mode(std::int32_t mode);
    std::int32_t mode() const { return mode_; }
    const std::string& message() const { return message_; }

    void set_invalid_input(const position_item& input, const position_item& expected, const operation& op);
    // out = in, then the mode: quiet NaN in z only (height_only) or in x, y
    // and z; or throws with the message, "Unknown error" when there is none.
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in, bool height_only) const;

private:
    std::int32_t mode_;
    std::string message_;
};

}  // namespace Orv::geo2
