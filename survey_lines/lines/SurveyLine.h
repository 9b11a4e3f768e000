#pragma once
// CSurveyLine: a planned survey line, a named chain of sections with KPs
// along it (or one section, or one point), and the bookkeeping that keeps
// the KPs, the end flags of the sections and the line's kind consistent
// after every change.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/archive/Archive.h"
#include "survey_lines/lines/Section.h"

class CRealPolygon;

namespace Orv {

struct SurveyLineProperties {
    std::int32_t version = 5;
    std::string name;
    std::string description;
    std::int32_t kind = 1;  // 0 point line, 1 single section, 2 polyline
    std::int32_t attribute1 = 0;
    std::int32_t attribute2 = 0;
    std::uint32_t options = 13;
    double searchRange = 10.0;
};

}  // namespace Orv

class CSurveyLine : public Orv::ISerializable, public Orv::SurveyLineProperties {
public:
    // Option bits.
    static constexpr std::uint32_t kOptionDefault = 1;
    static constexpr std::uint32_t kOptionReversed = 2;
    static constexpr std::uint32_t kOptionKpIncreasing = 4;
    static constexpr std::uint32_t kOptionFullSearch = 8;
    static constexpr std::uint32_t kOptionUnitKpScale = 4096;
    static constexpr std::uint32_t kOptionOtherKpScale = 8192;
    static constexpr std::uint32_t kOptionKeepKpScale = 0x4000;

    static constexpr std::int32_t kVersion = 5;
    static std::int32_t GetCurrentVersion() { return kVersion; }

    CSurveyLine();
    explicit CSurveyLine(const Orv::SurveyLineProperties& properties);
    CSurveyLine(const std::string& name, const std::string& description, std::int32_t kind,
                std::int32_t attribute1, std::int32_t attribute2);
    // Takes the list AppendSectionVertex built: drops its last (open) record
    // from the caller's vector, then builds from what remains. An empty
    // vector gives an empty line and is left as it is.
    explicit CSurveyLine(std::vector<SectionVertex>& vertices);
    CSurveyLine(const CSurveyLine&) = default;
    CSurveyLine& operator=(const CSurveyLine&) = default;
    ~CSurveyLine() override;

    void Clear();
    void SetProperties(const std::string& name, const std::string& description, std::int32_t kind,
                       std::int32_t attribute1, std::int32_t attribute2);
    void SetNameAndDescription(const std::string& name, const std::string& description, std::int32_t attribute1,
                               std::int32_t attribute2);
    void ResetSections();

    // --- building ---
    void AddPoint(double x, double y, double z, double kp, double width1, double width2);
    void AddPointNoKp(double x, double y, double z, double width1, double width2);
    void SetVertices(const std::vector<SectionVertex>* vertices);
    void SetSingleSection(double startX, double startY, double startZ, double endX, double endY, double endZ,
                          double startKp, double endKp, double radius, double width1, double width2);
    void SetPoint(double x, double y, double z, double width1, double width2, double radius);
    void SetPointNoRadius(double x, double y, double z, double width1, double width2);
    void Extend(double distance);
    void ExpandPoint(double length);

    // --- KP bookkeeping ---
    std::int32_t UpdateKps();
    void UpdateKpScaleFlags(double scale);
    void SetKpRange(double kpFrom, double kpTo);
    void SetStartKp(double kp);
    double LineKpScale() const;
    double TotalLength() const;
    double TotalLength3D() const;
    void UpdateKind();

    // --- editing ---
    bool Reverse(bool keepCurrent);
    bool DeleteSections(int first, int count, bool adjustKps);
    void RemoveSections();

    bool operator==(const CSurveyLine& other) const;
    bool operator!=(const CSurveyLine& other) const { return !(*this == other); }
    bool IsEqual(const CSurveyLine& other, bool ignoreSections) const;

    // --- accessors: selector 0 the first section, 1 the current one, any
    // other the last; 3 the whole line where that makes sense ---
    int SelectSectionIndex(int selector) const;
    CSection* GetSectionPtr(int selector);
    const CSection* GetSectionPtr(int selector) const;
    double GetLength(int selector) const;
    double GetLength3D(int selector) const;
    double GetKpScale(int selector) const;
    double GetStartBearing(int selector) const;
    double GetEndBearing(int selector) const;
    double GetStartX(int selector) const;
    double GetStartY(int selector) const;
    double GetStartZ(int selector) const;
    double GetEndX(int selector) const;
    double GetEndY(int selector) const;
    double GetEndZ(int selector) const;
    double GetStartKp(int selector) const;
    double GetEndKp(int selector) const;
    double GetStartKpKm(int selector) const;
    double GetEndKpKm(int selector) const;
    double GetWidth1(int selector) const;
    double GetWidth2(int selector) const;
    double GetRadius(int selector) const;
    bool IsArc(int selector) const;

    // Index-based access; false for an index outside the sections. Any output may be null.
    bool GetSection(int index, SectionPoint* start, SectionPoint* end, double* startKp, double* endKp,
                    double* width1, double* width2) const;
    bool GetSectionMid(int index, SectionPoint* mid, double* midKp, double* width1, double* width2) const;
    bool GetVertex(int index, SectionVertex& vertex) const;
    double GetLineChordBearing() const;

    // --- navigation against the line ---
    // The section a position belongs to (-1 only without sections); keeps
    // the position and the section for the next fix.
    int FindSection(double x, double y);
    int FindSectionInRange(int first, int end);
    int DropSectionIfOffLine(double x, double y, double maxOffset);
    double GetCurrentBearing() const;
    double GetCurrentHeading() const;
    double GetBearingAt(double x, double y);
    double GetHeadingAt(double x, double y);

    CSection* GetSectionAt(double x, double y);
    double GetLengthAt(double x, double y);
    double GetLength3DAt(double x, double y);
    double GetStartBearingAt(double x, double y);
    double GetEndBearingAt(double x, double y);
    double GetStartXAt(double x, double y);
    double GetStartYAt(double x, double y);
    double GetStartZAt(double x, double y);
    double GetEndXAt(double x, double y);
    double GetEndYAt(double x, double y);
    double GetEndZAt(double x, double y);
    double GetStartKpAt(double x, double y);
    double GetEndKpAt(double x, double y);
    double GetStartKpKmAt(double x, double y);
    double GetEndKpKmAt(double x, double y);
    bool IsArcAt(double x, double y);
    double GetOffsetAt(double x, double y, double referenceBearing = 0.0);
    double GetDistanceToSectionStartAt(double x, double y);
    double GetDistanceToSectionEndAt(double x, double y);
    double GetBearingToGoAt(double x, double y);
    double GetKpAt(double x, double y);
    double GetKpOffsetAt(double x, double y);
    double GetHeightDifferenceAt(double x, double y, double z);
    int GetSideAt(double x, double y);
    double GetAlongFromLineStart(double x, double y, double referenceBearing = 0.0);
    double GetAlongToLineEnd(double x, double y, double referenceBearing = 0.0);
    double GetDistanceAlongLine(double x, double y);
    double GetDistanceToGo(double x, double y);
    double GetDistanceToLineStart(double x, double y);
    double GetBearingToLineStart(double x, double y);
    double GetDistanceToLineEnd(double x, double y);
    double GetBearingToLineEnd(double x, double y);

    // KP and cross distance (kind 1; KP in km for kind 2), or distance and
    // bearing to the point (kind 0). Returns the kind.
    int GetLineCoordinates(double x, double y, double& first, double& second);
    int GetLineCoordinatesWithLabels(double x, double y, double& first, double& second, std::string& firstLabel,
                                     std::string& secondLabel);
    void GetCoordinateLabels(std::string& firstLabel, std::string& secondLabel) const;
    int PositionFromLineCoordinates(double first, double second, double& x, double& y);
    bool PointAtKp(double kp, double offset, double& x, double& y, double* z = nullptr);
    double NearestPoint3D(double x, double y, double z, double& nx, double& ny, double& nz) const;

    // target 0 the line end ahead, 1 the section end ahead, 2 the line start.
    bool DecomposeVelocity(double x, double y, double speed, double course, double& alongSpeed,
                           double& acrossSpeed, double& timeToGo, int target);

    // On the target line: -1 cleared, 0 unchanged, 1 rebuilt.
    int MakeBargeTrack(CSurveyLine* source, double across, double along, double x, double y, double s,
                       double heading);
    bool ArcsToChords(CSurveyLine& target, double stepDegrees) const;
    bool SplitSections(CSurveyLine& target, double maxLength) const;
    // The line's name read as a path ends in an extension beginning ".kgf".
    bool IsKgfFile() const;

    // The first start point, then every section's end point (none for a
    // point line); with close the first point again when the line is open.
    void ToPolygon(CRealPolygon& polygon, bool close) const;
    // AddPoint for each of the polygon's points, after removing the
    // sections unless keepExisting.
    void AddPoints(const CRealPolygon& polygon, bool keepExisting);

    void serialize_to(Orv::IArchive& archive, int flags = 0) const override;
    void serialize_from(Orv::IArchive& archive) override;

    const std::vector<CSection>& Sections() const { return sections_; }
    int SectionCount() const { return static_cast<int>(sections_.size()); }
    std::int32_t CurrentSection() const { return currentSection_; }
    void SetCurrentSection(std::int32_t index) { currentSection_ = index; }
    double QueryX() const { return queryX_; }
    double QueryY() const { return queryY_; }
    bool FullSearchOnMiss() const { return fullSearchOnMiss_; }
    void SetFullSearchOnMiss(bool on) { fullSearchOnMiss_ = on; }

private:
    // Assigns KPs from `kp` on, `scale` per unit of length.
    void AssignKps(double kp, double scale);
    const CSection& Selected(int selector) const;

    // What this line was last built from as a barge track.
    struct BargeTrackSource {
        double across = 0.0;
        double along = 0.0;
        std::int32_t attribute1 = 0;
        bool reversed = false;
    };

    // Section lengths before and after index i.
    double LengthBefore(int i) const;
    double LengthAfter(int i) const;

    std::vector<CSection> sections_;
    double queryX_ = 0.0;
    double queryY_ = 0.0;
    std::int32_t currentSection_ = -1;
    bool fullSearchOnMiss_ = false;
    BargeTrackSource bargeTrack_;
};

// Labels of the line coordinates of a kind; nothing for an unknown kind.
void GetCoordinateLabelsForKind(int kind, std::string& firstLabel, std::string& secondLabel, bool shortBearingLabel);
