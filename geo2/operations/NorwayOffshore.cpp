#include "geo2/operations/NorwayOffshore.h"

#include "geo2/datums/StaticObjects.h"

namespace Orv::geo2 {

reverse_norway_offshore_1991::reverse_norway_offshore_1991() : sets_{helmert_set_a(), helmert_set_d()} {}

reverse_norway_offshore_2001::reverse_norway_offshore_2001()
    : sets_{helmert_set_d(), helmert_set_b(), helmert_set_c()} {}

}  // namespace Orv::geo2
