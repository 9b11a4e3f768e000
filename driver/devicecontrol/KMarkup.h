#pragma once
// The XML document of the grid-row tables: the platform document with the
// suite's declaration, a number format for floating-point attributes, file
// loading that recognises a byte-order mark, saving, and text edits.
//
// Nothing here throws: file and memory errors fail the operation with an
// error line in the log.

#include <string>

#include "platform/xml/Markup.h"

class CKMarkup : public CMarkup {
public:
    static constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    static constexpr const char* kViewerFileName = "_untitled~.xml";

    CKMarkup();
    explicit CKMarkup(const std::string& fileName);
    ~CKMarkup() override = default;

    // Empty file name, number format "%.2lf", the declaration alone.
    void Reset();
    // Reads the file (the given one becomes the file name) and enters its
    // root element: text with FF FE is UTF-16LE, with EF BB BF UTF-8, both
    // converted to the ANSI code page; other bytes are the text. 1 or 0.
    virtual int Load(const std::string& fileName = {});
    // Writes the document text to the file (the given one becomes the file
    // name); 1 or 0.
    virtual int Save(const std::string& fileName = {});
    // The name becomes the file name; true when at least one byte can be read.
    bool CanRead(const std::string& fileName);
    const std::string& GetFileName() const { return fileName_; }

    // "%.<decimals>lf" for the double attributes (0..17 decimals).
    void SetNumberFormat(int decimals);
    const std::string& GetNumberFormat() const { return numberFormat_; }
    using CMarkup::SetAttrib;
    bool SetAttrib(const std::string& name, double value);

    // Removes the first element of that name from the text (ClearElement
    // leaves "<name/>" in its place) and parses the text again; false, with
    // the document as it was, when the element is not found or the edited
    // text does not parse.
    bool RemoveElement(const std::string& name);
    bool ClearElement(const std::string& name);

    // Opens the document with the desktop's viewer: with saveFirst a copy
    // saved as "_untitled~.xml" in the current folder, else its own file.
    bool ShowInViewer(bool saveFirst);

private:
    bool EditElement(const std::string& name, bool leaveEmpty);
    bool EnterRoot();

    std::string fileName_;
    std::string numberFormat_ = "%.2lf";
    int decimals_ = 2;
};
