#include "foundation/files/FileErrors.h"

namespace Orv {

// Out of line so that the error's type information lives in one object file.
file_error::~file_error() = default;

}  // namespace Orv
