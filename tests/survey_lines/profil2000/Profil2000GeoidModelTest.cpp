// The geoid model corridor an import in geoid-model mode leaves: the area
// around the cross-sections, its surface, and the left, centre and right
// survey lines; the project written and opened again.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "survey_lines/SectionStatistics.h"
#include "tests/survey_lines/profil2000/Profil2000Fixture.h"

namespace OrvTest {
namespace {

struct Xyz {
    double x, y, z;
};

class Profil2000GeoidModelTest : public Profil2000Test {
protected:
    // Profiles `length` m long with bearing `across` (degrees), `spacing` m
    // apart to the left of it, from (1000, 2000); heights 1 + 2i and 2 + 2i.
    struct Corridor {
        // With these defaults profiles run east and follow each other northwards: profile 1 goes
        // from (1000, 2050) at height 3 to (1020, 2050) at height 4.
        double across = 90, length = 20, spacing = 50;
        Xyz First(int i) const { return Along(i * spacing, 0, 1 + 2 * i); }
        Xyz Last(int i) const { return Along(i * spacing, length, 2 + 2 * i); }
        // The point `along` m up the corridor and `out` m across from profile 0's start.
        Xyz Along(double along, double out, double z) const {
            // Bearings count clockwise from north, so sin gives the x part and cos the y part. The
            // corridor direction a is the profile bearing less 90 degrees.
            const double c = across * std::numbers::pi / 180, a = c - std::numbers::pi / 2;
            return {1000 + out * std::sin(c) + along * std::sin(a), 2000 + out * std::cos(c) + along * std::cos(a), z};
        }
    };
    std::vector<std::string> Profiles(const Corridor& c, int n) {
        std::vector<ProfilRow> rows;
        for (int i = 0; i < n; ++i) {
            const Xyz p = c.First(i), q = c.Last(i);
            // A start row and an end row with nothing between them make a two-point profile, the
            // form that becomes a cross-section.
            rows.push_back({.type = 2, .x = p.x, .y = p.y, .z = p.z, .name = "Q" + std::to_string(i)});
            rows.push_back({.type = 4, .x = q.x, .y = q.y, .z = q.z, .name = "Q" + std::to_string(i)});
        }
        return Lines(rows);
    }
    // Returns the first match, or 0 when there is none, which is why callers assert a record above
    // 0 before using it.
    int Named(const std::string& layer, const std::string& name) {
        for (int r : Records(layer, 3))
            if (Record(r).name == name) return r;
        return 0;
    }
    static void ExpectVertices(const std::vector<TMPointInfo>& v, const std::vector<Xyz>& expected) {
        // Stops this helper on a size mismatch, so the loop can't index past the expected values.
        ASSERT_EQ(v.size(), expected.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Positions come from sines and cosines and get a tolerance. The heights are whole or
            // half numbers that pass through the text unchanged, so they are compared exactly.
            EXPECT_NEAR(v[i].x, expected[i].x, 1e-6) << i;
            EXPECT_NEAR(v[i].y, expected[i].y, 1e-6) << i;
            EXPECT_EQ(v[i].z, expected[i].z) << i;
        }
    }
    // Asks the engine itself whether a surface exists for the layer. The project's IsLayerLinked
    // is a separate answer, and tests check both.
    bool EngineLinked(int layer) {
        int a = 0, b = 0, state = 0, handle = -1;
        EXPECT_EQ(TM_CheckDtm(layer, &a, &handle, &b, &state), TM_OK);
        return state == 1;
    }
};

TEST_F(Profil2000GeoidModelTest, AreaRunsOnAlongTheCorridor) {
    // One bearing along an axis and three oblique ones, so that a mix-up of x and y or a wrong
    // sign can't cancel out.
    for (const double across : {90.0, 30.0, 200.0, 315.0}) {
        SCOPED_TRACE(across);
        // A newly opened project keeps the area of the previous bearing out of the way; Named
        // would return that one first.
        OpenProject();
        const Corridor c{.across = across};
        const auto counters = Import(Profiles(c, 2), true);
        EXPECT_EQ(counters.sections, 2);
        const int area = Named(kGeoidPointsLayer, "elbe km 12 - area");
        ASSERT_GT(area, 0);
        // Section ends 10 m beyond the profiles, LinkAlong 10 m beyond the sections.
        ExpectVertices(Vertices(area), {c.Along(-10, -10, 1), c.Along(0, -10, 1), c.Along(50, -10, 3),
                                        c.Along(60, -10, 3), c.Along(60, 30, 4), c.Along(50, 30, 4),
                                        c.Along(0, 30, 2), c.Along(-10, 30, 2), c.Along(-10, -10, 1)});
    }
}

TEST_F(Profil2000GeoidModelTest, AreaWithoutExtensionIsTheSectionEnds) {
    // Without the extension along the corridor there are no added corners: three sections give 2 *
    // 3 + 1 = 7 vertices. Across, the ends still lie 10 m out, from -10 to 30 + 10.
    SetSetting("LinkAlong", 0);
    const Corridor c{.across = 60, .length = 30, .spacing = 25};
    Import(Profiles(c, 3), true);
    const int area = Named(kGeoidPointsLayer, "elbe km 12 - area");
    ASSERT_GT(area, 0);
    ExpectVertices(Vertices(area), {c.Along(0, -10, 1), c.Along(25, -10, 3), c.Along(50, -10, 5), c.Along(50, 40, 6),
                                    c.Along(25, 40, 4), c.Along(0, 40, 2), c.Along(0, -10, 1)});
}

TEST_F(Profil2000GeoidModelTest, OuterLinesRunThroughTheProfilesEnds) {
    const Corridor c{.across = 120};
    // Held by pointer so that the test can look at the cross-sections first and then choose when
    // the importer ends.
    auto importer = std::make_unique<CProfil2000>(project_.get(), true);
    importer->m_sourcePath = "/data/elbe.txt";
    importer->ProcessLine(kProfilHeader);
    for (const auto& line : Profiles(c, 3)) importer->ProcessLine(line);
    ASSERT_EQ(importer->CrossSections().size(), 3u);
    // A section is the 20 m profile plus 10 m at either end.
    for (const auto& s : importer->CrossSections())
        EXPECT_NEAR(std::hypot(s.rightX - s.leftX, s.rightY - s.leftY), 40, 1e-9);
    // The section records as the point-record statistic reads them: the left heights.
    std::vector<Orv::SurveyLines::PointRecord> records;
    // The order of the members fixes the column numbers: column 2 is leftZ, with the values 1, 3
    // and 5 and so a mean of 3.
    for (const auto& s : importer->CrossSections())
        records.push_back({s.leftX, s.leftY, s.leftZ, s.rightX, s.rightY, s.rightZ, s.dx, s.dy});
    EXPECT_EQ(Orv::SurveyLines::SectionColumnStatistic(records, 2, Orv::SurveyLines::kStatisticMean), 3);
    // The corridor is written when the importer is destroyed, so the records can be looked up only
    // after this.
    importer.reset();

    const int left = Named(kSurveyLinesLayer, "elbe - left");
    const int right = Named(kSurveyLinesLayer, "elbe - right");
    const int centre = Named(kSurveyLinesLayer, "elbe - center");
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);
    ASSERT_GT(centre, 0);
    // The outer lines go through the measured profile ends, not the sections' ends 10 m further
    // out, so left and right lie 20 m apart rather than 40.
    ExpectVertices(Vertices(left), {c.First(0), c.First(1), c.First(2)});
    ExpectVertices(Vertices(right), {c.Last(0), c.Last(1), c.Last(2)});
    // The centre takes the mean of both ends in position and height: (1 + 2) / 2 = 1.5 for the
    // first profile.
    ExpectVertices(Vertices(centre), {c.Along(0, 10, 1.5), c.Along(50, 10, 3.5), c.Along(100, 10, 5.5)});
    const auto l = Vertices(left), r = Vertices(right);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(std::hypot(r[i].x - l[i].x, r[i].y - l[i].y), 20, 1e-9);
}

TEST_F(Profil2000GeoidModelTest, ObjectsNamesLayersColoursAndTexts) {
    // The title is the file name without folder and extension, here "Elbe 2024", and the path uses
    // backslashes. The hyperlink keeps the path as given.
    const std::string source = "C:\\Messungen\\Elbe 2024.prf";
    Import(Profiles(Corridor{}, 2), true, source);
    struct Case {
        const char* name;
        const char* layer;
        int colour;
        const char* comment;
    };
    const Case cases[] = {
        {"Elbe 2024 - area", kGeoidPointsLayer, 11, "Name: Elbe 2024 - area\r\nGeoid Model Area"},
        {"Elbe 2024 - left", kSurveyLinesLayer, 12, "Name: Elbe 2024 - left\r\nGeoid Model Outer Line"},
        {"Elbe 2024 - center", kSurveyLinesLayer, 9, "Name: Elbe 2024 - center\r\nGeoid Model Center Line"},
        {"Elbe 2024 - right", kSurveyLinesLayer, 10, "Name: Elbe 2024 - right\r\nGeoid Model Outer Line"},
    };
    for (const auto& c : cases) {
        const int record = Named(c.layer, c.name);
        ASSERT_GT(record, 0) << c.name;
        const TMRecordInfo info = Record(record);
        // The layer is compared by number as well, so a record has to sit on the layer that the
        // project finds under that name.
        EXPECT_EQ(info.layer, project_->FindLayer(c.layer)) << c.name;
        EXPECT_EQ(info.values[0], c.colour) << c.name;
        EXPECT_STREQ(info.comment, c.comment) << c.name;
        EXPECT_EQ(info.hyperlink, source) << c.name;
    }
    EXPECT_EQ(Records(kSurveyLinesLayer, 3).size(), 3u);
    EXPECT_EQ(Records(kGeoidPointsLayer, 3).size(), 3u);  // two profiles and the area
}

TEST_F(Profil2000GeoidModelTest, LongTitleAndPathAreCut) {
    const std::string title(90, 't');
    const std::string source = "/" + std::string(200, 'f') + "/" + title + ".txt";
    Import(Profiles(Corridor{}, 2), true, source);
    // 90 characters already exceed the 80 a name can hold, so the " - area" ending is lost. The
    // area is still found because the search is limited to its layer and the profiles there are
    // called Q0 and Q1.
    const std::string name = (title + " - area").substr(0, 80);
    const int area = Named(kGeoidPointsLayer, name);
    ASSERT_GT(area, 0);
    const TMRecordInfo info = Record(area);
    EXPECT_EQ(std::string(info.comment), "Name: " + name + "\r\nGeoid Model Area");
    // The path is 1 + 200 + 1 + 90 + 4 = 296 characters long and is cut to 255.
    EXPECT_EQ(std::string(info.hyperlink), source.substr(0, 255));
}

TEST_F(Profil2000GeoidModelTest, AreaLayerIsLinkedWithTheImportsSettings) {
    // Both values differ from the defaults of 160 and 1000, so passing means that the stored
    // settings reached the link.
    SetSetting("LinkAngle", 170);
    SetSetting("LinkDist", 500);
    Import(Profiles(Corridor{.across = 45}, 3), true);
    const int geoid = project_->FindLayer(kGeoidPointsLayer);
    EXPECT_TRUE(project_->IsLayerLinkFlag(geoid));
    EXPECT_TRUE(project_->IsLayerLinked(geoid));
    EXPECT_TRUE(EngineLinked(geoid));
    double angle = 0, distance = 0;
    ASSERT_EQ(project_->GetLinkSettings(angle, distance), 0);
    // The setting is in degrees, while the project holds the angle in radians.
    EXPECT_NEAR(angle, 170 * std::numbers::pi / 180, 1e-12);
    EXPECT_EQ(distance, 500);
}

TEST_F(Profil2000GeoidModelTest, OneSectionBuildsNoCorridor) {
    // A corridor needs two sections. With one, neither area nor survey lines are written and the
    // layer stays unlinked.
    Import(Profiles(Corridor{}, 1), true);
    EXPECT_EQ(Records(kGeoidPointsLayer, 3).size(), 1u);  // the profile line only
    EXPECT_TRUE(Records(kSurveyLinesLayer, 3).empty());
    const int geoid = project_->FindLayer(kGeoidPointsLayer);
    EXPECT_FALSE(EngineLinked(geoid));
    EXPECT_FALSE(project_->IsLayerLinked(geoid));
}

TEST_F(Profil2000GeoidModelTest, NormalModeBuildsNoCorridor) {
    Import(Profiles(Corridor{}, 3), false);
    EXPECT_EQ(Records("PROFILLINIEN", 3).size(), 3u);
    // A negative result means there is no such layer: normal mode does not even create it.
    EXPECT_LT(project_->FindLayer(kGeoidPointsLayer), 0);
    EXPECT_TRUE(Records(kSurveyLinesLayer, 3).empty());
}

// A file on disk, read line by line as the geoid model reader hands it over.
TEST_F(Profil2000GeoidModelTest, CorridorSurvivesWritingAndOpeningAgain) {
    const Corridor c{.across = 75};
    std::string text = std::string(kProfilHeader) + "\r\n";
    for (const auto& line : Profiles(c, 4)) text += line + "\r\n";
    // Adds a single point, so the layer EINZELPUNKTE also has something to compare after
    // reopening.
    text += ProfilRow{.type = 1, .x = 1001, .y = 2003, .z = 7, .station = 1, .code = 2}.Line() + "\r\n";
    WriteFile("corridor.txt", text);
    {
        // The inner block ends the importer before the snapshot is taken, so the corridor is part
        // of it.
        CProfil2000 importer(project_.get(), true);
        importer.m_sourcePath = File("corridor.txt");
        std::ifstream in(File("corridor.txt"), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // The file is opened in binary mode, so the carriage return of each line end is still
            // there and has to be taken off.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            importer.ProcessLine(line);
        }
        EXPECT_EQ(importer.sections, 4);
    }
    struct Snapshot {
        std::vector<std::string> texts;
        std::vector<double> values;
        bool operator==(const Snapshot&) const = default;
    };
    // Gathers names, comments, links, colours, types and vertices in record order, so a changed
    // order counts as a difference too.
    const auto snapshot = [this] {
        Snapshot s;
        for (const char* layer : {kGeoidPointsLayer, kSurveyLinesLayer, "EINZELPUNKTE"})
            for (int kind : {0, 3})
                for (int r : Records(layer, kind)) {
                    const TMRecordInfo info = Record(r);
                    s.texts.insert(s.texts.end(), {info.name, info.comment, info.hyperlink, layer});
                    s.values.insert(s.values.end(), {double(info.values[0]), double(info.type)});
                    if (kind == 3)
                        for (const auto& v : Vertices(r)) s.values.insert(s.values.end(), {v.x, v.y, v.z});
                }
        return s;
    };
    const int geoid = project_->FindLayer(kGeoidPointsLayer);
    ASSERT_TRUE(EngineLinked(geoid));
    const auto heights = [&] {
        int handle = -1;
        EXPECT_TRUE(project_->CheckDtm(geoid, &handle));
        std::vector<double> z;
        // Nine steps along and seven across give 63 places. The area covers -10 to 160 and -10 to
        // 30, so each of them lies inside it.
        for (double along = -5; along <= 155; along += 20)
            for (double out = -8; out <= 28; out += 6) {
                const Xyz p = c.Along(along, out, 0);
                double h = 0;
                int a = 0, b = 0, d = 0;
                project_->GetDtmElevation(handle, p.x, p.y, &h, &a, &b, &d);
                z.push_back(h);
            }
        return z;
    };
    const Snapshot before = snapshot();
    const std::vector<double> surface = heights();
    // Guards against two empty snapshots passing as equal. Four profiles, the area, three survey
    // lines and one point give 9 records with 4 texts each, 36 in all.
    EXPECT_GT(before.texts.size(), 20u);
    // Heights in the corridor start at 1, and h stays 0 where no height is found, so a value above
    // 0 shows that the surface answered.
    EXPECT_GT(std::count_if(surface.begin(), surface.end(), [](double z) { return z > 0; }), 20);
    ASSERT_TRUE(project_->WriteProject(nullptr, 1, false));

    OpenProject();
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(EngineLinked(geoid));  // surfaces are not kept in the file
    int handle = -1;
    // The surface has to be built again from the stored points before heights can be asked for.
    // They must then match exactly, which needs coordinates that survive the file unchanged.
    ASSERT_TRUE(project_->LinkDtmLayer(geoid, handle));
    EXPECT_EQ(heights(), surface);
}

}  // namespace
}  // namespace OrvTest

namespace OrvTest {
namespace {

// A row the engine refuses to store counts nothing and gives no section; the
// rows after it and the corridor of the others are still written.
TEST_F(Profil2000GeoidModelTest, RefusedRowsCountNothing) {
    const Corridor c{.across = 90};
    const auto profiles = Profiles(c, 3);
    auto importer = std::make_unique<CProfil2000>(project_.get(), true);
    importer->m_sourcePath = "/data/elbe.txt";
    importer->ProcessLine(kProfilHeader);
    // The refusal hits the end row of the first profile, where the two points are stored as a set.
    // It applies to that one store, as the next two profiles go through.
    Engine::ForceStatus("TM_PutPtArray", TM_BAD_ARGUMENT);
    importer->ProcessLine(profiles[0]);
    importer->ProcessLine(profiles[1]);
    EXPECT_EQ(project_->m_lastStatus, TM_BAD_ARGUMENT);
    Engine::ForceStatus("TM_NewPtRec", TM_BAD_ARGUMENT);
    // ProcessLine still returns true: the row was read and recognised, although the engine did not
    // store its point.
    EXPECT_TRUE(importer->ProcessLine(ProfilRow{.type = 1, .x = 5, .y = 5}.Line()));
    for (std::size_t i = 2; i < profiles.size(); ++i) importer->ProcessLine(profiles[i]);
    EXPECT_EQ(importer->singlePoints, 0);
    EXPECT_EQ(importer->sections, 2);
    ASSERT_EQ(importer->CrossSections().size(), 2u);
    importer.reset();
    EXPECT_EQ(Records(kGeoidPointsLayer, 3).size(), 3u);  // two profiles and the area
    const int area = Named(kGeoidPointsLayer, "elbe - area");
    ASSERT_GT(area, 0);
    // The remaining sections lie at 50 and 100 m, so the area begins at 50 - 10 = 40 m instead of
    // -10.
    EXPECT_EQ(Vertices(area).front().y, c.Along(40, -10, 0).y);
    EXPECT_EQ(Records(kSurveyLinesLayer, 3).size(), 3u);
}

}  // namespace
}  // namespace OrvTest
