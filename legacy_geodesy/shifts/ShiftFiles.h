#pragma once
// The grid files a datum-shift definition needs, a presence check that
// reports missing ones with the geodetic message texts, and the names and
// values of definitions by code. Definitions come from the process-wide
// shift definition list (GetShiftList).

#include <string>

class CProjectSettings;
class CShiftInfo;

// Results of CheckShiftFiles, as the datum transformation ORs them into its flags.
inline constexpr int kShiftFilesOk = 0;
inline constexpr int kShiftDefinitionUnknown = 32;
inline constexpr int kShiftFileMissing = 512;

// The file names of the definition of `code` by its type: -1 when no
// definition has the code (typeCode -1), 0 when none is needed, else the
// number of names filled (1 or 2). Names are the definition's as given.
int ShiftFileNames(int code, int& typeCode, std::string& first, std::string& second);
// The same for a definition at hand.
int ShiftFileNames(const CShiftInfo& definition, std::string& first, std::string& second);

// 0 when the code is below 1, no file is needed or all are found; 32 for an
// unknown code; 512 when a needed file is missing. With `report`, a missing
// file or an unknown code is written to the program log as one entry with
// the advice to verify the set-up. `settings` null: the last project's.
int CheckShiftFiles(int code, const CProjectSettings* settings, bool report);
// The same for a definition (null: unknown).
int CheckShiftDefinitionFiles(const CShiftInfo* definition, const CProjectSettings* settings, bool report);

// The definition's display name when the type is 8900 or useDefinition is
// set, else the type's display name.
std::string ShiftTypeDisplayName(int code, int typeCode, bool useDefinition);
// Display name, file name and value of the definition of `code`; empty
// (0 for the value) when no definition has it.
std::string ShiftDefinitionName(int code);
std::string ShiftDefinitionFile(int code);
double ShiftDefinitionValue(int code);
