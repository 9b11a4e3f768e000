#pragma once
// CProfil2000: the import of a Profil2000 cross-section file (waterway survey
// rows separated by ';') into an open project, one text line at a time:
// single points, two-point profile lines and route lines with their labels.
// In geoid-model mode every two-point profile also gives a cross-section, and
// the destructor builds the geoid model corridor from them (an area polygon
// triangulated into a surface and three survey lines along it).
//
// The current profile (the rows collected between a start row and an end
// row) belongs to the importer: a new importer starts with none, so one
// file's route never takes rows of another.

#include <map>
#include <string>
#include <vector>

class CTMProjectFile;

// One data line, zero-filled before each line (type -1 without a Typ column).
struct Profil2000Row {
    char date[11] = {};
    char name[81] = {};
    double riverKm = 0;
    double easting = 0;
    double northing = 0;
    double depth = 0;
    char section[81] = {};
    double height = 0;
    double lowWaterLevel = 0;
    double station = 0;
    int bank = 0;  // -1 "Links", 1 "Rechts", else 0
    int code = 0;
    int type = -1;
};

// Column ids of the header keys.
enum Profil2000Column {
    kColumnDatum = 1,
    kColumnName = 2,
    kColumnStromKm = 3,
    kColumnRechtsw = 4,
    kColumnHochw = 5,
    kColumnTiefe = 6,
    kColumnAbschnitt = 7,
    kColumnHoehe = 8,
    kColumnRnw = 9,
    kColumnStation = 10,
    kColumnUfer = 11,
    kColumnCode = 12,
    kColumnTyp = 13,
};
// The header key of a column id (null for another id); matched
// case-sensitively and in full.
const char* Profil2000ColumnKey(int column);

// The settings key below the application's (CORVRegistry adds "\Settings").
inline constexpr const char* kProfil2000SettingsName = "%s\\Settings\\Profil2000";

class CProfil2000 {
public:
    // Counter kinds of CountItem.
    enum { kHeaderLines, kSinglePoints, kLinePoints, kProfileLines, kSections, kRoutes };

    // Left is the profile's first point moved back by (dx, dy), right its last
    // point moved on by it; (dx, dy) is the profile's direction scaled to
    // LinkAcross metres. Laid out as the eight-double point records
    // (survey_lines/SectionStatistics.h).
    struct CSection {
        double leftX = 0, leftY = 0, leftZ = 0;
        double rightX = 0, rightY = 0, rightZ = 0;
        double dx = 0, dy = 0;
    };
    static_assert(sizeof(CSection) == 64, "eight doubles");

    // The project is not owned; the settings come from the registry (defaults
    // written back when missing) and the layers are resolved here.
    CProfil2000(CTMProjectFile* project, bool geoidModel);
    virtual ~CProfil2000();
    CProfil2000(const CProfil2000&) = delete;
    CProfil2000& operator=(const CProfil2000&) = delete;

    // True for a header line and for a data line of type 0 to 4. A data line
    // without a field its header names throws std::invalid_argument, with
    // nothing of it written.
    bool ProcessLine(const std::string& line);
    void Reset();
    void CountItem(int kind);

    const std::vector<CSection>& CrossSections() const { return m_sections; }
    // The start row of the current profile (type -1 before the first).
    const Profil2000Row& StartRow() const { return m_startRow; }
    int LinkAcross() const { return m_linkAcross; }
    int LinkAlong() const { return m_linkAlong; }
    int LinkAngle() const { return m_linkAngle; }
    int LinkDist() const { return m_linkDist; }
    const std::string& LayerPointsName() const { return m_layerPointsName; }
    const std::string& LayerLinesName() const { return m_layerLinesName; }
    const std::string& LayerRoutesName() const { return m_layerRoutesName; }

private:
    std::map<int, int> m_columns;

public:
    std::string m_sourcePath;
    int headerLines = 0;
    int singlePoints = 0;
    int linePoints = 0;
    int profileLines = 0;
    int sections = 0;
    int routes = 0;

private:
    void ReadHeader(const std::vector<std::string>& fields);
    void ProcessRow(const Profil2000Row& row);
    void EndLine(const Profil2000Row& row);
    void BuildGeoidModel();
    // One SET of the corridor with its name, colour, comment ("Name: <name>"
    // and the kind on a second line) and hyperlink.
    void WriteCorridorLine(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                           const std::string& name, const char* kind, int layer, int colour, int* set);

    CTMProjectFile* m_project = nullptr;
    int m_pointsLayer = -1;
    int m_linesLayer = -1;
    int m_routesLayer = -1;
    int m_geoidLayer = -1;
    int m_surveyLineLayer = -1;
    std::string m_layerPointsName;
    std::string m_layerLinesName;
    std::string m_layerRoutesName;
    bool m_geoidModel = false;
    std::vector<CSection> m_sections;
    int m_linkAcross = 10;
    int m_linkAlong = 10;
    int m_linkAngle = 160;
    int m_linkDist = 1000;

    // The current profile.
    std::vector<double> m_eastings, m_northings, m_heights, m_riverKm;
    Profil2000Row m_startRow;
};
