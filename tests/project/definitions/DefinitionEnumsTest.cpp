#include "project/definitions/DefinitionEnums.h"

#include "foundation/records/ObjDef.h"
#include "platform/resources/ProductResources.h"
#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using Orv::Project::SetFieldText;

namespace {

TEST(DefinitionEnums, ReferenceAndCoordinateTexts) {
    // Holds a pointer to the function under test, so functions of the same signature share one
    // table. The flag asks for upper case, which also applies to texts built from a number.
    struct Case {
        std::string (*fn)(std::int32_t, bool);
        std::int32_t code;
        bool upper;
        const char* text;
    };
    // Datum codes without a name of their own read "Datum" and the code plus one: 1 gives Datum2
    // and -5 gives Datum-4. The largest 32-bit code must give 2147483648, so the sum can't be done
    // in 32 bits, where it would overflow. Height codes are written as they are: 3 gives Height3.
    const Case cases[] = {
        {GetCoordinateTypeText, 0, false, "Geographic"},
        {GetCoordinateTypeText, 2, true, "ECEF X,Y,Z"},
        {GetCoordinateTypeText, 9, true, "PROJECTION"},
        {GetCoordinateTypeText, 5, false, "Undefined"},
        {GetCoordinateTypeShortText, 1, false, "Grid"},
        {GetCoordinateTypeShortText, 9, true, "PROJ"},
        {GetCoordinateTypeShortText, 5, false, "???"},
        {GetCoordinateTypeShortText, -1, false, "???"},
        {GetDatumReferenceText, -3, false, "GRS80"},
        {GetDatumReferenceText, -2, false, "WGS84"},
        {GetDatumReferenceText, -1, true, "AUTO"},
        {GetDatumReferenceText, 0, false, "Survey"},
        {GetDatumReferenceText, 1, false, "Datum2"},
        {GetDatumReferenceText, 1, true, "DATUM2"},
        {GetDatumReferenceText, -5, false, "Datum-4"},
        {GetDatumReferenceText, std::numeric_limits<std::int32_t>::max(), false, "Datum2147483648"},
        {GetHeightReferenceText, 0, false, "Datum"},
        {GetHeightReferenceText, 1, false, "Geoid"},
        {GetHeightReferenceText, 2, false, "Level"},
        {GetHeightReferenceText, 9, false, "Setup"},
        {GetHeightReferenceText, 9, true, "SETUP"},
        {GetHeightReferenceText, 3, false, "Height3"},
        {GetHeightReferenceText, 3, true, "HEIGHT3"},
        {GetHeightReferenceText, -1, false, "Height-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.code, c.upper), c.text) << c.code << " " << c.upper;
}

TEST(DefinitionEnums, CodeTexts) {
    struct Case {
        std::string (*fn)(std::int32_t);
        std::int32_t code;
        const char* text;
    };
    // The codes are not contiguous for objects: 4 and 100 have no text although 101 and 102 do.
    // The first code past each end is included where a range stops, such as 48 and -1 for systems.
    const Case cases[] = {
        {GetFilterTypeText, 0, "Mean Filter"},       {GetFilterTypeText, 2, "Gate Filter"},
        {GetFilterTypeText, 3, "Undefined"},         {GetFilterTypeText, -1, "Undefined"},
        {GetVesselObjectChoiceText, 0, "Own Vessel Object"},
        {GetVesselObjectChoiceText, 1, "Vessel Object Id"},
        {GetVesselObjectChoiceText, -1, "Master Vessel Object"},
        {GetVesselObjectChoiceText, -2, "Mean of All Objects"},
        {GetVesselObjectChoiceText, 2, "Undefined"}, {GetVesselObjectChoiceText, -3, "Undefined"},
        {GetNodeTypeText, 0, "Undefined"},           {GetNodeTypeText, 3, "Constrained Node"},
        {GetNodeTypeText, 5, "Satellite Vehicle"},   {GetNodeTypeText, 6, "Undefined"},
        {GetObjectTypeText, 0, "Vessel"},            {GetObjectTypeText, 11, "ROV, AUV, Towhead"},
        {GetObjectTypeText, 15, "Link Tool"},        {GetObjectTypeText, 21, "Anchor"},
        {GetObjectTypeText, 101, "Earth"},           {GetObjectTypeText, 102, "Space"},
        {GetObjectTypeText, 4, "Undefined"},         {GetObjectTypeText, 100, "Undefined"},
        {GetSystemTypeText, 0, "Undefined"},         {GetSystemTypeText, 1, "Singlebeam Echosounder"},
        {GetSystemTypeText, 19, "P5/94 Generator"},  {GetSystemTypeText, 25, "Sidescan Sonar (old)"},
        {GetSystemTypeText, 47, "Forward Looking Sonar"},
        {GetSystemTypeText, 48, "Undefined"},        {GetSystemTypeText, -1, "Undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.code), c.text) << c.code;
    // Every system type 1..47 has a text of its own.
    for (std::int32_t code = 1; code <= 47; ++code) EXPECT_NE(GetSystemTypeText(code), "Undefined") << code;
}

TEST(DefinitionEnums, ObservationTypeTexts) {
    // With true, a component reads as its group: 31 gives "Position" rather than "Longitude". A
    // type outside a group, such as 95, keeps its own text. The third argument matters for 52,
    // where 36 turns "ROV Altitude" into "Hopper Level" with or without grouping; 51 is unaffected
    // by it.
    EXPECT_EQ(GetObsTypeText(31, true, 0), "Position");
    EXPECT_EQ(GetObsTypeText(31, false, 0), "Longitude");
    EXPECT_EQ(GetObsTypeText(69, true, 0), "Position");
    EXPECT_EQ(GetObsTypeText(38, true, 0), "Offset (X, Y, Z)");
    EXPECT_EQ(GetObsTypeText(45, true, 0), "USBL (dX, dY, dZ)");
    EXPECT_EQ(GetObsTypeText(47, true, 0), "Pitch, Roll and Heave");
    EXPECT_EQ(GetObsTypeText(47, false, 0), "Roll");
    EXPECT_EQ(GetObsTypeText(94, true, 0), "Rotation (X, Y, Z)");
    EXPECT_EQ(GetObsTypeText(95, true, 0), "Rate-of-Turn");  // not a group member
    EXPECT_EQ(GetObsTypeText(52, false, 0), "ROV Altitude");
    EXPECT_EQ(GetObsTypeText(52, false, 36), "Hopper Level");
    EXPECT_EQ(GetObsTypeText(52, true, 36), "Hopper Level");
    EXPECT_EQ(GetObsTypeText(51, false, 36), "ROV Depth");
    EXPECT_EQ(GetObsTypeText(2, false, 0), "Hyperbolic (Phase Difference)");
    EXPECT_EQ(GetObsTypeText(114, false, 0), "FLS Data");
    EXPECT_EQ(GetObsTypeText(15, false, 0), "Undefined");
    EXPECT_EQ(GetObsTypeText(115, false, 0), "Undefined");
    EXPECT_EQ(GetObsTypeText(-1, true, 0), "Undefined");
    // 0 and the gaps 14-19 and 24-29 read "Undefined", every other code of
    // 1..114 has a text of its own.
    for (std::int32_t type = 1; type <= 114; ++type) {
        // The comparison runs both ways: a gap must read "Undefined", and a code outside the gaps
        // must not.
        const bool gap = (type >= 14 && type <= 19) || (type >= 24 && type <= 29);
        EXPECT_EQ(GetObsTypeText(type, false, 0) == "Undefined", gap) << type;
    }
}

TEST(DefinitionEnums, ResourceTexts) {
    // One code is looked up by two functions with separate tables, so it carries two expected ids:
    // code 1 gives 20100 as a strategy and 20082 as a resource code.
    struct Case {
        std::int32_t code;
        unsigned strategyId;
        unsigned resourceCodeId;
    };
    // 20154 is the fallback of both functions. Codes -4 and 14 have no text in either, and -9 has
    // one just as a strategy.
    const Case cases[] = {
        {-9, 20115, 20154}, {-3, 20465, 20154}, {-2, 20101, 20154}, {-1, 20082, 20157}, {0, 20461, 20151},
        {1, 20100, 20082},  {2, 20464, 20466},  {3, 20154, 20467},  {10, 20154, 20474}, {11, 20154, 20484},
        {12, 20154, 20482}, {13, 20154, 20496}, {14, 20154, 20154}, {-4, 20154, 20154},
    };
    for (const Case& c : cases) {
        // Expected texts are fetched by id rather than spelled out, so the test holds whatever
        // wording the resources carry.
        EXPECT_EQ(GetTideStrategyTypeText(c.code), KRES_GetString(c.strategyId)) << c.code;
        EXPECT_EQ(GetResourceCodeText(c.code), KRES_GetString(c.resourceCodeId)) << c.code;
    }
}

TEST(DefinitionEnums, DefinitionNamesAndVesselObjects) {
    // The casts choose the overload, since a bare nullptr would fit each of the three. A null
    // definition gives an empty name.
    EXPECT_EQ(GetDefinitionName(static_cast<const sObsDef*>(nullptr)), "");
    EXPECT_EQ(GetDefinitionName(static_cast<const sNodeDef*>(nullptr)), "");
    EXPECT_EQ(GetDefinitionName(static_cast<const sObjDef*>(nullptr)), "");

    sObsDef obs{};
    SetFieldText(obs.name, "Gyro %s heading");  // taken as text, never as a format
    EXPECT_EQ(GetDefinitionName(&obs), "Gyro %s heading");
    sNodeDef node{};
    SetFieldText(node.name, "CRP");
    EXPECT_EQ(GetDefinitionName(&node), "CRP");

    // An object name filling its field has no NUL: read to the field's end.
    sObjDef vessel{};
    sObjDef::Init(vessel);
    vessel.id = 7;
    // Fills the field to its last byte, so the reader must stop at the field's size; looking for a
    // terminator would run into the members after it.
    std::memset(vessel.name, 'V', sizeof vessel.name);
    const std::string fullName(sizeof vessel.name, 'V');
    EXPECT_EQ(GetDefinitionName(&vessel), fullName);

    // The object's name is used when the choice equals its id, 7, or is 0. Another positive
    // choice, such as 8, reads as a number, and the negative ones don't depend on the object
    // passed.
    SetFieldText(vessel.name, "Surveyor");
    EXPECT_EQ(GetVesselObjectText(7, &vessel), "Surveyor");
    EXPECT_EQ(GetVesselObjectText(0, &vessel), "Surveyor");
    EXPECT_EQ(GetVesselObjectText(8, &vessel), "Vessel Object 8");
    EXPECT_EQ(GetVesselObjectText(-1, &vessel), "Master Vessel Object");
    EXPECT_EQ(GetVesselObjectText(-2, &vessel), "Mean of All Objects");
    EXPECT_EQ(GetVesselObjectText(-7, &vessel), "Undefined");
    for (std::int32_t choice : {-2, 0, 7, 8}) EXPECT_EQ(GetVesselObjectText(choice, nullptr), "???");
}

}  // namespace
