// The grid-row document's file loader on arbitrary bytes: a byte-order mark
// of UTF-16LE or UTF-8, or plain 8-bit text. Load gives 1 or 0 and never
// reads outside the file; a loaded document saves and loads again to the
// same text.
#include "driver/devicecontrol/KMarkup.h"
#include "foundation/logging/KLog.h"
#include "fuzz/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = OrvFuzz::ScratchFolder("orv_fuzz_kmarkup");
    static const std::string input = folder + "/input.xml";
    static const std::string output = folder + "/output.xml";
    KLog::SetFlags(0);
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CKMarkup doc;
    if (doc.Load(input) != 1) return 0;
    while (doc.FindElem()) {
        (void)doc.GetTagName();
        (void)doc.GetAttrib("name");
        if (!doc.IntoElem()) break;
    }
    const std::string text = doc.GetDoc();
    if (doc.Save(output) != 1) std::abort();
    // Text that itself begins like a byte-order mark (from a UTF-16 file of
    // those characters) is read as one when loaded again.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xEF\xBB\xBF")) return 0;
    CKMarkup again;
    if (again.Load(output) != 1 || again.GetDoc() != text) std::abort();
    return 0;
}
