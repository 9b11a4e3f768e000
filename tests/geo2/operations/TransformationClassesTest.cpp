#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using pid = transformation_parameter_id_t;

std::unique_ptr<transformation> clone_of(const transformation& t) {
    std::unique_ptr<transformation> out;
    t.clone(out);
    return out;
}

TEST(TransformationItem, AccuracyAndVariantAreParameters22And23) {
    null_transformation t(0x1011);
    EXPECT_FALSE(t.is_set(pid{22}));
    EXPECT_FALSE(t.is_set(pid{23}));
    t.set_variant(0, true);
    EXPECT_FALSE(t.is_set(pid{23})) << "an unchanged variant marks nothing";
    t.set_accuracy(0.05, true);
    t.set_variant(9282, false);
    EXPECT_TRUE(t.is_set(pid{22}));
    EXPECT_TRUE(t.is_set(pid{23}));
    EXPECT_EQ(t.accuracy(), 0.05);
    EXPECT_EQ(t.variant(), 9282);

    // Through the generic interface of an item that keeps its parameters.
    transformation_matrix m;
    EXPECT_EQ(m.set_text(pid{22}, "1.25", 0), 1);
    EXPECT_EQ(m.accuracy(), 1.25);
    EXPECT_EQ(m.text(pid{22}), "1.2500");
    EXPECT_EQ(m.kind(pid{22}), 1);
    EXPECT_EQ(m.text(pid{23}), "0");
    EXPECT_EQ(m.text(pid{7}), "unknown parameter");
}

TEST(TransformationDefinition, NamesAndOwnedTransformation) {
    transformation_definition d;
    EXPECT_EQ(d.authority_code(), -1);
    EXPECT_EQ(d.transformation(), nullptr);

    d.set_datum_names("A", "B", false);
    EXPECT_EQ(d.name(), "A to B") << "an unnamed definition is named";
    d.set_datum_names("C", "D", false);
    EXPECT_EQ(d.name(), "A to B") << "a named one keeps its name";
    EXPECT_EQ(d.source_datum().name(), "C");
    EXPECT_EQ(d.target_datum().name(), "D");
    d.set_datum_names("", "D", true);
    EXPECT_EQ(d.name(), "A to B") << "a lone target keeps the name";
    d.set_datum_names("A", "", true);
    EXPECT_EQ(d.name(), "");

    const transformation_matrix helmert(1, 2, 3, unit_of_measure::meter());
    d.set_transformation(&helmert);
    ASSERT_NE(d.transformation(), nullptr);
    EXPECT_NE(d.transformation(), &helmert) << "a clone is held";
    d.set_transformation(d.transformation());  // its own: kept
    ASSERT_NE(d.transformation(), nullptr);

    const transformation_definition copy(d);
    ASSERT_NE(copy.transformation(), nullptr);
    EXPECT_NE(copy.transformation(), d.transformation());
    EXPECT_EQ(dynamic_cast<const transformation_matrix&>(*copy.transformation()).translations(),
              (vertex<double>{1, 2, 3}));

    d.set_transformation(nullptr);
    EXPECT_EQ(d.transformation(), nullptr);
    transformation_definition assigned;
    assigned = d;
    EXPECT_EQ(assigned.transformation(), nullptr);
    assigned = copy;
    EXPECT_NE(assigned.transformation(), nullptr);

    // A move takes the transformation over and keeps names, indices,
    // authority and status.
    transformation_definition source(copy);
    source.set_datum_names("E", "F", true);
    source.set_datum_indices(3, 4);
    source.set_authority(authority("EPSG", 1234));
    source.set_status(status_made_link);
    const transformation* held = source.transformation();
    const transformation_definition moved(std::move(source));
    EXPECT_EQ(moved.transformation(), held);
    EXPECT_EQ(moved.name(), "E to F");
    EXPECT_EQ(moved.source_datum().name(), "E");
    EXPECT_EQ(moved.target_datum().index(), 4);
    EXPECT_EQ(moved.authority_code(), 1234);
    EXPECT_TRUE(moved.is_status_11());
    EXPECT_EQ(moved.unit().name(), copy.unit().name());
}

TEST(TransformationMatrix, ThreeLevelsKeepTheirArguments) {
    const unit_of_measure foot = unit_of_measure::foot();
    const transformation_matrix t3(1, 2, 3, foot);
    EXPECT_EQ(t3.variant(), 1);
    EXPECT_EQ(t3.coordinate_kind(), 0x1011);
    EXPECT_EQ(t3.linear_unit().name(), foot.name());
    EXPECT_EQ(t3.angular_unit().name(), unit_of_measure::arcsecond().name());

    const transformation_matrix t7(1, 2, 3, 4, 5, 6, 7, unit_of_measure::meter(), unit_of_measure::degree(),
                                   unit_of_measure::unity(), 1, 2);
    EXPECT_EQ(t7.variant(), 2);
    EXPECT_EQ(t7.rotations(), (vertex<double>{4, 5, 6}));
    EXPECT_EQ(t7.scale_difference(), 7);
    EXPECT_EQ(t7.angular_unit().name(), "degree");
    EXPECT_EQ(t7.scale_unit().name(), unit_of_measure::unity().name());
    EXPECT_EQ(t7.rotation_convention(), 1);
    EXPECT_EQ(t7.matrix_form(), 2);

    transformation_matrix t10(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, unit_of_measure::meter(), unit_of_measure::arcsecond(),
                              unit_of_measure::part_per_million(), 0, 1);
    EXPECT_EQ(t10.variant(), 3);
    EXPECT_EQ(t10.evaluation_point(), (vertex<double>{7, 8, 9}));
    EXPECT_EQ(t10.scale_difference(), 10);
    double s = -1, t = -1;
    EXPECT_FALSE(t10.heights(s, t));
    t10.set_heights(12.5, -3);
    EXPECT_TRUE(t10.heights(s, t));
    EXPECT_EQ(s, 12.5);
    EXPECT_EQ(t, -3);

    const auto copy = clone_of(t10);
    const auto& m = dynamic_cast<const transformation_matrix&>(*copy);
    EXPECT_TRUE(m.heights_set());
    EXPECT_EQ(m.variant(), 3);
    std::unique_ptr<transform> out;
    m.make_transform(out);
    EXPECT_TRUE(out);
}

TEST(TransformationMatrixEpoch, TimeDependentAndTimeSpecificForms) {
    const transformation_matrix_epoch dependent(1, 2010.0, 2020.5, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 10, {0.1, 0.2, 0.3},
                                                {0.4, 0.5, 0.6}, 0.7, unit_of_measure::meter(),
                                                unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
    EXPECT_EQ(dependent.epoch_mode(), 1);
    EXPECT_EQ(dependent.reference_epoch(), 2010.0);
    EXPECT_EQ(dependent.coordinate_epoch(), 2020.5);
    EXPECT_EQ(dependent.translation_at_reference(), (vertex<double>{1, 2, 3}));
    EXPECT_EQ(dependent.evaluation_point(), (vertex<double>{7, 8, 9}));
    EXPECT_EQ(dependent.translation_rate(), (vertex<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(dependent.rotation_rate(), (vertex<double>{0.4, 0.5, 0.6}));
    EXPECT_EQ(dependent.scale_rate(), 0.7);
    EXPECT_EQ(dependent.rotation_convention(), 1);
    EXPECT_TRUE(dependent.is_time_dependent());

    const transformation_matrix_epoch specific(3, 2015.25, {1, 2, 3}, {4, 5, 6}, {0, 0, 0}, 10,
                                               unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                               unit_of_measure::part_per_million(), 0, 1);
    EXPECT_EQ(specific.epoch_mode(), 3);
    EXPECT_EQ(specific.reference_epoch(), 2015.25) << "the parameters hold at t_trans";
    EXPECT_EQ(specific.translation_rate(), (vertex<double>{}));
    EXPECT_EQ(specific.matrix_form(), 1);

    const auto copy = clone_of(specific);
    ASSERT_NE(dynamic_cast<const transformation_matrix_epoch*>(copy.get()), nullptr);
    EXPECT_EQ(static_cast<const transformation_matrix_epoch&>(*copy).reference_epoch(), 2015.25);
}

TEST(TransformationPolynomial, KeepsItsDefinitionAndOwnsItsHelmert) {
    const std::vector<double> a{1, 2, 3, 4, 5, 6, 7};
    const std::vector<double> b{6, 5, 4, 3, 2, 1};
    const area_of_use<double> area("Box", -10.0, 5.0, 50.0, 60.0);
    transformation_polynomial p(0, a, b, 1, 2, 3, 0.5, 2.0, area,
                                std::make_unique<transformation_matrix>(1, 1, 1, unit_of_measure::meter()));
    EXPECT_EQ(p.variant(), 0);
    EXPECT_EQ(p.degree(), 2) << "7 values of a general polynomial: degree 2";
    EXPECT_EQ(p.a_coefficients().size(), 6u);
    EXPECT_EQ(p.b_coefficients(), b);
    EXPECT_EQ(p.origin(), (vertex<double>{1, 2, 3}));
    EXPECT_EQ(p.src_factor(), 0.5);
    EXPECT_EQ(p.tgt_factor(), 2.0);
    EXPECT_EQ(p.polynomial_area().name(), "Box");
    EXPECT_EQ(p.polynomial_area().south(), 50.0);
    EXPECT_EQ(p.coordinate_kind(), 0x0212);
    ASSERT_NE(p.helmert(), nullptr);
    EXPECT_FALSE(p.is_null());

    const auto copy = clone_of(p);
    const auto& c = dynamic_cast<const transformation_polynomial&>(*copy);
    ASSERT_NE(c.helmert(), nullptr);
    EXPECT_NE(c.helmert(), p.helmert()) << "the Helmert part is copied, not shared";

    const transformation_polynomial osi(1041, std::vector<double>(16, 1.0), std::vector<double>(16, 2.0), 0, 0, 0, 1,
                                        1, area, nullptr);
    EXPECT_EQ(osi.degree(), 3);
    EXPECT_EQ(osi.helmert(), nullptr);
    const transformation_polynomial empty(0, {}, {}, 0, 0, 0, 1, 1, area, nullptr);
    EXPECT_TRUE(empty.is_null());
}

TEST(PolynomialDegree, FromVariantAndCount) {
    struct Row {
        std::int32_t variant, count, degree;
    };
    const Row rows[] = {{0, 6, 2}, {0, 15, 4}, {1, 105, 13}, {0, 7, 2}, {2, 6, 3},
                        {3, 5, 1}, {1041, 16, 3}, {1041, 20, 3}, {99, 16, 0}};
    for (const Row& r : rows) EXPECT_EQ(polynomial_degree(r.variant, r.count), r.degree) << r.variant << " " << r.count;
}

TEST(TransformationGeographic, OffsetAndMolodenskyVariants) {
    const transformation_geographic offsets(0.5, -0.25, 12);
    EXPECT_EQ(offsets.variant(), 0);
    EXPECT_EQ(offsets.offsets(), (vertex<double>{0.5, -0.25, 12}));
    EXPECT_EQ(offsets.coordinate_kind(), 0x112);

    const datum_ellipsoid source("International 1924", 6378388.0, 297.0);
    const datum_ellipsoid target("WGS 84", 6378137.0, 298.257223563);
    struct Row {
        bool abridged, iterative;
        std::int32_t variant;
    };
    for (const Row& r : {Row{false, false, 1}, Row{false, true, 1}, Row{true, false, 2}, Row{true, true, 3}}) {
        const transformation_geographic m(source, target, -87, -98, -121, r.abridged, r.iterative);
        EXPECT_EQ(m.variant(), r.variant) << r.abridged << r.iterative;
        EXPECT_EQ(m.offsets(), (vertex<double>{-87, -98, -121}));
        EXPECT_EQ(m.source_ellipsoid().name(), "International 1924");
        EXPECT_EQ(dynamic_cast<const transformation_geographic&>(*clone_of(m)).target_ellipsoid().name(), "WGS 84");
    }
}

TEST(TransformationGridAndOffshore, VariantsAndOwnedParts) {
    shift_ntv2 shift;
    shift.first_file = "grid.gsb";
    const transformation_matrix helmert(1, 2, 3, unit_of_measure::meter());
    transformation_grid grid(3, &shift, &helmert);
    shift.first_file = "changed";
    EXPECT_EQ(grid.grid_shift()->first_file, "grid.gsb") << "the shift is copied";
    EXPECT_EQ(grid.grid_shift()->file_format, grid_format_ntv2);
    EXPECT_EQ(grid.variant(), 3);
    ASSERT_NE(grid.matrix(), nullptr);
    const auto copy = clone_of(grid);
    EXPECT_EQ(dynamic_cast<const transformation_grid&>(*copy).matrix()->translations(), (vertex<double>{1, 2, 3}));

    const norway_offshore_transformation offshore(2);
    EXPECT_EQ(offshore.variant(), 2);
    EXPECT_EQ(clone_of(offshore)->variant(), 2);
}

TEST(EngineeringGrid, DefaultMethodName) {
    const engineering_grid grid;
    EXPECT_EQ(static_cast<const local_grid_item&>(grid).method_name(), "Engineering Grid");
    std::unique_ptr<transform> copy;
    grid.clone(copy);
    EXPECT_EQ(dynamic_cast<const local_grid_item&>(*copy).method_name(), "Engineering Grid");
}

}  // namespace
