/*
 * Checks the builders that turn PARAMETER lists and TOWGS84 nodes into transformation matrices,
 * both static ones and ones with epochs. A text is parsed, passed to a wkt_reader method either as
 * a node or as a parameter list, and the resulting level, values, units and conventions are
 * compared. The reader collects its messages in one string without separators, so the expected
 * text also records which lists a name was looked up in and in what order. A message does not by
 * itself mean failure, and a reader used twice keeps the earlier text until it is cleared.
 */
#include "geo2/wkt/reader/MatrixBuilders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;
using Orv::vertex;

// The time-dependent builder looks a name up among the values, then the rates, then the epochs,
// and each list that does not know it adds its own warning. A rate therefore costs one warning, an
// epoch two, and a name unknown everywhere three.
const std::string value_warning = "Warning: unidentified parameter in matrix value list.";
const std::string rate_warning = "Warning: unidentified parameter in matrix rates list.";
const std::string epoch_warning = "Warning: parameter detected in matrix list unrelated to epochs.";
const std::string not_enough = "Not enough parameters for parameterized transformation.";

// The PARAMETER children of a PARAM_MT written around the text.
wkt_parameter_list parameters(const std::string& body) {
    // The comma is written only before a non-empty body, so that an empty one still parses and
    // yields an empty list.
    const wkt_object tree("PARAM_MT[\"m\"" + std::string(body.empty() ? "" : ",") + body + "]");
    return wkt_parameter_list(tree.children().front().children());
}

// Exactly seven numbers are accepted: six and eight are both refused. Seven zeros are still a full
// seven-parameter matrix of variant 2, not a translation and not a failure.
TEST(ReadTowgs84, SevenValuesMakeAPositionVectorHelmert) {
    struct Row {
        const char* text;
        bool ok;
        // Left empty in refused rows, where the loop stops before comparing them.
        vertex<double> translations, rotations;
        double ppm;
        const char* message;
    };
    const Row rows[] = {
        {"TOWGS84[1,2,3,4,5,6]", false, {}, {}, 0, "Construction of matrix transformation from towgs84 failed."},
        {"TOWGS84[0,0,0,0,0,0,0]", true, {}, {}, 0, ""},
        {"TOWGS84[-87,-98.5,-121,0.1,-0.2,0.3,1.5]", true, {-87, -98.5, -121}, {0.1, -0.2, 0.3}, 1.5, ""},
        {"TOWGS84[1,2,3,4,5,6,7,8]", false, {}, {}, 0, "Construction of matrix transformation from towgs84 failed."},
        {"SPHEROID[\"a\",1,2]", false, {}, {}, 0, "Not of type towgs84."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        for (int tree = 0; tree < 2; ++tree) {
            wkt_reader reader;
            // The slot is filled beforehand so that the check for null proves that a failure
            // empties it.
            std::unique_ptr<transformation_matrix> out = std::make_unique<transformation_matrix>();
            // Both overloads take the root of the parsed text; the caller does not step down to
            // the TOWGS84 node.
            const bool ok = tree == 0 ? reader.read_towgs84(wkt_object(r.text), out)
                                      : reader.read_towgs84(const_wkt_object(r.text), out);
            EXPECT_EQ(ok, r.ok);
            EXPECT_EQ(reader.message, r.message);
            if (!r.ok) {
                EXPECT_EQ(out, nullptr) << "the slot is emptied";
                continue;
            }
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->variant(), 2);
            EXPECT_EQ(out->translations(), r.translations);
            EXPECT_EQ(out->rotations(), r.rotations);
            EXPECT_EQ(out->scale_difference(), r.ppm);
            EXPECT_EQ(out->rotation_convention(), 1) << "position vector";
            EXPECT_EQ(out->matrix_form(), 0);
            // TOWGS84 has no units of its own, so the fixed ones are expected: metre, arcsecond
            // and parts per million. They are compared by name.
            EXPECT_EQ(out->linear_unit().name(), unit_of_measure::meter().name());
            EXPECT_EQ(out->angular_unit().name(), unit_of_measure::arcsecond().name());
            EXPECT_EQ(out->scale_unit().name(), unit_of_measure::part_per_million().name());
        }
    }
}

// Fixes the less obvious results for heights, units and the "matrix" parameter. A list without a
// single matrix value still gives an object, a zero translation of level 1, with a message; with
// dx present the Helmert methods give level 2.
TEST(BuildParameterizedTransformation, EdgeCases) {
    struct Row {
        const char* what;
        const char* method;
        const char* body;
        std::int32_t level;
        vertex<double> translations;
        // Here "meter" stands for the library's own default unit, while "metre" and "foot" are
        // names written in the WKT itself.
        const char* linear_unit;
        // Compared with matrix_form, not with rotation_convention: "helmert_ra" gives 1, and 0 is
        // the value without a "matrix" parameter.
        std::int32_t convention;
        // Heights count as set only if source and target are both given. Each height name draws a
        // value warning even when the pair is taken over.
        bool heights;
        std::string message;
    };
    const std::string meter = unit_of_measure::meter().name();
    // In the row with two units, dx 10 in feet and dy 20 in metres come out as {10, 20, 0} with
    // the unit "metre": the numbers are kept as written, and the unit of the later parameter is
    // the one stored.
    const Row rows[] = {
        {"only src_height", "position_vector", R"(PARAMETER["src_height",10])", 1, {}, "meter", 0, false,
         value_warning + not_enough},
        {"src_height alone leaves the heights unset", "coordinate_frame",
         R"(PARAMETER["dx",1],PARAMETER["src_height",10])", 2, {1, 0, 0}, "meter", 0, false, value_warning},
        {"both heights", "coordinate_frame", R"(PARAMETER["dx",1],PARAMETER["src_height",10],PARAMETER["tgt_height",3])",
         2, {1, 0, 0}, "meter", 0, true, value_warning + value_warning},
        {"matrix helmert_ra", "position_vector", R"(PARAMETER["matrix","helmert_ra"],PARAMETER["dx",1])", 2,
         {1, 0, 0}, "meter", 1, false, ""},
        {"dx in feet, dy in metres", "position_vector",
         R"(PARAMETER["dx",10,UNIT["foot",0.3048]],PARAMETER["dy",20,UNIT["metre",1]])", 2, {10, 20, 0}, "metre", 0,
         false, ""},
        {"dx in feet", "position_vector", R"(PARAMETER["dx",10,UNIT["foot",0.3048]])", 2, {10, 0, 0}, "foot", 0,
         false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        wkt_reader reader;
        const auto m = reader.build_parameterized_transformation(parameters(r.body), r.method);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(reader.message, r.message);
        EXPECT_EQ(m->variant(), r.level);
        EXPECT_EQ(m->translations(), r.translations);
        // Replaces the row's "meter" by the name the library uses, so the table need not know its
        // spelling; other names are compared as they stand.
        EXPECT_EQ(m->linear_unit().name(), std::string(r.linear_unit) == "meter" ? meter : r.linear_unit);
        EXPECT_EQ(m->matrix_form(), r.convention);
        EXPECT_EQ(m->heights_set(), r.heights);
        double s = 0, t = 0;
        // The values are asked for only when they are set; heights() hands them back through its
        // two arguments.
        if (r.heights) {
            m->heights(s, t);
            EXPECT_EQ(s, 10);
            EXPECT_EQ(t, 3);
        }
    }
}

// Gives every method the same full list, so that a difference in the result can only come from the
// method name. Translation methods reach level 1, Helmert ones 2 and Molodensky-Badekas ones 3.
TEST(BuildParameterizedTransformation, MethodsOfTheDispatcher) {
    // Each group has a value and three of them a unit other than the default, which makes it
    // visible whether a method took the unit over.
    const std::string body =
        R"(PARAMETER["dx",1,UNIT["foot",0.3048]],PARAMETER["ex",2,UNIT["degree",0.0174532925199433]],)"
        R"(PARAMETER["cx",3],PARAMETER["ppm",4,UNIT["unity",1]],PARAMETER["matrix","variant_rc"])";
    struct Row {
        const char* method;
        std::int32_t level;
        // Expected rotation_convention: 1 for the two position vector methods and 0 for the
        // others, plain "helmert" and "molodensky_badekas" included.
        std::int32_t position_vector;
        bool rotations;  // the seven-parameter and ten-parameter forms take them
        bool point;
    };
    const Row rows[] = {
        {"geocentric_translation", 1, 0, false, false},
        {"helmert", 2, 0, true, false},
        {"coordinate_frame", 2, 0, true, false},
        {"position_vector", 2, 1, true, false},
        {"molodensky_badekas", 3, 0, true, true},
        {"molodensky_badekas_coordinate_frame", 3, 0, true, true},
        {"molodensky_badekas_position_vector", 3, 1, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.method);
        wkt_reader reader;
        const auto m = reader.build_parameterized_transformation(parameters(body), r.method);
        ASSERT_NE(m, nullptr);
        // No warning is expected even where a method has no use for a value: the names are known,
        // and the rest is dropped silently.
        EXPECT_EQ(reader.message, "");
        EXPECT_EQ(m->variant(), r.level);
        EXPECT_EQ(m->coordinate_kind(), 0x1011);
        EXPECT_EQ(m->translations(), (vertex<double>{1, 0, 0}));
        EXPECT_EQ(m->linear_unit().name(), "foot");
        EXPECT_EQ(m->rotation_convention(), r.position_vector);
        if (r.rotations) {
            EXPECT_EQ(m->rotations(), (vertex<double>{2, 0, 0}));
            // The number 4 is kept although its unit is "unity"; the unit is stored beside it and
            // nothing is rescaled.
            EXPECT_EQ(m->scale_difference(), 4);
            EXPECT_EQ(m->angular_unit().name(), "degree");
            EXPECT_EQ(m->scale_unit().name(), "unity");
            EXPECT_EQ(m->matrix_form(), 2);
        } else {
            // A pure translation leaves ex aside together with its unit, so the angular unit stays
            // at the default arcsecond and not at the degree of the text.
            EXPECT_EQ(m->rotations(), (vertex<double>{}));
            EXPECT_EQ(m->angular_unit().name(), unit_of_measure::arcsecond().name());
        }
        // Only the level 3 methods have an evaluation point; for the others cx must not leave a
        // trace.
        EXPECT_EQ(m->evaluation_point(), r.point ? (vertex<double>{3, 0, 0}) : (vertex<double>{}));
    }

    wkt_reader reader;
    // The list is the one that worked above, so the null result is due to the method name alone.
    EXPECT_EQ(reader.build_parameterized_transformation(parameters(body), "affine"), nullptr);
    EXPECT_EQ(reader.message, "Unsupported type of parameterized transformation.");
}

// The node is named "Position_Vector", but the method is taken from the second argument. Both
// calls share one reader, so the empty message at the end speaks for both.
TEST(ReadParameterizedTransformation, FromANodeOfEitherTree) {
    const std::string text = R"(PARAM_MT["Position_Vector",PARAMETER["dx",5],PARAMETER["ez",1]])";
    wkt_reader reader;
    const auto a = reader.read_parameterized_transformation(wkt_object(text), "position_vector");
    const auto b = reader.read_parameterized_transformation(const_wkt_object(text), "position_vector");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->rotations(), (vertex<double>{0, 0, 1}));
    EXPECT_EQ(b->rotations(), (vertex<double>{0, 0, 1}));
    EXPECT_EQ(reader.message, "");
}

// Here the level grows with the values that are present and not with the method name: dx alone is
// 1, a rotation or a scale makes it 2, and a coordinate of the point makes it 3. The static
// builder gives level 2 for dx alone with this same method. The rows with cx before and after dx
// show that order has no influence.
TEST(BuildTimeDependentTransformation, LevelsReached) {
    struct Row {
        const char* body;
        std::int32_t level;
    };
    const Row rows[] = {
        {R"(PARAMETER["dx",1])", 1},
        {R"(PARAMETER["dx",1],PARAMETER["ez",1])", 2},
        {R"(PARAMETER["dx",1],PARAMETER["cx",1])", 3},
        {R"(PARAMETER["cx",1],PARAMETER["dx",1])", 3},
        {R"(PARAMETER["ppm",1])", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.body);
        wkt_reader reader;
        std::unique_ptr<transformation_matrix_epoch> out;
        ASSERT_TRUE(reader.build_time_dependent_transformation(parameters(r.body), out, "coordinate_frame"));
        EXPECT_EQ(out->variant(), r.level);
    }
}

// Shows how t_0, t_trans, the rates and the reader's own epoch decide the mode. Without t_0 the
// mode is 0 and both epochs stay 0, even with 2020.5 in the reader. With t_0 but no usable t_trans
// it is 2. With both epochs it is 1 if there is a rate and 3 if there is none.
TEST(BuildTimeDependentTransformation, EpochModes) {
    struct Row {
        const char* what;
        const char* body;
        // Goes into the reader's settings and steps in for a t_trans of 0: with t_0 2010 the
        // coordinate epoch becomes 2020.5. If it is 0 as well, the coordinate epoch stays 0.
        double reader_epoch;
        std::int32_t mode;
        double t_0, t_trans;
        std::string message;
    };
    // In the last row rate_dx adds one value warning, and t_0 and t_trans add a value and a rate
    // warning each, five in all. That rate also keeps 2015 as the coordinate epoch, which without
    // it becomes 2010.
    const Row rows[] = {
        {"no t_0", R"(PARAMETER["dx",1])", 2020.5, 0, 0, 0, ""},
        {"t_trans 0 takes the reader's epoch", R"(PARAMETER["dx",1],PARAMETER["t_0",2010.0],PARAMETER["t_trans",0])",
         2020.5, 2, 2010, 2020.5, value_warning + rate_warning + value_warning + rate_warning},
        {"t_trans 0 and no reader epoch", R"(PARAMETER["dx",1],PARAMETER["t_0",2010.0])", 0, 2, 2010, 0,
         value_warning + rate_warning},
        // Time-specific: the coordinate epoch is the reference epoch.
        {"both epochs, no rate", R"(PARAMETER["dx",1],PARAMETER["t_0",2010.0],PARAMETER["t_trans",2015])", 2020.5, 3,
         2010, 2010, value_warning + rate_warning + value_warning + rate_warning},
        {"both epochs and a rate",
         R"(PARAMETER["dx",1],PARAMETER["rate_dx",0.5],PARAMETER["t_0",2010.0],PARAMETER["t_trans",2015])", 2020.5,
         1, 2010, 2015, value_warning + value_warning + rate_warning + value_warning + rate_warning},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        wkt_reader reader;
        // Has to be set before the build, which reads it when it settles the epochs.
        reader.settings.t = r.reader_epoch;
        std::unique_ptr<transformation_matrix_epoch> out;
        ASSERT_TRUE(reader.build_time_dependent_transformation(parameters(r.body), out, "position_vector"));
        EXPECT_EQ(reader.message, r.message);
        EXPECT_EQ(out->epoch_mode(), r.mode);
        EXPECT_EQ(out->reference_epoch(), r.t_0);
        EXPECT_EQ(out->coordinate_epoch(), r.t_trans);
        EXPECT_EQ(out->rotation_convention(), 1);
        EXPECT_EQ(out->translation_at_reference(), (vertex<double>{1, 0, 0}));
    }

    wkt_reader reader;
    std::unique_ptr<transformation_matrix_epoch> out;
    // The seven rates are all different, so a swapped axis or a mix-up of translation and rotation
    // would show. The leading dz supplies a matrix value, since epochs or an empty list alone do
    // not suffice.
    const auto rates = parameters(
        R"(PARAMETER["dz",1],PARAMETER["rate_dx",1],PARAMETER["rate_dy",2],PARAMETER["rate_dz",3],)"
        R"(PARAMETER["rate_ex",4],PARAMETER["rate_ey",5],PARAMETER["rate_ez",6],PARAMETER["rate_ppm",7,UNIT["foot",0.3048]])");
    ASSERT_TRUE(reader.build_time_dependent_transformation(rates, out, "coordinate_frame"));
    EXPECT_EQ(out->translation_rate(), (vertex<double>{1, 2, 3}));
    EXPECT_EQ(out->rotation_rate(), (vertex<double>{4, 5, 6}));
    EXPECT_EQ(out->scale_rate(), 7) << "a rate's UNIT is not applied";
    // The foot given with rate_ppm must not reach the scale unit either.
    EXPECT_EQ(out->scale_unit().name(), unit_of_measure::part_per_million().name());
}

// A time-specific matrix holds for one epoch, so t_trans is required, and values without it are
// refused.
TEST(BuildTimeSpecificTransformation, NeedsATransformationEpoch) {
    wkt_reader reader;
    std::unique_ptr<transformation_matrix_epoch> out;
    // Two messages are expected, the first from the builder that works on the list and the second
    // from the method that reads the node and calls it.
    EXPECT_FALSE(reader.read_time_specific_transformation(
        wkt_object(R"(PARAM_MT["m",PARAMETER["dx",1],PARAMETER["dy",2]])"), out, "position_vector"));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(reader.message,
              "Not enough parameters for time-specific transformation.Failed to create time-specific transformation.");

    // Without this the text of the refused call would stand in front of the warnings expected
    // next.
    reader.message.clear();
    EXPECT_TRUE(reader.read_time_specific_transformation(
        wkt_object(R"(PARAM_MT["m",PARAMETER["dx",1],PARAMETER["t_0",2000],PARAMETER["rate_dx",1],)"
                   R"(PARAMETER["t_trans",2015.5]])"),
        out, "time_specific_position_vector"));
    ASSERT_NE(out, nullptr);
    // Follows the list in order: dx is known, t_0 draws a value warning, rate_dx a value and an
    // epoch warning, and t_trans a value warning. No rate warning occurs because this builder does
    // not consult the rates.
    EXPECT_EQ(reader.message, value_warning + value_warning + epoch_warning + value_warning);
    EXPECT_EQ(out->epoch_mode(), 3);
    // The reference epoch is t_trans, 2015.5, and not the 2000 given as t_0.
    EXPECT_EQ(out->reference_epoch(), 2015.5);
    EXPECT_EQ(out->translation_rate(), (vertex<double>{})) << "no rates are read";
    EXPECT_EQ(out->rotation_convention(), 1);
    EXPECT_EQ(out->variant(), 1);
}

// Every row of the failure table, with the messages in order.
TEST(MatrixBuilders, FailureMessages) {
    struct Row {
        const char* what;
        // Returns one bool whatever the builder's own form of result. Rows that expect an object
        // also test its content in the same expression, with the pointer first so that a null one
        // is not dereferenced.
        std::function<bool(wkt_reader&)> run;  // the builder's success
        bool ok;
        std::string message;
    };
    const Row rows[] = {
        {"not TOWGS84",
         [](wkt_reader& r) {
             std::unique_ptr<transformation_matrix> m;
             return r.read_towgs84(wkt_object("DATUM[\"d\"]"), m);
         },
         false, "Not of type towgs84."},
        {"TOWGS84 of three",
         [](wkt_reader& r) {
             std::unique_ptr<transformation_matrix> m;
             // Three numbers are a translation only and not enough; the kind of node is right, so
             // the message differs from that of the row before.
             return r.read_towgs84(wkt_object("TOWGS84[1,2,3]"), m);
         },
         false, "Construction of matrix transformation from towgs84 failed."},
        {"parameterized node not PARAM_MT",
         [](wkt_reader& r) {
             // A node of the wrong kind is refused before any parameter is looked at, so only the
             // outer message appears.
             return r.read_parameterized_transformation(wkt_object("CONCAT_MT[\"x\"]"), "helmert") != nullptr;
         },
         false, "Failed to create parameterized transformation."},
        {"empty list",
         [](wkt_reader& r) { return r.build_parameterized_transformation({}, "helmert") != nullptr; }, false,
         not_enough},
        {"no matrix value: a zero translation",
         [](wkt_reader& r) {
             // The name is unknown, yet an object comes back: a variant 1 matrix with zero
             // translations, along with a warning and a message.
             const auto m = r.build_parameterized_transformation(parameters(R"(PARAMETER["x_offset",1])"), "helmert");
             return m && m->variant() == 1 && m->translations() == vertex<double>{};
         },
         true, value_warning + not_enough},
        {"unsupported method",
         [](wkt_reader& r) {
             return r.build_parameterized_transformation(parameters(R"(PARAMETER["dx",1])"), "ntv2") != nullptr;
         },
         false, "Unsupported type of parameterized transformation."},
        {"unknown value name skipped",
         [](wkt_reader& r) {
             // The unknown name comes first, which shows that the loop goes on to dx after warning
             // about it.
             const auto m = r.build_parameterized_transformation(
                 parameters(R"(PARAMETER["dq",9],PARAMETER["dx",1])"), "helmert");
             return m && m->translations() == vertex<double>{1, 0, 0};
         },
         true, value_warning},
        {"name neither value, rate nor epoch",
         [](wkt_reader& r) {
             std::unique_ptr<transformation_matrix_epoch> m;
             // The name rate_dq fails in all three lists, and the warnings come in the order in
             // which the lists are tried; dx alone is enough for success.
             return r.build_time_dependent_transformation(parameters(R"(PARAMETER["dx",1],PARAMETER["rate_dq",1])"),
                                                          m, "helmert");
         },
         true, value_warning + rate_warning + epoch_warning},
        {"time-dependent without a value",
         [](wkt_reader& r) {
             std::unique_ptr<transformation_matrix_epoch> m;
             // An epoch is recognised but is no value, so the lookup warnings are followed by the
             // builder's message and then by that of the node reader.
             return r.read_time_dependent_transformation(wkt_object(R"(PARAM_MT["m",PARAMETER["t_0",2010]])"), m,
                                                         "coordinate_frame");
         },
         false,
         value_warning + rate_warning +
             "Not enough parameters for time-dependent transformation.Failed to create time-dependent transformation."},
        {"time-dependent, empty list",
         [](wkt_reader& r) {
             std::unique_ptr<transformation_matrix_epoch> m;
             // With no parameters there is nothing to look up, so the two failure messages stand
             // without warnings.
             return r.read_time_dependent_transformation(wkt_object(R"(PARAM_MT["m"])"), m, "coordinate_frame");
         },
         false,
         "Not enough parameters for time-dependent transformation.Failed to create time-dependent transformation."},
        {"time-dependent node not PARAM_MT",
         [](wkt_reader& r) {
             std::unique_ptr<transformation_matrix_epoch> m;
             return r.read_time_dependent_transformation(wkt_object(R"(TOWGS84[1,2,3])"), m, "coordinate_frame");
         },
         false, "Failed to create time-dependent transformation."},
        {"time-specific, transformation epoch 0",
         [](wkt_reader& r) {
             std::unique_ptr<transformation_matrix_epoch> m;
             // A t_trans of 0 counts as not given. The list builder is called directly, so the
             // closing message of the node reader is absent.
             return r.build_time_specific_transformation(parameters(R"(PARAMETER["dx",1],PARAMETER["t_trans",0])"),
                                                         m, "coordinate_frame");
         },
         false, value_warning + "Not enough parameters for time-specific transformation."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row has its own reader, which keeps the messages of one row out of the next. The
        // builder has to run before the message is compared.
        wkt_reader reader;
        EXPECT_EQ(r.run(reader), r.ok);
        EXPECT_EQ(reader.message, r.message);
    }
}

// The three maker functions are called directly, without WKT, and each must set its own level: 1
// for a translation, 2 for Helmert, 3 for Molodensky-Badekas.
TEST(Makers, SetTheirLevels) {
    const auto t = make_translation_matrix({1, 2, 3}, unit_of_measure::meter());
    const auto h = make_helmert_matrix({1, 2, 3}, {4, 5, 6}, 7, unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                       unit_of_measure::part_per_million(), 1, 2);
    // Takes the evaluation point as its third vertex and the scale after it. The last two
    // arguments differ, 0 and 1, so the check of matrix_form against 1 would notice if they
    // changed places.
    const auto mb = make_molodensky_badekas_matrix({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 10, unit_of_measure::meter(),
                                                   unit_of_measure::arcsecond(), unit_of_measure::part_per_million(),
                                                   0, 1);
    EXPECT_EQ(t->variant(), 1);
    EXPECT_EQ(h->variant(), 2);
    EXPECT_EQ(h->scale_difference(), 7);
    EXPECT_EQ(mb->variant(), 3);
    EXPECT_EQ(mb->evaluation_point(), (vertex<double>{7, 8, 9}));
    EXPECT_EQ(mb->matrix_form(), 1);
}

}  // namespace
