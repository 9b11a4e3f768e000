#pragma once
// The object definitions of a project (vessels, streamers, towed objects,
// dredging tools, pipe bundles, the pseudo-objects Earth and Space):
// look-ups, the vessel ordering, the objects joined to an object through
// node links and observations, the sharing of height and pressure settings,
// the normalisation against the header records, and the transfer through a
// command-buffer block and block 5 of the project file, whose records carry
// their own size and version so that files of the older layouts still read.
//
// Look-ups return the list's own record (not a copy) or null; an id of 0 or
// less never matches.

#include "foundation/records/ObjDef.h"
#include "project/definitions/DefRecordList.h"
#include "project/definitions/ICommandBuffer.h"
#include "project/file/BinaryFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CAdjDefList;
class CHdrList;
class CNodeDefList;
class CObsDefList;
struct sNodeDef;
struct sSysDef;
namespace Orv::Tides {
class CTideSettings;
}

// Object kinds the list tests by number.
inline constexpr std::int32_t kObjKindVessel = 0;
inline constexpr std::int32_t kObjKindSurveyVessel = 10;
inline constexpr std::int32_t kObjKindPipeBundle = 13;

// Header record types the object list reads.
inline constexpr std::int32_t kHdrTypeObjectSettings = 197;
inline constexpr std::int32_t kHdrTypeVesselReference = 213;

// Sizes of the object records of the older layouts, by version.
inline constexpr std::size_t kObjRecordSizeV0 = 28060;
inline constexpr std::size_t kObjRecordSizeV1 = 29288;
inline constexpr std::size_t kObjRecordSizeV2 = 29296;
inline constexpr std::size_t kObjRecordSizeV3 = 29432;
inline constexpr std::size_t kObjRecordSizeV4 = 1424;

// The legacy height data that object records of versions 1 to 4 carry (the
// current record keeps a height reference instead).
struct sObjLegacyHeight {
    std::uint8_t head[16];
    std::uint8_t body[1044];
};

class CObjDefList : public CDefRecordList<sObjDef> {
public:
    CObjDefList() = default;
    // Copies of every record of `other`, when one is given.
    explicit CObjDefList(const CObjDefList* other);
    // Deletes the own records and takes copies of the other's; nothing when
    // no list is given.
    void Assign(const CObjDefList* other);

    // ---- look-ups and queries ----
    sObjDef* FindById(std::int32_t id) const;
    sObjDef* FindByVesselIndex(std::int32_t index) const;     // index < 0: none
    std::int32_t MaxVesselIndex() const;                      // smallest int32 when empty
    std::int32_t MinVesselIndex() const;                      // -1 when none other than -1
    // The first vessel of id 1, else the first vessel, else the first record.
    sObjDef* MasterVessel() const;
    sObjDef* FirstPipeBundle() const;
    int CountKind(std::int32_t kind) const;
    bool IsReferenceNode(std::int32_t nodeId) const;           // false for node id < 0
    std::int32_t RefNodeIdOf(std::int32_t id) const;            // -1 for none
    std::int32_t KindOf(std::int32_t id) const;                 // -1 for none
    // The node named by the object's reference node.
    sNodeDef* ReferenceNodeOfObject(std::int32_t id, const CNodeDefList* nodes) const;
    // The object that owns the node.
    sObjDef* ObjectOfNode(std::int32_t nodeId, const CNodeDefList* nodes) const;
    // The object of the first node of the system's observations that is not
    // a DCS station, a fixed node or a satellite vehicle.
    sObjDef* ObjectOfSystem(std::int32_t systemId, const CObsDefList* observations, const CNodeDefList* nodes) const;
    sObjDef* ObjectOfSystem(const sSysDef* system, const CObsDefList* observations, const CNodeDefList* nodes) const;
    // The first constrained or variable node of another object (the
    // from-object when > 0) that observes a node of `object`; 0 when the
    // list is empty or lacks `object` or the from-object, -1 when none.
    std::int32_t NodeObservingObject(std::int32_t object, std::int32_t fromObject, const CObsDefList& observations,
                                     const CNodeDefList& nodes) const;
    // Distinct other objects joined to `object` by node links.
    int CountLinkedObjects(std::int32_t object, const CNodeDefList& nodes, const CHdrList& headers) const;

    // ---- selections: without `append` the result's records are deleted
    // first; ids > 0 are not appended twice; true when anything was appended ----
    static bool AddObjectsOfKind(CObjDefList& result, std::int32_t kind, const CObjDefList& source, bool append);
    static bool CopyLinkedObjects(CObjDefList& result, std::int32_t object, const CObjDefList& source,
                                  const CNodeDefList& nodes, const CHdrList& headers, bool append);
    static bool CopyObservingObjects(CObjDefList& result, std::int32_t object, const CObjDefList& source,
                                     const CNodeDefList& nodes, const CObsDefList& observations, bool append);
    static bool CopyPipeBundlesWithLinks(CObjDefList& result, const CObjDefList& source, const CNodeDefList& nodes,
                                         const CHdrList& headers, bool append);

    // ---- vessel ordering, shared settings, normalisation ----
    void RenumberVesselIndices();
    // Copies the master's height block (by default the first record with a
    // height reference, else the last record) to every other record; 0 for
    // an empty list, else 1.
    int CopyHeightBlock(const sObjDef* master);
    // Copies the master's pressure settings (by default the first record
    // whose settings are not the defaults) to every other record; 0 for an
    // empty list or when there is no master, else 1.
    int CopyPressureSettings(const sObjDef* master);
    // Kinds, vessel values and references from the object records (197)
    // and vessel references (213) of the header list; listC from listB
    // where it is empty; water density 0 becomes 1000.
    void NormaliseWithHeaders(const CHdrList& headers);
    void GetNamesAndIds(std::vector<std::string>& names, std::vector<std::int32_t>& ids) const;

    // As the observation list's Compare, keyed by id.
    int Compare(const CObjDefList& other) const;

    // ---- command buffer (block number from 1; the caller holds the lock);
    // records are taken as they are ----
    bool ReadFromIpc(const ICommandBuffer& buffer, int block);
    bool WriteToIpc(ICommandBuffer& buffer, int block);

    // ---- project block file (the file positioned at the block's header) ----
    // Block 5; every record gets size 384, version 5 and sub-version 0.
    bool WriteToFile(Orv::Project::BinaryFile& file);
    // Appends the records of the block, each converted from its layout
    // (without record headers every record is of version 2). False at the
    // first record that does not lie whole inside the block, whose
    // sub-version is not supported; records read before stay.
    bool ReadFromFile(Orv::Project::BinaryFile& file, bool withRecordHeaders);

    // An old record of `version` 0 to 4 whose bytes are `old` (exactly the
    // layout's size) as a current record, initialised first; false for
    // another version or size. Versions 1 to 4 also hand out their legacy
    // height data.
    static bool ConvertOldRecord(int version, const std::uint8_t* old, std::size_t size, sObjDef& out,
                                 sObjLegacyHeight* height = nullptr);
    // ---- settings stream ----
    // Version 5: per record its id and the settings apart from the record
    // header, name, reference node and reserved word (332 bytes).
    void WriteSettings(Orv::Project::BinaryFile& file) const;
    // Versions 0 to 5 (0 without the version byte). Each entry goes into
    // the record of its id, or is read and dropped when there is none; the
    // legacy tide definitions of versions 1 to 4 become tide strategies
    // whose ids go to the first entry of heightBlock. A stream that ends
    // inside an entry stops there (false); that entry changes nothing.
    bool ReadSettings(Orv::Project::BinaryFile& file, const CNodeDefList* nodes, const CObsDefList* observations,
                      const CAdjDefList* adjustments, Orv::Tides::CTideSettings* tides, bool withVersion);

    // The size of the old layout of a version (0 for none).
    static std::size_t OldRecordSize(int version);
};
