#include "geo2/grids/Ntv2Loader.h"

namespace Orv::geo2 {

void ntv2_loader::register_prototype() const { register_if_absent("ntv2", ntv2_loader()); }

std::unique_ptr<grid_loader> ntv2_loader::clone() const { return std::make_unique<ntv2_loader>(*this); }

}  // namespace Orv::geo2
