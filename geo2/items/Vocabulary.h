#pragma once
// The words of the geodesy library: WKT keywords, parameter and method
// names, default names and the other fixed texts, so that the WKT reader
// and writer, the EPSG reader, the grid and model code, the coordinate
// manager and the CRS catalogue spell them alike. Case-sensitive, compared
// byte for byte unless the user says otherwise.
//
// Everything is a compile-time constant: nothing here depends on the order
// in which translation units are initialised, and a name joined from others
// is spelled out and checked against its parts at compile time.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace Orv::geo2::vocab {

// WKT punctuation and layout.
namespace punct {
inline constexpr std::string_view open = "[";
inline constexpr std::string_view close = "]";
inline constexpr std::string_view comma = ",";
inline constexpr std::string_view equals = "=";
inline constexpr std::string_view apostrophe = "'";
inline constexpr std::string_view quote = "\"";
inline constexpr std::string_view line_feed = "\n";
// The indentation of pretty-printed WKT.
inline constexpr std::string_view indent = "    ";
// Joins the words of the compound names.
inline constexpr std::string_view joiner = "_";
}  // namespace punct

// Authority names; "ORV" is the library's own, also for its own codes in WKT.
namespace authority_name {
inline constexpr std::string_view epsg = "EPSG";
inline constexpr std::string_view orv = "ORV";
}  // namespace authority_name

// WKT node keywords.
namespace wkt {
inline constexpr std::string_view area = "AREA";
inline constexpr std::string_view authority = "AUTHORITY";
inline constexpr std::string_view axis = "AXIS";
inline constexpr std::string_view bbox = "BBOX";
inline constexpr std::string_view compd_cs = "COMPD_CS";
inline constexpr std::string_view concat_mt = "CONCAT_MT";
inline constexpr std::string_view datum = "DATUM";
inline constexpr std::string_view fitted_cs = "FITTED_CS";
inline constexpr std::string_view geoccs = "GEOCCS";
inline constexpr std::string_view geogcs = "GEOGCS";
inline constexpr std::string_view inverse_mt = "INVERSE_MT";
inline constexpr std::string_view local_cs = "LOCAL_CS";
inline constexpr std::string_view metadata = "METADATA";
inline constexpr std::string_view param_mt = "PARAM_MT";
inline constexpr std::string_view parameter = "PARAMETER";
inline constexpr std::string_view primem = "PRIMEM";
inline constexpr std::string_view projcs = "PROJCS";
inline constexpr std::string_view projection = "PROJECTION";
inline constexpr std::string_view projection_name = "PROJECTION_NAME";
inline constexpr std::string_view spheroid = "SPHEROID";
inline constexpr std::string_view towgs84 = "TOWGS84";
inline constexpr std::string_view transform = "TRANSFORM";
inline constexpr std::string_view unit = "UNIT";
inline constexpr std::string_view vert_cs = "VERT_CS";
inline constexpr std::string_view vert_datum = "VERT_DATUM";
// The vertical CRS of an ESRI compound text (PROJCS[...],VERTCS[...]).
inline constexpr std::string_view esri_vert_cs = "VERTCS";
// Without a user.
inline constexpr std::string_view extension = "EXTENSION";
inline constexpr std::string_view local_datum = "LOCAL_DATUM";
inline constexpr std::string_view passthrough_mt = "PASSTHROUGH_MT";
}  // namespace wkt

// Axis directions.
namespace axis {
inline constexpr std::string_view down = "DOWN";
inline constexpr std::string_view up = "UP";
// Without a user.
inline constexpr std::string_view east = "EAST";
inline constexpr std::string_view north = "NORTH";
inline constexpr std::string_view other = "OTHER";
inline constexpr std::string_view south = "SOUTH";
inline constexpr std::string_view west = "WEST";
}  // namespace axis

// METADATA keys.
namespace metadata {
inline constexpr std::string_view code = "code";
inline constexpr std::string_view comment = "comment";
inline constexpr std::string_view source = "source";
inline constexpr std::string_view t = "t";
inline constexpr std::string_view timestamp = "timestamp";
inline constexpr std::string_view version = "version";
// Without a user.
inline constexpr std::string_view target = "target";
inline constexpr std::string_view text = "text";
inline constexpr std::string_view type = "type";
}  // namespace metadata

// Words looked for in a projection or method name.
namespace projection_word {
inline constexpr std::string_view one_sp = "1sp";
inline constexpr std::string_view two_sp = "2sp";
inline constexpr std::string_view albers = "albers";
inline constexpr std::string_view auxiliary = "auxiliary";
inline constexpr std::string_view azimuthal = "azimuthal";
inline constexpr std::string_view belgium = "belgium";
inline constexpr std::string_view boaga = "boaga";
inline constexpr std::string_view british_national_grid = "british national grid";
inline constexpr std::string_view carree = "carree";
inline constexpr std::string_view cassini = "cassini";
inline constexpr std::string_view center = "center";
inline constexpr std::string_view conformal = "conformal";
inline constexpr std::string_view conic = "conic";
inline constexpr std::string_view cylindrical = "cylindrical";
inline constexpr std::string_view equidistant = "equidistant";
inline constexpr std::string_view gauss = "gauss";
inline constexpr std::string_view hotine = "hotine";
inline constexpr std::string_view kruger = "kruger";
inline constexpr std::string_view lambert = "lambert";
inline constexpr std::string_view mercator = "mercator";
inline constexpr std::string_view michigan = "michigan";
inline constexpr std::string_view new_zealand = "new zealand";
inline constexpr std::string_view north = "north";
inline constexpr std::string_view oblique = "oblique";
inline constexpr std::string_view orientated = "orientated";
inline constexpr std::string_view polar = "polar";
inline constexpr std::string_view pole = "pole";
inline constexpr std::string_view polyconic = "polyconic";
inline constexpr std::string_view pseudo = "pseudo";
inline constexpr std::string_view south = "south";
inline constexpr std::string_view spherical = "spherical";
inline constexpr std::string_view stereographic = "stereographic";
inline constexpr std::string_view swiss = "swiss";
inline constexpr std::string_view tangent = "tangent";
inline constexpr std::string_view transverse = "transverse";
inline constexpr std::string_view variant = "variant";
inline constexpr std::string_view web = "web";
inline constexpr std::string_view west = "west";
// Without a user.
inline constexpr std::string_view bonne = "bonne";
inline constexpr std::string_view east = "east";
inline constexpr std::string_view equal_area = "equal_area";
inline constexpr std::string_view guam = "guam";
inline constexpr std::string_view hyperbolic = "hyperbolic";
inline constexpr std::string_view krovak = "krovak";
inline constexpr std::string_view laborde = "laborde";
inline constexpr std::string_view modified = "modified";
inline constexpr std::string_view origin = "origin";
inline constexpr std::string_view orthographic = "orthographic";
inline constexpr std::string_view perspective = "perspective";
inline constexpr std::string_view point = "point";
inline constexpr std::string_view soldner = "soldner";
inline constexpr std::string_view tunisia = "tunisia";
}  // namespace projection_word

// Projection parameters.
namespace projection_parameter {
inline constexpr std::string_view accuracy = "accuracy";
inline constexpr std::string_view azimuth = "azimuth";
inline constexpr std::string_view central_meridian = "central_meridian";
inline constexpr std::string_view false_easting = "false_easting";
inline constexpr std::string_view false_northing = "false_northing";
inline constexpr std::string_view initial_longitude = "initial_longitude";
inline constexpr std::string_view latitude_of_center = "latitude_of_center";
inline constexpr std::string_view latitude_of_false_origin = "latitude_of_false_origin";
inline constexpr std::string_view latitude_of_origin = "latitude_of_origin";
inline constexpr std::string_view latitude_of_standard_parallel = "latitude_of_standard_parallel";
inline constexpr std::string_view longitude_of_center = "longitude_of_center";
inline constexpr std::string_view longitude_of_origin = "longitude_of_origin";
inline constexpr std::string_view pseudo_standard_parallel_1 = "pseudo_standard_parallel_1";
inline constexpr std::string_view radius_of_auxiliary_sphere = "radius_of_auxiliary_sphere";
inline constexpr std::string_view rectified_grid_angle = "rectified_grid_angle";
inline constexpr std::string_view scale_factor = "scale_factor";
inline constexpr std::string_view standard_parallel_1 = "standard_parallel_1";
inline constexpr std::string_view standard_parallel_2 = "standard_parallel_2";
inline constexpr std::string_view vertical_offset = "vertical_offset";
inline constexpr std::string_view zone_width = "zone_width";
// Without a user.
inline constexpr std::string_view latitude_of_1st_point = "latitude_of_1st_point";
inline constexpr std::string_view latitude_of_2nd_point = "latitude_of_2nd_point";
inline constexpr std::string_view longitude_of_1st_point = "longitude_of_1st_point";
inline constexpr std::string_view longitude_of_2nd_point = "longitude_of_2nd_point";
}  // namespace projection_parameter

// Transformation methods and the words of their names.
namespace method {
inline constexpr std::string_view coordinate_frame = "coordinate_frame";
inline constexpr std::string_view geocentric_translation = "geocentric_translation";
inline constexpr std::string_view geographic_offset_2d = "geographic_offset_2d";
inline constexpr std::string_view geographic_offset_3d = "geographic_offset_3d";
inline constexpr std::string_view grid_shift = "grid_shift";
inline constexpr std::string_view helmert = "helmert";
inline constexpr std::string_view nadcon = "nadcon";
inline constexpr std::string_view norway_offshore_interpolation = "norway_offshore_interpolation";
inline constexpr std::string_view ntv2 = "ntv2";
inline constexpr std::string_view null = "null";
inline constexpr std::string_view option = "option";
inline constexpr std::string_view polynomial_transformation = "polynomial_transformation";
inline constexpr std::string_view position_vector = "position_vector";
inline constexpr std::string_view time_dependent_coordinate_frame = "time_dependent_coordinate_frame";
inline constexpr std::string_view time_dependent_position_vector = "time_dependent_position_vector";
inline constexpr std::string_view time_specific_coordinate_frame = "time_specific_coordinate_frame";
inline constexpr std::string_view time_specific_position_vector = "time_specific_position_vector";
inline constexpr std::string_view abridged = "abridged";
inline constexpr std::string_view badekas = "badekas";
inline constexpr std::string_view iterative = "iterative";
inline constexpr std::string_view molodensky = "molodensky";
// Without a user.
inline constexpr std::string_view affine = "affine";
inline constexpr std::string_view and_ = "and";
inline constexpr std::string_view complex = "complex";
inline constexpr std::string_view general = "general";
inline constexpr std::string_view geocentric = "geocentric";
inline constexpr std::string_view geoid = "geoid";
inline constexpr std::string_view grid = "grid";
inline constexpr std::string_view interpolation = "interpolation";
inline constexpr std::string_view inverse = "inverse";
inline constexpr std::string_view longitude_rotation = "longitude_rotation";
inline constexpr std::string_view norway = "norway";
inline constexpr std::string_view offset = "offset";
inline constexpr std::string_view offshore = "offshore";
inline constexpr std::string_view osnt = "osnt";
inline constexpr std::string_view polynomial = "polynomial";
inline constexpr std::string_view position = "position";
inline constexpr std::string_view reversible = "reversible";
inline constexpr std::string_view rotation = "rotation";
inline constexpr std::string_view shift = "shift";
inline constexpr std::string_view slope = "slope";
inline constexpr std::string_view standard = "standard";
inline constexpr std::string_view tin_shift = "tin_shift";
inline constexpr std::string_view transformation = "transformation";
inline constexpr std::string_view translation = "translation";
inline constexpr std::string_view vertical = "vertical";
}  // namespace method

// Helmert and matrix parameters.
namespace helmert {
inline constexpr std::string_view dx = "dx";
inline constexpr std::string_view dy = "dy";
inline constexpr std::string_view dz = "dz";
inline constexpr std::string_view ex = "ex";
inline constexpr std::string_view ey = "ey";
inline constexpr std::string_view ez = "ez";
inline constexpr std::string_view ppm = "ppm";
inline constexpr std::string_view cx = "cx";
inline constexpr std::string_view cy = "cy";
inline constexpr std::string_view cz = "cz";
inline constexpr std::string_view rate_dx = "rate_dx";
inline constexpr std::string_view rate_dy = "rate_dy";
inline constexpr std::string_view rate_dz = "rate_dz";
inline constexpr std::string_view rate_ex = "rate_ex";
inline constexpr std::string_view rate_ey = "rate_ey";
inline constexpr std::string_view rate_ez = "rate_ez";
inline constexpr std::string_view rate_ppm = "rate_ppm";
inline constexpr std::string_view t_0 = "t_0";
inline constexpr std::string_view t_trans = "t_trans";
inline constexpr std::string_view src_height = "src_height";
inline constexpr std::string_view tgt_height = "tgt_height";
inline constexpr std::string_view variant_rc = "variant_rc";
inline constexpr std::string_view helmert_ra = "helmert_ra";
inline constexpr std::string_view affine_zyx = "affine_zyx";
inline constexpr std::string_view matrix = "matrix";
// Without a user.
inline constexpr std::string_view elt = "elt_";
inline constexpr std::string_view num_col = "num_col";
inline constexpr std::string_view num_row = "num_row";
inline constexpr std::string_view rate = "rate";
inline constexpr std::string_view src_semi_major = "src_semi_major";
inline constexpr std::string_view src_semi_minor = "src_semi_minor";
inline constexpr std::string_view tgt_semi_major = "tgt_semi_major";
inline constexpr std::string_view tgt_semi_minor = "tgt_semi_minor";
}  // namespace helmert

// Polynomial parameters.
namespace polynomial {
inline constexpr std::string_view a_coefficients = "A";
inline constexpr std::string_view b_coefficients = "B";
inline constexpr std::string_view u = "u";
inline constexpr std::string_view v = "v";
inline constexpr std::string_view dim = "dim";
inline constexpr std::string_view factor = "factor";
inline constexpr std::string_view src_factor = "src_factor";
inline constexpr std::string_view tgt_factor = "tgt_factor";
inline constexpr std::string_view x_offset = "x_offset";
inline constexpr std::string_view y_offset = "y_offset";
inline constexpr std::string_view z_offset = "z_offset";
}  // namespace polynomial

// Local-grid parameters.
namespace local_grid {
inline constexpr std::string_view azimuth_global = "azimuth_global";
inline constexpr std::string_view azimuth_local = "azimuth_local";
inline constexpr std::string_view local_rotation = "local_rotation";
inline constexpr std::string_view x_global = "x_global";
inline constexpr std::string_view x_global_to = "x_global_to";
inline constexpr std::string_view x_local = "x_local";
inline constexpr std::string_view x_local_to = "x_local_to";
inline constexpr std::string_view x_scale = "x_scale";
inline constexpr std::string_view y_global = "y_global";
inline constexpr std::string_view y_global_to = "y_global_to";
inline constexpr std::string_view y_local = "y_local";
inline constexpr std::string_view y_local_to = "y_local_to";
inline constexpr std::string_view y_scale = "y_scale";
inline constexpr std::string_view z_global = "z_global";
inline constexpr std::string_view z_local = "z_local";
inline constexpr std::string_view engineering = "engineering";
// Without a user.
inline constexpr std::string_view z_global_to = "z_global_to";
inline constexpr std::string_view z_local_to = "z_local_to";
inline constexpr std::string_view z_scale = "z_scale";
}  // namespace local_grid

// Grid-shift and model parameters and their values.
namespace grid {
inline constexpr std::string_view coordinates = "coordinates";
inline constexpr std::string_view geographic = "geographic";
inline constexpr std::string_view topocentric = "topocentric";
inline constexpr std::string_view difference_file = "difference_file";
inline constexpr std::string_view file_format = "file_format";
inline constexpr std::string_view file_type = "file_type";
inline constexpr std::string_view binary = "binary";
inline constexpr std::string_view file_unit = "file_unit";
inline constexpr std::string_view geoid_model_file = "geoid_model_file";
inline constexpr std::string_view geoid_model_name = "geoid_model_name";
inline constexpr std::string_view shift_model_file = "shift_model_file";
inline constexpr std::string_view shift_model_name = "shift_model_name";
inline constexpr std::string_view interpolation_method = "interpolation_method";
inline constexpr std::string_view bilinear = "bilinear";
inline constexpr std::string_view spline = "spline";
inline constexpr std::string_view model_datum_name = "model_datum_name";
inline constexpr std::string_view data_mask = "data_mask";
inline constexpr std::string_view reference_year = "reference_year";
inline constexpr std::string_view orv_id = "orv_id";
inline constexpr std::string_view x_factor = "x_factor";
inline constexpr std::string_view y_factor = "y_factor";
inline constexpr std::string_view z_factor = "z_factor";
inline constexpr std::string_view ellipsoid = "ellipsoid";
// Without a user.
inline constexpr std::string_view easting = "easting";
inline constexpr std::string_view latitude = "latitude";
inline constexpr std::string_view longitude = "longitude";
inline constexpr std::string_view northing = "northing";
inline constexpr std::string_view tin = "tin";
}  // namespace grid

// Model and grid kinds: the names of their PARAM_MT nodes.
namespace model_kind {
inline constexpr std::string_view geoid_height_model = "Geoid_Height_Model";
inline constexpr std::string_view height_correction_model = "Height_Correction_Model";
inline constexpr std::string_view horizontal_offset_model = "Horizontal_Offset_Model";
inline constexpr std::string_view fixed_height_offset = "Fixed_Height_Offset";
inline constexpr std::string_view vertical_offset = "Vertical_Offset";
inline constexpr std::string_view local_construction_grid = "Local Construction Grid";
}  // namespace model_kind

// Vertical words and vertical datum types.
namespace vertical {
inline constexpr std::string_view depth = "depth";
inline constexpr std::string_view height = "height";
inline constexpr std::string_view datum_type_2005 = "2005";
inline constexpr std::string_view datum_type_2006 = "2006";
// Without a user.
inline constexpr std::string_view datum_type_2002 = "2002";
}  // namespace vertical

// Ellipsoid parameters.
namespace ellipsoid_parameter {
inline constexpr std::string_view semi_major = "semi_major";
inline constexpr std::string_view semi_minor = "semi_minor";
// Without a user.
inline constexpr std::string_view flattening = "flattening";
}  // namespace ellipsoid_parameter

// CRS kind names of the EPSG dataset.
namespace crs_kind {
inline constexpr std::string_view compound = "compound";
inline constexpr std::string_view geographic_2d = "geographic 2D";
inline constexpr std::string_view geographic_3d = "geographic 3D";
inline constexpr std::string_view geocentric = "geocentric";
inline constexpr std::string_view projected = "projected";
inline constexpr std::string_view vertical = "vertical";
}  // namespace crs_kind

// Default names.
namespace default_name {
inline constexpr std::string_view bg_wgs_84 = "BG_WGS_84";
inline constexpr std::string_view nad83 = "NAD83";
inline constexpr std::string_view wgs_84_utm_zone_1n = "WGS_84_UTM_zone_1N";
inline constexpr std::string_view wgs_84 = "WGS_84";
inline constexpr std::string_view empty = "";
inline constexpr std::string_view fepsg_prefix = "FEPSG";
}  // namespace default_name

// Name prefixes of the prefixed WKT flavours and the suffixes of CRS and datum names.
namespace prefix {
inline constexpr std::string_view fg = "FG_";
inline constexpr std::string_view fp = "FP_";
inline constexpr std::string_view fv = "FV_";
inline constexpr std::string_view fc = "FC_";
inline constexpr std::string_view fd = "FD_";
inline constexpr std::string_view fcc = "FCC_";
inline constexpr std::string_view fdc = "FDC_";
inline constexpr std::string_view fgc = "FGC_";
inline constexpr std::string_view fl = "FL_";
inline constexpr std::string_view flc = "FLC_";
inline constexpr std::string_view fpc = "FPC_";
inline constexpr std::string_view fvc = "FVC_";
inline constexpr std::string_view d = "D_";
inline constexpr std::string_view gcs = "GCS_";
inline constexpr std::string_view suffix_1986 = " (1986)";
inline constexpr std::string_view suffix_harn = " (HARN)";
// Without a user.
inline constexpr std::string_view fn = "FN_";
inline constexpr std::string_view f3 = "F3_";
inline constexpr std::string_view local_grid_suffix = "_+_LocalGrid";
}  // namespace prefix

// Other names.
namespace misc {
inline constexpr std::string_view unnamed_vert_cs = "Unnamed Vert CS";
inline constexpr std::string_view zero_towgs84 = "TOWGS84[0,0,0,0,0,0,0]";
inline constexpr std::string_view exclusion_list_file = "transformation_exclusion_list.dat";
inline constexpr std::string_view geoid_area = "GEOIDAREA";
inline constexpr std::string_view geoid_points = "GEOIDPOINTS";
}  // namespace misc

// The geoid model catalogue: its file, root element, element and attribute names.
namespace geoid_catalogue {
inline constexpr std::string_view file = "GEOIDMODELS.xml";
inline constexpr std::string_view root = "GEOIDMODELS";
inline constexpr std::string_view geoid_height_model = "Geoid_Height_Model";
inline constexpr std::string_view height_correction_model = "Height_Correction_Model";
inline constexpr std::string_view calc_option = "CalcOption";
inline constexpr std::string_view mask = "Mask";
inline constexpr std::string_view datum_name = "DatumName";
inline constexpr std::string_view epsg = "epsg";
inline constexpr std::string_view method = "method";
inline constexpr std::string_view file_datum = "FileDatum";
inline constexpr std::string_view file_option = "FileOption";
inline constexpr std::string_view file_unit = "FileUnit";
inline constexpr std::string_view geoid_file = "GeoidFile";
inline constexpr std::string_view geoid_name = "GeoidName";
inline constexpr std::string_view id = "id";
inline constexpr std::string_view status = "status";
inline constexpr std::string_view st_dev = "StDev";
// Without a user.
inline constexpr std::string_view factor = "Factor";
inline constexpr std::string_view file_type = "FileType";
inline constexpr std::string_view geoid_model = "GeoidModel";
inline constexpr std::string_view level_model = "LevelModel";
inline constexpr std::string_view short_name = "ShortName";
inline constexpr std::string_view offset = "Offset";
}  // namespace geoid_catalogue

// The geodetic settings file: its name (in the port's wide type), root
// element, attributes and authority names.
namespace geo_settings {
inline constexpr std::u16string_view file = u"settings.xml";
inline constexpr std::string_view root = "geo_settings";
inline constexpr std::string_view version = "version";
inline constexpr std::string_view date = "date";
inline constexpr std::string_view custom = "Custom";
inline constexpr std::string_view epsg = authority_name::epsg;
inline constexpr std::string_view orv = authority_name::orv;
}  // namespace geo_settings

// Names joined from others: first + "_" + second (+ "_" + third).
namespace method {
inline constexpr std::string_view abridged_molodensky = "abridged_molodensky";
inline constexpr std::string_view iterative_molodensky = "iterative_molodensky";
inline constexpr std::string_view standard_molodensky = "standard_molodensky";
inline constexpr std::string_view molodensky_badekas = "molodensky_badekas";
inline constexpr std::string_view molodensky_badekas_coordinate_frame = "molodensky_badekas_coordinate_frame";
inline constexpr std::string_view molodensky_badekas_position_vector = "molodensky_badekas_position_vector";
}  // namespace method

namespace grid {
inline constexpr std::string_view transformation_accuracy = "transformation_accuracy";
inline constexpr std::string_view easting_difference_file = "easting_difference_file";
inline constexpr std::string_view northing_difference_file = "northing_difference_file";
inline constexpr std::string_view latitude_difference_file = "latitude_difference_file";
inline constexpr std::string_view longitude_difference_file = "longitude_difference_file";
inline constexpr std::string_view easting_and_northing_difference_file = "easting_and_northing_difference_file";
inline constexpr std::string_view latitude_and_longitude_difference_file = "latitude_and_longitude_difference_file";
}  // namespace grid

// True when whole is the parts joined by the joining character.
constexpr bool is_joined(std::string_view whole, std::initializer_list<std::string_view> parts) {
    bool first = true;
    for (const std::string_view part : parts) {
        if (!first) {
            if (!whole.starts_with(punct::joiner)) return false;
            whole.remove_prefix(punct::joiner.size());
        }
        if (!whole.starts_with(part)) return false;
        whole.remove_prefix(part.size());
        first = false;
    }
    return whole.empty();
}

static_assert(is_joined(method::abridged_molodensky, {method::abridged, method::molodensky}));
static_assert(is_joined(method::iterative_molodensky, {method::iterative, method::molodensky}));
static_assert(is_joined(method::standard_molodensky, {method::standard, method::molodensky}));
static_assert(is_joined(method::molodensky_badekas, {method::molodensky, method::badekas}));
static_assert(is_joined(method::molodensky_badekas_coordinate_frame,
                        {method::molodensky_badekas, method::coordinate_frame}));
static_assert(is_joined(method::molodensky_badekas_position_vector,
                        {method::molodensky_badekas, method::position_vector}));
static_assert(is_joined(grid::transformation_accuracy, {method::transformation, projection_parameter::accuracy}));
static_assert(is_joined(grid::easting_difference_file, {grid::easting, grid::difference_file}));
static_assert(is_joined(grid::northing_difference_file, {grid::northing, grid::difference_file}));
static_assert(is_joined(grid::latitude_difference_file, {grid::latitude, grid::difference_file}));
static_assert(is_joined(grid::longitude_difference_file, {grid::longitude, grid::difference_file}));
static_assert(is_joined(grid::easting_and_northing_difference_file,
                        {grid::easting, method::and_, grid::northing_difference_file}));
static_assert(is_joined(grid::latitude_and_longitude_difference_file,
                        {grid::latitude, method::and_, grid::longitude_difference_file}));

// The 95 % quantiles of the chi-square distribution for one to four degrees
// of freedom, as square roots (the geodesy library does not read them).
namespace chi_square {
inline constexpr double sqrt_95_1d = 1.9599642853888946;
inline constexpr double sqrt_95_2d = 2.447747944540042;
inline constexpr double sqrt_95_3d = 2.7954838579394443;
inline constexpr double sqrt_95_4d = 3.080215901523788;
}  // namespace chi_square

// The name prefixes of the EPSG reader's prefixed WKT flavour, in its order:
// geographic CRS, projected CRS, vertical CRS, compound CRS, datum; its
// third flavour names geographic CRS with "GCS_" and datums with "D_".
inline constexpr std::array<std::string_view, 5> epsg_reader_prefixes{prefix::fg, prefix::fp, prefix::fv, prefix::fc,
                                                                       prefix::fd};
// The prefixes the CRS catalogue recognises in names.
inline constexpr std::array<std::string_view, 14> crs_catalogue_prefixes{
    prefix::fc,  prefix::fcc, prefix::fd,  prefix::fdc, prefix::fg, prefix::fgc, prefix::fl,
    prefix::flc, prefix::fp,  prefix::fpc, prefix::fv,  prefix::fvc, prefix::d,  prefix::gcs};

// The default model definitions. The EPSG reader takes the first for the
// library's own model code 900 and the second for 1900, and sets the
// "geoid_model_file" parameter to the model's file.
namespace default_model {
#define ORV_GEO2_METRE R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]])"
#define ORV_GEO2_HEIGHT_MODEL(kind, model_name, id)                                                            \
    R"(PARAM_MT[")" kind R"(",PARAMETER["geoid_model_name",")" model_name R"("],)"                            \
    R"(PARAMETER["geoid_model_file",""],PARAMETER["file_format","KGF"],PARAMETER["file_type","binary"],)"     \
    R"(PARAMETER["file_unit",)" ORV_GEO2_METRE R"(],PARAMETER["interpolation_method","tin"],)"                \
    R"(PARAMETER["transformation_accuracy",0.05,)" ORV_GEO2_METRE R"(],PARAMETER["orv_id",")" id R"("],)"     \
    ORV_GEO2_METRE "]"
inline constexpr std::string_view geoid_height =
    ORV_GEO2_HEIGHT_MODEL("Geoid_Height_Model", "Geoid Height", "900");
inline constexpr std::string_view height_correction =
    ORV_GEO2_HEIGHT_MODEL("Height_Correction_Model", "Height Level", "1900");
inline constexpr std::string_view local_height_level =
    R"(VERT_CS["Local Height Level",VERT_DATUM["Local Height Level Model",2005],AXIS["height",UP],)" ORV_GEO2_METRE
    "]";
#undef ORV_GEO2_HEIGHT_MODEL
#undef ORV_GEO2_METRE
}  // namespace default_model

// EPSG method codes by what the EPSG reader does with them.
namespace method_codes {
template <std::size_t N>
using code_set = std::array<std::int32_t, N>;

inline constexpr code_set<3> grid{9613, 9614, 9615};
inline constexpr code_set<9> geographic_2d{1054, 1057, 1063, 9603, 9606, 9607, 9619, 9620, 9636};
// Without a user.
inline constexpr code_set<9> geographic_3d{1035, 1037, 1038, 1039, 1055, 1058, 1062, 9605, 9660};
inline constexpr code_set<10> geocentric{1031, 1032, 1033, 1034, 1053, 1056, 1061, 1065, 1066, 9604};
inline constexpr code_set<9> helmert{1031, 1032, 1033, 1035, 1037, 1038, 9603, 9606, 9607};

// The sorted union of two sorted sets, N its size.
template <std::size_t N, std::size_t A, std::size_t B>
constexpr code_set<N> united(const code_set<A>& a, const code_set<B>& b) {
    code_set<N> out{};
    std::size_t i = 0, j = 0, n = 0;
    while (i < A || j < B) {
        std::int32_t next = 0;
        if (j == B || (i < A && a[i] < b[j])) {
            next = a[i++];
        } else if (i == A || b[j] < a[i]) {
            next = b[j++];
        } else {
            next = a[i++];
            ++j;
        }
        if (n == N) throw "the union is larger than its declared size";
        out[n++] = next;
    }
    if (n != N) throw "the union is smaller than its declared size";
    return out;
}

// Built once, rather than by every EPSG reader into shared sets.
inline constexpr code_set<19> supported = united<19>(geographic_2d, geocentric);
inline constexpr code_set<22> all = united<22>(supported, grid);

template <std::size_t N>
constexpr bool contains(const code_set<N>& set, std::int32_t code) {
    return std::binary_search(set.begin(), set.end(), code);
}
}  // namespace method_codes

// The names by which the CRS catalogue recognises projections and WKT texts.
namespace crs_catalogue {
// Whole-name matches.
inline constexpr std::array<std::string_view, 19> projection_names{
    "Mercator",
    "Albers Equal Area",
    "American Polyconic",
    "Lambert Azimuthal Equal Area",
    "Hotine Oblique Mercator (Variant A)",
    "Hotine Oblique Mercator (Variant B)",
    "Hotine Oblique Mercator (RSO)",
    "Hotine Oblique Mercator",
    "Oblique Mercator",
    "Lambert Conic Conformal (2SP Belgium)",
    "Lambert Conic Conformal (1SP West Orientated)",
    "Lambert Conic Conformal (2SP Michigan)",
    "Cassini-Soldner",
    "Equirectangular (Spherical Earth)",
    "New Zealand Map Grid",
    "Stereographic",
    "Tangent Plane",
    "Irish Grid",
    "Local Construction Grid",
};
// Matches anywhere in a name.
inline constexpr std::array<std::string_view, 13> projection_name_parts{
    "Transverse Mercator (North Oriented)",
    "Transverse Mercator (South Oriented)",
    "Transverse Mercator (North Orientated)",
    "Transverse Mercator (South Orientated)",
    "Transverse Mercator (North Hemisphere)",
    "Transverse Mercator (South Hemisphere)",
    "Transverse Mercator (North oriented)",
    "Transverse Mercator (South oriented)",
    "Lambert Conic Conformal (One Standard Parallel)",
    "Lambert Conic Conformal (Two Standard Parallels)",
    "Dutch Datum (RD) / Stereographic",
    "OS GB 1936 / Transverse Mercator (North Oriented)",
    "OS GB 1936 / Transverse Mercator (North Orientated)",
};
// Roots of a WKT1 coordinate system.
inline constexpr std::array<std::string_view, 8> wkt1_roots{wkt::compd_cs, wkt::fitted_cs, wkt::geoccs,  wkt::geogcs,
                                                            wkt::local_cs, wkt::projcs,    wkt::vert_cs, "VDATUM"};
// Roots of a WKT2 text, which the catalogue converts.
inline constexpr std::array<std::string_view, 5> wkt2_roots{"GEODCRS", "GEODETICCRS", "PROJCRS", "PROJECTEDCRS",
                                                            "COMPOUNDCRS"};
}  // namespace crs_catalogue

// The WKT writer's tokens: two point into the bracket set.
namespace wkt_writer {
inline constexpr std::string_view brackets = "()[]";
inline constexpr std::string_view separators = ",\"";

struct token {
    std::string_view text;
    std::int32_t kind;
};

inline constexpr token open{brackets.substr(2, 1), 2};
inline constexpr token close{brackets.substr(3, 1), 3};
}  // namespace wkt_writer

// The METADATA name a time-dependent Helmert gives an unnamed definition.
namespace metadata {
inline constexpr std::string_view time_dependent_name = "time_dep";
}  // namespace metadata

}  // namespace Orv::geo2::vocab
