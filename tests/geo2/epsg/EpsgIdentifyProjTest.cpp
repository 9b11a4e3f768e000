// PROJ's WKT 1 texts of the EPSG CRSs as independent input to the code
// identification, on proj.db converted into the dataset schema: the
// WKT1_GDAL texts give back the codes they came from, with their AUTHORITY
// nodes and without them; the WKT1_ESRI texts run the same way, and what the
// name tables do not find is listed by the part of the CRS that was lost.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/geo2/support/EpsgTestDataset.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ProjWkt.h"
#include "tests/support/ProjinfoCache.h"

namespace Orv::geo2 {
namespace {

constexpr std::size_t sample_size = 1000;
constexpr unsigned sample_seed = 20261215;

// The WKT1_ESRI results of the sample on proj.db's EPSG version 10.076.
// Another code: projected twins with the same conversion, told apart only
// by a name ESRI spells otherwise or by an axis order its text leaves out,
// and D_SIRGAS, which the prefixed alias table reads as SIRGAS 2000. The
// geographic part: a datum name no alias row reaches (D_NAD_1983_2011 in
// most) and CRS names ESRI spells otherwise (GCS_New_Zealand_1949 for
// NZGD49, GCS_Kertau for Kertau 1968). The projected part: ESRI's method
// names and parameter forms (Rectified_Skew_Orthomorphic, a Mercator 1SP
// given its standard parallel, Cassini with a scale factor).
constexpr double pinned_epsg_version = 10.076;
constexpr std::size_t pinned_esri_identified = 731;
// ESRI writes VERTCS, not VERT_CS, so no vertical part is found.
const std::map<std::string, std::size_t> pinned_esri_losses = {
    {"another code", 33}, {"geographic part", 177}, {"projected part", 5},
    {"vertical part", 52}, {"horizontal part", 0},  {"compound part", 0},
};

struct sample_crs {
    epsg_code code = 0;
    std::string kind;
    OrvTest::ProjWkt1Texts texts;
};

// A CRS, its kind and the geographic CRS its text names.
struct esri_row {
    epsg_code code;
    const char* kind;
    epsg_code geographic;
};

// The code of the field that the CRS's kind fills.
epsg_code code_of_kind(const wkt_epsg_codes& codes, const std::string& kind) {
    if (kind == "geographic 2D") return codes.geographic_crs;
    if (kind == "projected") return codes.projected_crs;
    return codes.compound_crs;
}

// Where the identification of a text lost the CRS.
std::string lost_step(const wkt_epsg_codes& codes, const std::string& kind) {
    if (code_of_kind(codes, kind) != 0) return "another code";
    if (codes.geographic_crs == 0 && kind != "compound") return "geographic part";
    if (kind == "projected") return "projected part";
    if (kind == "compound") {
        if (codes.vertical_crs == 0) return "vertical part";
        if (codes.geographic_crs == 0 && codes.projected_crs == 0) return "horizontal part";
        return "compound part";
    }
    return "geographic part";
}

std::string without_authorities(const std::string& text) {
    wkt::wkt_object tree(text);
    tree.remove_all("AUTHORITY");
    return tree.to_string();
}

class EpsgIdentifyProj : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        proj_db = test::find_proj_db();
        if (proj_db.empty() || !OrvTest::ProjinfoAvailable()) return;
        folder = std::make_unique<test::temp_folder>();
        dataset = folder->file("proj_epsg.sqlite3");
        if (!test::convert_proj_db(proj_db, dataset, error)) {
            dataset.clear();
            return;
        }
        reader = std::make_unique<epsg_database>(dataset);
        select_sample();
        write_texts();
    }
    static void TearDownTestSuite() {
        reader.reset();
        folder.reset();
        sample.clear();
    }

    void SetUp() override {
        if (proj_db.empty()) return OrvTest::SkipOrFailUnderCi("proj.db (package proj-data) not found");
        if (!OrvTest::ProjinfoAvailable()) return OrvTest::SkipOrFailUnderCi("no projinfo (package proj-bin)");
        ASSERT_FALSE(dataset.empty()) << "converting " << proj_db << ": " << error;
        ASSERT_TRUE(reader->is_open()) << reader->last_error_text();
        ASSERT_GE(sample.size(), sample_size / 2) << "projinfo wrote too few texts";
    }

    // The non-deprecated geographic 2D, projected and compound CRSs: a
    // deprecated one shares its name with its successor, so no name can
    // tell the two apart.
    static void select_sample() {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(reader->handle(),
                           "SELECT coord_ref_sys_code,coord_ref_sys_kind FROM epsg_coordinatereferencesystem WHERE "
                           "coord_ref_sys_kind IN ('geographic 2D','projected','compound') AND deprecated=0 "
                           "ORDER BY coord_ref_sys_code;",
                           -1, &statement, nullptr);
        std::vector<sample_crs> all;
        while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            sample_crs crs;
            crs.code = sqlite3_column_int64(statement, 0);
            crs.kind = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            all.push_back(std::move(crs));
        }
        sqlite3_finalize(statement);
        std::mt19937 random(sample_seed);
        std::shuffle(all.begin(), all.end(), random);
        if (all.size() > sample_size) all.resize(sample_size);
        std::sort(all.begin(), all.end(), [](const sample_crs& a, const sample_crs& b) { return a.code < b.code; });
        sample = std::move(all);
    }

    // One projinfo per code, kept under the build folder for the suite's
    // other processes.
    static void write_texts() {
        std::vector<OrvTest::ProjinfoRequest> requests;
        for (const sample_crs& crs : sample)
            requests.push_back({"-o WKT1_GDAL,WKT1_ESRI --single-line EPSG:" + std::to_string(crs.code), ""});
        const std::vector<std::string> outputs = OrvTest::ProjinfoOutputs(requests);
        std::vector<sample_crs> written;
        for (std::size_t k = 0; k < sample.size(); ++k) {
            sample[k].texts = OrvTest::ProjWkt1Sections(outputs[k]);
            if (!sample[k].texts.gdal.empty()) written.push_back(std::move(sample[k]));
        }
        sample = std::move(written);
    }

    // The EPSG codes that `projinfo --identify` finds at 100 % for each
    // text, by key.
    static std::map<epsg_code, std::set<epsg_code>> full_matches(const std::map<epsg_code, std::string>& texts) {
        std::vector<OrvTest::ProjinfoRequest> requests;
        for (const auto& entry : texts) requests.push_back({"--identify -o WKT1_GDAL -q @input", entry.second});
        const std::vector<std::string> outputs = OrvTest::ProjinfoOutputs(requests);
        std::map<epsg_code, std::set<epsg_code>> matches;
        std::size_t k = 0;
        for (const auto& entry : texts) {
            std::istringstream in(outputs[k++]);
            for (std::string line; std::getline(in, line);) {
                const std::size_t percent = line.find(": 100 %");
                if (line.rfind("EPSG:", 0) == 0 && percent != std::string::npos) {
                    matches[entry.first].insert(std::stoll(line.substr(5, percent - 5)));
                }
            }
        }
        return matches;
    }

    // One projinfo call: each code's CRS as single-line WKT in `format`,
    // line breaks trimmed.
    static std::vector<std::string> single_line_texts(const std::string& format, const std::vector<epsg_code>& codes) {
        std::vector<OrvTest::ProjinfoRequest> requests;
        for (const epsg_code code : codes)
            requests.push_back({"-o " + format + " --single-line -q EPSG:" + std::to_string(code), ""});
        std::vector<std::string> texts = OrvTest::ProjinfoOutputs(requests);
        for (std::string& text : texts) OrvTest::TrimLineBreaks(text);
        return texts;
    }

    // Each row's ESRI text, without AUTHORITY, gives the row's code and
    // geographic CRS; `texts` holds the texts.
    static void expect_esri_codes(const std::vector<esri_row>& rows, std::vector<std::string>& texts) {
        std::vector<epsg_code> codes;
        for (const esri_row& row : rows) codes.push_back(row.code);
        texts = single_line_texts("WKT1_ESRI", codes);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            ASSERT_FALSE(texts[k].empty()) << "projinfo wrote no WKT1_ESRI for EPSG:" << rows[k].code;
            wkt_epsg_codes found;
            reader->identify_codes_in_text(without_authorities(texts[k]), found);
            EXPECT_EQ(found.geographic_crs, rows[k].geographic) << texts[k];
            EXPECT_EQ(code_of_kind(found, rows[k].kind), rows[k].code) << texts[k];
        }
    }

    static std::string proj_db, dataset, error;
    static std::unique_ptr<test::temp_folder> folder;
    static std::unique_ptr<epsg_database> reader;
    static std::vector<sample_crs> sample;
};
std::string EpsgIdentifyProj::proj_db, EpsgIdentifyProj::dataset, EpsgIdentifyProj::error;
std::unique_ptr<test::temp_folder> EpsgIdentifyProj::folder;
std::unique_ptr<epsg_database> EpsgIdentifyProj::reader;
std::vector<sample_crs> EpsgIdentifyProj::sample;

TEST_F(EpsgIdentifyProj, Wkt1GdalWithAuthoritiesGivesTheirCodes) {
    for (const sample_crs& crs : sample) {
        wkt_epsg_codes codes;
        reader->identify_codes_in_text(crs.texts.gdal, codes);
        EXPECT_EQ(code_of_kind(codes, crs.kind), crs.code) << crs.kind << "\n" << crs.texts.gdal;
    }
}

TEST_F(EpsgIdentifyProj, Wkt1GdalWithoutAuthoritiesGivesTheCodeOrAnEqualOne) {
    std::map<epsg_code, std::string> missed;
    std::map<epsg_code, epsg_code> found_of;
    for (const sample_crs& crs : sample) {
        const std::string text = without_authorities(crs.texts.gdal);
        wkt_epsg_codes codes;
        reader->identify_codes_in_text(text, codes);
        found_of[crs.code] = code_of_kind(codes, crs.kind);
        if (found_of[crs.code] != crs.code) missed[crs.code] = text;
    }
    const auto matches = full_matches(missed);
    std::size_t accepted = 0;
    for (const auto& [code, text] : missed) {
        const auto m = matches.find(code);
        const bool several = m != matches.end() && m->second.size() > 1;
        if (several && m->second.count(found_of[code]) != 0) {
            ++accepted;
            continue;
        }
        ADD_FAILURE() << "EPSG:" << code << " identified as " << found_of[code] << "\n" << text;
    }
    std::printf("%zu WKT1_GDAL texts without AUTHORITY: %zu their own code, %zu an equal one\n", sample.size(),
                sample.size() - missed.size(), accepted);
}

// The CRSs on another prime meridian and their Greenwich twins share the
// datum name of ESRI's texts (D_Belge_1950 for both 4215 and 4809): the
// PRIMEM tells them apart. Each ESRI text, without AUTHORITY, gives its own
// code or, where the dataset cannot tell, none, never its twin's.
TEST_F(EpsgIdentifyProj, Wkt1EsriPrimeMeridianTellsTwinsApart) {
    const std::vector<epsg_code> codes{4809, 4215, 4807, 4275, 4801, 4149, 4804, 4257, 4806, 4265,
                                       4813, 4211, 4814, 4124, 4817, 4273, 4818, 4156, 4903, 4816};
    const std::vector<std::string> texts = single_line_texts("WKT1_ESRI", codes);
    std::size_t own = 0;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        if (texts[k].empty()) continue;
        wkt_epsg_codes found;
        reader->identify_codes_in_text(without_authorities(texts[k]), found);
        if (found.geographic_crs == codes[k]) ++own;
        EXPECT_TRUE(found.geographic_crs == codes[k] || found.geographic_crs == 0)
            << "EPSG:" << codes[k] << " identified as " << found.geographic_crs << "\n" << texts[k];
    }
    EXPECT_GE(own, codes.size() - 2) << "nearly every text names its own CRS";
    wkt_epsg_codes brussels;
    reader->identify_codes_in_text(without_authorities(texts[0]), brussels);
    EXPECT_EQ(brussels.geographic_crs, 4809) << texts[0];
}

// The geographic CRSs whose dataset name only the CRS name aliases reach
// (OSGB 1936, Belge 1950, Belge 1972), in ESRI's spelling of that name
// (GCS_OSGB_1936), alone and as the base of a projected CRS whose ESRI name
// the dataset does not hold: the alias reads the spelling the text uses.
TEST_F(EpsgIdentifyProj, Wkt1EsriNamesReachTheCrsNameAliases) {
    std::vector<std::string> texts;
    expect_esri_codes(
        {
            {4277, "geographic 2D", 4277}, {4313, "geographic 2D", 4313}, {4215, "geographic 2D", 4215},
            {27700, "projected", 4277},    {31370, "projected", 4313},    {21500, "projected", 4809},
        },
        texts);
}

// RGF93 v1 and RGFG95 each share their datum with a lon-lat twin (7084,
// 7041) that no projected CRS is based on. ESRI's text, which states no
// axis order and a name the dataset does not hold, is the lat-lon CRS,
// alone and as a base; given a lon-lat AXIS pair it is neither.
TEST_F(EpsgIdentifyProj, Wkt1EsriWithoutAxesTakesTheBaseOfTheDatumsProjections) {
    std::vector<std::string> texts;
    ASSERT_NO_FATAL_FAILURE(expect_esri_codes(
        {
            {4171, "geographic 2D", 4171}, {2154, "projected", 4171}, {3943, "projected", 4171},
            {4624, "geographic 2D", 4624}, {2972, "projected", 4624},
        },
        texts));
    std::string lon_lat = texts[0];
    const std::size_t unit = lon_lat.rfind(",UNIT[");
    ASSERT_NE(unit, std::string::npos) << lon_lat;
    lon_lat.insert(lon_lat.size() - 1, R"(,AXIS["Longitude",EAST],AXIS["Latitude",NORTH])");
    wkt_epsg_codes found;
    reader->identify_codes_in_text(lon_lat, found);
    EXPECT_EQ(found.geographic_crs, 0) << lon_lat;
    EXPECT_EQ(found.geodetic_datum, 6171) << lon_lat;
}

// The relation walks over proj.db as converted: a geographic 2D CRS is
// based on the geographic 3D CRS of its datum and that on the geocentric
// one, so each GEOGCS finds its geocentric CRS and each GEOCCS its
// geographic 3D CRS.
TEST_F(EpsgIdentifyProj, RelationWalksReachTheDatumsOtherCrss) {
    const struct {
        epsg_code code;
        epsg_code geographic;
        epsg_code geocentric;
    } rows[] = {
        {4326, 4326, 4978}, {4258, 4258, 4936}, {4283, 4283, 4938},
        {4978, 4979, 4978}, {4936, 4937, 4936}, {4938, 4939, 4938},
    };
    std::vector<epsg_code> codes;
    for (const auto& row : rows) codes.push_back(row.code);
    const std::vector<std::string> texts = single_line_texts("WKT1_GDAL", codes);
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        ASSERT_FALSE(texts[k].empty()) << "projinfo wrote no WKT1_GDAL for EPSG:" << rows[k].code;
        for (const std::string& text : {texts[k], without_authorities(texts[k])}) {
            wkt_epsg_codes found;
            reader->identify_codes_in_text(text, found);
            EXPECT_EQ(found.geographic_crs, rows[k].geographic) << text;
            EXPECT_EQ(found.geocentric_crs, rows[k].geocentric) << text;
        }
    }
}

TEST_F(EpsgIdentifyProj, Wkt1EsriFailuresByTheStepThatLostThem) {
    std::map<epsg_code, std::string> missed;
    std::map<epsg_code, wkt_epsg_codes> found_of;
    std::map<epsg_code, const sample_crs*> crs_of;
    std::size_t texts = 0;
    for (const sample_crs& crs : sample) {
        if (crs.texts.esri.empty()) continue;
        ++texts;
        wkt_epsg_codes codes;
        reader->identify_codes_in_text(without_authorities(crs.texts.esri), codes);
        if (code_of_kind(codes, crs.kind) == crs.code) continue;
        found_of[crs.code] = codes;
        crs_of[crs.code] = &crs;
        // Only a code found can be one of several equal ones. Judged against
        // the GDAL text of the same CRS: PROJ's own identification of an
        // ESRI text leans on ESRI names.
        if (code_of_kind(codes, crs.kind) != 0) missed[crs.code] = without_authorities(crs.texts.gdal);
    }
    const auto matches = full_matches(missed);
    std::map<std::string, std::vector<epsg_code>> lost;
    for (const auto& [code, codes] : found_of) {
        const std::string& kind = crs_of[code]->kind;
        const auto m = matches.find(code);
        if (m != matches.end() && m->second.size() > 1 && m->second.count(code_of_kind(codes, kind)) != 0) continue;
        lost[lost_step(codes, kind)].push_back(code);
    }
    std::size_t failures = 0;
    for (const auto& [step, codes] : lost) {
        failures += codes.size();
        std::printf("WKT1_ESRI lost in the %s: %zu, for example", step.c_str(), codes.size());
        for (std::size_t k = 0; k < codes.size() && k < 8; ++k) {
            const epsg_code found = code_of_kind(found_of[codes[k]], crs_of[codes[k]]->kind);
            std::printf(" %lld", static_cast<long long>(codes[k]));
            if (found != 0) std::printf("->%lld", static_cast<long long>(found));
        }
        std::printf("\n");
    }
    std::printf("%zu WKT1_ESRI texts: %zu identified\n", texts, texts - failures);

    // What the name and keyword tables find in this sample of this EPSG
    // version, pinned: a change to the tables or the steps shows here.
    std::string description;
    const double version = reader->version(description);
    if (std::fabs(version - pinned_epsg_version) > 1e-9) {
        std::printf("EPSG version %g, not %g: the counts above are not compared\n", version, pinned_epsg_version);
        return;
    }
    for (const auto& [step, count] : pinned_esri_losses) {
        const auto found = lost.find(step);
        EXPECT_EQ(found == lost.end() ? 0u : found->second.size(), count) << "WKT1_ESRI lost in the " << step;
    }
    EXPECT_EQ(texts - failures, pinned_esri_identified);
}

}  // namespace
}  // namespace Orv::geo2

namespace Orv::geo2 {
namespace {

// Texts renamed and without AUTHORITY, so that only the projection's
// parameters identify them: polar stereographic B and the centre-origin
// Hotine as the composer writes them now, as it wrote them before (variant
// B's standard_parallel_1 and central_meridian, "Oblique Mercator"), as the
// WKT writer writes them, and as PROJ's WKT1_GDAL writes them (variant B's
// standard parallel as a latitude of origin off the pole). Each gives its
// own code, or one that projinfo --identify finds equal at 100 %. (ESRI's
// names for these methods are lost at the projected part, as pinned above.)
TEST_F(EpsgIdentifyProj, ProjectionParametersIdentifyEveryWrittenForm) {
    const std::vector<epsg_code> codes{3031, 3413, 3995, 3976, 2056, 23700, 29873};
    const std::vector<std::string> gdal = single_line_texts("WKT1_GDAL", codes);
    const auto anonymous = [](const std::string& text) {
        wkt::wkt_object tree(without_authorities(text));
        wkt::wkt_object* crs = tree.is_root() && !tree.children().empty() ? &tree.children().front() : &tree;
        crs->set_string(0, "Unnamed grid");
        return tree.to_string();
    };
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    std::map<std::string, std::pair<epsg_code, std::string>> texts;  // form and code: code, text
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const std::string code = std::to_string(codes[k]);
        std::string error;
        const std::string composed = reader->crs_wkt(codes[k], false, 0, error);
        ASSERT_FALSE(composed.empty()) << "EPSG:" << code << ": " << error;
        std::string earlier = replaced(composed, "\"latitude_of_standard_parallel\"", "\"standard_parallel_1\"");
        earlier = replaced(earlier, "\"longitude_of_origin\"", "\"central_meridian\"");
        earlier = replaced(earlier, "\"Hotine Oblique Mercator Azimuth Center\"", "\"Oblique Mercator\"");
        coordinate_manager manager;
        wkt::wkt_reader wkt;
        ASSERT_TRUE(wkt.read_coordinate_manager(composed, manager, true)) << wkt.message;
        wkt::wkt_writer writer(0);
        const wkt::wkt_object list(writer.manager_wkt(manager, false));
        ASSERT_FALSE(list.children().empty());
        texts["composed " + code] = {codes[k], anonymous(composed)};
        texts["composed earlier " + code] = {codes[k], anonymous(earlier)};
        texts["written " + code] = {codes[k], anonymous(list.children().front().to_string())};
        texts["PROJ GDAL " + code] = {codes[k], anonymous(gdal[k])};
    }
    std::map<epsg_code, std::string> missed;
    std::map<epsg_code, std::vector<std::pair<std::string, epsg_code>>> found_by_code;
    for (const auto& [form, entry] : texts) {
        wkt_epsg_codes found;
        reader->identify_codes_in_text(entry.second, found);
        if (found.projected_crs != entry.first) {
            missed[entry.first] = entry.second;
            found_by_code[entry.first].emplace_back(form, found.projected_crs);
        }
    }
    const auto matches = full_matches(missed);
    for (const auto& [code, forms] : found_by_code)
        for (const auto& [form, found] : forms) {
            const auto m = matches.find(code);
            EXPECT_TRUE(found != 0 && m != matches.end() && m->second.count(found) != 0)
                << form << " identified as " << found << "\n" << texts[form].second;
        }
}

}  // namespace
}  // namespace Orv::geo2
