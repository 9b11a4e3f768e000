#include "foundation/system/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A water-column ping's size: above the C library's default threshold for a
// mapping of its own, below its trim threshold's default doubled.
constexpr std::size_t kPing = 1u << 20;

TEST(FreedMemory, APingSizedBlockComesFromTheHeapAndStaysThereWhenFreed)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "not the GNU C library";
#else
    ASSERT_TRUE(KeepFreedMemoryForReuse());
    const struct mallinfo2 before = mallinfo2();
    void* p = std::malloc(kPing);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, kPing);
    const struct mallinfo2 taken = mallinfo2();
    EXPECT_LT(taken.hblkhd, before.hblkhd + kPing) << "the block was mapped on its own";
    std::free(p);
    const struct mallinfo2 freed = mallinfo2();
    EXPECT_GE(freed.fordblks, taken.fordblks + kPing) << "the freed block went back to the kernel";
#endif
}

}  // namespace
