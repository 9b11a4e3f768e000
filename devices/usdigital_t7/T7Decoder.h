#pragma once
// CT7Decoder: the US Digital T7 inclinometers on one serial port, one entry
// per unit, read through the vendor library (platform/T7User.h) and offered
// as pitch and roll through IVruObsDecoder, one channel per definition
// number (named by it in decimal).
//
// Decode reads every unit in ascending address order; a unit that is not
// open is opened first (InitT7, then SetTimeOut) and skipped while that
// fails, so it is tried again at the next reading. A reading is valid when
// the library answers 0 and the angle lies strictly between -360 and 360
// (NaN is not). Failed calls are not reported: the status stays in the
// entry and the unit gives no angle.

#include "driver/channels/DecoderInterfaces.h"
#include "nmea/decoders/BaseDecoder.h"
#include "platform/T7User.h"

#include <cstdint>
#include <map>
#include <vector>

struct T7SensorEntry {
    std::uint8_t comPort = 0;
    std::int32_t baudCode = 0;
    std::int32_t timeOut = 0;
    bool open = false;
    std::uint32_t mode = 0;   // kModePitch, kModeRoll
    std::int32_t status = 0;  // of the last library call; 9: invalid unit address
    std::uint8_t unitAddress = 0;
    std::int32_t definition = 0;
    double angle = 0.0;       // degrees
    double second = 0.0;      // the read's fourth output, kept but not offered
    SYSTEMTIME time{};
    bool valid = false;
};

class CT7Decoder : public CBaseDecoder, public IVruObsDecoder {
public:
    static constexpr std::uint32_t kModePitch = 1;
    static constexpr std::uint32_t kModeRoll = 2;
    static constexpr std::int32_t kStatusInvalidUnit = 9;
    // The value the reset writes with the zero angle and offset.
    static constexpr std::int32_t kZeroWhich = 2;

    explicit CT7Decoder(Orv::Platform::IT7Library& library);
    ~CT7Decoder() override;

    // 4 for 9600, 3 for 19200, 2 for 38400, 1 for 57600 baud, 0 for any other rate.
    static std::int32_t BaudCode(std::uint32_t baudRate);
    // 1 to 100, 126 and 127, tested on the number as given (never narrowed first).
    static bool IsValidUnitAddress(std::int64_t unit);

    // Adds the unit unless its address is invalid; the definition's channel
    // is added unless there already. The first definition that names a unit
    // decides its mode; later ones only add their channel.
    void AddSensor(std::uint8_t comPort, std::uint32_t baudRate, std::int32_t definition, std::int64_t unit,
                   std::int32_t timeOut, std::uint32_t mode);

    // Base reset, then every unit closed and its entry deleted.
    void Reset() override;
    void Dump() override {}
    // Reads every unit (see above); true when at least one angle was read.
    bool Decode(SYSTEMTIME& time, bool useMessageTime) override;
    bool Decode(const SYSTEMTIME& time);
    bool Query() override { return false; }

    // InitT7 and, when it succeeds, SetTimeOut; true when open.
    bool Open(T7SensorEntry& entry);
    // Closes every open entry.
    void CloseAll();

    std::map<std::uint8_t, T7SensorEntry>& Units() { return units_; }
    const std::map<std::uint8_t, T7SensorEntry>& Units() const { return units_; }
    const std::vector<std::int32_t>& Channels() const { return channels_; }
    Orv::Platform::IT7Library& Library() { return library_; }

    // ---- IVruObsDecoder
    int GetCount() override { return static_cast<int>(channels_.size()); }
    std::string GetName(int channel) override;
    bool HasRoll(int channel) override { return Find(channel, kModeRoll) != nullptr; }
    double GetRoll(int channel) override;
    // The units report no accuracy.
    double GetRollStdDev(int channel) override { return 0.0; }
    bool HasPitch(int channel) override { return Find(channel, kModePitch) != nullptr; }
    double GetPitch(int channel) override;
    double GetPitchStdDev(int channel) override { return 0.0; }
    bool HasHeave(int channel) override { return false; }
    double GetHeave(int channel) override { return 0.0; }
    double GetHeaveStdDev(int channel) override { return 0.0; }
    SYSTEMTIME GetTime(int channel) override;
    bool IsValid(int channel) override { return HasRoll(channel) || HasPitch(channel) || HasHeave(channel); }

private:
    // The first valid entry of the channel's definition with one of the mode bits.
    const T7SensorEntry* Find(int channel, std::uint32_t modeBits) const;

    Orv::Platform::IT7Library& library_;
    std::vector<std::int32_t> channels_;
    std::map<std::uint8_t, T7SensorEntry> units_;
};
