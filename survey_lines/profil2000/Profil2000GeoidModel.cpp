// The geoid model corridor of an import in geoid-model mode: an area around
// the cross-sections, triangulated into the geoid layer's surface, and the
// left, centre and right survey lines along them.

#include <cmath>
#include <cstring>
#include <numbers>

#include "foundation/files/FileHelpers.h"
#include "foundation/geometry/PlaneGeometry.h"
#include "survey_lines/profil2000/Profil2000.h"
#include "survey_lines/project/TMProjectFile.h"

namespace {

// Names are cut to 80 bytes once, before the set is created, so the set and its record carry the
// same text.
constexpr std::size_t kNameMax = 80;
constexpr std::size_t kTextMax = 255;

// (sin b, cos b) of the bearing from (x1, y1) to (x2, y2), times length.
void Extension(double x1, double y1, double x2, double y2, double length, double& dx, double& dy) {
    // The bearing comes in degrees and turns clockwise from the y axis, so the sine goes to x and
    // the cosine to y. From (10, 0) to (20, 0) with length 10 the result is (10, 0).
    const double b = ArcTangentDirectionDeg(x1, y1, x2, y2, 0, true) * std::numbers::pi / 180.0;
    dx = std::sin(b) * length;
    dy = std::cos(b) * length;
}

}  // namespace

void CProfil2000::WriteCorridorLine(const std::vector<double>& x, const std::vector<double>& y,
                                    const std::vector<double>& z, const std::string& name, const char* kind,
                                    int layer, int colour, int* setOut) {
    const std::string recordName = name.substr(0, kNameMax);
    const int set =
        m_project->CreateSetLine(x.data(), y.data(), z.data(), static_cast<int>(x.size()), recordName.c_str(), layer, colour);
    // The caller gets the result even when the set could not be created, so it must test for a
    // value above 0.
    if (setOut) *setOut = set;
    if (set <= 0) return;
    TMRecordInfo info;
    // The record is read back first so that PutRecord changes just the fields set here and keeps
    // the rest.
    m_project->GetRecord(set, info);
    info.values[0] = colour;
    std::memset(info.name, 0, sizeof info.name);
    std::memcpy(info.name, recordName.data(), recordName.size());
    const std::string text = "Name: " + recordName + "\r\n" + kind;
    std::memset(info.comment, 0, sizeof info.comment);
    // The text stays far below the limit (at most 6 + 80 + 2 + 23 = 111 bytes); for the path
    // below, the limit can really cut.
    std::memcpy(info.comment, text.data(), std::min(text.size(), kTextMax));
    std::memset(info.hyperlink, 0, sizeof info.hyperlink);
    std::memcpy(info.hyperlink, m_sourcePath.data(), std::min(m_sourcePath.size(), kTextMax));
    m_project->PutRecord(set, info);
}

void CProfil2000::BuildGeoidModel() {
    const std::size_t n = m_sections.size();
    // One section gives no direction along the corridor, and s[1] and s[n - 2] below need two.
    if (n < 2 || !m_project) return;
    const double along = m_linkAlong;
    const std::string title = StripExtension(ExtractFileName(m_sourcePath));
    const std::vector<CSection>& s = m_sections;
    std::vector<double> x, y, z;
    const auto add = [&](double px, double py, double pz) {
        x.push_back(px);
        y.push_back(py);
        z.push_back(pz);
    };
    double dx = 0, dy = 0;

    // The area: left ends forwards, right ends backwards, each end run on
    // along the corridor by LinkAlong, closed at its first point.
    if (along > 0) {
        // The direction runs from the second section to the first, so the extra vertex lies
        // outside the corridor. Left ends at (0, 0) and (0, 100) with LinkAlong 10 give (0, -10).
        // It takes over the height of the end it extends.
        Extension(s[1].leftX, s[1].leftY, s[0].leftX, s[0].leftY, along, dx, dy);
        add(s[0].leftX + dx, s[0].leftY + dy, s[0].leftZ);
    }
    for (const CSection& c : s) add(c.leftX, c.leftY, c.leftZ);
    if (along > 0) {
        Extension(s[n - 2].leftX, s[n - 2].leftY, s[n - 1].leftX, s[n - 1].leftY, along, dx, dy);
        add(s[n - 1].leftX + dx, s[n - 1].leftY + dy, s[n - 1].leftZ);
        Extension(s[n - 2].rightX, s[n - 2].rightY, s[n - 1].rightX, s[n - 1].rightY, along, dx, dy);
        add(s[n - 1].rightX + dx, s[n - 1].rightY + dy, s[n - 1].rightZ);
    }
    // The index is unsigned, so it is tested before it is lowered: the loop visits n - 1 down to 0
    // without wrapping.
    for (std::size_t i = n; i-- > 0;) add(s[i].rightX, s[i].rightY, s[i].rightZ);
    if (along > 0) {
        Extension(s[1].rightX, s[1].rightY, s[0].rightX, s[0].rightY, along, dx, dy);
        add(s[0].rightX + dx, s[0].rightY + dy, s[0].rightZ);
    }
    // The ring now holds 2n + 5 vertices, or 2n + 1 when LinkAlong is not positive.
    add(x.front(), y.front(), z.front());
    int area = 0;
    WriteCorridorLine(x, y, z, title + " - area", "Geoid Model Area", m_geoidLayer, 11, &area);

    // The surface of the geoid layer, from the area's first vertex.
    m_project->SetLinkSettings(m_linkAngle * std::numbers::pi / 180.0, m_linkDist, true);
    m_project->SetLayerLinkFlag(m_geoidLayer, true);
    if (area > 0) {
        int start = m_project->GetSetPointNumber(area, 1);
        if (start > 0) m_project->LinkDtmLayer(m_geoidLayer, start);
    }

    x.clear(), y.clear(), z.clear();
    // Adding (dx, dy) undoes the widening by LinkAcross, so the outer lines run through the
    // profiles' own end points while the area reaches further out. A profile from (0, 0) to (50,
    // 0) with LinkAcross 10 has left x = -10, and -10 + 10 = 0.
    for (const CSection& c : s) add(c.leftX + c.dx, c.leftY + c.dy, c.leftZ);
    WriteCorridorLine(x, y, z, title + " - left", "Geoid Model Outer Line", m_surveyLineLayer, 12, nullptr);
    x.clear(), y.clear(), z.clear();
    // The widening is equal on both sides and cancels out, so this is also the middle of the
    // unwidened profile.
    for (const CSection& c : s) add((c.leftX + c.rightX) / 2, (c.leftY + c.rightY) / 2, (c.leftZ + c.rightZ) / 2);
    WriteCorridorLine(x, y, z, title + " - center", "Geoid Model Center Line", m_surveyLineLayer, 9,
                      nullptr);
    x.clear(), y.clear(), z.clear();
    for (const CSection& c : s) add(c.rightX - c.dx, c.rightY - c.dy, c.rightZ);
    WriteCorridorLine(x, y, z, title + " - right", "Geoid Model Outer Line", m_surveyLineLayer, 10,
                      nullptr);
}
