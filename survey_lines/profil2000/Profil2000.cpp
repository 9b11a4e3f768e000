// The Profil2000 import: settings, header and data lines, the rows by type.

#include "survey_lines/profil2000/Profil2000.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "foundation/geometry/PlaneGeometry.h"
#include "foundation/settings/OrvRegistry.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/TextFields.h"
#include "survey_lines/project/TMProjectFile.h"

namespace {

// Reads a semicolon-separated river survey export and turns it into points and lines in a project.
// The constructor loads the settings and prepares the layers; ProcessLine then takes the text line
// by line. A header line fills m_columns, through which later data lines are read, so it has to
// come first. ProcessRow creates points at once but gathers a line in four parallel buffers until
// its closing row, when EndLine creates it with its label. In geoid mode EndLine also collects
// sections, and the destructor sets off the model building.
constexpr const char* kColumnKeys[] = {"Datum",   "Name", "StromKm", "Rechtsw", "Hochw", "Tiefe",
                                       "Abschnitt", "Hoehe", "RNW",   "Station", "Ufer",  "Code", "Typ"};
constexpr int kColumnCount = static_cast<int>(sizeof kColumnKeys / sizeof kColumnKeys[0]);
// The engine's comment and hyperlink texts hold 255 bytes.
constexpr std::size_t kLabelMax = 255;

// The longest decimal number at the start (0 when there is none).
double ReadReal(const std::string& text) {
    double value = 0;
    // ProcessLine has already turned decimal commas into points, so 12,5 arrives here as 12.5.
    if (!Orv::read_decimal(text.data(), text.data() + text.size(), value)) return 0;
    return value;
}

// The longest integer at the start (0 when there is none), held to the int range.
int ReadInteger(const std::string& text) {
    std::int64_t value = 0;
    bool outOfRange = false;
    // Read as 64 bits first, so that 3000000000 can be held to 2147483647 instead of wrapping.
    if (Orv::read_decimal_integer(text.data(), text.data() + text.size(), value, &outOfRange))
        return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    if (!outOfRange) return 0;
    // Too large even for 64 bits, so no value exists and the sign alone picks the limit.
    const auto sign = text.find_first_not_of(" \t\n\v\f\r");
    return sign != std::string::npos && text[sign] == '-' ? std::numeric_limits<int>::min()
                                                          : std::numeric_limits<int>::max();
}

template <std::size_t N>
void CopyText(char (&target)[N], const std::string& text) {
    // Cuts the text to leave room for the terminating zero; N comes from the array itself.
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

}  // namespace

// Column numbers start at 1 and follow the order of kColumnKeys, which must therefore match the
// kColumn constants. Other numbers give null.
const char* Profil2000ColumnKey(int column) {
    return column >= 1 && column <= kColumnCount ? kColumnKeys[column - 1] : nullptr;
}

CProfil2000::CProfil2000(CTMProjectFile* project, bool geoidModel) {
    // Comes first because Reset also clears the project pointer and the geoid flag set next.
    Reset();
    m_project = project;
    m_geoidModel = geoidModel;

    const std::string name = Orv::printf_to_string(kProfil2000SettingsName, GetExeFileName().c_str());
    CORVRegistry settings(name.c_str(), kProductKavex8, kAreaUtilities);
    const auto readInteger = [&settings](const char* key, int fallback) {
        std::int32_t value = fallback;
        if (!settings.Read(key, value)) {
            // A missing setting is written back with its default, so it can be found and edited in
            // the registry afterwards.
            value = fallback;
            settings.Write(key, value);
        }
        return static_cast<int>(value);
    };
    const auto readText = [&settings](const char* key, const char* fallback) {
        std::string value;
        if (!settings.Read(key, value)) {
            value = fallback;
            settings.Write(key, value);
        }
        return value;
    };
    m_linkAcross = readInteger("LinkAcross", 10);
    m_linkAlong = readInteger("LinkAlong", 10);
    m_linkDist = readInteger("LinkDist", 1000);
    m_linkAngle = readInteger("LinkAngle", 160);
    m_layerPointsName = readText("LayerPoints", "EINZELPUNKTE");
    m_layerLinesName = readText("LayerLines", "PROFILLINIEN");
    m_layerRoutesName = readText("LayerRoutes", "FAHRRINNEN");

    // Without a project the layer indexes stay at -1, and neither points nor lines are created.
    if (!m_project) return;
    // The geoid layer goes before any index is taken: deleting a layer moves
    // the later ones down.
    if (m_geoidModel) m_project->DeleteLayer(std::string(kGeoidPointsLayer), false);
    m_pointsLayer = m_project->GetOrCreateLayer(m_layerPointsName);
    m_linesLayer = m_project->GetOrCreateLayer(m_layerLinesName);
    m_routesLayer = m_project->GetOrCreateLayer(m_layerRoutesName);
    if (m_geoidModel) {
        m_geoidLayer = m_project->GetOrCreateLayer(kGeoidPointsLayer);
        m_surveyLineLayer = m_project->GetOrCreateLayer(kSurveyLinesLayer);
    }
}

CProfil2000::~CProfil2000() {
    // Must precede Reset, which drops the flag, the collected sections and the project pointer. In
    // geoid mode the project therefore has to outlive this object.
    if (m_geoidModel) BuildGeoidModel();
    Reset();
}

// Lets go of the project without deleting it, and puts the link settings back to the same defaults
// the constructor uses. The item counters keep their values.
void CProfil2000::Reset() {
    m_columns.clear();
    m_sourcePath.clear();
    m_geoidModel = false;
    m_sections.clear();
    m_linkAcross = 10;
    m_linkAlong = 10;
    m_linkDist = 1000;
    m_linkAngle = 160;
    m_project = nullptr;
    m_pointsLayer = m_linesLayer = m_routesLayer = m_geoidLayer = m_surveyLineLayer = -1;
}

void CProfil2000::CountItem(int kind) {
    switch (kind) {
        case kHeaderLines: ++headerLines; break;
        case kSinglePoints: ++singlePoints; break;
        case kLinePoints: ++linePoints; break;
        case kProfileLines: ++profileLines; break;
        case kSections: ++sections; break;
        case kRoutes: ++routes; break;
        default: break;
    }
}

// Returns true for a header or a row of type 0 to 4, which does not mean that something was
// created: type 0 is accepted and ignored. Fewer than five fields give false.
bool CProfil2000::ProcessLine(const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    std::string line = text.substr(begin);
    // Acts on the whole line, so commas in names and sections become points too.
    std::replace(line.begin(), line.end(), ',', '.');

    StringArray fields;
    SplitString(line, fields, ';', false);
    if (fields.size() < 5) return false;
    // The header is known by these two columns standing side by side in this order; the others may
    // stand anywhere.
    if (line.find("Rechtsw;Hochw") != std::string::npos) {
        ReadHeader(fields);
        return true;
    }

    Profil2000Row row;
    const auto field = [&](int column) -> const std::string* {
        const auto it = m_columns.find(column);
        // A column the header did not name leaves the row's default in place. One that was named
        // but is missing from this line throws, so callers must expect std::invalid_argument.
        if (it == m_columns.end()) return nullptr;
        if (it->second < 0 || static_cast<std::size_t>(it->second) >= fields.size())
            throw std::invalid_argument(std::string("Profil2000 line without its column ") + Profil2000ColumnKey(column));
        return &fields[static_cast<std::size_t>(it->second)];
    };
    const auto real = [&](int column, double& out) {
        if (const std::string* f = field(column)) out = ReadReal(*f);
    };
    if (const std::string* f = field(kColumnDatum)) CopyText(row.date, *f);
    if (const std::string* f = field(kColumnName)) CopyText(row.name, *f);
    if (const std::string* f = field(kColumnAbschnitt)) CopyText(row.section, *f);
    real(kColumnStromKm, row.riverKm);
    real(kColumnRechtsw, row.easting);
    real(kColumnHochw, row.northing);
    real(kColumnTiefe, row.depth);
    real(kColumnHoehe, row.height);
    real(kColumnRnw, row.lowWaterLevel);
    real(kColumnStation, row.station);
    // The match is exact: Links gives -1, Rechts 1 and other text 0.
    if (const std::string* f = field(kColumnUfer)) row.bank = *f == "Links" ? -1 : *f == "Rechts" ? 1 : 0;
    if (const std::string* f = field(kColumnCode)) row.code = ReadInteger(*f);
    if (const std::string* f = field(kColumnTyp)) row.type = ReadInteger(*f);

    if (row.type >= 1 && row.type <= 4) ProcessRow(row);
    return row.type >= 0 && row.type <= 4;
}

void CProfil2000::ReadHeader(const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (int column = 1; column <= kColumnCount; ++column)
            if (fields[i] == kColumnKeys[column - 1]) {
                // Columns from an earlier header stay unless named again, and a name that occurs
                // twice takes its last position.
                m_columns[column] = static_cast<int>(i);
                break;
            }
    CountItem(kHeaderLines);
}

void CProfil2000::ProcessRow(const Profil2000Row& row) {
    switch (row.type) {
        case 1: {
            // A zero coordinate counts as missing, so no point is made.
            if (row.easting == 0 || row.northing == 0 || !m_project) return;
            TMRecordInfo info;
            info.layer = m_pointsLayer;
            info.values[0] = 2;
            TMPointInfo point;
            point.x = row.easting;
            point.y = row.northing;
            point.z = row.height;
            point.attributes.attr1 = row.code;
            point.attributes.attr2 = row.station;
            if (m_project->CreatePoint(info, point) > 0) CountItem(kSinglePoints);
            return;
        }
        // Lines arrive as one row of type 2, any number of type 3 and a closing type 4. assign
        // drops whatever an earlier line left in the buffers.
        case 2:
            m_eastings.assign(1, row.easting);
            m_northings.assign(1, row.northing);
            m_heights.assign(1, row.height);
            m_riverKm.assign(1, row.riverKm);
            // Kept because EndLine takes the label's first low water level and code from the start
            // row.
            m_startRow = row;
            return;
        case 3:
        case 4:
            m_eastings.push_back(row.easting);
            m_northings.push_back(row.northing);
            m_heights.push_back(row.height);
            m_riverKm.push_back(row.riverKm);
            // The closing point is not counted here; EndLine adds it together with the start
            // point.
            if (row.type == 3)
                CountItem(kLinePoints);
            else
                EndLine(row);
            return;
        default: return;
    }
}

void CProfil2000::EndLine(const Profil2000Row& row) {
    const int n = static_cast<int>(m_eastings.size());
    // A closing row without a start leaves a single point, which makes no line.
    if (n < 2 || !m_project) return;
    int layer = m_routesLayer, colour = 9;
    // Two points make a profile line, or a section in geoid mode; more points make a route.
    if (n == 2) {
        layer = m_geoidModel ? m_geoidLayer : m_linesLayer;
        colour = m_geoidModel ? 9 : 14;
    }
    const int set = m_project->CreateSetLine(m_eastings.data(), m_northings.data(), m_heights.data(), n, row.name,
                                             layer, colour);
    // An engine failure stays in the project's last status.
    if (set <= 0) return;

    TMRecordInfo info;
    // The record is read back, changed and stored again, so fields not set here keep what the
    // project gave them.
    m_project->GetRecord(set, info);
    CopyText(info.name, row.name);
    // The record keeps the colour itself: the layer's colour goes back after
    // the line was made.
    info.values[0] = colour;
    std::string label = Orv::printf_to_string("Name:      %s\r\nAbschnitt: %s\r\n", row.name, row.section);
    // Zero counts as not given. The end value follows only where it differs: 1.25 and 1.3 give
    // RWN: 1.250 - 1.300, two equal values just one.
    if (m_startRow.lowWaterLevel != 0) {
        label += Orv::printf_to_string("RWN: %.3f", m_startRow.lowWaterLevel);
        if (row.lowWaterLevel != m_startRow.lowWaterLevel) label += Orv::printf_to_string(" - %.3f", row.lowWaterLevel);
        label += "\r\n";
    }
    if (row.depth != 0) label += Orv::printf_to_string("Tiefe:  %.2f\r\n", row.depth);
    if (row.station != 0) label += Orv::printf_to_string("Station: %.2f\r\n", row.station);
    if (m_startRow.code != 0) {
        label += Orv::printf_to_string("Code: %d", m_startRow.code);
        if (row.code != m_startRow.code) label += Orv::printf_to_string(" - %d", row.code);
    }
    // Long names and sections with every optional line run past the
    // engine's text: its first bytes are kept.
    std::memset(info.comment, 0, sizeof info.comment);
    std::memcpy(info.comment, label.data(), std::min(label.size(), kLabelMax));
    // Clearing first leaves no old text behind a shorter path.
    std::memset(info.hyperlink, 0, sizeof info.hyperlink);
    std::memcpy(info.hyperlink, m_sourcePath.data(), std::min(m_sourcePath.size(), kLabelMax));
    m_project->PutRecord(set, info);

    if (n == 2) {
        if (!m_geoidModel) {
            CountItem(kProfileLines);
            return;
        }
        CountItem(kSections);
        const double x1 = m_eastings[0], y1 = m_northings[0], x2 = m_eastings[1], y2 = m_northings[1];
        // Lengthens the section by m_linkAcross at both ends along its own direction, keeping the
        // end heights. From (0, 0) to (0, 100) with 10, dx is 0 and dy is 10, giving (0, -10) to
        // (0, 110).
        const double b = ArcTangentDirectionDeg(x1, y1, x2, y2, 0, true) * std::numbers::pi / 180.0;
        const double dx = std::sin(b) * m_linkAcross, dy = std::cos(b) * m_linkAcross;
        m_sections.push_back({x1 - dx, y1 - dy, m_heights[0], x2 + dx, y2 + dy, m_heights[1], dx, dy});
        return;
    }
    // Adds the start and closing points; the type 3 rows between were counted on arrival, so a
    // route of 2, 3, 3, 4 comes to four.
    linePoints += 2;
    CountItem(kRoutes);
    // Fits the river kilometres stretch by stretch. Point numbers start at 1 while the buffer
    // starts at 0, so i = 1 joins points 1 and 2 with the values at 0 and 1.
    for (int i = 1; i < n; ++i)
        m_project->FitChainage(set, m_riverKm[static_cast<std::size_t>(i - 1)], m_riverKm[static_cast<std::size_t>(i)],
                               i, i + 1, false);
    // Runs after the fitting, whose point numbers match m_riverKm only while the line still has
    // the n points it was made from.
    m_project->RemoveSmallSections(set, 0.05, -1, -1);
}
