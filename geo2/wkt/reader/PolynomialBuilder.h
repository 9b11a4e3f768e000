#pragma once
// What the polynomial builder of the WKT reader gathers from PARAMETER
// nodes. The coefficient tables are dimension × dimension, row by row: the
// coefficient of u^i·v^j at i × dimension + j.

#include <cstdint>
#include <vector>

#include "geo2/items/AreaOfUse.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2::wkt {

// Far beyond the terms of any polynomial method (the reversible polynomial
// of degree 13 needs 14), small enough that a table never strains memory.
inline constexpr std::int32_t max_polynomial_dimension = 16;

struct polynomial_parameters {
    vertex<double> offsets;  // as written; a UNIT does not convert them
    double source_factor = 1.0;
    double target_factor = 1.0;
    std::int32_t dimension = 0;
    std::vector<double> a_table;
    std::vector<double> b_table;
};

// The variant-0 table of that dimension as the triangular list of degree
// dimension - 1 (u^i·v^j at k(k + 1)/2 + j, k = i + j). False, the list
// unchanged, when an entry above that degree is not 0: it has no place.
bool fold_polynomial_table(const std::vector<double>& table, std::int32_t dimension, std::vector<double>& list);

}  // namespace Orv::geo2::wkt
