#pragma once
// The adjustment definitions of a project in list order; the list owns them.
//
// In the host's command buffer the list is a run of block pairs from block 37
// on, one pair per definition: a record block (one 176-byte sAdjustDef) and
// an item block (one 80-byte item per record, references as ids).

#include "project/adjustment/AdjustDef.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CObsDefList;
class ICommandBuffer;

class CAdjDefList {
public:
    // The first block of the pairs in the driver's command buffer.
    static constexpr int kFirstPairBlock = 37;

    CAdjDefList() = default;
    CAdjDefList(const CAdjDefList&) = delete;
    CAdjDefList& operator=(const CAdjDefList&) = delete;

    std::size_t GetCount() const { return definitions_.size(); }
    bool IsEmpty() const { return definitions_.empty(); }
    CAdjustDef* GetAt(std::size_t index) const {
        return index < definitions_.size() ? definitions_[index].get() : nullptr;
    }
    // Appends a definition; returns it.
    CAdjustDef* AddTail(std::unique_ptr<CAdjustDef> definition);
    // Deletes every definition; stage 0.
    void RemoveAll();
    // The file version last read, raised by the load-time steps.
    std::uint32_t Stage() const { return stage_; }

    // The driver's read of the settings command (the caller holds the
    // buffer's lock): replaces the list by the pairs from block 37 on,
    // (block count - 36) / 2 of them. Each item's observation is linked to
    // the definition of `observations` with its id (none when absent or not
    // positive); its node ids stay unlinked. A record that cannot be read
    // leaves the default in place; an item count is bounded by what the
    // block holds.
    void ReadSettingsBlocks(const ICommandBuffer& buffer, const CObsDefList& observations);

    // Forgets every link of every item (the ids stay): for when the lists
    // they point into are emptied.
    void DropReferences();

private:
    std::vector<std::unique_ptr<CAdjustDef>> definitions_;
    std::uint32_t stage_ = 0;
};
