/*
 * Moves coordinates between two reference systems along one of two routes, picked once at set-up.
 * Set-up first tries a pipeline of separate steps: unproject to geographic, shift the datum by
 * grid or by parameters, project again. If that cannot be built, each end's coordinate manager is
 * completed towards a common hub datum, and points go from the source datum to the hub and on to
 * the target datum. Both routes report through status_, which is rewritten for each point, so a
 * process-wide lock is taken by the public transform methods, while the apply_ methods expect it
 * to be held already.
 */
#include "geo2/manager/CrsTransform.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridShiftOperation.h"
#include "geo2/items/AreaOfUse.h"
#include "geo2/operations/AffineCompositions.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2 {

namespace {

// Serialises every application of every transform in the process.
std::mutex application_lock;

constexpr double radians_per_degree = 0.017453292519943295;
// The degree factor divided by 3600, so the radians in one arcsecond. helmert_parameters divides
// by it to express angles in arcseconds.
constexpr double arcsecond_factor = 4.84813681109536e-06;
constexpr double ppm_factor = 1e-6;
// An end with this extent says nothing about where the data lies, so setup_pipeline lets the other
// end's extent decide.
constexpr epsg_code world_extent = 1262;
// Stored in pipeline_code_ when the all-zero shift below was used, in place of the code of an
// operation found in the dataset.
constexpr std::int64_t zero_towgs84_code = 100;
// With this mode setup_pipeline gives up when a lone node of the ends cannot be built, instead of
// going on to search the dataset.
constexpr int mode_single_node_only = 4;

const char* const zero_towgs84 = "TOWGS84[0,0,0,0,0,0,0]";

// An end without codes yields 0, so 0 has to be read as "unknown" and not as a code.
epsg_code geographic_of(const TransformEndpoint& end) {
    return end.codes() != nullptr ? end.codes()->geographic_crs : 0;
}

epsg_code area_of(const TransformEndpoint& end) { return end.codes() != nullptr ? end.codes()->extent : 0; }

// The order changes here: degree_area is constructed as west, east, south, north, while the box is
// filled as west, south, east, north.
bounding_box box_of(const degree_area& a) {
    return {static_cast<double>(a.west()), static_cast<double>(a.south()), static_cast<double>(a.east()),
            static_cast<double>(a.north())};
}

// Whether the boxes of both extents overlap once a box across 180 is taken
// 360 west; the overlap in box.
bool overlapping_extents(epsg_database& database, epsg_code a, epsg_code b, bounding_box& box) {
    // The starting values are only placeholders for read_extent to fill. If either extent cannot
    // be read the result is false and box is left untouched.
    degree_area first("", -180.0, 180.0, -90.0, 90.0), second("", -180.0, 180.0, -90.0, 90.0);
    if (!database.read_extent(a, first) || !database.read_extent(b, second)) return false;
    bounding_box p = box_of(first), q = box_of(second);
    // Boxes are moved only when they do not meet as they stand. For example 170..190 against
    // -175..-160 has no overlap; the first box becomes -190..-170 and the overlap is then
    // -175..-170.
    if (!p.intersects(q)) {
        if (p.max_x > 180.0) p -= vertex<double>{360.0, 0.0, 0.0};
        if (q.max_x > 180.0) q -= vertex<double>{360.0, 0.0, 0.0};
    }
    if (!p.intersects(q)) return false;
    box = p.intersection(q);
    return true;
}

// The first top-level TRANSFORM of the text, else its first node.
const wkt::wkt_object* transform_node(const wkt::wkt_object& root) {
    // TRANSFORM is preferred and GEOGTRAN is the fallback. With neither present the result is
    // null, which the callers treat as having no usable operation.
    if (const wkt::wkt_object* t = root.find("TRANSFORM")) return t;
    if (const wkt::wkt_object* t = root.find("GEOGTRAN")) return t;
    return nullptr;
}

// Either of the two parameter names marks the end as depending on time; set_epoch_of later looks
// for the same two names to write the epoch.
bool has_time_dependent_node(const TransformEndpoint& end) {
    const wkt::wkt_object* list = end.wkt();
    return list != nullptr && (list->find("PARAM_MT", "time_dependent_coordinate_frame") != nullptr ||
                               list->find("PARAM_MT", "time_dependent_position_vector") != nullptr);
}

// The definition of the manager's current datum: the first whose source or
// target it is.
const transformation* current_datum_transformation(const coordinate_manager& manager) {
    const std::string& current = manager.current_datum_name();
    for (const transformation_definition& d : manager.transformation_definitions()) {
        // Definitions without a transformation are passed over, so a later match can still be
        // found. The result points into the manager's own definitions and must not outlive them.
        if (d.transformation() == nullptr) continue;
        if (d.source_datum().name() == current || d.target_datum().name() == current) return d.transformation();
    }
    return nullptr;
}

}  // namespace

// No ends are made here. Until there are some, applying the transform only sets
// status_transformation_failed and leaves the coordinates as given.
CrsTransform::CrsTransform(epsg_database* database, const geoid_model_registry* registry)
    : database_(database), geoid_registry_(registry) {}

CrsTransform::CrsTransform(epsg_database* database, const geoid_model_registry* registry,
                           const CrsDefinition* source, const CrsDefinition* target, int mode)
    : database_(database), geoid_registry_(registry) {
    // The ends have to exist before set_up runs, because setup_pipeline and set_up_managers both
    // return false without them. Code 0 asks for a search; the forward flag is read only for a
    // non-zero code.
    make_ends(source, target);
    set_up(0, mode, true);
}

CrsTransform::CrsTransform(epsg_database* database, const geoid_model_registry* registry,
                           const CrsDefinition* source, const CrsDefinition* target, std::int32_t code, bool forward,
                           int mode)
    : database_(database), geoid_registry_(registry) {
    make_ends(source, target);
    // The given code is used instead of a search. If the dataset has no text for it, set-up
    // carries on with the managers.
    set_up(static_cast<std::int64_t>(code), mode, forward);
}

CrsTransform::~CrsTransform() { release(); }

// Makes both ends or neither: when the second constructor throws, the first end is dropped as
// well. The other methods rely on this when they test the two pointers together.
void CrsTransform::make_ends(const CrsDefinition* source, const CrsDefinition* target) {
    try {
        source_ = std::make_unique<TransformEndpoint>(database_, source, true);
        target_ = std::make_unique<TransformEndpoint>(database_, target, false);
    } catch (...) {
        source_.reset();
        target_.reset();
    }
    compute_identification();
}

void CrsTransform::compute_identification() {
    // The value is 2 when both ends exist and are identified, and 3 in every other case, including
    // missing ends. release() puts it back to -1.
    identification_ = source_ && target_ && source_->is_identified() && target_->is_identified() ? 2 : 3;
}

// Runs the two routes in order of preference. An exception in the pipeline only rules that route
// out, and finish_setup then tries the managers; an exception there ends the set-up and releases
// everything. A more specific status set earlier is kept, since the general failure is written
// only over status_ok.
void CrsTransform::set_up(std::int64_t code, int mode, bool forward) {
    try {
        pipeline_ = setup_pipeline(code, mode, forward);
    } catch (...) {
        pipeline_ = false;
    }
    try {
        finish_setup();
    } catch (...) {
        release();
        if (status_ == status_ok) status_ = status_initialization_failed;
    }
}

void CrsTransform::rebuild() {
    if (!source_ || !target_) return;
    // The definition pointers are read out first because release() destroys the ends that hold
    // them. The definitions themselves must still be alive, as the new ends are made from them.
    const CrsDefinition* source = source_->from;
    const CrsDefinition* target = target_->from;
    const int mode = vertical_mode_;
    release();
    // release() leaves status_ alone, so an earlier failure has to be cleared here. Otherwise the
    // new set-up would start with it and apply_2d could refuse every point.
    status_ = status_ok;
    make_ends(source, target);
    set_up(0, mode, true);
}

// Drops everything set-up produced but keeps the database and registry pointers, which rebuild()
// needs again. status_ is kept on purpose, so that the reason for a failed set-up can still be
// read afterwards.
void CrsTransform::release() {
    source_.reset();
    target_.reset();
    to_geographic_.reset();
    from_geographic_.reset();
    datum_shift_.reset();
    grid_shift_.reset();
    // This pointer was obtained from grid_shift_, so it must not survive it.
    current_grid_ = nullptr;
    transformation_wkt_.reset();
    secondary_wkt_.reset();
    pipeline_ = three_d_ = valid_ = equivalent_ = wrap_longitudes_ = time_dependent_ = false;
    identification_ = -1;
    vertical_mode_ = 0;
    grid_status_ = grid_ok;
    pipeline_code_ = 0;
    secondary_code_ = 0;
}

std::string CrsTransform::status_text() const {
    switch (status_) {
        case status_ok: return "OK";
        case status_initialization_failed: return "Initialization Failed";
        case status_out_of_grid: return "Out of Grid Bounds";
        case status_transformation_failed: return "Transformation Failed";
        case status_bad_epsg_input: return "Bad EPSG Input";
        default: return "Unknown Error";
    }
}

std::string CrsTransform::grid_status_text() const {
    switch (grid_status_) {
        case grid_ok: return "OK";
        case grid_failed:
            return "Grid transformations failed - could be out of range or grid file is not installed. Examine the "
                   "WKT string to obtain the filenames of the grid.";
        default: return "Unknown Error";
    }
}

// ---- queries ---------------------------------------------------------------------

bool CrsTransform::set_vertical_mode(int mode) {
    vertical_mode_ = mode;
    for (TransformEndpoint* end : {source_.get(), target_.get()}) {
        if (end == nullptr) continue;
        if (mode == 1) {
            end->kind_flags = static_cast<std::uint16_t>(end->kind_flags & ~0x20u);
        } else if (mode == 0 && end->manager() != nullptr) {
            end->kind_flags = end->manager()->crs_kind_flags(true);
        }
    }
    equivalent_ = is_equivalent(false);
    return equivalent_;
}

// Both ends must exist, because they are dereferenced without a test.
bool CrsTransform::same_ids() const {
    // Two definitions that were not recognised share id 0 and are not the same CRS.
    return source_->id() != 0 && source_->id() == target_->id();
}

// Goes from cheap tests to costly ones: hub flags, ids, horizontal codes, geographic codes, and
// only at the end a comparison of the WKT trees. A missing end is never equivalent to anything.
bool CrsTransform::is_equivalent(bool by_code) const {
    if (!source_ || !target_) return false;
    if (source_->is_hub && target_->is_hub) return true;
    if (same_ids()) return true;
    if (by_code && source_->horizontal_code() != 0 && source_->horizontal_code() == target_->horizontal_code())
        return true;
    const epsg_code a = geographic_of(*source_), b = geographic_of(*target_);
    // Two codes of the WGS 84 family count as the same base only while neither end carries
    // transformations of its own, since those could still move the coordinates.
    const bool both_wgs84 = is_wgs84_equivalent_code(a) && is_wgs84_equivalent_code(b) &&
                            !source_->has_transformations() && !target_->has_transformations();
    // From here on the geographic bases are known to agree, which is why the GEOGCS node can be
    // left out of the comparison below.
    if (!both_wgs84 && a != b) return false;
    const auto plain_geographic = [](const TransformEndpoint& e) {
        return e.valid() && !e.projected() && !e.compound() && !e.vertical_datum_coded() && !e.has_transformations();
    };
    // For two plain geographic ends the base is all there is to compare, so no look at the text is
    // needed.
    if (plain_geographic(*source_) && plain_geographic(*target_)) return true;
    if (source_->wkt() == nullptr || target_->wkt() == nullptr) return false;
    // Works on a copy, so the ends keep their full trees. AUTHORITY nodes are removed because they
    // only label a definition: the same projection under two codes should still compare equal.
    const auto stripped = [](const wkt::wkt_object& list) {
        wkt::wkt_object copy(list);
        if (const wkt::wkt_object* g = copy.find("GEOGCS")) copy.remove(g);
        copy.remove_all("AUTHORITY");
        return copy;
    };
    return stripped(*source_->wkt()).equals(stripped(*target_->wkt()), false);
}

bool CrsTransform::needs_datum_shift() const {
    if (!source_ || !target_) return false;
    const epsg_code a = geographic_of(*source_), b = geographic_of(*target_);
    // Codes of the WGS 84 family are treated as one datum, so a pair of them needs no shift
    // although the numbers differ.
    return a != b && !(is_wgs84_equivalent_code(a) && is_wgs84_equivalent_code(b));
}

bool CrsTransform::manager_has_no_shift(const coordinate_manager* manager) {
    // A null manager gives false: the answer is true only for a manager that was actually looked
    // at.
    return manager != nullptr && manager->get_projection_grid_shift() == nullptr &&
           manager->get_local_grid() == nullptr;
}

double CrsTransform::vertical_scale() const {
    if (!source_ || !target_) return 1.0;
    // The target factor is on top, so a height is divided by this value to convert it. From a
    // factor of 1 to one of 0.3048 the result is 0.3048, and a height of 30.48 becomes 100, just
    // as in apply_3d.
    return target_->vertical_unit_factor() / source_->vertical_unit_factor();
}

std::size_t CrsTransform::grid_file_count() const {
    return (source_ ? source_->grid_file_count() : 0) + (target_ ? target_->grid_file_count() : 0);
}

std::string CrsTransform::non_hub_wkt() const {
    std::string text;
    if (source_ && target_) {
        // With neither end a hub the text stays empty. With both, the second assignment wins and
        // the source's text is returned.
        if (source_->is_hub) text = target_->wkt_text();
        if (target_->is_hub) text = source_->wkt_text();
    }
    return text;
}

std::string CrsTransform::transformation_wkt_text() const {
    return transformation_wkt_ ? transformation_wkt_->to_string(false) : std::string();
}

// Replaces the datum step of a pipeline by the first TRANSFORM node of the text. It takes effect
// only where a datum step exists already.
void CrsTransform::set_datum_transformation_wkt(const std::string& text, bool forward) {
    pipeline_ = true;
    if (!datum_shift_) return;
    try {
        const wkt::wkt_object parsed(text);
        const wkt::wkt_object* node = parsed.find("TRANSFORM");
        if (node == nullptr) return;
        transformation_definition definition;
        wkt::wkt_reader reader;
        if (!reader.read_transformation_definition(*node, definition, nullptr) ||
            definition.transformation() == nullptr)
            return;
        // The new step is built and inverted in local objects and moved into datum_shift_ last. A
        // failure at any earlier point therefore leaves the working step in place.
        std::unique_ptr<transform> t;
        definition.transformation()->make_transform(t);
        if (!t) return;
        auto shift = std::make_unique<combine>(std::move(t));
        if (!forward) shift->invert();
        datum_shift_ = std::move(shift);
    } catch (...) {
        // The datum step stays as it was.
    }
}

bool CrsTransform::source_helmert(double out[7]) const {
    // The source is asked before the target, and the first end that yields parameters wins. Hub
    // ends are passed over, and out is written only when the result is true.
    for (const TransformEndpoint* end : {source_.get(), target_.get()}) {
        if (end == nullptr || end->is_hub || end->manager() == nullptr) continue;
        if (helmert_parameters(current_datum_transformation(*end->manager()), out)) return true;
    }
    return false;
}

// Fills out with three translations, three rotations and the scale difference, each brought to a
// fixed unit. Translations are multiplied by the linear unit's factor, rotations come out in
// arcseconds and the scale in parts per million.
bool CrsTransform::helmert_parameters(const transformation* t, double out[7]) {
    // The cast gives null for a null argument as well as for another kind of transformation, so
    // callers may pass on a failed lookup directly.
    const auto* matrix = dynamic_cast<const transformation_matrix*>(t);
    if (matrix == nullptr || matrix->transformation_class() != 1) return false;
    const double length = matrix->linear_unit().factor();
    // The unit's factor is measured against the wanted unit. An angular unit that is itself the
    // arcsecond gives 1, so values pass unchanged; a scale unit with factor 1 gives 1000000, so a
    // stored 0.000002 becomes 2.
    const double angle = matrix->angular_unit().factor() / arcsecond_factor;
    const double scale = matrix->scale_unit().factor() / ppm_factor;
    const vertex<double>& d = matrix->translations();
    const vertex<double>& r = matrix->rotations();
    out[0] = d.x * length;
    out[1] = d.y * length;
    out[2] = d.z * length;
    // The sign is turned for the three rotations only, so out follows the opposite rotation
    // convention to the matrix.
    out[3] = -r.x * angle;
    out[4] = -r.y * angle;
    out[5] = -r.z * angle;
    out[6] = matrix->scale_difference() * scale;
    return true;
}

// ---- set-up ----------------------------------------------------------------------

bool CrsTransform::supports_pipeline(const coordinate_manager* manager) {
    if (manager == nullptr) return false;
    for (const transformation_definition& d : manager->transformation_definitions()) {
        const transformation* t = d.transformation();
        // The pipeline is tried only with classes 0 to 2. Of these, build_datum_step can build 1
        // (parametric) and 2 (grid).
        if (t != nullptr && (t->transformation_class() < 0 || t->transformation_class() > 2)) return false;
    }
    if (const map_projection* p = manager->get_map_projection()) {
        const std::int32_t method = p->method_code();
        if (method == 9818 || method == 9806) return false;
    }
    // The pipeline has no step for a local grid, so an end with one would lose that part of its
    // conversion.
    return manager->get_local_grid() == nullptr;
}

// Finds out whether a stored operation has to run forward by comparing its two systems with the
// source's geographic code. For an operation stored from 4267 to 4326, a source on 4267 gives true
// and a source on 4326 gives false. The argument given is the answer when neither column matches
// or there is nothing to look up.
bool CrsTransform::dataset_direction(std::int64_t code, bool given) const {
    if (database_ == nullptr || !source_) return given;
    // A negative code denotes the reversed operation; the dataset is asked for the positive one.
    const epsg_code stored = code < 0 ? -code : code;
    const epsg_code from = database_->select_unique_code("coord_op_code", stored, "source_crs_code",
                                                         "epsg_coordoperation");
    const epsg_code to = database_->select_unique_code("coord_op_code", stored, "target_crs_code",
                                                       "epsg_coordoperation");
    const epsg_code source_geographic = geographic_of(*source_);
    if (to != 0 && to == source_geographic && from != source_geographic) return false;
    if (from != 0 && from == source_geographic) return true;
    return given;
}

// Reads the operation's text from the dataset and turns it into a datum step. grid reports a grid
// operation, and skipped reports one that was found but runs the wrong way, which tells
// setup_pipeline to search in the opposite direction.
bool CrsTransform::build_from_code(std::int64_t code, bool forward, bool& grid, bool& skipped) {
    skipped = false;
    std::string note;
    const std::string text = database_->transformation_wkt(code, 0, 0, note);
    transformation_wkt_ = std::make_unique<wkt::wkt_object>(text);
    const wkt::wkt_object* node = transform_node(*transformation_wkt_);
    if (node == nullptr) return false;
    transformation_definition definition;
    coordinate_manager manager;
    wkt::wkt_reader reader;
    if (!reader.read_transformation_definition(*node, definition, &manager)) return false;
    transformation* t = definition.transformation();
    if (t == nullptr) return false;
    // build_datum_step fetches the datums from the manager by position, 0 for the source and 1 for
    // the target, so the transformation is tied to the same positions.
    t->source_datum().set_index(0);
    t->target_datum().set_index(1);
    if (t->transformation_class() == 2) {
        // Grid operations shift one way only.
        if (!forward) {
            skipped = true;
            // The text is dropped together with the operation, so that transformation_wkt_text()
            // does not describe one that is not applied.
            transformation_wkt_.reset();
            return false;
        }
        grid = true;
    }
    return build_datum_step(*t, manager, forward, source_->prime_meridian(), target_->prime_meridian());
}

// Fills grid_shift_ for a class 2 transformation and datum_shift_ for a class 1. The class 1
// branch does not touch grid_shift_, and setup_secondary depends on that: it adds the parametric
// step beside a grid that is already set up.
bool CrsTransform::build_datum_step(const transformation& t, const coordinate_manager& manager, bool forward,
                                    double source_meridian, double target_meridian) {
    // The old parametric step goes first, so after a failure there is none, rather than one from
    // an earlier attempt.
    datum_shift_.reset();
    if (!manager_has_no_shift(&manager)) return false;
    if (t.transformation_class() == 2) {
        if (!forward) return false;
        // A grid transformation's operation wraps the grid operation of its shift.
        std::unique_ptr<operation> op;
        const auto* grids = dynamic_cast<const transformation_grid*>(&t);
        if (grids != nullptr && grids->grid_shift() != nullptr)
            grids->grid_shift()->new_operation(op);
        else
            t.new_operation(op);
        auto* grid = dynamic_cast<grid_position_operation*>(op.get());
        if (grid == nullptr) return false;
        // Ownership is given up only after the cast has succeeded. On the return above, op still
        // owns the operation and frees it.
        op.release();
        grid_shift_.reset(grid);
        // The remembered grid belonged to the previous operation, which the line above has just
        // destroyed.
        current_grid_ = nullptr;
        if (source_) source_->hub_kind_flags = hub_geographic_kind;
        return true;
    }
    if (t.transformation_class() != 1) return false;
    std::unique_ptr<transform> step;
    t.make_transform(step);
    if (!step) return false;
    // The inverse is built into a separate pointer and then replaces the step. It may come back
    // empty, which is caught by the test of step further down.
    if (!forward) {
        std::unique_ptr<transform> reverse;
        step->inverse(reverse);
        step = std::move(reverse);
    }
    // The ellipsoids have to follow the direction. Forward runs from datum 0 to datum 1; backward
    // runs from 1 to 0, matching the inverted step.
    const geodetic_datum* first = manager.get_datum(forward ? 0 : 1);
    const geodetic_datum* second = manager.get_datum(forward ? 1 : 0);
    if (first == nullptr || second == nullptr || !step) return false;
    // The meridians enter the chain only when they differ. They are held in degrees while the
    // chain takes radians, so 2.5 degrees is passed as about 0.0436.
    if (source_meridian != target_meridian) {
        datum_shift_ = std::make_unique<combine>(geographic_chain(
            prime_meridian(source_meridian * radians_per_degree), first->ellipsoid(), *step, second->ellipsoid(),
            prime_meridian(target_meridian * radians_per_degree)));
    } else {
        datum_shift_ = std::make_unique<combine>(geographic_chain(first->ellipsoid(), *step, second->ellipsoid()));
    }
    return true;
}

// Builds the datum step from a node carried by one of the ends. The node describes the way from
// that end to the hub, so the source's node is used forward and the target's backward.
bool CrsTransform::setup_from_node(const wkt::wkt_object& node, TransformEndpoint& end, bool forward, bool& grid) {
    wkt::wkt_reader reader;
    if (node.keyword() == "TOWGS84") {
        std::unique_ptr<transformation_matrix> matrix;
        if (!reader.read_towgs84(node, matrix) || !matrix || end.manager() == nullptr) return false;
        // A TOWGS84 node holds only numbers and names no datums. They are taken from the end's
        // manager, its own datum as source and the hub as target.
        const geodetic_datum* own = end.manager()->find_datum(end.datum_name);
        const geodetic_datum* hub = end.manager()->find_datum(end.hub_datum_name);
        if (own == nullptr || hub == nullptr) return false;
        coordinate_manager manager;
        // The returned indices are checked because build_datum_step relies on 0 and 1. If the
        // second datum does not get a place of its own, the node cannot be used.
        if (manager.add_datum(*own) != 0 || manager.add_datum(*hub) != 1) return false;
        matrix->source_datum().set_index(0);
        matrix->target_datum().set_index(1);
        return build_datum_step(*matrix, manager, forward, source_->prime_meridian(), target_->prime_meridian());
    }
    if (node.keyword() == "TRANSFORM") {
        transformation_definition definition;
        coordinate_manager manager;
        if (!reader.read_transformation_definition(node, definition, &manager)) return false;
        const transformation* t = definition.transformation();
        if (t == nullptr) return false;
        // The flag tells the caller that a secondary step is wanted. A grid node of the target
        // still fails below, as build_datum_step refuses a grid run backward.
        if (t->transformation_class() == 2) grid = true;
        return build_datum_step(*t, manager, forward, source_->prime_meridian(), target_->prime_meridian());
    }
    return false;
}

// Adds the parametric step used for points the grid does not cover. The sign of code carries the
// direction: 1234 is applied as stored and -1234 inverted, while the text is read under 1234 both
// times. Failing here is not an error; such points then pass the datum step unshifted.
void CrsTransform::setup_secondary(std::int64_t code) {
    std::string note;
    const epsg_code stored = code < 0 ? -code : code;
    secondary_wkt_ = std::make_unique<wkt::wkt_object>(database_->transformation_wkt(stored, 0, 0, note));
    secondary_code_ = code;
    const wkt::wkt_object* node = transform_node(*secondary_wkt_);
    if (node == nullptr) return;
    transformation_definition definition;
    coordinate_manager manager;
    wkt::wkt_reader reader;
    if (!reader.read_transformation_definition(*node, definition, &manager)) return;
    transformation* t = definition.transformation();
    if (t == nullptr) return;
    t->source_datum().set_index(0);
    t->target_datum().set_index(1);
    build_datum_step(*t, manager, code > 0, source_->prime_meridian(), target_->prime_meridian());
}

// Tries to express the whole conversion as separate steps and returns false to leave it to the
// managers. The choices are tried in a fixed order: an explicit code, equal datums, the preferred
// operation, a lone node of the ends, a search forward, a search in reverse, and last the zero
// shift.
bool CrsTransform::setup_pipeline(std::int64_t code, int mode, bool forward) {
    pipeline_ = false;
    if (!source_ || !target_ || database_ == nullptr || !source_->valid() || !target_->valid()) return false;
    TransformEndpoint& source = *source_;
    TransformEndpoint& target = *target_;
    // With id 1 at either end no step is built at all, so apply_pipeline_2d applies nothing but
    // the unit factors.
    if (source.id() == 1 || target.id() == 1) {
        source.is_hub = target.is_hub = true;
        grid_status_ = grid_empty_crs;
        pipeline_ = true;
        return true;
    }
    if (source.has_transformations() || target.has_transformations() || source.compound() || target.compound() ||
        !supports_pipeline(source.manager()) || !supports_pipeline(target.manager()))
        return false;
    epsg_database& database = *database_;

    // 4. The area the dataset's choices are made for.
    epsg_code area = no_extent_area;
    bool area_from_world = false;
    if (source.projected()) {
        // The source contributes the inverse of its projection and the target a copy of its own.
        // An end that is not projected leaves its step empty, and apply_pipeline_2d skips it.
        if (const map_projection* p = source.manager()->get_map_projection()) p->inverse(to_geographic_);
        area = area_of(source);
    }
    if (target.projected()) {
        if (const map_projection* p = target.manager()->get_map_projection()) p->clone(from_geographic_);
        // When both ends are projected this replaces the source's extent, so the target's area
        // guides the search.
        area = area_of(target);
    }
    // A world-wide extent would not narrow the search, so the other end's extent takes its place.
    // With a world-wide source and a regional target, the target's region is used.
    if (area == no_extent_area || area == world_extent) {
        if (area_of(source) == world_extent) {
            area = area_of(target);
            area_from_world = true;
        }
        if (area_of(target) == world_extent) area = area_of(source);
    }
    if (area == no_extent_area) {
        // Without a single extent code, the overlap of both areas is handed to the database as a
        // box instead. If there is no overlap, no box is set.
        bounding_box box;
        if (overlapping_extents(database, area_of(source), area_of(target), box))
            database.set_user_extent(box.min_x, box.max_x, box.min_y, box.max_y);
    }
    const epsg_code reverse_area = area_from_world ? area_of(target) : area;
    const epsg_code source_geographic = geographic_of(source);
    const epsg_code target_geographic = geographic_of(target);

    bool grid = false;
    epsg_code found = 0;
    bool skipped = false;
    bool reverse_search = false;
    std::string version;

    if (code != 0) {
        std::string note;
        // An unknown code ends the pipeline route here; no other operation is searched for in its
        // place.
        if (database.transformation_wkt(code, 0, 0, note).empty()) return false;
        found = code;
        pipeline_ = build_from_code(code, forward, grid, skipped);
    } else {
        bool source_single = true, target_single = true;
        const wkt::wkt_object* source_node = source.datum_transformation_node(source_single);
        const wkt::wkt_object* target_node = target.datum_transformation_node(target_single);
        // The datums agree and neither end brings a node, so no datum step is needed and only the
        // projections remain. Code 0 records that no operation was used.
        if ((source_geographic == target_geographic ||
             (is_wgs84_equivalent_code(source_geographic) && is_wgs84_equivalent_code(target_geographic))) &&
            source_node == nullptr && target_node == nullptr) {
            pipeline_ = true;
            pipeline_code_ = 0;
            return true;
        }
        // 7. The fixed choices, a lone node of the ends, the dataset's search.
        epsg_code second = 0;
        const epsg_code preferred = TransformEndpoint::preferred_transformation(
            database, source_geographic, target_geographic, area, second);
        const epsg_code preferred_back = TransformEndpoint::preferred_transformation(
            database, target_geographic, source_geographic, reverse_area, second);
        if (preferred != 0) {
            found = preferred;
            pipeline_ = build_from_code(preferred, dataset_direction(preferred, true), grid, skipped);
            // A grid operation that would have to run backward has been skipped, so an operation
            // stored the other way round is tried instead.
            reverse_search = skipped;
        } else if (preferred_back == 0) {
            const bool both_single = source_single && target_single;
            // True when exactly one end has a node and neither end has several to choose from.
            // That node alone then leads across, and the dataset is not searched.
            if (both_single && ((source_node != nullptr) != (target_node != nullptr))) {
                bool node_grid = false;
                const bool built = source_node != nullptr ? setup_from_node(*source_node, source, true, node_grid)
                                                          : setup_from_node(*target_node, target, false, node_grid);
                if (built) {
                    pipeline_ = true;
                    return true;
                }
                if (mode == mode_single_node_only) return false;
            }
            if (const epsg_code c = database.find_transformation(source_geographic, target_geographic, area, 0, version);
                c != 0) {
                found = c;
                pipeline_ = build_from_code(c, dataset_direction(c, true), grid, skipped);
                reverse_search = skipped;
            } else {
                reverse_search = true;
            }
        } else {
            reverse_search = true;
        }
        // 9. The reverse search.
        if (reverse_search) {
            // A fixed choice that exists only for the opposite direction is not built here; the
            // managers take over.
            if (preferred_back != 0) return false;
            if (const epsg_code c =
                    database.find_transformation(target_geographic, source_geographic, reverse_area, 0, version);
                c != 0) {
                std::string note;
                transformation_wkt_ = std::make_unique<wkt::wkt_object>(database.transformation_wkt(c, 0, 0, note));
                const wkt::wkt_object* node = transform_node(*transformation_wkt_);
                transformation_definition definition;
                coordinate_manager manager;
                wkt::wkt_reader reader;
                // Only parametric operations can be turned round, so a grid found in this search
                // is refused.
                if (node != nullptr && reader.read_transformation_definition(*node, definition, &manager) &&
                    definition.transformation() != nullptr && definition.transformation()->transformation_class() == 1) {
                    found = c;
                    transformation* t = definition.transformation();
                    t->source_datum().set_index(0);
                    t->target_datum().set_index(1);
                    // The operation was searched from target to source, so running it backward is
                    // the default, and dataset_direction overrides this only if the stored codes
                    // say otherwise.
                    pipeline_ = build_datum_step(*t, manager, dataset_direction(c, false), source.prime_meridian(),
                                                 target.prime_meridian());
                } else {
                    transformation_wkt_.reset();
                }
            }
        }
    }

    // 10. The transformations the ends carry, else a zero shift through the hub.
    if (pipeline_) {
        pipeline_code_ = found;
    } else {
        bool source_single = true, target_single = true;
        const wkt::wkt_object* source_node = source.datum_transformation_node(source_single);
        const wkt::wkt_object* target_node = target.datum_transformation_node(target_single);
        if (source_single && target_single) {
            // Two nodes would need two shifts in a row, and the pipeline holds only one. The
            // managers can do this by way of the hub.
            if (source_node != nullptr && target_node != nullptr) return false;
            if (source_node != nullptr)
                pipeline_ = setup_from_node(*source_node, source, true, grid);
            else if (target_node != nullptr)
                pipeline_ = setup_from_node(*target_node, target, false, grid);
            if (pipeline_) pipeline_code_ = found;
        }
        if (!pipeline_) {
            const wkt::wkt_object zero(zero_towgs84);
            const wkt::wkt_object* node = zero.find("TOWGS84");
            bool unused = false;
            // The zero shift needs a hub at one end. It is then built on the other end, backward
            // when that is the target, because the way leads from the hub to it. If neither end is
            // a hub, the pipeline stays unset.
            if (node != nullptr && source.is_hub)
                pipeline_ = setup_from_node(*node, target, false, unused);
            else if (node != nullptr && target.is_hub)
                pipeline_ = setup_from_node(*node, source, true, unused);
            if (pipeline_) pipeline_code_ = zero_towgs84_code;
        }
    }

    // 11. A grid set-up gets the parametric step for points outside its grids.
    if (pipeline_ && grid) {
        epsg_code secondary = database.find_transformation(source_geographic, target_geographic, area, 0, version);
        // If the target uses another code of the WGS 84 family, the search is repeated with 4326,
        // which may have operations the first code lacks.
        if (secondary == 0 && is_wgs84_equivalent_code(target_geographic))
            secondary = database.find_transformation(source_geographic, 4326, area, 0, version);
        // The direction is folded into the sign, the form setup_secondary expects.
        if (secondary != 0) setup_secondary(dataset_direction(secondary, true) ? secondary : -secondary);
    }
    return pipeline_;
}

// Prepares the second route. Both ends need a manager that leads to the same hub datum, since
// apply_managers passes the point from one to the other there.
bool CrsTransform::set_up_managers() {
    if (!source_ || !target_) return false;
    TransformEndpoint& source = *source_;
    TransformEndpoint& target = *target_;
    if (source.manager() == nullptr || target.manager() == nullptr) return false;
    if (!source.is_hub) source.complete_to_wgs84(geoid_registry_);
    if (!target.is_hub) target.complete_to_wgs84(geoid_registry_);
    if (source.manager() == nullptr || target.manager() == nullptr) return false;
    // If the source's manager already knows the target's datum, that datum itself becomes the hub.
    // The target then counts as a hub and apply_managers skips its leg, leaving one conversion
    // instead of two. The branch below does the same with the ends exchanged.
    if ((target.kind_flags & 0x0F) == 2 && source.manager()->find_datum(target.datum_name) != nullptr) {
        source.hub_datum_name = target.hub_datum_name = target.datum_name;
        target.hub_kind_flags = target.kind_flags;
        target.is_hub = true;
    } else if ((source.kind_flags & 0x0F) == 2 && target.manager()->find_datum(source.datum_name) != nullptr) {
        source.hub_datum_name = target.hub_datum_name = source.datum_name;
        source.hub_kind_flags = source.kind_flags;
        source.is_hub = true;
    }
    // Decided after the hubs are settled, because a hub end is not converted and its
    // time-dependent node has no effect.
    time_dependent_ = (!source.is_hub && has_time_dependent_node(source)) ||
                      (!target.is_hub && has_time_dependent_node(target));
    return source.manager()->is_prepared() && target.manager()->is_prepared();
}

void CrsTransform::finish_setup() {
    // The managers are completed only when there is no pipeline. A pipeline therefore never
    // becomes time-dependent, and set_epoch() does nothing for it.
    valid_ = pipeline_ || set_up_managers();
    if (valid_) {
        three_d_ = source_->compound() || target_->compound();
        equivalent_ = is_equivalent(false);
    } else {
        // Releasing removes the ends, so each later application ends in
        // status_transformation_failed instead of working with a half-built route.
        release();
        if (status_ == status_ok) status_ = status_initialization_failed;
    }
}

// ---- application -------------------------------------------------------------------

void CrsTransform::apply_pipeline_2d(double& x, double& y) {
    try {
        // Input is brought to base units first: 1000 in a unit with factor 0.3048 goes in as
        // 304.8. The division by the target's factor at the end undoes this for the output unit.
        // The apply calls take the result first and the input second.
        vertex<double> p{x * source_->horizontal_unit_factor(), y * source_->horizontal_unit_factor(), 0.0};
        vertex<double> g = p;
        if (to_geographic_) to_geographic_->apply(g, p);
        vertex<double> r = g;
        bool shifted = false;
        // The grid has priority and the parametric step is the fallback. It is used when no grid
        // contains the point, the preparation fails, the value is missing or the grid throws.
        if (grid_shift_ && vertical_mode_ != 2) {
            try {
                current_grid_ = grid_shift_->position_shift_at(g);
                if (current_grid_ != nullptr && current_grid_->contains(g)) {
                    vertex<double> at = g;
                    if (current_grid_->prepare(at)) {
                        // The preparation may wrap or snap the point: the
                        // shift goes back onto the given one.
                        vertex<double> q;
                        current_grid_->apply(q, at);
                        // In degrees, with g.x at 190 and the prepared point at -170, a shifted
                        // value of -169.9 gets 360 added and becomes 190.1. The height is taken
                        // over unchanged.
                        q = {q.x + (g.x - at.x), q.y + (g.y - at.y), g.z};
                        const double none_x = current_grid_->missing_value.x;
                        const double none_y = current_grid_->missing_value.y;
                        // The difference between the given and the shifted point is compared with
                        // the grid's marker for missing values. The point counts as uncovered only
                        // if both components match.
                        if (!(g.x - q.x == none_x && g.y - q.y == none_y)) {
                            r = q;
                            shifted = true;
                        }
                    }
                }
            } catch (...) {
                // A failing grid does not fail the point. Clearing the result lets the parametric
                // step start again from the geographic position.
                r = g;
                shifted = false;
            }
        }
        // Without a parametric step r still equals g, so an uncovered point goes on unshifted.
        if (!shifted && datum_shift_) datum_shift_->apply(r, g);
        vertex<double> o = r;
        if (from_geographic_) from_geographic_->apply(o, r);
        x = o.x / target_->horizontal_unit_factor();
        y = o.y / target_->horizontal_unit_factor();
    } catch (const undefined_result&) {
        status_ = status_invalid_input;
        // A failed point comes back as 0, 0 on this route, so callers have to look at status_ and
        // not at the coordinates.
        x = y = 0.0;
    } catch (...) {
        status_ = status_other_error;
        x = y = 0.0;
    }
}

// Takes the point in two legs, from the source's datum to the hub and from there to the target's.
// The first leg writes its result back into h, where the second picks it up; a hub end skips its
// leg. Coordinates are assigned only after both legs, so a failure leaves the input in place.
void CrsTransform::apply_managers(double& x, double& y, double& z, bool with_height) {
    try {
        vertex<double> h{x * source_->horizontal_unit_factor(), y * source_->horizontal_unit_factor(),
                         with_height ? z * source_->vertical_unit_factor() : 0.0};
        std::uint16_t state = 0;
        if (coordinate_manager* m = source_->working_manager(); m != nullptr && !source_->is_hub) {
            m->set_source(h, m->datum_index(source_->datum_name), source_->kind_flags);
            m->get_result(h, m->datum_index(source_->hub_datum_name), source_->hub_kind_flags, state);
            note_grid_flags(state);
        }
        // Starting from h gives the right result when the target is the hub and the second leg
        // does not run.
        vertex<double> out = h;
        if (coordinate_manager* m = target_->working_manager(); m != nullptr && !target_->is_hub) {
            m->set_source(h, m->datum_index(target_->hub_datum_name), target_->hub_kind_flags);
            m->get_result(out, m->datum_index(target_->datum_name), target_->kind_flags, state);
            note_grid_flags(state);
        }
        x = out.x / target_->horizontal_unit_factor();
        y = out.y / target_->horizontal_unit_factor();
        if (with_height) {
            // The computed height is used only for compound ends or in vertical mode 1. Otherwise
            // the given height is merely converted: 100 with factor 0.3048 becomes 30.48 for a
            // target factor of 1.
            const double height = three_d_ || vertical_mode_ == 1 ? out.z : z * source_->vertical_unit_factor();
            z = height / target_->vertical_unit_factor();
        }
    } catch (const undefined_result&) {
        status_ = status_invalid_input;
    } catch (...) {
        status_ = status_other_error;
    }
}

// Converts one point in place. The caller must hold application_lock, because status_ and the grid
// and manager state change with each point.
void CrsTransform::apply_2d(double& x, double& y) {
    if (!source_ || !target_ || status_ == status_initialization_failed) {
        status_ = status_transformation_failed;
        return;
    }
    status_ = status_ok;
    // Returns before any unit, datum or wrapping step, so the point is handed back exactly as
    // given.
    if (same_ids()) return;
    if (pipeline_) {
        apply_pipeline_2d(x, y);
    } else {
        double z = 0.0;
        apply_managers(x, y, z, false);
    }
    // The finer codes set by the two routes are merged into one, so callers see a single failure
    // status.
    if (status_ != status_ok) status_ = status_transformation_failed;
    // Keeps an area across 180 in one piece once check_antimeridian has found one: -170 becomes
    // 190.
    if (wrap_longitudes_ && x < 0.0) x += 360.0;
}

void CrsTransform::apply_3d(double& x, double& y, double& z) {
    if (!source_ || !target_ || status_ == status_initialization_failed) {
        status_ = status_transformation_failed;
        return;
    }
    status_ = status_ok;
    if (same_ids()) return;
    // The pipeline works in two dimensions, so the height gets no datum shift and changes only its
    // unit.
    if (pipeline_) {
        apply_2d(x, y);
        // An undefined position makes the height undefined as well, instead of leaving a plausible
        // number beside it.
        if (std::isnan(x)) {
            z = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        z = z * source_->vertical_unit_factor() / target_->vertical_unit_factor();
    } else {
        apply_managers(x, y, z, true);
    }
    if (status_ != status_ok) status_ = status_transformation_failed;
}

void CrsTransform::transform_2d(double& x, double& y) {
    const std::lock_guard<std::mutex> hold(application_lock);
    apply_2d(x, y);
}

void CrsTransform::transform_3d(double& x, double& y, double& z) {
    const std::lock_guard<std::mutex> hold(application_lock);
    apply_3d(x, y, z);
}

void CrsTransform::transform_point(crs_point& p) {
    const std::lock_guard<std::mutex> hold(application_lock);
    apply_3d(p.x, p.y, p.z);
}

// Must not take the lock itself: transform_point does, and std::mutex cannot be locked twice by
// one thread.
void CrsTransform::transform_position(crs_point& p) { transform_point(p); }

// Returns the number of failed points and carries on after each failure. Missing arrays also give
// 0, so a result of 0 does not prove that anything was converted.
int CrsTransform::transform_arrays_2d(std::size_t count, double* xs, double* ys) {
    if (xs == nullptr || ys == nullptr) return 0;
    int failed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The lock is taken for each point, which lets other threads in between. status_ is read
        // while it is still held and so belongs to this point; after the loop it describes only
        // the last one.
        const std::lock_guard<std::mutex> hold(application_lock);
        apply_2d(xs[i], ys[i]);
        if (status_ != status_ok) ++failed;
    }
    return failed;
}

int CrsTransform::transform_arrays(std::size_t count, double* xs, double* ys, double* zs) {
    if (xs == nullptr || ys == nullptr) return 0;
    // Delegates before any lock is taken. Without heights the points go through the
    // two-dimensional route.
    if (zs == nullptr) return transform_arrays_2d(count, xs, ys);
    int failed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::lock_guard<std::mutex> hold(application_lock);
        apply_3d(xs[i], ys[i], zs[i]);
        if (status_ != status_ok) ++failed;
    }
    return failed;
}

void CrsTransform::transform_polylines(crs_polylines& lines) {
    // Here one lock covers all lines, so other threads wait until the last point is done. Failures
    // are not counted, and status_ tells only about the last point.
    const std::lock_guard<std::mutex> hold(application_lock);
    for (crs_polyline& line : lines)
        for (crs_point_2d& p : line) apply_2d(p.x, p.y);
}

bool CrsTransform::check_antimeridian(double x_west, double x_east, double y) {
    const std::lock_guard<std::mutex> hold(application_lock);
    // The flag has to be still false for the test, as apply_2d would otherwise add 360 to negative
    // longitudes and hide the jump. Once set, it stays until release().
    if (!wrap_longitudes_ && source_ && target_ && source_->projected() && !target_->projected()) {
        double wx = x_west, wy = y, ex = x_east, ey = y;
        apply_2d(wx, wy);
        apply_2d(ex, ey);
        // A west edge that lands at 175 and an east edge at -175 differ by 350, which can only
        // come from crossing 180. Without a crossing the west value is normally the smaller and
        // the difference negative.
        wrap_longitudes_ = wx - ex > 180.0;
    }
    return wrap_longitudes_;
}

void CrsTransform::set_epoch_of(TransformEndpoint& end, double t) {
    if (end.is_hub || end.working_wkt() == nullptr) return;
    wkt::wkt_object* list = end.working_wkt();
    wkt::wkt_object* node = list->find("PARAM_MT", "time_dependent_coordinate_frame");
    if (node == nullptr) node = list->find("PARAM_MT", "time_dependent_position_vector");
    if (node == nullptr) return;
    // Value 0 of the parameter is its name, so the epoch is written at index 1. If the node has no
    // such parameter yet, one is added.
    if (wkt::wkt_object* epoch = node->child("PARAMETER", "t"))
        epoch->set_number(1, t);
    else
        node->add_child(wkt::wkt_object("PARAMETER[\"t\"," + format_g(t) + "]"));
    // The manager was made from the old text, so the new epoch takes effect only after rebuilding
    // it.
    end.build_manager(false);
}

void CrsTransform::set_epoch(double t) {
    const std::lock_guard<std::mutex> hold(application_lock);
    // The flag is set only by set_up_managers, so this returns at once for transforms that use the
    // pipeline.
    if (!time_dependent_) return;
    try {
        if (source_) set_epoch_of(*source_, t);
        if (target_) set_epoch_of(*target_, t);
    } catch (...) {
        // An end that cannot be rebuilt keeps its manager.
    }
}

// Runs one point through the transform for its effect on the internal state and discards the
// coordinates. The result says that a centre was found, not that its conversion succeeded; status_
// tells that.
bool CrsTransform::prime_at_centre() {
    crs_point centre;
    if (!centre_point(centre)) return false;
    // Taken only after centre_point has returned, so the lock covers just the application.
    const std::lock_guard<std::mutex> hold(application_lock);
    apply_3d(centre.x, centre.y, centre.z);
    return true;
}

// Finds a point in the middle of the area common to both ends, in the source's own coordinates.
// out is written only on success.
bool CrsTransform::centre_point(crs_point& out) {
    if (!source_ || !target_) return false;
    bool found = false;
    crs_point centre;
    try {
        if (database_ != nullptr && area_of(*source_) != 0 && area_of(*target_) != 0) {
            bounding_box box;
            if (overlapping_extents(*database_, area_of(*source_), area_of(*target_), box)) {
                // The middle of the overlap in degrees: a box of -10..20 by 40..60 gives 5, 50.
                centre = {(box.min_x + box.max_x) / 2.0, (box.min_y + box.max_y) / 2.0, 0.0};
                found = true;
            }
        }
        if (!found) {
            // Without a usable overlap, the natural origin of a projection serves as the centre,
            // the source's if it has one and otherwise the target's.
            const wkt::wkt_object* projected = source_->find_node("PROJCS");
            if (projected == nullptr) projected = target_->find_node("PROJCS");
            if (projected == nullptr) return false;
            const wkt::wkt_object* meridian = projected->child("PARAMETER", "central_meridian");
            const wkt::wkt_object* origin = projected->child("PARAMETER", "latitude_of_origin");
            if (meridian == nullptr || origin == nullptr) return false;
            centre = {meridian->value_double(1), origin->value_double(1), 0.0};
        }
        // Up to here the centre is in degrees. A projected or engineering source needs it in its
        // own coordinates, so its manager converts it with the same datum on both sides, which
        // changes the form of the coordinates but not the datum.
        if (source_->projected() || source_->engineering()) {
            if (coordinate_manager* m = source_->working_manager()) {
                const std::int32_t datum = m->datum_index(source_->datum_name);
                const std::uint16_t degrees_kind = 530;
                m->set_source({centre.x, centre.y, centre.z}, datum, degrees_kind);
                vertex<double> back;
                m->get_result(back, datum, source_->kind_flags);
                centre = {back.x, back.y, back.z};
            }
        }
    } catch (...) {
        return false;
    }
    out = centre;
    return true;
}

}  // namespace Orv::geo2
