#pragma once
// The largest single heap allocation made while a probe is armed, seen
// through the address sanitizer's allocation hooks; without the sanitizer
// nothing is measured (measured() answers false).

#include <cstddef>

namespace OrvKgfTest {

class allocation_probe {
public:
    allocation_probe();
    ~allocation_probe();
    allocation_probe(const allocation_probe&) = delete;
    allocation_probe& operator=(const allocation_probe&) = delete;

    std::size_t largest() const;
    static bool measured();
};

}  // namespace OrvKgfTest
