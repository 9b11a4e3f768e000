#include "geo2/operations/Molodensky.h"

#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

namespace {
[[noreturn]] void not_available(const char* what) {
    throw geo_error(std::string("geo2::") + what + " is not available yet");
}
}  // namespace

vertex<double>& molodensky::apply(vertex<double>&, const vertex<double>&) const { not_available("molodensky"); }

void molodensky::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<molodensky>(*this); }

void molodensky::inverse(std::unique_ptr<transform>&) const { not_available("molodensky inverse"); }

vertex<double>& molodensky_abridged::apply(vertex<double>&, const vertex<double>&) const {
    not_available("molodensky_abridged");
}

void molodensky_abridged::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<molodensky_abridged>(*this);
}

void molodensky_abridged::inverse(std::unique_ptr<transform>&) const { not_available("molodensky_abridged inverse"); }

}  // namespace Orv::geo2
