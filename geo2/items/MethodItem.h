#pragma once
// Mix-in holding the method of a projection, transformation, local grid or
// model: its name, alias and authority.

#include <cstdint>
#include <string>

#include "geo2/items/NamedItems.h"

namespace Orv::geo2 {

class method_item {
public:
    method_item() = default;
    method_item(const method_item&) = default;
    method_item& operator=(const method_item&) = default;
    virtual ~method_item() = default;

    // Copies of what is stored; the operation builders answer from their
    // own side when nothing is.
    virtual std::string method_name() const;
    virtual std::string method_alias() const;
    virtual geo2::authority method_authority() const;
    // The stored authority when it has a name and a code >= 0, else "EPSG"
    // with the model's method code, which is 0 for every vertical model: a
    // fallback that is never written.
    geo2::authority model_method_authority() const;

    void set_method_name(const std::string& name) { method_.set_name(name); }
    void set_method_alias(const std::string& alias) { method_.set_alias(alias); }
    void set_method_authority(const geo2::authority& a) { method_.set_authority(a); }

    // Alias, name, authority code and authority name, byte for byte.
    bool operator==(const method_item& other) const;

protected:
    const authorized_alias_item& stored_method() const { return method_; }
    // The stored authority when it has a name and a code >= 0, else "EPSG"
    // with the code the class answers for its method.
    geo2::authority stored_method_authority_or_epsg(std::int32_t code) const;

private:
    authorized_alias_item method_;
};

}  // namespace Orv::geo2
