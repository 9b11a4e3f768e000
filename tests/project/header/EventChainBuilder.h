#pragma once
// Block 7 of a project file for the chain tests: event records laid out back
// to back, each beginning with its chain link, in the layouts of the fix
// (216: number at +4, time at +32; 83: time at +48) and heartbeat (150:
// time at +8) records.

#include "foundation/time/OrvTime.h"
#include "project/header/EventRecords.h"
#include "tests/project/support/BlockFileBuilder.h"

#include <cstdint>
#include <vector>

class EventChainBuilder {
public:
    explicit EventChainBuilder(std::int32_t eventType) : type_(eventType) {}

    // Appends a record and returns its offset in the payload.
    std::int32_t Add(std::int32_t next, std::int32_t number, const CORVTime& time) {
        const auto offset = static_cast<std::int32_t>(payload_.size());
        std::vector<std::uint8_t> record(static_cast<std::size_t>(GetEventRecordFixedSize(type_)), 0);
        PutLE<std::int32_t>(record, 0, next);
        if (type_ != 150) PutLE<std::int32_t>(record, 4, number);
        SetEventTime(type_, record.data(), time);
        payload_.insert(payload_.end(), record.begin(), record.end());
        return offset;
    }
    void SetLink(std::int32_t offset, std::int32_t next) { PutLE<std::int32_t>(payload_, offset, next); }
    const std::vector<std::uint8_t>& Payload() const { return payload_; }
    // The project file: `before` blocks, block 7, `after` blocks.
    BlockFileBuilder& WriteTo(BlockFileBuilder& file) const { return file.Block(7, payload_); }

private:
    std::int32_t type_;
    std::vector<std::uint8_t> payload_;
};
