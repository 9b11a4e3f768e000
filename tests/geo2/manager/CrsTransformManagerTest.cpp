// The transform manager over a catalogue of the suite's own: definitions
// found or made once per text, catalogue ids for what the dataset does not
// recognise, cached transforms (failures too), the geographic caches, the
// UTM transform and the rebuilding of transforms whose definition changes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "geo2/manager/CrsCatalogue.h"
#include "geo2/manager/CrsDefinition.h"
#include "geo2/manager/CrsTransform.h"
#include "geo2/manager/CrsTransformManager.h"
#include "tests/geo2/manager/TransformManagerFixture.h"

namespace Orv::geo2 {
namespace {

using test::own_geographic;
using test::utm31n_wkt;
using test::wgs84_geogcs;

const std::string etrs89_geogcs =
    R"(GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",SPHEROID["GRS 1980",6378137,)"
    R"(298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4258"]])";
const std::string ed50_geogcs = R"(GEOGCS["ED50",)" + test::ed50_geogcs_body + "]";

std::string shift_to_wgs84(const std::string& from, double dx) {
    return R"(TRANSFORM["to WGS 84",)" + from + "," + wgs84_geogcs +
           R"(,PARAM_MT["Geocentric_Translation",PARAMETER["dx",)" + std::to_string(dx) +
           R"(],PARAMETER["dy",-98],PARAMETER["dz",-121]]])";
}

// Read by the dataset as no CRS at all, and refused by the reader.
const std::string refused_engineering = utm31n_wkt + R"(,PARAM_MT["engineering",PARAMETER["scale",1]])";

using Manager = test::ManagerSuite;

// The first text creates or finds a definition; the second must lead to the same object through
// every lookup, by text, by id of the text and by id, without adding an entry.
TEST_F(Manager, OneDefinitionPerText) {
    struct same_case {
        const char* label;
        std::string first;
        std::string second;
    };
    const std::vector<same_case> cases{
        {"recognised, twice", utm31n_wkt, utm31n_wkt},
        {"unrecognised, twice", own_geographic("Mine", 6371001.0), own_geographic("Mine", 6371001.0)},
        {"numbers within 1e-6", own_geographic("Close", 6371002.0), own_geographic("Close", 6371002.0000004)},
        {"recognised, laid out otherwise", wgs84_geogcs, "  " + wgs84_geogcs},
    };
    for (const same_case& c : cases) {
        SCOPED_TRACE(c.label);
        CrsDefinition* first = manager.find_or_create(c.first);
        ASSERT_NE(first, nullptr);
        // Counted after the first lookup, so only what the second text adds would show. The cases
        // can then share one manager.
        const std::size_t held = manager.definitions().size();
        EXPECT_EQ(manager.find_or_create(c.second), first);
        EXPECT_EQ(manager.definitions().size(), held);
        EXPECT_EQ(manager.find_or_create_id(c.second), first->id());
        EXPECT_EQ(manager.find_by_id(first->id()), first);
    }
}

TEST_F(Manager, UnrecognisedTextsGetCatalogueIds) {
    const std::string a = own_geographic("First of mine", 6371003.0);
    const std::string b = own_geographic("Second of mine", 6371004.0);
    const std::int64_t ia = manager.find_or_create_id(a), ib = manager.find_or_create_id(b);
    // Ids from this bound upwards are the catalogue's own, which tells them apart from codes the
    // dataset recognised.
    EXPECT_GE(ia, CrsCatalogue::first_generated_id);
    EXPECT_GE(ib, CrsCatalogue::first_generated_id);
    EXPECT_NE(ia, ib);
    ASSERT_NE(manager.find_by_id(ia), nullptr);
    ASSERT_NE(manager.find_by_id(ib), nullptr);
    EXPECT_EQ(manager.find_by_id(ia)->name(), "First of mine");
    EXPECT_EQ(manager.find_by_id(ib)->name(), "Second of mine");
    // The catalogue is asked with a 32-bit id while the manager hands out 64-bit ones, so the cast
    // keeps the value only as long as generated ids fit in 32 bits.
    EXPECT_NE(catalogue->entry_by_id(static_cast<std::int32_t>(ia)), nullptr);

}

TEST_F(Manager, ReplacedDefinitionStaysValidUntilClear) {
    // The catalogue gives the text with a transform of its own the id of
    // its EPSG code, which the plain text holds already: the new definition
    // takes the id, the old one leaves the map but is kept.
    const CrsHandle plain = handle(etrs89_geogcs);
    ASSERT_EQ(plain.id(), 4258);
    // Built before the replacement, so that it rests on the definition about to be retired.
    CrsTransform* built_on_plain = manager.get_transform(4258, 4326, 0);
    ASSERT_NE(built_on_plain, nullptr);
    const CrsHandle shifted = handle(etrs89_geogcs + "," + shift_to_wgs84(etrs89_geogcs, 1.0));
    ASSERT_FALSE(shifted.empty());
    // The handles differ although both carry id 4258, so equality of handles does not rest on the
    // id alone.
    EXPECT_NE(shifted, plain);
    EXPECT_EQ(shifted.id(), 4258);
    EXPECT_EQ(manager.find_by_id(4258), shifted.definition());
    EXPECT_EQ(manager.retired_count(), 1U);
    // The handle and the transform built on the old definition still work.
    EXPECT_EQ(plain.name(), "ETRS89");
    EXPECT_EQ(plain.transforms_wkt(), "");
    double x = 3.0, y = 52.0;
    // The newer text's translations of 1, -98 and -121 m would move this point by many metres.
    // Staying within 1e-9 degree, about 0.1 mm, shows that the old transform did not pick them up.
    built_on_plain->transform_2d(x, y);
    EXPECT_EQ(built_on_plain->status(), CrsTransform::status_ok);
    EXPECT_NEAR(x, 3.0, 1e-9);
    EXPECT_NEAR(y, 52.0, 1e-9);
    // Ends the guarantee: retired definitions go too, so neither handle nor the old transform is
    // used after this call.
    manager.clear();
    EXPECT_EQ(manager.retired_count(), 0U);
}

TEST_F(Manager, FailedSetUpIsCachedAsNull) {
    const std::int64_t good = manager.find_or_create_id(wgs84_geogcs);
    const CrsDefinition* refused = manager.find_or_create(refused_engineering);
    ASSERT_NE(refused, nullptr);
    ASSERT_FALSE(refused->valid());
    const std::int64_t bad = refused->id();
    // An id of 0 would be turned down before any set-up, and the test would then see a null for
    // another reason.
    ASSERT_NE(bad, 0);
    const std::uint64_t key = TransformManager::make_key(good, bad);
    // The first round tries the set-up and stores its failure; the second finds the stored null.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(manager.get_transform(good, bad, 0), nullptr);
        // find_transform gives null for a failed transform, so its answer alone does not prove an
        // entry exists. Only the count in the map shows that the failure was recorded.
        ASSERT_EQ(manager.transforms().count(key), 1U);
        EXPECT_EQ(manager.find_transform(key), nullptr);
    }
    // Ids of nothing, and ids the catalogue cannot supply either.
    EXPECT_EQ(manager.get_transform(0, good, 0), nullptr);
    EXPECT_EQ(manager.get_transform(good, 99999, 0), nullptr);
    // Unlike a failed set-up, an id without a definition leaves no entry behind.
    EXPECT_EQ(manager.transforms().count(TransformManager::make_key(good, 99999)), 0U);
}

TEST_F(Manager, TransformsAreCachedByThePairOfIds) {
    const CrsHandle utm = handle(utm31n_wkt), wgs84 = handle(wgs84_geogcs);
    CrsTransform* t = manager.transform_between(&utm, &wgs84);
    ASSERT_NE(t, nullptr);
    // The overloads for pointers and for references must share one cache entry.
    EXPECT_EQ(manager.transform_between(utm, wgs84, 0), t);
    EXPECT_EQ(manager.find_transform(TransformManager::make_key(32631, 4326)), t);
    // The source id fills the upper 32 bits and the target id the lower, so the two directions of
    // a pair have different keys. Swapping the arguments asks for the inverse.
    EXPECT_EQ(TransformManager::make_key(32631, 4326), (std::uint64_t{32631} << 32) + 4326);
    CrsTransform* back = manager.inverse_of(t);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(manager.find_transform(TransformManager::make_key(4326, 32631)), back);
    EXPECT_EQ(manager.transform_between(nullptr, &wgs84), nullptr);
    EXPECT_EQ(manager.transform_between(CrsHandle(), wgs84, 0), nullptr);
    EXPECT_EQ(manager.inverse_of(nullptr), nullptr);

    // A code the manager does not hold yet comes from the catalogue.
    CrsTransform* by_code = manager.get_transform(4326, 32632, 0);
    ASSERT_NE(by_code, nullptr);
    ASSERT_NE(manager.find_by_id(32632), nullptr);
    EXPECT_EQ(manager.find_by_id(32632)->name(), "WGS 84 / UTM zone 32N");
    double x = 9.0, y = 0.0;
    by_code->transform_2d(x, y);
    // 9° east is the central meridian of zone 32 (32 * 6 - 183), where the easting is exactly the
    // false easting of 500000; on the equator the northing is 0.
    EXPECT_NEAR(x, 500000.0, 1e-6);
    EXPECT_NEAR(y, 0.0, 1e-6);
}

TEST_F(Manager, DefaultCrs) {
    const CrsHandle utm = handle(utm31n_wkt), wgs84 = handle(wgs84_geogcs);
    // Before a default is set the id is 1, which belongs to no definition here, so transforms to
    // and from the default are null.
    EXPECT_EQ(manager.default_id(), 1);
    EXPECT_EQ(manager.transform_to_default(utm), nullptr);
    EXPECT_EQ(manager.transform_from_default(utm), nullptr);
    // Starts out holding a CRS, to show that default_handle empties the handle instead of leaving
    // it alone.
    CrsHandle out(utm.definition());
    manager.default_handle(out);
    EXPECT_TRUE(out.empty());

    // The cast picks the pointer overload. A null pointer leaves the default as it is, whereas the
    // empty handle at the end of the test sets the id to 0.
    manager.set_default(static_cast<const CrsHandle*>(nullptr));
    EXPECT_EQ(manager.default_id(), 1);
    manager.set_default(&wgs84);
    EXPECT_EQ(manager.default_id(), 4326);
    EXPECT_NE(manager.transform_to_default(utm), nullptr);
    EXPECT_EQ(manager.transform_to_default(utm), manager.get_transform(32631, 4326, 0));
    EXPECT_EQ(manager.transform_from_default(utm), manager.get_transform(4326, 32631, 0));
    manager.default_handle(out);
    EXPECT_EQ(out, wgs84);
    manager.set_default(CrsHandle());
    EXPECT_EQ(manager.default_id(), 0);
}

TEST_F(Manager, ClearForgetsEverything) {
    const CrsHandle utm = handle(utm31n_wkt), wgs84 = handle(wgs84_geogcs);
    // Sets a default and fills the caches first, so that clear has something to drop.
    manager.set_default(&wgs84);
    ASSERT_NE(manager.transform_between(&utm, &wgs84), nullptr);
    ASSERT_NE(manager.geographic_transform(utm), nullptr);
    manager.clear();
    // The id goes back to its starting value of 1, not to the 0 that an empty handle sets.
    EXPECT_EQ(manager.default_id(), 1);
    EXPECT_TRUE(manager.definitions().empty());
    EXPECT_TRUE(manager.transforms().empty());
    EXPECT_TRUE(manager.to_geographic().empty());
    EXPECT_TRUE(manager.from_geographic().empty());
    EXPECT_EQ(manager.retired_count(), 0U);
    EXPECT_EQ(manager.find_by_id(32631), nullptr);
    // And it works again from nothing.
    EXPECT_NE(manager.find_or_create(utm31n_wkt), nullptr);
}

TEST_F(Manager, NamesAndIds) {
    const std::int64_t mine = manager.find_or_create_id(own_geographic("Named by me", 6371005.0));
    EXPECT_EQ(manager.id_by_name("Named by me"), mine);
    // Not held: the catalogue's entry of that name is made a definition.
    EXPECT_EQ(manager.find_by_id(32633), nullptr);
    EXPECT_EQ(manager.id_by_name("WGS 84 / UTM zone 33N"), 32633);
    EXPECT_NE(manager.find_by_id(32633), nullptr);
    EXPECT_EQ(manager.id_by_name("No such system"), 0);
    CrsHandle h;
    manager.find_handle_by_id(h, 32633);
    EXPECT_EQ(h.id(), 32633);
    // The handle still holds 32633 from the call before, so an unknown id has to empty it.
    manager.find_handle_by_id(h, 424242);
    EXPECT_TRUE(h.empty());
    EXPECT_NE(manager.transform_by_names("WGS 84 / UTM zone 33N", "WGS 84"), nullptr);
    EXPECT_EQ(manager.transform_by_names("WGS 84 / UTM zone 33N", "No such system"), nullptr);
}

TEST_F(Manager, GeographicTransformsAndTheirCache) {
    const CrsHandle utm = handle(utm31n_wkt);
    CrsTransform* to = manager.geographic_transform(utm);
    ASSERT_NE(to, nullptr);
    // The geographic cache is keyed by the source id alone, while the general map holds the same
    // pointer under the pair of ids.
    EXPECT_EQ(manager.to_geographic().at(32631), to);
    EXPECT_EQ(manager.find_transform(TransformManager::make_key(32631, 4326)), to);
    CrsTransform* from = manager.from_geographic_transform(&utm);
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(manager.find_transform(TransformManager::make_key(4326, 32631)), from);
    EXPECT_EQ(manager.geographic_transform(static_cast<const CrsHandle*>(nullptr)), nullptr);
    EXPECT_EQ(manager.geographic_transform(CrsHandle()), nullptr);

    // A CRS that cannot be transformed: the null answer is kept, and asked
    // again only after forget_crs.
    const CrsHandle refused = handle(refused_engineering);
    EXPECT_EQ(manager.geographic_transform(refused), nullptr);
    // ASSERT, because at() throws for a missing key. The entry must exist and hold null, which is
    // what separates a known failure from a CRS not asked about yet.
    ASSERT_EQ(manager.to_geographic().count(refused.id()), 1U);
    EXPECT_EQ(manager.to_geographic().at(refused.id()), nullptr);
    const std::size_t cached = manager.transforms().size();
    EXPECT_EQ(manager.geographic_transform(refused), nullptr);
    EXPECT_EQ(manager.transforms().size(), cached) << "answered from the cache";
    // Removes the entry of this one id; the good one for 32631 has to survive.
    manager.forget_crs(refused.id());
    EXPECT_EQ(manager.to_geographic().count(refused.id()), 0U);
    EXPECT_EQ(manager.to_geographic().count(32631), 1U);
}

TEST_F(Manager, NewTransformationsRebuildTheCachedTransforms) {
    const CrsHandle ed50 = handle(ed50_geogcs), wgs84 = handle(wgs84_geogcs);
    ASSERT_TRUE(ed50.is_valid());
    CrsTransform* t = manager.transform_between(&ed50, &wgs84);
    ASSERT_NE(t, nullptr);
    // Puts ED50 into the geographic cache, so that its absence after the change means it was
    // dropped.
    ASSERT_NE(manager.geographic_transform(ed50), nullptr);
    double x0 = 3.0, y0 = 52.0;
    t->transform_2d(x0, y0);
    // 100 m more to the east at the centre of the earth.
    ASSERT_TRUE(manager.set_crs_transformations(ed50.id(), shift_to_wgs84(ed50_geogcs, -187.0)));
    // The object stays the same and only its contents change, so callers holding the pointer get
    // the new shift without asking again. The geographic cache is handled the other way: its entry
    // is removed and made anew on the next request.
    EXPECT_EQ(manager.find_transform(TransformManager::make_key(ed50.id(), 4326)), t) << "rebuilt in place";
    EXPECT_EQ(manager.to_geographic().count(ed50.id()), 0U);
    double x1 = 3.0, y1 = 52.0;
    t->transform_2d(x1, y1);
    EXPECT_EQ(t->status(), CrsTransform::status_ok);
    // dx of -100 m moves the point west by about 100 m sin(lon)... and south.
    const double moved = std::hypot((x1 - x0) * 111319.49 * std::cos(52.0 * 0.017453292519943295), (y1 - y0) * 111319.49);
    // At 3° east, 52° north, a change of 100 m along the X axis has a horizontal part of about 79
    // m: 78.7 m along the meridian and 5.2 m across it. The rest goes into height, which a 2D
    // transform does not return. The bounds leave room around that figure.
    EXPECT_GT(moved, 50.0);
    EXPECT_LT(moved, 150.0);
    // An id the manager cannot find is reported by false.
    EXPECT_FALSE(manager.set_crs_transformations(424242, ""));
}

TEST_F(Manager, TransformToUtm) {
    const CrsHandle wgs84 = handle(wgs84_geogcs);
    const CrsHandle ed50 = handle(ed50_geogcs);
    struct utm_case {
        const char* label;
        CrsHandle h;
        double longitude, latitude;
        std::int64_t target;  // 0: none
    };
    // Neither NaN nor infinity may reach the zone arithmetic, since converting such a value to an
    // integer is undefined in C++.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Targets are 32600 plus the zone in the north and 32700 plus the zone in the south. For
    // longitude 3.5 the zone is floor(183.5 / 6) + 1 = 31, giving 32631 at 52° north and 32731 at
    // latitude 0, which counts as south.
    const std::vector<utm_case> cases{
        {"south of the equator asks for 31S", wgs84, 3.0, -10.0, 32731},
        {"north", wgs84, 3.5, 52.0, 32631},
        {"on the equator counts south", wgs84, 3.5, 0.0, 32731},
        {"a datum without UTM systems falls back to WGS 84", ed50, 3.5, 52.0, 32631},
        {"a projected CRS has none", handle(utm31n_wkt), 3.0, 52.0, 0},
        {"an empty handle", CrsHandle(), 3.0, 52.0, 0},
        {"no zone for a NaN longitude", wgs84, nan, 52.0, 0},
        {"nor for an infinite one", wgs84, std::numeric_limits<double>::infinity(), 52.0, 0},
    };
    for (const utm_case& c : cases) {
        SCOPED_TRACE(c.label);
        CrsTransform* t = manager.transform_to_utm(c.h, c.longitude, c.latitude);
        if (c.target == 0) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        // The source half of the key is the id of the handle passed in, even when the UTM system
        // is on another datum: ED50 is transformed directly to 32631 and the result is cached
        // under that pair.
        EXPECT_EQ(manager.find_transform(TransformManager::make_key(c.h.id(), c.target)), t);
        ASSERT_NE(t->target(), nullptr);
        EXPECT_EQ(t->target()->from->id(), c.target);
    }
}

// Four threads ask for the same five texts at once. If two of them could each create a definition
// for one text, the pointers would differ or the count at the end would exceed five.
TEST_F(Manager, ThreadsFindOneDefinitionPerText) {
    const std::vector<std::string> texts{utm31n_wkt, wgs84_geogcs, own_geographic("Thread A", 6371011.0),
                                         own_geographic("Thread B", 6371012.0), etrs89_geogcs};
    constexpr int thread_count = 4;
    // Sized before any thread starts, so the outer vector never reallocates while threads hold
    // references into it. Each thread writes only its own inner vector, which needs no lock.
    std::vector<std::vector<const CrsDefinition*>> got(thread_count);
    // Holds the threads back until all have been created; otherwise the first could finish before
    // the last begins and nothing would compete.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < thread_count; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            std::vector<const CrsDefinition*>& mine = got[static_cast<std::size_t>(i)];
            mine.resize(texts.size());
            // Each thread in an order of its own.
            for (std::size_t k = 0; k < texts.size(); ++k) {
                // Thread i starts at text i and wraps around: thread 2 visits 2, 3, 4, 0, 1.
                // Different texts are thus being created at the same moment, while each text is
                // still asked for by all threads.
                const std::size_t at = (k + static_cast<std::size_t>(i)) % texts.size();
                mine[at] = manager.find_or_create(texts[at]);
            }
        });
    }
    go = true;
    // Joining comes before any result is read, which makes the threads' writes visible here.
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < texts.size(); ++k) {
        ASSERT_NE(got[0][k], nullptr) << k;
        for (int i = 1; i < thread_count; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)][k], got[0][k]) << k;
    }
    // Expects a manager that held nothing before the threads ran, so the total is exactly one
    // definition per text.
    EXPECT_EQ(manager.definitions().size(), texts.size());
}

}  // namespace
}  // namespace Orv::geo2
