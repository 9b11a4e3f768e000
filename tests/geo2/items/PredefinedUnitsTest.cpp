/*
 * Pins the catalogue of predefined units and the two ways of matching a unit against it. The first
 * test walks a table of factory functions and checks names, aliases and codes, then the factors
 * down to the last bit. The second runs find_predefined and resolve over one table of inputs and
 * compares the results field by field. Finding returns the unit unchanged when nothing matches,
 * whereas resolving also labels an unnamed unit as user defined.
 */
#include "geo2/items/UnitOfMeasure.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace {

using namespace Orv::geo2;

// Builds an expected or an input unit with its labels in one expression. Leaving out the last two
// arguments gives the authority of a unit that has none.
unit_of_measure unit(const std::string& name, const std::string& alias, double factor, std::int32_t type,
                     const std::string& authority_name = "", std::int32_t code = -1) {
    unit_of_measure u(factor, type);
    u.set_name(name);
    u.set_alias(alias);
    u.set_authority(authority(authority_name, code));
    return u;
}

TEST(PredefinedUnits, CatalogueIdentity) {
    // Names, aliases and codes are the catalogue's own; aliases are UTF-8.
    struct Case {
        // A pointer to the factory rather than a finished unit, so the unit is built inside the
        // loop under its SCOPED_TRACE.
        unit_of_measure (*make)();
        const char* name;
        std::string alias;
        std::int32_t code;
    };
    const Case cases[] = {
        {&unit_of_measure::meter, "meter", "m", 9001},
        {&unit_of_measure::millimeter, "millimeter", "mm", 1025},
        {&unit_of_measure::foot, "foot", "ft", 9002},
        {&unit_of_measure::us_survey_foot, "US survey foot", "ftUS", 9003},
        {&unit_of_measure::nautical_mile, "nautical mile", "NM", 9030},
        {&unit_of_measure::unknown, "unknown", "??", 1033},
        {&unit_of_measure::fathom, "fathom", "fm", 9014},
        {&unit_of_measure::yard, "yard", "yd", 9096},
        {&unit_of_measure::link, "link", "lk", 9098},
        {&unit_of_measure::radian, "radian", "rad", 9101},
        {&unit_of_measure::microradian, "microradian", "\xC2\xB5rad", 9109},
        {&unit_of_measure::degree, "degree", "\xC2\xB0", 9102},
        {&unit_of_measure::arcminute, "arcminute", "'", 9103},
        {&unit_of_measure::arcsecond, "arcsecond", "\"", 9104},
        {&unit_of_measure::milliarcsecond, "milliarcsecond", "mas", 1031},
        {&unit_of_measure::grad, "grad", "gon", 9105},
        {&unit_of_measure::unity, "unity", " ", 9201},
        {&unit_of_measure::part_per_million, "part per million", "ppm", 9202},
        {&unit_of_measure::part_per_billion, "part per billion", "ppb", 1028},
        {&unit_of_measure::second, "second", "s", 1040},
        {&unit_of_measure::year, "year", "yr", 1029},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unit_of_measure u = c.make();
        EXPECT_EQ(u.name(), c.name);
        EXPECT_EQ(u.alias(), c.alias);
        // The rows hold just the code because these units share the authority name EPSG.
        EXPECT_EQ(u.item_authority(), authority("EPSG", c.code));
        EXPECT_TRUE(u.is_valid());
    }
    // Sizes are bytes, not characters: the degree sign takes two bytes in UTF-8, and the micro
    // sign's two plus "rad" make five. A Latin-1 alias would be one byte shorter.
    EXPECT_EQ(unit_of_measure::degree().alias().size(), 2u);
    EXPECT_EQ(unit_of_measure::microradian().alias().size(), 5u);
    EXPECT_EQ(unit_of_measure::arcsecond().alias().size(), 1u);

    // The doubles the catalogue carries, to the last bit.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(unit_of_measure::us_survey_foot().factor()), 0x3FD381DA6A827038u);
    // The catalogue's factor is a neighbouring double and not the quotient. Recomputing it as
    // 1200/3937 would alter the last bits and fail the check above.
    EXPECT_NE(unit_of_measure::us_survey_foot().factor(), 1200.0 / 3937.0);
    // A 17-digit literal reads back as one exact double, so EXPECT_EQ is meant here; a tolerance
    // would hide a changed last digit.
    EXPECT_EQ(unit_of_measure::degree().factor(), 0.017453292519943295);
    EXPECT_EQ(unit_of_measure::arcminute().factor(), 0.0002908882086657216);
    EXPECT_EQ(unit_of_measure::arcsecond().factor(), 4.84813681109536e-06);
    EXPECT_EQ(unit_of_measure::milliarcsecond().factor(), 4.8481368110953594e-09);
    EXPECT_EQ(unit_of_measure::grad().factor(), 0.015707963267948967);
}

TEST(PredefinedUnits, FindPredefinedAndResolve) {
    enum Op { Find, Resolve };
    struct Case {
        const char* what;
        Op op;
        unit_of_measure u;
        // The kind asked for, which can differ from the unit's own type. Tens are dropped, so 11
        // searches lengths and 14 times, while 0 and 5 match no group.
        std::int32_t kind;
        unit_of_measure expected;
    };
    // A unit with a name of its own but neither alias nor authority; 20.1168 matches no catalogue
    // length, so resolving must keep it as it is.
    const unit_of_measure chain = unit("chain", "", 20.1168, 1);
    // Has an authority but no alias, and 0.5 matches no entry: resolving must not relabel it as
    // user defined.
    const unit_of_measure orv_half = unit("half", "", 0.5, 1, "ORV", 5);
    // The factor decides within a kind: 1.0 is meter, radian, unity or second depending on it. The
    // match allows tiny differences: 0.3048006096012192 finds the US survey foot, but 0.3048 +
    // 1e-12 no longer finds the foot. A unit with both alias and authority, such as degree, is
    // returned as it is even for kind 1. An unnamed 0.5 with no match becomes "user defined" with
    // the kind as its type, and with type 1 when the kind is 0.
    const Case cases[] = {
        {"0.3048 length", Find, unit_of_measure(0.3048, 0), 1, unit_of_measure::foot()},
        {"0.3048 angle", Find, unit_of_measure(0.3048, 0), 2, unit_of_measure(0.3048, 0)},
        {"kind 11 searches lengths", Find, unit_of_measure(0.3048, 0), 11, unit_of_measure::foot()},
        {"kind 0 searches nothing", Find, unit_of_measure(0.3048, 1), 0, unit_of_measure(0.3048, 1)},
        {"kind 5 searches nothing", Find, unit_of_measure(1.0, 1), 5, unit_of_measure(1.0, 1)},
        {"1200/3937 within 1e-13", Find, unit_of_measure(0.3048006096012192, 1), 1,
         unit_of_measure::us_survey_foot()},
        {"0.3048 + 1e-12", Find, unit_of_measure(0.3048 + 1e-12, 1), 1, unit_of_measure(0.3048 + 1e-12, 1)},
        {"1.0 length", Find, unit_of_measure(1.0, 0), 1, unit_of_measure::meter()},
        {"1.0 angle", Find, unit_of_measure(1.0, 0), 2, unit_of_measure::radian()},
        {"1.0 scale", Find, unit_of_measure(1.0, 0), 3, unit_of_measure::unity()},
        {"1.0 time", Find, unit_of_measure(1.0, 0), 4, unit_of_measure::second()},
        {"1.0 kind 14", Find, unit_of_measure(1.0, 0), 14, unit_of_measure::second()},
        {"0.01 is unknown", Find, unit_of_measure(0.01, 1), 1, unit_of_measure::unknown()},
        {"1e-6 angle", Find, unit_of_measure(1e-6, 0), 2, unit_of_measure::microradian()},
        {"1e-6 scale", Find, unit_of_measure(1e-6, 0), 3, unit_of_measure::part_per_million()},
        {"a name does not stop the search", Find, unit("metre", "", 1.0, 1), 1, unit_of_measure::meter()},
        {"negative factor", Find, unit_of_measure(-1.0, 1), 1, unit_of_measure(-1.0, 1)},
        {"degree unchanged", Resolve, unit_of_measure::degree(), 2, unit_of_measure::degree()},
        {"degree unchanged whatever the kind", Resolve, unit_of_measure::degree(), 1, unit_of_measure::degree()},
        {"unnamed 0.5 length", Resolve, unit_of_measure(0.5, 0), 1, unit("user defined", "user", 0.5, 1)},
        {"unnamed 0.5 kind 0", Resolve, unit_of_measure(0.5, 0), 0, unit("user defined", "user", 0.5, 1)},
        {"unnamed 0.5 scale", Resolve, unit_of_measure(0.5, 0), 3, unit("user defined", "user", 0.5, 3)},
        {"unnamed -0.5 angle", Resolve, unit_of_measure(-0.5, 0), 2, unit("user defined", "user", -0.5, 2)},
        {"chain kept", Resolve, chain, 1, chain},
        {"unnamed foot", Resolve, unit_of_measure(0.3048, 0), 1, unit_of_measure::foot()},
        {"authority without alias finds its alias", Resolve, unit("metre", "", 1.0, 1, "EPSG", 9001), 1,
         unit_of_measure::meter()},
        {"authority without alias, no match", Resolve, orv_half, 1, orv_half},
        {"alias without authority", Resolve, unit("metre", "m", 1.0, 1), 1, unit_of_measure::meter()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both operations take the same arguments, so one table serves them and a row merely picks
        // which is called.
        const unit_of_measure got =
            c.op == Find ? unit_of_measure::find_predefined(c.u, c.kind) : unit_of_measure::resolve(c.u, c.kind);
        // Compared field by field so that a failure shows which field is off, and so that the
        // result does not lean on the unit's own equality.
        EXPECT_EQ(got.name(), c.expected.name());
        EXPECT_EQ(got.alias(), c.expected.alias());
        EXPECT_EQ(got.item_authority(), c.expected.item_authority());
        // On a match this is the factor of the catalogue entry, not the one searched with; without
        // a match the input's factor comes back exactly, negative ones included.
        EXPECT_EQ(got.factor(), c.expected.factor());
        // A failed search does not stamp the kind on the unit: 0.3048 of type 0, searched as an
        // angle, still has type 0. Resolving does, as the user defined rows show.
        EXPECT_EQ(got.type(), c.expected.type());
    }
}

}  // namespace
