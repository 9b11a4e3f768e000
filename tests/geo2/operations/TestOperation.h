#pragma once
// A geodetic datum operation (type 1) between "A" geographic and "A"
// geocentric over a transform that shifts every coordinate and counts its
// calls, so that a test sees when the node computes.

#include <memory>

#include "geo2/operations/Operation.h"

namespace OrvTest {

class counting_shift : public Orv::geo2::transform {
public:
    counting_shift(double d, int* calls) : d_(d), calls_(calls) {}
    Orv::vertex<double>& apply(Orv::vertex<double>& out, const Orv::vertex<double>& in) const override {
        ++*calls_;
        out = {in.x + d_, in.y + d_, in.z + d_};
        return out;
    }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<counting_shift>(*this); }
    void inverse(std::unique_ptr<transform>& out) const override {
        out = std::make_unique<counting_shift>(-d_, calls_);
    }

private:
    double d_;
    int* calls_;
};

class test_operation : public Orv::geo2::operation {
public:
    test_operation() : operation(0x0112, 0x1011, "A", "A", 1), forward_(1.0, &calls), reverse_(-1.0, &calls) {}
    test_operation(const test_operation& o) : operation(o), forward_(1.0, &calls), reverse_(-1.0, &calls) {}

    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override { out = std::make_unique<test_operation>(*this); }
    Orv::geo2::position_item& forward(const Orv::geo2::position_item& p) override {
        return step(p, true, [this](auto& out, const auto& in) { forward_.apply(out, in); });
    }
    Orv::geo2::position_item& reverse(const Orv::geo2::position_item& p) override {
        return step(p, false, [this](auto& out, const auto& in) { reverse_.apply(out, in); });
    }

    Orv::geo2::position_item& source_side() { return source_; }
    Orv::geo2::position_item& target_side() { return target_; }

    int calls = 0;

private:
    counting_shift forward_;
    counting_shift reverse_;
};

}  // namespace OrvTest
