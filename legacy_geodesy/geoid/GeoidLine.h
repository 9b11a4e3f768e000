#pragma once
// CGeoidLine: the model data object of the survey-line corridor models. Up to
// three survey lines (left, centre, right) carry heights; they and the
// corridor around them are written into an engine project, whose surface
// answers the height queries. Also the parsers of the survey-line records
// (XYZ, KP and SZ lines) that fill the lines.

#include <cstdint>
#include <memory>
#include <string>

#include "legacy_geodesy/geoid/GeoidData.h"
#include "survey_lines/project/TMProjectFile.h"

class CSurveyLine;

// One point of line input.
struct GeoidLinePoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double kp = 0.0;
    double width = 0.0;
};

// The record buffer of line input: a parser moves the current point into the
// previous one (count + 1) and clears the current point before reading.
struct GeoidLinePoints {
    std::int32_t count = 0;
    GeoidLinePoint previous;
    GeoidLinePoint current;
    double further = 0.0;  // the KP record's line number
    void Shift();
};

// The name and the integer field an SZ record stream fills.
struct GeoidSzName {
    static constexpr std::size_t kNameSize = 256;
    char name[kNameSize] = {};
    std::int32_t value = 0;
};

// A record of the project as the line model writes it; `info.record` holds
// the engine's handle once created (0 none).
using GeoidLineRecord = TMRecordInfo;

// Layer and style of a line or corridor kind (0 left, 1 centre, 2 right, 4
// and 5 geoid points).
int GeoidLineKindStyle(int kind);
int GeoidLineKindShortStyle(int kind);

class CGeoidLine : public CGeoidFile {
public:
    static constexpr const char* kCenterLineName = "Center Line ";
    static constexpr const char* kLeftLineName = "Left / Right";
    static constexpr const char* kRightLineName = "Right / Left";
    static constexpr const char* kCorridorName = "GEOID POINTS";

    explicit CGeoidLine(std::string path = {});
    // The value layout of `other`, a fresh project and as many lines.
    CGeoidLine(std::string path, const CGeoidLine& other);
    ~CGeoidLine() override;

    // The format code of a model file name: 30 txt/dat, 31 pro, 32 orv, 33
    // geoid, 34 sz, 35 csv, else -1.
    static std::int32_t FormatFromPath(const std::string& path);

    int OpenCreate(GeoidFileException* exception, unsigned flags) override;
    int OpenShared(GeoidFileException* exception, unsigned flags) override;
    void Abort() override;
    void Close() override;
    int IsOpen() const override;

    bool CreateProject();
    void ReleaseProject();
    bool CreateLines(std::int32_t n);
    bool ReleaseLines();
    std::int32_t SetSectionLimit(std::int32_t n);
    bool SwapLines(std::int32_t a, std::int32_t b);
    bool PrepareLines();
    std::int32_t BuildCenterLine();
    bool IsValid() const;
    std::int32_t FindCenterIndex() const;
    std::int32_t HasNoSections() const;

    double GetHeight(std::int32_t ignored, double x, double y, double reference);
    double GetSurfaceHeight(std::int32_t ignored, double x, double y, double ignoredReference);
    // Kept for the model's interface; they do nothing.
    std::int32_t Placeholder(double, double, double, double, double, double) const { return 0; }
    double Placeholder(double, double, double, double, double, double, double) const { return kGeoidNoValue; }

    bool ReadProject(const std::string& projectPath, bool report);
    bool WriteProject(const std::string& projectPath, bool report);
    bool OpenLinesFile(const std::string& linesPath, bool report);
    bool DeleteLinesFile(const std::string& linesPath, bool report);
    std::int32_t WriteLinesToProject();
    std::int32_t WriteCorridorToProject(std::int32_t leftWidth, std::int32_t rightWidth);
    bool LinkSurface(std::int32_t option, std::int32_t angleDegrees, std::int32_t distance, bool rebuild);

    bool AppendPolyline(GeoidLineRecord& record, const GeoidLinePoints& points);
    bool AppendVertex(GeoidLineRecord& record, const GeoidLinePoints& points, int which);
    bool CloseRecord(const GeoidLineRecord& record);
    std::int32_t CountLayerObjects(std::int32_t layer);
    bool AddPointToLine(std::int32_t i, const GeoidLinePoints& points, int which);

    static bool ParseXyzRecord(const char* text, GeoidLinePoints& points);
    static bool ParseKpRecord(const char* text, GeoidLinePoints& points);
    static bool ParseSzRecord(const char* text, GeoidSzName& name, GeoidLinePoints& points);

    std::int32_t LineCount() const { return lineCount_; }
    std::int32_t Surface() const { return surface_; }
    std::int32_t SurveyLinesLayer() const { return surveyLinesLayer_; }
    std::int32_t GeoidPointsLayer() const { return geoidPointsLayer_; }
    CTMProjectFile* Project() const { return project_.get(); }
    // Line i (0 left or the only line, 1 centre, 2 right); null without lines.
    CSurveyLine* Line(int i) const;
    // The file the conversion project lives in; empty without one.
    const std::string& ConversionProjectPath() const { return conversionPath_; }

private:
    int KindLayer(int kind) const;
    bool MakeRecord(GeoidLineRecord& record, int kind, const std::string& name) const;
    void DeleteLines();
    void ReleaseAll();
    // The project, its file, the surface and the layers; the format code stays.
    void DropProject();

    std::int32_t lineCount_ = 0;
    std::int32_t surface_ = -1;
    std::int32_t surveyLinesLayer_ = -1;
    std::int32_t geoidPointsLayer_ = -1;
    std::unique_ptr<CTMProjectFile> project_;
    std::unique_ptr<CSurveyLine[]> lines_;
    std::string conversionPath_;
};
