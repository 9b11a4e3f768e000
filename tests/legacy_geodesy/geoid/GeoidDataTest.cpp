// Model data objects: the common value rule, the plug-in source through the
// test libraries (copied into the plug-in folder), the file source's opens.
#include "legacy_geodesy/geoid/GeoidData.h"
#include "platform/PlugInLibrary.h"

#include "tests/legacy_geodesy/support/SearchFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The rows follow value * scale + offset - reference: 12.5 * 2 + 1 - 3 gives 23. The reference is
// subtracted last and is itself neither scaled nor shifted.
TEST(GeoidValueRule, ScaleOffsetReferenceAndNoValue) {
    struct Row {
        double scale, offset, value, reference, expected;
    } rows[] = {
        {1.0, 0.0, 12.5, 0.0, 12.5},
        {2.0, 1.0, 12.5, 3.0, 23.0},
        {0.0, 1.0, 12.5, 3.0, 10.5},       // scale 0: the value unscaled, offset and reference still
        {-0.001, 0.0, 2000.0, 0.0, -2.0},
        {2.0, 5.0, -999.0, 3.0, -999.0},   // no value passes untouched
        {0.0, 5.0, -999.0, 3.0, -999.0},
        {2.0, 5.0, -999.0001, 0.0, 5.0 - 1998.0002},  // only exactly -999 is no value
    };
    for (const Row& r : rows) {
        CGeoidData data("x");
        data.scale = r.scale;
        data.offset = r.offset;
        EXPECT_DOUBLE_EQ(data.ApplyValueRule(r.value, r.reference), r.expected) << r.scale << " " << r.value;
    }
}

// The base class has no source to open, so its three opens return 0, and a null report pointer is
// accepted. The second half copies one filled object into the base class and into the three source
// classes.
TEST(GeoidDataObjects, BaseFailsAndCopiesFollowTheirClass) {
    CGeoidData base("model.gtx");
    EXPECT_EQ(base.OpenExclusive(nullptr, kGeoidOpenBinary), 0);
    EXPECT_EQ(base.OpenShared(nullptr, 0), 0);
    EXPECT_EQ(base.OpenCreate(nullptr, 0), 0);
    EXPECT_EQ(base.IsOpen(), 0);
    EXPECT_EQ(base.scale, 1.0);
    EXPECT_EQ(base.noDataValue, -999.0);

    // The four layout codes below (1, 2, 3, -1) differ from one another, so a copy that mixes up
    // two of them shows. The counts agree with the box: 1.0 to 2.0 by 0.5 is 3 nodes, 3.0 to 4.5
    // by 0.5 is 4, together 12.
    base.scale = 2.0;
    base.offset = 3.0;
    base.noDataValue = -88.8888;
    base.formatCode = 28;
    base.storageOrder = 1;
    base.originCorner = 2;
    base.valueType = 3;
    base.byteOrder = -1;
    base.nodeCount = 12;
    base.nodes1 = 3;
    base.nodes2 = 4;
    base.min1 = 1.0;
    base.max1 = 2.0;
    base.step1 = 0.5;
    base.min2 = 3.0;
    base.max2 = 4.5;
    base.step2 = 0.5;

    // These fields must survive in all four copies. The path is left out because it comes from the
    // constructor argument.
    const auto sameLayout = [&](const CGeoidData& copy) {
        EXPECT_EQ(copy.scale, 2.0);
        EXPECT_EQ(copy.offset, 3.0);
        EXPECT_EQ(copy.noDataValue, -88.8888);
        EXPECT_EQ(copy.formatCode, 28);
        EXPECT_EQ(copy.storageOrder, 1);
        EXPECT_EQ(copy.originCorner, 2);
        EXPECT_EQ(copy.valueType, 3);
        EXPECT_EQ(copy.byteOrder, -1);
    };
    // A base copy takes the counts and the box as well, but the new path replaces "model.gtx".
    const CGeoidData full("other", base);
    sameLayout(full);
    EXPECT_EQ(full.path, "other");
    EXPECT_EQ(full.nodeCount, 12);
    EXPECT_EQ(full.nodes2, 4);
    EXPECT_EQ(full.max2, 4.5);
    // The source classes take the value layout only.
    const CGeoidFile file("f", base);
    const CGeoidCoef coef("c", base);
    const CGeoidDLL dll("d", "Entry", base);
    for (const CGeoidData* copy : {static_cast<const CGeoidData*>(&file), static_cast<const CGeoidData*>(&coef),
                                   static_cast<const CGeoidData*>(&dll)}) {
        sameLayout(*copy);
        EXPECT_EQ(copy->nodeCount, 0);
        EXPECT_EQ(copy->nodes1, 0);
        EXPECT_EQ(copy->min1, 0.0);
        EXPECT_EQ(copy->step2, 0.0);
    }
    EXPECT_EQ(dll.EntryName(), "Entry");
}

// One object goes through two open and close rounds, because Close and Abort must both leave it
// ready to report closed.
TEST(GeoidFileSource, OpensReportsAndCloses) {
    LegacyTest::SearchFolders folders;
    const std::string path = folders.Other("models") + "/model.bin";
    LegacyTest::SearchFolders::Touch(path, "abcd");

    CGeoidFile empty;
    // The report stays without a value until an open fails at the file itself, so it shows how far
    // the call got.
    GeoidFileException record;
    EXPECT_EQ(empty.OpenShared(&record, kGeoidOpenBinary), 0);
    EXPECT_FALSE(record.has_value());  // an empty path never reaches the file
    EXPECT_EQ(empty.IsOpen(), 0);

    CGeoidFile missing(folders.Other("models") + "/missing.bin");
    EXPECT_EQ(missing.OpenExclusive(&record, kGeoidOpenBinary), 0);
    ASSERT_TRUE(record.has_value());
    EXPECT_NE(record->Path().find("missing.bin"), std::string::npos);
    // The same failure without a report: the return value alone must tell it.
    EXPECT_EQ(missing.OpenExclusive(nullptr, kGeoidOpenBinary), 0);

    CGeoidFile file(path);
    ASSERT_EQ(file.OpenExclusive(nullptr, kGeoidOpenBinary), 1);
    // The caller passes the binary flag and the open method adds its own sharing flag: exclusive
    // here, deny-write for OpenShared, and create plus write for OpenCreate below.
    EXPECT_EQ(file.OpenFlags(), kGeoidOpenBinary | kGeoidOpenShareExclusive);
    EXPECT_EQ(file.IsOpen(), 1);
    char bytes[4] = {};
    // Reading back the four bytes written by Touch proves the handle is on this very file.
    EXPECT_EQ(file.File()->Read(bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "abcd");
    file.Close();
    EXPECT_EQ(file.IsOpen(), 0);
    ASSERT_EQ(file.OpenShared(nullptr, kGeoidOpenBinary), 1);
    EXPECT_EQ(file.OpenFlags(), kGeoidOpenBinary | kGeoidOpenShareDenyWrite);
    file.Abort();
    EXPECT_EQ(file.IsOpen(), 0);

    CGeoidFile created(folders.Other("models") + "/new.bin");
    ASSERT_EQ(created.OpenCreate(nullptr, kGeoidOpenBinary), 1);
    EXPECT_EQ(created.OpenFlags(),
              kGeoidOpenBinary | kGeoidOpenCreate | kGeoidOpenWrite | kGeoidOpenShareExclusive);
    created.File()->Write("xy", 2);
    // The size is checked after Close, so bytes still waiting in a buffer are on disk by then.
    created.Close();
    EXPECT_EQ(fs::file_size(folders.Other("models") + "/new.bin"), 2u);
}

class GeoidPlugIn : public ::testing::Test {
protected:
    // The libraries are copied because CGeoidDLL refuses those outside the plug-in folder. Members
    // are built before this body runs, so Library() may already use folders_.
    GeoidPlugIn() {
        for (const char* model : {"constant", "plane", "no_height", "boxed", "area"})
            fs::copy_file(std::string(ORV_TEST_GEOID_PLUGINS) + "/geoid_" + model + ".so", Library(model));
    }
    std::string Library(const std::string& model) const { return folders_.PlugIns() + "/geoid_" + model + ".so"; }

    LegacyTest::SearchFolders folders_;
};

// The constant library answers 12.25, so scale 2, offset 1 and reference 0.5 give 24.5 + 1 - 0.5 =
// 25. The boxed one answers 7 inside its box: 14 + 5 - 1 = 18.
TEST_F(GeoidPlugIn, AnswersThroughTheValueRule) {
    struct Row {
        const char* model;
        const char* entry;
        double scale, offset, a, b, reference, expected;
    } rows[] = {
        {"constant", "ConstantHeight", 1.0, 0.0, 51.0, 4.0, 0.0, 12.25},
        {"constant", "ConstantHeight", 0.0, 1.0, 51.0, 4.0, 0.25, 13.0},  // scale 0 leaves the value unscaled
        {"constant", "ConstantHeight", 2.0, 1.0, 51.0, 4.0, 0.5, 25.0},
        // (a, b, 0.0) in this order: the plane shows each argument.
        {"plane", "PlaneHeight", 1.0, 0.0, 51.0, 4.0, 0.0, 10.0 + 102.0 + 12.0},
        {"plane", "PlaneHeight", 1.0, 0.0, -1.5, 200.0, 10.0, 10.0 - 3.0 + 600.0 - 10.0},
        {"boxed", "BoxedHeight", 2.0, 5.0, 51.0, 4.0, 1.0, 18.0},
        {"boxed", "BoxedHeight", 2.0, 5.0, 49.0, 4.0, 1.0, -999.0},  // -999 passes untouched
        {"area", "AreaHeight", 1.0, 0.0, 0.0, 0.0, 0.0, 1.5},
    };
    for (const Row& r : rows) {
        CGeoidDLL dll(Library(r.model), r.entry);
        dll.scale = r.scale;
        dll.offset = r.offset;
        ASSERT_EQ(dll.OpenExclusive(nullptr, kGeoidOpenBinary), 1) << r.model;
        EXPECT_EQ(dll.IsOpen(), 1);
        EXPECT_DOUBLE_EQ(dll.GetHeight(r.a, r.b, r.reference), r.expected) << r.model << " " << r.a;
        dll.Close();
        EXPECT_EQ(dll.IsOpen(), 0);
        // After Close there is no entry to call, and the answer is a plain -999 without scale or
        // offset applied.
        EXPECT_EQ(dll.GetHeight(r.a, r.b, r.reference), -999.0);
    }
}

// Counts what reaches the dynamic loader, passing it on.
class CountingLoader final : public Orv::Platform::PlugInLoader {
public:
    void* Load(const std::string& path) override {
        // Counted before the call is passed on, so a load that fails counts too.
        ++loads;
        return Orv::Platform::SystemPlugInLoader().Load(path);
    }
    // Lookups are passed on uncounted; the tests compare loads with frees.
    Orv::Platform::PlugInEntry Find(void* handle, const std::string& name) override {
        return Orv::Platform::SystemPlugInLoader().Find(handle, name);
    }
    void Free(void* handle) override {
        ++frees;
        Orv::Platform::SystemPlugInLoader().Free(handle);
    }
    int loads = 0;
    int frees = 0;
};

TEST_F(GeoidPlugIn, MissingEntryIsNotOpenAndCloseStillUnloads) {
    CountingLoader counter;
    // The loader is a process-wide setting and counter is a local object, so the previous one must
    // be put back before this test returns.
    Orv::Platform::PlugInLoader* previous = Orv::Platform::SetPlugInLoader(&counter);
    {
        // The inner block ends before the loader is restored, so the destructors of the three
        // objects still run against the counter.
        CGeoidDLL dll(Library("no_height"), "NoSuchHeight");
        // The library loads but the name is not found, so the open fails although a handle was
        // obtained. That handle must be given back by the time Close returns.
        EXPECT_EQ(dll.OpenShared(nullptr, 0), 0);
        EXPECT_EQ(dll.IsOpen(), 0);
        EXPECT_EQ(counter.loads, 1);
        dll.Close();
        EXPECT_EQ(counter.frees, 1);

        // An empty entry name loads the library but cannot open.
        CGeoidDLL unnamed(Library("constant"), "");
        EXPECT_EQ(unnamed.OpenCreate(nullptr, 0), 0);
        unnamed.Abort();
        EXPECT_EQ(counter.frees, 2);

        // Opening again without a close frees the first handle.
        CGeoidDLL twice(Library("constant"), "ConstantHeight");
        EXPECT_EQ(twice.OpenExclusive(nullptr, 0), 1);
        EXPECT_EQ(twice.OpenExclusive(nullptr, 0), 1);
        EXPECT_EQ(counter.frees, 3);
        twice.Close();
        EXPECT_EQ(counter.frees, 4);
        // One load each for dll and unnamed and two for twice make 4, matched by 4 frees: no
        // handle is left over or freed twice.
        EXPECT_EQ(counter.loads, 4);
    }
    Orv::Platform::SetPlugInLoader(previous);
}

TEST_F(GeoidPlugIn, OnlyThePlugInFolderIsLoadedFrom) {
    const std::string outside = folders_.Other("elsewhere") + "/geoid_constant.so";
    // A copy of a library that works elsewhere, so a refusal can come from its place and not from
    // its content.
    fs::copy_file(Library("constant"), outside);
    // Besides two full paths outside the folder, a bare name is tried, which the system loader
    // would look up on its own search path.
    const std::string refused[] = {outside, std::string(ORV_TEST_GEOID_PLUGINS) + "/geoid_constant.so",
                                   "geoid_constant.so", ""};
    for (const std::string& path : refused) {
        CGeoidDLL dll(path, "ConstantHeight");
        EXPECT_EQ(dll.OpenExclusive(nullptr, 0), 0) << path;
        EXPECT_EQ(dll.IsOpen(), 0);
        dll.Close();
    }
}

}  // namespace
