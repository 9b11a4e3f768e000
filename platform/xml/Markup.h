#pragma once
// Stand-in for the platform's XML document class: a document tree seen
// through an element cursor.
//
//   CMarkup doc;
//   doc.SetDoc(text);                 // false, document unchanged, on malformed text
//   while (doc.FindElem("Row")) {     // next "Row" after the current element, this level
//       doc.IntoElem();               // its children become the level
//       doc.FindElem("Name"); name = doc.GetData();
//       doc.OutOfElem();              // back; entering again starts at the first child
//   }
//   doc.AddElem("Row", "data");       // after the current element; becomes current
//
// Texts are 8-bit (Windows-1252 in this suite): every byte of a name, an
// attribute value or element data is kept as it is, whatever the document's
// declaration names. A character reference beyond U+00FF reads as '?'.
//
// The parser refuses a document type declaration (no entity expansion), a
// NUL byte and nesting deeper than kMaxDepth elements. Comments and processing
// instructions are kept; CDATA sections and entities become plain data.
// GetDoc writes one element per line, indented by tabs, lines ended by CR LF;
// an element whose content mixes text and elements is written on one line.
// Control characters that XML 1.0 cannot carry (below 0x20 except tab, line
// feed and carriage return) are left out of the written text.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Orv::Platform {

class CMarkup {
public:
    static constexpr std::size_t kMaxDepth = 1024;

    CMarkup();
    // Parses the text; a malformed one leaves an empty document.
    explicit CMarkup(const std::string& text);
    virtual ~CMarkup();
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // Replaces the document by the parsed text and puts the cursor at the top
    // level before the first element. A text without elements (empty, or only
    // a declaration, comments and white space) is an empty document. False,
    // with document and cursor unchanged, when the text is malformed.
    bool SetDoc(const std::string& text);
    std::string GetDoc() const;

    // The next element after the current one at the current level, the first
    // one when there is no current element; with an empty name any element.
    // When none is found the cursor stays.
    bool FindElem(const std::string& name = {});
    // The current element's children become the level, before the first one.
    bool IntoElem();
    // The element that was entered becomes the current element again.
    bool OutOfElem();

    // Name, data and attributes of the current element; empty without one.
    // The data is the element's text, empty when it holds elements.
    std::string GetTagName() const;
    std::string GetData() const;
    std::string GetAttrib(const std::string& name) const;
    // Sets (or adds, after the others) an attribute of the current element;
    // false without one or for a name that XML does not allow.
    bool SetAttrib(const std::string& name, const std::string& value);
    bool SetAttrib(const std::string& name, int value);

    // Adds an element after the current one (at the end of the level when
    // there is none) and makes it current. False for a name that XML does not
    // allow and for a second element at the top level.
    bool AddElem(const std::string& name, const std::string& data = {});

    // The parser's last error ("" after a successful SetDoc).
    const std::string& GetError() const { return error_; }

    struct Node;

private:
    struct Level {
        Node* parent;
        std::size_t current;  // index into parent's children, npos: none
    };

    Node& Parent() const;
    Node* Current() const;

    std::unique_ptr<Node> document_;
    // Entered elements from the top; the last entry is the current level.
    std::vector<Level> levels_;
    std::string error_;
};

}  // namespace Orv::Platform

using Orv::Platform::CMarkup;
