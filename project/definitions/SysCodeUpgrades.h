#pragma once
// Upgrades of the driver codes of system definitions read from older project
// files (four-digit codes, devices filed under other system types, retired
// codes), and the default ASCII logger system. All work on records in
// memory.

#include "project/definitions/SysDef.h"

#include <cstdint>

class CSysDefList;

// A record of version 0 gets its code converted (false); a record of
// version 1 or more is left as it is (true); false for no record.
bool UpgradeSysDefCode(sSysDef* record);
// Replaces every retired driver code by its successor; whether any changed.
bool RenumberSysDefCodes(CSysDefList& list);
// The default ASCII logger system with the given id.
sSysDef MakeDefaultLoggerSystem(std::int32_t systemId);
// Appends the logger system, with the next free id (the largest id, at
// least 0, plus 1) stored in newId, when no record has its driver code;
// otherwise nothing changes, newId included.
void AddDefaultLoggerSystem(CSysDefList& list, std::int32_t& newId);
