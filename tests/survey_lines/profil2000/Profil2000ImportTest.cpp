// The Profil2000 import: numbers and headers, rows by type, labels,
// counters, settings, the geoid layer and the current profile.

#include <cstring>
#include <stdexcept>

#include "tests/survey_lines/profil2000/Profil2000Fixture.h"

namespace OrvTest {
namespace {

// ---------------------------------------------------------------- reading lines

TEST_F(Profil2000Test, DecimalCommasAndNumberPrefixesReadInEveryColumn) {
    struct Case {
        const char* line;  // after the header
        // A pointer to member lets each case name the row field that its column should end up in.
        double Profil2000Row::*field;
        double expected;
    };
    // A number is read as far as it makes sense: "12.5abc" gives 12.5, "0x10" stops at the x and
    // gives 0, and "-2,25e1" gives -22.5. Text, inf, nan and values too large for a double give 0.
    // Each line ends in type 2, so that the row is kept as the start row and can be inspected.
    const Case cases[] = {
        {"d;n;1,5;10;20;0;s;0;0;0;;0;2", &Profil2000Row::riverKm, 1.5},
        {"d;n;0;1,5;20;0;s;0;0;0;;0;2", &Profil2000Row::easting, 1.5},
        {"d;n;0;10;1,5;0;s;0;0;0;;0;2", &Profil2000Row::northing, 1.5},
        {"d;n;0;10;20;1,5;s;0;0;0;;0;2", &Profil2000Row::depth, 1.5},
        {"d;n;0;10;20;0;s;1,5;0;0;;0;2", &Profil2000Row::height, 1.5},
        {"d;n;0;10;20;0;s;0;1,5;0;;0;2", &Profil2000Row::lowWaterLevel, 1.5},
        {"d;n;0;10;20;0;s;0;0;1,5;;0;2", &Profil2000Row::station, 1.5},
        {"  \td;n;0;10;20;0;s;-2,25e1;0;0;;0;2", &Profil2000Row::height, -22.5},
        {"d;n;0;12.5abc;20;0;s;0;0;0;;0;2", &Profil2000Row::easting, 12.5},
        {"d;n;0;abc;20;0;s;0;0;0;;0;2", &Profil2000Row::easting, 0},
        {"d;n;0;0x10;20;0;s;0;0;0;;0;2", &Profil2000Row::easting, 0},
        {"d;n;0;inf;20;0;s;0;0;0;;0;2", &Profil2000Row::easting, 0},
        {"d;n;0;nan;20;0;s;0;0;0;;0;2", &Profil2000Row::easting, 0},
        {"d;n;0;1e999;20;0;s;0;0;0;;0;2", &Profil2000Row::easting, 0},
        {"d;n;0; 7;20;0;s;0;0;0;;0;2", &Profil2000Row::easting, 7},
    };
    for (const auto& c : cases) {
        // Each case gets its own importer, so no start row is left from the case before.
        CProfil2000 importer(project_.get(), false);
        ASSERT_TRUE(importer.ProcessLine(kProfilHeader));
        EXPECT_TRUE(importer.ProcessLine(c.line)) << c.line;
        EXPECT_EQ(importer.StartRow().type, 2) << c.line;
        EXPECT_EQ(importer.StartRow().*c.field, c.expected) << c.line;
    }
}

TEST_F(Profil2000Test, TextAndIntegerFields) {
    struct Case {
        const char* line;
        const char* date;
        const char* name;
        int bank, code;
    };
    const std::string longName(100, 'N');
    // Kept in a named string because the case below stores only a pointer into it.
    const std::string longLine = "2024-05-01T12:00;" + longName + ";0;10;20;0;s;0;0;0;Rechts;4,9;2";
    // The date is cut to its first ten characters. The bank is -1 for "Links" and 1 for "Rechts",
    // matched exactly: another case or a trailing blank gives 0. A code stops at the first
    // character that is no digit ("4,9" gives 4), text gives 0, and a number too large is held at
    // 2147483647.
    const Case cases[] = {
        {"2024-05-01;Elbe 1;0;10;20;0;s;0;0;0;Links;7;2", "2024-05-01", "Elbe 1", -1, 7},
        {"x;n;0;10;20;0;s;0;0;0;links;-3;2", "x", "n", 0, -3},
        {"x;n;0;10;20;0;s;0;0;0;RECHTS;abc;2", "x", "n", 0, 0},
        {"x;n;0;10;20;0;s;0;0;0;Rechts ;99999999999;2", "x", "n", 0, 2147483647},
        {longLine.c_str(), "2024-05-01", "", 1, 4},
    };
    for (const auto& c : cases) {
        CProfil2000 importer(project_.get(), false);
        importer.ProcessLine(kProfilHeader);
        ASSERT_TRUE(importer.ProcessLine(c.line)) << c.line;
        const Profil2000Row& row = importer.StartRow();
        EXPECT_STREQ(row.date, c.date) << c.line;
        // An empty expected name marks the case with 100 characters, which must be cut to 80.
        if (*c.name) EXPECT_STREQ(row.name, c.name) << c.line;
        else EXPECT_EQ(std::string(row.name), longName.substr(0, 80));
        EXPECT_EQ(row.bank, c.bank) << c.line;
        EXPECT_EQ(row.code, c.code) << c.line;
    }
}

TEST_F(Profil2000Test, HeadersMapTheirKeysWhereverTheyStand) {
    struct Case {
        const char* header;
        const char* data;
        bool isHeader;
        double easting, northing, height;
        int type;  // of the data line, -1 when not read
    };
    // A line counts as a header if it contains "Rechtsw;Hochw" side by side and has at least five
    // fields. In the second case Typ is 0, Hoehe 1, Rechtsw 2 and Hochw 3, so the data give type
    // 2, height 3, easting 4 and northing 5. Keys are matched exactly, and when one occurs twice
    // the later column counts: the third case reads northing 5, not 9.
    const Case cases[] = {
        {"Typ;Hoehe;Hochw;Rechtsw;Name", "2;3;4;5;6", false, 0, 0, 0, -1},  // no "Rechtsw;Hochw"
        {"Typ;Hoehe;Rechtsw;Hochw;Name", "2;3;4;5;x", true, 4, 5, 3, 2},
        {"Hochw;Typ;x;Rechtsw;Hochw;Hoehe", "9;2;0;4;5;3", true, 4, 5, 3, 2},  // a later key moves
        {"Typ;rechtsw;Rechtsw;Hochw;Hoehe", "2;7;4;5;3", true, 4, 5, 3, 2},
        {"Typ;Hoehe;Rechtsw; Hochw;Name", "2;3;4;5;x", false, 0, 0, 0, -1},
        {"Typ;Hoehe;Rechtsw;Hochw", "2;3;4;5", false, 0, 0, 0, -1},  // four fields
    };
    for (const auto& c : cases) {
        CProfil2000 importer(project_.get(), false);
        EXPECT_EQ(importer.ProcessLine(c.header), c.isHeader) << c.header;
        EXPECT_EQ(importer.headerLines, c.isHeader ? 1 : 0) << c.header;
        const bool read = importer.ProcessLine(c.data);
        EXPECT_EQ(read, c.type >= 0) << c.header;
        // -1 is the state before any start row. It remains here when the header was not accepted,
        // because the data line then has no columns to be read by.
        EXPECT_EQ(importer.StartRow().type, c.type) << c.header;
        EXPECT_EQ(importer.StartRow().easting, c.easting) << c.header;
        EXPECT_EQ(importer.StartRow().northing, c.northing) << c.header;
        EXPECT_EQ(importer.StartRow().height, c.height) << c.header;
    }
}

TEST_F(Profil2000Test, LaterHeaderKeepsTheEntriesItLacks) {
    // The second header moves Rechtsw, Hochw and Typ to fields 0, 1 and 2. Columns it doesn't
    // mention stay where the first header put them.
    CProfil2000 importer(project_.get(), false);
    ASSERT_TRUE(importer.ProcessLine(kProfilHeader));
    ASSERT_TRUE(importer.ProcessLine("Rechtsw;Hochw;Typ;a;b"));
    EXPECT_EQ(importer.headerLines, 2);
    // Hoehe stays at field 7, beyond this line's five fields.
    EXPECT_THROW(importer.ProcessLine("1;2;2;a;b"), std::invalid_argument);
}

TEST_F(Profil2000Test, TypesOutsideTheRowKindsAreSkipped) {
    struct Case {
        const char* line;
        bool result;
    };
    // Types 0 to 4 are accepted, and an empty type reads as 0. True means that the type was
    // recognised, not that something was stored. Lines with fewer than five fields are turned away
    // without an exception.
    const Case cases[] = {
        {"d;n;0;10;20;0;s;0;0;0;;0;0", true},  {"d;n;0;10;20;0;s;0;0;0;;0;5", false},
        {"d;n;0;10;20;0;s;0;0;0;;0;-1", false}, {"d;n;0;10;20;0;s;0;0;0;;0;", true},  // empty: 0
        {"only;four;fields;here", false},       {"", false},
    };
    for (const auto& c : cases) {
        CProfil2000 importer(project_.get(), false);
        importer.ProcessLine(kProfilHeader);
        EXPECT_EQ(importer.ProcessLine(c.line), c.result) << c.line;
    }
    CProfil2000 noType(project_.get(), false);
    // Without a Typ column there is no default kind: the row is not read and no point is written.
    ASSERT_TRUE(noType.ProcessLine("Name;Rechtsw;Hochw;Hoehe;Code"));
    EXPECT_FALSE(noType.ProcessLine("n;10;20;30;1"));
    EXPECT_EQ(noType.singlePoints, 0);
}

TEST_F(Profil2000Test, ShortDataLineThrowsAndWritesNothing) {
    CProfil2000 importer(project_.get(), false);
    importer.ProcessLine(kProfilHeader);
    ProfilRow start{.type = 2, .x = 100, .y = 200, .z = 1};
    ASSERT_TRUE(importer.ProcessLine(start.Line()));
    // Counted after the start row, so that any object left by the two cut lines would show.
    const int objects = project_->GetObjectCount();
    // An end row and a single point cut before the Typ column.
    EXPECT_THROW(importer.ProcessLine("d;n;0;110;200;0;s;1;0;0;;0"), std::invalid_argument);
    EXPECT_THROW(importer.ProcessLine("d;n;0;110;200"), std::invalid_argument);
    EXPECT_EQ(project_->GetObjectCount(), objects);
    // The start row is untouched, because a line that is cut short fails before it can replace it.
    EXPECT_EQ(importer.StartRow().easting, 100);
    // The profile goes on as if those lines were not there.
    ProfilRow end{.type = 4, .x = 100, .y = 220, .z = 1};
    ASSERT_TRUE(importer.ProcessLine(end.Line()));
    EXPECT_EQ(importer.profileLines, 1);
    const auto sets = Records("PROFILLINIEN", 3);
    ASSERT_EQ(sets.size(), 1u);
    // Start and end only: the cut line at (110, 200) added no vertex.
    EXPECT_EQ(project_->GetVertexCount(sets[0]), 2);
}

// ---------------------------------------------------------------- rows by type

TEST_F(Profil2000Test, SinglePointsAtZeroAreNotWritten) {
    // A zero in either coordinate is taken as no position, so one zero is enough to leave the
    // point out. Of the three rows only the last is written.
    const auto counters = Import(Lines({{.type = 1, .x = 0, .y = 200},
                                        {.type = 1, .x = 100, .y = 0},
                                        {.type = 1, .x = 100, .y = 200, .z = 3.5, .station = 12.5, .code = 7}}),
                                 false);
    EXPECT_EQ(counters.singlePoints, 1);
    const auto points = Records("EINZELPUNKTE", 0);
    ASSERT_EQ(points.size(), 1u);
    TMRecordInfo info;
    TMPointInfo point;
    ASSERT_TRUE(project_->GetRecordAndPoint(points[0], info, point));
    EXPECT_EQ(info.values[0], 2);
    EXPECT_STREQ(info.name, "");
    EXPECT_STREQ(info.comment, "");
    EXPECT_EQ(point.x, 100);
    EXPECT_EQ(point.y, 200);
    EXPECT_EQ(point.z, 3.5);
    // The attributes are fetched with a call of their own. The code is kept in attr1 and the
    // station in attr2.
    ASSERT_TRUE(project_->GetPointAttributes(points[0], point.attributes));
    EXPECT_EQ(point.attributes.attr1, 7);
    EXPECT_EQ(point.attributes.attr2, 12.5);
}

TEST_F(Profil2000Test, TwoRowsGiveOneProfileLine) {
    struct Case {
        bool geoid;
        const char* layer;
        int colour;
    };
    // Both modes store the same two-point line. They differ in layer and colour, and only geoid
    // mode records a cross-section as well.
    for (const Case& c : {Case{false, "PROFILLINIEN", 14}, Case{true, "GEOIDPOINTS", 9}}) {
        SCOPED_TRACE(c.layer);
        OpenProject();
        CProfil2000 importer(project_.get(), c.geoid);
        importer.ProcessLine(kProfilHeader);
        ASSERT_TRUE(importer.ProcessLine(ProfilRow{.type = 2, .x = 100, .y = 200, .z = 1, .name = "Q1"}.Line()));
        ASSERT_TRUE(importer.ProcessLine(ProfilRow{.type = 4, .x = 112, .y = 216, .z = 2, .name = "Q1"}.Line()));
        // A two-point line adds to one counter only: sections in geoid mode, profile lines
        // otherwise.
        EXPECT_EQ(importer.profileLines, c.geoid ? 0 : 1);
        EXPECT_EQ(importer.sections, c.geoid ? 1 : 0);
        const auto sets = Records(c.layer, 3);
        ASSERT_EQ(sets.size(), 1u);
        const TMRecordInfo info = Record(sets[0]);
        EXPECT_EQ(info.values[0], c.colour);
        EXPECT_STREQ(info.name, "Q1");
        const auto v = Vertices(sets[0]);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[1].x, 112);
        EXPECT_EQ(v[1].y, 216);
        ASSERT_EQ(importer.CrossSections().size(), c.geoid ? 1u : 0u);
        if (c.geoid) {
            // Along (0.6, 0.8): the section runs on 10 m beyond either end.
            const auto& s = importer.CrossSections()[0];
            // From (100,200) to (112,216) is 20 m. Ten metres along the direction is (6, 8),
            // giving 100 - 6 and 200 - 8 on the left, and 112 + 6 and 216 + 8 on the right. The
            // heights are those of the end points, not extrapolated.
            EXPECT_NEAR(s.leftX, 94, 1e-9);
            EXPECT_NEAR(s.leftY, 192, 1e-9);
            EXPECT_EQ(s.leftZ, 1);
            EXPECT_NEAR(s.rightX, 118, 1e-9);
            EXPECT_NEAR(s.rightY, 224, 1e-9);
            EXPECT_EQ(s.rightZ, 2);
            // dx and dy hold that 10 m step, not the direction of length 1.
            EXPECT_NEAR(s.dx, 6, 1e-9);
            EXPECT_NEAR(s.dy, 8, 1e-9);
        }
    }
}

TEST_F(Profil2000Test, RouteChainagesAreTheRiverKmValues) {
    const double km[] = {12.0, 12.05, 12.125, 12.2, 12.31};
    std::vector<ProfilRow> rows;
    // The y values grow with the square of i, so distances don't follow the river km: the second
    // leg is about 124 m long but only 0.075 km by river km. Chainages computed from the
    // coordinates would therefore fail the check below.
    for (int i = 0; i < 5; ++i)
        rows.push_back({.type = i == 0 ? 2 : i == 4 ? 4 : 3, .x = 1000.0 + 30 * i, .y = 500.0 + 40 * i * i, .z = 0.5 * i,
                        .km = km[i], .name = "Rinne"});
    const auto counters = Import(Lines(rows), false);
    EXPECT_EQ(counters.routes, 1);
    // All five rows count as line points, start and end included, because more than two points
    // make a route.
    EXPECT_EQ(counters.linePoints, 5);
    const auto sets = Records("FAHRRINNEN", 3);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(Record(sets[0]).values[0], 9);
    const auto v = Vertices(sets[0]);
    ASSERT_EQ(v.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(v[static_cast<std::size_t>(i)].attributes.kp, km[i], 1e-9) << i;
        EXPECT_EQ(v[static_cast<std::size_t>(i)].x, 1000.0 + 30 * i);
    }
}

TEST_F(Profil2000Test, RoutePointsCloserThanFiveCentimetresGo) {
    // The second point lies 3 cm from the first and is dropped. The other steps are about 10 m, so
    // three of the four vertices remain.
    std::vector<ProfilRow> rows = {{.type = 2, .x = 0.5, .y = 1, .km = 1},
                                   {.type = 3, .x = 0.5, .y = 1.03, .km = 1.1},
                                   {.type = 3, .x = 0.5, .y = 11, .km = 1.2},
                                   {.type = 4, .x = 0.5, .y = 21, .km = 1.3}};
    Import(Lines(rows), false);
    const auto sets = Records("FAHRRINNEN", 3);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(project_->GetVertexCount(sets[0]), 3);
}

TEST_F(Profil2000Test, LabelTexts) {
    struct Case {
        ProfilRow start, end;
        std::string label;
    };
    // Name and section come from the end row. RWN appears only if both rows have a value, Code
    // likewise, and each is written once when both are equal, else as "start - end". Depth and
    // station are left out when 0. Where Code is missing, the text still ends with the line break
    // before it. The last case has 251 characters before Code, so the cut at 255 leaves only the
    // break and "Co".
    const Case cases[] = {
        {{.type = 2, .x = 1, .y = 1, .name = "A", .rnw = 151.2},
         {.type = 4, .x = 1, .y = 9, .name = "A", .section = "Abs 1", .rnw = 151.4},
         "Name:      A\r\nAbschnitt: Abs 1\r\nRWN: 151.200 - 151.400\r\n"},
        {{.type = 2, .x = 1, .y = 1, .rnw = 150, .code = 3},
         {.type = 4, .x = 1, .y = 9, .name = "B", .section = "", .depth = 2.345, .rnw = 150, .station = 12.5, .code = 5},
         "Name:      B\r\nAbschnitt: \r\nRWN: 150.000\r\nTiefe:  2.35\r\nStation: 12.50\r\nCode: 3 - 5"},
        {{.type = 2, .x = 1, .y = 1, .code = 3},
         {.type = 4, .x = 1, .y = 9, .name = "C", .rnw = 151, .code = 3},
         "Name:      C\r\nAbschnitt: S\r\nCode: 3"},
        {{.type = 2, .x = 1, .y = 1, .name = std::string(80, 'n')},
         {.type = 4, .x = 1, .y = 9, .name = std::string(80, 'n'), .section = std::string(80, 's'), .depth = 1,
          .rnw = 0, .station = 123456.25},
         ("Name:      " + std::string(80, 'n') + "\r\nAbschnitt: " + std::string(80, 's') +
          "\r\nTiefe:  1.00\r\nStation: 123456.25\r\n")},
        {{.type = 2, .x = 1, .y = 1, .rnw = 123456.5, .code = 123456},
         {.type = 4, .x = 1, .y = 9, .name = std::string(80, 'n'), .section = std::string(80, 's'), .depth = 1234.5,
          .rnw = 223456.5, .station = 123456.25, .code = 654321},
         ("Name:      " + std::string(80, 'n') + "\r\nAbschnitt: " + std::string(80, 's') +
          "\r\nRWN: 123456.500 - 223456.500\r\nTiefe:  1234.50\r\nStation: 123456.25\r\nCode: 123456 - 654321")
             .substr(0, 255)},
    };
    for (const auto& c : cases) {
        // A fresh project for each case, so that exactly one line lies on the layer.
        OpenProject();
        Import({c.start.Line(), c.end.Line()}, false, "C:\\survey\\elbe.txt");
        const auto sets = Records("PROFILLINIEN", 3);
        ASSERT_EQ(sets.size(), 1u);
        const TMRecordInfo info = Record(sets[0]);
        EXPECT_EQ(std::string(info.comment), c.label);
        EXPECT_STREQ(info.hyperlink, "C:\\survey\\elbe.txt");
        // The record is named after the end row too, even where the start row carries another
        // name, as in the second case.
        EXPECT_EQ(std::string(info.name), c.end.name);
    }
}

TEST_F(Profil2000Test, LongSourcePathIsCutForTheHyperlink) {
    // 1 + 300 + 4 = 305 characters, more than the 255 that the hyperlink holds.
    const std::string path = "/" + std::string(300, 'p') + ".txt";
    Import(Lines({{.type = 2, .x = 1, .y = 1}, {.type = 4, .x = 1, .y = 9}}), false, path);
    const auto sets = Records("PROFILLINIEN", 3);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(std::string(Record(sets[0]).hyperlink), path.substr(0, 255));
}

TEST_F(Profil2000Test, CountersOfAFile) {
    // Holds two single points and one with x 0 that is left out, two profiles of two points, one
    // route of four points, and a row of type 0 that counts nothing.
    const std::vector<ProfilRow> rows = {
        {.type = 1, .x = 5, .y = 5},   {.type = 1, .x = 0, .y = 5},   {.type = 2, .x = 1, .y = 1},
        {.type = 4, .x = 1, .y = 9},   {.type = 2, .x = 2, .y = 1},   {.type = 3, .x = 2, .y = 5},
        {.type = 3, .x = 2, .y = 7},   {.type = 4, .x = 2, .y = 9},   {.type = 2, .x = 3, .y = 1},
        {.type = 4, .x = 3, .y = 9},   {.type = 1, .x = 6, .y = 6},   {.type = 0, .x = 6, .y = 6},
    };
    const auto c = Import(Lines(rows), false);
    EXPECT_EQ(c.headerLines, 1);
    EXPECT_EQ(c.singlePoints, 2);
    // Only the four points of the route count here. The two-point profiles are counted as profile
    // lines.
    EXPECT_EQ(c.linePoints, 4);
    EXPECT_EQ(c.profileLines, 2);
    EXPECT_EQ(c.sections, 0);
    EXPECT_EQ(c.routes, 1);
    EXPECT_EQ(Records("EINZELPUNKTE", 0).size(), 2u);
    EXPECT_EQ(Records("PROFILLINIEN", 3).size(), 2u);
    EXPECT_EQ(Records("FAHRRINNEN", 3).size(), 1u);

    // No project is needed, since only the counters are touched. Eight kinds are passed and the
    // sum is 6, so two of them lie outside the range and count nothing.
    CProfil2000 counting(nullptr, false);
    for (int kind = -1; kind <= 6; ++kind) counting.CountItem(kind);
    EXPECT_EQ(counting.headerLines + counting.singlePoints + counting.linePoints + counting.profileLines +
                  counting.sections + counting.routes,
              6);
    EXPECT_EQ(counting.routes, 1);
}

TEST_F(Profil2000Test, EndRowWithoutStartContinuesTheLineBeforeInOneFile) {
    // The end row does not clear the current profile. The third row therefore adds to the two
    // points already there and makes a route of three, while the profile line written before
    // stays.
    Import(Lines({{.type = 2, .x = 1, .y = 1},
                  {.type = 4, .x = 1, .y = 9},
                  {.type = 4, .x = 1, .y = 19}}),
           false);
    EXPECT_EQ(Records("PROFILLINIEN", 3).size(), 1u);
    const auto routes = Records("FAHRRINNEN", 3);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(project_->GetVertexCount(routes[0]), 3);
}

// The current profile belongs to one importer.
TEST_F(Profil2000Test, NoRouteJoinsTwoFiles) {
    // Leaves a profile open: it has a start and a middle point, but no end row that would write
    // it.
    Import(Lines({{.type = 2, .x = 1, .y = 1}, {.type = 3, .x = 1, .y = 5}}), false);
    CProfil2000 second(project_.get(), false);
    EXPECT_EQ(second.StartRow().type, -1);
    second.ProcessLine(kProfilHeader);
    // The end row is accepted, yet a single point makes neither a route nor a profile line, so
    // nothing is written.
    EXPECT_TRUE(second.ProcessLine(ProfilRow{.type = 4, .x = 1, .y = 9}.Line()));
    EXPECT_EQ(second.routes, 0);
    EXPECT_EQ(second.profileLines, 0);
    EXPECT_TRUE(Records("FAHRRINNEN", 3).empty());
    EXPECT_TRUE(Records("PROFILLINIEN", 3).empty());
}

// ---------------------------------------------------------------- settings and layers

TEST_F(Profil2000Test, MissingSettingsAreWrittenBackWithTheirDefaults) {
    // Only this value exists beforehand. It must be used and kept, while the others are filled in
    // with their defaults.
    SetSetting("LinkAcross", 25);
    {
        CProfil2000 importer(project_.get(), false);
        EXPECT_EQ(importer.LinkAcross(), 25);
        EXPECT_EQ(importer.LinkAlong(), 10);
        EXPECT_EQ(importer.LinkDist(), 1000);
        EXPECT_EQ(importer.LinkAngle(), 160);
        EXPECT_EQ(importer.LayerPointsName(), "EINZELPUNKTE");
    }
    CORVRegistry settings(SettingsName().c_str(), kProductKavex8, kAreaUtilities);
    EXPECT_NE(settings.GetKeyPath().find("\\Settings\\Profil2000"), std::string::npos);
    struct Int {
        const char* key;
        std::int32_t value;
    };
    for (const Int& c : {Int{"LinkAcross", 25}, Int{"LinkAlong", 10}, Int{"LinkDist", 1000}, Int{"LinkAngle", 160}}) {
        // Set to a value that no setting has, so a read that leaves it alone is noticed.
        std::int32_t value = -1;
        EXPECT_TRUE(settings.Read(c.key, value)) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    struct Text {
        const char* key;
        const char* value;
    };
    for (const Text& c : {Text{"LayerPoints", "EINZELPUNKTE"}, Text{"LayerLines", "PROFILLINIEN"},
                          Text{"LayerRoutes", "FAHRRINNEN"}}) {
        std::string value;
        EXPECT_TRUE(settings.Read(c.key, value)) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
}

TEST_F(Profil2000Test, LayerNamesComeFromTheSettings) {
    {
        CORVRegistry settings(SettingsName().c_str(), kProductKavex8, kAreaUtilities);
        // Stored before Import, since the importer takes its layer names from the settings.
        settings.Write("LayerLines", std::string("QUER"));
    }
    Import(Lines({{.type = 2, .x = 1, .y = 1}, {.type = 4, .x = 1, .y = 9}}), false);
    EXPECT_EQ(Records("QUER", 3).size(), 1u);
    // The default layer is not created next to the renamed one. The other two layers exist
    // although nothing was written to them.
    EXPECT_LT(project_->FindLayer("PROFILLINIEN"), 0);
    EXPECT_GE(project_->FindLayer("EINZELPUNKTE"), 0);
    EXPECT_GE(project_->FindLayer("FAHRRINNEN"), 0);
}

TEST_F(Profil2000Test, GeoidModeMakesTheGeoidLayerAnew) {
    // An earlier geoid layer before the import's layers, with a point on it.
    const int old = project_->GetOrCreateLayer(kGeoidPointsLayer);
    // This point is what shows that the layer was emptied and not just reused: the count falls
    // from 1 to 0.
    ASSERT_TRUE(project_->AddPoint(1, 2, 3, 0, false, old));
    ASSERT_EQ(project_->CountPoints(nullptr, true, false), 1);
    // Building the importer is enough to replace the layer; no line has been read at this point.
    CProfil2000 importer(project_.get(), true);
    EXPECT_EQ(project_->CountPoints(nullptr, true, false), 0);
    EXPECT_TRUE(Records(kGeoidPointsLayer, 0).empty());
    EXPECT_GE(project_->FindLayer(kGeoidPointsLayer), 0);
    EXPECT_GE(project_->FindLayer(kSurveyLinesLayer), 0);
    // The other layers were taken after it went: a point lands where its name says.
    importer.ProcessLine(kProfilHeader);
    importer.ProcessLine(ProfilRow{.type = 1, .x = 5, .y = 5}.Line());
    EXPECT_EQ(Records("EINZELPUNKTE", 0).size(), 1u);
}

}  // namespace
}  // namespace OrvTest

namespace OrvTest {
namespace {

// Lines no file should hold, between the rows of one profile: none of them
// stops the import or takes what was read before.
TEST_F(Profil2000Test, HostileLinesLeaveTheProfileWhole) {
    // The length is given because the text contains a NUL. Without it the string would end after
    // "d;n".
    const std::string nul("d;n\0;0;10;20;0;s;0;0;0;;0;9", 27);
    // Lines that have a Typ field carry a type outside the row kinds or an empty one, which reads
    // as 0, so none of them can add a point. The others are too short: with five fields or more
    // they throw, and with fewer they are skipped.
    const std::vector<std::string> hostile = {
        std::string(1 << 16, ';'),
        "d;" + std::string(1 << 20, 'n') + ";0;10;20;0;s;0;0;0;;0;9",
        "d;n;" + std::string(4096, '9') + ";10;20;0;s;0;0;0;;0;9",
        "d;n;0;10;20;0;s;0;0;0;;0;" + std::string(400, '9'),
        nul,
        std::string(1 << 16, ' ') + "\t\r\n",
        "\xff\xfe;\x80;\x01;\x02;\x03",
        "d;n;0;10;20",  // cut short
    };
    CProfil2000 importer(project_.get(), false);
    importer.ProcessLine(kProfilHeader);
    ASSERT_TRUE(importer.ProcessLine(ProfilRow{.type = 2, .x = 1, .y = 1, .name = "keep"}.Line()));
    for (const auto& line : hostile) {
        try {
            importer.ProcessLine(line);  // type 0 or skipped
        } catch (const std::invalid_argument&) {
        }
    }
    EXPECT_STREQ(importer.StartRow().name, "keep");
    // The profile closes with its own start row: two vertices, none taken from the lines between.
    ASSERT_TRUE(importer.ProcessLine(ProfilRow{.type = 4, .x = 1, .y = 9, .name = "keep"}.Line()));
    const auto sets = Records("PROFILLINIEN", 3);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(project_->GetVertexCount(sets[0]), 2);
    EXPECT_EQ(importer.singlePoints + importer.routes, 0);
}

}  // namespace
}  // namespace OrvTest
