#include "geo2/manager/TransformManager.h"

#include <algorithm>

namespace Orv::geo2 {

void transform_manager::append(const transform_manager& other) {
    if (&other == this) return;
    for (const coordinate_manager& m : other.managers_) managers_.push_back(m);
}

std::int32_t transform_manager::add(const coordinate_manager& manager) {
    managers_.push_back(manager);
    return count() - 1;
}

coordinate_manager* transform_manager::get(std::int32_t index) {
    return index >= 0 && index < count() ? &managers_[static_cast<std::size_t>(index)] : nullptr;
}

const coordinate_manager* transform_manager::get(std::int32_t index) const {
    return index >= 0 && index < count() ? &managers_[static_cast<std::size_t>(index)] : nullptr;
}

void transform_manager::rebuild_all() {
    for (coordinate_manager& m : managers_) m.rebuild();
}

void transform_manager::refresh_all() {
    for (coordinate_manager& m : managers_) m.rebuild_if_built();
}

void transform_manager::build_all() {
    for (coordinate_manager& m : managers_) m.build_if_needed();
}

bool transform_manager::all_prepared() const {
    return !managers_.empty() &&
           std::all_of(managers_.begin(), managers_.end(), [](const coordinate_manager& m) { return m.is_prepared(); });
}

}  // namespace Orv::geo2
