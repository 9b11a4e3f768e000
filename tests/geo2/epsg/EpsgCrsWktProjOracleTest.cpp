// crs_wkt over PROJ's proj.db converted into the dataset schema, against
// PROJ's own WKT 1 of the same codes (projinfo of proj-bin, run here):
// numbers, authorities and CRS names agree; the codes that either side cannot
// write are listed with the reason.
//
// Each kind is sampled with a fixed seed, not every one of the dataset's
// ~6800 geographic 2D, projected, vertical and compound CRSs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgCacheAccess.h"
#include "tests/geo2/support/EpsgTestDataset.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ProjinfoCache.h"
#include "tests/support/ToolOracle.h"

namespace Orv::geo2 {
namespace {

constexpr double pi = 3.14159265358979323846;

// A WKT node read apart from the library's own reader: keyword, the values
// (quotes taken off) and the child nodes, in order.
struct node {
    std::string keyword;
    std::vector<std::string> values;
    std::vector<node> children;

    const node* child(const std::string& k, std::size_t nth = 0) const {
        for (const node& c : children) {
            if (c.keyword == k && nth-- == 0) return &c;
        }
        return nullptr;
    }
    std::string value(std::size_t i) const { return i < values.size() ? values[i] : std::string(); }
    double number(std::size_t i) const { return std::strtod(value(i).c_str(), nullptr); }
    std::string authority() const {
        const node* a = child("AUTHORITY");
        return a != nullptr ? a->value(1) : std::string();
    }
};

class wkt_parser {
public:
    explicit wkt_parser(const std::string& text) : text_(text) {}
    bool parse(node& root) {
        skip_blanks();
        if (!read_node(root, 0)) return false;
        skip_blanks();
        return at_ == text_.size();
    }

private:
    void skip_blanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) != 0) ++at_;
    }
    std::string read_word() {
        std::string word;
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '[' && text_[at_] != ']' &&
               text_[at_] != '"') {
            word += text_[at_++];
        }
        while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back())) != 0) word.pop_back();
        return word;
    }
    bool read_node(node& n, int depth) {
        if (depth > 64) return false;
        n.keyword = read_word();
        if (n.keyword.empty() || at_ >= text_.size() || text_[at_] != '[') return false;
        ++at_;
        for (;;) {
            skip_blanks();
            if (at_ >= text_.size()) return false;
            if (text_[at_] == '"') {
                std::string value;
                for (++at_;; ++at_) {
                    if (at_ >= text_.size()) return false;
                    if (text_[at_] == '"') {
                        if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                            value += '"';
                            ++at_;
                            continue;
                        }
                        ++at_;
                        break;
                    }
                    value += text_[at_];
                }
                n.values.push_back(value);
            } else {
                const std::size_t start = at_;
                const std::string word = read_word();
                if (at_ < text_.size() && text_[at_] == '[') {
                    at_ = start;
                    node c;
                    if (!read_node(c, depth + 1)) return false;
                    n.children.push_back(std::move(c));
                } else {
                    n.values.push_back(word);
                }
            }
            skip_blanks();
            if (at_ >= text_.size()) return false;
            if (text_[at_] == ']') {
                ++at_;
                return true;
            }
            if (text_[at_] != ',') return false;
            ++at_;
        }
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

bool parse_wkt(const std::string& text, node& root) { return wkt_parser(text).parse(root); }

// projinfo's answer for each code, asked in one batch.
struct projinfo_answer {
    std::string text;
    std::string error;
};
std::map<epsg_code, projinfo_answer> run_projinfo(const std::vector<epsg_code>& codes, const std::string& options) {
    std::vector<OrvTest::ProjinfoRequest> requests;
    for (const epsg_code code : codes) requests.push_back({options + " EPSG:" + std::to_string(code), ""});
    const std::vector<OrvTest::ProjinfoAnswer> outputs = OrvTest::ProjinfoAnswers(requests);
    std::map<epsg_code, projinfo_answer> answers;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        // A code PROJ cannot write leaves its message on the standard error.
        projinfo_answer answer{outputs[k].out, outputs[k].err};
        while (!answer.text.empty() && std::isspace(static_cast<unsigned char>(answer.text.back())) != 0) {
            answer.text.pop_back();
        }
        answers[codes[k]] = answer;
    }
    return answers;
}

std::string lower_blanks(std::string name) {
    for (char& c : name) c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool near_relative(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance * std::max(std::fabs(b), 1e-300) || a == b;
}
// Absolute near zero, relative beyond one.
bool near_scaled(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

// The projection names the two sides spell otherwise (ours as written with
// blanks, PROJ's with underscores), both lower case with blanks.
bool same_projection(const std::string& ours, const std::string& proj) {
    static const std::set<std::pair<std::string, std::string>> spellings{
        {"bonne south orientated", "bonne (south orientated)"},
        {"equidistant cylindrical", "equirectangular"},
        {"equidistant cylindrical spherical", "equirectangular"},
        {"krovak modified north orientated", "krovak modified (north orientated)"},
        {"krovak north orientated", "krovak"},
        {"lambert conformal conic 1sp west", "lambert conic conformal (west orientated)"},
        {"lambert conic near conformal", "lambert conic near-conformal"},
        {"lambert cylindrical equal area", "cylindrical equal area"},
        {"lambert cylindrical equal area spherical", "cylindrical equal area"},
        {"mercator 1sp spherical", "mercator 1sp"},
        {"modified azimuthal equidistant", "azimuthal equidistant"},
        {"oblique mercator", "hotine oblique mercator azimuth center"},
        {"polar stereographic variant a", "polar stereographic"},
        {"polar stereographic variant b", "polar stereographic"},
        {"polar stereographic variant c", "polar stereographic (variant c)"},
        {"popular visualisation pseudo mercator", "mercator 1sp"},
        {"tunisia mining grid", "tunisia mapping grid"},
    };
    const std::string a = lower_blanks(ours);
    const std::string b = lower_blanks(proj);
    return a == b || spellings.count({a, b}) != 0;
}

// The sexagesimal units, which the dataset gives no factor: PROJ keeps their
// code on a degree UNIT, ours writes degree (9102).
bool is_sexagesimal_unit(const std::string& code) {
    static const std::set<std::string> codes{"9107", "9108", "9110", "9111", "9115", "9116",
                                             "9117", "9118", "9119", "9120", "9121"};
    return codes.count(code) != 0;
}

bool is_angular_parameter(const std::string& name) {
    for (const char* linear : {"false_", "scale", "easting", "northing", "height"}) {
        if (name.find(linear) != std::string::npos) return false;
    }
    return true;
}

// The differences between our text and PROJ's of one CRS, one line each.
class crs_comparison {
public:
    std::vector<std::string> problems;

    void crs(const node& ours, const node& proj, const std::string& where) {
        if (ours.keyword != proj.keyword) {
            problem(where, "kind " + ours.keyword + " vs " + proj.keyword);
            return;
        }
        const std::string at = where + "/" + ours.keyword;
        // PROJ marks a deprecated CRS in its name.
        std::string proj_name = proj.value(0);
        const std::string deprecated = " (deprecated)";
        if (proj_name.size() > deprecated.size() &&
            proj_name.compare(proj_name.size() - deprecated.size(), deprecated.size(), deprecated) == 0) {
            proj_name.erase(proj_name.size() - deprecated.size());
        }
        if (ours.value(0) != proj_name) problem(at, "name \"" + ours.value(0) + "\" vs \"" + proj.value(0) + "\"");
        authority(ours, proj, at);
        if (ours.keyword == "GEOGCS") geographic(ours, proj, at);
        if (ours.keyword == "PROJCS") projected(ours, proj, at);
        if (ours.keyword == "VERT_CS") {
            both(ours, proj, "VERT_DATUM", at, [&](const node& a, const node& b, const std::string& w) { authority(a, b, w); });
            unit(ours, proj, at);
        }
        if (ours.keyword == "COMPD_CS") {
            const auto parts = [](const node& n) {
                std::vector<const node*> list;
                for (const node& c : n.children) {
                    if (c.keyword == "GEOGCS" || c.keyword == "PROJCS" || c.keyword == "VERT_CS") list.push_back(&c);
                }
                return list;
            };
            const auto a = parts(ours);
            const auto b = parts(proj);
            if (a.size() != b.size()) problem(at, std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " parts");
            for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) crs(*a[i], *b[i], at);
        }
    }

    // A deprecated projected CRS may have been deprecated for its conversion,
    // stored in another unit than its coordinate system: ours writes the
    // conversion's unit and values, PROJ the coordinate system's. Such
    // differences are listed, not failed.
    bool deprecated = false;
    std::vector<std::string> listed;

private:
    void problem(const std::string& where, const std::string& what, bool of_conversion = false) {
        (of_conversion && deprecated ? listed : problems).push_back(where + ": " + what);
    }

    template <class F>
    void both(const node& ours, const node& proj, const std::string& keyword, const std::string& where, F&& f) {
        const node* a = ours.child(keyword);
        const node* b = proj.child(keyword);
        if (a == nullptr || b == nullptr) {
            if (a != b) problem(where, keyword + (a == nullptr ? " missing in ours" : " missing in PROJ's"));
            return;
        }
        f(*a, *b, where + "/" + keyword);
    }

    // Both sides write the EPSG authority of every element PROJ writes it for.
    void authority(const node& ours, const node& proj, const std::string& where, bool of_conversion = false) {
        if (proj.authority().empty()) return;
        if (ours.authority() != proj.authority()) {
            problem(where, "AUTHORITY " + ours.authority() + " vs " + proj.authority(), of_conversion);
        }
    }

    double unit(const node& ours, const node& proj, const std::string& where, bool unit_of_conversion = false) {
        double factor = 0.0;
        both(ours, proj, "UNIT", where, [&](const node& a, const node& b, const std::string& w) {
            if (!near_relative(a.number(1), b.number(1), 1e-12)) {
                problem(w, "factor " + a.value(1) + " vs " + b.value(1), unit_of_conversion);
            }
            if (a.authority() != "9102" || !is_sexagesimal_unit(b.authority())) authority(a, b, w, unit_of_conversion);
            factor = b.number(1);
        });
        return factor;
    }

    void geographic(const node& ours, const node& proj, const std::string& at) {
        both(ours, proj, "DATUM", at, [&](const node& a, const node& b, const std::string& w) {
            authority(a, b, w);
            both(a, b, "SPHEROID", w, [&](const node& x, const node& y, const std::string& v) {
                // The writer gives a four decimals: an axis defined in
                // another unit ends within half of the last one.
                if (!near_relative(x.number(1), y.number(1), 1e-12) && std::fabs(x.number(1) - y.number(1)) > 0.5e-4) {
                    problem(v, "a " + x.value(1) + " vs " + y.value(1));
                }
                if (!near_relative(x.number(2), y.number(2), 1e-12)) problem(v, "1/f " + x.value(2) + " vs " + y.value(2));
                authority(x, y, v);
            });
        });
        // Both write the prime meridian in degrees.
        both(ours, proj, "PRIMEM", at, [&](const node& a, const node& b, const std::string& w) {
            if (!near_scaled(a.number(1), b.number(1), 1e-9)) problem(w, "longitude " + a.value(1) + " vs " + b.value(1));
            authority(a, b, w);
        });
        unit(ours, proj, at);
    }

    void projected(const node& ours, const node& proj, const std::string& at) {
        double proj_angle = pi / 180.0;
        double our_angle = pi / 180.0;
        both(ours, proj, "GEOGCS", at, [&](const node& a, const node& b, const std::string& w) {
            crs(a, b, at);
            (void)w;
            if (const node* u = b.child("UNIT")) proj_angle = u->number(1);
            if (const node* u = a.child("UNIT")) our_angle = u->number(1);
        });
        both(ours, proj, "PROJECTION", at, [&](const node& a, const node& b, const std::string& w) {
            if (!same_projection(a.value(0), b.value(0))) problem(w, "\"" + a.value(0) + "\" vs \"" + b.value(0) + "\"");
        });
        const node* our_unit = ours.child("UNIT");
        const node* proj_unit = proj.child("UNIT");
        const double our_linear = our_unit != nullptr ? our_unit->number(1) : 1.0;
        const double proj_linear = proj_unit != nullptr ? proj_unit->number(1) : 1.0;
        unit(ours, proj, at, true);
        // Both state the angles in the base's angular unit (grads on the
        // NTF base) and the lengths in the CRS's linear unit.
        for (const node& parameter : ours.children) {
            if (parameter.keyword != "PARAMETER") continue;
            const std::string& name = parameter.values.at(0);
            const node* other = nullptr;
            for (const node& c : proj.children) {
                if (c.keyword == "PARAMETER" && c.value(0) == name) other = &c;
            }
            if (other == nullptr) continue;
            double a = parameter.number(1);
            double b = other->number(1);
            if (is_angular_parameter(name)) {
                a = a * our_angle / (pi / 180.0);
                b = b * proj_angle / (pi / 180.0);
            } else if (name.find("scale") == std::string::npos) {
                a *= our_linear;
                b *= proj_linear;
            }
            if (!near_scaled(a, b, 1e-9)) {
                problem(at + "/PARAMETER", name + " " + parameter.value(1) + " vs " + other->value(1), true);
            }
        }
    }
};

// The dataset converted once for the suite.
class EpsgCrsWktProj : public ::testing::Test {
protected:
    static void SetUpTestSuite() { converted = std::make_unique<test::converted_proj_db>(); }
    static void TearDownTestSuite() { converted.reset(); }

    void SetUp() override {
        if (converted->proj_db.empty()) return OrvTest::SkipOrFailUnderCi("proj.db (package proj-data) not found");
        if (!OrvTest::ToolAvailable("projinfo")) return OrvTest::SkipOrFailUnderCi("no projinfo (package proj-bin)");
        ASSERT_FALSE(converted->path.empty()) << "converting " << converted->proj_db << ": " << converted->error;
        reader = std::make_unique<epsg_database>(converted->path);
        ASSERT_TRUE(reader->is_open()) << reader->last_error_text();
    }

    // A fixed-seed sample of the CRSs of the kind, after the listed codes.
    std::vector<epsg_code> sample(const std::string& kind, std::size_t count, std::vector<epsg_code> first = {}) {
        std::vector<epsg_code> codes;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(reader->handle(),
                                     "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE "
                                     "coord_ref_sys_kind = ? ORDER BY coord_ref_sys_code;",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(statement, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW) codes.push_back(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        std::mt19937 random(66);
        std::shuffle(codes.begin(), codes.end(), random);
        codes.resize(std::min(codes.size(), count));
        for (const epsg_code code : codes) {
            if (std::find(first.begin(), first.end(), code) == first.end()) first.push_back(code);
        }
        return first;
    }

    std::set<epsg_code> deprecated_codes() {
        std::set<epsg_code> codes;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(reader->handle(),
                                     "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE deprecated = 1;",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW) codes.insert(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        return codes;
    }

    static std::unique_ptr<test::converted_proj_db> converted;
    std::unique_ptr<epsg_database> reader;
};
std::unique_ptr<test::converted_proj_db> EpsgCrsWktProj::converted;

TEST_F(EpsgCrsWktProj, EveryKindAgreesWithProjWkt1) {
    struct kind_sample {
        const char* kind;
        std::size_t count;
        std::vector<epsg_code> first;
    };
    const kind_sample kinds[] = {
        {"geographic 2D", 60, {4258, 4326, 4807, 4235}},
        {"projected", 130, {32631, 28992, 27572, 3857, 2056, 3035, 3167, 26844, 6996, 6265}},
        {"vertical", 40, {5709}},
        {"compound", 40, {7415}},
    };
    for (const kind_sample& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::vector<epsg_code> codes = sample(k.kind, k.count, k.first);
        const std::set<epsg_code> deprecated = deprecated_codes();
        const auto answers = run_projinfo(codes, "-o WKT1_GDAL --single-line -q");
        std::size_t compared = 0;
        std::vector<std::string> not_composed;
        for (const epsg_code code : codes) {
            std::string our_error;
            const std::string ours = reader->crs_wkt(code, false, 0, our_error);
            const projinfo_answer& theirs = answers.at(code);
            if (ours.empty() || theirs.text.empty()) {
                not_composed.push_back(std::to_string(code) + ": " +
                                       (ours.empty() ? "ours: " + (our_error.empty() ? "unsupported kind" : our_error)
                                                     : "PROJ: " + theirs.error));
                continue;
            }
            node a;
            node b;
            ASSERT_TRUE(parse_wkt(ours, a)) << ours;
            ASSERT_TRUE(parse_wkt(theirs.text, b)) << theirs.text;
            crs_comparison comparison;
            comparison.deprecated = deprecated.count(code) != 0;
            comparison.crs(a, b, std::to_string(code));
            for (const std::string& p : comparison.problems) ADD_FAILURE() << p << "\n ours: " << ours << "\n PROJ: " << theirs.text;
            for (const std::string& p : comparison.listed) not_composed.push_back(p + " (deprecated: unit of the conversion)");
            ++compared;
        }
        std::cout << k.kind << ": " << compared << " of " << codes.size()
                  << " compared; not written by one side, or listed differences:\n";
        for (const std::string& line : not_composed) std::cout << "  " << line << "\n";
        EXPECT_GE(compared * 10, codes.size() * 8) << "most of the sample is written by both sides";
    }
}

// The seven values of a TOWGS84 element under the DATUM of a GEOGCS.
std::vector<double> towgs84_values(const node& crs) {
    std::vector<double> values;
    const node* datum = crs.child("DATUM");
    const node* shift = datum != nullptr ? datum->child("TOWGS84") : nullptr;
    if (shift == nullptr) return values;
    for (std::size_t i = 0; i < shift->values.size(); ++i) values.push_back(shift->number(i));
    return values;
}

// The EPSG code of the transformation of PROJ's bound CRS: the last ID of
// its ABRIDGEDTRANSFORMATION.
epsg_code bound_transformation_code(const node& bound) {
    const node* transformation = bound.child("ABRIDGEDTRANSFORMATION");
    if (transformation == nullptr) return 0;
    epsg_code code = 0;
    for (const node& c : transformation->children) {
        if (c.keyword == "ID" && c.value(0) == "EPSG") code = std::strtoll(c.value(1).c_str(), nullptr, 10);
    }
    return code;
}

// Where PROJ's bound CRS to WGS 84 uses the transformation our search picks,
// the seven values agree, both in the position-vector convention.
TEST_F(EpsgCrsWktProj, Towgs84AgreesWithProjBoundCrs) {
    // Geographic 2D CRSs for which our search finds a transformation.
    std::vector<epsg_code> codes;
    std::map<epsg_code, epsg_code> ours_by_crs;
    const auto greenwich = epsg_cache_access(*reader).greenwich_crs_of();
    for (const epsg_code code : sample("geographic 2D", 700, {4230, 4289, 4312, 4314})) {
        // A CRS on another prime meridian takes the transformation of its
        // Greenwich twin, as the composer does.
        const auto twin = greenwich.find(code);
        std::string version;
        const epsg_code transformation =
            reader->find_transformation(twin != greenwich.end() ? twin->second : code, 4326, 0, 2, version);
        if (transformation == 0) continue;
        ours_by_crs[code] = transformation;
        codes.push_back(code);
    }
    codes.resize(std::min<std::size_t>(codes.size(), 150));
    const auto answers = run_projinfo(codes, "--boundcrs-to-wgs84 -o WKT2:2019,WKT1_GDAL --single-line");
    std::size_t compared = 0;
    std::vector<std::string> not_compared;
    for (const epsg_code code : codes) {
        // Two texts, each on the line after its heading.
        std::istringstream lines(answers.at(code).text);
        std::string line;
        std::string wkt2;
        std::string wkt1;
        std::string* next = nullptr;
        while (std::getline(lines, line)) {
            if (next != nullptr && !line.empty()) {
                *next = line;
                next = nullptr;
            }
            if (line.rfind("WKT2:2019", 0) == 0) next = &wkt2;
            if (line.rfind("WKT1:GDAL", 0) == 0) next = &wkt1;
        }
        node bound;
        node gdal;
        const epsg_code theirs = parse_wkt(wkt2, bound) ? bound_transformation_code(bound) : 0;
        if (theirs != ours_by_crs.at(code)) {
            not_compared.push_back(std::to_string(code) + ": ours " + std::to_string(ours_by_crs.at(code)) + ", PROJ " +
                                   (theirs == 0 ? "no bound CRS" : std::to_string(theirs)));
            continue;
        }
        ASSERT_TRUE(parse_wkt(wkt1, gdal)) << wkt1;
        std::string error;
        const std::string text = reader->crs_wkt(code, true, 0, error);
        node ours;
        ASSERT_TRUE(parse_wkt(text, ours)) << text << " " << error;
        const std::vector<double> a = towgs84_values(ours);
        const std::vector<double> b = towgs84_values(gdal);
        ASSERT_EQ(a.size(), 7u) << text;
        ASSERT_EQ(b.size(), 7u) << wkt1;
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_TRUE(near_scaled(a[i], b[i], 1e-9))
                << code << " via " << theirs << " value " << i << ": " << a[i] << " vs " << b[i] << "\n ours: " << text
                << "\n PROJ: " << wkt1;
        }
        ++compared;
    }
    std::cout << compared << " of " << codes.size() << " TOWGS84 compared; another transformation or none on PROJ's side:\n";
    for (const std::string& line : not_compared) std::cout << "  " << line << "\n";
    EXPECT_GE(compared, 20u);
}

}  // namespace
}  // namespace Orv::geo2
