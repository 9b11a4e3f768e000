#pragma once
// The raw-data record dictionary: one numbering of record types (0 to 275)
// for the header records of the header list and the event records of the
// project file. For every type an identifier ("i" + class letter H, E, T, C
// or K + four or five characters) and a name; for header records the payload
// size, the key fields that identify a record and a display label.
//
// Every function that looks into a payload is given the payload's length:
// a payload from the host need not be as long as its type says, and no read
// goes past its end (a key beyond it reads as -1, a text stops at its end).

#include <cstddef>
#include <cstdint>
#include <string>

// Identifier (wantIdentifier) or name of a record type. Types 263, below 0
// and above 275 give "Unsupported (<type>)". The types named by their payload
// take the name from the payload text when one is given and not empty.
std::string GetRecordTypeName(int type, bool wantIdentifier, const void* payload = nullptr,
                              std::size_t payloadSize = 0);

// Payload size of a header record type; 0 for types without a fixed size.
std::int32_t GetRecordSize(int type);

// Writes each key whose output is given; keys the type lacks, or that lie
// beyond the payload, are -1.
void GetRecordKeys(int type, const void* payload, std::size_t payloadSize, std::int32_t* key1,
                   std::int32_t* key2, std::int32_t* key3);

std::string GetRecordLabel(int type, const void* payload, std::size_t payloadSize);

bool IsGeodeticRecordType(int type);
bool IsGnssRecordType(int type);
bool IsDgpsRecordType(int type);

// Header record types used by name.
inline constexpr int kHdrTypeUtcToGps = 139;
inline constexpr int kHdrTypeSurveyUnit = 153;

// The vertical reference of a position inside header records 204 and 258
// (at +32), 205 (at +16) and 228 (at +16 and +592): a geoid or level model
// by code with two values. Bytes not named are zero after initialisation and
// carried unchanged.
struct sHeightReference {
    std::int32_t firstWord;
    std::int32_t derivedWord1;
    std::int32_t geoidModelCode;      // 2..998 name a geoid model; 0 or less: none
    char geoidModelFile[261];
    std::uint8_t reserved1[3];
    std::int32_t derivedWord2;
    std::int32_t levelModelCode;      // 1001..1998 name a level model; 1000: none
    std::uint8_t reserved2[268];
    double value1;
    double value2;
    std::uint8_t reserved3[8];
};
static_assert(sizeof(sHeightReference) == 576, "height reference block is 576 bytes");
static_assert(offsetof(sHeightReference, geoidModelFile) == 12);
static_assert(offsetof(sHeightReference, derivedWord2) == 276);
static_assert(offsetof(sHeightReference, levelModelCode) == 280);
static_assert(offsetof(sHeightReference, value1) == 552);
static_assert(offsetof(sHeightReference, value2) == 560);

// The payload offsets of the three ellipsoid indexes (ellipsoid id - 1) of
// the position records 204, 258 (block at +32) and 205 (block at +16): the
// block's firstWord, derivedWord1 and derivedWord2. False for other types.
bool GetEllipsoidIndexOffsets(int headerType, std::size_t (&offsets)[3]);

// Initialises the block from a first word, a combined model code (geoid code
// in the low, level code in the high 16 bits) and two values.
void InitHeightReference(sHeightReference& block, std::int32_t firstWord, std::int32_t combinedModelCode,
                         double value1, double value2);
std::int32_t GetHeightReferenceKind(const sHeightReference& block, int headerType);
// The first word, or 0 when it is -1.
std::int32_t GetHeightReferenceFirstWord(const sHeightReference& block);
