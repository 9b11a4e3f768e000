#pragma once
// The loader of NTv2 grid shift files: float32 node records of latitude
// shift, longitude shift and their accuracies, file columns running
// westwards (NTv2 counts longitude positive west), rows northwards.

#include <memory>

#include "geo2/grids/GridDataLoader.h"

namespace Orv::geo2 {

class ntv2_loader : public grid_data_loader<ntv2_record_1d, ntv2_record_2d> {
public:
    // Registers as "ntv2" unless a loader of that name is registered.
    void register_prototype() const override;
    std::unique_ptr<grid_loader> clone() const override;
    bool x_ascending() const override { return false; }
    bool y_ascending() const override { return true; }
    // The headers of a file are not read here: a geometry set by the caller
    // counts as read once it is marked so.
    bool read_header() override { return header_read; }
};

}  // namespace Orv::geo2
