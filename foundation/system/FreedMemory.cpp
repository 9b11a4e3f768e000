#include "foundation/system/FreedMemory.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Blocks up to this size come from the heap, not from a mapping of their own
// (each mapping is faulted in page by page and unmapped on free).
constexpr int kMapAbove = 32 * 1024 * 1024;
// Free memory at the heap's top is given back only beyond this much.
constexpr int kTrimAbove = 128 * 1024 * 1024;

}  // namespace

bool KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Setting either one fixes both: the library's own adaptive thresholds
    // stop, so both are set.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, kMapAbove) == 1;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, kTrimAbove) == 1;
    return mapped && trimmed;
#else
    return false;
#endif
}
