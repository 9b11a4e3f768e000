#pragma once
// Mix-ins naming the datums an object refers to.

#include <string>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/items/NamedItems.h"

namespace Orv::geo2 {

// The datum of an object: its name, no index, no authority.
class datum_item {
public:
    datum_item() = default;
    explicit datum_item(std::string datum_name) : datum_(std::move(datum_name)) {}
    datum_item(const datum_item&) = default;
    datum_item& operator=(const datum_item&) = default;
    virtual ~datum_item() = default;

    const authorized_index_item& datum() const { return datum_; }
    authorized_index_item& datum() { return datum_; }

    // The code as text; one that is not a number gives -1.
    void set_authority(const std::string& name, const std::string& code);

private:
    authorized_index_item datum_;
};

inline void datum_item::set_authority(const std::string& name, const std::string& code) {
    datum_.set_authority(geo2::authority(name, Orv::string_to_int(code, -1)));
}

// The three datum entries of the vertical and engineering datums.
class datums_item {
public:
    datums_item() = default;
    datums_item(const datums_item&) = default;
    datums_item& operator=(const datums_item&) = default;
    virtual ~datums_item() = default;

    static constexpr int entry_count = 3;
    const authorized_index_item& entry(int i) const { return entries_[i]; }
    authorized_index_item& entry(int i) { return entries_[i]; }

private:
    authorized_index_item entries_[entry_count];
};

}  // namespace Orv::geo2
