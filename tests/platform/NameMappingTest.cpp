/*
 * Checks how an object's kind and name become one POSIX shared memory name. Short names are
 * compared with their exact expected form, while long ones are checked for length, shape and
 * uniqueness. The last test then makes events with such names and sets them from another process,
 * which works only if both processes derive the same name.
 */
#include "platform/KernelObjects.h"
#include "platform/NamedEvent.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Orv::Platform::ObjectKind;
using Orv::Platform::PosixObjectName;

// The result must be a leading slash and at least one more character, with no further slash or
// NUL, and at most 255 characters in all.
bool IsValidPosixName(const std::string& n) {
    return n.size() >= 2 && n.size() <= 255 && n[0] == '/' && n.find('/', 1) == std::string::npos &&
           n.find('\0') == std::string::npos;
}

TEST(NameMapping, TagsTheKindAndEscapesWhatPosixCannotHold) {
    struct Case {
        ObjectKind kind;
        std::string name;
        std::string expected;
    };
    // The percent sign is escaped as well, as %25, so a name that already contains "%2F" cannot be
    // confused with an escaped slash. The tag in front makes even ".." an ordinary name.
    const Case cases[] = {
        {ObjectKind::Event, "00001A2C_0003_NEW_SETTINGS", "/orv.evt.00001A2C_0003_NEW_SETTINGS"},
        {ObjectKind::Mutex, "buf_MUX1", "/orv.mtx.buf_MUX1"},
        {ObjectKind::Semaphore, "buf_SEM1", "/orv.sem.buf_SEM1"},
        {ObjectKind::FileMapping, "buf_MNGT", "/orv.map.buf_MNGT"},
        {ObjectKind::Event, "EVT_MBE_UPDATE_EM 2040/port", "/orv.evt.EVT_MBE_UPDATE_EM%202040%2Fport"},
        {ObjectKind::Event, "Global\\x%y", "/orv.evt.Global%5Cx%25y"},
        {ObjectKind::FileMapping, "caf\xC3\xA9", "/orv.map.caf%C3%A9"},
        {ObjectKind::FileMapping, "..", "/orv.map..."},
    };
    for (const Case& c : cases) {
        const std::string n = PosixObjectName(c.kind, c.name);
        EXPECT_EQ(n, c.expected) << c.name;
        EXPECT_TRUE(IsValidPosixName(n)) << n;
    }
}

TEST(NameMapping, LongNamesAreCutAndHashedUniquely) {
    const std::string a(400, 'a');
    // Differs from a only in its 400th character, which lies beyond the cut, so just the hash can
    // tell the two apart.
    const std::string b = a.substr(0, 399) + "b";
    const std::string slashes(300, '/');
    const std::string na = PosixObjectName(ObjectKind::Event, a);
    const std::string nb = PosixObjectName(ObjectKind::Event, b);
    const std::string ns = PosixObjectName(ObjectKind::Event, slashes);
    for (const std::string& n : {na, nb, ns}) {
        EXPECT_TRUE(IsValidPosixName(n)) << n;
        EXPECT_LE(n.size(), 251u);
        // A cut name ends in '~' and 16 more characters, 17 in all.
        EXPECT_EQ(n[n.size() - 17], '~');
    }
    EXPECT_NE(na, nb);
    EXPECT_EQ(na, PosixObjectName(ObjectKind::Event, a));
    // The cut never splits an escape: the head is whole "%2F" triples.
    const std::string head = ns.substr(9, ns.size() - 9 - 17);
    ASSERT_EQ(head.size() % 3, 0u);
    for (std::size_t i = 0; i < head.size(); i += 3) EXPECT_EQ(head.substr(i, 3), "%2F");
}

TEST(NameMapping, ObjectsWithEscapedAndLongNamesWorkAcrossProcesses) {
    OrvTest::Watchdog watchdog;
    const std::string withSlash = OrvTest::UniqueName("a/b c");
    const std::string longName = OrvTest::UniqueName(std::string(300, 'x'));
    auto e1 = Orv::Platform::NamedEvent::CreateOrOpen(withSlash);
    auto e2 = Orv::Platform::NamedEvent::CreateOrOpen(longName);
    const pid_t child = OrvTest::ForkChild([&] {
        auto o1 = Orv::Platform::NamedEvent::Open(withSlash);
        auto o2 = Orv::Platform::NamedEvent::Open(longName);
        return o1.Set() && o2.Set() ? 0 : 1;
    });
    EXPECT_EQ(OrvTest::WaitChild(child), 0);
    EXPECT_EQ(e1.Wait(0), Orv::Platform::WAIT_OBJECT_0);
    EXPECT_EQ(e2.Wait(0), Orv::Platform::WAIT_OBJECT_0);
}

}  // namespace
