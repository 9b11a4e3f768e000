#pragma once
// A pull reader of XML over Expat: the caller asks for the next node and
// inspects it. Expat runs in namespace mode and is suspended after every node,
// so exactly one node is current; input is fed in 1024-byte chunks and never
// held whole. Expat itself stays inside XmlReader.cpp.

#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace Orv::xml {

enum class node_kind : std::int32_t {
    attribute = 0,
    comment = 2,
    element = 5,
    end_element = 6,
    none = 10,
    processing_instruction = 12,
    text = 14,
    whitespace = 15,
    xml_declaration = 16,
};

class reader {
public:
    class parse_error : public std::runtime_error {
    public:
        parse_error(std::int32_t errorCode, std::int32_t lineNumber)
            : std::runtime_error("xml parse error"), code(errorCode), line(lineNumber) {}
        std::int32_t code;
        std::int32_t line;
    };
    class attribute_out_of_range : public std::invalid_argument {
    public:
        attribute_out_of_range() : std::invalid_argument("xml::reader::get_attribute: index out of range") {}
    };

    // The stream is the caller's and must outlive the reader.
    explicit reader(std::istream& in);
    ~reader();
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    // Next node; false at the end of the document. A true result with
    // node_type() none means a chunk completed no node: read again.
    bool read();

    node_kind node_type() const;
    std::int32_t depth() const;
    std::string name() const;
    std::string qualified_name() const;
    const std::string& namespace_uri() const;
    // Adds an empty entry for an unknown URI, as the lookup table does.
    std::string prefix();
    std::string value() const;
    bool has_value() const;
    bool has_attributes() const;
    int attribute_count() const;

    bool move_to_first_attribute();
    bool move_to_next_attribute();
    bool move_to_attribute(int index);
    bool move_to_attribute(const std::string& name);
    bool move_to_attribute(const std::string& namespaceUri, const std::string& localName);
    bool move_to_element();

    std::string get_attribute(int index) const;
    std::string get_attribute(const std::string& name) const;
    std::string get_attribute(const std::string& namespaceUri, const std::string& localName) const;

    bool eof() const;
    // text when a text node is (or becomes) current, none at the end.
    node_kind read_to_text();

    struct state;

private:
    std::istream* in_;
    std::unique_ptr<state> state_;
};

// None of these throws: an error ends the walk like the end of the document.
// Reads on to an element of that local name; the node current on entry is not examined.
bool read_to_element(reader& r, const std::string& name);
// Reads on to the next element; false when the depth falls below minDepth first.
bool read_to_next_element(reader& r, int minDepth);
// The non-blank text pieces of the current element up to its end tag or first
// child element (the reader stops on that node).
std::string element_text(reader& r);
// The same; onChild tells that it stopped on a child element, which is then current.
std::string element_text(reader& r, bool& onChild);
bool read_element_text(reader& r, const std::string& name, std::string& out);
bool read_next_element_with_text(reader& r, std::pair<std::string, std::string>& out);
// True when the current node has the attribute with a non-empty value.
bool read_attribute(reader& r, const std::string& name, std::string& out);

}  // namespace Orv::xml
