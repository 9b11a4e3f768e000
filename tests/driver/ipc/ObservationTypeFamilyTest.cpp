// The observation-type predicates and the definition-name helpers.

#include "driver/ipc/DefinitionNameText.h"
#include "driver/ipc/ObservationTypeFamily.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// Sweeps -5 to 199, so negative values and numbers past the highest listed type are tried too.
// Comparing whole sets catches an extra type as well as a missing one.
std::set<int> TypesWhere(bool (*predicate)(std::int32_t)) {
    std::set<int> found;
    for (int t = -5; t < 200; ++t)
        if (predicate(t)) found.insert(t);
    return found;
}

TEST(ObservationTypeFamily, EachFamilyHoldsExactlyItsTypes) {
    using namespace ObservationTypeFamily;
    EXPECT_EQ(TypesWhere(IsFirstFamily), (std::set<int>{0, 10}));
    EXPECT_EQ(TypesWhere(IsSecondFamily), (std::set<int>{11, 12, 14}));
    EXPECT_EQ(TypesWhere(IsFourthFamily), (std::set<int>{20, 22, 23}));
    EXPECT_EQ(TypesWhere(IsFifthFamily), (std::set<int>{2, 3, 21}));
    EXPECT_EQ(TypesWhere(IsSixthFamily), (std::set<int>{51}));
    EXPECT_TRUE(TypesWhere(IsSeventhFamily).empty());

    std::set<int> ring = {1,  8,  9,  46, 47, 48, 51, 56, 61, 77, 81, 82, 83, 85, 86, 87,
                          88, 91, 92, 93, 94, 97, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
    std::set<int> withFlag, withoutFlag;
    for (int t = -5; t < 200; ++t) {
        if (IsRingBufferedObservationType(t, 1)) withFlag.insert(t);
        if (IsRingBufferedObservationType(t, 0)) withoutFlag.insert(t);
    }
    EXPECT_EQ(withFlag, ring);
    // With the flag at 0 the ring types gain 10 to 13. Type 11 with flag -1 is refused just as
    // with flag 1, so the test for the flag is not "greater than 0".
    ring.insert({10, 11, 12, 13});
    EXPECT_EQ(withoutFlag, ring);
    EXPECT_FALSE(IsRingBufferedObservationType(11, -1));
}

TEST(DefinitionNameText, NamesAreReadToTheirTerminatorOrTheEndOfTheirField) {
    // The zero fill supplies the terminators for the two names copied in below.
    std::vector<char> record(776, 0);
    std::strcpy(record.data() + 12, "Gyro 1");
    std::strcpy(record.data() + 80, "Multibeam");
    EXPECT_EQ(DefinitionNameText::NameAt12(record.data()), "Gyro 1");
    EXPECT_EQ(DefinitionNameText::NameAt80(record.data()), "Multibeam");
    EXPECT_EQ(DefinitionNameText::NameAt12(nullptr), "");
    EXPECT_EQ(DefinitionNameText::NameAt12(nullptr, "none"), "none");
    EXPECT_EQ(DefinitionNameText::NameAt80(nullptr, "?"), "?");
    EXPECT_EQ(DefinitionNameText::NameAt80(record.data(), "?"), "Multibeam");

    // A name without its terminator stops at the end of its field.
    std::memset(record.data() + 12, 'A', 200);
    // The 200 bytes from offset 12 run to 211 and overwrite the name at 80, so the checks on
    // "Multibeam" have to come first. The read still ends after 61 characters, at offset 72.
    EXPECT_EQ(DefinitionNameText::NameAt12(record.data()), std::string(61, 'A'));
    // 80 + 600 = 680 stays inside the 776-byte record, while the name is cut at 76 characters.
    std::memset(record.data() + 80, 'B', 600);
    EXPECT_EQ(DefinitionNameText::NameAt80(record.data()), std::string(76, 'B'));
}

}  // namespace
