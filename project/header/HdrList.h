#pragma once
// The project's header definitions: typed records (types, sizes and names
// of the record dictionary) describing the survey set-up, kept in the order
// they were read or added. The list is read from and written to block 33 of
// the project block file (each record followed by the offset of its first
// event) and a block of the host's command buffer (each record behind a
// 28-byte entry image).
//
// Payload sizes come from the host and the file. From the file a record of a
// dictionary type must have its dictionary size; from the command buffer any
// size that lies inside the block is kept, so readers of a payload go
// through the entry's size (sHdrEntry::PayloadAt) rather than assume it.

#include "project/definitions/ICommandBuffer.h"
#include "project/file/BinaryFile.h"
#include "project/header/DriverSettings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CHdrSubList;
class CSysDefList;
struct sHeightReference;
struct sObjDef;
struct sSysDef;
struct sShapePoint;

struct sHdrEntry {
    std::unique_ptr<std::uint8_t[]> data;   // `size` bytes, owned; never null
    std::int32_t type = 0;
    std::int32_t size = 0;
    std::int32_t eventOffset = -1;          // offset of the first event in file block 7; -1 none
    std::int32_t oldLink = -1;              // second trailing value of the old header block 1
    std::uint32_t filePosition = 0xFFFFFFFFu;  // where eventOffset was last read or written
    std::uint8_t flag = 0;                  // carried unchanged by every copy, read and write
    std::uint8_t padding[3] = {0, 0, 0};    // of the command-buffer image, carried as they are

    // A zero-filled payload of `size` bytes.
    explicit sHdrEntry(std::int32_t type = 0, std::int32_t size = 0);
    std::unique_ptr<sHdrEntry> Clone() const;

    // The payload bytes [offset, offset + length), or null when they do not
    // all lie inside the payload.
    const std::uint8_t* PayloadAt(std::size_t offset, std::size_t length) const;
    std::uint8_t* PayloadAt(std::size_t offset, std::size_t length);
    // The zero-terminated text at `offset`, bounded by the payload's end.
    std::string_view TextAt(std::size_t offset) const;
    // Grows the payload to at least `length` bytes (new bytes zero).
    void EnsureSize(std::int32_t length);
};

// Size of the command-buffer entry image in front of each payload.
inline constexpr std::size_t kHdrEntryImageSize = 28;

class CHdrList {
public:
    CHdrList() = default;
    CHdrList(const CHdrList& other);
    CHdrList& operator=(const CHdrList& other);
    CHdrList(CHdrList&&) noexcept = default;
    CHdrList& operator=(CHdrList&&) noexcept = default;
    ~CHdrList() = default;

    // Deletes every entry and payload. The caches keep their values.
    void RemoveAll();
    std::size_t GetCount() const { return entries_.size(); }
    bool IsEmpty() const { return entries_.empty(); }
    sHdrEntry* GetAt(std::size_t index) const { return index < entries_.size() ? entries_[index].get() : nullptr; }

    // GPS time minus UTC in seconds (type 139; default 18) and the survey
    // unit's metres per unit (type 153 at +40; default 1). Refreshed when a
    // record of the type is appended or its payload is overwritten by this
    // class; removing the record leaves the last value.
    double GetUtcToGpsSeconds() const { return utcToGpsSeconds_; }
    double GetUnitToMetres() const { return unitToMetres_; }

    int CountRecords(std::int32_t type) const;
    int CountRecordsOfTwoTypes(std::int32_t a, std::int32_t b, int* na, int* nb) const;
    int CountRecordsOfThreeTypes(std::int32_t a, std::int32_t b, std::int32_t c, int* na, int* nb, int* nc) const;

    // The n-th (from 1) record of the type: its payload, its payload and
    // event offset, or the entry; null when n < 1 or fewer exist.
    std::uint8_t* FindRecord(std::int32_t type, int n) const;
    std::uint8_t* FindRecordEx(std::int32_t type, int n, std::int32_t* eventOffset) const;
    sHdrEntry* FindEntry(std::int32_t type, int n) const;

    // Appends a record with a new payload of `size` bytes, filled from
    // `data` when given; returns the payload (null for a negative size).
    // Without data the caches are not refreshed from the empty payload.
    std::uint8_t* AddRecord(std::int32_t type, std::int32_t size, const void* data, std::int32_t eventOffset);
    // 1 when the n-th record of the type existed and was deleted, else 0.
    int RemoveRecord(std::int32_t type, int n);
    // Deletes every record of the type; for type 210 only those whose int32
    // at +4 equals the key, for 269 and 270 those whose int32 at +0 does.
    int RemoveRecordsByKey(std::int32_t type, std::int32_t key);

    // Makes the records of the type match the sub-list: surplus records are
    // removed from the front, missing ones appended, then element k is
    // copied over the k-th record's payload (`size` bytes).
    int ReplaceRecords(const CHdrSubList& subList, std::int32_t type, std::int32_t size);
    int ReplaceRecordsOfEitherType(const CHdrSubList& subList, std::int32_t typeA, std::int32_t typeB,
                                   std::int32_t size);

    // Appends the records of project-file block 33 (or the old block 1).
    // 0 when neither block exists or a record is malformed (records read
    // before stay); with reportFlag the failure is logged as a warning that
    // names the file. A non-zero upgradeMode runs UpgradeRecords afterwards.
    int ReadFromFile(Orv::Project::BinaryFile& file, int reportFlag, int upgradeMode);
    // Writes block 33; mode 1 writes -1 as every event offset (and keeps it).
    int WriteToFile(Orv::Project::BinaryFile& file, int mode);

    // Appends the entries of a command-buffer block (number from 1). An
    // entry image that does not fit the block, or whose payload size is
    // negative or runs past the block, ends the read with 0 (entries before
    // it stay, logged). A block index past the buffer's blocks throws
    // std::out_of_range from the buffer.
    int ReadFromIpc(const ICommandBuffer& buffer, int block);
    // Resizes the block to the entry images and payloads, writes them (the
    // address word as 0) and sets the record count; 0 when the block could
    // not take them.
    int WriteToIpc(ICommandBuffer& buffer, int block);

    // Turns the records of older layouts into their current successors after
    // a file read. The full sequence (fullMode) runs for files without an
    // events block or with upgrade mode 2.
    void UpgradeRecords(int upgradeMode, bool hasEventBlock);

    // ---- driver settings (Driver Setting records, type 256) ----
    // Every setting of the system; when two records of the system carry the
    // same name the later one wins.
    DriverSettingMap GetDriverSettings(std::int32_t systemId) const;
    // The value of the first record of the system with exactly this name;
    // empty when there is none.
    std::string GetDriverSetting(std::int32_t systemId, std::string_view name) const;

    // ---- geodetic records (HdrListGeodetic.cpp) ----
    // Ellipsoids are the Datum Ellipsoid records (13) by their id at +0;
    // GNSS systems, DGPS sources and position records name them by id or by
    // index (id - 1). Look-ups scan from the head and take only records of
    // at least their dictionary size.
    std::uint8_t* FindDatumEllipsoidRecord(std::int32_t id) const;
    // The first record whose ids at +0, +4 are (a, b) or (b, a).
    std::uint8_t* FindDatumShiftRecord(std::int32_t a, std::int32_t b) const;     // 206
    std::uint8_t* FindDatumShiftRecord188(std::int32_t a, std::int32_t b) const;  // 188
    std::uint8_t* FindDatumEpochRecord(std::int32_t a, std::int32_t b) const;     // 246
    std::uint8_t* FindDatumEpochRecord247(std::int32_t a, std::int32_t b) const;  // 247
    bool HasDatumShiftRecord(std::int32_t a, std::int32_t b) const;
    bool HasDatumShiftRecord188(std::int32_t a, std::int32_t b) const;
    // The first ellipsoid with the same parameters and names, else the last
    // one with the same parameters; null for null or no match.
    std::uint8_t* FindMatchingEllipsoidRecord(const void* ellipsoid) const;
    // The first ellipsoid that is the system's (its id and names), else the
    // last one whose names match the system's.
    std::uint8_t* FindEllipsoidRecordForGnssSystem(const void* gnssSystem) const;
    int FindEllipsoidIndexOne() const;  // 0 when an ellipsoid has id 1, else -1
    bool HasEllipsoidOne() const;
    // The smallest id of a full WGS 84 match; with fallbacks, without one,
    // the smallest of a GRS 80 / ITRF full match, else of the same ellipsoid.
    bool FindWgs84EllipsoidId(std::int32_t* id, bool allowFallbacks) const;
    int GetWgs84EllipsoidIndex(bool allowFallbacks) const;
    bool FindGrs80EllipsoidId(std::int32_t* id, bool allowFallback) const;
    // Null realisation: any ITRF datum.
    bool FindItrfEllipsoidId(std::int32_t* id, const char* realisation) const;
    std::int32_t NextEllipsoidId() const;
    // Renumbers an ellipsoid in every record that names it.
    void ChangeEllipsoidId(std::int32_t oldId, std::int32_t newId);
    // Maps the ids of another project's ellipsoids (copies of type-13
    // payloads) to the matching local ones and rewrites the references of
    // the GNSS systems, DGPS sources and position records; references to an
    // ellipsoid without a local match fall back to ellipsoid 1, GNSS systems
    // naming it are removed. False when nothing is to be mapped.
    bool MergeEllipsoidIds(const CHdrSubList& ellipsoids);
    static std::string GetSurveyDatumName(std::int32_t id);
    static std::string GetSurveyDatumNameOfIndex(int index);

    std::int32_t GetEllipsoidIdOfPositionSystem(const sSysDef* system) const;  // -1 none
    int GetEllipsoidIndexOfPositionSystem(const sSysDef* system) const;        // at least 0
    std::uint8_t* FindEllipsoidRecordForPositionSystem(const sSysDef* system) const;
    std::int32_t GetGnssSystemIdForEllipsoid(std::int32_t ellipsoidId) const;
    std::int32_t GetEllipsoidIdForGnssSystem(std::int32_t gnssSystemId) const;
    std::int32_t NextGnssSystemId() const;

    std::int32_t GetProjectionKey() const;  // -1 without a Projection record
    std::int32_t GetLocalGridKey() const;   // -1 without a Local Grid record
    // Zeroes the outputs (80-byte Projection, 176-byte Local Grid, 64-byte
    // parameter block), copies the records that exist and fills the block
    // from the first method record of 17, 18, 19, 20, 21, 22, 237. False
    // without a Projection record or a method record.
    bool GetProjectionParameters(std::uint8_t* projection, std::uint8_t* localGrid, std::uint8_t* parameters) const;
    // Makes the Survey Unit record's unit (else the metre) and the degree
    // current in the unit library; true when the record exists.
    bool ApplySurveyUnit() const;
    bool GetSurveyUnitRecord(std::uint8_t* out48) const;
    // The Chart Datum record's block at +592 (second) or +16; zeros and
    // false without the record.
    bool GetChartDatumHeightReference(sHeightReference* out, bool second) const;
    // Stores the year in the Datum Epoch records (247) of kind 2 whose epoch
    // is not set (before 1900), or in all of kind 2; true when one changed.
    bool StampDatumEpochs(bool all);
    bool StampDatumEpochsWith(double year, bool all);

    // ---- derived header data (HdrListDerived.cpp) ----
    // Summary record (24): object, node and ellipsoid counts and the unit
    // code; one is added when there is none.
    void RefreshSummaryRecord();
    // The counters of the Object (166, 267) and Gun Array (168) records.
    void RecountObjectStatistics();
    void RecountGunArrayStatistics();
    // The values the Corrections records (140) take from the Fixed Node and
    // type-141 records of their observation.
    void RefreshCorrectionsRecords();
    // Replaces the list's definitions by one per object-like header record
    // (166, 267, 167, 168, 169, 229, in that order).
    void BuildObjectDefinitions(class CObjDefList& list) const;
    // Initialises the definition and fills it from the Chart Datum and its
    // Reference Point record; nothing for null.
    void CompleteObjectDefinition(sObjDef* definition) const;
    std::string GetLineName() const;        // empty without a Line Name record
    std::int32_t GetLineNameWord() const;   // -1 without one
    std::uint8_t IsMetaDataFlagSet() const;  // 0 without a Meta Data record
    // Sets the flag; the record, or null without one.
    std::uint8_t* SetMetaDataFlag();

    // ---- look-ups by key ----
    // One scan from the head; the first record of the type whose key fields
    // match gives its payload (the list's own, not a copy), else null. Keys
    // are int32 at the payload offsets named. Only records at least as long
    // as their type's dictionary size take part, so a returned payload holds
    // every field of its layout. "Number" keys of 10000 or more are taken
    // modulo 10000 (10003 finds 3); a key argument marked "or -1" matches
    // any value when it is -1. A negative id, where noted, takes the first
    // record of the type.
    std::uint8_t* FindObjectRecord(std::int32_t id) const;            // 166: +40; negative: first
    std::uint8_t* FindObjectBaseRecord(std::int32_t id) const;        // 267: +40; negative: first
    std::uint8_t* FindShapeRecord(std::int32_t id, std::int32_t n) const;  // 268: +0, +4; negative id: first
    std::uint8_t* FindStreamerRecord(std::int32_t id) const;          // 167: +40; negative: first
    std::uint8_t* FindGunArrayRecord(std::int32_t id) const;          // 168: +40; negative: first
    std::uint8_t* FindTowedBuoyRecord(std::int32_t id) const;         // 169: +40; negative: first
    std::uint8_t* FindPipeBundleRecord(std::int32_t id) const;        // 229: +0; negative: first
    // 201: +28 = ref and the float32 at +32, +36, +40 exactly x, y, z (a NaN
    // never matches).
    std::uint8_t* FindNodeRecordByOffsets(std::int32_t ref, float x, float y, float z) const;
    std::uint8_t* FindNodeRecord(std::int32_t number) const;          // 201: +4 = number
    std::uint8_t* FindObservationRecord(std::int32_t id) const;       // 65: +4
    std::uint8_t* FindObservationSetupRecord(std::int32_t id) const;  // 68: +4
    std::uint8_t* FindSimplifiedAttRecord(std::int32_t key, std::int32_t sub) const;      // 244: +12, +8 or -1
    std::uint8_t* FindFullHarmonicsAttRecord(std::int32_t key, std::int32_t sub) const;   // 245: +12, +8 or -1
    std::uint8_t* FindOldGnssPositionRecord(std::int32_t number, std::int32_t sub) const; // 73: +4, +8 or -1
    std::uint8_t* FindGnssPositionRecord(std::int32_t number, std::int32_t sub) const;    // 205: +4, +8 or -1
    std::uint8_t* FindGnssRecord(std::int32_t number, std::int32_t sub) const;            // 258: +12, +16 or -1
    // 230: a link touches the node number when its +0 or +4 is it; k = -1
    // takes the first such link, k >= 1 the k-th, other k none.
    std::uint8_t* FindNodeLinkRecord(std::int32_t node, int k) const;
    std::uint8_t* FindGnssSystemRecord(std::int32_t id) const;        // 71: +0
    // 71: +0 = id; else the last record whose +16 is `alt`.
    std::uint8_t* FindGnssSystemOrDefault(std::int32_t id, std::int32_t alt) const;
    std::uint8_t* FindDredgingRecord(std::int32_t id) const;          // 207: +0 or -1
    std::uint8_t* FindFirstDredgingRecord() const;                    // 207
    std::uint8_t* FindLatestDredgingRecord() const;                   // 207: greatest +44, the first of equals
    std::uint8_t* FindDredgingRecord208(std::int32_t id) const;       // 208: +4
    std::uint8_t* FindDredgingRecord209(std::int32_t id) const;       // 209: +4
    std::uint8_t* FindDredgingRecord217(std::int32_t a, std::int32_t b) const;  // 217: +8 = a, +4 = b
    std::uint8_t* FindDredgingRecord225(std::int32_t id) const;       // 225: +4
    std::uint8_t* FindDumpingRecord(std::int32_t id) const;           // 264: +4
    std::uint8_t* FindControlRecord(std::int32_t id) const;           // 231: +4
    // +4 = id; the entry's event offset is written where the caller asks.
    std::uint8_t* FindWaterColumnRecord(std::int32_t id, std::int32_t* eventOffset = nullptr) const;  // 240
    std::uint8_t* FindSnippetsRecord(std::int32_t id, std::int32_t* eventOffset = nullptr) const;     // 243
    std::uint8_t* FindMultibeamRecord(std::int32_t id, std::int32_t* eventOffset = nullptr) const;    // 220
    std::uint8_t* FindAdcpRecord(std::int32_t id, std::int32_t* eventOffset = nullptr) const;         // 262
    std::uint8_t* FindRecord273(std::int32_t id, std::int32_t* eventOffset = nullptr) const;          // 273
    // Keyed by another record of `size` bytes (none when it is null or too
    // short): 234 whose +4, +8 are its +68, +72; 234 and 219 whose +4, +8
    // are its +4, +8.
    std::uint8_t* FindRawDataRecordFor(const void* record, std::size_t size) const;
    std::uint8_t* FindRawDataRecordLike(const void* record, std::size_t size) const;
    std::uint8_t* FindSinglebeamRecordLike(const void* record, std::size_t size) const;

    // The node at the other end of the link FindNodeLinkRecord(node, k)
    // takes; -1 when it takes none.
    std::int32_t GetLinkedNode(std::int32_t node, int k) const;
    // Bit 0 of `which` asks for links whose +0 is the node number, bit 1 for
    // links whose +4 is; true at the first such link in `links` (copies of
    // Node Link records) or, without one, in this list's Node Link records.
    bool IsNodeLinked(std::int32_t node, int which, const CHdrSubList* links = nullptr) const;
    // Replaces the contents of `list` by 64-byte copies of the type-210
    // records whose +4 is `id`.
    void CollectDredgingRecords210(std::int32_t id, CHdrSubList& list) const;

    // ---- sensor set-up records of systems (HdrSetups.cpp) ----
    // Each look-up gives null (or 0) for a null system, a system of a type
    // it does not serve, or no match. The event offset of the matching entry
    // and the event type its record produces are written only where asked.
    // A system is named in its records by its device keys or its systemId.
    // 258 or 205 (the first of either) by device keys; a 258 record gets
    // the systemId written into its +4. Type 12 systems.
    std::int32_t FindGnssPositionForSystem(const sSysDef* system, std::uint8_t** record258,
                                           std::uint8_t** record205, std::int32_t* eventOffset,
                                           std::int32_t* eventType) const;
    std::uint8_t* FindGnssRecord258ForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                             std::int32_t* eventType) const;
    // 260 or 128 by device keys 1, 2. Type 2 systems.
    std::int32_t FindUsblRecordForSystem(const sSysDef* system, std::uint8_t** record260,
                                         std::uint8_t** record128, std::int32_t* eventOffset,
                                         std::int32_t* eventType) const;
    std::uint8_t* FindUsblSystemRecord202(const sSysDef* system, std::int32_t* eventOffset,
                                          std::int32_t* eventType) const;
    std::uint8_t* FindUsblSystemRecord195(const sSysDef* system, std::int32_t* eventOffset,
                                          std::int32_t* eventType) const;
    // Both a 202 and a 195 record of the system: 260 when a USBL record
    // keyed like the 202 one exists, else 128; 0 while the pair is missing.
    std::int32_t FindUsblSetupForSystem(const sSysDef* system, std::uint8_t** record202,
                                        std::uint8_t** record195, std::int32_t* eventOffset,
                                        std::int32_t* eventType) const;
    std::uint8_t* FindPrhRecordForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                         std::int32_t* eventType) const;            // 226, type 3
    std::uint8_t* FindSinglebeamRecordForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                                std::int32_t* eventType) const;     // 219, types 1, 35
    std::uint8_t* FindMultibeamRecordForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                               std::int32_t* eventType) const;      // 220, type 20
    std::uint8_t* FindMultitransducerRecordForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                                     std::int32_t* eventType) const;  // 221, type 26
    std::uint8_t* FindSideScanRecordForSystem(const sSysDef* system, std::int32_t* eventOffset,
                                              std::int32_t* eventType) const;       // 173, type 27

    // The GNSS system key of the first position record of a type-12 system;
    // -1 without one.
    std::int32_t GetGnssSystemIdOfPositionSystem(const sSysDef* system) const;
    // Renumbers a GNSS system in the records that name it.
    void ChangeGnssSystemId(std::int32_t oldId, std::int32_t newId);
    std::uint8_t* FindSquatModelRecord(const sObjDef* object) const;        // 213: +0 = id
    std::uint8_t* FindReferencePointRecord(const sObjDef* object) const;    // 197: +0 = id
    std::uint8_t* FindReferencePointRecord(std::int32_t objectId) const;
    std::uint8_t* FindPpsRecord(std::int32_t key) const;                    // 241: +4
    std::uint8_t* FindPpsTimetagRecord(std::int32_t key) const;             // 249: +4
    // Zeroes the payload outputs given and clears the flags, then copies the
    // last 241 (+4), 249 (+4) and 251 (+8) record of the key.
    void GetPpsRecords(std::int32_t key, std::uint8_t* pps72, std::uint8_t* timetag80, std::uint8_t* pulse80,
                       bool* hasPps, bool* hasTimetag, bool* hasPulse) const;
    // The override of the first 220, else 221, else 173 record of the
    // system when its flag is set; the default otherwise.
    double GetSonarOverrideValue(std::int32_t systemId, double defaultValue) const;
    // Overwrites the first record keyed like the given payload (128: +0, +4,
    // +8 of 36 bytes; 260: +4, +8, +12 of 72 bytes).
    bool UpdateUsblRecord128(const void* payload);
    bool UpdateUsblRecord260(const void* payload);
    // The height reference block of a GNSS position record; zeroed and false
    // without a match.
    bool GetGnssHeightReference(sHeightReference* out, std::int32_t number, std::int32_t subKey) const;
    bool GetGnssHeightReferenceForSystem(sHeightReference* out, const sSysDef* system) const;

    // ---- integrity, version and survey unit (HdrListVersion.cpp) ----
    // Creates or truncates the text file and writes one line per entry whose
    // type is 0 or less or whose payload is empty, naming the entry by its
    // index (GetAt). False when an entry was bad or the file could not be
    // created (logged).
    bool CheckIntegrity(const std::string& path) const;
    // From the first Version record (type 151): words below 100 are major
    // and minor (build 2), else number and build. Without one: 700, 21 for an
    // empty list, 0, 0 otherwise.
    std::int32_t GetVersionNumber() const;
    std::int32_t GetVersionBuild() const;
    // "6.20.0002"; "< 6.20.0000" for a list without a Version record, and
    // the current version's text for an empty one. Always with '.'.
    std::string GetVersionText() const;
    // Stamps 700, 21: an existing record only with `force`. True when the
    // list changed.
    bool SetCurrentVersion(bool force);
    bool SetVersion(std::int32_t number, std::int32_t build);
    // The name of the first Survey Unit record, else the unit library's
    // name of unit 1.
    std::string GetSurveyUnitName() const;
    // The first two '.'-separated parts of the Meta Data record's version
    // text as one number (7.3.1 gives 7.3), 0 with fewer parts. A text that
    // is no number throws std::invalid_argument, one beyond double's range
    // std::out_of_range.
    double GetMetaDataVersion() const;

    // ---- BLOBs: index (269) and 2048-byte chunk (270) records (HdrListBlob.cpp) ----
    // Reading never trusts the records: a missing or malformed chunk gives
    // an empty result, a short content keeps what was read before its end.
    std::int32_t NewBlobId() const;
    void WriteBlob(std::int32_t id, const std::string& tag, const std::vector<std::uint8_t>& payload);
    void ReadBlob(std::int32_t id, std::string& tag, std::vector<std::uint8_t>& payload) const;
    void DeleteBlob(std::int32_t id);
    // The outline of an object: inline in an old-form Object record (166),
    // else in the BLOB of its Shape record (268, shape 1).
    bool GetObjectShape(std::int32_t objectId, std::vector<sShapePoint>& points) const;
    void SetObjectShape(std::int32_t objectId, const std::vector<sShapePoint>& points);
    // The list's WKT text (WKT1 record, type 272); empty and -1 without one.
    void GetWkt(std::string& text, std::int32_t& blobId) const;
    std::string GetWktText() const;
    // Nothing for an empty text; a BLOB id of -1 keeps the record's id (or
    // takes a new one).
    void SetWkt(const std::string& text, std::int32_t blobId);
    // The WKT text of a GNSS record: `gnssRecord` is the payload of one of
    // this list's type-258 records (FindGnssRecord); any other pointer
    // counts as no record.
    void GetGnssWkt(const std::uint8_t* gnssRecord, std::string& text) const;
    void SetGnssWkt(std::uint8_t* gnssRecord, const std::string& text);

    // ---- upgrade steps and reference repairs (HdrListUpgradeSteps.cpp, HdrListRepairs.cpp) ----
    // Each step turns the records of its old type(s) into their successors:
    // one per old record in list order, appended at the tail with event
    // offset -1 unless noted, then every record of the old type is removed.
    // A list without old records is left alone. Old payloads are read only
    // inside their size (they may come from the command buffer).
    void UpgradeLineNameRecords();      // 1 -> 176
    void UpgradeObjectRecords();        // 25 -> 166
    // 166 -> 267 with the outline in a Shape record's BLOB (full mode).
    void UpgradeObjectShapes();
    void UpgradeTowedObjectRecords();   // 26, 27, 28 -> 167, 168, 169
    void UpgradeDatumShiftRecords();    // 14 -> 206
    void UpgradeChartDatumRecords();    // 160, 179, 184, 198, 203 -> 228
    void UpgradeReferencePointRecords();  // 29, 182 -> 197
    void UpgradeSquatModelRecords();    // 162, 163 -> 213, 214
    void UpgradeSoundVelocityRecords();  // 35, 36 -> 193, 194
    void UpgradeFixedNodeRecords();     // 63 (with 142), 180 -> 204
    void UpgradeVariableNodeRecords();  // 64 -> 201
    // 37, 38 -> 202, 195, carrying the event offsets.
    void UpgradeUsblSystemRecords();
    // 128 -> 260 carrying the event offsets (full mode); without any, the
    // state word +0 of the new (or all) USBL records becomes 1.
    void UpgradeUsblRecords();
    // Appends the type-260 successor of a type-128 entry.
    std::uint8_t* MakeUsblRecord(const sHdrEntry& old);

    // One datum shift without methods whose epoch companions carry epochs
    // gets the epoch methods (true); none gets four records on the first two
    // ellipsoids (false).
    bool SetDatumShiftDefaults();
    // Missing 188, 246 and 247 companions of every datum shift appended;
    // without a datum shift all of them removed.
    void AddDatumCompanions();
    // Projection kinds 13 and 12 keep their parameters in a Lambert record
    // in old files: it becomes an Oblique Mercator or Tangent Plane record.
    void ConvertLambertRecord();
    // Points every GNSS System at its ellipsoid (removing those without
    // one) and adds a system for every ellipsoid that has none.
    bool SyncGnssSystemsWithEllipsoids();
    // Ellipsoid indexes beyond the Datum Ellipsoid records become 0 and the
    // GNSS system numbers of the records and their system definitions (+68)
    // are made to agree. False without ellipsoids.
    bool RepairGnssRecordRefs(const CSysDefList& systems);       // 258
    bool RepairGnssPositionRefs(const CSysDefList& systems);     // 205
    bool RepairOldGnssPositionRefs(const CSysDefList& systems);  // 73
    bool RepairFixedNodeRefs();                                  // 204

    // ---- upgrade sequence, later steps and repairs (HdrListUpgrade.cpp, HdrListUpgradeSteps2.cpp) ----
    // Entry helpers of the steps: AddEntry appends a prepared entry,
    // SetRecordPayload copies at most the payload's size into the record of
    // the type that owns `payload`; both refresh the cached time offset and
    // unit factor.
    void AddEntry(std::unique_ptr<sHdrEntry> entry);
    void SetRecordPayload(std::int32_t type, std::uint8_t* payload, const void* bytes, std::size_t length);
    void ClearEventOffsets();
    // 125 -> 215 holding 0, unless the first 125 has an event offset.
    void UpgradeTimeSyncRecord();
    void UpgradeDgpsSourceRecords();       // 76 -> 200
    // 73 -> 205; nothing when any 73 has an event offset.
    void UpgradeOldGnssPositionRecords();
    void UpgradeGnssPositionRecords();     // 164, 181, 199 -> 205
    // 73, 205 -> 258 (full mode); without event offsets the state word +0 of
    // the records made (or, with none made, all) becomes 1.
    void UpgradeToGnssRecords();
    std::uint8_t* MakeGnssRecordFromOld(const sHdrEntry& old);       // from 73
    std::uint8_t* MakeGnssRecordFromPosition(const sHdrEntry& old);  // from 205
    // Observations of kind 60 become kind 97 with a GNSS Height record (78).
    void UpgradeGnssHeightObservations();
    // The sensor steps carry event offsets; without any among the converted
    // records every successor type record without one gets its state word.
    void UpgradeSinglebeamRecords();       // 34, 183, 190 -> 219
    void UpgradePrhSensorRecords();        // 40, 196 (with 41, 154), 218 -> 226
    void UpgradeMultibeamRecords();        // 144, 191 -> 220
    void UpgradeMultitransducerRecords();  // 170, 192 -> 221
    // An old record whose system already has a current record is dropped.
    void UpgradeRawDataRecords();          // 157 -> 238
    void UpgradeEventingRecords();         // 177 -> 254
    void UpgradeSubBottomRecords();        // 257 -> 265 and 266
    // Moves the detail records of every Dredging record not yet upgraded to
    // its heads' reference points.
    void UpgradeDredgingSystems();
    void FixPpsTimetagRecords();
    void LinkObservationSetups();
    void CheckEllipsoidUnits();
    void NormaliseHeightReferences();
    // Not idempotent: each call changes the next (x, 33) record.
    void FixObservationSetup129();

private:
    sHdrEntry* Append(std::unique_ptr<sHdrEntry> entry);
    void RefreshCaches(const sHdrEntry& entry);
    void AppendCopiesOf(const CHdrList& other);

    std::vector<std::unique_ptr<sHdrEntry>> entries_;
    double utcToGpsSeconds_ = 18.0;
    double unitToMetres_ = 1.0;
};

// Plain payload copies of the records of one or two types, for editing all
// records of a type at once and writing them back with ReplaceRecords.
class CHdrSubList {
public:
    CHdrSubList() = default;
    // Each element of `other` copied to `elementSize` bytes.
    CHdrSubList(const CHdrSubList& other, std::size_t elementSize);
    CHdrSubList(std::int32_t type, const CHdrList& list, std::size_t elementSize);
    CHdrSubList(std::int32_t typeA, std::int32_t typeB, const CHdrList& list, std::size_t elementSize);

    // Replaces the elements by the first `elementSize` bytes of the payload
    // of every record of the type(s), in list order. A payload shorter than
    // that is copied whole and the rest of its element is zero.
    void Fill(std::int32_t type, const CHdrList& list, std::size_t elementSize);
    void FillTwoTypes(std::int32_t typeA, std::int32_t typeB, const CHdrList& list, std::size_t elementSize);

    // Writes element i as record i of the block and sets the record count;
    // the block must hold room for them (0 when it does not).
    int WriteToIpc(ICommandBuffer& buffer, int block) const;
    // Appends one element per record of the block, each as long as the
    // block's record size; 0 for a block whose records do not fit it.
    int ReadFromIpc(const ICommandBuffer& buffer, int block);

    void RemoveAll() { elements_.clear(); }
    std::size_t GetCount() const { return elements_.size(); }
    const std::vector<std::uint8_t>& GetAt(std::size_t index) const { return elements_.at(index); }
    std::vector<std::uint8_t>& GetAt(std::size_t index) { return elements_.at(index); }
    void AddTail(std::vector<std::uint8_t> element) { elements_.push_back(std::move(element)); }

private:
    std::vector<std::vector<std::uint8_t>> elements_;
};
