// Project files: a project holding every kind of thing survives a write and a
// read unchanged, a second write gives the same bytes, compaction renumbers
// and keeps what records hold, the previous file stays as ".~pr", and short
// or corrupt files fail with a status and leave the current project alone.
// Attribute sets: named values, raw buffers and the definition file.

#include <cstring>
#include <sstream>

#include "platform/cad_engine/ProjectModel.h"
#include "tests/platform/cad_engine/EngineTest.h"

namespace OrvTest {
namespace {

// Set indices of the definition file below, in file order.
enum Set { kPointRaw = 0, kLineRaw, kPointTml, kLineTml, kComments, kHyperLink };

// The order of the sets must match the Set enumerators, since the tests pass those as set indices.
// PointTML indents its attr lines and LineTML ends its lines in CRLF, so the loader has to accept
// both. The sizes 48 and 24 are repeated as literals in BuildFullProject and Dump and must change
// together with them.
constexpr const char* kDefinitions =
    "# survey sets\n"
    "ORV-ADF 1\n"
    "set Point buffer 48\n"
    "set Line buffer 24\n"
    "set PointTML\n"
    "  attr kp double\n"
    "  attr radius1 double\n"
    "  attr radius2 double\n"
    "  attr setrec int\n"
    "  attr attr1 double\n"
    "  attr attr2 double\n"
    "end\n"
    "set LineTML\r\n"
    "attr kpscalefactor double\r\n"
    "attr radiuspoints int\r\n"
    "end\r\n"
    "set Comments\n"
    "attr comment1 string 256\n"
    "end\n"
    "set HyperLink\n"
    "attr hyperlink string 256\n"
    "end\n";

// BuildFullProject fills the engine through its own calls and Dump reads the same state back as
// text, so a test compares two strings instead of dozens of fields. A new kind of stored value
// needs a line in both, or a loss of it goes unnoticed by the string comparison.
class CadEngineProject : public EngineTest {
protected:
    void LoadDefinitions() {
        const std::string path = folder_.File("sets.adf");
        WriteBytes(path, kDefinitions);
        // A failed ASSERT_ returns from this helper alone, and the calling test goes on.
        ASSERT_EQ(TM_LoadAttribDefFile(path.c_str()), TM_OK);
    }

    // Everything a project can hold, with an empty slot among the records.
    void BuildFullProject() {
        // The order of the calls fixes the record numbers the tests rely on: points 1 to 4, the
        // SET 5, the point deleted later 6, then the PLINE 7, the text 8, the block 9 and the two
        // payload records 10 and 11.
        NewProject();
        LoadDefinitions();
        // The first new layer gets index 1 because a new project already has a layer 0.
        ASSERT_EQ(NewLayer("SURVEYLINES"), 1);
        ASSERT_EQ(NewLayer("Marks"), 2);
        ASSERT_EQ(TM_SetLayerInfo(0.25, -4.5, 2, 3, 4, 5, 1, 0, 1, 9, 1, 11), TM_OK);
        ASSERT_EQ(TM_SetLayerIsolate(1, 2), TM_OK);
        // The layer was created as SURVEYLINES, so this call succeeds only if the lookup by name
        // ignores case.
        ASSERT_EQ(TM_SetCurrentLayer("surveylines"), TM_OK);

        // The last text is a single byte above 0x7F, which has to pass through the file as it is,
        // without any conversion of character sets.
        const char units[6][TM_UNIT_TEXT_SIZE] = {"ft", "ft2", "ft3", "deg", "s", "\xB0"};
        ASSERT_EQ(TM_SetUnitSettings(0.3048, 2.5, 3.5, 69, 4, 5, units), TM_OK);
        ASSERT_EQ(TM_SetMaxObjects(1, 1000, 2000, 30), TM_OK);
        const double linkReals[3] = {0.5, 150, 3};
        const int linkInts[10] = {1, 2, 3, 1, 5, 6, 7, 8, 9, 10};
        // The empty third text sits between filled ones, so a reader or writer that skips empty
        // texts would shift "dddd" into its place and change the dump.
        const char linkTexts[4][TM_SETTINGS_TEXT_SIZE] = {"a", "bb", "", "dddd"};
        ASSERT_EQ(TM_SetLinkSettings(linkReals, linkInts, linkTexts), TM_OK);
        const double contourReals[3] = {1, 5, 0.5};
        int contourInts[13] = {};
        // Thirteen different values, 100 to 112, make a swapped or dropped entry visible in the
        // dump.
        for (int i = 0; i < 13; ++i) contourInts[i] = 100 + i;
        const char contourTexts[3][TM_SETTINGS_TEXT_SIZE] = {"CONTOURS", "", "label"};
        ASSERT_EQ(TM_SetContourSettings(contourReals, contourInts, contourTexts), TM_OK);
        int display[14] = {};
        display[0] = 2;
        ASSERT_EQ(TM_SetDisplaySettings(1.25, display), TM_OK);
        const double grid[4] = {0, 0, 100, 100};
        // Only view 3 gets a grid; Dump prints views 0 to 4, so a grid that lands in another view
        // shows up too.
        ASSERT_EQ(TM_SetGridSettings(3, grid, 1, 7, 8), TM_OK);
        ASSERT_EQ(TM_SetAppVersion(5, 700), TM_OK);
        ASSERT_EQ(TM_SetUserSettings(1, 1), TM_OK);
        int image = -1;
        ASSERT_EQ(TM_NewImage(1, 3, 4, 2, 1, 0, "/charts/harbour.tif", &image), TM_OK);
        ASSERT_EQ(TM_NewImage(5, 6, 7, 8, 1, 2, "/charts/approach.tif", &image), TM_OK);

        int n[5] = {};
        for (int i = 1; i <= 4; ++i) {
            // Point 3 has no height, so TM_NO_HEIGHT itself must survive the file. The other
            // heights follow the index: point 4 lies at (1004, 1996) with height 2.
            const int r = NewPoint(1000 + i, 2000 - i, i == 3 ? TM_NO_HEIGHT : i * 0.5, 1, i % 2, &n[i]);
            ASSERT_EQ(TM_PutRecName(r, 3, ("P" + std::to_string(i)).c_str()), TM_OK);
            ASSERT_EQ(TM_SetRecInfo(r, 1 | 32, i), TM_OK);
            ASSERT_EQ(TM_PutDblAttrib(kPointTml, "kp", r, 1, 0.1 * i), TM_OK);
            ASSERT_EQ(TM_PutIntAttrib(kPointTml, "setrec", r, 1, 5), TM_OK);
        }
        ASSERT_EQ(TM_PutPtLabel(1, 0.1, 0.0, 0.0, 0.0, 0.0, 0, 0, 1, 107, 0, 0), TM_OK);
        // A negative entry is a radius point: the SET runs from point 1 to point 3 on an arc about
        // point 2, then straight on to point 4. The sign must be kept wherever the vertex list is
        // stored.
        const int set = NewSet({n[1], -n[2], n[3], n[4]}, 1, 1);
        ASSERT_EQ(set, 5);
        ASSERT_TRUE(Engine::SetBegStation(set, 2500));
        ASSERT_EQ(TM_PutDblAttrib(kLineTml, "kpscalefactor", set, 1, 1.0), TM_OK);
        ASSERT_EQ(TM_PutIntAttrib(kLineTml, "radiuspoints", set, 1, 1), TM_OK);
        // A hex escape in C++ takes in all hex digits that follow it. It ends here because t is
        // not one; a letter from a to f straight after \xE9 would become part of the escape.
        ASSERT_EQ(TM_PutStringAttrib(kComments, "comment1", set, 1, 256, "Main line, \xE9t\xE9"), TM_OK);
        ASSERT_EQ(TM_PutStringAttrib(kHyperLink, "hyperlink", set, 1, 256, "file:///lines/main.txt"), TM_OK);
        std::string pointBuffer(48, '\x5A');
        const double kp = 12.5;
        // The first 8 of the 48 bytes hold the double 12.5 and the other 40 stay 0x5A, so the
        // buffer mixes zero and nonzero bytes that a text-like copy would cut short.
        std::memcpy(pointBuffer.data(), &kp, 8);
        ASSERT_TRUE(Engine::AttachAttribBuffer(kPointRaw, n[1], pointBuffer));
        ASSERT_TRUE(Engine::AttachAttribBuffer(kLineRaw, set, std::string(24, '\x01')));

        const int gone = NewPoint(0, 0, 0, 0);  // 6, deleted below
        const double xy[] = {0, 0, 10, 5, 20, 0};
        int pline = 0;
        ASSERT_EQ(TM_NewPlineRec(2, 4, 3, xy, &pline), TM_OK);
        const double header[TM_PLINE_HEADER_SIZE] = {1500, 0, 3.25, 0};
        ASSERT_EQ(TM_PlineSetHeader(pline, header), TM_OK);
        int text = 0;
        // The text is 22 bytes long, with a line break and a byte above 0x7F in it, and its length
        // is passed separately from the pointer.
        const std::string words = "Harbour entrance\n\xC4rger";
        ASSERT_EQ(TM_NewTextRec(5, 6, 7, 3.0, 0.0, 1.0, 0.0, 2, 2, 15, 0, 0, 0, 2, 0,
                                static_cast<int>(words.size()), words.c_str(), &text),
                  TM_OK);
        const int ints[5] = {0, 1, 2, 3, 4};
        const double reals[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        int block = 0;
        ASSERT_EQ(TM_NewBlockInsert(9, "BUOY", 2, 4, ints, reals, &block), TM_OK);
        // The length 11 has to be given: built from the literal alone, the string would end at the
        // embedded zero after 5 bytes. Dump prints just the common fields of the two payload
        // records, so it is the comparison of the two written files that shows whether a read kept
        // their bytes.
        ASSERT_NE(Engine::AddPayloadRecord(7, 0, std::string("table\0bytes", 11)), 0);
        ASSERT_NE(Engine::AddPayloadRecord(8, 2, "attribute record"), 0);
        // Deleting the point after the later records exist leaves slot 6 empty between records 5
        // and 7, which the round trip and the compaction tests both need.
        ASSERT_EQ(TM_DeleteRecs(1, &gone), TM_OK);
    }

    // The engine's state as its operations give it back, in a fixed order.
    static std::string Dump(bool withRecordNumbers = true) {
        // The function returns a string, so it has to use EXPECT_ checks; ASSERT_ compiles only in
        // functions returning void. The six attribute sets must be loaded before a call, because
        // asking for a set index past the last one fails.
        std::ostringstream out;
        // Seventeen significant digits tell any two different doubles apart, so a change in the
        // last bit of a value such as 0.1 * 3 changes the dump.
        out.precision(17);
        int layers = 0;
        EXPECT_EQ(TM_NumLayers(&layers), TM_OK);
        for (int l = 0; l < layers; ++l) {
            char name[TM_LAYER_NAME_SIZE] = {};
            double r1 = 0, r2 = 0;
            int v[9] = {};
            EXPECT_EQ(TM_GetLayerName(l, name), TM_OK);
            EXPECT_EQ(TM_GetLayerInfo(l, &r1, &r2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
                      TM_OK);
            out << "layer " << l << " " << name << " " << r1 << " " << r2;
            for (int x : v) out << " " << x;
            out << "\n";
        }
        int on = 0, isolated = 0;
        EXPECT_EQ(TM_GetLayerIsolate(&on, &isolated), TM_OK);
        out << "isolate " << on << " " << isolated << "\n";

        double f = 0, a = 0, b = 0;
        int letter = 0, c = 0, d = 0;
        char units[6][TM_UNIT_TEXT_SIZE] = {};
        EXPECT_EQ(TM_GetUnitSettings(&f, &a, &b, &letter, &c, &d, units), TM_OK);
        out << "units " << f << " " << a << " " << b << " " << letter << " " << c << " " << d;
        for (auto& t : units) out << " [" << t << "]";
        int m1 = 0, m2 = 0, m3 = 0;
        EXPECT_EQ(TM_GetMaxObjects(&m1, &m2, &m3), TM_OK);
        out << "\nlimits " << m1 << " " << m2 << " " << m3 << "\n";
        // These three arrays are reused by the link, contour, display and grid calls and are sized
        // for the largest of them. Each loop prints just the entries its own call fills, so
        // leftovers of an earlier call stay out of the dump.
        double reals[4] = {};
        int ints[14] = {};
        char texts[4][TM_SETTINGS_TEXT_SIZE] = {};
        EXPECT_EQ(TM_GetLinkSettings(reals, ints, texts), TM_OK);
        out << "link";
        for (int i = 0; i < 3; ++i) out << " " << reals[i];
        for (int i = 0; i < 10; ++i) out << " " << ints[i];
        for (int i = 0; i < 4; ++i) out << " [" << texts[i] << "]";
        EXPECT_EQ(TM_GetContourSettings(reals, ints, texts), TM_OK);
        out << "\ncontour";
        for (int i = 0; i < 3; ++i) out << " " << reals[i];
        for (int i = 0; i < 13; ++i) out << " " << ints[i];
        for (int i = 0; i < 3; ++i) out << " [" << texts[i] << "]";
        double display = 0;
        EXPECT_EQ(TM_GetDisplaySettings(&display, ints), TM_OK);
        out << "\ndisplay " << display;
        for (int i = 0; i < 14; ++i) out << " " << ints[i];
        for (int view = 0; view < 5; ++view) {
            int gridOn = 0, g1 = 0, g2 = 0;
            EXPECT_EQ(TM_GetGridSettings(view, reals, &gridOn, &g1, &g2), TM_OK);
            // Entries 0 and 2 stand for the four grid numbers. View 3, set from {0, 0, 100, 100},
            // gives "grid 3 0 100 1 7 8".
            out << "\ngrid " << view << " " << reals[0] << " " << reals[2] << " " << gridOn << " " << g1 << " " << g2;
        }
        int user = 0;
        // The line is left out when the call fails, so a user setting that gets lost in the file
        // changes the dump without a check of its own.
        if (TM_GetUserSettings(1, &user) == TM_OK) out << "\nuser 1 " << user;
        int images = 0;
        EXPECT_EQ(TM_NumImages(&images), TM_OK);
        for (int i = 0; i < images; ++i) {
            double p[4] = {};
            int e = 0, g = 0;
            char name[256] = {};
            EXPECT_EQ(TM_GetImageInfo(i, &p[0], &p[1], &p[2], &p[3], &e, &g, name), TM_OK);
            out << "\nimage " << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << " " << e << " " << g << " "
                << name;
        }
        out << "\n";

        int slots = 0;
        // The count is of slots, empty ones included: a full project reports 11 with 10 records in
        // them. Records are numbered from 1, unlike layers and images, which start at 0.
        EXPECT_EQ(TM_GetObjectCount(&slots), TM_OK);
        for (int r = 1; r <= slots; ++r) {
            // An empty slot leaves a line only when record numbers are wanted. Without them it is
            // skipped and the records print number 0, so dumps from before and after a compaction
            // can be equal.
            if (TM_ValidRec(r, 0) != TM_OK) {
                if (withRecordNumbers) out << "empty " << r << "\n";
                continue;
            }
            int type = 0, layer = 0, count = 0, v[6] = {};
            EXPECT_EQ(TM_GetRecInfo(r, &type, &layer, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &count), TM_OK);
            char name[TM_RECORD_NAME_SIZE] = {};
            EXPECT_EQ(TM_GetRecName(r, sizeof name, name), TM_OK);
            out << "record " << (withRecordNumbers ? r : 0) << " type " << type << " layer " << layer << " count "
                << count << " name [" << name << "] values";
            for (int x : v) out << " " << x;
            if (type == 1) {
                int number = 0;
                double x = 0, y = 0, z = 0;
                // Coordinates are fetched by point number and not by record number, so the record
                // is first translated. The two numbers differ once records of other types lie
                // between the points.
                EXPECT_EQ(TM_PtRec2PtNum(r, &number), TM_OK);
                EXPECT_EQ(TM_GetPtXyz(number, &x, &y, &z), TM_OK);
                out << " point " << number << " " << x << " " << y << " " << z;
            } else if (type == 5) {
                double station = 0;
                EXPECT_EQ(TM_GetBegStation(r, &station), TM_OK);
                out << " station " << station << " vertices";
                // The count from TM_GetRecInfo is the number of vertices here, and of control
                // points for a PLINE. Vertices are read from 1, with radius points still negative,
                // as in "1 -2 3 4".
                for (int i = 1; i <= count; ++i) {
                    int n = 0;
                    EXPECT_EQ(TM_GetSetPoint(r, i, &n), TM_OK);
                    out << " " << n;
                }
            } else if (type == 3) {
                double header[TM_PLINE_HEADER_SIZE] = {};
                EXPECT_EQ(TM_PlineGetHeader(r, header), TM_OK);
                out << " header " << header[0] << " " << header[2] << " cps";
                for (int i = 1; i <= count; ++i) {
                    double x = 0, y = 0;
                    EXPECT_EQ(TM_PlineGetCp(r, i, &x, &y), TM_OK);
                    out << " " << x << "," << y;
                }
            } else if (type == 4) {
                // The buffer is filled with zeros and two bytes longer than the record's count, so
                // streaming it as a C string finds an end inside the vector.
                std::vector<char> text(static_cast<std::size_t>(count) + 2);
                int ti[4] = {};
                double x = 0, y = 0, z = 0, tr[4] = {};
                EXPECT_EQ(TM_GetTextRec(r, count + 2, ti, &x, &y, &z, tr, text.data()), TM_OK);
                out << " text " << x << " " << y << " " << z << " " << tr[0] << " " << ti[1] << " [" << text.data()
                    << "]";
            } else if (type == 10) {
                char block[TM_RECORD_NAME_SIZE] = {};
                int bi[5] = {};
                double br[8] = {};
                EXPECT_EQ(TM_GetBlockInsert(r, block, bi, br), TM_OK);
                // The last integer and the last real stand for their arrays: for the block of
                // BuildFullProject they are 4 and 8.
                out << " block " << block << " " << bi[4] << " " << br[7];
            }
            // The loop needs the enumerators to be consecutive, with kPointRaw first and
            // kHyperLink last. A set added after kHyperLink is not dumped until this bound moves.
            for (int set = kPointRaw; set <= kHyperLink; ++set) {
                int has = 0;
                EXPECT_EQ(TM_RecHasAttribute(set, r, &has), TM_OK);
                if (!has) continue;
                out << " set" << set << ":";
                if (set == kPointRaw || set == kLineRaw) {
                    std::string buffer(set == kPointRaw ? 48 : 24, '\0');
                    EXPECT_EQ(TM_GetAttribBuffer(set, r, 1, static_cast<int>(buffer.size()), buffer.data()), TM_OK);
                    // Going through unsigned char prints a byte as a number from 0 to 255, 0x5A as
                    // 90, rather than as a raw character.
                    for (unsigned char ch : buffer) out << static_cast<int>(ch) << ".";
                } else if (set == kPointTml) {
                    double kp = 0;
                    int setrec = 0;
                    EXPECT_EQ(TM_GetDblAttrib(set, "kp", r, 1, &kp), TM_OK);
                    EXPECT_EQ(TM_GetIntAttrib(set, "setrec", r, 1, &setrec), TM_OK);
                    out << kp << "/" << setrec;
                } else if (set == kLineTml) {
                    double factor = 0;
                    int radius = 0;
                    EXPECT_EQ(TM_GetDblAttrib(set, "kpscalefactor", r, 1, &factor), TM_OK);
                    EXPECT_EQ(TM_GetIntAttrib(set, "radiuspoints", r, 1, &radius), TM_OK);
                    out << factor << "/" << radius;
                } else {
                    char text[256] = {};
                    EXPECT_EQ(TM_GetStringAttrib(set, set == kComments ? "comment1" : "hyperlink", r, 1, 256, text),
                              TM_OK);
                    out << "[" << text << "]";
                }
            }
            out << "\n";
        }
        return out.str();
    }
};

// Works in two steps: equal dumps show that reading restores what the calls can see, and equal
// bytes of two written files also cover what Dump does not print. Byte equality further means that
// nothing in a file may depend on the time or the path of the write.
TEST_F(CadEngineProject, AFullProjectSurvivesWriteAndReadAndWritesTheSameBytesAgain) {
    BuildFullProject();
    const std::string before = Dump();
    // Makes sure the state has a gap, since a project without one would pass without testing empty
    // slots at all.
    ASSERT_NE(before.find("empty 6"), std::string::npos);
    const std::string first = ProjectPath("first.pro");
    const std::string second = ProjectPath("second.pro");
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(1, first.c_str(), &lock), TM_OK);
    EXPECT_EQ(lock, 1);
    // The project is closed first, so that the next dump can come only from the file and not from
    // what was still in memory.
    ASSERT_EQ(TM_CloseProject(), TM_OK);

    ASSERT_EQ(TM_ReadProject(first.c_str(), &lock), TM_OK);
    EXPECT_EQ(lock, 1);
    EXPECT_EQ(Dump(), before);
    // Starts at 1, the wrong answer, so a call that returns TM_OK without setting it fails the
    // check below.
    int dirty = 1;
    ASSERT_EQ(TM_IsProjectDirty(&dirty), TM_OK);
    EXPECT_EQ(dirty, 0) << "a project just read is clean";
    ASSERT_EQ(TM_WriteProject(1, second.c_str(), &lock), TM_OK);
    EXPECT_EQ(ReadBytes(first), ReadBytes(second));

    // The header alone.
    int header[12] = {};
    ASSERT_EQ(TM_ReadProjectHeader(first.c_str(), header), TM_OK);
    EXPECT_EQ(header[1], 702);
    // 5 and 700 are the values given to TM_SetAppVersion. The rest match the counts of the full
    // project: 11 slots with the empty one, 3 layers with layer 0, and 2 images.
    EXPECT_EQ((std::vector{header[2], header[3], header[4], header[5], header[6]}), (std::vector{5, 700, 11, 3, 2}));
    EXPECT_EQ((std::vector{header[8], header[9], header[10]}), (std::vector{1000, 2000, 30}));

    // The project's settings serve the next project only through its file.
    ASSERT_EQ(TM_NewProject(ProjectPath("new.pro").c_str(), &lock), TM_OK);
    int count = -1;
    ASSERT_EQ(TM_GetObjectCount(&count), TM_OK);
    EXPECT_EQ(count, 0);
}

// With point n in slot 12 and the deleted one in slot 13, the project has one gap in the middle
// and one at the end. The dumps leave out record numbers, because those are what compaction
// changes.
TEST_F(CadEngineProject, CompactionRenumbersDenselyAndKeepsWhatRecordsHold) {
    BuildFullProject();
    int n = 0;
    NewPoint(7, 7, 7, 0, 0, &n);
    const int extra = NewPoint(8, 8, 8, 0);
    ASSERT_EQ(TM_DeleteRecs(1, &extra), TM_OK);
    const std::string before = Dump(false);
    int slots = 0;
    ASSERT_EQ(TM_GetObjectCount(&slots), TM_OK);
    ASSERT_EQ(slots, 13);

    ASSERT_EQ(TM_CompressProject(), TM_OK);
    ASSERT_EQ(TM_GetObjectCount(&slots), TM_OK);
    // 13 slots less the empty 6 and 13 leave 11.
    EXPECT_EQ(slots, 11);
    for (int r = 1; r <= slots; ++r) EXPECT_EQ(TM_ValidRec(r, 0), TM_OK) << r;
    EXPECT_EQ(Dump(false), before) << "every vertex list, point number and attribute is kept";
    int record = 0;
    ASSERT_EQ(TM_PtNum2PtRec(n, &record), TM_OK);
    // The point stood in slot 12 and has one gap below it, so its record becomes 11 while its
    // point number n stays the same.
    EXPECT_EQ(record, 11) << "the last point moved down past both empty slots";
    // SET 5 lies before the first gap and keeps its number. Its list holds point numbers and not
    // record numbers, so renumbering must not touch it.
    EXPECT_EQ(Vertices(5), (std::vector{1, -2, 3, 4}));
}

// Three writes to one path show that a single generation is kept: after the second write the
// backup is the empty project, after the third it is the one with one point, and the empty one is
// gone.
TEST_F(CadEngineProject, AWriteKeepsThePreviousFileAsBackup) {
    NewProject();
    const std::string path = ProjectPath();
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(1, path.c_str(), &lock), TM_OK);
    const std::string empty = ReadBytes(path);
    EXPECT_FALSE(std::filesystem::exists(ProjectPath("survey.~pr"))) << "no previous file, no backup";
    NewPoint(1, 2, 3);
    ASSERT_EQ(TM_WriteProject(1, path.c_str(), &lock), TM_OK);
    EXPECT_EQ(ReadBytes(ProjectPath("survey.~pr")), empty);
    const std::string withPoint = ReadBytes(path);
    // If both files were equal, the backup checks could not tell the older file from the newer
    // one.
    EXPECT_NE(withPoint, empty);
    NewPoint(4, 5, 6);
    ASSERT_EQ(TM_WriteProject(1, path.c_str(), &lock), TM_OK);
    EXPECT_EQ(ReadBytes(ProjectPath("survey.~pr")), withPoint);
    // A backup copy is written under its own name.
    const std::string backupCopy = ProjectPath("copy.~pr");
    ASSERT_EQ(TM_WriteProject(1, backupCopy.c_str(), &lock), TM_OK);
    // The second write meets an existing file that already bears the backup extension, so target
    // and backup name coincide; the file must still hold the current project.
    ASSERT_EQ(TM_WriteProject(1, backupCopy.c_str(), &lock), TM_OK);
    EXPECT_EQ(ReadBytes(backupCopy), ReadBytes(path));
    // The search covers the whole path, so the test folder's own name must not contain ".tmp"
    // either.
    for (const auto& e : std::filesystem::directory_iterator(folder_.Path()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << "left behind: " << e.path();
}

TEST_F(CadEngineProject, ShortAndCorruptFilesFailAndLeaveTheCurrentProjectAlone) {
    BuildFullProject();
    const std::string good = ProjectPath("good.pro");
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(1, good.c_str(), &lock), TM_OK);
    const std::string bytes = ReadBytes(good);
    const std::string state = Dump();

    const std::string bad = ProjectPath("bad.pro");
    // Writes the content, tries to read it and expects TM_FILE_ERROR. The lock value starts at -1
    // and must still be -1 afterwards, so a failed read may not write its output.
    auto refused = [&](const std::string& content, const std::string& what) {
        WriteBytes(bad, content);
        int badLock = -1;
        EXPECT_EQ(TM_ReadProject(bad.c_str(), &badLock), TM_FILE_ERROR) << what;
        EXPECT_EQ(badLock, -1) << what;
    };
    // All lengths below 200 are tried, starting with an empty file, which covers the 56 bytes of
    // magic and header and the first fields after them; from 200 on every 37th length is tried to
    // keep the test short.
    for (std::size_t size = 0; size < bytes.size(); size += (size < 200 ? 1 : 37)) refused(bytes.substr(0, size), "cut");
    refused(bytes + '\0', "a byte too many");
    std::string wrongMagic = bytes;
    wrongMagic[0] = 'X';
    refused(wrongMagic, "magic");
    std::string wrongVersion = bytes;
    wrongVersion[8] = 2;
    refused(wrongVersion, "format version");
    std::string wrongSlots = bytes;
    // The header's integers start at byte 8, after the magic, so this is byte 24, the start of the
    // fifth one, which holds the slot count. Flipping its lowest bit makes 11 into 10 while the
    // file still holds 11 slots.
    wrongSlots[8 + 4 * 4] ^= 1;
    refused(wrongSlots, "a header that does not describe the project");
    // The layer count, just after the header, claims far more than the file.
    std::string huge = bytes;
    // 8 bytes of magic and 12 header integers of 4 bytes put the next field at byte 56. The count
    // has to be checked against the bytes that remain before memory is set aside for it.
    std::memset(huge.data() + 8 + 48, 0xFF, 4);
    refused(huge, "huge layer count");
    std::string noLayers = bytes;
    std::memset(noLayers.data() + 8 + 48, 0, 4);
    refused(noLayers, "no layer 0");
    int missing = -1;
    EXPECT_EQ(TM_ReadProject(ProjectPath("missing.pro").c_str(), &missing), TM_FILE_ERROR);

    EXPECT_EQ(Dump(), state) << "failed reads change nothing";
    int header[12] = {};
    // 40 bytes end inside the header and 56 are exactly magic plus header, so the two cases lie on
    // both sides of the limit.
    WriteBytes(bad, bytes.substr(0, 40));
    EXPECT_EQ(TM_ReadProjectHeader(bad.c_str(), header), TM_FILE_ERROR);
    WriteBytes(bad, bytes.substr(0, 56));
    EXPECT_EQ(TM_ReadProjectHeader(bad.c_str(), header), TM_OK) << "the header needs only its own bytes";
}

// Works on the model directly and without the engine, whose calls would refuse most of these
// states. SerializeProject writes a spoiled project as it is, so the refusal must come from
// ParseProject.
TEST_F(CadEngineProject, ModelInvariantsAreCheckedOnRead) {
    using namespace Orv::Platform::CadEngine;
    struct Case {
        const char* what;
        std::function<void(Project&)> spoil;
    };
    // The first case relies on a default Project already having a layer named "0". Views run from
    // 0 to 4, so 5 is the first one out of range.
    const std::vector<Case> cases = {
        {"duplicate layer names", [](Project& p) { p.layers.push_back(Layer{"0", {}, {}}); }},
        {"empty layer name", [](Project& p) { p.layers.push_back(Layer{"", {}, {}}); }},
        {"record on a missing layer", [](Project& p) { p.slots[0]->layer = 5; }},
        {"record in view 5", [](Project& p) { p.slots[0]->view = 5; }},
        {"unknown record type", [](Project& p) { p.slots[1]->type = 2; }},
        {"point number taken twice", [](Project& p) { p.slots[1]->pointNumber = p.slots[0]->pointNumber; }},
        {"current layer missing", [](Project& p) { p.currentLayer = 3; }},
    };
    for (const auto& c : cases) {
        Project project;
        for (int i = 1; i <= 2; ++i) {
            Record point;
            point.pointNumber = i;
            project.slots.emplace_back(point);
        }
        Project check;
        // The same project must parse before it is spoiled; otherwise the refusal below could have
        // another cause than the one change made by the case.
        ASSERT_TRUE(ParseProject(SerializeProject(project), check));
        c.spoil(project);
        EXPECT_FALSE(ParseProject(SerializeProject(project), check)) << c.what;
    }
}

TEST_F(CadEngineProject, NamedAttributesAndRawBuffersFollowTheirDefinitions) {
    NewProject();
    LoadDefinitions();
    int sets = 0;
    ASSERT_EQ(TM_GetNumAttribDefs(&sets), TM_OK);
    ASSERT_EQ(sets, 6);
    const char* names[] = {"Point", "Line", "PointTML", "LineTML", "Comments", "HyperLink"};
    for (int i = 0; i < 6; ++i) {
        char name[TM_ATTRIB_NAME_SIZE] = {};
        ASSERT_EQ(TM_AttribIndexName(i, name), TM_OK);
        EXPECT_STREQ(name, names[i]);
    }
    const int r = NewPoint(0, 0);
    int has = -1;
    ASSERT_EQ(TM_RecHasAttribute(kPointTml, r, &has), TM_OK);
    EXPECT_EQ(has, 0);
    // Starts at -1, so the 0.0 below must have been written by the call.
    double kp = -1;
    ASSERT_EQ(TM_GetDblAttrib(kPointTml, "kp", r, 1, &kp), TM_OK);
    EXPECT_EQ(kp, 0.0) << "a set the record does not carry reads as zeros";
    ASSERT_EQ(TM_PutDblAttrib(kPointTml, "radius2", r, 1, 25.5), TM_OK);
    ASSERT_EQ(TM_RecHasAttribute(kPointTml, r, &has), TM_OK);
    EXPECT_EQ(has, 1) << "the first value written attaches the set";
    ASSERT_EQ(TM_GetDblAttrib(kPointTml, "kp", r, 1, &kp), TM_OK);
    EXPECT_EQ(kp, 0.0);
    ASSERT_EQ(TM_GetDblAttrib(kPointTml, "radius2", r, 1, &kp), TM_OK);
    EXPECT_EQ(kp, 25.5);

    struct Refused {
        const char* what;
        int status;
    };
    int i = 0;
    char text[256] = {};
    // The calls run while the array is being filled, in the order listed; the loop afterwards only
    // looks at the stored statuses. Index 6 is one past the last of the six sets, and record 99
    // does not exist.
    const Refused refused[] = {
        {"unknown attribute", TM_GetDblAttrib(kPointTml, "kp2", r, 1, &kp)},
        {"wrong type", TM_GetIntAttrib(kPointTml, "kp", r, 1, &i)},
        {"named access to a raw set", TM_GetDblAttrib(kPointRaw, "kp", r, 1, &kp)},
        {"buffer of a named set", TM_GetAttribBuffer(kPointTml, r, 1, 8, text)},
        {"set index past the last", TM_RecHasAttribute(6, r, &has)},
        {"no such record", TM_PutIntAttrib(kPointTml, "setrec", 99, 1, 1)},
    };
    for (const auto& c : refused) EXPECT_NE(c.status, TM_OK) << c.what;

    // Strings are cut to the definition's size and to the caller's buffer.
    const std::string longText(400, 'c');
    ASSERT_EQ(TM_PutStringAttrib(kComments, "comment1", r, 1, 256, longText.c_str()), TM_OK);
    ASSERT_EQ(TM_GetStringAttrib(kComments, "comment1", r, 1, 256, text), TM_OK);
    // Of the 400 characters 255 remain, because the definition's 256 bytes include the closing
    // zero. In the same way the 8-byte buffer below gets 7 characters.
    EXPECT_EQ(std::string(text), longText.substr(0, 255));
    char small[8] = {};
    ASSERT_EQ(TM_GetStringAttrib(kComments, "comment1", r, 1, sizeof small, small), TM_OK);
    EXPECT_EQ(std::string(small), "ccccccc");

    // A raw buffer is read as attached; a shorter one reads with zeros after it.
    ASSERT_TRUE(Engine::AttachAttribBuffer(kLineRaw, r, std::string("\x07\0\0\0garbage", 11)));
    unsigned char buffer[24];
    // The filling of 0xEE proves that the zeros come from the call: 11 bytes are attached, 1 + 3 +
    // 7, and bytes 11 to 23 have to be cleared by the read.
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_EQ(TM_GetAttribBuffer(kLineRaw, r, 1, sizeof buffer, buffer), TM_OK);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[4], 'g');
    EXPECT_EQ(buffer[23], 0);
    EXPECT_FALSE(Engine::AttachAttribBuffer(kPointTml, r, "x")) << "not a raw set";
}

TEST_F(CadEngineProject, DefinitionFilesAreReadWithEverySizeChecked) {
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::string head = "ORV-ADF 1\n";
    // The refused texts cover the grammar: the heading, sizes that are zero, too large,
    // hexadecimal or negative, repeated names, an unknown type, a string size left out or too big
    // for 32 bits, and attr or end outside a set. The heading alone is a valid file without sets.
    const std::vector<Case> cases = {
        {head + "set Comments\nattr comment1 string 256\nend\nset HyperLink\nattr hyperlink string 256\nend\n", true},
        {head, true},
        {"", false},
        {"ORV-ADF 2\n", false},
        {head + "set Point buffer 0\n", false},
        {head + "set Point buffer 65537\n", false},
        {head + "set Point buffer 0x30\n", false},
        {head + "set Point buffer -48\n", false},
        {head + "set Point buffer 48\nset Point buffer 24\n", false},
        {head + "set A\nattr x double\nattr x int\nend\n", false},
        {head + "set A\nattr x float\nend\n", false},
        {head + "set A\nattr s string\nend\n", false},
        {head + "set A\nattr s string 99999999999\nend\n", false},
        {head + "set A\nattr x double\n", false},
        {head + "attr x double\n", false},
        {head + "end\n", false},
        {head + "set A\nset B\nend\nend\n", false},
        {head + "set " + std::string(64, 'n') + "\nend\n", false},
        {head + "set A\nattr x double\nend\nunknown\n", false},
    };
    const std::string path = folder_.File("defs.adf");
    for (const auto& c : cases) {
        // Each case starts from an empty engine and loads one good set first, so after a refused
        // file the count must be exactly 1, neither 0 nor a partial result of the refused text.
        Engine::Reset();
        WriteBytes(folder_.File("ok.adf"), "ORV-ADF 1\nset Kept buffer 4\n");
        ASSERT_EQ(TM_LoadAttribDefFile(folder_.File("ok.adf").c_str()), TM_OK);
        WriteBytes(path, c.text);
        EXPECT_EQ(TM_LoadAttribDefFile(path.c_str()) == TM_OK, c.accepted) << c.text;
        int sets = -1;
        ASSERT_EQ(TM_GetNumAttribDefs(&sets), TM_OK);
        if (!c.accepted) {
            EXPECT_EQ(sets, 1) << "a refused file keeps the definitions before it: " << c.text;
        }
    }
    EXPECT_EQ(TM_LoadAttribDefFile(folder_.File("missing.adf").c_str()), TM_FILE_ERROR);

    // The file the build places beside the driver holds the six sets.
    ASSERT_EQ(TM_LoadAttribDefFile(ORV_SHIPPED_ADF), TM_OK);
    int sets = 0;
    ASSERT_EQ(TM_GetNumAttribDefs(&sets), TM_OK);
    // The set Kept from the last case is still loaded before this file is read, so a count of 6
    // also shows that a load replaces the earlier definitions instead of adding to them.
    EXPECT_EQ(sets, 6);
}

}  // namespace
}  // namespace OrvTest
