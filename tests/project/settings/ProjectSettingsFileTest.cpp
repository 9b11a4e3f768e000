/*
 * Checks CProjectSettings against byte images that BuildFile makes from a FileLayout, so that
 * reading and saving are measured by the layout and not by each other. The fixture enters the path
 * of the settings file in the registry and gives the global event a name of its own; both must be
 * done before a CProjectSettings is constructed, because the constructor loads the file through
 * that entry. The watcher tests construct the object with 1 as first argument, replace the file,
 * set the named event and poll until the values change on the other thread.
 */
#include "project/settings/ProjectSettings.h"

#include "foundation/settings/OrvRegistry.h"
#include "geo2/db/CrsReference.h"
#include "platform/NamedEvent.h"
#include "foundation/archive/ByteVectorArchive.h"
#include "project/file/BinaryFile.h"
#include "tests/platform/CrossProcess.h"
#include "tests/platform/registry/RegistryTestStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Kind = ProjectSettingsArchiveError::Kind;
using Clock = std::chrono::steady_clock;

// ---- a writer of settings files, from the file layout alone ----------------

void Put(Bytes& out, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}
void Put8(Bytes& out, std::uint8_t v) { out.push_back(v); }
// Low byte first, so 0x1234 goes out as 34 12. The wider writers build on this one and keep the
// same order.
void Put16(Bytes& out, std::uint16_t v) {
    Put8(out, static_cast<std::uint8_t>(v));
    Put8(out, static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}
// Takes the bits through memcpy, since reading a double through an integer pointer is undefined,
// and writes the low half first.
void PutDouble(Bytes& out, double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    Put32(out, static_cast<std::uint32_t>(bits));
    Put32(out, static_cast<std::uint32_t>(bits >> 32));
}
// The prefix grows with the length: one byte up to 254, FF and 16 bits up to 65533, then FF FF FF
// and 32 bits. A length of 300 gives FF 2C 01. The 16-bit value FFFE is left out because it marks
// a wide string, so a text of 65534 bytes already takes the long form.
void PutString(Bytes& out, const std::string& text) {
    if (text.size() < 255) {
        Put8(out, static_cast<std::uint8_t>(text.size()));
    } else if (text.size() < 0xFFFE) {
        Put8(out, 0xFF);
        Put16(out, static_cast<std::uint16_t>(text.size()));
    } else {
        Put8(out, 0xFF);
        Put16(out, 0xFFFF);
        Put32(out, static_cast<std::uint32_t>(text.size()));
    }
    Put(out, text.data(), text.size());
}

// What a test wants in the file, before it becomes bytes. Version 11 is the default because that
// is the version a save writes.
struct FileLayout {
    std::uint8_t version = 11;
    std::string alternateRoot, auxiliaryText, unused, geodeticDatabase;
    std::uint32_t mask = 0;
    std::string user;
    ProjectSettingsValues values;  // options, paths, ranges, texts, version blocks, job number
    // Kept apart from values.options[5], because the number at this place in the file is not what
    // the object holds after loading.
    std::int32_t option6Position = 0;
    Bytes userOverride;  // raw bytes in place of the user string when not empty
};

// Writes the strings with their prefixes first, then a block of fixed size, then the tail that
// depends on the version. The two size checks catch a slip in the fixed block at the place where
// it happens.
Bytes BuildFile(const FileLayout& s) {
    Bytes out;
    const ProjectSettingsValues& v = s.values;
    Put8(out, s.version);
    PutString(out, s.alternateRoot);
    PutString(out, s.auxiliaryText);
    PutString(out, s.unused);
    PutString(out, s.geodeticDatabase);
    Put32(out, s.mask);
    if (s.userOverride.empty()) PutString(out, s.user);
    else Put(out, s.userOverride.data(), s.userOverride.size());
    // The strings before this point vary in length, so the fixed block is measured from here.
    const std::size_t start = out.size();
    // The options are not stored in numerical order. The entries are option numbers counted from
    // 1: the first value in the file is option 14, found in options[13].
    const int order[14] = {14, 7, 8, 10, 1, 6, 4, 3, 9, 2, 5, 11, 12, 13};
    for (int n : order) Put32(out, static_cast<std::uint32_t>(n == 6 ? s.option6Position : v.options[n - 1]));
    Put(out, v.paths[0].data(), 260);
    // The third path stands before the second in the file.
    Put(out, v.paths[2].data(), 260);
    Put(out, v.paths[1].data(), 260);
    // 14 options of 4 bytes and 3 paths of 260 make 56 + 780 = 836.
    EXPECT_EQ(out.size() - start, 836u);
    // One range takes 4 + 4 + 8 + 8 + 260 + 4 = 288 bytes. The padding is written too, since it
    // counts towards the size.
    for (const ProjectSettingsRange& r : v.ranges) {
        Put32(out, static_cast<std::uint32_t>(r.integer));
        Put(out, r.padding1, 4);
        PutDouble(out, r.minimum);
        PutDouble(out, r.maximum);
        Put(out, r.text, 260);
        Put(out, r.padding2, 4);
    }
    Put(out, v.surveyType.data(), 260);
    Put(out, v.description.data(), 2048);
    // 836 for the part above, 35 ranges of 288 = 10080, then 260 and 2048 for the two texts:
    // 13224.
    EXPECT_EQ(out.size() - start, 13224u);
    // Later versions only append. Version 8 ends with the description, 9 adds one number, 10 adds
    // four more and 11 the job number.
    if (s.version >= 9) Put32(out, static_cast<std::uint32_t>(v.version9Value));
    if (s.version >= 10)
        for (std::int32_t x : v.version10Block) Put32(out, static_cast<std::uint32_t>(x));
    if (s.version >= 11) PutString(out, v.jobNumber);
    return out;
}

// Values unlike the defaults, all within their ranges.
FileLayout DistinctLayout(std::uint8_t version) {
    FileLayout s;
    s.version = version;
    s.alternateRoot = "/shared/root";
    s.auxiliaryText = "aux";
    s.unused = "dropped";
    s.geodeticDatabase = "geo.kdb";
    s.mask = 0x12345678;
    s.user = "surveyor";
    // Options 2 and 12 sit right on their limits: 12 and -12 load, while 13 and -13 are refused in
    // the test of bad files.
    const std::int32_t options[14] = {14, 12, 1, 0, 99, 2, 1, 0, 3, 3, 2, -12, 0, 0};
    for (int i = 0; i < 14; ++i) s.values.options[i] = options[i];
    // Three different numbers tell the sources of option 6 apart: 3 in the file, 2 in the values
    // here, and 1 as the default that must win.
    s.option6Position = 3;
    std::strcpy(s.values.paths[0].data(), "path one");
    std::strcpy(s.values.paths[1].data(), "path two");
    std::strcpy(s.values.paths[2].data(), "path three");
    s.values.ranges[8].integer = 77;
    s.values.ranges[8].minimum = -1.5;
    s.values.ranges[8].maximum = 2.25;
    std::strcpy(s.values.ranges[8].text, "range text");
    s.values.SetSurveyType("Multibeam");
    s.values.SetDescription("North approaches");
    s.values.version9Value = 9;
    s.values.version10Block = {10, 20, 30, 40};
    s.values.jobNumber = "J-11";
    return s;
}

// Sets up a project folder with a registry entry that points to its settings file. The file itself
// is not written, so a test can also construct an object without one.
class ProjectSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = store_.Folder() / "Project 1.prj";
        fs::create_directories(folder_);
        settings_ = (folder_ / "settings.kcn").string();
        CORVRegistry maker(0, 0);
        // This entry is how a CProjectSettings constructed without a path finds the file.
        ASSERT_EQ(maker.Write("ProjectSettingsFile 9", settings_), 1);
        // A name of its own keeps tests in other processes from waking this watcher, or being
        // woken by it.
        eventName_ = OrvTest::UniqueName("global");
        SetProjectSettingsEventName(eventName_);
    }
    // Takes the unique name out of use, as it is process-wide and would otherwise reach later
    // tests.
    void TearDown() override { SetProjectSettingsEventName("Console_Global_Settings"); }

    void WriteSettings(const Bytes& bytes) const {
        const std::string temp = settings_ + ".new";
        // The stream closes at the end of this statement. That must come before the rename, or the
        // new file could appear with part of its bytes still in the buffer.
        std::ofstream(temp, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        fs::rename(temp, settings_);  // whole files only, as a watcher must see them
    }
    Bytes ReadSettings() const {
        std::ifstream in(settings_, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path InfoFile() const { return folder_ / "orv.project"; }

    // Exists before SetUp runs, which builds the project folder inside it.
    OrvTest::RegistryTestStore store_;
    fs::path folder_;
    std::string settings_;
    std::string eventName_;
};

TEST_F(ProjectSettingsFileTest, VersionsEightToElevenLoad) {
    for (std::uint8_t version = 8; version <= 11; ++version) {
        SCOPED_TRACE(static_cast<int>(version));
        // An information file from the previous round would take precedence over the descriptive
        // values in the settings file.
        fs::remove(InfoFile());
        const FileLayout layout = DistinctLayout(version);
        WriteSettings(BuildFile(layout));
        CProjectSettings project(0, 0);
        EXPECT_EQ(project.projectFolder, folder_.string());
        // The project name is the folder name without its .prj ending.
        EXPECT_EQ(project.projectName, "Project 1");
        EXPECT_EQ(project.alternateRoot, "/shared/root");
        EXPECT_EQ(project.ProjectFolderMask, 0x12345678u);
        const ProjectSettingsValues v = project.GetValues();
        EXPECT_EQ(v.user, "surveyor");
        EXPECT_EQ(v.auxiliaryText, "aux");
        EXPECT_EQ(v.geodeticDatabaseFileName, "geo.kdb");
        for (int i = 0; i < 14; ++i) {
            // The option-6 position is read and dropped: option 6 keeps its default.
            EXPECT_EQ(v.options[i], i == 5 ? 1 : layout.values.options[i]) << "option " << i + 1;
        }
        EXPECT_STREQ(v.paths[0].data(), "path one");
        EXPECT_STREQ(v.paths[1].data(), "path two");
        EXPECT_STREQ(v.paths[2].data(), "path three");
        EXPECT_EQ(v.ranges[8].integer, 77);
        EXPECT_EQ(v.ranges[8].minimum, -1.5);
        EXPECT_EQ(v.ranges[8].maximum, 2.25);
        EXPECT_STREQ(v.ranges[8].text, "range text");
        EXPECT_EQ(v.ranges[0].minimum, 0.0);  // the file's zeros, not the defaults
        EXPECT_EQ(v.SurveyType(), "Multibeam");
        EXPECT_EQ(v.Description(), "North approaches");
        EXPECT_EQ(v.version9Value, version >= 9 ? 9 : 0);
        EXPECT_EQ(v.version10Block, (version >= 10 ? std::array<std::int32_t, 4>{10, 20, 30, 40}
                                                    : std::array<std::int32_t, 4>{}));
        EXPECT_EQ(v.jobNumber, version >= 11 ? "J-11" : "");
        // The current version 11 gives 1, an older one 2.
        EXPECT_EQ(v.loadState, version == 11 ? 1 : 2);
        EXPECT_TRUE(fs::exists(InfoFile()));  // made from the settings when missing
    }
}

// Where both files have a value, the information file wins. What it lacks, here the survey type
// and the job number, still comes from the settings file.
TEST_F(ProjectSettingsFileTest, TheInformationFileSuppliesTheDescriptiveValues) {
    WriteSettings(BuildFile(DistinctLayout(11)));
    std::ofstream(InfoFile()) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<user>from info</user>\n"
                              << "<description>" << std::string(3000, 'd') << "</description>\n"
                              << "<crs_wkt>GEOGCS[\"WGS 84\"]</crs_wkt>\n<version>200</version>\n";
    CProjectSettings project(0, 0);
    const ProjectSettingsValues v = project.GetValues();
    EXPECT_EQ(v.user, "from info");
    EXPECT_EQ(v.Description(), std::string(2047, 'd'));  // cut to its field
    EXPECT_EQ(v.crsWkt, "GEOGCS[\"WGS 84\"]");
    EXPECT_EQ(v.SurveyType(), "Multibeam");  // absent there, so the file's
    EXPECT_EQ(v.jobNumber, "J-11");
}

// Saving writes version 11 in the file layout; strings at each prefix
// boundary get the prefix of their length.
TEST_F(ProjectSettingsFileTest, SavingEqualsTheGoldenImage) {
    FileLayout layout = DistinctLayout(11);
    layout.unused.clear();  // written empty
    // The lengths lie on both sides of the prefix limits: 254 is the last with one byte, 255 the
    // first with 16 bits, 65533 the last of those and 65534 the first with 32 bits.
    layout.alternateRoot = std::string(254, 'a');
    layout.auxiliaryText = std::string(255, 'b');
    layout.geodeticDatabase = std::string(65533, 'c');
    layout.user = std::string(65534, 'd');
    layout.values.jobNumber = std::string(255, 'j');
    layout.option6Position = 1;  // option 6 as it is in the object
    layout.values.options[5] = 1;

    // There is no settings file yet, so the object starts from its defaults and what is saved
    // comes from the assignments below.
    CProjectSettings project(0, 0);
    ProjectSettingsValues values = layout.values;
    values.user = layout.user;
    values.auxiliaryText = layout.auxiliaryText;
    values.geodeticDatabaseFileName = layout.geodeticDatabase;
    project.SetValues(values);
    // The alternate root and the mask are members of the object and not part of the values, so
    // SetValues does not carry them.
    project.alternateRoot = layout.alternateRoot;
    project.ProjectFolderMask = layout.mask;
    const std::string out = (folder_ / "saved.kcn").string();
    ASSERT_EQ(project.Save(out), 1);
    const Bytes golden = BuildFile(layout);
    const Bytes saved = [&] {
        std::ifstream in(out, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    ASSERT_EQ(saved.size(), golden.size());
    EXPECT_TRUE(saved == golden);
    // Byte 0 is the version, byte 1 the prefix and bytes 2 to 255 the 254 characters, so the next
    // string starts at byte 256.
    EXPECT_EQ(saved[1], 254);                                    // one-byte prefix
    EXPECT_EQ(Bytes(saved.begin() + 256, saved.begin() + 259), (Bytes{0xFF, 0xFF, 0x00}));  // 255
    Bytes archived;
    // The same serialisation into memory must give the same bytes as the file.
    Orv::ByteVectorArchive archive(archived);
    project.SerializeSettings(archive, true, 0);
    EXPECT_TRUE(archived == golden);

    // And it reads back as it was written.
    CProjectSettings again(0, 0);
    ASSERT_EQ(again.Load(out, 0, 0), 1);
    EXPECT_EQ(again.GetValues().geodeticDatabaseFileName, layout.geodeticDatabase);
    EXPECT_EQ(again.alternateRoot, layout.alternateRoot);
}

// The file holds UTF-16 units, but the object keeps one byte per character: U+00E9 becomes E9,
// U+20AC becomes 80, and a character without a byte becomes a question mark.
TEST_F(ProjectSettingsFileTest, AWideStringLoadsAsTextAndSavesAsBytes) {
    FileLayout layout = DistinctLayout(9);
    // 0xFF 0xFFFE marks UTF-16 units; then the usual prefix: 4 units.
    layout.userOverride = {0xFF, 0xFE, 0xFF, 4, 'Z', 0, 0xE9, 0, 0xAC, 0x20, 0x2D, 0x4E};
    WriteSettings(BuildFile(layout));
    CProjectSettings project(0, 0);
    ASSERT_EQ(project.GetValues().user, "Z\xE9\x80?");  // Windows-1252; no byte for U+4E2D
    // 2 because the file is of version 9. The save below writes the current version and moves the
    // state to 3.
    EXPECT_EQ(project.GetLoadState(), 2);
    ASSERT_EQ(project.Save(settings_), 1);
    EXPECT_EQ(project.GetLoadState(), 3);
    // From here the layout is turned into what the save should write: version 11, the plain
    // string, the dropped text empty, and defaults for what version 9 does not hold.
    layout.version = 11;
    layout.unused.clear();
    layout.userOverride.clear();
    layout.user = "Z\xE9\x80?";
    // The 3 in the loaded file was dropped, so the default 1 is saved.
    layout.option6Position = 1;
    layout.values.options[5] = 1;
    layout.values.jobNumber.clear();
    layout.values.version10Block = {};  // absent from version 9
    EXPECT_TRUE(ReadSettings() == BuildFile(layout));
}

// A failed load must leave the object as constructed. The cases break the file at different
// depths, some after many values have already been read, so values stored directly while reading
// would show.
TEST_F(ProjectSettingsFileTest, ABadFileChangesNothingButTheLoadState) {
    struct Case {
        const char* name;
        std::function<Bytes()> bytes;
        Kind kind;
        // Set even when the load fails: in these cases 0 for a version newer than 11, 2 for an
        // older one, and 1 for version 11 or an empty file.
        std::int32_t loadState;
    };
    const Case cases[] = {
        {"version 7", [] { return BuildFile(DistinctLayout(7)); }, Kind::BadSchema, 2},
        {"version 12", [] { return BuildFile(DistinctLayout(12)); }, Kind::BadSchema, 0},
        {"option 2 of 13",
         [] {
             FileLayout s = DistinctLayout(11);
             s.values.options[1] = 13;
             return BuildFile(s);
         },
         Kind::BadIndex, 1},
        {"option 12 of -13",
         [] {
             FileLayout s = DistinctLayout(10);
             s.values.options[11] = -13;
             return BuildFile(s);
         },
         Kind::BadIndex, 2},
        {"ends in the description",
         [] {
             Bytes b = BuildFile(DistinctLayout(8));
             // Version 8 has nothing after the description of 2048 bytes, so cutting 100 bytes
             // ends the file inside it.
             b.resize(b.size() - 100);
             return b;
         },
         Kind::EndOfFile, 2},
        {"ends in a string",
         [] {
             FileLayout s = DistinctLayout(11);
             s.alternateRoot = std::string(300, 'r');
             Bytes b = BuildFile(s);
             // One byte of version and three of prefix leave 196 of the 300 characters.
             b.resize(200);
             return b;
         },
         Kind::EndOfFile, 1},
        {"states a huge string",
         [] { return Bytes{11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}; },
         Kind::EndOfFile, 1},
        {"empty", [] { return Bytes{}; }, Kind::EndOfFile, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(InfoFile());
        WriteSettings(c.bytes());
        CProjectSettings project(0, 0);  // its reload fails quietly
        EXPECT_EQ(project.GetValues().user, "");
        EXPECT_EQ(project.ProjectFolderMask, 0xF9FFFFFFu);
        EXPECT_EQ(project.projectFolder, folder_.string());  // from the path alone
        // Reload reports the failure as 0, while Load throws for the same file.
        EXPECT_EQ(project.Reload(), 0);
        try {
            project.Load(std::nullopt, 0, 0);
            // Reached only when Load did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const ProjectSettingsArchiveError& error) {
            EXPECT_EQ(error.GetKind(), c.kind) << error.what();
        }
        const ProjectSettingsValues v = project.GetValues();
        EXPECT_EQ(v.user, "");  // nothing half-read
        // 2 is the default of option 2, and -25 below that of the first range.
        EXPECT_EQ(v.options[1], 2);
        EXPECT_EQ(v.ranges[0].minimum, -25.0);
        EXPECT_EQ(project.alternateRoot, "");
        EXPECT_EQ(v.loadState, c.loadState);
        // The information file is made only after a successful load.
        EXPECT_FALSE(fs::exists(InfoFile()));
    }
    fs::remove(settings_);
    CProjectSettings missing(0, 0);
    // A file that cannot be opened gives another type of error than one with bad contents.
    EXPECT_THROW(missing.Load(std::nullopt, 0, 0), Orv::Project::FileError);
}

// With 1 as second argument Load ignores the version byte and reads the file as version 11, so
// even the job number at its end arrives.
TEST_F(ProjectSettingsFileTest, TheCurrentVersionRequestReadsAsVersionEleven) {
    Bytes bytes = BuildFile(DistinctLayout(11));
    bytes[0] = 3;  // replaced by 11
    WriteSettings(bytes);
    CProjectSettings project(0, 0);
    ASSERT_EQ(project.Load(std::nullopt, 1, 0), 1);
    EXPECT_EQ(project.GetLoadState(), 3);
    EXPECT_EQ(project.GetValues().jobNumber, "J-11");
}

TEST_F(ProjectSettingsFileTest, TheCrsComesFromTheGeodeticDatabaseWhenThereIsNoInformationFile) {
    FileLayout layout = DistinctLayout(11);
    layout.geodeticDatabase = "crs.wkt";
    // With an alternate root the database would not be looked for in the project's own Database
    // folder.
    layout.alternateRoot.clear();  // the database folder stays in the project
    WriteSettings(BuildFile(layout));
    fs::create_directories(folder_ / "Database");
    std::ofstream(folder_ / "Database" / "crs.wkt") << "GEOGCS[\"WGS 84\"]\n";
    CProjectSettings project(0, 0);  // its reload does not derive
    // The constructor has just made this file without a WKT. It is removed so that the load finds
    // none and derives the reference, as the third argument asks.
    fs::remove(InfoFile());
    ASSERT_EQ(project.Load(std::nullopt, 0, 1), 1);
    // The file's WKT as the geodesy library normalises it, kept in the information file.
    const std::string wkt = project.GetValues().crsWkt;
    EXPECT_EQ(wkt.rfind("GEOGCS[\"WGS 84\",DATUM[", 0), 0u) << wkt;
    EXPECT_EQ(wkt, Orv::geo2::crs_reference_to_wkt(u"GEOGCS[\"WGS 84\"]", 0));
    // Quotation marks are written as &quot; in the information file, so the expected text is
    // escaped the same way.
    std::string escaped;
    for (const char c : wkt) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
    std::ifstream in(InfoFile());
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<crs_wkt>" + escaped + "</crs_wkt>"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("<user>surveyor</user>"), std::string::npos) << text.str();
    // With true a WKT that is already there is left alone and the result is 0; with false it is
    // derived again.
    EXPECT_EQ(project.DeriveCrsWkt(true), 0);  // present already
    EXPECT_EQ(project.DeriveCrsWkt(false), 1);
}

TEST_F(ProjectSettingsFileTest, DefaultsAfterConstructionWithoutAFile) {
    CProjectSettings project(0, 0);
    const ProjectSettingsValues v = project.GetValues();
    const std::int32_t defaults[14] = {0, 2, 0, 1, 24, 1, 0, 1, 0, 0, 0, 0, 1, 1};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(v.options[i], defaults[i]) << "option " << i + 1;
    // 7 * 4 + 5 is index 33 and 7 * 2 + 3 is index 17, out of 35 ranges.
    EXPECT_EQ(v.ranges[7 * 4 + 5].minimum, -128.0);
    EXPECT_EQ(v.ranges[7 * 4 + 5].maximum, 127.0);
    EXPECT_EQ(v.ranges[7 * 2 + 3].minimum, 1136073600.0);
    EXPECT_EQ(v.ranges[7 * 2 + 3].maximum, 1136160000.0);
    EXPECT_EQ(v.ranges[6].maximum, 0.0);
    EXPECT_EQ(v.loadState, 1);
}

// ---- the watcher ---------------------------------------------------------

class ProjectSettingsWatcherTest : public ProjectSettingsFileTest {
protected:
    // The root is the mark by which a test sees which file was loaded last. A version outside 8 to
    // 11 makes a file that fails to load.
    void WriteWithRoot(const std::string& root, std::uint8_t version = 11) {
        FileLayout layout = DistinctLayout(version);
        layout.alternateRoot = root;
        WriteSettings(BuildFile(layout));
    }
};

TEST_F(ProjectSettingsWatcherTest, ASignalFromAnotherProcessReloadsTheFile) {
    OrvTest::Watchdog watchdog;
    WriteWithRoot("/first");
    // The 1 starts the watcher. The first load is done by the constructor itself and is not
    // counted as a watcher reload.
    CProjectSettings project(1, 0);
    ASSERT_EQ(project.alternateRoot, "/first");
    WriteWithRoot("/second");
    // The watcher waits on the event alone: a changed file is not read before
    // the signal, not even when the watcher had ample time to.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(project.GetWatcherReloads(), 0u);
    EXPECT_EQ(project.alternateRoot, "/first");

    const std::string name = eventName_;
    const pid_t child = OrvTest::ForkChild([&] {
        // The child opens the event by its name and not through an inherited object, as an
        // unrelated program would. The result of Set becomes the exit code.
        auto event = Orv::Platform::NamedEvent::Open(name);
        return event.Set() ? 0 : 1;
    });
    ASSERT_EQ(OrvTest::WaitChild(child), 0);
    // The reload happens on the watcher's thread at some later moment, so the test polls instead
    // of checking once.
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return project.alternateRoot == std::string("/second"); },
                                   std::chrono::seconds(10)));

    // After a successful reload the watcher clears the shared event.
    auto event = Orv::Platform::NamedEvent::CreateOrOpen(name);
    // A wait of 0 only asks for the state, and a timeout means the event is not set. This is
    // polled too, as the event is cleared after the new values are already visible.
    EXPECT_TRUE(OrvTest::WaitUntil([&] { return event.Wait(0) == Orv::Platform::WAIT_TIMEOUT; },
                                   std::chrono::seconds(10)));
    EXPECT_EQ(project.GetWatcherReloads(), 1u);
}

TEST_F(ProjectSettingsWatcherTest, ABrokenFileIsRetriedWithPausesUntilItIsMended) {
    OrvTest::Watchdog watchdog;
    WriteWithRoot("/first");
    CProjectSettings project(1, 0);
    // Version 7 is refused, so the reloads fail until the file is replaced.
    WriteWithRoot("/broken", 7);
    auto event = Orv::Platform::NamedEvent::CreateOrOpen(eventName_);
    const auto signalled = Clock::now();
    ASSERT_TRUE(event.Set());
    // The attempt at once, then after pauses of 250 and 500 ms.
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return project.GetWatcherReloads() >= 3; }, std::chrono::seconds(15)));
    // One more than three is allowed, because the next attempt may fall between the wait above and
    // this line.
    EXPECT_LE(project.GetWatcherReloads(), 4u);  // a spinning watcher makes thousands
    // The third attempt comes after both pauses, 250 + 500 = 750 ms at the least.
    EXPECT_GE(Clock::now() - signalled, std::chrono::milliseconds(750));
    EXPECT_EQ(project.alternateRoot, "/first");
    EXPECT_EQ(event.Wait(0), Orv::Platform::WAIT_OBJECT_0);  // still signalled for the next attempt

    // No new signal is sent. The event is still set from before, so the next attempt picks up the
    // mended file.
    WriteWithRoot("/mended");
    EXPECT_TRUE(OrvTest::WaitUntil([&] { return project.alternateRoot == std::string("/mended"); },
                                   std::chrono::seconds(15)));
}

TEST_F(ProjectSettingsWatcherTest, TheDestructorReturnsPromptly) {
    OrvTest::Watchdog watchdog;
    WriteWithRoot("/first");
    // Takes the pointer by value and so owns the object, which makes reset run the destructor
    // between the two clock readings.
    const auto timeDestruction = [](std::unique_ptr<CProjectSettings> project) {
        const auto start = Clock::now();
        project.reset();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    // Waiting for the signal.
    EXPECT_LT(timeDestruction(std::make_unique<CProjectSettings>(1, 0)), 1000);

    // Pausing after a failed reload.
    auto failing = std::make_unique<CProjectSettings>(1, 0);
    WriteWithRoot("/broken", 12);
    auto event = Orv::Platform::NamedEvent::CreateOrOpen(eventName_);
    event.Set();
    // After the second failure the watcher is in its longer pause, so the destructor meets it
    // there and not at the event.
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return failing->GetWatcherReloads() >= 2; }, std::chrono::seconds(10)));
    EXPECT_LT(timeDestruction(std::move(failing)), 1000);

    // Without a watcher nothing waits at all.
    EXPECT_LT(timeDestruction(std::make_unique<CProjectSettings>(0, 0)), 1000);
}

// The copy is constructed without loading anything: it has the values and the folder of the
// source, but an empty settings path.
TEST_F(ProjectSettingsWatcherTest, ACopyTakesTheValuesButNotThePath) {
    WriteWithRoot("/first");
    CProjectSettings source(0, 0);
    CProjectSettings copy(source, 0, 0);
    EXPECT_EQ(copy.alternateRoot, "/first");
    EXPECT_EQ(copy.projectFolder, folder_.string());
    EXPECT_EQ(copy.GetValues().jobNumber, "J-11");
    EXPECT_EQ(copy.GetSettingsFilePath(), "");
    EXPECT_EQ(CProjectSettings::CreateObject()->GetMode(), 0);
}

}  // namespace
