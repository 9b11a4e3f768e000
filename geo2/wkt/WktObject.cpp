/*
 * Reads WKT text into a tree of nodes, each with a keyword, quoted or bare values and child nodes,
 * and searches, edits, compares and writes that tree. parse takes the lexer's tokens and builds
 * one top-level node at a time under the object it is called on; to_tokens walks the tree back
 * into tokens that view the nodes' own strings, and to_string joins them. Values stay text and are
 * converted to numbers only on request. Searches return pointers into the child vectors, so adding
 * or removing nodes can invalidate pointers obtained earlier.
 */
#include "geo2/wkt/WktObject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/wkt/WktNumberFormat.h"
#include "geo2/wkt/WktTextLayout.h"

namespace Orv::geo2::wkt {

namespace {

using kind = wkt_token_kind;
namespace punct = Orv::geo2::vocab::punct;
namespace kw = Orv::geo2::vocab::wkt;

// The range from tab to carriage return also takes in line feed, vertical tab and form feed, as
// isspace does in the classic locale.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view skip_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    return text.substr(i);
}

// The sign that atoi/atof accept and from_chars does not.
std::string_view skip_plus(std::string_view text) {
    // The plus stays in front of a minus, so that "+-5" fails to convert instead of reading as -5.
    if (!text.empty() && text[0] == '+' && (text.size() < 2 || text[1] != '-')) return text.substr(1);
    return text;
}

// A finite number when the whole text (leading white space aside) reads as
// one; nan and inf compare as words, so that every value equals itself.
bool is_number_text(std::string_view text) {
    const std::string_view t = skip_plus(skip_space(text));
    if (t.empty()) return false;
    double x = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    // Reaching the end of the text is part of the test: "12abc" and "12 " are not numbers here,
    // though the converters below read 12 from both.
    return ec == std::errc() && end == t.data() + t.size() && std::isfinite(x);
}

// Token templates of the writer: fixed texts, never freed.
wkt_token template_token(std::string_view text, kind k) {
    return {text.data(), 0, static_cast<std::uint32_t>(text.size()), k};
}

// The token views the string it is given, so it holds only while the node owning that string is
// neither changed nor destroyed. Token lengths have 32 bits; a longer text is cut there rather
// than wrapped to a wrong length.
wkt_token text_token(const std::string& text, kind k) {
    return {text.data(), 0, static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX)), k};
}

void drop_trailing_comma(std::vector<wkt_token>& tokens) {
    if (!tokens.empty() && tokens.back().kind == kind::comma) tokens.pop_back();
}

// Tests the node itself, then each child's subtree in order, so a parent wins over its descendants
// and the first match in text order is returned. Node deduces as const or not from the argument.
template <typename Node, typename Test>
Node* find_pre_order(Node& node, const Test& test) {
    if (test(node)) return &node;
    for (auto& c : node.children())
        if (Node* found = find_pre_order(c, test)) return found;
    return nullptr;
}

// Removes matching nodes at every level below the owner of the list. A match goes with its whole
// subtree, which is not searched further.
template <typename Test>
bool erase_descendants(std::vector<wkt_object>& children, const Test& test) {
    bool erased = false;
    for (auto it = children.begin(); it != children.end();) {
        if (test(*it)) {
            // erase moves the later siblings down and returns the position of the next one, so
            // only the other branch advances.
            it = children.erase(it);
            erased = true;
        } else {
            // The recursive call stands left of the "or": the other way round, one earlier hit
            // would keep the remaining subtrees from being searched.
            erased = erase_descendants(it->children(), test) || erased;
            ++it;
        }
    }
    return erased;
}

// Copies each match and still descends into it, so a match nested in another appears both inside
// the outer copy and as an entry of its own.
template <typename Test>
void collect_descendants(const wkt_object& node, const Test& test, std::vector<wkt_object>& out) {
    for (const wkt_object& c : node.children()) {
        if (test(c)) out.push_back(c);
        collect_descendants(c, test, out);
    }
}

template <typename Edit>
void visit(wkt_object& node, const Edit& edit) {
    edit(node);
    for (wkt_object& c : node.children()) visit(c, edit);
}

bool has_child_keyword(const wkt_object& node, std::string_view keyword) {
    return std::any_of(node.children().begin(), node.children().end(),
                       [keyword](const wkt_object& c) { return c.keyword() == keyword; });
}

bool unquoted_equal(const std::string& a, const std::string& b) {
    // Bare words compare as text: AXIS["x",NORTH] is not AXIS["x",EAST].
    if (!is_number_text(a) || !is_number_text(b)) return a == b;
    // The tolerance is absolute: 298.257223563 equals 298.2572236, while 0.9996 and 0.9997 differ.
    // Comparing values also makes "6378137" equal to "6378137.0".
    return std::fabs(wkt_text_to_double(a) - wkt_text_to_double(b)) < 1e-6;
}

}  // namespace

// Reads as far as the digits go, so "12.5" gives 12. Text without a leading number and values
// beyond the range of int both give 0.
int wkt_text_to_int(std::string_view text) {
    const std::string_view t = skip_plus(skip_space(text));
    int x = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    return ec == std::errc() ? x : 0;
}

double wkt_text_to_double(std::string_view text) {
    const std::string_view t = skip_plus(skip_space(text));
    double x = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    if (ec == std::errc::result_out_of_range) {
        // atof gives the signed infinity or zero; from_chars leaves x alone.
        const bool negative = !t.empty() && t[0] == '-';
        const std::string_view digits = negative ? t.substr(1) : t;
        const auto e = digits.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        const double magnitude = tiny ? 0.0 : HUGE_VAL;
        return negative ? -magnitude : magnitude;
    }
    return ec == std::errc() ? x : 0.0;
}

// A text that parse refuses leaves an empty object, which the caller cannot tell from the result
// of an empty text.
wkt_object::wkt_object(const std::string& text) {
    if (!parse(text)) clear();
}

// Appends the top-level nodes of the text to the children already present; the object's own
// keyword and values are not touched. Only an unclosed bracket or too deep a nesting makes it
// fail. The lexer's other errors do not, and a text without any node succeeds and adds nothing.
bool wkt_object::parse(const std::string& text) {
    // The tokens of one top-level node at a time, so that a large text is
    // read without a token list of its size. Each node's child and value
    // counts come first, so that every list is allocated once at its size:
    // growing them one entry at a time moved whole subtrees.
    struct counts {
        std::uint32_t children = 0;
        std::uint32_t values = 0;
    };
    std::vector<wkt_token> node_tokens;
    std::vector<counts> node_counts;
    // Indexes into node_counts of the nodes still open in the counting pass. Indexes, because
    // node_counts grows meanwhile and pointers into it would go stale.
    std::vector<std::size_t> pending;
    // The nodes being filled, innermost last. Only the innermost node's
    // children grow, so the pointers to its ancestors stay valid.
    std::vector<wkt_object*> open;
    // Works in two passes over the tokens of one top-level node. The first makes one counts entry
    // per keyword, in text order: A[1,B[2],C[3,4]] gives A 2 children and 1 value, B 1 value, C 2
    // values. The second meets the keywords in the same order and creates the nodes.
    const auto build = [&] {
        node_counts.clear();
        for (const wkt_token& t : node_tokens) {
            switch (t.kind) {
            case kind::keyword:
                // The new node is credited to its parent before it becomes the innermost one
                // itself.
                if (!pending.empty()) ++node_counts[pending.back()].children;
                pending.push_back(node_counts.size());
                node_counts.emplace_back();
                break;
            case kind::close_bracket:
                if (!pending.empty()) pending.pop_back();
                break;
            case kind::quoted_text:
            case kind::integer:
            case kind::decimal:
            case kind::exponent:
            case kind::identifier:
                if (!pending.empty()) ++node_counts[pending.back()].values;
                break;
            default:
                break;
            }
        }
        pending.clear();

        std::size_t keyword_index = 0;
        const auto start = [&](std::vector<wkt_object>& list, const wkt_token& t) {
            wkt_object& added = list.emplace_back();
            added.keyword_ = std::string(t.text());
            // Matches the counting pass only because start runs exactly once per keyword token, in
            // the same order; a skipped keyword would shift the sizes of all later nodes.
            const counts& c = node_counts[keyword_index++];
            added.children_.reserve(c.children);
            added.values_.reserve(c.values);
            open.push_back(&added);
        };
        for (const wkt_token& t : node_tokens) {
            // Only the first token finds no open node, and it is a keyword, as gathering begins
            // with one. The closing bracket that empties the list again is the last token.
            if (open.empty()) {
                start(children_, t);
                continue;
            }
            wkt_object& node = *open.back();
            switch (t.kind) {
            case kind::keyword:
                start(node.children_, t);
                break;
            case kind::close_bracket:
                open.pop_back();
                break;
            case kind::quoted_text:
                // The text is copied, so the node does not depend on the parsed string. A doubled
                // quote is kept as two characters, which to_tokens writes back unchanged.
                node.values_.emplace_back(std::string(t.text()), wkt_value::quoted);
                break;
            case kind::integer:
            case kind::decimal:
            case kind::exponent:
            case kind::identifier:
                node.values_.emplace_back(std::string(t.text()), wkt_value::unquoted);
                break;
            // Opening brackets end up here: the keyword before them has already started the node.
            default:
                break;
            }
        }
        node_tokens.clear();
    };

    // Remembered so that a failure takes back only what this call added.
    const std::size_t kept_children = children_.size();
    std::size_t depth = 0;  // open nodes of the top-level node being gathered
    // Only stops gathering: the lexer's depth, never below this one, refuses the text.
    bool too_deep = false;
    // The tree needs none of these: values are already separate tokens, and quoted text is known
    // by its kind. to_tokens writes commas and quotes anew.
    wkt_lexer lexer{kind::whitespace, kind::comma, kind::open_quote, kind::close_quote};
    lexer.scan(text, [&](const wkt_token& t) {
        // Outside every node only a keyword counts.
        if (too_deep || (depth == 0 && t.kind != kind::keyword)) return;
        node_tokens.push_back(t);
        // A closing bracket gets this far only with a node open, because the test above turned it
        // away at depth 0; the unsigned depth therefore cannot wrap.
        if (t.kind == kind::keyword) {
            too_deep = ++depth > static_cast<std::size_t>(kMaxDepth);
        } else if (t.kind == kind::close_bracket && --depth == 0) {
            // The outermost bracket has closed, so the gathered tokens form one complete node.
            // build empties the list for the next.
            build();
        }
    });
    // The verdict comes after the whole text, when earlier nodes may already be in the tree:
    // "A[1],B[2" has built A by then, and it is removed again.
    if (lexer.error() == wkt_lexer::kUnclosedBracket || lexer.max_depth() > kMaxDepth) {
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(kept_children), children_.end());
        return false;
    }
    return true;
}

void wkt_object::clear() {
    keyword_.clear();
    values_.clear();
    children_.clear();
}

// Appends to the list without clearing it. The tokens point into the strings of this tree, which
// must stay alive and unchanged while they are used.
void wkt_object::to_tokens(std::vector<wkt_token>& tokens) const {
    // Depth-first without recursion: each frame is a node and its next child.
    struct frame {
        const wkt_object* node;
        std::size_t next;
    };
    // Writes everything of a node that precedes its children and answers whether to enter it. A
    // node without keyword writes nothing itself and is entered only when it has children and no
    // values; its children then stand side by side.
    const auto open = [&tokens](const wkt_object& n) {
        if (n.keyword_.empty()) return n.values_.empty() && !n.children_.empty();
        tokens.push_back(text_token(n.keyword_, kind::keyword));
        tokens.push_back(template_token(punct::open, kind::open_bracket));
        for (const wkt_value& v : n.values_) {
            if (v.kind == wkt_value::quoted) {
                tokens.push_back(template_token(punct::quote, kind::open_quote));
                tokens.push_back(text_token(v.text, kind::quoted_text));
                tokens.push_back(template_token(punct::quote, kind::close_quote));
            } else {
                // Numbers too go out as identifiers, since the tree records only whether a value
                // was quoted.
                tokens.push_back(text_token(v.text, kind::identifier));
            }
            // Each value and child is followed by a comma, and the last one is dropped when the
            // node closes. A["x",B[1]] thus passes through A["x",B[1, before the first bracket
            // closes.
            tokens.push_back(template_token(punct::comma, kind::comma));
        }
        return true;
    };
    std::vector<frame> stack;
    if (open(*this)) stack.push_back({this, 0});
    while (!stack.empty()) {
        // The reference is good only until the next push_back, which may move the stack; that is
        // why the child index advances before the push and the loop continues right after it.
        frame& f = stack.back();
        if (f.next < f.node->children_.size()) {
            const wkt_object& c = f.node->children_[f.next++];
            if (open(c))
                stack.push_back({&c, 0});
            else
                tokens.push_back(template_token(punct::comma, kind::comma));
            continue;
        }
        drop_trailing_comma(tokens);
        if (!f.node->keyword_.empty()) tokens.push_back(template_token(punct::close, kind::close_bracket));
        stack.pop_back();
        if (!stack.empty()) tokens.push_back(template_token(punct::comma, kind::comma));
    }
}

std::string wkt_object::to_string(bool indented) const {
    std::vector<wkt_token> tokens;
    to_tokens(tokens);
    if (indented) return wkt_text_layout{}.lay_out(tokens);  // the defaults are the tree's options
    // Adding up the lengths first lets the text be allocated once.
    std::size_t length = 0;
    for (const wkt_token& t : tokens) length += t.length;
    std::string text;
    text.reserve(length);
    for (const wkt_token& t : tokens) text.append(t.text());
    return text;
}

// The argument must begin with this node's keyword, not the reverse, so a text such as DATUM["x"]
// matches a DATUM node. Every text starts with an empty keyword, hence the separate case: a node
// without one matches only blank text.
bool wkt_object::keyword_is(std::string_view text) const {
    const std::string_view trimmed = skip_space(text);
    if (keyword_.empty()) return trimmed.empty();
    return trimmed.starts_with(keyword_);
}

bool wkt_object::has_value(std::string_view text) const {
    return std::any_of(values_.begin(), values_.end(), [text](const wkt_value& v) { return v.text == text; });
}

// An index past the end gives 0, the same as a value that is zero or not a number; value_kind
// tells whether the value exists.
int wkt_object::value_int(std::size_t index) const {
    return index < values_.size() ? wkt_text_to_int(values_[index].text) : 0;
}

double wkt_object::value_double(std::size_t index) const {
    return index < values_.size() ? wkt_text_to_double(values_[index].text) : 0.0;
}

std::string wkt_object::value_string(std::size_t index) const {
    return index < values_.size() ? values_[index].text : std::string();
}

// The search includes this node and all levels below it, whereas child looks only at direct
// children.
const wkt_object* wkt_object::find(std::string_view keyword) const {
    return find_pre_order(*this, [keyword](const wkt_object& n) { return n.keyword_ == keyword; });
}

// The name is the first value. Nodes without values count as having an empty name, so an empty
// argument finds them too.
const wkt_object* wkt_object::find(std::string_view keyword, std::string_view name) const {
    return find_pre_order(*this,
                          [&](const wkt_object& n) { return n.keyword_ == keyword && n.name_ref() == name; });
}

const wkt_object* wkt_object::child(std::string_view keyword) const {
    for (const wkt_object& c : children_)
        if (c.keyword_ == keyword) return &c;
    return nullptr;
}

// Unlike the name in find, the value may stand at any position among the child's values.
const wkt_object* wkt_object::child(std::string_view keyword, std::string_view value) const {
    for (const wkt_object& c : children_)
        if (c.keyword_ == keyword && c.has_value(value)) return &c;
    return nullptr;
}

wkt_object* wkt_object::find(std::string_view keyword) {
    // The cast only takes back the const that as_const added; the node found belongs to this
    // non-const tree.
    return const_cast<wkt_object*>(std::as_const(*this).find(keyword));
}

wkt_object* wkt_object::find(std::string_view keyword, std::string_view name) {
    return const_cast<wkt_object*>(std::as_const(*this).find(keyword, name));
}

wkt_object* wkt_object::child(std::string_view keyword) {
    return const_cast<wkt_object*>(std::as_const(*this).child(keyword));
}

wkt_object* wkt_object::child(std::string_view keyword, std::string_view value) {
    return const_cast<wkt_object*>(std::as_const(*this).child(keyword, value));
}

// The text is stored as given, without a check that it is a number. An empty one is skipped, as it
// would leave nothing between two commas.
void wkt_object::add_number(const std::string& text) {
    if (!text.empty()) values_.emplace_back(text, wkt_value::unquoted);
}

void wkt_object::add_number(double value) { values_.emplace_back(Orv::double_to_string(value, 15), wkt_value::unquoted); }

void wkt_object::add_string(const std::string& text) { values_.emplace_back(text, wkt_value::quoted); }

// Replaces a value without changing its kind: a bare value or a missing index is refused with
// false.
bool wkt_object::set_string(std::size_t index, const std::string& text) {
    if (index >= values_.size() || values_[index].kind != wkt_value::quoted) return false;
    values_[index].text = text;
    return true;
}

bool wkt_object::set_number(std::size_t index, double value) {
    if (index >= values_.size() || values_[index].kind != wkt_value::unquoted) return false;
    // The negative decimals select the balanced digits, with none extra: 0.9996 is stored as
    // "0.9996" and 6378137 without a fraction.
    values_[index].text = format_wkt_number(value, -1, 0);
    return true;
}

int wkt_object::value_kind(std::size_t index) const {
    return index < values_.size() ? values_[index].kind : wkt_value::none;
}

const std::string& wkt_object::name_ref() const {
    // Static, so that a reference can be returned for a node without values. Otherwise the
    // reference points at the first value and holds only until the values change.
    static const std::string empty;
    return values_.empty() ? empty : values_[0].text;
}

// Adds a copy of the node. A root is not added itself: its children are, one by one, and any root
// among them is dissolved the same way.
void wkt_object::add_child(const wkt_object& node) {
    if (!node.is_root()) {
        children_.push_back(node);
        return;
    }
    for (const wkt_object& c : node.children_) add_child(c);
}

void wkt_object::add_wrapped_child(const std::string& keyword, const std::string& text) {
    const std::string compact = wkt_compact_text(text);
    if (compact.empty()) return;
    // Parsing puts the text's nodes under an object without keyword, and the keyword set next
    // turns that object into the wrapper: K with "A[1],B[2]" becomes K[A[1],B[2]]. Anything
    // outside a node in the text is lost, and a refused text gives a wrapper without children.
    wkt_object node(compact);
    node.keyword_ = keyword;
    add_child(node);
}

void wkt_object::remove_child(std::size_t index) {
    if (index < children_.size()) children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Finds the node by address, not by content, at any level below this one; this node itself is
// never removed. After success the pointer must not be used again, as its place may hold the next
// sibling.
bool wkt_object::remove(const wkt_object* node) {
    if (node == nullptr) return false;
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (&*it == node) {
            children_.erase(it);
            return true;
        }
        if (it->remove(node)) return true;
    }
    return false;
}

// Reaches every level below this node but leaves the node itself, even if its keyword matches.
// True when at least one node went.
bool wkt_object::remove_all(std::string_view keyword) {
    return erase_descendants(children_, [keyword](const wkt_object& n) { return n.keyword_ == keyword; });
}

bool wkt_object::remove_all(std::string_view keyword, std::string_view value) {
    return erase_descendants(children_,
                             [&](const wkt_object& n) { return n.keyword_ == keyword && n.has_value(value); });
}

// Bare means one quoted value and nothing else: K["x"] is removed, while K["x",1] and K["x",A[1]]
// stay.
bool wkt_object::remove_bare(std::string_view keyword) {
    return erase_descendants(children_, [keyword](const wkt_object& n) {
        return n.keyword_ == keyword && n.children_.empty() && n.values_.size() == 1 &&
               n.values_[0].kind == wkt_value::quoted;
    });
}

const wkt_object* wkt_object::find_containing(std::string_view keyword1, std::string_view keyword2,
                                              std::string_view name) const {
    return find_pre_order(*this, [&](const wkt_object& n) {
        // find begins with the node itself, so with two equal keywords a node can count as
        // containing itself.
        return n.keyword_ == keyword1 && n.find(keyword2, name) != nullptr;
    });
}

// Adds to the list without clearing it. This node is not tested, only its descendants, whereas
// count below includes it.
void wkt_object::collect(std::string_view keyword, std::vector<wkt_object>& out) const {
    collect_descendants(*this, [keyword](const wkt_object& n) { return n.keyword_ == keyword; }, out);
}

void wkt_object::collect(std::string_view keyword, std::string_view value, std::vector<wkt_object>& out) const {
    collect_descendants(
        *this, [&](const wkt_object& n) { return n.keyword_ == keyword && n.has_value(value); }, out);
}

std::size_t wkt_object::count(std::string_view keyword) const {
    std::size_t n = keyword_ == keyword ? 1 : 0;
    for (const wkt_object& c : children_) n += c.count(keyword);
    return n;
}

// The tests look at the end of the keyword and so cover whole families: GEOGCS and PROJCS are both
// coordinate systems.
bool wkt_object::is_cs() const { return keyword_.ends_with("CS"); }
bool wkt_object::is_math_transform() const { return keyword_.ends_with("MT"); }
bool wkt_object::is_transform() const { return keyword_.ends_with(kw::transform); }
bool wkt_object::is_datum_or_spheroid() const {
    return keyword_.ends_with(kw::datum) || keyword_.ends_with(kw::spheroid);
}

// Renames wherever the keyword and the quoted first value both match exactly, from this node down.
// True when something matched, even if the new name equals the old.
bool wkt_object::rename(std::string_view keyword, std::string_view old_name, const std::string& new_name) {
    bool changed = false;
    visit(*this, [&](wkt_object& n) {
        if (n.keyword_ == keyword && !n.values_.empty() && n.values_[0].text == old_name &&
            n.values_[0].kind == wkt_value::quoted) {
            n.values_[0].text = new_name;
            changed = true;
        }
    });
    return changed;
}

// Empties the names of nodes with an authority child, coordinate systems and transforms. The value
// stays as an empty string, so the positions of the values after it do not shift.
void wkt_object::clear_names() {
    visit(*this, [](wkt_object& n) {
        if ((has_child_keyword(n, kw::authority) || n.is_cs() || n.is_transform()) && !n.values_.empty() &&
            n.values_[0].kind == wkt_value::quoted)
            n.values_[0].text.clear();
    });
}

void wkt_object::underscores_to_blanks() {
    visit(*this, [](wkt_object& n) {
        // Nodes with these keywords keep the underscores in their names; their children are still
        // visited.
        if (n.keyword_ == kw::parameter || n.keyword_ == kw::param_mt || n.keyword_ == kw::transform) return;
        if (n.name_ref().empty()) return;
        std::string name = n.name_ref();
        std::replace(name.begin(), name.end(), '_', ' ');
        // set_string refuses a bare first value, so only quoted names change.
        n.set_string(0, name);
    });
}

// Makes no exception by keyword, so it is not an exact inverse of underscores_to_blanks: a
// parameter name changed here keeps its underscores there.
void wkt_object::blanks_to_underscores() {
    visit(*this, [](wkt_object& n) {
        if (n.name_ref().empty()) return;
        std::string name = n.name_ref();
        std::replace(name.begin(), name.end(), ' ', '_');
        n.set_string(0, name);
    });
}

// Compares by meaning rather than by text: bare numbers within a tolerance, children in any order.
// Without compare_names the first value of the kinds listed below is ignored, though the number of
// values must still agree.
bool wkt_object::equals(const wkt_object& other, bool compare_names) const {
    if (this == &other) return true;
    if (keyword_ != other.keyword_ || values_.size() != other.values_.size()) return false;
    std::size_t start = 0;
    if (!compare_names && (is_cs() || keyword_is(kw::datum) || keyword_is(kw::spheroid) ||
                           keyword_is(kw::transform) || keyword_is(kw::projection_name)))
        start = 1;
    for (std::size_t i = start; i < values_.size(); ++i) {
        const wkt_value& a = values_[i];
        const wkt_value& b = other.values_[i];
        if (a.kind != b.kind) return false;
        if (a.kind == wkt_value::unquoted ? !unquoted_equal(a.text, b.text) : a.text != b.text) return false;
    }
    std::size_t c1 = children_.size();
    std::size_t c2 = other.children_.size();
    // The first child of each of these kinds is compared with its counterpart. If only one side
    // has it, it is taken out of that side's count and makes no difference: three children with an
    // authority can equal two without.
    static constexpr std::string_view kPaired[] = {kw::authority, kw::unit, kw::projection_name};
    for (const std::string_view k : kPaired) {
        const wkt_object* mine = child(k);
        const wkt_object* theirs = other.child(k);
        if (mine) --c1;
        if (theirs) --c2;
        if (mine && theirs && !mine->equals(*theirs, compare_names)) return false;
    }
    if (c1 != c2) return false;
    for (const wkt_object& c : children_) {
        // These kinds were dealt with above; searching for a partner here would fail when the
        // other side lacks one.
        if (std::any_of(std::begin(kPaired), std::end(kPaired), [&c](std::string_view k) { return c.keyword_is(k); }))
            continue;
        const bool matched = std::any_of(other.children_.begin(), other.children_.end(),
                                         [&](const wkt_object& o) { return c.equals(o, compare_names); });
        if (!matched) return false;
    }
    return true;
}

// Stricter than equals: values and children must agree in order, and no name is passed over. The
// sizes are compared first because this form of std::equal reads as many values from the other
// list as this one has.
bool wkt_object::operator==(const wkt_object& other) const {
    return keyword_ == other.keyword_ && values_.size() == other.values_.size() &&
           std::equal(values_.begin(), values_.end(), other.values_.begin()) && children_ == other.children_;
}

}  // namespace Orv::geo2::wkt
