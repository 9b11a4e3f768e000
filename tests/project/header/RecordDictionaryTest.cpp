/*
 * Pins the record dictionary and the height-reference helpers to fixed expected values.
 * kDictionary holds one row per supported record type, and the first test runs each row against
 * the name, size and key functions, using a pattern payload whose words reveal which offset was
 * read. The other dictionary tests cover what the table cannot show: unsupported types, names and
 * labels read out of a payload, payloads cut short and the classification counts. The
 * height-reference tests fill a block through InitHeightReference and then query its kind and
 * first word. A change to a listed name, size or key offset has to be made in the table as well.
 */
#include "project/header/RecordDictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The expected answers for one type. A key column gives away its offset once 1000 is subtracted:
// type 65 has 1004 and 1044, so its keys lie at +4 and +44. A key the type does not have is -1.
struct DictionaryRow {
    int type;
    // Not unique: types 96 and 97 share iE55nn, so a type number cannot be recovered from its
    // identifier.
    const char* identifier;
    // In bytes, and 0 for a type without a fixed size. Sizes need not be multiples of four; type
    // 47 has 75 and type 74 has 3.
    std::int32_t size;
    // Keys read from a payload whose int32 at every offset o holds 1000 + o.
    std::int32_t key1;
    // Type 204 is the one exception to the offset rule: its 1033 is the word at +32, which holds
    // 1032, plus one. Key order need not follow the layout either, since types 244 and 245 take
    // key 1 from +16 and key 2 from +8.
    std::int32_t key2;
    std::int32_t key3;
};

// Covers the types 0 to 275 except 263, which is unsupported. Each row carries its type number, so
// the tests do not depend on a row's position.
constexpr DictionaryRow kDictionary[] = {
    {0, "undef", 0, -1, -1, -1},
    {1, "iHxxxx", 56, -1, -1, -1},
    {2, "iH0001", 60, -1, -1, -1},
    {3, "iH0002", 53, -1, -1, -1},
    {4, "iH0003", 56, -1, -1, -1},
    {5, "iH0004", 53, -1, -1, -1},
    {6, "iH0005", 53, -1, -1, -1},
    {7, "iH0006", 53, -1, -1, -1},
    {8, "iH0007", 53, -1, -1, -1},
    {9, "iH00n8", 80, -1, -1, -1},
    {10, "iH00n9", 56, -1, -1, -1},
    {11, "iH0100", 84, -1, -1, -1},
    {12, "iH0101", 64, 1000, -1, -1},
    {13, "iH011n", 72, 1000, -1, -1},
    {14, "iHx12x", 72, -1, -1, -1},
    {15, "iH0130", 84, -1, -1, -1},
    {16, "iH0140", 80, -1, -1, -1},
    {17, "iH0150", 64, -1, -1, -1},
    {18, "iH0160", 56, -1, -1, -1},
    {19, "iH0170", 88, -1, -1, -1},
    {20, "iH0180", 104, -1, -1, -1},
    {21, "iH0181", 72, -1, -1, -1},
    {22, "iH0190", 72, -1, -1, -1},
    {23, "iH0199", 80, -1, -1, -1},
    {24, "iH0200", 28, -1, -1, -1},
    {25, "iH021x", 2880, -1, -1, -1},
    {26, "iH022x", 2872, -1, -1, -1},
    {27, "iH023x", 2868, -1, -1, -1},
    {28, "iH024x", 2864, -1, -1, -1},
    {29, "iH10xx", 80, -1, -1, -1},
    {30, "iH11n0", 80, 1000, -1, -1},
    {31, "iH12n0", 80, 1000, -1, -1},
    {32, "iH12n1", 80, 1000, -1, -1},
    {33, "iH13n0", 16, 1000, -1, -1},
    {34, "iH14xx", 72, -1, -1, -1},
    {35, "iH15x0", 112, -1, -1, -1},
    {36, "iH15x1", 20, -1, -1, -1},
    {37, "iH16x0", 40, -1, -1, -1},
    {38, "iH16x1", 56, -1, -1, -1},
    {39, "iH16n2", 84, 1000, 1004, -1},
    {40, "iH17xx", 96, -1, -1, -1},
    {41, "iH17x1", 84, -1, -1, -1},
    {42, "iH21n0", 40, -1, -1, -1},
    {43, "iH21n1", 60, -1, -1, -1},
    {44, "iH21n2", 80, -1, -1, -1},
    {45, "iH21n3", 80, -1, -1, -1},
    {46, "iH22n0", 40, -1, -1, -1},
    {47, "iH2300", 75, -1, -1, -1},
    {48, "iH23n0", 28, -1, -1, -1},
    {49, "iH2301", 80, -1, -1, -1},
    {50, "iH23n1", 28, -1, -1, -1},
    {51, "iH24n0", 48, -1, -1, -1},
    {52, "iH24n1", 80, -1, -1, -1},
    {53, "iH25n0", 32, -1, -1, -1},
    {54, "iH31n0", 56, 1000, 1004, -1},
    {55, "iH31n1", 28, 1000, 1004, -1},
    {56, "iH32n0", 76, 1000, 1004, -1},
    {57, "iH32n1", 36, 1000, 1004, -1},
    {58, "iH32n2", 80, 1000, 1004, -1},
    {59, "iH33n0", 100, 1000, 1004, -1},
    {60, "iH34n0", 28, 1000, 1004, -1},
    {61, "iH34n1", 80, 1000, 1004, -1},
    {62, "iH41n0", 56, -1, -1, -1},
    {63, "iH5066", 96, -1, -1, -1},
    {64, "iH5166", 44, -1, -1, -1},
    {65, "iH52nn", 104, 1004, 1044, -1},
    {66, "iH5306", 72, 1000, -1, -1},
    {67, "iH5307", 12, 1000, -1, -1},
    {68, "iH54nn", 64, 1004, -1, -1},
    {69, "iH5500", 76, 1000, -1, -1},
    {70, "iH56n0", 80, 1004, 1008, -1},
    {71, "iH600n", 84, 1000, 1016, -1},
    {72, "iH610n", 84, 1000, -1, -1},
    {73, "iH620n", 72, 1000, 1004, 1008},
    {74, "iH6300", 3, -1, -1, -1},
    {75, "iH6301", 20, -1, -1, -1},
    {76, "iH65nx", 104, -1, -1, -1},
    {77, "iH66nn", 84, 1004, -1, -1},
    {78, "iH67n0", 104, 1008, 1012, -1},
    {79, "iH7000", 76, -1, -1, -1},
    {80, "iH7010", 80, -1, -1, -1},
    {81, "iH7020", 24, -1, -1, -1},
    {82, "iH7021", 76, -1, -1, -1},
    {83, "iE1xxx", 0, -1, -1, -1},
    {84, "iE12n0", 0, -1, -1, -1},
    {85, "iE14n0", 0, -1, -1, -1},
    {86, "iE16n0", 0, -1, -1, -1},
    {87, "iE17n0", 0, -1, -1, -1},
    {88, "iE22n0", 0, -1, -1, -1},
    {89, "iE24n1", 0, -1, -1, -1},
    {90, "iE25n0", 0, -1, -1, -1},
    {91, "iE32n0", 0, -1, -1, -1},
    {92, "iE33n0", 0, -1, -1, -1},
    {93, "iE34n0", 0, -1, -1, -1},
    {94, "iE52nn", 0, -1, -1, -1},
    {95, "iE54nn", 0, -1, -1, -1},
    {96, "iE55nn", 0, -1, -1, -1},
    {97, "iE55nn", 0, -1, -1, -1},
    {98, "iE620n", 0, -1, -1, -1},
    {99, "iE621n", 0, -1, -1, -1},
    {100, "iE6303", 0, -1, -1, -1},
    {101, "iE640n", 0, -1, -1, -1},
    {102, "iE65nn", 0, -1, -1, -1},
    {103, "iE7010", 0, -1, -1, -1},
    {104, "iT1001", 0, -1, -1, -1},
    {105, "iT14n0", 0, -1, -1, -1},
    {106, "iT16n0", 0, -1, -1, -1},
    {107, "iT17n0", 0, -1, -1, -1},
    {108, "iT52nn", 0, -1, -1, -1},
    {109, "iT54nn", 0, -1, -1, -1},
    {110, "iT55nn", 0, -1, -1, -1},
    {111, "iT56nn", 0, -1, -1, -1},
    {112, "iT620n", 0, -1, -1, -1},
    {113, "iT621n", 0, -1, -1, -1},
    {114, "iT6303", 0, -1, -1, -1},
    {115, "iT631x", 0, -1, -1, -1},
    {116, "iT632x", 0, -1, -1, -1},
    {117, "iT6330", 0, -1, -1, -1},
    {118, "iT640n", 0, -1, -1, -1},
    {119, "iT65nn", 0, -1, -1, -1},
    {120, "iT67n0", 0, -1, -1, -1},
    {121, "iT7010", 0, -1, -1, -1},
    {122, "iC0001", 0, -1, -1, -1},
    {123, "iC0002", 0, -1, -1, -1},
    {124, "iC0003", 0, -1, -1, -1},
    {125, "iK1xxx", 4, -1, -1, -1},
    {126, "iK1001", 4, 1000, -1, -1},
    {127, "iK12n0", 12, 1000, 1004, -1},
    {128, "iK16n0", 36, 1000, 1004, 1008},
    {129, "iK55nn", 8, 1000, 1004, -1},
    {130, "iK621n", 12, -1, -1, -1},
    {131, "iK631x", 8, 1004, -1, -1},
    {132, "iK632x", 4, -1, -1, -1},
    {133, "iK6330", 4, -1, -1, -1},
    {134, "iK65nn", 12, 1000, 1008, -1},
    {135, "iK0001", 1, -1, -1, -1},
    {136, "iK0002", 1, -1, -1, -1},
    {137, "iK0003", 1, -1, -1, -1},
    {138, "iH8000", 100, 1000, -1, -1},
    {139, "iH0020", 4, -1, -1, -1},
    {140, "iH8100", 40, -1, -1, -1},
    {141, "iH81n0", 16, -1, -1, -1},
    {142, "iK5066", 12, -1, -1, -1},
    {143, "iK8600", 4, 1000, -1, -1},
    {144, "iH85x0", 96, -1, -1, -1},
    {145, "iE8500", 0, -1, -1, -1},
    {146, "iE8600", 0, -1, -1, -1},
    {147, "iK8700", 4, 1000, -1, -1},
    {148, "iE8700", 0, -1, -1, -1},
    {149, "iK1002", 4, -1, -1, -1},
    {150, "iT1002", 0, -1, -1, -1},
    {151, "iK1003", 8, -1, -1, -1},
    {152, "iE8800", 0, -1, -1, -1},
    {153, "iH0021", 48, -1, -1, -1},
    {154, "iH17x2", 12, -1, -1, -1},
    {155, "iK8900", 4, 1000, -1, -1},
    {156, "iE8900", 0, -1, -1, -1},
    {157, "iK9000", 4, 1000, -1, -1},
    {158, "iE9000", 0, -1, -1, -1},
    {159, "iK1004", 20, -1, -1, -1},
    {160, "iK1466", 16, -1, -1, -1},
    {161, "iK1005", 20, -1, -1, -1},
    {162, "iK10x1", 32, -1, -1, -1},
    {163, "iK10x2", 24, -1, -1, -1},
    {164, "iH6266", 72, -1, -1, -1},
    {165, "iE62nn", 0, -1, -1, -1},
    {166, "iH021n", 28080, 1040, -1, -1},
    {167, "iH022n", 28072, 1040, -1, -1},
    {168, "iH023n", 28068, 1040, -1, -1},
    {169, "iH024n", 28064, 1040, -1, -1},
    {170, "iH91x1", 104, -1, -1, -1},
    {171, "iH9102", 32, 1004, -1, -1},
    {172, "iE9101", 0, -1, -1, -1},
    {173, "iH9201", 40, 1000, -1, -1},
    {174, "iH920n", 52, 1004, 1008, -1},
    {175, "iE9201", 0, -1, -1, -1},
    {176, "iH0000", 120, -1, -1, -1},
    {177, "iK8601", 4, 1000, -1, -1},
    {178, "iE8601", 0, -1, -1, -1},
    {179, "iK1470", 32, -1, -1, -1},
    {180, "iH5070", 128, -1, -1, -1},
    {181, "iH6270", 88, -1, -1, -1},
    {182, "iH10x0", 88, -1, -1, -1},
    {183, "iH14nn", 108, -1, -1, -1},
    {184, "iK1471", 56, -1, -1, -1},
    {185, "iK9300", 24, 1000, -1, -1},
    {186, "iE9300", 0, -1, -1, -1},
    {187, "iK9400", 4, 1000, -1, -1},
    {188, "iK0120", 40, 1000, 1004, -1},
    {189, "iH8200", 32, 1000, -1, -1},
    {190, "iH14nx", 184, -1, -1, -1},
    {191, "iH8500", 180, -1, -1, -1},
    {192, "iH9101", 160, -1, -1, -1},
    {193, "iH1500", 136, 1000, -1, -1},
    {194, "iH1501", 32, 1000, -1, -1},
    {195, "iH16n1", 72, 1000, 1004, -1},
    {196, "iH17x0", 120, -1, -1, -1},
    {197, "iH10n0", 104, 1000, -1, -1},
    {198, "iK1472", 72, -1, -1, -1},
    {199, "iH6272", 104, -1, -1, -1},
    {200, "iH65nn", 112, 1004, 1020, -1},
    {201, "iH51n0", 56, 1004, -1, -1},
    {202, "iH16n0", 52, 1000, 1004, -1},
    {203, "iK1474", 1184, -1, -1, -1},
    {204, "iH5000", 688, 1000, 1033, -1},
    {205, "iH62nn", 664, 1000, 1004, 1008},
    {206, "iH0120", 88, 1000, 1004, -1},
    {207, "iH9500", 552, 1000, -1, -1},
    {208, "iH9510", 112, 1004, -1, -1},
    {209, "iH9511", 296, 1004, -1, -1},
    {210, "iH951n", 64, 1004, -1, -1},
    {211, "iE9500", 0, -1, -1, -1},
    {212, "iH9600", 112, 1004, -1, -1},
    {213, "iK10n1", 32, 1000, -1, -1},
    {214, "iK10n2", 48, 1000, -1, -1},
    {215, "iK1000", 4, -1, -1, -1},
    {216, "iE1000", 0, -1, -1, -1},
    {217, "iH9501", 200, 1008, -1, -1},
    {218, "iH17n0", 248, -1, -1, -1},
    {219, "iH1475", 352, 1004, 1008, -1},
    {220, "iH8575", 360, 1004, -1, -1},
    {221, "iH9175", 336, 1004, -1, -1},
    {222, "iE1475", 0, -1, -1, -1},
    {223, "iE8575", 0, -1, -1, -1},
    {224, "iE9175", 0, -1, -1, -1},
    {225, "iH9512", 368, 1004, -1, -1},
    {226, "iH1775", 312, 1004, 1008, -1},
    {227, "iE1775", 0, -1, -1, -1},
    {228, "iK0140", 1192, 1008, -1, -1},
    {229, "iH025n", 88, 1000, -1, -1},
    {230, "iH4200", 112, 1000, 1004, -1},
    {231, "iH9700", 12, 1004, -1, -1},
    {232, "iT1003", 0, -1, -1, -1},
    {233, "iH0010", 1280, -1, -1, -1},
    {234, "iH9800", 176, 1004, 1008, -1},
    {235, "iE9800", 0, -1, -1, -1},
    {236, "iH0141", 176, -1, -1, -1},
    {237, "iH0191", 104, -1, -1, -1},
    {238, "iK9001", 88, 1004, -1, -1},
    {239, "iE9001", 0, -1, -1, -1},
    {240, "iK9002", 88, 1004, -1, -1},
    {241, "iK1006", 72, 1004, 1008, -1},
    {242, "iE1006", 0, -1, -1, -1},
    {243, "iK9003", 208, 1004, -1, -1},
    {244, "iH5900", 376, 1016, 1008, -1},
    {245, "iH59nn", 1608, 1016, 1008, -1},
    {246, "iH0121", 88, 1000, 1004, -1},
    {247, "iK0121", 40, 1000, 1004, -1},
    {248, "iH8400", 72, 1000, 1004, -1},
    {249, "iK1007", 80, 1004, -1, -1},
    {250, "iE1007", 0, -1, -1, -1},
    {251, "iK1008", 80, 1004, -1, -1},
    {252, "iE1008", 0, -1, -1, -1},
    {253, "iH9103", 48, 1004, -1, -1},
    {254, "iK8602", 88, 1004, -1, -1},
    {255, "iE8602", 0, -1, -1, -1},
    {256, "iK0300", 152, 1000, -1, -1},
    {257, "iK9004", 96, 1004, -1, -1},
    {258, "iH6282", 712, 1008, 1012, 1016},
    {259, "iE6282", 0, -1, -1, -1},
    {260, "iK1682", 72, 1004, 1008, 1012},
    {261, "iE1682", 0, -1, -1, -1},
    {262, "iH9900", 112, 1004, -1, -1},
    {264, "iH9520", 72, 1004, -1, -1},
    {265, "iK9005", 96, 1004, -1, -1},
    {266, "iK9005n", 24, 1004, 1008, -1},
    {267, "iH021m", 76, 1040, -1, -1},
    {268, "iH021s", 400, 1000, -1, -1},
    {269, "iH0400", 12, 1000, -1, -1},
    {270, "iH0401", 2060, 1000, 1004, -1},
    {271, "iK1009", 32, -1, -1, -1},
    {272, "iH0110", 4, -1, -1, -1},
    {273, "iH9910", 108, 1004, -1, -1},
    {274, "iE8596", 0, -1, -1, -1},
    {275, "iE9196", 0, -1, -1, -1},
};

// Fills a payload with words that name their own position, so a key read from the wrong offset
// shows where it came from.
std::vector<std::uint8_t> PatternPayload(std::size_t size) {
    std::vector<std::uint8_t> p(size, 0);
    // Stops before a word that would not fit whole; a remainder of one to three bytes stays zero.
    // With 36 bytes the last word is at +32 and holds 1032.
    for (std::size_t o = 0; o + 4 <= size; o += 4) {
        const std::int32_t v = static_cast<std::int32_t>(1000 + o);
        std::memcpy(p.data() + o, &v, 4);
    }
    return p;
}

TEST(RecordDictionary, IdentifiersSizesAndKeysOfEveryType) {
    // The numbers 0 to 275 are 276 types, less 263 makes 275. Adding or losing a row without
    // adjusting this number stops the build.
    static_assert(std::size(kDictionary) == 275);
    // Longer than the largest record, type 166 with 28080 bytes, so no key is reported missing
    // merely because the payload ends too early.
    const std::vector<std::uint8_t> payload = PatternPayload(30000);
    for (const DictionaryRow& row : kDictionary) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(GetRecordTypeName(row.type, true), row.identifier);
        EXPECT_EQ(GetRecordSize(row.type), row.size);
        // Preset to 0, which no row expects, so a key that is absent has to be actively set to -1.
        std::int32_t k1 = 0, k2 = 0, k3 = 0;
        GetRecordKeys(row.type, payload.data(), payload.size(), &k1, &k2, &k3);
        EXPECT_EQ(k1, row.key1);
        EXPECT_EQ(k2, row.key2);
        EXPECT_EQ(k3, row.key3);
        // Header record types ("H" and "K") are the ones with a size, except
        // the few fixed-size types of other classes the dictionary lists.
        if (row.size != 0) {
            // Character 1 is the class letter after the leading i. An event or T type that was
            // given a size would fail here.
            EXPECT_TRUE(row.identifier[1] == 'H' || row.identifier[1] == 'K');
        }
    }
}

// An unsupported number is answered with a text that contains it, for example "Unsupported (263)",
// and with size 0. It is not an error, so callers need no range check first.
TEST(RecordDictionary, UnsupportedTypes) {
    // The hole inside the range, the first number past its end, a negative one and one far
    // outside.
    for (int type : {263, 276, -1, 1000}) {
        const std::string text = "Unsupported (" + std::to_string(type) + ")";
        EXPECT_EQ(GetRecordTypeName(type, true), text);
        EXPECT_EQ(GetRecordTypeName(type, false), text);
        EXPECT_EQ(GetRecordSize(type), 0);
        EXPECT_EQ(GetRecordLabel(type, nullptr, 0), text);
    }
    EXPECT_EQ(GetRecordSize(166), 28080);
    // Types 98 and 0 are known and still have size 0, so a size of 0 does not prove that a type is
    // unsupported.
    EXPECT_EQ(GetRecordSize(98), 0);
    EXPECT_EQ(GetRecordSize(0), 0);
    EXPECT_EQ(GetRecordTypeName(0, false), "Undefined");
    EXPECT_EQ(GetRecordTypeName(0, true), "undef");
}

// Some types are named by a text in their own payload. The table name steps in when there is no
// payload, when the text is empty or when the payload ends before the text begins.
TEST(RecordDictionary, NamesFromThePayload) {
    std::vector<std::uint8_t> unit(48, 0);
    // Copies the 14 letters without a terminator; the zero-filled rest of the vector ends the
    // text.
    std::memcpy(unit.data(), "US Survey Foot", 14);
    EXPECT_EQ(GetRecordTypeName(153, false, unit.data(), unit.size()), "US Survey Foot");
    // With the second argument true the identifier is returned and the payload plays no part.
    EXPECT_EQ(GetRecordTypeName(153, true, unit.data(), unit.size()), "iH0021");
    EXPECT_EQ(GetRecordTypeName(153, false), "Survey Unit");
    std::vector<std::uint8_t> empty(48, 0);
    EXPECT_EQ(GetRecordTypeName(153, false, empty.data(), empty.size()), "Survey Unit");

    // Type 205 takes its name at +616; a payload that ends before it gives the table name.
    std::vector<std::uint8_t> gnss(664, 0);
    std::memcpy(gnss.data() + 616, "Antenna", 8);
    EXPECT_EQ(GetRecordTypeName(205, false, gnss.data(), gnss.size()), "Antenna");
    // The buffer still contains the text, but the size passed is 600, below +616. The reader must
    // trust the size it is given.
    EXPECT_EQ(GetRecordTypeName(205, false, gnss.data(), 600), "GNSS Position");
    // A text without its NUL stops at the payload's end.
    std::vector<std::uint8_t> cut(620, 'A');
    // 620 bytes leave 620 - 616 = 4 characters, hence four letters and no read past the end.
    EXPECT_EQ(GetRecordTypeName(205, false, cut.data(), cut.size()), "AAAA");
    // Types not named by their payload ignore it.
    EXPECT_EQ(GetRecordTypeName(14, false, unit.data(), unit.size()), "Datum Shift");
}

// A key is read only if all its four bytes lie inside the size passed; otherwise it is -1. The
// full record size does not matter: type 204 has 688 bytes in the table, and 36 are enough for its
// two keys.
TEST(RecordDictionary, KeysOfAShortPayloadAreMissing) {
    // The key word at +32 takes up bytes 32 to 35, so 36 is the smallest size that still contains
    // it.
    std::vector<std::uint8_t> p = PatternPayload(36);
    std::int32_t k1 = 0, k2 = 0, k3 = 0;
    GetRecordKeys(204, p.data(), p.size(), &k1, &k2, &k3);
    EXPECT_EQ(k1, 1000);
    EXPECT_EQ(k2, 1033);
    EXPECT_EQ(k3, -1);
    // Repeats the plus-one rule of key 2 with a small number: a stored 4 is reported as 5.
    const std::int32_t four = 4;
    std::memcpy(p.data() + 32, &four, 4);
    // Callers may pass null for keys they do not want.
    GetRecordKeys(204, p.data(), p.size(), nullptr, &k2, nullptr);
    EXPECT_EQ(k2, 5);
    // Four bytes fewer cut off key 2 while key 1 at +0 remains readable, so each key is judged by
    // itself.
    GetRecordKeys(204, p.data(), 32, &k1, &k2, &k3);
    EXPECT_EQ(k1, 1000);
    EXPECT_EQ(k2, -1);
    GetRecordKeys(166, p.data(), p.size(), &k1, &k2, &k3);  // key at +40 lies beyond 36 bytes
    EXPECT_EQ(k1, -1);
    // A null payload with size 0 is allowed and gives -1, as for any key beyond the end.
    GetRecordKeys(13, nullptr, 0, &k1, &k2, &k3);
    EXPECT_EQ(k1, -1);
}

// The label comes from one of several sources, depending on the type: a text in the payload, a
// fixed caption with a number from the payload, the identifier, or a constant.
TEST(RecordDictionary, Labels) {
    std::vector<std::uint8_t> p(700, 0);
    std::memcpy(p.data() + 8, "USBL beacon", 12);
    EXPECT_EQ(GetRecordLabel(39, p.data(), p.size()), "USBL beacon");
    // The text of type 39 begins at +8, exactly where a payload of 8 bytes ends, so the label is
    // empty.
    EXPECT_EQ(GetRecordLabel(39, p.data(), 8), "");
    EXPECT_EQ(GetRecordLabel(39, nullptr, 0), "");
    // The text of type 258 lies at +632. The 700 bytes here are fewer than the full 712 of the
    // record, and that does not prevent reading it.
    std::memcpy(p.data() + 632, "Rover", 6);
    EXPECT_EQ(GetRecordLabel(258, p.data(), p.size()), "Rover");
    // Word +4 is the key of types 249 and 251, and their label appends it to the caption.
    const std::int32_t three = 3;
    std::memcpy(p.data() + 4, &three, 4);
    EXPECT_EQ(GetRecordLabel(249, p.data(), p.size()), "PPS timetag 3");
    EXPECT_EQ(GetRecordLabel(251, p.data(), p.size()), "PPS pulse 3");
    EXPECT_EQ(GetRecordLabel(13, p.data(), p.size()), "iH011n");
    EXPECT_EQ(GetRecordLabel(126, nullptr, 0), "--- Cycle Record");
    EXPECT_EQ(GetRecordLabel(271, nullptr, 0), "--- Last Used ID's (extension 2)");
    // What a null payload gives differs by type: a dash here, but an empty text for type 39 above.
    EXPECT_EQ(GetRecordLabel(195, nullptr, 0), "-");
}

// Guards the size of each set as well as a few members, so adding a type to a set means updating
// its count.
TEST(RecordDictionary, ClassificationSets) {
    int geodetic = 0, gnss = 0, dgps = 0;
    // Starts below 0 and runs past 275, so numbers outside the dictionary that were wrongly
    // accepted would raise the counts.
    for (int t = -5; t < 300; ++t) {
        geodetic += IsGeodeticRecordType(t);
        gnss += IsGnssRecordType(t);
        dgps += IsDgpsRecordType(t);
    }
    EXPECT_EQ(geodetic, 22);
    EXPECT_EQ(gnss, 9);
    EXPECT_EQ(dgps, 11);
    EXPECT_TRUE(IsGeodeticRecordType(153));
    EXPECT_FALSE(IsGeodeticRecordType(14));
    EXPECT_TRUE(IsDgpsRecordType(133));
    EXPECT_TRUE(IsGnssRecordType(258));
}

// Checks how one packed code and the values beside it are spread over the fields of a height
// reference, and which kind is then derived from them.
TEST(HeightReference, Initialisation) {
    struct Case {
        std::int32_t w, c;
        std::int32_t geoid, level, derived1, derived2;
        double value1;
        // The kind depends on the record type asked for: the same block gives 5 or 4 for type 204
        // where it gives 2 or 0 for type 258.
        std::int32_t kind204, kindOther;
    };
    // A code can carry two models: (1010 << 16) | 5 splits into 5 from the low 16 bits and 1010
    // from the high ones. A negative code is kept whole, although its high bits are set too; -10
    // with first word 7 gives |7 - 10| = 3 in both derived words. Geoid code 1 is not added: the
    // derived word is 7, not 8.
    const Case cases[] = {
        // A geoid model: both derived words -2.
        {7, 5, 5, 1000, -2, -2, 1.5, 5, 2},
        // Geoid and level model combined.
        {7, (1010 << 16) | 5, 5, 1010, -2, -2, 1.5, 5, 2},
        // No geoid: level none, first value 0, derived |w + g|.
        {7, -10, -10, 1000, 3, 3, 0.0, 4, 0},
        {7, 0, 0, 1000, 7, 7, 0.0, 4, 0},
        // Geoid code 1 with a level model: only the second derived word.
        {7, (1500 << 16) | 1, 1, 1500, 7, -2, 1.5, 5, 2},
        {7, 1, 1, 1000, 7, 7, 1.5, 5, 2},
        // A level code alone below 2000.
        {7, 1200, 1200, 1200, -2, -2, 1.5, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        sHeightReference block;
        // Fills the block with a non-zero pattern so that a field the initialisation forgot would
        // stand out.
        std::memset(&block, 0xAB, sizeof block);
        InitHeightReference(block, c.w, c.c, 1.5, 2.5);
        EXPECT_EQ(block.firstWord, c.w);
        EXPECT_EQ(block.geoidModelCode, c.geoid);
        EXPECT_EQ(block.levelModelCode, c.level);
        EXPECT_EQ(block.derivedWord1, c.derived1);
        EXPECT_EQ(block.derivedWord2, c.derived2);
        EXPECT_EQ(block.value1, c.value1);
        // The second value is kept in every case, even where the first is replaced by 0.
        EXPECT_EQ(block.value2, 2.5);
        EXPECT_EQ(block.geoidModelFile[0], 0);
        EXPECT_EQ(block.reserved2[0], 0);
        EXPECT_EQ(GetHeightReferenceKind(block, 204), c.kind204);
        EXPECT_EQ(GetHeightReferenceKind(block, 258), c.kindOther);
    }
}

// Shows that the kind is worked out from the fields at each call: changing value1 directly,
// without a new initialisation, changes the answer.
TEST(HeightReference, KindAndFirstWord) {
    sHeightReference block;
    // Code 20 is a geoid model, as 5 was in the table above, but the first value is 0.0, and type
    // 204 now gives 0 instead of 5.
    InitHeightReference(block, -1, 20, 0.0, 0.0);
    EXPECT_EQ(GetHeightReferenceKind(block, 204), 0);
    EXPECT_EQ(GetHeightReferenceKind(block, 205), 1);
    // The stored first word is -1 and is reported as 0; a positive one such as the 12 below comes
    // back unchanged.
    EXPECT_EQ(GetHeightReferenceFirstWord(block), 0);
    // NaN compares unequal to 0.0, so it gives the same kind as a real non-zero value, which is 5
    // for type 204.
    block.value1 = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(GetHeightReferenceKind(block, 204), 5);
    block.firstWord = 12;
    EXPECT_EQ(GetHeightReferenceFirstWord(block), 12);
}

}  // namespace
