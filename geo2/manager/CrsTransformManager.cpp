/*
 * Turns CRS texts, names and ids into shared definitions, and pairs of ids into cached transforms.
 * A text is parsed and compared with the held definitions before a new one is built and filed
 * under an id, which the catalogue supplies where needed. The transform calls reduce their
 * arguments to two ids and go through get_transform, which looks in the cache and otherwise builds
 * and stores. The geographic caches hold plain pointers into the transform store, and transforms
 * refer to definitions, so teardown runs from the caches to the definitions. Replaced objects are
 * moved to retired lists rather than destroyed, because callers may still hold their addresses.
 */
#include "geo2/manager/CrsTransformManager.h"

#include <utility>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsCatalogue.h"
#include "geo2/manager/CrsDefinition.h"
#include "geo2/manager/CrsTransform.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "geo2/wkt/WktContent.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {

namespace {

// A function-local static is constructed on first use, so the hook can be set during another
// file's static initialisation.
std::function<void()>& create_hook() {
    static std::function<void()> hook;
    return hook;
}

// As the default id this stands for no default: default_handle then gives an empty handle, and the
// transforms to and from the default are null.
constexpr std::int64_t empty_crs_id = 1;

const CrsDefinition* source_of(const CrsTransform& t) { return t.source() != nullptr ? t.source()->from : nullptr; }
const CrsDefinition* target_of(const CrsTransform& t) { return t.target() != nullptr ? t.target()->from : nullptr; }

}  // namespace

namespace detail {
void set_transform_manager_create_hook(std::function<void()> hook) { create_hook() = std::move(hook); }
}  // namespace detail

// ---- instance ----------------------------------------------------------------------

TransformManager* TransformManager::instance() {
    // The catalogue first: its statics are then made before these and
    // outlive the manager at exit.
    CrsCatalogue& catalogue = CrsCatalogue::instance();
    static std::once_flag once;
    static std::unique_ptr<TransformManager> held;
    // The hook runs inside the once-guarded call, so an exception from it leaves the flag unset
    // and the manager unmade. After one success the hook is not consulted again, so it has to be
    // set before the first instance().
    std::call_once(once, [&catalogue] {
        if (const auto& hook = create_hook(); hook) hook();
        held = std::make_unique<TransformManager>(epsg_database_instance(), geoid_model_registry_instance(),
                                                  &catalogue);
    });
    return held.get();
}

TransformManager::TransformManager(epsg_database* database, geoid_model_registry* geoid_registry,
                                   CrsCatalogue* catalogue)
    : database_(database), geoid_registry_(geoid_registry), catalogue_(catalogue) {}

TransformManager::~TransformManager() {
    // release_all takes no lock itself; the destructor and clear both hold the mutex around it.
    const std::lock_guard<std::mutex> hold(mutex_);
    release_all();
}

void TransformManager::release_all() {
    default_id_ = 0;
    // These maps own nothing and point into transforms_, so they are emptied before their targets
    // are destroyed.
    to_geographic_.clear();
    from_geographic_.clear();
    // Transforms first: they refer to the definitions.
    transforms_.clear();
    retired_transforms_.clear();
    definitions_.clear();
    retired_definitions_.clear();
    default_id_ = empty_crs_id;
}

void TransformManager::clear() {
    const std::lock_guard<std::mutex> hold(mutex_);
    release_all();
}

// ---- definitions -------------------------------------------------------------------

CrsDefinition* TransformManager::find_or_create(const std::string& text) {
    // The mutex is not recursive: code that already holds it must call find_or_create_locked, or
    // it would deadlock here.
    const std::lock_guard<std::mutex> hold(mutex_);
    return find_or_create_locked(text);
}

// Looks for a match in widening steps: the parsed text against each held tree, then the finished
// definition against held ones, and only then a new entry. The caller holds the mutex. The result
// is null only when the text yields no id and there is no catalogue to give one.
CrsDefinition* TransformManager::find_or_create_locked(const std::string& text) {
    wkt::wkt_object node(text);
    wkt::wkt_object metadata;
    wkt::wkt_take_metadata(node, metadata);
    // A hit here spares building a definition, which needs the database.
    for (const auto& [id, d] : definitions_)
        if (d->wkt() != nullptr && d->wkt()->equals(node, true)) return d.get();

    auto made = make_crs_definition(database_, text);
    std::int64_t id = made->id();
    // Id 0 means the definition brought no id of its own. It is compared with every held
    // definition before the catalogue is asked, so an equivalent text does not use up another id.
    if (id == 0) {
        for (const auto& [held_id, d] : definitions_)
            if (d->same_wkt(made.get())) return d.get();
        if (catalogue_ == nullptr) return nullptr;
        id = catalogue_->add_user_defined(text);
        made->set_id(static_cast<std::uint32_t>(id));
    }
    // The id is already held, perhaps for different content. Equal content shares the held
    // definition; otherwise one of the two must give way, as the map keeps one definition per id.
    if (const auto held = definitions_.find(id); held != definitions_.end()) {
        if (held->second->same_wkt(made.get())) return held->second.get();
        const std::int64_t answer = catalogue_ != nullptr ? catalogue_->add_user_defined(text) : id;
        // If the catalogue offers another id, both definitions stay: the new one remembers its
        // former id as its CRS code and is filed under the new id. Say 32633 is held with other
        // content and the answer is 70001: the new definition gets CRS code 32633 and id 70001. If
        // the answer is the same 32-bit id, as it is without a catalogue, the new definition takes
        // the place of the held one.
        if (answer != made->id() || (made->id() >> 32) != 0) {
            made->set_crs_code(made->id());
            made->set_id(static_cast<std::uint32_t>(answer));
            id = made->id();
        } else {
            // Ownership moves out before the erase, which would otherwise destroy a definition
            // that transforms still point to.
            retired_definitions_.push_back(std::move(held->second));
            definitions_.erase(held);
        }
    }
    // A new id that is taken as well keeps the held definition; the new one
    // goes.
    const auto [at, inserted] = definitions_.emplace(id, std::move(made));
    return at->second.get();
}

void TransformManager::find_or_create_handle(CrsHandle& out, const std::string& text) {
    out.reset(find_or_create(text));
}

std::int64_t TransformManager::find_or_create_id(const std::string& text) {
    const CrsDefinition* d = find_or_create(text);
    return d != nullptr ? d->id() : 0;
}

CrsDefinition* TransformManager::find_by_id(std::int64_t id) const {
    const auto at = definitions_.find(id);
    return at != definitions_.end() ? at->second.get() : nullptr;
}

void TransformManager::find_handle_by_id(CrsHandle& out, std::int64_t id) const { out.reset(find_by_id(id)); }

std::int64_t TransformManager::id_by_name(const std::string& name) {
    // The map is walked in ascending id order, so among held definitions of the same name the
    // lowest id wins.
    for (const auto& [id, d] : definitions_)
        if (d->name() == name) return id;
    if (catalogue_ == nullptr) return 0;
    const CrsEntry* entry = catalogue_->find_by_name(name);
    if (entry == nullptr) return 0;
    // Filing the catalogue's text as a definition makes the returned id usable with find_by_id.
    const CrsDefinition* d = find_or_create(entry->wkt);
    return d != nullptr ? d->id() : 0;
}

void TransformManager::set_default(const CrsHandle* handle) {
    if (handle != nullptr) default_id_ = handle->id();
}

void TransformManager::set_default(const CrsHandle& handle) { default_id_ = handle.id(); }

void TransformManager::default_handle(CrsHandle& out) {
    // Resetting first means that each early return below leaves the caller with an empty handle,
    // not its earlier content.
    out.reset();
    if (default_id_ == empty_crs_id) return;
    const CrsDefinition* d = find_by_id(default_id_);
    if (d == nullptr || d->wkt() == nullptr) return;
    // This takes the mutex, so default_handle must not be called with it held.
    out.reset(find_or_create(d->wkt_text()));
}

bool TransformManager::set_crs_transformations(std::int64_t id, const std::string& text) {
    CrsDefinition* d = find_by_id(id);
    // Only ids from 1 to INT32_MAX are looked up in the catalogue, which keeps the cast to a
    // 32-bit code lossless.
    if (d == nullptr && catalogue_ != nullptr && id > 0 && id <= INT32_MAX) {
        if (const CrsEntry* entry = catalogue_->find_by_code(static_cast<std::int32_t>(id)))
            d = find_or_create(entry->wkt);
    }
    if (d == nullptr) return false;
    const bool replaced = d->replace_transformations(text);
    // Done whatever replace_transformations answered, so dependent transforms are rebuilt even
    // when the result is false.
    forget_crs(id);
    return replaced;
}

// Works from the stored transforms, not from the definitions: a definition that no stored
// transform uses keeps its transformations. The result is true even when nothing matched.
bool TransformManager::set_transformations_for_geographic_code(std::int64_t code, const std::string& text) {
    for (auto& [key, t] : transforms_) {
        if (t == nullptr || t->source() == nullptr || t->target() == nullptr) continue;
        const wkt_epsg_codes* from = t->source()->codes();
        const wkt_epsg_codes* to = t->target()->codes();
        if (from == nullptr || to == nullptr) continue;
        bool matched = false;
        if (from->geographic_crs == code) {
            if (CrsDefinition* d = owned(source_of(*t))) d->replace_transformations(text);
            matched = true;
        }
        if (to->geographic_crs == code) {
            if (CrsDefinition* d = owned(target_of(*t))) d->replace_transformations(text);
            matched = true;
        }
        // Rebuilt once, after both ends have been handled, so a transform whose two ends share the
        // geographic code picks up both changes together.
        if (matched) t->rebuild();
    }
    return true;
}

// Transforms expose their definitions as const; searching by address gives back the changeable
// object. The retired list is searched too, since a stored transform may still use a definition
// that has left the map.
CrsDefinition* TransformManager::owned(const CrsDefinition* definition) const {
    if (definition == nullptr) return nullptr;
    for (const auto& [id, d] : definitions_)
        if (d.get() == definition) return d.get();
    for (const auto& d : retired_definitions_)
        if (d.get() == definition) return d.get();
    return nullptr;
}

void TransformManager::forget_crs(std::int64_t id) {
    // Dropping the remembered answers, null ones included, makes the next geographic request look
    // the pair up again.
    to_geographic_.erase(id);
    from_geographic_.erase(id);
    rebuild_transforms_of(id);
}

void TransformManager::rebuild_transforms_of(std::int64_t id) {
    const auto low = static_cast<std::uint32_t>(id);
    for (auto& [key, t] : transforms_) {
        if (t == nullptr) continue;
        // The source id sits in the upper half of the key and the target id in the lower, so both
        // are tested. Rebuilding in place keeps the addresses handed out earlier.
        if (static_cast<std::uint32_t>(key >> 32) == low || static_cast<std::uint32_t>(key) == low) t->rebuild();
    }
}

// ---- transforms ---------------------------------------------------------------------

std::uint64_t TransformManager::make_key(std::int64_t source, std::int64_t target) {
    // Going through uint32_t stops a negative target from sign-extending over the source half.
    // Source 4326 (0x10E6) and target 32633 (0x7F79) give 0x000010E600007F79; a target of -1 fills
    // only the lower half.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(source)) << 32) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(target));
}

CrsTransform* TransformManager::get_transform(std::int64_t source, std::int64_t target, int mode) {
    // The key does not include the mode, so a cached transform is returned whatever mode is asked
    // for. A stored null does not count as cached: creation is tried again.
    if (CrsTransform* cached = find_transform(make_key(source, target))) return cached;
    return create_transform(source, target, mode);
}

CrsTransform* TransformManager::find_transform(std::uint64_t key) const {
    const auto at = transforms_.find(key);
    return at != transforms_.end() ? at->second.get() : nullptr;
}

CrsTransform* TransformManager::store(std::uint64_t key, std::unique_ptr<CrsTransform> transform) {
    std::unique_ptr<CrsTransform>& slot = transforms_[key];
    // One handed out before stays valid until clear.
    if (slot != nullptr) retired_transforms_.push_back(std::move(slot));
    // An invalid transform is dropped but its slot stays, holding null, so the caller gets null as
    // well.
    if (transform != nullptr && !transform->valid()) transform.reset();
    slot = std::move(transform);
    return slot.get();
}

CrsTransform* TransformManager::create_transform(std::int64_t source, std::int64_t target, int mode) {
    return create_transform(source, target, 0, true, mode);
}

// Builds anew even when the pair is already stored; store then retires the earlier transform. Ends
// that are not held yet are first loaded from the catalogue by code.
CrsTransform* TransformManager::create_transform(std::int64_t source, std::int64_t target, std::int32_t code,
                                                 bool forward, int mode) {
    if (source == 0 || target == 0) return nullptr;
    for (const std::int64_t id : {source, target}) {
        // The range test protects the cast below: 4294971622, for example, would be cut down to
        // 4326 and fetch an unrelated CRS.
        if (find_by_id(id) != nullptr || catalogue_ == nullptr || id < INT32_MIN || id > INT32_MAX) continue;
        if (const CrsEntry* entry = catalogue_->find_by_code(static_cast<std::int32_t>(id)))
            find_or_create(entry->wkt);
    }
    // Looked up again by the requested ids, because loading may have failed or filed the
    // definition under a different id. Either end missing gives null.
    const CrsDefinition* from = find_by_id(source);
    const CrsDefinition* to = find_by_id(target);
    if (from == nullptr || to == nullptr) return nullptr;
    // Code 0 means that no particular EPSG transformation was asked for, and forward is then
    // unused.
    std::unique_ptr<CrsTransform> t =
        code != 0 ? std::make_unique<CrsTransform>(database_, geoid_registry_, from, to, code, forward, mode)
                  : std::make_unique<CrsTransform>(database_, geoid_registry_, from, to, mode);
    return store(make_key(source, target), std::move(t));
}

CrsTransform* TransformManager::transform_between(const CrsHandle* source, const CrsHandle* target) {
    if (source == nullptr || target == nullptr) return nullptr;
    return transform_between(*source, *target, 0);
}

CrsTransform* TransformManager::transform_between(const CrsHandle& source, const CrsHandle& target, int mode) {
    if (source.empty() || target.empty()) return nullptr;
    return get_transform(source.id(), target.id(), mode);
}

CrsTransform* TransformManager::transform_to_default(const CrsHandle& handle) {
    if (default_id_ == empty_crs_id || handle.empty()) return nullptr;
    return get_transform(handle.id(), default_id_, 0);
}

CrsTransform* TransformManager::transform_from_default(const CrsHandle& handle) {
    if (default_id_ == empty_crs_id || handle.empty()) return nullptr;
    return get_transform(default_id_, handle.id(), 0);
}

CrsTransform* TransformManager::transform_by_names(const std::string& source, const std::string& target) {
    if (catalogue_ == nullptr) return nullptr;
    const CrsEntry* from = catalogue_->find_by_name(source);
    const CrsEntry* to = catalogue_->find_by_name(target);
    if (from == nullptr || to == nullptr) return nullptr;
    return get_transform(from->id, to->id, 0);
}

CrsTransform* TransformManager::inverse_of(const CrsTransform* transform) {
    if (transform == nullptr || !transform->valid()) return nullptr;
    const CrsDefinition* from = source_of(*transform);
    const CrsDefinition* to = target_of(*transform);
    if (from == nullptr || to == nullptr) return nullptr;
    // The inverse is an ordinary transform for the swapped ids in mode 0, taken from the cache or
    // built from the definitions. An explicit transformation code or mode of the given transform
    // is not carried over.
    return get_transform(to->id(), from->id(), 0);
}

// Serves both directions: the flag picks the cache and the order of the pair. With handle 32633
// and geographic CRS 4326, true asks for 32633 to 4326 and false for 4326 to 32633.
CrsTransform* TransformManager::cached_geographic(const CrsHandle& handle, bool to) {
    if (handle.empty()) return nullptr;
    std::map<std::int64_t, CrsTransform*>& cache = to ? to_geographic_ : from_geographic_;
    if (const auto at = cache.find(handle.id()); at != cache.end()) return at->second;
    const CrsDefinition* g = find_or_create(handle.geographic_wkt());
    // Returning here stores nothing, so a missing geographic definition is tried again next time,
    // unlike a null transform, which is remembered below.
    if (g == nullptr) return nullptr;
    CrsTransform* t = to ? get_transform(handle.id(), g->id(), 0) : get_transform(g->id(), handle.id(), 0);
    cache[handle.id()] = t;
    return t;
}

CrsTransform* TransformManager::geographic_transform(const CrsHandle& handle) { return cached_geographic(handle, true); }

CrsTransform* TransformManager::geographic_transform(const CrsHandle* handle) {
    return handle != nullptr ? cached_geographic(*handle, true) : nullptr;
}

CrsTransform* TransformManager::from_geographic_transform(const CrsHandle& handle) {
    return cached_geographic(handle, false);
}

CrsTransform* TransformManager::from_geographic_transform(const CrsHandle* handle) {
    return handle != nullptr ? cached_geographic(*handle, false) : nullptr;
}

CrsTransform* TransformManager::transform_to_utm(const CrsHandle& handle, double longitude, double latitude) {
    if (handle.empty() || handle.is_projected() || database_ == nullptr) return nullptr;
    const int zone = utm_zone_of_longitude(longitude);
    if (zone == 0) return nullptr;
    // Latitude 0 counts as south: zone 33 gives "33N" at latitude 52 and "33S" on the equator.
    const std::string zone_text = std::to_string(zone) + (latitude > 0.0 ? "N" : "S");
    const wkt_epsg_codes* codes = handle.epsg_codes();
    epsg_code code = database_->find_crs_code_by_names(zone_text, codes != nullptr ? codes->geographic_crs : 0, "UTM", "");
    // When the CRS's own datum has no such UTM zone in the dataset, the WGS 84 one (4326) is used,
    // so the resulting transform may also change the datum.
    if (code == 0) code = database_->find_crs_code_by_names(zone_text, 4326, "UTM", "");
    if (code == 0) return nullptr;
    return get_transform(handle.id(), code, 0);
}

}  // namespace Orv::geo2
