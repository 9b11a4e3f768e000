/*
 * Supplies predictable beams to code that reads IMultibeamDecoder or its extended form, and counts
 * which beam operation was called. The plain decoder computes its values in Fill; the extended one
 * holds a plain decoder and forwards to it. Since the different operations give equal beam values,
 * the public counters are what tells a reader's choice apart.
 */
#pragma once
// A multibeam decoder for the tests: one channel (a ping source) with a given
// name, beam count and beam data kind. Beam b answers its own number in
// every field (v44 = b + 1, doubles b + 0.25 .. b + 4.25, bytes b % 256), so
// a reader sees which beams arrived where. The extended variant also fills
// the bytes at 42 and 43 and records that its own operations were used.

#include "driver/channels/DecoderInterfaces.h"

#include <cstdint>
#include <string>

// The fields are public so that a test can change ping number, time, kind or validity between two
// reads. The channel index is ignored throughout, so raising count yields identical channels.
class TestMultibeamDecoder : public IMultibeamDecoder {
public:
    TestMultibeamDecoder(std::string name, int beams) : name_(std::move(name)), beams_(beams) {}
    virtual ~TestMultibeamDecoder() = default;

    int GetCount() override { return count; }
    bool IsValid(int) override { return valid; }
    std::string GetName(int) override { return name_; }
    SYSTEMTIME GetTime(int) override { return time; }
    std::int16_t GetPingValueShort1(int) override { return 7; }
    int GetBeamCount(int) override { return beams_; }
    int GetPingNumber(int) override { return pingNumber; }
    int GetPingValueInt1(int) override { return 11; }
    std::int16_t GetBeamDataKind(int) override { return kind; }
    double GetSoundVelocity(int) override { return 1500.5; }
    int GetPingFlags(int) override { return 0x5A; }
    double GetOptionalValue2(int) override { return 2.5; }
    bool HasOptionalValue2() override { return true; }
    void GetBeam(int, int beam, std::int32_t& v44, double& v0, double& v8, double& v16, double& v24, double& v32,
                 std::uint8_t& v40) override {
        ++plainCalls;
        Fill(beam, v44, v0, v8, v16, v24, v32, v40);
    }
    void GetBeamAlt(int, int beam, std::int32_t& v44, double& v0, double& v8, double& v16, double& v24,
                    double& v32, std::uint8_t& v40) override {
        ++altCalls;
        Fill(beam, v44, v0, v8, v16, v24, v32, v40);
    }
    void GetSectorValues(int, int entry, std::int32_t& v44, double& v0, double& v8, double& v32,
                         std::uint8_t& v40) override {
        ++sectorCalls;
        // Sector entries have no v16 and v24. These locals take the two values so that Fill can
        // serve all three operations.
        double v16 = 0, v24 = 0;
        Fill(entry, v44, v0, v8, v16, v24, v32, v40);
    }

    void SetBeams(int beams) { beams_ = beams; }

    int count = 1;
    bool valid = true;
    std::int16_t kind = kBeamKindBeams0;
    int pingNumber = 1;
    SYSTEMTIME time{2024, 3, 0, 14, 10, 20, 30, 400};
    int plainCalls = 0;
    int altCalls = 0;
    int sectorCalls = 0;

protected:
    // Beam 300 gives v44 = 301, v0 = 300.25 and v40 = 44. Quarters are exact in a double, so the
    // values can be compared for equality.
    static void Fill(int beam, std::int32_t& v44, double& v0, double& v8, double& v16, double& v24, double& v32,
                     std::uint8_t& v40) {
        v44 = beam + 1;
        v0 = beam + 0.25;
        v8 = beam + 1.25;
        v16 = beam + 2.25;
        v24 = beam + 3.25;
        v32 = beam + 4.25;
        v40 = static_cast<std::uint8_t>(beam % 256);
    }

private:
    std::string name_;
    int beams_;
};

// Wraps a plain decoder instead of deriving from it, because it has to implement the extended
// interface. inner_ is private: tests cannot change its time or ping number, and those keep their
// defaults.
class TestMultibeamDecoderExtended : public IMultibeamDecoderExtended {
public:
    TestMultibeamDecoderExtended(std::string name, int beams) : inner_(std::move(name), beams) {}

    int GetCount() override { return 1; }
    std::string GetName(int c) override { return inner_.GetName(c); }
    SYSTEMTIME GetTime(int c) override { return inner_.GetTime(c); }
    std::int16_t GetPingValueShort1(int c) override { return inner_.GetPingValueShort1(c); }
    int GetBeamCount(int c) override { return inner_.GetBeamCount(c); }
    int GetPingNumber(int c) override { return inner_.GetPingNumber(c); }
    int GetPingValueInt1(int c) override { return inner_.GetPingValueInt1(c); }
    std::int16_t GetBeamDataKind(int) override { return kind; }
    double GetSoundVelocity(int c) override { return inner_.GetSoundVelocity(c); }
    int GetPingFlags(int c) override { return inner_.GetPingFlags(c); }
    void GetBeam(int, int, std::int32_t&, double&, double&, double&, double&, double&, std::uint8_t&) override {
        // Counts the call and leaves the output arguments untouched, so a reader that wrongly
        // takes this path gets no beam values.
        ++plainCalls;
    }
    void GetBeamEx(int c, int beam, std::int32_t& v44, double& v0, double& v8, double& v16, double& v24, double& v32,
                   std::uint8_t& v40, std::uint8_t& v43, std::uint8_t& v42) override {
        ++extendedCalls;
        inner_.GetBeam(c, beam, v44, v0, v8, v16, v24, v32, v40);
        // 43 and 42 match the byte positions, so swapped arguments show up. GetBeamAltEx adds 100
        // to both, which marks the operation in the data too.
        v43 = 43;
        v42 = 42;
    }
    void GetBeamAltEx(int c, int beam, std::int32_t& v44, double& v0, double& v8, double& v16, double& v24,
                      double& v32, std::uint8_t& v40, std::uint8_t& v43, std::uint8_t& v42) override {
        ++extendedAltCalls;
        inner_.GetBeamAlt(c, beam, v44, v0, v8, v16, v24, v32, v40);
        v43 = 143;
        v42 = 142;
    }

    // Kept here and returned directly; the kind inside inner_ has no effect on this decoder.
    std::int16_t kind = kBeamKindBeams0;
    int plainCalls = 0;
    int extendedCalls = 0;
    int extendedAltCalls = 0;

private:
    TestMultibeamDecoder inner_;
};
