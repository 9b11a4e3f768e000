// The spheroid file reader on arbitrary bytes: one entry for every line after
// the first that is neither empty nor a comment, each with the derived axis
// and the limits the reader promises, and look-ups that find the entries
// again. Never a read past the input, never a crash.
#include "fuzz/legacy_geodesy/TextFileLines.h"
#include "legacy_geodesy/shifts/SpheroidList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using text_fuzz::Check;
using text_fuzz::Lines;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    CSpheroidList list;
    Check(list.Load(in));

    const std::vector<std::string> lines = Lines(text);
    std::size_t records = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i].front() != '#') ++records;
    Check(list.GetCount() == records);

    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const CSpheroidInfo& entry = list.GetAt(i);
        const double a = entry.GetSemiMajorAxis();
        const double invf = entry.GetInverseFlattening();
        Check(std::isfinite(a) && std::isfinite(invf));
        Check(invf <= 1000.0);
        Check(entry.GetUnitFactor() == 1.0);
        Check(entry.GetSemiMinorAxis() == (invf == 0.0 ? a : (1.0 - 1.0 / invf) * a));
        Check(entry.GetName().find('*') == std::string::npos);
        Check(list.FindById(entry.GetNumber()) != nullptr);
        Check(list.FindByName(entry.GetName()) != nullptr);
        list.FindByParameters(a, invf);
    }
    return 0;
}
