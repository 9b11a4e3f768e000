/*
 * Builds a node tree from XML text with Expat, lets a cursor walk and extend it, and writes it
 * back as text. SetDoc gathers the Expat callbacks in a ParseState that has its own tree, and puts
 * that tree in place once the whole text has parsed. The cursor is levels_, a stack of parent
 * nodes with a child index each; the getters, SetAttrib and AddElem act on its last entry. Until
 * the next SetDoc nodes are added but not removed, so the plain pointers in levels_ stay valid.
 * GetDoc writes from the top of the tree and leaves the cursor alone.
 */
#include "platform/xml/Markup.h"

#include <expat.h>

#include <cstdio>
#include <utility>

namespace Orv::Platform {

// Children are owned through unique_ptr, so a node keeps its address while the vector around it
// grows. ParseState::open and the cursor levels hold plain pointers to nodes and rely on that.
struct CMarkup::Node {
    enum class Kind { Document, Element, Text, Comment, Instruction };

    Kind kind = Kind::Element;
    std::string name;   // element name, instruction target
    std::string value;  // text, comment, instruction data
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<Node>> children;
    // Back pointer without ownership, null in a document node. OnEnd climbs by it, so a node put
    // into the tree without Append must have it set by hand.
    Node* parent = nullptr;

    // Declaration of a document node, without "<?xml " and "?>".
    std::string declaration;

    Node* Append(std::unique_ptr<Node> child) {
        child->parent = this;
        children.push_back(std::move(child));
        return children.back().get();
    }
    bool HasElements() const {
        for (const auto& child : children)
            if (child->kind == Kind::Element) return true;
        return false;
    }
};

namespace {

using Node = CMarkup::Node;
constexpr std::size_t npos = static_cast<std::size_t>(-1);

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsBlank(const std::string& text) {
    for (char c : text)
        if (!IsSpace(c)) return false;
    return true;
}

// Name characters of XML 1.0 as far as one byte of Latin-1 can carry them.
bool IsNameStart(unsigned char c) {
    // 0xD7 and 0xF7 are the multiplication and division signs, which lie among the Latin-1 letters
    // but are not name characters.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
}
bool IsName(const std::string& name) {
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!IsNameChar(static_cast<unsigned char>(c))) return false;
    return true;
}

// Expat hands UTF-8 decoded from ISO-8859-1: one byte per code point again.
std::string ToBytes(const XML_Char* s, int length = -1) {
    // Expat ends names, attribute values and comments with a NUL but passes character data as
    // pointer and length without one. A negative length therefore means "read up to the NUL".
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const unsigned char* end = nullptr;
    if (length >= 0) end = p + length;
    while (end ? p < end : *p != 0) {
        const unsigned char c = *p;
        int extra = 0;
        unsigned cp = c;
        // The lead byte tells how many bytes follow and gives the top bits. 0xE9 arrives as C3 A9:
        // 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 is 0xE9 again. The reference &#8364; arrives as E2
        // 82 AC, gives 0x20AC and becomes '?'.
        if (c >= 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else if (c >= 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        }
        ++p;
        // The end is tested before each following byte too, so a sequence cut short is not read
        // past its end.
        for (int i = 0; i < extra && (end ? p < end : *p != 0); ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
        out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
    }
    return out;
}

// What the handlers share through Expat's user data. `open` is the innermost element whose end tag
// has not come yet, or the document node outside the root; `depth` counts the elements open at
// that moment.
struct ParseState {
    XML_Parser parser = nullptr;
    std::unique_ptr<Node> document = std::make_unique<Node>();
    Node* open = nullptr;
    std::size_t depth = 0;
    bool sawElement = false;
    std::string error;

    bool stopped = false;

    // Expat may still call a handler or two after a stop.
    void Stop(const char* why) {
        // The first reason wins; a later call must not replace the message SetDoc will report.
        if (stopped) return;
        stopped = true;
        error = why;
        // XML_FALSE makes the stop final instead of a pause that could be resumed. XML_Parse then
        // returns an error, which ends the loop in SetDoc.
        XML_StopParser(parser, XML_FALSE);
    }
    void AddText(std::string text) {
        if (stopped || open == document.get()) return;  // white space around the root
        // Expat delivers one run of text in several calls, for instance around entities and at
        // chunk edges. Joining them makes "a&amp;b" one node "a&b"; a comment in between still
        // starts a new text node.
        if (!open->children.empty() && open->children.back()->kind == Node::Kind::Text) {
            open->children.back()->value += text;
            return;
        }
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Text;
        node->value = std::move(text);
        open->Append(std::move(node));
    }
};

// Indentation between elements is layout, not data.
void DropLayoutText(Node& element) {
    // An element without child elements keeps its blank text, so the space in <a> </a> stays data.
    // With child elements each blank run goes, while a run with any other character is kept whole,
    // outer white space included.
    if (!element.HasElements()) return;
    auto& c = element.children;
    for (std::size_t i = 0; i < c.size();) {
        if (c[i]->kind == Node::Kind::Text && IsBlank(c[i]->value))
            c.erase(c.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& s = *static_cast<ParseState*>(data);
    if (s.stopped) return;
    // Write and the destruction of the tree go one call deeper for each level of nesting, so this
    // limit also bounds their use of the stack.
    if (++s.depth > CMarkup::kMaxDepth) return s.Stop("elements nested too deeply");
    auto node = std::make_unique<Node>();
    node->name = ToBytes(name);
    // Expat passes names and values in turn, with a null pointer after the last pair.
    for (const XML_Char** a = attributes; a[0] != nullptr; a += 2)
        node->attributes.emplace_back(ToBytes(a[0]), ToBytes(a[1]));
    s.open = s.open->Append(std::move(node));
    s.sawElement = true;
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
    auto& s = *static_cast<ParseState*>(data);
    if (s.stopped) return;
    // The end tag is the earliest moment to judge layout: until then a child element may still
    // follow, and blank text could be either data or indentation.
    DropLayoutText(*s.open);
    s.open = s.open->parent;
    --s.depth;
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    static_cast<ParseState*>(data)->AddText(ToBytes(text, length));
}

void XMLCALL OnComment(void* data, const XML_Char* text) {
    auto& s = *static_cast<ParseState*>(data);
    if (s.stopped) return;
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::Comment;
    node->value = ToBytes(text);
    // Outside the root `open` is the document node, so comments before and after the root element
    // are kept in their place as well.
    s.open->Append(std::move(node));
}

void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char* text) {
    auto& s = *static_cast<ParseState*>(data);
    if (s.stopped) return;
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::Instruction;
    node->name = ToBytes(target);
    node->value = ToBytes(text);
    s.open->Append(std::move(node));
}

void XMLCALL OnDeclaration(void* data, const XML_Char* version, const XML_Char* encoding, int standalone) {
    auto& s = *static_cast<ParseState*>(data);
    if (version == nullptr) return;  // a text declaration of an external entity
    std::string& d = s.document->declaration;
    // The encoding name is kept as it was read although the text is parsed as ISO-8859-1, so
    // GetDoc writes the same declaration again. Expat passes -1 for a missing standalone, and then
    // neither line below applies.
    d = "version=\"" + ToBytes(version) + "\"";
    if (encoding != nullptr) d += " encoding=\"" + ToBytes(encoding) + "\"";
    if (standalone == 1) d += " standalone=\"yes\"";
    if (standalone == 0) d += " standalone=\"no\"";
}

// No document types: nothing of the text may expand into more text.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<ParseState*>(data)->Stop("document type declarations are not accepted");
}

void Escape(std::string& out, const std::string& text, bool attribute) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += attribute ? "&quot;" : "\""; break;
            // A parser turns a raw carriage return into a line feed, and raw tabs and line feeds
            // in an attribute value into spaces. Written as references they come back unchanged.
            case '\r': out += "&#13;"; break;
            case '\t': out += attribute ? "&#9;" : "\t"; break;
            case '\n': out += attribute ? "&#10;" : "\n"; break;
            default:
                if (c >= 0x20) out.push_back(ch);
        }
    }
}

// A comment may hold neither "--" nor end in '-'; an instruction not "?>".
std::string Sanitized(const std::string& text, const char* forbidden) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 && !IsSpace(c)) continue;
        out.push_back(c);
        const std::size_t n = out.size();
        // The space splits the pair as soon as its second character is appended: "a--b" becomes
        // "a- -b", and "?>" becomes "? >". The next character is compared with what is now last,
        // so "---" becomes "- - -".
        if (n >= 2 && out[n - 2] == forbidden[0] && out[n - 1] == forbidden[1]) out.insert(n - 1, 1, ' ');
    }
    // Without the space a comment "a-" would be written as "<!--a--->", which is not well-formed.
    if (forbidden[0] == '-' && !out.empty() && out.back() == '-') out.push_back(' ');
    return out;
}

void Write(std::string& out, const Node& node, std::size_t indent, bool layout);

void WriteChildren(std::string& out, const Node& node, std::size_t indent, bool layout) {
    for (const auto& child : node.children) Write(out, *child, indent, layout);
}

void Write(std::string& out, const Node& node, std::size_t indent, bool layout) {
    // `layout` means that the node stands on a line of its own: tabs before it and a line end
    // after it.
    if (layout) out.append(indent, '\t');
    switch (node.kind) {
        case Node::Kind::Document: break;
        case Node::Kind::Text: Escape(out, node.value, false); break;
        case Node::Kind::Comment: out += "<!--" + Sanitized(node.value, "--") + "-->"; break;
        case Node::Kind::Instruction:
            out += "<?" + node.name;
            if (!node.value.empty()) out += " " + Sanitized(node.value, "?>");
            out += "?>";
            break;
        case Node::Kind::Element: {
            out += "<" + node.name;
            for (const auto& [name, value] : node.attributes) {
                out += " " + name + "=\"";
                Escape(out, value, true);
                out += "\"";
            }
            // An element with empty data has no children and takes this short form; AddElem adds
            // no text node for empty data either.
            if (node.children.empty()) {
                out += "/>";
                break;
            }
            out += ">";
            // Only elements, comments and instructions: one per line.
            bool elementOnly = node.HasElements();
            for (const auto& child : node.children)
                if (child->kind == Node::Kind::Text) elementOnly = false;
            // Once off, layout stays off for everything below, because white space added inside
            // mixed content would be read back as data. An element holding just comments also
            // stays on one line, since DropLayoutText removes blanks only where there are child
            // elements.
            const bool childLayout = layout && elementOnly;
            if (childLayout) out += "\r\n";
            WriteChildren(out, node, indent + 1, childLayout);
            if (childLayout) out.append(indent, '\t');
            out += "</" + node.name + ">";
            break;
        }
    }
    if (layout) out += "\r\n";
}

}  // namespace

CMarkup::CMarkup() : document_(std::make_unique<Node>()) {
    // A new Node is an Element by default. The level pushed below is the base of the cursor:
    // OutOfElem does not pop it, so levels_.back() can be used without a test.
    document_->kind = Node::Kind::Document;
    levels_.push_back({document_.get(), npos});
}

// The delegated constructor has already made an empty document, which is what remains when SetDoc
// fails; GetError then has the reason.
CMarkup::CMarkup(const std::string& text) : CMarkup() { SetDoc(text); }

// Defined here because unique_ptr<Node> needs the complete Node to destroy it, and the header only
// declares that type.
CMarkup::~CMarkup() = default;

bool CMarkup::SetDoc(const std::string& text) {
    // No XML text holds a NUL; Expat would take "<\0" as UTF-16.
    if (text.find('\0') != std::string::npos) {
        error_ = "NUL character in the text";
        return false;
    }
    ParseState s;
    s.document->kind = Node::Kind::Document;
    s.open = s.document.get();
    // ISO-8859-1 maps every byte to one character; it overrides the declaration.
    s.parser = XML_ParserCreate("ISO-8859-1");
    if (s.parser == nullptr) {
        error_ = "out of memory";
        return false;
    }
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(s.parser, OnText);
    XML_SetCommentHandler(s.parser, OnComment);
    XML_SetProcessingInstructionHandler(s.parser, OnInstruction);
    XML_SetXmlDeclHandler(s.parser, OnDeclaration);
    XML_SetStartDoctypeDeclHandler(s.parser, OnDoctype);
    XML_SetParamEntityParsing(s.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    bool ok = true;
    const char* p = text.data();
    std::size_t left = text.size();
    // XML_Parse takes its length as an int, so a long text goes in pieces: 2.5 MiB makes two calls
    // of 1 MiB and a final one of 0.5 MiB. The loop tests at its end so that an empty text also
    // gets the final call.
    constexpr std::size_t kChunk = 1 << 20;
    do {
        const std::size_t n = left < kChunk ? left : kChunk;
        left -= n;
        if (XML_Parse(s.parser, p, static_cast<int>(n), left == 0 ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        p += n;
    } while (left > 0);
    if (!ok) {
        // Code and position must be read before XML_ParserFree releases the parser.
        const XML_Error code = XML_GetErrorCode(s.parser);
        // A prolog without a root element is an empty document.
        if (code == XML_ERROR_NO_ELEMENTS && !s.sawElement && !s.stopped) {
            // Declaration, comments and instructions read so far are in s.document and are kept
            // like those of any other document.
            ok = true;
        } else if (!s.stopped) {
            char where[64];
            std::snprintf(where, sizeof where, " (line %lu, column %lu)",
                          static_cast<unsigned long>(XML_GetCurrentLineNumber(s.parser)),
                          static_cast<unsigned long>(XML_GetCurrentColumnNumber(s.parser)));
            s.error = std::string(XML_ErrorString(code)) + where;
        }
    }
    XML_ParserFree(s.parser);
    if (!ok) {
        error_ = s.error;
        return false;
    }
    // This frees the old tree, into which levels_ still points, so the cursor must be reset
    // straight after.
    document_ = std::move(s.document);
    levels_.assign(1, Level{document_.get(), npos});
    error_.clear();
    return true;
}

std::string CMarkup::GetDoc() const {
    std::string out;
    if (!document_->declaration.empty()) out += "<?xml " + document_->declaration + "?>\r\n";
    WriteChildren(out, *document_, 0, true);
    return out;
}

CMarkup::Node& CMarkup::Parent() const { return *levels_.back().parent; }

CMarkup::Node* CMarkup::Current() const {
    const Level& level = levels_.back();
    return level.current == npos ? nullptr : level.parent->children[level.current].get();
}

bool CMarkup::FindElem(const std::string& name) {
    Level& level = levels_.back();
    const auto& children = level.parent->children;
    // The index counts all child nodes, comments and text included. The search goes forward
    // without wrapping round: after "B" an earlier "A" is found only once the level has been left
    // and entered again.
    for (std::size_t i = level.current == npos ? 0 : level.current + 1; i < children.size(); ++i) {
        const Node& child = *children[i];
        if (child.kind == Node::Kind::Element && (name.empty() || child.name == name)) {
            level.current = i;
            return true;
        }
    }
    return false;
}

bool CMarkup::IntoElem() {
    Node* current = Current();
    if (current == nullptr) return false;
    // The level above keeps its index, so OutOfElem finds the entered element current again. An
    // element without children can be entered too; AddElem then gives it its first child.
    levels_.push_back({current, npos});
    return true;
}

bool CMarkup::OutOfElem() {
    if (levels_.size() < 2) return false;
    levels_.pop_back();
    return true;
}

std::string CMarkup::GetTagName() const {
    const Node* current = Current();
    return current ? current->name : std::string();
}

std::string CMarkup::GetData() const {
    const Node* current = Current();
    // Text beside child elements is not reported. Otherwise the pieces are joined, so "a<!--x-->b"
    // gives "ab".
    if (current == nullptr || current->HasElements()) return {};
    std::string data;
    for (const auto& child : current->children)
        if (child->kind == Node::Kind::Text) data += child->value;
    return data;
}

std::string CMarkup::GetAttrib(const std::string& name) const {
    const Node* current = Current();
    if (current == nullptr) return {};
    for (const auto& [key, value] : current->attributes)
        if (key == name) return value;
    return {};
}

bool CMarkup::SetAttrib(const std::string& name, const std::string& value) {
    Node* current = Current();
    // Write escapes attribute values but puts names out as they are, so a bad name has to be
    // refused here.
    if (current == nullptr || !IsName(name)) return false;
    for (auto& [key, old] : current->attributes) {
        if (key == name) {
            old = value;
            return true;
        }
    }
    current->attributes.emplace_back(name, value);
    return true;
}

bool CMarkup::SetAttrib(const std::string& name, int value) { return SetAttrib(name, std::to_string(value)); }

bool CMarkup::AddElem(const std::string& name, const std::string& data) {
    if (!IsName(name)) return false;
    Level& level = levels_.back();
    if (level.parent == document_.get() && document_->HasElements()) return false;
    // The size of levels_ is the depth the new element will have: 1 for the root. Depth 1024 is
    // still allowed and 1025 is not, the same limit as in OnStart, so SetDoc does not refuse for
    // its depth what was built here.
    if (levels_.size() > kMaxDepth) return false;
    auto node = std::make_unique<Node>();
    node->name = name;
    node->parent = level.parent;
    if (!data.empty()) {
        auto text = std::make_unique<Node>();
        text->kind = Node::Kind::Text;
        text->value = data;
        node->Append(std::move(text));
    }
    auto& children = level.parent->children;
    // With children A, comment, B and A current, the new element gets index 1, directly behind A
    // and before the comment. As it becomes current, repeated calls add elements in the order of
    // the calls.
    const std::size_t at = level.current == npos ? children.size() : level.current + 1;
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    level.current = at;
    return true;
}

}  // namespace Orv::Platform
