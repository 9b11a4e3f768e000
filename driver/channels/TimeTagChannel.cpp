/*
 * Keeps one time-tag record in memory and copies it into the block on request. Registration picks
 * the definition and secures the block, Update stamps the record from a decoder message and the
 * PPS clock, and UpdateIpcBlock writes it out. Update changes only the record and takes no lock,
 * while publishing refuses to run unless the buffer is already held exclusively.
 */
#include "driver/channels/TimeTagChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "foundation/logging/KLog.h"
#include "foundation/time/OrvTime.h"
#include "foundation/time/OrvTimeConversions.h"
#include "platform/PerformanceCounter.h"
#include "platform/Pps.h"
#include "project/definitions/ObsDefList.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <string>

using namespace Orv::Channels;

namespace {

CORVTime ToTime(const SYSTEMTIME& st) { return st.wYear != 0 ? CORVTime(SystemTimeToMjdTime(st)) : CORVTime(); }

// An invalid time stays invalid.
SYSTEMTIME MovedBack(const SYSTEMTIME& st, double seconds) {
    const CORVTime t = ToTime(st);
    if (!t.IsValid()) return st;
    return CORVTimeToSystemTime(t - seconds);
}

}  // namespace

bool CDrvInputTimetag::OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output) {
    bool found = false;
    for (const sObsDef& d : definitions) {
        if (d.type != kObsTypePpsTimetag) continue;
        record_.systemId = d.systemId;
        record_.obsId = d.id;
        const std::int64_t frequency = Orv::Platform::QueryPerformanceFrequency();
        record_.frequency = frequency > 0 ? frequency : 0;
        found = true;
        break;
    }
    if (!output || !output->Lock()) return false;
    if (found) {
        // A failure is caught here so that the Unlock below still runs; block_ then decides the
        // result.
        try {
            block_.Ensure(*output, kBlockType, sizeof(TimetagRecord), sizeof(TimetagRecord), false);
        } catch (const std::exception& e) {
            KLog::Log(KLog::Error, "Time-tag block could not be added: %s", e.what());
        }
    }
    output->Unlock();
    // Registered only with a block to publish into.
    return found && static_cast<bool>(block_);
}

bool CDrvInputTimetag::Update(ITimetagDecoder& decoder, double latency) {
    if (decoder.GetCount() <= 0 || !decoder.IsValid(0)) return false;
    const SYSTEMTIME messageTime = decoder.GetTime();
    if (minimumInterval_ != 0.0) {
        const CORVTime next = ToTime(messageTime);
        const CORVTime stored = ToTime(record_.messageTime);
        if (next.IsValid() && stored.IsValid()) {
            const double d = next - stored;
            // With a minimum of 1 s, a message 0.4 s after the stored one is rejected, and so is
            // one 5 s before it, since -5 is also below 1. One 30 s before it passes, so a device
            // clock that was set back does not block tagging.
            if (std::fabs(d) <= 10.0 && d < minimumInterval_) return false;
        }
    }

    const std::string text = decoder.GetText();
    Orv::Platform::GetPpsTimeEx(&record_.ppsTime, &record_.counter, &record_.frequency, &record_.secondTime);
    // Latency becomes counts: at 10,000,000 counts per second, 0.25 s takes off 2,500,000. Counter
    // and both times move back by the same latency, which keeps them tied to one another.
    record_.counter -= static_cast<std::int64_t>(static_cast<double>(record_.frequency) * latency);
    record_.ppsTime = MovedBack(record_.ppsTime, latency);
    record_.secondTime = MovedBack(record_.secondTime, latency);

    std::memset(record_.text, 0, sizeof record_.text);
    // A text of 100 bytes or more is dropped whole, not cut; 99 bytes still leave a closing NUL.
    if (!text.empty() && text.size() < sizeof record_.text) std::memcpy(record_.text, text.data(), text.size());
    record_.messageTime = messageTime;
    return true;
}

bool CDrvInputTimetag::UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latestTime) {
    if (!block_ || !IsHeldExclusively(output)) return false;
    RaiseLatestTime(latestTime, record_.ppsTime);
    try {
        if (!output.WriteRecord(block_.Number(), 1, &record_, sizeof record_)) return false;
        output.SetBlockTime(block_.Number(), blockTime);
        output.Buffer().SetRecordCount(block_.Index(), 1);
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Time-tag block %d could not be written: %s", block_.Number(), e.what());
        return false;
    }
    return true;
}
