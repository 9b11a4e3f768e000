// The WKT tree on arbitrary bytes: what is read and written on one line reads
// back to the same tree and text, the laid-out form reads back to the same
// tree, and a text nested past the maximum is refused.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/wkt/WktObject.h"

namespace {

using Orv::geo2::wkt::wkt_object;

const std::string* g_input = nullptr;

[[noreturn]] void fail(const char* what) {
    OrvFuzz::fail("fuzz_wkt_object", what, g_input);
}

#define check(condition) ((condition) ? (void)0 : fail(#condition))

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    g_input = &text;

    const wkt_object tree(text);
    const std::string once = tree.to_string(false);
    const wkt_object again(once);
    check(again.to_string(false) == once);
    check(again == tree || once.empty());
    const wkt_object copy = tree;
    check(copy.equals(tree, true) && tree.equals(copy, false));
    if (!once.empty()) check(wkt_object(tree.to_string(true)).to_string(false) == once);

    // The same bytes buried past the maximum depth are not read.
    std::string deep;
    for (int i = 0; i <= wkt_object::kMaxDepth; ++i) deep += "A[";
    deep += text;
    deep.append(static_cast<std::size_t>(wkt_object::kMaxDepth) + 1, ']');
    wkt_object refused;
    check(!refused.parse(deep) && refused.child_count() == 0);
    return 0;
}
