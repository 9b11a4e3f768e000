// The shift definition file reader on arbitrary bytes: one entry for every
// record line (neither empty nor a comment, after the leading comments and
// the header), each as CShiftInfo::Parse reads that line alone, with the
// parameter count its code and type call for. Never a read past a line,
// never a crash.
#include "fuzz/legacy_geodesy/TextFileLines.h"
#include "legacy_geodesy/shifts/ShiftList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using text_fuzz::Check;
using text_fuzz::Lines;

namespace {

bool Skipped(const std::string& line) { return line.empty() || line.front() == '#'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    CShiftList list;
    Check(list.LoadFromFile(in));

    const std::vector<std::string> lines = Lines(text);
    std::size_t header = 0;
    while (header < lines.size() && !lines[header].empty() && lines[header].front() == '#') ++header;
    // The version as a one-record file with that header states it: the
    // reader must agree with Parse on every record under it.
    int version = 0;
    if (header < lines.size() && !lines[header].empty() && lines[header].front() == 'V') {
        std::istringstream probe(lines[header] + "\n8901,A,8900,0,0,,,0\n");
        CShiftList one;
        Check(one.LoadFromFile(probe) && one.GetCount() == 1);
        version = one.GetAt(0).GetCode() == 8901 ? (one.GetAt(0).GetType() == 8900 ? 1 : 0) : -1;
    }

    std::size_t index = 0;
    for (std::size_t i = header + 1; i < lines.size(); ++i) {
        if (Skipped(lines[i])) continue;
        Check(index < list.GetCount());
        const CShiftInfo& entry = list.GetAt(index++);
        CShiftInfo alone;
        Check(alone.Parse(lines[i], version));
        Check(entry.GetCode() == alone.GetCode() && entry.GetType() == alone.GetType() &&
              entry.GetSource() == alone.GetSource() && entry.GetFile() == alone.GetFile() &&
              entry.GetDescription() == alone.GetDescription() &&
              entry.GetLocalSpheroid() == alone.GetLocalSpheroid() &&
              entry.GetGlobalSpheroid() == alone.GetGlobalSpheroid() &&
              entry.GetGridProjection() == alone.GetGridProjection());
        Check(std::isfinite(entry.GetAccuracy()) && entry.GetAccuracy() == alone.GetAccuracy());
        Check(entry.GetSource() >= -1 && entry.GetSource() <= 2);
        // Fields are cut at the commas and never reach past the line.
        Check(entry.GetFile().find(',') == std::string::npos && entry.GetFile().size() <= lines[i].size());
        Check(entry.GetDescription().find(',') == std::string::npos &&
              entry.GetDescription().size() <= lines[i].size());
        Check(entry.GetParameterCount() ==
              (IsPrimeMeridianCode(entry.GetCode()) ? 1 : GetShiftTypeParameterCount(entry.GetType())));
        if (IsProjectedGridShiftType(entry.GetType())) Check(entry.GetGlobalSpheroid() == 0);
        if (version >= 0 && !IsProjectedGridShiftType(entry.GetType())) Check(entry.GetGridProjection() == 0);
        if (version == 0) Check(entry.GetType() == -1);
        if (version < 0) Check(entry.GetCode() == -1 && entry.GetParameterCount() == 7);
        Check(list.Find(entry.GetCode()) != nullptr);
    }
    Check(index == list.GetCount());
    return 0;
}
