/*
 * Builds small coordinate managers from datums and transformation definitions, rebuilds them, and
 * checks the operations and stored datum paths that result. Graph() makes a manager whose datum
 * letters and definition numbers follow from its arguments, PathText() looks a path up, and
 * Describe() turns it into text that can be compared with a literal. Paths exist only after a
 * successful rebuild, so the tests rebuild before they look one up. The random test takes
 * reachability and length from Boost's search and the choice between equally short chains from
 * ReferencePaths().
 */
#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/breadth_first_search.hpp>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;

// Far from the WGS 84 ellipsoid, so that the WGS 84 datum every rebuild
// adds stays apart from the graph under test.
geodetic_datum Datum(const std::string& name) {
    return geodetic_datum(name, datum_ellipsoid::international_1924(), datum_meridian());
}

transformation_matrix Helmert(double dx) { return transformation_matrix(dx, 0, 0, unit_of_measure::meter()); }

// Datum i gets the letter 'A' + i and pair k becomes definition k, so the pair (0, 1) in first
// place reads as "dA t0 dB" in a path. Callers must rebuild the result themselves.
coordinate_manager Graph(std::int32_t datums, const std::vector<std::pair<int, int>>& edges) {
    coordinate_manager m;
    for (std::int32_t i = 0; i < datums; ++i) m.add_datum(Datum(std::string(1, static_cast<char>('A' + i))));
    // A rebuild without a current datum fails, so datum 0 is selected whenever there is one.
    if (datums > 0) m.select_current_datum(0);
    const transformation_matrix h = Helmert(1);
    for (const auto& [s, t] : edges)
        m.add_transformation_definition(m.datum_name(s), m.datum_name(t), &h, 0);
    return m;
}

// A path as "dA t0 dB": datum operations by name, definitions by index.
std::string Describe(const coordinate_manager& m, const datum_transformation& path) {
    std::string out;
    for (const operation* op : path.operations()) {
        if (!out.empty()) out += ' ';
        bool named = false;
        // Operations are recognised by address, not by name, so a path that holds an operation
        // from another manager, or one left over from an earlier build, shows up as "?" and fails
        // the comparison.
        for (std::size_t i = 0; i < m.datum_operations().size(); ++i)
            if (m.datum_operations()[i] == op) {
                out += "d" + m.datum_name(static_cast<std::int32_t>(i));
                named = true;
            }
        for (std::size_t k = 0; k < m.transformation_operations().size(); ++k)
            if (m.transformation_operations()[k] == op) {
                out += "t" + std::to_string(k);
                named = true;
            }
        if (!named) out += "?";
    }
    return out;
}

// Gives "none" where no path is stored. The checks are EXPECT and not ASSERT because a fatal
// assertion can only be used in a function returning void.
std::string PathText(const coordinate_manager& m, std::int32_t from, std::int32_t to) {
    const datum_transformation* p = m.find_datum_path(from, to);
    if (p == nullptr) return "none";
    EXPECT_EQ(p->source_datum(), from);
    EXPECT_EQ(p->target_datum(), to);
    return Describe(m, *p);
}

TEST(DatumGraph, StoredPathsOfSmallManagers) {
    struct Row {
        const char* what;
        std::int32_t datums;
        std::vector<std::pair<int, int>> edges;
        int from;
        int to;
        const char* path;
    };
    // In the diamond both routes from A to D take two steps. The one through B wins because
    // definition 0 (A-B) comes before definition 1 (A-C); from D, definition 2 (B-D) likewise
    // comes before definition 3 (C-D). With A-B and B-A both defined, t0 serves both directions
    // and t1 stays unused.
    const Row rows[] = {
        {"A-B-C", 3, {{0, 1}, {1, 2}}, 0, 2, "dA t0 dB t1 dC"},
        {"A-B-C reversed", 3, {{0, 1}, {1, 2}}, 2, 0, "dC t1 dB t0 dA"},
        {"A-B-C to itself", 3, {{0, 1}, {1, 2}}, 1, 1, "dB"},
        {"A-B and B-A, forward", 2, {{0, 1}, {1, 0}}, 0, 1, "dA t0 dB"},
        {"A-B and B-A, backward", 2, {{0, 1}, {1, 0}}, 1, 0, "dB t0 dA"},
        {"diamond through B", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, 0, 3, "dA t0 dB t2 dD"},
        {"diamond back through B", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, 3, 0, "dD t2 dB t0 dA"},
        {"C alone, itself", 3, {{0, 1}}, 2, 2, "dC"},
        {"C alone, from it", 3, {{0, 1}}, 2, 0, "none"},
        {"C alone, to it", 3, {{0, 1}}, 0, 2, "none"},
        {"negative source", 2, {{0, 1}}, -1, 1, "none"},
        {"negative target", 2, {{0, 1}}, 0, -1, "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        coordinate_manager m = Graph(r.datums, r.edges);
        EXPECT_TRUE(m.rebuild());
        EXPECT_EQ(PathText(m, r.from, r.to), r.path);
    }
}

TEST(DatumGraph, EveryPairHasOnePath) {
    // D has no definition, so it stands alone at index 3, and the datum added by the rebuild lands
    // at index 4.
    coordinate_manager m = Graph(4, {{0, 1}, {1, 2}});
    ASSERT_TRUE(m.rebuild());
    // The WGS 84 datum the rebuild adds is joined to nothing of International 1924.
    ASSERT_EQ(m.datum_count(), 5);
    EXPECT_EQ(m.datum_name(4), "World Geodetic System 1984 ensemble");
    EXPECT_EQ(m.transformation_definitions().size(), 2u);
    for (std::int32_t s = 0; s < m.datum_count(); ++s)
        for (std::int32_t t = 0; t < m.datum_count(); ++t) {
            // A to C has a path, and D to D has one too, since a datum always reaches itself; D to
            // A and D to the added datum have none.
            const bool joined = s == t || (s < 3 && t < 3);
            EXPECT_EQ(m.find_datum_path(s, t) != nullptr, joined) << s << " to " << t;
        }
}

TEST(DatumGraph, NoDatumsNoPaths) {
    coordinate_manager m;
    // The current datum is given by a name that no datum bears, so there is nothing to build from.
    m.set_current_datum_name("Nowhere");
    EXPECT_FALSE(m.rebuild());
    // The failed rebuild must not add the WGS 84 datum either, so the count stays at zero.
    EXPECT_EQ(m.datum_count(), 0);
    EXPECT_EQ(m.find_datum_path(0, 0), nullptr);
    EXPECT_TRUE(m.datum_operations().empty());
}

// A definition naming a datum the manager does not hold, and one without an
// operation, join nothing; the first joining definition with an operation
// makes the path.
TEST(DatumGraph, UnresolvedAndEmptyDefinitionsFormNoEdge) {
    {
        coordinate_manager m = Graph(2, {});
        transformation_definition unknown;
        unknown.set_datum_names("B", "Elsewhere", false);
        const transformation_matrix h = Helmert(5);
        unknown.set_transformation(&h);
        m.add_transformation_definition(unknown);
        ASSERT_TRUE(m.rebuild());
        // The name that is not found must not be replaced by the current datum, A, which would
        // join B to A.
        EXPECT_EQ(PathText(m, 1, 0), "none") << "not the current datum's edge";
        // The definition keeps its slot, holding null, so that operation k still belongs to
        // definition k.
        EXPECT_EQ(m.transformation_operations()[0], nullptr);
        // B is held at index 1, yet the source reads -1: one missing name leaves the other end
        // without an index too.
        EXPECT_EQ(m.transformation_definitions()[0].source_datum().index(), -1);
    }
    {
        coordinate_manager m = Graph(2, {});
        const transformation_grid empty(3);
        m.add_transformation_definition("A", "B", &empty, 0);
        ASSERT_TRUE(m.rebuild());
        EXPECT_EQ(m.transformation_operations()[0], nullptr);
        EXPECT_EQ(PathText(m, 0, 1), "none") << "no path through no transformation";
        const transformation_matrix h = Helmert(2);
        // This becomes definition 1 and is written from B to A, so the path from A to B walks it
        // backwards. The second rebuild has to pick it up and pass over the null operation of
        // definition 0.
        m.add_transformation_definition("B", "A", &h, 0);
        ASSERT_TRUE(m.rebuild());
        EXPECT_EQ(PathText(m, 0, 1), "dA t1 dB");
    }
}

TEST(DatumGraph, OperationsCarryNamesIdsAndOwner) {
    coordinate_manager m = Graph(3, {{0, 1}, {2, 1}});
    ASSERT_TRUE(m.rebuild());
    // The loop includes the datum added by the rebuild. A datum operation starts and ends on the
    // same datum, so its source name and its target id are both compared with index i.
    for (std::int32_t i = 0; i < m.datum_count(); ++i) {
        const operation* op = m.datum_operations()[static_cast<std::size_t>(i)];
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->source().crs_name, m.datum_name(i));
        EXPECT_EQ(op->target().crs_id, i);
        EXPECT_EQ(op->owner(), &m);
    }
    // The second definition runs from C to B, so here the source index, 2, is larger than the
    // target index, 1; an operation that put its ends in index order would fail.
    for (std::size_t k = 0; k < m.transformation_definitions().size(); ++k) {
        const transformation_definition& d = m.transformation_definitions()[k];
        const operation* op = m.transformation_operations()[k];
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->source().crs_name, d.source_datum().name());
        EXPECT_EQ(op->target().crs_name, d.target_datum().name());
        EXPECT_EQ(op->source().crs_id, d.source_datum().index());
        EXPECT_EQ(op->target().crs_id, d.target_datum().index());
        EXPECT_EQ(op->owner(), &m);
    }
    // A copy of a built manager rebuilds: its operations are its own.
    const coordinate_manager copy = m;
    // Without this check an empty copy would pass, because the loops below would have nothing to
    // compare.
    ASSERT_FALSE(copy.datum_operations().empty());
    for (const operation* op : copy.datum_operations()) EXPECT_EQ(op->owner(), &copy);
    for (const operation* op : copy.transformation_operations()) EXPECT_EQ(op->owner(), &copy);
}

TEST(DatumGraph, NoCurrentDatumLeavesTheManagerUnbuilt) {
    // The manager has to be built first: the checks below then show that a failing rebuild clears
    // the earlier operations and paths instead of leaving them in place.
    coordinate_manager m = Graph(2, {{0, 1}});
    // Prepared once, the manager then loses its current datum.
    ASSERT_TRUE(m.prepare());
    m.select_current_datum(-1);
    EXPECT_FALSE(m.rebuild());
    EXPECT_FALSE(m.is_prepared());
    EXPECT_TRUE(m.datum_operations().empty());
    EXPECT_TRUE(m.transformation_operations().empty());
    EXPECT_EQ(m.find_datum_path(0, 1), nullptr);
    EXPECT_EQ(m.datum_conversions().size(), 0u);
}

// The grid's fit to the two datums' ellipsoids decides the direction of
// its operation.
TEST(DatumGraph, GridDefinitionAgainstItsFileIsSwapped) {
    const std::string path = OrvTest::proj_data_file("BETA2007.gsb");
    if (path.empty()) return OrvTest::SkipOrFailUnderCi("no BETA2007.gsb (package proj-data)");
    for (const bool against : {false, true}) {
        SCOPED_TRACE(against ? "defined ETRS89 to DHDN" : "defined DHDN to ETRS89");
        coordinate_manager m;
        m.add_datum(geodetic_datum("DHDN", datum_ellipsoid::bessel_1841(), datum_meridian()));
        m.add_datum(geodetic_datum("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian()));
        m.select_current_datum(0);
        const auto grid = make_ntv2_transformation(path);
        ASSERT_NE(grid, nullptr);
        if (against)
            m.add_transformation_definition("ETRS89", "DHDN", grid.get(), 0);
        else
            m.add_transformation_definition("DHDN", "ETRS89", grid.get(), 0);
        // Whichever way the definition is written, the operation must run from DHDN, index 0, to
        // ETRS89, index 1, so the expectations below are the same for both passes.
        m.rebuild();
        const operation* op = m.transformation_operations().at(0);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->source().crs_name, "DHDN");
        EXPECT_EQ(op->source().crs_id, 0);
        EXPECT_EQ(op->target().crs_name, "ETRS89");
        EXPECT_EQ(op->target().crs_id, 1);
        EXPECT_EQ(op->owner(), &m);
    }
}

// The search order over the out-edges in definition order, written again.
std::vector<std::vector<int>> ReferencePaths(int n, const std::vector<std::pair<int, int>>& edges, int source) {
    std::vector<std::vector<int>> adjacency(static_cast<std::size_t>(n));
    // Each definition is entered at both ends, so it can be walked either way, and the neighbours
    // of a datum stand in definition order, which settles ties.
    for (const auto& [s, t] : edges) {
        adjacency[static_cast<std::size_t>(s)].push_back(t);
        adjacency[static_cast<std::size_t>(t)].push_back(s);
    }
    std::vector<std::vector<int>> chain(static_cast<std::size_t>(n));
    std::vector<bool> seen(static_cast<std::size_t>(n));
    std::deque<int> queue{source};
    seen[static_cast<std::size_t>(source)] = true;
    chain[static_cast<std::size_t>(source)] = {source};
    while (!queue.empty()) {
        const int u = queue.front();
        queue.pop_front();
        for (const int v : adjacency[static_cast<std::size_t>(u)])
            if (!seen[static_cast<std::size_t>(v)]) {
                // A datum is marked when it is queued, not when it is taken out, so the first
                // chain to reach it stays. In the diamond, B is taken before C and gives D the
                // chain 0, 1, 3; C then finds D already seen.
                seen[static_cast<std::size_t>(v)] = true;
                chain[static_cast<std::size_t>(v)] = chain[static_cast<std::size_t>(u)];
                chain[static_cast<std::size_t>(v)].push_back(v);
                queue.push_back(v);
            }
    }
    return chain;
}

TEST(DatumGraph, RandomGraphsTakeShortestChainsInSearchOrder) {
    using graph_t = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
    // The fixed seed makes a failing trial come back on the next run.
    std::mt19937 random(116);
    for (int trial = 0; trial < 60; ++trial) {
        // At most 20 datums keeps the names within the single letters A to T.
        const int n = std::uniform_int_distribution<int>(1, 20)(random);
        const int m = std::uniform_int_distribution<int>(0, 40)(random);
        std::vector<std::pair<int, int>> edges;
        std::uniform_int_distribution<int> pick(0, n - 1);
        for (int e = 0; e < m; ++e) {
            const int s = pick(random);
            const int t = pick(random);
            // A draw of the same datum twice is dropped, so there may be fewer definitions than m,
            // and none when n is 1.
            if (s == t) continue;
            // The manager keeps one definition per ordered pair of names.
            bool held = false;
            // Only the same ordered pair counts as held: (2, 5) and (5, 2) may both stay, which
            // gives two parallel edges.
            for (const auto& x : edges) held = held || x == std::make_pair(s, t);
            if (!held) edges.emplace_back(s, t);
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << n << " datums, " << edges.size()
                                        << " definitions");
        coordinate_manager manager = Graph(n, edges);
        ASSERT_TRUE(manager.rebuild());
        graph_t g(static_cast<std::size_t>(n));
        for (const auto& [s, t] : edges) boost::add_edge(static_cast<std::size_t>(s), static_cast<std::size_t>(t), g);
        for (int a = 0; a < n; ++a) {
            // Boost writes a distance only for datums reached over a tree edge, so the source
            // needs its 0 beforehand and -1 is left on the unreached ones.
            std::vector<int> distance(static_cast<std::size_t>(n), -1);
            distance[static_cast<std::size_t>(a)] = 0;
            boost::breadth_first_search(
                g, static_cast<std::size_t>(a),
                boost::visitor(boost::make_bfs_visitor(boost::record_distances(distance.data(), boost::on_tree_edge()))));
            const auto chains = ReferencePaths(n, edges, a);
            for (int b = 0; b < n; ++b) {
                const datum_transformation* p = manager.find_datum_path(a, b);
                const bool reached = a == b || distance[static_cast<std::size_t>(b)] > 0;
                ASSERT_EQ(p != nullptr, reached) << a << " to " << b;
                if (!reached) continue;
                // Datum, then definition and datum per step.
                ASSERT_EQ(p->size(), 1u + 2u * static_cast<std::size_t>(distance[static_cast<std::size_t>(b)]))
                    << a << " to " << b;
                std::string expected = "d" + manager.datum_name(a);
                const auto& chain = chains[static_cast<std::size_t>(b)];
                for (std::size_t i = 1; i < chain.size(); ++i) {
                    // A step may run against its definition, and two datums may be joined both
                    // ways, so the index found here has to be that of the definition the stored
                    // path uses.
                    const int k = manager.find_transformation_definition_index(chain[i - 1], chain[i]);
                    expected += " t" + std::to_string(k) + " d" + manager.datum_name(chain[i]);
                }
                EXPECT_EQ(Describe(manager, *p), expected) << a << " to " << b;
            }
        }
    }
}

}  // namespace
