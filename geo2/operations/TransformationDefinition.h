#pragma once
// An edge of the coordinate manager's graph of datums: the source and the
// target datum by name and index, and the transformation that connects
// them, owned.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/Transformation.h"

namespace Orv::geo2 {

class transformation_definition : public geodetic_item {
public:
    transformation_definition();
    // The transformation is cloned.
    transformation_definition(const transformation_definition& other);
    transformation_definition& operator=(const transformation_definition& other);

    const authorized_index_item& source_datum() const { return source_datum_; }
    const authorized_index_item& target_datum() const { return target_datum_; }

    // Stores both names; with rename, or while the definition has no name,
    // the name becomes "source to target" (empty unless both are given; a
    // lone target keeps the name as it was).
    void set_datum_names(const std::string& source, const std::string& target, bool rename);
    void set_datum_indices(std::int32_t source, std::int32_t target);

    // The held transformation, or null.
    const geo2::transformation* transformation() const { return transformation_.get(); }
    geo2::transformation* transformation() { return transformation_.get(); }
    // Holds a clone of t; null clears. The one held already is kept as it is.
    void set_transformation(const geo2::transformation* t);

    void reset_unit() override;
    void reset_area() override;

private:
    void rebuild_name();

    authorized_index_item source_datum_;
    authorized_index_item target_datum_;
    std::unique_ptr<geo2::transformation> transformation_;
};

}  // namespace Orv::geo2
