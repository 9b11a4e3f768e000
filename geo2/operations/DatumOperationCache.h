#pragma once
// A transformation between the geocentric systems of two datums that reaches
// their geographic forms itself: it keeps clones of the owner's geodetic
// datum operations of its source and target systems, taken at the first
// call that needs them and renamed, renumbered and cleared with the
// operation. The matrix, grid and polynomial operations are of this kind.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

class datum_cached_operation : public transformation_operation {
public:
    datum_cached_operation(std::int32_t type, std::uint16_t kind, const std::string& source_name,
                           const std::string& target_name)
        : transformation_operation(type, kind, source_name, target_name) {}
    // A copy loads its own datum operations.
    datum_cached_operation(const datum_cached_operation& other) : transformation_operation(other) {}
    datum_cached_operation& operator=(const datum_cached_operation& other);
    ~datum_cached_operation() override;

    // Exchanges the bases; the datum operations stay where they are.
    void swap(datum_cached_operation& other) noexcept { operation::swap(other); }

    void clear_points() override;
    // The base's, then each datum operation both names (ids) of its side.
    void set_crs_names(const std::string& source, const std::string& target, bool swap) override;
    void set_crs_ids(std::int32_t source, std::int32_t target, bool swap) override;
    // Through the datum operation whose CRS id is the wanted position's
    // (source first; target first for to_geocentric), else as the base.
    bool to_geographic(position_item& p, const position_item& wanted) override;
    bool to_geocentric(position_item& p, const position_item& wanted) override;

    // With an owner: clones its geographic datum operation of each side
    // still missing; what it lacks is asked again at the next call.
    void load_datum_operations();
    void release_datum_operations();
    const geo2::operation* source_datum_operation() const { return source_datum_.get(); }
    const geo2::operation* target_datum_operation() const { return target_datum_.get(); }

private:
    std::unique_ptr<geo2::operation> source_datum_;
    std::unique_ptr<geo2::operation> target_datum_;
};

}  // namespace Orv::geo2
