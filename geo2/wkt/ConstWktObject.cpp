/*
 * Parses WKT text into a read-only tree whose nodes copy no text: each holds a keyword token and a
 * range in the document's token array, and the tokens point into a string the document owns.
 * Construction has a fixed order: the text goes to the heap, the lexer splits it, and `link` makes
 * room for the nodes that `fill` builds recursively. The document is itself the root node, and the
 * outermost objects are its children. Searches, comparisons and writers walk this tree, which is
 * usable only while its document lives.
 */
#include "geo2/wkt/ConstWktObject.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geo2/items/Vocabulary.h"
#include "geo2/wkt/WktTextLayout.h"

namespace Orv::geo2::wkt {

namespace {

using kind = wkt_token_kind;
namespace punct = Orv::geo2::vocab::punct;
namespace kw = Orv::geo2::vocab::wkt;

// The writer's fixed tokens; their texts are static.
wkt_token template_token(std::string_view text, kind k) {
    return {text.data(), 0, static_cast<std::uint32_t>(text.size()), k};
}

bool is_number_kind(kind k) { return k == kind::integer || k == kind::decimal || k == kind::exponent; }

// Numbers of the three forms are one kind here: 0 and 0.000001 differ by
// the tolerance, not by their spelling.
bool same_value_kind(kind a, kind b) { return a == b || (is_number_kind(a) && is_number_kind(b)); }

// The tolerance is absolute, whatever the size of the numbers: 0.017453 and 0.0174532925 differ by
// about 0.0000003 and pass, 298.2572 and 298.25722 differ by 0.00002 and do not.
bool values_equivalent(const wkt_token& a, const wkt_token& b) {
    if (!same_value_kind(a.kind, b.kind)) return false;
    if (is_number_kind(a.kind))
        return std::fabs(wkt_text_to_double(a.text()) - wkt_text_to_double(b.text())) <= 1e-6;
    if (a.kind == kind::quoted_text || a.kind == kind::identifier) return wkt_tokens_equal(a, b);
    return true;  // date-times and unclassified tokens: the kind is all that counts
}

// Must name the same keywords as the list in `equals`, which takes such children out of its counts
// and compares them separately.
bool is_paired_keyword(const wkt_token& keyword) {
    return wkt_token_equals(keyword, kw::authority) || wkt_token_equals(keyword, kw::unit) ||
           wkt_token_equals(keyword, kw::projection_name);
}

bool skips_name(const wkt_token& keyword) {
    return keyword.text().ends_with("CS") || wkt_token_equals(keyword, kw::datum) ||
           wkt_token_equals(keyword, kw::spheroid) || wkt_token_equals(keyword, kw::transform) ||
           wkt_token_equals(keyword, kw::projection_name);
}

// Tests the node before its children, and each child's whole subtree before the next child, so the
// first match in text order is returned, or null.
template <typename Test>
const const_wkt_object_node* find_pre_order(const const_wkt_object_node& node, const Test& test) {
    if (test(node)) return &node;
    for (const const_wkt_object_node& c : node.children())
        if (const const_wkt_object_node* found = find_pre_order(c, test)) return found;
    return nullptr;
}

}  // namespace

bool wkt_token_equals(const wkt_token& token, std::string_view text) {
    if (token.length == 0 && text.empty()) return true;
    if (token.source == nullptr) return false;
    return token.text() == text;
}

bool wkt_tokens_equal(const wkt_token& a, const wkt_token& b) {
    if (a.kind != b.kind) return false;
    if (a.source != nullptr && a.source == b.source) return a.offset == b.offset && a.length == b.length;
    return wkt_token_equals(a, b.text());
}

// ---- node -------------------------------------------------------------------

const_wkt_object_node::const_wkt_object_node(const_wkt_object_node&& other) noexcept
    : keyword_(other.keyword_), values_begin_(other.values_begin_), values_end_(other.values_end_) {
    children_.swap(other.children_);
}

// Exchanges the tree part only. The value ranges point into token arrays, which
// `const_wkt_object::swap` therefore exchanges along with it.
void const_wkt_object_node::swap_node(const_wkt_object_node& other) noexcept {
    std::swap(keyword_, other.keyword_);
    std::swap(values_begin_, other.values_begin_);
    std::swap(values_end_, other.values_end_);
    children_.swap(other.children_);
}

std::string const_wkt_object_node::name() const { return value_string(0); }

bool const_wkt_object_node::has_value(std::string_view text) const {
    return std::any_of(values_begin_, values_end_, [text](const wkt_token& t) { return wkt_token_equals(t, text); });
}

// An index past the last value gives 0, just as a stored 0 does; `value_count` tells the two
// apart.
int const_wkt_object_node::value_int(std::size_t index) const {
    return index < value_count() ? wkt_text_to_int(values_begin_[index].text()) : 0;
}

double const_wkt_object_node::value_double(std::size_t index) const {
    return index < value_count() ? wkt_text_to_double(values_begin_[index].text()) : 0.0;
}

std::string const_wkt_object_node::value_string(std::size_t index) const {
    return index < value_count() ? std::string(values_begin_[index].text()) : std::string();
}

const const_wkt_object_node* const_wkt_object_node::find(std::string_view keyword) const {
    return find_pre_order(*this, [keyword](const const_wkt_object_node& n) { return n.keyword_is(keyword); });
}

// The name is compared with the first value whatever its kind; a node without values matches only
// an empty name.
const const_wkt_object_node* const_wkt_object_node::find(std::string_view keyword, std::string_view name) const {
    return find_pre_order(*this, [&](const const_wkt_object_node& n) {
        return n.keyword_is(keyword) && (n.value_count() > 0 ? n.values_begin_->text() == name : name.empty());
    });
}

const const_wkt_object_node* const_wkt_object_node::child(std::string_view keyword) const {
    for (const const_wkt_object_node& c : children_)
        if (c.keyword_is(keyword)) return &c;
    return nullptr;
}

const const_wkt_object_node* const_wkt_object_node::child(std::string_view keyword, std::string_view value) const {
    for (const const_wkt_object_node& c : children_)
        if (c.keyword_is(keyword) && c.has_value(value)) return &c;
    return nullptr;
}

wkt_object const_wkt_object_node::to_wkt_object() const {
    wkt_object node;
    node.set_keyword(std::string(keyword_.text()));
    for (const wkt_token& v : values()) {
        if (v.kind == kind::quoted_text)
            node.add_string(std::string(v.text()));
        else
            node.add_number(std::string(v.text()));  // an empty text adds nothing
    }
    node.children().reserve(children_.size());
    for (const const_wkt_object_node& c : children_) node.add_child(c.to_wkt_object());
    return node;
}

// The loose comparison: numbers may differ within the tolerance, children may come in another
// order, and an authority, unit or projection child that only one side has is no difference.
bool const_wkt_object_node::equals(const const_wkt_object_node& other, bool compare_names) const {
    if (this == &other) return true;
    if (!wkt_tokens_equal(keyword_, other.keyword_) || value_count() != other.value_count()) return false;
    const std::size_t start = !compare_names && skips_name(keyword_) ? 1 : 0;
    for (std::size_t i = start; i < value_count(); ++i)
        if (!values_equivalent(values_begin_[i], other.values_begin_[i])) return false;

    std::size_t c1 = children_.size();
    std::size_t c2 = other.children_.size();
    // Each one found leaves the count of its own side: three children, one of them an authority,
    // against two without one leaves 2 and 2.
    for (const std::string_view k : {kw::authority, kw::unit, kw::projection_name}) {
        const const_wkt_object_node* mine = child(k);
        const const_wkt_object_node* theirs = other.child(k);
        if (mine) --c1;
        if (theirs) --c2;
        if (mine && theirs && !mine->equals(*theirs, compare_names)) return false;
    }
    if (c1 != c2) return false;
    for (const const_wkt_object_node& c : children_) {
        if (is_paired_keyword(c.keyword_)) continue;
        const bool matched = std::any_of(other.children_.begin(), other.children_.end(),
                                         [&](const const_wkt_object_node& o) { return c.equals(o, compare_names); });
        if (!matched) return false;
    }
    return true;
}

// The strict comparison: children must agree in order and numbers in spelling, so 1 and 1.0 differ
// here though `values_equivalent` accepts the pair.
bool const_wkt_object_node::operator==(const const_wkt_object_node& other) const {
    if (!wkt_tokens_equal(keyword_, other.keyword_) || value_count() != other.value_count() ||
        children_.size() != other.children_.size())
        return false;
    // Relies on the counts checked above, since the three-iterator `std::equal` reads the other
    // range without knowing its end.
    if (!std::equal(values_begin_, values_end_, other.values_begin_, wkt_tokens_equal)) return false;
    return std::equal(children_.begin(), children_.end(), other.children_.begin());
}

// Appends tokens that still point into the document's text, so the document must outlive their
// use. A comma follows every value and child, and the last one is dropped before the closing
// bracket: UNIT with "metre" and 1 gives UNIT [ " metre " , 1 ].
void const_wkt_object_node::to_tokens(std::vector<wkt_token>& tokens) const {
    static const wkt_token open = template_token(punct::open, kind::open_bracket);
    static const wkt_token close = template_token(punct::close, kind::close_bracket);
    static const wkt_token comma = template_token(punct::comma, kind::comma);
    static const wkt_token open_quote = template_token(punct::quote, kind::open_quote);
    static const wkt_token close_quote = template_token(punct::quote, kind::close_quote);

    const auto drop_trailing_comma = [&tokens] {
        if (!tokens.empty() && tokens.back().kind == kind::comma) tokens.pop_back();
    };
    // A node without a keyword, as the root is, writes its children side by side without brackets
    // and leaves out its own values.
    const bool bare = keyword_.length == 0;
    if (!bare) {
        tokens.push_back(keyword_);
        tokens.push_back(open);
        for (const wkt_token& v : values()) {
            if (v.kind == kind::quoted_text) {
                tokens.push_back(open_quote);
                tokens.push_back(v);
                tokens.push_back(close_quote);
            } else {
                tokens.push_back(v);
            }
            tokens.push_back(comma);
        }
    }
    for (const const_wkt_object_node& c : children_) {
        c.to_tokens(tokens);
        tokens.push_back(comma);
    }
    drop_trailing_comma();
    if (!bare) tokens.push_back(close);
}

std::string const_wkt_object_node::to_string(bool indented) const {
    std::vector<wkt_token> tokens;
    to_tokens(tokens);
    if (indented) return wkt_text_layout{}.lay_out(tokens);
    return wkt_join_tokens(tokens.cbegin(), tokens.cend());
}

// ---- document ---------------------------------------------------------------

wkt_lexer const_wkt_object::make_lexer() {
    // Unlike the mutable tree, opening brackets go too: a keyword token is
    // followed directly by its values.
    return wkt_lexer{kind::whitespace, kind::open_bracket, kind::comma, kind::open_quote, kind::close_quote};
}

const_wkt_object::const_wkt_object() : lexer_(make_lexer()) {}

const_wkt_object::const_wkt_object(const std::string& text)
    : lexer_(make_lexer()), text_(std::make_unique<std::string>(text)) {
    // Tokenizes the heap copy, not the argument: tokens keep pointers to the characters, and the
    // string object stays put when the document is moved, even if it is short enough to hold its
    // characters inside itself.
    tokens_ = lexer_.tokenize(*text_);
    link();
}

const_wkt_object::const_wkt_object(const const_wkt_object& other)
    : const_wkt_object_node(), lexer_(other.lexer_), text_(other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr),
      tokens_(other.tokens_) {
    // The copied tokens still point into the other document's string. Both strings read the same,
    // so the offsets hold and only the source pointer has to change.
    const char* from = other.text_ ? other.text_->data() : nullptr;
    const char* to = text_ ? text_->data() : nullptr;
    for (wkt_token& t : tokens_)
        if (t.source == from) t.source = to;
    // Builds the nodes anew, as the other document's point into its own token array. `link` reads
    // the copied lexer's error, depth and keyword count.
    link();
}

const_wkt_object::const_wkt_object(const_wkt_object&& other) noexcept : lexer_(make_lexer()) { swap(other); }

const_wkt_object& const_wkt_object::operator=(const const_wkt_object& other) {
    if (this != &other) {
        const_wkt_object copy(other);
        swap(copy);
    }
    return *this;
}

const_wkt_object& const_wkt_object::operator=(const_wkt_object&& other) noexcept {
    if (this != &other) {
        const_wkt_object emptied;
        swap(other);
        // Hands this document's former content to `emptied`, which frees it on return, and leaves
        // `other` empty.
        other.swap(emptied);
    }
    return *this;
}

// Swapping the vectors and the text pointer moves no elements, so pointers held by tokens and
// nodes stay valid.
void const_wkt_object::swap(const_wkt_object& other) noexcept {
    swap_node(other);
    std::swap(lexer_, other.lexer_);
    text_.swap(other.text_);
    tokens_.swap(other.tokens_);
    nodes_.swap(other.nodes_);
}

void const_wkt_object::link() {
    // Filling recurses once per level, so the depth limit of the mutable tree
    // holds here too.
    if (lexer_.error() == wkt_lexer::kUnclosedBracket || lexer_.max_depth() > wkt_object::kMaxDepth) return;
    // `fill` holds a reference into `nodes_` while deeper calls add to it, so the array must not
    // reallocate. The clamp keeps a negative count from turning into a huge size.
    nodes_.reserve(static_cast<std::size_t>(std::max(lexer_.keyword_count(), 0)));
    const wkt_token* cursor = tokens_.data();
    fill(*this, cursor, tokens_.data() + tokens_.size());
}

// Returns with the cursor on the node's closing bracket or at the end. For UNIT["metre",1] the
// root finds no values and makes a node at UNIT; the nested call takes metre and 1 as its range
// and stops at the bracket.
void const_wkt_object::fill(const_wkt_object_node& node, const wkt_token*& cursor, const wkt_token* end) {
    node.values_begin_ = cursor;
    while (cursor != end && cursor->kind != kind::keyword && cursor->kind != kind::close_bracket) ++cursor;
    node.values_end_ = cursor;
    while (cursor != end) {
        if (cursor->kind == kind::close_bracket) return;
        // A value that follows a child lies outside the unbroken value range and is passed over.
        if (cursor->kind != kind::keyword) {
            ++cursor;
            continue;
        }
        if (nodes_.size() == nodes_.capacity()) return;  // never: one node per counted keyword
        const_wkt_object_node& c = nodes_.emplace_back();
        c.keyword_ = *cursor++;
        fill(c, cursor, end);
        node.children_.push_back(c);
        // Steps over the child's closing bracket; left there, it would end this node too.
        if (cursor != end) ++cursor;
    }
}

}  // namespace Orv::geo2::wkt
