// transformation_wkt of every transformation of the converted dataset (the
// fixture when proj.db is missing), in each text style.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace geo2 = Orv::geo2;
namespace test = geo2::test;

struct transformation_dataset {
    std::unique_ptr<test::temp_folder> folder = std::make_unique<test::temp_folder>();
    std::string path;
    std::vector<geo2::epsg_code> codes;
};

const transformation_dataset& dataset() {
    static const transformation_dataset data = [] {
        transformation_dataset d;
        d.path = d.folder->file("transformation_wkt.sqlite3");
        std::string error;
        const std::string proj_db = test::find_proj_db();
        if ((proj_db.empty() || !test::convert_proj_db(proj_db, d.path, error)) &&
            !test::epsg_fixture().write_database(d.path)) {
            d.path.clear();
            return d;
        }
        geo2::epsg_database reader(d.path);
        sqlite3_stmt* statement = nullptr;
        if (reader.handle() != nullptr &&
            sqlite3_prepare_v2(reader.handle(),
                               "SELECT coord_op_code FROM epsg_coordoperation WHERE coord_op_type='transformation' "
                               "ORDER BY coord_op_code;",
                               -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) d.codes.push_back(sqlite3_column_int64(statement, 0));
        }
        sqlite3_finalize(statement);
        return d;
    }();
    return data;
}

void BM_TransformationWkt(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    geo2::epsg_database reader(dataset().path);
    const std::vector<geo2::epsg_code>& codes = dataset().codes;
    for (auto _ : state) {
        for (const geo2::epsg_code code : codes) {
            std::string error;
            benchmark::DoNotOptimize(reader.transformation_wkt(code, style, 0, error));
        }
    }
    state.counters["transformations"] = static_cast<double>(codes.size());
}
BENCHMARK(BM_TransformationWkt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
