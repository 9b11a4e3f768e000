#pragma once
// The adjustment definitions of a project in list order; the list owns them.
//
// In the host's command buffer the list is a run of block pairs from block 37
// on, one pair per definition: a record block (one 176-byte sAdjustDef) and
// an item block (one 80-byte item per record, references as ids).

#include "project/adjustment/AdjustDef.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CObsDefList;
class CNodeDefList;
class CObjDefList;
class ICommandBuffer;
class IComboBoxControl;
class ITreeViewControl;
class CFiltDefList;

namespace Orv::Project {
class BinaryFile;
}

class CAdjDefList {
public:
    // The first block of the pairs in the driver's command buffer.
    static constexpr int kFirstPairBlock = 37;

    CAdjDefList() = default;
    CAdjDefList(const CAdjDefList&) = delete;
    // Copies of the records and the items (references as they are, no
    // context), and the stage.
    CAdjDefList& operator=(const CAdjDefList& other);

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

    // ---- block pairs (the caller holds the buffer's lock) ----
    // Pairs from block `first` to the end. Without observations no items are
    // read; an item whose observation is not found is skipped. Stage 6.
    bool ReadBlockPairs(const ICommandBuffer& buffer, int first, const CObsDefList* observations,
                        const CNodeDefList* nodes);
    // Appends a record block (type 16) and an item block (type 18) per definition.
    bool WriteBlockPairs(ICommandBuffer& buffer) const;

    // ---- project-file payload: version byte, count, records and items ----
    static constexpr std::uint8_t kFileVersion = 6;
    bool WriteFile(Orv::Project::BinaryFile& file) const;
    // Versions 0 to 6. A payload shorter than its counts is read as far as it
    // goes: nothing is made from bytes beyond its end, a last record cut
    // short keeps its zero fill. Without observations the definitions get no
    // items.
    bool ReadFile(Orv::Project::BinaryFile& file, const CNodeDefList* nodes, const CObsDefList* observations,
                  bool versionByte);

    // 0 when equal; the difference of the counts; 999 for unmatched items or
    // other settings, 888 for another reference node; else -1 or 1.
    int Compare(const CAdjDefList& other) const;

    // Ids in place of every reference; only when both flags are set.
    bool UnresolveReferences(bool observations, bool nodes);
    // References from the ids; items whose observation is not found go.
    bool ResolveReferences(const CNodeDefList* nodes, const CObsDefList* observations);
    // After the lists were reloaded: the observation again by its id, the
    // nodes from that observation; items whose observation is gone go.
    void RebindReferences(const CNodeDefList* nodes, const CObsDefList* observations);

    // ---- load-time steps ----
    int NormalisePriorities();
    void AssignPriorities(const CObjDefList* objects, const CObsDefList* observations, const CNodeDefList* nodes);
    int ScalePositionItems(const CObsDefList* observations);

    // ---- look-ups (ids of 0 or less never match) ----
    CAdjustDef* FindById(std::int32_t id) const;
    int IndexOfId(std::int32_t id) const;
    std::int32_t NextFreeId() const;
    std::string NameOfId(std::int32_t id) const;
    // "Within group g": group at most g.
    int CountWithinGroup(std::uint32_t group) const;
    int MaxRank(std::uint32_t group) const;
    CAdjustDef* FindByRank(int rank, std::uint32_t group) const;
    std::string NameOfRank(int rank, std::uint32_t group) const;
    std::int32_t IdOfRank(int rank, std::uint32_t group) const;
    bool AnyHeightBit4(std::uint32_t group) const;
    bool AnyHeightBit5(std::uint32_t group) const;
    // Usage -1: any.
    sAdjustDefItem* FindItemAnywhere(std::int32_t observationId, std::int32_t usage) const;
    sAdjustDefItem* FindItemOf(std::int32_t observationId, std::int32_t definitionId) const;

    // ---- priorities and results ----
    // Groups 0, 1, 2 by rank; renumbers the priorities by position. A second
    // definition on a taken rank goes to the end. The last position, or -1.
    int BuildPriorityOrder(std::vector<CAdjustDef*>& order);

    // Result buffers: pairs of a header block (40 bytes, definition id at 32;
    // short form 24 bytes, id at 20) and a block of 496-byte result records.
    static constexpr std::size_t kResultHeaderSize = 40;
    static constexpr std::size_t kShortResultHeaderSize = 24;
    static constexpr std::size_t kResultRecordSize = 496;
    struct sResultRecord {
        std::int32_t size;
        std::uint16_t word4;
        std::uint8_t reserved6[2];
        std::int32_t key;
        std::uint32_t status;
        std::uint8_t body[328];
        double value344;
        double value352;
        std::uint8_t tail[136];
    };
    static bool IsAcceptableStatus(int level, std::uint32_t status);
    bool FindResult(const ICommandBuffer& results, std::int32_t definitionId, std::int32_t key, void* header,
                    sResultRecord* result, int level) const;
    bool FindResultShort(const ICommandBuffer& results, std::int32_t definitionId, std::int32_t key, void* header,
                         sResultRecord* result, int level) const;
    CAdjustDef* SelectByPriority(const ICommandBuffer& results, std::int32_t key, void* header,
                                 sResultRecord* result, int level) const;
    CAdjustDef* SelectFromIds(const ICommandBuffer& results, const std::vector<std::int32_t>& ids,
                              std::int32_t key, void* header, sResultRecord* result, int level) const;
    CAdjustDef* Select(const ICommandBuffer& results, std::int32_t definitionId, std::int32_t key, void* header,
                       sResultRecord* result, int level) const;
    bool HasPriorityResult(const ICommandBuffer& results, std::int32_t key, sResultRecord& result, int level) const;

    // The definition of lowest non-negative rank that computes the first
    // object of vessel index 0, and that object's second order value.
    bool FindPrimarySetup(const CObjDefList* objects, const CNodeDefList* nodes, std::int32_t& definitionId,
                          std::int32_t& value) const;

    // ---- time-outs, seconds ----
    // Every definition with an item for the observation: its time-out, the
    // second one `factor` times it, and a floor within 5..60 lowered to it.
    // The item of the last definition, or none.
    sAdjustDefItem* SetItemTimeout(std::int32_t observationId, float seconds, std::uint8_t factor);
    // The same; a second time-out is set only where one was.
    sAdjustDefItem* SetItemTimeoutKeepRatio(std::int32_t observationId, float seconds);
    sAdjustDefItem* SetTypeTimeout(const CObsDefList* observations, std::int32_t type, float seconds);
    float MaxTimeout(std::int32_t type, bool requireAll, bool onlyActive) const;
    // The smallest positive of the definitions' MaxTimeout answers.
    float MinTimeout(std::int32_t type, bool requireAll, bool onlyActive) const;

    // ---- reference position ----
    // The block's values; a block never given units first becomes ECEF metres.
    static void GetReference(CAdjustDef& definition, double& x, double& y, double& z, std::int32_t& auxiliary,
                             std::uint8_t& kind, std::uint8_t& unit);
    void SetReferenceAll(double x, double y, double z, std::int32_t auxiliary, std::uint8_t kind,
                         std::uint8_t unit);
    bool SetReference(double x, double y, double z, std::int32_t auxiliary, std::uint8_t kind, std::uint8_t unit);
    // Every definition takes the given one's reference, else the first set one's.
    bool SyncReference(CAdjustDef* definition);
    void GetFirstReference(double& x, double& y, double& z, std::int32_t& auxiliary, std::uint8_t& kind,
                           std::uint8_t& unit);
    void GetReferenceLatLon(double& latitude, double& longitude, bool radians);

    // ---- the per-definition rules over the whole list ----
    void PropagateAll();
    void UseOffsetsOfObjects(const CObjDefList* objects);
    void SyncFilterDefinitions(CFiltDefList* filters, const CObjDefList* objects, const CNodeDefList* nodes);
    void RecomputeAllDerivedKinds();
    void RecomputeAllHeightBits(const CObjDefList* objects, const CNodeDefList* nodes);
    void SetHeightSourceAll(std::int32_t system, int source);

    // ---- predicates: the definition `excluded` (unless -1) and those of a
    // group above `limit` (unless -1) are skipped ----
    // 1 height aiding, 0 height observations, -1 neither.
    int HeightSourceOfSystem(std::int32_t system, std::int32_t excluded, std::int32_t limit) const;
    bool UsesHeightAiding(std::int32_t system, std::int32_t excluded, std::int32_t limit) const;
    bool UsesHeightObservations(std::int32_t system, std::int32_t excluded, std::int32_t limit) const;
    bool HasItemFor(std::int32_t observationId, std::int32_t excluded, std::int32_t limit) const;
    bool HasActiveItemFor(std::int32_t observationId, std::int32_t excluded, std::int32_t limit) const;
    bool HasUsage1ItemFor(std::int32_t observationId, std::int32_t excluded, std::int32_t limit) const;
    bool HasUsage2ItemFor(std::int32_t observationId, std::int32_t excluded, std::int32_t limit) const;

    // ---- presentation ----
    static std::uintptr_t InsertTreeItem(ITreeViewControl& tree, std::uintptr_t parent, CAdjustDef* definition,
                                         int image);
    // The observation items of every definition's items of the system.
    void FillTreeForSystem(ITreeViewControl& tree, std::uintptr_t parent, std::int32_t system, int image) const;
    int FillComboBox(IComboBoxControl& box, std::int32_t selectedId, bool offerPriority) const;
    void GetNamesAndIds(std::vector<std::string>& names, std::vector<std::int32_t>& ids) const;
    // "[Fixed Nodes]" at the head, one item per fixed node, each with a new
    // observation definition appended to `observations`. 0 without lists.
    int AddFixedNodesDefinition(const CNodeDefList* nodes, CObsDefList* observations);

private:
    CAdjustDef* FirstReferenceDefinition();
    bool AnyRemaining(std::int32_t excluded, std::int32_t limit,
                      const std::function<bool(const CAdjustDef&)>& test) const;
    bool HasItemInUsage(std::int32_t observationId, std::int32_t usage, std::int32_t excluded,
                        std::int32_t limit) const;
    bool FindResultIn(const ICommandBuffer& results, std::int32_t definitionId, std::int32_t key, void* header,
                      std::size_t headerSize, std::size_t idOffset, sResultRecord* result, int level) const;

    std::vector<std::unique_ptr<CAdjustDef>> definitions_;
    std::uint32_t stage_ = 0;
};
static_assert(sizeof(CAdjDefList::sResultRecord) == CAdjDefList::kResultRecordSize, "result record is 496 bytes");
static_assert(offsetof(CAdjDefList::sResultRecord, key) == 8);
static_assert(offsetof(CAdjDefList::sResultRecord, status) == 12);
static_assert(offsetof(CAdjDefList::sResultRecord, value344) == 344);
static_assert(offsetof(CAdjDefList::sResultRecord, value352) == 352);
