#include "foundation/system/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The address and thread sanitizers bring allocators of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORV_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORV_OWN_ALLOCATOR 1
#endif
#endif

namespace {

// A water-column ping's size: above the C library's default threshold for a
// mapping of its own, below its trim threshold's default doubled.
constexpr std::size_t kPing = 1u << 20;

TEST(FreedMemory, APingSizedBlockComesFromTheHeapAndStaysThereWhenFreed)
{
#if defined(ORV_OWN_ALLOCATOR) || !defined(__GLIBC__)
    // The sanitizer's allocator keeps its own: the call must only do no harm.
    KeepFreedMemoryForReuse();
    void* p = std::malloc(kPing);
    ASSERT_NE(p, nullptr);
    std::free(p);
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
