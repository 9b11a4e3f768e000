#pragma once
// geo2 stood in by FakeGeo2, with a geoid model registry over descriptions
// the test makes: each names its id, interpolation, file format, file,
// area and ellipsoid as geo2's description files would.

#include "geo2/grids/GridSettings.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/wkt/GeoidModelInfo.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LegacyTest {

struct GeoidModelEntry {
    std::int64_t id;
    std::string name = {};
    int interpolation = 0;  // 0 bilinear, 1 spline, 2 TIN
    int fileFormat = 0;
    std::string file = {};
    std::string area = {};
    std::string crs = {};  // the geographic CRS, whose name gives the ellipsoid
    bool hasAccuracy = false;
    double accuracy = 0.0;
};

inline std::shared_ptr<Orv::geo2::wkt::geoid_model_info> MakeGeoidModel(const GeoidModelEntry& entry) {
    auto model = std::make_shared<Orv::geo2::wkt::geoid_model_info>();
    model->orv_id = Orv::geo2::uint128{static_cast<std::uint64_t>(entry.id), 0};
    model->orv_id_is_number = true;
    model->display_name = entry.name;
    model->model_file = entry.file;
    model->interpolation_method = Orv::geo2::interpolation_to_name(entry.interpolation);
    model->file_format = Orv::geo2::file_format_to_name(entry.fileFormat);
    model->area_name = entry.area;
    model->geographic_crs_name = entry.crs;
    model->has_accuracy = entry.hasAccuracy;
    model->accuracy = entry.accuracy;
    return model;
}

class FakeGeoidRegistry : public FakeGeo2 {
public:
    explicit FakeGeoidRegistry(const std::vector<GeoidModelEntry>& entries = {})
        : FakeGeo2(true), files_(std::make_unique<Orv::geo2::geoid_model_list>([entries] {
              Orv::geo2::geoid_model_list::list_type list;
              for (const GeoidModelEntry& entry : entries) list.push_back(MakeGeoidModel(entry));
              return list;
          })),
          listed_(std::make_unique<Orv::geo2::geoid_model_list>([] { return Orv::geo2::geoid_model_list::list_type{}; })),
          registry_(files_.get(), listed_.get()) {
        registry_.load();
    }

    Orv::geo2::geoid_model_registry* GeoidModels() override { return &registry_; }

private:
    std::unique_ptr<Orv::geo2::geoid_model_list> files_;
    std::unique_ptr<Orv::geo2::geoid_model_list> listed_;
    Orv::geo2::geoid_model_registry registry_;
};

}  // namespace LegacyTest
