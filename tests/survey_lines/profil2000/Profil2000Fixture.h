/*
 * Gives the Profil2000 tests a project, an isolated settings store and text lines to import. A
 * test fills ProfilRow values, turns them into lines, runs them through Import and then reads the
 * project back with Records, Record and Vertices. SetUp opens the project, and OpenProject can be
 * called again to start afresh within a test. Settings have to be stored before the importer is
 * built.
 */
#pragma once
// An engine project of the test's own with a registry store of its own, and
// Profil2000 lines built from a few values.

#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/OrvRegistry.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/StringUtils.h"
#include "survey_lines/profil2000/Profil2000.h"
#include "tests/platform/registry/RegistryTestStore.h"
#include "tests/survey_lines/project/ProjectFileFixture.h"

namespace OrvTest {

// Counted from 0, Hoehe is field 7 and Typ field 12, the last. ProfilRow::Line writes its values
// in this same order, so the two must change together.
inline constexpr const char* kProfilHeader = "Datum;Name;StromKm;Rechtsw;Hochw;Tiefe;Abschnitt;Hoehe;RNW;Station;Ufer;Code;Typ";

// One data line in the column order of kProfilHeader.
struct ProfilRow {
    // 1 is a single point; 2, 3 and 4 are the start, middle and end of a profile. Designated
    // initialisers in the tests rely on the order of these members.
    int type = 1;
    double x = 0, y = 0, z = 0;
    double km = 0;
    std::string name = "P";
    std::string section = "S";
    double depth = 0, rnw = 0, station = 0;
    int code = 0;
    std::string bank = "";
    std::string Line() const {
        // Nine decimals keep computed coordinates well within the 1e-6 the tests allow. Depth and
        // station are rounded to two decimals here, before the importer sees them.
        return Orv::printf_to_string("2024-05-01;%s;%.9f;%.9f;%.9f;%.2f;%s;%.3f;%.3f;%.2f;%s;%d;%d", name.c_str(), km, x,
                                     y, depth, section.c_str(), z, rnw, station, bank.c_str(), code, type);
    }
};

class Profil2000Test : public ProjectFileTest {
protected:
    void SetUp() override {
        ProjectFileTest::SetUp();
        OpenProject();
    }
    void TearDown() override {
        project_.reset();
        ProjectFileTest::TearDown();
    }
    void OpenProject() {
        // Closes the old project first. The assignment alone would open the file a second time
        // while the old one still held it.
        project_.reset();
        project_ = std::make_unique<CTMProjectFile>(File("import.pro").c_str(), true, false, true);
        ASSERT_EQ(project_->m_lastStatus, 0);
    }
    static std::string SettingsName() {
        return Orv::printf_to_string("%s\\Settings\\Profil2000", GetExeFileName().c_str());
    }
    static void SetSetting(const char* key, std::int32_t value) {
        CORVRegistry settings(SettingsName().c_str(), kProductKavex8, kAreaUtilities);
        settings.Write(key, value);
    }
    // The counters of an import of the lines (header first), the importer
    // destroyed afterwards.
    struct Counters {
        int headerLines, singlePoints, linePoints, profileLines, sections, routes;
    };
    Counters Import(const std::vector<std::string>& lines, bool geoid, const std::string& source = "/data/elbe km 12.txt") {
        CProfil2000 importer(project_.get(), geoid);
        importer.m_sourcePath = source;
        importer.ProcessLine(kProfilHeader);
        for (const auto& line : lines) importer.ProcessLine(line);
        // The counters are copied out before the importer is destroyed, so whatever it writes at
        // its end is in the project when the caller goes on.
        return {importer.headerLines, importer.singlePoints, importer.linePoints,
                importer.profileLines, importer.sections,   importer.routes};
    }
    static std::vector<std::string> Lines(const std::vector<ProfilRow>& rows) {
        std::vector<std::string> lines;
        for (const auto& r : rows) lines.push_back(r.Line());
        return lines;
    }
    // Records of a kind (0 POINT, 3 SET) on the named layer, in record order.
    std::vector<int> Records(const std::string& layer, int kind) {
        std::vector<int> records;
        project_->GetRecordsOnLayerInView(layer, kind, records);
        return records;
    }
    TMRecordInfo Record(int record) {
        TMRecordInfo info;
        EXPECT_TRUE(project_->GetRecord(record, info));
        return info;
    }
    std::vector<TMPointInfo> Vertices(int set) {
        std::vector<TMPointInfo> points;
        const int n = project_->GetVertexCount(set);
        // Vertex numbers start at 1, unlike the vector they are collected in.
        for (int i = 1; i <= n; ++i) {
            TMPointInfo p;
            EXPECT_TRUE(project_->GetSetPoint(set, p, i));
            points.push_back(p);
        }
        return points;
    }

    // Declared before project_, so the store is created first and outlives the project.
    RegistryTestStore registry_;
    std::unique_ptr<CTMProjectFile> project_;
};

}  // namespace OrvTest
