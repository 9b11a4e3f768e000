/*
 * Exercises the registry settings class against a test store: building key paths, reading and
 * writing typed values, deleting, copying and migrating key trees, and finding installed folders
 * and versions. A settings object turns names, a product number and an area number into a key
 * path, and a named component keeps its values in the Settings key below that path. The tests
 * write through one object or a raw key and look at the result through another, so both the stored
 * form and the interface are covered. Most calls of the class report success as 1 and failure as
 * 0, while the tree functions return registry error codes.
 */
#include "foundation/settings/OrvRegistry.h"

#include "foundation/files/FileVersion.h"
#include "foundation/version/BuildVersion.h"
#include "tests/platform/registry/RegistryTestStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Orv::Platform;

namespace {

class OrvRegistryTest : public ::testing::Test {
protected:
    // The key must exist already. A failure is recorded but does not stop the test, and the
    // unopened key is still returned.
    static RegistryKey Open(const std::string& path, RegistryKey root = RegistryKey::CurrentUser()) {
        RegistryKey key;
        EXPECT_EQ(root.OpenKey(path, KEY_ALL_ACCESS, key), ERROR_SUCCESS) << path;
        return key;
    }
    // Creates missing parents on the way, so a whole path can be made in one call.
    static RegistryKey Make(const std::string& path, RegistryKey root = RegistryKey::CurrentUser()) {
        RegistryKey key;
        EXPECT_EQ(root.CreateKey(path, KEY_ALL_ACCESS, key), ERROR_SUCCESS) << path;
        return key;
    }
    // Opens without creating, so asking does not change the answer. Any error counts as absent.
    static bool Exists(const std::string& path, RegistryKey root = RegistryKey::CurrentUser()) {
        RegistryKey key;
        return root.OpenKey(path, KEY_QUERY_VALUE, key) == ERROR_SUCCESS;
    }
    // Counts up from 0 until the first error, which marks the end. The names keep the order of
    // enumeration, which the comparisons below depend on.
    static std::vector<std::string> SubKeys(const RegistryKey& key) {
        std::vector<std::string> names;
        std::string name;
        for (std::uint32_t i = 0; key.EnumKey(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
        return names;
    }

    // gtest builds a new fixture for each test, so the store is constructed before the body runs.
    // Settings objects and keys local to a body are destroyed before it.
    OrvTest::RegistryTestStore store_;
};

TEST_F(OrvRegistryTest, KeyPathsFollowTheScheme) {
    struct Case {
        const char* name1;
        const char* name2;
        int product;
        int area;
        const char* path;
    };
    // A path is Software\ORV, then product and version, then area, then the names. Each part that
    // is missing or unknown is left out with its backslash.
    const Case cases[] = {
        {"DrvA\\Mb1", nullptr, 2, 3, "Software\\ORV\\KAVEX\\8.0\\Drivers\\DrvA\\Mb1"},
        {"DrvA", "Mb1", 2, 3, "Software\\ORV\\KAVEX\\8.0\\Drivers\\DrvA\\Mb1"},
        {nullptr, nullptr, 0, 0, "Software\\ORV"},
        {nullptr, nullptr, 2, 1, "Software\\ORV\\KAVEX\\8.0\\Core"},
        {"", "Second", 2, 3, "Software\\ORV\\KAVEX\\8.0\\Drivers"},  // a second name needs a first
        {nullptr, "Second", 2, 3, "Software\\ORV\\KAVEX\\8.0\\Drivers"},
        {"A", "", 9, 0, "Software\\ORV\\Hesker\\2.0\\A"},
        {"X", nullptr, 4, 8, "Software\\ORV\\Reporter\\1.1\\Export\\X"},
        {"X", nullptr, 10, 99, "Software\\ORV\\X"},  // unknown product and area add nothing
        {nullptr, nullptr, 11, 7, "Software\\ORV\\Kavex\\9.0\\Import"},
        {nullptr, nullptr, 1, 2, "Software\\ORV\\KAVEX\\7.0\\Displays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CORVRegistry::BuildKeyPath(c.name1, c.name2, c.product, c.area), c.path)
            << (c.name1 ? c.name1 : "null") << " " << c.product << " " << c.area;
    // The product and area part starts with a backslash, ready to be appended to the common root.
    EXPECT_EQ(CORVRegistry::GetProductAreaPath(2, 3), "\\KAVEX\\8.0\\Drivers");
    EXPECT_EQ(CORVRegistry::GetProductVersionFolder(7), "\\1.0");
    EXPECT_EQ(CORVRegistry::GetProductVersionFolder(0), "");
}

TEST_F(OrvRegistryTest, ANamedComponentKeepsItsValuesInItsSettingsKey) {
    CORVRegistry settings("DrvA\\Mb1", 2, 3);
    ASSERT_TRUE(settings.IsOpen());
    EXPECT_EQ(settings.GetKeyPath(), "Software\\ORV\\KAVEX\\8.0\\Drivers\\DrvA\\Mb1");
    EXPECT_EQ(settings.GetName(), "DrvA\\Mb1");
    // The open key is one level below what GetKeyPath returns: Settings is not part of the
    // reported path.
    EXPECT_TRUE(settings.Key().IsSameKey(Open("Software\\ORV\\KAVEX\\8.0\\Drivers\\DrvA\\Mb1\\Settings")));

    // Splitting the name in two must lead to the same key as the joined form.
    CORVRegistry twoNames("DrvA", "Mb1", 2, 3);
    EXPECT_EQ(twoNames.GetName(), "DrvA\\Mb1");
    EXPECT_TRUE(twoNames.Key().IsSameKey(settings.Key()));

    // An empty first name still opens the area's "\Settings".
    CORVRegistry empty("", 2, 3);
    EXPECT_TRUE(empty.Key().IsSameKey(Open("Software\\ORV\\KAVEX\\8.0\\Drivers\\Settings")));
    // No name at all: the key path itself.
    CORVRegistry maker(0, 0);
    EXPECT_TRUE(maker.Key().IsSameKey(Open("Software\\ORV")));
    EXPECT_FALSE(Exists("Software\\ORV\\Settings"));
}

TEST_F(OrvRegistryTest, EachKindRoundTripsWithItsStoredForm) {
    CORVRegistry s("Kinds", 2, 3);
    // The C++ type of the argument selects the overload, and with it the stored form. The explicit
    // types here are therefore part of the test.
    ASSERT_TRUE(s.Write("u8", std::uint8_t{0xAB}));
    ASSERT_TRUE(s.Write("i16", std::int16_t{-1234}));
    ASSERT_TRUE(s.Write("i32", std::int32_t{-7}));
    ASSERT_TRUE(s.Write("u32", std::uint32_t{0xFEEDF00D}));
    ASSERT_TRUE(s.Write("dbl", 2.5));
    ASSERT_TRUE(s.Write("flt", 1.25f));
    // Both long kinds are stored as 32-bit REG_DWORD values, unlike std::int32_t and
    // std::uint32_t, which are stored as raw bytes.
    ASSERT_TRUE(s.Write("num1", 4000000000ul));
    ASSERT_TRUE(s.Write("num2", -5L));
    ASSERT_TRUE(s.Write("flag", true));
    ASSERT_TRUE(s.Write("chr", 'q'));
    ASSERT_TRUE(s.Write("text", "plain"));

    struct Stored {
        const char* name;
        std::uint32_t type;
        std::uint32_t size;
    };
    for (const Stored& e : {Stored{"u8", REG_BINARY, 1}, Stored{"i16", REG_BINARY, 2}, Stored{"i32", REG_BINARY, 4},
                            Stored{"u32", REG_BINARY, 4}, Stored{"dbl", REG_BINARY, 8}, Stored{"flt", REG_BINARY, 4},
                            Stored{"num1", REG_DWORD, 4}, Stored{"num2", REG_DWORD, 4}, Stored{"flag", REG_BINARY, 1},
                            Stored{"chr", REG_BINARY, 1}, Stored{"text", REG_SZ, 6}}) {
        // Without a data buffer the query still delivers type and size. The text "plain" takes 6
        // bytes because its terminator is stored.
        std::uint32_t type = 0, size = 0;
        ASSERT_EQ(s.Key().QueryValue(e.name, &type, nullptr, &size), ERROR_SUCCESS) << e.name;
        EXPECT_EQ(type, e.type) << e.name;
        EXPECT_EQ(size, e.size) << e.name;
    }

    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    double dbl = 0;
    float flt = 0;
    unsigned long num1 = 0;
    long num2 = 0;
    bool flag = false;
    char chr = 0;
    std::string text;
    // The chain stops at the first read that fails, and later variables then keep their zeros, so
    // the checks below show where it broke.
    EXPECT_TRUE(s.Read("u8", u8) && s.Read("i16", i16) && s.Read("i32", i32) && s.Read("u32", u32) &&
                s.Read("dbl", dbl) && s.Read("flt", flt) && s.Read("num1", num1) && s.Read("num2", num2) &&
                s.Read("flag", flag) && s.Read("chr", chr) && s.Read("text", text));
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(i16, -1234);
    EXPECT_EQ(i32, -7);
    EXPECT_EQ(u32, 0xFEEDF00Du);
    EXPECT_EQ(dbl, 2.5);
    EXPECT_EQ(flt, 1.25f);
    // Above the signed 32-bit range, so the value must come back unsigned, while the -5 next to it
    // has to be sign-extended from 32 bits to a long.
    EXPECT_EQ(num1, 4000000000ul);
    EXPECT_EQ(num2, -5L);
    EXPECT_TRUE(flag);
    EXPECT_EQ(chr, 'q');
    EXPECT_EQ(text, "plain");

    // The number kinds hold 32 bits: wider values are refused, not cut.
    EXPECT_EQ(s.Write("num2", 0x100000000L), 0);
    EXPECT_EQ(s.Write("num1", 0x100000000ul), 0);
    EXPECT_TRUE(s.Read("num2", num2));
    EXPECT_EQ(num2, -5L);
}

TEST_F(OrvRegistryTest, ReadersTakeWhatFitsAndKeepTheirOutputOnFailure) {
    CORVRegistry s("Sizes", 2, 3);
    ASSERT_TRUE(s.Write("one", std::uint8_t{0x42}));
    ASSERT_TRUE(s.Write("four", std::int32_t{0x01020304}));

    // A 4-byte kind from a 1-byte value: only the first byte changes.
    std::int32_t wide = 0x11223344;
    EXPECT_EQ(s.Read("one", wide), 1);
    // The stored 0x42 replaces the low byte 0x44 and the other three bytes stay. A caller who
    // wants a clean number has to initialise the variable first.
    EXPECT_EQ(wide, 0x11223342);
    long number = 0x11223344;
    EXPECT_EQ(s.Read("one", number), 1);
    EXPECT_EQ(number, 0x11223342L);
    // A 1-byte kind from a 4-byte value fails and leaves the variable.
    std::uint8_t narrow = 9;
    EXPECT_EQ(s.Read("four", narrow), 0);
    EXPECT_EQ(narrow, 9);

    // A missing value with a default: 0 and exactly the default.
    double d = 1.0;
    // The result tells a default from a stored value: it is 0 even though the output has been
    // filled.
    EXPECT_EQ(s.Read("missing", d, 7.5), 0);
    EXPECT_EQ(d, 7.5);
    std::string text = "before";
    EXPECT_EQ(s.Read("missing", text, "fallback"), 0);
    EXPECT_EQ(text, "fallback");
    text = "kept";
    EXPECT_EQ(s.Read("missing", text), 0);
    EXPECT_EQ(text, "kept");
    // A default is not written back.
    std::uint32_t size = 0;
    EXPECT_EQ(s.Key().QueryValue("missing", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(OrvRegistryTest, TextsRoundTripAsUtf8UpTo259Bytes) {
    CORVRegistry s("Texts", 2, 3);
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows, and \x9Fe would become one escape.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE6\xB5\xB7";  // "Grüße € 海"
    ASSERT_TRUE(s.Write("utf8", utf8));
    std::string back;
    ASSERT_EQ(s.Read("utf8", back), 1);
    EXPECT_EQ(back, utf8);
    // Stored as those bytes and a terminating zero.
    char raw[64] = {};
    std::uint32_t size = sizeof raw;
    ASSERT_EQ(s.Key().QueryValue("utf8", nullptr, raw, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, utf8.size() + 1);
    EXPECT_EQ(std::string(raw), utf8);

    ASSERT_TRUE(s.Write("259", std::string(259, 'a')));
    // Writing sets no such limit; the longer text is stored and then refused when read. With its
    // zero, 259 characters make 260 bytes.
    ASSERT_TRUE(s.Write("260", std::string(260, 'a')));
    EXPECT_EQ(s.Read("259", back), 1);
    EXPECT_EQ(back.size(), 259u);
    back = "unchanged";
    EXPECT_EQ(s.Read("260", back), 0);
    EXPECT_EQ(back, "unchanged");

    // A text with a zero inside reads up to the zero.
    const char withZero[] = {'a', 'b', 0, 'c', 0};
    // Set through the raw key so that the inner zero and the bytes after it really get stored.
    ASSERT_EQ(s.Key().SetValue("zero", REG_SZ, withZero, sizeof withZero), ERROR_SUCCESS);
    EXPECT_EQ(s.Read("zero", back), 1);
    EXPECT_EQ(back, "ab");
    // A null pointer is stored as an empty text. The cast picks the text overload.
    ASSERT_TRUE(s.Write("null", static_cast<const char*>(nullptr)));
    EXPECT_EQ(s.Read("null", back), 1);
    EXPECT_EQ(back, "");
}

TEST_F(OrvRegistryTest, AByteArrayIsStoredWithItsCountValue) {
    CORVRegistry s("Arrays", 2, 3);
    const CByteArray colors = {1, 2, 3, 250, 0, 7};
    ASSERT_EQ(s.Write("Colors", colors), 1);

    std::uint32_t type = 0, count = 0, size = sizeof count;
    // The count lives in a value of its own, named after the array plus a fixed suffix. Renaming
    // or deleting an array has to take both along.
    ASSERT_EQ(s.Key().QueryValue("Colors-size of bytearray", &type, &count, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(count, 6u);
    std::uint8_t raw[16];
    size = sizeof raw;
    ASSERT_EQ(s.Key().QueryValue("Colors", &type, raw, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(CByteArray(raw, raw + size), colors);

    CByteArray back = {9, 9};
    ASSERT_EQ(s.Read("Colors", back), 1);
    EXPECT_EQ(back, colors);

    // Without its count value the array reads as empty.
    ASSERT_EQ(s.Key().DeleteValue("Colors-size of bytearray"), ERROR_SUCCESS);
    back = {9, 9};
    // Unlike the scalar readers, an array read that fails empties its output.
    EXPECT_EQ(s.Read("Colors", back), 0);
    EXPECT_TRUE(back.empty());

    // A count the stored bytes do not hold is refused.
    ASSERT_TRUE(s.Write("Colors-size of bytearray", 0x7FFFFFFFL));
    back = {9};
    EXPECT_EQ(s.Read("Colors", back), 0);
    EXPECT_TRUE(back.empty());
    ASSERT_TRUE(s.Write("Colors-size of bytearray", -1L));
    EXPECT_EQ(s.Read("Colors", back), 0);

    // An empty array is a valid value: reading it succeeds, which sets it apart from a missing
    // one.
    ASSERT_EQ(s.Write("Nothing", CByteArray{}), 1);
    back = {1};
    EXPECT_EQ(s.Read("Nothing", back), 1);
    EXPECT_TRUE(back.empty());
}

TEST_F(OrvRegistryTest, WindowRecordsCarryTheirLength) {
    CORVRegistry s("Windows", 2, 2);
    WindowPlacement placement;
    placement.showCmd = 3;
    placement.normalPosition[2] = 640;
    ASSERT_EQ(s.WriteWindowPlacement(placement), 1);
    // Writing fills in the length in the caller's own structure, so it need not be set beforehand
    // and is not left unchanged.
    EXPECT_EQ(placement.length, 44u);
    WindowPlacement back;
    ASSERT_EQ(s.ReadWindowPlacement(back), 1);
    EXPECT_EQ(back.showCmd, 3u);
    EXPECT_EQ(back.normalPosition[2], 640);

    DisplaySettings display;
    display.values[4] = -2;
    ASSERT_EQ(s.WriteDisplaySettings(display), 1);
    std::uint32_t size = 0;
    ASSERT_EQ(s.Key().QueryValue("Display Registry Settings", nullptr, nullptr, &size), ERROR_SUCCESS);
    // 44 bytes for the placement and 20 for what follows it.
    EXPECT_EQ(size, 64u);
    DisplaySettings shown;
    ASSERT_EQ(s.ReadDisplaySettings(shown), 1);
    // The placement inside the display settings gets its length filled in as well.
    EXPECT_EQ(shown.placement.length, 44u);
    EXPECT_EQ(shown.values[4], -2);
}

TEST_F(OrvRegistryTest, AKeyThatMayNotBeChangedIsStillRead) {
    {
        CORVRegistry s("Locked", 2, 3);
        ASSERT_TRUE(s.Write("Log level", 2L));
    }
    ::setenv("ORV_REGISTRY_READONLY", "1", 1);
    // With the variable set, the existing key still opens, but writing and deleting both report 0.
    CORVRegistry s("Locked", 2, 3);
    ASSERT_TRUE(s.IsOpen());
    long level = 0;
    EXPECT_EQ(s.Read("Log level", level), 1);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(s.Write("Log level", 3L), 0);
    EXPECT_EQ(s.DeleteValue("Log level"), 0);

    // Nothing there and nothing may be made: no key, and every value operation fails.
    CORVRegistry none("Absent", 2, 3);
    EXPECT_FALSE(none.IsOpen());
    // Even without an open key the default reaches the output, so callers can use the value
    // without checking IsOpen.
    EXPECT_EQ(none.Read("Log level", level, 9L), 0);
    EXPECT_EQ(level, 9);
    EXPECT_EQ(none.Write("Log level", 1L), 0);
    WindowPlacement placement;
    EXPECT_EQ(none.WriteWindowPlacement(placement), 0);
}

TEST_F(OrvRegistryTest, DeletingTreesAndValues) {
    // An empty path would mean the root key itself, so it is refused before anything is deleted.
    EXPECT_EQ(CORVRegistry::DeleteKeyTree(RegistryKey::CurrentUser(), ""), ERROR_BADKEY);
    EXPECT_EQ(CORVRegistry::DeleteKeyTree(RegistryKey::CurrentUser(), "Software\\ORV\\None"), ERROR_FILE_NOT_FOUND);

    {
        // The block ends the lifetime of these objects before their trees are deleted.
        CORVRegistry a("Comp", "Sub", 2, 3);
        a.Write("v", 1L);
        CORVRegistry b("Comp", 2, 3);
        b.Write("w", 1L);
        // Three levels without values, to show that the deletion goes all the way down.
        Make("Software\\ORV\\KAVEX\\8.0\\Drivers\\Comp\\Deep\\Deeper\\Deepest");
        CORVRegistry other("Other", 2, 3);
        other.Write("x", 1L);
    }
    EXPECT_EQ(CORVRegistry::DeleteKeyTree(RegistryKey::CurrentUser(), "Software\\ORV\\KAVEX\\8.0\\Drivers\\Comp"),
              ERROR_SUCCESS);
    EXPECT_FALSE(Exists("Software\\ORV\\KAVEX\\8.0\\Drivers\\Comp"));
    // A sibling with its own settings must survive.
    EXPECT_TRUE(Exists("Software\\ORV\\KAVEX\\8.0\\Drivers\\Other\\Settings"));

    // Removes the component's key together with its Settings, but leaves the area key above it.
    CORVRegistry::DeleteSettings("Other", 2, 3);
    EXPECT_FALSE(Exists("Software\\ORV\\KAVEX\\8.0\\Drivers\\Other"));
    EXPECT_TRUE(Exists("Software\\ORV\\KAVEX\\8.0\\Drivers"));

    RegistryKey pq = Make("Software\\ORV\\KAVEX\\8.0\\Drivers\\P\\Q");
    // The value is put into P\Q itself, not into a Settings key, and DeleteSettingsValue finds it
    // there. The four bytes are a little-endian 1.
    ASSERT_EQ(pq.SetValue("gone", REG_DWORD, "\1\0\0\0", 4), ERROR_SUCCESS);
    EXPECT_EQ(CORVRegistry::DeleteSettingsValue("P", "Q", "gone", 2, 3), 1);
    // Deleting the same value again reports 0, as nothing is left to delete.
    EXPECT_EQ(CORVRegistry::DeleteSettingsValue("P", "Q", "gone", 2, 3), 0);
    CORVRegistry::DeleteSettings("P", "Q", 2, 3);
    EXPECT_FALSE(Exists("Software\\ORV\\KAVEX\\8.0\\Drivers\\P\\Q"));
    // With two names only the inner key goes; the first name stays.
    EXPECT_TRUE(Exists("Software\\ORV\\KAVEX\\8.0\\Drivers\\P"));

    // The provider's DeleteKey works from the root, not from its own key.
    CORVRegistry s("Self", 2, 3);
    EXPECT_EQ(s.DeleteKey("Software\\ORV\\KAVEX\\8.0\\Drivers\\Self"), ERROR_SUCCESS);
    EXPECT_FALSE(Exists("Software\\ORV\\KAVEX\\8.0\\Drivers\\Self"));
    EXPECT_EQ(s.Write("late", 1L), 0);  // its key went with the tree
}

TEST_F(OrvRegistryTest, CopyKeyTreeIntoItselfSkipsItsOwnCopy) {
    const RegistryKey top = Make("Software\\ORV\\Tree");
    ASSERT_EQ(top.SetValue("a", REG_SZ, "1", 2), ERROR_SUCCESS);
    const RegistryKey child = Make("Child\\Grandchild", top);
    ASSERT_EQ(child.SetValue("b", REG_DWORD, "\2\0\0\0", 4), ERROR_SUCCESS);
    // A value larger than the first data buffer of the copy.
    const std::vector<unsigned char> big(5000, 0x5A);
    ASSERT_EQ(top.SetValue("big", REG_BINARY, big.data(), static_cast<std::uint32_t>(big.size())), ERROR_SUCCESS);

    // The destination lies inside the source, so the copy meets its own new key while listing the
    // children and has to leave it out.
    ASSERT_EQ(CORVRegistry::CopyKeyTree(top, top, "Backup"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(top), (std::vector<std::string>{"Backup", "Child"}));
    const RegistryKey backup = Open("Software\\ORV\\Tree\\Backup");
    EXPECT_EQ(SubKeys(backup), std::vector<std::string>{"Child"});  // no Backup\Backup
    char text[4] = {};
    std::uint32_t size = sizeof text;
    EXPECT_EQ(backup.QueryValue("a", nullptr, text, &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "1");
    // Larger than the stored 5000 bytes; size returns the real length, and the resize makes the
    // whole content comparable.
    std::vector<unsigned char> copied(8000);
    size = static_cast<std::uint32_t>(copied.size());
    ASSERT_EQ(backup.QueryValue("big", nullptr, copied.data(), &size), ERROR_SUCCESS);
    copied.resize(size);
    EXPECT_EQ(copied, big);
    std::uint32_t type = 0, number = 0;
    size = sizeof number;
    EXPECT_EQ(Open("Software\\ORV\\Tree\\Backup\\Child\\Grandchild").QueryValue("b", &type, &number, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(number, 2u);

    // The skip compares names without regard to case, and the key itself,
    // not the handle.
    ASSERT_EQ(CORVRegistry::CopyKeyTree(Open("Software\\ORV\\Tree"), top, "BACKUP"), ERROR_SUCCESS);
    // The second run goes into the Backup that already exists, whatever the case of its name, and
    // adds no second one inside it.
    EXPECT_EQ(SubKeys(backup), std::vector<std::string>{"Child"});
}

TEST_F(OrvRegistryTest, CopyKeyTreeIntoADescendantEndsAtTheDepthLimit) {
    // A tree copied below itself with an empty name would grow without end.
    const RegistryKey top = Make("Software\\ORV\\Loop");
    Make("A\\B", top);
    // The destination lies two levels inside the source. Each pass would copy A with its B again
    // and find it one level deeper, so only a limit ends the copy, with an error.
    const RegistryKey into = Open("Software\\ORV\\Loop\\A\\B");
    EXPECT_EQ(CORVRegistry::CopyKeyTree(top, into, ""), ERROR_INVALID_PARAMETER);
}

TEST_F(OrvRegistryTest, CopySettingsBetweenProviders) {
    CORVRegistry source("Src", 2, 3);
    ASSERT_TRUE(source.Write("Log level", 2L));
    CORVRegistry same("Src", 2, 3);

    // Equal key paths copy nothing.
    EXPECT_EQ(CORVRegistry::CopySettings(source, same, ""), 1);
    EXPECT_EQ(CORVRegistry::CopySettings(source, same, "Copy"), 0);
    EXPECT_EQ(SubKeys(Open(source.GetKeyPath())), std::vector<std::string>{"Settings"});

    CORVRegistry destination("Dst", 2, 3);
    // An empty name copies the content of Src straight into Dst, so its Settings key becomes the
    // one that destination has open.
    ASSERT_EQ(CORVRegistry::CopySettings(source, destination, ""), 1);
    long level = 0;
    EXPECT_EQ(destination.Read("Log level", level), 1);  // Settings landed in Dst itself
    EXPECT_EQ(level, 2);

    // With a name, the tree goes into a key of that name below the destination.
    ASSERT_EQ(CORVRegistry::CopySettings(source, destination, "Old"), 1);
    EXPECT_TRUE(Exists(destination.GetKeyPath() + "\\Old\\Settings"));

    // A source whose key does not exist copies nothing.
    struct Fake : CORVRegistry {
        Fake() : CORVRegistry(0, 0) {}
        std::string GetKeyPath() const override { return "Software\\ORV\\Nowhere"; }
    } missing;
    EXPECT_EQ(CORVRegistry::CopySettings(missing, destination, "X"), 0);
}

TEST_F(OrvRegistryTest, MigrationCopiesTheOlderProductOnce) {
    {
        // Product 1 is KAVEX 7.0 and product 2 is KAVEX 8.0, the target of the migration.
        CORVRegistry old("DrvA", 1, 3);
        ASSERT_TRUE(old.Write("Log level", 2L));
    }
    CORVRegistry::MigrateProductSettings(1);  // only product 2 migrates
    EXPECT_EQ(CORVRegistry::KeyExists(nullptr, 2, 0), 0);

    CORVRegistry::MigrateProductSettings(2);
    // Checked before a settings object for product 2 is constructed, because the constructor would
    // create the key itself.
    ASSERT_EQ(CORVRegistry::KeyExists(nullptr, 2, 0), 1);
    long level = 0;
    {
        CORVRegistry migrated("DrvA", 2, 3);
        EXPECT_EQ(migrated.Read("Log level", level), 1);
        EXPECT_EQ(level, 2);
        // Changed to 3 so that a second migration would be noticed: it would bring back the 2 of
        // the older product.
        ASSERT_TRUE(migrated.Write("Log level", 3L));
    }
    // Once product 2 has settings, they are left alone.
    CORVRegistry::MigrateProductSettings(2);
    CORVRegistry again("DrvA", 2, 3);
    EXPECT_EQ(again.Read("Log level", level), 1);
    EXPECT_EQ(level, 3);
}

TEST_F(OrvRegistryTest, KernelFoldersAreSoughtUserMachineThen32BitView) {
    const std::string kernel = "Software\\ORV\\Hesker\\2.0";
    std::string folder = "untouched";
    EXPECT_EQ(CORVRegistry::GetHeskerDataFolder(folder), 0);

    RegistryKey machine32;
    // Lowest in the search order, so it is found while the other two places are empty.
    ASSERT_EQ(RegistryKey::LocalMachine().CreateKey(kernel, KEY_ALL_ACCESS | KEY_WOW64_32KEY, machine32),
              ERROR_SUCCESS);
    ASSERT_EQ(machine32.SetValue("ORV_HESKER2_DATA", REG_SZ, "/view32", 8), ERROR_SUCCESS);
    EXPECT_EQ(CORVRegistry::GetHeskerDataFolder(folder), 1);
    EXPECT_EQ(folder, "/view32");
    // The plain reader does not look into the 32-bit view, so it fails where the searching one
    // succeeded.
    EXPECT_EQ(CORVRegistry::ReadHeskerDataFolder(folder), 0);

    // The ordinary machine key now takes precedence over the 32-bit view, and the plain reader
    // finds it too.
    ASSERT_EQ(Make(kernel, RegistryKey::LocalMachine()).SetValue("ORV_HESKER2_DATA", REG_SZ, "/machine", 9),
              ERROR_SUCCESS);
    EXPECT_EQ(CORVRegistry::GetHeskerDataFolder(folder), 1);
    EXPECT_EQ(folder, "/machine");
    EXPECT_EQ(CORVRegistry::ReadHeskerDataFolder(folder), 1);

    ASSERT_EQ(CORVRegistry::SetHeskerPath("/opt/kernel"), 1);
    EXPECT_EQ(CORVRegistry::GetHeskerPath(folder), 1);
    EXPECT_EQ(folder, "/opt/kernel");
    // Writes to both the current user and the machine, as the read from the machine key below
    // confirms; the earlier /machine is replaced.
    ASSERT_EQ(CORVRegistry::SetHeskerDataFolder("/user"), 1);
    EXPECT_EQ(CORVRegistry::GetHeskerDataFolder(folder), 1);
    EXPECT_EQ(folder, "/user");  // the current user's value comes first
    EXPECT_EQ(CORVRegistry::ReadKeyString(RegistryKey::LocalMachine(), kernel, "ORV_HESKER2_DATA", folder), 1);
    EXPECT_EQ(folder, "/user");  // written for the machine as well

    char raw[8] = {};
    EXPECT_EQ(CORVRegistry::ReadKeyValue(RegistryKey::CurrentUser(), kernel, "ORV_HESKER2_DATA", raw, sizeof raw), 1);
    EXPECT_STREQ(raw, "/user");
    // "/user" needs 6 bytes with its zero, so a buffer of 2 makes the read fail.
    EXPECT_EQ(CORVRegistry::ReadKeyValue(RegistryKey::CurrentUser(), kernel, "ORV_HESKER2_DATA", raw, 2), 0);
}

TEST_F(OrvRegistryTest, InstallDirOfTheHighestQualifyingVersion) {
    // Product 2 is not supported here and throws, whereas product 10 with nothing installed gives
    // an empty string.
    EXPECT_THROW(CORVRegistry::GetInstallDir(2, "1.0", "2.0"), std::runtime_error);
    EXPECT_EQ(CORVRegistry::GetInstallDir(10, "1.0", "2.0"), "");

    const RegistryKey product = Make("SOFTWARE\\ORV\\Survey Server", RegistryKey::LocalMachine());
    // Deliberately out of order, with 1.10 last: compared as text it would rank below 1.2.
    for (const char* version : {"2.0", "1.2", "1.10"}) {
        const std::string dir = std::string("/opt/server-") + version;
        ASSERT_EQ(Make(version, product).SetValue("InstallDir", REG_SZ, dir.c_str(),
                                                  static_cast<std::uint32_t>(dir.size() + 1)),
                  ERROR_SUCCESS);
    }
    // The upper limit is exclusive: 2.0 is installed but does not qualify, and 1.10 beats 1.2.
    EXPECT_EQ(CORVRegistry::GetInstallDir(10, "1.0", "2.0"), "/opt/server-1.10");
    // An empty upper limit means no limit, so 2.0 wins.
    EXPECT_EQ(CORVRegistry::GetInstallDir(10, "1.0", ""), "/opt/server-2.0");
    // Here 1.10 lies above 1.5, because 10 is greater than 5, which leaves 1.2.
    EXPECT_EQ(CORVRegistry::GetInstallDir(10, "", "1.5"), "/opt/server-1.2");
    // Nothing qualifies: the key named like the lowest version itself.
    EXPECT_EQ(CORVRegistry::GetInstallDir(10, "3.0", "2.5"), "");
    // No version can lie between 1.2 and 1.0, so the key named 1.2 is read directly; the 3.0 above
    // has no such key and gives an empty string.
    EXPECT_EQ(CORVRegistry::GetInstallDir(10, "1.2", "1.0"), "/opt/server-1.2");
}

TEST_F(OrvRegistryTest, VersionNumbersCompareByParts) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> parts;
    };
    // There are always four parts, with zeros for missing ones. Parsing ends at the first part
    // that is not a number, so the 5 in "3.x.5" is lost.
    for (const Case& c : {Case{"8.0", {8, 0, 0, 0}}, Case{"2.1.3.4", {2, 1, 3, 4}}, Case{"1.10", {1, 10, 0, 0}},
                          Case{"v1", {0, 0, 0, 0}}, Case{"3.x.5", {3, 0, 0, 0}}, Case{"", {0, 0, 0, 0}}})
        EXPECT_EQ(VersionNumber(c.text).parts, c.parts) << c.text;
    EXPECT_TRUE(VersionNumber("1.2") < "1.10");
    EXPECT_FALSE(VersionNumber("1.10") < "1.10");
    // Compared from the left, and the first differing part decides: 1 is less than 2, whatever
    // follows.
    EXPECT_TRUE(VersionNumber("1.9.9.9") < "2");
}

TEST_F(OrvRegistryTest, ReleaseVersionFromTheRegistryOrTheProgram) {
    CORVRegistry s(0, 0);
    std::string release = "x";
    // No registry value exists yet, so the answer is put together from the version constants built
    // into the program.
    ASSERT_EQ(s.GetProductVersionInfo("KAVEX", "8.0", &release, false), 1);
    EXPECT_EQ(release, std::string(Orv::BuildVersion::kProductVersion) + "." + Orv::BuildVersion::kFileVersion);

    const RegistryKey key = Make("Software\\ORV\\KAVEX\\8.0", RegistryKey::LocalMachine());
    ASSERT_EQ(key.SetValue("Release Version", REG_SZ, "8.0.2026.1", 11), ERROR_SUCCESS);
    // A value under the machine key now takes precedence over the built-in version.
    ASSERT_EQ(s.GetProductVersionInfo("KAVEX", "8.0", &release, false), 1);
    EXPECT_EQ(release, "8.0.2026.1");
    // Later reads and writes through s would therefore go to the product key and no longer to
    // Software\ORV.
    EXPECT_TRUE(s.Key().IsSameKey(key));  // the object now holds the product key
}

}  // namespace
