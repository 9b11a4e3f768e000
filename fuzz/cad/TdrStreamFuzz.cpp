// The tagged data container on arbitrary bytes: the header read with and
// without its record scan, then a walk over the record headers. Every
// status is one of the four, the scan comes back to the data start, and
// the walk only moves forward, so it ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cad/files/TdrStream.h"
#include "fuzz/geo2/FuzzInput.h"

namespace {

constexpr const char* kTarget = "fuzz_tdr_stream";

const OrvFuzz::scratch_file& container_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_tdr_");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = container_file().write(data, size);
    // Odd lengths try a lenient stream, so that headers without "%%" are read too.
    Orv::cad::tdr_stream s(static_cast<int>(size % 2 == 0));
    OrvFuzz::check(s.open(path, "rb") == 0, kTarget, "open");

    const int quick = s.read_header(true, true);
    OrvFuzz::check(quick >= 0 && quick <= 2, kTarget, "status without the scan");
    const int status = s.read_header(false, false);
    OrvFuzz::check(status >= 0 && status <= 3, kTarget, "status");
    OrvFuzz::check(s.data_start >= 0 && static_cast<std::size_t>(s.data_start) <= size, kTarget, "data start");
    if (status != 1 || !s.strict) {
        OrvFuzz::check(static_cast<std::int64_t>(s.file.tellg()) == s.data_start, kTarget, "scan returns");
        std::int64_t last = s.data_start;
        // Each record header is 32 bytes, so the walk ends within size / 32 steps.
        for (std::size_t step = 0; step <= size / 32 + 1; ++step) {
            std::int64_t record = -1;
            (void)s.next_record(&record);
            if (!s.good() || !s.binary) break;
            OrvFuzz::check(record >= 0, kTarget, "negative size");
            OrvFuzz::check(s.record_data_position == last + 32, kTarget, "header length");
            if (!s.skip(0)) break;
            const std::int64_t here = static_cast<std::int64_t>(s.file.tellg());
            OrvFuzz::check(here >= s.record_data_position, kTarget, "moved backwards");
            last = here;
        }
    }
    char name[50];
    (void)s.tag_name(s.current.tag_id, name);
    OrvFuzz::check(s.close() == 0, kTarget, "close");
    return 0;
}
