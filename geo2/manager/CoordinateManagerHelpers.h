#pragma once
// Helpers the two halves of the coordinate manager share.

#include "geo2/manager/CoordinateManager.h"

namespace Orv::geo2::manager_detail {

inline bool valid(const geo2::authority& a) { return a.code() >= 0 && !a.name().empty(); }

inline bool defined(const unit_of_measure& u) {
    return valid(u.item_authority()) || !u.name().empty() || u.factor() != 1.0;
}

}  // namespace Orv::geo2::manager_detail
