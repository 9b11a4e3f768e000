/*
 * Collects sidescan pings from decoders and publishes them as one serialized block per system in
 * the shared output buffer. OnCmdInit has to run first: it builds an entry for each system name,
 * with its own device copy, a fixed set of lines and a block. Update then finds the entry by the
 * decoder's name and stores samples and timing in its lines, without touching the buffer.
 * UpdateIpcBlock, called with the exclusive lock held, writes the entries that have data and
 * signals one shared event. Data stays in an entry between updates, so a channel that gets nothing
 * new is published again with its previous samples.
 */
#include "driver/channels/SidescanChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "foundation/logging/KLog.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/ObsDefList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <list>
#include <thread>

using namespace Orv::Channels;

namespace {

// A plain prefix without placeholders; the system name is appended to it.
constexpr const char* kUpdateEventFormat = "EVT_SSS_UPDATE_";
constexpr double kMicro = 1000000.0;
// Delay and duration are stored as 32-bit microseconds, which end at 4294967295, about 4295
// seconds. Converting a larger double would be undefined, so FillChannel checks against this
// first.
constexpr double kMaxMicroseconds = static_cast<double>(std::numeric_limits<std::uint32_t>::max());

void StoreI32(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, sizeof v); }

// 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004. The last millisecond of a day
// is 86399999, well inside 32 bits.
std::uint32_t TimeOfDayMs(const SYSTEMTIME& t) {
    const std::uint64_t ms = ((static_cast<std::uint64_t>(t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 +
                             t.wMilliseconds;
    return static_cast<std::uint32_t>(ms);
}

// Rounds halves up, so 1500.5 becomes 1501, and caps at 65535. Zero stands for an unusable
// velocity (negative, infinite or not a number) and makes the slant range zero as well.
std::uint16_t RoundedVelocity(double v) {
    if (!std::isfinite(v) || v <= 0.0) return 0;
    return static_cast<std::uint16_t>(std::min(std::floor(v + 0.5), 65535.0));
}

// The multibeam definition of the device's system names the entry.
std::string EntryName(const CObsDefList& definitions, std::int32_t systemId) {
    for (const sObsDef& d : definitions) {
        if (d.type == kObsTypeMultibeam && d.systemId == systemId) return SlotId1(d);
    }
    return {};
}

}  // namespace

CDrvInputSidescanX::CDrvInputSidescanX() = default;
CDrvInputSidescanX::~CDrvInputSidescanX() = default;

std::string CDrvInputSidescanX::UpdateEventName() const {
    return updateEvent_ ? updateEvent_->GetName() : std::string();
}

const CDrvInputSidescanX::Entry* CDrvInputSidescanX::FindEntry(const std::string& name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

// This sum must match the layout WriteSssToIpcBuffer produces: the block header, then a chunk
// header and a record for each line. It is computed again at each write, so it follows the lines'
// current record sizes.
std::size_t CDrvInputSidescanX::BlockBytes(const Entry& entry) {
    std::size_t size = sizeof(SidescanBlockHeader);
    for (const auto& line : entry.lines) size += line.GetRecordSize() + kChunkHeaderSize;
    return size;
}

bool CDrvInputSidescanX::OnCmdInit(const CObsDefList& definitions, const CHdrList* headers, CIpcBuffer* output) {
    if (!output || !output->Lock()) return false;
    Orv::Channels::BufferUnlocker unlock(*output);
    std::set<std::string> registered;
    for (const sObsDef& d : definitions) {
        if (d.type != kObsTypeSidescan) continue;
        // Created once, from the first sidescan definition met, and kept by later registrations;
        // all entries share it.
        if (!updateEvent_) updateEvent_ = std::make_unique<CIpcEvent>(kUpdateEventFormat + DefinitionSystemName(d));

        C6041SideScanDevice device;
        device.LoadFromHeaders(d.id, d.systemId, headers);
        // A default device keeps the system id it had (none); it stands for
        // this definition's system.
        if (device.IsFromIdList() || device.GetSystemId() == 0) device.GetHeader().systemId = d.systemId;
        sSidescanHeader& h = device.GetHeader();
        // The count is brought into range before the device is copied into the entry, because the
        // lines below set up their channels from that copy.
        if (h.channelCount < 0 || h.channelCount > kMaxChannelsPerLine) {
            KLog::Log(KLog::Warning, "Sidescan system %d: channel count %d cut to 0..%d", d.systemId,
                      h.channelCount, kMaxChannelsPerLine);
            h.channelCount = std::clamp(h.channelCount, 0, kMaxChannelsPerLine);
        }

        const std::string name = EntryName(definitions, device.GetSystemId());
        // A second definition of the same name in one registration leaves the
        // first in place and gets no block.
        if (!registered.insert(name).second) continue;
        // An entry of the same name from an earlier registration is reused together with its
        // block, while its device, lines and header are set up anew.
        Entry& entry = entries_[name];
        entry.name = name;
        entry.device = device;
        // Holds back publication until an Update has stored at least one channel.
        entry.filled = false;
        entry.lines.clear();
        entry.lines.resize(kLinesPerEntry);
        for (int i = 0; i < kLinesPerEntry; ++i) {
            C6041SideScanLine& line = entry.lines[static_cast<std::size_t>(i)];
            // The lines get the entry's own device, not the local one, which ends with this
            // iteration. They are numbered from 1, which is how Update reads the decoder's channel
            // number.
            line.InitChannelsFromDevice(&entry.device, kMaxSamples);
            line.ApplyDevice(&entry.device, i + 1);
        }
        // Measured only after the lines are set up, since it adds up their record sizes.
        const std::size_t size = BlockBytes(entry);
        entry.header = SidescanBlockHeader{};
        entry.header.obsId = d.id;
        entry.header.lineCount = kLinesPerEntry;
        entry.header.sizeIndicator = static_cast<std::int32_t>(size - sizeof(SidescanBlockHeader));
        try {
            // A block that can't be added is logged and the loop goes on, so the other systems
            // still register.
            entry.block.Ensure(*output, kBlockType, size, size, false);
        } catch (const std::exception& e) {
            entry.block.Forget();
            KLog::Log(KLog::Error, "Sidescan block for system %d could not be added: %s", d.systemId, e.what());
        }
    }
    // One entry with a block is enough for success. Entries left from earlier registrations count
    // too, as nothing here removes them.
    for (const auto& [name, entry] : entries_) {
        if (entry.block) return true;
    }
    return false;
}

// Channels are handled one by one: an invalid, misnumbered or throwing channel is skipped and the
// rest still go in. The result is true when at least one was stored.
bool CDrvInputSidescanX::Update(ISidescanDecoderBase& decoder, bool matchBySide) {
    const auto it = entries_.find(decoder.GetName());
    if (it == entries_.end()) return false;
    Entry& entry = it->second;
    bool filled = false;
    const int count = decoder.GetCount();
    for (int channel = 0; channel < count; ++channel) {
        if (!decoder.IsValid(channel)) continue;
        // Channel numbers start at 1, so number 2 selects lines[1], and number 0 gives -1 and is
        // refused below.
        const int lineIndex = decoder.GetChannelNumber(channel) - 1;
        if (lineIndex < 0 || lineIndex >= static_cast<int>(entry.lines.size())) {
            KLog::Log(KLog::Warning, "Sidescan \"%s\": channel %d names line %d of %zu, skipped", entry.name.c_str(),
                      channel, lineIndex + 1, entry.lines.size());
            continue;
        }
        try {
            if (FillChannel(entry, entry.lines[static_cast<std::size_t>(lineIndex)], decoder, channel, matchBySide))
                filled = true;
        } catch (const std::exception& e) {
            KLog::Log(KLog::Warning, "Sidescan \"%s\": channel %d skipped: %s", entry.name.c_str(), channel, e.what());
        }
    }
    // Set but not cleared here: an update that stores nothing leaves earlier data publishable.
    if (filled) entry.filled = true;
    return filled;
}

bool CDrvInputSidescanX::FillChannel(Entry& entry, C6041SideScanLine& line, ISidescanDecoderBase& decoder,
                                     int channel, bool matchBySide) {
    const char* name = entry.name.c_str();
    // Picks the channel within the line by side or by id. A negative index means the device has no
    // such channel, which is dropped without a log line.
    const int index = matchBySide ? entry.device.FindChannelBySide(decoder.GetSide(channel))
                                  : entry.device.FindChannelById(decoder.GetChannelId(channel),
                                                                 decoder.GetChannelId(channel));
    if (index < 0) return false;
    C6041SideScanChannelData* data = line.GetChannel(static_cast<std::size_t>(index));
    if (!data) {
        KLog::Log(KLog::Warning, "Sidescan \"%s\": channel %d found channel data %d of %zu, skipped", name, channel,
                  index, line.GetChannelCount());
        return false;
    }

    // Timing first: a channel whose start or duration is undefined is not stored.
    const double delay = decoder.GetSampleDelay(channel);
    const double rate = decoder.GetSampleRate(channel);
    const int wanted = decoder.GetSampleCount(channel);
    // The delay is in seconds. The finite test comes first because comparisons with a NaN are
    // false and would let it through to the integer conversion.
    if (!std::isfinite(delay) || delay < 0.0 || delay * kMicro > kMaxMicroseconds) {
        KLog::Log(KLog::Warning, "Sidescan \"%s\": channel %d has sample delay %g s, skipped", name, channel, delay);
        return false;
    }
    if (!std::isfinite(rate) || rate <= 0.0) {
        KLog::Log(KLog::Warning, "Sidescan \"%s\": channel %d has sample rate %g, skipped", name, channel, rate);
        return false;
    }
    if (wanted > kMaxSamples)
        KLog::Log(KLog::Warning, "Sidescan \"%s\": channel %d sample count %d cut to %u", name, channel, wanted,
                  static_cast<unsigned>(kMaxSamples));
    // A negative count becomes 0, and such a channel is still stored, with no samples and a
    // duration of zero.
    const auto n = static_cast<std::uint16_t>(std::clamp(wanted, 0, static_cast<int>(kMaxSamples)));
    // 1000 samples at a rate of 50000 per second last 1000 * 1000000 / 50000 = 20000 microseconds.
    const double durationUs = n * kMicro / rate;
    if (durationUs > kMaxMicroseconds) {
        KLog::Log(KLog::Warning, "Sidescan \"%s\": channel %d lasts %g us at rate %g, skipped", name, channel,
                  durationUs, rate);
        return false;
    }

    // Samples next, into local storage, so that a failure leaves the channel as it was.
    auto* words = dynamic_cast<ISidescanDecoder*>(&decoder);
    auto* ints = words ? nullptr : dynamic_cast<ISidescanDecoderInt32*>(&decoder);
    auto* floats = (words || ints) ? nullptr : dynamic_cast<ISidescanDecoderFloat*>(&decoder);
    std::vector<std::uint16_t> wordSamples;
    std::vector<std::uint32_t> intSamples;
    std::vector<float> floatSamples;
    if (words) {
        wordSamples.assign(n, 0);
        words->GetSamples(channel, wordSamples.data(), n);
    } else if (ints) {
        std::list<std::int32_t> values;
        ints->GetSamples(values, channel);
        intSamples.assign(n, 0);
        std::size_t k = 0;
        // The list may differ in length from n: surplus values are dropped and missing ones stay
        // zero from the assign above.
        for (auto v = values.begin(); v != values.end() && k < n; ++v, ++k)
            intSamples[k] = static_cast<std::uint32_t>(*v);
    } else if (floats) {
        std::list<float> values;
        floats->GetSamples(values, channel);
        floatSamples.assign(n, 0.0f);
        std::size_t k = 0;
        for (auto v = values.begin(); v != values.end() && k < n; ++v, ++k) floatSamples[k] = *v;
    } else {
        KLog::Log(KLog::Warning, "Sidescan \"%s\": the decoder offers no samples", name);
        return false;
    }
    if (ints) {
        // Throws while 32-bit integer amplitudes are not available; the
        // channel then stays as it was.
        auto fresh = std::make_unique<C6041SideScanChannelData>();
        fresh->SetAmplitudesUInt32(intSamples);
        data->container = std::move(fresh->container);
    } else if (floats) {
        data->container.reset();
        data->SetAmplitudesFloat(floatSamples);
    } else {
        // The channel may hold a container from an earlier update in another format, so it is
        // dropped before the 16-bit samples move in.
        data->container.reset();
        data->samples = std::move(wordSamples);
    }
    data->SetSampleCount(n);

    const SYSTEMTIME time = decoder.GetTime(channel);
    // These fields belong to the whole line, and the header time to the whole entry, so when
    // several channels are stored the last one decides them.
    line.pingNumber = static_cast<std::uint32_t>(decoder.GetLineValue(channel));
    line.lineNumber = static_cast<std::uint16_t>(static_cast<std::int16_t>(decoder.GetChannelNumber(channel)));
    line.timeOfDay = TimeOfDayMs(time);
    // A fixed velocity configured in the device takes precedence over the one the decoder reports.
    line.soundVelocity = RoundedVelocity(entry.device.GetHeader().fixedSoundVelocity != 0
                                             ? static_cast<double>(entry.device.GetSoundVelocity())
                                             : decoder.GetSoundVelocity(channel));
    entry.header.time = time;

    data->reversed = 0;
    data->startDelay = static_cast<std::uint32_t>(delay * kMicro);
    data->duration = static_cast<std::uint32_t>(durationUs);
    // Sound travels out and back, hence 2000000: microseconds to seconds, then half the path. A
    // delay of 5000, a duration of 20000 and a velocity of 1500 give 25000 * 1500 / 2000000 =
    // 18.75. The stored, already truncated values are used so that the range agrees with them, and
    // the sum is made in double so it can't wrap.
    data->slantRange = static_cast<float>((static_cast<double>(data->startDelay) + data->duration) *
                                          line.soundVelocity / 2000000.0);
    data->valueB = static_cast<float>(decoder.GetChannelValue2(channel));
    data->valueA = static_cast<float>(decoder.GetChannelValue1(channel));
    return true;
}

// A null `names` writes every entry that is ready; otherwise only the named ones are considered.
bool CDrvInputSidescanX::UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime,
                                        const std::set<std::string>* names) {
    if (!IsHeldExclusively(output)) return false;
    bool written = false;
    for (auto& [name, entry] : entries_) {
        if (names && names->count(name) == 0) continue;
        if (WriteSssToIpcBuffer(entry, output, blockTime)) written = true;
    }
    // One signal covers all the blocks written in this call. The caller still holds the exclusive
    // lock here, so a woken reader has to wait for its release.
    if (written) {
        if (updateEvent_) updateEvent_->Set();
        std::this_thread::yield();
    }
    return written;
}

bool CDrvInputSidescanX::WriteSssToIpcBuffer(Entry& entry, CIpcBuffer& output, const SYSTEMTIME& blockTime) {
    if (!entry.block || !entry.filled || !IsHeldExclusively(output)) return false;
    const int number = entry.block.Number();
    const int index = entry.block.Index();
    try {
        const std::size_t size = BlockBytes(entry);
        // The sizes in the block header are 32-bit signed, so a larger image could not be
        // described.
        if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
        Orv::MultiIPCBuffer& blocks = output.Buffer();
        // Confirms that the remembered index still points to a block of this type before anything
        // is overwritten; the range test has to precede the type query.
        if (index >= blocks.GetBlockCount() || blocks.GetBlockType(index) != kBlockType) return false;
        if (blocks.GetBlockSize(index) < size) {
            blocks.ResizeBlock(index, size, false);
            blocks.SetRecordSize(index, static_cast<std::uint32_t>(size));
            entry.header.sizeIndicator = static_cast<std::int32_t>(size);
        }
        // The block is enlarged when needed but not shrunk, so it can be longer than the data;
        // this field tells how many bytes are current.
        entry.header.usedSize = static_cast<std::int32_t>(size);
        entry.header.lineCount = static_cast<std::int32_t>(entry.lines.size());

        // The whole image is put together in local memory first, so a line that fails to serialize
        // returns before any of it is copied to the block.
        std::vector<std::uint8_t> bytes(size, 0);
        std::memcpy(bytes.data(), &entry.header, sizeof entry.header);
        std::size_t pos = sizeof entry.header;
        const auto lines = static_cast<std::int32_t>(entry.lines.size());
        for (std::int32_t i = 0; i < lines; ++i) {
            C6041SideScanLine& line = entry.lines[static_cast<std::size_t>(i)];
            const std::size_t lineBytes = line.GetRecordSize();
            // The chunk header starts with the number of lines still to come, then the length of
            // this one. Three lines carry 2, 1 and 0, so zero marks the last.
            StoreI32(&bytes[pos], lines - 1 - i);
            StoreI32(&bytes[pos + 4], static_cast<std::int32_t>(lineBytes));
            pos += kChunkHeaderSize;
            // A record of another length than announced would shift all chunks after it, so the
            // write is given up.
            if (line.WriteRecord(std::span<std::uint8_t>(bytes).subspan(pos, lineBytes)) != lineBytes) return false;
            pos += lineBytes;
        }
        if (!output.WriteBlockDataAt(number, 0, bytes.data(), bytes.size())) return false;
        // The image counts as a single record. Count and time are set only after the data has been
        // written.
        blocks.SetRecordCount(index, 1);
        output.SetBlockTime(number, blockTime);
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Sidescan block %d could not be written: %s", number, e.what());
        return false;
    }
    return true;
}
