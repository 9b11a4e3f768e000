#include "geo2/operations/DatumOperationCache.h"

namespace Orv::geo2 {

datum_cached_operation& datum_cached_operation::operator=(const datum_cached_operation& other) {
    operation::operator=(other);
    return *this;
}

datum_cached_operation::~datum_cached_operation() = default;

namespace {

void load(const operation& op, std::unique_ptr<operation>& held, const std::string& name) {
    if (held) return;
    if (const operation* datum = op.find_operation(operation_geodetic_datum, kind_geographic, name)) datum->clone(held);
}

// The held operation whose CRS id is the wanted one's, converted through.
template <class Direction>
bool through(std::unique_ptr<operation>& first, std::unique_ptr<operation>& second, position_item& p,
             const position_item& wanted, Direction&& direction) {
    if (wanted.crs_id < 0) return false;
    for (std::unique_ptr<operation>* held : {&first, &second}) {
        if (*held && (*held)->crs_id() == wanted.crs_id) {
            p.assign_values(direction(**held));
            return true;
        }
    }
    return false;
}

}  // namespace

void datum_cached_operation::load_datum_operations() {
    if (owner_ == nullptr) return;
    load(*this, source_datum_, source_.crs_name);
    load(*this, target_datum_, target_.crs_name);
}

void datum_cached_operation::release_datum_operations() {
    source_datum_.reset();
    target_datum_.reset();
}

void datum_cached_operation::clear_points() {
    operation::clear_points();
    if (source_datum_) source_datum_->clear_points();
    if (target_datum_) target_datum_->clear_points();
}

void datum_cached_operation::set_crs_names(const std::string& source, const std::string& target, bool swap) {
    operation::set_crs_names(source, target, swap);
    if (source_datum_) source_datum_->set_crs_name(source_.crs_name);
    if (target_datum_) target_datum_->set_crs_name(target_.crs_name);
}

void datum_cached_operation::set_crs_ids(std::int32_t source, std::int32_t target, bool swap) {
    operation::set_crs_ids(source, target, swap);
    if (source_datum_) source_datum_->set_crs_id(source_.crs_id);
    if (target_datum_) target_datum_->set_crs_id(target_.crs_id);
}

bool datum_cached_operation::to_geographic(position_item& p, const position_item& wanted) {
    load_datum_operations();
    if (through(source_datum_, target_datum_, p, wanted, [&p](operation& d) -> const position_item& { return d.reverse(p); }))
        return true;
    return operation::to_geographic(p, wanted);
}

bool datum_cached_operation::to_geocentric(position_item& p, const position_item& wanted) {
    load_datum_operations();
    if (through(target_datum_, source_datum_, p, wanted, [&p](operation& d) -> const position_item& { return d.forward(p); }))
        return true;
    return operation::to_geocentric(p, wanted);
}

}  // namespace Orv::geo2
