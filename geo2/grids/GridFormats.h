#pragma once
// The single-grid file formats: each reads its header through the shared
// header protocol and is registered under its format name. Header
// coordinates are multiplied by header_unit_factor of the format's kind
// (1: degrees, 2: arc-seconds, when the positions are in degrees).

#include <memory>
#include <string>

#include "geo2/grids/GridDataLoader.h"

namespace Orv::geo2 {

using float_grid_loader = grid_data_loader<float, data_record_2d<float>>;
using int_grid_loader = grid_data_loader<std::int32_t, data_record_2d<std::int32_t>>;

// Surfer 6 binary grids ("dsbb"): counts, limits and value range.
class dsbb_loader : public float_grid_loader {
public:
    void register_prototype() const override;
    std::unique_ptr<grid_loader> clone() const override { return std::make_unique<dsbb_loader>(*this); }
    bool x_ascending() const override { return true; }
    bool y_ascending() const override { return true; }
    bool read_header() override;
};

// Latitude and longitude limits as six float32 in arc-seconds ("lldlld");
// the first file row is the northernmost.
class lat_lon_loader : public float_grid_loader {
public:
    void register_prototype() const override;
    std::unique_ptr<grid_loader> clone() const override { return std::make_unique<lat_lon_loader>(*this); }
    bool x_ascending() const override { return true; }
    bool y_ascending() const override { return false; }
    bool read_header() override;
};

// Easting and northing limits as six float32 ("eednnd"); the first file
// row is the northernmost.
class east_north_loader : public float_grid_loader {
public:
    void register_prototype() const override;
    std::unique_ptr<grid_loader> clone() const override { return std::make_unique<east_north_loader>(*this); }
    bool x_ascending() const override { return true; }
    bool y_ascending() const override { return false; }
    bool read_header() override;
};

// NADCON files (.las, .los): records of a full row, each data row led by
// its row number; one shift component per file.
class nadcon_loader : public float_grid_loader {
public:
    void register_prototype() const override;
    std::unique_ptr<grid_loader> clone() const override { return std::make_unique<nadcon_loader>(*this); }
    bool x_ascending() const override { return true; }
    bool y_ascending() const override { return true; }
    bool read_header() override;
    // Looked for in the folders of the nadcon data kind first.
    void set_file_name(const std::string& name) override;
};

// The binary geoid grids of the US National Geodetic Survey ("ngs").
class ngs_loader : public float_grid_loader {
public:
    void register_prototype() const override;
    std::unique_ptr<grid_loader> clone() const override { return std::make_unique<ngs_loader>(*this); }
    bool x_ascending() const override { return true; }
    bool y_ascending() const override { return true; }
    bool read_header() override;
};

// The binary grids (BYN) of Natural Resources Canada ("nrcan"): int32
// values with a scale of their own; the first file row is the northernmost.
class nrcan_loader : public int_grid_loader {
public:
    void register_prototype() const override;
    std::unique_ptr<grid_loader> clone() const override { return std::make_unique<nrcan_loader>(*this); }
    bool x_ascending() const override { return true; }
    bool y_ascending() const override { return false; }
    bool read_header() override;
};

// GTX grids ("gtx"), stored in either byte order.
class gtx_loader : public float_grid_loader {
public:
    void register_prototype() const override;
    std::unique_ptr<grid_loader> clone() const override { return std::make_unique<gtx_loader>(*this); }
    bool x_ascending() const override { return true; }
    bool y_ascending() const override { return true; }
    bool read_header() override;
    // The null value -88.8888; VERTCON grids (names holding "vertcon" or
    // "vcn") come in millimetres of the opposite sign.
    void apply_units() override;
};

}  // namespace Orv::geo2
