// The settings store's readers on values another program wrote: the input
// is a list of raw values (any type code, any bytes, any name) set on a
// settings key, each then read back through every typed reader of the
// settings provider, the raw query with a short and a fitting buffer and the
// value enumeration; or, when its first byte says so, the store file
// itself, which must then be refused or read without a fault.
#include "foundation/settings/OrvRegistry.h"
#include "fuzz/ScratchFolder.h"

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace R = Orv::Platform;

// Volatile, so the sums of the readers' results count as used and can't be optimised away.
volatile double g_sink = 0.0;

void Check(bool condition) {
    if (!condition) std::abort();
}

template <typename T>
void ReadAs(CORVRegistry& settings, const std::string& name) {
    T value{};
    // Both forms of Read run on the same stored value: the one that only reports, and the one that
    // also takes a default.
    g_sink = g_sink + settings.Read(name, value) + settings.Read(name, value, T{});
}

void ReadBack(CORVRegistry& settings, const std::string& name) {
    ReadAs<std::uint8_t>(settings, name);
    ReadAs<std::int16_t>(settings, name);
    ReadAs<std::int32_t>(settings, name);
    ReadAs<std::uint32_t>(settings, name);
    ReadAs<long>(settings, name);
    ReadAs<unsigned long>(settings, name);
    ReadAs<double>(settings, name);
    ReadAs<float>(settings, name);
    ReadAs<bool>(settings, name);
    ReadAs<char>(settings, name);
    std::string text;
    g_sink = g_sink + settings.Read(name, text) + settings.Read(name, text, "default") +
             static_cast<double>(text.size());
    CByteArray bytes;
    g_sink = g_sink + settings.Read(name, bytes);
    std::uint8_t fixed[16];
    g_sink = g_sink + settings.Read(name, fixed, sizeof fixed);

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    const R::RegistryKey& key = settings.Key();
    // A null buffer asks for the type and size alone. Values ignores what SetValue returns, so a
    // name that was not stored ends here.
    if (key.QueryValue(name, &type, nullptr, &size) != R::ERROR_SUCCESS) return;
    // The extra byte keeps the buffer non-null for an empty value, since a null pointer would make
    // the next call another size query.
    std::vector<std::uint8_t> all(size + 1);
    std::uint32_t fits = size;
    Check(key.QueryValue(name, &type, all.data(), &fits) == R::ERROR_SUCCESS && fits <= size);
    if (size > 0) {
        // One byte too few must give ERROR_MORE_DATA. An empty value is left out because size - 1
        // would wrap to 4294967295.
        std::uint32_t shortSize = size - 1;
        Check(key.QueryValue(name, &type, all.data(), &shortSize) == R::ERROR_MORE_DATA);
    }
}

void Values(const std::uint8_t* data, std::size_t size) {
    CORVRegistry settings("orv-fuzz\\Store", kProductKavex8, kAreaDrivers);
    if (!settings.IsOpen()) return;
    std::vector<std::string> names;
    while (size >= 4) {
        // First bytes below 0xF0 fold into the codes 0 to 11 (0x1F, 31, becomes 7), while 0xF0 to
        // 0xFF pass unchanged as far larger codes.
        const std::uint32_t type = data[0] < 0xF0 ? data[0] % 12 : data[0];
        const std::size_t nameLength = std::min<std::size_t>(data[1] % 24, size - 4);
        std::string name(reinterpret_cast<const char*>(data + 4), nameLength);
        const std::size_t rest = size - 4 - nameLength;
        // The length is little-endian, so bytes 0x10 0x01 ask for 272 bytes, cut to what is left
        // after the name.
        const std::size_t valueLength = std::min<std::size_t>(rest, data[2] | (data[3] << 8));
        (void)settings.Key().SetValue(name, type, data + 4 + nameLength, static_cast<std::uint32_t>(valueLength));
        names.push_back(std::move(name));
        data += 4 + nameLength + valueLength;
        // Both lengths were clipped to the input, so size can't wrap, and each turn uses up at
        // least the four header bytes.
        size -= 4 + nameLength + valueLength;
    }
    // Reading starts only after every value is set; a name given twice is read back twice.
    for (const std::string& name : names) ReadBack(settings, name);
    std::string name;
    for (std::uint32_t i = 0; i < 64; ++i) {
        std::uint32_t type = 0;
        std::uint8_t value[8];
        // Set anew each turn because the call may change it. Values over eight bytes give
        // ERROR_MORE_DATA, which doesn't stop the enumeration.
        std::uint32_t valueSize = sizeof value;
        const std::int32_t result = settings.Key().EnumValue(i, name, 32, &type, value, &valueSize);
        if (result != R::ERROR_SUCCESS && result != R::ERROR_MORE_DATA) break;
    }
    // The store file outlives the run, so the names are removed to keep one input's values from
    // the next.
    for (const std::string& n : names) (void)settings.DeleteValue(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = OrvFuzz::ScratchFolder("orv_fuzz_settings_store");
    static const std::string store = folder + "/registry.sqlite3";
    static const std::string damaged = folder + "/damaged.sqlite3";
    if (size < 1) return 0;
    if (data[0] == 0xFF) {
        {
            // The inner scope closes the stream, so the bytes are in the file before the settings
            // object is built.
            std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
        }
        ::setenv("ORV_REGISTRY_PATH", damaged.c_str(), 1);
        long level = 0;
        CORVRegistry settings("orv-fuzz\\Store", kProductKavex8, kAreaDrivers);
        // Unlike Values, this reads without asking IsOpen, so a refused store file is read through
        // too.
        g_sink = g_sink + settings.Read("Log level", level, 1L);
        return 0;
    }
    ::setenv("ORV_REGISTRY_PATH", store.c_str(), 1);
    Values(data + 1, size - 1);
    return 0;
}
