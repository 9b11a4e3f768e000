#pragma once
// Checks of a vertical set-up's geoid model and level model: both known to
// the model source, available, and their model files found; missing files
// reported as text and in the log. Also the resolution of model file paths
// through the project and search folders, and the building and splitting of
// combined model codes with optional checks.
//
// Result flags, or'ed.

#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"

#include <string>

class CProjectSettings;

inline constexpr int kHeightModelInUse = 4;
inline constexpr int kGeoidModelUnknown = 0x40;
inline constexpr int kLevelModelUnknown = 0x80;
inline constexpr int kGeoidModelUnavailable = 0x400;
inline constexpr int kLevelModelUnavailable = 0x800;

// One model: 0, 64 (unknown id) or 1024 (not available, or its file not
// found). With report 1 a missing file is logged as a warning. The path of a
// project file model is resolved in place.
int CheckModel(int id, std::string& path, const CProjectSettings* settings, int report);
int CheckModelNoPath(int id, const CProjectSettings* settings, int report);

// Both models (geoid ids above 1, level ids above 1000): flags 64, 128,
// 1024, 2048. With report non-zero the texts of missing files and the advice
// are given in messages; with report 1 they are logged as well.
int CheckHeightModels(int geoidId, int levelId, std::string geoidPath, std::string levelPath,
                      const CProjectSettings* settings, std::string& messages, int report);
int CheckHeightModelsNoText(int geoidId, int levelId, const std::string& geoidPath, const std::string& levelPath,
                            const CProjectSettings* settings, int report);
int CheckHeightModels(int combinedCode, const CProjectSettings* settings, std::string& messages, int report);
int CheckHeightModels(const VerticalReference& reference, const CProjectSettings* settings, std::string& messages,
                      int report);
int CheckHeightModelsNoText(int combinedCode, const CProjectSettings* settings, int report);
int CheckHeightModelsNoText(const VerticalReference& reference, const CProjectSettings* settings, int report);

// 0 without a model in use; else 4, with check non-zero or'ed with the flags
// of CheckHeightModelsNoText (report = check).
int GetHeightModelUse(int geoidId, int levelId, const std::string& geoidPath, const std::string& levelPath,
                      const CProjectSettings* settings, int check);
int GetHeightModelUse(int combinedCode, const CProjectSettings* settings, int check);
int GetHeightModelUse(const VerticalReference& reference, const CProjectSettings* settings, int check);
// The same three with the project settings at hand.
int GetHeightModelUse(int geoidId, int levelId, const std::string& geoidPath, const std::string& levelPath,
                      const CProjectSettings& settings, int check);
int GetHeightModelUse(int combinedCode, const CProjectSettings& settings, int check);
int GetHeightModelUse(const VerticalReference& reference, const CProjectSettings& settings, int check);

// A ".pro" path takes the project geoid file extension, then is looked for in
// the project and search folders and becomes the file found: 0. Not found:
// 1024, the path as given. An empty path: 0.
int ResolveProjectModelFile(int id, std::string& path, const CProjectSettings* settings, int report);
// Both paths of the models in use resolved so; 1 when both paths are empty,
// else 0 or'ed with 1024 (2048) for a geoid (level) file that is not given or
// not found. With report 1 a file not given is logged as a warning.
int ResolveHeightModelFiles(int geoidId, int levelId, std::string& geoidPath, std::string& levelPath,
                            const CProjectSettings* settings, int report);

// The parts of combined codes; a check passes when CheckModelNoPath gives 0.
bool SplitModelCodeChecked(int combinedCode, int& geoidId, int& levelId, int check);
bool CombineModelCodesChecked(int& combinedCode, int geoidId, int levelId, int check);
bool GetGeoidPartChecked(int combinedCode, int& geoidId, int check);
bool GetLevelPartChecked(int combinedCode, int& levelId, int check);
bool SetGeoidPartChecked(int& combinedCode, int geoidId, int check);
bool SetLevelPartChecked(int& combinedCode, int levelId, int check);
