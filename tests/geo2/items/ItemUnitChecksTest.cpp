#include "geo2/items/DatumItems.h"
#include "geo2/items/GeodeticItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace {

using namespace Orv::geo2;

constexpr double kPi = std::numbers::pi;

unit_of_measure make(const std::string& name, double factor, std::int32_t type) {
    unit_of_measure u(1.0, type);
    u.set_name(name);
    u.set_factor(factor);  // as given, also 0 or negative
    return u;
}

void expect_unit(const unit_of_measure& got, const unit_of_measure& want) {
    EXPECT_EQ(got.name(), want.name());
    EXPECT_EQ(got.alias(), want.alias());
    EXPECT_EQ(got.item_authority(), want.item_authority());
    EXPECT_EQ(got.factor(), want.factor());
    EXPECT_EQ(got.type(), want.type());
}

// A datum-like item whose default unit is the metre and whose default area
// is the world of the datums.
class length_item : public geodetic_item {
public:
    length_item() : geodetic_item("item") {}
    void put_unit(const unit_of_measure& u) { unit_ = u; }
    void put_area(const radian_area& a) { area_ = a; }
    void reset_unit() override {
        unit_ = unit_of_measure::meter();
        check_unit();
    }
    void reset_area() override {
        area_ = radian_area("World", -kPi, kPi, -kPi / 2, kPi / 2);
        area_.set_authority(authority("EPSG", 1262));
        check_area();
    }
};

class method_units : public geodetic_method_item {
public:
    method_units() : geodetic_method_item("projection") {}
    void set_default_units() override {
        set_linear_unit(unit_of_measure::meter());
        set_angular_unit(unit_of_measure::degree());
        set_scale_unit(unit_of_measure::unity());
    }
    void reset_area() override {}
};

class model_units : public geodetic_model_item {
public:
    model_units() : geodetic_model_item("model") {}
    void set_default_units() override {}
    void reset_area() override {}
    unit_of_measure& angular() { return angular_; }
    unit_of_measure& linear() { return linear_; }
};

TEST(ItemUnits, CompositeDefaults) {
    const length_item item;
    EXPECT_EQ(item.name(), "item");
    EXPECT_EQ(item.status(), status_none);
    EXPECT_EQ(item.authority_code(), -1);
    expect_unit(item.unit(), unit_of_measure(1.0, 0));
    EXPECT_EQ(item.area().name(), "");
    EXPECT_EQ(item.area().authority_code(), -1);
    EXPECT_TRUE(item.area_equals(radian_area(-kPi, kPi, -kPi / 2, kPi / 2)));
    EXPECT_EQ(item.area().west().value(), -kPi);
    EXPECT_EQ(item.area().north().value(), kPi / 2);

    const method_units method;
    EXPECT_EQ(method.method_name(), "");
    EXPECT_EQ(method.method_authority(), authority());
    for (const unit_of_measure* u : {&method.linear_unit(), &method.angular_unit(), &method.scale_unit()})
        expect_unit(*u, unit_of_measure(1.0, 0));
}

TEST(ItemUnits, CompositeCopiesEveryPart) {
    length_item item;
    item.set_status(static_cast<status_type_t>(3));
    item.set_authority(authority("EPSG", 6326));
    item.put_unit(unit_of_measure::degree());
    item.put_area(radian_area("Europe", -0.5, 0.7, 0.6, 1.4));
    const length_item copy(item);
    EXPECT_EQ(copy.name(), "item");
    EXPECT_EQ(copy.status(), 3);
    EXPECT_EQ(copy.item_authority(), authority("EPSG", 6326));
    expect_unit(copy.unit(), unit_of_measure::degree());
    EXPECT_EQ(copy.area().name(), "Europe");
    EXPECT_TRUE(copy.area_equals(item.area()));

    const datum_item datum("WGS 84");
    EXPECT_EQ(datum.datum().name(), "WGS 84");
    EXPECT_EQ(datum.datum().index(), -1);
    EXPECT_EQ(datum.datum().authority_code(), -1);
    const datums_item datums;
    for (int i = 0; i < datums_item::entry_count; ++i) {
        EXPECT_EQ(datums.entry(i).name(), "");
        EXPECT_EQ(datums.entry(i).index(), -1);
    }
}

TEST(ItemUnits, UnitItemCheck) {
    struct Case {
        const char* what;
        unit_of_measure unit;
        unit_of_measure expected;
    };
    const unit_of_measure chain = make("chain", 20.1168, 1);
    const Case cases[] = {
        {"named stays", chain, chain},
        {"named, predefined factor, stays", make("feet", 0.3048, 1), make("feet", 0.3048, 1)},
        {"unnamed predefined factor", make("", 0.3048, 1), unit_of_measure::foot()},
        {"unnamed angle", make("", kPi / 180, 2), unit_of_measure::degree()},
        {"unnamed other factor", make("", 0.5, 1), make("", 0.5, 1)},
        {"unnamed of unset kind", make("", 0.3048, 0), make("", 0.3048, 0)},
        {"factor 0", make("foot", 0.0, 1), unit_of_measure::meter()},
        {"negative", make("foot", -0.3048, 1), unit_of_measure::meter()},
        {"tiny", make("foot", 1e-12, 1), unit_of_measure::meter()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        length_item item;
        item.put_unit(c.unit);
        item.check_unit();
        expect_unit(item.unit(), c.expected);
    }
}

TEST(ItemUnits, MethodUnitChecksPerKind) {
    struct Slot {
        const char* what;
        std::int32_t kind;
        unit_of_measure predefined;  // of factor `factor` for this kind
        double factor;
        unit_of_measure fallback;
        std::function<void(method_units&, const unit_of_measure&)> set;
        std::function<const unit_of_measure&(const method_units&)> get;
    };
    const Slot slots[] = {
        {"linear", 1, unit_of_measure::foot(), 0.3048, unit_of_measure::meter(),
         [](method_units& m, const unit_of_measure& u) { m.set_linear_unit(u); },
         [](const method_units& m) -> const unit_of_measure& { return m.linear_unit(); }},
        {"angular", 2, unit_of_measure::degree(), kPi / 180, unit_of_measure::degree(),
         [](method_units& m, const unit_of_measure& u) { m.set_angular_unit(u); },
         [](const method_units& m) -> const unit_of_measure& { return m.angular_unit(); }},
        {"scale", 3, unit_of_measure::part_per_million(), 1e-6, unit_of_measure::unity(),
         [](method_units& m, const unit_of_measure& u) { m.set_scale_unit(u); },
         [](const method_units& m) -> const unit_of_measure& { return m.scale_unit(); }},
    };
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.what);
        struct Case {
            const char* what;
            unit_of_measure unit;
            unit_of_measure expected;
        };
        // Unnamed units of unset type (0): the slot's kind decides the look-up.
        const Case cases[] = {
            {"named", make("mine", 0.5, s.kind), make("mine", 0.5, s.kind)},
            {"unnamed predefined factor", make("", s.factor, 0), s.predefined},
            {"unnamed other factor", make("", 0.5, s.kind), make("", 0.5, s.kind)},
            {"factor 0", make("mine", 0.0, s.kind), s.fallback},
            {"negative", make("mine", -0.5, s.kind), s.fallback},
            {"tiny", make("mine", 1e-12, s.kind), s.fallback},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            method_units m;
            s.set(m, c.unit);
            expect_unit(s.get(m), c.expected);
        }
        // Setting a unit to itself still checks it.
        method_units m;
        s.set(m, make("", s.factor, 0));
        s.set(m, s.get(m));
        expect_unit(s.get(m), s.predefined);
    }
}

TEST(ItemUnits, UnnamedPiOver180BecomesTheDegree) {
    method_units m;
    m.set_angular_unit(unit_of_measure(kPi / 180, 0));
    EXPECT_EQ(m.angular_unit().name(), "degree");
    EXPECT_EQ(m.angular_unit().alias(), "\xC2\xB0");
    EXPECT_EQ(m.angular_unit().item_authority(), authority("EPSG", 9102));
    EXPECT_EQ(m.angular_unit().type(), 2);
}

TEST(ItemUnits, ModelUnitChecksByKind) {
    struct Case {
        const char* what;
        bool angular;
        unit_of_measure unit;
        std::int32_t kind;
        unit_of_measure expected;
    };
    const Case cases[] = {
        {"kind 0 keeps a named unit", false, make("metre", 1.0, 1), 0, make("metre", 1.0, 1)},
        {"kind 1 replaces a named unit", false, make("metre", 1.0, 1), 1, unit_of_measure::meter()},
        {"kind 2 replaces a named angle", true, make("deg", kPi / 180, 2), 2, unit_of_measure::degree()},
        {"kind 0, unnamed: its own type", false, make("", 0.3048, 1), 0, unit_of_measure::foot()},
        {"kind 0, unnamed of unset type", false, make("", 0.3048, 0), 0, make("", 0.3048, 0)},
        {"kind 1, no predefined factor", false, make("chain", 20.1168, 1), 1, make("chain", 20.1168, 1)},
        {"angular factor 0", true, make("deg", 0.0, 2), 0, unit_of_measure::degree()},
        {"linear negative", false, make("metre", -1.0, 1), 1, unit_of_measure::meter()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model_units m;
        unit_of_measure& slot = c.angular ? m.angular() : m.linear();
        slot = c.unit;
        if (c.angular) m.check_angular_unit(c.kind);
        else m.check_linear_unit(c.kind);
        expect_unit(c.angular ? m.angular_unit() : m.linear_unit(), c.expected);
    }
}

// The name-and-factor setters make a new unit: the old alias and authority
// do not stay with another name or factor.
TEST(ItemUnits, NameAndFactorSetters) {
    {
        SCOPED_TRACE("foot over the metre");
        method_units m;
        m.set_default_units();
        m.set_linear_unit("foot", 0.3048);
        expect_unit(m.linear_unit(), make("foot", 0.3048, 1));
        expect_unit(unit_of_measure::resolve(m.linear_unit(), 1), unit_of_measure::foot());
    }
    {
        SCOPED_TRACE("same name and factor keep the identity");
        method_units m;
        m.set_default_units();
        m.set_angular_unit("degree", kPi / 180);
        expect_unit(m.angular_unit(), unit_of_measure::degree());
    }
    {
        SCOPED_TRACE("type set by the slot");
        method_units m;
        m.set_scale_unit("ppm", 1e-6);
        expect_unit(m.scale_unit(), make("ppm", 1e-6, 3));
        m.set_angular_unit("", kPi / 200);
        expect_unit(m.angular_unit(), unit_of_measure::grad());
    }
    {
        SCOPED_TRACE("factor 0 falls back to the default");
        method_units m;
        m.set_default_units();
        m.set_linear_unit("foot", 0.0);
        expect_unit(m.linear_unit(), unit_of_measure::meter());
        m.set_angular_unit("grad", -0.5);
        expect_unit(m.angular_unit(), unit_of_measure::degree());
        m.set_scale_unit("ppb", 1e-12);
        expect_unit(m.scale_unit(), unit_of_measure::unity());
    }
    {
        SCOPED_TRACE("model units");
        model_units m;
        m.set_linear_unit(unit_of_measure::meter());
        m.set_linear_unit("foot", 0.3048);
        expect_unit(m.linear_unit(), make("foot", 0.3048, 1));  // type left as it was
        m.set_angular_unit("grad", 0.0);
        expect_unit(m.angular_unit(), unit_of_measure::degree());
        m.set_angular_unit(unit_of_measure(kPi / 180, 2));
        expect_unit(m.angular_unit(), unit_of_measure::degree());
        m.set_linear_unit("", 0.3048);  // unnamed, type 1 kept: its predefined unit
        expect_unit(m.linear_unit(), unit_of_measure::foot());
    }
}

TEST(ItemAreas, CheckFallsBackToTheDefault) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        radian_area area;
        bool kept;
    };
    const Case cases[] = {
        {"ordinary", radian_area("Europe", -0.5, 0.7, 0.6, 1.4), true},
        {"a point", radian_area("point", 0.1, 0.1, 0.2, 0.2), true},
        {"west 1, east -1", radian_area("inverted", 1, -1, 0, 1), false},
        {"south above north", radian_area("inverted", 0, 1, 1, 0), false},
        {"NaN west", radian_area("nan", nan, 1, 0, 1), false},
        {"NaN north", radian_area("nan", 0, 1, 0, nan), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        length_item item;
        item.put_area(c.area);
        item.check_area();
        if (c.kept) {
            EXPECT_EQ(item.area().name(), c.area.name());
            EXPECT_TRUE(item.area_equals(c.area));
        } else {
            EXPECT_EQ(item.area().name(), "World");
            EXPECT_EQ(item.area().item_authority(), authority("EPSG", 1262));
            EXPECT_TRUE(item.area_equals(world_radian_area()));
        }
    }
}

TEST(ItemAreas, AreaEqualsWithinTolerance) {
    const radian_area base("a", -0.5, 0.7, 0.6, 1.4);
    struct Case {
        double dw, de, ds, dn;
        bool equal;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},
        {1.5e-5, -1.5e-5, 1.5e-5, -1.5e-5, true},
        {1.6e-5, 0, 0, 0, false},
        {0, -1.6e-5, 0, 0, false},
        {0, 0, 1.6e-5, 0, false},
        {0, 0, 0, -1.6e-5, false},
        {std::nan(""), 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dw << " " << c.de << " " << c.ds << " " << c.dn);
        length_item item;
        item.put_area(base);
        const radian_area other("another name", -0.5 + c.dw, 0.7 + c.de, 0.6 + c.ds, 1.4 + c.dn);
        EXPECT_EQ(item.area_equals(other), c.equal);
    }
}

}  // namespace
