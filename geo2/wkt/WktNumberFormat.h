#pragma once
// How many digits a number written into WKT carries: enough to reproduce a
// position to about 0.1 mm and no more, so that one definition always gives
// one text.

#include <cstdint>
#include <string>

#include "foundation/text/StringUtils.h"
#include "geo2/items/UnitOfMeasure.h"

namespace Orv::geo2::wkt {

// notation: Orv::kNotationFixed or Orv::kNotationScientific.
struct number_format {
    int digits = 0;
    int notation = Orv::kNotationFixed;
};

class precision {
public:
    virtual ~precision() = default;
    // The digits after the point for a value of that magnitude (never negative).
    virtual int digits(double magnitude) const = 0;
    // Scientific below 1e-5 and above 1e8, fixed otherwise; {0, fixed} for a zero.
    number_format format_of(double x) const;
};

class with_extra_decimals {
public:
    explicit with_extra_decimals(int extra) : extra_decimals_(extra < 0 ? 0 : extra) {}
    int extra_decimals() const { return extra_decimals_; }

protected:
    int extra_decimals_;
};

class fixed_precision : public precision {
public:
    explicit fixed_precision(int decimals) : decimals_(decimals) {}
    int digits(double) const override { return decimals_; }
    int decimals() const { return decimals_; }

private:
    int decimals_;
};

// 9 digits for tiny and huge values, otherwise fewer as the value grows.
class balanced_precision : public precision, public with_extra_decimals {
public:
    explicit balanced_precision(int extra) : with_extra_decimals(extra) {}
    int digits(double magnitude) const override;
};

// Digits for 0.1 mm (or 0.5 microseconds) in the value's unit, whatever its
// magnitude; a unit of unset type falls back to the balanced rule. The unit
// is given as a unit of measure or by its type code and its factor to the base
// unit of that type.
class unit_based_precision : public precision, public with_extra_decimals {
public:
    unit_based_precision(std::int32_t unit_type, double unit_factor, int extra)
        : with_extra_decimals(extra), type_(unit_type), factor_(unit_factor) {}
    unit_based_precision(const Orv::geo2::unit_of_measure& unit, int extra)
        : unit_based_precision(unit.type(), unit.factor(), extra) {}
    int digits(double magnitude) const override;

private:
    std::int32_t type_;
    double factor_;
};

// "0" within the machine epsilon of zero; trailing zeros of fixed notation removed.
std::string format_wkt_number(double x, const precision& policy);
// fixed_decimals >= 0: that many decimals; otherwise balanced with extra_decimals.
std::string format_wkt_number(double x, int fixed_decimals, int extra_decimals);

}  // namespace Orv::geo2::wkt
