/*
 * Cuts the bytes received from several senders into datagrams, using the length stated at both
 * ends of each, and hands every complete one to the callback. Receive finds the sender's buffer
 * and lets Frame work on the fragment itself when nothing is buffered, otherwise on the buffer
 * with the fragment appended; what Frame did not use is kept for the next call. A datagram that
 * stays incomplete too long is searched for a complete one inside it, and ExpireWaits does this
 * when no new bytes arrive. In packet mode a datagram cannot continue in the next packet, so
 * incomplete ones are discarded.
 */
#include "devices/kmall/decode/StreamFramer.h"

#include "devices/kmall/decode/ByteOrder.h"
#include "foundation/logging/ILogger.h"
#include "foundation/text/StringUtils.h"
#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/Events.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace Orv::Decode::Kongsberg::KMALL {

namespace {

constexpr int kDebug = 0;
constexpr int kInfo = 1;
constexpr int kError = 4;
constexpr const char* kOperation = "CHandleKongsbergKMALL::OnNewData";
// Kept buffers with a capacity above this are given back once they are less than a quarter full.
constexpr std::size_t kShrinkAbove = 4u * 1024u * 1024u;

bool IsUpper(std::uint8_t c) { return c >= 'A' && c <= 'Z'; }

// '#' and two upper-case letters at byte 4; byte 7 is not examined.
bool StartOk(const std::uint8_t* d) { return d[4] == '#' && IsUpper(d[5]) && IsUpper(d[6]); }

// The upper bound limits how many bytes a wrong length can make the framer wait for; the lower one
// rejects lengths too small for a datagram before they are used to find the repeated length.
bool LengthOk(std::uint32_t length)
{
    return length >= StreamFramer::kMinDatagramLength && length <= StreamFramer::kMaxDatagramLength;
}

// Byte 7 is not checked by StartOk, so the four bytes are escaped before they reach the log.
std::string TypeText(const std::uint8_t* d)
{
    return Orv::Logging::EscapeDeviceBytes(std::string_view(reinterpret_cast<const char*>(d) + 4, 4));
}

// The first position at or after `from` that may start a datagram: a start
// and a length that pass, and a matching repeated length unless the
// datagram is not complete yet. Positions followed by 20 bytes or fewer are
// not examined; the search stops at the first of them.
std::size_t Resynchronise(const std::uint8_t* data, std::size_t size, std::size_t from)
{
    // `from` must not exceed `size`, as the unsigned differences below would wrap.
    std::size_t q = from;
    while (size - q > StreamFramer::kExamineAbove) {
        // Jumps to the next '#' instead of testing each position. The '#' sits at byte 4, so one
        // found at index 50 makes 46 the candidate.
        const void* hash = std::memchr(data + q + 4, '#', size - q - 4);
        // Exactly as many bytes remain as Frame leaves unexamined, so a start among them can still
        // be recognised when more arrive.
        if (hash == nullptr) return size - StreamFramer::kExamineAbove;
        q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hash) - data) - 4;
        if (size - q <= StreamFramer::kExamineAbove) return q;
        const std::uint8_t* d = data + q;
        const std::uint32_t length = LittleEndian::U32(d);
        // The order matters: the repeated length is read only after the stated length passed and
        // its end is known to lie within the data.
        if (StartOk(d) && LengthOk(length) && (size - q < length || LittleEndian::U32(d + length - 4) == length)) return q;
        ++q;
    }
    return q;
}

// The first position at or after `from` that starts a complete datagram in
// data[0, size): start, plausible length and matching repeated length; size
// when there is none. `open` is where a later search may resume: the first
// start that may still complete with more bytes, or where too few bytes
// were left to tell.
std::size_t NextCompleteDatagram(const std::uint8_t* data, std::size_t size, std::size_t from, std::size_t& open)
{
    std::size_t q = from;
    open = size;
    while (size > q && size - q >= StreamFramer::kMinDatagramLength) {
        const void* hash = std::memchr(data + q + 4, '#', size - q - 4);
        if (hash == nullptr) {
            // From here on too few bytes follow to hold even the shortest datagram, so a later
            // search has to look at these positions again.
            q = size - std::min(size, StreamFramer::kMinDatagramLength - 1);
            break;
        }
        q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hash) - data) - 4;
        if (size - q < StreamFramer::kMinDatagramLength) break;
        const std::uint8_t* d = data + q;
        const std::uint32_t length = LittleEndian::U32(d);
        if (StartOk(d) && LengthOk(length)) {
            // Positions only grow, so the minimum keeps the first candidate that is still open.
            // The search goes on behind it, because a complete datagram may follow.
            if (size - q < length) open = std::min(open, q);
            else if (LittleEndian::U32(d + length - 4) == length) return q;
        }
        ++q;
    }
    // Without an open candidate a later search resumes where this one stopped.
    open = std::min(open, std::max(q, from));
    return size;
}

}  // namespace

StreamFramer::StreamFramer(DatagramCallback onDatagram, Orv::Logging::ILogger* logger)
    : m_onDatagram(std::move(onDatagram)), m_logger(logger)
{
}

bool StreamFramer::Enabled(int severity) const { return m_logger && m_logger->IsEnabled(severity); }

void StreamFramer::Log(int severity, const std::string& text) const
{
    if (m_logger) m_logger->Log(severity, text);
}

// An empty line from m_repeats means that nothing is to be logged this time.
void StreamFramer::Report(const char* kind, const std::string& text)
{
    const std::string line = m_repeats.Next(kind, text);
    if (!line.empty()) Log(kError, line);
}

std::size_t StreamFramer::GetBufferedBytes(const std::string& sender) const
{
    const auto it = m_senders.find(sender);
    return it == m_senders.end() ? 0 : it->second.bytes.size();
}

// The address of the chunk is passed along so that Frame can hand on the same chunk when it holds
// exactly one datagram. Events without a source share one buffer.
void StreamFramer::OnNewData(const Orv::IO::Provider::Event::DataReceived& event)
{
    const auto chunk = event.GetData();
    const auto source = event.GetSource();
    if (!chunk) return;
    Receive(source ? source->ToString() : std::string(), chunk->bytes.data(), chunk->bytes.size(), &chunk);
}

// Finds the buffer only because OnNewData names senders by the same ToString.
void StreamFramer::OnConnectionEvent(const Orv::IO::Provider::IEndpointDefinition& endpoint)
{
    ClearSender(endpoint.ToString());
}

// Bytes from before the change cannot be continued by what follows it. The whole entry goes, and
// with it the wait and the arrival times.
void StreamFramer::ClearSender(const std::string& sender)
{
    const auto it = m_senders.find(sender);
    if (it == m_senders.end()) return;
    if (!it->second.bytes.empty() && Enabled(kInfo))
        Log(kInfo, std::string(kOperation) + " " + sender + " Connection changed. Discarding " +
                       std::to_string(it->second.bytes.size()) + " bytes");
    m_senders.erase(it);
}

// Without a chunk to share, each datagram is copied out of the caller's bytes.
void StreamFramer::OnNewData(const std::string& sender, const std::uint8_t* data, std::size_t size)
{
    Receive(sender, data, size, nullptr);
}

// Records from which stream offset on bytes arrived at `now`. Must run before the fragment is
// appended, because the offset is the present end of the buffer. `base` is the stream offset of
// the first buffered byte.
void StreamFramer::NoteArrival(SenderBuffer& buffer, Clock::time_point now)
{
    auto& arrivals = buffer.arrivals;
    const std::uint64_t offset = buffer.base + buffer.bytes.size();
    if (buffer.bytes.empty()) arrivals.clear();
    // Bytes arriving within kArrivalGrain of the last entry are covered by it and count as
    // slightly older than they are.
    if (!arrivals.empty() && now - arrivals.back().time < kArrivalGrain) return;
    // The second entry goes, not the first, which covers the start of the buffer. The bytes of the
    // removed entry then take the first one's time.
    if (arrivals.size() >= kMaxArrivals) arrivals.erase(arrivals.begin() + 1);
    arrivals.push_back({offset, now});
}

// Finds the last entry that starts at or before the position. Example: with entries at 0, 1000 and
// 2500, offset 1800 takes the time of the one at 1000.
StreamFramer::Clock::time_point StreamFramer::ArrivalOf(const SenderBuffer& buffer, std::size_t position)
{
    const std::uint64_t offset = buffer.base + position;
    const auto& arrivals = buffer.arrivals;
    auto it = std::upper_bound(arrivals.begin(), arrivals.end(), offset,
                               [](std::uint64_t o, const Arrival& a) { return o < a.offset; });
    return it == arrivals.begin() ? (arrivals.empty() ? Clock::now() : arrivals.front().time) : std::prev(it)->time;
}

// Moves the base past the used bytes and drops entries that no longer cover any. With entries at
// 0, 1000 and 2500 and a base of 1800, the one at 0 goes; the one at 1000 stays, as it still
// covers the first byte.
void StreamFramer::Consumed(SenderBuffer& buffer, std::size_t used)
{
    buffer.base += used;
    auto& arrivals = buffer.arrivals;
    std::size_t gone = 0;
    while (gone + 1 < arrivals.size() && arrivals[gone + 1].offset <= buffer.base) ++gone;
    arrivals.erase(arrivals.begin(), arrivals.begin() + static_cast<std::ptrdiff_t>(gone));
}

void StreamFramer::Receive(const std::string& sender, const std::uint8_t* data, std::size_t size, const Chunk* whole)
{
    auto it = m_senders.find(sender);
    if (it == m_senders.end()) {
        // Room is made before the new sender is added, so the map does not grow past kMaxSenders.
        // The sender heard from longest ago loses its buffered bytes.
        if (m_senders.size() >= kMaxSenders) {
            auto oldest = m_senders.begin();
            for (auto s = m_senders.begin(); s != m_senders.end(); ++s)
                if (s->second.lastUse < oldest->second.lastUse) oldest = s;
            if (Enabled(kInfo))
                Log(kInfo, std::string(kOperation) + " " + oldest->first + " Removed map entry. Discarding " +
                               std::to_string(oldest->second.bytes.size()) + " bytes");
            m_senders.erase(oldest);
        }
        it = m_senders.emplace(sender, SenderBuffer{}).first;
        if (Enabled(kInfo)) Log(kInfo, std::string(kOperation) + " " + sender + " Added map entry");
    }
    SenderBuffer& buffer = it->second;
    buffer.lastUse = ++m_uses;
    std::vector<std::uint8_t>& bytes = buffer.bytes;
    if (Enabled(kDebug))
        Log(kDebug, std::string(kOperation) + " " + sender + " Fragment size " + std::to_string(size) +
                        " Datagram size " + std::to_string(bytes.size() + size) + " bytes");
    // An empty fragment still creates the entry and counts as a use, but starts no framing.
    if (size == 0) return;

    if (m_packets) {
        // Kept bytes are only those a throwing callback left: a packet of
        // their own.
        if (!bytes.empty()) FrameKept(sender, buffer);
        FrameFragment(sender, buffer, data, size, whole);
    } else if (bytes.empty()) {
        // Nothing waits: frame straight from the fragment, keep the rest.
        NoteArrival(buffer, Clock::now());
        FrameFragment(sender, buffer, data, size, whole);
    } else {
        // The arrival is noted first, while the end of the buffer is still where the new bytes
        // will begin.
        NoteArrival(buffer, Clock::now());
        bytes.insert(bytes.end(), data, data + size);
        FrameKept(sender, buffer);
    }
}

// Frames again those buffers whose wait has run out, so that a silent stream does not hold back a
// datagram already received. It has to be called from time to time to have this effect. Framing
// adds and removes no senders, so the loop over the map stays valid.
void StreamFramer::ExpireWaits()
{
    if (m_packets) return;
    const auto now = Clock::now();
    for (auto& [sender, buffer] : m_senders)
        if (buffer.waiting && now - buffer.waitingSince >= kResyncWait) FrameKept(sender, buffer);
}

// Tells whether ExpireWaits could have something to do; packets do not wait.
bool StreamFramer::IsWaiting() const
{
    if (m_packets) return false;
    return std::any_of(m_senders.begin(), m_senders.end(), [](const auto& entry) { return entry.second.waiting; });
}

// What was cut out is gone from the buffer even when the callback throws, so
// that no datagram is delivered twice and none is lost.
void StreamFramer::FrameFragment(const std::string& sender, SenderBuffer& buffer, const std::uint8_t* data,
                                 std::size_t size, const Chunk* whole)
{
    // Frame updates `used` as it goes, so its value is right in the catch branch too.
    std::size_t used = 0;
    const auto keep = [&] {
        buffer.bytes.assign(data + used, data + size);
        Consumed(buffer, used);
    };
    try {
        Frame(sender, buffer, data, size, false, whole, used);
    } catch (...) {
        keep();
        throw;
    }
    keep();
}

void StreamFramer::FrameKept(const std::string& sender, SenderBuffer& buffer)
{
    std::vector<std::uint8_t>& bytes = buffer.bytes;
    std::size_t used = 0;
    // Frame reads straight from `bytes`, so the used part can be removed only after it has
    // returned or thrown. A large allocation is released when little remains: 1 MiB left in a
    // capacity of 8 MiB shrinks, 3 MiB does not.
    const auto keep = [&] {
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
        Consumed(buffer, used);
        if (bytes.capacity() > kShrinkAbove && bytes.size() < bytes.capacity() / 4) bytes.shrink_to_fit();
    };
    try {
        Frame(sender, buffer, bytes.data(), bytes.size(), true, nullptr, used);
    } catch (...) {
        keep();
        throw;
    }
    keep();
}

void StreamFramer::Frame(const std::string& sender, SenderBuffer& buffer, const std::uint8_t* data,
                         std::size_t size, bool kept, const Chunk* whole, std::size_t& head)
{
    const bool debug = Enabled(kDebug);
    const bool errors = Enabled(kError);
    const auto prefix = [&] { return std::string(kOperation) + " " + sender + " "; };
    // The kept bytes start with the stated datagram that was waiting.
    const bool wasWaiting = kept && buffer.waiting;
    // Set again below only if an incomplete datagram is what remains.
    buffer.waiting = false;
    head = 0;
    // Start, length, completeness and repeated length are checked in this order, as each check
    // makes the read of the next one valid.
    while (size - head > kExamineAbove) {
        const std::uint8_t* d = data + head;
        const std::size_t available = size - head;

        if (!StartOk(d)) {
            // Searching from head + 1 guarantees progress past the rejected position.
            const std::size_t next = Resynchronise(data, size, head + 1);
            if (errors)
                Report("start", prefix() + "Unexpected EMdgmHeader.dgmType. Discarding " + std::to_string(next - head) +
                                " bytes");
            head = next;
            continue;
        }
        const std::uint32_t length = LittleEndian::U32(d);
        if (!LengthOk(length)) {
            const std::size_t next = Resynchronise(data, size, head + 1);
            if (errors)
                Report("length", prefix() + "Datagram '" + TypeText(d) + "' Unexpected byte count = '" +
                                std::to_string(length) + "'. Discarding " + std::to_string(next - head) + " bytes");
            head = next;
            continue;
        }
        if (available < length) {
            if (debug)
                Log(kDebug, prefix() + "Datagram '" + TypeText(d) + "' incomplete. Available " +
                                std::to_string(available) + " bytes. Required " + std::to_string(length) + " bytes");
            if (m_packets) {
                // It cannot complete: go on at the next complete datagram
                // of the packet, if any.
                std::size_t open = 0;
                // The result is `size` when no complete datagram follows, which discards the rest
                // and ends the loop. `open` is of no use here, as the packet gets no more bytes.
                const std::size_t next = NextCompleteDatagram(data, size, head + 1, open);
                if (errors)
                    Report("incomplete", prefix() + "Datagram '" + TypeText(d) + "' incomplete at the end of the packet. "
                                           "Discarding " + std::to_string(next - head) + " bytes");
                head = next;
                continue;
            }
            // The wait goes on only for the datagram that was already waiting at the start of the
            // buffer. Another one counts from the arrival of its first byte, not from now, so time
            // spent behind earlier data is included.
            const bool same = wasWaiting && head == 0;
            if (!same) {
                buffer.waitingSince = ArrivalOf(buffer, head);
                buffer.searchFrom = 0;
            }
            buffer.waiting = true;
            // Either the time or the amount of data is enough to doubt the stated length; until
            // then the datagram is simply waited for.
            if (Clock::now() - buffer.waitingSince >= kResyncWait || available >= kResyncBytes) {
                // What an earlier search of these bytes ruled out is not searched again.
                const std::size_t from = std::max(head + 1, head + buffer.searchFrom);
                std::size_t open = 0;
                const std::size_t next = NextCompleteDatagram(data, size, from, open);
                // Stored relative to head, because the bytes before head are removed after the
                // return. With head 300 and open 5300 it is 5000, which is the right position once
                // the waiting datagram starts at 0.
                buffer.searchFrom = open - head;
                if (next < size) {
                    if (errors)
                        Report("not completed", prefix() + "Datagram '" + TypeText(d) + "' of " + std::to_string(length) +
                                        " bytes did not complete, a datagram follows within it. Discarding " +
                                        std::to_string(next - head) + " bytes");
                    buffer.waiting = false;
                    head = next;
                    continue;
                }
            }
            // head still points at the waiting datagram, so it is kept whole together with all
            // that follows.
            return;
        }
        if (debug)
            Log(kDebug, prefix() + "Datagram '" + TypeText(d) + "' complete. Available " + std::to_string(available) +
                            " bytes. Required " + std::to_string(length) + " bytes");

        const std::uint32_t tail = LittleEndian::U32(d + length - 4);
        if (tail != length) {
            // The stated length may itself be wrong, so the search starts one byte on and not
            // behind the supposed end, where a datagram within it would be missed.
            const std::size_t next = Resynchronise(data, size, head + 1);
            if (errors)
                Report("tail", prefix() + "Datagram '" + TypeText(d) + "' Unexpected tail byte count = '" +
                                std::to_string(tail) + "'. Discarding " + std::to_string(next - head) + " bytes");
            head = next;
            continue;
        }

        if (Enabled(kInfo))
            Log(kInfo, Orv::printf_to_string("%s %s Datagram '%s' version %d system %d sounder %d size %d bytes",
                                             kOperation, sender.c_str(), TypeText(d).c_str(),
                                             static_cast<int>(d[8]), static_cast<int>(d[9]),
                                             static_cast<int>(LittleEndian::U16(d + 10)), static_cast<int>(length)));

        // The datagram carries the time at which it was cut out, not that of its first byte.
        CORVTime now;
        now.SetNowUtc();
        Chunk datagram;
        // A chunk that is exactly one datagram is handed on without copying, and its time fields
        // are overwritten in place. In any other case the bytes are copied, as the buffer they lie
        // in changes afterwards.
        if (whole && *whole && head == 0 && length == size) {
            datagram = *whole;
            datagram->time = now;
            datagram->timePerByte = 0.0;
            datagram->hasTimePerByte = false;
        } else {
            datagram = std::make_shared<Orv::IO::CDataChunk>(d, length, now, 0.0);
        }
        // Advanced before the callback, so that a datagram whose callback throws counts as used
        // and is not delivered again.
        head += length;
        m_onDatagram(std::move(datagram));
    }
    // Only a remainder too short for the loop gets here. In stream mode it is kept for the next
    // fragment; a packet has no continuation, so it is marked as used.
    if (m_packets && head < size) {
        if (errors)
            Report("end of packet", prefix() + "Incomplete datagram at the end of the packet. Discarding " +
                            std::to_string(size - head) + " bytes");
        head = size;
    }
    if (debug)
        Log(kDebug, std::string(kOperation) + " Remaining datagram size " + std::to_string(size - head) + " bytes");
}

}  // namespace Orv::Decode::Kongsberg::KMALL
