// The project reader over projects made through the engine: its log and log
// file, the layer groups, the surface meshes (against the engine's own
// triangulation), the points and lines of the records, and projects that
// cannot be read.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cad/model/Primitives.h"
#include "cad/palette/Palette.h"
#include "cad/pro/ProReader.h"
#include "geo2/operations/Affine.h"
#include "geo2/operations/Identity.h"
#include "platform/cad_engine/Surface.h"
#include "tests/cad/pro/EngineProject.h"

namespace {

using namespace Orv::cad;
using OrvProTest::Point;
using OrvProTest::ProjectBuilder;
using point3 = Orv::vertex3d<double, double>;

// Looked up among the integer attributes: a layer group holds its layer index there, while points
// and lines hold their record number, which is how the tests below match converted objects to the
// records they came from.
constexpr tag idnr = make_tag("idnr");
constexpr tag lcol = make_tag("lcol");
// On the parts of a line, the lists under vxmp and kga1 run parallel to the vertices: entry i of
// either list belongs to vertex i of the part, or to the start and end of an arc.
constexpr tag vxmp = make_tag("vxmp");
constexpr tag kga1 = make_tag("kga1");
constexpr tag kga2 = make_tag("kga2");

// Splits at newlines and drops them. A final newline adds no empty entry, so "a\nb\n" and "a\nb"
// both give {a, b}; a test that cares about the last newline has to compare the text itself.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The search result is assigned inside the condition, and start then moves one past the
    // newline. Two newlines in a row therefore give an empty entry: "a\n\nb" becomes {a, "", b}.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Binary mode keeps the bytes as they are, which matters for the project file that is cut up in
// the last test. A file that does not open gives an empty string, not an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The cast to a reference throws std::bad_cast when the child is not a group, so a wrong kind of
// child ends the test with an exception instead of a null pointer being used.
const group& Child(const group& g, std::size_t i) { return dynamic_cast<const group&>(g.children.at(i)); }

// The children of type T in their order in the group. The pointers point into g, so the group
// returned by Convert has to be kept in a variable for as long as they are used.
template <class T>
std::vector<const T*> Of(const group& g) {
    std::vector<const T*> found;
    for (const auto& c : g.children) {
        if (const auto* t = dynamic_cast<const T*>(&c)) found.push_back(t);
    }
    return found;
}

// Gives an empty string for a missing name as well as for an empty one, so it cannot tell the two
// apart.
std::string Name(const primitive& p) {
    const auto it = p.text_attributes.find(name_tag);
    return it == p.text_attributes.end() ? std::string() : it->second;
}

using Triple = std::array<std::uint32_t, 3>;
// Sorting a copy drops both the starting corner and the direction: {2, 0, 1} and {0, 2, 1} both
// become {0, 1, 2}. Triangles can then be compared as sets, but the direction needs its own check
// through Area2.
Triple Sorted(Triple t) {
    std::sort(t.begin(), t.end());
    return t;
}

// Twice the signed area of the mesh's triangle in plan.
double Area2(const Orv::cg::triangle_mesh& m, const Orv::cg::triangle& t) {
    // Heights are left out. The corners (0,0), (10,0), (0,10) give 10 * 10 - 0 * 0 = 100, positive
    // because they run counter-clockwise; swapping two corners gives -100, and corners on one line
    // give 0.
    const point3 &a = m.vertices[t[0]], &b = m.vertices[t[1]], &c = m.vertices[t[2]];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and
// engine scope. Convert returns the tree and leaves what was printed in stdout_ and stderr_.
class ProReaderTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return folder_.File(name); }

    // The conversion with the console output kept back; the reader links
    // every layer that is not linked.
    std::unique_ptr<group> Convert(const std::string& path, pro::reader& r, const std::vector<std::string>& keep = {},
                                   const Orv::geo2::transform* t = nullptr) {
        auto out = std::make_unique<group>();
        // GoogleTest allows one capture per stream at a time, so a test must end its own capture
        // before it calls Convert.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Without a transform the identity is used, so the coordinates in the tree can be compared
        // directly with those given to the builder.
        r.convert(path, *out, t ? *t : identity_, keep);
        stdout_ = testing::internal::GetCapturedStdout();
        stderr_ = testing::internal::GetCapturedStderr();
        return out;
    }
    std::unique_ptr<group> Convert(const std::string& path, const std::vector<std::string>& keep = {}) {
        pro::reader r;
        // Far longer than the edges in these projects, so the distance trims nothing. Tests that
        // need another distance, a filter or the reader's log_text afterwards pass their own
        // reader, as this one is gone on return.
        r.link_distance = 1e6;
        return Convert(path, r, keep);
    }

    OrvTest::TestFolder folder_{"cad_pro"};
    // Declared after folder_ because it is built from it. Members are destroyed in reverse order,
    // so the engine scope ends while the folder object still exists.
    OrvProTest::EngineScope engine_{folder_};
    Orv::geo2::identity identity_;
    // The output of the latest Convert alone: a second call overwrites both strings, so they have
    // to be checked before converting again.
    std::string stdout_, stderr_;
};

// ---------------------------------------------------------------- the reader, its log and the layers

TEST_F(ProReaderTest, DefaultsAndTheLogOfAMissingProject) {
    const pro::reader fresh;
    EXPECT_TRUE(fresh.fill_ids);
    EXPECT_EQ(fresh.link_distance, 0.0);
    EXPECT_EQ(fresh.link_angle, 0.0);
    EXPECT_FALSE(fresh.log_to_file);
    EXPECT_TRUE(fresh.layer_filter(0) && fresh.layer_filter(99));

    const std::string p = File("missing.pro");
    pro::reader r;
    group out;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.read_layers(p, out);
    const std::string console = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    // The failure does not escape as an exception: it is printed, and the closing line still
    // follows. The same error also goes to the error stream, in slightly different words from the
    // line on the console.
    EXPECT_EQ(Lines(console), (std::vector<std::string>{"Reading PRO file to layers " + p,
                                                         "CTMProjectFile " + p + " cannot be read",
                                                         "Error reading layers from file " + p + " error " + p +
                                                             " cannot be read",
                                                         "Reading layers finished"}));
    EXPECT_EQ(errors, "Error reading file " + p + " error " + p + " cannot be read\n");
    EXPECT_TRUE(out.children.empty());
    // The path is stored even though the read failed. It also decides where the log file goes, as
    // the tests of path + ".log" show.
    EXPECT_EQ(r.path, p);
    EXPECT_TRUE(r.log_text.empty()) << "read_layers leaves log_text";
    EXPECT_FALSE(std::filesystem::exists(p)) << "no project is made at a missing path";

    // The same reader is used on purpose. The lines of read_layers are still in its message buffer
    // although log_text was empty, and convert then puts the lines of both calls into log_text; a
    // new reader would break the last expectation here.
    const auto converted = Convert(p, r);
    EXPECT_EQ(Lines(stdout_), (std::vector<std::string>{"Converting PRO file to cad::group " + p,
                                                         "CTMProjectFile " + p,
                                                         "CTMProjectFile " + p + " cannot be read",
                                                         "Error reading file " + p + " error " + p + " cannot be read",
                                                         "Conversion finished"}));
    EXPECT_EQ(stderr_, "Error reading file " + p + " error " + p + " cannot be read\n");
    EXPECT_TRUE(converted->children.empty());
    EXPECT_EQ(r.log_text, console + stdout_) << "the message buffer keeps every call's lines";
}

TEST_F(ProReaderTest, TheLogFile) {
    // The folder is made but the project is not, so both calls below fail to read. The log is
    // expected all the same, as b.pro.log beside the missing project.
    std::filesystem::create_directories(File("a"));
    const std::string project = File("a/b.pro");
    struct Case {
        bool to_file;
        bool file_expected;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        // Removes what an earlier case left, so that the existence check speaks for this case
        // alone.
        std::filesystem::remove(project + ".log");
        {
            pro::reader r;
            r.log_to_file = c.to_file;
            group out;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            r.read_layers(project, out);
            r.convert(project, out, identity_, {});
            const std::string console = testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            ASSERT_EQ(std::filesystem::exists(project + ".log"), c.file_expected);
            if (c.file_expected) {
                // The file has every line and, once open, the direct line
                // of the conversion.
                std::string expected = console;
                // find gives the start of this line and its length leads just past its newline, so
                // the extra line lands directly after it. The lines of read_layers come earlier in
                // the text and stay as they are.
                const std::string ctor = "Converting PRO file to cad::group " + project + "\n";
                expected.insert(expected.find(ctor) + ctor.size(), "CTMProjectFile ctor\n");
                // The file is read while the reader is still alive, so the lines must have reached
                // it without waiting for the reader to be destroyed.
                EXPECT_EQ(ReadText(project + ".log"), expected);
                EXPECT_TRUE(r.log_to_file);
            }
        }
    }
}

TEST_F(ProReaderTest, ALogFileThatDidNotOpenIsTriedAgain) {
    const std::string project = File("later/b.pro");
    pro::reader r;
    // log is called directly here, with no read or conversion before it to set the path, and the
    // name of the log file is derived from the path.
    r.path = project;
    r.log_to_file = true;
    testing::internal::CaptureStdout();
    r.log("first");
    EXPECT_FALSE(std::filesystem::exists(project + ".log"));
    // The folder "later" does not exist yet, so the file cannot be opened. The flag has to stay
    // set, or the second line would not try again.
    EXPECT_TRUE(r.log_to_file);
    std::filesystem::create_directories(File("later"));
    r.log("second");
    testing::internal::GetCapturedStdout();
    // The line logged while the file could not be opened is not written later: the file starts
    // with the first line after a successful opening.
    EXPECT_EQ(ReadText(project + ".log"), "second\n");
}

TEST_F(ProReaderTest, AnErrorWritingTheLogFileEndsIt) {
    const std::string project = File("full.pro");
    // On Linux, /dev/full opens normally but fails every write with a "no space left" error. The
    // link gives it the log's name, so this test meets a failed write where the one before met a
    // failed opening.
    std::filesystem::create_symlink("/dev/full", project + ".log");
    pro::reader r;
    r.path = project;
    r.log_to_file = true;
    testing::internal::CaptureStdout();
    r.log("first");
    // Unlike a failed opening, a failed write clears the flag. The second line then goes to the
    // console alone, and the console still has both lines.
    EXPECT_FALSE(r.log_to_file);
    r.log("second");
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "first\nsecond\n");
}

TEST_F(ProReaderTest, ReadLayersTakesTheLayersTheFilterAccepts) {
    // A new project already holds layer 0, so A, B and C get the indices 1, 2 and 3. The filter
    // below accepts index 2, which is B.
    ProjectBuilder b(File("layers.pro"));
    b.Layer("A", 1);
    b.Layer("B\xE9", 12);
    b.Layer("C", 30);
    const std::string path = b.Write();
    struct Case {
        // With fill_ids the ids are numbered from the root: 1 for the group itself and 2 for its
        // one child. Without it both stay 0.
        bool fill_ids;
        std::uint32_t out_id, child_id;
    } cases[] = {{true, 1, 2}, {false, 0, 0}};
    for (const Case& c : cases) {
        pro::reader r;
        r.fill_ids = c.fill_ids;
        r.layer_filter = [](int i) { return i == 2; };
        group out;
        testing::internal::CaptureStdout();
        r.read_layers(path, out);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(out.children.size(), 1u);
        const group& g = Child(out, 0);
        EXPECT_EQ(g.int_attributes.at(idnr), 2);
        EXPECT_EQ(Name(g), "B\xC3\xA9") << "the Latin-1 name in UTF-8";
        EXPECT_EQ(g.color_attributes.at(lcol), ega_color(12));
        EXPECT_EQ(out.id, c.out_id);
        EXPECT_EQ(g.id, c.child_id);
    }
    // After the children the group held, every layer by default.
    pro::reader r;
    group out;
    // An existing child that must survive. It stays at index 0 and the layers 0 to 3 follow at 1
    // to 4, which makes five children with C last. C's colour 30 wraps round to 30 % 16 = 14.
    out.add_point_3d();
    testing::internal::CaptureStdout();
    r.read_layers(path, out);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.children.size(), 5u);
    EXPECT_EQ(Child(out, 4).color_attributes.at(lcol), ega_color(30 % 16));
}

TEST_F(ProReaderTest, SetLinkSettingsReplacesOnlyWhatIsGiven) {
    // The settings belong to the open project.
    ProjectBuilder open(File("settings.pro"));
    // The first element is the link angle and the second the distance, the reverse of the argument
    // order of set_link_settings. The third has no argument and must come back as it was.
    double reals[3] = {0.5, 250, 3};
    int ints[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    char texts[4][TM_SETTINGS_TEXT_SIZE] = {"one", "two", "", "four"};
    // A value replaces the stored one when it is above zero; zero and negative values leave it. So
    // {40, 0} changes 250 to 40 and keeps 0.5, while {-1, -2} changes nothing.
    struct Case {
        double distance, angle;
        double expected[3];
    } cases[] = {{0, 0, {0.5, 250, 3}}, {-1, -2, {0.5, 250, 3}}, {40, 0, {0.5, 40, 3}}, {0, 2.5, {2.5, 250, 3}},
                 {15, 1.5, {1.5, 15, 3}}};
    for (const Case& c : cases) {
        // Puts the starting values back before each case, as the settings would otherwise carry
        // over from the case before.
        ASSERT_EQ(TM_SetLinkSettings(reals, ints, texts), TM_OK);
        EXPECT_EQ(pro::set_link_settings(c.distance, c.angle), TM_OK);
        double r[3] = {};
        int i[10] = {};
        char t[4][TM_SETTINGS_TEXT_SIZE] = {};
        ASSERT_EQ(TM_GetLinkSettings(r, i, t), TM_OK);
        EXPECT_TRUE(std::equal(r, r + 3, c.expected)) << c.distance << " " << c.angle;
        EXPECT_TRUE(std::equal(i, i + 10, ints));
        // Compares the whole buffers, including the bytes after each terminator, which the
        // initialisers set to zero.
        EXPECT_EQ(std::memcmp(t, texts, sizeof t), 0);
    }
}

// ---------------------------------------------------------------- surfaces

// The converted log of a small project, line by line.
TEST_F(ProReaderTest, TheLogLinesOfAConversion) {
    ProjectBuilder b(File("log.pro"));
    const int terrain = b.Layer("TERRAIN", 3);
    b.AddPoint(terrain, 0, 0, 1);
    b.AddPoint(terrain, 10, 0, 2);
    b.AddPoint(terrain, 0, 10, 3);
    // The colour of the built-in layer comes from the engine, so it is asked for here instead of
    // being written into the expected lines.
    const int colour0 = b.Project().GetLayerColour(0);
    const std::string path = b.Write();
    pro::reader r;
    r.link_distance = 1000;
    r.link_angle = 2.5;
    const auto out = Convert(path, r);
    // Layers are named from 0 but counted from 1, so layer 0 is "(1/2)". Layer 0 holds no points:
    // it is linked like the other, yet no line about a mesh follows for it.
    EXPECT_EQ(Lines(r.log_text),
              (std::vector<std::string>{"Converting PRO file to cad::group " + path, "CTMProjectFile " + path,
                                        "Number of layers 2", "Layer 0 name 0", "Reading layer (1/2)",
                                        " name: '0', color: " + std::to_string(colour0) + " [not linked]",
                                        "Linking layer using distance 1000.000000 angle 2.500000", "Layer 1 name TERRAIN",
                                        "Reading layer (2/2)", " name: 'TERRAIN', color: 3 [not linked]",
                                        "Linking layer using distance 1000.000000 angle 2.500000",
                                        "Read trianglemesh. Triangles: 1", "Conversion finished"}));
    EXPECT_EQ(r.log_text, stdout_);
    EXPECT_TRUE(stderr_.empty());
    // Without a link distance nothing is linked.
    pro::reader unlinked;
    // link_distance keeps its default of 0 here. Both layer groups are still made, but the terrain
    // has no mesh.
    const auto bare = Convert(path, unlinked);
    EXPECT_EQ(stdout_.find("Linking layer"), std::string::npos);
    ASSERT_EQ(bare->children.size(), 2u);
    EXPECT_TRUE(Of<triangle_mesh>(Child(*bare, 1)).empty());
}

// The link distance trims the engine's surface: a 4 x 3 grid 10 apart has
// diagonals of 14.14; a layer of points on one line never links.
TEST_F(ProReaderTest, TheLinkDistanceTrimsTheSurface) {
    ProjectBuilder b(File("grid.pro"));
    const int grid = b.Layer("GRID");
    const int row = b.Layer("ROW");
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) b.AddPoint(grid, i * 10.0, j * 10.0, i + j);
    for (int i = 0; i < 5; ++i) b.AddPoint(row, i * 10.0, 0, 0);
    const std::string path = b.Write();
    // The grid has 3 x 2 cells of two triangles each, 12 in all. Every triangle has one diagonal
    // of sqrt(200) = 14.142 as a side, so 14.2 keeps them all and 14.1 drops them all, which
    // leaves no mesh rather than an empty one.
    const struct {
        double distance;
        std::size_t triangles;  // 0: no mesh
    } cases[] = {{100.0, 12}, {14.2, 12}, {14.1, 0}, {0.0, 0}, {-5.0, 0}};
    for (const auto& c : cases) {
        pro::reader r;
        r.link_distance = c.distance;
        const auto out = Convert(path, r);
        ASSERT_EQ(out->children.size(), 3u);
        const auto meshes = Of<triangle_mesh>(Child(*out, 1));
        EXPECT_EQ(meshes.empty() ? 0u : meshes[0]->triangles.size(), c.triangles) << c.distance;
        EXPECT_TRUE(Of<triangle_mesh>(Child(*out, 2)).empty()) << c.distance;
        // The line depends on the distance being positive, not on the result: at 14.1 it is
        // printed although no triangle is left.
        EXPECT_EQ(stdout_.find("Linking layer using distance ") != std::string::npos, c.distance > 0.0);
    }
}

TEST_F(ProReaderTest, SurfacesBecomeMeshes) {
    // In the last case the fourth corner is at 10.5 instead of 10, so the four points do not lie
    // on one circle. On a true square either diagonal would be equally good; here the one from 0
    // to 2 is expected, giving {0, 1, 2} and {0, 2, 3}.
    struct Case {
        const char* name;
        std::vector<point3> points;
        std::set<Triple> triangles;  // indices in point order, as sets
    } cases[] = {
        {"a lone triangle, once", {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}, {{0, 1, 2}}},
        // The boundary point p's last and first neighbours a and b are
        // joined, but span the outside: no triangle pab.
        {"p, a, b round c", {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {2, 2, 4}}, {{0, 1, 3}, {0, 2, 3}, {1, 2, 3}}},
        {"a square's two triangles", {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10.5, 4}}, {{0, 1, 2}, {0, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectBuilder b(File("surface.pro"));
        const int layer = b.Layer("TERRAIN", 5);
        for (const auto& p : c.points) b.AddPoint(layer, p.x, p.y, p.z);
        const auto out = Convert(b.Write());
        // Layer 0, which every new project has, comes first, so the layer added by the test is
        // child 1.
        ASSERT_EQ(out->children.size(), 2u);
        const group& g = Child(*out, 1);
        const auto meshes = Of<triangle_mesh>(g);
        ASSERT_EQ(meshes.size(), 1u);
        const triangle_mesh& m = *meshes[0];
        EXPECT_EQ(m.vertices, c.points) << "in point-number order";
        // A set hides repeats, so a triangle written twice would pass the comparison of the sets.
        // The comparison of the sizes below is what catches it.
        std::set<Triple> found;
        for (const auto& t : m.triangles) {
            found.insert(Sorted(t));
            EXPECT_GT(Area2(m, t), 0.0) << "counter-clockwise";
        }
        EXPECT_EQ(found, c.triangles);
        EXPECT_EQ(m.triangles.size(), c.triangles.size()) << "each triangle once";
        EXPECT_EQ(Name(m), "TERRAIN");
        EXPECT_EQ(m.text_attributes.at(make_tag("text")), "TERRAIN");
        EXPECT_EQ(m.color_attributes.at(lcol), ega_color(5));
        EXPECT_NE(stdout_.find("Read trianglemesh. Triangles: " + std::to_string(c.triangles.size()) + "\n"),
                  std::string::npos);
    }
}

TEST_F(ProReaderTest, ALinkedLayerWithoutEdgesHasNoMesh) {
    ProjectBuilder b(File("edges.pro"));
    const int layer = b.Layer("TERRAIN");
    b.AddPoint(layer, 0, 0, 1);
    b.AddPoint(layer, 10, 0, 2);
    b.AddPoint(layer, 0, 10, 3);
    const std::string path = b.Write();
    // Linked, but the engine gives the start point no edges.
    OrvProTest::Engine::ForceStatus("TM_NumLinksAtPnt", TM_NO_SUCH_POINT, 1);
    pro::reader r;
    r.link_distance = 1e6;
    // Refuses the records of every layer, so no points can appear in the group. An empty group
    // then means that there is no mesh either.
    r.layer_filter = [](int) { return false; };
    const auto out = Convert(path, r);
    ASSERT_EQ(out->children.size(), 2u);
    // Checked before the second conversion, because that one uses the same reader, whose buffer
    // keeps earlier lines and then also gets a line about a mesh.
    EXPECT_EQ(r.log_text.find("Read trianglemesh. Triangles: "), std::string::npos) << r.log_text;
    EXPECT_TRUE(Child(*out, 1).children.empty());
    // Without the failure the same layer has its mesh.
    const auto linked = Convert(path, r);
    EXPECT_EQ(Of<triangle_mesh>(Child(*linked, 1)).size(), 1u);
}

TEST_F(ProReaderTest, NamedSurfacePointsAreAlsoPoints) {
    ProjectBuilder b(File("named.pro"));
    const int layer = b.Layer("TERRAIN");
    b.AddPoint(layer, 0, 0, 1, "P1");
    b.AddPoint(layer, 10, 0, 2);
    b.AddPoint(layer, 0, 10, 3, "P3");
    const auto out = Convert(b.Write());
    const group& g = Child(*out, 1);
    ASSERT_EQ(Of<triangle_mesh>(g).size(), 1u);
    // Being named does not take a point out of the surface: all three stay vertices, and P1 and P3
    // appear a second time as points of their own. The unnamed one exists in the mesh alone.
    EXPECT_EQ(Of<triangle_mesh>(g)[0]->vertices.size(), 3u);
    const auto points = Of<point_3d>(g);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(Name(*points[0]), "P1");
    EXPECT_EQ(points[0]->position, point3(0, 0, 1));
    EXPECT_EQ(Name(*points[1]), "P3");
    EXPECT_EQ(g.children.size(), 3u) << "the mesh first, then the points";
    EXPECT_NE(dynamic_cast<const triangle_mesh*>(&g.children[0]), nullptr);
}

// Random point sets: the mesh's triangles are the engine's own surface, each
// once; a shift and scale moves the vertices and keeps the triangles.
TEST_F(ProReaderTest, MeshesMatchTheEngineSurface) {
    // The fixed seed makes the generator give the same sequence in every run, so a failing round
    // can be repeated.
    std::mt19937 random(142);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    Orv::geo2::affine shift_scale;
    // The scale argument is an excess over one: 1.0 stands for a factor of 2. That is why the
    // vertices below are expected at 2 * x + 100, 2 * y + 200 and 2 * z + 5.
    shift_scale.set_helmert({100, 200, 5}, {0, 0, 0}, 1.0, 0);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Runs from 3 points, the fewest that make a triangle, in steps of 9 up to 66 in the last
        // round.
        const int n = 3 + round * 9;
        ProjectBuilder b(File("random.pro"));
        const int layer = b.Layer("TERRAIN");
        std::vector<Orv::Platform::CadEngine::SurfacePoint> points;
        for (int i = 0; i < n; ++i) {
            const double x = coordinate(random), y = coordinate(random), z = coordinate(random) / 10;
            const Point p = b.AddPoint(layer, x, y, z);
            points.push_back({p.number, x, y, z});
        }
        // Built directly from the same points, without going through a project file or the reader,
        // so its triangles are an independent reference for the mesh.
        const auto surface = Orv::Platform::CadEngine::Surface::Build(points, 0, 0);
        ASSERT_TRUE(surface);
        std::set<Triple> expected;
        for (const auto& t : surface->Triangles())
            expected.insert(Sorted({std::uint32_t(t[0]), std::uint32_t(t[1]), std::uint32_t(t[2])}));
        const std::string path = b.Write();
        pro::reader r;
        r.link_distance = 1e6;
        const auto out = Convert(path, r, {}, &shift_scale);
        const auto meshes = Of<triangle_mesh>(Child(*out, 1));
        ASSERT_EQ(meshes.size(), 1u);
        const triangle_mesh& m = *meshes[0];
        // The vertices are compared first because the triangles are triples of indices: they can
        // be matched with those of the engine only if both sides number the points alike.
        ASSERT_EQ(m.vertices.size(), surface->Points().size());
        for (std::size_t i = 0; i < m.vertices.size(); ++i) {
            const auto& s = surface->Points()[i];
            EXPECT_DOUBLE_EQ(m.vertices[i].x, 2 * s.x + 100);
            EXPECT_DOUBLE_EQ(m.vertices[i].y, 2 * s.y + 200);
            EXPECT_DOUBLE_EQ(m.vertices[i].z, 2 * s.z + 5);
        }
        std::set<Triple> found;
        for (const auto& t : m.triangles) found.insert(Sorted(t));
        EXPECT_EQ(found, expected);
        EXPECT_EQ(m.triangles.size(), expected.size());
    }
}

// ---------------------------------------------------------------- records

TEST_F(ProReaderTest, FreePointsWithTheirAttributes) {
    ProjectBuilder b(File("points.pro"));
    const int layer = b.Layer("POINTS");
    const Point plain = b.AddPoint(layer, 1, 2, 3, "PLAIN");
    const Point rich = b.AddPoint(layer, 4, 5, 6, "RICH\xE4");
    // The order is kp, the two radii, setrec, then the values that come back as kga1 and kga2. The
    // last one is negative to show that its sign is kept.
    b.Attributes(rich.record, {0.5, 2.0, 3.0, 0, 7.0, -8.0});
    // One value gives two attributes: colour 4 is expected below both as lcol and as fncl.
    b.Value(rich.record, 1, 4);
    b.Links(rich.record, "http://x", "a comment");
    const Point in_set = b.AddPoint(layer, 7, 8, 9);
    b.Attributes(in_set.record, {0, 0, 0, 12, 0, 0});
    // Has an ordinary position and differs from a plain unnamed point by the value set on the next
    // line, which is what must keep it out of the tree.
    const Point hidden = b.AddPoint(layer, 1, 1, 1);
    b.Value(hidden.record, 32, 1);
    // A radius point of a SET (its vertices are points of the SET too).
    const Point s1 = b.AddPoint(layer, 0, 0, 0), centre = b.AddPoint(layer, 10, 0, 0), s2 = b.AddPoint(layer, 20, 0, 0);
    // A negative number marks a vertex as a radius point. The centre must not turn up as a free
    // point; s1 and s2 are there to complete the SET and are not checked.
    b.Set(layer, {s1.number, -centre.number, s2.number});
    const std::string path = b.Write();
    const auto out = Convert(path);
    const group& g = Child(*out, 1);
    const auto points = Of<point_3d>(g);
    // Keyed by record number, so the checks do not depend on the order of the points or on how
    // many others the layer yields.
    std::map<std::string, const point_3d*> by_record;
    for (const auto* p : points) by_record[std::to_string(p->int_attributes.at(idnr))] = p;
    EXPECT_EQ(by_record.count(std::to_string(in_set.record)), 0u) << "setrec 12";
    EXPECT_EQ(by_record.count(std::to_string(hidden.record)), 0u) << "the fifth value";
    EXPECT_EQ(by_record.count(std::to_string(centre.record)), 0u) << "a radius point";
    ASSERT_EQ(by_record.count(std::to_string(plain.record)), 1u);
    ASSERT_EQ(by_record.count(std::to_string(rich.record)), 1u);

    const point_3d& p = *by_record[std::to_string(plain.record)];
    EXPECT_EQ(p.position, point3(1, 2, 3));
    // PLAIN was given no attributes, so there are no entries for radii or kga values, not even
    // zeros. It was given no colour value either, hence the empty colour map below.
    EXPECT_EQ(p.double_attributes.size(), 1u) << "lpox only";
    EXPECT_EQ(p.double_attributes.at(make_tag("lpox")), 0.0015);
    EXPECT_EQ(p.int_attributes.at(make_tag("icid")), 1);
    EXPECT_EQ(p.text_attributes.at(make_tag("text")), "PLAIN");
    EXPECT_TRUE(p.color_attributes.empty());

    const point_3d& q = *by_record[std::to_string(rich.record)];
    EXPECT_EQ(q.double_attributes.at(make_tag("rad1")), 2.0);
    EXPECT_EQ(q.double_attributes.at(make_tag("rad2")), 3.0);
    EXPECT_EQ(q.double_attributes.at(kga1), 7.0);
    EXPECT_EQ(q.double_attributes.at(kga2), -8.0);
    EXPECT_EQ(Name(q), "RICH\xC3\xA4");
    EXPECT_EQ(q.text_attributes.at(make_tag("info")), "a comment");
    EXPECT_EQ(q.text_attributes.at(make_tag("hlnk")), "http://x");
    EXPECT_EQ(q.color_attributes.at(lcol), ega_color(4));
    EXPECT_EQ(q.color_attributes.at(make_tag("fncl")), ega_color(4));
}

// A flat copy of one part of a line, so that polylines and arcs can be compared with a written-out
// expectation. In the expected parts vxmp holds vertex indices, not distances.
struct PartView {
    bool arc;
    std::vector<point3> points;  // a polyline's points, an arc's ends
    std::vector<double> vxmp, kga1;
};

// Tries the arc first. The other branch casts to a reference, so a part that is neither an arc nor
// a polyline throws instead of being passed over.
std::vector<PartView> Parts(const line& l) {
    std::vector<PartView> parts;
    for (const auto& part : l.parts) {
        PartView v;
        if (const auto* a = dynamic_cast<const geom::arc_3d*>(&part)) {
            v = {true, {a->start_point, a->end_point}, a->double_values.at(vxmp), a->double_values.at(kga1)};
        } else {
            const auto& p = dynamic_cast<const geom::line_3d&>(part);
            v = {false, p.points, p.double_values.at(vxmp), p.double_values.at(kga1)};
        }
        parts.push_back(v);
    }
    return parts;
}

TEST_F(ProReaderTest, SetsBecomeLinesOfPolylinesAndArcs) {
    struct Vertex {
        double x, y, z;
        bool radius_point;
    };
    // In the second case vertex 2 is the radius point between 1 and 3: the arc takes 1 and 3 as
    // its ends, and 0 and 4 are left as polylines of one point each. In the third, vertices 1 and
    // 3 coincide, so the arc has no length; 2 and 3 drop out and one polyline runs through 0, 1
    // and 4.
    struct Case {
        const char* name;
        std::vector<Vertex> vertices;
        // vxmp: the indices of the vertices whose kp x 1000 it holds; kga1
        // the vertex index
        std::vector<PartView> parts;
    } cases[] = {
        {"three straight segments",
         {{0, 0, 0, false}, {10, 0, 1, false}, {20, 5, 2, false}, {30, 5, 3, false}},
         {{false, {{0, 0, 0}, {10, 0, 1}, {20, 5, 2}, {30, 5, 3}}, {0, 1, 2, 3}, {0, 1, 2, 3}}}},
        {"straight, arc, straight",
         {{0, 0, 0, false}, {10, 0, 1, false}, {20, 0, 0, true}, {30, 0, 3, false}, {40, 0, 4, false}},
         {{false, {{0, 0, 0}}, {0}, {0}},
          {true, {{10, 0, 1}, {30, 0, 3}}, {1, 3}, {1, 3}},
          {false, {{40, 0, 4}}, {4}, {4}}}},
        {"an arc without a chord is passed over",
         {{0, 0, 0, false}, {10, 0, 1, false}, {15, 0, 0, true}, {10, 0, 1, false}, {20, 0, 4, false}},
         {{false, {{0, 0, 0}, {10, 0, 1}, {20, 0, 4}}, {0, 1, 4}, {0, 1, 4}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectBuilder b(File("sets.pro"));
        const int layer = b.Layer("LINES");
        std::vector<int> numbers;
        for (std::size_t i = 0; i < c.vertices.size(); ++i) {
            const Vertex& v = c.vertices[i];
            const Point p = b.AddPoint(layer, v.x, v.y, v.z);
            // The kga1 value is the vertex's own index, so the kga1 list of a converted part tells
            // directly which vertices it was made from.
            b.Attributes(p.record, {i / 10.0, 0, 0, 0, double(i), -double(i)});
            numbers.push_back(v.radius_point ? -p.number : p.number);
        }
        const int set = b.Set(layer, numbers);
        b.Value(set, 1, 9);
        const std::string path = b.Write();
        const auto out = Convert(path);
        // The chainage the project holds for each vertex (the project
        // object keeps it up to date).
        std::vector<double> kp;
        {
            CTMProjectFile project(path.c_str(), true, false, false);
            // The project counts the points of a SET from 1, while kp is filled from 0: vertex i
            // of the case is point i + 1 here and ends up in kp[i].
            for (std::size_t j = 1; j <= c.vertices.size(); ++j) {
                TMPointInfo v;
                EXPECT_TRUE(project.GetSetPoint(set, v, int(j)));
                kp.push_back(v.attributes.kp);
            }
        }
        const auto lines = Of<line>(Child(*out, 1));
        ASSERT_EQ(lines.size(), 1u);
        const line& l = *lines[0];
        EXPECT_EQ(l.int_attributes.at(idnr), set);
        EXPECT_EQ(l.color_attributes.at(lcol), ega_color(9));
        const auto parts = Parts(l);
        ASSERT_EQ(parts.size(), c.parts.size());
        for (std::size_t k = 0; k < parts.size(); ++k) {
            EXPECT_EQ(parts[k].arc, c.parts[k].arc) << k;
            if (!parts[k].arc) {
                EXPECT_EQ(parts[k].points, c.parts[k].points) << k;
            } else {
                EXPECT_EQ(parts[k].points.front(), c.parts[k].points.front());
                EXPECT_EQ(parts[k].points.back().x, c.parts[k].points.back().x);
            }
            // Has to stop the test on a mismatch, as the loop below indexes both lists. Each
            // expected entry picks a chainage: {1, 3} for the arc means kp[1] * 1000 and kp[3] *
            // 1000.
            ASSERT_EQ(parts[k].vxmp.size(), c.parts[k].vxmp.size()) << k;
            for (std::size_t i = 0; i < parts[k].vxmp.size(); ++i)
                EXPECT_DOUBLE_EQ(parts[k].vxmp[i], kp[std::size_t(c.parts[k].vxmp[i])] * 1000) << k << " " << i;
            EXPECT_EQ(parts[k].kga1, c.parts[k].kga1) << k;
        }
    }
}

TEST_F(ProReaderTest, PlinesBecomeLines) {
    ProjectBuilder b(File("plines.pro"));
    const int layer = b.Layer("LINES");
    // The coordinates are x, y pairs: (0,0), (30,40), (30,100). The last argument is the height,
    // which all three points of the line share.
    const int pline = b.Pline(layer, {0, 0, 30, 40, 30, 100}, 1000, 7);
    b.Name(pline, "PL");
    const auto out = Convert(b.Write());
    const auto lines = Of<line>(Child(*out, 1));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Name(*lines[0]), "PL");
    EXPECT_EQ(lines[0]->color_attributes.count(lcol), 0u) << "no record colour";
    const auto parts = Parts(*lines[0]);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].points, (std::vector<point3>{{0, 0, 7}, {30, 40, 7}, {30, 100, 7}}));
    ASSERT_EQ(parts[0].vxmp.size(), 3u);
    // Each control point's distance as the project object gives it: the
    // begin distance and its segment's length.
    EXPECT_NEAR(parts[0].vxmp[1] - parts[0].vxmp[0], 50.0, 1e-9);
    EXPECT_NEAR(parts[0].vxmp[2] - parts[0].vxmp[0], 60.0, 1e-9);
}

TEST_F(ProReaderTest, FiltersKeepListsAndColours) {
    ProjectBuilder b(File("layers.pro"));
    const int odd = b.Layer("ODD", -3);
    const int terrain = b.Layer("TERRAIN", 2);
    const int other = b.Layer("OTHER", 1);
    // Of the four points in each layer one has a name, so a layer whose records are read yields
    // exactly one point and a refused layer none.
    for (const int layer : {odd, terrain, other}) {
        b.AddPoint(layer, 0, 0, 1);
        b.AddPoint(layer, 10, 0, 2);
        b.AddPoint(layer, 0, 10, 3);
        b.AddPoint(layer, 50, 50, 4, "FREE");
    }
    const std::string path = b.Write();
    // The two ways of choosing differ: the filter takes away a layer's records but leaves its
    // group and mesh, while the keep list takes away whole groups. An empty keep list keeps every
    // layer, and a name that no layer has, such as NONE, is ignored.
    struct Case {
        const char* name;
        std::function<bool(int)> filter;
        std::vector<std::string> keep;
        std::vector<std::string> groups;
        std::vector<std::size_t> points;  // by group
    } cases[] = {
        {"every layer", {}, {}, {"0", "ODD", "TERRAIN", "OTHER"}, {0, 1, 1, 1}},
        {"the filter refuses TERRAIN's records", [&](int i) { return i != terrain; }, {},
         {"0", "ODD", "TERRAIN", "OTHER"}, {0, 1, 0, 1}},
        {"keep TERRAIN", {}, {"TERRAIN"}, {"TERRAIN"}, {1}},
        {"keep two, in the tree's order", {}, {"OTHER", "ODD", "NONE"}, {"ODD", "OTHER"}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pro::reader r;
        r.link_distance = 1e6;
        // An empty function marks a case without a filter. Assigning it would replace the reader's
        // default, which accepts every layer.
        if (c.filter) r.layer_filter = c.filter;
        const auto out = Convert(path, r, c.keep);
        ASSERT_EQ(out->children.size(), c.groups.size());
        for (std::size_t i = 0; i < c.groups.size(); ++i) {
            const group& g = Child(*out, i);
            EXPECT_EQ(Name(g), c.groups[i]);
            EXPECT_EQ(Of<point_3d>(g).size(), c.points[i]) << c.groups[i];
            // Layer 0 is left out because it has no points and so no mesh.
            if (c.groups[i] != "0") { EXPECT_EQ(Of<triangle_mesh>(g).size(), 1u) << "meshes whatever the filter"; }
        }
    }
    // A negative layer colour is colour 0; the later layers are all there.
    const auto out = Convert(path);
    EXPECT_EQ(Child(*out, 1).color_attributes.at(lcol), ega_color(0));
    EXPECT_EQ(Child(*out, 2).color_attributes.at(lcol), ega_color(2));
    // The log shows the colour as stored, -3, although the group's attribute was made from colour
    // 0.
    EXPECT_NE(stdout_.find(" name: 'ODD', color: -3 [not linked]"), std::string::npos);
    EXPECT_TRUE(stderr_.empty());
}

TEST_F(ProReaderTest, ProjectsThatCannotBeRead) {
    ProjectBuilder b(File("good.pro"));
    const int layer = b.Layer("TERRAIN");
    // Spreads 20 points over a small area without repeating one: the pair of remainders by 13 and
    // 11 recurs only after 143 steps.
    for (int i = 0; i < 20; ++i) b.AddPoint(layer, i * 7 % 13, i * 5 % 11, i);
    const std::string good = ReadText(b.Write());
    const std::string empty = File("empty.pro");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the reader opens it.
    std::ofstream(empty) << "";
    const std::string garbage = File("garbage.pro");
    std::ofstream(garbage) << "not a project at all";
    const std::string folder = File("folder.pro");
    std::filesystem::create_directories(folder);
    // Three different failures: a file without content, one with the wrong content, and a path
    // that exists but is a directory. All must end like a missing project, with the error line,
    // the closing line and an empty tree.
    for (const std::string& p : {empty, garbage, folder}) {
        const auto out = Convert(p);
        EXPECT_TRUE(out->children.empty()) << p;
        EXPECT_NE(stdout_.find("CTMProjectFile " + p + " cannot be read\n"), std::string::npos) << p;
        EXPECT_NE(stdout_.find("Conversion finished\n"), std::string::npos) << p;
    }
    // Every truncation of a good project: a tree or the error, never a crash.
    const std::string cut = File("cut.pro");
    // Takes about a hundred cuts spread over the file, starting with an empty one. The step is at
    // least 1 because for a file under 97 bytes the division gives 0 and the loop would not end.
    for (std::size_t n = 0; n < good.size(); n += std::max<std::size_t>(1, good.size() / 97)) {
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << good.substr(0, n);
        const auto out = Convert(cut);
        // The tree is not checked, since a cut may leave enough to read or not. What must hold is
        // that the conversion comes to its closing line.
        EXPECT_NE(stdout_.find("Conversion finished\n"), std::string::npos) << n;
    }
}

}  // namespace
