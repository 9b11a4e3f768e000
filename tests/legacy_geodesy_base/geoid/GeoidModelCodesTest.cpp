/*
 * Checks the rules for geoid and level model codes and for the records that hold them. Codes are
 * tested for range and packed into one integer; records are built by Reference, then normalised,
 * copied, compared or given another record's file names, and read back. Level codes lie 1000 above
 * geoid codes, and 1000 itself means no level model. The normal form of a file name has forward
 * slashes and the new extension, with the folder dropped on request.
 */
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "legacy_geodesy_base/geoid/GeoidModelSettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// memset clears the padding members too, which the copy test reads. Both datums start as WGS 84,
// so a GRS 80 seen later must come from normalising.
VerticalReference Reference(std::int32_t geoid, const char* geoidFile, std::int32_t level, const char* levelFile)
{
    VerticalReference r;
    std::memset(&r, 0, sizeof r);
    r.geoidDatum = kDatumWgs84;
    r.levelDatum = kDatumWgs84;
    r.geoidModelCode = geoid;
    r.levelModelCode = level;
    SetModelFileNameText(r.geoidFileName, geoidFile);
    SetModelFileNameText(r.levelFileName, levelFile);
    return r;
}

}  // namespace

TEST(GeoidModelCodes, RangesAndCombinedCodes)
{
    // The checks sit on both sides of each limit: geoid models are 2 to 998, level models 1001 to
    // 1998. Code 1 is the manual offset and has no model.
    EXPECT_FALSE(IsGeoidModelCode(1));
    EXPECT_TRUE(IsGeoidModelCode(2));
    EXPECT_TRUE(IsGeoidModelCode(998));
    EXPECT_FALSE(IsGeoidModelCode(999));
    EXPECT_FALSE(IsLevelModelCode(1000));
    EXPECT_TRUE(IsLevelModelCode(1001));
    EXPECT_TRUE(IsLevelModelCode(1998));
    EXPECT_FALSE(IsLevelModelCode(1999));
    EXPECT_TRUE(IsGeoidLinesModel(900));
    EXPECT_TRUE(IsLevelLinesModel(1900));

    // The geoid code takes the low 16 bits and the level code the high 16. Level 0 is stored as
    // 1000, so the result is 1000 * 65536 + 5 = 65536005.
    const std::int32_t c = CombineModelCodes(5, 0);
    EXPECT_EQ(c & 0xFFFF, 5);
    EXPECT_EQ(c >> 16, 1000);
    EXPECT_EQ(GetGeoidModelCode(c), 5);
    EXPECT_EQ(GetLevelModelCode(c), 1000);
    EXPECT_EQ(CombineModelCodes(5, 1001) >> 16, 1001);
    EXPECT_EQ(GetLevelModelCode(CombineModelCodes(5, 1001)), 1001);
    // A negative code is kept whole and the level is dropped. Masking it to 16 bits would turn -2
    // into 65534.
    EXPECT_EQ(CombineModelCodes(-2, 1001), -2);
    EXPECT_EQ(GetGeoidModelCode(-2), -2);
    // A value with an empty upper half is read as a plain code: 1500 is a level code already, 999
    // is not and gives 1000.
    EXPECT_EQ(GetLevelModelCode(1500), 1500);
    EXPECT_EQ(GetLevelModelCode(999), 1000);
    // 900 is no level code, so the upper half gets 1000. NormalizeGeoidModelRecord differs here:
    // it turns a level code of 900 into 1900.
    EXPECT_EQ(MakeLevelModelCodePart(900), 65536000);
    EXPECT_EQ(MakeGeoidModelCodePart(42), 42);
    EXPECT_EQ(UpgradeHeightReference(-2, 61), -3);
    EXPECT_EQ(UpgradeHeightReference(-2, 14), -2);
}

TEST(GeoidModelCodes, ModelFileNames)
{
    EXPECT_EQ(MakeVerticalOffsetModelFileName("C:/Models/NAP.PRO", false), "C:/Models/NAP.kgfvom");
    EXPECT_EQ(MakeVerticalOffsetModelFileName("C:\\Models\\NAP.pro", false), "C:/Models/NAP.kgfvom");
    EXPECT_EQ(MakeVerticalOffsetModelFileName("C:/Models/NAP.PRO", true), "NAP.kgfvom");
    // Only the last extension counts, so .pro inside the name stays; the slashes are turned all
    // the same.
    EXPECT_EQ(MakeVerticalOffsetModelFileName("C:\\m\\a.pro.bak", false), "C:/m/a.pro.bak");
    EXPECT_EQ(MakeVerticalOffsetModelFileName("geoid.gtx", true), "geoid.gtx");
    EXPECT_EQ(MakeVerticalOffsetModelFileName("", true), "");
}

TEST(GeoidModelCodes, NormalizeRecord)
{
    // Manual offset (1) loses its file; level 0 becomes 1000 without a file.
    VerticalReference r = Reference(1, "old.pro", 0, "level.pro");
    NormalizeGeoidModelRecord(r, true);
    EXPECT_EQ(r.geoidFileName[0], 0);
    EXPECT_EQ(r.levelModelCode, 1000);
    EXPECT_EQ(r.levelFileName[0], 0);
    EXPECT_EQ(r.geoidDatum, kDatumWgs84);  // no model: selector untouched

    // A catalogue model on WGS 84 moves to GRS 80; the name is rewritten.
    r = Reference(61, "D:\\geo\\model.PRO", 900, "D:\\lev\\lines.pro");
    NormalizeGeoidModelRecord(r, false);
    EXPECT_EQ(r.geoidDatum, kDatumGrs80);
    EXPECT_EQ(ModelFileNameText(r.geoidFileName), "D:/geo/model.kgfvom");
    EXPECT_EQ(r.levelModelCode, 1900);  // a geoid line code in the level part
    EXPECT_EQ(r.levelDatum, kDatumWgs84);  // 1900 is not a GRS 80 model
    EXPECT_EQ(ModelFileNameText(r.levelFileName), "D:/lev/lines.kgfvom");

    // A name already in normal form is not rewritten: the bytes after its
    // terminator stay.
    r = Reference(14, "model.gtx", 1000, "");
    // A marker far behind the text. It survives if the field is left alone and becomes 0 when the
    // name is rewritten, as the second case shows.
    r.geoidFileName[200] = 'z';
    NormalizeGeoidModelRecord(r, true);
    EXPECT_EQ(r.geoidFileName[200], 'z');
    r = Reference(14, "dir/model.pro", 1000, "");
    r.geoidFileName[200] = 'z';
    NormalizeGeoidModelRecord(r, true);
    EXPECT_EQ(ModelFileNameText(r.geoidFileName), "model.kgfvom");
    EXPECT_EQ(r.geoidFileName[200], 0);

    // An unterminated 261-byte name is read within its field and cut to 260.
    r = Reference(14, "", 1000, "");
    std::memset(r.geoidFileName, '\\', sizeof r.geoidFileName);
    NormalizeGeoidModelRecord(r, false);
    EXPECT_EQ(ModelFileNameText(r.geoidFileName), std::string(260, '/'));

    VerticalReference copy;
    // The fill pattern exposes any byte that the copy fails to write.
    std::memset(&copy, 0x55, sizeof copy);
    const VerticalReference source = Reference(1, "x.pro", 0, "");
    CopyGeoidModelRecord(copy, source, true);
    EXPECT_EQ(copy.levelModelCode, 1000);
    EXPECT_EQ(copy.geoidFileName[0], 0);
    EXPECT_EQ(copy.padding273[0], 0);  // the source's bytes, not the old ones
}

TEST(GeoidModelSettings, InitCompareAndAdopt)
{
    GeoidModelPair pair;
    std::memset(&pair, 0x77, sizeof pair);
    // The second argument lands in heightDatum and leaves geoidDatum at 0. The 0x77 fill makes a
    // forgotten field visible.
    InitGeoidModelPair(pair, -1);
    EXPECT_EQ(pair.value8, -999);
    EXPECT_EQ(pair.value0, 0);
    EXPECT_EQ(pair.reference1.heightDatum, -1);
    EXPECT_EQ(pair.reference1.geoidDatum, 0);
    EXPECT_EQ(pair.reference2.levelModelCode, 1000);
    EXPECT_EQ(pair.block1172[15], 0);

    for (std::int32_t c : {0, 1, 900, 1000, 1900}) EXPECT_TRUE(IsNonGridModelCode(c)) << c;
    for (std::int32_t c : {2, 999, 1001, -1}) EXPECT_FALSE(IsNonGridModelCode(c)) << c;

    // Line models compare their file names without folder and case.
    VerticalReference a = Reference(900, "C:\\Models\\Local.kgfvom", 1900, "lev.kgfvom");
    VerticalReference b = Reference(900, "other/LOCAL.KGFVOM", 1900, "x/LEV.kgfvom");
    EXPECT_TRUE(GeoidModelRecordsEqual(a, b));
    // Offsets count as equal within a tolerance between 0.0009 and 0.0011.
    b.verticalOffset = 0.0011;
    EXPECT_FALSE(GeoidModelRecordsEqual(a, b));
    b.verticalOffset = 0.0009;
    EXPECT_TRUE(GeoidModelRecordsEqual(a, b));
    SetModelFileNameText(b.levelFileName, "other.kgfvom");
    EXPECT_FALSE(GeoidModelRecordsEqual(a, b));
    // Grid models do not compare names.
    EXPECT_TRUE(GeoidModelRecordsEqual(Reference(5, "a.gtx", 1000, ""), Reference(5, "b.gtx", 1000, "")));
    EXPECT_FALSE(GeoidModelRecordsEqual(Reference(5, "", 1000, ""), Reference(6, "", 1000, "")));

    GeoidModelPair p1, p2;
    InitGeoidModelPair(p1, 0);
    InitGeoidModelPair(p2, 0);
    EXPECT_TRUE(GeoidModelPairsEqual(p1, p2));
    // This 1 stays in p2 and must turn up in the copied pair at the end.
    p2.value0 = 1;
    EXPECT_FALSE(GeoidModelPairsEqual(p1, p2));

    // Each part is decided by its own code: 900 agrees on both sides and takes the other name,
    // 1001 and 1002 do not.
    VerticalReference mine = Reference(900, "C:\\old\\Older.pro", 1001, "lev.gtx");
    const VerticalReference theirs = Reference(900, "D:/new/Local.kgfvom", 1002, "other.gtx");
    EXPECT_TRUE(AdoptNormalisedFileNames(mine, theirs));
    EXPECT_EQ(ModelFileNameText(mine.geoidFileName), "Local.kgfvom");
    EXPECT_EQ(ModelFileNameText(mine.levelFileName), "lev.gtx");  // level codes differ
    EXPECT_FALSE(AdoptNormalisedFileNames(mine, theirs));         // nothing left to take
    mine = Reference(900, "C:\\old\\Local.pro", 1000, "");
    EXPECT_FALSE(AdoptNormalisedFileNames(mine, theirs));         // the same name once normalised

    p1.reference1 = Reference(900, "a\\x.pro", 1000, "");
    p2.reference1 = Reference(900, "y.kgfvom", 1000, "");
    EXPECT_TRUE(AdoptNormalisedFileNamesPair(p1, p2));
    EXPECT_EQ(ModelFileNameText(p1.reference1.geoidFileName), "y.kgfvom");

    GeoidModelPair copy;
    p2.reference2 = Reference(61, "m\\g.pro", 0, "");
    // The copy is normalised on the way: m\g.pro loses its folder and becomes g.kgfvom, model 61
    // moves to GRS 80 and level 0 becomes 1000.
    CopyGeoidModelPair(copy, p2);
    EXPECT_EQ(copy.value0, 1);
    EXPECT_EQ(ModelFileNameText(copy.reference2.geoidFileName), "g.kgfvom");
    EXPECT_EQ(copy.reference2.geoidDatum, kDatumGrs80);
    EXPECT_EQ(copy.reference2.levelModelCode, 1000);
    EXPECT_EQ(GeoidFileNameOf(p2.reference2, true), "g.kgfvom");
    EXPECT_EQ(LevelFileNameOf(p2.reference2, false), "");
}
