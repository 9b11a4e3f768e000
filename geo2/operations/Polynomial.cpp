/*
 * Supplies the shared instantiations of the tensor-product polynomials and the clone and inverse
 * methods of the triangular ones, for degrees 2 to 6.
 */
#include "geo2/operations/Polynomial.h"

#include <string>

namespace Orv::geo2 {

// The header declares these extern, so a degree removed here would leave its users without
// definitions when linking.
template class polynomial<2>;
template class polynomial<3>;
template class polynomial<4>;
template class polynomial<5>;
template class polynomial<6>;

// #N puts the degree into the message: N = 3 reports geo2::polynomial_3.
#define ORV_GEO2_TRIANGULAR_POLYNOMIAL_SLOTS(N)                                                  \
    void polynomial_##N::clone(std::unique_ptr<transform>& out) const {                         \
        out = std::make_unique<polynomial_##N>(*this);                                          \
    }                                                                                           \
    void polynomial_##N::inverse(std::unique_ptr<transform>&) const {                           \
        throw geo_error("geo2::polynomial_" #N " has NO inverse");                              \
    }

ORV_GEO2_TRIANGULAR_POLYNOMIAL_SLOTS(2)
ORV_GEO2_TRIANGULAR_POLYNOMIAL_SLOTS(3)
ORV_GEO2_TRIANGULAR_POLYNOMIAL_SLOTS(4)
ORV_GEO2_TRIANGULAR_POLYNOMIAL_SLOTS(5)
ORV_GEO2_TRIANGULAR_POLYNOMIAL_SLOTS(6)

#undef ORV_GEO2_TRIANGULAR_POLYNOMIAL_SLOTS

}  // namespace Orv::geo2
