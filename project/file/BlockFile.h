#pragma once
// The project block file: an int32 block count followed by blocks back to
// back, each an 8-byte header {int32 id, int32 payload size} and the payload.
// All integers little-endian, no padding. The first block of an id in file
// order is the one found; a retired block keeps its size and payload with
// its id set to 0, so the chain of headers stays intact. Whoever appends or
// removes blocks maintains the count; RecountBlocks repairs it.
//
// Sizes and counts come from the file and are not trusted: payload skips are
// unsigned (never backwards), a count above 10000 is not searched, walks end
// at the first header that cannot be read whole, and every copy is bounded
// by the bytes the file still holds.

#include "platform/SystemTime.h"
#include "project/file/BinaryFile.h"

#include <cstdint>
#include <string>
#include <vector>

class CHdrList;

struct sBlockHeader {
    std::int32_t id = 0;
    std::int32_t size = 0;
};
static_assert(sizeof(sBlockHeader) == 8, "block header is 8 bytes");

namespace BlockFile {

using File = Orv::Project::BinaryFile;

// Block ids.
inline constexpr std::int32_t kUnusedBlock = 0;
inline constexpr std::int32_t kHeaderDefinitionsOld = 1;
inline constexpr std::int32_t kObservationDefinitionsOld192 = 4;
inline constexpr std::int32_t kObjectDefinitions = 5;
inline constexpr std::int32_t kObservationEvents = 7;
inline constexpr std::int32_t kObservationEvents2 = 15;
inline constexpr std::int32_t kObservationFilterDefinitions = 19;
inline constexpr std::int32_t kVersionInformation = 26;
inline constexpr std::int32_t kPositionFilterDefinitions = 32;
inline constexpr std::int32_t kHeaderDefinitions = 33;
inline constexpr std::int32_t kHistoryInformation = 35;
inline constexpr std::int32_t kObservationDefinitionsOld200 = 37;
inline constexpr std::int32_t kNodeDefinitions = 38;
inline constexpr std::int32_t kObservationDefinitions = 40;
inline constexpr std::int32_t kSystemDefinitions = 43;

// Counts above this are not searched.
inline constexpr std::int32_t kMaxBlockCount = 10000;

// Positions the file at the header of the first block with that id. On
// failure the file is at offset 0 (after the count when the count is above
// the limit).
bool FindBlock(File& file, std::int32_t id);
// Finds the block and leaves the file just after its payload.
bool SkipPastBlock(File& file, std::int32_t id);

// Writes an 8-byte placeholder header and returns the payload start P.
std::uint64_t BeginBlock(File& file);
// Writes the header {id, size} at P - 8 and leaves the file at P + size.
void EndBlock(File& file, std::uint64_t payloadStart, std::uint64_t size, std::int32_t id);

// Reads the count and the first header; true when the count is positive and
// the header was read whole. The file is then at the first payload.
bool ReadFirstHeader(File& file, sBlockHeader& header);
// From the payload start of `header`, skips its payload and reads the next
// header; true when it was read whole.
bool ReadNextHeader(File& file, sBlockHeader& header);
// Reads a header at the current position and skips its payload.
bool SkipBlock(File& file);
// Leaves the file after the last counted block (or where the chain of
// headers ends first). False only when the stored count is negative.
bool SeekPastCountedBlocks(File& file);
std::int32_t GetBlockCount(File& file);

// Empties `bytes`, then walks the counted blocks: everything up to and
// including the first block 7 is skipped, every later block is appended as
// its header and payload. A block whose payload runs past the end of the
// file ends the walk without being appended. Returns whether a block 7 was met.
bool ReadBlocksAfterEvents(File& file, std::vector<std::uint8_t>& bytes);
// Copies the first block of that id, header and payload, to the destination
// at its current position. False without a destination, without such a
// block, or when its payload runs past the end of the source.
bool CopyBlock(File& file, File* destination, std::int32_t id);

// Set the ids of blocks to 0 in place: every block but 7 and 15, or every
// block of the given id. The position is restored afterwards.
void RetireAllButEventBlocks(File& file);
void RetireBlocks(File& file, std::int32_t id);
// Rewrites the count from the headers present; position restored.
void RecountBlocks(File& file);

// The int32 payload of block 26, or 0 when there is none.
std::int32_t GetVersionInformation(File& file);

std::string BlockTypeName(std::int32_t id);

// ---- event chains (EventChains.cpp) ----
// The records of one header record in an event block form a chain: each
// begins with the int32 offset of the next, relative to the block's payload
// start (the chain base); -1 ends it. Walks read a record only when it lies
// wholly inside its block, and end where a link does not move forward.
inline constexpr std::int32_t kFixDefinitionOld = 9;
inline constexpr std::int32_t kNodeDefinitionsOld = 12;
inline constexpr std::int32_t kFixEventsOld = 13;
inline constexpr std::int32_t kNodeEventsOld = 16;

// Writes the record (whose nextOffset the caller set to -1) at the current
// position and links it behind `last`; the file ends after the record.
int AppendChainedRecord(File& file, const void* data, std::uint32_t size, std::int32_t& first, std::int32_t& last,
                        std::uint64_t base);
// Old files: the first and last fix of blocks 9 and 13; all 0 when missing.
void GetFixRange(File& file, std::int32_t& firstNumber, SYSTEMTIME& firstTime, std::int32_t& lastNumber,
                 SYSTEMTIME& lastTime);
// Old files: the first and last node event time (block 12's chain in the
// block behind block 16); the outputs stay as they were without a chain.
void GetNodeEventTimeRange(File& file, SYSTEMTIME& firstTime, SYSTEMTIME& lastTime);
// Block 7: the chain of the first type-215 header record, else type 125.
// False, outputs untouched, without a chain; false also for a broken chain
// (outputs as far as the walk got). A chain of one record leaves the last
// outputs 0.
bool GetFixEventRange(File& file, const CHdrList& headers, std::int32_t& firstNumber, SYSTEMTIME& firstTime,
                      std::int32_t& lastNumber, SYSTEMTIME& lastTime);
// Block 7: the chain of the first type-149 header record.
bool GetHeartbeatTimeRange(File& file, const CHdrList& headers, SYSTEMTIME& firstTime, SYSTEMTIME& lastTime);

// ---- whole-file services (ProjectFileServices.cpp) ----
// File errors pass to the caller unless said otherwise.
// The block headers (walked to where they end, not by the count) and the
// history of the file as text lines; `lines` is emptied first.
void Dump(File& file, std::vector<std::string>& lines);
void Dump(File& file);
// Writes the source's header list (block 33, in writeMode) and system list
// (block 43), and a fresh history holding only action 2 (block 35), at the
// destination's position; the caller keeps the destination's count. 3, the
// blocks written; 0 without a destination.
int CopyProjectDefinitions(File& source, File* destination, int reportFlag, int upgradeMode, int writeMode);
// The version text and build of the file's header list (read with upgrade mode 1).
std::string GetVersionText(File& file);
std::int32_t GetVersionBuild(File& file);
// The survey unit name of the project file at `path`, opened as the history
// stamp opens it; empty (after the file error's report) when it cannot be
// opened or read. Never throws for file errors.
std::string GetSurveyUnitName(const std::string& path);

}  // namespace BlockFile

// Texts of small codes (taken as unsigned: a negative code is "any other").
std::string GetCodeTextA(int code);
std::string GetCodeTextB(int code);
std::string GetCodeTextC(int code);
// Sets the log module's interactive flag (only when it differs) and returns
// the one before.
bool SetLogInteractive(bool value);

// Seconds from the start to the end time of the first Meta Data header
// record (233); 0 without one or when either time has day 0.
double GetMetaDataDuration(const CHdrList& headers);
