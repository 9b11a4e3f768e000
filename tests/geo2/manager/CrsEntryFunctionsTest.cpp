// The process-wide transform manager and the entry functions over it, each
// case in a process of its own whose geodetic settings point at temporary
// folders holding the test dataset before the first instance is made.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/items/NamedItems.h"
#include "geo2/manager/CrsCatalogue.h"
#include "geo2/manager/CrsHandle.h"
#include "geo2/manager/CrsTransformManager.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "tests/geo2/manager/TransformManagerFixture.h"
#include "tests/geo2/predefined/FreshProcess.h"

namespace Orv::geo2 {
namespace {

using test::in_process_with_dataset;
using test::problems;
using test::wgs84_geogcs;

// Checks that repeated requests reach one transform manager, and that handles made from codes,
// authorities and WKT texts answer with the expected ids, UTM codes and texts. The body of a case
// is a lambda passed to in_process_with_dataset. Inside it, conditions go with a label to a local
// problems object, and the text of that object is what the lambda returns. The crs_from_ functions
// file their definitions in the shared manager, so handles made by different routes can be
// compared with each other and with what the manager finds by id.
const std::string ed50_geogcs = R"(GEOGCS["ED50",)" + test::ed50_geogcs_body + "]";

TEST(TransformManagerInstance, MadeOnceOverTheProcessWideServices) {
    in_process_with_dataset([] {
        problems p;
        TransformManager* first = TransformManager::instance();
        p.check(first != nullptr, "an instance");
        p.check(first == TransformManager::instance(), "the same instance on the second call");
        // Compares addresses, not contents: the manager has to point at the shared services
        // themselves, and an equal copy would fail here.
        p.check(first->catalogue() == &CrsCatalogue::instance(), "over the catalogue singleton");
        p.check(first->database() == epsg_database_instance(), "over the EPSG reader singleton");
        p.check(first->geoid_registry() == geoid_model_registry_instance(), "over the geoid registry singleton");
        p.check(first->database()->is_open(), "the dataset of the settings opened");
        // The default id is already 1 while the list of definitions is still empty. Id 1 is also
        // what the empty CRS answers with in the later cases.
        p.check(first->default_id() == 1 && first->definitions().empty(), "made empty");
        return p.text();
    });
}

// ThreadSanitizer's pthread_once keeps the flag set after an exception, so
// that the retry would hang there.
#if !defined(__SANITIZE_THREAD__)
TEST(TransformManagerInstance, CreationThatThrowsIsRetried) {
    in_process_with_dataset([] {
        problems p;
        int calls = 0;
        // The hook runs during creation and counts its calls. The first call throws, the second
        // returns normally, and the count then shows whether a later instance() created anything
        // again.
        detail::set_transform_manager_create_hook([&calls] {
            if (++calls == 1) throw std::runtime_error("not yet");
        });
        // Stays empty if nothing is thrown, so the comparison with "not yet" fails for a missing
        // exception as well as for a changed one.
        std::string message;
        try {
            TransformManager::instance();
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        p.check(message == "not yet", "rethrown: '" + message + "'");
        TransformManager* made = TransformManager::instance();
        p.check(calls == 2 && made != nullptr, "made on the next call");
        // A third request must return the same pointer and leave the count at 2, since a finished
        // manager is not created again.
        p.check(made == TransformManager::instance() && calls == 2, "and kept");
        // The hook holds a reference to the local calls, so it is removed before the lambda
        // returns and that variable ends.
        detail::set_transform_manager_create_hook(nullptr);
        return p.text();
    });
}
#endif

TEST(EntryFunctions, HandlesFromTextsCodesAndAuthorities) {
    in_process_with_dataset([] {
        problems p;
        // An unknown code still yields a handle with a definition, that of the empty CRS with id
        // 1. A default-constructed CrsHandle is a different thing: it has no definition at all.
        // Hence is_valid() is the question to ask after a lookup.
        const CrsHandle unknown = crs_from_epsg_code(4999);
        p.check(!unknown.is_valid(), "an unknown code gives no valid CRS");
        p.check(unknown.id() == 1, "but the empty one: " + std::to_string(unknown.id()));
        const CrsHandle utm = crs_from_epsg_code(32631);
        p.check(utm.is_valid() && utm.id() == 32631, "32631 from the catalogue: " + std::to_string(utm.id()));
        // The name given to the authority is deliberately meaningless. The handle must still equal
        // the one made from code 32631, which shows that the name takes no part in the lookup.
        p.check(crs_from_authority(authority("not looked at", 32631)) == utm, "by the authority's code alone");
        const CrsHandle a = crs_from_wkt(test::utm31n_wkt);
        const CrsHandle b = crs_from_wkt(test::utm31n_wkt);
        p.check(!a.empty() && a == b, "one text, one handle");
        const CrsHandle empty = crs_from_wkt("");
        p.check(!empty.empty() && empty.id() == 1 && !empty.is_valid(), "an empty text gives the empty CRS");
        // Compares definition pointers: the handle refers to the very object that the manager
        // returns for id 32631.
        p.check(TransformManager::instance()->find_by_id(32631) == utm.definition(), "kept by the manager");
        return p.text();
    });
}

TEST(EntryFunctions, UtmCrsCodes) {
    in_process_with_dataset([] {
        problems p;
        const CrsHandle wgs84 = crs_from_epsg_code(4326);
        const CrsHandle ed50 = crs_from_wkt(ed50_geogcs);
        std::string note;
        // The ETRS89 UTM text is composed from the dataset at run time, so the projected case
        // below works on a CRS with a record there.
        const CrsHandle etrs89_utm = crs_from_wkt(epsg_database_instance()->crs_wkt(25832, false, 0, note));
        const CrsHandle compound = crs_from_wkt(R"(COMPD_CS["WGS 84 + NAVD88 height",)" + wgs84_geogcs + "," +
                                                test::navd88_vert_cs + "]");
        // The PARAM_MT after the CRS is what sets this list apart from plain UTM 31N, and the
        // table below expects code 0 for it.
        const CrsHandle engineering =
            crs_from_wkt(test::utm31n_wkt + R"(,PARAM_MT["engineering",PARAMETER["scale",1]])");
        const CrsHandle empty;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        p.check(ed50.is_valid(), "ED50");
        p.check(etrs89_utm.is_valid() && etrs89_utm.is_projected(), "25832");
        p.check(compound.is_valid() && compound.is_compound(), "the compound CRS");
        // Handles are held by pointer so that a row can pass none at all. The code is 32600 plus
        // the zone in the north and 32700 plus the zone in the south: longitude 3.5 lies in zone
        // 31, giving 32631 or 32731. Latitude 0 counts as south, and so does NaN. Longitude -6 is
        // a zone boundary and goes to the western zone, 29. The projected row lies in zone 47
        // south, yet expects 4258, so its position has no influence. Code 0 means that there is no
        // answer.
        const struct {
            const char* label;
            const CrsHandle* handle;
            double longitude, latitude;
            std::int64_t code;
        } cases[] = {
            {"4326 north (31N)", &wgs84, 3.5, 52.0, 32631},
            {"4326 on the equator (31S)", &wgs84, 3.5, 0.0, 32731},
            {"4326 at a NaN latitude (31S)", &wgs84, 3.5, nan, 32731},
            {"4326 at -6 (29N)", &wgs84, -6.0, 10.0, 32629},
            {"ED50 has no UTM systems: the WGS 84 zone", &ed50, 3.5, 52.0, 32631},
            {"projected: the geographic code of its record", &etrs89_utm, 100.0, -40.0, 4258},
            {"compound", &compound, 3.5, 52.0, 0},
            {"engineering", &engineering, 3.5, 52.0, 0},
            {"an empty handle", &empty, 3.5, 52.0, 0},
            {"no handle", nullptr, 3.5, 52.0, 0},
            {"a NaN longitude has no zone", &wgs84, nan, 52.0, 0},
            {"nor has an infinite one", &wgs84, -std::numeric_limits<double>::infinity(), 52.0, 0},
        };
        for (const auto& c : cases) {
            const std::int64_t code = utm_crs_code(c.handle, c.longitude, c.latitude);
            p.check(code == c.code, std::string(c.label) + ": " + std::to_string(code));
        }
        return p.text();
    });
}

TEST(EntryFunctions, HorizontalAndVerticalTextsFromTheDataset) {
    in_process_with_dataset([] {
        problems p;
        std::string note;
        epsg_database* database = epsg_database_instance();
        const CrsHandle utm = crs_from_wkt(test::utm31n_wkt);
        // The handle was made from a text of the test, but its horizontal text has to come from
        // the dataset by code. The altered name shows this: spaces and the slash have become
        // underscores.
        const std::string horizontal = utm.horizontal_wkt();
        // Names cleaned, as the second option asks.
        p.check(horizontal.rfind(R"(PROJCS["WGS_84_UTM_zone_31N")", 0) == 0, "the dataset's 32631: " + horizontal);
        p.check(horizontal.find(R"(PROJECTION["Transverse_Mercator")") != std::string::npos,
                "the projection named as WKT names the method: " + horizontal);
        p.check(horizontal.find('\n') == std::string::npos, "on one line");
        // Compares parsed trees instead of strings, so differences in layout between the two texts
        // do not count.
        p.check(wkt::wkt_object(horizontal).equals(wkt::wkt_object(database->crs_wkt(32631, true, 1, note)), true),
                "the composition with both options set");
        // With transformations of its own: the coordinate manager's text,
        // which carries them inside the datum.
        const CrsHandle ed50 =
            crs_from_wkt(ed50_geogcs + R"(,TRANSFORM["ED50 to WGS 84, mine",)" + ed50_geogcs + "," + wgs84_geogcs +
                         R"(,PARAM_MT["Geocentric_Translation",PARAMETER["dx",-80],PARAMETER["dy",-98],)"
                         R"(PARAMETER["dz",-121]]])");
        const std::string own = ed50.horizontal_wkt();
        p.check(own.rfind("GEOGCS[", 0) == 0 && own.find("-80") != std::string::npos, "the manager's text: " + own);

        const CrsHandle navd88 = crs_from_wkt(R"(COMPD_CS["WGS 84 + NAVD88 height",)" + wgs84_geogcs + "," +
                                              test::navd88_vert_cs + "]");
        const std::string vertical = navd88.vertical_wkt();
        // The check for a non-empty text matters, because two empty answers would also be equal.
        p.check(vertical == database->crs_wkt(5703, true, 1, note) && !vertical.empty(),
                "the dataset's 5703: " + vertical);
        // This VERT_CS has no AUTHORITY node, so there is no code to look up in the dataset and
        // the answer falls back to the node as written in the list.
        const CrsHandle uncoded =
            crs_from_wkt(R"(COMPD_CS["Mine + h",)" + test::own_geographic("Mine", 6371020.0) +
                         R"(,VERT_CS["h",VERT_DATUM["Local",2005],UNIT["metre",1],AXIS["Up",UP]]])");
        p.check(uncoded.vertical_wkt() == uncoded.node_wkt("VERT_CS") && !uncoded.vertical_wkt().empty(),
                "the list's own VERT_CS without a code: " + uncoded.vertical_wkt());
        p.check(utm.vertical_wkt().empty(), "none without a vertical part");
        return p.text();
    });
}

}  // namespace
}  // namespace Orv::geo2
