#pragma once
// Numbers for the geometry fuzz targets: one byte picks a small integer, a
// quarter step, a value that breaks arithmetic (NaN, infinities, -0, huge,
// tiny) or eight raw bytes, so that coincident and degenerate points are
// common.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// A broken promise of the code under test: the line and the condition, and
// an abort the fuzzer reports.
#define check(ok)                                                          \
    do {                                                                   \
        if (!(ok)) {                                                       \
            std::fprintf(stderr, "broken at line %d: %s\n", __LINE__, #ok); \
            std::abort();                                                  \
        }                                                                  \
    } while (false)

namespace OrvFuzz {

class numbers {
public:
    numbers(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}

    bool empty() const { return n_ == 0; }

    std::uint8_t byte() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }

    double number() {
        const std::uint8_t k = byte();
        const int high = k >> 3;
        switch (k % 8) {
            case 0:
            case 1:
            case 2:
            case 3:
                return high - 8;
            case 4:
                return (high - 16) * 0.25;
            case 5: {
                const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          -0.0,
                                          1e300,
                                          1e-300,
                                          std::numeric_limits<double>::denorm_min(),
                                          2.220446049250313e-16};
                return special[high % 8];
            }
            default: {
                std::uint8_t raw[8] = {};
                for (auto& b : raw) b = byte();
                double d;
                std::memcpy(&d, raw, sizeof d);
                return d;
            }
        }
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

}  // namespace OrvFuzz
