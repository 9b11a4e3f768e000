#pragma once
// The transform manager's description of one coordinate reference system,
// read from WKT 1 text: the parsed list (an anonymous root whose first child
// is the CRS node, followed by TRANSFORM nodes), the EPSG codes the dataset
// recognises in it, its unit factors and prime meridian, a few kind flags
// and a coordinate manager built from the list. Its crs id is the EPSG code
// of the CRS plus 65536 times the EPSG code of the unit of its first VDATUM;
// 1 is the empty CRS, 0 a CRS that was not recognised.
//
// Nothing here throws to the caller except towgs84_to_transform's number
// errors: failures show in valid, id and error_text, and a definition that
// failed keeps its tree, codes and flags so that the queries still answer.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {

// The geographic CRSs taken as WGS 84 for datum transformations.
bool is_wgs84_equivalent_code(epsg_code code);

class CrsDefinition {
public:
    explicit CrsDefinition(epsg_database* database);
    CrsDefinition(epsg_database* database, const std::string& text);
    // Deep copies; the error text is not copied.
    CrsDefinition(const CrsDefinition& other);
    CrsDefinition& operator=(const CrsDefinition& other);
    ~CrsDefinition();

    void assign(const CrsDefinition& other);
    // Every member back to its default; the database stays.
    void reset();
    // Frees the codes, both trees and the manager; the error text stays.
    void release_parts();

    // valid.
    bool set_from_wkt(const std::string& text);
    bool set_from_epsg_code(epsg_code code);
    // Reads the list into a fresh manager, kept when the reader built it
    // whole; false otherwise, when drop_on_failure also frees the stored one.
    bool build_manager(bool drop_on_failure);

    unit_of_measure horizontal_unit() const;
    unit_of_measure vertical_unit() const;
    // The EPSG unit of the code, else of the node's unit, else the node's
    // own name and factor.
    unit_of_measure resolve_unit(epsg_code code, const wkt::wkt_object* unit_node) const;
    // Degrees east of Greenwich; 0 without GEOGCS or PRIMEM.
    double prime_meridian_degrees() const;
    // The CRS node's name; empty when none.
    std::string name() const;
    // The CRS node's AUTHORITY["BEPSG",n] code when it has no EPSG authority; else 0.
    std::int32_t maker_code() const;
    void set_maker_authority();
    // The upper half 0.
    void set_id(std::uint32_t code) { id_ = static_cast<std::int64_t>(code); }
    void set_crs_code(std::int64_t code) { crs_code_ = code; }

    // The first child's TOWGS84 dropped when its name is in the 3-D
    // product's flavour, and the TRANSFORM children that lead nowhere (one
    // CRS, or the same name first and last) removed.
    static void prune_crs_wkt(wkt::wkt_object& list);

    // ---- queries -----------------------------------------------------------
    bool is_polar() const;
    bool is_southern() const;
    bool is_identified() const { return codes_ != nullptr && codes_->identified; }
    // Equal trees with the names of CRS, datum, spheroid, transform and
    // projection nodes ignored.
    bool same_wkt(const CrsDefinition* other) const;
    // The PROJCS nodes (GEOGCS for a geographic definition) compared so;
    // true when both are missing.
    bool same_horizontal(const CrsDefinition* other) const;
    bool same_vertical(const CrsDefinition* other) const;
    const wkt::wkt_object* crs_node() const;
    const wkt::wkt_object* find_node(const std::string& keyword) const;
    const wkt::wkt_object* engineering_node() const;
    // Null for the WGS 84 equivalents; else the last top-level TRANSFORM
    // (single false when there were several), else the CRS's TOWGS84.
    const wkt::wkt_object* datum_transformation_node(bool& single) const;
    bool is_wgs84_equivalent() const;
    std::string wkt_text() const;
    // The top-level TRANSFORM children's texts joined by ",".
    std::string transformations_text() const;
    std::string geographic_wkt() const;
    std::size_t grid_file_count() const;

    // ---- edits ---------------------------------------------------------------
    // A copy of a node with content; null for an empty one.
    void set_metadata(const wkt::wkt_object& node);
    // The datum transformations of the list replaced by the text's nodes,
    // then the manager rebuilt; the rebuild's result (true for empty text).
    bool replace_transformations(const std::string& text);
    // The CRS's TOWGS84 turned into a top-level TRANSFORM to WGS 84 with a
    // position-vector PARAM_MT (an all-zero one is only removed). Throws
    // std::invalid_argument or std::out_of_range for a value that is no
    // number or out of range, leaving the list as it was.
    bool towgs84_to_transform();
    // The dataset's authorities filled in, the CRS renamed to name_text.
    bool fill_authorities(const std::string& name_text);

    // ---- members -------------------------------------------------------------
    epsg_database* database() const { return database_; }
    std::int64_t id() const { return id_; }
    std::int64_t crs_code() const { return crs_code_; }
    const wkt_epsg_codes* codes() const { return codes_.get(); }
    const wkt::wkt_object* wkt() const { return wkt_.get(); }
    const wkt::wkt_object* metadata() const { return metadata_.get(); }
    double horizontal_unit_factor() const { return horizontal_unit_factor_; }
    double vertical_unit_factor() const { return vertical_unit_factor_; }
    double prime_meridian() const { return prime_meridian_; }
    bool valid() const { return valid_; }
    bool engineering() const { return engineering_; }
    bool compound() const { return compound_; }
    bool projected() const { return projected_; }
    bool vertical_datum_coded() const { return vertical_datum_coded_; }
    bool has_transformations() const { return has_transformations_; }
    const std::string& error_text() const { return error_text_; }
    const coordinate_manager* manager() const { return manager_.get(); }

protected:
    bool read_wkt(const std::string& text);
    // The EPSG text of the code parsed into the list; false, the list
    // untouched, when the dataset composes none.
    bool replace_by_epsg_text(epsg_code code, bool towgs84);
    // Whether the list reads into a complete manager, without keeping it.
    bool builds_complete_manager() const;

    epsg_database* database_ = nullptr;
    std::int64_t id_ = 0;
    std::int64_t crs_code_ = 0;
    std::unique_ptr<wkt_epsg_codes> codes_;
    std::unique_ptr<wkt::wkt_object> wkt_;
    std::unique_ptr<wkt::wkt_object> metadata_;
    double horizontal_unit_factor_ = 1.0;
    double vertical_unit_factor_ = 1.0;
    double prime_meridian_ = 0.0;
    bool valid_ = false;
    bool engineering_ = false;
    bool compound_ = false;
    bool projected_ = false;
    bool vertical_datum_coded_ = false;
    bool has_transformations_ = false;
    std::string error_text_;
    std::unique_ptr<coordinate_manager> manager_;
};

// The transform manager's factory.
std::unique_ptr<CrsDefinition> make_crs_definition(epsg_database* database, const std::string& text);

}  // namespace Orv::geo2
