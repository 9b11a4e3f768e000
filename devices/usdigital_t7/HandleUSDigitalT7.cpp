/*
 * Sets up inclination sensors from the slot ids of the pitch and roll definitions, and on each due
 * work step lets the decoder read them and hands the result to the motion channel. The set-up runs
 * once, and its order matters: ConfigureSensors rewrites the slot ids before the motion channel is
 * given the same definitions. The decoder is the state that the commands share: the settings add
 * its sensors, HandleData reads through it, a reset command closes its units, and exit and
 * destruction reset it.
 */
#include "devices/usdigital_t7/HandleUSDigitalT7.h"

#include "foundation/settings/OrvRegistry.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>

namespace {

constexpr int kError = 4;
// The registry's product and area of the drivers' settings.
constexpr int kDriverSettingsProduct = 2;
constexpr int kDriverSettingsArea = 3;

constexpr std::int32_t kTypePitch = 46;
constexpr std::int32_t kTypeRoll = 47;
constexpr std::int32_t kTypeHeave = 48;

// The settings record's float at byte 40: seconds between readings.
constexpr std::size_t kUpdateIntervalOffset = 40;
// Its 32-bit field at byte 8, the units' baud rate.
constexpr std::size_t kBaudRateOffset = 8;

template <typename T>
T FieldAt(const DriverSettingsRecord& settings, std::size_t offset) {
    // 44 is the end of the last field read here: offset 40 plus the 4 bytes of a float. A field
    // further back needs a larger bound.
    static_assert(sizeof(DriverSettingsRecord) >= 44);
    T value{};
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&settings) + offset, sizeof value);
    return value;
}

}  // namespace

// A null library or an empty clock selects the default. Members are initialised in the order in
// which the class declares them, so the library has to stand before the decoder, and the clock
// before lastReading_, which already calls it.
CHandleUSDigitalT7::CHandleUSDigitalT7(DeviceType type, bool useMessageTime, bool active,
                                       Orv::Platform::IT7Library* library, ClockSource clock)
    : CDrvORVFreeBase(type, useMessageTime, active),
      library_(library ? *library : Orv::Platform::T7Library()),
      decoder_(library_),
      clock_(clock ? std::move(clock) : ClockSource([] { return Clock::now(); })),
      lastReading_(clock_()) {
    library_.SetLogSink([this](const std::string& text) { Logger().Log(kError, text); });
}

CHandleUSDigitalT7::~CHandleUSDigitalT7() {
    // The sink holds a pointer to this handler, and the library is not owned and can outlive it.
    // It is taken out first, so no later message can reach a destroyed object.
    library_.SetLogSink({});
    decoder_.Reset();
}

// ---- settings ------------------------------------------------------------------------------

std::uint32_t CHandleUSDigitalT7::BoundTimeOut(std::uint32_t value) {
    // Values from 0 to 2 give 2, values from 3 to 300 stay, and 1000 gives 300.
    if (value < 3) return 2;
    return std::min<std::uint32_t>(value, 300);
}

std::uint32_t CHandleUSDigitalT7::ReadTimeOut(const std::string& keyName, std::string* error) {
    try {
        CORVRegistry settings(keyName.c_str(), kDriverSettingsProduct, kDriverSettingsArea);
        std::uint32_t value = kDefaultTimeOut;
        settings.Read(kTimeOutValue, value, kDefaultTimeOut);
        value = BoundTimeOut(value);
        // The bounded value is written back, so that the stored setting shows what is really in
        // use.
        settings.Write(kTimeOutValue, value);
        return value;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        // Also reached when the reading worked and only the writing back threw; the value read is
        // then dropped for the default.
        return kDefaultTimeOut;
    }
}

// For "P12R7" the position of 'P' gives 12 and that of 'R' gives 7. A letter with no digit after
// it gives 0. The result has 64 bits because ten digits can exceed a 32-bit integer.
std::int64_t CHandleUSDigitalT7::UnitNumberAt(const std::string& slotId, std::size_t at) {
    std::int64_t number = 0;
    // A slot id holds at most ten characters: nine digits after the letter.
    for (std::size_t i = at + 1, digits = 0; i < slotId.size() && digits < 10; ++i, ++digits) {
        const char c = slotId[i];
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
    }
    return number;
}

void CHandleUSDigitalT7::ConfigureSensors(CObsDefList& definitions, const DriverSettingsRecord& settings,
                                          std::int32_t timeOut, CT7Decoder& decoder) {
    const auto comPort = static_cast<std::uint8_t>(settings.devicePort);
    const auto baudRate = FieldAt<std::uint32_t>(settings, kBaudRateOffset);
    for (sObsDef& d : definitions) {
        if (d.type != kTypePitch && d.type != kTypeRoll && d.type != kTypeHeave) continue;
        std::string slot(Orv::Project::FieldText(d.slotId1));
        // Upper case lets "p12" be found like "P12". The text is written back before the letters
        // are looked for, so definitions skipped below are changed to upper case too.
        std::transform(slot.begin(), slot.end(), slot.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        Orv::Project::SetFieldText(d.slotId1, slot.c_str());
        const std::size_t p = slot.find('P');
        const std::size_t r = slot.find('R');
        if (p == std::string::npos && r == std::string::npos) continue;

        // The letter has to fit the type: a pitch definition with the id "R7" gets no sensor,
        // although its slot id is still replaced below.
        const bool pitch = d.type == kTypePitch && p != std::string::npos;
        const bool roll = d.type == kTypeRoll && r != std::string::npos;
        // The definitions of one system share the number, so their pitch and
        // roll meet in one motion record.
        const std::int32_t number = d.systemId;
        // With system id 3, a pitch "P12" and a roll "R13" both become "3". The unit numbers are
        // not lost, since they are read from the local copy `slot`.
        Orv::Project::SetFieldText(d.slotId1, d.type == kTypeHeave ? "" : std::to_string(number).c_str());

        // The number stops at the first non-digit, so at the other letter too.
        if (pitch)
            decoder.AddSensor(comPort, baudRate, number, UnitNumberAt(slot, p), timeOut, CT7Decoder::kModePitch);
        else if (roll)
            decoder.AddSensor(comPort, baudRate, number, UnitNumberAt(slot, r), timeOut, CT7Decoder::kModeRoll);
    }
}

bool CHandleUSDigitalT7::OnCmdSettings() {
    if (!CDrvORVFreeBase::OnCmdSettings()) return false;
    if (SettingsApplied()) return true;

    std::string error;
    timeOut_ = ReadTimeOut(SettingsKeyName(), &error);
    // A time-out that cannot be read is logged but does not stop the set-up, which goes on with
    // the default.
    if (!error.empty())
        Logger().Log(kError, std::string("CHandleUSDigitalT7::OnCmdSettings \"") + kTimeOutValue +
                                 "\" could not be read: " + error);
    updateInterval_ = FieldAt<float>(SettingsRecord(), kUpdateIntervalOffset);
    ConfigureSensors(ObsDefs(), SettingsRecord(), static_cast<std::int32_t>(timeOut_), decoder_);
    InputResult(kInputMotion) = CDrvInputVruObs::OnCmdInit(ObsDefs(), OutputBuffer()) ? 1 : 0;
    SetSettingsApplied();
    return true;
}

// ---- readings ------------------------------------------------------------------------------

bool CHandleUSDigitalT7::HandleData(bool) {
    if (!SettingsApplied()) return false;
    const Clock::time_point now = clock_();
    // Not before the interval has passed; a clock that went back (only an
    // injected one can) lets the reading happen rather than wait for it.
    if (updateInterval_ > 0.0 && now >= lastReading_ &&
        std::chrono::duration<double>(now - lastReading_).count() < updateInterval_)
        return false;

    bool ok = decoder_.Decode(LastPpsTime());
    if (ok) {
        CDrvInputVruObs::Update(decoder_);
        ok = UpdateIpcBlocks();
    }
    // Set after a failed reading too, so the next attempt waits a full interval. As `now` was
    // taken before the reading, intervals run from start to start and the reading's own duration
    // is not added.
    lastReading_ = now;
    return ok;
}

bool CHandleUSDigitalT7::OnCmdReset() {
    CDrvORVFreeBase::OnCmdReset();
    // Only an active handler writes to the units; an inactive one goes straight to closing them.
    if (IsActive()) {
        for (auto& [address, entry] : decoder_.Units()) {
            // Units that are closed are opened for the zeroing. One that cannot be opened is
            // passed over, and the rest still get their turn.
            if (!entry.open && !decoder_.Open(entry)) continue;
            if (!CT7Decoder::IsValidUnitAddress(entry.unitAddress)) {
                entry.status = CT7Decoder::kStatusInvalidUnit;
                continue;
            }
            entry.status = library_.T7_SetAngleOffset(entry.comPort, entry.unitAddress, CT7Decoder::kZeroWhich, 0.0);
            entry.status = library_.T7_SetAngle(entry.comPort, entry.unitAddress, CT7Decoder::kZeroWhich, 0.0);
        }
    }
    decoder_.CloseAll();
    return true;
}

bool CHandleUSDigitalT7::OnCmdExit() {
    decoder_.Reset();
    return CDrvORVFreeBase::OnCmdExit();
}
