// Runs a libFuzzer-style target without libFuzzer: each file named on the
// command line is fed once, then -runs=N pseudo-random inputs, half of them
// mutations of earlier inputs. Deterministic, so a failure reproduces.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the target this driver is linked with; its return value is ignored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Feed(const std::vector<std::uint8_t>& input) {
    // Copy into an exact-size heap block so that ASan sees every overread.
    auto* copy = new std::uint8_t[input.size() ? input.size() : 1];
    // The guard matters because an empty vector's data() may be null, which memcpy does not accept
    // even for zero bytes.
    if (!input.empty()) std::memcpy(copy, input.data(), input.size());
    LLVMFuzzerTestOneInput(copy, input.size());
    delete[] copy;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 10000;
    std::uint32_t seed = 12345;
    std::vector<std::vector<std::uint8_t>> pool;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            // Text that is not a number gives 0, which skips the random runs, as a negative count
            // does.
            runs = std::strtol(argv[i] + 6, nullptr, 10);
        } else if (std::strncmp(argv[i], "-seed=", 6) == 0) {
            seed = static_cast<std::uint32_t>(std::strtoul(argv[i] + 6, nullptr, 10));
        } else if (argv[i][0] != '-') {
            std::ifstream in(argv[i], std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Feed(bytes);
            pool.push_back(std::move(bytes));
        }
    }
    // Repeating a sequence takes the same seed and the same files in the same order, since the
    // pool's content decides how many numbers are drawn.
    std::mt19937 rng(seed);
    Feed({});
    for (long r = 0; r < runs; ++r) {
        std::vector<std::uint8_t> input;
        // While the pool is empty no coin is tossed and the input is wholly random.
        if (!pool.empty() && (rng() & 1)) {
            input = pool[rng() % pool.size()];
            const int edits = 1 + static_cast<int>(rng() % 8);
            for (int e = 0; e < edits; ++e) {
                switch (rng() % 4) {
                    case 0:
                        if (!input.empty()) input[rng() % input.size()] = static_cast<std::uint8_t>(rng());
                        break;
                    case 1:
                        // The position lies in 0 to size - 1, so a byte goes in before an existing
                        // one. This is the only edit that changes an empty input.
                        input.insert(input.begin() + (input.empty() ? 0 : rng() % input.size()), static_cast<std::uint8_t>(rng()));
                        break;
                    case 2:
                        if (!input.empty()) input.erase(input.begin() + rng() % input.size());
                        break;
                    default:
                        // The new length is 0 to size inclusive: ten bytes may lose all, some or
                        // none.
                        if (!input.empty()) input.resize(rng() % (input.size() + 1));
                        break;
                }
            }
        } else {
            input.resize(rng() % 512);
            for (auto& b : input) b = static_cast<std::uint8_t>(rng());
        }
        Feed(input);
        // Growth stops at 256 entries; after that each input replaces a random one, files from the
        // command line included. More than 256 files stay as a larger pool.
        if (pool.size() < 256) pool.push_back(input);
        else pool[rng() % pool.size()] = input;
    }
    std::printf("standalone fuzz: %ld runs done\n", runs);
    return 0;
}
