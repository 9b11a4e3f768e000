#pragma once
// A geodetic datum operation (type 1) between "A" geographic and "A"
// geocentric over a transform that shifts every coordinate and counts its
// calls, so that a test sees when the node computes. Other kinds and type
// codes can be given; a mark makes its results carry those flags through the
// work position, as the grid and polynomial operations' do.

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
    test_operation() : test_operation(0x0112, 0x1011) {}
    test_operation(std::uint16_t source_kind, std::uint16_t target_kind, std::int32_t type = 1)
        : operation(source_kind, target_kind, "A", "A", type), forward_(1.0, &calls), reverse_(-1.0, &calls) {}
    test_operation(const test_operation& o)
        : operation(o), forward_(1.0, &calls), reverse_(-1.0, &calls), mark(o.mark) {}

    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override { out = std::make_unique<test_operation>(*this); }
    Orv::geo2::position_item& forward(const Orv::geo2::position_item& p) override {
        return run(p, true, forward_);
    }
    Orv::geo2::position_item& reverse(const Orv::geo2::position_item& p) override {
        return run(p, false, reverse_);
    }

    Orv::geo2::position_item& source_side() { return source_; }
    Orv::geo2::position_item& target_side() { return target_; }

    int calls = 0;

private:
    Orv::geo2::position_item& run(const Orv::geo2::position_item& p, bool forward, const counting_shift& shift) {
        if (mark == 0) return step(p, forward, [&](auto& out, const auto& in) { shift.apply(out, in); });
        return step(
            p, forward, [] { return true; },
            [&](auto& out, const auto& in) {
                shift.apply(work_b_.point, in);
                work_b_.set_mask = static_cast<std::uint16_t>(Orv::geo2::mask_point | mark);
                out = work_b_.point;
            },
            true);
    }

    counting_shift forward_;
    counting_shift reverse_;

public:
    std::uint16_t mark = 0;
};

}  // namespace OrvTest
