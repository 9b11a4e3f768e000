// The engine's surfaces: linking and handles, heights, the edge graph against
// the triangulation kit, the link distance and angle, the boundary, contours,
// quick profiles, and polysegment areas against GEOS and closed forms.

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <utility>

#include "platform/delaunay/Delaunay.h"
#include "tests/platform/cad_engine/EngineTest.h"

namespace OrvTest {
namespace {

// A plain place with a height. The area tests further down use z as a mark instead, where 1 makes
// the vertex a radius point.
struct P3 {
    double x, y, z;
};

// The helpers are static because the state they work on belongs to the engine, not to the test
// object. Those that return a value use EXPECT_, as ASSERT_ needs a void function, so they still
// return something after a failure.
class CadEngineSurfaces : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        NewProject();
    }
    // POINT records on the layer; their point numbers.
    static std::vector<int> AddPoints(const std::vector<P3>& points, int layer) {
        // The numbers come back in the order of the points, so numbers[i] belongs to points[i].
        // Several tests map triangulation indices to point numbers this way.
        std::vector<int> numbers;
        for (const auto& p : points) {
            int n = 0;
            NewPoint(p.x, p.y, p.z, layer, 0, &n);
            numbers.push_back(n);
        }
        return numbers;
    }
    // Changes the angle, in radians, and the distance, and keeps the other link settings by
    // reading them first. Zero switches a limit off. The new values take effect at the next link,
    // so call this before Link.
    static void SetLink(double angle, double distance) {
        double reals[3] = {};
        int ints[10] = {};
        char texts[4][TM_SETTINGS_TEXT_SIZE] = {};
        ASSERT_EQ(TM_GetLinkSettings(reals, ints, texts), TM_OK);
        reals[0] = angle, reals[1] = distance;
        ASSERT_EQ(TM_SetLinkSettings(reals, ints, texts), TM_OK);
    }
    // The handle goes in as -1, which asks for the lowest point number of the layer as the
    // surface's handle.
    static int Link(int layer) {
        int handle = -1;
        EXPECT_EQ(TM_DtmLink(layer, &handle), TM_OK);
        return handle;
    }
    // Looks without linking: a layer counts as linked only when the state is 1. The handle is
    // passed on in either case and means something only together with a true result.
    static bool Linked(int layer, int* handle = nullptr) {
        int a = 0, b = 0, state = -1, h = -1;
        EXPECT_EQ(TM_CheckDtm(layer, &a, &h, &b, &state), TM_OK);
        if (handle) *handle = h;
        return state == 1;
    }
    struct Height {
        int found = 0;
        int corners[3] = {};
        double z = 0;
    };
    // Asks for the height at a place. When no triangle holds the place, the call still returns
    // TM_OK and found stays 0, so callers must look at found before using the corners.
    static Height At(int handle, double x, double y) {
        Height h;
        int value = 0;
        EXPECT_EQ(TM_GetDtmElevation(handle, x, y, &h.corners[0], &h.corners[1], &h.corners[2], &value, &h.found,
                                     &h.z),
                  TM_OK);
        return h;
    }
    static P3 Xyz(int number) {
        P3 p{};
        EXPECT_EQ(TM_GetPtXyz(number, &p.x, &p.y, &p.z), TM_OK);
        return p;
    }
    // The surface edges as TM_NumLinksAtPnt and TM_LinkPnt give them, each
    // (lower, higher) once; a point listing a neighbour twice fails the test.
    static std::set<std::pair<int, int>> Edges(const std::vector<int>& numbers) {
        // An edge is met from both of its ends; ordering the pair by number lets the set keep it
        // once. This makes the result comparable with edges gathered from triangles.
        std::set<std::pair<int, int>> edges;
        for (const int n : numbers) {
            int count = -1;
            EXPECT_EQ(TM_NumLinksAtPnt(n, &count), TM_OK);
            std::set<int> seen;
            for (int k = 1; k <= count; ++k) {
                int other = 0;
                EXPECT_EQ(TM_LinkPnt(n, k, &other), TM_OK);
                EXPECT_TRUE(seen.insert(other).second) << n << " lists " << other << " twice";
                edges.insert(std::minmax(n, other));
            }
        }
        return edges;
    }
    static std::vector<int> Boundary(int layer) {
        std::vector<int> loop;
        int n = 0;
        // The loop has no count to go by and stops at the first index the engine refuses, one past
        // the last boundary point. The limit of 100000 keeps a call that never fails from running
        // the test forever.
        for (int k = 1; TM_DtmEdge(layer, k, &n) == TM_OK && k < 100000; ++k) loop.push_back(n);
        return loop;
    }
    // PLINE records in record order on the layer (-1: every layer).
    static std::vector<int> Plines(int layer = -1) {
        int count = 0;
        EXPECT_EQ(TM_GetObjectCount(&count), TM_OK);
        std::vector<int> records;
        for (int r = 1; r <= count; ++r) {
            int type = 0, l = 0;
            // Empty slots fail TM_GetRecInfo and are passed over. Outputs that are not needed are
            // given as null pointers. The ascending order matters to the profile test, which finds
            // new lines at the end of the list.
            if (TM_GetRecInfo(r, &type, &l, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == TM_OK &&
                type == 3 && (layer < 0 || l == layer))
                records.push_back(r);
        }
        return records;
    }
    static std::vector<std::array<double, 2>> ControlPoints(int pline) {
        int count = 0;
        // For a PLINE the last output is the number of control points, and these are read from 1
        // up to and including it.
        EXPECT_EQ(TM_GetRecInfo(pline, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count),
                  TM_OK);
        std::vector<std::array<double, 2>> points;
        for (int i = 1; i <= count; ++i) {
            double x = 0, y = 0;
            EXPECT_EQ(TM_PlineGetCp(pline, i, &x, &y), TM_OK);
            points.push_back({x, y});
        }
        return points;
    }
};

// A fixed-seed cloud of points with heights on a smooth surface.
std::vector<P3> Cloud(unsigned seed, int n, double size) {
    // The standard fixes the numbers of mt19937 but not how uniform_real_distribution turns them
    // into doubles, so another standard library may give another cloud. Tests on a cloud must
    // therefore compare with computed values or use wide bounds, not coordinates written down by
    // hand.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0, size);
    std::vector<P3> points;
    for (int i = 0; i < n; ++i) {
        // Two separate declarators are evaluated from left to right, so x always takes the first
        // number. As arguments of one function call the order would be open.
        const double x = u(random), y = u(random);
        points.push_back({x, y, 20 + 5 * std::sin(x / 17) + 3 * std::cos(y / 11)});
    }
    return points;
}

// Runs row by row with x changing fastest, so point (i, j) has index j * columns + i. In a 3 by 3
// grid with step 10, index 4 is the middle (10, 10) and index 8 is the corner (20, 20).
std::vector<P3> Grid(int columns, int rows, double step, const std::function<double(double, double)>& z) {
    std::vector<P3> points;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) points.push_back({i * step, j * step, z(i * step, j * step)});
    return points;
}

TEST_F(CadEngineSurfaces, HandlesNameSurfacePointsAndLinkingNeedsTriangles) {
    const int layer = NewLayer("DTM");
    const int other = NewLayer("OTHER");
    const auto numbers = AddPoints(Grid(3, 3, 10, [](double, double) { return 1; }), layer);
    int foreign = 0;
    // The point lies inside the grid's area but on another layer, so just its layer can keep it
    // from naming the surface.
    NewPoint(5, 5, 0, other, 0, &foreign);
    EXPECT_FALSE(Linked(layer));

    struct Case {
        const char* what;
        int handle;
        int status;
    };
    // The refused handles come first, while the layer is still unlinked, and the -1 case comes
    // last, after a link by a named point, so it has to replace the handle numbers[4] with the
    // lowest number.
    const Case cases[] = {
        {"a point of another layer", foreign, TM_BAD_ARGUMENT},
        {"no point", 9999, TM_BAD_ARGUMENT},
        {"-2 is no request for the lowest", -2, TM_BAD_ARGUMENT},
        {"a point of the layer", numbers[4], TM_OK},
        {"-1: the lowest point number", -1, TM_OK},
    };
    for (const auto& c : cases) {
        // The call writes the chosen handle back, so it gets a copy and the case keeps its input.
        int handle = c.handle;
        EXPECT_EQ(TM_DtmLink(layer, &handle), c.status) << c.what;
        if (c.status == TM_OK) {
            EXPECT_EQ(handle, c.handle == -1 ? numbers.front() : c.handle) << c.what;
            int checked = -1;
            EXPECT_TRUE(Linked(layer, &checked)) << c.what;
            EXPECT_EQ(checked, handle) << c.what;
        }
    }
    EXPECT_FALSE(Linked(other)) << "one point makes no surface";
    int handle = -1;
    EXPECT_EQ(TM_DtmLink(other, &handle), TM_NO_SURFACE);
    EXPECT_FALSE(Linked(other));
    const int line = NewLayer("LINE");
    // Three points would be enough for a triangle, but on the line y = x they enclose no area.
    AddPoints({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}, line);
    EXPECT_EQ(TM_DtmLink(line, &handle), TM_NO_SURFACE) << "all on one line";

    // Any point number of the linked layer names its surface.
    EXPECT_EQ(At(numbers[8], 12, 13).found, 1);
    int z = 0;
    // The two failures are told apart: the first point exists but its layer has no surface, the
    // second number belongs to no point. TM_DtmLink answers TM_BAD_ARGUMENT for both.
    EXPECT_EQ(TM_GetDtmElevation(foreign, 5, 5, nullptr, nullptr, nullptr, nullptr, &z, nullptr), TM_NO_SURFACE);
    EXPECT_EQ(TM_GetDtmElevation(9999, 5, 5, nullptr, nullptr, nullptr, nullptr, &z, nullptr), TM_NO_SUCH_POINT);
    EXPECT_EQ(TM_DtmEdge(other, 1, &z), TM_NO_SURFACE);

    // Reading another project drops the surfaces.
    NewProject("second.pro");
    EXPECT_FALSE(Linked(0));
}

// Deleting a layer moves the surfaces of the layers after it down with them.
TEST_F(CadEngineSurfaces, SurfacesFollowTheirLayerWhenOneBeforeGoes) {
    // The layers get indices 1, 2 and 3. After BEFORE goes, DTM is 1 and AFTER is 2; after DTM
    // goes too, AFTER is 1, which is after - 2 in the test's terms.
    const int before = NewLayer("BEFORE"), layer = NewLayer("DTM"), after = NewLayer("AFTER");
    AddPoints(Grid(3, 3, 10, [](double, double) { return 0; }), layer);
    AddPoints(Grid(3, 3, 10, [](double, double) { return 0; }), after);
    const int handle = Link(layer);
    Link(after);
    ASSERT_EQ(TM_DeleteLayer(before), TM_OK);
    int moved = -1;
    EXPECT_TRUE(Linked(layer - 1, &moved));
    // The handle is a point number, so it stays the same while the layer's index drops by one.
    EXPECT_EQ(moved, handle);
    EXPECT_TRUE(Linked(after - 1));
    ASSERT_EQ(TM_DeleteLayer(layer - 1), TM_OK);
    EXPECT_TRUE(Linked(after - 2)) << "AFTER, now where DTM was";
    // The new layer takes index 2, which AFTER held a moment ago. A surface left behind at that
    // index would make the new, empty layer look linked.
    EXPECT_EQ(NewLayer("NEW"), after - 1);
    EXPECT_FALSE(Linked(after - 1)) << "the deleted layer's surface went with it";
}

// What unlinks a linked layer: a change to its points or SETs; other changes
// keep the surface.
TEST_F(CadEngineSurfaces, ChangesToTheLayersPointsAndSetsUnlinkIt) {
    // A change gets the records and point numbers of the grid and the two layers; stays tells
    // whether the surface must outlive it. An ASSERT_ inside a change leaves just that lambda, and
    // the test goes on to the check after it.
    struct Case {
        const char* what;
        std::function<void(const std::vector<int>& records, const std::vector<int>& numbers, int layer, int other)>
            change;
        bool stays;
    };
    const Case cases[] = {
        {"a point moves",
         [](auto&, auto& n, int, int) { ASSERT_EQ(TM_PutPtXyz(n[4], 11, 10, 1), TM_OK); }, false},
        {"a height changes",
         [](auto&, auto& n, int, int) { ASSERT_EQ(TM_PutPtXyz(n[4], 10, 10, 7), TM_OK); }, false},
        {"a point is added", [](auto&, auto&, int l, int) { NewPoint(30, 30, 0, l); }, false},
        {"a point is deleted",
         [](auto& r, auto&, int, int) { ASSERT_EQ(TM_DeleteRecs(1, &r[0]), TM_OK); }, false},
        {"a point moves to another layer",
         [](auto& r, auto&, int, int o) { ASSERT_EQ(TM_SetRecInfo(r[0], 1024, o), TM_OK); }, false},
        {"a SET is made on the layer", [](auto&, auto& n, int l, int) { NewSet({n[0], n[1]}, l); }, false},
        {"a SET elsewhere takes a point as radius point",
         [](auto&, auto& n, int, int o) { NewSet({n[0], -n[4], n[2]}, o); }, false},
        {"a point of another layer moves",
         [](auto&, auto&, int, int o) {
             // The point is made and moved on the other layer, so neither step may reach the
             // linked one, even though (2, 2) lies inside its surface.
             int n = 0;
             NewPoint(1, 1, 1, o, 0, &n);
             ASSERT_EQ(TM_PutPtXyz(n, 2, 2, 2), TM_OK);
         },
         true},
        {"a PLINE on the layer",
         [](auto&, auto&, int l, int) {
             const double xy[4] = {0, 0, 5, 5};
             int pline = 0;
             ASSERT_EQ(TM_NewPlineRec(l, 0, 2, xy, &pline), TM_OK);
         },
         true},
        {"a point's colour", [](auto& r, auto&, int, int) { ASSERT_EQ(TM_SetRecInfo(r[0], 1, 3), TM_OK); }, true},
        {"the project is compressed",
         [](auto& r, auto&, int, int) {
             ASSERT_EQ(TM_DeleteRecs(1, &r.back()), TM_OK);  // the text after the points
             // The deleted record is the text, so the deletion touches no surface point and the
             // outcome depends on the compaction. The surface has to stay valid when records are
             // renumbered.
             ASSERT_EQ(TM_CompressProject(), TM_OK);
         },
         true},
    };
    for (const auto& c : cases) {
        // A new project for each case, because a change such as a deleted point would otherwise
        // carry over into the next one.
        NewProject();
        const int layer = NewLayer("DTM"), other = NewLayer("OTHER");
        std::vector<int> records;
        std::vector<int> numbers;
        // Point 4 of this grid is (10, 10) with height 20, so the case of a changed height writes
        // the old x and y and nothing but a new z.
        for (const auto& p : Grid(3, 3, 10, [](double x, double y) { return x + y; })) {
            int n = 0;
            records.push_back(NewPoint(p.x, p.y, p.z, layer, 0, &n));
            numbers.push_back(n);
        }
        int text = 0;
        ASSERT_EQ(TM_NewTextRec(0, 0, 0, 1, 0, 0, 0, 0, other, 0, 0, 0, 0, 0, 0, 1, "T", &text), TM_OK);
        records.push_back(text);
        Link(layer);
        // Without this check, a link that never succeeded would pass all the cases that expect an
        // unlinked layer.
        ASSERT_TRUE(Linked(layer)) << c.what;
        c.change(records, numbers, layer, other);
        EXPECT_EQ(Linked(layer), c.stays) << c.what;
    }
}

// Heights at random places: the triangle found holds the place and the
// height is the barycentric mean of its corners' stored heights; outside
// the hull nothing is found.
TEST_F(CadEngineSurfaces, HeightsAreBarycentricInTheTriangleThatHoldsThePlace) {
    // Places are drawn from -20 to 120 over a cloud within 0 to 100, so both outcomes occur often.
    // The expected height is computed here from the stored corners, without the engine's own
    // formula.
    const int layer = NewLayer("DTM");
    const auto numbers = AddPoints(Cloud(7, 150, 100), layer);
    const int handle = Link(layer);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(-20, 120);
    int inside = 0, outside = 0;
    for (int i = 0; i < 400; ++i) {
        const double x = u(random), y = u(random);
        const Height h = At(handle, x, y);
        // The check goes one way only: a place outside the square is surely outside the hull, but
        // a place inside the square near its border may be outside the hull as well.
        if (x < 0 || x > 100 || y < 0 || y > 100) {
            EXPECT_EQ(h.found, 0) << x << " " << y;
        }
        if (!h.found) {
            ++outside;
            EXPECT_EQ(h.z, TM_NO_HEIGHT);
            continue;
        }
        ++inside;
        const P3 a = Xyz(h.corners[0]), b = Xyz(h.corners[1]), c = Xyz(h.corners[2]);
        // Twice the signed area of the triangle, positive when the corners run counter-clockwise.
        // It is also the divisor of the weights below, so it must not be zero; hence the ASSERT_
        // that follows.
        const double d = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        ASSERT_GT(d, 0) << "corners counter-clockwise";
        // Each weight is the share of the area opposite its corner. For corners (0,0), (10,0),
        // (0,10) and the place (2,3), d is 100, wb is 20/100 = 0.2, wc is 30/100 = 0.3 and wa is
        // the remaining 0.5.
        const double wb = ((x - a.x) * (c.y - a.y) - (y - a.y) * (c.x - a.x)) / d;
        const double wc = ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / d;
        const double wa = 1 - wb - wc;
        // A place in the triangle has no negative weight; the small allowance is for rounding when
        // it lies on an edge.
        EXPECT_GE(std::min({wa, wb, wc}), -1e-9) << x << " " << y;
        EXPECT_NEAR(h.z, wa * a.z + wb * b.z + wc * c.z, 1e-9) << x << " " << y;
    }
    // About half of the 400 places fall inside the square, so these bounds are loose. They make
    // sure that neither branch above was left nearly untested.
    EXPECT_GT(inside, 150);
    EXPECT_GT(outside, 50);

    // At a point the height is the point's own; a corner without a height
    // gives the no-value height.
    const P3 first = Xyz(numbers[10]);
    EXPECT_NEAR(At(handle, first.x, first.y).z, first.z, 1e-9);
    ASSERT_EQ(TM_PutPtXyz(numbers[10], first.x, first.y, TM_NO_HEIGHT), TM_OK);
    // Writing the height unlinked the layer, so it must be linked again before it can be asked. At
    // the point itself the full weight falls on the corner without a height.
    const int again = Link(layer);
    EXPECT_EQ(At(again, first.x, first.y).z, TM_NO_HEIGHT);
}

// Without trimming, the edges of TM_LinkPnt are those of the kit's
// triangulation of the same points; a radius point is left out.
TEST_F(CadEngineSurfaces, EdgeGraphIsTheKitsTriangulation) {
    const int layer = NewLayer("DTM");
    const auto cloud = Cloud(23, 120, 80);
    const auto numbers = AddPoints(cloud, layer);
    std::vector<double> coords;
    // Flattens the cloud to x, y, x, y, so index i in the kit's result means cloud[i] and, through
    // AddPoints, numbers[i].
    for (const auto& p : cloud) coords.push_back(p.x), coords.push_back(p.y);
    const auto triangles = Orv::Platform::triangulate_2d(coords);
    std::set<std::pair<int, int>> expected;
    // Three indices in a row make a triangle. An inner edge comes up in two triangles, in opposite
    // directions; ordering the pair lets the set keep it once.
    for (std::size_t t = 0; t < triangles.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            expected.insert(std::minmax(numbers[triangles[t + k]], numbers[triangles[t + (k + 1) % 3]]));
    Link(layer);
    EXPECT_EQ(Edges(numbers), expected);

    // A point that a SET takes as its radius point is no surface point.
    int radius = 0;
    // The point lies in the middle of the cloud, where it would change the edges around it if the
    // surface took it in.
    NewPoint(40, 40, 0, layer, 0, &radius);
    NewSet({numbers[0], -radius, numbers[1]}, layer);
    // Making the SET unlinked the layer, so the surface is built anew, now without the radius
    // point. The edges must then equal the first result.
    Link(layer);
    int count = -1;
    ASSERT_EQ(TM_NumLinksAtPnt(radius, &count), TM_OK);
    EXPECT_EQ(count, 0);
    // Neighbours are numbered from 1 up to the count, so with a count of 0 even index 1 is
    // refused, and index 0 is refused for any point.
    EXPECT_EQ(TM_LinkPnt(radius, 1, &count), TM_BAD_ARGUMENT);
    EXPECT_EQ(Edges(numbers), expected);
    EXPECT_EQ(TM_LinkPnt(numbers[0], 0, &count), TM_BAD_ARGUMENT);
}

// A grid with a far point (long edges) and a flat sliver on its lower edge:
// the link distance takes the far triangles, the link angle the sliver.
TEST_F(CadEngineSurfaces, LinkDistanceAndAngleTrimTheSurface) {
    const int layer = NewLayer("DTM");
    // The flat triangle (0,0), (30,0), (15,0.5) has an angle of about 176 degrees at its tip,
    // above the limit of 170. The last point is 70 or more from all others, above the limit of 50,
    // while the grid needs no edge that long.
    const auto numbers = AddPoints({{0, 0, 0},
                                    {30, 0, 0},
                                    {15, 0.5, 0},
                                    {0, 10, 0},
                                    {10, 10, 0},
                                    {20, 10, 0},
                                    {30, 10, 0},
                                    {0, 20, 0},
                                    {15, 20, 0},
                                    {30, 20, 0},
                                    {100, 10, 0}},
                                   layer);
    const int far = numbers.back(), sliverTip = numbers[2];
    struct Case {
        const char* what;
        double angle, distance;
        bool sliver, farTriangles;
    };
    const Case cases[] = {
        {"no trimming", 0, 0, true, true},
        {"distance 50", 0, 50, true, false},
        {"angle 170 degrees", 170 * std::numbers::pi / 180, 0, false, true},
        {"both", 170 * std::numbers::pi / 180, 50, false, false},
    };
    for (const auto& c : cases) {
        SetLink(c.angle, c.distance);
        const int handle = Link(layer);
        // At x = 15 the sliver reaches from y = 0 to 0.5, so the place (15, 0.2) is in it and in
        // no other triangle. The place (60, 10) is covered only by triangles at the far point.
        EXPECT_EQ(At(handle, 15, 0.2).found, c.sliver ? 1 : 0) << c.what;
        EXPECT_EQ(At(handle, 60, 10).found, c.farTriangles ? 1 : 0) << c.what;
        int count = -1;
        ASSERT_EQ(TM_NumLinksAtPnt(far, &count), TM_OK);
        EXPECT_EQ(count > 0, c.farTriangles) << c.what;
        const auto boundary = Boundary(layer);
        EXPECT_EQ(std::count(boundary.begin(), boundary.end(), far), c.farTriangles ? 1 : 0) << c.what;
        // While the sliver is there, the boundary runs along its long edge from (0,0) to (30,0)
        // and leaves the tip inside. Once it is trimmed, the boundary passes through the tip.
        EXPECT_EQ(std::count(boundary.begin(), boundary.end(), sliverTip), c.sliver ? 0 : 1) << c.what;
    }
    // No two of these points are closer than 10, so with a limit of 5 no triangle can remain.
    SetLink(0, 5);
    int handle = -1;
    EXPECT_EQ(TM_DtmLink(layer, &handle), TM_NO_SURFACE) << "every triangle trimmed";
}

// The angle rule works round after round: on a random cloud every triangle
// left on the boundary has no angle above the limit, every triangle taken
// away had one, and some were taken from inside the first boundary.
TEST_F(CadEngineSurfaces, LinkAngleIsAppliedUntilTheBoundaryHolds) {
    // The kit's triangulation is the full, untrimmed surface. Each of its triangles is sorted into
    // kept or removed by asking the engine at its centroid, and the rule is then checked on both
    // groups.
    const int layer = NewLayer("DTM");
    const auto cloud = Cloud(5, 200, 100);
    const auto numbers = AddPoints(cloud, layer);
    std::vector<double> coords;
    for (const auto& p : cloud) coords.push_back(p.x), coords.push_back(p.y);
    const auto kit = Orv::Platform::triangulate_2d(coords);
    const double limit = 110 * std::numbers::pi / 180;
    SetLink(limit, 0);
    const int handle = Link(layer);
    // Gives the largest angle of a triangle in radians, from the directions of the two sides at
    // each corner. Directions of 170 and -170 degrees differ by 340, which the fold at pi turns
    // into the real 20.
    auto largest = [&](const std::array<std::size_t, 3>& t) {
        double best = 0;
        for (int k = 0; k < 3; ++k) {
            const P3 &a = cloud[t[k]], &b = cloud[t[(k + 1) % 3]], &c = cloud[t[(k + 2) % 3]];
            const double u = std::atan2(b.y - a.y, b.x - a.x), v = std::atan2(c.y - a.y, c.x - a.x);
            double angle = std::fabs(u - v);
            if (angle > std::numbers::pi) angle = 2 * std::numbers::pi - angle;
            best = std::max(best, angle);
        }
        return best;
    };
    std::vector<std::array<std::size_t, 3>> kept, removed;
    std::map<std::pair<int, int>, int> keptEdges, kitEdges;
    for (std::size_t t = 0; t < kit.size(); t += 3) {
        const std::array<std::size_t, 3> tri{kit[t], kit[t + 1], kit[t + 2]};
        // Counts how many triangles use an edge: 1 on the hull, 2 inside. std::minmax returns
        // references to the temporary casts, which live until the end of the full expression, so
        // the result must be used at once and not kept in an auto variable.
        for (int k = 0; k < 3; ++k) ++kitEdges[std::minmax(static_cast<int>(tri[k]), static_cast<int>(tri[(k + 1) % 3]))];
        const double cx = (cloud[tri[0]].x + cloud[tri[1]].x + cloud[tri[2]].x) / 3;
        const double cy = (cloud[tri[0]].y + cloud[tri[1]].y + cloud[tri[2]].y) / 3;
        const Height h = At(handle, cx, cy);
        // Compared as sets, because the engine may start the triangle at another corner.
        std::set<int> corners(h.corners, h.corners + 3);
        const std::set<int> own{numbers[tri[0]], numbers[tri[1]], numbers[tri[2]]};
        if (h.found) {
            EXPECT_EQ(corners, own) << "the centroid lies in its own triangle";
            kept.push_back(tri);
            // Counted over the kept triangles alone, so a count of 1 here marks an edge on the
            // border of the trimmed surface, including borders that trimming laid open.
            for (int k = 0; k < 3; ++k)
                ++keptEdges[std::minmax(static_cast<int>(tri[k]), static_cast<int>(tri[(k + 1) % 3]))];
        } else {
            removed.push_back(tri);
        }
    }
    ASSERT_FALSE(removed.empty());
    bool innerRemoved = false;
    for (const auto& t : removed) {
        EXPECT_GT(largest(t), limit);
        // A removed triangle without a hull edge could be reached only after a neighbour had gone,
        // which proves that the rule was applied again to the new boundary.
        bool onHull = false;
        for (int k = 0; k < 3; ++k)
            onHull = onHull || kitEdges[std::minmax(static_cast<int>(t[k]), static_cast<int>(t[(k + 1) % 3]))] == 1;
        innerRemoved = innerRemoved || !onHull;
    }
    EXPECT_TRUE(innerRemoved) << "a second round took a triangle the first boundary did not touch";
    for (const auto& t : kept) {
        // Only kept triangles on the border have to obey the limit. One further inside may have a
        // larger angle, because the rule never got to it.
        bool boundary = false;
        for (int k = 0; k < 3; ++k)
            boundary =
                boundary || keptEdges[std::minmax(static_cast<int>(t[k]), static_cast<int>(t[(k + 1) % 3]))] == 1;
        if (boundary) {
            EXPECT_LE(largest(t), limit);
        }
    }
}

TEST_F(CadEngineSurfaces, BoundaryRunsCounterClockwiseFromTheLowestPoint) {
    const int layer = NewLayer("DTM");
    // Numbered so that the lowest point number is not the first corner of
    // the grid: the centre point first, then the grid row by row.
    int centre = 0;
    // The centre gets the lowest number of the layer but is not on the boundary, so the loop has
    // to start at the lowest number among the boundary points, the corner (0,0).
    NewPoint(10, 10, 0, layer, 0, &centre);
    const auto grid = Grid(3, 3, 10, [](double, double) { return 0; });
    std::vector<int> numbers;
    for (const auto& p : grid)
        if (p.x != 10 || p.y != 10) numbers.push_back(AddPoints({p}, layer)[0]);
    // numbers: (0,0) (10,0) (20,0) (0,10) (20,10) (0,20) (10,20) (20,20)
    Link(layer);
    // Counter-clockwise means along the bottom to the right, up the right side, back along the top
    // and down the left side. The first point is not repeated at the end.
    EXPECT_EQ(Boundary(layer), (std::vector{numbers[0], numbers[1], numbers[2], numbers[4], numbers[7], numbers[6],
                                            numbers[5], numbers[3]}));
    int n = 0;
    // The loop has 8 points, so 9 is the first index past it and 0 lies before the first.
    EXPECT_EQ(TM_DtmEdge(layer, 9, &n), TM_BAD_ARGUMENT);
    EXPECT_EQ(TM_DtmEdge(layer, 0, &n), TM_BAD_ARGUMENT);
}

// Contours: every vertex lies on a surface edge where the edge passes the
// contour's level; on a cone each level is one closed line.
TEST_F(CadEngineSurfaces, ContourVerticesLieOnEdgesAtTheirLevel) {
    const int layer = NewLayer("DTM"), target = NewLayer("CONT");
    // The tip has height 10 and the five rings, at radius 10 to 50 with 12 points each, have
    // heights 9 down to 5. Each ring is turned by 0.1 radians against the one before.
    std::vector<P3> cone{{0, 0, 10}};
    for (int ring = 1; ring <= 5; ++ring)
        for (int k = 0; k < 12; ++k) {
            const double a = k * std::numbers::pi / 6 + ring * 0.1;
            cone.push_back({ring * 10 * std::cos(a), ring * 10 * std::sin(a), 10.0 - ring});
        }
    const auto numbers = AddPoints(cone, layer);
    Link(layer);
    // The first number is the interval and the third the height from which levels are counted.
    // Levels at 0.5 plus whole numbers fall halfway between the rings, so no contour passes
    // through a surface point.
    double reals[3] = {1, 0, 0.5};
    int ints[13] = {};
    char texts[3][TM_SETTINGS_TEXT_SIZE] = {};
    ASSERT_EQ(TM_SetContourSettings(reals, ints, texts), TM_OK);
    ASSERT_EQ(TM_GenerateContours(0, layer, target, target), TM_OK);
    const auto edges = Edges(numbers);
    const auto lines = Plines(target);
    ASSERT_EQ(lines.size(), 5u) << "levels 5.5 to 9.5, one closed line each";
    std::set<double> levels;
    for (const int line : lines) {
        double header[4] = {};
        ASSERT_EQ(TM_PlineGetHeader(line, header), TM_OK);
        const double level = header[2];
        levels.insert(level);
        const auto points = ControlPoints(line);
        // A closed line repeats its first point at the end, so the smallest one, around a
        // triangle, has 4 control points.
        ASSERT_GE(points.size(), 4u);
        EXPECT_EQ(points.front(), points.back()) << level;
        for (const auto& p : points) {
            bool onEdge = false;
            for (const auto& [i, j] : edges) {
                const P3 a = Xyz(i), b = Xyz(j);
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                // The vertex is projected on the edge: t is its position from 0 at a to 1 at b and
                // off its distance from the edge's line. An edge counts when the vertex is on it
                // and the height interpolated at t equals the level.
                const double t = ((p[0] - a.x) * (b.x - a.x) + (p[1] - a.y) * (b.y - a.y)) / (len * len);
                const double off = std::fabs((p[0] - a.x) * (b.y - a.y) - (p[1] - a.y) * (b.x - a.x)) / len;
                if (t < -1e-12 || t > 1 + 1e-12 || off > 1e-9) continue;
                if (std::fabs(a.z + t * (b.z - a.z) - level) < 1e-9) onEdge = true;
            }
            EXPECT_TRUE(onEdge) << level << ": " << p[0] << " " << p[1];
        }
    }
    EXPECT_EQ(levels, (std::set<double>{5.5, 6.5, 7.5, 8.5, 9.5}));

    // A random surface: every vertex on an edge at its level (not checked
    // for closure: lines end at the boundary).
    NewProject("random.pro");
    const int dtm = NewLayer("DTM"), cont = NewLayer("CONT");
    const auto cloud = AddPoints(Cloud(3, 80, 100), dtm);
    Link(dtm);
    // Levels are now 0.1 + 0.75 * k for whole k.
    reals[0] = 0.75, reals[2] = 0.1;
    ASSERT_EQ(TM_SetContourSettings(reals, ints, texts), TM_OK);
    ASSERT_EQ(TM_GenerateContours(0, dtm, cont, cont), TM_OK);
    const auto randomEdges = Edges(cloud);
    const auto randomLines = Plines(cont);
    ASSERT_GT(randomLines.size(), 5u);
    std::size_t checked = 0;
    for (const int line : randomLines) {
        double header[4] = {};
        ASSERT_EQ(TM_PlineGetHeader(line, header), TM_OK);
        // Turns the level back into its step number, which must be whole: a level of 20.35 gives
        // 20.25 / 0.75 = 27.
        const double steps = (header[2] - 0.1) / 0.75;
        EXPECT_NEAR(steps, std::round(steps), 1e-9);
        for (const auto& p : ControlPoints(line)) {
            bool onEdge = false;
            for (const auto& [i, j] : randomEdges) {
                const P3 a = Xyz(i), b = Xyz(j);
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                const double t = ((p[0] - a.x) * (b.x - a.x) + (p[1] - a.y) * (b.y - a.y)) / (len * len);
                const double off = std::fabs((p[0] - a.x) * (b.y - a.y) - (p[1] - a.y) * (b.x - a.x)) / len;
                if (t < -1e-12 || t > 1 + 1e-12 || off > 1e-9) continue;
                if (std::fabs(a.z + t * (b.z - a.z) - header[2]) < 1e-9) onEdge = true;
            }
            EXPECT_TRUE(onEdge) << header[2] << ": " << p[0] << " " << p[1];
            ++checked;
        }
    }
    // Shows that the loops above really looked at vertices and did not pass on an empty list.
    EXPECT_GT(checked, 100u);

    reals[0] = 0;
    ASSERT_EQ(TM_SetContourSettings(reals, ints, texts), TM_OK);
    EXPECT_EQ(TM_GenerateContours(0, dtm, cont, cont), TM_BAD_ARGUMENT) << "no interval";
    // The heights of the cloud lie between 12 and 28, so this interval would ask for thousands of
    // millions of levels and has to be refused before any line is made.
    reals[0] = 1e-9;
    ASSERT_EQ(TM_SetContourSettings(reals, ints, texts), TM_OK);
    EXPECT_EQ(TM_GenerateContours(0, dtm, cont, cont), TM_BAD_ARGUMENT) << "too many levels";
    // The tiny interval is still set, so this result also shows that the layer without a surface
    // is reported first.
    EXPECT_EQ(TM_GenerateContours(0, cont, cont, cont), TM_NO_SURFACE);
}

// Quick profiles: one marked PLINE per linked layer crossed; its control
// points are (distance, height) at the entry, the exit and every edge
// crossing, and each height is the surface's at that place.
TEST_F(CadEngineSurfaces, QuickProfileFollowsEachCrossedSurface) {
    const int a = NewLayer("A"), b = NewLayer("B"), c = NewLayer("C");
    const auto na = AddPoints(Cloud(17, 60, 30), a);
    // Heights on a plane, so the profile over B can be checked against the formula as well as
    // against the surface. A and B share the square from 0 to 30, and the line crosses both.
    AddPoints(Grid(4, 4, 10, [](double x, double y) { return 100 + x - 2 * y; }), b);
    AddPoints(Grid(2, 2, 5, [](double, double) { return 0; }), c);  // [0, 5]², linked, missed below
    const int ha = Link(a);
    Link(b);
    const int hc = Link(c);
    (void)hc;
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        int made;
    };
    // The first line leaves C out: where x is between 0 and 5 its y is already above 10, beyond
    // C's square. Only A and B therefore get a profile.
    const Case cases[] = {
        {"across A and B", -10, 8, 45, 22, 2},
        {"misses every surface", -50, -50, -40, -60, 0},
    };
    for (const auto& k : cases) {
        const auto before = Plines();
        int value = -1, made = -1;
        double length = 0;
        ASSERT_EQ(TM_QuickProfile(0, "*", k.x1, k.y1, k.x2, k.y2, &value, &made, &length), TM_OK) << k.what;
        EXPECT_EQ(made, k.made) << k.what;
        EXPECT_NEAR(length, std::hypot(k.x2 - k.x1, k.y2 - k.y1), 1e-12);
        const auto after = Plines();
        ASSERT_EQ(after.size(), before.size() + static_cast<std::size_t>(k.made)) << k.what;
        // New records are added behind the existing ones, so the lines made by this call are those
        // after the earlier count.
        for (std::size_t i = before.size(); i < after.size(); ++i) {
            const int line = after[i];
            int layer = -1, marks = 0;
            ASSERT_EQ(TM_GetRecInfo(line, nullptr, &layer, nullptr, nullptr, nullptr, nullptr, nullptr, &marks,
                                    nullptr),
                      TM_OK);
            // The bit 0x80 is the mark a quick profile leaves on its PLINE; other bits are left
            // open here.
            EXPECT_EQ(marks & 0x80, 0x80);
            int handle = -1;
            ASSERT_TRUE(Linked(layer, &handle));
            const auto points = ControlPoints(line);
            ASSERT_GE(points.size(), 3u);
            // Distances must grow strictly, so a line passing a place shared by two triangles may
            // not store that crossing twice.
            for (std::size_t j = 1; j < points.size(); ++j) EXPECT_GT(points[j][0], points[j - 1][0]);
            for (const auto& p : points) {
                // The first coordinate of a control point is a distance along the line; divided by
                // the length it gives the share by which to go from the start to the end, and so
                // the place on the ground.
                const double f = p[0] / length;
                const Height h = At(handle, k.x1 + f * (k.x2 - k.x1), k.y1 + f * (k.y2 - k.y1));
                ASSERT_EQ(h.found, 1) << k.what << " at " << p[0];
                EXPECT_NEAR(p[1], h.z, 1e-9) << k.what << " at " << p[0];
            }
            if (layer == b) {
                // The grid [0, 30]² with its plane height: entry at x = 0, exit at x = 30.
                EXPECT_NEAR(points.front()[0], length * 10 / 55, 1e-9);
                EXPECT_NEAR(points.back()[0], length * 40 / 55, 1e-9);
                // The line goes 55 in x and 14 in y. It meets x = 0 after 10/55 of its way, at y =
                // 8 + 14 * 10/55, about 10.55, where the plane height 100 + x - 2y is about 78.91.
                EXPECT_NEAR(points.front()[1], 100 + 0 - 2 * (8 + 14.0 * 10 / 55), 1e-9);
            }
        }
    }
    int value = 0, made = 0;
    double length = 0;
    EXPECT_EQ(TM_QuickProfile(0, "B", -10, 8, 45, 22, &value, &made, &length), TM_OK);
    EXPECT_EQ(made, 1) << "only the named layer";
    EXPECT_EQ(TM_QuickProfile(0, "NOSUCH", -10, 8, 45, 22, &value, &made, &length), TM_NO_SUCH_LAYER);
    // Start and end are the same place, so there is no direction to follow, and the call is
    // refused rather than giving an empty profile.
    EXPECT_EQ(TM_QuickProfile(0, "*", 3, 3, 3, 3, &value, &made, &length), TM_BAD_ARGUMENT);
    EXPECT_EQ(TM_QuickProfile(0, nullptr, 0, 0, 1, 1, &value, &made, &length), TM_BAD_ARGUMENT);
    (void)ha, (void)na;
}

// ---------------------------------------------------------------- areas

struct Shape {
    std::vector<P3> vertices;  // a vertex with z = 1 is a radius point
};

// A closed SET of the shape, as a polysegment handle.
int ShapePath(const Shape& shape) {
    // Every vertex makes its own point, so the closing vertex is a second point at the first one's
    // place, and the line is closed by coordinates and not by a shared number. The caller owns the
    // returned handle and releases it with TM_DeletePolyseg.
    std::vector<int> numbers;
    for (const auto& v : shape.vertices) {
        int n = 0, record = 0;
        EXPECT_EQ(TM_NewPtRec(v.x, v.y, 0, 0, 0, 0, &n, &record), TM_OK);
        numbers.push_back(v.z == 1 ? -n : n);
    }
    int set = 0;
    EXPECT_EQ(TM_NewSetRec(0, 0, static_cast<int>(numbers.size()), numbers.data(), &set), TM_OK);
    double begin = 0, length = 0, elements = 0;
    int handle = 0;
    EXPECT_EQ(TM_ComputePolysegRec(set, 0, 0, &begin, &length, &elements, &handle), TM_OK);
    return handle;
}

// Builds a polygon from the engine's own elements, with arcs broken into short chords, and lets
// GEOS compute its area. It therefore checks the area formula for the elements, not how the
// elements were made from the SET.
double GeosArea(GEOSContextHandle_t h, int handle) {
    std::vector<std::array<double, 2>> ring;
    for (const auto& e : Engine::PolysegElements(handle)) {
        // The start is taken from the first element alone and each element then adds its end,
        // which needs the elements to follow one another without gaps.
        if (ring.empty()) ring.push_back({e.x1, e.y1});
        if (!e.arc) {
            ring.push_back({e.x2, e.y2});
            continue;
        }
        const double r = std::fabs(e.radius), sweep = e.length / r;
        const double start = std::atan2(e.y1 - e.cy, e.x1 - e.cx);
        const double sense = e.radius > 0 ? -1 : 1;  // positive radius turns clockwise
        // The loss from using chords is small: each step d takes a share of about d * d / 6 from
        // the sector, which even for a half circle in 4000 steps is about 1e-7, below the
        // tolerance of 1e-6 in the test.
        for (int i = 1; i <= 4000; ++i) {
            const double a = start + sense * sweep * i / 4000;
            ring.push_back({e.cx + r * std::cos(a), e.cy + r * std::sin(a)});
        }
    }
    // GEOS needs a ring whose last point equals the first exactly. The end of an arc is computed
    // by cosine and sine and may be off in the last digits, so the start is added again in that
    // case.
    if (ring.front() != ring.back()) ring.push_back(ring.front());
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(ring.size()), 2);
    for (unsigned i = 0; i < ring.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, ring[i][0], ring[i][1]);
    // The ring takes over the sequence and the polygon takes over the ring, so destroying the
    // polygon below frees all three; freeing them one by one would free them twice.
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
    double area = -1;
    GEOSArea_r(h, polygon, &area);
    GEOSGeom_destroy_r(h, polygon);
    return area;
}

// Random star-shaped closed lines with arcs bulging out and in, both ways
// round: the engine's area is GEOS's area of the densified line.
TEST_F(CadEngineSurfaces, PolysegAreaMatchesGeosOnDensifiedLines) {
    const std::unique_ptr<GEOSContextHandle_HS, void (*)(GEOSContextHandle_t)> context(GEOS_init_r(),
                                                                                               GEOS_finish_r);
    std::mt19937 random(140);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int s = 0; s < 60; ++s) {
        // Gives 4 to 9 corners.
        const int n = 4 + static_cast<int>(unit(random) * 6);
        const bool clockwise = unit(random) < 0.5;
        // The shapes are at most 200 across but lie far from the origin. Products of such
        // coordinates are around 3e12, where neighbouring doubles are about 0.0005 apart, so an
        // area formula on raw coordinates loses digits here.
        const double ox = 500000 + unit(random) * 1000, oy = 6000000 + unit(random) * 1000;
        std::vector<std::array<double, 2>> corners;
        for (int i = 0; i < n; ++i) {
            // A corner strays by at most 0.3 of a step from its regular direction, so the corners
            // keep their order around the centre and the straight sides cannot cross.
            const double a = (clockwise ? -1 : 1) * 2 * std::numbers::pi * (i + 0.3 * unit(random)) / n;
            const double r = 50 + 50 * unit(random);
            corners.push_back({ox + r * std::cos(a), oy + r * std::sin(a)});
        }
        Shape shape;
        double perimeterChords = 0;
        // Runs one past the last corner, so that the first is added again to close the line; the
        // break then keeps it from starting another side.
        for (int i = 0; i <= n; ++i) {
            const auto& p = corners[static_cast<std::size_t>(i % n)];
            shape.vertices.push_back({p[0], p[1], 0});
            if (i == n) break;
            const auto& q = corners[static_cast<std::size_t>((i + 1) % n)];
            perimeterChords += std::hypot(q[0] - p[0], q[1] - p[1]);
            if (unit(random) < 0.5) continue;
            // A radius point off the chord's middle, 1.5 to 4 chords away, on
            // either side: a shallow arc out or in.
            const double mx = (p[0] + q[0]) / 2, my = (p[1] + q[1]) / 2;
            const double dx = q[0] - p[0], dy = q[1] - p[1], len = std::hypot(dx, dy);
            // The nearer the radius point, the deeper the arc: at 1.5 chords from the middle the
            // arc turns by about 37 degrees, at 4 chords by about 14. The sign of side puts the
            // point to the left or right of the side.
            const double side = unit(random) < 0.5 ? -1 : 1, far = (1.5 + 2.5 * unit(random)) * len;
            shape.vertices.push_back({mx - side * dy / len * far, my + side * dx / len * far, 1});
        }
        const int handle = ShapePath(shape);
        double area = -1, length = -1;
        ASSERT_EQ(TM_AreaOfPolyseg(handle, &area, 0, 0, &length), TM_OK);
        const double expected = GeosArea(context.get(), handle);
        // The area is positive for both directions of travel, so no sign is corrected for the
        // clockwise shapes.
        EXPECT_NEAR(area, expected, 1e-6 * expected) << "shape " << s;
        double elementLengths = 0;
        for (const auto& e : Engine::PolysegElements(handle)) elementLengths += e.length;
        EXPECT_NEAR(length, elementLengths, 1e-9);
        // An arc is never shorter than its chord, so the straight perimeter is a lower limit that
        // does not depend on the engine's elements.
        EXPECT_GE(length, perimeterChords - 1e-9);
        EXPECT_EQ(TM_DeletePolyseg(handle), TM_OK);
    }
}

TEST_F(CadEngineSurfaces, PolysegAreaOfCirclesAndHalfCircles) {
    const double r = 7.5, cx = 312000, cy = 5400000, pi = std::numbers::pi;
    // A place on the circle by its angle in degrees, as an ordinary vertex with z = 0; centre has
    // z = 1 and is thus a radius point when it stands between two such places.
    auto at = [&](double degrees, double z = 0) {
        return P3{cx + r * std::cos(degrees * pi / 180), cy + r * std::sin(degrees * pi / 180), z};
    };
    const P3 centre{cx, cy, 1};
    struct Case {
        const char* what;
        Shape shape;
        double area, length;
    };
    // The two half circles show how closing works: both have the area pi * r * r / 2, about 88.36,
    // but the length counts only the line as given, about 38.56 with the diameter and 23.56
    // without it.
    const Case cases[] = {
        {"circle, four quarter arcs counter-clockwise",
         {{at(0), centre, at(90), centre, at(180), centre, at(270), centre, at(0)}},
         pi * r * r,
         2 * pi * r},
        {"circle clockwise",
         {{at(0), centre, at(270), centre, at(180), centre, at(90), centre, at(0)}},
         pi * r * r,
         2 * pi * r},
        {"half circle closed by its diameter",
         {{at(0), centre, at(90), centre, at(180), at(0)}},
         pi * r * r / 2,
         pi * r + 2 * r},
        {"half circle left open: the ends are joined",
         {{at(180), centre, at(90), centre, at(0)}},
         pi * r * r / 2,
         pi * r},
        {"a square", {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}}, 16, 16},
    };
    for (const auto& c : cases) {
        const int handle = ShapePath(c.shape);
        double area = -1, length = -1;
        ASSERT_EQ(TM_AreaOfPolyseg(handle, &area, 3, 4, &length), TM_OK) << c.what;
        EXPECT_NEAR(area, c.area, 1e-9 * c.area) << c.what;
        EXPECT_NEAR(length, c.length, 1e-9 * c.length) << c.what;
        EXPECT_EQ(TM_DeletePolyseg(handle), TM_OK);
        double dead = 0;
        // A handle must be refused once it has been released, rather than giving the area of a
        // polysegment that no longer exists.
        EXPECT_EQ(TM_AreaOfPolyseg(handle, &dead, 0, 0, &dead), TM_BAD_ARGUMENT) << "freed";
    }
}

}  // namespace
}  // namespace OrvTest
