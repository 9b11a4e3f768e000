#pragma once
// The read-only WKT tree: a text read once into nodes that hold only tokens
// into the document's own copy of the text, for descriptions that are kept
// long and searched often. Nodes live in one vector reserved before any is
// linked, so the intrusive child links never move; a node is valid exactly
// as long as its document.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geo2/wkt/WktLexer.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2::wkt {

// Both empty, or the token's text equals the text exactly; a token without
// source never equals a non-empty text.
bool wkt_token_equals(const wkt_token& token, std::string_view text);
// Same kind, and: two tokens of one source are equal only at the same place;
// otherwise their texts compare.
bool wkt_tokens_equal(const wkt_token& a, const wkt_token& b);

class const_wkt_object_node : public const_wkt_object_interface {
public:
    // Singly linked, counted, with the last element kept for O(1) append.
    class child_list {
    public:
        class iterator {
        public:
            using value_type = const_wkt_object_node;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            explicit iterator(const const_wkt_object_node* node) : node_(node) {}
            const const_wkt_object_node& operator*() const { return *node_; }
            const const_wkt_object_node* operator->() const { return node_; }
            iterator& operator++() {
                node_ = node_->next_;
                return *this;
            }
            iterator operator++(int) {
                iterator was = *this;
                ++*this;
                return was;
            }
            bool operator==(const iterator&) const = default;

        private:
            const const_wkt_object_node* node_ = nullptr;
        };

        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        const const_wkt_object_node* front() const { return first_; }
        iterator begin() const { return iterator(first_); }
        iterator end() const { return iterator(); }

        void push_back(const_wkt_object_node& node) {
            node.next_ = nullptr;
            if (last_) last_->next_ = &node;
            else first_ = &node;
            last_ = &node;
            ++count_;
        }
        void swap(child_list& other) noexcept {
            std::swap(count_, other.count_);
            std::swap(first_, other.first_);
            std::swap(last_, other.last_);
        }

    private:
        std::size_t count_ = 0;
        const_wkt_object_node* first_ = nullptr;
        const_wkt_object_node* last_ = nullptr;
    };

    const_wkt_object_node() = default;
    // Takes the keyword, the values and the whole child list; the source's
    // list becomes empty. Not linked anywhere.
    const_wkt_object_node(const_wkt_object_node&& other) noexcept;
    const_wkt_object_node(const const_wkt_object_node&) = delete;
    const_wkt_object_node& operator=(const const_wkt_object_node&) = delete;
    const_wkt_object_node& operator=(const_wkt_object_node&&) = delete;
    ~const_wkt_object_node() override = default;

    std::string name() const override;
    bool keyword_is(std::string_view text) const override { return wkt_token_equals(keyword_, text); }
    bool is_root() const override { return false; }
    std::size_t value_count() const override { return static_cast<std::size_t>(values_end_ - values_begin_); }
    bool has_value(std::string_view text) const override;
    int value_int(std::size_t index) const override;
    double value_double(std::size_t index) const override;
    std::string value_string(std::size_t index) const override;
    std::size_t child_count() const override { return children_.size(); }
    const const_wkt_object_node* first_child() const override { return children_.front(); }
    const const_wkt_object_node* find(std::string_view keyword) const override;
    const const_wkt_object_node* find(std::string_view keyword, std::string_view name) const override;
    const const_wkt_object_node* child(std::string_view keyword) const override;
    const const_wkt_object_node* child(std::string_view keyword, std::string_view value) const override;

    const wkt_token& keyword() const { return keyword_; }
    std::span<const wkt_token> values() const { return {values_begin_, value_count()}; }
    const child_list& children() const { return children_; }
    const const_wkt_object_node* next_sibling() const { return next_; }

    wkt_object to_wkt_object() const;
    // Names skipped where compare_names is false, numbers within 1e-6
    // inclusive, children in any order.
    bool equals(const const_wkt_object_node& other, bool compare_names) const;
    // Token by token, children in order.
    bool operator==(const const_wkt_object_node& other) const;
    bool operator!=(const const_wkt_object_node& other) const { return !(*this == other); }

    void to_tokens(std::vector<wkt_token>& tokens) const;
    std::string to_string(bool indented = false) const;

protected:
    void swap_node(const_wkt_object_node& other) noexcept;

    const_wkt_object_node* next_ = nullptr;
    wkt_token keyword_{};
    const wkt_token* values_begin_ = nullptr;
    const wkt_token* values_end_ = nullptr;
    child_list children_;

    friend class const_wkt_object;
};

class const_wkt_object : public const_wkt_object_node {
public:
    const_wkt_object();
    // Brackets left open, or nested past wkt_object::kMaxDepth: no children.
    explicit const_wkt_object(const std::string& text);
    const_wkt_object(const const_wkt_object& other);
    const_wkt_object(const_wkt_object&& other) noexcept;
    const_wkt_object& operator=(const const_wkt_object& other);
    const_wkt_object& operator=(const_wkt_object&& other) noexcept;
    ~const_wkt_object() override = default;

    void swap(const_wkt_object& other) noexcept;

    bool is_root() const override { return true; }

    int error() const { return lexer_.error(); }
    int keyword_count() const { return lexer_.keyword_count(); }
    int max_depth() const { return lexer_.max_depth(); }
    const std::vector<wkt_token>& tokens() const { return tokens_; }
    // The text as it was read; empty for a default document.
    std::string_view text() const { return text_ ? std::string_view(*text_) : std::string_view(); }

private:
    static wkt_lexer make_lexer();
    void link();
    void fill(const_wkt_object_node& node, const wkt_token*& cursor, const wkt_token* end);

    wkt_lexer lexer_;
    std::unique_ptr<std::string> text_;
    std::vector<wkt_token> tokens_;
    std::vector<const_wkt_object_node> nodes_;
};

inline void swap(const_wkt_object& a, const_wkt_object& b) noexcept { a.swap(b); }

}  // namespace Orv::geo2::wkt
