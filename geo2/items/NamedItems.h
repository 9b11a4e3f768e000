#pragma once
// The identity layers that every catalogue object of the geodesy library is
// assembled from: a name, an alias, the authority that defines it (name and
// code), a status and an index. Names are byte strings in the encoding they
// were read in (UTF-8 from the EPSG dataset and WKT). A code or index of -1
// means none. Nothing here validates: values are stored as given.

#include <cstdint>
#include <string>
#include <utility>

namespace Orv::geo2 {

// 0 is no status; the coordinate manager marks the null transformations and
// the datums it makes itself to link two datums with 11. Any int32 is held.
enum status_type_t : std::int32_t {
    status_none = 0,
    status_made_link = 11,
};

class named_item {
public:
    named_item() = default;
    explicit named_item(std::string name) : name_(std::move(name)) {}
    named_item(const named_item&) = default;
    named_item(named_item&&) = default;
    named_item& operator=(const named_item&) = default;
    named_item& operator=(named_item&&) = default;
    virtual ~named_item() = default;

    const std::string& name() const { return name_; }
    void set_name(const std::string& name) { name_ = name; }

protected:
    std::string name_;
};

// The name is the authority's ("EPSG", "ORV"); the code is the item's code
// within it.
class authority : public named_item {
public:
    authority() = default;
    authority(std::string name, std::int32_t code) : named_item(std::move(name)), code_(code) {}

    std::int32_t code() const { return code_; }
    void set_code(std::int32_t code) { code_ = code; }

    // Byte for byte, no case folding: "EPSG" and "epsg" differ.
    friend bool operator==(const authority& a, const authority& b) {
        return a.code_ == b.code_ && a.name_ == b.name_;
    }

private:
    std::int32_t code_ = -1;
};

template <class Status>
class status_item : public named_item {
public:
    status_item() = default;
    explicit status_item(std::string name) : named_item(std::move(name)) {}

    Status status() const { return status_; }
    virtual void set_status(Status status) { status_ = status; }
    // A negative status counts as none.
    virtual bool has_status() const { return static_cast<std::int32_t>(status_) > 0; }
    virtual bool is_status_11() const { return static_cast<std::int32_t>(status_) == 11; }

private:
    Status status_{};
};

class index_item : public named_item {
public:
    index_item() = default;
    explicit index_item(std::string name) : named_item(std::move(name)) {}

    std::int32_t index() const { return index_; }
    virtual void set_index(std::int32_t index) { index_ = index; }
    virtual void assign_index(std::int32_t index) { index_ = index; }

private:
    std::int32_t index_ = -1;
};

// Mix-in: the authority of an item.
class authorized_item {
public:
    authorized_item() = default;
    authorized_item(const authorized_item&) = default;
    authorized_item(authorized_item&&) = default;
    authorized_item& operator=(const authorized_item&) = default;
    authorized_item& operator=(authorized_item&&) = default;
    virtual ~authorized_item() = default;

    const geo2::authority& item_authority() const { return authority_; }
    const std::string& authority_name() const { return authority_.name(); }
    std::int32_t authority_code() const { return authority_.code(); }

    // Keeps the code.
    void set_authority_name(const std::string& name) { authority_.set_name(name); }
    void set_authority(const geo2::authority& a) { authority_ = a; }

protected:
    geo2::authority authority_;
};

class alias_item : public named_item {
public:
    alias_item() = default;
    alias_item(std::string name, std::string alias) : named_item(std::move(name)), alias_(std::move(alias)) {}

    const std::string& alias() const { return alias_; }
    virtual void set_alias(const std::string& alias) {
        if (&alias != &alias_) alias_ = alias;
    }

protected:
    std::string alias_;
};

// Copies field by field; a moved-from item keeps its code and has three
// empty strings.
class authorized_alias_item : public alias_item, public authorized_item {
public:
    authorized_alias_item() = default;
    authorized_alias_item(std::string name, std::string alias) : alias_item(std::move(name), std::move(alias)) {}
    authorized_alias_item(const authorized_alias_item& other) = default;
    authorized_alias_item(authorized_alias_item&& other) noexcept;
    authorized_alias_item& operator=(const authorized_alias_item& other);
    authorized_alias_item& operator=(authorized_alias_item&& other) noexcept;
};

class authorized_status_item : public status_item<status_type_t>, public authorized_item {
public:
    authorized_status_item() = default;
    explicit authorized_status_item(std::string name) : status_item(std::move(name)) {}
};

class authorized_index_item : public index_item, public authorized_item {
public:
    authorized_index_item() = default;
    explicit authorized_index_item(std::string name) : index_item(std::move(name)) {}
    authorized_index_item(const authorized_index_item&) = default;
    authorized_index_item(authorized_index_item&&) noexcept;
    authorized_index_item& operator=(const authorized_index_item&) = default;
    authorized_index_item& operator=(authorized_index_item&& other) noexcept;
    // Name, index and authority.
    void swap(authorized_index_item& other) noexcept;
};

}  // namespace Orv::geo2
