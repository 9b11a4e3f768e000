#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "geo2/grids/VerticalModels.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/wkt/WktNumberFormat.h"
#include "geo2/wkt/WktWriter.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

unit_of_measure named_unit(const std::string& name, double factor) {
    unit_of_measure unit(factor, 1);
    unit.set_name(name);
    return unit;
}

// What an element writer adds to an empty parent, as text.
std::string added(const std::function<void(wkt_object&)>& add) {
    wkt_object parent;
    parent.set_keyword("P");
    add(parent);
    return parent.child_count() == 0 ? std::string() : parent.children()[0].to_string();
}

constexpr const char* kMeter = R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]])";
constexpr const char* kDegree = R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]])";

std::string with_meter(const std::string& head) { return head + "," + kMeter + "]"; }

// 2001-02-03T04:05:06Z.
constexpr std::time_t kInstant = 981173106;

TEST(WktWriterFrame, ExactTexts) {
    const wkt_writer w0(0);
    wkt_writer w1(1);
    const unit_of_measure m = unit_of_measure::meter();
    const double v = 0.123456789012;  // tells the precision policies apart

    wkt_settings meta;
    meta.name = "set";
    meta.t = 2010.25;
    meta.comment = "note";
    meta.area_of_use = degree_area("North Sea", -5, 10, 50, 62);

    struct text_case {
        const char* what;
        std::string written;
        std::string expected;
    };
    const text_case cases[] = {
        {"metre is meter", w0.unit_wkt(named_unit("metre", 1)), R"(UNIT["meter",1])"},
        {"Metre kept", w0.unit_wkt(named_unit("Metre", 1)), R"(UNIT["Metre",1])"},
        {"empty name factor 1", w0.unit_wkt(named_unit("", 1)), ""},
        {"empty name foot", w0.unit_wkt(named_unit("", 0.3048)), R"(UNIT["***UNKNOWN NAME***",0.3048])"},
        {"degree 16 decimals", w0.unit_wkt(unit_of_measure::degree()), kDegree},
        {"authority code 0", w0.authority_wkt({"EPSG", 0}), ""},
        {"authority negative", w0.authority_wkt({"EPSG", -4326}), ""},
        {"authority no name", w0.authority_wkt({"", 4326}), ""},
        {"authority EPSG 4326", w0.authority_wkt({"EPSG", 4326}), R"(AUTHORITY["EPSG","4326"])"},

        {"string", added([&](wkt_object& p) { w0.add_string_parameter("file", "a b.gsb", p); }),
         R"(PARAMETER["file","a b.gsb"])"},
        {"number balanced", added([&](wkt_object& p) { w0.add_number_parameter("k", v, p); }),
         R"(PARAMETER["k",0.123456789012])"},
        {"number large", added([&](wkt_object& p) { w0.add_number_parameter("k", 500000.123456789, p); }),
         R"(PARAMETER["k",500000.1234568])"},
        {"unit metre to 0.1 mm", added([&](wkt_object& p) { w0.add_unit_parameter("x", v, m, p); }),
         with_meter(R"(PARAMETER["x",0.1234568)")},
        {"rate three more", added([&](wkt_object& p) { w0.add_rate_parameter("dx", v, m, p); }),
         with_meter(R"(PARAMETER["dx",0.123456789)")},
        {"optional option 0", added([&](wkt_object& p) { w0.add_parameter_with_optional_unit("x", v, m, p); }),
         R"(PARAMETER["x",0.1234568])"},
        {"optional option 1", added([&](wkt_object& p) { w1.add_parameter_with_optional_unit("x", v, m, p); }),
         with_meter(R"(PARAMETER["x",0.1234568)")},
        {"unit only", added([&](wkt_object& p) { w0.add_unit_only_parameter("file_unit", unit_of_measure::degree(), p); }),
         std::string(R"(PARAMETER["file_unit",)") + kDegree + "]"},
        {"unit only unwritten unit", added([&](wkt_object& p) { w0.add_unit_only_parameter("u", named_unit("", 1), p); }),
         R"(PARAMETER["u"])"},
        {"accuracy -1", added([&](wkt_object& p) { w0.add_accuracy_parameter(-1, m, p); }), ""},
        {"accuracy 0", added([&](wkt_object& p) { w0.add_accuracy_parameter(0, m, p); }),
         with_meter(R"(PARAMETER["transformation_accuracy",0)")},
        {"accuracy balanced", added([&](wkt_object& p) { w0.add_accuracy_parameter(v, m, p); }),
         with_meter(R"(PARAMETER["transformation_accuracy",0.123456789012)")},
        {"make_parameter_node fixed", make_parameter_node("n", 12.6, fixed_precision(0)).to_string(),
         R"(PARAMETER["n",13])"},
        {"axis", added([](wkt_object& p) { add_axis("Up", "UP", p); }), R"(AXIS["Up",UP])"},

        {"area reversed east", w0.area_wkt(degree_area("a", 10, -5, 50, 62)), ""},
        {"area reversed north", w0.area_wkt(degree_area("a", -5, 10, 62, 50)), ""},
        {"area default name", w0.area_wkt(degree_area("", -5.25, 10, 50, 62)), R"(AREA["Area",BBOX[-5.25,10,50,62]])"},
        {"area point", w0.area_wkt(degree_area("p", 1, 1, 2, 2)), R"(AREA["p",BBOX[1,1,2,2]])"},

        {"format fixed", w0.format_number(1.23456789, 3), "1.235"},
        {"format balanced", w0.format_number(1.23456789012345678, -1), "1.2345678901235"},
        {"format zero", w0.format_number(-1e-17, 5), "0"},
        {"reformat trailing text", w0.reformat_number(" 12.345678901234567xyz"), "12.3456789012346"},
        {"reformat letters", w0.reformat_number("abc"), "0"},
    };
    for (const text_case& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
}

TEST(WktWriterFrame, MetadataWithFixedClock) {
    wkt_writer w(0);
    w.clock = wkt_clock::fixed(kInstant, 3600);
    wkt_settings s;
    s.name = "set";
    const std::string head = R"(METADATA["set",PARAMETER["version",2],PARAMETER["timestamp",)";
    EXPECT_EQ(w.metadata_wkt(s), head + R"("2001-02-03T05:05:06"]])");

    s.t = 2010.25;
    s.comment = "note";
    s.area_of_use = degree_area("North Sea", -5, 10, 50, 62);
    s.source = "EPSG";
    s.code = 7;
    w.clock = wkt_clock::fixed(kInstant, -5 * 3600);
    EXPECT_EQ(w.metadata_wkt(s),
              R"(METADATA["set",PARAMETER["version",2],PARAMETER["source","EPSG"],PARAMETER["code",7],)"
              R"(PARAMETER["timestamp","2001-02-02T23:05:06"],)"
              R"(PARAMETER["t",2010.25,UNIT["year",31556925.4450000002980232,AUTHORITY["EPSG","1029"]]],)"
              R"(AREA["North Sea",BBOX[-5,10,50,62]],PARAMETER["comment","note"]])");

    // A timestamp given is written as it is, the clock not asked.
    s.timestamp = "given";
    w.clock.to_local = [](std::time_t, std::tm&) { return false; };
    EXPECT_NE(w.metadata_wkt(s).find(R"(PARAMETER["timestamp","given"])"), std::string::npos);

    s.timestamp.clear();
    try {
        (void)w.metadata_wkt(s);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "could not convert calendar time to local time");
    }

    s.version = 0;
    wkt_object node;
    EXPECT_FALSE(w.write_metadata(s, node));
    EXPECT_EQ(w.metadata_wkt(s), "");
}

TEST(WktWriterFrame, DefaultsAndFormatState) {
    wkt_writer w(1);
    EXPECT_EQ(w.option(), 1);
    EXPECT_EQ(w.settings.version, 2.0);
    EXPECT_EQ(w.settings.t, 0.0);
    EXPECT_EQ(w.settings.code, 0);
    EXPECT_TRUE(w.settings.name.empty() && w.settings.timestamp.empty());

    w.set_precision_level(0);
    EXPECT_EQ(w.format_number(1.23456789012345678, -1), "1.2345678901");
    w.set_precision_level(-1);
    EXPECT_EQ(w.precision_level(), 0);
    const std::string one_line = w.unit_wkt(unit_of_measure::meter());
    w.set_indent(true);
    EXPECT_NE(w.unit_wkt(unit_of_measure::meter()).find('\n'), std::string::npos);
    w.reset_format();
    EXPECT_EQ(w.precision_level(), 3);
    EXPECT_FALSE(w.indent());
    EXPECT_EQ(w.unit_wkt(unit_of_measure::meter()), one_line);
    EXPECT_EQ(one_line, kMeter);

    const unit_of_measure resolved = wkt_writer::resolve_unit(unit_of_measure(0.3048, 1), 1);
    EXPECT_EQ(resolved.name(), "foot");
    EXPECT_EQ(resolved.authority_code(), 9002);
}

TEST(WktWriterFrame, MethodItemFallbacks) {
    transverse_mercator tm;
    EXPECT_EQ(tm.method_name(), "Transverse Mercator");
    EXPECT_EQ(tm.method_authority(), authority("EPSG", 9807));
    tm.set_method_authority(authority("ORV", 12));
    EXPECT_EQ(tm.method_authority(), authority("ORV", 12));
    tm.set_method_authority(authority("", 12));
    EXPECT_EQ(tm.method_authority(), authority("EPSG", 9807));
    // The parameter text still reads what is stored.
    EXPECT_EQ(tm.text(projection_parameter_id_t(4)), "");

    transformation_matrix helmert;
    EXPECT_EQ(helmert.method_authority().name(), "EPSG");
    EXPECT_EQ(helmert.method_authority().code(), helmert.method_code());
    EXPECT_FALSE(helmert.method_name().empty());
    helmert.set_method_name("mine");
    EXPECT_EQ(helmert.method_name(), "mine");

    fixed_vertical_offset offset(1.5, "offset", 0);
    EXPECT_EQ(offset.model_method_authority(), authority("EPSG", 0));
    EXPECT_EQ(wkt_writer(0).authority_wkt(offset.model_method_authority()), "");
    offset.set_method_authority(authority("ORV", 3));
    EXPECT_EQ(offset.model_method_authority(), authority("ORV", 3));

    const unit_of_measure length = helmert.length_unit();
    EXPECT_EQ(length.name(), helmert.linear_unit().name());
    EXPECT_EQ(helmert.angle_unit().factor(), helmert.angular_unit().factor());
}

}  // namespace
