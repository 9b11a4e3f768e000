/*
 * Turns Expat's callback parsing into a reader that the caller advances one step at a time. read()
 * runs the parser until a handler has stored a node in the shared state and suspended it; the
 * accessors then look at that state, and the next read() resumes where the parser stopped. Input
 * is fed in fixed chunks once the previous one is used up. The attribute moves shift a cursor and
 * the reported kind without touching the parser. The free functions at the end walk forward
 * through read() and turn its exceptions into false or a shorter text.
 */
#include "foundation/xml/XmlReader.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace Orv::xml {

namespace {
constexpr std::size_t kChunkSize = 1024;
// Expat puts this character between namespace URI and local name. It cannot occur in an XML name,
// so what follows it is the whole local name.
constexpr char kNamespaceSeparator = '|';

// With a namespace, "urn:a|item" gives the URI "urn:a" and the local name "item"; a name without
// the separator clears the URI, so none is left over from an earlier tag.
void split_name(const char* delivered, std::string& local, std::string& uri) {
    const char* bar = std::strchr(delivered, kNamespaceSeparator);
    if (!bar) {
        local = delivered;
        uri.clear();
        return;
    }
    uri.assign(delivered, bar);
    local = bar + 1;
}

// Tests for the four characters that XML counts as white space; a length of 0 counts as blank.
bool is_blank(const char* data, int length) {
    for (int i = 0; i < length; ++i) {
        const char c = data[i];
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ') return false;
    }
    return true;
}
}  // namespace

// All that the handlers write and the accessors read. Expat holds a raw pointer to it as user
// data, so it must stay at one address for as long as the parser exists.
struct reader::state {
    XML_Parser parser = nullptr;
    std::array<char, kChunkSize> buffer{};
    std::string local_name;
    std::string uri;
    // The current element's attributes, copied in the start handler: Expat's
    // array is only valid inside it. `attributes` keeps its capacity from
    // element to element; `attribute_count` of them are current.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::size_t attribute_count = 0;
    bool on_element = false;  // the attributes belong to the current node
    // Index of the attribute the reader stands on; a value equal to attribute_count means past the
    // last one.
    std::size_t cursor = 0;
    std::string value;
    // Raised at a start tag and lowered at its end tag, so the root reports 1 at its start and 0
    // at its end: an end tag is one lower than its own start tag.
    std::int32_t depth = 0;
    // Set to none before the parser runs, which is how read() can tell whether a handler delivered
    // a node.
    node_kind kind = node_kind::none;
    std::string ns_prefix;
    std::string ns_uri;
    std::string version;
    std::string encoding;
    std::int32_t standalone = -1;
    // Set from a start tag until the next read(). An end tag that arrives meanwhile belongs to an
    // element written as <a/>.
    bool start_pending = false;
    bool empty_element = false;
    std::map<std::string, std::string> namespaces{{"xml", "http://www.w3.org/XML/1998/namespace"},
                                                  {"xmlns", "http://www.w3.org/2000/xmlns/"}};

    // XML_TRUE makes the stop resumable; with XML_FALSE the parse would be aborted and
    // XML_ResumeParser could not go on.
    void suspend() { XML_StopParser(parser, XML_TRUE); }
    void clear_attributes() {
        on_element = false;
        attribute_count = 0;
        cursor = 0;
    }
    // Expat passes names and values alternating in one array that ends with a null name. Old slots
    // are overwritten and not removed: after an element with 3 attributes, one with 1 leaves 3
    // slots of which attribute_count makes 1 current.
    void keep_attributes(const XML_Char** atts) {
        std::size_t n = 0;
        for (; atts && atts[2 * n]; ++n) {
            if (n == attributes.size()) attributes.emplace_back();
            attributes[n].first.assign(atts[2 * n]);
            attributes[n].second.assign(atts[2 * n + 1]);
        }
        attribute_count = n;
        on_element = true;
        cursor = 0;
    }
    bool cursor_valid() const { return on_element && cursor < attribute_count; }
    // The index of the attribute of that name, attribute_count when none.
    std::size_t find_attribute(const std::string& name) const {
        std::size_t i = 0;
        while (i < attribute_count && attributes[i].first != name) ++i;
        return i;
    }

    static void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
        auto* s = static_cast<state*>(data);
        split_name(name, s->local_name, s->uri);
        s->keep_attributes(atts);
        s->kind = node_kind::element;
        s->value.clear();
        ++s->depth;
        s->suspend();
        s->start_pending = true;
        s->empty_element = false;
    }
    // For <a/> Expat still calls this after the start handler has suspended it. The start node has
    // not been seen by the caller yet, so the state is left alone and just the flag is set; read()
    // reports the end on its next call. For <a></a> the start is no longer pending and the end
    // becomes a node here.
    static void XMLCALL on_end(void* data, const XML_Char* name) {
        auto* s = static_cast<state*>(data);
        s->empty_element = true;
        if (!s->start_pending) {
            split_name(name, s->local_name, s->uri);
            --s->depth;
            s->kind = node_kind::end_element;
            s->clear_attributes();
            s->value.clear();
        }
        s->suspend();
    }
    // Expat may deliver one run of text in several calls, for instance around line ends or at the
    // end of a chunk, so whoever wants the whole text has to join the nodes, as element_text does.
    static void XMLCALL on_text(void* data, const XML_Char* text, int length) {
        auto* s = static_cast<state*>(data);
        s->kind = is_blank(text, length) ? node_kind::whitespace : node_kind::text;
        s->local_name.clear();
        s->clear_attributes();
        s->value.assign(text, static_cast<std::size_t>(length));
        s->suspend();
    }
    static void XMLCALL on_comment(void* data, const XML_Char* text) {
        auto* s = static_cast<state*>(data);
        s->kind = node_kind::comment;
        s->local_name.clear();
        s->clear_attributes();
        s->value = text ? text : "";
        s->suspend();
    }
    // The target serves as the node's name and the rest of the instruction as its value.
    static void XMLCALL on_instruction(void* data, const XML_Char* target, const XML_Char* text) {
        auto* s = static_cast<state*>(data);
        s->kind = node_kind::processing_instruction;
        s->local_name = target ? target : "";
        s->value = text ? text : "";
        s->clear_attributes();
        s->suspend();
    }
    static void XMLCALL on_declaration(void* data, const XML_Char* version, const XML_Char* encoding,
                                       int standalone) {
        auto* s = static_cast<state*>(data);
        s->kind = node_kind::xml_declaration;
        if (version) s->version = version;
        if (encoding) s->encoding = encoding;
        s->standalone = standalone;
        s->clear_attributes();
        s->suspend();
    }
    // The namespace handlers neither suspend nor set a kind, so a declaration does not appear as a
    // node. Expat calls this one before the start handler of the element that carries the
    // declaration.
    static void XMLCALL on_namespace_start(void* data, const XML_Char* prefix, const XML_Char* uri) {
        auto* s = static_cast<state*>(data);
        s->ns_prefix = prefix ? prefix : "";
        s->ns_uri = uri ? uri : "";
        s->namespaces[s->ns_prefix] = s->ns_uri;
    }
    static void XMLCALL on_namespace_end(void* data, const XML_Char* /*prefix*/) {
        auto* s = static_cast<state*>(data);
        s->ns_prefix.clear();
        s->ns_uri.clear();
    }

    // Must run right after the failed call, while the parser still holds that call's error code
    // and line.
    [[noreturn]] void fail() const {
        throw parse_error(static_cast<std::int32_t>(XML_GetErrorCode(parser)),
                          static_cast<std::int32_t>(XML_GetCurrentLineNumber(parser)));
    }
};

// Keeps a pointer to the stream, which must therefore outlive the reader. Nothing is read until
// the first read().
reader::reader(std::istream& in) : in_(&in), state_(std::make_unique<state>()) {
    // The null encoding lets Expat take the encoding from the document itself.
    state_->parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (!state_->parser) throw std::bad_alloc();
    XML_Parser p = state_->parser;
    XML_SetUserData(p, state_.get());
    XML_SetElementHandler(p, &state::on_start, &state::on_end);
    XML_SetCharacterDataHandler(p, &state::on_text);
    XML_SetCommentHandler(p, &state::on_comment);
    XML_SetProcessingInstructionHandler(p, &state::on_instruction);
    XML_SetXmlDeclHandler(p, &state::on_declaration);
    XML_SetNamespaceDeclHandler(p, &state::on_namespace_start, &state::on_namespace_end);
}

// The body runs before state_ is destroyed, so the parser goes first and its user data pointer
// does not dangle.
reader::~reader() { XML_ParserFree(state_->parser); }

// Tries three sources in order: an end tag held back for an empty element, the rest of the current
// chunk, then a new chunk. False means the end of the document; a malformed one throws parse_error
// through fail().
bool reader::read() {
    state& s = *state_;
    if (s.start_pending && s.empty_element) {
        // The end tag came with its start tag: report it now.
        s.start_pending = false;
        // The name and URI are still those of the start tag, since no other node came between. For
        // a root <a/> the first read() gives the element at depth 1, this one its end at depth 0.
        s.kind = node_kind::end_element;
        --s.depth;
        s.clear_attributes();
        s.value.clear();
        return true;
    }
    // Must be cleared before the parser resumes, or on_end would take the end tag of <a></a> for
    // that of an empty element and not report it.
    s.start_pending = false;
    s.empty_element = false;

    XML_ParsingStatus status;
    XML_GetParsingStatus(s.parser, &status);
    if (status.parsing == XML_FINISHED) return false;
    if (status.parsing == XML_SUSPENDED) {
        s.kind = node_kind::none;
        if (XML_ResumeParser(s.parser) == XML_STATUS_ERROR) s.fail();
        // Still none means the chunk ran out before another node was complete: either the document
        // is finished or more input is needed.
        if (s.kind != node_kind::none) return true;
        XML_GetParsingStatus(s.parser, &status);
        if (status.parsing == XML_FINISHED) return false;
    }
    if (in_->eof()) return false;
    in_->read(s.buffer.data(), static_cast<std::streamsize>(s.buffer.size()));
    const auto got = static_cast<int>(in_->gcount());
    s.kind = node_kind::none;
    // A short read marks the last chunk. Input of exactly 2048 bytes gives two full chunks, then a
    // third call with 0 bytes that tells Expat the document has ended.
    const bool final = got < static_cast<int>(s.buffer.size());
    if (XML_Parse(s.parser, s.buffer.data(), got, final ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) s.fail();
    // True even when the chunk completed no node, such as one that ends inside a long start tag.
    // The kind is then none, and loops over read() have to pass over it.
    return true;
}

node_kind reader::node_type() const { return state_->kind; }

std::int32_t reader::depth() const { return state_->depth; }

std::string reader::name() const {
    const state& s = *state_;
    switch (s.kind) {
    case node_kind::attribute:
        return s.cursor_valid() ? s.attributes[s.cursor].first : "";
    case node_kind::element:
    case node_kind::end_element:
    case node_kind::processing_instruction:
        return s.local_name;
    case node_kind::xml_declaration:
        return "xml";
    default:
        return {};
    }
}

// Joins the namespace URI, not the prefix, to the local name: "urn:a" and "item" give
// "urn:a:item".
std::string reader::qualified_name() const {
    const state& s = *state_;
    switch (s.kind) {
    case node_kind::element:
    case node_kind::end_element:
        return s.uri.empty() ? s.local_name : s.uri + ":" + s.local_name;
    default:
        return name();
    }
}

// Set by start and end tags alone; on a text or comment node it is still that of the last tag.
const std::string& reader::namespace_uri() const { return state_->uri; }

std::string reader::prefix() { return state_->namespaces[state_->uri]; }

std::string reader::value() const {
    const state& s = *state_;
    switch (s.kind) {
    case node_kind::attribute:
        return s.cursor_valid() ? s.attributes[s.cursor].second : "";
    case node_kind::comment:
    case node_kind::processing_instruction:
    case node_kind::text:
    case node_kind::whitespace:
        return s.value;
    // Rebuilt from the stored parts, as in version="1.0" encoding="UTF-8"; a standalone setting is
    // not included.
    case node_kind::xml_declaration: {
        std::string out;
        if (!s.version.empty()) out = "version=\"" + s.version + "\"";
        if (!s.encoding.empty()) {
            if (!out.empty()) out += ' ';
            out += "encoding=\"" + s.encoding + "\"";
        }
        return out;
    }
    default:
        return {};
    }
}

bool reader::has_value() const {
    const state& s = *state_;
    switch (s.kind) {
    case node_kind::attribute:
        return s.cursor_valid() && !s.attributes[s.cursor].second.empty();
    case node_kind::comment:
    case node_kind::processing_instruction:
    case node_kind::text:
    case node_kind::xml_declaration:
        return !s.value.empty();
    default:
        return false;
    }
}

// True on an element even if it has no attributes, and it stays true while the cursor is on one of
// them; attribute_count() tells whether there are some.
bool reader::has_attributes() const { return state_->on_element; }

int reader::attribute_count() const {
    return state_->on_element ? static_cast<int>(state_->attribute_count) : 0;
}

// Works from the element itself; from an attribute, move_to_element() has to come first.
bool reader::move_to_first_attribute() {
    state& s = *state_;
    if (s.kind != node_kind::element || !s.on_element || s.attribute_count == 0) return false;
    s.cursor = 0;
    s.kind = node_kind::attribute;
    return true;
}

bool reader::move_to_next_attribute() {
    state& s = *state_;
    if (s.kind != node_kind::attribute || !s.cursor_valid()) return false;
    // Stepping past the last attribute returns false but leaves the kind at attribute, with an
    // empty name and value, until move_to_element() or read().
    ++s.cursor;
    return s.cursor < s.attribute_count;
}

bool reader::move_to_attribute(int index) {
    state& s = *state_;
    if (!s.on_element || index < 0) return false;
    // An index too large parks the cursor past the end: with 2 attributes, index 5 gives cursor 2
    // and false. The lookup by name leaves the cursor where it was when it fails.
    s.cursor = std::min(static_cast<std::size_t>(index), s.attribute_count);
    if (s.cursor == s.attribute_count) return false;
    s.kind = node_kind::attribute;
    return true;
}

bool reader::move_to_attribute(const std::string& name) {
    state& s = *state_;
    if (!s.on_element) return false;
    const std::size_t at = s.find_attribute(name);
    if (at == s.attribute_count) return false;
    s.cursor = at;
    s.kind = node_kind::attribute;
    return true;
}

bool reader::move_to_attribute(const std::string& namespaceUri, const std::string& localName) {
    return move_to_attribute(namespaceUri + ":" + localName);
}

// Just the kind changes back; the element's name and attributes were kept throughout.
bool reader::move_to_element() {
    if (state_->kind != node_kind::attribute) return false;
    state_->kind = node_kind::element;
    return true;
}

// Reads without moving the cursor, and throws both for a bad index and when the current node
// carries no attributes.
std::string reader::get_attribute(int index) const {
    const state& s = *state_;
    if (!s.on_element || index < 0 || static_cast<std::size_t>(index) >= s.attribute_count)
        throw attribute_out_of_range();
    return s.attributes[static_cast<std::size_t>(index)].second;
}

std::string reader::get_attribute(const std::string& name) const {
    const state& s = *state_;
    if (!s.on_element) throw attribute_out_of_range();
    const std::size_t at = s.find_attribute(name);
    if (at == s.attribute_count) throw attribute_out_of_range();
    return s.attributes[at].second;
}

std::string reader::get_attribute(const std::string& namespaceUri, const std::string& localName) const {
    return get_attribute(namespaceUri + ":" + localName);
}

// Tells about the stream, not the nodes: a document shorter than one chunk sets it at the first
// read(), with most nodes possibly still to come.
bool reader::eof() const { return in_->eof(); }

// Stays put when already on a text node, so a loop must call read() between two calls. Parse
// errors pass through here.
node_kind reader::read_to_text() {
    while (node_type() != node_kind::text) {
        if (!read()) return node_kind::none;
    }
    return node_kind::text;
}

// Starts with a read(), so the current element is not considered. A parse error gives the same
// false as the end of the document.
bool read_to_element(reader& r, const std::string& name) {
    try {
        while (r.read()) {
            if (r.node_type() == node_kind::element && r.name() == name) return true;
        }
    } catch (...) {
    }
    return false;
}

bool read_to_next_element(reader& r, int minDepth) {
    try {
        while (r.read()) {
            // Passing an element's own depth keeps the search inside it: for an element at depth 2
            // its end tag reports 1, which is below 2 and stops the search. That end tag is then
            // already consumed.
            if (r.depth() < minDepth) return false;
            if (r.node_type() == node_kind::element) return true;
        }
    } catch (...) {
    }
    return false;
}

// Collects text from the current element up to its end tag or first child. In <a>x<b> it returns
// "x" with the reader on b and onChild true, so the caller must not read on before using b. After
// a parse error the text gathered so far is returned.
std::string element_text(reader& r, bool& onChild) {
    std::string out;
    onChild = false;
    try {
        while (r.read()) {
            const node_kind kind = r.node_type();
            if (kind == node_kind::element) {
                onChild = true;
                break;
            }
            if (kind == node_kind::end_element) break;
            if (kind == node_kind::text) out += r.value();
        }
    } catch (...) {
    }
    return out;
}

std::string element_text(reader& r) {
    bool onChild = false;
    return element_text(r, onChild);
}

// Looks at the first element of that name; if it has no text the result is false, just as when it
// is not found.
bool read_element_text(reader& r, const std::string& name, std::string& out) {
    out.clear();
    if (!read_to_element(r, name)) return false;
    out = element_text(r);
    return !out.empty();
}

bool read_next_element_with_text(reader& r, std::pair<std::string, std::string>& out) {
    out.first.clear();
    out.second.clear();
    // element_text may stop on a child element: take that one next, unread.
    bool onElement = false;
    for (;;) {
        // Depth does not fall below 0, so the search runs to the end of the document. In
        // <a><b>x</b></a>, a has no text and leaves the reader on b, which is taken without
        // another read and gives "b" and "x".
        if (!onElement && !read_to_next_element(r, 0)) return false;
        // Taken before element_text moves the reader off the element.
        std::string name = r.name();
        std::string text = element_text(r, onElement);
        if (!text.empty()) {
            out.first = std::move(name);
            out.second = std::move(text);
            return true;
        }
    }
}

// False for a missing attribute, an empty one, and a node that is no element; the exception of
// get_attribute does not get out.
bool read_attribute(reader& r, const std::string& name, std::string& out) {
    out.clear();
    if (r.has_attributes()) {
        try {
            out = r.get_attribute(name);
        } catch (...) {
            return false;
        }
    }
    return !out.empty();
}

}  // namespace Orv::xml
