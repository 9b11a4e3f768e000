#pragma once
// The mutable WKT tree: a node with a keyword, its values and its child
// nodes, read from text, searched, edited and written back on one line or
// indented. A text is read into a document node: no keyword, no values, its
// children the text's top-level nodes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "geo2/wkt/WktLexer.h"

namespace Orv::geo2::wkt {

// What code that only reads WKT needs of a tree.
class const_wkt_object_interface {
public:
    virtual ~const_wkt_object_interface() = default;
    virtual std::string name() const = 0;
    virtual bool keyword_is(std::string_view text) const = 0;
    virtual bool is_root() const = 0;
    virtual std::size_t value_count() const = 0;
    virtual bool has_value(std::string_view text) const = 0;
    virtual int value_int(std::size_t index) const = 0;
    virtual double value_double(std::size_t index) const = 0;
    virtual std::string value_string(std::size_t index) const = 0;
    virtual std::size_t child_count() const = 0;
    virtual const const_wkt_object_interface* first_child() const = 0;
    virtual const const_wkt_object_interface* find(std::string_view keyword) const = 0;
    virtual const const_wkt_object_interface* find(std::string_view keyword, std::string_view name) const = 0;
    virtual const const_wkt_object_interface* child(std::string_view keyword) const = 0;
    virtual const const_wkt_object_interface* child(std::string_view keyword, std::string_view value) const = 0;
};

struct wkt_value {
    static constexpr std::int32_t none = -1;
    static constexpr std::int32_t quoted = 0;
    static constexpr std::int32_t unquoted = 2;

    std::int32_t kind = none;
    std::string text;

    wkt_value() = default;
    wkt_value(std::string valueText, std::int32_t valueKind) : kind(valueKind), text(std::move(valueText)) {}

    // Nothing escaped: a quoted text keeps the doubled quotes it was read with.
    std::string to_text() const { return kind == quoted ? "\"" + text + "\"" : text; }
    bool operator==(const wkt_value&) const = default;
};

// atoi and atof as the classic locale reads them: leading white space, the
// longest numeric prefix, 0 without one; an int out of range reads as 0.
int wkt_text_to_int(std::string_view text);
double wkt_text_to_double(std::string_view text);

class wkt_object : public const_wkt_object_interface {
public:
    // Brackets nested deeper than this, far beyond any real WKT, are not read.
    static constexpr int kMaxDepth = 128;

    using value_list = boost::container::small_vector<wkt_value, 2>;

    wkt_object() = default;
    explicit wkt_object(const std::string& text);
    wkt_object(const wkt_object&) = default;
    wkt_object(wkt_object&&) noexcept = default;
    wkt_object& operator=(const wkt_object&) = default;
    wkt_object& operator=(wkt_object&&) noexcept = default;
    ~wkt_object() override = default;

    std::string name() const override { return name_ref(); }
    bool keyword_is(std::string_view text) const override;
    bool is_root() const override { return keyword_.empty() && values_.empty() && !children_.empty(); }
    std::size_t value_count() const override { return values_.size(); }
    bool has_value(std::string_view text) const override;
    int value_int(std::size_t index) const override;
    double value_double(std::size_t index) const override;
    std::string value_string(std::size_t index) const override;
    std::size_t child_count() const override { return children_.size(); }
    // Null without children, also once every child was removed: the list
    // may still hold its memory.
    const wkt_object* first_child() const override { return children_.empty() ? nullptr : children_.data(); }
    const wkt_object* find(std::string_view keyword) const override;
    const wkt_object* find(std::string_view keyword, std::string_view name) const override;
    const wkt_object* child(std::string_view keyword) const override;
    const wkt_object* child(std::string_view keyword, std::string_view value) const override;

    wkt_object* find(std::string_view keyword);
    wkt_object* find(std::string_view keyword, std::string_view name);
    wkt_object* child(std::string_view keyword);
    wkt_object* child(std::string_view keyword, std::string_view value);

    const std::string& keyword() const { return keyword_; }
    void set_keyword(std::string keyword) { keyword_ = std::move(keyword); }
    const value_list& values() const { return values_; }
    const std::vector<wkt_object>& children() const { return children_; }
    std::vector<wkt_object>& children() { return children_; }
    // Null when the index is not below the child count.
    const wkt_object* child_at(std::size_t index) const {
        return index < children_.size() ? &children_[index] : nullptr;
    }

    // Appends the text's top-level nodes; false for brackets left open or
    // nested past kMaxDepth.
    bool parse(const std::string& text);
    void clear();
    void to_tokens(std::vector<wkt_token>& tokens) const;
    std::string to_string(bool indented = false) const;

    void add_number(const std::string& text);
    void add_number(double value);
    void add_string(const std::string& text);
    bool set_string(std::size_t index, const std::string& text);
    bool set_number(std::size_t index, double value);
    int value_kind(std::size_t index) const;
    const std::string& name_ref() const;

    void add_child(const wkt_object& node);
    void add_wrapped_child(const std::string& keyword, const std::string& text);
    void remove_child(std::size_t index);
    bool remove(const wkt_object* node);
    bool remove_all(std::string_view keyword);
    bool remove_all(std::string_view keyword, std::string_view value);
    bool remove_bare(std::string_view keyword);

    const wkt_object* find_containing(std::string_view keyword1, std::string_view keyword2,
                                      std::string_view name) const;
    void collect(std::string_view keyword, std::vector<wkt_object>& out) const;
    void collect(std::string_view keyword, std::string_view value, std::vector<wkt_object>& out) const;
    std::size_t count(std::string_view keyword) const;
    bool is_cs() const;
    bool is_math_transform() const;
    bool is_transform() const;
    bool is_datum_or_spheroid() const;

    bool rename(std::string_view keyword, std::string_view old_name, const std::string& new_name);
    void clear_names();
    void underscores_to_blanks();
    void blanks_to_underscores();

    // The match of definitions: names skipped where compare_names is false,
    // numbers within 1e-6, children in any order.
    bool equals(const wkt_object& other, bool compare_names) const;
    bool operator==(const wkt_object& other) const;

private:
    std::string keyword_;
    value_list values_;
    std::vector<wkt_object> children_;
};

}  // namespace Orv::geo2::wkt
