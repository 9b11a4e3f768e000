#pragma once
// The Molodensky datum shifts between the geographic coordinates of two
// ellipsoids, from the three geocentric translations between the datums'
// centres: the standard formulas and the abridged ones (optionally evaluated
// a second time at the shifted point and averaged). Until their formulas are
// built, apply and inverse throw geo_error naming the class.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/items/Ellipsoid.h"
#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

// Geographic on both sides.
class molodensky_base : public transform {
public:
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_geographic; }

    const ellipsoid& source_ellipsoid() const { return source_; }
    const ellipsoid& target_ellipsoid() const { return target_; }
    // dX, dY, dZ in metres, from the source datum's centre to the target's.
    const vertex<double>& translations() const { return translations_; }

protected:
    molodensky_base(const ellipsoid& source, const ellipsoid& target, const vertex<double>& translations)
        : source_(source), target_(target), translations_(translations) {}

private:
    ellipsoid source_;
    ellipsoid target_;
    vertex<double> translations_;
};

class molodensky : public molodensky_base {
public:
    molodensky(const ellipsoid& source, const ellipsoid& target, const vertex<double>& translations)
        : molodensky_base(source, target, translations) {}

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::int32_t method_code() const override { return 9604; }
    std::string method_name() const override { return "Molodensky"; }
    std::uint32_t tag() const override { return make_tag('f', 's', 'm', 'o'); }
};

class molodensky_abridged : public molodensky_base {
public:
    // two_pass: the shifts are evaluated again at the shifted point and the
    // mean of both applied.
    molodensky_abridged(const ellipsoid& source, const ellipsoid& target, const vertex<double>& translations,
                        bool two_pass = false)
        : molodensky_base(source, target, translations), two_pass_(two_pass) {}

    bool two_pass() const { return two_pass_; }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::int32_t method_code() const override { return 9605; }
    std::string method_name() const override { return "Abridged Molodensky"; }
    std::uint32_t tag() const override { return make_tag('f', 'a', 'm', 'o'); }

private:
    bool two_pass_ = false;
};

}  // namespace Orv::geo2
