/*
 * Loads, saves and edits an XML document held by the base class. Load decodes the file's bytes,
 * parses the text and enters the root; Save writes the document text back unchanged. The file name
 * is shared state: Load and Save replace it when given one, even if they then fail, and reuse it
 * when given none. Element edits cut the document text and parse it again, so they also end inside
 * the root.
 */
#include "driver/devicecontrol/KMarkup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>

#include "driver/devicecontrol/GridRowDetail.h"
#include "foundation/logging/KLog.h"
#include "foundation/system/ShellOpen.h"
#include "foundation/text/Utf.h"

using Orv::DeviceCtrl::detail::FormatClassic;

namespace {

std::string Declaration() { return std::string(CKMarkup::kDeclaration) + "\r\n"; }

void LogFileError(const char* what, const std::string& fileName, int error) {
    KLog::Log(KLog::Error, "XML document: cannot %s \"%s\": %s", what, fileName.c_str(), std::strerror(error));
}

// The file's bytes as the ANSI code page text.
std::string DecodeFileText(const std::string& bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        // Two bytes make one unit, low byte first, and an odd last byte is dropped: FF FE 41 00
        // gives the single unit 0x0041.
        std::u16string wide((bytes.size() - 2) / 2, u'\0');
        for (std::size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<char16_t>(byte(2 + 2 * i) | (byte(3 + 2 * i) << 8));
        return WideToAnsi(wide);
    }
    if (bytes.size() > 2 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return Utf8ToAnsi(bytes.substr(3));
    return bytes;
}

}  // namespace

CKMarkup::CKMarkup() { SetDoc(Declaration()); }

CKMarkup::CKMarkup(const std::string& fileName) : CKMarkup() { Load(fileName); }

void CKMarkup::Reset() {
    fileName_.clear();
    SetNumberFormat(2);
    SetDoc(kDeclaration);
}

// Keeps both fields in step: SetAttrib formats with decimals_, while numberFormat_ is the text
// handed to callers. Out-of-range values are clamped, so -1 becomes 0 and 20 becomes 17.
void CKMarkup::SetNumberFormat(int decimals) {
    decimals_ = decimals < 0 ? 0 : (decimals > 17 ? 17 : decimals);
    numberFormat_ = "%." + std::to_string(decimals_) + "lf";
}

bool CKMarkup::SetAttrib(const std::string& name, double value) {
    return CMarkup::SetAttrib(name, FormatClassic("%.*f", decimals_, value));
}

// Called right after SetDoc, so that the search starts at the top of the document.
bool CKMarkup::EnterRoot() { return FindElem() && IntoElem(); }

int CKMarkup::Load(const std::string& fileName) {
    try {
        if (!fileName.empty()) fileName_ = fileName;
        std::ifstream file(fileName_, std::ios::binary);
        if (!file) {
            LogFileError("open", fileName_, errno);
            return 0;
        }
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad()) {
            LogFileError("read", fileName_, errno);
            return 0;
        }
        // UTF-16 yields about half as many characters as bytes, hence the halving below: 1002
        // bytes hold 500 units and need at least 481 characters. The signed types let the bound go
        // negative for files under 40 bytes, which then always pass.
        const std::string text = DecodeFileText(bytes);
        // A text far shorter than its bytes did not convert.
        if (static_cast<long long>(text.size()) < static_cast<long long>(bytes.size()) / 2 - 20) return 0;
        if (!SetDoc(text)) return 0;
        // A text that parses but has no root also gives 0, although it has already replaced the
        // former document.
        return EnterRoot() ? 1 : 0;
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "XML document: cannot load \"%s\": %s", fileName_.c_str(), e.what());
        return 0;
    }
}

int CKMarkup::Save(const std::string& fileName) {
    try {
        if (!fileName.empty()) fileName_ = fileName;
        if (fileName_.empty()) return 0;
        const std::string text = GetDoc();
        std::FILE* file = std::fopen(fileName_.c_str(), "wb");
        if (file == nullptr) {
            LogFileError("create", fileName_, errno);
            return 0;
        }
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // Saved at once because fclose may change errno. fclose also flushes buffered data, so its
        // failure counts as a failed write.
        const int error = errno;
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed) {
            LogFileError("write", fileName_, written ? errno : error);
            return 0;
        }
        return 1;
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "XML document: cannot save \"%s\": %s", fileName_.c_str(), e.what());
        return 0;
    }
}

// Reads a byte as well as opening the file, so an empty file gives false.
bool CKMarkup::CanRead(const std::string& fileName) {
    fileName_ = fileName;
    std::ifstream file(fileName_, std::ios::binary);
    char c = 0;
    return file && file.get(c);
}

bool CKMarkup::EditElement(const std::string& name, bool leaveEmpty) {
    try {
        std::string text = GetDoc();
        // The character after the name keeps a search for "Row" from matching "<RowList>".
        std::size_t start = text.find("<" + name + ">");
        if (start == std::string::npos) start = text.find("<" + name + " ");
        if (start == std::string::npos) return false;
        const std::string closing = "</" + name + ">";
        std::size_t end = text.find(closing, start);
        std::size_t endLength = closing.size();
        if (end == std::string::npos) {
            end = text.find("/>", start);
            endLength = 2;
        }
        if (end == std::string::npos) return false;
        // The cut runs up to the next tag, taking the line break after the element with it. An
        // element with no later '<', such as a root that ends the text, is refused.
        const std::size_t next = text.find('<', end + endLength);
        if (next == std::string::npos) return false;
        text.erase(start, next - start);
        if (leaveEmpty) text.insert(start, "<" + name + "/>\n");
        if (!SetDoc(text)) return false;
        EnterRoot();
        return true;
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "XML document: cannot edit element \"%s\": %s", name.c_str(), e.what());
        return false;
    }
}

bool CKMarkup::RemoveElement(const std::string& name) { return EditElement(name, false); }
bool CKMarkup::ClearElement(const std::string& name) { return EditElement(name, true); }

// Save makes the viewer copy the current file name, so the previous name is put back whether or
// not the viewer opened. Without saveFirst the file on disk is shown, which lacks unsaved changes.
bool CKMarkup::ShowInViewer(bool saveFirst) {
    if (!saveFirst) return !fileName_.empty() && ShellExecute("open", fileName_);
    const std::string previous = fileName_;
    std::remove(kViewerFileName);
    const bool shown = Save(kViewerFileName) == 1 && ShellExecute("open", kViewerFileName);
    fileName_ = previous;
    return shown;
}
