#pragma once
// A horizontal grid shift model (NTv2, NADCON and similar grids) as its
// ".wkt" description gives it: a TRANSFORM between two geographic CRSs, or a
// local model attached to a projected CRS, whose PARAM_MT names the grid
// file. Unlike the geoid record it keeps the WKT as text, not as a tree.
// It also holds the rules that reduce a grid file name to the model's base
// name, shared by the reading and by the file test.

#include <cstdint>
#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/Uint128.h"
#include "geo2/items/UnitOfMeasure.h"

namespace Orv::geo2 {
class grid_model_parameters;
}

namespace Orv::geo2::wkt {

class shift_model_info {
public:
    uint128 orv_id{};
    bool orv_id_is_number = false;
    bool reserved_flag = false;  // not read from WKT
    std::string display_name;
    std::string grid_file;
    std::int32_t method_code = 0;
    std::int32_t transform_code = 0;
    std::int32_t projected_crs_code = 0;
    std::int32_t source_crs_code = 0;
    // Not read from WKT; the registry filters compare it with a CRS code.
    std::int32_t second_projected_crs_code = 0;
    std::int32_t target_crs_code = 0;
    datum_ellipsoid source_ellipsoid;
    datum_ellipsoid target_ellipsoid;
    unit_of_measure file_unit;   // not read from WKT
    unit_of_measure model_unit;  // not read from WKT
    bool has_accuracy = false;
    double accuracy = 0.0;  // metres
    // Not read from WKT; the registries rank shift models by it.
    std::int32_t reserved_int = 0;
    std::string area_name;             // not read from WKT
    std::string file_format;           // not read from WKT
    std::string file_type;             // not read from WKT
    std::string interpolation_method;  // not read from WKT
    std::string method_name;
    std::string transform_name;
    std::string projected_crs_name;
    std::string source_crs_name;
    std::string reserved_string;  // not read from WKT
    std::string target_crs_name;
    // Where the description was read from; set by the file reader.
    std::string source_path;
    // The text read, or for a local model the composed PROJCS.
    std::string wkt_text;

    shift_model_info() = default;
    explicit shift_model_info(const std::string& text);

    // Fills the record from the text without resetting it first. False when
    // there is no TRANSFORM (record unchanged) or the ORV id does not read
    // (the members read before it kept).
    bool read(const std::string& text);
    void clear();

    // The file's base name equals grid_file, ignoring case.
    bool uses_grid_file(const std::string& file) const;
    // wkt_text; with an EPSG transform code, one line without the ORV AUTHORITY.
    std::string export_wkt() const;
    // No ORV id: a definition with ORV id -1 and nothing else.
    grid_model_parameters to_grid_model_parameters() const;

    // The grid file a PARAMETER names: the stem of a difference file, the
    // east/north letter or X2C/Y2C taken off an easting/northing one.
    static std::string grid_file_from_parameter(const std::string& file, const std::string& parameter_name);
    // The name both files of a pair come to: ".las"/".los" the stem,
    // ".bin"/".grd" the stem without its E/X/N/Y or X2C/Y2C; ".gsb" and
    // anything else unchanged.
    static std::string grid_file_base_name(const std::string& file);
};

}  // namespace Orv::geo2::wkt
