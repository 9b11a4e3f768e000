// The engine's DXF exchange (TM_DwgIn and TM_DwgOut with the DXF flag):
// refusals of malformed files, what a round trip keeps, and GDAL's DXF
// driver as the oracle in both directions (ogrinfo reads what we write,
// ogr2ogr writes what we read).

#include <cstdio>
#include <random>
#include <regex>
#include <sstream>

#include "platform/cad_engine/Dxf.h"
#include "tests/platform/cad_engine/EngineTest.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace {

using OrvTest::EngineTest;
namespace Engine = OrvTest::Engine;
using Orv::Platform::CadEngine::DxfEntity;

// Returns what the command prints on standard output, or an empty string if it cannot be started.
// Error output is dropped and the exit status is not passed on, so callers judge by the text or by
// the file produced.
std::string RunTool(const std::string& command) {
    std::string text;
    if (std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// Starts at -1 so that a call that fails without writing cannot pass for an empty project.
int ObjectCount() {
    int n = -1;
    EXPECT_EQ(TM_GetObjectCount(&n), TM_OK);
    return n;
}

int LayerCount() {
    int n = -1;
    EXPECT_EQ(TM_NumLayers(&n), TM_OK);
    return n;
}

// Selects one view's records and writes them as DXF. The mask 65535 has its 16 low bits set, so it
// takes in the record types that the tests below pick singly with 1 << 1 and 1 << 5. The eleventh
// argument of TM_DwgOut is the DXF flag; the DWG test passes 0 there.
int Export(const std::string& path, int view = 0) {
    EXPECT_EQ(TM_SelectByView(view, 65535, 0, 3, 0), TM_OK);
    return TM_DwgOut(1.0, 5.0, 3.0, 1, 0, 0, 1, 0, 0, 0, 1, view, 0, path.c_str());
}

// DXF text is pairs of lines, a group code and then its value. The cases put entities between this
// head and the tail, so a case without kTail lacks the end on purpose.
const std::string kHead = "0\nSECTION\n2\nENTITIES\n";
const std::string kTail = "0\nENDSEC\n0\nEOF\n";

// Each file has one fault, and the project must stay as it was. The last case matters most: its
// first point is good, and 1e999 in the second does not fit a double, so nothing may be added
// until the whole file has been read. The layer name that is refused has 17 characters.
TEST_F(EngineTest, DxfImportRefusesMalformedFilesAndAddsNothing) {
    NewProject();
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"no EOF", kHead + "0\nPOINT\n10\n1\n20\n2\n0\nENDSEC\n"},
        {"cut in a pair", kHead + "0\nPOINT\n10\n"},
        {"code not a number", kHead + "0\nPOINT\nten\n1\n20\n2\n" + kTail},
        {"unknown code", kHead + "0\nPOINT\n1200\nx\n10\n1\n20\n2\n" + kTail},
        {"hex number", kHead + "0\nPOINT\n10\n0x10\n20\n2\n" + kTail},
        {"nan", kHead + "0\nPOINT\n10\nnan\n20\n2\n" + kTail},
        {"infinity", kHead + "0\nPOINT\n10\ninf\n20\n2\n" + kTail},
        {"colour out of range", kHead + "0\nPOINT\n62\n300\n10\n1\n20\n2\n" + kTail},
        {"point without y", kHead + "0\nPOINT\n10\n1\n" + kTail},
        {"count above the vertices", kHead + "0\nLWPOLYLINE\n90\n3\n10\n0\n20\n0\n10\n1\n20\n1\n" + kTail},
        {"count below the vertices", kHead + "0\nLWPOLYLINE\n90\n1\n10\n0\n20\n0\n10\n1\n20\n1\n" + kTail},
        {"huge count", kHead + "0\nLWPOLYLINE\n90\n2147483647\n10\n0\n20\n0\n10\n1\n20\n1\n" + kTail},
        {"no count", kHead + "0\nLWPOLYLINE\n10\n0\n20\n0\n10\n1\n20\n1\n" + kTail},
        {"vertex without y", kHead + "0\nLWPOLYLINE\n90\n2\n10\n0\n10\n1\n20\n1\n" + kTail},
        {"LINE without end", kHead + "0\nLINE\n10\n0\n20\n0\n" + kTail},
        {"entity not read", kHead + "0\nCIRCLE\n10\n0\n20\n0\n40\n1\n" + kTail},
        {"layer name too long", kHead + "0\nPOINT\n8\nABCDEFGHIJKLMNOPQ\n10\n1\n20\n2\n" + kTail},
        {"good point then a bad one", kHead + "0\nPOINT\n10\n1\n20\n2\n0\nPOINT\n10\n1e999\n20\n2\n" + kTail},
    };
    const std::string path = ProjectPath("bad.dxf");
    for (const auto& c : cases) {
        // Overwrites the same path each time, and the project is not renewed, so an object let in
        // by one case would show in the counts of the following ones too.
        OrvTest::WriteBytes(path, c.file);
        EXPECT_EQ(TM_DwgIn(1, 0, path.c_str()), TM_FILE_ERROR) << c.what;
        EXPECT_EQ(ObjectCount(), 0) << c.what;
        // The one layer is the project's own, so a refused file must not leave behind a layer that
        // it names.
        EXPECT_EQ(LayerCount(), 1) << c.what;
    }
    EXPECT_EQ(TM_DwgIn(1, 0, ProjectPath("missing.dxf").c_str()), TM_FILE_ERROR);
}

TEST_F(EngineTest, DwgAndDgnAreNotSupported) {
    NewProject();
    NewPoint(1, 2);
    const std::string dwg = ProjectPath("out.dwg");
    EXPECT_EQ(TM_SelectByView(0, 65535, 0, 3, 0), TM_OK);
    EXPECT_EQ(TM_DwgOut(1.0, 5.0, 3.0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, dwg.c_str()), TM_NOT_SUPPORTED);
    // The refusal comes before the output file is created.
    EXPECT_FALSE(std::filesystem::exists(dwg));
    // The content is a valid, empty DXF, so the refusal below is due to the flag 0 and not to the
    // bytes.
    OrvTest::WriteBytes(dwg, kHead + kTail);
    EXPECT_EQ(TM_DwgIn(0, 0, dwg.c_str()), TM_NOT_SUPPORTED);
    // Set to 5 beforehand so that the 0 checked afterwards must have been written by the call,
    // even though it refuses.
    int value = 5;
    EXPECT_EQ(TM_DgnIn(0, 1, 0, 1, 0, dwg.c_str(), "", &value), TM_NOT_SUPPORTED);
    EXPECT_EQ(value, 0);
    value = 5;
    EXPECT_EQ(TM_DgnOut(0, 1, dwg.c_str(), "", "", &value), TM_NOT_SUPPORTED);
    EXPECT_EQ(value, 0);
    // Makes the next call of that name throw, so the test also covers the path where the engine
    // raises an exception instead of returning a status.
    Engine::ForceThrow("TM_DgnOut");
    EXPECT_THROW(TM_DgnOut(0, 1, dwg.c_str(), "", "", &value), std::runtime_error);
}

TEST_F(EngineTest, DxfRoundTripKeepsLayersColoursAndPlaces) {
    NewProject();
    const int layer = NewLayer("LINES");
    int a = 0, centre = 0, b = 0, c = 0;
    // The points trace a quarter circle of radius 10 about (0,0), from (0,10) to (10,0), and then
    // a straight piece to (20,0).
    NewPoint(0, 10, 2.5, layer, 0, &a);
    NewPoint(0, 0, 2.5, layer, 0, &centre);
    NewPoint(10, 0, 2.5, layer, 0, &b);
    NewPoint(20, 0, 2.5, layer, 0, &c);
    // The minus sign marks a point number as the centre of an arc between its neighbours, not as a
    // vertex.
    const int arc = NewSet({a, -centre, b, c}, layer);
    // Gives the line colour 3, which must come back from the file; the free point keeps colour 0.
    ASSERT_EQ(TM_SetRecInfo(arc, 1, 3), TM_OK);
    // Shares its points with the first line but lies in view 1, so the export of view 0 must not
    // contain it.
    const int two = NewSet({b, c}, layer, 1);  // view 1: left out
    (void)two;
    NewPoint(5, 5, 1, layer);  // a point of no line
    int text = 0;
    ASSERT_EQ(TM_NewTextRec(5, 6, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, "two\nlines", &text), TM_OK);
    const std::string path = ProjectPath("round.dxf");
    ASSERT_EQ(Export(path), TM_OK);

    std::vector<DxfEntity> entities;
    std::string error;
    ASSERT_TRUE(Orv::Platform::CadEngine::ReadDxf(OrvTest::ReadBytes(path), entities, error)) << error;
    // Entities come in record order: the line, the free point, the text. The four points that
    // build the line are not written as points of their own.
    ASSERT_EQ(entities.size(), 3u) << "the free point, the arc line and the text: the line's points are its own";
    const DxfEntity& line = entities[0];
    EXPECT_EQ(line.kind, DxfEntity::kPolyline);
    EXPECT_EQ(line.layer, "LINES");
    EXPECT_EQ(line.colour, 3);
    // 18 chords have 19 ends, and the straight piece adds one more vertex: 20.
    EXPECT_EQ(line.points.size(), 20u) << "18 chords of the quarter circle and the straight piece";
    EXPECT_EQ(entities[1].kind, DxfEntity::kPoint);
    EXPECT_EQ(entities[1].colour, 256) << "colour 0 goes out by layer";
    EXPECT_EQ(entities[2].text, "two lines") << "a line break would break the file";

    // A new project, so what is counted below can only have come from the file.
    NewProject("again.pro");
    ASSERT_EQ(TM_DwgIn(1, 2, path.c_str()), TM_OK);
    // The project's own layer and LINES, which the import had to create.
    EXPECT_EQ(LayerCount(), 2);
    int layerIndex = -1;
    EXPECT_EQ(TM_GetLayerIndex("LINES", &layerIndex), TM_OK);
    // The polyline's 20 new points and its SET, the free point, the text
    EXPECT_EQ(ObjectCount(), 20 + 1 + 1 + 1);
    double box[5];
    int valid = 0;
    ASSERT_EQ(TM_GetViewExtents(2, &box[0], &box[1], &box[2], &box[3], &box[4], &valid), TM_OK);
    EXPECT_EQ(valid, 1) << "imported into the view given";
    // The order is least x, least y, greatest x, greatest y. The arc line alone spans 0 to 20 and
    // 0 to 10; the free point and the text lie inside it.
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{0, 0, 20, 10}));
}

// Exported, imported and exported again, the file holds the same entities:
// free points, lines of one height and of heights of their own, a closed
// line, texts, colours given and by layer.
TEST_F(EngineTest, DxfRoundTripIsStable) {
    NewProject();
    const int layer = NewLayer("LINES");
    int n[8] = {};
    // Three heights that differ force the form that stores a height per vertex. The two points at
    // height 4 make a two-point line, and the last three share height 1 for the closed one.
    NewPoint(0, 0, -1, layer, 0, &n[0]);
    NewPoint(10, 0, -2, layer, 0, &n[1]);
    NewPoint(10, 10, -3, layer, 0, &n[2]);
    NewPoint(0, 20, 4, 0, 0, &n[3]);
    NewPoint(5, 20, 4, 0, 0, &n[4]);
    NewPoint(20, 20, 1, layer, 0, &n[5]);
    NewPoint(30, 20, 1, layer, 0, &n[6]);
    NewPoint(25, 30, 1, layer, 0, &n[7]);
    const int heights = NewSet({n[0], n[1], n[2]}, layer);
    const int flat = NewSet({n[3], n[4]}, 0);
    ASSERT_EQ(TM_SetRecInfo(flat, 1, 5), TM_OK);
    // Closed by naming the first point's number again at the end, not by a flag.
    NewSet({n[5], n[6], n[7], n[5]}, layer);  // closed
    const int free = NewPoint(40, 40, 7, 0);
    ASSERT_EQ(TM_SetRecInfo(free, 1, 2), TM_OK);
    NewPoint(41, 41, 8, layer);  // by layer
    int text = 0;
    ASSERT_EQ(TM_NewTextRec(5, 6, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, "mark", &text), TM_OK);
    (void)heights;

    std::vector<std::vector<DxfEntity>> files;
    // Each round exports the open project, reads the file back and imports it into a new project,
    // which the next round exports. File 1 is thus made from file 0, and file 2 from file 1, so a
    // loss that adds up would show.
    for (int round = 0; round < 3; ++round) {
        const std::string path = ProjectPath("round" + std::to_string(round) + ".dxf");
        ASSERT_EQ(Export(path), TM_OK) << "round " << round;
        std::vector<DxfEntity> entities;
        std::string error;
        ASSERT_TRUE(Orv::Platform::CadEngine::ReadDxf(OrvTest::ReadBytes(path), entities, error)) << error;
        files.push_back(entities);
        // Must come after the export, which needs the old project, and before the import, which
        // would otherwise add to it.
        NewProject("round" + std::to_string(round) + ".pro");
        ASSERT_EQ(TM_DwgIn(1, 0, path.c_str()), TM_OK) << "round " << round;
    }
    ASSERT_EQ(files[0].size(), 6u) << "three lines, two points, the text";
    // Compares whole entities, order included, with the first file instead of the one before, so
    // slow drift cannot pass.
    for (int round = 1; round < 3; ++round) EXPECT_EQ(files[round], files[0]) << "round " << round;

    const DxfEntity& line = files[0][0];
    EXPECT_EQ(line.kind, DxfEntity::kPolyline);
    EXPECT_EQ(line.points, (std::vector<std::array<double, 3>>{{0, 0, -1}, {10, 0, -2}, {10, 10, -3}}));
    // Two vertices at one height go out as a LINE, not as a polyline.
    EXPECT_EQ(files[0][1].kind, DxfEntity::kLine);
    EXPECT_EQ(files[0][1].colour, 5);
    EXPECT_TRUE(files[0][2].closed);
    // The set names four vertices, the first one twice. The file has three and the closed flag.
    EXPECT_EQ(files[0][2].points.size(), 3u) << "the closed line's first point once";
    EXPECT_EQ(files[0][3].colour, 2);
    EXPECT_EQ(files[0][4].colour, 256) << "by layer comes back by layer";
    EXPECT_EQ(files[0][5].text, "mark");
    // The last import's line keeps its vertices' heights.
    ASSERT_EQ(TM_SelectByLayer("LINES", 1 << 5, 0, 3, 0), TM_OK);
    const auto sets = Walk();
    // Two of the three lines; the flat one is on layer 0.
    ASSERT_EQ(sets.size(), 2u);
    const auto ring = Vertices(sets[1]);
    ASSERT_EQ(ring.size(), 4u);
    // Vertices gives point numbers, so equality means the import used one point twice and did not
    // create a second at the same place.
    EXPECT_EQ(ring.front(), ring.back()) << "closed on its own first point";
    std::vector<double> zs;
    for (const int v : Vertices(sets[0])) {
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(TM_GetPtXyz(v, &x, &y, &z), TM_OK);
        zs.push_back(z);
    }
    EXPECT_EQ(zs, (std::vector<double>{-1, -2, -3}));
}

TEST_F(EngineTest, DxfHeavyPolylinesAreReadAndTheirFaultsRefused) {
    // The older form of a polyline: a header, one VERTEX entity per point, then SEQEND. The flag
    // value 9 is 8 + 1, three-dimensional and closed, which is why the result is expected to be
    // closed.
    const std::string polyline = "0\nPOLYLINE\n8\nL\n66\n1\n70\n9\n";
    const std::string v1 = "0\nVERTEX\n8\nL\n10\n1\n20\n2\n30\n-3\n70\n32\n";
    const std::string v2 = "0\nVERTEX\n8\nL\n10\n4\n20\n5\n30\n-6\n70\n32\n";
    const std::string seqend = "0\nSEQEND\n8\nL\n";
    std::vector<DxfEntity> entities;
    std::string error;
    ASSERT_TRUE(Orv::Platform::CadEngine::ReadDxf(kHead + polyline + v1 + v2 + seqend + kTail, entities, error))
        << error;
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0].kind, DxfEntity::kPolyline);
    EXPECT_TRUE(entities[0].closed);
    EXPECT_EQ(entities[0].layer, "L");
    // The heights come from the vertices, since the header gives none.
    EXPECT_EQ(entities[0].points, (std::vector<std::array<double, 3>>{{1, 2, -3}, {4, 5, -6}}));
    // Each case changes one thing in the good sequence above. The mesh has sound vertices and is
    // refused for its flag 64 alone; "cut inside" stops with neither SEQEND nor the end of the
    // file's section.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"no SEQEND", kHead + polyline + v1 + v2 + kTail},
        {"one vertex", kHead + polyline + v1 + seqend + kTail},
        {"vertex without y", kHead + polyline + v1 + "0\nVERTEX\n10\n1\n" + seqend + kTail},
        {"a mesh", kHead + "0\nPOLYLINE\n66\n1\n70\n64\n" + v1 + v2 + seqend + kTail},
        {"cut inside", kHead + polyline + v1},
    };
    for (const auto& c : cases) {
        // Empties what an earlier read may have left, so each case starts from the same state.
        entities.clear();
        EXPECT_FALSE(Orv::Platform::CadEngine::ReadDxf(c.file, entities, error)) << c.what;
    }
}

// ---------------------------------------------------------------- GDAL as the oracle

// The colour numbers 1 to 7 as GDAL's pens give them (7, white on a dark
// screen, is black on its paper).
int ColourNumber(const std::string& rgb) {
    // The keys are lower case, so the caller must lower the digits first. An unknown colour gives
    // -1, which matches none of the numbers the test draws.
    static const std::map<std::string, int> numbers = {{"ff0000", 1}, {"ffff00", 2}, {"00ff00", 3}, {"00ffff", 4},
                                                        {"0000ff", 5}, {"ff00ff", 6}, {"000000", 7}};
    auto it = numbers.find(rgb);
    return it == numbers.end() ? -1 : it->second;
}

// One feature of ogrinfo's listing. The colour stays -1 if no pen was printed for it. Coordinates
// are flat, three per vertex where heights are given.
struct GdalFeature {
    std::string layer;
    int colour = -1;
    std::string type;
    std::vector<double> coordinates;
};

// Reads the listing line by line. A line that starts with OGRFeature opens a new record, and the
// lines after it fill in that record's layer, colour and geometry until the next one opens.
std::vector<GdalFeature> GdalFeatures(const std::string& text) {
    std::vector<GdalFeature> features;
    std::istringstream in(text);
    std::string line;
    // The layer and geometry patterns cover a whole line. The style pattern is searched for inside
    // its line, because the pen's colour is one part of a longer text.
    const std::regex layer(R"(^\s+Layer \(String\) = (.*)$)"), style(R"(c:#([0-9a-fA-F]{6}))"),
        geometry(R"(^\s+(POINT|LINESTRING)( Z)? \((.*)\)$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("OGRFeature", 0) == 0) features.emplace_back();
        // Skips what is printed before the first feature; back() on an empty vector would be
        // undefined.
        if (features.empty()) continue;
        GdalFeature& f = features.back();
        if (std::regex_match(line, m, layer)) f.layer = m[1];
        if (line.find("Style = ") != std::string::npos && std::regex_search(line, m, style)) {
            std::string rgb = m[1];
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values.
            for (auto& ch : rgb) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            f.colour = ColourNumber(rgb);
        }
        if (std::regex_match(line, m, geometry)) {
            f.type = m[1];
            std::string numbers = m[3];
            // Commas part the vertices and spaces the numbers, so "1 2 3,4 5 6" becomes six
            // numbers in one row.
            std::replace(numbers.begin(), numbers.end(), ',', ' ');
            std::istringstream values(numbers);
            double v;
            while (values >> v) f.coordinates.push_back(v);
        }
    }
    return features;
}

// Builds random records and, beside them, a list of what GDAL should report, then compares the two
// by position. It therefore depends on the export keeping record order.
TEST_F(EngineTest, ExportedDxfReadsTheSameInGdal) {
    if (!OrvTest::ToolAvailable("ogrinfo")) return OrvTest::SkipOrFailUnderCi("no ogrinfo (package gdal-bin)");
    NewProject();
    // Runs parallel to `names` below: the same index gives the engine's layer and the name
    // expected in the file.
    const int layers[] = {0, NewLayer("SURVEYLINES"), NewLayer("Fix marks")};
    // A fixed seed gives the same drawing on every run, so a failing index can be looked up again.
    std::mt19937 random(145);
    std::uniform_real_distribution<double> place(-5000, 5000), height(-50, 10);
    struct Expected {
        std::string layer;
        int colour;
        std::string type;
        std::vector<double> coordinates;
    };
    std::vector<Expected> expected;
    const char* names[] = {"0", "SURVEYLINES", "Fix marks"};
    for (int i = 0; i < 300; ++i) {
        const int l = static_cast<int>(random() % 3), colour = 1 + static_cast<int>(random() % 7);
        // Two of every three turns make a free point and the third makes a line: 200 points and
        // 100 lines.
        if (i % 3 != 2) {
            const double x = place(random), y = place(random), z = height(random);
            const int record = NewPoint(x, y, z, layers[l]);
            ASSERT_EQ(TM_SetRecInfo(record, 1, colour), TM_OK);
            expected.push_back({names[l], colour, "POINT", {x, y, z}});
            continue;
        }
        // Lines of one height (LWPOLYLINE) and of heights of their own
        // (3-D POLYLINE); their points are only their vertices.
        const int count = 2 + static_cast<int>(random() % 5);
        // Lines fall on i = 2, 5, 8 and so on, which are even and odd by turns, so 50 are flat and
        // 50 have a height per vertex.
        const bool flat = i % 2 == 0;
        std::vector<int> numbers;
        std::vector<double> coordinates;
        const double z0 = height(random);
        for (int k = 0; k < count; ++k) {
            const double x = place(random), y = place(random), z = flat ? z0 : height(random);
            int n = 0;
            // NewPoint returns the record, which TM_SetRecInfo wants, and writes the point's
            // number to n, which NewSet wants. The two must not be swapped.
            const int pt = NewPoint(x, y, z, layers[l], 0, &n);
            ASSERT_EQ(TM_SetRecInfo(pt, 1, colour), TM_OK);
            numbers.push_back(n);
            coordinates.insert(coordinates.end(), {x, y, z});
        }
        const int set = NewSet(numbers, layers[l]);
        ASSERT_EQ(TM_SetRecInfo(set, 1, colour), TM_OK);
        // One entry for the whole line. Its vertices are not listed as points, so the size check
        // below fails if the export writes them separately.
        expected.push_back({names[l], colour, "LINESTRING", coordinates});
    }
    // The export writes in record order.
    const std::string path = ProjectPath("export.dxf");
    ASSERT_EQ(Export(path), TM_OK);
    const auto features = GdalFeatures(RunTool("ogrinfo -q -al '" + path + "'"));
    // Must stop the test on a mismatch, because the loop indexes both lists together.
    ASSERT_EQ(features.size(), expected.size());
    // Totals per layer and type. When one entity is wrong or out of place, they show whether the
    // set as a whole still agrees.
    std::map<std::string, int> ours, theirs;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& e = expected[i];
        const auto& f = features[i];
        ++ours[e.layer + "/" + e.type];
        ++theirs[f.layer + "/" + f.type];
        EXPECT_EQ(f.layer, e.layer) << i;
        EXPECT_EQ(f.colour, e.colour) << i;
        EXPECT_EQ(f.type, e.type) << i;
        // Stops before the inner loop, which would otherwise read past the end of the shorter
        // list. This also catches a feature printed without heights.
        ASSERT_EQ(f.coordinates.size(), e.coordinates.size()) << i;
        for (std::size_t k = 0; k < e.coordinates.size(); ++k)
            EXPECT_NEAR(f.coordinates[k], e.coordinates[k], 1e-9 * std::max(1.0, std::abs(e.coordinates[k]))) << i;
    }
    EXPECT_EQ(ours, theirs);
}

// The opposite direction: random shapes are written as CSV, ogr2ogr turns them into DXF, and the
// engine's import is compared with the numbers kept in memory.
TEST_F(EngineTest, DxfWrittenByGdalImports) {
    if (!OrvTest::ToolAvailable("ogr2ogr")) return OrvTest::SkipOrFailUnderCi("no ogr2ogr (package gdal-bin)");
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-1000, 1000);
    std::ostringstream csv;
    // 17 significant digits are enough for a double to survive the trip through text unchanged, so
    // a difference found later does not come from this file.
    csv.precision(17);
    csv << "WKT,Layer\n";
    std::vector<std::array<double, 2>> points;
    std::vector<std::vector<std::array<double, 2>>> lines;
    for (int i = 0; i < 200; ++i) {
        // Three of every four rows are points: 150 points and 50 lines.
        if (i % 4 != 3) {
            // Values in braces are evaluated from left to right, so x is drawn before y and the
            // sequence is the same with every compiler.
            const std::array<double, 2> p{place(random), place(random)};
            points.push_back(p);
            csv << "\"POINT (" << p[0] << " " << p[1] << ")\",PTS\n";
            continue;
        }
        lines.emplace_back();
        csv << "\"LINESTRING (";
        // The vertex count runs from 2 to 6: i = 3 gives 2 + 3 = 5, and i = 7 gives 2 + 2 = 4.
        for (int k = 0, n = 2 + i % 5; k < n; ++k) {
            lines.back().push_back({place(random), place(random)});
            csv << (k ? "," : "") << lines.back().back()[0] << " " << lines.back().back()[1];
        }
        csv << ")\",LINES\n";
    }
    const std::string source = ProjectPath("source.csv"), dxf = ProjectPath("gdal.dxf");
    OrvTest::WriteBytes(source, csv.str());
    RunTool("ogr2ogr -f DXF '" + dxf + "' '" + source + "'");
    // RunTool hides the exit status, so the file's existence is the sign that the conversion ran.
    ASSERT_TRUE(std::filesystem::exists(dxf)) << "ogr2ogr wrote no drawing";

    NewProject();
    ASSERT_EQ(TM_DwgIn(1, 0, dxf.c_str()), TM_OK);
    int ptsLayer = -1, linesLayer = -1;
    ASSERT_EQ(TM_GetLayerIndex("PTS", &ptsLayer), TM_OK);
    ASSERT_EQ(TM_GetLayerIndex("LINES", &linesLayer), TM_OK);
    // The allowance grows with the size of the number: 1e-9 for values up to 1, and 1e-6 at 1000.
    auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(a)); };
    // Bit 1 of the mask picks the point records. The lines' own points are not among them, as they
    // lie on the LINES layer.
    ASSERT_EQ(TM_SelectByLayer("PTS", 1 << 1, 0, 3, 0), TM_OK);
    const auto pointRecords = Walk();
    ASSERT_EQ(pointRecords.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        double x = 0, y = 0, z = 0;
        // Walk gives records, and the coordinates are asked for by point number, hence the
        // conversion. Only x and y are compared, since the source has no heights.
        ASSERT_EQ(TM_GetPtXyz(PointNumber(pointRecords[i]), &x, &y, &z), TM_OK);
        EXPECT_TRUE(near(x, points[i][0]) && near(y, points[i][1])) << i << ": " << x << " " << y;
    }
    // A new selection replaces the points, so Walk now gives the SET records.
    ASSERT_EQ(TM_SelectByLayer("LINES", 1 << 5, 0, 3, 0), TM_OK);
    const auto sets = Walk();
    ASSERT_EQ(sets.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Already point numbers, so they go to TM_GetPtXyz without PointNumber.
        const auto numbers = Vertices(sets[i]);
        ASSERT_EQ(numbers.size(), lines[i].size()) << i;
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            double x = 0, y = 0, z = 0;
            ASSERT_EQ(TM_GetPtXyz(numbers[k], &x, &y, &z), TM_OK);
            EXPECT_TRUE(near(x, lines[i][k][0]) && near(y, lines[i][k][1])) << i << "/" << k;
        }
    }
}

}  // namespace
