/*
 * Polls the inclinometers and answers pitch and roll queries from the last poll. AddSensor fills a
 * list of channels and a map of units, Decode refreshes the map, and the getters search it through
 * Find without calling the library. A channel is an index into the list; the definition number and
 * the mode bits tie it to a unit.
 */
#include "devices/usdigital_t7/T7Decoder.h"

#include <algorithm>
#include <cmath>

CT7Decoder::CT7Decoder(Orv::Platform::IT7Library& library) : library_(library) {}

CT7Decoder::~CT7Decoder() { CloseAll(); }

std::int32_t CT7Decoder::BaudCode(std::uint32_t baudRate) {
    switch (baudRate) {
        case 9600: return 4;
        case 19200: return 3;
        case 38400: return 2;
        case 57600: return 1;
        default: return 0;
    }
}

bool CT7Decoder::IsValidUnitAddress(std::int64_t unit) {
    return (unit >= 1 && unit <= 100) || unit == 126 || unit == 127;
}

void CT7Decoder::AddSensor(std::uint8_t comPort, std::uint32_t baudRate, std::int32_t definition, std::int64_t unit,
                           std::int32_t timeOut, std::uint32_t mode) {
    // The test sees the full number before the cast below: 257 is refused here, but narrowed to
    // eight bits it would pass as unit 1.
    if (!IsValidUnitAddress(unit)) return;
    // Done before the duplicate test, so a second definition naming unit 5 still gets a channel.
    // Find gives nothing for it unless it has a unit of its own, since the entry keeps the first
    // definition.
    if (std::find(channels_.begin(), channels_.end(), definition) == channels_.end()) channels_.push_back(definition);
    const auto address = static_cast<std::uint8_t>(unit);
    if (units_.count(address)) return;

    T7SensorEntry entry;
    entry.comPort = comPort;
    entry.baudCode = BaudCode(baudRate);
    entry.timeOut = timeOut;
    entry.mode = mode;
    entry.unitAddress = address;
    entry.definition = definition;
    Open(entry);
    units_.emplace(address, entry);
}

bool CT7Decoder::Open(T7SensorEntry& entry) {
    entry.status = library_.InitT7(entry.comPort, entry.baudCode);
    entry.open = entry.status == 0;
    // InitT7 alone decides whether the unit counts as open; a failed SetTimeOut shows only in the
    // status, until the next read overwrites it.
    if (entry.open) entry.status = library_.SetTimeOut(entry.comPort, entry.timeOut);
    return entry.open;
}

void CT7Decoder::CloseAll() {
    for (auto& [address, entry] : units_) {
        if (!entry.open) continue;
        entry.status = library_.CloseT7(entry.comPort);
        entry.open = false;
    }
}

void CT7Decoder::Reset() {
    CBaseDecoder::Reset();
    // Closing comes before clearing because the ports to close are known only from the entries.
    // The channel list stays.
    CloseAll();
    units_.clear();
}

bool CT7Decoder::Decode(SYSTEMTIME& time, bool) { return Decode(static_cast<const SYSTEMTIME&>(time)); }

bool CT7Decoder::Decode(const SYSTEMTIME& time) {
    m_time = time;
    bool any = false;
    for (auto& [address, entry] : units_) {
        // Cleared before any step can fail, so a unit skipped below does not offer the angle of an
        // earlier pass.
        entry.valid = false;
        if (!entry.open && !Open(entry)) continue;
        if (!IsValidUnitAddress(entry.unitAddress)) {
            entry.status = kStatusInvalidUnit;
            continue;
        }
        double out1 = 0.0, out2 = 0.0, angle = 0.0, second = 0.0;
        entry.status = library_.ReadT7(entry.comPort, entry.unitAddress, &out1, &out2, &angle, &second);
        // The comparison is false for NaN, so NaN is no reading either.
        entry.valid = entry.status == 0 && angle > -360.0 && angle < 360.0;
        if (!entry.valid) continue;
        entry.angle = angle;
        entry.second = second;
        entry.time = time;
        any = true;
    }
    m_decoded = any;
    return any;
}

const T7SensorEntry* CT7Decoder::Find(int channel, std::uint32_t modeBits) const {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return nullptr;
    const std::int32_t definition = channels_[static_cast<std::size_t>(channel)];
    // The map is ordered by address, so the lowest matching unit wins.
    for (const auto& [address, entry] : units_)
        if (entry.valid && entry.definition == definition && (entry.mode & modeBits)) return &entry;
    return nullptr;
}

std::string CT7Decoder::GetName(int channel) {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return {};
    return std::to_string(channels_[static_cast<std::size_t>(channel)]);
}

// 0.0 stands for a level unit and for no reading alike; HasRoll tells them apart.
double CT7Decoder::GetRoll(int channel) {
    const T7SensorEntry* e = Find(channel, kModeRoll);
    return e ? e->angle : 0.0;
}

double CT7Decoder::GetPitch(int channel) {
    const T7SensorEntry* e = Find(channel, kModePitch);
    return e ? e->angle : 0.0;
}

SYSTEMTIME CT7Decoder::GetTime(int channel) {
    const T7SensorEntry* e = Find(channel, kModePitch | kModeRoll);
    return e ? e->time : SYSTEMTIME{};
}
