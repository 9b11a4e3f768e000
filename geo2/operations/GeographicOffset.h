#pragma once
// Constant offsets added to geographic coordinates: longitude and latitude
// in radians, ellipsoidal height in metres.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

class geographic_offset : public transform {
public:
    explicit geographic_offset(const vertex<double>& offset) : offset_(offset) {}

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    // The negated offsets; the method code stays (a zero height stays zero).
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_geographic; }
    // 9619 "Geographic2D Offsets" without a height offset, else 9660 "Geographic3D Offsets".
    std::int32_t method_code() const override { return offset_.z == 0.0 ? 9619 : 9660; }
    std::string method_name() const override;
    std::uint32_t tag() const override { return make_tag('g', 'o', 'f', 'f'); }

    const vertex<double>& offset() const { return offset_; }

private:
    vertex<double> offset_;
};

}  // namespace Orv::geo2
