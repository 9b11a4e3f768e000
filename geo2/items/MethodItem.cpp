/*
 * Serves a method's name, alias and authority from one stored item and compares two methods on
 * those same fields.
 */
#include "geo2/items/MethodItem.h"

namespace Orv::geo2 {

std::string method_item::method_name() const { return method_.name(); }
std::string method_item::method_alias() const { return method_.alias(); }
authority method_item::method_authority() const { return method_.item_authority(); }

authority method_item::stored_method_authority_or_epsg(std::int32_t code) const {
    const authority stored = method_.item_authority();
    // Both tests must pass: code 0 counts as stored, but a default authority, with code -1 and an
    // empty name, gives way to the fallback.
    return stored.code() >= 0 && !stored.name().empty() ? stored : authority("EPSG", code);
}

authority method_item::model_method_authority() const { return stored_method_authority_or_epsg(0); }

bool method_item::operator==(const method_item& other) const {
    return method_.alias() == other.method_.alias() && method_.name() == other.method_.name() &&
           method_.authority_code() == other.method_.authority_code() &&
           method_.authority_name() == other.method_.authority_name();
}

}  // namespace Orv::geo2
