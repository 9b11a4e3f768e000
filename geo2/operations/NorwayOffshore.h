#pragma once
// The reverse Norway offshore transformations: each holds copies of the
// static Helmert sets it applies (1991: A, D; 2001: D, B, C). The sets
// themselves are static objects of the library and are copied in once they
// exist; a transformation built before holds none.

#include <vector>

#include "geo2/operations/Affine.h"

namespace Orv::geo2 {

class reverse_norway_offshore_1991 {
public:
    reverse_norway_offshore_1991() = default;
    const std::vector<affine>& sets() const { return sets_; }

private:
    std::vector<affine> sets_;
};

class reverse_norway_offshore_2001 {
public:
    reverse_norway_offshore_2001() = default;
    const std::vector<affine>& sets() const { return sets_; }

private:
    std::vector<affine> sets_;
};

}  // namespace Orv::geo2
