#pragma once
// A geoid (height) model as its ".wkt" description gives it: a TRANSFORM
// from a horizontal CRS to a vertical one whose PARAM_MT names the model
// file. The record keeps the description as a read-only tree with links to
// the nodes it recognised, composes a display title, and converts itself
// into the definition the grid loaders take. Bad descriptions never throw:
// the record is cleared and the answer is false.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/Uint128.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/wkt/ConstWktObject.h"

namespace Orv::geo2 {
class grid_model_parameters;
}

namespace Orv::geo2::wkt {

class geoid_model_info {
public:
    uint128 orv_id{};
    bool orv_id_is_number = false;
    // The TRANSFORM holds a CONCAT_MT: the model with a vertical offset.
    bool vertical_offset_added = false;
    std::string display_name;
    std::string title;
    std::string model_file;
    std::int32_t method_code = 0;
    std::int32_t transform_code = 0;
    std::int32_t vertical_crs_code = 0;
    std::int32_t geographic_crs_code = 0;
    std::int32_t horizontal_crs_code = 0;
    unit_of_measure file_unit;
    unit_of_measure model_unit;
    bool has_data_mask = false;
    double data_mask = 0.0;
    bool has_accuracy = false;
    double accuracy = 0.0;  // metres
    std::int32_t reference_year = 0;
    std::string area_name;
    std::string file_format;
    std::string file_type;
    std::string interpolation_method;
    std::string method_name;
    std::string transform_name;
    std::string vertical_crs_name;
    std::string geographic_crs_name;
    // Where the description was read from; set by the file reader.
    std::string source_path;
    const_wkt_object document;
    // Nodes of the document; valid while the record owns it.
    const const_wkt_object_node* method = nullptr;
    const const_wkt_object_node* horizontal_crs = nullptr;
    const const_wkt_object_node* geographic_crs = nullptr;
    const const_wkt_object_node* source_crs = nullptr;
    const const_wkt_object_node* target_crs = nullptr;

    geoid_model_info() = default;
    // Reads and parses the text; a description that does not parse leaves
    // the record cleared.
    explicit geoid_model_info(const std::string& text);
    // The node storage moves with the document, so the links stay valid. A
    // copy would leave them pointing into the source.
    geoid_model_info(geoid_model_info&&) noexcept = default;
    geoid_model_info& operator=(geoid_model_info&&) noexcept = default;
    geoid_model_info(const geoid_model_info&) = delete;
    geoid_model_info& operator=(const geoid_model_info&) = delete;

    // The document replaced by the text, then parse. Members whose parameter
    // is absent keep their values.
    bool read(const std::string& text);
    // False, the record cleared, when the description lacks its method, a
    // CRS, or a readable ORV id.
    bool parse();
    void clear();

    // Classifies the TRANSFORM's children into the five node links (the
    // offset flag and the links reset first); true when all five are set.
    bool locate_nodes(const const_wkt_object_node& transform);

    // The file name equals model_file, ignoring case.
    bool uses_file(const std::string& file) const;
    // The geographic CRS's ellipsoid; named but undefined (a = b = -1) when
    // its SPHEROID does not read, unnamed and undefined without one.
    datum_ellipsoid model_ellipsoid() const;
    // The text as read; with an EPSG transform code, one line without the
    // ORV AUTHORITY.
    std::string export_wkt() const;
    // No ORV id: a definition with ORV id -1 and nothing else.
    grid_model_parameters to_grid_model_parameters() const;

private:
    void compose_title();
};

// The code of AUTHORITY["EPSG", code] among the node's direct children; 0
// without one.
std::int32_t wkt_epsg_code(const const_wkt_object_interface& node);

// An ORV id text: fewer than 9 characters a decimal int (leading blanks and
// a sign allowed, anything after the digits ignored), sign-extended;
// longer, 32 hexadecimal digits at most counting. False, id and flag
// unchanged, when the text reads as neither.
bool read_orv_id_text(const std::string& text, uint128& id, bool& is_number);

// "c:\a\b.ext" read as "c:/a/b.ext": descriptions are written on Windows.
std::string portable_path_text(const std::string& path);
// The folder of a description path; empty for an empty path.
std::string parent_folder(const std::string& path);

// The paths that exist and are directories, in order; a path whose test
// fails is left out.
std::vector<std::filesystem::path> existing_directories(const std::vector<std::filesystem::path>& paths);
// Moves the iterator on, the current entry included, to the next regular
// file (links followed) whose extension equals the given one exactly, dot
// included; or to the end. An entry that cannot be read is passed over.
void next_file_with_extension(std::filesystem::directory_iterator& it, const std::string& extension);

}  // namespace Orv::geo2::wkt
