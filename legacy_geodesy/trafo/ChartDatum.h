#pragma once
// The chart datum: the datum transformation with a vertical reference. A
// geoid model and a level model (each queried on a side of its own) and a
// vertical offset turn ellipsoidal heights into heights above a chart or
// height datum. Model files that are engine project files are used through
// private copies in the project's temporary folder, deleted again when the
// models are released. Every height conversion leaves its outcome in the
// status word.

#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"

#include <cstdint>
#include <string>

class CGeoidModel;
class CProjectSettings;
struct GeoidModelPair;

// The working form of a vertical reference. It holds the two models it
// owns, so it is copied and compared field by field, never as bytes.
struct HeightReference {
    std::int32_t heightSide = 0;    // datum index whose heights the reference applies to
    std::int32_t combinedCode = 0;  // CombineModelCodes of the two ids
    std::int32_t geoidSide = 0;     // datum index the geoid model is queried in
    std::int32_t geoidId = 0;       // -999 stays and makes CreateModels fail
    char geoidFile[kModelFileNameField] = {};
    CGeoidModel* geoidModel = nullptr;  // owned by the chart datum
    std::int32_t geoidProjected = 0;    // queried in grid coordinates
    std::int32_t geoidReserved = -1;
    std::int32_t levelSide = 0;
    std::int32_t levelId = kNoLevelModel;
    char levelFile[kModelFileNameField] = {};
    CGeoidModel* levelModel = nullptr;
    std::int32_t levelProjected = 0;
    std::int32_t levelReserved = -1;
    double offset = 0.0;  // survey units, passed to the geoid model
    double scale = 1.0;   // survey units per metre, passed to both models
};

// Status bits of the chart datum.
inline constexpr std::uint32_t kChartNotSetUp = 0x10;
inline constexpr std::uint32_t kChartGeoidMissing = 0x400;
inline constexpr std::uint32_t kChartLevelMissing = 0x800;
inline constexpr std::uint32_t kChartDatumFailed = 0x1000;
inline constexpr std::uint32_t kChartGeoidNoValue = 0x4000;
inline constexpr std::uint32_t kChartLevelNoValue = 0x8000;

class CChartDatum : public CDatumTrafo {
public:
    CChartDatum();
    CChartDatum(const GeodeticSetup* setup, int surveyIndex, int targetIndex);
    CChartDatum(CHdrList* project, const CSysDefList* systems, int surveyIndex, int targetIndex, int messageMode);
    CChartDatum(const CChartDatum&) = delete;
    // The other's set-up, indices and vertical reference, with models of
    // this object's own.
    CChartDatum& operator=(const CChartDatum& other);
    ~CChartDatum() override;

    // The same set-up and indices and equal height references (the model
    // objects are not compared).
    bool operator==(const CChartDatum& other) const;
    bool operator!=(const CChartDatum& other) const { return !(*this == other); }

    // ---- vertical reference set-up: the combined code, or -999 ----
    // The forms without "release" set release is true: the models are
    // released and the reference initialised first. The IfChanged forms
    // return combinedCode at once when the request matches.
    int SetHeightReference(const HeightReference* reference, bool release = true);
    int SetHeightReferenceIfChanged(const HeightReference* reference);
    int SetGeoid(std::int32_t modelId, double offset, std::int32_t datumSelector, bool release = true);
    int SetGeoidIfChanged(std::int32_t modelId, double offset, std::int32_t datumSelector);
    int SetGeoidAndLevel(std::int32_t geoidId, std::int32_t levelId, double offset, double scale,
                         std::int32_t datumSelector, bool release = true);
    int SetGeoidAndLevelIfChanged(std::int32_t geoidId, std::int32_t levelId, double offset, double scale,
                                  std::int32_t datumSelector);
    int SetHeightReferenceValues(std::int32_t geoidId, std::int32_t geoidSelector, const std::string& geoidFile,
                                 std::int32_t levelId, std::int32_t levelSelector, const std::string& levelFile,
                                 double offset, double scale, std::int32_t heightSelector, bool release = true);
    int SetHeightReferenceValuesIfChanged(std::int32_t geoidId, std::int32_t geoidSelector,
                                          const std::string& geoidFile, std::int32_t levelId,
                                          std::int32_t levelSelector, const std::string& levelFile, double offset,
                                          double scale, std::int32_t heightSelector);
    int SetFromVerticalReference(const VerticalReference* record, bool release = true);
    int SetFromVerticalReferenceIfChanged(const VerticalReference* record);
    // Vertical reference 2 of the set-up when second, else 1.
    int SetFromSetup(const GeodeticSetup* setup, bool second, bool release = true);
    int SetFromSetupIfChanged(const GeodeticSetup* setup, bool second);
    // The second half of a "Chart Datum" header record when second, else the first.
    int SetFromChartDatumRecord(const GeoidModelPair* record, bool second, bool release = true);
    int SetFromChartDatumRecordIfChanged(const GeoidModelPair* record, bool second);
    // A record that holds a vertical reference at byte 32, respectively 16.
    int SetFromRecordAt32(const void* record, bool release = true);
    int SetFromRecordAt32IfChanged(const void* record);
    int SetFromRecordAt16(const void* record, bool release = true);
    int SetFromRecordAt16IfChanged(const void* record);

    // ---- comparisons with a record source; false for a null record ----
    bool EqualsVerticalReference(const HeightReference& reference, const VerticalReference* record) const;
    bool EqualsVerticalReference(const VerticalReference* record) const {
        return EqualsVerticalReference(heightReference, record);
    }
    bool EqualsSetupReference(const GeodeticSetup* setup, bool second) const;
    bool EqualsChartDatumRecord(const GeoidModelPair* record, bool second) const;
    bool EqualsRecordAt32(const void* record) const;
    bool EqualsRecordAt16(const void* record) const;
    bool EqualsHeightReferenceValues(const HeightReference& reference, std::int32_t geoidId,
                                     std::int32_t geoidSelector, const std::string& geoidFile, std::int32_t levelId,
                                     std::int32_t levelSelector, const std::string& levelFile, double offset,
                                     double scale, std::int32_t heightSelector) const;

    // ---- fills: the combined code, or -999 ----
    int FillFromVerticalReference(HeightReference* reference, const VerticalReference* record) const;
    int FillFromValues(HeightReference* reference, std::int32_t geoidId, std::int32_t geoidSelector,
                       const std::string& geoidFile, std::int32_t levelId, std::int32_t levelSelector,
                       const std::string& levelFile, double offset, double scale,
                       std::int32_t heightSelector) const;

    // ---- the reference and its models ----
    void InitHeightReference();
    void ResetHeightReference(bool release);
    void ReleaseModels();
    int CreateModels();
    // The model id, or -999 (the id then 0, respectively 1000).
    int CreateGeoidModel();
    int CreateLevelModel();
    void ReleaseGeoidModel(HeightReference& reference);
    void ReleaseLevelModel(HeightReference& reference);
    std::string GeoidModelPath(bool useList);
    std::string LevelModelPath(bool useList);
    // The model file found (and privately copied where it is an engine
    // project file); false when it cannot be found.
    bool ResolveModelFile(std::string& path, std::int32_t modelId, bool useList);
    // The same through the project and search folders alone.
    bool ResolveModelFileInSearchPaths(std::string& path, std::int32_t modelId, bool useList);
    // Copies a "pro" file into the temporary folder under a name of this
    // object's own; path becomes the copy's. False, path unchanged, for other
    // files or when the copy cannot be made. Ids above kNoLevelModel are
    // level models, the others geoid models.
    bool CopyModelToCache(std::string& path, std::int32_t modelId);

    // ---- the project settings link ----
    bool EnsureProjectSettings();
    bool ReleaseProjectSettings();
    // Linked, not owned.
    bool SetProjectSettings(CProjectSettings* settings);
    // An owned copy of the given settings' values.
    bool SetProjectSettings(const CProjectSettings& project);
    CProjectSettings* ProjectSettings() const { return projectSettings; }
    static std::string GetTempFolder(const CProjectSettings* settings);
    static std::int32_t GetModelFileDatum(std::int32_t modelId);
    static std::string GetModelFileName(std::int32_t modelId);

    // ---- model sides ----
    int FindWgs84Side() const;
    int FindGrs80Side() const;
    bool ResolveModelDatumSelector(std::int32_t selector, std::int32_t& inOut) const;
    int GetModelDatumSide(std::int32_t selector) const;
    int GetGeoidModelSide() const;

    // ---- height conversions: the total correction, or -999 ----
    // Mode 0 computes the correction, 1 makes the height a chart height, 2
    // takes the height as a chart height and removes the correction.
    double ConvertWithHeights(double* point, std::int32_t fromKind, std::int32_t toKind, std::int32_t fromDatum,
                              std::int32_t toDatum, std::int32_t radians, std::int32_t mode);
    double ConvertWithHeights(double* first, double* second, double* third, std::int32_t fromKind,
                              std::int32_t toKind, std::int32_t fromDatum, std::int32_t toDatum,
                              std::int32_t radians, std::int32_t mode);
    double ConvertPlain(double* point, std::int32_t fromKind, std::int32_t toKind, std::int32_t fromDatum,
                        std::int32_t toDatum, std::int32_t radians);
    double ConvertPlain(double* first, double* second, double* third, std::int32_t fromKind, std::int32_t toKind,
                        std::int32_t fromDatum, std::int32_t toDatum, std::int32_t radians);
    // Mode 1 (Reverse: 2), falling back to Convert when the heights cannot
    // be given; -999 when neither converted the point.
    double ConvertWithFallback(double* point, std::int32_t fromKind, std::int32_t toKind, std::int32_t fromDatum,
                               std::int32_t toDatum, std::int32_t radians);
    double ConvertWithFallback(double* first, double* second, double* third, std::int32_t fromKind,
                               std::int32_t toKind, std::int32_t fromDatum, std::int32_t toDatum,
                               std::int32_t radians);
    double ConvertWithFallbackReverse(double* point, std::int32_t fromKind, std::int32_t toKind,
                                      std::int32_t fromDatum, std::int32_t toDatum, std::int32_t radians);
    double ConvertWithFallbackReverse(double* first, double* second, double* third, std::int32_t fromKind,
                                      std::int32_t toKind, std::int32_t fromDatum, std::int32_t toDatum,
                                      std::int32_t radians);
    double ChartHeightOfPoint(PointDefinition* record, std::int32_t mode);
    double ChartHeightOfFix(PositionResultRecord* fix, std::int32_t mode);
    double ApplyChartHeight(PositionResultRecord* fix);
    double CopyChartHeight(PositionResultRecord* fix, const PositionResultRecord* from);
    static double CopyChartHeight(PositionResultRecord* fix, const PositionResultRecord* from, std::int32_t mode);
    static bool HasPosition(const PositionResultRecord* fix);

    // The channels' conversion: grid to geographic degrees with the chart
    // height where it can be given.
    int ConvertGridToGeographic(DatumTrafoPoint& point, int direction) override;

    const HeightReference& GetHeightReference() const { return heightReference; }
    std::uint32_t Status() const { return status; }
    std::uint32_t CacheFlags() const { return cacheFlags; }
    double TotalCorrection() const { return totalCorrection; }
    double GeoidHeight() const { return geoidHeight; }
    double LevelHeight() const { return levelHeight; }
    // This object's number in the names of its private copies.
    std::uint32_t ObjectNumber() const { return objectNumber; }

protected:
    HeightReference heightReference;
    std::uint32_t cacheFlags = 0;  // 2: the geoid file is a private copy, 4: the level file
    std::uint32_t status = kChartNotSetUp;
    double totalCorrection = 0.0;
    double geoidHeight = 0.0;
    double levelHeight = 0.0;
    CProjectSettings* projectSettings = nullptr;
    std::int32_t ownsProjectSettings = 0;

private:
    // The last two steps of both fills.
    int ResolveReference(HeightReference& reference) const;
    int SetFromRecord(const VerticalReference* record, bool release, bool createOnNull);
    // The IfChanged forms of the record sources: -999 for a null record.
    int SetFromRecordIfChanged(const VerticalReference* record, bool createOnNull);
    // The model's file resolved into path; false (the missing bit set) when it is not found.
    bool ModelPath(bool geoid, bool useList, std::string& path);
    // Deletes the private copy of the geoid (else the level) model's file.
    void DropCopy(bool geoid);
    // ConvertWithFallback in mode 1, the Reverse form in mode 2.
    double ConvertWithFallbackInMode(double* point, std::int32_t fromKind, std::int32_t toKind,
                                     std::int32_t fromDatum, std::int32_t toDatum, std::int32_t radians,
                                     std::int32_t mode);
    int CreateModel(bool geoid);
    bool IsSideIndex(int n) const;
    const CEllipsoid* EllipsoidOfSide(int n) const;

    std::uint32_t objectNumber;
    // The private copies this object made, deleted on release.
    std::string geoidCopy, levelCopy;
};

// ---- the vertical reference record ----
void MakeVerticalReference(VerticalReference* record, std::int32_t selector, std::int32_t modelId, double offset,
                           double stdDev);
void MakeVerticalReference(VerticalReference* record, std::int32_t selector, std::int32_t geoidId,
                           std::int32_t levelId, double offset, double stdDev);
// Empty file names are filled from the model list and given back.
void MakeVerticalReference(VerticalReference* record, std::int32_t heightSelector, std::int32_t geoidId,
                           std::int32_t geoidSelector, std::string& geoidFile, std::int32_t levelId,
                           std::int32_t levelSelector, std::string& levelFile, double offset, double stdDev);
void MakeVerticalReference(VerticalReference* record, std::int32_t selector, std::int32_t geoidId,
                           std::string& geoidFile, std::int32_t levelId, std::string& levelFile, double offset,
                           double stdDev);
int NormalizeModelCodes(std::int32_t& geoidId, std::int32_t& levelId, double& offset);
// The model sides of the codes (from the model descriptions, or the height
// selector); the combined code, or the geoid id itself when it is 0 or less.
int ResolveVerticalReferenceCodes(std::int32_t& geoidId, std::int32_t& geoidSide, std::int32_t& levelId,
                                  std::int32_t& levelSide, double& offset, std::int32_t heightSelector);
bool CopyVerticalReferenceParts(const VerticalReference* from, VerticalReference* to, bool geoid, bool level,
                                bool offset);
bool EqualsVerticalReferenceParts(const VerticalReference* a, const VerticalReference* b, bool geoid, bool level,
                                  bool offset);
void CopyHeightReference(const HeightReference& from, HeightReference& to, bool keepModels);
// Every field equal; the model objects are not compared.
bool EqualsHeightReference(const HeightReference* a, const HeightReference* b);
// The same, and the same model objects.
bool EqualsHeightReferenceAndModels(const HeightReference* a, const HeightReference* b);
bool CheckModelFile(std::int32_t modelId, std::string& path, const CProjectSettings* settings, int report);
bool ResolveModelFilePath(std::int32_t modelId, std::string& path, const CProjectSettings* settings, int report);
