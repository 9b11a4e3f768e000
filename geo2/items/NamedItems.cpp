#include "geo2/items/NamedItems.h"

#include <utility>

namespace Orv::geo2 {

namespace {

// Moves a string and leaves the source empty whatever the library does.
void take(std::string& to, std::string& from) {
    to = std::move(from);
    from.clear();
}

// Moves the authority's name and copies its code; the source keeps its code.
void take(authority& to, authority& from) {
    const std::int32_t code = from.code();
    to = std::move(from);
    from = authority(std::string(), code);
    to.set_code(code);
}

}  // namespace

authorized_alias_item::authorized_alias_item(authorized_alias_item&& other) noexcept {
    take(name_, other.name_);
    take(alias_, other.alias_);
    take(authority_, other.authority_);
}

authorized_alias_item& authorized_alias_item::operator=(const authorized_alias_item& other) {
    // The strings only between distinct objects, so self-assignment is harmless.
    if (this != &other) {
        name_ = other.name_;
        alias_ = other.alias_;
        authority_.set_name(other.authority_.name());
    }
    authority_.set_code(other.authority_.code());
    return *this;
}

authorized_alias_item& authorized_alias_item::operator=(authorized_alias_item&& other) noexcept {
    if (this != &other) {
        take(name_, other.name_);
        take(alias_, other.alias_);
        take(authority_, other.authority_);
    }
    return *this;
}

authorized_index_item::authorized_index_item(authorized_index_item&& other) noexcept {
    take(name_, other.name_);
    index_item::assign_index(other.index());
    take(authority_, other.authority_);
}

void authorized_index_item::swap(authorized_index_item& other) noexcept {
    std::swap(name_, other.name_);
    const std::int32_t mine = index();
    index_item::assign_index(other.index());
    other.index_item::assign_index(mine);
    std::swap(authority_, other.authority_);
}

authorized_index_item& authorized_index_item::operator=(authorized_index_item&& other) noexcept {
    if (this != &other) {
        take(name_, other.name_);
        set_index(other.index());
        take(authority_, other.authority_);
    }
    return *this;
}

}  // namespace Orv::geo2
