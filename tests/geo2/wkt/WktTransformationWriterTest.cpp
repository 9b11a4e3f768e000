// The transformation elements of the WKT writer as exact texts, one table per
// element, and the projection parameters by class.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/GridSettings.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/operations/Polynomial.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/projections/HotineObliqueMercator.h"
#include "geo2/projections/LambertAzimuthalEqualArea.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/wkt/ProjectionFactory.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2::test {
namespace {

using wkt::wkt_object;
using wkt::wkt_writer;

// Compares the WKT text that wkt_writer makes from transformations and projections with exact
// strings. Small builders make objects with fixed values, write_with runs one writer call on a
// fresh wkt_object and returns its result with the text, and check walks a table of such calls.
// Later tests go the other way: they parse the written text, or hand it to wkt_reader, and compare
// coefficients, parameters or a second writing with the first. Expected texts are exact to the
// character, so a change in digits, parameter order, unit names or default codes shows up in many
// rows together.
const unit_of_measure meter = unit_of_measure::meter();
const unit_of_measure foot = unit_of_measure::foot();
// Rotations are passed in this unit and written with the factor 4.8481368110953598e-06, the
// radians in one arcsecond (pi / 648000).
const unit_of_measure arcsecond = unit_of_measure::arcsecond();
const unit_of_measure ppm = unit_of_measure::part_per_million();

// The two values differ in the sign of the rotations. A rz of 0.5 given as coordinate_frame
// becomes -0.5 in TOWGS84, while the same 0.5 given as position_vector stays 0.5.
constexpr int coordinate_frame = 0;
constexpr int position_vector = 1;

// Rotations are taken in arcseconds and the scale in ppm, so linear changes the meaning of the
// three translations alone: dx 100 with foot is 30.48 m. With form 0 the text has no matrix
// parameter; 1 adds "helmert_ra" and 2 adds "variant_rc".
transformation_matrix helmert7(double dx, double dy, double dz, double ex, double ey, double ez, double s,
                               int convention, const unit_of_measure& linear = meter, int form = 0) {
    return transformation_matrix(dx, dy, dz, ex, ey, ez, s, linear, arcsecond, ppm, convention, form);
}

// Ten different values, so that a swapped parameter shows in the text: translation 1, 2, 3,
// rotations 0.1, 0.2, 0.3, evaluation point 10, 20, 30 and scale 1.5. The constructor takes the
// point between the rotations and the scale, whereas the writer puts it first.
transformation_matrix badekas(int convention) {
    return transformation_matrix(1, 2, 3, 0.1, 0.2, 0.3, 10, 20, 30, 1.5, meter, arcsecond, ppm, convention, 0);
}

// The text and the result of one element writer.
struct written {
    // The writer's own return value; false means that the element was refused.
    bool ok = false;
    // Read from the node whatever the result was, so it has a meaning for the tests just where ok
    // is true.
    std::string text;
};

// Gives the callable an empty node of its own, so nothing from an earlier call can get into the
// text. The callable must return something convertible to bool, as the write_ methods do.
template <class Write>
written write_with(Write&& write) {
    wkt_object node;
    written w;
    w.ok = write(node);
    w.text = node.to_string();
    return w;
}

// One table row. The call is stored and runs later, inside check, so whatever the lambda captures
// by reference has to live until check returns.
struct golden_case {
    const char* what;
    std::function<written()> write;
    bool ok;
    const char* expected;
};

// Uses EXPECT and not ASSERT, so one bad row doesn't hide the rows after it; c.what names the row
// in the report. For rows with ok false the text isn't compared, so their "" says nothing about
// what the node holds.
void check(const std::vector<golden_case>& cases) {
    for (const golden_case& c : cases) {
        const written w = c.write();
        EXPECT_EQ(w.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(w.text, c.expected) << c.what;
        }
    }
}

// Covers the second argument of write_transformation: true asks for the short TOWGS84 list. That
// list has no place for units or a convention, so the writer has to bring the values to metres,
// arcseconds, ppm and position vector signs first.
TEST(WktTransformationWriter, NullAndTowgs84) {
    wkt_writer writer(0);
    // The returned lambda holds a reference to the transformation, not a copy. Pass a named object
    // that outlives the check call; a temporary made in an earlier statement would dangle.
    const auto as_towgs84 = [&writer](const transformation& t) {
        return [&writer, &t] { return write_with([&](wkt_object& n) { return writer.write_transformation(&t, true, n); }); };
    };
    // Not const, because its class is set to 0 afterwards. Class 0 is written as PARAM_MT["null"]
    // whether TOWGS84 is asked for or not.
    static transformation_matrix null_class;
    null_class.set_transformation_class(0, false);
    // With the same 0.5 in cf and pv, just the convention differs. The coordinate frame value is
    // expected with its sign turned, -0.5, and the zero rotations must come out as 0 and not as
    // -0.
    static const transformation_matrix cf = helmert7(0, 0, 0, 0, 0, 0.5, 0, coordinate_frame);
    static const transformation_matrix pv = helmert7(0, 0, 0, 0, 0, 0.5, 0, position_vector);
    // Conversion and sign together: 100, -200 and 10 feet times 0.3048 give 30.48, -60.96 and
    // 3.048 m, the rotations 1, 2, 3 turn to -1, -2, -3, and the scale 1.25 stays as it is in ppm.
    static const transformation_matrix feet = helmert7(100, -200, 10, 1, 2, 3, 1.25, coordinate_frame, foot);
    // A scale of 2.0e-16 lies just under the 2.2e-16 limit named in the row below and is written
    // as a plain 0.
    static const transformation_matrix tiny_scale = helmert7(1, 2, 3, 0, 0, 0, 2.0e-16, position_vector);
    // Calls the constructor directly, since helmert7 fixes the scale unit to ppm. The scale of
    // 3.0e-6 in unity is 3 ppm, so 3 is expected as the last number.
    static const transformation_matrix unity_scale(1, 2, 3, 0, 0, 0, 3.0e-6, meter, arcsecond,
                                                   unit_of_measure::unity(), position_vector, 0);
    // A null pointer and a null class are different cases: the pointer is refused with false,
    // while the class is a valid transformation with a text of its own.
    check({
        {"null class", [&] { return write_with([&](wkt_object& n) { return writer.write_transformation(&null_class, false, n); }); },
         true, R"(PARAM_MT["null"])"},
        {"null class as TOWGS84", as_towgs84(null_class), true, R"(PARAM_MT["null"])"},
        {"no transformation", [&] { return write_with([&](wkt_object& n) { return writer.write_transformation(nullptr, true, n); }); },
         false, ""},
        {"coordinate frame rz 0.5\"", as_towgs84(cf), true, "TOWGS84[0,0,0,0,0,-0.5,0]"},
        {"position vector rz 0.5\"", as_towgs84(pv), true, "TOWGS84[0,0,0,0,0,0.5,0]"},
        {"translations in feet", as_towgs84(feet), true, "TOWGS84[30.48,-60.96,3.048,-1,-2,-3,1.25]"},
        {"scale within 2.2e-16 of 0", as_towgs84(tiny_scale), true, "TOWGS84[1,2,3,0,0,0,0]"},
        {"scale in unity", as_towgs84(unity_scale), true, "TOWGS84[1,2,3,0,0,0,3]"},
    });
}


// Calls write_helmert itself instead of the general write_transformation. With its last argument
// false, the PARAM_MT form with named parameters is written and not the TOWGS84 list.
written helmert_text(const wkt_writer& writer, const transformation_matrix& m) {
    return write_with([&](wkt_object& n) { return writer.write_helmert(&m, n, false); });
}

// Takes the matrix by value and returns the changed copy, so the caller's object keeps its own
// method. One matrix can therefore serve a whole loop over codes.
transformation_matrix with_method(transformation_matrix m, std::int32_t code) {
    m.set_method_authority(authority("EPSG", code));
    return m;
}

// Every stored method code: the name, and whether the evaluation point and
// the rotations with the scale are written, follow the code's row.
TEST(WktTransformationWriter, StandAloneHelmertByStoredMethod) {
    const wkt_writer writer(0);
    // The three fragments end in a comma, so they can be joined or left out freely before the
    // closing AUTHORITY. The order of joining is point, translations, rotations.
    const std::string point = R"(PARAMETER["cx",10,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)"
                              R"(PARAMETER["cy",20,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)"
                              R"(PARAMETER["cz",30,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)";
    const std::string translations = R"(PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)"
                                     R"(PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)"
                                     R"(PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)";
    // The scale belongs to this group, because it is written or left out together with the
    // rotations. The factor 9.9999999999999995e-07 is 1e-6 printed with 17 significant digits.
    const std::string rotations = R"(PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],)"
                                  R"(PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],)"
                                  R"(PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],)"
                                  R"(PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],)";
    // Three codes share one row, as they differ in the written AUTHORITY alone and have the same
    // name and the same groups of parameters.
    struct method_row {
        std::int32_t codes[3];
        const char* name;
        // True where the evaluation point cx, cy, cz is expected ahead of the translations.
        bool point;
        // True where ex, ey, ez and ppm are expected after the translations.
        bool rotations;
    };
    // Five rows of three codes, 15 in all. For 1031, 1035 and 9603 the rotations, the scale and
    // the point must stay out of the text although the matrix holds them.
    const method_row rows[] = {
        {{1031, 1035, 9603}, "geocentric_translation", false, false},
        {{1032, 1038, 9607}, "coordinate_frame", false, true},
        {{1033, 1037, 9606}, "position_vector", false, true},
        {{1034, 1039, 9636}, "molodensky_badekas_coordinate_frame", true, true},
        {{1061, 1062, 1063}, "molodensky_badekas_position_vector", true, true},
    };
    // Every value is given, so that each left-out group shows.
    const transformation_matrix full = badekas(position_vector);
    // The stored code wins over the convention held in the matrix. The matrix is a position vector
    // one, yet code 9607 gives the name coordinate_frame, and ex is still written as 0.1, without
    // a change of sign.
    for (const method_row& row : rows)
        for (const std::int32_t code : row.codes) {
            // For 9603 both conditional groups are empty, which leaves the name, dx, dy, dz and
            // AUTHORITY["EPSG","9603"]. The leading std::string matters: adding two character
            // literals with + would not compile.
            const std::string expected = std::string("PARAM_MT[\"") + row.name + "\"," + (row.point ? point : "") +
                                         translations + (row.rotations ? rotations : "") +
                                         "AUTHORITY[\"EPSG\",\"" + std::to_string(code) + "\"]]";
            // with_method works on a copy of full, so the code set in one pass doesn't carry over
            // to the next.
            const written w = helmert_text(writer, with_method(full, code));
            EXPECT_TRUE(w.ok) << code;
            EXPECT_EQ(w.text, expected) << code;
        }
    // A stored method outside the table writes nothing.
    const written geocentric = helmert_text(writer, with_method(full, 9604));
    // 9604 is the code that the geographic Molodensky form is written with further down, not one
    // of the 15 Helmert codes, so write_helmert returns false.
    EXPECT_FALSE(geocentric.ok);
    // The string form has no bool to return, so a null matrix and an unknown method both show as
    // an empty text.
    EXPECT_EQ(writer.helmert_wkt(nullptr), "");
    // Needs a name because helmert_wkt takes a pointer, and the address of a temporary can't be
    // taken.
    const transformation_matrix stored_9604 = with_method(full, 9604);
    EXPECT_EQ(writer.helmert_wkt(&stored_9604), "");
}

// Here no method is stored, so name and code follow from the values. Without rotations and scale
// the result is geocentric_translation, 9603; with an evaluation point it is a Molodensky-Badekas
// form, 9636 or 1063; otherwise the convention picks 9607 or 9606.
TEST(WktTransformationWriter, StandAloneHelmertFromTheValues) {
    wkt_writer writer(0);
    // Both heights are expected once they are set, the source height of 0 included, between the
    // scale and the AUTHORITY.
    transformation_matrix heights = helmert7(1, 2, 3, 0.1, 0.2, 0.3, 1.5, position_vector);
    heights.set_heights(0, 43);
    // The accuracy is expected as a parameter in metres after the translations, and it has no
    // influence on the choice of the method 9603.
    transformation_matrix accurate = helmert7(1, 2, 3, 0, 0, 0, 0, coordinate_frame);
    accurate.set_accuracy(2.5, false);
    // The array holds copies, so heights and accurate must have their setters called before this
    // point. Entry i belongs to expected[i]: add, remove or move a case in both arrays together,
    // because the loop takes its length from this one.
    const transformation_matrix cases[] = {
        helmert7(1, 2, 3, 0, 0, 0, 0, coordinate_frame),
        badekas(coordinate_frame),
        badekas(position_vector),
        helmert7(1, 2, 3, 0.1, 0.2, 0.3, 1.5, coordinate_frame),
        helmert7(1, 2, 3, 0.1, 0.2, 0.3, 1.5, position_vector),
        helmert7(1, 2, 3, 0.1, 0.2, 0.3, 1.5, position_vector, meter, 1),
        helmert7(1, 2, 3, 0.1, 0.2, 0.3, 1.5, coordinate_frame, meter, 2),
        heights,
        accurate,
        helmert7(-0.5, 0.25, 1e-3, 0, 0, 0, 0, coordinate_frame, foot),
    };
    // Values keep the unit and the sign they were given in, unlike TOWGS84: -0.5 feet stays -0.5
    // with UNIT "foot", and the coordinate frame rotations stay positive. The form shows as a
    // "matrix" parameter directly after the name.
    const char* expected[] = {
        R"(PARAM_MT["geocentric_translation",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],AUTHORITY["EPSG","9603"]])", R"(PARAM_MT["molodensky_badekas_coordinate_frame",PARAMETER["cx",10,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["cy",20,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["cz",30,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],AUTHORITY["EPSG","9636"]])", R"(PARAM_MT["molodensky_badekas_position_vector",PARAMETER["cx",10,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["cy",20,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["cz",30,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],AUTHORITY["EPSG","1063"]])", R"(PARAM_MT["coordinate_frame",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],AUTHORITY["EPSG","9607"]])", R"(PARAM_MT["position_vector",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],AUTHORITY["EPSG","9606"]])", R"(PARAM_MT["position_vector",PARAMETER["matrix","helmert_ra"],PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],AUTHORITY["EPSG","9606"]])", R"(PARAM_MT["coordinate_frame",PARAMETER["matrix","variant_rc"],PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],AUTHORITY["EPSG","9607"]])", R"(PARAM_MT["position_vector",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],PARAMETER["src_height",0,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["tgt_height",43,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],AUTHORITY["EPSG","9606"]])", R"(PARAM_MT["geocentric_translation",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["transformation_accuracy",2.5,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],AUTHORITY["EPSG","9603"]])", R"(PARAM_MT["geocentric_translation",PARAMETER["dx",-0.5,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]],PARAMETER["dy",0.25,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]],PARAMETER["dz",0.001,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]],AUTHORITY["EPSG","9603"]])",
    };
    // The index in each message is the position in both arrays, which is the quickest way to find
    // the failing case among these long texts.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const written w = helmert_text(writer, cases[i]);
        EXPECT_TRUE(w.ok) << i;
        EXPECT_EQ(w.text, expected[i]) << i;
        // The string twin and write_transformation give the same text.
        EXPECT_EQ(writer.helmert_wkt(&cases[i]), expected[i]) << i;
        // The general entry must arrive at the same element as write_helmert; false means that
        // TOWGS84 isn't asked for.
        EXPECT_EQ(writer.transformation_wkt(&cases[i], false), expected[i]) << i;
    }
}

// Two special paths: matrices with epochs and rates, which also leave traces in the writer's
// settings, and write_seven_parameter_helmert, which writes seven parameters in full whatever they
// are.
TEST(WktTransformationWriter, TimeDependentAndSevenParameterForms) {
    // d and r are the translation and the rotation; rd and rr are their rates and come out as
    // rate_dx to rate_dz and rate_ex to rate_ez. The scale 1.5 and its rate 0.05 are passed as
    // loose numbers.
    const vertex<double> d{1, 2, 3}, r{0.1, 0.2, 0.3}, rd{0.01, 0.02, 0.03}, rr{0.001, 0.002, 0.003};
    // The first argument is the mode. In mode 1 both epochs are written, 2010 as t_0 and 2020.5 as
    // t_trans, and the position vector convention gives code 1053.
    const transformation_matrix_epoch mode1(1, 2010.0, 2020.5, d, r, 1.5, rd, rr, 0.05, meter, arcsecond, ppm,
                                            position_vector, 0);
    // This constructor takes one epoch and no rates. The text still has the full set of
    // parameters: the seven rates as 0, and 2005 as both t_0 and t_trans.
    const transformation_matrix_epoch mode3(3, 2005.0, d, r, 1.5, meter, arcsecond, ppm, coordinate_frame, 0);
    // The same numbers as mode1, but in mode 0 the epochs given are not written: t_0 is 0 and
    // there is no t_trans. The rates are still in the text.
    const transformation_matrix_epoch mode0(0, 2010.0, 2020.5, d, r, 1.5, rd, rr, 0.05, meter, arcsecond, ppm,
                                            coordinate_frame, 0);
    // metadata_epoch is what settings.t must hold after the write, so a row tests the side effect
    // as well as the text. The pointer refers to one of the local matrices above.
    struct epoch_case {
        const transformation_matrix_epoch* m;
        const char* expected;
        double metadata_epoch;
    };
    // For mode1 and mode3 the expected epoch is asked from the object itself, while for mode0 it
    // is a fixed 0.0.
    const epoch_case cases[] = {
        {&mode1, R"(PARAM_MT["time_dependent_position_vector",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],PARAMETER["rate_dx",0.01,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["rate_dy",0.02,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["rate_dz",0.03,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["rate_ex",0.001,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["rate_ey",0.002,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["rate_ez",0.003,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["rate_ppm",0.05,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],PARAMETER["t_0",2010,UNIT["year",31556925.4450000002980232,AUTHORITY["EPSG","1029"]]],PARAMETER["t_trans",2020.5,UNIT["year",31556925.4450000002980232,AUTHORITY["EPSG","1029"]]],AUTHORITY["EPSG","1053"]])", mode1.evaluation_epoch()},
        {&mode3, R"(PARAM_MT["time_dependent_coordinate_frame",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],PARAMETER["rate_dx",0,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["rate_dy",0,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["rate_dz",0,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["rate_ex",0,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["rate_ey",0,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["rate_ez",0,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["rate_ppm",0,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],PARAMETER["t_0",2005,UNIT["year",31556925.4450000002980232,AUTHORITY["EPSG","1029"]]],PARAMETER["t_trans",2005,UNIT["year",31556925.4450000002980232,AUTHORITY["EPSG","1029"]]],AUTHORITY["EPSG","1056"]])", mode3.evaluation_epoch()},
        {&mode0, R"(PARAM_MT["time_dependent_coordinate_frame",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],PARAMETER["rate_dx",0.01,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["rate_dy",0.02,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["rate_dz",0.03,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["rate_ex",0.001,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["rate_ey",0.002,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["rate_ez",0.003,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["rate_ppm",0.05,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],PARAMETER["t_0",0,UNIT["year",31556925.4450000002980232,AUTHORITY["EPSG","1029"]]],AUTHORITY["EPSG","1056"]])", 0.0},
    };
    for (const epoch_case& c : cases) {
        // A fresh writer for each case: writing changes settings.t and settings.name, and a name
        // left over from the case before would make the check on "time_dep" meaningless.
        wkt_writer writer(0);
        // Starts from a year that none of the cases uses. Without it, the 0.0 expected for mode0
        // could not be told from a field that was left alone.
        writer.settings.t = 1999.0;
        EXPECT_EQ(writer.transformation_wkt(c.m, false), c.expected);
        EXPECT_EQ(writer.settings.t, c.metadata_epoch);
        // No name was set on this writer, so the time-dependent write puts in its own. The writer
        // called named, below, shows that a name set beforehand is kept.
        EXPECT_EQ(writer.settings.name, "time_dep");
        // As TOWGS84 the time-dependent form is written all the same.
        EXPECT_EQ(writer.transformation_wkt(c.m, true), c.expected);
    }
    // Guards the comparison with mode1.evaluation_epoch(): if that were 0, the row would not
    // differ from mode 0 and would prove little.
    EXPECT_NE(mode1.evaluation_epoch(), 0.0);
    // Name and epoch are handled differently: "project" must survive the write, while settings.t
    // is set all the same.
    wkt_writer named(0);
    named.settings.name = "project";
    named.transformation_wkt(&mode1, false);
    EXPECT_EQ(named.settings.name, "project");
    EXPECT_EQ(named.settings.t, mode1.evaluation_epoch());

    wkt_writer writer(0);
    // The stored 9636 is there to be ignored. This writer goes by the convention alone, so a
    // position vector matrix is expected with 1033 and without an evaluation point.
    transformation_matrix pv = with_method(helmert7(1, 2, 3, 0.1, 0.2, 0.3, 1.5, position_vector), 9636);
    pv.set_accuracy(1, false);
    // A pure translation. write_helmert would shorten it to geocentric_translation, 9603, but the
    // seven parameter writer keeps the name coordinate_frame, code 1032, and writes the rotations
    // and the scale as 0.
    const transformation_matrix cf = helmert7(1, 2, 3, 0, 0, 0, 0, coordinate_frame);
    EXPECT_EQ(write_with([&](wkt_object& n) { return writer.write_seven_parameter_helmert(&pv, n); }).text, R"(PARAM_MT["position_vector",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],PARAMETER["transformation_accuracy",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],AUTHORITY["EPSG","1033"]])");
    EXPECT_EQ(write_with([&](wkt_object& n) { return writer.write_seven_parameter_helmert(&cf, n); }).text, R"(PARAM_MT["coordinate_frame",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",0,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",0,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],AUTHORITY["EPSG","1032"]])");
    EXPECT_FALSE(write_with([&](wkt_object& n) { return writer.write_seven_parameter_helmert(nullptr, n); }).ok);
}

// The table of a polynomial as written: dim and the A and B entries by
// their exponents.
struct written_table {
    // The number of powers per variable, which is the degree plus one: 4 for degree 3, 5 for
    // degree 4.
    std::size_t dim = 0;
    // Square tables in row order: the coefficient of u^i·v^j is at i * dim + j.
    std::vector<double> a, b;
    // Counts the A and B parameters met in the text, not the slots filled, so a coefficient
    // written twice would raise it above 2 * dim * dim.
    std::size_t coefficient_count = 0;
};

// Turns a written polynomial back into numbers without using wkt_reader, so that the writer is
// tested on its own. It expects "dim" ahead of the coefficients, because a and b get their size
// from it; with another order, at() would throw.
written_table read_table(const std::string& text) {
    wkt_object tree;
    // EXPECT and not ASSERT, since ASSERT returns without a value and therefore works just in
    // functions that return void.
    EXPECT_TRUE(tree.parse(text));
    written_table t;
    // The parsed object is a holder, and the PARAM_MT element is its first child. The reference
    // points into tree, which lives as long as this function.
    const wkt_object& root = tree.children().at(0);
    for (const wkt_object& child : root.children()) {
        // Passes over the AREA and AUTHORITY children. A parameter needs two values here, its name
        // and its number, because values()[1] is read next.
        if (child.keyword() != "PARAMETER" || child.values().size() < 2) continue;
        const std::string name = child.name_ref();
        // Runs before the name is looked at, so each PARAMETER of the element must have a number
        // as its second value. A text such as "helmert_ra" would make stod throw.
        const double value = std::stod(child.values()[1].text);
        if (name == "dim") {
            t.dim = static_cast<std::size_t>(value);
            // NaN is equal to nothing, itself included. A coefficient that the text leaves out
            // therefore fails the later EXPECT_EQ, where a 0 could pass unnoticed.
            t.a.assign(t.dim * t.dim, std::nan(""));
            t.b.assign(t.dim * t.dim, std::nan(""));
            continue;
        }
        // Skips src_factor, tgt_factor, the offsets and the Helmert parameters. The test looks at
        // the capital letter alone, so a new parameter starting with A or B would be taken for a
        // coefficient.
        if (name[0] != 'A' && name[0] != 'B') continue;
        ++t.coefficient_count;
        // These zeros are the final exponents for A0 and B0, whose names carry no u and v.
        std::size_t i = 0, j = 0;
        if (name.size() > 2) {
            // Example with "Au1v3" and dim 4: v is at position 3, so substr(2, 1) gives i = 1 and
            // substr(4) gives j = 3, and the value goes to slot 1 * 4 + 3 = 7. Searching for the v
            // also allows exponents of more than one digit.
            const std::size_t v = name.find('v');
            i = std::stoul(name.substr(2, v - 2));
            j = std::stoul(name.substr(v + 1));
        }
        (name[0] == 'A' ? t.a : t.b).at(i * t.dim + j) = value;
    }
    return t;
}

// Square coefficient tables, with and without a Helmert, with default and stored method, and
// through the string form. The written table is then read back and compared with the input lists.
TEST(WktTransformationWriter, Polynomials) {
    wkt_writer writer(0);
    // The rotations are negative in the coordinate frame convention. The polynomial element
    // doesn't name a convention, and they are expected with the sign turned: ex -1.042 is written
    // as 1.042.
    transformation_matrix cf_helmert = helmert7(482.53, -130.596, 564.557, -1.042, -0.214, -0.631, 8.15,
                                                coordinate_frame);
    // The polynomial takes over the matrix through the unique_ptr, so it gets a copy of cf_helmert
    // made on the heap.
    const auto osi = transformation_polynomial::make_osi_osni_polynomial(
        std::make_unique<transformation_matrix>(cf_helmert));
    // Ascending values equal to index + 1 make a wrong position readable from the text: Au1v0 must
    // be 5, and a transposed table would show 2 there. The B list has the same values negated,
    // which tells the two lists apart.
    const double a16[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const double b16[16] = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16};
    // Degree 3 needs 4 * 4 = 16 coefficients per list. The zero offsets are left out of the text,
    // while 2 and 0.5 appear as src_factor and tgt_factor.
    auto plain = transformation_polynomial::make_polynomial_transformation(1041, 3, a16, b16, 0, 0, 0, 2, 0.5);
    // A second object with the same values, because the setters below would otherwise change the
    // row that expects the default code 9648 and no accuracy.
    auto stored = transformation_polynomial::make_polynomial_transformation(1041, 3, a16, b16, 0, 0, 0, 2, 0.5);
    stored->set_method_authority(authority("ORV", 4711));
    // In this element the accuracy comes after the AREA and has no UNIT, unlike in the Helmert
    // element.
    stored->set_accuracy(0.25, false);
    // polynomial_wkt returns a string without a bool, so its two rows build the written value
    // themselves: one with a fixed true, the null case from whether the text is empty.
    check({
        {"OSi/OSNI with its Helmert", [&] { return write_with([&](wkt_object& n) { return writer.write_transformation(osi.get(), false, n); }); },
         true, R"(PARAM_MT["polynomial_transformation",PARAMETER["dx",482.53,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",-130.596,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",564.557,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",1.042,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",0.214,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",0.631,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",8.15,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],PARAMETER["x_offset",-7.7,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["y_offset",53.5,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["src_factor",0.1],PARAMETER["tgt_factor",3600],PARAMETER["dim",4],PARAMETER["A0",0.763],PARAMETER["Au0v1",0.123],PARAMETER["Au0v2",0.183],PARAMETER["Au0v3",-0.374],PARAMETER["Au1v0",-4.487],PARAMETER["Au1v1",-0.515],PARAMETER["Au1v2",0.414],PARAMETER["Au1v3",13.11],PARAMETER["Au2v0",0.215],PARAMETER["Au2v1",-0.57],PARAMETER["Au2v2",5.703],PARAMETER["Au2v3",113.743],PARAMETER["Au3v0",-0.265],PARAMETER["Au3v1",2.852],PARAMETER["Au3v2",-61.678],PARAMETER["Au3v3",-265.898],PARAMETER["B0",-2.81],PARAMETER["Bu0v1",-4.68],PARAMETER["Bu0v2",0.17],PARAMETER["Bu0v3",2.163],PARAMETER["Bu1v0",-0.341],PARAMETER["Bu1v1",-0.119],PARAMETER["Bu1v2",3.913],PARAMETER["Bu1v3",18.867],PARAMETER["Bu2v0",1.196],PARAMETER["Bu2v1",4.877],PARAMETER["Bu2v2",-27.795],PARAMETER["Bu2v3",-284.294],PARAMETER["Bu3v0",-0.887],PARAMETER["Bu3v1",-46.666],PARAMETER["Bu3v2",-95.377],PARAMETER["Bu3v3",-853.95],AREA["Ireland",BBOX[-10.55,-5.3333333333333,51.3833333333333,55.4166666666667]],AUTHORITY["EPSG","9648"]])"},
        {"16 coefficients, no offsets, method code", [&] { return write_with([&](wkt_object& n) { return writer.write_transformation(plain.get(), false, n); }); },
         true, R"(PARAM_MT["polynomial_transformation",PARAMETER["src_factor",2],PARAMETER["tgt_factor",0.5],PARAMETER["dim",4],PARAMETER["A0",1],PARAMETER["Au0v1",2],PARAMETER["Au0v2",3],PARAMETER["Au0v3",4],PARAMETER["Au1v0",5],PARAMETER["Au1v1",6],PARAMETER["Au1v2",7],PARAMETER["Au1v3",8],PARAMETER["Au2v0",9],PARAMETER["Au2v1",10],PARAMETER["Au2v2",11],PARAMETER["Au2v3",12],PARAMETER["Au3v0",13],PARAMETER["Au3v1",14],PARAMETER["Au3v2",15],PARAMETER["Au3v3",16],PARAMETER["B0",-1],PARAMETER["Bu0v1",-2],PARAMETER["Bu0v2",-3],PARAMETER["Bu0v3",-4],PARAMETER["Bu1v0",-5],PARAMETER["Bu1v1",-6],PARAMETER["Bu1v2",-7],PARAMETER["Bu1v3",-8],PARAMETER["Bu2v0",-9],PARAMETER["Bu2v1",-10],PARAMETER["Bu2v2",-11],PARAMETER["Bu2v3",-12],PARAMETER["Bu3v0",-13],PARAMETER["Bu3v1",-14],PARAMETER["Bu3v2",-15],PARAMETER["Bu3v3",-16],AREA["Area",BBOX[-180,180,-90,90]],AUTHORITY["EPSG","9648"]])"},
        {"stored authority and accuracy", [&] { return write_with([&](wkt_object& n) { return writer.write_transformation(stored.get(), false, n); }); },
         true, R"(PARAM_MT["polynomial_transformation",PARAMETER["src_factor",2],PARAMETER["tgt_factor",0.5],PARAMETER["dim",4],PARAMETER["A0",1],PARAMETER["Au0v1",2],PARAMETER["Au0v2",3],PARAMETER["Au0v3",4],PARAMETER["Au1v0",5],PARAMETER["Au1v1",6],PARAMETER["Au1v2",7],PARAMETER["Au1v3",8],PARAMETER["Au2v0",9],PARAMETER["Au2v1",10],PARAMETER["Au2v2",11],PARAMETER["Au2v3",12],PARAMETER["Au3v0",13],PARAMETER["Au3v1",14],PARAMETER["Au3v2",15],PARAMETER["Au3v3",16],PARAMETER["B0",-1],PARAMETER["Bu0v1",-2],PARAMETER["Bu0v2",-3],PARAMETER["Bu0v3",-4],PARAMETER["Bu1v0",-5],PARAMETER["Bu1v1",-6],PARAMETER["Bu1v2",-7],PARAMETER["Bu1v3",-8],PARAMETER["Bu2v0",-9],PARAMETER["Bu2v1",-10],PARAMETER["Bu2v2",-11],PARAMETER["Bu2v3",-12],PARAMETER["Bu3v0",-13],PARAMETER["Bu3v1",-14],PARAMETER["Bu3v2",-15],PARAMETER["Bu3v3",-16],AREA["Area",BBOX[-180,180,-90,90]],PARAMETER["transformation_accuracy",0.25],AUTHORITY["ORV","4711"]])"},
        {"the coefficients alone", [&] { return written{true, writer.polynomial_wkt(plain.get())}; }, true, R"(PARAMETER["src_factor",2],PARAMETER["tgt_factor",0.5],PARAMETER["dim",4],PARAMETER["A0",1],PARAMETER["Au0v1",2],PARAMETER["Au0v2",3],PARAMETER["Au0v3",4],PARAMETER["Au1v0",5],PARAMETER["Au1v1",6],PARAMETER["Au1v2",7],PARAMETER["Au1v3",8],PARAMETER["Au2v0",9],PARAMETER["Au2v1",10],PARAMETER["Au2v2",11],PARAMETER["Au2v3",12],PARAMETER["Au3v0",13],PARAMETER["Au3v1",14],PARAMETER["Au3v2",15],PARAMETER["Au3v3",16],PARAMETER["B0",-1],PARAMETER["Bu0v1",-2],PARAMETER["Bu0v2",-3],PARAMETER["Bu0v3",-4],PARAMETER["Bu1v0",-5],PARAMETER["Bu1v1",-6],PARAMETER["Bu1v2",-7],PARAMETER["Bu1v3",-8],PARAMETER["Bu2v0",-9],PARAMETER["Bu2v1",-10],PARAMETER["Bu2v2",-11],PARAMETER["Bu2v3",-12],PARAMETER["Bu3v0",-13],PARAMETER["Bu3v1",-14],PARAMETER["Bu3v2",-15],PARAMETER["Bu3v3",-16])"},
        {"no polynomial", [&] { return written{!writer.polynomial_wkt(nullptr).empty(), ""}; }, false, ""},
    });
    // Row by row: A0, Au0v1, ... Au3v3 hold the list as it is.
    const written_table t = read_table(writer.transformation_wkt(plain.get(), false));
    EXPECT_EQ(t.dim, 4u);
    // Two lists of 4 * 4 entries.
    EXPECT_EQ(t.coefficient_count, 32u);
    // EXPECT_EQ on doubles is intended: small whole numbers pass through text without rounding.
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(t.a[k], a16[k]) << k;
        EXPECT_EQ(t.b[k], b16[k]) << k;
    }
}

// The triangular North Sea polynomial (reversible, degree 4, 15 per list):
// every coefficient under its own exponents, zeros above the diagonal, and
// the written table, evaluated as a tensor polynomial, is the definition's.
TEST(WktTransformationWriter, TriangularPolynomialIsWrittenLosslessly) {
    wkt_writer writer(0);
    // Its lists are triangular: they hold the terms with i + j up to 4, while the written form is
    // a square of 5 by 5. The writer has to move the coefficients to other places and fill the
    // rest with zeros.
    const auto north_sea = transformation_polynomial::make_north_sea_polynomial();
    // Degree 4 has 1 + 2 + 3 + 4 + 5 = 15 terms. This is an ASSERT because the loop below reads
    // the lists up to index 14 without a check.
    ASSERT_EQ(north_sea->a_coefficients().size(), 15u);
    const std::string text = writer.transformation_wkt(north_sea.get(), false);
    // Both factors are written although they are 1, and y_offset stands without an x_offset. The
    // zeros of the square table appear as separate parameters, such as Au1v4.
    EXPECT_EQ(text, R"(PARAM_MT["polynomial_transformation",PARAMETER["y_offset",55,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["src_factor",1],PARAMETER["tgt_factor",1],PARAMETER["dim",5],PARAMETER["A0",-5.560980000000e-06],PARAMETER["Au0v1",-4.026200000000e-07],PARAMETER["Au0v2",-2.475920000000e-07],PARAMETER["Au0v3",5.687970000000e-08],PARAMETER["Au0v4",-4.013820000000e-09],PARAMETER["Au1v0",-1.553910000000e-06],PARAMETER["Au1v1",-8.197750000000e-07],PARAMETER["Au1v2",1.233500000000e-07],PARAMETER["Au1v3",-6.122160000000e-09],PARAMETER["Au1v4",0],PARAMETER["Au2v0",-5.096930000000e-07],PARAMETER["Au2v1",1.861980000000e-07],PARAMETER["Au2v2",-7.869530000000e-09],PARAMETER["Au2v3",0],PARAMETER["Au2v4",0],PARAMETER["Au3v0",1.366820000000e-07],PARAMETER["Au3v1",-7.699310000000e-09],PARAMETER["Au3v2",0],PARAMETER["Au3v3",0],PARAMETER["Au3v4",0],PARAMETER["Au4v0",-2.322170000000e-09],PARAMETER["Au4v1",0],PARAMETER["Au4v2",0],PARAMETER["Au4v3",0],PARAMETER["Au4v4",0],PARAMETER["B0",0.0000148944],PARAMETER["Bu0v1",2.452900000000e-06],PARAMETER["Bu0v2",9.105920000000e-07],PARAMETER["Bu0v3",-1.851880000000e-07],PARAMETER["Bu0v4",7.622360000000e-09],PARAMETER["Bu1v0",2.681910000000e-06],PARAMETER["Bu1v1",1.522600000000e-06],PARAMETER["Bu1v2",-5.667130000000e-07],PARAMETER["Bu1v3",4.159370000000e-08],PARAMETER["Bu1v4",0],PARAMETER["Bu2v0",2.944000000000e-07],PARAMETER["Bu2v1",-8.517320000000e-07],PARAMETER["Bu2v2",5.008280000000e-08],PARAMETER["Bu2v3",0],PARAMETER["Bu2v4",0],PARAMETER["Bu3v0",-3.682410000000e-07],PARAMETER["Bu3v1",6.848530000000e-08],PARAMETER["Bu3v2",0],PARAMETER["Bu3v3",0],PARAMETER["Bu3v4",0],PARAMETER["Bu4v0",2.843120000000e-08],PARAMETER["Bu4v1",0],PARAMETER["Bu4v2",0],PARAMETER["Bu4v3",0],PARAMETER["Bu4v4",0],AREA["Area",BBOX[-180,180,-90,90]],AUTHORITY["EPSG","9651"]])");
    const written_table t = read_table(text);
    ASSERT_EQ(t.dim, 5u);
    // Two lists of 5 * 5 entries, the zeros included; 30 of them come from the definition.
    EXPECT_EQ(t.coefficient_count, 50u);
    // Exponents (i, j) of u^i·v^j at k(k + 1)/2 + j, k = i + j.
    const std::vector<double>& a = north_sea->a_coefficients();
    const std::vector<double>& b = north_sea->b_coefficients();
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = 0; j < 5; ++j) {
            // The total degree picks the block in the triangular list and j the place in it. For i
            // = 2, j = 1: k = 3, and 3 * 4 / 2 + 1 = 7, so a[7] must be at 2 * 5 + 1 = 11 in the
            // square table.
            const std::size_t k = i + j;
            // The test on k keeps the index inside the list: i = 3, j = 2 has k = 5 and would ask
            // for entry 17 of 15. Such terms don't exist in the definition and must be written as
            // 0.
            const double ea = k <= 4 ? a[k * (k + 1) / 2 + j] : 0.0;
            const double eb = k <= 4 ? b[k * (k + 1) / 2 + j] : 0.0;
            // Compared without a tolerance, so the digits in the text must be enough to give back
            // the very same double.
            EXPECT_EQ(t.a[i * 5 + j], ea) << i << "," << j;
            EXPECT_EQ(t.b[i * 5 + j], eb) << i << "," << j;
        }
    // The u coefficient is Au1v0, v is Au0v1, u² is Au2v0.
    EXPECT_EQ(t.a[1 * 5 + 0], a[1]);
    // The two orders part at the linear terms already: the triangular list has u at 1 and v at 2,
    // while the square table has v at 1 and u at 5. Copying the list straight through would swap
    // them.
    EXPECT_EQ(t.a[0 * 5 + 1], a[2]);
    EXPECT_EQ(t.a[2 * 5 + 0], a[3]);

    // The evaluator for the triangular lists, used here as the reference. Offsets and factors play
    // no part: both sides get the same u and v.
    const polynomial_4 definition(a.data(), b.data());
    // A constant seed, so a failure comes back at the same points on the next run.
    std::mt19937 random(92);
    // The range reaches beyond 1 on both sides, so the high powers weigh in: 3 to the fourth is
    // 81.
    std::uniform_real_distribution<double> uv(-3.0, 3.0);
    for (int n = 0; n < 500; ++n) {
        const vertex<double> in{uv(random), uv(random), 0.0};
        vertex<double> expected;
        definition.apply(expected, in);
        // The magnitudes add up the absolute values of the terms. They set the tolerance, because
        // terms of different sign can cancel and leave a sum far smaller than the rounding errors
        // would suggest.
        double x = 0.0, y = 0.0, magnitude_x = 0.0, magnitude_y = 0.0;
        for (std::size_t i = 0; i < t.dim; ++i)
            for (std::size_t j = 0; j < t.dim; ++j) {
                // The first index is the power of x and the second that of y, as in the names
                // Au1v0 and Au0v1. std::pow gives 1 for an exponent of 0, whatever the base, so
                // the constant term needs no special case.
                const double term = std::pow(in.x, double(i)) * std::pow(in.y, double(j));
                x += t.a[i * t.dim + j] * term;
                y += t.b[i * t.dim + j] * term;
                magnitude_x += std::fabs(t.a[i * t.dim + j] * term);
                magnitude_y += std::fabs(t.b[i * t.dim + j] * term);
            }
        // A relative bound, because the coefficients are between about 1e-9 and 1e-5. A plain
        // 1e-12 would be coarse for the smallest terms and tight for the largest sums.
        EXPECT_NEAR(x, expected.x, 1e-12 * magnitude_x) << in.x << " " << in.y;
        EXPECT_NEAR(y, expected.y, 1e-12 * magnitude_y) << in.x << " " << in.y;
    }
}

// These classes hold radians and metres and divide by their units on writing. The helmert7
// matrices differ from that: their values are given in the unit that is written.
TEST(WktTransformationWriter, GeographicAndNorway) {
    wkt_writer writer(0);
    const double pi = 3.14159265358979323846;
    // 1e-4 rad east, 2e-4 rad south.
    transformation_geographic offset_2d(1e-4, -2e-4, 0);
    // 1e-4 rad times 180 / pi is 0.0057295779513 degrees, the number expected as ex; -2e-4 gives
    // -0.0114591559026 as ey.
    offset_2d.set_angular_unit(unit_of_measure::degree());
    // The height offset makes the difference: 12.5 gives geographic_offset_3d with code 9660, and
    // 0 gives geographic_offset_2d with 9619. In the 2D text dz is still written, as 0.
    transformation_geographic offset_3d(1e-4, -2e-4, 12.5);
    offset_3d.set_angular_unit(unit_of_measure::degree());
    offset_3d.set_accuracy(0.5, false);
    transformation_geographic in_radians(1e-4, -2e-4, 12.5);
    in_radians.set_angular_unit(unit_of_measure::radian());
    // Chosen for round results: pi / 180 rad is 1 degree, and 3.048 m is 10 feet. The zero ey is
    // written too.
    transformation_geographic in_feet(pi / 180.0, 0, 3.048);
    in_feet.set_angular_unit(unit_of_measure::degree());
    in_feet.set_linear_unit(foot);
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84(), grs = datum_ellipsoid::grs_1980();
    // The constructor takes metres, and the unit is set afterwards for the text: 30.48 / 0.3048 =
    // 100, -60.96 gives -200 and 3.048 gives 10. The two flags at the end, both false, select the
    // standard form, 9604.
    transformation_geographic standard(wgs, grs, 30.48, -60.96, 3.048, false, false);
    standard.set_linear_unit(foot);
    const transformation_geographic abridged(wgs, grs, 1, 2, 3, true, false);
    // Both flags true give another name than the abridged form but the same code, 9605. A reader
    // of the text can tell the two apart by the name alone.
    const transformation_geographic iterative(wgs, grs, 1, 2, 3, true, true);
    transformation_geographic unknown(wgs, grs, 1, 2, 3, false, false);
    // 7 is a variant for which the writer has no element, so it must return false rather than fall
    // back to a neighbouring form.
    unknown.set_variant(7, false);
    norway_offshore_transformation norway(1);
    norway_offshore_transformation norway_accurate(2);
    // Written as a bare number, while the geographic offsets carry their accuracy with a metre
    // UNIT.
    norway_accurate.set_accuracy(1.5, false);
    // Captures the object by reference; the transformations above are locals of this test and
    // outlive the check call.
    const auto write = [&writer](const transformation& t) {
        return [&writer, &t] { return write_with([&](wkt_object& n) { return writer.write_transformation(&t, false, n); }); };
    };
    // The rows pair up by what they vary: the unit, the height, the Molodensky flags, then the
    // Norway option with and without accuracy.
    check({
        {"offsets 2D in degrees", write(offset_2d), true, R"(PARAM_MT["geographic_offset_2d",PARAMETER["ex",0.0057295779513,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["ey",-0.0114591559026,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["dz",0,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],AUTHORITY["EPSG","9619"]])"},
        {"offsets 3D with accuracy", write(offset_3d), true, R"(PARAM_MT["geographic_offset_3d",PARAMETER["ex",0.0057295779513,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["ey",-0.0114591559026,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["dz",12.5,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["transformation_accuracy",0.5,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],AUTHORITY["EPSG","9660"]])"},
        {"offsets in radians", write(in_radians), true, R"(PARAM_MT["geographic_offset_3d",PARAMETER["ex",0.0001,UNIT["radian",1,AUTHORITY["EPSG","9101"]]],PARAMETER["ey",-0.0002,UNIT["radian",1,AUTHORITY["EPSG","9101"]]],PARAMETER["dz",12.5,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],AUTHORITY["EPSG","9660"]])"},
        {"offsets in feet", write(in_feet), true, R"(PARAM_MT["geographic_offset_3d",PARAMETER["ex",1,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["ey",0,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["dz",10,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]],AUTHORITY["EPSG","9660"]])"},
        {"standard Molodensky in feet", write(standard), true, R"(PARAM_MT["standard_molodensky",PARAMETER["dx",100,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]],PARAMETER["dy",-200,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]],PARAMETER["dz",10,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]],AUTHORITY["EPSG","9604"]])"},
        {"abridged Molodensky", write(abridged), true, R"(PARAM_MT["abridged_molodensky",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],AUTHORITY["EPSG","9605"]])"},
        {"iterative Molodensky", write(iterative), true, R"(PARAM_MT["iterative_molodensky",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],AUTHORITY["EPSG","9605"]])"},
        {"unknown variant", write(unknown), false, ""},
        {"Norway", write(norway), true, R"(PARAM_MT["norway_offshore_interpolation",PARAMETER["option",1],AUTHORITY["EPSG","9620"]])"},
        {"Norway with accuracy", write(norway_accurate), true, R"(PARAM_MT["norway_offshore_interpolation",PARAMETER["option",2],PARAMETER["transformation_accuracy",1.5],AUTHORITY["EPSG","9620"]])"},
    });
}


// Sets the fields that the tests vary and leaves the others at their defaults. first is written as
// the longitude or easting difference file, second as the latitude or northing one, and geoid as
// the geoid model file.
shift_grid grid_shift(std::uint16_t kind, std::int32_t interpolation, std::int32_t format,
                      const std::string& first, const std::string& second, const std::string& geoid = {}) {
    shift_grid s;
    s.coordinate_kind = kind;
    s.interpolation = interpolation;
    s.file_format = format;
    s.first_file = first;
    s.second_file = second;
    s.third_file = geoid;
    return s;
}

// The grid_shift element by itself: which names the numeric fields get, which parameters are left
// out, and which combinations are refused.
TEST(WktTransformationWriter, GridShifts) {
    const wkt_writer writer(0);
    // Kind 0x0112 is written as "geographic" and interpolation 0 as "bilinear".
    const shift_grid geographic = grid_shift(0x0112, 0, grid_format_ntv2, "east.gsb", "north.gsb");
    // Kind 0x1014 is written as "topocentric" and interpolation 1 as "spline"; the files are then
    // called easting and northing difference files.
    shift_grid projected = grid_shift(0x1014, 1, grid_format_eednnd, "OSTN15E.BIN", "OSTN15N.BIN");
    // Factors of 1 are left out. 1.0 + 1e-17 is exactly 1.0 as a double, since the next larger one
    // is about 2.2e-16 away, so y_factor must not appear between x_factor and z_factor.
    projected.unit_factors = {0.001, 1.0 + 1e-17, 1000.0};
    // A geoid file alone is enough. The two empty names are not written as empty parameters here.
    const shift_grid geoid = grid_shift(0x0112, 0, 9, "", "", "egm08.gtx");
    // Refused because of interpolation 2; the format and the files are the same as in the valid
    // geographic row.
    const shift_grid tin = grid_shift(0x0112, 2, grid_format_ntv2, "east.gsb", "north.gsb");
    // Differs from the valid geographic grid in the last digit of the kind, 8 instead of 2, and
    // that is enough for a refusal.
    const shift_grid kind_8 = grid_shift(0x0118, 0, grid_format_ntv2, "east.gsb", "north.gsb");
    // Kind, interpolation and format could be written, so it is the three empty file names that
    // cause the refusal.
    const shift_grid no_files = grid_shift(0x0112, 1, grid_format_ntv2, "", "");
    const auto shift = [&writer](const shift_grid& g) {
        return [&writer, &g] { return write_with([&](wkt_object& n) { return writer.write_grid_shift(&g, n); }); };
    };
    check({
        {"geographic, bilinear", shift(geographic), true, R"(PARAM_MT["grid_shift",PARAMETER["coordinates","geographic"],PARAMETER["interpolation_method","bilinear"],PARAMETER["file_format","ntv2"],PARAMETER["longitude_difference_file","east.gsb"],PARAMETER["latitude_difference_file","north.gsb"]])"},
        {"projected, spline, factors other than 1", shift(projected), true, R"(PARAM_MT["grid_shift",PARAMETER["coordinates","topocentric"],PARAMETER["interpolation_method","spline"],PARAMETER["file_format","eednnd"],PARAMETER["x_factor",0.001],PARAMETER["z_factor",1000],PARAMETER["easting_difference_file","OSTN15E.BIN"],PARAMETER["northing_difference_file","OSTN15N.BIN"]])"},
        {"geoid model file", shift(geoid), true, R"(PARAM_MT["grid_shift",PARAMETER["coordinates","geographic"],PARAMETER["interpolation_method","bilinear"],PARAMETER["file_format","gtx"],PARAMETER["geoid_model_file","egm08.gtx"]])"},
        {"interpolation 2", shift(tin), false, ""},
        {"coordinate kind 8", shift(kind_8), false, ""},
        {"no file", shift(no_files), false, ""},
    });
    // The string form turns a refusal into an empty text, for a null pointer in the same way as
    // for a grid it can't write.
    EXPECT_EQ(writer.grid_shift_wkt(&tin), "");
    EXPECT_EQ(writer.grid_shift_wkt(nullptr), "");
    EXPECT_EQ(wkt::shift_format_name(geographic), "ntv2");
    EXPECT_EQ(wkt::shift_format_name(geoid), "gtx");
    // The format name depends on file_format alone, so even a grid that the writer refuses has
    // one.
    EXPECT_EQ(wkt::shift_format_name(tin), "ntv2");
    EXPECT_EQ(wkt::shift_format_name(grid_shift(0x0112, 0, -1, "", "")), "");
    // The position in this array is the format index, for example 6 for ntv2 and 9 for gtx.
    // Inserting a name in the middle would shift the later ones away from their index.
    const char* formats[] = {"lldlld",  "lllldd",   "ife",    "ngs",  "nga",     "nrcan",  "ntv2",
                             "dsbb",    "nadcon",   "gtx",    "eednnd", "eenndd", "llhdata", "ausgeoid",
                             "lldign",  "dsaa",     "enhdata", "ostn02", "osgm02", "pro",     "kgf"};
    // 21 names, index 0 to 20. The line after the loop tests 21, the first index outside, and -1
    // was tested above; both give an empty name.
    for (std::int32_t i = 0; i < 21; ++i)
        EXPECT_EQ(wkt::shift_format_name(grid_shift(0x0112, 0, i, "", "")), formats[i]) << i;
    EXPECT_EQ(wkt::shift_format_name(grid_shift(0x0112, 0, 21, "", "")), "");
}

// The writer picks the element from the format and the projections: NADCON and NTV2 have elements
// of their own, a grid between projections becomes a CONCAT_MT, and the rest falls to grid_shift.
TEST(WktTransformationWriter, GridTransformations) {
    wkt_writer writer(0);
    // The base name is extended to two files, conus.las for the latitude and conus.los for the
    // longitude.
    const auto nadcon = make_nadcon_transformation("conus");
    auto nadcon_helmert = make_nadcon_transformation("alaska");
    const transformation_matrix cf = helmert7(1, 2, 3, 0.1, 0.2, 0.3, 1.5, coordinate_frame);
    // The Helmert parameters go in front of the file names. As in the polynomial element, no
    // convention is named, so the coordinate frame rotation 0.1 is expected as -0.1.
    nadcon_helmert->set_matrix(&cf);
    nadcon_helmert->set_accuracy(0.15, false);
    // No method of their own: the fallback codes.
    const shift_nadcon nadcon_shift;
    // Built directly from a shift and not by make_nadcon_transformation, so it has neither file
    // names nor a method. Both file parameters are still written, empty, with the fallback code
    // 9613.
    const transformation_grid nadcon_plain(0, &nadcon_shift, nullptr);
    const auto ntv2 = make_ntv2_transformation("ntv2_0");
    const shift_ntv2 ntv2_shift;
    // Not const, as it gets a method authority that must replace the NTV2 default of 9615.
    transformation_grid ntv2_plain(0, &ntv2_shift, nullptr);
    ntv2_plain.set_method_authority(authority("ORV", 15));
    // The origin is given as longitude, latitude in radians: -2 degrees becomes the
    // central_meridian and 49 degrees the latitude_of_origin.
    const transverse_mercator national(datum_ellipsoid::airy_1830(), {-2.0 * 3.14159265358979323846 / 180.0,
                                                                     49.0 * 3.14159265358979323846 / 180.0},
                                       {400000, -100000}, 0.9996012717);
    // One projection goes in and two come out. The source side has the same parameters on
    // semi-axes 6378137 and 6356752.3141404, and the target side keeps those of Airy 1830,
    // 6377563.396 and 6356256.9092373.
    const auto ostn15 = make_ostn15_transformation(&national);
    // A projected grid in feet on an ellipsoid whose unit is the foot.
    shift_grid gtx = grid_shift(0x0112, 0, 9, "a.gtx", "b.gtx");
    // Format 9 is neither NADCON nor NTv2 and there are no projections, so the plain grid_shift
    // element is expected, with no AUTHORITY.
    const transformation_grid other_format(0, &gtx, nullptr);
    // Holds a reference. The temporary transformation_grid(3) in the last row is still valid when
    // it is used, because it lives until the whole check call has ended.
    const auto write = [&writer](const transformation& t) {
        return [&writer, &t] { return write_with([&](wkt_object& n) { return writer.write_transformation(&t, false, n); }); };
    };
    // The CONCAT_MT keeps the order of the calculation: project with the source projection, shift
    // on the plane, then go back with the INVERSE_MT of the target projection.
    check({
        {"NADCON", write(*nadcon), true, R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","conus.las"],PARAMETER["longitude_difference_file","conus.los"],AUTHORITY["EPSG","9613"]])"},
        {"NADCON with a Helmert and accuracy", write(*nadcon_helmert), true, R"(PARAM_MT["NADCON",PARAMETER["dx",1,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dy",2,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["dz",3,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["ex",-0.1,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ey",-0.2,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ez",-0.3,UNIT["arcsecond",4.8481368110953598e-06,AUTHORITY["EPSG","9104"]]],PARAMETER["ppm",1.5,UNIT["part per million",9.9999999999999995e-07,AUTHORITY["EPSG","9202"]]],PARAMETER["latitude_difference_file","alaska.las"],PARAMETER["longitude_difference_file","alaska.los"],PARAMETER["transformation_accuracy",0.15],AUTHORITY["EPSG","9613"]])"},
        {"NADCON fallback authority", write(nadcon_plain), true, R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file",""],PARAMETER["longitude_difference_file",""],AUTHORITY["EPSG","9613"]])"},
        {"NTV2", write(*ntv2), true, R"(PARAM_MT["NTV2",PARAMETER["latitude_and_longitude_difference_file","ntv2_0.gsb"],AUTHORITY["EPSG","9615"]])"},
        {"NTV2 stored authority", write(ntv2_plain), true, R"(PARAM_MT["NTV2",PARAMETER["latitude_and_longitude_difference_file",""],AUTHORITY["ORV","15"]])"},
        {"projected grid with both projections", write(*ostn15), true, R"(CONCAT_MT[PARAM_MT["Transverse Mercator",PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],PARAMETER["scale_factor",0.9996012717],PARAMETER["semi_major",6378137,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["semi_minor",6356752.3141404,UNIT["meter",1,AUTHORITY["EPSG","9001"]]]],PARAM_MT["grid_shift",PARAMETER["coordinates","topocentric"],PARAMETER["interpolation_method","bilinear"],PARAMETER["file_format","eednnd"],PARAMETER["x_factor",-1],PARAMETER["y_factor",-1],PARAMETER["z_factor",-1],PARAMETER["easting_difference_file","OSTN15E.BIN"],PARAMETER["northing_difference_file","OSTN15N.BIN"],AUTHORITY["EPSG","9633"]],INVERSE_MT["",PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],PARAMETER["scale_factor",0.9996012717],PARAMETER["semi_major",6377563.396,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["semi_minor",6356256.9092373,UNIT["meter",1,AUTHORITY["EPSG","9001"]]]]])"},
        {"another format: the grid form alone", write(other_format), true, R"(PARAM_MT["grid_shift",PARAMETER["coordinates","geographic"],PARAMETER["interpolation_method","bilinear"],PARAMETER["file_format","gtx"],PARAMETER["longitude_difference_file","a.gtx"],PARAMETER["latitude_difference_file","b.gtx"]])"},
        {"no shift", write(transformation_grid(3)), false, ""},
    });
    // The named writers refuse the other formats.
    wkt_object node;
    // The two objects are valid, as the table has shown; what is refused is the mismatch between
    // the format and the writer that is called.
    EXPECT_FALSE(writer.write_nadcon(ntv2.get(), node));
    EXPECT_FALSE(writer.write_ntv2(nadcon.get(), node));
    EXPECT_FALSE(writer.write_grid_transformation(nullptr, node));
}

// A format name read in capitals is still the NADCON format: the name comes
// from the format index, so the NADCON element is written.
TEST(WktTransformationWriter, FormatNamedInCapitals) {
    wkt_writer writer(0);
    // Longitude file first, as grid_shift expects it, which is the reverse of the order in which
    // the NADCON element writes the two.
    shift_grid shift = grid_shift(0x0112, 0, file_format_from_name("NADCON"), "conus.los", "conus.las");
    EXPECT_EQ(shift.file_format, grid_format_nadcon);
    const transformation_grid grid(1, &shift, nullptr);
    // rfind with start position 0 can match at the very beginning and nowhere else, so a result of
    // 0 means that the text starts with this prefix. The file names after it are not compared.
    EXPECT_EQ(writer.transformation_wkt(&grid, false).rfind(R"(PARAM_MT["NADCON",)", 0), 0u);
}

// Projections hold their angles in radians, so 10 * degree is ten degrees as the writer gets it.
constexpr double degree = 3.14159265358979323846 / 180.0;

// Returns a factory and not an object, so table rows stay copyable and each call gives a
// projection in its default state.
template <class P>
std::function<std::unique_ptr<map_projection>()> make() {
    return [] { return std::make_unique<P>(); };
}

// Like make, for classes whose parameters depend on a variant.
template <class P>
std::function<std::unique_ptr<map_projection>()> make_variant(std::int32_t variant) {
    // The variant is captured by value, because the factory is called long after make_variant has
    // returned.
    return [variant] {
        auto p = std::make_unique<P>();
        p->set_variant(variant, false);
        // Converts to the base pointer explicitly, which also fixes the return type of the lambda.
        return std::unique_ptr<map_projection>(std::move(p));
    };
}

// A parameter id has no name of its own: the class of the projection, and for Mercator the
// variant, decide which name it gets and whether it is written.
TEST(WktProjectionWriter, ParametersByClassAndId) {
    const wkt_writer writer(0);
    struct parameter_case {
        const char* what;
        std::function<std::unique_ptr<map_projection>()> projection;
        std::int32_t id;
        // In the unit the projection holds: radians for angles, metres for lengths.
        double value;
        const char* expected;  // empty: not written
    };
    // Shared by many rows without any link between them, since each call of the factory makes a
    // new object.
    const auto tm = make<transverse_mercator>();
    // Id 7 shows the rule: latitude_of_origin for Transverse Mercator, latitude_of_center for
    // Hotine and latitude_of_false_origin for Mercator variant 3. A scale of 1 is left out for
    // LAEA and LCC 2SP but written for Transverse Mercator. 1.0 + 2e-16 rounds to the next double
    // above 1 and still counts as 1.
    const parameter_case cases[] = {
        {"TM latitude", tm, 7, 10 * degree, R"(PARAMETER["latitude_of_origin",10])"},
        {"TM meridian", tm, 8, -3 * degree, R"(PARAMETER["central_meridian",-3])"},
        {"TM false easting", tm, 9, 500000, R"(PARAMETER["false_easting",500000])"},
        {"TM false northing", tm, 10, -100, R"(PARAMETER["false_northing",-100])"},
        {"TM scale", tm, 11, 0.9996, R"(PARAMETER["scale_factor",0.9996])"},
        {"TM id 6", tm, 6, 1, ""},
        {"TM id 26", tm, 26, 1, ""},
        {"Hotine latitude", make<hotine_oblique_mercator>(), 7, 4 * degree, R"(PARAMETER["latitude_of_center",4])"},
        {"Hotine longitude", make<hotine_oblique_mercator>(), 8, 115 * degree, R"(PARAMETER["longitude_of_center",115])"},
        {"Hotine azimuth", make<hotine_oblique_mercator>(), 14, 53.3 * degree, R"(PARAMETER["azimuth",53.3])"},
        {"Hotine grid angle", make<hotine_oblique_mercator>(), 15, 53.13 * degree, R"(PARAMETER["rectified_grid_angle",53.13])"},
        {"Mercator C latitude", make_variant<mercator>(3), 7, 42 * degree, R"(PARAMETER["latitude_of_false_origin",42])"},
        {"Mercator A latitude", make_variant<mercator>(1), 7, 0, R"(PARAMETER["latitude_of_origin",0])"},
        {"Mercator A scale", make_variant<mercator>(1), 11, 0.997, R"(PARAMETER["scale_factor",0.997])"},
        {"Mercator B scale", make_variant<mercator>(2), 11, 0.997, ""},
        {"Mercator C scale", make_variant<mercator>(3), 11, 0.997, ""},
        {"Mercator A parallel", make_variant<mercator>(1), 12, 10 * degree, ""},
        {"Mercator B parallel", make_variant<mercator>(2), 12, 10 * degree, R"(PARAMETER["standard_parallel_1",10])"},
        {"LAEA scale 1", make<lambert_azimuthal_equal_area>(), 11, 1.0, ""},
        {"LAEA scale 1 + 2e-16", make<lambert_azimuthal_equal_area>(), 11, 1.0 + 2e-16, ""},
        {"LAEA scale", make<lambert_azimuthal_equal_area>(), 11, 0.9999, R"(PARAMETER["scale_factor",0.9999])"},
        {"LCC 2SP scale 1", make<lambert_conic_conformal_2sp>(), 11, 1.0, ""},
        {"LCC 2SP scale", make<lambert_conic_conformal_2sp>(), 11, 0.999, R"(PARAMETER["scale_factor",0.999])"},
        {"TM scale 1", tm, 11, 1.0, R"(PARAMETER["scale_factor",1])"},
        {"LCC 1SP parallel", make<lambert_conic_conformal_1sp>(), 12, 10 * degree, ""},
        {"LCC 1SP West parallel", make<lambert_conic_conformal_1sp_west>(), 12, 10 * degree, ""},
        {"LCC 2SP parallels", make<lambert_conic_conformal_2sp>(), 12, 10 * degree, R"(PARAMETER["standard_parallel_1",10])"},
        {"LCC 2SP second", make<lambert_conic_conformal_2sp>(), 13, 20 * degree, R"(PARAMETER["standard_parallel_2",20])"},
        // A subclass is another class: the Belgian 2SP writes its scale 1.
        {"LCC 2SP Belgium scale 1", make<lambert_conic_conformal_2sp_belgium>(), 11, 1.0, R"(PARAMETER["scale_factor",1])"},
        {"zone width", tm, 16, 6 * degree, R"(PARAMETER["zone_width",6])"},
        {"auxiliary sphere", tm, 17, 6371000, R"(PARAMETER["radius_of_auxiliary_sphere",6371000])"},
        {"vertical offset", tm, 18, 12.5, R"(PARAMETER["vertical_offset",12.5])"},
        {"accuracy", tm, 25, 0.25, R"(PARAMETER["accuracy",0.25])"},
    };
    for (const parameter_case& c : cases) {
        const std::unique_ptr<map_projection> p = c.projection();
        wkt_object node;
        // The bool and the text must agree: false exactly in the rows whose expected text is
        // empty.
        EXPECT_EQ(writer.write_projection_parameter(*p, c.id, c.value, node), c.expected[0] != '\0') << c.what;
        EXPECT_EQ(writer.projection_parameter_wkt(*p, c.id, c.value), c.expected) << c.what;
    }
}

// Each value is divided by its unit's factor; an angle unit without a name
// or with a vanishing factor is the degree, whose UNIT the extended form adds.
TEST(WktProjectionWriter, UnitsOfTheParameters) {
    // The argument 1 selects the extended form, which adds a UNIT to the parameters; with 0 the
    // number stands alone.
    wkt_writer plain(0), extended(1);
    transverse_mercator in_grads;
    // A grad is pi / 200 rad, so 90 degrees have to appear as 100.
    in_grads.set_angular_unit(unit_of_measure::grad());
    in_grads.set_linear_unit(foot);
    transverse_mercator unnamed;
    unnamed.set_angular_unit(unit_of_measure::degree());
    // A unit with factor 0.5 and no name. Were it used, 90 degrees (1.5708 rad) would be written
    // as 3.14159; the 90 expected below shows that the degree takes its place.
    unit_of_measure nameless(0.5, 2);
    unnamed.set_angular_unit(nameless);
    EXPECT_EQ(plain.projection_parameter_wkt(in_grads, 8, 90 * degree), R"(PARAMETER["central_meridian",100])");
    // 152.4 m / 0.3048 = 500 feet. The plain form gives the same number as the extended one but
    // doesn't say that it is in feet.
    EXPECT_EQ(plain.projection_parameter_wkt(in_grads, 9, 152.4), R"(PARAMETER["false_easting",500])");
    EXPECT_EQ(extended.projection_parameter_wkt(in_grads, 9, 152.4), R"(PARAMETER["false_easting",500,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]])");
    // A scale factor has neither the angular nor the linear unit of the projection: it isn't
    // divided, and its UNIT is unity.
    EXPECT_EQ(extended.projection_parameter_wkt(in_grads, 11, 0.9996), R"(PARAMETER["scale_factor",0.9996,UNIT["unity",1,AUTHORITY["EPSG","9201"]]])");
    EXPECT_EQ(extended.projection_parameter_wkt(unnamed, 8, 90 * degree), R"(PARAMETER["central_meridian",90,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]])");
}

// The false origin as the definition gives it, whichever orientation the
// object holds it in.
TEST(WktProjectionWriter, HeldFalseOriginByOrientation) {
    const wkt_writer writer(0);
    const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    // Without an orientation argument this class counts west as positive: it reports orientation 3
    // and holds the false easting 500000 as -500000.
    const lambert_conic_conformal_1sp_west west_wn(e, {10 * degree, 40 * degree}, {500000, 20000}, 1.0);
    // The same definition with the orientation stated as east and north, so the easting is held
    // with the sign it was given.
    const lambert_conic_conformal_1sp_west west_en(e, {10 * degree, 40 * degree}, {500000, 20000}, 1.0,
                                                   east_north_orientation);
    // The two south oriented objects differ in how the false origin is passed. The pair in braces
    // gives orientation 2 with a negated easting, and the two loose numbers in the next
    // constructor give orientation 1.
    const transverse_mercator_south south_ws(e, {25 * degree, 0}, {500000, 1000}, 1.0);
    const transverse_mercator_south south_en(e, {25 * degree, 0}, 500000, 1000, 1.0);
    struct orientation_case {
        const char* what;
        const map_projection* p;
        std::int32_t orientation;
        // The easting as the object stores it, before the writer turns the sign back.
        double held_easting;
        const char* easting;
        const char* northing;
    };
    const orientation_case cases[] = {
        {"1SP West, W N", &west_wn, 3, -500000, R"(PARAMETER["false_easting",500000])",
         R"(PARAMETER["false_northing",20000])"},
        {"1SP West, E N", &west_en, 1, 500000, R"(PARAMETER["false_easting",500000])",
         R"(PARAMETER["false_northing",20000])"},
        {"TM south, W S", &south_ws, 2, -500000, R"(PARAMETER["false_easting",500000])",
         R"(PARAMETER["false_northing",1000])"},
        {"TM south, E N", &south_en, 1, 500000, R"(PARAMETER["false_easting",500000])",
         R"(PARAMETER["false_northing",1000])"},
    };
    // The value read from the object is handed straight to the writer. With west_wn it goes from
    // 500000 in the constructor to -500000 held and back to 500000 in the text.
    for (const orientation_case& c : cases) {
        EXPECT_EQ(c.p->axis_orientation(), c.orientation) << c.what;
        // Pins the held sign separately. Otherwise a change in the class and an opposite change in
        // the writer would cancel and go unnoticed.
        EXPECT_EQ(c.p->value(projection_parameter_id_t{9}), c.held_easting) << c.what;
        EXPECT_EQ(writer.projection_parameter_wkt(*c.p, 9, c.p->value(projection_parameter_id_t{9})), c.easting) << c.what;
        EXPECT_EQ(writer.projection_parameter_wkt(*c.p, 10, c.p->value(projection_parameter_id_t{10})), c.northing)
            << c.what;
    }
    // In "W S" a held 500000 is a definition of -500000.
    EXPECT_EQ(writer.projection_parameter_wkt(south_ws, 9, 500000), R"(PARAMETER["false_easting",-500000])");
}

// The list of parameters of a whole projection. The second argument of projection_wkt decides
// whether the PROJECTION element goes in front.
TEST(WktProjectionWriter, ProjectionNodes) {
    wkt_writer plain(0), extended(1);
    transverse_mercator utm(datum_ellipsoid::wgs_84(), {9 * degree, 0}, {500000, 0}, 0.9996);
    // Name and authority of the projection itself appear in the extended form alone, as
    // PROJECTION_NAME. The plain form shows just the method, Transverse Mercator with 9807.
    utm.set_name("UTM zone 32N");
    utm.set_authority(authority("EPSG", 16032));
    EXPECT_EQ(plain.projection_wkt(utm, true), R"(PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],PARAMETER["scale_factor",0.9996])");
    EXPECT_EQ(extended.projection_wkt(utm, true), R"(PROJECTION_NAME["UTM zone 32N",AUTHORITY["EPSG","16032"]],PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["latitude_of_origin",0,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["central_meridian",9,UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]],PARAMETER["false_easting",500000,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["false_northing",0,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["scale_factor",0.9996,UNIT["unity",1,AUTHORITY["EPSG","9201"]]])");
    // With false, PROJECTION is gone and the parameters stay the same, as in the CONCAT_MT
    // elements, where the name stands elsewhere.
    EXPECT_EQ(plain.projection_wkt(utm, false), R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],PARAMETER["scale_factor",0.9996])");
    // Comes after the other expectations because it changes utm. A stored method name and
    // authority take the place of both defaults, and the parameters are not affected.
    utm.set_method_name("Gauss-Kruger");
    utm.set_method_authority(authority("ORV", 3));
    EXPECT_EQ(plain.projection_wkt(utm, true), R"(PROJECTION["Gauss-Kruger",AUTHORITY["ORV","3"]],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],PARAMETER["scale_factor",0.9996])");
}


// Written, read back by the reader's builders and written again: the same
// text. The reader takes PARAM_MT sets one by one and a CONCAT_MT as a grid.
std::unique_ptr<transformation> read_back(const std::string& text, std::string& message) {
    wkt_object tree;
    // EXPECT, because this helper returns a value. The text is in the message, so a parse failure
    // can be studied without a debugger.
    EXPECT_TRUE(tree.parse(text)) << text;
    wkt::wkt_reader reader;
    std::unique_ptr<transformation> out;
    // A PARAM_MT set doesn't contain its datums, so the reader is given them. The ellipsoids are
    // the pair that the geographic transformations of the round trip are built on.
    const geodetic_datum source("source", datum_ellipsoid::wgs_84(), datum_meridian::greenwich());
    const geodetic_datum target("target", datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
    // A reference into tree, so tree must stay alive until the reader is done.
    const wkt_object& node = tree.children().at(0);
    if (node.keyword() == "CONCAT_MT")
        reader.read_grid_transformation(node, out);
    else
        reader.read_transformation(node, out, source, target, authority());
    // Copied out because the reader ends with this function. A failed read leaves out null, and
    // the callers then print this message.
    message = reader.message;
    return out;
}

// Text equality proves that nothing the writer shows gets lost in reading. For the geographic
// class the held offsets are compared as well, since a unit error made both ways could leave the
// text unchanged.
TEST(WktTransformationWriter, RoundTripsThroughTheReader) {
    std::vector<std::unique_ptr<transformation>> written_ones;
    // clone gives an owned copy of the real class behind the base reference, so temporaries can be
    // passed and different classes share one vector.
    const auto keep = [&](const transformation& t) {
        std::unique_ptr<transformation> c;
        t.clone(c);
        written_ones.push_back(std::move(c));
    };
    keep(helmert7(1, 2, 3, 0, 0, 0, 0, coordinate_frame));
    keep(helmert7(1, 2, 3, 0.1, 0.2, 0.3, 1.5, coordinate_frame));
    keep(helmert7(1, 2, 3, 0.1, 0.2, 0.3, 1.5, position_vector));
    keep(badekas(coordinate_frame));
    keep(badekas(position_vector));
    // The stored code 1032 has the same name as 9607, which the values alone would give. It must
    // come back as 1032, so the reader has to keep the authority that was written.
    keep(with_method(helmert7(1, 2, 3, 0.1, 0.2, 0.3, 1.5, coordinate_frame), 1032));
    const vertex<double> d{1, 2, 3}, r{0.1, 0.2, 0.3}, rd{0.01, 0.02, 0.03}, rr{0.001, 0.002, 0.003};
    keep(transformation_matrix_epoch(1, 2010.0, 2020.5, d, r, 1.5, rd, rr, 0.05, meter, arcsecond, ppm,
                                     position_vector, 0));
    keep(transformation_matrix_epoch(1, 2010.0, 2020.5, d, r, 1.5, rd, rr, 0.05, meter, arcsecond, ppm,
                                     coordinate_frame, 0));
    // The factory's temporary is destroyed at the end of this statement, after keep has made its
    // copy.
    keep(*transformation_polynomial::make_north_sea_polynomial());
    // Without a Helmert, whereas the polynomial test above passes one.
    keep(*transformation_polynomial::make_osi_osni_polynomial(nullptr));
    // Offsets are held in radians and metres and written in their units.
    transformation_geographic offsets(1e-4, -2e-4, 12.5);
    offsets.set_angular_unit(unit_of_measure::radian());
    keep(offsets);
    // No unit is set, so this one goes through with the default units of the class, and with a
    // height offset of 0.
    transformation_geographic offsets_2d(1e-4, -2e-4, 0);
    keep(offsets_2d);
    // Built from seconds times the factor to get radians, because that is what the constructor
    // takes; the height 3.048 m is 10 feet.
    transformation_geographic in_seconds(-5.5 * arcsecond.factor(), 3.25 * arcsecond.factor(), 3.048);
    in_seconds.set_angular_unit(arcsecond);
    in_seconds.set_linear_unit(unit_of_measure::foot());
    keep(in_seconds);
    transformation_geographic in_feet(datum_ellipsoid::wgs_84(), datum_ellipsoid::grs_1980(), 30.48, -60.96, 3.048,
                                      false, false);
    in_feet.set_linear_unit(unit_of_measure::foot());
    keep(in_feet);
    keep(transformation_geographic(datum_ellipsoid::wgs_84(), datum_ellipsoid::grs_1980(), 1, 2, 3, false, false));
    keep(transformation_geographic(datum_ellipsoid::wgs_84(), datum_ellipsoid::grs_1980(), 1, 2, 3, true, false));
    keep(norway_offshore_transformation(1));
    keep(*make_nadcon_transformation("conus"));
    keep(*make_ntv2_transformation("ntv2_0"));

    // Each text gets its own writers, as the time-dependent transformations change the settings of
    // the writer they pass through.
    for (const auto& t : written_ones) {
        wkt_writer writer(0);
        const std::string text = writer.transformation_wkt(t.get(), false);
        std::string message;
        const std::unique_ptr<transformation> back = read_back(text, message);
        // back is dereferenced below, so the test has to stop here; the reader's message tells why
        // nothing was read.
        ASSERT_NE(back, nullptr) << text << "\n" << message;
        wkt_writer again(0);
        EXPECT_EQ(again.transformation_wkt(back.get(), false), text) << message;
        // Null for the other classes, for which the comparison of the texts has to do.
        if (const auto* g = dynamic_cast<const transformation_geographic*>(t.get())) {
            const auto* h = dynamic_cast<const transformation_geographic*>(back.get());
            ASSERT_NE(h, nullptr) << text;
            // Relative and absolute part together: for 1e-4 rad the bound is 1e-16 + 1e-15. The
            // absolute part allows for the digits lost in the text and keeps the bound above zero
            // when the offset is 0.
            EXPECT_NEAR(h->offsets().x, g->offsets().x, 1e-12 * std::fabs(g->offsets().x) + 1e-15) << text;
            EXPECT_NEAR(h->offsets().y, g->offsets().y, 1e-12 * std::fabs(g->offsets().y) + 1e-15) << text;
            EXPECT_NEAR(h->offsets().z, g->offsets().z, 1e-9) << text;
        }
    }
}

// The North Sea polynomial read back holds its 15 + 15 coefficients in the
// triangular order of its definition.
TEST(WktTransformationWriter, TriangularPolynomialReadsBackWhole) {
    const auto north_sea = transformation_polynomial::make_north_sea_polynomial();
    wkt_writer writer(0);
    std::string message;
    const std::unique_ptr<transformation> back = read_back(writer.transformation_wkt(north_sea.get(), false), message);
    // dynamic_cast of a null pointer gives null, so the one ASSERT after it covers both a failed
    // read and a result of another class.
    const auto* p = dynamic_cast<const transformation_polynomial*>(back.get());
    ASSERT_NE(p, nullptr) << message;
    EXPECT_EQ(p->degree(), 4);
    // Comparing the vectors compares their length too: 15 and not the 25 entries of the text. The
    // reader has to recognise the zero half and sort the rest back into triangular order.
    EXPECT_EQ(p->a_coefficients(), north_sea->a_coefficients());
    EXPECT_EQ(p->b_coefficients(), north_sea->b_coefficients());
    // The offset was written as 55 degrees with a UNIT and must come back equal to the last bit.
    EXPECT_EQ(p->origin().y, north_sea->origin().y);
}


// A grid with its projections read back: the same shift, and each
// projection of the written class with the parameters and semi-axes written.
TEST(WktTransformationWriter, ProjectedGridReadsBack) {
    // Longitude before latitude and in radians, as in the table of grid transformations.
    transverse_mercator national(datum_ellipsoid::airy_1830(), {-2.0 * degree, 49.0 * degree}, {400000, -100000},
                                 0.9996012717);
    // The inverse element carries the name of the projection, so it is set here for the reader to
    // see on both sides.
    national.set_name("Transverse Mercator");
    const auto ostn15 = make_ostn15_transformation(&national);
    wkt_writer writer(0);
    const std::string text = writer.transformation_wkt(ostn15.get(), false);
    std::string message;
    // The text is a CONCAT_MT, so read_back takes the branch for grids, which needs no datums: the
    // ellipsoids come from the semi-axes in the text.
    const std::unique_ptr<transformation> back = read_back(text, message);
    const auto* grid = dynamic_cast<const transformation_grid*>(back.get());
    ASSERT_NE(grid, nullptr) << message;
    ASSERT_NE(grid->grid_shift(), nullptr);
    // Compares the shifts through their text, which covers coordinates, interpolation, format,
    // factors and file names in one go.
    EXPECT_EQ(writer.grid_shift_wkt(grid->grid_shift()), writer.grid_shift_wkt(ostn15->grid_shift()));
    // Needs a line of its own because grid_shift_wkt writes no AUTHORITY.
    EXPECT_EQ(grid->method_authority(), ostn15->method_authority());
    // Source and target are checked with the same code but against different ellipsoids, so a
    // reader that swapped them would fail at the semi-axes.
    const std::pair<const map_projection*, const map_projection*> sides[] = {
        {grid->source_projection(), ostn15->source_projection()},
        {grid->target_projection(), ostn15->target_projection()}};
    for (const auto& [read, written_one] : sides) {
        ASSERT_NE(read, nullptr);
        // typeid of a dereferenced pointer gives the real class, so a derived class wouldn't pass
        // here as it would with dynamic_cast.
        EXPECT_EQ(typeid(*read), typeid(transverse_mercator));
        // The text has at most seven decimals for the semi-axes, for example 6356256.9092373,
        // which fits a bound of 1e-7 m.
        EXPECT_NEAR(read->ellipsoid().a(), written_one->ellipsoid().a(), 1e-7);
        EXPECT_NEAR(read->ellipsoid().b(), written_one->ellipsoid().b(), 1e-7);
        // Latitude, meridian, false easting, false northing and scale; they are the five
        // parameters that the Transverse Mercator text contains.
        for (const std::int32_t id : {7, 8, 9, 10, 11})
            EXPECT_NEAR(read->value(projection_parameter_id_t{id}), written_one->value(projection_parameter_id_t{id}),
                        1e-9)
                << id;
    }
}


// The semi-axes are stored in metres and written in the ellipsoid's own unit,
// which the reader converts back.
TEST(WktTransformationWriter, SemiAxesInTheEllipsoidsUnit) {
    datum_ellipsoid clarke("Clarke 1866 in feet", 6378206.4, 294.9786982);
    // Changes the unit for the text and not the axis: a() is still 6378206.4 m, as the comparison
    // after reading shows.
    clarke.set_unit(foot);
    transverse_mercator tm(clarke, {-2.0 * degree, 49.0 * degree}, {400000, -100000}, 0.9996);
    tm.set_name("Transverse Mercator");
    // Made for its shift alone. It can't be used as it is, because make_ostn15_transformation puts
    // its source projection on another ellipsoid, and here both sides must be on Clarke.
    const auto grid = make_ostn15_transformation(&tm);
    ASSERT_NE(grid, nullptr);
    transformation_grid::parts record;
    record.variant = 0;
    // Two separate clones, because source and target each own their projection.
    record.source_projection = map_projection::clone_projection(tm);
    record.target_projection = map_projection::clone_projection(tm);
    // A clone again, since grid keeps its own shift.
    record.shift = grid->grid_shift()->clone_grid();
    // The record holds owning pointers and is moved in; it must not be used after this line.
    const transformation_grid in_feet(std::move(record));
    wkt_writer writer(0);
    const std::string text = writer.transformation_wkt(&in_feet, false);
    // 6378206.4 m / 0.3048 = 20925874.015748 feet. A search in the text is enough here, as the
    // complete CONCAT_MT is compared elsewhere.
    EXPECT_NE(text.find(R"(PARAMETER["semi_major",20925874.015748,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]])"),
              std::string::npos)
        << text;
    std::string message;
    const std::unique_ptr<transformation> back = read_back(text, message);
    const auto* g = dynamic_cast<const transformation_grid*>(back.get());
    ASSERT_NE(g, nullptr) << message;
    // Back in metres, within 1e-6: six decimals of a foot are at most about 1.5e-7 m off. Taking a
    // from the source and b from the target tests both axes and both sides with two lines.
    EXPECT_NEAR(g->source_projection()->ellipsoid().a(), 6378206.4, 1e-6);
    EXPECT_NEAR(g->target_projection()->ellipsoid().b(), clarke.b(), 1e-6);
}

}  // namespace
}  // namespace Orv::geo2::test
