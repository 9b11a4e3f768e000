#pragma once
// The reverse Norway offshore transformations: each holds copies of the
// static Helmert sets it applies (1991: A, D; 2001: D, B, C). The sets are
// built on first use, so a transformation constructed during another static
// object's initialisation holds them too.

#include <vector>

#include "geo2/operations/Affine.h"

namespace Orv::geo2 {

class reverse_norway_offshore_1991 {
public:
    reverse_norway_offshore_1991();
    const std::vector<affine>& sets() const { return sets_; }

private:
    std::vector<affine> sets_;
};

class reverse_norway_offshore_2001 {
public:
    reverse_norway_offshore_2001();
    const std::vector<affine>& sets() const { return sets_; }

private:
    std::vector<affine> sets_;
};

}  // namespace Orv::geo2
