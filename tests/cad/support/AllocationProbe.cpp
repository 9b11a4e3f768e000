/*
 * Records the largest single heap allocation made while a probe object lives, through the malloc
 * hook of AddressSanitizer. The constructor clears and arms the shared maximum and the destructor
 * disarms it, so two probes must not overlap. Without the sanitizer nothing is recorded and
 * measured() is false, so ask it before relying on largest().
 */
#include "tests/cad/support/AllocationProbe.h"

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_PROBE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORV_PROBE_ASAN 1
#endif

#ifdef ORV_PROBE_ASAN
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC ships no header for it; its AddressSanitizer runtime has the hook all the same.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                          void (*free_hook)(const volatile void*));
#endif
#endif

namespace OrvKgfTest {

namespace {

std::atomic<bool> armed{false};
std::atomic<std::size_t> largest_size{0};

#ifdef ORV_PROBE_ASAN
void on_malloc(const volatile void*, std::size_t size) {
    if (!armed.load(std::memory_order_relaxed)) return;
    std::size_t seen = largest_size.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this size is stored or another thread
    // has stored one at least as large.
    while (size > seen && !largest_size.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
void on_free(const volatile void*) {}

const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
#endif

}  // namespace

allocation_probe::allocation_probe() {
    largest_size = 0;
    armed = true;
}

allocation_probe::~allocation_probe() { armed = false; }

std::size_t allocation_probe::largest() const { return largest_size.load(); }

bool allocation_probe::measured() {
#ifdef ORV_PROBE_ASAN
    return installed;
#else
    return false;
#endif
}

}  // namespace OrvKgfTest
