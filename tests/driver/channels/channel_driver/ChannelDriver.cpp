// The driver process with a channel test handler: the real entry, driver
// class and command loop, with a handler whose decoders offer what the host
// wrote into the command buffer (ChannelStimulus.h).
//
//   CMD_SETTINGS  registers the navigation, motion, position, USBL target,
//                 time-tag, raw-data and sidescan channels, each through its
//                 own registration, and keeps the results in InputResult;
//                 sets up the datum transformation from the header list
//                 (a chart datum when the environment asks for one).
//   CMD_RECORD    reads the stimulus; the same pass updates the channels
//                 from it and publishes: the update step (UpdateIpcBlocks)
//                 for navigation, motion, position and USBL, then the
//                 time-tag, raw-data and sidescan channels, which the update
//                 step does not visit, under one more exclusive lock.
//
// A stimulus pass always answers new data (when the buffer could be locked),
// so the time block the loop writes is the cycle time the update step left:
// none when no channel wrote. The channels the handler publishes itself start
// from the pass's PPS time and do not change the cycle time.

#include "driver/channels/InputChannel.h"
#include "driver/core/DriverMain.h"
#include "driver/core/DrvORVFreeBase.h"
#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/IpcBuffer.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/trafo/ChartDatum.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "tests/driver/channels/channel_driver/ChannelStimulus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <list>
#include <memory>
#include <set>
#include <string>

using namespace ChannelDriver;

namespace {

// A name that fills its whole field has no terminating zero, so the length search stops at N: 24
// characters in a 24-byte field give a 24-character string.
template <std::size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The counts are read from the command buffer and index fixed arrays, so they are forced into
// range: with a maximum of 6, a count of 9 becomes 6 and -1 becomes 0.
int Bounded(std::int32_t count, int max) { return std::clamp(count, 0, max); }

// Like the other decoders below, it keeps only a reference to the stimulus and copies nothing, so
// the stimulus must outlive it. The index c is not checked in the getters; callers must stay below
// GetCount.
class NavDecoder final : public INavObsDecoder {
public:
    explicit NavDecoder(const ChannelStimulus& s) : s_(s) {}
    int GetCount() override { return Bounded(s_.navCount, kMaxNav); }
    std::string GetName(int c) override { return Text(s_.nav[c].name); }
    double GetValue(int c) override { return s_.nav[c].value; }
    double GetStdDev(int c) override { return s_.nav[c].stdDev; }
    SYSTEMTIME GetTime(int c) override { return s_.nav[c].time; }
    bool IsValid(int c) override { return s_.nav[c].valid != 0; }
    bool HasAngleCorrection(int c) override { return s_.nav[c].angleCorrected != 0; }
    // Subtracts the angle from the stimulus value itself: a value of 90 with an angle of 1.5 gives
    // 88.5.
    double ApplyAngleCorrection(int c, double angle) override { return s_.nav[c].value - angle; }

private:
    const ChannelStimulus& s_;
};

// The has bits decide which of the three motions are offered: 5 is heave (1) plus pitch (4),
// without roll.
class VruDecoder final : public IVruObsDecoder {
public:
    explicit VruDecoder(const ChannelStimulus& s) : s_(s) {}
    int GetCount() override { return Bounded(s_.vruCount, kMaxVru); }
    std::string GetName(int c) override { return Text(s_.vru[c].name); }
    bool HasRoll(int c) override { return (s_.vru[c].has & kHasRoll) != 0; }
    double GetRoll(int c) override { return s_.vru[c].roll; }
    double GetRollStdDev(int c) override { return s_.vru[c].rollStdDev; }
    bool HasPitch(int c) override { return (s_.vru[c].has & kHasPitch) != 0; }
    double GetPitch(int c) override { return s_.vru[c].pitch; }
    double GetPitchStdDev(int c) override { return s_.vru[c].pitchStdDev; }
    bool HasHeave(int c) override { return (s_.vru[c].has & kHasHeave) != 0; }
    double GetHeave(int c) override { return s_.vru[c].heave; }
    double GetHeaveStdDev(int c) override { return s_.vru[c].heaveStdDev; }
    SYSTEMTIME GetTime(int c) override { return s_.vru[c].time; }

private:
    const ChannelStimulus& s_;
};

// Geographic positions, or grid ones where the stimulus asks; no
// satellites, dilutions or reference stations.
class PosDecoder final : public IPosObsDecoder {
public:
    explicit PosDecoder(const ChannelStimulus& s) : s_(s) {}
    int GetCount() override { return Bounded(s_.posCount, kMaxPos); }
    bool IsValid(int) override { return true; }
    std::string GetName(int c) override { return Text(s_.pos[c].name); }
    // Each position offers exactly one kind of coordinates, since HasGrid is the opposite of this.
    // A grid-only position needs the datum transformation before it can be published.
    bool HasGeographic(int c) override { return !GridOnly(c); }
    double GetLatitude(int c) override { return s_.pos[c].latitude; }
    double GetLongitude(int c) override { return s_.pos[c].longitude; }
    double GetHeight(int c) override { return s_.pos[c].height; }
    bool HasGrid(int c) override { return GridOnly(c); }
    double GetEasting(int c) override { return GridOnly(c) ? s_.grid[c].easting : 0.0; }
    double GetNorthing(int c) override { return GridOnly(c) ? s_.grid[c].northing : 0.0; }
    bool HasCoordinate3(int) override { return false; }
    double GetCoordinate3X(int) override { return 0.0; }
    double GetCoordinate3Y(int) override { return 0.0; }
    double GetCoordinate3Z(int) override { return 0.0; }
    int GetQuality(int c) override { return s_.pos[c].quality; }
    double Get3dStdDev(int c) override { return s_.pos[c].stdDev3d; }
    double GetAgeOfCorrections(int) override { return 0.0; }
    double GetLatitudeStdDev(int c) override { return s_.pos[c].latitudeStdDev; }
    double GetLongitudeStdDev(int c) override { return s_.pos[c].longitudeStdDev; }
    double GetHeightStdDev(int c) override { return s_.pos[c].heightStdDev; }
    double GetSemiMajor(int) override { return 0.0; }
    double GetSemiMinor(int) override { return 0.0; }
    double GetOrientation(int) override { return 0.0; }
    int GetSatelliteCount(int c) override { return s_.pos[c].satelliteCount; }
    int GetSatelliteId(int, int) override { return 0; }
    int GetDopType(int, int) override { return -1; }
    double GetDopValue(int, int) override { return 0.0; }
    int GetReferenceStationId(int, int) override { return 0; }
    SYSTEMTIME GetTime(int c) override { return s_.pos[c].time; }
    SYSTEMTIME GetFixTime(int c) override { return s_.pos[c].fixTime; }

private:
    // Bit c belongs to position c: a gridOnly of 2 makes position 1 grid-only and leaves position
    // 0 geographic.
    bool GridOnly(int c) const { return (s_.gridOnly & (1 << c)) != 0; }
    const ChannelStimulus& s_;
};

// HandleData updates the USBL channel without a suffix, so the name in the stimulus must already
// be the complete key of a record.
class UsblDecoder final : public IUsblTargetDecoder {
public:
    explicit UsblDecoder(const ChannelStimulus& s) : s_(s) {}
    int GetCount() override { return Bounded(s_.usblCount, kMaxUsbl); }
    std::string GetName(int c) override { return Text(s_.usbl[c].name); }
    double GetDeltaX(int c) override { return s_.usbl[c].dx; }
    double GetDeltaY(int c) override { return s_.usbl[c].dy; }
    double GetDeltaZ(int c) override { return s_.usbl[c].dz; }
    double GetTargetQuality(int c) override { return s_.usbl[c].quality; }
    double GetTargetValue1(int c) override { return s_.usbl[c].value1; }
    double GetTargetValue2(int c) override { return s_.usbl[c].value2; }
    double GetTargetValue3(int c) override { return s_.usbl[c].value3; }
    SYSTEMTIME GetTime(int c) override { return s_.usbl[c].time; }
    double GetDeltaXStdDev(int c) override { return s_.usbl[c].dxStdDev; }
    double GetDeltaYStdDev(int c) override { return s_.usbl[c].dyStdDev; }
    double GetDeltaZStdDev(int c) override { return s_.usbl[c].dzStdDev; }
    bool IsValid(int) override { return true; }

private:
    const ChannelStimulus& s_;
};

// The valid flag controls both the count and the validity, so a stimulus with valid at 0 offers no
// tag at all.
class TimetagDecoder final : public ITimetagDecoder {
public:
    explicit TimetagDecoder(const ChannelStimulus& s) : s_(s) {}
    int GetCount() override { return s_.timetag.valid != 0 ? 1 : 0; }
    std::string GetName(int) override { return "TIMETAG"; }
    bool IsValid(int) override { return s_.timetag.valid != 0; }
    SYSTEMTIME GetTime() override { return s_.timetag.time; }
    // The stimulus field has 104 bytes, more than the 99 characters the channel keeps, so a text
    // over that limit can be sent as well.
    std::string GetText() override { return Text(s_.timetag.text); }

private:
    const ChannelStimulus& s_;
};

class RawDecoder final : public IRawDataDecoder {
public:
    explicit RawDecoder(const ChannelStimulus& s) : s_(s) {}
    int GetCount() override { return Bounded(s_.rawCount, kMaxRaw); }
    std::string GetName(int c) override { return Text(s_.raw[c].name); }
    bool IsValid(int) override { return true; }
    int GetCategory(int c) override { return s_.raw[c].category; }
    SYSTEMTIME GetTime(int c) override { return s_.raw[c].time; }
    int GetManufacturerId(int c) override { return s_.raw[c].manufacturerId; }
    int GetDeviceId(int c) override { return s_.raw[c].deviceId; }
    int GetPacketType(int c) override { return s_.raw[c].packetType; }
    bool HasPingNumber() override { return true; }
    bool HasValue1() override { return false; }
    bool HasValue2() override { return false; }
    int GetPingNumber(int c) override { return s_.raw[c].pingNumber; }
    double GetValue1(int) override { return 0.0; }
    double GetValue2(int) override { return 0.0; }
    int GetDataSize(int c) override {
        // Limits the size to the 64 bytes of the array that GetData points to: 200 becomes 64 and
        // a negative size becomes 0.
        return std::clamp(s_.raw[c].dataSize, 0, static_cast<std::int32_t>(sizeof s_.raw[c].data));
    }
    const std::uint8_t* GetData(int c) override { return s_.raw[c].data; }
    bool IsBigEndian() override { return false; }
    bool IsPartial(int) override { return false; }

private:
    const ChannelStimulus& s_;
};

// Presents one message with a single name and time for all its channels; c selects the channel
// within it.
class SidescanDecoder final : public ISidescanDecoderFloat {
public:
    explicit SidescanDecoder(const ChannelStimulus& s) : s_(s) {}
    std::string GetName() override { return Text(s_.sidescan.name); }
    int GetCount() override { return Bounded(s_.sidescan.channelCount, kMaxSidescanChannels); }
    int GetChannelNumber(int c) override { return Ch(c).channelNumber; }
    int GetChannelId(int c) override { return Ch(c).channelId; }
    int GetSide(int c) override { return Ch(c).side; }
    SYSTEMTIME GetTime(int) override { return s_.sidescan.time; }
    int GetLineValue(int c) override { return Ch(c).lineValue; }
    double GetSampleDelay(int c) override { return Ch(c).sampleDelay; }
    double GetChannelValue1(int c) override { return Ch(c).value1; }
    double GetChannelValue2(int c) override { return Ch(c).value2; }
    double GetSampleRate(int c) override { return Ch(c).sampleRate; }
    double GetSoundVelocity(int c) override { return Ch(c).soundVelocity; }
    int GetSampleCount(int c) override { return Ch(c).sampleCount; }
    // The samples are computed instead of carried in the stimulus, which keeps that small and lets
    // a test work out the expected values with the same function. Sample 1001 of channel 2 is
    // (1001 % 1000) * 0.5 + 2 = 2.5.
    void GetSamples(std::list<float>& samples, int c) override {
        // The caller owns the list and may pass one that still holds another channel's samples;
        // without this they would stay in front of the new ones.
        samples.clear();
        // The channel cuts what it cannot hold; offer no more than that.
        const int n = std::clamp(Ch(c).sampleCount, 0, 0xFFFF);
        for (int k = 0; k < n; ++k) samples.push_back(SidescanSample(c, k));
    }

private:
    const SidescanChannelStimulus& Ch(int c) const { return s_.sidescan.channels[c]; }
    const ChannelStimulus& s_;
};

// A chart datum that counts the conversions the channels ask of it.
class CountingChartDatum : public CChartDatum {
public:
    // Counts before converting, so a conversion that fails is included. The total is not reset
    // between passes.
    int ConvertGridToGeographic(DatumTrafoPoint& point, int direction) override {
        ++conversions;
        return CChartDatum::ConvertGridToGeographic(point, direction);
    }
    std::int32_t conversions = 0;
};

// Carries a stimulus from the record command to the next data pass and reports the outcome. The
// channel methods are called with their class name because several channels have methods of the
// same name, such as OnCmdInit, Update and UpdateIpcBlock. The members stimulus_ and report_ are
// the state that links the commands with the passes.
class CChannelTestHandler : public CDrvORVFreeBase {
public:
    explicit CChannelTestHandler(const DriverCommandLine& line)
        : CDrvORVFreeBase(line.type, line.useMessageTime, line.active) {
        // Read once, at construction, so a later change of the variable has no effect. If it is
        // unset or has another value, chart_ stays null and Trafo() yields the plain
        // transformation.
        const char* chart = std::getenv(kChartDatumVariable);
        if (chart != nullptr && std::string(chart) == "catalogue") {
            SetGeoidModelSource(0);
            chart_ = std::make_unique<CountingChartDatum>();
        }
    }

    bool OnCmdInit() override {
        const bool ok = CDrvORVFreeBase::OnCmdInit();
        // Written whether or not the base class succeeded; the result of the base class is what
        // gets returned.
        WriteReport();
        return ok;
    }

    bool OnCmdSettings() override {
        // Counted before the base class can fail. On a failure no report is written here, so the
        // new count becomes visible only with the next report.
        ++report_.settingsCalls;
        if (!CDrvORVFreeBase::OnCmdSettings()) return false;
        CIpcBuffer* output = OutputBuffer();
        // Every registration result is kept, and a channel that finds no definitions does not stop
        // the ones after it. The command itself still returns true; HandleData checks the stored
        // results before it publishes the time-tag, raw and sidescan channels.
        InputResult(kInputNavigation) = CDrvInputNavObs::OnCmdInit(ObsDefs(), output);
        InputResult(kInputMotion) = CDrvInputVruObs::OnCmdInit(ObsDefs(), output);
        InputResult(kInputPosition) = CDrvInputPosObs::OnCmdInit(ObsDefs(), output, &SysDefs());
        InputResult(kInputUsblTarget) = CDrvInputUsblTarget::OnCmdSettings(ObsDefs(), output);
        InputResult(kInputTimetag) = CDrvInputTimetag::OnCmdInit(ObsDefs(), output);
        InputResult(kInputRaw) = CDrvInputRaw::OnCmdInit(ObsDefs(), output, kRawRecordSize, false);
        InputResult(kInputSidescan) = CDrvInputSidescanX::OnCmdInit(ObsDefs(), &HdrList(), output);
        // Not set up without the project's geodetic records: grid positions
        // are then not published.
        Trafo().Load(&HdrList(), &SysDefs(), 0, 1, 0);
        // Comes after the Load above, which Trafo() directs to chart_ when there is one, because
        // the vertical reference is taken from the chart datum's current set-up.
        if (chart_) {
            report_.chartDatumCode = chart_->SetFromSetup(&chart_->CurrentSetup(), false, true);
            report_.chartDatumStatus = static_cast<std::int32_t>(chart_->Status());
        }
        SetSettingsApplied();
        // Last, so that the report holds the registration results and the chart datum codes of
        // this command.
        WriteReport();
        return true;
    }

    // Only takes a copy of the stimulus; decoding and publishing wait for HandleData. A second
    // command before that pass replaces the pending stimulus, while a failed lock or read returns
    // false and leaves it as it was.
    bool OnCmdRecord() override {
        CIpcBuffer& commands = HostLink().GetCommandBuffer();
        ChannelStimulus stimulus{};
        if (!commands.Lock()) return false;
        const int read = commands.ReadRecord(kStimulusBlock, 1, &stimulus, sizeof stimulus);
        // Released before the result is checked, so a failed read does not leave the command
        // buffer locked.
        commands.Unlock();
        if (!read) return false;
        stimulus_ = std::make_unique<ChannelStimulus>(stimulus);
        return true;
    }

    bool HandleData(bool force) override {
        // A forced call returns before the stimulus is taken, so it stays pending for the next
        // ordinary pass.
        if (force || !stimulus_) return false;
        // Moving it out empties stimulus_, so each stimulus is handled once and later passes
        // return false until a new one is recorded. The local owner is declared before the
        // decoders and therefore destroyed after them, which keeps their references valid.
        const std::unique_ptr<ChannelStimulus> stimulus = std::move(stimulus_);
        ChannelDriverReport& r = report_;
        ++r.passes;

        NavDecoder nav(*stimulus);
        VruDecoder vru(*stimulus);
        PosDecoder pos(*stimulus);
        UsblDecoder usbl(*stimulus);
        TimetagDecoder timetag(*stimulus);
        RawDecoder raw(*stimulus);
        SidescanDecoder sidescan(*stimulus);
        r.navUpdated = CDrvInputNavObs::Update(nav, &Trafo());
        r.vruUpdated = CDrvInputVruObs::Update(vru);
        r.posUpdated = CDrvInputPosObs::Update(pos, nullptr, &Trafo());
        // Read after the navigation and position updates, as these are the ones given the
        // transformation. The value is a running total over all passes, not the count of this one.
        if (chart_) r.chartConversions = chart_->conversions;
        r.usblUpdated = CDrvInputUsblTarget::Update(usbl);
        r.timetagUpdated = CDrvInputTimetag::Update(timetag, stimulus->timetag.latency);
        // Unlike the other updates, this one returns the set of keys it touched. The same set goes
        // to the raw channel's UpdateIpcBlock further down, and an empty set counts as not
        // updated.
        const std::set<CDrvInputRaw::Key> rawKeys = CDrvInputRaw::Update(raw);
        r.rawUpdated = !rawKeys.empty();
        r.sidescanUpdated = CDrvInputSidescanX::Update(sidescan, false);

        // Runs before this method takes the output lock for its own channels. The cycle time is
        // read directly afterwards, so the report shows it as this step left it.
        const bool published = UpdateIpcBlocks();
        r.updateIpcBlocks = published;
        r.cycleTime = CycleTime();
        // Cleared first because the assignments below are skipped when the buffer cannot be locked
        // or a channel has nothing new; otherwise the results of the previous pass would remain.
        r.timetagWritten = r.rawWritten = r.sidescanWritten = 0;

        CIpcBuffer* output = OutputBuffer();
        if (output && output->Lock()) {
            // Unlocks at the end of this block, also when a publication throws. The report is
            // written before that, so a reader that takes the lock finds the records and the
            // report of the same pass together.
            Orv::Channels::BufferUnlocker unlock(*output);
            SYSTEMTIME latest = LastPpsTime();
            // A channel is published only if it took data in this pass and was also registered by
            // the last settings command.
            if (r.timetagUpdated && InputResult(kInputTimetag))
                r.timetagWritten = CDrvInputTimetag::UpdateIpcBlock(*output, PassSystemTime(), latest);
            if (r.rawUpdated && InputResult(kInputRaw))
                r.rawWritten = CDrvInputRaw::UpdateIpcBlock(*output, PassSystemTime(), rawKeys);
            if (r.sidescanUpdated && InputResult(kInputSidescan))
                r.sidescanWritten = CDrvInputSidescanX::UpdateIpcBlock(*output, PassSystemTime());
            // The variant that expects the lock to be held, since this block already owns it;
            // WriteReport would try to lock the buffer a second time.
            WriteReportLocked(*output);
        }
        // True when the update step or at least one of the three publications above succeeded.
        // Writing the report alone does not count as new data.
        return published || r.timetagWritten || r.rawWritten || r.sidescanWritten;
    }

private:
    // The one place that chooses between the two transformations, so that loading, angle
    // correction and grid conversion all work on the same object.
    CDatumTrafo& Trafo() { return chart_ ? *chart_ : trafo_; }

    // For the command handlers, which do not hold the lock. Without an output buffer, or when it
    // cannot be locked, the report is skipped silently and the command's result is not affected.
    void WriteReport() {
        CIpcBuffer* output = OutputBuffer();
        if (!output || !output->Lock()) return;
        Orv::Channels::BufferUnlocker unlock(*output);
        WriteReportLocked(*output);
    }
    // The caller must hold the output buffer's lock.
    void WriteReportLocked(CIpcBuffer& output) {
        // The 9 equals the size of inputResults, whose positions follow the channel index.
        for (int i = 0; i < 9; ++i) report_.inputResults[i] = InputResult(static_cast<InputChannelIndex>(i));
        try {
            const int number =
                reportBlock_.Ensure(output, kChannelReportBlockType, sizeof report_, sizeof report_, false);
            output.WriteRecord(number, 1, &report_, sizeof report_);
            // WriteRecord takes the block number as returned, while the underlying buffer counts
            // blocks from 0: number 3 is index 2. The count stays at 1 because each report
            // overwrites the one before.
            output.Buffer().SetRecordCount(number - 1, 1);
        } catch (const std::exception&) {
            // The test then finds no report and fails there.
        }
    }

    // The stimulus waiting for a pass; null means there is nothing to handle.
    std::unique_ptr<ChannelStimulus> stimulus_;
    CDatumTrafo trafo_;
    // Set only in the constructor and null without a chart datum, so testing it tells which
    // transformation is in use.
    std::unique_ptr<CountingChartDatum> chart_;
    Orv::Channels::ChannelBlock reportBlock_;
    // Kept for the life of the handler: settingsCalls and passes add up, and the other fields hold
    // their last values until the step that sets them runs again.
    ChannelDriverReport report_{};
};

}  // namespace

// The handler is created by the function passed in, because its constructor needs the command line
// that DriverMain hands over. Ownership passes to DriverMain with the returned pointer.
int main(int argc, char** argv) {
    return DriverMain(argc, argv, [](const DriverCommandLine& line) -> std::unique_ptr<CDrvFreeBase> {
        return std::make_unique<CChannelTestHandler>(line);
    });
}
