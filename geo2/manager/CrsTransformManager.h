#pragma once
// The process-wide owner of CRS definitions and of the transforms between
// them, behind the geodesy library's public interface: callers hand it WKT
// texts, names or ids and get handles to shared definitions and pointers to
// cached transforms. Definitions are filed under their crs id, transforms
// under the pair of ids; CRSs that the EPSG dataset does not recognise get
// their id from the CRS catalogue.
//
// The mutex guards the definitions in find_or_create and clear only. The
// transform maps and the default id are read and changed without it:
// callers serialise the creation, rebuilding and clearing of transforms.
// Handles and transforms stay valid until clear.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "geo2/manager/CrsHandle.h"

namespace Orv::geo2 {

class CrsCatalogue;
class CrsDefinition;
class CrsTransform;
class authority;
class epsg_database;
class geoid_model_registry;

namespace detail {
// Called first when the process-wide manager is made; it may throw to fail
// the creation.
void set_transform_manager_create_hook(std::function<void()> hook);
}  // namespace detail

class TransformManager {
public:
    // Made once, after the catalogue; a creation that throws reaches the
    // caller and the next call tries again.
    static TransformManager* instance();

    // The services are shared, not owned.
    TransformManager(epsg_database* database, geoid_model_registry* geoid_registry, CrsCatalogue* catalogue);
    TransformManager(const TransformManager&) = delete;
    TransformManager& operator=(const TransformManager&) = delete;
    virtual ~TransformManager();

    // ---- definitions ---------------------------------------------------------
    CrsDefinition* find_or_create(const std::string& text);
    void find_or_create_handle(CrsHandle& out, const std::string& text);
    // 0 when none.
    std::int64_t find_or_create_id(const std::string& text);
    CrsDefinition* find_by_id(std::int64_t id) const;
    void find_handle_by_id(CrsHandle& out, std::int64_t id) const;
    // A held definition of that exact name, else the catalogue's; 0 when neither.
    std::int64_t id_by_name(const std::string& name);
    // A null pointer leaves the default as it is.
    void set_default(const CrsHandle* handle);
    void set_default(const CrsHandle& handle);
    void default_handle(CrsHandle& out);
    void clear();
    // The definition's datum transformations replaced; the transforms that
    // use it rebuilt.
    bool set_crs_transformations(std::int64_t id, const std::string& text);
    bool set_transformations_for_geographic_code(std::int64_t code, const std::string& text);
    void forget_crs(std::int64_t id);

    // ---- transforms (null when no valid transform can be made) -------------------
    CrsTransform* get_transform(std::int64_t source, std::int64_t target, int mode);
    // The stored one, null included; nothing is made.
    CrsTransform* find_transform(std::uint64_t key) const;
    CrsTransform* create_transform(std::int64_t source, std::int64_t target, int mode);
    // With an EPSG transformation code in the caller's direction.
    CrsTransform* create_transform(std::int64_t source, std::int64_t target, std::int32_t code, bool forward,
                                   int mode);
    CrsTransform* transform_between(const CrsHandle* source, const CrsHandle* target);
    CrsTransform* transform_between(const CrsHandle& source, const CrsHandle& target, int mode);
    CrsTransform* transform_to_default(const CrsHandle& handle);
    CrsTransform* transform_from_default(const CrsHandle& handle);
    CrsTransform* transform_by_names(const std::string& source, const std::string& target);
    CrsTransform* inverse_of(const CrsTransform* transform);
    // To and from the CRS's own geographic CRS; answers, null ones too, are
    // kept until forget_crs or clear.
    CrsTransform* geographic_transform(const CrsHandle& handle);
    CrsTransform* geographic_transform(const CrsHandle* handle);
    CrsTransform* from_geographic_transform(const CrsHandle& handle);
    CrsTransform* from_geographic_transform(const CrsHandle* handle);
    // From a geographic CRS to the UTM zone of the position (degrees).
    CrsTransform* transform_to_utm(const CrsHandle& handle, double longitude, double latitude);

    // The ids taken as 32-bit unsigned values.
    static std::uint64_t make_key(std::int64_t source, std::int64_t target);

    // ---- members -------------------------------------------------------------
    epsg_database* database() const { return database_; }
    geoid_model_registry* geoid_registry() const { return geoid_registry_; }
    CrsCatalogue* catalogue() const { return catalogue_; }
    const std::map<std::uint64_t, std::unique_ptr<CrsTransform>>& transforms() const { return transforms_; }
    const std::map<std::int64_t, std::unique_ptr<CrsDefinition>>& definitions() const { return definitions_; }
    const std::map<std::int64_t, CrsTransform*>& to_geographic() const { return to_geographic_; }
    const std::map<std::int64_t, CrsTransform*>& from_geographic() const { return from_geographic_; }
    std::int64_t default_id() const { return default_id_; }
    // Definitions that left the map for a new one of their id, kept until clear.
    std::size_t retired_count() const { return retired_definitions_.size() + retired_transforms_.size(); }

private:
    CrsDefinition* find_or_create_locked(const std::string& text);
    // The manager's own (changeable) definition at that address; null for another.
    CrsDefinition* owned(const CrsDefinition* definition) const;
    CrsTransform* store(std::uint64_t key, std::unique_ptr<CrsTransform> transform);
    CrsTransform* cached_geographic(const CrsHandle& handle, bool to);
    void rebuild_transforms_of(std::int64_t id);
    void release_all();

    epsg_database* database_ = nullptr;
    geoid_model_registry* geoid_registry_ = nullptr;
    CrsCatalogue* catalogue_ = nullptr;
    std::map<std::uint64_t, std::unique_ptr<CrsTransform>> transforms_;
    std::map<std::int64_t, std::unique_ptr<CrsDefinition>> definitions_;
    std::map<std::int64_t, CrsTransform*> to_geographic_;
    std::map<std::int64_t, CrsTransform*> from_geographic_;
    std::int64_t default_id_ = 1;
    std::mutex mutex_;
    // Handed out once and replaced since: kept so that handles and
    // transforms built on them stay valid until clear.
    std::vector<std::unique_ptr<CrsDefinition>> retired_definitions_;
    std::vector<std::unique_ptr<CrsTransform>> retired_transforms_;
};

// ---- entry functions ----------------------------------------------------------
// Over the process-wide manager; nothing of their own is thrown.

// The empty CRS for an empty text.
CrsHandle crs_from_wkt(const std::string& text);
// The catalogue's text of the code; the empty CRS for a code it lacks.
CrsHandle crs_from_epsg_code(int code);
// By the authority's code alone.
CrsHandle crs_from_authority(const authority& crs_authority);
// The EPSG code of the UTM CRS of the position (degrees) on the CRS's datum,
// else on WGS 84; the record's geographic code for a projected CRS; 0 when
// there is none.
std::int64_t utm_crs_code(const CrsHandle* handle, double longitude, double latitude);

}  // namespace Orv::geo2
