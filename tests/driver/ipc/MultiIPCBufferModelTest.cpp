// Two processes take turns at a random sequence of buffer operations on one
// shared buffer; each keeps an in-memory model of every operation (its own and
// the other's) and, before each of its turns, checks the buffer against it.

#include "driver/ipc/LockGuards.h"
#include "driver/ipc/MultiIPCBuffer.h"
#include "platform/KernelObjects.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Orv::MultiIPCBuffer;
using Orv::Platform::INFINITE;

struct ModelBlock {
    std::int32_t type = 0;
    std::uint32_t byteSize = 0;
    std::uint32_t recordSize = 0;
    bool ring = false;
    std::int32_t recordCount = 0;
    std::int32_t writeIndex = 0;
    std::int32_t mjd = 0;
    double seconds = -1.0;
    std::vector<std::uint8_t> data;

    std::uint32_t Capacity() const { return recordSize == 0 ? 0 : byteSize / recordSize; }
};

// The rules of the buffer, written plainly over vectors.
struct Model {
    std::vector<ModelBlock> blocks;
    std::int32_t bufferMjd = 0;
    double bufferSeconds = -1.0;

    void Add(std::int32_t type, std::uint32_t size, std::uint32_t recordSize, bool ring) {
        ModelBlock b;
        b.type = type;
        b.byteSize = size;
        b.recordSize = recordSize == 0 ? size : recordSize;
        b.ring = ring;
        b.data.assign(size, 0);
        blocks.push_back(b);
    }
    void Resize(std::size_t i, std::uint32_t newSize, bool keep) {
        ModelBlock& b = blocks[i];
        if (newSize == b.byteSize) return;
        const std::uint32_t oldCapacity = b.Capacity(), oldRecordSize = b.recordSize;
        const std::uint32_t recordSize = (b.ring || !keep) ? (oldCapacity == 0 ? newSize : newSize / oldCapacity)
                                                           : std::min(oldRecordSize, newSize);
        std::vector<std::uint8_t> data(newSize, 0);
        if (oldRecordSize != 0 && b.recordCount > 0) {
            const std::uint32_t newCapacity = recordSize == 0 ? 0 : newSize / recordSize;
            for (std::uint32_t r = 0; r < std::min(oldCapacity, newCapacity); ++r)
                for (std::uint32_t k = 0; k < std::min(oldRecordSize, recordSize); ++k)
                    data[r * recordSize + k] = b.data[r * oldRecordSize + k];
        }
        b.data = std::move(data);
        b.byteSize = newSize;
        b.recordSize = recordSize;
    }
    void AddRingRecord(std::size_t i, const std::vector<std::uint8_t>& rec) {
        const std::uint32_t n = static_cast<std::uint32_t>(rec.size());
        if (n > blocks[i].recordSize) Resize(i, (n + n / 10) * blocks[i].Capacity(), true);
        ModelBlock& b = blocks[i];
        // A write index left past the slots (by a resize that took them) starts at 0.
        if (b.writeIndex < 0 || b.writeIndex >= static_cast<std::int32_t>(b.Capacity())) b.writeIndex = 0;
        std::copy(rec.begin(), rec.end(), b.data.begin() + b.writeIndex * b.recordSize);
        b.writeIndex = (b.writeIndex + 1) % static_cast<std::int32_t>(b.Capacity());
        if (b.recordCount < static_cast<std::int32_t>(b.Capacity())) ++b.recordCount;
    }
    void SetRingWriteIndex(std::size_t i, std::uint32_t r) {
        ModelBlock& b = blocks[i];
        b.writeIndex = (r == b.Capacity() || r + 1 == b.Capacity()) ? 0 : static_cast<std::int32_t>(r + 1);
    }
    void SetTime(std::size_t i, std::int32_t mjd, double seconds) {
        blocks[i].mjd = mjd;
        blocks[i].seconds = seconds;
        if ((static_cast<double>(bufferMjd) - mjd) * 86400.0 + (bufferSeconds - seconds) < 0.0) {
            bufferMjd = mjd;
            bufferSeconds = seconds;
        }
    }
};

struct Turns {
    std::atomic<int> turn{0};
    std::atomic<int> failedAt{-1};
    std::atomic<int> done{0};
    char message[256] = {};
};

// What differs between the buffer (under a lock) and the model; empty when equal.
std::string Difference(const MultiIPCBuffer& buffer, const Model& model) {
    if (buffer.GetBlockCount() != static_cast<int>(model.blocks.size()))
        return "block count " + std::to_string(buffer.GetBlockCount()) + " / " + std::to_string(model.blocks.size());
    MjdTime raw;
    std::memcpy(&raw.day, buffer.GetData() + 8, 4);
    std::memcpy(&raw.seconds, buffer.GetData() + 16, 8);
    if (raw.day != model.bufferMjd || raw.seconds != model.bufferSeconds) return "buffer time";
    std::int32_t offset = 0;
    for (std::size_t i = 0; i < model.blocks.size(); ++i) {
        const ModelBlock& m = model.blocks[i];
        const int b = static_cast<int>(i);
        const std::string at = "block " + std::to_string(i) + ": ";
        if (buffer.GetBlockType(b) != m.type) return at + "type";
        if (buffer.GetBlockSize(b) != m.byteSize) return at + "size " + std::to_string(buffer.GetBlockSize(b));
        if (buffer.GetRecordSize(b) != m.recordSize) return at + "record size";
        if (buffer.IsRingBlock(b) != m.ring) return at + "ring flag";
        if (buffer.GetRecordCount(b) != m.recordCount) return at + "record count";
        if (buffer.GetWriteIndex(b) != m.writeIndex) return at + "write index";
        if (buffer.GetDataOffset(b) != offset) return at + "data offset";
        const auto* d = reinterpret_cast<const Orv::BlockDescriptor*>(buffer.GetData() + 24 + 56 * i);
        if (d->blockMjd != m.mjd || d->blockSeconds != m.seconds) return at + "block time";
        const std::uint8_t* data = buffer.GetBlockData(b);
        if (!std::equal(m.data.begin(), m.data.end(), data)) return at + "data";
        offset += static_cast<std::int32_t>(m.byteSize);
    }
    if (buffer.GetSize() != static_cast<std::int32_t>(24 + 56 * model.blocks.size()) + offset) return "total size";
    return {};
}

// Runs the whole sequence as process `me` (0 or 1); the index of the
// operation before which the buffer differed from the model, or -1.
int Play(const std::string& name, int me, unsigned seed, int operations, Turns& turns) {
    MultiIPCBuffer buffer(name);
    Model model;
    std::mt19937 rng(seed);
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    auto bytes = [&](std::size_t n) {
        std::vector<std::uint8_t> v(n);
        for (auto& x : v) x = static_cast<std::uint8_t>(rng());
        return v;
    };
    for (int k = 0; k < operations; ++k) {
        const bool mine = static_cast<int>(pick(2)) == me;
        if (mine) {
            while (turns.turn.load() != k) {
                if (turns.failedAt.load() >= 0) return turns.failedAt.load();
                usleep(50);
            }
            Orv::SharedLockGuard lock(buffer);
            const std::string diff = Difference(buffer, model);
            if (!diff.empty()) {
                std::snprintf(turns.message, sizeof turns.message, "process %d before %d: %s", me, k, diff.c_str());
                turns.failedAt = k;
                return k;
            }
        }
        // Choose the operation from the model (both processes choose alike).
        const std::size_t count = model.blocks.size();
        std::uint32_t op = pick(10);
        if (count == 0 || op == 0) op = pick(2);  // 0 add, 1 add ring
        std::function<void(MultiIPCBuffer&)> act;
        const std::size_t i = count ? pick(static_cast<std::uint32_t>(count)) : 0;
        switch (op) {
            case 0: {
                const std::int32_t type = static_cast<std::int32_t>(pick(120));
                const std::uint32_t size = pick(300);
                const std::uint32_t rs = pick(3) == 0 ? 0 : pick(size + 1);
                model.Add(type, size, rs, false);
                act = [=](MultiIPCBuffer& b) { b.AddBlock(type, size, rs); };
                break;
            }
            case 1: {
                const std::uint32_t rs = 1 + pick(64), capacity = 1 + pick(6);
                model.Add(86, rs * capacity, rs, true);
                act = [=](MultiIPCBuffer& b) { b.AddRingBlock(86, rs * capacity, rs); };
                break;
            }
            case 2: {
                if (count < 3) break;
                model.blocks.erase(model.blocks.begin() + static_cast<std::ptrdiff_t>(i));
                act = [=](MultiIPCBuffer& b) { b.RemoveBlock(static_cast<int>(i)); };
                break;
            }
            case 3: {
                const std::uint32_t size = pick(400);
                const bool keep = pick(2) == 0;
                model.Resize(i, size, keep);
                act = [=](MultiIPCBuffer& b) { b.ResizeBlock(static_cast<int>(i), size, keep); };
                break;
            }
            case 4:
            case 5: {
                if (!model.blocks[i].ring || model.blocks[i].Capacity() == 0) break;
                const std::uint32_t rs = model.blocks[i].recordSize;
                const auto rec = bytes(1 + pick(std::min(rs + rs / 2 + 1, 200u)));
                model.AddRingRecord(i, rec);
                act = [=](MultiIPCBuffer& b) { b.AddRingRecord(static_cast<int>(i), rec.data(), rec.size()); };
                break;
            }
            case 6: {
                const std::uint32_t size = model.blocks[i].byteSize;
                if (size == 0) break;
                const std::uint32_t at = pick(size);
                const auto data = bytes(1 + pick(size - at));
                std::copy(data.begin(), data.end(), model.blocks[i].data.begin() + at);
                act = [=](MultiIPCBuffer& b) {
                    std::memcpy(b.GetBlockData(static_cast<int>(i)) + at, data.data(), data.size());
                };
                break;
            }
            case 7: {
                const std::int32_t n = static_cast<std::int32_t>(pick(10));
                model.blocks[i].recordCount = n;
                act = [=](MultiIPCBuffer& b) { b.SetRecordCount(static_cast<int>(i), n); };
                break;
            }
            case 8: {
                if (!model.blocks[i].ring) break;
                const std::uint32_t r = pick(model.blocks[i].Capacity() + 1);
                model.SetRingWriteIndex(i, r);
                act = [=](MultiIPCBuffer& b) { b.SetRingWriteIndex(static_cast<int>(i), static_cast<int>(r)); };
                break;
            }
            default: {
                const bool valid = pick(5) != 0;
                const std::int32_t day = 59000 + static_cast<std::int32_t>(pick(50));
                const double seconds = pick(86400000) / 1000.0;
                model.SetTime(i, valid ? day : 0, valid ? seconds : 0.0);
                MjdTime t;
                t.day = day;
                t.seconds = seconds;
                const CORVTime time = valid ? CORVTime(t) : CORVTime();
                act = [=](MultiIPCBuffer& b) { b.SetBlockTime(static_cast<int>(i), time); };
                break;
            }
        }
        if (mine) {
            if (act) {
                Orv::ExclusiveLockGuard lock(buffer);
                act(buffer);
            }
            turns.turn = k + 1;
        }
    }
    while (turns.turn.load() != operations && turns.failedAt.load() < 0) usleep(50);
    {
        Orv::SharedLockGuard lock(buffer);
        const std::string diff = Difference(buffer, model);
        if (!diff.empty()) {
            std::snprintf(turns.message, sizeof turns.message, "process %d at the end: %s", me, diff.c_str());
            turns.failedAt = operations;
        }
    }
    // The last writer's generation lives only while some process holds it:
    // neither lets go of the buffer before both have looked.
    ++turns.done;
    while (turns.done.load() != 2 && turns.failedAt.load() < 0) usleep(50);
    return turns.failedAt.load();
}

TEST(MultiIPCBufferModel, TwoProcessesAgreeWithTheModelOverRandomOperations) {
    OrvTest::Watchdog watchdog(240);
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string name = OrvTest::UniqueName(std::to_string(seed));
        OrvTest::Scratch<Turns> turns;
        const int operations = 400;
        const pid_t other = OrvTest::ForkChild(
            [&] { return Play(name, 1, seed, operations, *turns) < 0 ? 0 : 1; }, 200);
        const int failed = Play(name, 0, seed, operations, *turns);
        EXPECT_EQ(OrvTest::WaitChild(other, std::chrono::seconds(200)), 0) << turns->message;
        EXPECT_EQ(failed, -1) << turns->message;
    }
}

}  // namespace
