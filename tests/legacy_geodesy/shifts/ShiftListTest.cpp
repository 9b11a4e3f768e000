/*
 * Checks the list of shift definitions that is filled on request from the built-in table, the
 * prime meridians and the registry's models. Find is the centre: it returns an entry already made,
 * or makes one from the first source that knows the code, or returns null and adds nothing. The
 * expected tables are written out here independently, so a changed code, type or spheroid number
 * in the program shows up as a failure. Further tests cover the conversion of a registry model
 * into a definition, the mapping from method numbers to shift codes, and the small functions that
 * classify a type.
 */
#include "legacy_geodesy/shifts/ShiftList.h"

#include "geo2/db/ShiftType.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/items/DatumEllipsoid.h"
#include "legacy_geodesy_base/shifts/BuiltInShifts.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using LegacyTest::FakeGeo2;
using LegacyTest::SearchFolders;
using LegacyTest::ShiftModel;
using Orv::geo2::datum_ellipsoid;

// Expected values of one definition, filled by position. Here the type comes before the source, so
// rows cannot be exchanged with tables that put the source first.
struct Definition {
    int code, type, source, parameters, local, global, projection;
    const char* file;
    const char* description;
    double accuracy;
};

// The built-in definitions as published for the shift codes.
const Definition kBuiltIn[] = {
    {0, 0, 1, 7, 0, 0, 0, "", "Helmert 7-Parameter Transformation", 0},
    {1, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (Interpolation)", 1.28},
    {51, 4, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2000)", 0.01},
    {52, 5, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2004)", 0.01},
    {53, 6, 1, 7, 1, 24, 0, "", "ETRS89 to OSGB36 Grid (OSTN02)", 0.1},
    {54, 7, 1, 7, 30, 24, 0, "", "ETRS89 to Irish Grid (OSi/OSNI)", 0.4},
    {55, 16, 1, 7, 1, 24, 0, "", "ETRS89 to OSGB36 Grid (OSTN15)", 0.1},
    {58, 8, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2008)", 0.01},
    {59, 9, 1, 7, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2018)", 0.01},
    {60, 20, 1, 7, 0, 0, 0, "", "Time-dependent Helmert Transformation", 0},
    {61, 11, 1, 3, 0, 0, 0, "", "Abridged Molodensky Transformation", 0},
    {100, 10, 1, 10, 0, 0, 0, "", "Molodensky 10-Parameter Transformation", 0},
    {101, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (South of 62N)", 1.28},
    {157, 15, 2, 0, 7, 0, 6, "BD72LB72", "BD72/LB72 correctiegrid (Belgium)", 0.01},
    {158, 15, 2, 0, 2, 0, 14, "RDNAPTRANS", "RDNAPTRANS correctiegrid", 0.01},
    {159, 19, 1, 7, 2, 24, 0, "", "ETRS89 to Pseudo-RD (2018)", 0.01},
    {201, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (OGP S&P 10)", 4.6},
};

// A row with a null name is a code inside the accepted range for which Find must still return
// null.
struct Meridian {
    int code;
    const char* name;  // null: not in geo2's catalogue, no definition
    double degrees;
};

// EPSG prime meridians: longitudes east of Greenwich in decimal degrees.
const Meridian kMeridians[] = {
    {8901, "Greenwich", 0.0},           {8902, "Lisbon", -9.131906111},    {8903, "Paris", 2.33722917},
    {8904, "Bogota", -74.080916667},    {8905, "Madrid", -3.687938889},    {8906, "Rome", 12.452333333},
    {8907, "Bern", 7.439583333},        {8908, "Jakarta", 106.807719444}, {8909, "Ferro", -17.666666667},
    {8910, "Brussels", 4.367975},       {8911, "Stockholm", 18.058277778}, {8912, "Athens", 23.7163375},
    {8913, "Oslo", 10.722916667},       {8914, "Paris RGS", 2.337208333},  {8915, nullptr, 0},
    {8916, nullptr, 0},                 {8917, nullptr, 0},                {8918, nullptr, 0},
    {8919, nullptr, 0},                 {8920, "Amsterdam", 4.883875},     {1026, "Copenhagen", 12.57775},
};

// Without a tolerance the accuracy must agree to within a few units in the last place, which suits
// values copied from a table. Meridians pass a tolerance, because their value here is a longitude
// converted from radians.
void ExpectDefinition(const CShiftInfo& info, const Definition& d, double accuracyTolerance = 0.0) {
    EXPECT_EQ(info.GetCode(), d.code);
    EXPECT_EQ(info.GetType(), d.type);
    EXPECT_EQ(info.GetSource(), d.source);
    EXPECT_EQ(info.GetParameterCount(), d.parameters);
    EXPECT_EQ(info.GetLocalSpheroid(), d.local);
    EXPECT_EQ(info.GetGlobalSpheroid(), d.global);
    EXPECT_EQ(info.GetGridProjection(), d.projection);
    EXPECT_EQ(info.GetFile(), d.file);
    EXPECT_EQ(info.GetDescription(), d.description);
    if (accuracyTolerance > 0.0)
        EXPECT_NEAR(info.GetAccuracy(), d.accuracy, accuracyTolerance);
    else
        EXPECT_DOUBLE_EQ(info.GetAccuracy(), d.accuracy);
}

TEST(ShiftList, FindsEveryBuiltInCodeAndMeridian) {
    FakeGeo2 geo2;  // no registry entries: these never need one
    CShiftList list;
    for (const Definition& d : kBuiltIn) {
        SCOPED_TRACE(d.code);
        // The predicate and the lookup are checked together, since a code accepted by one and
        // unknown to the other would leave callers with a null entry.
        EXPECT_TRUE(IsBuiltInShiftCode(d.code));
        const CShiftInfo* info = list.Find(d.code);
        ASSERT_NE(info, nullptr);
        ExpectDefinition(*info, d);
    }
    for (const Meridian& m : kMeridians) {
        SCOPED_TRACE(m.code);
        EXPECT_TRUE(IsPrimeMeridianCode(m.code));
        const CShiftInfo* info = list.Find(m.code);
        // A code can pass IsPrimeMeridianCode and still have no definition, so a caller has to
        // test the pointer even after asking the predicate.
        if (m.name == nullptr) {
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_NE(info, nullptr);
        // The longitude comes as computed from radians, not as the table rounds it.
        ExpectDefinition(*info, {m.code, kMeridianShiftType, 1, 1, 0, 0, 0, "", m.name, m.degrees}, 1e-8);
        EXPECT_EQ(IsGreenwichMeridianShift(info->GetType(), info->GetCode()), m.code == 8901);
    }
    // 16 is the number of named meridians: 8901 to 8914 make 14, and 8920 and 1026 are the other
    // two. With the 17 built-in rows the list holds 33 entries; the five unnamed codes must not
    // have added any.
    EXPECT_EQ(list.GetCount(), std::size(kBuiltIn) + 16);
    EXPECT_TRUE(geo2.calls.empty()) << "built-in codes and meridians do not start geo2";
}

TEST(ShiftList, EntriesAreMadeOnceAndUnknownCodesAddNothing) {
    FakeGeo2 geo2(true);
    CShiftList list;
    CShiftInfo* first = list.Find(53);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDescription(), "ETRS89 to OSGB36 Grid (OSTN02)");
    // The same pointer, not just an equal entry: the second lookup must not make another one.
    EXPECT_EQ(list.Find(53), first);
    EXPECT_EQ(list.GetCount(), 1u);

    // Mostly neighbours of valid codes, such as 50 before 51 and 8921 after 8920, to catch ranges
    // that reach too far. 8900 is the meridian type number and not a code.
    for (int unknown : {-1, 2, 50, 56, 102, 160, 8900, 8921, 99999}) {
        EXPECT_EQ(list.Find(unknown), nullptr) << unknown;
        // Zeros are overwritten even when the lookup fails, with -1 for three outputs and 7 for
        // the parameter count.
        int code = 0, type = 0, source = 0, count = 0;
        EXPECT_FALSE(list.GetShiftInfo(unknown, code, type, source, count));
        EXPECT_EQ(code, -1);
        EXPECT_EQ(type, -1);
        EXPECT_EQ(source, -1);
        EXPECT_EQ(count, 7);
    }
    EXPECT_EQ(list.GetCount(), 1u);

    // The overload with 16-bit outputs has to deliver the same values as the one with int.
    std::int16_t code = 0, type = 0, source = 0, count = 0;
    EXPECT_TRUE(list.GetShiftInfo(157, code, type, source, count));
    EXPECT_EQ(code, 157);
    EXPECT_EQ(type, 15);
    EXPECT_EQ(source, 2);
    EXPECT_EQ(count, 0);
    int code32 = 0, type32 = 0;
    EXPECT_TRUE(list.GetCodeAndType(54, code32, type32));
    EXPECT_EQ(type32, 7);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(ShiftList, RegistryModelsBecomeDefinitions) {
    SearchFolders folders;
    std::filesystem::create_directories(folders.Resources() + "/Shift");
    // The spheroid numbers expected below are found by matching each model's ellipsoid against
    // this file, so it must be in a search folder before the first lookup.
    std::filesystem::copy_file(ORV_SHIPPED_SPHEROID_DAT, folders.Resources() + "/Shift/SPHEROID.DAT");
    // Only these two grid files exist. A definition whose file is found stores the full path,
    // while missing.gsb keeps its bare name.
    const std::string ntv2 = SearchFolders::Touch(folders.ProgramGeo() + "/Shift/ntv2_0.gsb");
    const std::string harn = SearchFolders::Touch(folders.SharedGeo() + "/NadCon/flhpgn.las");

    const datum_ellipsoid grs80 = datum_ellipsoid::grs_1980();
    const datum_ellipsoid wgs84 = datum_ellipsoid::wgs_84();
    // Both names, GRS 80's geometry: GRS 80 is asked first.
    const datum_ellipsoid both("WGS 84 / GRS 80", grs80);
    // Negative axes stand for an ellipsoid that is not defined, used further down for a side that
    // cannot be matched.
    const datum_ellipsoid undefined("none", Orv::geo2::ellipsoid::from_axes(-1.0, -1.0));

    // The method number decides the type: 9613 gives 3, 9615 gives 12 and 1033 gives 0. Although
    // both sides are GRS 80 here, the HARN definition keeps only its local spheroid and has 0 as
    // the global one.
    auto harnModel = ShiftModel(5001, 9613, "flhpgn.las", grs80, grs80);
    // The description is the file name without its extension followed by the area in brackets,
    // "ntv2_0 (Canada)". The accuracy is given together with its flag; the models that set neither
    // end up with 0.
    auto areaModel = ShiftModel(5002, 9615, "ntv2_0.gsb", datum_ellipsoid::clarke_1866(), both);
    areaModel->area_name = "Canada";
    areaModel->has_accuracy = true;
    areaModel->accuracy = 0.25;
    // The id is negative to show that such codes can be looked up like others. Having no file, the
    // model takes its description from the display name and gets source 1 with 7 parameters.
    auto namedModel = ShiftModel(-7, 1033, "", datum_ellipsoid::bessel_1841(), wgs84);
    namedModel->display_name = "Local Helmert";
    // An ellipsoid with valid axes but no match in the spheroid file gives -1, as the local side
    // does here.
    auto oddModel =
        ShiftModel(5004, 9615, "missing.gsb", datum_ellipsoid("Odd", 6400000.0, 301.0),
                   datum_ellipsoid::clarke_1880_rgs());
    // Uses the id of a built-in shift with a different method, file and ellipsoids. None of these
    // may appear in the result.
    auto builtInId = ShiftModel(53, 9615, "other.gsb", wgs84, wgs84);
    FakeGeo2 geo2(false, {harnModel, areaModel, namedModel, oddModel, builtInId});

    const Definition expected[] = {
        {5001, 3, 2, 0, 24, 0, 0, harn.c_str(), "flhpgn", 0},
        {5002, 12, 2, 0, 3, 24, 0, ntv2.c_str(), "ntv2_0 (Canada)", 0.25},
        {-7, 0, 1, 7, 2, 23, 0, "", "Local Helmert", 0},
        {5004, 12, 2, 0, -1, 5, 0, "missing.gsb", "missing", 0},
        {53, 6, 1, 7, 1, 24, 0, "", "ETRS89 to OSGB36 Grid (OSTN02)", 0.1},
    };
    CShiftList list;
    for (const Definition& d : expected) {
        SCOPED_TRACE(d.code);
        const CShiftInfo* info = list.Find(d.code);
        ASSERT_NE(info, nullptr);
        ExpectDefinition(*info, d);
    }
    // Five lookups, but geo2 is started only once.
    EXPECT_EQ(geo2.calls, std::vector<std::string>{"initialize"});
    // Lies between the ids of existing models, yet has none of its own; the count below confirms
    // that nothing was added.
    EXPECT_EQ(list.Find(5003), nullptr);
    EXPECT_EQ(list.GetCount(), std::size(expected));
    EXPECT_TRUE(list.Load());
    EXPECT_TRUE(ShiftDefinitionsAvailable());

    // A model with a built-in or meridian id takes that definition whole.
    CShiftInfo info;
    // Converts the model directly, without the list, so the built-in definition must win in the
    // conversion itself and not merely because Find looks there first.
    info.SetFromGeo2Model(builtInId->to_grid_model_parameters());
    ExpectDefinition(info, expected[4]);
    // Sides without a usable ellipsoid: an undefined one, a zero axis.
    Orv::geo2::grid_model_parameters unusable;
    unusable.set_orv_id(6000);
    unusable.set_source_ellipsoid(undefined);
    unusable.set_target_ellipsoid(datum_ellipsoid("zero", 0.0, 298.0));
    // Cleared so that the values of code 53 from the step before cannot be mistaken for results of
    // this conversion.
    info.Reset();
    info.SetFromGeo2Model(unusable);
    // An unusable ellipsoid gives 0, unlike the -1 for a usable one without a match. A caller can
    // tell the two apart.
    EXPECT_EQ(info.GetLocalSpheroid(), 0);
    EXPECT_EQ(info.GetGlobalSpheroid(), 0);
    EXPECT_EQ(info.GetSource(), 1);
    Orv::geo2::grid_model_parameters meridian;
    meridian.set_orv_id(8901);
    // The object still holds the values of model 6000, so this also shows that a meridian
    // definition replaces the type, source, count and name left there.
    info.SetFromGeo2Model(meridian);
    ExpectDefinition(info, {8901, kMeridianShiftType, 1, 1, 0, 0, 0, "", "Greenwich", 0});
}

TEST(ShiftList, EmptyRegistryHasNoDefinitions) {
    FakeGeo2 geo2(true);
    CShiftList list;
    // With setting 1 Load reports whether the registry has any models. Here it has none, so the
    // result is false and no entry is made.
    EXPECT_FALSE(list.Load());
    EXPECT_FALSE(ShiftDefinitionsAvailable());
    EXPECT_EQ(list.Find(5001), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
}

// geo2's kdb builders number their datum shifts through the method mapping;
// the built-in table and the list agree with it on every built-in code.
TEST(ShiftList, KdbMethodMappingAgreesWithTheBuiltInTable) {
    FakeGeo2 geo2;
    CShiftList list;
    struct MethodFile {
        int method;
        const char* file;
    };
    // Method 9633 appears twice, without a file and with OSTN02, because the mapping also takes
    // the file name into account.
    const MethodFile methods[] = {
        {0, ""},    {1031, ""}, {1032, ""}, {1033, ""},  {1034, ""}, {1061, ""},       {1041, ""}, {9648, ""},
        {1053, ""}, {1056, ""}, {1066, ""}, {15740, ""}, {4831, ""}, {9282, ""},       {9281, ""}, {7952, ""},
        {7953, ""}, {9633, ""}, {1450, ""}, {8653, ""},  {1612, ""}, {9633, "OSTN02"}, {9605, ""},
    };
    for (const MethodFile& m : methods) {
        SCOPED_TRACE(std::to_string(m.method) + " \"" + m.file + "\"");
        // The last argument selects what is returned: false gives the shift code, true further
        // down gives the type for the same method. The type stored under that code must equal the
        // second answer, or a shift would be built with one method and listed as another.
        const int code = Orv::geo2::db::shift_type_from_method(m.method, m.file, false);
        const BuiltInShift* builtIn = FindBuiltInShift(code);
        ASSERT_NE(builtIn, nullptr) << code;
        const int type = Orv::geo2::db::shift_type_from_method(m.method, m.file, true);
        EXPECT_EQ(builtIn->type, type);
        const CShiftInfo* info = list.Find(code);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetType(), type);
        EXPECT_EQ(info->GetDescription(), builtIn->description);
    }
    // Goes through the whole table, so that codes which none of the methods above lead to are
    // compared as well.
    for (const BuiltInShift& entry : BuiltInShifts()) EXPECT_EQ(list.Find(entry.code)->GetType(), entry.type);
    // Catches an entry added to the program's table without a row in the expected one, which the
    // lookups by expected code would not notice.
    EXPECT_EQ(BuiltInShifts().size(), std::size(kBuiltIn));
}

// Checks each classifying function against one table, so a type that one function treats
// differently from the others stands out in its row.
TEST(ShiftList, TypeNamesCountsAndPredicates) {
    // The known flag is separate from having a name: types 3, 15 and 8900 have names but are not
    // known.
    struct Type {
        int type;
        const char* name;
        int parameters;
        bool known;
    };
    // An unrecognised type, such as 17, -1 or 31, has an empty name and 7 parameters. Type 9
    // shares the name RDNAPTRANS with 4, 5 and 8 but has 7 parameters where those have 10, so the
    // count cannot be derived from the name.
    const Type types[] = {
        {0, "7-Parameter", 7, true},   {1, "North Sea", 7, true},     {2, "NADCON", 0, true},
        {3, "HARN", 0, false},         {4, "RDNAPTRANS", 10, true},   {5, "RDNAPTRANS", 10, true},
        {6, "OSTN02", 7, true},        {7, "OSI/OSNI", 7, true},      {8, "RDNAPTRANS", 10, true},
        {9, "RDNAPTRANS", 7, true},    {10, "10-Parameter", 10, true}, {11, "Molodensky", 3, true},
        {12, "NTv2 Shift", 0, true},   {13, "Grid Shift", 0, true},   {14, "GR3D Shift", 0, true},
        {15, "Grid Shift", 0, false},  {16, "OSTN15", 7, true},       {17, "", 7, false},
        {19, "RDNAPTRANS", 7, true},   {20, "7-Parameter", 7, true},  {30, "10-Parameter", 10, true},
        {8900, "Meridian", 1, false},  {-1, "", 7, false},            {31, "", 7, false},
    };
    for (const Type& t : types) {
        SCOPED_TRACE(t.type);
        EXPECT_EQ(GetShiftTypeName(t.type), t.name);
        EXPECT_EQ(GetShiftTypeParameterCount(t.type), t.parameters);
        EXPECT_EQ(IsKnownShiftType(t.type), t.known);
        EXPECT_EQ(IsHarnOrMeridianType(t.type), t.type == 3 || t.type == 8900);
        EXPECT_EQ(IsProjectedGridShiftType(t.type), t.type == 15);
        EXPECT_EQ(IsMeridianShiftType(t.type), t.type == 8900);
        EXPECT_EQ(IsTimeDependentShiftType(t.type), t.type == 20 || t.type == 30);
    }
    // Both parts must fit: the meridian type with another meridian's code is not Greenwich, and
    // neither is code 8901 under another type.
    EXPECT_FALSE(IsGreenwichMeridianShift(8900, 8902));
    EXPECT_FALSE(IsGreenwichMeridianShift(0, 8901));
    // The codes just outside the range 8901 to 8920 and on either side of the single code 1026.
    for (int code : {8900, 8921, 1025, 1027}) EXPECT_FALSE(IsPrimeMeridianCode(code)) << code;
}

TEST(ShiftList, ShiftInfoValuesResetAndMatch) {
    FakeGeo2 geo2;
    CShiftList list;
    // A copy, so that the Reset below does not clear the entry held by the list.
    CShiftInfo copy = *list.Find(1);
    EXPECT_TRUE(copy.Matches(7, 23, 1));
    // The two spheroids match in either order. One differing spheroid, or another third argument,
    // is enough to fail.
    EXPECT_TRUE(copy.Matches(23, 7, 1));
    EXPECT_FALSE(copy.Matches(7, 24, 1));
    EXPECT_FALSE(copy.Matches(7, 23, 101));
    // Reset sets the parameter count to 0, unlike the 7 that a record read from a file starts
    // with.
    copy.Reset();
    ExpectDefinition(copy, {-1, -1, -1, 0, -1, -1, -1, "", "", 0});
    // 53 is not a meridian code, so the object must stay as Reset left it.
    MakeMeridianShiftInfo(copy, 53);
    EXPECT_EQ(copy.GetCode(), -1);
}

}  // namespace
