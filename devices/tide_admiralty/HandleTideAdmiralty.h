#pragma once
// CHandleTideAdmiralty: the handler of the device word "TIDE_ADMIRALTY". It
// has no device: it predicts the astronomical tide for the project's tide
// observations (type 59) from the station constants of their nodes' header
// records and publishes the heights as navigation observations (block 11,
// under the definition's key), at most once per update interval of the
// driver settings (once per second for an interval of 0), for the current
// UTC time, stamped with the PPS time of the pass.
//
// The stations are built on the first CMD_SETTINGS and kept for the run; a
// tide observation without a navigation record of its own is skipped (and
// logged) while the later ones still get their stations.

#include "devices/tide_admiralty/TideStationSet.h"
#include "driver/core/DrvORVFreeBase.h"

class CHandleTideAdmiralty : public CDrvORVFreeBase {
public:
    CHandleTideAdmiralty(DeviceType type, bool useMessageTime, bool active);
    ~CHandleTideAdmiralty() override;

    bool OnCmdInit() override;
    bool OnCmdSettings() override;
    // Predicts and publishes when the interval has passed; the argument is
    // ignored (a forced pass does not predict early).
    bool HandleData(bool force) override;

    const Orv::TideAdmiralty::CTideStationSet& Stations() const { return stations_; }

private:
    void UpdateTides();

    Orv::TideAdmiralty::CTideStationSet stations_;
    Orv::TideAdmiralty::CUpdateInterval interval_;
};
