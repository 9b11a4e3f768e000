#include "devices/tide_admiralty/HandleTideAdmiralty.h"

#include "foundation/time/OrvTime.h"
#include "foundation/time/OrvTimeConversions.h"
#include "foundation/system/SystemInfo.h"

#include <cstring>

namespace {

// The update interval: a float of seconds at byte 40 of the settings record.
constexpr std::size_t kUpdateIntervalOffset = 40;
constexpr int kLogWarning = 3;

float UpdateIntervalOf(const DriverSettingsRecord& settings) {
    static_assert(kUpdateIntervalOffset + sizeof(float) <= sizeof(DriverSettingsRecord));
    float seconds = 0.0F;
    std::memcpy(&seconds, reinterpret_cast<const std::uint8_t*>(&settings) + kUpdateIntervalOffset, sizeof seconds);
    return seconds;
}

}  // namespace

CHandleTideAdmiralty::CHandleTideAdmiralty(DeviceType type, bool useMessageTime, bool active)
    : CDrvORVFreeBase(type, useMessageTime, active) {
    TraceMessage("S: %s", "CHandleTideAdmiralty::CHandleTideAdmiralty");
    TraceMessage("-------------------------------------\n");
}

CHandleTideAdmiralty::~CHandleTideAdmiralty() { stations_.Clear(); }

bool CHandleTideAdmiralty::OnCmdInit() {
    TraceMessage("S: %s", "CHandleTideAdmiralty::OnCmdInit");
    return CDrvORVFreeBase::OnCmdInit();
}

bool CHandleTideAdmiralty::OnCmdSettings() {
    if (!CDrvORVFreeBase::OnCmdSettings()) return false;
    // The stations are set up once per run.
    if (SettingsApplied()) return true;
    interval_.SetSeconds(UpdateIntervalOf(SettingsRecord()));
    // The slot texts key the navigation records: they are set first.
    Orv::TideAdmiralty::SetStationSlotTexts(ObsDefs(), NodeDefs(), HdrList());
    InputResult(kInputNavigation) = CDrvInputNavObs::OnCmdInit(ObsDefs(), OutputBuffer()) ? 1 : 0;
    stations_.Create(ObsDefs(), NodeDefs(), HdrList(), *this,
                     [this](const std::string& text) { Logger().Log(kLogWarning, text); });
    SetSettingsApplied();
    return true;
}

bool CHandleTideAdmiralty::HandleData(bool /*force*/) {
    if (!SettingsApplied()) return false;
    const auto now = Orv::TideAdmiralty::CUpdateInterval::Clock::now();
    if (!interval_.Due(now)) return false;
    UpdateTides();
    const bool published = UpdateIpcBlocks();
    interval_.Restart(now);
    return published;
}

void CHandleTideAdmiralty::UpdateTides() {
    if (stations_.IsEmpty()) return;
    // An invalid clock gives MJD 0, which the calculators take as no time.
    const double mjd = GetUtcNow().GetMjd();
    stations_.Update(*this, mjd, LastPpsTime());
}
