#pragma once
// A stand-in for the geo2 library behind the legacy layer's link: its own
// set-up flag, a record of the calls made, and a shift model registry over
// records the test gives. Put in while the object lives.

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/predefined/ModelRegistries.h"
#include "legacy_geodesy/shifts/Geo2Link.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LegacyTest {

// A shift model record for the fake's registry: its id, method code, grid
// file and the ellipsoids of its two datums.
inline std::shared_ptr<Orv::geo2::wkt::shift_model_info> ShiftModel(std::int64_t id, std::int32_t method,
                                                                    const std::string& file,
                                                                    const Orv::geo2::datum_ellipsoid& source,
                                                                    const Orv::geo2::datum_ellipsoid& target) {
    auto model = std::make_shared<Orv::geo2::wkt::shift_model_info>();
    model->orv_id = Orv::geo2::uint128{static_cast<std::uint64_t>(id), 0};
    model->method_code = method;
    model->grid_file = file;
    model->source_ellipsoid = source;
    model->target_ellipsoid = target;
    return model;
}

class FakeGeo2 : public Geo2Link {
public:
    explicit FakeGeo2(bool up = false, std::vector<std::shared_ptr<Orv::geo2::wkt::shift_model_info>> models = {})
        : up_(up), models_(std::make_unique<Orv::geo2::shift_model_list>([models] { return models; })),
          registry_(models_.get()), previous_(SetGeo2Link(this)) {
        models_->load();
    }
    ~FakeGeo2() override { SetGeo2Link(previous_); }
    FakeGeo2(const FakeGeo2&) = delete;
    FakeGeo2& operator=(const FakeGeo2&) = delete;

    bool IsUp() override { return up_; }
    std::uint64_t SetUpNumber() override { return up_ ? number_ : 0; }
    void Initialize() override {
        calls.push_back("initialize");
        SetUp(true);
    }
    void Shutdown() override {
        calls.push_back("shutdown");
        up_ = false;
    }
    void ReloadResourceFolders() override { calls.push_back("reload_resource_folders"); }
    void ReloadCatalogues() override { calls.push_back("reload_catalogues"); }
    Orv::geo2::shift_model_registry* ShiftModels() override { return &registry_; }
    Orv::geo2::geoid_model_registry* GeoidModels() override { return nullptr; }

    // Other code starting or stopping geo2; each start is a set-up of its own.
    void SetUp(bool up) {
        if (up && !up_) ++number_;
        up_ = up;
    }

    std::vector<std::string> calls;

private:
    bool up_;
    std::uint64_t number_ = 1;
    std::unique_ptr<Orv::geo2::shift_model_list> models_;
    Orv::geo2::shift_model_registry registry_;
    Geo2Link* previous_;
};

}  // namespace LegacyTest
