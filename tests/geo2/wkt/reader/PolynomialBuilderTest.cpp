/*
 * Checks how a polynomial_transformation node is read into a transformation_polynomial: its
 * variant, area, offsets, factors, a and b tables, and the warnings. The helpers build WKT text
 * and pass it through a new wkt_reader, and the tests compare the outcome with expected values and
 * message texts. Parameters act in the order in which they are written, so dim has to come before
 * the coefficients that need its table. Under variant 1041 the tables stay square as read, while
 * variant 0 folds them into a triangular list, a step that can fail.
 */
#include "geo2/wkt/reader/PolynomialBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;
using Orv::vertex;

// The reader joins its messages without a separator, so an expected message is built by adding
// these strings in the order of the events.
const std::string poly_warning = "Warning: unidentified parameter in poly list.";
const std::string value_warning = "Warning: unidentified parameter in matrix value list.";
const std::string not_enough = "Not enough parameters for parameterized transformation.";
const std::string failed = "Failed to create polynomial transformation.";

// The comma is written only for a non-empty body, so an empty one still gives a well-formed node
// with a name and nothing else.
std::string polynomial(const std::string& body) {
    return "PARAM_MT[\"polynomial_transformation\"" + std::string(body.empty() ? "" : ",") + body + "]";
}

// out stays null unless the reader fills it, so a test has to assert ok before it goes through
// out.
struct result {
    bool ok = false;
    std::string message;
    std::unique_ptr<transformation_polynomial> out;
};

result read(const std::string& text, const authority& a = authority()) {
    result r;
    wkt_reader reader;
    // The tree is a temporary that ends with this statement, while r.out is used long after it, so
    // the built object must not refer back into the tree.
    r.ok = reader.read_polynomial_transformation(wkt_object(text), r.out, a);
    r.message = reader.message;
    return r;
}

// Seventeen significant digits are enough to identify a double, which lets the tests compare
// coefficients with EXPECT_EQ and no tolerance. Such a text takes at most 24 characters, well
// within the buffer.
std::string parameter(const std::string& name, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return "PARAMETER[\"" + name + "\"," + buffer + "]";
}

// Variant 1041 is reached in two ways: by the authority, EPSG 1041 or ORV 54, or by a first AREA
// named Ireland in any letter case. A code counts only together with its own authority name, so
// EPSG 54 stays at 0. The area decides even under an authority such as EPSG 9282.
TEST(ReadPolynomialTransformation, VariantFromAuthorityAndArea) {
    const std::string dim = R"(PARAMETER["dim",2])";
    struct Row {
        const char* what;
        std::string body;
        authority a;
        std::int32_t variant;
    };
    const Row rows[] = {
        {"no area, no authority", dim, authority(), 0},
        {"Ireland", dim + R"(,AREA["Ireland",BBOX[-10.5,-5.3,51.3,55.4]])", authority(), 1041},
        {"IRELAND", dim + R"(,AREA["IRELAND",BBOX[-10.5,-5.3,51.3,55.4]])", authority(), 1041},
        {"ireland under another authority", dim + R"(,AREA["ireland",BBOX[-10.5,-5.3,51.3,55.4]])",
         authority("EPSG", 9282), 1041},
        {"another area", dim + R"(,AREA["Ireland North",BBOX[-10.5,-5.3,51.3,55.4]])", authority(), 0},
        {"only the first AREA", dim + R"(,AREA["Spain",BBOX[-9,3,36,44]],AREA["Ireland",BBOX[-10,-5,51,55]])",
         authority(), 0},
        {"EPSG 1041", dim, authority("EPSG", 1041), 1041},
        {"ORV 54", dim, authority("ORV", 54), 1041},
        {"epsg 1041: names compare exactly", dim, authority("epsg", 1041), 0},
        {"EPSG 54", dim, authority("EPSG", 54), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const result got = read(polynomial(r.body), r.a);
        ASSERT_TRUE(got.ok) << got.message;
        EXPECT_EQ(got.out->variant(), r.variant);
    }

    // The four BBOX numbers are taken in the order west, east, south, north, so -10.5 and -5.3 are
    // the longitudes and 51.3 and 55.4 the latitudes.
    const result area = read(polynomial(dim + R"(,AREA["Ireland",BBOX[-10.5,-5.3,51.3,55.4]])"));
    const area_of_use<double>& box = area.out->polynomial_area();
    EXPECT_EQ(box.name(), "Ireland");
    EXPECT_EQ(box.west(), -10.5);
    EXPECT_EQ(box.east(), -5.3);
    EXPECT_EQ(box.south(), 51.3);
    EXPECT_EQ(box.north(), 55.4);
    // Without an AREA the name is empty and the box covers the whole world. box and world refer
    // into the objects owned by area and unnamed, which must stay in scope while they are read.
    const result unnamed = read(polynomial(dim));
    const area_of_use<double>& world = unnamed.out->polynomial_area();
    EXPECT_EQ(world.name(), "");
    EXPECT_EQ(world.west(), -180.0);
    EXPECT_EQ(world.south(), -90.0);
    EXPECT_EQ(world.east(), 180.0);
    EXPECT_EQ(world.north(), 90.0);
}

TEST(ReadPolynomialTransformation, ValuesAndTablesAsRead) {
    const authority osi("EPSG", 1041);  // tables kept as read
    struct Row {
        const char* what;
        std::string body;
        double source_factor;
        std::vector<double> a, b;
    };
    // The tables are stored row by row, with the entry for u i and v j at index i * dim + j:
    // A_u2v1 with dim 3 goes to 2 * 3 + 1 = 7. A larger second dim lengthens the table and moves
    // nothing, so a_u1v1, written at 1 * 2 + 1 = 3, stays at index 3, which means u1v0 once dim is
    // 3. factor and src_factor set the same value, and the later one wins.
    const Row rows[] = {
        {"factor then src_factor", R"(PARAMETER["factor",0.1],PARAMETER["src_factor",0.2],PARAMETER["dim",1])", 0.2,
         {0}, {0}},
        {"src_factor then factor", R"(PARAMETER["src_factor",0.2],PARAMETER["factor",0.1],PARAMETER["dim",1])", 0.1,
         {0}, {0}},
        {"dim 3 with a_u0v0 and b_u2v2", R"(PARAMETER["dim",3],PARAMETER["a_u0v0",1.5],PARAMETER["B_u2v2",-2])", 1,
         {1.5, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, -2}},
        {"A_u2v1 is row 2, column 1", R"(PARAMETER["dim",3],PARAMETER["A_u2v1",7])", 1, {0, 0, 0, 0, 0, 0, 0, 7, 0},
         std::vector<double>(9, 0.0)},
        {"a name of two characters is entry 0", R"(PARAMETER["dim",2],PARAMETER["a0",4])", 1, {4, 0, 0, 0},
         {0, 0, 0, 0}},
        {"a second dim keeps the entries at their index",
         R"(PARAMETER["dim",2],PARAMETER["a_u1v1",5],PARAMETER["dim",3])", 1, {0, 0, 0, 5, 0, 0, 0, 0, 0},
         std::vector<double>(9, 0.0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const result got = read(polynomial(r.body), osi);
        ASSERT_TRUE(got.ok) << got.message;
        EXPECT_EQ(got.out->src_factor(), r.source_factor);
        EXPECT_EQ(got.out->a_coefficients(), r.a);
        EXPECT_EQ(got.out->b_coefficients(), r.b);
        // Only the polynomial warning is ruled out, because the later pass over the Helmert values
        // adds messages of its own.
        EXPECT_EQ(got.message.find(poly_warning), std::string::npos) << got.message;
    }

    const result offsets = read(
        polynomial(R"(PARAMETER["x_offset",-7.7,UNIT["foot",0.3048]],PARAMETER["y_offset",53.5],PARAMETER["z_offset",2],)"
                   R"(PARAMETER["tgt_factor",3600],PARAMETER["dim",1])"),
        osi);
    ASSERT_TRUE(offsets.ok);
    EXPECT_EQ(offsets.out->origin(), (vertex<double>{-7.7, 53.5, 2})) << "offsets as written, no unit applied";
    EXPECT_EQ(offsets.out->tgt_factor(), 3600);
    EXPECT_EQ(offsets.out->src_factor(), 1.0);
}

// The parameters are read twice, first for the polynomial and then as Helmert values, and each
// pass warns of the names it does not know. Here colour is unknown to the first pass and all four
// names to the second, hence one poly_warning and four value_warnings. The closing not_enough does
// not make the read fail.
TEST(ReadPolynomialTransformation, WithoutHelmertParametersCarriesAZeroTranslation) {
    const result got =
        read(polynomial(R"(PARAMETER["dim",2],PARAMETER["a_u0v0",1],PARAMETER["b_u0v0",2],PARAMETER["colour",1])"),
             authority("ORV", 54));
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.message, poly_warning + value_warning + value_warning + value_warning + value_warning + not_enough);
    ASSERT_NE(got.out->helmert(), nullptr);
    EXPECT_EQ(got.out->helmert()->variant(), 1);
    EXPECT_EQ(got.out->helmert()->translations(), (vertex<double>{}));

    // Here the counts turn round: dx and ez are unknown to the polynomial pass, and only dim is
    // unknown to the Helmert pass.
    const result helmert = read(polynomial(R"(PARAMETER["dim",1],PARAMETER["dx",1],PARAMETER["ez",2])"));
    ASSERT_TRUE(helmert.ok);
    ASSERT_NE(helmert.out->helmert(), nullptr);
    EXPECT_EQ(helmert.out->helmert()->variant(), 2);
    EXPECT_EQ(helmert.out->helmert()->rotation_convention(), 1);
    EXPECT_EQ(helmert.message, poly_warning + poly_warning + value_warning);
}

// A coefficient is written only inside the table; every other one is
// reported and leaves the tables as they were.
TEST(ReadPolynomialTransformation, CoefficientsOutsideTheTableAreReported) {
    const authority osi("EPSG", 1041);
    struct Row {
        const char* what;
        std::string body;
        // Expected length of each table: the square of the last dim that was accepted, or 0 if
        // none was.
        std::size_t cells;
    };
    // A coefficient before dim finds no table, is reported, and is not kept for later. A refused
    // dim, negative or far too large, leaves the earlier 2 by 2 table in place; with no earlier
    // one there are no cells, and the a_u0v0 that follows has nowhere to go either.
    const Row rows[] = {
        {"negative row", R"(PARAMETER["dim",3],PARAMETER["a_u-2v1",9])", 9},
        {"negative column", R"(PARAMETER["dim",3],PARAMETER["b_u1v-1",9])", 9},
        {"column at the dimension", R"(PARAMETER["dim",3],PARAMETER["a_u0v3",9])", 9},
        {"row at the dimension", R"(PARAMETER["dim",3],PARAMETER["a_u3v0",9])", 9},
        {"before dim", R"(PARAMETER["a_u0v0",9],PARAMETER["dim",2])", 4},
        {"two characters before dim", R"(PARAMETER["a1",9],PARAMETER["dim",2])", 4},
        {"dim -3", R"(PARAMETER["dim",2],PARAMETER["dim",-3])", 4},
        {"dim 100000000", R"(PARAMETER["dim",2],PARAMETER["dim",100000000])", 4},
        {"dim 100000000 first", R"(PARAMETER["dim",100000000],PARAMETER["a_u0v0",9])", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const result got = read(polynomial(r.body), osi);
        ASSERT_TRUE(got.ok);
        // Only the start is compared, since warnings from the Helmert pass follow.
        EXPECT_EQ(got.message.substr(0, poly_warning.size()), poly_warning) << got.message;
        EXPECT_EQ(got.out->a_coefficients(), std::vector<double>(r.cells, 0.0));
        EXPECT_EQ(got.out->b_coefficients(), std::vector<double>(r.cells, 0.0));
    }
    // A name without "u" and "v" is passed over without a word.
    const result quiet = read(polynomial(R"(PARAMETER["dim",2],PARAMETER["a_x1",9])"), osi);
    EXPECT_EQ(quiet.message.find(poly_warning), std::string::npos);
}

// The coefficients of the built-in North Sea polynomial (degree 4), in the
// order of the triangular list, with the exponents of each written out.
struct term {
    // i goes into the parameter name after u and j after v, so the term with 2 and 1 is written as
    // A_u2v1 and B_u2v1.
    int i, j;
    double a, b;
};
// Degree 4 has 5 * 6 / 2 = 15 terms, sorted by i + j and, within one sum, by falling i. The
// expected lists are copied out in this order, so it must not change.
const term north_sea[] = {
    {0, 0, -5.56098e-06, 1.48944e-05}, {1, 0, -1.55391e-06, 2.68191e-06}, {0, 1, -4.0262e-07, 2.4529e-06},
    {2, 0, -5.09693e-07, 2.944e-07},   {1, 1, -8.19775e-07, 1.5226e-06},  {0, 2, -2.47592e-07, 9.10592e-07},
    {3, 0, 1.36682e-07, -3.68241e-07}, {2, 1, 1.86198e-07, -8.51732e-07}, {1, 2, 1.2335e-07, -5.66713e-07},
    {0, 3, 5.68797e-08, -1.85188e-07}, {4, 0, -2.32217e-09, 2.84312e-08}, {3, 1, -7.69931e-09, 6.84853e-08},
    {2, 2, -7.86953e-09, 5.00828e-08}, {1, 3, -6.12216e-09, 4.15937e-08}, {0, 4, -4.01382e-09, 7.62236e-09},
};

// extra is appended as it stands and has to bring its own leading comma. Degree 4 needs dim 5; of
// the 25 cells, the 10 with i + j of 5 or more are written as zeros for A and left out for B, and
// both must read alike.
std::string north_sea_table(const std::string& extra) {
    std::string body = R"(PARAMETER["dim",5])";
    for (const term& t : north_sea) {
        const std::string exponents = "_u" + std::to_string(t.i) + "v" + std::to_string(t.j);
        body += "," + parameter("A" + exponents, t.a) + "," + parameter("B" + exponents, t.b);
    }
    // The zeros above the diagonal, as the writer puts them.
    for (int i = 0; i < 5; ++i)
        for (int j = 5 - i; j < 5; ++j) body += "," + parameter("A_u" + std::to_string(i) + "v" + std::to_string(j), 0);
    return polynomial(body + extra);
}

TEST(ReadPolynomialTransformation, GeneralTableFoldsIntoTheTriangularList) {
    const result got = read(north_sea_table(""));
    ASSERT_TRUE(got.ok) << got.message;
    EXPECT_EQ(got.out->variant(), 0);
    EXPECT_EQ(got.out->degree(), 4);
    std::vector<double> a, b;
    for (const term& t : north_sea) {
        a.push_back(t.a);
        b.push_back(t.b);
    }
    EXPECT_EQ(got.out->a_coefficients(), a);
    EXPECT_EQ(got.out->b_coefficients(), b);
    EXPECT_EQ(got.message.find(poly_warning), std::string::npos);

    // The read-only tree reads the same.
    wkt_reader reader;
    std::unique_ptr<transformation_polynomial> out;
    ASSERT_TRUE(reader.read_polynomial_transformation(const_wkt_object(north_sea_table("")), out, authority()));
    EXPECT_EQ(out->a_coefficients(), a);

    // B_u4v1 fits the square table, at 4 * 5 + 1 = 21, but its exponents add up to 5, above the
    // degree of 4. The read fails instead of dropping the value, and it does so before the Helmert
    // pass can add its warnings.
    const result above = read(north_sea_table("," + parameter("B_u4v1", 1e-9)));
    EXPECT_FALSE(above.ok);
    EXPECT_EQ(above.out, nullptr);
    EXPECT_EQ(above.message, poly_warning + failed) << "an entry above the degree has no place";
}

// Each value tells its own place, so swapped rows and columns would show: u2v3 holds 10 * 2 + 3 +
// 0.5 = 23.5 at index 2 * 4 + 3 = 11. Entries such as u3v3, which the fold would refuse, are kept
// here, and the degree is still dim - 1 = 3.
TEST(ReadPolynomialTransformation, OsiTableIsKeptAsRead) {
    std::string body = R"(PARAMETER["dim",4])";
    std::vector<double> expected(16);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double value = 10.0 * i + j + 0.5;
            expected[static_cast<std::size_t>(i * 4 + j)] = value;
            body += "," + parameter("A_u" + std::to_string(i) + "v" + std::to_string(j), value);
        }
    const result got = read(polynomial(body), authority("EPSG", 1041));
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.out->variant(), 1041);
    EXPECT_EQ(got.out->a_coefficients(), expected);
    EXPECT_EQ(got.out->degree(), 3);
}

// The keyword must be PARAM_MT and the name must match exactly, so a capital letter or a leading
// space is enough for a refusal. The message is the failure text alone, which shows that the
// Helmert pass, with its warning about dim, is not reached.
TEST(ReadPolynomialTransformation, NodeChecks) {
    const char* texts[] = {
        R"(PARAM_MT["Polynomial_Transformation",PARAMETER["dim",2]])",
        R"(PARAM_MT[])",
        R"(CONCAT_MT["polynomial_transformation",PARAMETER["dim",2]])",
        R"(PARAM_MT[" polynomial_transformation",PARAMETER["dim",2]])",
    };
    for (const char* text : texts) {
        const result got = read(text);
        EXPECT_FALSE(got.ok) << text;
        EXPECT_EQ(got.message, failed) << text;
    }
}

}  // namespace
