// CT7Decoder::Decode over arbitrary library statuses and doubles: a library
// of the fuzzer's answers every call from the input. A valid entry always has
// an angle strictly within a full turn, and the channels answer only from
// valid entries.
#include "devices/usdigital_t7/T7Decoder.h"
#include "platform/T7User.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Answers are read from one shared cursor, so the order of the decoder's calls decides which bytes
// become a status and which a reading.
class InputLibrary : public Orv::Platform::IT7Library {
public:
    InputLibrary(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::int32_t InitT7(std::uint8_t, std::int32_t) override { return Status(); }
    std::int32_t SetTimeOut(std::uint8_t, std::int32_t) override { return Status(); }
    std::int32_t CloseT7(std::uint8_t) override { return Status(); }
    // The four doubles are filled before the status is drawn, so a failing call also leaves
    // arbitrary values in its outputs.
    std::int32_t ReadT7(std::uint8_t, std::uint8_t, double* o1, double* o2, double* angle, double* second) override {
        *o1 = Real();
        *o2 = Real();
        *angle = Real();
        *second = Real();
        return Status();
    }
    std::int32_t T7_SetAngleOffset(std::uint8_t, std::uint8_t, std::int32_t, double) override { return Status(); }
    std::int32_t T7_SetAngle(std::uint8_t, std::uint8_t, std::int32_t, double) override { return Status(); }

private:
    // Mostly successes, so that readings happen; any status otherwise.
    std::int32_t Status() {
        // Bytes 0 to 159 mean success; from 160 on, the next four bytes form the status, high byte
        // first, so 00 00 00 05 gives 5.
        const std::uint8_t b = Byte();
        if (b < 160) return 0;
        std::int32_t s = 0;
        for (int i = 0; i < 4; ++i) s = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) << 8 | Byte());
        return s;
    }
    double Real() {
        std::uint8_t bytes[8];
        // Any bit pattern can come out, including NaN and the infinities.
        for (std::uint8_t& b : bytes) b = Byte();
        double v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    // Once the input runs out every byte is 0, so later calls succeed with readings of 0.0.
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    InputLibrary library(data + 4, size - 4);
    CT7Decoder decoder(library);
    // The first two may equal each other or the fixed 3 and 127, so duplicates occur.
    const std::int64_t units[] = {data[0] % 128, data[1] % 128, 3, 127};
    // Each sensor takes its own two bits of data[3]: 0xE4 gives 0, 1, 2, 3 in turn.
    for (int i = 0; i < 4; ++i)
        decoder.AddSensor(1, 9600, data[2] % 3, units[i], 50, (data[3] >> (2 * i)) & 3);
    // The pass number stamps the time, so a valid entry left from an earlier pass fails the check
    // below.
    for (std::uint16_t pass = 0; pass < 8; ++pass) {
        SYSTEMTIME t{};
        t.wSecond = pass;
        const bool any = decoder.Decode(t);
        bool valid = false;
        for (const auto& [address, e] : decoder.Units()) {
            if (!e.valid) continue;
            valid = true;
            // NaN fails both comparisons, so it aborts here too.
            Check(e.angle > -360.0 && e.angle < 360.0);
            Check(e.time.wSecond == pass);
        }
        Check(any == valid);
        for (int c = 0; c < decoder.GetCount(); ++c) {
            if (decoder.HasPitch(c)) Check(std::fabs(decoder.GetPitch(c)) < 360.0);
            if (decoder.HasRoll(c)) Check(std::fabs(decoder.GetRoll(c)) < 360.0);
            Check(decoder.IsValid(c) == (decoder.HasPitch(c) || decoder.HasRoll(c)));
            if (!decoder.IsValid(c)) Check(decoder.GetTime(c).wYear == 0 && decoder.GetTime(c).wSecond == 0);
        }
    }
    decoder.Reset();
    Check(decoder.Units().empty());
    return 0;
}
