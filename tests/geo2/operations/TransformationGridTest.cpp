/*
 * Checks grid-based transformation definitions and the operations built from them. Factories turn
 * a grid name or a projection into a definition that holds a shift, an optional Helmert matrix and
 * optional projections; new_operation then turns the definition into the composite operation that
 * runs it. The tests follow that path: first the fields the factories fill in, then the ownership
 * rules of the setters and of clone, and last the parts of the finished operation with the system
 * identifiers they carry. Grid files are not needed, since names, structure and refusals are
 * checked but no point is shifted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/GridShiftOperation.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/ProjectionOperation.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationGridOperation.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationMatrixOperation.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/operations/ProjectionTestTransforms.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using grid_ptr = std::unique_ptr<transformation_grid>;

// Its radius of 6371000 differs from both ellipsoids the OSTN factories put in, so a test can tell
// the original from the changed copies.
const test::sphere_lambert national_grid(6371000.0, 0.9);

// Both casts are to references, so an operation or transform of another type throws std::bad_cast
// and fails the test instead of giving a null to read through.
const map_projection& projection_of(const operation& op) {
    return dynamic_cast<const map_projection&>(*dynamic_cast<const projection_operation&>(op).forward_transform());
}

// A null result means that the definition makes no operation, which several tests below expect.
std::unique_ptr<operation> operation_of(const transformation& t) {
    std::unique_ptr<operation> op;
    t.new_operation(op);
    return op;
}

TEST(TransformationGridFactories, FileNamesVariantsAndMethods) {
    struct Row {
        const char* what;
        // A function and not a finished definition, so each one is built inside the trace that
        // names its row.
        std::function<grid_ptr()> make;
        std::int32_t variant;
        const char* first;
        const char* second;
        std::int32_t code;
        const char* method;
    };
    // A missing extension is appended to the name as it stands, separately for each file. Thus
    // "conus.los" is kept as the first file and gives "conus.los.las" as the second, while
    // "grids/CONUS.LAS" matches in spite of its case and folder and gets ".los" added. For NTv2 a
    // ".gsb" anywhere in the name is enough, so "a.gsb.v2" stays unchanged. An empty RDNAPTRANS
    // name falls back to a default file.
    const Row rows[] = {
        {"NADCON conus", [] { return make_nadcon_transformation("conus"); }, 1, "conus.los", "conus.las", 9613,
         "NADCON"},
        {"NADCON FLHPGN, case ignored", [] { return make_nadcon_transformation("FLHPGN"); }, 2, "FLHPGN.los",
         "FLHPGN.las", 9613, "NADCON"},
        {"NADCON conus.los", [] { return make_nadcon_transformation("conus.los"); }, 1, "conus.los",
         "conus.los.las", 9613, "NADCON"},
        {"NADCON CONUS.LAS", [] { return make_nadcon_transformation("grids/CONUS.LAS"); }, 1, "grids/CONUS.LAS.los",
         "grids/CONUS.LAS", 9613, "NADCON"},
        {"NTv2 NTv2_0.GSB", [] { return make_ntv2_transformation("NTv2_0.GSB"); }, 3, "NTv2_0.GSB", "", 9615, "NTv2"},
        {"NTv2 ntv2_0", [] { return make_ntv2_transformation("ntv2_0"); }, 3, "ntv2_0.gsb", "", 9615, "NTv2"},
        {"NTv2 with .gsb inside the name", [] { return make_ntv2_transformation("a.gsb.v2"); }, 3, "a.gsb.v2", "",
         9615, "NTv2"},
        {"RDNAPTRANS empty name",
         [] { return make_rdnaptrans_transformation("", nullptr, nullptr, nullptr); }, 9282, "rdtrans2018.gsb", "",
         9615, "NTv2"},
        {"RDNAPTRANS named", [] { return make_rdnaptrans_transformation("nl", nullptr, nullptr, nullptr); }, 9282,
         "nl.gsb", "", 9615, "NTv2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const grid_ptr g = r.make();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->variant(), r.variant);
        EXPECT_EQ(g->method_code(), r.code);
        EXPECT_EQ(g->method_name(), r.method);
        EXPECT_EQ(g->transformation_class(), 2);
        EXPECT_EQ(g->coordinate_kind(), 0x0212);
        EXPECT_FALSE(g->is_null());
        // The operation built from such a definition reports this same 6 as its type; a definition
        // without a shift answers 0.
        EXPECT_EQ(g->operation_type(), 6);
        ASSERT_NE(g->grid_shift(), nullptr);
        const shift_grid& s = *g->grid_shift();
        EXPECT_EQ(s.first_file, r.first);
        EXPECT_EQ(s.second_file, r.second);
        EXPECT_EQ(s.name(), "grid shift");
        EXPECT_EQ(s.shift_method, 0);
        EXPECT_EQ(s.component_mask, 0x0F);
        EXPECT_EQ(s.coordinate_kind, 0x0212);
        EXPECT_EQ(s.interpolation, 0);
        EXPECT_EQ(s.data_mask, 0.0);
        // This holds for the RDNAPTRANS rows too, because they pass no Helmert matrix and no
        // datums.
        EXPECT_EQ(g->matrix(), nullptr);
        std::unique_ptr<transform> t;
        g->make_transform(t);
        EXPECT_EQ(t, nullptr) << "the grid works only through its operation";
    }
    // Here an empty name makes no definition at all, unlike RDNAPTRANS, which has a default name
    // to use.
    EXPECT_EQ(make_nadcon_transformation(""), nullptr);
    EXPECT_EQ(make_ntv2_transformation(""), nullptr);

    const grid_ptr nadcon = make_nadcon_transformation("conus");
    EXPECT_EQ(nadcon->grid_shift()->file_format, 8);
    // The factors turn arc-seconds into degrees and flip the sign of the second component: a
    // stored 3.6 becomes 0.001 in the first and -0.001 in the second. Exact comparison works
    // because both sides divide the same constants.
    EXPECT_EQ(nadcon->grid_shift()->unit_factors, (std::array<double, 3>{1.0 / 3600.0, -1.0 / 3600.0, 1.0}));
    const grid_ptr ntv2 = make_ntv2_transformation("ntv2_0");
    EXPECT_EQ(ntv2->grid_shift()->file_format, 6);
    EXPECT_EQ(ntv2->grid_shift()->unit_factors, (std::array<double, 3>{1.0, 1.0, 1.0}));
}

// The matrix is kept only when the Helmert definition and both datums lead to one that does
// something; otherwise the grid definition is still made, without a matrix.
TEST(TransformationGridFactories, RdnaptransTakesTheFixedHeightHelmertWhenOneIsMade) {
    const transformation_matrix helmert(565.4171, 50.3319, 465.5524, 1.9342, -1.6677, 9.1019, 4.0725,
                                        unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                        unit_of_measure::part_per_million(), 1, 2);
    const geodetic_datum bessel("Amersfoort", datum_ellipsoid::bessel_1841(), datum_meridian());
    const geodetic_datum etrs("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian());

    const grid_ptr with = make_rdnaptrans_transformation("", &helmert, &bessel, &etrs);
    ASSERT_NE(with, nullptr);
    ASSERT_NE(with->matrix(), nullptr);
    // The matrix passed in was given no heights here, so they come from the factory.
    EXPECT_TRUE(with->matrix()->heights_set());
    EXPECT_EQ(with->variant(), 9282);

    // The temporary definition lives until the end of the full statement, so its matrix pointer
    // may be compared here but must not be stored.
    EXPECT_EQ(make_rdnaptrans_transformation("", &helmert, nullptr, &etrs)->matrix(), nullptr) << "none made";
    const transformation_matrix zero(0, 0, 0, unit_of_measure::meter());
    // All translations are zero, so the matrix would change nothing and is left out, although both
    // datums are present.
    EXPECT_EQ(make_rdnaptrans_transformation("", &zero, &bessel, &etrs)->matrix(), nullptr) << "a null one made";
}

TEST(TransformationGridFactories, OstnCarriesTheProjectionOnBothEllipsoids) {
    EXPECT_EQ(make_ostn02_transformation(nullptr), nullptr);
    EXPECT_EQ(make_ostn15_transformation(nullptr), nullptr);
    struct Row {
        std::function<grid_ptr(const map_projection*)> make;
        std::int32_t variant;
        const char* east;
        const char* north;
    };
    // The mask is a shared setting, so the old value is kept for putting back. It must be changed
    // before the factories run, because they copy it into the shift they make.
    const double saved = grid_mask_value;
    grid_mask_value = -42.0;
    for (const Row& r : {Row{make_ostn02_transformation, 7952, "OSTN02E.BIN", "OSTN02N.BIN"},
                         Row{make_ostn15_transformation, 7953, "OSTN15E.BIN", "OSTN15N.BIN"}}) {
        SCOPED_TRACE(r.variant);
        const grid_ptr g = r.make(&national_grid);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->variant(), r.variant);
        EXPECT_EQ(g->method_name(), "OSTN");
        EXPECT_EQ(g->method_code(), 9633);
        EXPECT_EQ(g->coordinate_kind(), 0x1014);
        ASSERT_NE(g->source_projection(), nullptr);
        ASSERT_NE(g->target_projection(), nullptr);
        // Two separate copies are needed, since each gets an ellipsoid of its own: the source side
        // GRS 1980, the target side Airy 1830.
        EXPECT_NE(g->source_projection(), g->target_projection());
        EXPECT_EQ(g->source_projection()->ellipsoid().name(), datum_ellipsoid::grs_1980().name());
        EXPECT_EQ(g->source_projection()->ellipsoid().a(), 6378137.0);
        EXPECT_EQ(g->target_projection()->ellipsoid().name(), datum_ellipsoid::airy_1830().name());
        EXPECT_EQ(g->target_projection()->ellipsoid().a(), 6377563.396);
        // The factories change the ellipsoid on their copies; a change to the argument would spoil
        // the later tests that share this projection.
        EXPECT_EQ(national_grid.ellipsoid().a(), 6371000.0) << "the projection given stays";
        const shift_grid& s = *g->grid_shift();
        EXPECT_EQ(s.first_file, r.east);
        EXPECT_EQ(s.second_file, r.north);
        EXPECT_EQ(s.file_format, 10);
        EXPECT_EQ(s.coordinate_kind, 0x1014);
        EXPECT_EQ(s.unit_factors, (std::array<double, 3>{-1.0, -1.0, -1.0}));
        EXPECT_EQ(s.data_mask, -42.0) << "the grid mask value setting";
    }
    // Put back so that tests running later see the setting they started with.
    grid_mask_value = saved;
}

// A null definition is the reverse of a working one: it gives an identity transform and no
// operation, where a definition with a grid gives an operation and no transform.
TEST(TransformationGrid, WithoutAShiftItIsTheNullTransformation) {
    struct Row {
        const char* what;
        std::function<grid_ptr()> make;
        // The kind depends on the constructor: the variant alone leaves it 0, while the forms that
        // accept a shift set a default even when the shift is null.
        std::int32_t kind;
    };
    const Row rows[] = {
        {"variant only", [] { return std::make_unique<transformation_grid>(3); }, 0},
        {"null shift", [] { return std::make_unique<transformation_grid>(3, nullptr, nullptr); }, 0x0212},
        {"record without a shift",
         [] {
             transformation_grid::parts record;
             record.variant = 7952;
             // A variant and a projection do not make up for the missing shift; the definition
             // still counts as null.
             record.source_projection = clone_projection(national_grid);
             return std::make_unique<transformation_grid>(std::move(record));
         },
         0x0212},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const grid_ptr g = r.make();
        EXPECT_TRUE(g->is_null());
        EXPECT_EQ(g->operation_type(), 0);
        EXPECT_EQ(g->coordinate_kind(), r.kind);
        std::unique_ptr<transform> t;
        g->make_transform(t);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(dynamic_cast<const identity*>(t.get()), nullptr);
        EXPECT_EQ(operation_of(*g), nullptr);
    }
    // An unlisted variant is accepted by the constructor and shows only in the answers: a fixed
    // text and the code -1.
    EXPECT_EQ(transformation_grid(42).method_name(), "unknown transformation");
    EXPECT_EQ(transformation_grid(42).method_code(), -1);
}

// A shift of a family that is not a grid.
class other_shift : public shift {
public:
    other_shift() : shift("other", 1) {}
    // The copy has the derived type and keeps the file name, so if the name is missing after
    // set_shift, the conversion to a grid shift dropped it.
    void clone(std::unique_ptr<shift>& out) const override { out = std::make_unique<other_shift>(*this); }
    // Leaves the caller with a null pointer, as this family has no operation to run.
    void new_operation(std::unique_ptr<Orv::geo2::operation>& out) const override { out.reset(); }
    std::int32_t operation_type() const override { return 0; }
    void set_file_name(const std::string& name) override { file = name; }
    std::string file;
};

TEST(TransformationGrid, SettersCopyTakeOverAndIgnoreWhatTheyHold) {
    transformation_grid g(3);
    other_shift other;
    other.coordinate_kind = 0x1014;
    other.set_file_name("x.bin");
    // The pointer overload copies. As the source is not a grid shift, only the fields of the
    // common base carry over, among them the coordinate kind, which the definition then reports as
    // its own.
    g.set_shift(&other);
    ASSERT_NE(g.grid_shift(), nullptr);
    EXPECT_EQ(g.grid_shift()->first_file, "") << "kept as a grid shift of its fields, without the other's file";
    EXPECT_EQ(g.coordinate_kind(), 0x1014);

    const shift_grid* held = g.grid_shift();
    // Passing the held shift back must change nothing; deleting the old one before copying would
    // read freed memory.
    g.set_shift(held);
    EXPECT_EQ(g.grid_shift(), held) << "the shift held already";
    auto taken = std::make_unique<shift_ntv2>();
    // The address is noted before the move, as the unique_ptr is empty afterwards and could not be
    // compared.
    const shift_grid* raw = taken.get();
    g.set_shift(std::move(taken));
    EXPECT_EQ(g.grid_shift(), raw) << "taken over, no copy";
    // The kind follows the shift now held, from 0x1014 back to 0x0212.
    EXPECT_EQ(g.coordinate_kind(), 0x0212);

    const transformation_matrix helmert(1, 2, 3, unit_of_measure::meter());
    g.set_matrix(&helmert);
    ASSERT_NE(g.matrix(), nullptr);
    EXPECT_NE(g.matrix(), &helmert);
    const transformation_matrix* matrix = g.matrix();
    // Handed in through the base class, the matrix is still recognised as the one held, and it
    // stays in place without a copy.
    g.set_matrix(static_cast<const transformation*>(matrix));
    EXPECT_EQ(g.matrix(), matrix);
    const transformation_matrix zero(0, 0, 0, unit_of_measure::meter());
    // A null matrix also removes the one held before; it is not simply ignored.
    g.set_matrix(&zero);
    EXPECT_EQ(g.matrix(), nullptr) << "a matrix that does nothing is not kept";
    const std::vector<double> c(6, 1.0);
    const transformation_polynomial poly(0, c, c, 0, 0, 0, 1, 1, area_of_use<double>(), nullptr);
    g.set_matrix(&poly);
    EXPECT_EQ(g.matrix(), nullptr) << "not a Helmert matrix";
    // The owning overload accepts a base-class pointer too and checks the type behind it.
    g.set_matrix(std::unique_ptr<transformation>(std::make_unique<transformation_matrix>(helmert)));
    EXPECT_NE(g.matrix(), nullptr);

    g.set_source_projection(&national_grid);
    ASSERT_NE(g.source_projection(), nullptr);
    EXPECT_NE(g.source_projection(), &national_grid);
    g.set_source_projection(nullptr);
    EXPECT_EQ(g.source_projection(), nullptr);
    const identity not_a_projection;
    // An identity is a transform but no projection, so it is not kept and the target side stays
    // empty.
    g.set_target_projection(&not_a_projection);
    EXPECT_EQ(g.target_projection(), nullptr);
    // The cast picks the pointer overload. Removing the shift turns the definition back into the
    // null transformation.
    g.set_shift(static_cast<const shift*>(nullptr));
    EXPECT_TRUE(g.is_null());
}

TEST(TransformationGrid, DeepCopyOutlivesItsSource) {
    const QuietFail quiet(1);  // the grid files are not there
    grid_ptr first = make_ostn15_transformation(&national_grid);
    const transformation_matrix helmert(1, 2, 3, unit_of_measure::meter());
    first->set_matrix(&helmert);
    std::unique_ptr<transformation> copy;
    first->clone(copy);
    const auto& g = dynamic_cast<const transformation_grid&>(*copy);
    EXPECT_NE(g.grid_shift(), first->grid_shift());
    EXPECT_NE(g.source_projection(), first->source_projection());
    EXPECT_NE(g.target_projection(), first->target_projection());
    EXPECT_NE(g.matrix(), first->matrix());
    // The source is destroyed before the copy is read, so a pointer shared between the two would
    // now dangle. The address checks have to come first, while both still exist.
    first.reset();
    EXPECT_EQ(g.grid_shift()->first_file, "OSTN15E.BIN");
    EXPECT_EQ(g.source_projection()->ellipsoid().a(), 6378137.0);
    EXPECT_EQ(g.target_projection()->ellipsoid().a(), 6377563.396);
    EXPECT_EQ(g.matrix()->translations(), (vertex<double>{1, 2, 3}));
    EXPECT_EQ(g.variant(), 7953);
    // The copy is complete enough to build the operation, which for this form needs the shift and
    // both projections.
    EXPECT_NE(operation_of(g), nullptr);
}

TEST(TransformationGridOperation, GeographicFormWithAndWithoutAMatrix) {
    const QuietFail quiet(1);  // the grid files are not there
    grid_ptr g = make_ntv2_transformation("ntv2_0");
    // The datum indexes become the system identifiers of the operation and its parts, so they are
    // set before new_operation runs.
    g->source_datum().set_index(5);
    g->target_datum().set_index(9);
    // The order matters: the definition is shared by both passes, and the matrix set in the second
    // would still be there in a later one.
    for (const bool with_matrix : {false, true}) {
        SCOPED_TRACE(with_matrix);
        if (with_matrix) {
            const transformation_matrix helmert(1, 2, 3, unit_of_measure::meter());
            g->set_matrix(&helmert);
        }
        const auto op = operation_of(*g);
        ASSERT_NE(op, nullptr);
        const auto& grid = dynamic_cast<const transformation_grid_operation&>(*op);
        EXPECT_EQ(grid.type(), 6);
        EXPECT_EQ(grid.source().kind, 0x1011);
        // A geographic grid works on the coordinates as they are, so no projections surround the
        // shift.
        EXPECT_EQ(grid.first_projection_operation(), nullptr);
        EXPECT_EQ(grid.second_projection_operation(), nullptr);
        ASSERT_NE(grid.shift_operation(), nullptr);
        EXPECT_EQ(grid.shift_operation()->type(), 9);
        EXPECT_EQ(grid.source().crs_id, 5);
        EXPECT_EQ(grid.target().crs_id, 9) << "not swapped";
        EXPECT_EQ(grid.shift_operation()->source().crs_id, 5);
        EXPECT_EQ(grid.shift_operation()->target().crs_id, 9);
        EXPECT_EQ(grid.matrix_operation() != nullptr, with_matrix);
        if (with_matrix) {
            // The Helmert part spans the same pair of systems as the shift, 5 to 9, and not a step
            // between them.
            EXPECT_EQ(grid.matrix_operation()->source().crs_id, 5);
            EXPECT_EQ(grid.matrix_operation()->target().crs_id, 9);
        }
        std::unique_ptr<operation> copy;
        grid.clone(copy);
        EXPECT_NE(dynamic_cast<const transformation_grid_operation&>(*copy).shift_operation(), grid.shift_operation());
        // Without an owner no datum operation brings the point to the grid.
        EXPECT_THROW(op->forward(position_item(std::string(), 5, 0x1011, {1, 2, 3})), invalid_transformation);
    }
}

TEST(TransformationGridOperation, OstnFormRunsBetweenItsTwoProjections) {
    const QuietFail quiet(1);  // the grid files are not there
    grid_ptr g = make_ostn02_transformation(&national_grid);
    g->source_datum().set_index(3);
    g->target_datum().set_index(4);
    const auto op = operation_of(*g);
    ASSERT_NE(op, nullptr);
    const auto& grid = dynamic_cast<const transformation_grid_operation&>(*op);
    ASSERT_NE(grid.first_projection_operation(), nullptr);
    ASSERT_NE(grid.second_projection_operation(), nullptr);
    EXPECT_EQ(grid.first_projection_operation()->type(), 8);
    EXPECT_EQ(projection_of(*grid.first_projection_operation()).ellipsoid().a(), 6378137.0);
    EXPECT_EQ(projection_of(*grid.second_projection_operation()).ellipsoid().a(), 6377563.396);
    ASSERT_NE(grid.shift_operation(), nullptr);
    EXPECT_EQ(grid.shift_operation()->type(), 9);
    EXPECT_EQ(grid.shift_operation()->source().kind, 0x1014);
    const auto& shift_op = dynamic_cast<const grid_position_operation&>(*grid.shift_operation());
    EXPECT_EQ(shift_op.format_name, "eednnd");
    EXPECT_EQ(grid.matrix_operation(), nullptr);
    // Each projection stays within one system, the first in 3 and the second in 4. Only the shift
    // crosses from 3 to 4, so the change of datum takes place in projected coordinates.
    EXPECT_EQ(grid.first_projection_operation()->source().crs_id, 3);
    EXPECT_EQ(grid.first_projection_operation()->target().crs_id, 3);
    EXPECT_EQ(grid.second_projection_operation()->source().crs_id, 4);
    EXPECT_EQ(grid.second_projection_operation()->target().crs_id, 4);
    EXPECT_EQ(grid.shift_operation()->source().crs_id, 3);
    EXPECT_EQ(grid.shift_operation()->target().crs_id, 4);

    // Either projection missing: no operation.
    g->set_target_projection(nullptr);
    // Unlike the missing matrix, a missing projection cannot be left out: this grid is defined on
    // projected coordinates.
    EXPECT_EQ(operation_of(*g), nullptr);
}

TEST(ProjectionOperationFactory, BuildsOnTheProjectionGiven) {
    EXPECT_EQ(make_projection_operation(nullptr), nullptr);
    const auto op = make_projection_operation(clone_projection(national_grid));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->type(), 8);
    // The projection is used as given; the ellipsoids are replaced only in the OSTN factories.
    EXPECT_EQ(projection_of(*op).ellipsoid().a(), 6371000.0);
}

TEST(CloneMatrix, OnlyHelmertMatrices) {
    const transformation_matrix helmert(1, 2, 3, unit_of_measure::meter());
    const auto m = clone_matrix(helmert);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->translations(), (vertex<double>{1, 2, 3}));
    const std::vector<double> c(6, 1.0);
    // The polynomial is a transformation as well, so the refusal comes from its actual type, and
    // the caller gets null and not an exception.
    EXPECT_EQ(clone_matrix(transformation_polynomial(0, c, c, 0, 0, 0, 1, 1, area_of_use<double>(), nullptr)),
              nullptr);
}

}  // namespace
