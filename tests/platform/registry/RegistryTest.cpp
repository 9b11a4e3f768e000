/*
 * Checks a Windows-style registry that lives in an SQLite file chosen by environment variables. A
 * case makes keys and values through RegistryKey handles and compares result codes with what is
 * read back, at times from forked children or while another process holds the store. The
 * environment, the lock wait and the list of store failures belong to the process and not to a
 * handle, so cases that touch the lock wait put it back, and cases that look at failures count
 * from the length the list had before.
 */
#include "platform/registry/Registry.h"

#include "tests/platform/CrossProcess.h"
#include "tests/platform/registry/RegistryTestStore.h"
#include "tests/platform/registry/StoreHolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <string>
#include <vector>

using namespace Orv::Platform;

namespace {

// GoogleTest builds a new fixture object for each case, so store_ is made before the body runs and
// destroyed after it.
class RegistryTest : public ::testing::Test {
protected:
    // Opens the key when it already exists. A failure is recorded with EXPECT, because ASSERT
    // needs a function returning void; the caller then goes on with the key as it is.
    RegistryKey Create(const std::string& path, RegistryKey root = RegistryKey::CurrentUser(),
                       std::uint32_t rights = KEY_ALL_ACCESS) {
        RegistryKey key;
        EXPECT_EQ(root.CreateKey(path, rights, key), ERROR_SUCCESS) << path;
        return key;
    }
    // Returns the raw result code, since many callers expect the write to be refused.
    static std::int32_t SetDword(const RegistryKey& key, const std::string& name, std::uint32_t value) {
        return key.SetValue(name, REG_DWORD, &value, sizeof value);
    }
    static std::vector<std::string> SubKeys(const RegistryKey& key) {
        std::vector<std::string> names;
        std::string name;
        // Stops at the first code other than success, so a handle without the right to enumerate
        // gives an empty list and not a failure.
        for (std::uint32_t i = 0; key.EnumKey(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
        return names;
    }

    OrvTest::RegistryTestStore store_;
};

TEST_F(RegistryTest, StoreFollowsTheEnvironment) {
    EXPECT_EQ(RegistryStorePath(), store_.Path());
    Create("Software\\ORV");
    EXPECT_TRUE(std::filesystem::exists(store_.Path()));

    // Copied into a string because changing the environment can invalidate the pointer getenv
    // returned.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string oldConfig = config ? config : "";
    ::unsetenv("ORV_REGISTRY_PATH");
    ::setenv("XDG_CONFIG_HOME", "/some/config", 1);
    // XDG_CONFIG_HOME comes before HOME; once it is unset too, the path falls back to .config
    // below HOME.
    EXPECT_EQ(RegistryStorePath(), "/some/config/ORV/registry.sqlite3");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(RegistryStorePath(), "/home/someone/.config/ORV/registry.sqlite3");
    ::setenv("HOME", home.c_str(), 1);
    // After the changes above config serves only as a flag that the variable was set; its text
    // comes from the copy.
    if (config) ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
}

TEST_F(RegistryTest, KeysAreCreatedOpenedAndNamedWithoutRegardToCase) {
    const auto root = RegistryKey::CurrentUser();
    bool created = false;
    RegistryKey key;
    ASSERT_EQ(root.CreateKey("Software\\ORV\\KAVEX\\8.0", KEY_ALL_ACCESS, key, &created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    // The same path in another case finds the existing key, and created is written as false, not
    // left alone.
    ASSERT_EQ(root.CreateKey("software\\orv\\kavex\\8.0", KEY_ALL_ACCESS, key, &created), ERROR_SUCCESS);
    EXPECT_FALSE(created);

    RegistryKey opened;
    EXPECT_EQ(root.OpenKey("SOFTWARE\\Orv\\Kavex\\8.0", KEY_READ, opened), ERROR_SUCCESS);
    // IsSameKey compares the keys behind the handles, so it holds although the paths were spelled
    // differently.
    EXPECT_TRUE(opened.IsSameKey(key));
    // Doubled and trailing separators are one; an empty path is the key itself.
    EXPECT_EQ(root.OpenKey("Software\\\\ORV\\KAVEX\\8.0\\", KEY_READ, opened), ERROR_SUCCESS);
    EXPECT_TRUE(opened.IsSameKey(key));
    EXPECT_EQ(key.OpenKey("", KEY_READ, opened), ERROR_SUCCESS);
    EXPECT_TRUE(opened.IsSameKey(key));

    EXPECT_EQ(root.OpenKey("Software\\ORV\\Missing", KEY_READ, opened), ERROR_FILE_NOT_FOUND);
    // The name keeps the case it was made with.
    RegistryKey software;
    ASSERT_EQ(root.OpenKey("software", KEY_READ, software), ERROR_SUCCESS);
    // The later CreateKey with a lower-case path did not rename the key.
    EXPECT_EQ(SubKeys(software), std::vector<std::string>{"ORV"});

    // A single key name may have 255 characters; one more is an invalid parameter.
    EXPECT_EQ(root.CreateKey(std::string(256, 'k'), KEY_ALL_ACCESS, opened), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(root.CreateKey(std::string(255, 'k'), KEY_ALL_ACCESS, opened), ERROR_SUCCESS);
    // A default-constructed key refers to nothing and reports so through the result code.
    EXPECT_EQ(RegistryKey().OpenKey("Software", KEY_READ, opened), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, KeysNestAtMost512Levels) {
    std::string path = "d";
    // One "d" to start with and 511 more make exactly 512 levels.
    for (int i = 1; i < 512; ++i) path += "\\d";
    RegistryKey deepest;
    ASSERT_EQ(RegistryKey::CurrentUser().CreateKey(path, KEY_ALL_ACCESS, deepest), ERROR_SUCCESS);
    RegistryKey below;
    // Level 513 is refused when it is to be made, while opening it merely finds nothing.
    EXPECT_EQ(deepest.CreateKey("one more", KEY_ALL_ACCESS, below), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(deepest.OpenKey("one more", KEY_READ, below), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytes) {
    const RegistryKey key = Create("Software\\ORV\\Values");
    // The zero in the middle would cut the value short if it were handled as a C string.
    const std::uint8_t bytes[] = {1, 2, 3, 0, 5};
    ASSERT_EQ(key.SetValue("Bytes", REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
    // The size counts the terminator: three letters and a zero byte. The registry stores the bytes
    // it is told to.
    ASSERT_EQ(key.SetValue("Text", REG_SZ, "abc", 4), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "Number", 0xDEADBEEF), ERROR_SUCCESS);
    // Null data is accepted together with size 0.
    ASSERT_EQ(key.SetValue("Empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    // The empty name is a value of its own, the key's default value.
    ASSERT_EQ(key.SetValue("", REG_SZ, "default", 8), ERROR_SUCCESS);

    std::uint32_t type = 0;
    std::uint8_t buffer[16] = {};
    // size goes in as the buffer's capacity and comes back as the value's length, so it has to be
    // set again before each query.
    std::uint32_t size = sizeof buffer;
    ASSERT_EQ(key.QueryValue("bytes", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(size, sizeof bytes);
    EXPECT_EQ(std::memcmp(buffer, bytes, sizeof bytes), 0);

    std::uint32_t number = 0;
    size = sizeof number;
    ASSERT_EQ(key.QueryValue("Number", &type, &number, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(number, 0xDEADBEEFu);

    // Size only, and a buffer that is too small: the size, nothing copied.
    size = 0;
    // A null buffer asks for the length only and succeeds even with a capacity of 0.
    EXPECT_EQ(key.QueryValue("Text", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    char small[2] = {'x', 'x'};
    size = sizeof small;
    EXPECT_EQ(key.QueryValue("Text", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small[0], 'x');

    // A short value fills only the head of a larger buffer.
    const std::uint8_t one = 0x7F;
    ASSERT_EQ(key.SetValue("One", REG_BINARY, &one, 1), ERROR_SUCCESS);
    std::uint32_t wide = 0x11223344;
    size = sizeof wide;
    EXPECT_EQ(key.QueryValue("One", &type, &wide, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1u);
    // Only the lowest byte is replaced, 0x44 by 0x7F. That it is the lowest one assumes a
    // little-endian machine.
    EXPECT_EQ(wide, 0x1122337Fu);

    size = sizeof buffer;
    EXPECT_EQ(key.QueryValue("Empty", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    size = sizeof buffer;
    EXPECT_EQ(key.QueryValue("", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "default");

    EXPECT_EQ(key.QueryValue("Absent", &type, buffer, &size), ERROR_FILE_NOT_FOUND);
    // Value names ignore case when deleting, just as they do when querying.
    EXPECT_EQ(key.DeleteValue("NUMBER"), ERROR_SUCCESS);
    EXPECT_EQ(key.QueryValue("Number", &type, &number, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.DeleteValue("Number"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EnumerationByIndex) {
    const RegistryKey key = Create("Software\\ORV\\Enum");
    for (const char* name : {"beta", "Alpha", "gamma"}) Create(name, key);
    // Sub-keys come sorted by name, not in the order they were made.
    EXPECT_EQ(SubKeys(key), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    std::string name;
    // Three sub-keys have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(key.EnumKey(3, name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(key.EnumKey(0, name, 5), ERROR_MORE_DATA);  // "Alpha" and its terminator need 6

    // Values come in the order they were first written; rewriting keeps the place.
    ASSERT_EQ(SetDword(key, "z", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "a", 2), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "m", 3), ERROR_SUCCESS);
    // "Z" is the existing "z": the value takes the new type and data but keeps its first spelling
    // and its place. The 10 bytes are nine characters and the terminator.
    ASSERT_EQ(key.SetValue("Z", REG_SZ, "long text", 10), ERROR_SUCCESS);
    std::vector<std::string> names;
    char data[64];
    std::uint32_t type = 0, size = sizeof data;
    for (std::uint32_t i = 0; key.EnumValue(i, name, 261, &type, data, &size) == ERROR_SUCCESS; ++i) {
        names.push_back(name);
        // The call left the value's length in size, so the capacity is put back for the next one.
        size = sizeof data;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "m"}));

    size = sizeof data;
    ASSERT_EQ(key.EnumValue(0, name, 261, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(data, "long text");
    size = 4;
    EXPECT_EQ(key.EnumValue(0, name, 261, &type, data, &size), ERROR_MORE_DATA);
    // Even when the data does not fit, the needed length is reported, here 10 against a capacity
    // of 4.
    EXPECT_EQ(size, 10u);
    size = sizeof data;
    // A name capacity of 1 has room for the terminator only, and "z" needs 2.
    EXPECT_EQ(key.EnumValue(0, name, 1, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(key.EnumValue(3, name, 261, &type, data, &size), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, DeletingKeys) {
    const auto root = RegistryKey::CurrentUser();
    const RegistryKey parent = Create("Software\\ORV\\Del");
    // This handle stays open across the deletion, to show what an orphaned handle reports.
    const RegistryKey child = Create("Child", parent);
    ASSERT_EQ(SetDword(child, "v", 1), ERROR_SUCCESS);

    EXPECT_EQ(root.DeleteKey("Software\\ORV\\Del"), ERROR_ACCESS_DENIED);  // it still has a sub-key
    EXPECT_EQ(parent.DeleteKey("Child"), ERROR_SUCCESS);
    EXPECT_EQ(parent.DeleteKey("Child"), ERROR_FILE_NOT_FOUND);
    std::uint32_t v = 0, size = sizeof v;
    // Reading, writing and making a sub-key through the old handle each report the deletion and do
    // not bring the key back.
    EXPECT_EQ(child.QueryValue("v", nullptr, &v, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(child, "v", 2), ERROR_KEY_DELETED);
    RegistryKey again;
    EXPECT_EQ(child.CreateKey("Below", KEY_ALL_ACCESS, again), ERROR_KEY_DELETED);

    // A key made again under the same name is a new key with no values.
    const RegistryKey remade = Create("Child", parent);
    // Sameness goes by the key and not by its path, so the old handle does not come to life when
    // the name is used again.
    EXPECT_FALSE(remade.IsSameKey(child));
    EXPECT_EQ(remade.QueryValue("v", nullptr, &v, &size), ERROR_FILE_NOT_FOUND);

    // An empty path deletes the handle's own key; the same call on a root is refused.
    EXPECT_EQ(remade.DeleteKey(""), ERROR_SUCCESS);
    EXPECT_EQ(root.DeleteKey(""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, RightsArePerHandle) {
    Create("Software\\ORV\\Rights");
    const auto root = RegistryKey::CurrentUser();
    RegistryKey readOnly, writeOnly;
    // Two handles on one key with different rights: what one of them may do says nothing about the
    // other.
    ASSERT_EQ(root.OpenKey("Software\\ORV\\Rights", KEY_READ, readOnly), ERROR_SUCCESS);
    ASSERT_EQ(root.OpenKey("Software\\ORV\\Rights", KEY_SET_VALUE, writeOnly), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(readOnly, "v", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetDword(writeOnly, "v", 1), ERROR_SUCCESS);
    std::uint32_t v = 0, size = sizeof v;
    EXPECT_EQ(writeOnly.QueryValue("v", nullptr, &v, &size), ERROR_ACCESS_DENIED);
    // Both handles see the same data, so the value written through the one is read through the
    // other.
    EXPECT_EQ(readOnly.QueryValue("v", nullptr, &v, &size), ERROR_SUCCESS);
    std::string name;
    EXPECT_EQ(writeOnly.EnumKey(0, name), ERROR_ACCESS_DENIED);
    RegistryKey sub;
    // KEY_READ is enough to open and list keys but not to create one below.
    EXPECT_EQ(readOnly.CreateKey("New", KEY_ALL_ACCESS, sub), ERROR_ACCESS_DENIED);
    // Deleting a value needs no more than the right to set values.
    EXPECT_EQ(writeOnly.DeleteValue("v"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TheMachineRootHasASeparate32BitView) {
    const auto machine = RegistryKey::LocalMachine();
    const RegistryKey native = Create("Software\\ORV", machine);
    // The view is chosen by a flag among the access rights, not by the path, which is the same in
    // both calls.
    const RegistryKey view32 = Create("Software\\ORV", machine, KEY_ALL_ACCESS | KEY_WOW64_32KEY);
    EXPECT_FALSE(native.IsSameKey(view32));
    ASSERT_EQ(SetDword(view32, "where", 32), ERROR_SUCCESS);
    std::uint32_t v = 0, size = sizeof v;
    // A value written in the 32-bit view is not found in the native one.
    EXPECT_EQ(native.QueryValue("where", nullptr, &v, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(view32.QueryValue("where", nullptr, &v, &size), ERROR_SUCCESS);

    // The current user's tree is one for both views, and apart from the machine's.
    const RegistryKey user = Create("Software\\ORV");
    const RegistryKey user32 = Create("Software\\ORV", RegistryKey::CurrentUser(), KEY_ALL_ACCESS | KEY_WOW64_32KEY);
    EXPECT_TRUE(user.IsSameKey(user32));
    EXPECT_FALSE(user.IsSameKey(native));

    // A key opened from a key keeps that key's view.
    RegistryKey orv;
    ASSERT_EQ(machine.OpenKey("Software", KEY_READ | KEY_WOW64_32KEY, orv), ERROR_SUCCESS);
    RegistryKey below;
    // The flag is not given here; the view comes from the handle the path starts at.
    ASSERT_EQ(orv.OpenKey("ORV", KEY_READ, below), ERROR_SUCCESS);
    EXPECT_TRUE(below.IsSameKey(view32));
}

TEST_F(RegistryTest, AReadOnlyStoreRefusesChanges) {
    const RegistryKey key = Create("Software\\ORV\\Fixed");
    ASSERT_EQ(SetDword(key, "v", 7), ERROR_SUCCESS);
    ::setenv("ORV_REGISTRY_READONLY", "1", 1);
    // The variable is set after the store has already been written to, so the refusals below show
    // that it takes effect in a running process.
    const auto root = RegistryKey::CurrentUser();
    RegistryKey opened;
    // The key exists, but asking for write rights is refused at once and not at the first write.
    EXPECT_EQ(root.CreateKey("Software\\ORV\\Fixed", KEY_READ | KEY_WRITE, opened), ERROR_ACCESS_DENIED);
    EXPECT_EQ(root.CreateKey("Software\\ORV\\New", KEY_READ | KEY_WRITE, opened), ERROR_ACCESS_DENIED);
    EXPECT_EQ(root.OpenKey("Software\\ORV\\Fixed", KEY_WRITE, opened), ERROR_ACCESS_DENIED);
    // The right to query alone still works, and the value written earlier is there.
    ASSERT_EQ(root.OpenKey("Software\\ORV\\Fixed", KEY_QUERY_VALUE, opened), ERROR_SUCCESS);
    std::uint32_t v = 0, size = sizeof v;
    EXPECT_EQ(opened.QueryValue("v", nullptr, &v, &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
}

TEST_F(RegistryTest, HandlesDoNotCrossFork) {
    const RegistryKey key = Create("Software\\ORV\\Fork");
    ASSERT_EQ(SetDword(key, "v", 5), ERROR_SUCCESS);
    OrvTest::Watchdog watchdog;
    // The child cannot use the parent's test assertions, so it answers with an exit code: 0 for
    // success, other numbers for the step that went wrong.
    const pid_t child = OrvTest::ForkChild([&] {
        std::uint32_t v = 0, size = sizeof v;
        // The inherited handle has to turn invalid, because an SQLite connection must not be used
        // across a fork.
        if (key.QueryValue("v", nullptr, &v, &size) != ERROR_INVALID_HANDLE) return 1;
        RegistryKey fresh;
        // Opening again in the child gives a working handle that sees what the parent wrote.
        if (RegistryKey::CurrentUser().OpenKey("Software\\ORV\\Fork", KEY_READ, fresh) != ERROR_SUCCESS) return 2;
        if (fresh.QueryValue("v", nullptr, &v, &size) != ERROR_SUCCESS || v != 5) return 3;
        return 0;
    });
    EXPECT_EQ(OrvTest::WaitChild(child), 0);
}

// Two processes create the same keys and write their own values into them
// at the same time; afterwards every value of both is there.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    OrvTest::Watchdog watchdog(240);
    constexpr int kValues = 100;
    // Lives in memory that the parent and both children see, so the counter and the flag work
    // across the processes.
    struct Gate {
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
    };
    OrvTest::Scratch<Gate> gate;
    auto writer = [&](int who) {
        // who is captured by value because it is a parameter of writer and is gone by the time the
        // returned function runs.
        return [&, who] {
            // Each child reports in and then waits for go, so neither can finish before the other
            // has started.
            gate->ready.fetch_add(1);
            while (!gate->go.load()) ::usleep(100);
            for (int i = 0; i < kValues; ++i) {
                RegistryKey key;
                // Only ten keys for 100 values, so both processes keep racing to create the same
                // keys. Value 37 of process 1 goes into K7 as "p1_37" and holds 100037.
                const std::string path = "Software\\ORV\\Shared\\K" + std::to_string(i % 10);
                if (RegistryKey::CurrentUser().CreateKey(path, KEY_ALL_ACCESS, key) != ERROR_SUCCESS) return 10;
                const std::uint32_t value = static_cast<std::uint32_t>(who * 100000 + i);
                const std::string name = "p" + std::to_string(who) + "_" + std::to_string(i);
                if (key.SetValue(name, REG_DWORD, &value, sizeof value) != ERROR_SUCCESS) return 11;
            }
            return 0;
        };
    };
    const pid_t a = OrvTest::ForkChild(writer(1), 200);
    const pid_t b = OrvTest::ForkChild(writer(2), 200);
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return gate->ready.load() == 2; }));
    gate->go = true;
    EXPECT_EQ(OrvTest::WaitChild(a, std::chrono::seconds(200)), 0);
    EXPECT_EQ(OrvTest::WaitChild(b, std::chrono::seconds(200)), 0);

    RegistryKey shared;
    ASSERT_EQ(RegistryKey::CurrentUser().OpenKey("Software\\ORV\\Shared", KEY_READ, shared), ERROR_SUCCESS);
    // Exactly ten: two processes creating one key at the same moment must not leave it twice.
    EXPECT_EQ(SubKeys(shared).size(), 10u);
    for (int who = 1; who <= 2; ++who) {
        for (int i = 0; i < kValues; ++i) {
            RegistryKey key;
            ASSERT_EQ(shared.OpenKey("K" + std::to_string(i % 10), KEY_READ, key), ERROR_SUCCESS);
            std::uint32_t value = 0, size = sizeof value;
            ASSERT_EQ(key.QueryValue("p" + std::to_string(who) + "_" + std::to_string(i), nullptr, &value, &size),
                      ERROR_SUCCESS)
                << who << " " << i;
            EXPECT_EQ(value, static_cast<std::uint32_t>(who * 100000 + i));
        }
    }
}

// Another process holds a write transaction: readers pass, a change waits
// the lock wait and is told ERROR_BUSY; once this process keeps busy changes
// they are kept, made in order when the holder lets go, or dropped with one
// line when it holds on past the flush. (The lock wait is put back for the
// tests after this one; keeping only ever applies to SetValueWhenFree.)
TEST_F(RegistryTest, ChangesThatFindTheStoreHeldAreKeptAndMadeInOrderOrDroppedWithOneLine) {
    using std::chrono::milliseconds;
    OrvTest::Watchdog watchdog(120);
    // A destructor, so the wait is put back even when an ASSERT leaves the test early.
    struct RestoreWait {
        ~RestoreWait() { SetRegistryLockWait(std::chrono::seconds(1)); }
    } restore;
    Create("Software\\ORV");
    // A short wait keeps the calls that are meant to run into the lock quick.
    SetRegistryLockWait(milliseconds(20));
    const RegistryKey root = RegistryKey::CurrentUser();
    const char* const path = "Software\\ORV\\Kept";
    // The key at path does not exist yet; the first change that is made creates it. kept tells a
    // change put aside from one made at once, as both return ERROR_SUCCESS.
    const auto set = [&](const char* name, std::uint32_t value, bool& kept) {
        return root.SetValueWhenFree(path, KEY_ALL_ACCESS, name, REG_DWORD, &value, sizeof value, &kept);
    };
    // A missing key and a missing value both come back as nullopt.
    const auto read = [&](const char* name) -> std::optional<std::uint32_t> {
        RegistryKey key;
        std::uint32_t value = 0, size = sizeof value;
        if (root.OpenKey(path, KEY_READ, key) != ERROR_SUCCESS ||
            key.QueryValue(name, nullptr, &value, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    };
    // Starts as true so that the check for false below shows that the call wrote it.
    bool kept = true;
    {
        // Holds the store until the end of this block; leaving the block is what lets the kept
        // changes through.
        OrvTest::StoreHolder holder(store_.Path());
        ASSERT_TRUE(holder.Held());
        RegistryKey key;
        EXPECT_EQ(root.OpenKey("Software\\ORV", KEY_READ, key), ERROR_SUCCESS);
        EXPECT_EQ(root.CreateKey("Software\\ORV\\Other", KEY_ALL_ACCESS, key), ERROR_BUSY);
        // Keeping has not been turned on yet, so the change is lost and the caller is told.
        EXPECT_EQ(set("a", 1, kept), ERROR_BUSY);
        EXPECT_FALSE(kept);

        KeepBusyRegistryChanges(milliseconds(20));
        // "a" is set twice with different values, so reading 2 at the end shows that the order was
        // kept.
        for (const auto& [name, value] : {std::pair{"a", 1u}, {"a", 2u}, {"b", 3u}}) {
            EXPECT_EQ(set(name, value, kept), ERROR_SUCCESS) << name << value;
            EXPECT_TRUE(kept);
        }
        // Both changes of "a" count; the later one does not replace the earlier.
        EXPECT_EQ(KeptRegistryChanges(), 3u);
        EXPECT_EQ(read("a"), std::nullopt);  // not made while held
    }
    // The kept changes are made in the background after the holder lets go, hence the wait for the
    // count to reach 0.
    ASSERT_TRUE(OrvTest::WaitUntil([] { return KeptRegistryChanges() == 0; }));
    EXPECT_EQ(read("a"), std::optional<std::uint32_t>(2));
    EXPECT_EQ(read("b"), std::optional<std::uint32_t>(3));
    // Nothing kept and nobody holding: made at once.
    EXPECT_EQ(set("c", 4, kept), ERROR_SUCCESS);
    EXPECT_FALSE(kept);
    EXPECT_EQ(read("c"), std::optional<std::uint32_t>(4));

    const std::size_t before = RegistryStoreFailures().size();
    {
        OrvTest::StoreHolder holder(store_.Path());
        ASSERT_TRUE(holder.Held());
        EXPECT_EQ(set("d", 5, kept), ERROR_SUCCESS);
        EXPECT_EQ(set("e", 6, kept), ERROR_SUCCESS);
        // The holder is still there, so the flush gives up after its 50 ms and returns how many
        // changes it dropped.
        EXPECT_EQ(FlushKeptRegistryChanges(milliseconds(50)), 2u);
        EXPECT_EQ(KeptRegistryChanges(), 0u);
    }
    const std::vector<std::string> failures = RegistryStoreFailures();
    // Two dropped changes, but a single new line that names both.
    ASSERT_EQ(failures.size(), before + 1);
    EXPECT_EQ(failures.back(), "registry \"" + store_.Path() +
                                   "\" stayed locked by another process; changes not made: "
                                   "\"Software\\ORV\\Kept\\d\", \"Software\\ORV\\Kept\\e\"");
    std::this_thread::sleep_for(milliseconds(300));  // (the keeper's next try)
    // A dropped change stays dropped even though the store is free again by now.
    EXPECT_EQ(read("d"), std::nullopt);
}

// A store file that opens for reading but refuses changes (the file or its
// write-ahead log made immutable): reads go on, changes fail, and the reason
// is said once on stderr and in RegistryStoreFailures().
TEST_F(RegistryTest, AStoreThatRefusesChangesSaysSoOnce) {
    if (std::system("command -v chattr >/dev/null 2>&1") != 0) {
        // On a build server a missing tool must not pass for a quiet skip.
        if (std::getenv("CI")) FAIL() << "chattr (e2fsprogs) is needed";
        GTEST_SKIP() << "no chattr";
    }
    struct Case {
        const char* name;
        const char* immutable;  // the suffix of the file made immutable
    } const cases[] = {{"store file", ""}, {"write-ahead log", "-wal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (store_.Folder() / (std::string(c.name) + ".sqlite3")).string();
        ::setenv("ORV_REGISTRY_PATH", path.c_str(), 1);
        // The key is a temporary that dies with the statement, which is what closes the store
        // before the file is frozen.
        ASSERT_EQ(SetDword(Create("Software\\ORV\\Fixed"), "v", 7), ERROR_SUCCESS);
        // No handle is left: the store closes (its log goes with it).
        const OrvTest::ImmutableFile frozen(path + c.immutable);
        ASSERT_TRUE(frozen.Made());

        // Failures pile up over the whole process, so only the growth of the list is compared.
        const std::size_t before = RegistryStoreFailures().size();
        testing::internal::CaptureStderr();
        RegistryKey key;
        // Opening with full rights succeeds; the refusal shows only when something is to be
        // written.
        ASSERT_EQ(RegistryKey::CurrentUser().OpenKey("Software\\ORV\\Fixed", KEY_ALL_ACCESS, key), ERROR_SUCCESS);
        std::uint32_t v = 0, size = sizeof v;
        EXPECT_EQ(key.QueryValue("v", nullptr, &v, &size), ERROR_SUCCESS);
        EXPECT_EQ(v, 7u);
        EXPECT_EQ(SetDword(key, "v", 8), ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(SetDword(key, "w", 9), ERROR_REGISTRY_IO_FAILED);
        RegistryKey made;
        // The third refused change, of another kind, and still no further line is expected.
        EXPECT_EQ(key.CreateKey("Sub", KEY_ALL_ACCESS, made), ERROR_REGISTRY_IO_FAILED);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::vector<std::string> failures = RegistryStoreFailures();
        ASSERT_EQ(failures.size(), before + 1);
        // rfind with position 0 looks at the start only, so this is a test for the beginning of
        // the text.
        EXPECT_EQ(failures.back().rfind("registry \"" + path + "\" refuses changes (", 0), 0u) << failures.back();
        EXPECT_NE(failures.back().find("); they are not kept"), std::string::npos) << failures.back();
        // Equal first and last positions mean that the line appears at most once. They are also
        // equal when it is absent, which the next check rules out.
        EXPECT_EQ(said.find(failures.back()), said.rfind(failures.back())) << said;
        EXPECT_NE(said.find(failures.back()), std::string::npos) << said;
    }
}

// A value reported written survives the writer being killed straight after.
TEST_F(RegistryTest, AWrittenValueSurvivesAKilledWriter) {
    OrvTest::Watchdog watchdog;
    const pid_t child = OrvTest::ForkChild([] {
        RegistryKey key;
        if (RegistryKey::CurrentUser().CreateKey("Software\\ORV\\Crash", KEY_ALL_ACCESS, key) != ERROR_SUCCESS)
            return 1;
        const std::uint32_t value = 42;
        // Once SetValue has returned, nothing else may be needed: after SIGKILL no destructor runs
        // and no buffer is flushed.
        if (key.SetValue("kept", REG_DWORD, &value, sizeof value) != ERROR_SUCCESS) return 2;
        ::raise(SIGKILL);
        return 3;
    });
    // WaitChild reports death by a signal as 128 plus its number, so 137 here. A 1, 2 or 3 would
    // be the child's own exit code.
    EXPECT_EQ(OrvTest::WaitChild(child), 128 + SIGKILL);
    RegistryKey key;
    ASSERT_EQ(RegistryKey::CurrentUser().OpenKey("Software\\ORV\\Crash", KEY_READ, key), ERROR_SUCCESS);
    std::uint32_t value = 0, size = sizeof value;
    ASSERT_EQ(key.QueryValue("kept", nullptr, &value, &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 42u);
}

}  // namespace

// Files that are no store: each fails at its first open with one reason, and
// later opens fail at once without a second try while the file stays as it was.
TEST_F(RegistryTest, AFileThatIsNoStoreFailsOnceAndIsRemembered) {
    // A store with enough keys to fill several pages, closed whole.
    const std::string good = (store_.Folder() / "good.sqlite3").string();
    ::setenv("ORV_REGISTRY_PATH", good.c_str(), 1);
    {
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(SetDword(Create("Software\\ORV\\Filled\\K" + std::to_string(i)), "v", 1), ERROR_SUCCESS);
    }
    const auto goodBytes = std::filesystem::file_size(good);
    // More than 8192 bytes, so cutting the file in half below leaves the 100-byte SQLite header
    // whole and loses only pages.
    ASSERT_GT(goodBytes, 8192u);

    // ASSERT leaves only this lambda and not the test, and it requires that the lambda returns
    // nothing.
    const auto write = [](const std::string& path, const std::string& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    // Returns a function that copies the good store and cuts the copy. size is captured by value
    // since it does not outlive this call.
    const auto truncated = [&](std::uintmax_t size) {
        return [&, size](const std::string& path) {
            std::filesystem::copy_file(good, path, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::resize_file(path, size);
        };
    };
    std::string noise(4096, '\0');
    // Computed from the index, so the noise is the same in each run.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    struct Case {
        const char* name;
        // Puts the broken file in place for the path it is given; the last case ignores that path
        // and writes the file that blocks the folder.
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"random bytes", [&](const std::string& path) { write(path, noise); }},
        {"text", [&](const std::string& path) { write(path, "[Software\\ORV]\nLog level=3\n"); }},
        {"header cut", truncated(60)},
        {"pages cut", truncated(goodBytes / 2)},
        // A folder that cannot be made: its parent is a file.
        {"unwritable location", [&](const std::string&) { write((store_.Folder() / "plain").string(), "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Here "plain" is a regular file, so no folder can exist at that place and the store
        // cannot be created below it.
        const std::string path = std::string(c.name) == "unwritable location"
                                     ? (store_.Folder() / "plain" / "registry.sqlite3").string()
                                     : (store_.Folder() / (std::string(c.name) + ".sqlite3")).string();
        c.make(path);
        ::setenv("ORV_REGISTRY_PATH", path.c_str(), 1);
        const std::size_t before = RegistryStoreFailures().size();
        RegistryKey key;
        // CreateKey is used because it would make a new store where none exists; it must not
        // replace what is already there.
        EXPECT_EQ(RegistryKey::CurrentUser().CreateKey("Software\\ORV", KEY_ALL_ACCESS, key), ERROR_REGISTRY_IO_FAILED);
        const std::vector<std::string> failures = RegistryStoreFailures();
        ASSERT_EQ(failures.size(), before + 1);
        EXPECT_NE(failures.back().find(path), std::string::npos) << failures.back();
        // Fifty further opens return the same error, and the unchanged failure count afterwards
        // shows that none of them reported the file anew.
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(RegistryKey::CurrentUser().OpenKey("Software\\ORV", KEY_READ, key), ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(RegistryStoreFailures().size(), before + 1);  // not tried again
    }

    // A file that changed is tried again: a removed one becomes a new store.
    const std::string path = (store_.Folder() / "random bytes.sqlite3").string();
    ::setenv("ORV_REGISTRY_PATH", path.c_str(), 1);
    // This path failed in the loop above and is remembered as bad; removing the file is the change
    // that makes the next call try it again.
    std::filesystem::remove(path);
    const std::size_t before = RegistryStoreFailures().size();
    EXPECT_EQ(SetDword(Create("Software\\ORV\\Again"), "v", 2), ERROR_SUCCESS);
    // The successful retry adds nothing to the list.
    EXPECT_EQ(RegistryStoreFailures().size(), before);
}
