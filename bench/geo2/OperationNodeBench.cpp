#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "geo2/operations/Identity.h"
#include "geo2/operations/Operation.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// A node that holds an identity, as the datum-less links of a chain do.
class identity_operation : public operation {
public:
    identity_operation() : operation(kind_geocentric, kind_geocentric, "A", "B", 0) { set_crs_names("A", "A", false); }
    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override { out = std::make_unique<identity_operation>(*this); }
    position_item& forward(const position_item& p) override {
        return step(p, true, [this](vertex<double>& out, const vertex<double>& in) { id_.apply(out, in); });
    }
    position_item& reverse(const position_item& p) override {
        return step(p, false, [this](vertex<double>& out, const vertex<double>& in) { id_.apply(out, in); });
    }

private:
    identity id_;
};

void BM_ForwardNewPoint(benchmark::State& state) {
    identity_operation op;
    position_item p("A", kind_geocentric, {3875000.0, 332000.0, 5029000.0});
    for (auto _ : state) {
        p.point.x += 1.0;
        benchmark::DoNotOptimize(op.forward(p));
    }
}
BENCHMARK(BM_ForwardNewPoint);

void BM_ForwardSamePoint(benchmark::State& state) {
    identity_operation op;
    const position_item p("A", kind_geocentric, {3875000.0, 332000.0, 5029000.0});
    for (auto _ : state) benchmark::DoNotOptimize(op.forward(p));
}
BENCHMARK(BM_ForwardSamePoint);

void BM_IdentityDirect(benchmark::State& state) {
    const identity id;
    const transform& t = id;
    vertex<double> in{3875000.0, 332000.0, 5029000.0};
    vertex<double> out;
    for (auto _ : state) {
        in.x += 1.0;
        benchmark::DoNotOptimize(t.apply(out, in));
    }
}
BENCHMARK(BM_IdentityDirect);

void BM_PositionItemLongName(benchmark::State& state) {
    const std::string name = "European Terrestrial Reference System 1989 geocentric";  // beyond the small-string limit
    for (auto _ : state) {
        position_item p(name, 4936, kind_geocentric, {1.0, 2.0, 3.0});
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PositionItemLongName);

}  // namespace
