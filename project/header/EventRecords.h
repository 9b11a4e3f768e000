#pragma once
// Services for event records without knowing each layout: the event type a
// header record produces (by its version), the text naming a header
// record's version, the size of an event record and its time stamp.
//
// An event record given to these functions holds at least its type's fixed
// size (GetEventRecordFixedSize); every field read or written lies inside it.

#include "foundation/time/OrvTime.h"

#include <cstdint>
#include <string>

struct sHdrEntry;

std::int32_t GetEventType(std::int32_t headerType, std::int32_t version);
// The version is the payload's first int32 for the versioned types (0 when
// the payload is shorter), else 0.
std::int32_t GetEventTypeOfEntry(const sHdrEntry& entry);

// mode 1: "%d (%s)", mode -1: "%s (%d)", else the text alone; a type without
// version names gives the version number alone whatever the mode.
std::string GetRecordVersionName(std::int32_t type, std::int32_t version, int mode);

void GetEventRecordSizeInfo(std::int32_t type, std::int32_t& fixedSize, std::int32_t& variable);
std::int32_t GetEventRecordFixedSize(std::int32_t type);
// The whole size of a variable record from its own fields, else the fixed
// size. A computed size below the fixed size or beyond int32 gives 0.
std::int32_t GetEventRecordSize(std::int32_t type, const void* record);

// Invalid for types without a time field.
CORVTime GetEventTime(std::int32_t type, const void* record);
// Also writes the SYSTEMTIME copy where the type keeps one (zeros for an
// invalid time). Types without a time field are left untouched.
void SetEventTime(std::int32_t type, void* record, const CORVTime& time);
// Zeroes the 16-byte secondary time; false for types without one.
bool ClearEventSecondaryTime(std::int32_t type, void* record);
